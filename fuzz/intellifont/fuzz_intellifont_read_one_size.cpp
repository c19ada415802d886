// ReadIntellifontFile at one pixel size per input (the first byte picks it):
// the repertoire, the metrics, the cell arithmetic and the pixel store, at a
// fifth or less of the work of all five sizes, so that the fuzzer gets far
// more inputs through the reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "formats/intellifont/intellifont_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t pixelSize[1] = {gw::kIntellifontPixelSizes[data[0] % gw::kIntellifontPixelSizes.size()]};
    gw::AmigaData amiga;
    std::vector<gw::InfoRow> rows;
    const bool read = gw::ReadIntellifontFile(gw::ByteSpan(data + 1, size - 1), pixelSize, amiga, rows);
    if (!read && (!amiga.sizes.empty() || !amiga.pixels.empty() || !rows.empty())) __builtin_trap();
    if (read && amiga.sizes.size() != 1) __builtin_trap();
    for (const gw::AmigaFontSize& s : amiga.sizes) {
        if (s.ySize != pixelSize[0] || s.cellWidth < 1 || s.cellWidth > 1024 || s.cellHeight < 1) __builtin_trap();
        if (s.glyphs.size() != s.codes.size() + 1) __builtin_trap();
        // Codes are looked up by a binary search: they must ascend, each once.
        if (std::adjacent_find(s.codes.begin(), s.codes.end(), std::greater_equal<>()) != s.codes.end()) __builtin_trap();
        for (const gw::AmigaGlyph& g : s.glyphs) {
            const uint64_t end = uint64_t(g.pixelOffset) + uint64_t(s.cellWidth) * uint64_t(s.cellHeight);
            if (g.pixelOffset < 0 || end > amiga.pixels.size()) __builtin_trap();
        }
    }
    return 0;
}
