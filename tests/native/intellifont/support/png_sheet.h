// A grey image for looking at rendered glyphs, written as PNG with libpng.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gw::test {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // 0 black .. 255 white

    GreyImage(int w, int h, uint8_t fill = 255) : width(w), height(h), pixels(size_t(w) * h, fill) {}

    // Darkens by coverage: ink 255 is black on the white page.
    void Ink(int x, int y, uint8_t coverage) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t& p = pixels[size_t(y) * width + x];
        p = uint8_t(std::min<int>(p, 255 - coverage));
    }
    void Set(int x, int y, uint8_t grey) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        pixels[size_t(y) * width + x] = grey;
    }
    // Draws a coverage cell with its top-left corner at (x, y).
    void Blit(int x, int y, const uint8_t* cell, int w, int h) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) Ink(x + c, y + r, cell[size_t(r) * w + c]);
    }
    // A scaled copy, each pixel a zoom x zoom block (easier to look at).
    GreyImage Zoomed(int zoom) const {
        GreyImage z(width * zoom, height * zoom);
        for (int y = 0; y < z.height; ++y)
            for (int x = 0; x < z.width; ++x) z.pixels[size_t(y) * z.width + x] = pixels[size_t(y / zoom) * width + x / zoom];
        return z;
    }
};

inline bool WritePng(const std::string& path, const GreyImage& image) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_GRAY,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y) {
            png_write_row(png, const_cast<png_bytep>(image.pixels.data() + size_t(y) * image.width));
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    std::fclose(f);
    return ok;
}

}  // namespace gw::test
