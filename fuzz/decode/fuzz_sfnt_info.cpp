// SFNT metadata of every face the font page would read, on arbitrary data.
#include <cstddef>
#include <cstdint>

#include "decode/sfnt_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gw::ByteSpan bytes(data, size);
    gw::SfntInfo first;
    bool ok = gw::ReadSfntInfo(bytes, first, 0);
    if (ok != first.parsed) __builtin_trap();
    if (first.fontCount < 1 || first.fontCount > 1024) __builtin_trap();
    int faces = first.fontCount < 256 ? first.fontCount : 256;
    for (int i = 1; i < faces; ++i) {
        gw::SfntInfo face;
        gw::ReadSfntInfo(bytes, face, uint32_t(i));
    }
    // A face beyond the collection never reads.
    gw::SfntInfo beyond;
    if (gw::ReadSfntInfo(bytes, beyond, uint32_t(first.fontCount))) __builtin_trap();
    return 0;
}
