// The hunk reader and the disk font parser, and the Amiga module over the
// same bytes, with a bounded amount of drawing per input: a few glyphs of
// each set, cells of moderate size. The full harness (fuzz_amiga_hunk) draws
// every glyph of every set and may meet an Intellifont typeface, which costs
// it seconds an input; this one spends its time in the parsers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/amiga/amiga_module.h"
#include "formats/amiga/amiga_typeface.h"
#include "retro/document_loading.h"
#include "amiga_size_file_parsers.h"

namespace {

constexpr int64_t kMaxCellPixels = 1 << 14;
constexpr int32_t kGlyphsPerSet = 6;

void ExerciseSomeSlots(const gw::RetroDocument& doc) {
    using namespace gw;
    const RetroFormat& f = kAmigaFormat;
    for (int32_t s = 0; s < int32_t(doc.sets.size()); ++s) {
        const CharSet& set = doc.sets[size_t(s)];
        const int32_t h = f.cellHeight(doc, s, 0);
        const int64_t cell = int64_t(set.cellWidth) * (h > 0 ? h : 1);
        std::vector<uint32_t> pixels(cell <= kMaxCellPixels ? size_t(cell) : 0);
        const int32_t picks[kGlyphsPerSet] = {0, 1, set.count / 2, set.count - 2, set.count - 1, set.count};
        for (int32_t g : picks) {
            if (g < 0 || g >= set.count) continue;
            if (!pixels.empty()) f.renderGlyph(doc, 0, s, g, g & 1, pixels);
            f.glyphAdvance(doc, s, g);
            f.glyphWidth(doc, s, g);
            f.glyphOffset(doc, s, g);
            f.describeGlyph(doc, s, g);
        }
    }
    f.describeFormat(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    const ByteSpan bytes(data, size);
    gwfuzz::RunSizeFileParsers(bytes);
    // Typefaces have their own harnesses.
    if (IsAmigaTypefaceFile(bytes)) return 0;
    RetroDocument doc;
    if (LoadRetroDocumentFromBytes(bytes, u"/nonexistent-gw-fuzz/size", doc)) ExerciseSomeSlots(doc);
    return 0;
}
