// The checks that keep damaged font data away from the system's font loader:
// SFNT tables outside the data, name records outside their table and FNT
// pixel heights beyond 16 signed bits are caught, and no real font (nor the
// SFNT data unpacked from a real WOFF or WOFF2, nor a real .FON) is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "common/text.h"
#include "decode/container.h"
#include "decode/font_builders.h"
#include "decode/gdi_input_check.h"
#include "platform/platform.h"
#include "support/missing_input.h"

namespace gw {
namespace {

using test::Bytes;

Bytes TwoTableFont() { return test::BuildSfnt({{"head", test::HeadTable(1000)}, {"maxp", test::MaxpTable(5)}}); }

Bytes TwoFaceCollection() {
    return test::BuildCollection({{0x00010000, {{"head", test::HeadTable(1000)}}},
                                  {0x00010000, {{"maxp", test::MaxpTable(5)}, {"head", test::HeadTable(2048)}}}});
}

// Skips the 12-byte offset table and the first 16-byte record. Inside a record the table's offset
// is at +8 and its length at +12, which the cases below add to this.
constexpr size_t kRecord1 = 12 + 16;  // second table record of a single font

// Holds a builder and not finished bytes, so a damaged case can build its own font, overwrite
// single fields and share nothing with the others.
struct Case {
    const char* name;
    std::function<Bytes()> make;
    bool inBounds;
};

const Case kCases[] = {
    {"intact font", TwoTableFont, true},
    {"intact collection", TwoFaceCollection, true},
    {"no tables", [] { return test::BuildSfnt({}); }, true},
    {"last table ends at the end of the data",
     [] {
         Bytes b = TwoTableFont();
         // The length becomes exactly what is left after the table's offset, the largest that may
         // pass; the case "table one byte too long" adds one to the same sum and must fail.
         test::SetBe32(b, kRecord1 + 12, uint32_t(b.size() - test::ReadBe32(b, kRecord1 + 8)));
         return b;
     },
     true},
    {"empty data", [] { return Bytes{}; }, false},
    {"shorter than an offset table", [] { return Bytes{0, 1, 0, 0, 0, 2}; }, false},
    {"more tables than records",
     [] {
         Bytes b = TwoTableFont();
         // The table count is at offset 4. 65535 records of 16 bytes need over a million bytes,
         // and the font has two.
         test::SetBe16(b, 4, 0xFFFF);
         return b;
     },
     false},
    {"table offset past the end",
     [] {
         Bytes b = TwoTableFont();
         // Added to the table's small length in 32 bits, this offset would wrap round to a small
         // number and look in range.
         test::SetBe32(b, kRecord1 + 8, 0xFFFFFFFF);
         return b;
     },
     false},
    {"table length past the end",
     [] {
         Bytes b = TwoTableFont();
         // The same wrap from the other side: offset plus this length comes to offset minus one in
         // 32 bits.
         test::SetBe32(b, kRecord1 + 12, 0xFFFFFFFF);
         return b;
     },
     false},
    {"table one byte too long",
     [] {
         Bytes b = TwoTableFont();
         test::SetBe32(b, kRecord1 + 12, uint32_t(b.size() - test::ReadBe32(b, kRecord1 + 8) + 1));
         return b;
     },
     false},
    {"collection without fonts",
     [] {
         Bytes b = TwoFaceCollection();
         // In a collection header the number of fonts is at offset 8, and the face offsets follow
         // from 12.
         test::SetBe32(b, 8, 0);
         return b;
     },
     false},
    {"collection counting more fonts than offsets",
     [] {
         Bytes b = TwoFaceCollection();
         // Four bytes for each of 0x40000000 fonts is 2 to the power of 32, which is zero in
         // 32-bit arithmetic, so a size computed that way would seem to fit.
         test::SetBe32(b, 8, 0x40000000);
         return b;
     },
     false},
    {"collection member directory past the end",
     [] {
         Bytes b = TwoFaceCollection();
         // 16 is the second face's entry in the offset list. Only four bytes remain from the new
         // position, too few for a 12-byte offset table.
         test::SetBe32(b, 16, uint32_t(b.size() - 4));
         return b;
     },
     false},
    {"collection member table past the end",
     [] {
         Bytes b = TwoFaceCollection();
         const uint32_t second = test::ReadBe32(b, 16);
         // Face offsets count from the start of the data, so the second face's first record is 12
         // bytes after its start and the table offset another 8 in.
         test::SetBe32(b, second + 12 + 8, 0x7FFFFFFF);
         return b;
     },
     false},
};

// A font whose name table comes last, as in many real fonts: records a
// count claims beyond the table run off the end of the data.
Bytes FontWithNames() {
    return test::BuildSfnt({{"head", test::HeadTable(1000)},
                            {"name", test::NameTable({test::WinName(1, u"Fam"), test::WinName(4, u"Fam Full")})}});
}

// Relies on name being the second table in FontWithNames; another table put before it would make
// the cases below damage the wrong one.
size_t NameTableAt(const Bytes& b) { return test::ReadBe32(b, kRecord1 + 8); }

// Within the name table the record count is at 2, the start of the string storage at 4, and
// 12-byte records begin at 6, each with its string length at +8 and string offset at +10. So 6 +
// 12 + 8 is the second record's length and 6 + 10 the first record's offset. A count of 32767
// would need 393204 bytes of records.
TEST(SfntTablesInBounds, NameRecordsAndStringsMustLieInsideTheNameTable) {
    const struct {
        const char* name;
        std::function<void(Bytes&)> damage;
        bool inBounds;
    } cases[] = {
        {"intact names", [](Bytes&) {}, true},
        {"no records", [](Bytes& b) { test::SetBe16(b, NameTableAt(b) + 2, 0); }, true},
        {"count one past the records", [](Bytes& b) { test::SetBe16(b, NameTableAt(b) + 2, 3); }, false},
        {"count of 32767", [](Bytes& b) { test::SetBe16(b, NameTableAt(b) + 2, 0x7FFF); }, false},
        {"string storage past the table", [](Bytes& b) { test::SetBe16(b, NameTableAt(b) + 4, 0xFFF0); }, false},
        {"string longer than the storage", [](Bytes& b) { test::SetBe16(b, NameTableAt(b) + 6 + 12 + 8, 200); },
         false},
        {"string offset past the storage", [](Bytes& b) { test::SetBe16(b, NameTableAt(b) + 6 + 10, 0x8000); },
         false},
        {"table shorter than its header",
         [](Bytes& b) { test::SetBe32(b, kRecord1 + 12, 4); }, false},
    };
    for (const auto& c : cases) {
        // Built anew for each case, as the damage is done in place.
        Bytes data = FontWithNames();
        c.damage(data);
        EXPECT_EQ(SfntTablesInBounds(data), c.inBounds) << c.name;
    }
}

TEST(SfntTablesInBounds, DirectoriesAndTablesMustLieInsideTheData) {
    for (const Case& c : kCases) {
        Bytes data = c.make();
        EXPECT_EQ(SfntTablesInBounds(data), c.inBounds) << c.name;
    }
}

Bytes FntOfHeight(uint16_t height) {
    test::FntHeader h;
    h.pixHeight = height;
    return test::BuildFnt(h);
}

// Two resources of one type in one file: with a sane first height, only a check that goes on to
// the second can refuse it.
Bytes FonOfHeights(uint16_t first, uint16_t second) {
    return test::BuildNe({{0x8008, FntOfHeight(first)}, {0x8008, FntOfHeight(second)}});
}

// 0x7FFF is the largest 16-bit value that stays positive when read as signed; 0x8000 would become
// -32768 and 0xFFFF would become -1. Data too short to hold a height counts as plausible, since
// there is no height to object to.
TEST(FontResourceHeightsPlausible, HeightsBeyondSixteenSignedBitsAreRefused) {
    const struct {
        const char* name;
        Bytes data;
        bool plausible;
    } cases[] = {
        {"bare FNT of height 13", FntOfHeight(13), true},
        {"bare FNT of the largest height", FntOfHeight(0x7FFF), true},
        {"bare FNT of height 32768", FntOfHeight(0x8000), false},
        {"bare FNT of height 65535", FntOfHeight(0xFFFF), false},
        {"FON of two sane sizes", FonOfHeights(13, 16), true},
        {"FON whose second size is 32768 high", FonOfHeights(13, 0x8000), false},
        {"data too short to hold a height", Bytes{1, 2, 3}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(FontResourceHeightsPlausible(c.data), c.plausible) << c.name;
}

// What Wine's loader drops by rule, and the copy it loads instead.
Bytes Os2OfVendor(const char* vendor) {
    Bytes t = test::Os2Table(400);
    // The vendor tag is four characters at offset 58 of the table. Exactly four are copied,
    // without a terminator, so the argument must have at least four.
    std::copy(vendor, vendor + 4, t.begin() + 58);
    return t;
}

Bytes WineBitmapFont(const char* vendor, bool withEbsc) {
    std::vector<test::Table> tables = {{"EBDT", test::Filled(8)}, {"OS/2", Os2OfVendor(vendor)},
                                       {"head", test::HeadTable(2048)}};
    // Put straight after EBDT, which keeps the tags in ascending order and makes EBSC the second
    // record, where the test's ebscTagAt looks for it.
    if (withEbsc) tables.insert(tables.begin() + 1, {"EBSC", test::Filled(8)});
    return test::BuildSfnt(tables);
}

// The vendor is Wine's but there is no EBSC table, so if a copy is made, the names are the reason.
// The name table is the third record, which the case with names outside the data counts on.
Bytes FontNamed(std::vector<test::NameRecord> names) {
    return test::BuildSfnt({{"OS/2", Os2OfVendor("Wine")}, {"head", test::HeadTable(1000)},
                            {"name", test::NameTable(names)}});
}

// The bytes where COPY differs from DATA, as text for the messages.
std::string Differences(const Bytes& data, const Bytes& copy) {
    std::string out;
    // Stops at the shorter of the two, so a change of size does not show here; the test compares
    // the sizes separately.
    for (size_t i = 0; i < data.size() && i < copy.size(); ++i)
        if (data[i] != copy[i]) out += std::to_string(i) + ":" + char(data[i]) + ">" + char(copy[i]) + " ";
    return out;
}

TEST(CopyWineLoads, RetagsWineBitmapScalingAndReplacesTheDotOfFamilyNames) {
    // The tag of the second table record, at bytes 28 to 31.
    const auto ebscTagAt = [](const Bytes& b) { return std::string(b.begin() + 12 + 16, b.begin() + 12 + 16 + 4); };
    const struct {
        const char* name;
        Bytes data;
        bool copied;
        // Left empty where no copy is expected, as there is then nothing to compare.
        std::function<void(const Bytes& data, const Bytes& copy)> check;
    } cases[] = {
        {"Wine's bitmap-only TrueType", WineBitmapFont("Wine", true), true,
         [&](const Bytes& data, const Bytes& copy) {
             EXPECT_EQ(ebscTagAt(data), "EBSC");
             EXPECT_EQ(ebscTagAt(copy), "ebsc");
             // Compares the lengths of the two texts only: four changed bytes give four entries of
             // seven characters, 28 in all. Which letters changed is settled by the two tag checks
             // above.
             EXPECT_EQ(Differences(data, copy).size(), std::string("28:E>e 29:B>b 30:S>s 31:C>c ").size());
         }},
        {"EBSC of another vendor", WineBitmapFont("PfEd", true), false, {}},
        {"Wine's vendor without EBSC", WineBitmapFont("Wine", false), false, {}},
        {"Windows family name starting with a dot",
         FontNamed({test::WinName(1, u".Fam"), test::WinName(4, u".Fam Full")}), true,
         [](const Bytes& data, const Bytes& copy) {
             // Only the family's dot (a UTF-16BE code unit's low byte) changes, not the full name's.
             const std::string changed = Differences(data, copy);
             // Each changed byte adds one '>' to the text, so counting them counts the changes.
             EXPECT_EQ(std::count(changed.begin(), changed.end(), '>'), 1) << changed;
             // The position before the colon is left out, so the test does not depend on where the
             // builder puts the string.
             EXPECT_NE(changed.find(":.>_"), std::string::npos) << changed;
         }},
        {"typographic and Macintosh family names starting with a dot",
         FontNamed({test::MacName(1, ".Fam"), test::WinName(1, u"Fam"), test::WinName(16, u".Fam")}), true,
         [](const Bytes& data, const Bytes& copy) {
             const std::string changed = Differences(data, copy);
             // One change for the Macintosh family and one for the typographic family, name ID 16;
             // the plain Windows family has no dot to replace.
             EXPECT_EQ(std::count(changed.begin(), changed.end(), '>'), 2) << changed;
         }},
        {"dot inside a family name", FontNamed({test::WinName(1, u"F.am"), test::WinName(4, u".Full")}), false, {}},
        {"empty family name", FontNamed({test::WinName(1, u"")}), false, {}},
        {"collection whose second face has a dotted family",
         test::BuildCollection({{0x00010000, {{"head", test::HeadTable(1000)}}},
                                {0x00010000, {{"name", test::NameTable({test::WinName(1, u".Fam")})}}}}),
         true,
         [](const Bytes& data, const Bytes& copy) {
             // The name table belongs to the second face only, so finding the change shows that
             // the search goes past the first.
             EXPECT_NE(Differences(data, copy).find(":.>_"), std::string::npos);
         }},
        {"names outside the data",
         [] {
             Bytes b = FontNamed({test::WinName(1, u".Fam")});
             // The name table is the third record, so its offset is at 12 + 32 + 8 = 52, and the
             // record count is two bytes into the table. The family does start with a dot, yet
             // with such a count no copy is expected.
             test::SetBe16(b, test::ReadBe32(b, 12 + 2 * 16 + 8) + 2, 0x7FFF);
             return b;
         }(),
         false, {}},
    };
    for (const auto& c : cases) {
        std::optional<FontBytes> copy = CopyWineLoads(c.data);
        EXPECT_EQ(copy.has_value(), c.copied) << c.name;
        // The checks below dereference the copy, so a case without one ends here, whether that was
        // expected or has just been reported.
        if (!copy) continue;
        EXPECT_EQ(copy->size(), c.data.size()) << c.name;
        // Calling an empty std::function throws; this guards the case where a copy appears that
        // was not expected.
        if (c.check) {
            SCOPED_TRACE(c.name);
            c.check(c.data, *copy);
        }
    }
}

namespace fs = std::filesystem;

// Collects from the fetched fonts, whose directory GW_TEST_FONTS can replace, and from the corpus.
// A directory that does not exist is skipped silently, so callers must check how many files they
// got. Extensions are given in lower case with their dot.
std::vector<fs::path> RealFonts(std::initializer_list<const char*> extensions) {
    std::vector<fs::path> out;
    const char* env = std::getenv("GW_TEST_FONTS");
    for (const fs::path& dir : {env ? fs::path(env) : fs::path(GW_BUILD_DIR) / ".." / "test-fonts", fs::path(GW_CORPUS)}) {
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            std::string ext = entry.path().extension().string();
            // Goes through unsigned char because std::tolower is undefined for negative values,
            // which a plain char can hold.
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            for (const char* wanted : extensions)
                if (entry.is_regular_file() && ext == wanted) out.push_back(entry.path());
        }
    }
    return out;
}

FontBytes ReadFont(const fs::path& path) {
    FontBytes file;
    WideString message;
    // A failed read is recorded but does not stop the caller, which goes on with whatever bytes it
    // received.
    EXPECT_TRUE(ReadWholeFile(Utf8ToWide(path.string()), kFontPageReadLimit, file, message)) << path;
    return file;
}

// Guards against checks that are too strict: a rule that refuses damaged data must still let
// through each font found on disk.
TEST(GdiInputChecks, EveryRealFontPasses) {
    const std::vector<fs::path> sfnt = RealFonts({".ttf", ".otf", ".ttc", ".woff", ".woff2"});
    const std::vector<fs::path> resources = RealFonts({".fon", ".fnt"});
    if (sfnt.size() < 100) GW_MISSING_INPUT() << "the test fonts are not fetched";
    for (const fs::path& path : sfnt) {
        FontBytes file = ReadFont(path), data;
        WideString message;
        // The checks read an SFNT directory, which WOFF and WOFF2 files do not begin with, so they
        // run on the unpacked data. This is an ASSERT because without that data the three checks
        // below would say nothing about the file.
        ASSERT_TRUE(UnpackToSfnt(file, DetectContainer(file), data, message)) << path;
        EXPECT_TRUE(SfntTablesInBounds(data)) << path;
        EXPECT_TRUE(SfntFacesHaveCharacterMap(data)) << path;
        EXPECT_TRUE(SfntOs2TablesAgreed(data)) << path;
    }
    // Without a least number, the loop below would pass with no files at all.
    EXPECT_GT(resources.size(), 40u);
    for (const fs::path& path : resources) EXPECT_TRUE(FontResourceHeightsPlausible(ReadFont(path))) << path;
}

}  // namespace
}  // namespace gw
