// The Atari module's load and every slot over what it loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/atari/atari_module.h"
#include "retro/document_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    RetroDocument doc;
    doc.format = &kAtariFormat;
    // The file name is the same for every input, so only the bytes steer the load.
    if (!kAtariFormat.load(ByteSpan(data, size), u"F.FNT", doc)) return 0;
    CompleteLoadedDocument(doc);
    kAtariFormat.defaultMode(doc);
    // One buffer of 80 pixels serves every draw, so no mode's cell may exceed that.
    std::vector<uint32_t> pixels(8 * 10);
    for (int32_t s = 0; s < int32_t(doc.sets.size()); ++s) {
        for (int32_t mode = 0; mode < kAtariFormat.modeCount; ++mode) {
            for (int32_t g = 0; g < doc.sets[size_t(s)].count; ++g) {
                // Odd glyphs pass true and even ones false, so both variants run at one draw per
                // glyph.
                kAtariFormat.renderGlyph(doc, mode, s, g, g & 1, pixels);
            }
        }
        kAtariFormat.describeGlyph(doc, s, 0);
        kAtariFormat.describeGlyph(doc, s, doc.sets[size_t(s)].count - 1);
    }
    kAtariFormat.describeFormat(doc);
    return 0;
}
