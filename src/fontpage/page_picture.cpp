#include "fontpage/page_picture.h"

#include <algorithm>
#include <utility>

#include "fontpage/page_bands.h"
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

bool PictureFits(const FontPageState& s, int width, int height) {
    const PagePicture& p = s.picture;
    return p.dc && p.current && p.width == width && p.clientHeight == height;
}

bool PaintWholePicture(FontPageState& s, int width, int height) {
    PagePicture& p = s.picture;
    if (width <= 0 || height <= 0) return false;
    if ((!p.dc || p.width != width || p.clientHeight != height) && !MakePicture(s, width, height)) return false;
    const int top = s.scrollPos, bottom = s.scrollPos + height;
    if (!EnsurePageLayout(s, p.dc, width, bottom)) return false;
    // Until the rows are painted the picture shows neither position; a paint
    // that fails half-way leaves it to be painted whole.
    p.current = false;
    PaintRingRows(s, top, bottom);
    p.keptTop = top;
    p.keptBottom = bottom;
    p.current = true;
    return true;
}

PaintedRows AdvancePagePicture(FontPageState& s, const PaintDeadline& deadline) {
    PagePicture& p = s.picture;
    PaintedRows painted;
    if (!p.current) return painted;
    const int top = s.scrollPos, bottom = s.scrollPos + p.clientHeight;
    if (!EnsurePageLayout(s, p.dc, p.width, bottom)) {
        p.current = false;
        return painted;
    }
    // Far from the kept rows the view starts a run of its own.
    if (top > p.keptBottom || bottom < p.keptTop) p.keptTop = p.keptBottom = top;
    painted = PaintedRows{p.keptTop, p.keptTop, p.keptBottom, p.keptBottom};
    // A band is not begun when one that takes as long as the last would end
    // after the deadline: a character map row of glyphs never drawn costs
    // up to 4 ms (32-bit, CJK at 96 dpi across 3840 pixels).
    double lastBandMs = 0;
    for (bool first = true;; first = false) {
        const bool below = bottom > p.keptBottom;
        const bool above = top < p.keptTop && (p.upward || !below);
        if ((!above && !below) || (!first && (deadline.Passed() || deadline.LeavesLessThan(lastBandMs)))) break;
        const PaintStopwatch band;
        p.current = false;  // as in PaintWholePicture
        // A step's few new rows (a line, a wheel notch) are painted in one go,
        // whatever the time: they never wait for idle time.
        const int missing = above ? p.keptTop - top : bottom - p.keptBottom;
        const bool whole = first && missing <= FirstBandRows(s);
        if (above) {
            const int from = whole ? top : std::max(top, BandStartAbove(s, p.keptTop));
            PaintRingRows(s, from, p.keptTop);
            // The rows painted took the place of the farthest ones below.
            p.keptTop = painted.aboveTop = from;
            p.keptBottom = std::min(p.keptBottom, from + p.height);
        } else {
            const int to = whole ? bottom : std::min(bottom, BandEndBelow(s, p.keptBottom));
            PaintRingRows(s, p.keptBottom, to);
            p.keptBottom = painted.belowBottom = to;
            p.keptTop = std::max(p.keptTop, to - p.height);
        }
        p.current = true;
        lastBandMs = band.Ms();
    }
    return painted;
}

bool PagePictureComplete(const FontPageState& s) {
    const PagePicture& p = s.picture;
    return p.current && s.scrollPos >= p.keptTop && s.scrollPos + p.clientHeight <= p.keptBottom;
}

void InvalidatePaintedRows(const FontPageState& s, const PaintedRows& rows) {
    const int viewBottom = s.scrollPos + s.picture.clientHeight;
    for (auto [from, to] : {std::pair{rows.aboveTop, rows.aboveBottom}, std::pair{rows.belowTop, rows.belowBottom}}) {
        from = std::max(from, s.scrollPos);
        to = std::min(to, viewBottom);
        if (from >= to) continue;
        const RECT r{0, from - s.scrollPos, s.picture.width, to - s.scrollPos};
        InvalidateRect(s.hwnd, &r, FALSE);
    }
}

void CopyPagePicture(const FontPageState& s, HDC dc, const RECT& r) {
    const PagePicture& p = s.picture;
    const int top = s.scrollPos + r.top, bottom = s.scrollPos + r.bottom;
    const int keptFrom = std::clamp(p.keptTop, top, bottom), keptTo = std::clamp(p.keptBottom, keptFrom, bottom);
    ForRingRuns(p, keptFrom, keptTo, [&](int from, int to, int ringRow) {
        BitBlt(dc, r.left, from - s.scrollPos, r.right - r.left, to - from, p.dc, r.left, ringRow, SRCCOPY);
    });
    // Rows not painted yet are never the ring's stale ones: until idle time
    // paints them they show the page's background.
    const COLORREF background = SetBkColor(dc, PaletteFor(s.darkPalette).background);
    for (auto [from, to] : {std::pair{top, keptFrom}, std::pair{keptTo, bottom}}) {
        if (from >= to) continue;
        const RECT fill{r.left, from - s.scrollPos, r.right, to - s.scrollPos};
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &fill, nullptr, 0, nullptr);
    }
    SetBkColor(dc, background);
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
