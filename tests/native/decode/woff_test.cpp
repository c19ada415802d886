/*
 * Checks how UnpackWoff turns a WOFF file into a plain sfnt font. The tests build small WOFF files
 * in memory with the test builders, run them through Unpack, which gathers the result flag, the
 * output bytes and the message, and then read the sfnt header, directory and table data back as
 * big-endian numbers. The failing inputs are mostly copies of a good file with one header or
 * directory field overwritten, so each reaches one particular check. Offsets in the expectations
 * rest on a 12-byte sfnt header and 16-byte table records, against 44 and 20 bytes in WOFF.
 */
#include <gtest/gtest.h>

#include "common/byte_reader.h"
#include "decode/font_builders.h"
#include "decode/woff.h"

namespace gw {
namespace {

using test::Bytes;

// Neighbouring bytes differ by 7 modulo 256 (seed 1 gives 1, 8, 15), so a table copied from a
// wrong offset cannot compare equal.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
    return b;
}

// The message is compared only where unpacking fails; on success the tests look at out.
struct Unpacked {
    bool ok;
    FontBytes out;
    WideString message;
};
Unpacked Unpack(const Bytes& woff) {
    Unpacked u;
    u.ok = UnpackWoff(woff, u.out, u.message);
    return u;
}

// Mixes stored and compressed tables in one file, so the output offsets have to follow the
// inflated lengths and not the lengths in the WOFF file.
TEST(UnpackWoff, RebuildsTheSfntWithCopiedAndInflatedTablesInDirectoryOrder) {
    Bytes name = Pattern(37, 1);
    Bytes glyf = Bytes(300, 0x41);  // compresses well
    Bytes head = test::HeadTable(2048);
    Bytes woff = test::BuildWoff({test::RawWoffTable("name", name, 0x11111111),
                                  test::CompressedWoffTable("glyf", glyf, 0x22222222),
                                  test::RawWoffTable("head", head, 0x33333333)},
                                 0x4F54544F);
    Unpacked u = Unpack(woff);
    ASSERT_TRUE(u.ok) << std::string(u.message.begin(), u.message.end());
    ByteSpan out(u.out);
    EXPECT_EQ(BeU32At(out, 0), 0x4F54544Fu);  // flavor
    EXPECT_EQ(BeU16At(out, 4), 3);
    // 12 + 16 * 3 = 60, the first byte after the directory of three records.
    const size_t first = 12 + 16 * 3;
    // The offsets come to 60, 100 and 400. The 300 bytes of glyf are already a multiple of four
    // and get no padding. The data member is a reference, so the tables above must outlive this
    // array.
    struct Expected {
        const char* tag;
        uint32_t checksum;
        uint32_t offset;
        const Bytes& data;
    } expected[] = {
        {"name", 0x11111111, first, name},
        {"glyf", 0x22222222, first + 40, glyf},  // 37 padded to 40
        {"head", 0x33333333, first + 40 + 300, head},
    };
    for (size_t i = 0; i < 3; ++i) {
        size_t rec = 12 + 16 * i;
        EXPECT_EQ(BeU32At(out, rec), test::TagValue(expected[i].tag));
        // The checksums are made-up values that do not match the data, so they pass only if they
        // are carried over from the WOFF directory and not computed again.
        EXPECT_EQ(BeU32At(out, rec + 4), expected[i].checksum);
        EXPECT_EQ(BeU32At(out, rec + 8), expected[i].offset);
        EXPECT_EQ(BeU32At(out, rec + 12), expected[i].data.size());
        EXPECT_EQ(Bytes(out.begin() + expected[i].offset, out.begin() + expected[i].offset + expected[i].data.size()),
                  expected[i].data)
            << expected[i].tag;
    }
    // 60 + 40 + 300 + 56 = 456; the last table is padded to four bytes like the others.
    EXPECT_EQ(u.out.size(), first + 40 + 300 + 56);
    EXPECT_EQ(Bytes(u.out.begin() + first + 37, u.out.begin() + first + 40), Bytes(3, 0));
}

// searchRange is 16 times the largest power of two not above the table count, entrySelector is
// that power's exponent, and rangeShift is what remains of 16 times the count. For 17 tables: 16 *
// 16 = 256, exponent 4, 272 - 256 = 16. The counts 16 and 17 sit on both sides of a step.
TEST(UnpackWoff, SearchFieldsFollowTheTableCount) {
    struct Case {
        int tables;
        uint16_t searchRange, entrySelector, rangeShift;
    } cases[] = {{1, 16, 0, 0}, {3, 32, 1, 16}, {16, 256, 4, 0}, {17, 256, 4, 16}};
    for (const Case& c : cases) {
        std::vector<test::WoffTable> tables;
        // Counting from 100 keeps every tag at four characters, t100 to t116, and in ascending
        // order.
        for (int i = 0; i < c.tables; ++i) tables.push_back(test::RawWoffTable("t" + std::to_string(100 + i), {1}));
        Unpacked u = Unpack(test::BuildWoff(tables));
        ASSERT_TRUE(u.ok) << c.tables;
        EXPECT_EQ(BeU16At(u.out, 6), c.searchRange) << c.tables;
        EXPECT_EQ(BeU16At(u.out, 8), c.entrySelector) << c.tables;
        EXPECT_EQ(BeU16At(u.out, 10), c.rangeShift) << c.tables;
        EXPECT_EQ(u.out.size(), 12u + 20u * c.tables);  // each 1-byte table padded to 4
    }
}

TEST(UnpackWoff, OddLengthTableIsPaddedWithZeros) {
    // With a single table the data starts at 12 + 16 = 28, and five bytes are filled up to eight.
    Unpacked u = Unpack(test::BuildWoff({test::RawWoffTable("cvt ", {1, 2, 3, 4, 5})}));
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(Bytes(u.out.begin() + 28, u.out.end()), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
}

// Whether a table is inflated depends on its two lengths alone. Looking at the bytes for a zlib
// header would wrongly turn this table into 64 letters.
TEST(UnpackWoff, EqualLengthsMeanStoredEvenWhenTheBytesAreAZlibStream) {
    Bytes plain = Bytes(64, 'x');
    Bytes stream = test::ZlibCompress(plain);
    Unpacked u = Unpack(test::BuildWoff({test::RawWoffTable("DSIG", stream)}));
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(Bytes(u.out.begin() + 28, u.out.begin() + 28 + stream.size()), stream);
}

TEST(UnpackWoff, EachFailureHasItsMessage) {
    Bytes good = test::BuildWoff({test::RawWoffTable("name", Pattern(10, 3)),
                                  test::CompressedWoffTable("glyf", Bytes(200, 9))});
    // Each change works on a fresh copy of the good file, so the cases do not affect one another.
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // A complete header with a table count of zero, while header43 is one byte short of a header.
    // The pair separates the length check from the directory check.
    Bytes header44 = good;
    header44.resize(44);
    test::SetBe16(header44, 12, 0);
    Bytes header43(good.begin(), good.begin() + 43);
    // The stream holds 100 bytes in these cases; claiming 101 or 99 must fail in both directions.
    // The damaged one claims the right 100, so only its altered byte can make it fail.
    Bytes inflatesShort = test::BuildWoff({{"glyf", test::ZlibCompress(Bytes(100, 1)), 101, 0}});
    Bytes inflatesLong = test::BuildWoff({{"glyf", test::ZlibCompress(Bytes(100, 1)), 99, 0}});
    Bytes notZlib = test::BuildWoff({{"glyf", Bytes{1, 2, 3, 4, 5, 6}, 50, 0}});
    Bytes badChecksum = test::BuildWoff({{"glyf", test::ZlibCompress(Bytes(100, 1)), 100, 0}});
    badChecksum[44 + 20 + 9] ^= 0x40;  // inside the deflate data or its Adler-32

    // Directory fields lie at +4 (offset), +8 (compLength) and +12 (origLength) in an entry. Two
    // entries need 40 bytes after the header, so 39 is one too few. An origLength of 9 is below
    // the 10 stored bytes of the name table, and an origLength of 256 MiB breaks the limit as soon
    // as the headers are added.
    struct Case {
        const char* what;
        Bytes woff;
        const char16_t* message;
    } cases[] = {
        {"43 bytes", header43, u"Truncated WOFF header."},
        {"44 bytes, no tables", header44, u"Invalid WOFF table directory."},
        {"zero tables", with([](Bytes& b) { test::SetBe16(b, 12, 0); }), u"Invalid WOFF table directory."},
        {"directory past end", Bytes(good.begin(), good.begin() + 44 + 39), u"Invalid WOFF table directory."},
        {"more tables than fit", with([](Bytes& b) { test::SetBe16(b, 12, 50); }), u"Invalid WOFF table directory."},
        {"data past end", with([&](Bytes& b) { test::SetBe32(b, test::WoffEntryAt(1) + 4, uint32_t(b.size()) - 3); }),
         u"Invalid WOFF table entry."},
        {"offset overflows", with([](Bytes& b) { test::SetBe32(b, test::WoffEntryAt(0) + 4, 0xFFFFFFF0); }),
         u"Invalid WOFF table entry."},
        {"compLength > origLength", with([](Bytes& b) { test::SetBe32(b, test::WoffEntryAt(0) + 12, 9); }),
         u"Invalid WOFF table entry."},
        {"too large", with([](Bytes& b) { test::SetBe32(b, test::WoffEntryAt(1) + 12, 268435456); }),
         u"Decoded font is too large."},
        {"inflates short", inflatesShort, u"Cannot decompress a WOFF table (zlib)."},
        {"inflates long", inflatesLong, u"Cannot decompress a WOFF table (zlib)."},
        {"not zlib", notZlib, u"Cannot decompress a WOFF table (zlib)."},
        {"damaged stream", badChecksum, u"Cannot decompress a WOFF table (zlib)."},
    };
    for (const Case& c : cases) {
        Unpacked u = Unpack(c.woff);
        EXPECT_FALSE(u.ok) << c.what;
        EXPECT_EQ(u.message, c.message) << c.what;
    }
}

TEST(UnpackWoff, EntryChecksPrecedeTheSizeCheckInDirectoryOrder) {
    // The first entry is too large; the second is invalid but comes later.
    Bytes woff = test::BuildWoff({test::RawWoffTable("a   ", {1}), test::RawWoffTable("b   ", {2})});
    test::SetBe32(woff, test::WoffEntryAt(0) + 12, 0x10000000);
    // Five stored bytes for an original length of one make this entry invalid, but the size check
    // on the entry before it has already ended the run.
    test::SetBe32(woff, test::WoffEntryAt(1) + 8, 5);
    Unpacked u = Unpack(woff);
    EXPECT_EQ(u.message, u"Decoded font is too large.");
    // Swapped: the invalid entry is met first.
    test::SetBe32(woff, test::WoffEntryAt(0) + 12, 1);
    test::SetBe32(woff, test::WoffEntryAt(1) + 12, 0x10000000);
    // The first entry now has compLength 5 against origLength 1. The second is too large but is
    // not reached.
    test::SetBe32(woff, test::WoffEntryAt(0) + 8, 5);
    u = Unpack(woff);
    EXPECT_EQ(u.message, u"Invalid WOFF table entry.");
}

TEST(UnpackWoff, SizeLimitCountsPaddingAndHeaders) {
    // One table of origLength L gives 12 + 16 + pad4(L); the largest allowed L
    // makes exactly 256 MiB. The stored stream cannot really inflate that far,
    // so success past the size check shows up as the zlib message.
    const uint32_t limit = 268435456;
    // limit - 28 and limit - 31 both pad to limit - 28 and reach exactly the limit; limit - 27
    // pads to limit - 24 and ends four bytes above it.
    for (uint32_t orig : {limit - 28, limit - 31, limit - 27}) {
        Bytes woff = test::BuildWoff({{"glyf", test::ZlibCompress(Bytes(10, 0)), orig, 0}});
        Unpacked u = Unpack(woff);
        EXPECT_FALSE(u.ok);
        EXPECT_EQ(u.message, orig <= limit - 28 ? u"Cannot decompress a WOFF table (zlib)." : u"Decoded font is too large.")
            << orig;
    }
}

// An empty table still has a directory record but takes no data bytes, so two records may share an
// offset: 12 + 2 * 16 = 44. The one byte of maxp is padded to four, which gives 48.
TEST(UnpackWoff, ZeroLengthTableIsAccepted) {
    Unpacked u = Unpack(test::BuildWoff({test::RawWoffTable("DSIG", {}), test::RawWoffTable("maxp", {7})}));
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(BeU32At(u.out, 12 + 8), 44u);       // empty table at the data start
    EXPECT_EQ(BeU32At(u.out, 12 + 16 + 8), 44u);  // and the next one at the same place
    EXPECT_EQ(u.out.size(), 48u);
}

}  // namespace
}  // namespace gw
