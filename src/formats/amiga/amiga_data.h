// The Amiga module's private data: every size of the loaded font, one byte
// per pixel. Bitmap size files, raw charsets and rendered outline typefaces
// all land here in the same records, so the module's slots serve them alike.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/types.h"

namespace gw {

// Upper bound of AmigaData::pixels over all sizes of one document; a size
// whose cells would pass it is not added. Keeps a hostile header (1024 rows of
// 1024-pixel cells for 257 glyphs) from claiming a quarter gigabyte.
constexpr size_t kAmigaPixelLimit = 12'000'000;
// Characters per set in the viewer's grid, and so the most a thumbnail shows.
constexpr int32_t kAmigaCharsPerSet = 256;

struct AmigaGlyph {
    int32_t pixelOffset = 0;  // index in AmigaData::pixels of the cell's top-left pixel
    int32_t width = 0;        // visible width; pixels right of it are 0
    int32_t space = 0;        // pen advance after the glyph
    int32_t kern = 0;         // pen offset before the glyph (may be negative)
    int32_t id = -1;          // outline character id; -1 for bitmap glyphs
    bool accented = false;    // composed from base + accent (outline sizes)
};

struct AmigaFontSize {
    int32_t cellWidth = 1;   // width of every cell: the widest glyph, 1..1024
    int32_t cellHeight = 1;  // rows of every cell (ySize for bitmap sizes)
    int32_t loChar = 0;
    int32_t hiChar = 0;
    int32_t ySize = 0;  // nominal pixel height, shown as "px"
    int32_t xSize = 0;
    int32_t baseline = 0;
    int32_t style = 0;
    int32_t flags = 0;
    int32_t depth = 1;
    bool isColour = false;          // pixel bytes are colour indices from several planes
    std::vector<uint32_t> palette;  // 0x00RRGGBB; may be empty
    WideString name;
    // Bitmap sizes: hiChar - loChar + 2 glyphs, the last one the default glyph.
    std::vector<AmigaGlyph> glyphs;
    // Outline sizes only; empty codes marks a bitmap size. Glyph i draws
    // codes[i], and the codes ascend, each listed once.
    std::vector<uint32_t> codes;
    // The colour of each pixel byte, plain [0] and inverse [1]: worked out
    // once when the load is complete, so drawing a cell is a lookup a pixel.
    std::array<std::array<uint32_t, 256>, 2> colours{};

    // The glyph that draws `code` in an outline size, or -1.
    int32_t GlyphOfCode(uint32_t code) const {
        const auto at = std::lower_bound(codes.begin(), codes.end(), code);
        return at != codes.end() && *at == code ? int32_t(at - codes.begin()) : -1;
    }
};

struct AmigaData {
    std::vector<AmigaFontSize> sizes;  // set i of the document shows sizes[i]
    std::vector<uint8_t> pixels;       // cells of all sizes, appended size after size
};

}  // namespace gw
