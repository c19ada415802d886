// ParseTypeface and everything that reads character records: decoding every
// directory entry, mapping codes, composing accents and rasterising.
#include <cstddef>
#include <cstdint>

#include "formats/intellifont/intellifont_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gw::IntellifontEngine engine;
    if (!gw::ParseTypeface(engine, gw::ByteSpan(data, size))) return 0;
    // Every record once, then a few characters drawn at two scales into a
    // cell whose left and top the outlines may well overrun.
    for (const auto& entry : engine.directory) gw::DecodeGlyph(engine, entry.id);
    const std::vector<uint32_t> codes = gw::SupportedCodes(engine);
    std::vector<uint8_t> cell(24 * 30);
    gw::RasterWorkspace workspace;
    gw::CharOutline outline;
    for (size_t i = 0; i < codes.size() && i < 16; ++i) {
        if (!gw::BuildCharOutline(engine, codes[i], outline)) __builtin_trap();  // supported means buildable
        gw::RasteriseOutline(engine, outline, 12.0f / 8782, 3, 20, 24, 30, cell, workspace);
        gw::RasteriseOutline(engine, outline, 48.0f / 8782, -5, 10, 24, 30, cell, workspace);
    }
    return 0;
}
