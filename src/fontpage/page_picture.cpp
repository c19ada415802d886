#include "fontpage/page_picture.h"

#include <algorithm>
#include <cstdlib>

#include "fontpage/page_renderer.h"
#include "win32/gdi_holders.h"

namespace gw {
namespace {

bool MakePicture(FontPageState& s, int width, int height) {
    ReleasePagePicture(s);
    WindowDC window(s.hwnd);
    if (!window.get()) return false;
    MemoryDC memory(window.get());
    GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(window.get(), width, height));
    if (!memory.get() || !bitmap) return false;
    PagePicture& p = s.picture;
    p.previous = SelectObject(memory.get(), bitmap.get());
    if (!p.previous) return false;
    p.dc = memory.Release();
    p.bitmap = bitmap.Release();
    p.width = width;
    p.height = height;
    p.current = false;
    return true;
}

// Paints the client rows [top, bottom) into the ring, where they may wrap
// round its end.
void PaintRingRows(FontPageState& s, int width, int top, int bottom) {
    PagePicture& p = s.picture;
    const int wrapAt = p.height - p.origin;  // the first client row at the bitmap's top
    auto paint = [&](int from, int to, int offset) {
        if (from >= to) return;
        POINT old{};
        SetViewportOrgEx(p.dc, 0, offset, &old);
        PaintPageRows(s, p.dc, width, from, to);
        SetViewportOrgEx(p.dc, old.x, old.y, nullptr);
    };
    paint(top, std::min(bottom, wrapAt), p.origin);
    paint(std::max(top, wrapAt), bottom, p.origin - p.height);
}

}  // namespace

bool UpdatePagePicture(FontPageState& s, int width, int height) {
    PagePicture& p = s.picture;
    if (width <= 0 || height <= 0) return false;
    if ((!p.dc || p.width != width || p.height != height) && !MakePicture(s, width, height)) return false;
    if (!EnsurePageLayout(s, p.dc, width, s.scrollPos + height)) return false;
    const int moved = p.scrollPos - s.scrollPos;  // > 0: the page moves down
    if (p.current && moved == 0) return true;
    const bool whole = !p.current || std::abs(moved) >= height;
    // Until the rows are painted the picture shows neither position; a paint
    // that fails half-way leaves it to be painted whole.
    p.current = false;
    if (whole) {
        p.origin = 0;
        PaintRingRows(s, width, 0, height);
    } else {
        p.origin = ((p.origin - moved) % height + height) % height;
        if (moved < 0) {
            PaintRingRows(s, width, height + moved, height);
        } else {
            PaintRingRows(s, width, 0, moved);
        }
    }
    p.scrollPos = s.scrollPos;
    p.current = true;
    return true;
}

void CopyPagePicture(const FontPageState& s, HDC dc, const RECT& r) {
    const PagePicture& p = s.picture;
    const int wrapAt = p.height - p.origin;
    auto copy = [&](int from, int to, int offset) {
        if (from < to) BitBlt(dc, r.left, from, r.right - r.left, to - from, p.dc, r.left, from + offset, SRCCOPY);
    };
    copy(r.top, std::min(int(r.bottom), wrapAt), p.origin);
    copy(std::max(int(r.top), wrapAt), r.bottom, p.origin - p.height);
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
