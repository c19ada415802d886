// FNT resources of arbitrary data taken as a 16-bit Windows executable.
#include <cstddef>
#include <cstdint>

#include "decode/fon_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gw::FonInfo info;
    bool valid = gw::ReadFontResources(gw::ByteSpan(data, size), info);
    if (valid != !info.resources.empty() || valid != info.valid) __builtin_trap();
    for (const gw::FntResource& r : info.resources) {
        if (r.copyright.size() > 60 || r.faceName.size() > 65536) __builtin_trap();
    }
    return 0;
}
