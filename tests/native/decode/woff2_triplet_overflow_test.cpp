// The woff2 decoder linked here is the one the DLLs ship, with the upstream
// fix for the signed overflow in its triplet decoding of glyph coordinates
// (tools/woff2-triplet-overflow.patch). The WOFF2 files are made at build
// time by tests/host/woff2_triplet_overflow.py: one glyph whose points each
// step +65535 in x and y. Without the fix the sum passes INT_MAX in the
// decoder, which UBSan stops at; with it the glyph is rejected.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "common/byte_reader.h"
#include "decode/woff2.h"

namespace gw {
namespace {

FontBytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(GW_GENERATED_FIXTURES) + "/" + name, std::ios::binary);
    return FontBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PointCase {
    const char* file;
    bool decodes;  // the last point's coordinates fit in an int
};

void PrintTo(const PointCase& c, std::ostream* os) { *os << c.file; }

class Woff2TripletSums : public ::testing::TestWithParam<PointCase> {};

TEST_P(Woff2TripletSums, GlyphDecodesOnlyWhileItsCoordinatesFitAnInt) {
    FontBytes woff2 = ReadFixture(GetParam().file);
    ASSERT_GT(woff2.size(), 100000u) << GetParam().file << " is not made";
    FontBytes out;
    WideString message;
    bool decoded = UnpackWoff2(woff2, out, message);
    EXPECT_EQ(decoded, GetParam().decodes);
    if (GetParam().decodes) {
        // The rebuilt glyf table (the first entry of the offset table) holds
        // the glyph: its header, end point and instruction length, a flag and
        // a repeat count per 256 points, two 16-bit coordinates a point,
        // padded to four bytes.
        ASSERT_GT(out.size(), 28u);
        EXPECT_EQ(std::string(out.begin() + 12, out.begin() + 16), "glyf");
        EXPECT_EQ(BeU32At(ByteSpan(out), 12 + 12), (14u + 2 * 128 + 4 * 32768 + 3) & ~3u);
    } else {
        EXPECT_EQ(message, u"Cannot decode WOFF2 (brotli/transform error).");
    }
}

// 32768 steps of 65535 end at 2147450880, just below INT_MAX; one more
// passes it.
INSTANTIATE_TEST_SUITE_P(Points, Woff2TripletSums,
                         ::testing::Values(PointCase{"woff2-triplet-32768-points.woff2", true},
                                           PointCase{"woff2-triplet-32769-points.woff2", false}),
                         [](const ::testing::TestParamInfo<PointCase>& info) {
                             return info.param.decodes ? "InsideIntMax" : "PastIntMax";
                         });

}  // namespace
}  // namespace gw
