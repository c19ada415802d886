#include "fontpage/page_picture.h"

#include <algorithm>

#include "fontpage/page_renderer.h"
#include "win32/gdi_holders.h"

namespace gw {
namespace {

// Two client heights: a page step and the step back, or a line step up
// after a page step down, find their rows kept. More would cost memory a
// 32-bit process can spare less than the time (at 3840x2160 a client height
// is 33 MB).
constexpr int kKeptClientHeights = 2;

bool MakePicture(FontPageState& s, int width, int height) {
    ReleasePagePicture(s);
    WindowDC window(s.hwnd);
    if (!window.get()) return false;
    MemoryDC memory(window.get());
    if (!memory.get()) return false;
    // Without room for the kept rows the picture holds the client alone.
    int rows = height * kKeptClientHeights;
    GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(window.get(), width, rows));
    if (!bitmap) {
        rows = height;
        bitmap.Reset(CreateCompatibleBitmap(window.get(), width, rows));
    }
    if (!bitmap) return false;
    PagePicture& p = s.picture;
    p.previous = SelectObject(memory.get(), bitmap.get());
    if (!p.previous) return false;
    p.dc = memory.Release();
    p.bitmap = bitmap.Release();
    p.width = width;
    p.clientHeight = height;
    p.height = rows;
    p.current = false;
    return true;
}

// Calls `each(from, to, ringRow)` for the runs of the page rows [top, bottom)
// that lie unbroken in the ring, the run's first row at the bitmap's row ringRow.
template <typename Each>
void ForRingRuns(const PagePicture& p, int top, int bottom, Each each) {
    while (top < bottom) {
        const int turn = top / p.height * p.height;  // the page row at the bitmap's top
        const int to = std::min(bottom, turn + p.height);
        each(top, to, top - turn);
        top = to;
    }
}

// Paints the page rows [top, bottom), which the ring holds at once, in place
// of the rows it held there.
void PaintRingRows(FontPageState& s, int top, int bottom) {
    PagePicture& p = s.picture;
    ForRingRuns(p, top, bottom, [&](int from, int to, int ringRow) {
        // Page rows are painted as client rows of the current position.
        const int clientRow = from - s.scrollPos;
        POINT old{};
        SetViewportOrgEx(p.dc, 0, ringRow - clientRow, &old);
        PaintPageRows(s, p.dc, p.width, clientRow, clientRow + (to - from));
        SetViewportOrgEx(p.dc, old.x, old.y, nullptr);
    });
}

}  // namespace

bool UpdatePagePicture(FontPageState& s, int width, int height) {
    PagePicture& p = s.picture;
    if (width <= 0 || height <= 0) return false;
    if ((!p.dc || p.width != width || p.clientHeight != height) && !MakePicture(s, width, height)) return false;
    const int top = s.scrollPos, bottom = s.scrollPos + height;
    if (!EnsurePageLayout(s, p.dc, width, bottom)) return false;
    if (p.current && top >= p.keptTop && bottom <= p.keptBottom) return true;
    const bool joins = p.current && top <= p.keptBottom && bottom >= p.keptTop;
    // Until the rows are painted the picture shows neither position; a paint
    // that fails half-way leaves it to be painted whole.
    p.current = false;
    if (!joins) {
        PaintRingRows(s, top, bottom);
        p.keptTop = top;
        p.keptBottom = bottom;
    } else if (bottom > p.keptBottom) {
        PaintRingRows(s, p.keptBottom, bottom);
        p.keptBottom = bottom;
        p.keptTop = std::max(p.keptTop, bottom - p.height);
    } else {
        PaintRingRows(s, top, p.keptTop);
        p.keptTop = top;
        p.keptBottom = std::min(p.keptBottom, top + p.height);
    }
    p.current = true;
    return true;
}

void CopyPagePicture(const FontPageState& s, HDC dc, const RECT& r) {
    const PagePicture& p = s.picture;
    ForRingRuns(p, s.scrollPos + r.top, s.scrollPos + r.bottom, [&](int from, int to, int ringRow) {
        BitBlt(dc, r.left, from - s.scrollPos, r.right - r.left, to - from, p.dc, r.left, ringRow, SRCCOPY);
    });
}

void ReleasePagePicture(FontPageState& s) {
    PagePicture& p = s.picture;
    if (p.dc) {
        if (p.previous) SelectObject(p.dc, p.previous);
        DeleteDC(p.dc);
    }
    if (p.bitmap) DeleteObject(p.bitmap);
    p = PagePicture{};
}

}  // namespace gw
