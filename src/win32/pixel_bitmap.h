// Bitmaps whose pixels both viewers write directly instead of through GDI.
#pragma once

#include <windows.h>

#include <cstdint>

namespace gw {

// The header of a top-down 32-bit bitmap of pixels 0x00RRGGBB, `width` to
// a row, as both CreatePixelBitmap and StretchDIBits from plain memory take it.
BITMAPINFO PixelBitmapInfo(int32_t width, int32_t height);

// A top-down 32-bit DIB section (pixels 0x00RRGGBB, `width` to a row) with
// its pixels in `bits`; null, and `bits` null, when GDI refuses it.
HBITMAP CreatePixelBitmap(int32_t width, int32_t height, uint32_t*& bits);

}  // namespace gw
