// The Brotli decoder linked here is the one the DLLs ship, with the fix for
// block switches in a category that has a single block type. The WOFF2
// files are made at build time by tests/host/brotli_block_switch.py.
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/byte_reader.h"
#include "decode/woff2.h"

namespace gw {
namespace {

std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(GW_GENERATED_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Brotli stream of a WOFF2 file without transforms: after the 48-byte
// header and the directory (flags, an explicit tag for index 63, a
// UIntBase128 length), totalCompressedSize bytes long.
std::vector<uint8_t> BrotliStreamOf(const std::vector<uint8_t>& woff2) {
    size_t pos = 48;
    for (uint16_t i = 0; i < *BeU16At(ByteSpan(woff2), 12); ++i) {
        uint8_t flags = woff2.at(pos++);
        if ((flags & 0x3F) == 0x3F) pos += 4;
        while (woff2.at(pos++) & 0x80) {
        }
    }
    uint32_t length = *BeU32At(ByteSpan(woff2), 20);
    return std::vector<uint8_t>(woff2.begin() + pos, woff2.begin() + pos + length);
}

// "fast": the switch comes with input to spare, where the decoder reads
// without checking for the end; "safe": in the stream's last bytes, where it
// checks every read.
class BrotliBlockSwitch : public ::testing::TestWithParam<const char*> {};

TEST_P(BrotliBlockSwitch, DecoderStopsWithTheBlockSwitchError) {
    std::vector<uint8_t> stream = BrotliStreamOf(ReadFixture(std::string("brotli-block-switch-") + GetParam() + ".woff2"));
    ASSERT_GT(stream.size(), 1u << 24);
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    ASSERT_NE(state, nullptr);
    std::vector<uint8_t> out(4096);
    size_t available_in = stream.size(), available_out = out.size();
    const uint8_t* next_in = stream.data();
    uint8_t* next_out = out.data();
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    BrotliDecoderErrorCode code = BrotliDecoderGetErrorCode(state);
    BrotliDecoderDestroyInstance(state);
    EXPECT_EQ(result, BROTLI_DECODER_RESULT_ERROR);
    EXPECT_EQ(code, BROTLI_DECODER_ERROR_FORMAT_BLOCK_SWITCH) << BrotliDecoderErrorString(code);
}

TEST_P(BrotliBlockSwitch, UnpackerGivesItsDecodeFailure) {
    FontBytes woff2 = ReadFixture(std::string("brotli-block-switch-") + GetParam() + ".woff2");
    ASSERT_GT(woff2.size(), 1u << 24);
    FontBytes out;
    WideString message;
    EXPECT_FALSE(UnpackWoff2(woff2, out, message));
    EXPECT_EQ(message, u"Cannot decode WOFF2 (brotli/transform error).");
}

INSTANTIATE_TEST_SUITE_P(Paths, BrotliBlockSwitch, ::testing::Values("fast", "safe"));

}  // namespace
}  // namespace gw
