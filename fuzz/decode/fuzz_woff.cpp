// WOFF 1.0 unpacking, then the metadata reader on what it produced.
#include <cstddef>
#include <cstdint>

#include "decode/sfnt_info.h"
#include "decode/woff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The signature is tested by container detection, not by the unpacker.
    gw::FontBytes input(data, data + size);
    gw::FontBytes output;
    gw::WideString message;
    if (!gw::UnpackWoff(input, output, message)) {
        if (message != u"Truncated WOFF header." && message != u"Invalid WOFF table directory." &&
            message != u"Invalid WOFF table entry." && message != u"Decoded font is too large." &&
            message != u"Cannot decompress a WOFF table (zlib).")
            __builtin_trap();
        return 0;
    }
    if (!message.empty() || output.size() % 4 != 0 || output.size() > 268435456) __builtin_trap();
    gw::SfntInfo info;
    gw::ReadSfntInfo(output, info, 0);
    return 0;
}
