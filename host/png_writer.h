// PNG files through the Windows Imaging Component.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gw::host {

// Pixels as GDI leaves them in a 32-bit DIB: B, G, R and an unused byte,
// top-down rows without padding.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> bgrx;
};

// Needs COM initialised on the calling thread. False after a diagnostic.
bool WritePng(const std::wstring& path, const Pixels& pixels);

// The pixels of a bitmap (DDB or DIB section) that is not selected into a DC.
bool ReadBitmapPixels(HBITMAP bitmap, Pixels& out);

}  // namespace gw::host
