/*
 * Describes and allocates 32-bit bitmaps through one shared header layout, so the allocated pixels
 * always match what PixelBitmapInfo reports.
 */
#include "win32/pixel_bitmap.h"

namespace gw {

BITMAPINFO PixelBitmapInfo(int32_t width, int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top-down: 16 is stored as -16, and the first pixel is
    // the top left.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

HBITMAP CreatePixelBitmap(int32_t width, int32_t height, uint32_t*& bits) {
    const BITMAPINFO info = PixelBitmapInfo(width, height);
    void* memory = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (bitmap && !memory) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    bits = bitmap ? static_cast<uint32_t*>(memory) : nullptr;
    return bitmap;
}

}  // namespace gw
