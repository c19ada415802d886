#include "decode/woff2.h"

#include <woff2/decode.h>
#include <woff2/output.h>

#include <new>

#include "common/byte_reader.h"

namespace gw {
namespace {

constexpr uint64_t kMaxDecodedSize = 268435456;  // 256 MiB, as for WOFF 1.0

}  // namespace

bool UnpackWoff2(const FontBytes& input, FontBytes& output, WideString& message) {
    // totalSfntSize, read as the decoder library reads it: 0 for a file too
    // short to hold it.
    uint32_t declared = BeU32At(ByteSpan(input), 16).value_or(0);
    if (input.size() < 20 || declared == 0 || declared > kMaxDecodedSize) {
        message = u"Invalid WOFF2 header.";
        return false;
    }
    try {
        output.assign(declared, 0);
    } catch (const std::bad_alloc&) {
        // A valid header whose font does not fit in memory (the 32-bit host
        // may not grant 256 MiB): the size message, as for WOFF.
        output.clear();
        message = u"Decoded font is too large.";
        return false;
    }
    // The memory output refuses any write past its capacity, so a header that
    // understates the font makes the conversion fail instead of overrunning.
    bool decoded = false;
    try {
        woff2::WOFF2MemoryOut out(output.data(), output.size());
        decoded = woff2::ConvertWOFF2ToTTF(input.data(), input.size(), &out);
    } catch (...) {
        decoded = false;
    }
    if (!decoded) {
        message = u"Cannot decode WOFF2 (brotli/transform error).";
        return false;
    }
    return true;
}

}  // namespace gw
