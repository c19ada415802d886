// WOFF2 unpacking through the woff2 library, then the metadata reader.
#include <cstddef>
#include <cstdint>

#include "common/byte_reader.h"
#include "decode/sfnt_info.h"
#include "decode/woff2.h"

// Larger declared sizes only cost a zeroed allocation per run; the header
// test for them is covered by the unit tests.
constexpr uint32_t kFuzzMaxDeclared = 16u << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gw::FontBytes input(data, data + size);
    if (gw::BeU32At(gw::ByteSpan(input), 16).value_or(0) > kFuzzMaxDeclared) return -1;
    gw::FontBytes output;
    gw::WideString message;
    if (!gw::UnpackWoff2(input, output, message)) {
        if (message != u"Invalid WOFF2 header." && message != u"Cannot decode WOFF2 (brotli/transform error).")
            __builtin_trap();
        return 0;
    }
    if (output.size() != *gw::BeU32At(gw::ByteSpan(input), 16)) __builtin_trap();
    gw::SfntInfo info;
    if (gw::ReadSfntInfo(output, info, 0) || info.isCollection) {
        for (int i = 1; i < info.fontCount && i < 256; ++i) {
            gw::SfntInfo face;
            gw::ReadSfntInfo(output, face, uint32_t(i));
        }
    }
    return 0;
}
