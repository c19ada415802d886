/*
 * Writes small bitmap fonts, contents files and outline tag files into a temporary folder and
 * checks what the Amiga loaders make of them. A contents file leads to its size files or, for an
 * outline font, to the .otag file next to it, and the results appear as info rows and glyph sets
 * in a RetroDocument. Other tests hand byte buffers straight to the parsers, where one byte more
 * or less can be set exactly. The last group runs the redirect pass, which comes up with the path
 * of a TrueType file instead of a document. Companion files have to be written before the load or
 * redirect that looks for them.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "formats/amiga/amiga_descriptors.h"
#include "formats/amiga/amiga_module.h"
#include "retro/document_loading.h"
#include "retro/retro_builders.h"

namespace gw {
namespace {

using test::Bytes;
using test::ContentsFile;
using test::TagFileWriter;
using test::TempDir;
using Rows = std::vector<std::pair<std::u16string, std::u16string>>;

// Expected when the tags were read but no outline typeface could be loaded. It follows the rows
// made from the tags, so the description stays visible.
constexpr char16_t kOutlineMissing[] =
    u"Outline (Bullet) font - the outline file was not found in _bullet_outlines, only the description is shown.";
// Expected both when the .otag file is absent and when it exists but cannot be parsed; the reader
// of the rows sees no difference.
constexpr char16_t kTagsMissing[] = u"Outline font descriptor; the matching .otag file was not found.";

// Gives a loadable font of the wanted height. The bitmap must hold height times modulo bytes, so
// it is resized together with ySize; rows added this way are blank, which does not matter because
// these tests look at heights, names and counts rather than pixels.
Bytes FontOfHeight(uint16_t height) {
    test::DiskFontSpec spec = test::SmallFont();
    spec.ySize = height;
    spec.charData.resize(size_t(height) * spec.modulo, 0);
    return spec.Build();
}

WideString W(const std::string& s) { return Utf8ToWide(s); }

Rows RowsOf(const RetroDocument& doc) {
    Rows rows;
    for (const InfoRow& r : doc.infoRows) rows.emplace_back(r.label, r.value);
    return rows;
}

// A wrong load result is recorded with the path but does not stop the test, so the returned
// document may be empty after a failure. Pass false for a file that must be refused.
RetroDocument LoadFile(const std::string& path, bool expectLoaded = true) {
    RetroDocument doc;
    EXPECT_EQ(LoadRetroDocument(W(path), doc), expectLoaded) << path;
    return doc;
}

// Reads the sizes in their stored order, which is the order of the glyph sets, so a test can check
// sorting. The document must carry Amiga data, since the pointer is used without a check.
std::vector<int32_t> Heights(const RetroDocument& doc) {
    std::vector<int32_t> h;
    for (const AmigaFontSize& s : AmigaDataOf(doc)->sizes) h.push_back(s.ySize);
    return h;
}

// Sorting by height must be stable. The entries come as 8, 11, 8 and end up as Serif/8, Other/8,
// Serif/11: the two sizes of equal height keep the order of the contents file.
TEST(FontContents, LoadsSizesSortedByHeightInEntryOrder) {
    TempDir dir;
    dir.Write("Serif/8", FontOfHeight(8));
    dir.Write("Serif/11", FontOfHeight(11));
    dir.Write("Other/8", FontOfHeight(8));
    const std::string path = dir.Write("Serif.font", ContentsFile(0x0F00, {"Serif/8", "Serif/11", "Other/8"}));
    RetroDocument doc = LoadFile(path);
    EXPECT_EQ(doc.variant, kAmigaContentsFile);
    EXPECT_EQ(Heights(doc), (std::vector<int32_t>{8, 8, 11}));
    ASSERT_EQ(doc.sets.size(), 3u);
    EXPECT_EQ(doc.sets[0].label, u"Serif/8  \u2022  8 px  \u2022  normal");
    EXPECT_EQ(doc.sets[1].label, u"Other/8  \u2022  8 px  \u2022  normal");
    EXPECT_EQ(doc.sets[2].label, u"Serif/11  \u2022  11 px  \u2022  normal");
    // Glyph indexes run on across the sets. Each font here has A, B and the default glyph, so the
    // second set starts at 3 and three sets give 9 characters.
    EXPECT_EQ(doc.sets[1].first, 3);
    EXPECT_EQ(doc.charCount, 9);
    EXPECT_EQ(RowsOf(doc), (Rows{{u"Descriptor", u"Serif.font"}, {u"Sizes (px)", u"8, 8, 11"}}));
    EXPECT_EQ(kAmigaFormat.describeFormat(doc), u"Amiga font descriptor (3 sizes)");
    // With several sizes in one document the glyph text ends with the name of its size, since
    // equal heights could not be told apart otherwise.
    EXPECT_EQ(kAmigaFormat.describeGlyph(doc, 2, 0),
              u"char $41 (65) 'A'  \u2022  width 3  \u2022  advance 3  \u2022  kern 0  \u2022  Serif/11");
}

// The files are found although the entries differ from the disk in case and use a backslash. The
// stored name keeps the case of the entry but has its separator turned into a slash, so Serif\9
// becomes Serif/9 and not serif/9.
TEST(FontContents, EntryNamesAreFoldersRegardlessOfSeparatorAndCase) {
    TempDir dir;
    dir.Write("serif/9", FontOfHeight(9));
    dir.Write("serif/10", FontOfHeight(10));
    const std::string path = dir.Write("Serif.font", ContentsFile(0x0F02, {"Serif\\9", "SERIF/10"}));
    RetroDocument doc = LoadFile(path);
    ASSERT_EQ(doc.sets.size(), 2u);
    EXPECT_EQ(AmigaDataOf(doc)->sizes[0].name, u"Serif/9");
    EXPECT_EQ(AmigaDataOf(doc)->sizes[1].name, u"SERIF/10");
}

// Entries that are empty, contain a parent folder step or name a volume are dropped before any
// lookup. They add neither a size nor a missing file, so five entries leave a single 8 and no
// third row. The second copy of Serif/8 outside the fonts folder makes a lookup through the parent
// folder show up as an extra size.
TEST(FontContents, IgnoresUnsafeAndEmptyEntriesWithoutReportingThem) {
    TempDir dir;
    dir.Write("fonts/Serif/8", FontOfHeight(8));
    dir.Write("Serif/8", FontOfHeight(8));  // what "../Serif/8" would reach
    const std::string path = dir.Write(
        "fonts/Serif.font", ContentsFile(0x0F00, {"../Serif/8", "Serif/../Serif/8", "FONTS:Serif/8", "", "Serif/8"}));
    RetroDocument doc = LoadFile(path);
    EXPECT_EQ(RowsOf(doc), (Rows{{u"Descriptor", u"Serif.font"}, {u"Sizes (px)", u"8"}}));
}

// A size that is absent, one that does not parse and an empty one all land in the same row. That
// row keeps the order of the entries, 11, 10, 12, unlike the sizes row, which is sorted by height.
TEST(FontContents, ReportsMissingAndUnreadableSizes) {
    TempDir dir;
    dir.Write("A/9", FontOfHeight(9));
    dir.Write("A/10", Bytes{1, 2, 3, 4});  // exists, but no font
    dir.Write("A/12", Bytes{});            // empty
    const std::string path = dir.Write("A.font", ContentsFile(0x0F00, {"A/11", "A/9", "A/10", "A/12"}));
    RetroDocument doc = LoadFile(path);
    EXPECT_EQ(RowsOf(doc), (Rows{{u"Descriptor", u"A.font"},
                                 {u"Sizes (px)", u"9"},
                                 {u"Missing size files", u"A/11, A/10, A/12"}}));

    // A well-formed contents file loads even if none of its sizes can be found. The document then
    // has no sets, and code that uses it must cope with a character count of 0.
    const std::string none = dir.Write("B.font", ContentsFile(0x0F00, {"B/8", "B/9"}));
    RetroDocument empty = LoadFile(none);
    EXPECT_TRUE(empty.sets.empty());
    EXPECT_EQ(empty.charCount, 0);
    EXPECT_EQ(RowsOf(empty), (Rows{{u"Descriptor", u"B.font"},
                                   {u"Sizes (px)", u"none found"},
                                   {u"Missing size files", u"B/8, B/9"}}));
    EXPECT_EQ(kAmigaFormat.describeFormat(empty), u"Amiga font descriptor (0 sizes)");
}

TEST(FontContents, SizeOverThePixelLimitCountsAsMissing) {
    // 12 glyphs of 1024 x 1024 pixels: more than the store takes.
    test::DiskFontSpec big;
    // One bitmap strip of 1024 rows of 128 bytes serves all glyphs, so the file holds only 131072
    // bytes of pixels. A to K are 11 characters and the default glyph makes 12; each takes 1024 x
    // 1024 = 1048576 pixels once unpacked, 12582912 in total. The limit therefore has to look at
    // unpacked pixels, not at the file size.
    big.ySize = 1024;
    big.xSize = 1024;
    big.loChar = 'A';
    big.hiChar = 'K';
    big.modulo = 128;
    big.charData.assign(size_t(1024) * 128, 0x55);
    big.locations.assign(12, {0, 1024});
    TempDir dir;
    dir.Write("Big/1024", big.Build());
    dir.Write("Big/8", FontOfHeight(8));
    // One size that is too large must not take the others with it: Big/8 still loads after
    // Big/1024 was turned down.
    RetroDocument doc = LoadFile(dir.Write("Big.font", ContentsFile(0x0F00, {"Big/1024", "Big/8"})));
    EXPECT_EQ(RowsOf(doc).back(), (std::pair<std::u16string, std::u16string>{u"Missing size files", u"Big/1024"}));
    EXPECT_EQ(Heights(doc), (std::vector<int32_t>{8}));
}

TEST(FontContents, ExaminesAtMostTwentyFourEntries) {
    TempDir dir;
    dir.Write("S/8", FontOfHeight(8));
    // The same file is named 24 times on purpose. Duplicates are not merged, so each entry gives
    // its own set and the count shows exactly where the examination stopped.
    std::vector<std::string> entries(24, "S/8");
    entries.resize(30, "S/missing");
    RetroDocument doc = LoadFile(dir.Write("S.font", ContentsFile(0x0F00, entries)));
    EXPECT_EQ(doc.sets.size(), 24u);
    EXPECT_EQ(RowsOf(doc).size(), 2u);  // the six entries beyond are not even missing
}

TEST(FontContents, EntryCountAndLengthAreChecked) {
    AmigaData data;
    RetroDocument doc;
    const Bytes two = ContentsFile(0x0F00, {"X/1", "X/2"});
    // The folder does not exist, yet the result is true: it tells whether the contents file itself
    // is well formed, not whether its sizes were found.
    EXPECT_TRUE(LoadFontContents(two, u"/nowhere/X.font", doc, data));
    // One byte short means the second entry is incomplete. The whole file is refused then, instead
    // of keeping the first entry.
    Bytes cut(two.begin(), two.end() - 1);
    EXPECT_FALSE(LoadFontContents(cut, u"/nowhere/X.font", doc, data));
    // A bitmap contents file without entries is refused, while the outline kind used further down
    // consists of just four bytes with a zero count.
    EXPECT_FALSE(LoadFontContents(ContentsFile(0x0F00, {}), u"/nowhere/X.font", doc, data));
    EXPECT_FALSE(LoadFontContents(ContentsFile(0x0F00, {}, 257), u"/nowhere/X.font", doc, data));
    // Trailing bytes after the entries are allowed.
    Bytes padded = two;
    padded.resize(padded.size() + 12, 0);
    EXPECT_TRUE(LoadFontContents(padded, u"/nowhere/X.font", doc, data));
    // Refused contents files are refused by the module too.
    RetroDocument refused;
    EXPECT_FALSE(LoadRetroDocumentFromBytes(cut, u"/nowhere/X.font", refused));
}

TEST(OutlineTags, TurnsKnownItemsIntoRows) {
    TagFileWriter w;
    // Numbers are shown unsigned, so 0x80000001 reads 2147483649 and not a negative value.
    w.Number(0x80001015, 0x80000001)
        .Number(0x80001016, 3)
        .Number(0x80002013, 1)
        .Text(0xFFFF9002, "bullet")  // upper 16 bits are not examined
        .Text(0x80009003, "CG Times")
        .Sizes(0x80009020, {10, 12, 24})
        .Text(0x80009102, "first.type")
        .Text(0x80009102, "CGTimes.type")  // the last of its kind counts
        .Text(0x8000A005, "CG Times Bold")
        .Text(0x8000A006, "")  // empty: no row
        .Text(0x8000A007, "CG Times Bold Italic")
        .Text(0x8000A024, "FONTS:truetype/Times.ttf")
        .Number(0x80001234, 99);  // unknown: skipped
    std::vector<InfoRow> rows;
    WideString outline, trueType;
    ASSERT_TRUE(ReadOutlineTags(w.Build(), rows, &outline, &trueType));
    Rows got;
    for (const InfoRow& r : rows) got.emplace_back(r.label, r.value);
    // Both outline file items keep their row, although only the last one is handed back for the
    // lookup. The empty bold italic predecessor and the unknown item leave no gap, so thirteen
    // items become eleven rows.
    EXPECT_EQ(got, (Rows{{u"Stem weight", u"2147483649"},
                         {u"Slant", u"3"},
                         {u"Fixed width", u"yes"},
                         {u"Engine", u"bullet"},
                         {u"Family", u"CG Times"},
                         {u"Sizes (pt)", u"10, 12, 24"},
                         {u"Outline file", u"first.type"},
                         {u"Outline file", u"CGTimes.type"},
                         {u"Bold name", u"CG Times Bold"},
                         {u"Bold italic name", u"CG Times Bold Italic"},
                         {u"TrueType file", u"FONTS:truetype/Times.ttf"}}));
    EXPECT_EQ(outline, u"CGTimes.type");
    EXPECT_EQ(trueType, u"FONTS:truetype/Times.ttf");
}

// Only 0, 1 and 2 have a word; any other slant is printed as its number. The two null arguments
// show that a caller who wants just the rows need not supply the output strings.
TEST(OutlineTags, SlantWords) {
    for (auto [value, text] : std::vector<std::pair<uint32_t, std::u16string>>{
             {0, u"upright"}, {1, u"italic"}, {2, u"backslanted"}, {3, u"3"}}) {
        std::vector<InfoRow> rows;
        ASSERT_TRUE(ReadOutlineTags(TagFileWriter().Number(0x1016, value).Build(), rows, nullptr, nullptr));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].value, text);
    }
}

TEST(OutlineTags, TextsAndTablesAtTheEndOfTheFile) {
    // A text whose offset is the file length: empty, no row. A text that
    // runs to the end of the file without a NUL ends there.
    Bytes atEnd = TagFileWriter().Number(0x9102, 0).Number(0x9003, 32).Build();
    ASSERT_EQ(atEnd.size(), 32u);
    atEnd.insert(atEnd.end(), {'X', 'Y', 'Z', 'W'});
    // Offset 12 is the value of the first item after the identifying one: 8 bytes of that item,
    // then 4 bytes of tag. It is set after the text was added, so that it equals the final length
    // of 36.
    test::SetBe32(atEnd, 12, uint32_t(atEnd.size()));
    std::vector<InfoRow> rows;
    // Starts filled so that the check below proves that an empty name replaces what the caller had
    // in the string.
    WideString outline = u"stale";
    ASSERT_TRUE(ReadOutlineTags(atEnd, rows, &outline, nullptr));
    EXPECT_EQ(outline, u"");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, u"Family");
    EXPECT_EQ(rows[0].value, u"XYZW");

    // A sizes table cut by the end of the file keeps the sizes it holds.
    Bytes sizes = TagFileWriter().Sizes(0x9020, {9, 11, 15}).Build();
    // Removes half of the last size. The 15 is dropped as a whole rather than read from one byte,
    // and the two sizes before it stay.
    sizes.resize(sizes.size() - 1);
    rows.clear();
    ASSERT_TRUE(ReadOutlineTags(sizes, rows, nullptr, nullptr));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value, u"9, 11");
    // One whose count lies beyond the file gives nothing.
    Bytes noTable = TagFileWriter().Number(0x9020, 0xFFFFFFF0).Build();
    rows.clear();
    ASSERT_TRUE(ReadOutlineTags(noTable, rows, nullptr, nullptr));
    EXPECT_TRUE(rows.empty());
}

TEST(OutlineTags, ListEndsAtZeroTagOrWhenLessThanAnItemRemains) {
    // Kept whole here and used at the end of the test as the source of the shortened and the
    // wrongly identified copy.
    Bytes b = TagFileWriter().Text(0x9003, "A").Build();
    // Items after the terminator are not read.
    Bytes afterEnd = TagFileWriter().Build();
    test::PutBe32(afterEnd, 0x9003);
    test::PutBe32(afterEnd, 0);
    std::vector<InfoRow> rows;
    ASSERT_TRUE(ReadOutlineTags(afterEnd, rows, nullptr, nullptr));
    EXPECT_TRUE(rows.empty());
    // Without a terminator, the walk stops where fewer than 8 bytes remain.
    Bytes unterminated = TagFileWriter().Number(0x2013, 0).Number(0x1015, 5).Build(false);
    unterminated.push_back(0);
    ASSERT_TRUE(ReadOutlineTags(unterminated, rows, nullptr, nullptr));
    EXPECT_EQ(rows.size(), 2u);
    rows.clear();
    // 15 bytes cannot hold the identifying item and one more, and such a file is refused before
    // any item is read.
    EXPECT_FALSE(ReadOutlineTags(Bytes(b.begin(), b.begin() + 15), rows, nullptr, nullptr));
    Bytes wrongIdent = b;
    wrongIdent[0] = 0x00;
    EXPECT_FALSE(ReadOutlineTags(wrongIdent, rows, nullptr, nullptr));
}

// Follows an outline contents file to the tag file of the same base name. Times.type is not
// written, so the rows end with the note about the outline; for Lone, which has no tag file, the
// note about the tags takes its place.
TEST(OutlineFont, ContentsFileShowsItsTagFileOrSaysItIsMissing) {
    TempDir dir;
    const Bytes outlineContents{0x0F, 0x03, 0x00, 0x00};
    dir.Write("Times.otag", TagFileWriter().Text(0x9003, "Times").Text(0x9102, "Times.type").Build());
    RetroDocument doc = LoadFile(dir.Write("Times.font", outlineContents));
    EXPECT_EQ(doc.variant, kAmigaOutlineFont);
    EXPECT_EQ(RowsOf(doc), (Rows{{u"Descriptor", u"Times.font"},
                                 {u"Family", u"Times"},
                                 {u"Outline file", u"Times.type"},
                                 {u"Note", kOutlineMissing}}));
    EXPECT_TRUE(doc.sets.empty());
    EXPECT_EQ(kAmigaFormat.describeFormat(doc), u"Amiga outline font (description only)");

    RetroDocument lone = LoadFile(dir.Write("Lone.font", outlineContents));
    EXPECT_EQ(RowsOf(lone), (Rows{{u"Descriptor", u"Lone.font"}, {u"Note", kTagsMissing}}));
    // Twenty zero bytes are long enough but lack the identifying tag, so the reader refuses them
    // and the font is described as if the file were absent.
    dir.Write("Bad.otag", Bytes(20, 0));
    RetroDocument bad = LoadFile(dir.Write("Bad.font", outlineContents));
    EXPECT_EQ(RowsOf(bad).back().second, kTagsMissing);
}

// Opened without its contents file, the tag file is introduced by a File row instead of a
// Descriptor row; after that the rows are built alike.
TEST(OutlineFont, TagFileOpenedDirectly) {
    TempDir dir;
    RetroDocument doc = LoadFile(dir.Write("Times.otag", TagFileWriter().Text(0x9102, "sub\\x.type").Build()));
    EXPECT_EQ(RowsOf(doc), (Rows{{u"File", u"Times.otag"}, {u"Outline file", u"sub\\x.type"}, {u"Note", kOutlineMissing}}));
    EXPECT_EQ(doc.variant, kAmigaOutlineFont);
    // Shorter than 16 bytes: refused.
    LoadFile(dir.Write("Short.otag", Bytes{0x80, 0x00, 0x10, 0x01, 0, 0, 0, 0}), false);
}

// The search for the dot does not stop at a separator, so a name without an extension inside
// D:\fonts.new loses part of its folder: the result is D:\fonts.otag. Without any dot the
// extension is appended. CompanionFolder keeps the trailing separator, so a name can be added
// directly, and gives an empty string for a bare file name.
TEST(OutlineFont, TagPathReplacesTheLastDotAnywhere) {
    EXPECT_EQ(OutlineTagPath(u"D:\\fonts\\Serif.font"), u"D:\\fonts\\Serif.otag");
    EXPECT_EQ(OutlineTagPath(u"D:\\fonts.new\\Serif"), u"D:\\fonts.otag");
    EXPECT_EQ(OutlineTagPath(u"Serif"), u"Serif.otag");
    EXPECT_EQ(CompanionFolder(u"D:\\fonts\\Serif.font"), u"D:\\fonts\\");
    EXPECT_EQ(CompanionFolder(u"/a/b"), u"/a/");
    EXPECT_EQ(CompanionFolder(u"b"), u"");
}

TEST(OutlineFont, BulletOutlineNamesWithFoldersAreNeverLookedUp) {
    TempDir dir;
    dir.Write("_bullet_outlines/sub/x.type", Bytes(100, 0));
    dir.Write("_bullet_outlines/plain.type", Bytes(100, 0));  // present, but no typeface
    AmigaData data;
    RetroDocument doc;
    // The folder is passed with its trailing separator, in the form CompanionFolder returns.
    const WideString folder = W(dir.path().string() + "/");
    // The names fail for different reasons: empty, with a folder or volume part, present but not a
    // typeface, and absent. After all of them the data must hold no size, since a failed lookup
    // may not leave a half-filled entry behind.
    for (const char16_t* name : {u"", u"sub\\x.type", u"sub/x.type", u"FONTS:x.type", u"plain.type", u"none.type"})
        EXPECT_FALSE(FindBulletOutline(folder, name, data, doc)) << WideToUtf8(name);
    EXPECT_TRUE(data.sizes.empty());
}

// Gives each redirect test its own folder, the four bytes of an outline contents file and a
// builder for a tag file whose one item names a TrueType file.
class Redirect : public ::testing::Test {
protected:
    TempDir dir;
    const Bytes outlineContents{0x0F, 0x03, 0x00, 0x00};
    Bytes Tags(const std::string& trueType) { return TagFileWriter().Text(0x9101, trueType).Build(); }
};

TEST_F(Redirect, OutlineFontWithItsTrueTypeFileBesideIt) {
    const std::string ttf = dir.Write("_truetype/Serif.ttf", Bytes{0, 1, 0, 0});
    // Only the file part of the name is used, looked up in _truetype beside the font and without
    // regard to case. The target has the spelling found on disk, Serif.ttf, not the one in the
    // tag.
    dir.Write("Serif.otag", Tags("FONTS:truetype/serif.TTF"));
    const std::string font = dir.Write("Serif.font", outlineContents);
    WideString target;
    ASSERT_TRUE(RunRedirectPass(W(font), target));
    EXPECT_EQ(target, W(ttf));
    target.clear();
    ASSERT_TRUE(RunRedirectPass(W(dir.Full("Serif.otag")), target));  // the tag file opened directly
    EXPECT_EQ(target, W(ttf));
}

// A TrueType file of another name is no substitute. When the pass finds nothing it leaves the
// target empty, and the normal load then shows the name from the tag as a row.
TEST_F(Redirect, NothingWithoutTheTrueTypeFile) {
    dir.Write("_truetype/Other.ttf", Bytes{0, 1, 0, 0});
    const std::string tags = dir.Write("Serif.otag", Tags("FONTS:truetype/Serif.ttf"));
    const std::string font = dir.Write("Serif.font", outlineContents);
    WideString target;
    EXPECT_FALSE(RunRedirectPass(W(font), target));
    EXPECT_FALSE(RunRedirectPass(W(tags), target));
    EXPECT_TRUE(target.empty());
    // It loads as an outline descriptor instead.
    RetroDocument doc = LoadFile(font);
    EXPECT_EQ(RowsOf(doc).at(1), (std::pair<std::u16string, std::u16string>{u"TrueType file",
                                                                            u"FONTS:truetype/Serif.ttf"}));
}

TEST_F(Redirect, RefusesNamesWithoutAFilePart) {
    // A real file in the folder makes sure that a name without a usable file part is not answered
    // with whatever happens to be there.
    dir.Write("_truetype/x.ttf", Bytes{0, 1, 0, 0});
    for (const char* name : {"FONTS:truetype/", "FONTS:", "", "FONTS:_truetype/.."}) {
        const std::string tags = dir.Write("T.otag", Tags(name));
        WideString target;
        EXPECT_FALSE(RunRedirectPass(W(tags), target)) << name;
    }
    WideString target;
    // Called directly, without the pass around it: two bytes are too short for a contents file
    // even though they begin like an outline one, and 2048 zero bytes are neither a contents file
    // nor a tag file.
    EXPECT_FALSE(RedirectAmiga(Bytes{0x0F, 0x03}, W(dir.Full("T.font")), target));
    EXPECT_FALSE(RedirectAmiga(Bytes(2048, 0), W(dir.Full("T.font")), target));
}

TEST_F(Redirect, ReadLimitOfTheRedirectPass) {
    dir.Write("_truetype/Serif.ttf", Bytes{0, 1, 0, 0});
    Bytes tags = Tags("Serif.ttf");
    // Zeros after the tag data are harmless, so the file can be grown to exactly the limit, which
    // is still accepted. One byte more and the same tags give no redirect.
    tags.resize(kRedirectReadLimit, 0);
    WideString target;
    EXPECT_TRUE(RunRedirectPass(W(dir.Write("Big.otag", tags)), target));
    tags.push_back(0);
    EXPECT_FALSE(RunRedirectPass(W(dir.Write("Bigger.otag", tags)), target));
}

}  // namespace
}  // namespace gw
