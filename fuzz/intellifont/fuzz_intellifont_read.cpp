// ReadIntellifontFile end to end: the repertoire, the metrics, five sizes
// and the pixel store.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "formats/intellifont/intellifont_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gw::AmigaData amiga;
    std::vector<gw::InfoRow> rows;
    const bool read = gw::ReadIntellifontFile(gw::ByteSpan(data, size), amiga, rows);
    // What a read leaves behind must hold together for the viewer.
    if (!read && (!amiga.sizes.empty() || !amiga.pixels.empty() || !rows.empty())) __builtin_trap();
    if (amiga.pixels.size() > gw::kAmigaPixelLimit) __builtin_trap();
    for (const gw::AmigaFontSize& s : amiga.sizes) {
        if (s.cellWidth < 1 || s.cellWidth > 1024 || s.cellHeight < 1) __builtin_trap();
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
