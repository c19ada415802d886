#include "fontpage/page_picture.h"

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
        PaintPageRows(s, p.dc, width, 0, height);
    } else if (moved < 0) {
        BitBlt(p.dc, 0, 0, width, height + moved, p.dc, 0, -moved, SRCCOPY);
        PaintPageRows(s, p.dc, width, height + moved, height);
    } else {
        BitBlt(p.dc, 0, moved, width, height - moved, p.dc, 0, 0, SRCCOPY);
        PaintPageRows(s, p.dc, width, 0, moved);
    }
    p.scrollPos = s.scrollPos;
    p.current = true;
    return true;
}

void CopyPagePicture(const FontPageState& s, HDC dc, const RECT& r) {
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, s.picture.dc, r.left, r.top, SRCCOPY);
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
