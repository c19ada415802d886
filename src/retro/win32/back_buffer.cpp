/*
 * Keeps a bitmap selected into a memory DC while the requested size stays the same, and releases
 * both on a new size, a failure or destruction.
 */
#include "retro/win32/back_buffer.h"

#include "win32/pixel_bitmap.h"

namespace gw {

BackBuffer::~BackBuffer() { ReleaseBackBuffer(*this); }

void ReleaseBackBuffer(BackBuffer& b) {
    if (b.dc) {
        // GDI cannot delete a bitmap that is still selected into a DC, so the previous one goes
        // back in first.
        SelectObject(b.dc, b.previousBitmap);
        DeleteDC(b.dc);
    }
    if (b.bitmap) DeleteObject(b.bitmap);
    b.dc = nullptr;
    b.bitmap = nullptr;
    b.previousBitmap = nullptr;
    b.bits = nullptr;
    b.width = b.height = 0;
}

bool EnsureBackBuffer(BackBuffer& b, int width, int height) {
    if (b.dc && b.width == width && b.height == height) return true;
    ReleaseBackBuffer(b);
    b.bitmap = CreatePixelBitmap(width, height, b.bits);
    b.dc = b.bitmap ? CreateCompatibleDC(nullptr) : nullptr;
    if (!b.dc) {
        ReleaseBackBuffer(b);
        return false;
    }
    b.previousBitmap = SelectObject(b.dc, b.bitmap);
    b.width = width;
    b.height = height;
    return true;
}

}  // namespace gw
