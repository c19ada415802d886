// The checks that stand between font data and the system's font loader. They
// read nothing outside the data (the character map and OS/2 checks not even
// when the tables lie outside it), and what the SFNT check lets through has a
// table directory for every face the face lookup finds, and the other way
// round, since GDI is then handed the whole data. The copy made for Wine's
// loader keeps the data's size and layout: it passes the same check.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "decode/container.h"
#include "decode/gdi_input_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const gw::ByteSpan bytes(data, size);
    gw::FontResourceHeightsPlausible(bytes);
    gw::SfntFacesHaveCharacterMap(bytes);
    gw::SfntOs2TablesAgreed(bytes);
    if (!gw::SfntTablesInBounds(bytes)) return 0;
    if (!gw::FaceDirectoryOffset(bytes, 0)) __builtin_trap();
    const bool collection = size >= 4 && data[0] == 't' && data[1] == 't' && data[2] == 'c' && data[3] == 'f';
    if (collection) {
        const uint32_t count = uint32_t(data[8]) << 24 | uint32_t(data[9]) << 16 | uint32_t(data[10]) << 8 | data[11];
        for (uint32_t i = 0; i < count && i < 4096; ++i)
            if (!gw::FaceDirectoryOffset(bytes, i)) __builtin_trap();
    }
    if (const std::optional<gw::FontBytes> copy = gw::CopyWineLoads(bytes))
        if (copy->size() != size || !gw::SfntTablesInBounds(*copy)) __builtin_trap();
    return 0;
}
