// The character and composition tables, id lookup and accent placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "formats/intellifont/intellifont_engine.h"
#include "formats/intellifont/intellifont_tables.h"
#include "intellifont/support/sample_typefaces.h"

namespace gw {
namespace {

using test::BoxGlyph;
using test::PrimaryId;
using test::SampleGlyphs;

// The strict comparison below rules out duplicate codes as well as wrong order. The size and the
// end rows catch lost or added rows, and the samples after them catch shifted ids.
TEST(IntellifontTables, CharacterTableIsSortedAndHoldsTheAssignedIds) {
    ASSERT_EQ(kCharacterTable.size(), 475u);
    for (size_t i = 1; i < kCharacterTable.size(); ++i) {
        ASSERT_LT(kCharacterTable[i - 1].code, kCharacterTable[i].code) << i;
    }
    EXPECT_EQ(kCharacterTable.front().code, 0x0020);
    EXPECT_EQ(kCharacterTable.back().code, 0xFDFC);

    struct Row {
        uint16_t code, primary, alternate;
    };
    // Zero as alternate means there is no second id. Several codes may share a primary id, as the
    // space and no-break space do with 812, and the hyphen and soft hyphen with 1573.
    for (const Row& want : {Row{0x0020, 812, 0}, Row{0x00A0, 812, 0}, Row{0x002D, 1573, 0}, Row{0x00AD, 1573, 0},
                            Row{0x0027, 7255, 88}, Row{0x0041, 47, 0}, Row{0x007A, 14, 0}, Row{0x007F, 7426, 0},
                            Row{0x00E9, 240, 0}, Row{0x00FF, 720, 0}, Row{0x0131, 243, 0}, Row{0x0149, 7287, 0},
                            Row{0x0328, 1873, 0}, Row{0x03C9, 7508, 0}, Row{0x05D2, 7550, 0}, Row{0x20DB, 1656, 0},
                            Row{0x2122, 4770, 497}, Row{0x21D5, 7462, 0}, Row{0x22C3, 7602, 0}, Row{0x24C2, 7580, 0},
                            Row{0x2593, 7424, 0}, Row{0x266C, 7434, 0}, Row{0xFDFC, 4761, 0}}) {
        // A linear search, so that a sample row is found even if the order checked above is
        // broken.
        auto it = std::find_if(kCharacterTable.begin(), kCharacterTable.end(),
                               [&](const CharTableRow& r) { return r.code == want.code; });
        // Has to stop the test here, because the iterator is dereferenced in the next lines.
        ASSERT_NE(it, kCharacterTable.end()) << std::hex << want.code;
        EXPECT_EQ(it->primary, want.primary) << std::hex << want.code;
        EXPECT_EQ(it->alternate, want.alternate) << std::hex << want.code;
    }
}

// All rows but the last are in ascending order within 0x00C0 to 0x017F and name a known accent.
// The last row, for 0x0110, stands outside that order and has no accent, so it is checked apart.
TEST(IntellifontTables, CompositionTableFollowsTheDecompositions) {
    ASSERT_EQ(kCompositionTable.size(), 162u);
    const std::set<uint16_t> accents = {0x0027, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306,
                                        0x0307, 0x0308, 0x030A, 0x030B, 0x030C, 0x0327, 0x0328};
    // Stops before the last row, which would fail both the order check and the accent check.
    for (size_t i = 0; i + 1 < kCompositionTable.size(); ++i) {
        const CompositionRow& r = kCompositionTable[i];
        EXPECT_GE(r.code, 0x00C0);
        EXPECT_LE(r.code, 0x017F);
        if (i > 0) {
            EXPECT_LT(kCompositionTable[i - 1].code, r.code);
        }
        EXPECT_EQ(accents.count(r.accent), 1u) << std::hex << r.code;
        EXPECT_NE(r.code, 0x0110);
    }
    struct Row {
        uint16_t code, base, accent;
    };
    // Takes only codes that have a row, since the search result is dereferenced directly.
    auto find = [](uint16_t code) {
        return *std::find_if(kCompositionTable.begin(), kCompositionTable.end(),
                             [&](const CompositionRow& r) { return r.code == code; });
    };
    // These rows include the special choices: accents above an i go on the dotless 0x131, while
    // the ogonek keeps the dotted 0x69. The carons of d, L, l and t are an apostrophe, but T takes
    // the real caron 0x30C. The small g with cedilla takes an acute, the capital a cedilla.
    for (const Row& want : {Row{0x00C0, 0x41, 0x300}, Row{0x00C5, 0x41, 0x30A}, Row{0x00C7, 0x43, 0x327},
                            Row{0x00EC, 0x131, 0x300}, Row{0x00EF, 0x131, 0x308}, Row{0x0129, 0x131, 0x303},
                            Row{0x012D, 0x131, 0x306}, Row{0x012F, 0x69, 0x328}, Row{0x0130, 0x49, 0x307},
                            Row{0x010F, 0x64, 0x27}, Row{0x013D, 0x4C, 0x27}, Row{0x013E, 0x6C, 0x27},
                            Row{0x0165, 0x74, 0x27}, Row{0x0164, 0x54, 0x30C}, Row{0x0123, 0x67, 0x301},
                            Row{0x0122, 0x47, 0x327}, Row{0x0151, 0x6F, 0x30B}, Row{0x017E, 0x7A, 0x30C}}) {
        const CompositionRow r = find(want.code);
        EXPECT_EQ(r.base, want.base) << std::hex << want.code;
        EXPECT_EQ(r.accent, want.accent) << std::hex << want.code;
    }
    const CompositionRow last = kCompositionTable.back();
    // The row maps 0x0110 to the glyph of 0x00D0 as it is; accent 0 means that nothing is placed
    // on it.
    EXPECT_EQ(last.code, 0x0110);
    EXPECT_EQ(last.base, 0x00D0);
    EXPECT_EQ(last.accent, 0);
    // Letters without a canonical decomposition have no row.
    for (uint16_t code : {0x00C6, 0x00D0, 0x00D7, 0x00D8, 0x00DF, 0x0131, 0x0132, 0x013F, 0x0141, 0x0149, 0x017F}) {
        EXPECT_EQ(std::count_if(kCompositionTable.begin(), kCompositionTable.end(),
                                [&](const CompositionRow& r) { return r.code == code; }),
                  0)
            << std::hex << code;
    }
}

// A code resolves to the first of its primary and alternate ids that the parsed typeface holds.
// Being in the character table is not enough, and neither is being composable: 0x00E9 gives
// nothing here although its base and accent exist.
TEST(IntellifontMapping, LookupTriesPrimaryThenAlternate) {
    std::map<uint32_t, test::GlyphSpec> glyphs = SampleGlyphs();
    glyphs.erase(0x0027);  // apostrophe only under its alternate id 88
    test::TypefaceWriter w;
    // The samples are keyed by character code, while a typeface stores glyph ids, hence the
    // conversion by PrimaryId.
    for (const auto& [code, g] : glyphs) w.Add(PrimaryId(code), g);
    // Id 88 is both the alternate of 0x0027 and the primary of 0x2019, so this one glyph answers
    // for two codes below.
    w.Add(88, BoxGlyph(500, 4600, 900, 6500, 1400));
    IntellifontEngine engine;
    ASSERT_TRUE(ParseTypeface(engine, w.Build()));

    EXPECT_EQ(LookupId(engine, 0x0041), std::optional<int32_t>(47));
    EXPECT_EQ(LookupId(engine, 0x0027), std::optional<int32_t>(88));
    EXPECT_EQ(LookupId(engine, 0x2019), std::optional<int32_t>(88));  // primary id 88
    EXPECT_EQ(LookupId(engine, 0x0060), std::nullopt);                // neither 7313 nor 87
    EXPECT_EQ(LookupId(engine, 0x00A0), std::optional<int32_t>(812)); // shares the space's id
    EXPECT_EQ(LookupId(engine, 0x00E9), std::nullopt);                // in the table, no glyph
    EXPECT_EQ(LookupId(engine, 0x0100), std::nullopt);                // not in the table
    EXPECT_EQ(LookupId(engine, 0x1F600), std::nullopt);
}

// The components are expected in drawing order, base first and then the accent with its shift in
// font units. A glyph can count as composed with a single component, as the D stroke does.
struct Placement {
    const char* name;
    uint32_t code;
    std::vector<Component> components;
    bool composed;
};

TEST(IntellifontMapping, PlacesAccentsByTheirRules) {
    IntellifontEngine engine;
    ASSERT_TRUE(test::ParseGlyphs(engine, SampleGlyphs()));
    // Minus one marks the reference height as not measured yet; parsing alone does not set it.
    EXPECT_EQ(engine.capHeightRef, -1);
    const int32_t acute = PrimaryId(0x0301), apostrophe = PrimaryId(0x0027);
    // A centred accent moves by the base's centre minus its own. A shift of 2600 over the e at
    // 1800 puts the acute's own centre at -800, so the 1500 on the dotless i corresponds to a
    // centre of 700. For the L caron the sum is 400 + 1680 - 500 = 1580, where 500 is the
    // apostrophe's left edge; for the l caron it is 1300 - 120 - 500 = 680.
    const std::vector<Placement> cases = {
        {"A: its own glyph", 'A', {{47, 0, 0}}, false},
        // Centred over the e (centre 1800), lowered by H - e = 6000 - 4200.
        {"e acute", 0x00E9, {{13, 0, 0}, {acute, 2600, -1800}}, true},
        // Over a capital the accent keeps its own height.
        {"E acute", 0x00C9, {{39, 0, 0}, {acute, 3200, 0}}, true},
        {"i acute on the dotless i", 0x00ED, {{243, 0, 0}, {acute, 1500, -1800}}, true},
        // The apostrophe at 42 % of the L, tops aligned (6000 - 6500).
        {"L caron", 0x013D, {{32, 0, 0}, {apostrophe, 400 + 0.42f * 4000 - 500, -500}}, true},
        // 120 units left of the right edge (1300), tops aligned (6000 - 6500).
        {"l caron", 0x013E, {{6, 0, 0}, {apostrophe, 680, -500}}, true},
        {"d caron", 0x010F, {{15, 0, 0}, {apostrophe, 680, -500}}, true},
        {"t caron", 0x0165, {{1, 0, 0}, {apostrophe, 680, -500}}, true},
        {"c cedilla", 0x00E7, {{11, 0, 0}, {PrimaryId(0x0327), 2400, 0}}, true},
        {"a ogonek", 0x0105, {{21, 0, 0}, {PrimaryId(0x0328), 3400, 0}}, true},
        {"g cedilla takes an acute", 0x0123, {{8, 0, 0}, {acute, 2600, -1800}}, true},
        {"D stroke reuses Eth", 0x0110, {{363, 0, 0}}, true},
    };
    for (const Placement& c : cases) {
        CharOutline o;
        ASSERT_TRUE(BuildCharOutline(engine, c.code, o)) << c.name;
        EXPECT_EQ(o.composed, c.composed) << c.name;
        // Must stop on a mismatch, because the loop below indexes the expected list by the built
        // one's size.
        ASSERT_EQ(o.components.size(), c.components.size()) << c.name;
        for (size_t i = 0; i < o.components.size(); ++i) {
            EXPECT_EQ(o.components[i].id, c.components[i].id) << c.name;
            EXPECT_FLOAT_EQ(o.components[i].dx, c.components[i].dx) << c.name;
            EXPECT_FLOAT_EQ(o.components[i].dy, c.components[i].dy) << c.name;
        }
    }
    // Building the cases has replaced the -1 by the height taken from the H, and the engine keeps
    // it.
    EXPECT_FLOAT_EQ(engine.capHeightRef, 6000);

    // The box is the union of the base and the moved accent; the advance
    // stays the base's.
    CharOutline o;
    ASSERT_TRUE(BuildCharOutline(engine, 0x00E9, o));
    EXPECT_FLOAT_EQ(o.advance, 3600);
    EXPECT_FLOAT_EQ(o.xMin, 300);
    // The right edge is still the e's own, so the moved acute does not widen the box.
    EXPECT_FLOAT_EQ(o.xMax, 3300);
    EXPECT_FLOAT_EQ(o.yMin, 0);
    // The acute's top at 7000 comes down by the same 1800 as the accent itself, to 5200.
    EXPECT_FLOAT_EQ(o.yMax, 7000 - 1800);
    ASSERT_TRUE(BuildCharOutline(engine, 0x00E7, o));
    // The cedilla is not moved vertically, so its own lower edge becomes that of the whole
    // character.
    EXPECT_FLOAT_EQ(o.yMin, -1500);
    ASSERT_TRUE(BuildCharOutline(engine, 0x0110, o));
    EXPECT_FLOAT_EQ(o.advance, 5000);
    EXPECT_FLOAT_EQ(o.xMax, 4600);
}

// Each case alters one thing in a fresh copy of the samples, then checks the build result and the
// list of supported codes against each other.
TEST(IntellifontMapping, VariantsOfTheTypeface) {
    struct Case {
        const char* name;
        std::function<void(std::map<uint32_t, test::GlyphSpec>&)> change;
        uint32_t code;
        bool built;
        bool composed;
        // In font units, negative for downwards.
        float accentDy;  // checked when composed with an accent
    };
    // Without an H the fixed height stands in, and the shift is 4200 - 5971.7603 = -1771.7603.
    // With a base only 1000 high the plain rule would give 1000 - 6000 = -5000, which the bound
    // turns into -4391. A glyph of its own wins over composition, and a missing base or accent
    // makes the character fail as a whole instead of leaving a part of it.
    const std::vector<Case> cases = {
        {"e acute with a glyph of its own", [](auto& g) { g[0x00E9] = BoxGlyph(300, 0, 3300, 6000, 3600); }, 0x00E9,
         true, false, 0},
        {"no H: cap height 5971.7603", [](auto& g) { g.erase('H'); }, 0x00E9, true, true, 4200 - 5971.7603f},
        {"a low base moves the accent down by at most 4391", [](auto& g) { g['e'] = BoxGlyph(300, 0, 3300, 1000, 3600); },
         0x00E9, true, true, -4391},
        {"no acute: e acute is missing", [](auto& g) { g.erase(0x0301); }, 0x00E9, false, false, 0},
        {"no dotless i: i acute is missing", [](auto& g) { g.erase(0x0131); }, 0x00ED, false, false, 0},
        {"no base", [](auto& g) { g.erase('z'); }, 0x017E, false, false, 0},
        {"not in either table", [](auto&) {}, 0x0250, false, false, 0},
    };
    for (const Case& c : cases) {
        std::map<uint32_t, test::GlyphSpec> glyphs = SampleGlyphs();
        c.change(glyphs);
        IntellifontEngine engine;
        ASSERT_TRUE(test::ParseGlyphs(engine, glyphs)) << c.name;
        CharOutline o;
        EXPECT_EQ(BuildCharOutline(engine, c.code, o), c.built) << c.name;
        const std::vector<uint32_t> codes = SupportedCodes(engine);
        // SupportedCodes must agree with BuildCharOutline: a code that builds is listed exactly
        // once, one that does not is absent.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), c.code), c.built ? 1 : 0) << c.name;
        if (!c.built) continue;
        EXPECT_EQ(o.composed, c.composed) << c.name;
        if (c.composed) {
            ASSERT_EQ(o.components.size(), 2u) << c.name;
            // Index 1 is the accent; the base at index 0 is not moved.
            EXPECT_FLOAT_EQ(o.components[1].dy, c.accentDy) << c.name;
        }
    }
}

// The code has an id of its own, so the damaged record decides the result. The e and the acute are
// both present and could be composed, but they must not hide the damage.
TEST(IntellifontMapping, DamagedRecordOfAMappedCodeIsNotComposed) {
    test::TypefaceWriter w;
    for (const auto& [code, g] : SampleGlyphs()) w.Add(PrimaryId(code), g);
    // A record for e acute that is too short for its metrics.
    w.AddRecord(PrimaryId(0x00E9), std::vector<uint8_t>(12, 0)).record[3] = 200;
    IntellifontEngine engine;
    // One bad record does not make the typeface unreadable; the fault shows only when that glyph
    // is built.
    ASSERT_TRUE(ParseTypeface(engine, w.Build()));
    ASSERT_TRUE(LookupId(engine, 0x00E9).has_value());
    CharOutline o;
    EXPECT_FALSE(BuildCharOutline(engine, 0x00E9, o));
    // A failed build must not leave half an outline behind.
    EXPECT_TRUE(o.components.empty());
    const std::vector<uint32_t> codes = SupportedCodes(engine);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x00E9u), 0);
    // The e grave uses the same base and is still listed, so the damage stays with its own code.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x00E8u), 1);
}

TEST(IntellifontMapping, SupportedCodesListsDirectAndComposedCharacters) {
    IntellifontEngine engine;
    ASSERT_TRUE(test::ParseGlyphs(engine, SampleGlyphs()));
    const std::vector<uint32_t> codes = SupportedCodes(engine);
    ASSERT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    // In a sorted list equal codes are neighbours, so this proves that no code appears twice.
    ASSERT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
    // 52 letters, the dotless i, Eth, space and no-break space, 13 accents
    // and the apostrophe, and all 162 rows of the composition table.
    EXPECT_EQ(codes.size(), 52u + 1 + 1 + 2 + 13 + 1 + 162);
    for (uint32_t code : {0x20u, 0xA0u, 0x41u, 0xC5u, 0xE9u, 0xFFu, 0x110u, 0x17Eu, 0x131u, 0x328u}) {
        EXPECT_TRUE(std::binary_search(codes.begin(), codes.end(), code)) << std::hex << code;
    }
    // 0x2122 is in the character table but has no glyph among the samples, and 0x00C6 and 0x0141
    // have no composition row to fall back on.
    for (uint32_t code : {0x21u, 0xC6u, 0x141u, 0x2122u}) {
        EXPECT_FALSE(std::binary_search(codes.begin(), codes.end(), code)) << std::hex << code;
    }
}

// The outline keeps its components in place: they come back in order, and
// one past the capacity is refused rather than written beyond it.
TEST(IntellifontMapping, ComponentListKeepsOrderAndRefusesPastItsCapacity) {
    ComponentList list;
    for (size_t i = 0; i < ComponentList::kCapacity; ++i)
        EXPECT_TRUE(list.push_back({int32_t(i + 1), float(i), -float(i)}));
    // The id 99 lies outside the sequence, so it would be noticed in the checks below if it had
    // replaced an entry.
    EXPECT_FALSE(list.push_back({99, 0, 0}));
    ASSERT_EQ(list.size(), ComponentList::kCapacity);
    int32_t expected = 1;
    for (const Component& c : list) EXPECT_EQ(c.id, expected++);
    // The last accepted component still has its own values after the refused one.
    EXPECT_EQ(list[ComponentList::kCapacity - 1].dy, -float(ComponentList::kCapacity - 1));
}

}  // namespace
}  // namespace gw
