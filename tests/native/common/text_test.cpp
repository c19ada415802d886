/*
 * Checks the conversions between UTF-8 and UTF-16, the splitting of file names, and the bounds
 * checks of the byte readers at the end of the data.
 */
#include <gtest/gtest.h>

#include "common/byte_reader.h"
#include "common/text.h"

namespace gw {
namespace {

TEST(Text, Utf8RoundTripKeepsAstralCharactersAsSurrogatePairs) {
    WideString w = Utf8ToWide("a\xC3\xA9\xE2\x80\x93\xF0\x9F\x98\x80");
    EXPECT_EQ(w, WideString(u"a\u00E9\u2013\U0001F600"));
    EXPECT_EQ(WideToUtf8(w), "a\xC3\xA9\xE2\x80\x93\xF0\x9F\x98\x80");
}

TEST(Text, TruncatedUtf8BecomesReplacementCharacter) {
    // Two bytes of a three-byte sequence give two replacement characters, not one for the whole
    // sequence.
    EXPECT_EQ(Utf8ToWide("a\xE2\x80"), WideString(u"a\uFFFD\uFFFD"));
}

TEST(Text, FileNamePartTakesTextAfterLastSeparator) {
    EXPECT_EQ(FileNamePart(u"C:\\fonts/x\\a.ttf"), u"a.ttf");
    EXPECT_EQ(FileNamePart(u"plain.ttf"), u"plain.ttf");
    EXPECT_EQ(FileNamePart(u"dir/"), u"");
}

TEST(ByteReader, ReadsFailAtTheEndInsteadOfOverrunning) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56};
    ByteSpan d(bytes);
    EXPECT_EQ(BeU16At(d, 1), 0x3456);
    EXPECT_EQ(LeU16At(d, 0), 0x3412);
    EXPECT_FALSE(BeU16At(d, 2));
    EXPECT_FALSE(BeU32At(d, 0));
    // An offset this large would wrap around if the reader added a size to it.
    EXPECT_FALSE(U8At(d, UINT64_MAX));
    ByteCursor c(d);
    uint16_t v;
    EXPECT_TRUE(c.ReadU16(v));
    EXPECT_FALSE(c.ReadU16(v));
    // The failed read did not move the cursor, though one byte remained.
    EXPECT_EQ(c.offset(), 2u);
}

}  // namespace
}  // namespace gw
