// The hunk reader, the disk font parser and the Amiga module's slots over a
// size file (or any other file the module takes from its first bytes alone).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/amiga/amiga_module.h"
#include "retro/document_loading.h"
#include "amiga_size_file_parsers.h"

namespace {

void ExerciseSlots(const gw::RetroDocument& doc) {
    using namespace gw;
    const RetroFormat& f = kAmigaFormat;
    for (int32_t s = 0; s < int32_t(doc.sets.size()); ++s) {
        const CharSet& set = doc.sets[size_t(s)];
        const int32_t h = f.cellHeight(doc, s, 0);
        std::vector<uint32_t> pixels(size_t(set.cellWidth) * size_t(h > 0 ? h : 1));
        for (int32_t g = 0; g < set.count; ++g) {
            f.renderGlyph(doc, 0, s, g, false, pixels);
            f.renderGlyph(doc, 0, s, g, true, pixels);
            f.glyphAdvance(doc, s, g);
            f.glyphWidth(doc, s, g);
            f.glyphOffset(doc, s, g);
            f.describeGlyph(doc, s, g);
        }
        for (int32_t line = 0; line < f.sampleLineCount; ++line) {
            f.sampleLineApplies(doc, s, line);
            for (char16_t ch : f.sampleLines[line]) {
                bool inverse = false;
                const int32_t g = f.mapSampleChar(doc, s, ch, inverse);
                if (g >= 0) f.glyphAdvance(doc, s, g);
            }
        }
    }
    f.describeFormat(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    const ByteSpan bytes(data, size);
    gwfuzz::RunSizeFileParsers(bytes);

    // Through the module, as a file opened directly. The path names a folder
    // that does not exist, so companion files are never found.
    RetroDocument doc;
    if (LoadRetroDocumentFromBytes(bytes, u"/nonexistent-gw-fuzz/size", doc)) ExerciseSlots(doc);
    return 0;
}
