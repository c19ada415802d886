/*
 * Encodes small generated fonts with the woff2 library and checks how UnpackWoff2 decodes them,
 * whole or damaged. The fixture keeps one encoded font, and its tests change copies of it. Many
 * cases turn on the declared output size at byte 16 of the header, which decides whether the
 * header is accepted and how long the output becomes. Decoded data is read back with ReadSfntInfo,
 * so a wrong table shows as a wrong field.
 */
#include <gtest/gtest.h>
#include <woff2/encode.h>

#include "common/byte_reader.h"
#include "decode/allocation_limit.h"
#include "decode/font_builders.h"
#include "decode/sfnt_info.h"
#include "decode/woff2.h"

namespace gw {
namespace {

using test::Bytes;

// The family and upem are parameters so that the faces of a collection can be told apart. Name ID
// 4 holds the family with " Bold" added, which the decoding test expects as the full name.
std::vector<test::Table> SmallFaceTables(std::u16string_view family, uint16_t upem) {
    return {
        {"OS/2", test::Os2Table(700)},
        {"head", test::HeadTable(upem)},
        {"maxp", test::MaxpTable(42)},
        {"name", test::NameTable({test::WinName(1, family), test::WinName(4, std::u16string(family) + u" Bold")})},
    };
}

Bytes EncodeWoff2(const Bytes& sfnt) {
    woff2::WOFF2Params params;
    // StreamStart relies on this: a transformed table would add a second length to its directory
    // entry.
    params.allow_transforms = false;
    params.brotli_quality = 5;
    // Goes in as the capacity of out and comes back as the number of bytes written, hence the
    // resize at the end.
    size_t size = woff2::MaxWOFF2CompressedSize(sfnt.data(), sfnt.size());
    Bytes out(size);
    // Callers check for an empty result to notice a failed encoding.
    if (!woff2::ConvertTTFToWOFF2(sfnt.data(), sfnt.size(), out.data(), &size, params)) return {};
    out.resize(size);
    return out;
}

// Reads the header's 32-bit totalSfntSize without testing the optional, so the data must have at
// least 20 bytes.
uint32_t DeclaredSize(const Bytes& woff2) { return *BeU32At(woff2, 16); }

// Start of the Brotli stream: after the 48-byte header and the table
// directory, whose entries (no transforms here) are a flags byte, an
// optional explicit tag and a UIntBase128 length.
size_t StreamStart(const Bytes& woff2) {
    uint16_t numTables = *BeU16At(woff2, 12);
    size_t pos = 48;
    for (uint16_t i = 0; i < numTables; ++i) {
        uint8_t flags = woff2.at(pos++);
        // The low six bits are an index into the known tags; 63 means that a four-byte tag
        // follows.
        if ((flags & 0x3F) == 0x3F) pos += 4;
        // A set high bit means another length byte follows. The increment in the condition also
        // steps over the last byte: 200 is stored as 0x81 0x48, so pos moves by two.
        while (woff2.at(pos++) & 0x80) {
        }
    }
    return pos;
}

struct Unpacked {
    bool ok;
    FontBytes out;
    WideString message;
};
Unpacked Unpack(const Bytes& woff2) {
    Unpacked u;
    u.ok = UnpackWoff2(woff2, u.out, u.message);
    return u;
}

class UnpackWoff2Test : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on empty data.
    void SetUp() override {
        woff2_ = EncodeWoff2(test::BuildSfnt(SmallFaceTables(u"Brotli Test", 1000)));
        ASSERT_FALSE(woff2_.empty());
    }
    // Never changed by the tests, which alter a copy.
    Bytes woff2_;
};

TEST_F(UnpackWoff2Test, DecodesToAnSfntOfTheDeclaredSize) {
    Unpacked u = Unpack(woff2_);
    ASSERT_TRUE(u.ok) << std::string(u.message.begin(), u.message.end());
    EXPECT_EQ(u.out.size(), DeclaredSize(woff2_));
    SfntInfo info;
    ASSERT_TRUE(ReadSfntInfo(u.out, info, 0));
    EXPECT_EQ(info.family, u"Brotli Test");
    EXPECT_EQ(info.fullName, u"Brotli Test Bold");
    EXPECT_EQ(info.unitsPerEm, 1000);
    EXPECT_EQ(info.glyphCount, 42);
    EXPECT_EQ(info.weightClass, 700);
}

TEST_F(UnpackWoff2Test, LargerDeclaredSizeKeepsTrailingZeros) {
    Unpacked exact = Unpack(woff2_);
    ASSERT_TRUE(exact.ok);
    Bytes larger = woff2_;
    // A declared size above the real one is accepted; the output has the declared length and the
    // 100 bytes beyond the font are zero.
    test::SetBe32(larger, 16, DeclaredSize(woff2_) + 100);
    Unpacked u = Unpack(larger);
    ASSERT_TRUE(u.ok) << std::string(u.message.begin(), u.message.end());
    ASSERT_EQ(u.out.size(), exact.out.size() + 100);
    EXPECT_TRUE(std::equal(exact.out.begin(), exact.out.end(), u.out.begin()));
    EXPECT_EQ(Bytes(u.out.end() - 100, u.out.end()), Bytes(100, 0));
}

TEST_F(UnpackWoff2Test, HeaderAndDecodingFailures) {
    // Applies one change to a fresh copy, so a case has no damage but its own.
    auto with = [&](auto change) {
        Bytes b = woff2_;
        change(b);
        return b;
    };
    Bytes damaged = woff2_;
    // Overwrites only the compressed stream with a fixed pattern. Header and directory stay valid,
    // so the failure must come from decoding, and it is the same in each run.
    for (size_t i = StreamStart(damaged); i < damaged.size(); ++i) damaged[i] = uint8_t(0xA5 ^ (i * 31));
    const char16_t* header = u"Invalid WOFF2 header.";
    const char16_t* decode = u"Cannot decode WOFF2 (brotli/transform error).";
    // The message tells at which stage a file was refused. The size field ends at byte 20, so 19
    // bytes fail as a header, while 20 bytes pass that stage and fail in decoding. 268435457 is
    // one above 256 MiB.
    struct Case {
        const char* what;
        Bytes data;
        const char16_t* message;
    } cases[] = {
        {"19 bytes", Bytes(woff2_.begin(), woff2_.begin() + 19), header},
        {"totalSfntSize 0", with([](Bytes& b) { test::SetBe32(b, 16, 0); }), header},
        {"totalSfntSize 256 MiB + 1", with([](Bytes& b) { test::SetBe32(b, 16, 268435457); }), header},
        {"totalSfntSize 0xFFFFFFFF", with([](Bytes& b) { test::SetBe32(b, 16, 0xFFFFFFFF); }), header},
        {"20 bytes, size declared", Bytes(woff2_.begin(), woff2_.begin() + 20), decode},
        {"declared size too small", with([&](Bytes& b) { test::SetBe32(b, 16, DeclaredSize(woff2_) - 4); }), decode},
        {"damaged Brotli stream", damaged, decode},
        {"truncated", Bytes(woff2_.begin(), woff2_.end() - 5), decode},
    };
    for (const Case& c : cases) {
        Unpacked u = Unpack(c.data);
        EXPECT_FALSE(u.ok) << c.what;
        EXPECT_EQ(u.message, c.message) << c.what;
    }
}

// The output buffer of a valid header cannot be had: the size message, as
// for the other containers, not a header error.
TEST_F(UnpackWoff2Test, OutputThatCannotBeAllocatedGivesTheSizeMessage) {
    Bytes large = woff2_;
    // 64 MiB is below the header's 256 MiB limit, so the header passes and only the allocation can
    // fail.
    test::SetBe32(large, 16, 64u << 20);
    FontBytes out;
    WideString message;
    {
        // Lasts until the end of this block, so the second call below runs without it.
        test::AllocationLimit limit(32u << 20);
        EXPECT_FALSE(UnpackWoff2(large, out, message));
    }
    EXPECT_EQ(message, u"Decoded font is too large.");
    EXPECT_TRUE(out.empty());
    // Within the limit the same file decodes.
    EXPECT_TRUE(UnpackWoff2(large, out, message));
    // The same out and message are used again, which shows that the failed call left them fit for
    // another try.
    EXPECT_EQ(out.size(), 64u << 20);
}

TEST(UnpackWoff2, CollectionDecodesToACollection) {
    Bytes ttc = test::BuildCollection({{0x00010000, SmallFaceTables(u"First", 1000)},
                                       {0x00010000, SmallFaceTables(u"Second", 2048)}});
    Bytes woff2 = EncodeWoff2(ttc);
    ASSERT_FALSE(woff2.empty());
    Unpacked u = Unpack(woff2);
    ASSERT_TRUE(u.ok) << std::string(u.message.begin(), u.message.end());
    SfntInfo first, second;
    ASSERT_TRUE(ReadSfntInfo(u.out, first, 0));
    ASSERT_TRUE(ReadSfntInfo(u.out, second, 1));
    EXPECT_TRUE(first.isCollection);
    EXPECT_EQ(first.fontCount, 2);
    EXPECT_EQ(first.family, u"First");
    EXPECT_EQ(second.family, u"Second");
    // The two faces were given different upem values, so reading face 0 twice would show here.
    EXPECT_EQ(second.unitsPerEm, 2048);
}

}  // namespace
}  // namespace gw
