#include "fontpage/page_input.h"

#include <algorithm>
#include <cstring>

#include "win32/gdi_holders.h"
#include "fontpage/page_completion.h"
#include "fontpage/page_picture.h"
#include "fontpage/page_renderer.h"
#include "fontpage/scroll_box.h"
#include "platform/win32/wide.h"

namespace gw {
namespace {

int ClientHeight(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r.bottom - r.top;
}

// What a scroll step's painting may take before it leaves the remaining rows
// to idle time (see ScrollTo): 4 ms in a window of ordinary size, down to
// 3 ms at 3840x2160. What follows the painting (the window's pixels moved,
// the rows copied to it and the rest filled) grows with the client area: up
// to 5 ms at 3840x2160 in the 32-bit width, measured under Wine 8.
double StepPaintMs(const RECT& client) {
    const double pixels = double(client.right - client.left) * double(client.bottom - client.top);
    return std::clamp(4.0 - pixels / (3840.0 * 2160.0), 3.0, 4.0);
}

int MaxScroll(const FontPageState& s, int clientHeight) { return std::max(s.pageHeight - clientHeight, 0); }

// Moves the scroll box to `pos`, drawing it there or not.
void SetScrollBox(FontPageState& s, int pos, bool draw) {
    SetVerticalScrollBox(s.hwnd, pos, draw);
    if (draw) s.scrollBoxShown = pos;
}

// Clamps the position to the page measured last and sets the scroll bar.
void ApplyScrollRange(FontPageState& s, int clientHeight) {
    s.scrollPos = std::min(std::max(s.scrollPos, 0), MaxScroll(s, clientHeight));
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = std::max(s.pageHeight - 1, 0);
    si.nPage = UINT(std::max(clientHeight, 0));
    si.nPos = s.scrollPos;
    SetScrollInfo(s.hwnd, SB_VERT, &si, TRUE);
    s.scrollBoxShown = s.scrollPos;
}

// Font names keep the line breaks their makers typed (a bare LF in many a
// copyright); the copy ends every line as Windows editors expect, CR LF, so
// that no copy mixes two kinds of line end.
void AppendWithWindowsLineEnds(WideString& out, const WideString& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t ch = text[i];
        if (ch == u'\r' || ch == u'\n') {
            out += u"\r\n";
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out.push_back(ch);
        }
    }
}

}  // namespace

void UpdateLayout(FontPageState& s) {
    s.layoutPending = false;
    RECT r{};
    GetClientRect(s.hwnd, &r);
    {
        WindowDC dc(s.hwnd);
        if (dc.get()) {
            s.pageHeight = RenderPage(s, dc.get(), r.right - r.left, r.bottom - r.top, false);
            s.layoutWidth = r.right - r.left;
        }
    }
    ApplyScrollRange(s, r.bottom - r.top);
}

void EnsureLayout(FontPageState& s) {
    if (s.layoutPending) UpdateLayout(s);
}

void OnSize(FontPageState& s) {
    RECT r{};
    GetClientRect(s.hwnd, &r);
    // A page not measured yet is measured later, for the width it has then.
    if (s.layoutPending) {
        InvalidateRect(s.hwnd, nullptr, FALSE);
        return;
    }
    // The page's height follows from its content and the client width alone,
    // and every change of content is measured at once. So a size that keeps
    // the width (the WM_SIZE that CreateWindowExW sends right after WM_CREATE,
    // a host changing only the height) needs no new measuring pass, which
    // for a large font costs as much as the first paint.
    if (r.right - r.left != s.layoutWidth) {
        UpdateLayout(s);
    } else {
        ApplyScrollRange(s, r.bottom - r.top);
    }
    InvalidateRect(s.hwnd, nullptr, FALSE);
}

namespace {

// Moves the page's rows by `moved` pixels (the position already changed):
// the window's pixels move as the picture moves, and only the rows the
// picture paints by `deadline` (and the strip that comes into view, which
// shows the background until they are painted) are drawn again. A window
// that still waits for a paint gets one of its whole client area: what it
// shows is not what the picture showed.
void MovePage(FontPageState& s, const RECT& client, int moved, const PaintDeadline& deadline) {
    if (!PictureFits(s, client.right - client.left, client.bottom - client.top)) {
        InvalidateRect(s.hwnd, nullptr, FALSE);  // the paint makes the picture whole
        return;
    }
    const bool showsPicture = !GetUpdateRect(s.hwnd, nullptr, FALSE);
    if (showsPicture) ScrollWindowEx(s.hwnd, 0, moved, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    s.picture.upward = moved > 0;
    const PaintedRows painted = AdvancePagePicture(s, deadline);
    if (showsPicture && s.picture.current) {
        InvalidatePaintedRows(s, painted);
    } else {
        InvalidateRect(s.hwnd, nullptr, FALSE);
    }
    if (!s.picture.current || PagePictureComplete(s)) return;
    // Without the timer the rest cannot wait for idle time.
    if (!StartPageCompletion(s)) InvalidatePaintedRows(s, AdvancePagePicture(s, PaintDeadline::Never()));
}

}  // namespace

void ScrollTo(FontPageState& s, int target) {
    // The step begins no band that would end after its painting time, and
    // idle time paints the rest, so that two steps fit into a frame at 60 Hz
    // however many new rows each brings.
    RECT client{};
    GetClientRect(s.hwnd, &client);
    const PaintDeadline deadline = PaintDeadline::After(StepPaintMs(client), false);
    EnsureLayout(s);
    target = std::min(std::max(target, 0), MaxScroll(s, client.bottom - client.top));
    if (target == s.scrollPos) return;
    const int moved = s.scrollPos - target;
    s.scrollPos = target;
    MovePage(s, client, moved, deadline);
    // The scroll box moves after the rows are painted, and is drawn there
    // only when no rows wait for idle time (which then draws it first): even
    // drawn only where it was and where it goes (SetVerticalScrollBox), a
    // tall box under Wine's theme costs milliseconds, which would leave a
    // page step rows for idle time or take a step above 8 ms.
    SetScrollBox(s, target, !s.completionTimer);
}

void ShowScrollBox(FontPageState& s) {
    if (s.scrollBoxShown == s.scrollPos) return;
    // The scroll bar holds the position already and draws nothing for the
    // same one again: it is told the position it shows, then the new one.
    SetScrollBox(s, s.scrollBoxShown, false);
    SetScrollBox(s, s.scrollPos, true);
}

void StepFace(FontPageState& s, int delta) {
    int n = int(s.faces.size());
    if (n < 2 || !s.message.empty()) return;
    int next = (n + (s.currentFace + delta) % n) % n;
    SelectFace(s, next);
    UpdateLayout(s);
    InvalidateRect(s.hwnd, nullptr, FALSE);
}

WideString BuildCopyText(const FontPageState& s) {
    if (!s.message.empty()) return s.message;
    WideString text;
    for (const auto& row : s.infoRows) {
        AppendWithWindowsLineEnds(text, row.label);
        text += u": ";
        AppendWithWindowsLineEnds(text, row.value);
        text += u"\r\n";
    }
    return text;
}

void CopyToClipboard(FontPageState& s) {
    WideString text = BuildCopyText(s);
    ClipboardSession clipboard(s.hwnd);
    if (!clipboard.open()) return;
    EmptyClipboard();
    size_t bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block) return;
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return;
    }
    std::memcpy(p, text.c_str(), bytes);
    GlobalUnlock(block);
    // On success the clipboard owns the block; otherwise it is still ours.
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
}

void OnKeyDown(FontPageState& s, WPARAM key, LPARAM flags) {
    EnsureLayout(s);
    const int line = Scaled(s, 40);
    const int page = std::max(ClientHeight(s.hwnd) - line, line);
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (key) {
        case VK_UP: ScrollTo(s, s.scrollPos - line); return;
        case VK_DOWN: ScrollTo(s, s.scrollPos + line); return;
        case VK_PRIOR: ScrollTo(s, s.scrollPos - page); return;
        case VK_NEXT: ScrollTo(s, s.scrollPos + page); return;
        case VK_HOME: ScrollTo(s, 0); return;
        case VK_END: ScrollTo(s, s.pageHeight); return;
        case VK_LEFT: StepFace(s, -1); return;
        case VK_RIGHT: StepFace(s, +1); return;
        case 'C':
            if (ctrl) {
                CopyToClipboard(s);
                return;
            }
            break;
        case 'I':
            if (!ctrl) {
                s.darkPalette = !s.darkPalette;
                s.picture.current = false;  // painted whole in the new colours
                InvalidateRect(s.hwnd, nullptr, FALSE);
                return;
            }
            break;
        default: break;
    }
    // The host's own shortcuts (Esc, N, P, digits, ...) keep working while the page has the focus.
    if (HWND parent = GetParent(s.hwnd)) PostMessageW(parent, WM_KEYDOWN, key, flags);
}

void OnVScroll(FontPageState& s, WPARAM request) {
    EnsureLayout(s);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(s.hwnd, SB_VERT, &si);
    const int line = Scaled(s, 40);
    // As for the keys, at least one line: in a window lower than a line,
    // page - line would make "page down" move up.
    const int page = std::max(int(si.nPage) - line, line);
    int target;
    switch (LOWORD(request)) {
        case SB_LINEUP: target = s.scrollPos - line; break;
        case SB_LINEDOWN: target = s.scrollPos + line; break;
        case SB_PAGEUP: target = s.scrollPos - page; break;
        case SB_PAGEDOWN: target = s.scrollPos + page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: target = si.nTrackPos; break;
        case SB_TOP: target = 0; break;
        case SB_BOTTOM: target = s.pageHeight; break;
        default: target = s.scrollPos; break;
    }
    ScrollTo(s, target);
}

void OnMouseWheel(FontPageState& s, WPARAM wParam) {
    EnsureLayout(s);
    int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    ScrollTo(s, s.scrollPos - (Scaled(s, 60) * delta) / 120);
}

}  // namespace gw
