/*
 * Checks what the SFNT reader reports for fonts assembled in memory, both whole and damaged at
 * chosen bytes. Most tests build tables, wrap them in a font, sometimes overwrite a count, offset
 * or length, and pass the result through Info to ReadSfntInfo; a few ask FindSfntTable directly.
 * The rule they share is that damage stays local: a table or string that cannot be read leaves its
 * own field empty or zero, while the other fields are still filled. Only a directory or face that
 * cannot be reached makes the whole read fail.
 */
#include <gtest/gtest.h>

#include "common/byte_reader.h"
#include "common/text.h"
#include "decode/font_builders.h"
#include "decode/sfnt_info.h"

namespace gw {
namespace {

using test::Bytes;
using test::NameRecord;

std::string Narrow(const WideString& w) { return WideToUtf8(w); }

// Returns the info even when the read failed, because several tests check what is left in it then.
// A caller that cares about success passes ok.
SfntInfo Info(const Bytes& data, uint32_t face = 0, bool* ok = nullptr) {
    SfntInfo info;
    bool result = ReadSfntInfo(data, info, face);
    if (ok) *ok = result;
    return info;
}

// The font has a name table and nothing else, so reading names must not depend on head or maxp
// being there.
WideString FamilyFrom(const std::vector<NameRecord>& records) {
    return Info(test::BuildSfnt({{"name", test::NameTable(records)}})).family;
}

// The first case lists its records from worst to best, so neither taking the first match nor
// stopping early can pass it. Among equal scores the first record wins.
TEST(ReadNameString, ScoringPrefersWindowsUsEnglishThenWindowsThenUnicodeThenMacEnglish) {
    NameRecord winUs = test::WinName(1, u"WinUS");
    NameRecord winDe = test::WinName(1, u"WinDE", 0x0407);
    // The fields are platform, encoding, language, name ID and text.
    NameRecord unicode{0, 3, 0, 1, test::Utf16Be(u"Unicode")};
    NameRecord macEn = test::MacName(1, "MacEN");
    NameRecord macFr = test::MacName(1, "MacFR", 1);
    NameRecord iso{2, 1, 0, 1, test::Utf16Be(u"ISO")};
    NameRecord otherId = test::WinName(2, u"Subfamily");
    struct Case {
        const char* what;
        std::vector<NameRecord> records;
        const char16_t* expected;
    } cases[] = {
        {"all", {macFr, macEn, unicode, winDe, winUs}, u"WinUS"},
        {"no US English", {winDe, unicode, macEn}, u"WinDE"},
        {"Unicode over Mac", {macEn, unicode, iso}, u"Unicode"},
        {"Mac English only", {macFr, macEn}, u"MacEN"},
        {"Mac other language never", {macFr}, u""},
        {"other platform never", {iso}, u""},
        {"other name ID only", {otherId}, u""},
        {"first of equal scores", {test::WinName(1, u"First"), test::WinName(1, u"Second")}, u"First"},
        {"first of equal lower scores", {winDe, test::WinName(1, u"German2", 0x0407)}, u"WinDE"},
        {"no records", {}, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(FamilyFrom(c.records), c.expected) << c.what;
}

TEST(ReadNameString, StringOutsideTheTableIsSkippedForTheNextBest) {
    // The Windows record would win by score, but its string is about to be made unreadable, so the
    // Macintosh name has to be taken although it scores lower.
    Bytes name = test::NameTable({test::MacName(1, "Fallback"), test::WinName(1, u"Broken")});
    // Windows record: second record, string length at 6 + 12 + 8.
    test::SetBe16(name, 6 + 12 + 8, 200);
    EXPECT_EQ(Info(test::BuildSfnt({{"name", name}})).family, u"Fallback");
}

TEST(ReadNameString, RecordsBeyondTheTableAreNotRead) {
    Bytes name = test::NameTable({test::WinName(1, u"Only")});
    // The reader is more lenient than SfntTablesInBounds, which refuses a name table with too high
    // a count: here the scan ends with the table, and the one real record still counts.
    test::SetBe16(name, 2, 5000);  // count far beyond the table
    EXPECT_EQ(Info(test::BuildSfnt({{"name", name}})).family, u"Only");
    Bytes tiny = {0, 0, 0, 1, 0};  // 5 bytes: too short for the header
    EXPECT_EQ(Info(test::BuildSfnt({{"name", tiny}})).family, u"");
}

TEST(ReadNameString, DecodesMacRomanAndBigEndianUtf16) {
    // The bytes 8E and A5 tell Mac Roman from Latin-1, where A5 would be a yen sign and not a
    // bullet.
    EXPECT_EQ(FamilyFrom({test::MacName(1, "Caf\x8E \xA5 \xA9")}), u"Caf\u00E9 \u2022 \u00A9");
    // The last character lies beyond 16 bits and is stored as the surrogate pair D83D DE00, so
    // both halves must come through in order.
    EXPECT_EQ(FamilyFrom({test::WinName(1, u"\u00C5\u2013\U0001F600")}), u"\u00C5\u2013\U0001F600");
    NameRecord odd = test::WinName(1, u"ab");
    odd.text.push_back(0x00);  // odd length: the last byte is dropped
    EXPECT_EQ(FamilyFrom({odd}), u"ab");
}

TEST(ReadNameString, ReadsEveryFieldFromItsNameId) {
    std::vector<NameRecord> records;
    // IDs 3 and 11 have no field in the list below; they are there to show up if a field read the
    // wrong ID. Each text names its own ID, so a mix-up is visible in the failure message.
    const uint16_t ids[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 13, 3, 11};
    for (uint16_t id : ids) records.push_back(test::WinName(id, u"id" + Utf8ToWide(std::to_string(id))));
    SfntInfo info = Info(test::BuildSfnt({{"name", test::NameTable(records)}}));
    const std::pair<WideString, const char*> fields[] = {
        {info.copyright, "id0"}, {info.family, "id1"},      {info.subfamily, "id2"},       {info.fullName, "id4"},
        {info.version, "id5"},   {info.postScriptName, "id6"}, {info.trademark, "id7"},  {info.manufacturer, "id8"},
        {info.designer, "id9"},  {info.description, "id10"}, {info.license, "id13"},
    };
    for (const auto& [value, expected] : fields) EXPECT_EQ(Narrow(value), expected);
}

TEST(ReadNameStrings, EveryReadableLanguageOnceInTableOrder) {
    const std::vector<NameRecord> records = {
        test::WinName(4, u"WenQuanYi Zen Hei Sharp"),
        test::WinName(4, u"\u6587\u6CC9\u9A7F\u70B9\u9635\u6B63\u9ED1", 0x0804),
        test::MacName(4, "WenQuanYi Zen Hei Sharp"),  // the same text again: kept once
        test::MacName(4, "Autre", 2),                 // another Macintosh language: not readable
        {2, 1, 0, 4, test::Utf16Be(u"ISO")},          // another platform: never
        {0, 3, 0, 4, test::Utf16Be(u"Unicode")},
        test::WinName(4, u"", 0x0411),                // empty: left out
        test::WinName(1, u"Family"),
    };
    Bytes data = test::BuildSfnt({{"name", test::NameTable(records)}});
    SfntInfo info = Info(data);
    std::vector<WideString> expected = {u"WenQuanYi Zen Hei Sharp", u"\u6587\u6CC9\u9A7F\u70B9\u9635\u6B63\u9ED1",
                                        u"Unicode"};
    // The order is that of the table and not of the scores. The repeated Macintosh text, the
    // French and ISO records and the empty string leave no entries behind.
    EXPECT_EQ(info.fullNamesAnyLanguage, expected);
    EXPECT_EQ(info.familiesAnyLanguage, std::vector<WideString>{u"Family"});
    EXPECT_TRUE(info.subfamiliesAnyLanguage.empty());
    // US English stays the one shown.
    EXPECT_EQ(info.fullName, u"WenQuanYi Zen Hei Sharp");
}

TEST(ReadSfntInfo, ReadsTheNumericTablesAndTheOutlineFlavour) {
    // There is no CFF table in this font: the flavour comes only from the version 0x4F54544F, the
    // letters OTTO, passed as the last argument.
    Bytes font = test::BuildSfnt({{"OS/2", test::Os2Table(350)},
                                  {"head", test::HeadTable(2048)},
                                  {"maxp", test::MaxpTable(1234)}},
                                 0x4F54544F);
    bool ok = false;
    SfntInfo info = Info(font, 0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(info.parsed);
    EXPECT_TRUE(info.isCff);
    EXPECT_FALSE(info.isCollection);
    EXPECT_EQ(info.fontCount, 1);
    EXPECT_EQ(info.unitsPerEm, 2048);
    EXPECT_EQ(info.glyphCount, 1234);
    EXPECT_EQ(info.weightClass, 350);
    EXPECT_FALSE(info.hasColor);
    EXPECT_FALSE(info.hasVariations);
    for (uint32_t version : {0x00010000u, test::TagValue("true"), test::TagValue("typ1")})
        EXPECT_FALSE(Info(test::BuildSfnt({{"head", test::HeadTable(1)}}, version)).isCff) << version;
}

// Each table ends one byte before its field does: units per em take bytes 18 and 19 of head, the
// glyph count bytes 4 and 5 of maxp, the weight bytes 4 and 5 of OS/2. The read as a whole still
// succeeds.
TEST(ReadSfntInfo, ShortTablesLeaveTheirFieldsAtZero) {
    Bytes os2Short = test::Os2Table(400);
    os2Short.resize(5);
    SfntInfo info = Info(test::BuildSfnt({{"head", test::HeadTable(1000, 19)},
                                          {"maxp", Bytes{0, 0, 5, 0, 0}},
                                          {"OS/2", os2Short}}));
    EXPECT_TRUE(info.parsed);
    EXPECT_EQ(info.unitsPerEm, 0);
    EXPECT_EQ(info.glyphCount, 0);
    EXPECT_EQ(info.weightClass, 0);
    // One byte more than above, and the field is complete.
    EXPECT_EQ(Info(test::BuildSfnt({{"head", test::HeadTable(1000, 20)}})).unitsPerEm, 1000);
}

TEST(ReadSfntInfo, TableClaimingARangePastTheEndIsUnusable) {
    Bytes font = test::BuildSfnt({{"OS/2", test::Os2Table(900)}, {"head", test::HeadTable(512)}});
    // OS/2 record: offset at 12 + 8, length at 12 + 12.
    test::SetBe32(font, 12 + 12, uint32_t(font.size()));
    SfntInfo info = Info(font);
    EXPECT_EQ(info.weightClass, 0);
    // The table beside the damaged one is still read.
    EXPECT_EQ(info.unitsPerEm, 512);
    SfntTableRef os2 = FindSfntTable(font, 0, "OS/2");
    EXPECT_FALSE(os2.valid);
    // In 32 bits 0xFFFFFFF0 + 0x20 is 0x10, which would look well inside the font; the sum has to
    // be made in a wider type or avoided.
    test::SetBe32(font, 12 + 8, 0xFFFFFFF0);  // offset + length wraps in 32 bits
    test::SetBe32(font, 12 + 12, 0x20);
    EXPECT_FALSE(FindSfntTable(font, 0, "OS/2").valid);
}

TEST(FindSfntTable, FirstRecordWithTheTagDecidesAndTheDirectoryIsBounded) {
    // The two tables differ in their glyph counts, so a fallback to the second would show up as 2
    // where 0 is expected below.
    Bytes font = test::BuildSfnt({{"maxp", test::MaxpTable(1)}, {"maxp", test::MaxpTable(2)}});
    SfntTableRef first = FindSfntTable(font, 0, "maxp");
    ASSERT_TRUE(first.valid);
    EXPECT_EQ(first.offset, 12u + 32u);
    EXPECT_EQ(first.length, 6u);
    test::SetBe32(font, 12 + 12, 0x7FFFFFFF);  // first record out of range: the second is not tried
    EXPECT_FALSE(FindSfntTable(font, 0, "maxp").valid);
    EXPECT_EQ(Info(font).glyphCount, 0);

    EXPECT_FALSE(FindSfntTable(font, 0, "head").valid);
    // From this position only 11 bytes remain, one fewer than the offset table needs.
    EXPECT_FALSE(FindSfntTable(font, uint32_t(font.size() - 11), "maxp").valid);
    Bytes cut(font.begin(), font.begin() + 12 + 16 + 15);  // second record cut short
    // Renames the first record so that only the second could match, and that one lacks its last
    // byte.
    test::SetBe32(cut, 12, test::TagValue("OS/2"));
    EXPECT_FALSE(FindSfntTable(cut, 0, "maxp").valid);
    Bytes manyTables = test::BuildSfnt({{"maxp", test::MaxpTable(1)}});
    // The count is far too high, but the real record is met before the scan runs out of data. The
    // search for a tag that is not there must go on to the end and stop at the last whole record.
    test::SetBe16(manyTables, 4, 0xFFFF);
    EXPECT_TRUE(FindSfntTable(manyTables, 0, "maxp").valid);
    EXPECT_FALSE(FindSfntTable(manyTables, 0, "name").valid);
}

TEST(ReadSfntInfo, ColourTablesSetHasColor) {
    // Eight filler bytes are enough, so the presence of the table decides and its content is not
    // examined. The tag "SVG " ends in a space, which is why "SVG_" below must not match.
    for (const char* tag : {"COLR", "CBDT", "sbix", "SVG "}) {
        EXPECT_TRUE(Info(test::BuildSfnt({{tag, Bytes(8, 1)}})).hasColor) << tag;
    }
    EXPECT_FALSE(Info(test::BuildSfnt({{"SVG_", Bytes(8, 1)}, {"CPAL", Bytes(8, 1)}})).hasColor);
    Bytes outOfRange = test::BuildSfnt({{"COLR", Bytes(8, 1)}});
    // A colour table whose range leaves the data counts as absent.
    test::SetBe32(outOfRange, 12 + 12, 1000);
    EXPECT_FALSE(Info(outOfRange).hasColor);
}

// Each axis is given as tag, minimum, default and maximum, and the text shows only the two ends.
// Values are 16.16 fixed point printed with six significant digits: the smallest step, 1/65536,
// becomes 1.52588e-05, and 12345.678 becomes 12345.7. Axis records under 20 bytes give no text,
// though the font still counts as variable; larger ones are stepped over by their stated size.
TEST(ReadSfntInfo, AxesTextFromFvar) {
    struct Case {
        const char* what;
        Bytes fvar;
        bool hasVariations;
        const char16_t* axes;
    } cases[] = {
        {"two axes", test::FvarTable({{"wght", 100, 400, 900}, {"wdth", 75, 100, 125}}), true,
         u"wght 100\u2013900, wdth 75\u2013125"},
        {"fractions", test::FvarTable({{"XTRA", -0.5, 0, 1.5}}), true, u"XTRA -0.5\u20131.5"},
        {"six digits", test::FvarTable({{"opsz", 1.0 / 65536, 12, 12345.678}}), true, u"opsz 1.52588e-05\u201312345.7"},
        {"no axes", test::FvarTable({}), true, u""},
        {"24-byte records", test::FvarTable({{"wght", 1, 2, 3}, {"ital", 0, 0, 1}}, 24), true,
         u"wght 1\u20133, ital 0\u20131"},
        {"record size below 20", test::FvarTable({{"wght", 1, 2, 3}}, 16), true, u""},
        {"15 bytes", Bytes(15, 0), false, u""},
    };
    for (const Case& c : cases) {
        SfntInfo info = Info(test::BuildSfnt({{"fvar", c.fvar}}));
        EXPECT_EQ(info.hasVariations, c.hasVariations) << c.what;
        EXPECT_EQ(Narrow(info.axes), Narrow(c.axes)) << c.what;
    }
    // A record array cut inside the second axis keeps the first.
    Bytes cut = test::FvarTable({{"wght", 100, 400, 900}, {"wdth", 75, 100, 125}});
    // A 16-byte header, one whole axis of 20 bytes and 19 bytes of the next: one byte short, so
    // the second axis is dropped.
    cut.resize(16 + 20 + 19);
    // The literal is split because a hex escape takes in all the hex digits that follow, and the
    // 900 would become part of \x93.
    EXPECT_EQ(Narrow(Info(test::BuildSfnt({{"fvar", cut}})).axes), "wght 100\xE2\x80\x93" "900");
    // Tag bytes are shown as Latin-1 characters.
    EXPECT_EQ(Info(test::BuildSfnt({{"fvar", test::FvarTable({{"w\xE9gt", 1, 1, 2}})}})).axes, u"w\u00E9gt 1\u20132");
}

TEST(ReadSfntInfo, CollectionFacesAndTheirFailures) {
    Bytes ttc = test::BuildCollection({
        {0x00010000, {{"maxp", test::MaxpTable(10)}, {"name", test::NameTable({test::WinName(1, u"Zero")})}}},
        {0x4F54544F, {{"maxp", test::MaxpTable(20)}, {"name", test::NameTable({test::WinName(1, u"One")})}}},
    });
    // The faces differ in version, name and glyph count, so data taken from the wrong face cannot
    // go unnoticed.
    SfntInfo zero = Info(ttc, 0), one = Info(ttc, 1);
    EXPECT_TRUE(zero.isCollection);
    EXPECT_EQ(zero.fontCount, 2);
    EXPECT_FALSE(zero.isCff);
    EXPECT_TRUE(one.isCff);
    EXPECT_EQ(zero.family, u"Zero");
    EXPECT_EQ(one.family, u"One");
    EXPECT_EQ(one.glyphCount, 20);

    bool ok = true;
    // Two faces have the indices 0 and 1. Asking for 2 fails, yet the facts about the collection
    // itself have already been filled in.
    SfntInfo beyond = Info(ttc, 2, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(beyond.parsed);
    EXPECT_TRUE(beyond.isCollection);
    EXPECT_EQ(beyond.fontCount, 2);

    // Both counts are refused and the font count keeps its value of 1, while the 300 fonts of the
    // next test are accepted.
    for (uint32_t count : {0u, 1025u}) {
        Bytes damaged = ttc;
        test::SetBe32(damaged, 8, count);
        SfntInfo info = Info(damaged, 0, &ok);
        EXPECT_FALSE(ok) << count;
        EXPECT_TRUE(info.isCollection) << count;
        EXPECT_EQ(info.fontCount, 1) << count;
    }
    // One byte short of the 12-byte collection header with its first face offset, so the data is
    // not even reported as a collection.
    Bytes fifteen(ttc.begin(), ttc.begin() + 15);
    SfntInfo shortInfo = Info(fifteen, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(shortInfo.isCollection);
}

TEST(ReadSfntInfo, CollectionOf300FontsReadsEveryFace) {
    // 300 directory offsets that all point at one face.
    Bytes face = test::BuildSfnt({{"maxp", test::MaxpTable(3)}});
    Bytes ttc;
    test::PutText(ttc, "ttcf");
    test::PutBe32(ttc, 0x00020000);
    test::PutBe32(ttc, 300);
    // 12 header bytes and 300 offsets of four bytes put the face at 1212.
    uint32_t faceAt = 12 + 4 * 300;
    for (int i = 0; i < 300; ++i) test::PutBe32(ttc, faceAt);
    Bytes relocated = face;
    // Table offsets count from the start of the whole data and not from the face, so the record
    // must be moved along with it: 1212 + 12 + 16 = 1240. Unchanged, it would point into the
    // offset list.
    test::SetBe32(relocated, 12 + 8, faceAt + 12 + 16);
    ttc.insert(ttc.end(), relocated.begin(), relocated.end());
    // 255 is the largest index that fits in a byte and 299 goes beyond it, so an index cut to
    // eight bits would be found out.
    for (uint32_t index : {0u, 255u, 299u}) {
        bool ok = false;
        SfntInfo info = Info(ttc, index, &ok);
        EXPECT_TRUE(ok) << index;
        EXPECT_EQ(info.fontCount, 300);
        EXPECT_EQ(info.glyphCount, 3);
    }
    bool ok = true;
    Info(ttc, 300, &ok);
    EXPECT_FALSE(ok);
}

TEST(ReadSfntInfo, TooShortOrMissingDirectoryFails) {
    Bytes font = test::BuildSfnt({{"maxp", test::MaxpTable(3)}});
    bool ok = true;
    Info(Bytes(font.begin(), font.begin() + 11), 0, &ok);
    EXPECT_FALSE(ok);
    // The 12 bytes still claim one table record that is no longer there, so its table is simply
    // not found.
    SfntInfo bare = Info(Bytes(font.begin(), font.begin() + 12), 0, &ok);
    EXPECT_TRUE(ok);  // a directory without its records is still a directory
    EXPECT_TRUE(bare.parsed);
    EXPECT_EQ(bare.glyphCount, 0);
    // A single font has only face 0; another index must fail and not fall back to it.
    Info(font, 1, &ok);
    EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace gw
