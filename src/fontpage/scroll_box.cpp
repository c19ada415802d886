#include "fontpage/scroll_box.h"

#include "win32/platform_quirks.h"

namespace gw {
namespace {

// The scroll bar and its scroll box, in client coordinates (the bar lies
// beside the client area, in the non-client part of the window); false when
// the bar is hidden or reports nothing.
bool ScrollBoxPlace(HWND hwnd, RECT& bar, RECT& box) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof(info);
    if (!GetScrollBarInfo(hwnd, OBJID_VSCROLL, &info)) return false;
    if (info.rgstate[0] & STATE_SYSTEM_INVISIBLE) return false;
    bar = info.rcScrollBar;
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&bar), 2);
    box = bar;
    box.top = bar.top + info.xyThumbTop;
    box.bottom = bar.top + info.xyThumbBottom;
    return !IsRectEmpty(&bar);
}

void Invalidate(HWND hwnd, const RECT& r) {
    if (!IsRectEmpty(&r)) RedrawWindow(hwnd, &r, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

}  // namespace

void SetVerticalScrollBox(HWND hwnd, int pos, bool draw) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_POS;
    si.nPos = pos;
    RECT bar{}, before{}, after{};
    if (!draw || !WineRedrawsThemedScrollBarsSlowly() || !ScrollBoxPlace(hwnd, bar, before)) {
        SetScrollInfo(hwnd, SB_VERT, &si, draw);
        return;
    }
    // The box's old place and its new one are drawn again, with the next
    // paint, and nothing between or around them: the track there is as it
    // was. On a long page most line steps and wheel notches leave the box
    // where it was, and draw nothing.
    SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
    RECT unused{};
    if (!ScrollBoxPlace(hwnd, unused, after)) {
        Invalidate(hwnd, bar);
    } else if (!EqualRect(&before, &after)) {
        Invalidate(hwnd, before);
        Invalidate(hwnd, after);
    }
}

}  // namespace gw
