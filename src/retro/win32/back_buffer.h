// The charset window's off-screen copy of one band of its client area (the
// window is painted band after band through it): a 32-bit DIB
// section in a memory DC, kept from paint to paint while the size stays, so
// that a repaint pays for what it draws and not for a new bitmap each time.
#pragma once

#include <windows.h>

#include <cstdint>

namespace gw {

struct BackBuffer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    uint32_t* bits = nullptr;  // top-down, `width` to a row
    int width = 0, height = 0;

    BackBuffer() = default;
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;
    ~BackBuffer();
};

// Makes `buffer` width x height (keeping it when it already is); false, with
// the buffer released, when GDI refuses.
bool EnsureBackBuffer(BackBuffer& buffer, int width, int height);
void ReleaseBackBuffer(BackBuffer& buffer);

}  // namespace gw
