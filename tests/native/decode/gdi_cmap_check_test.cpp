// Which faces keep a character map the system's font engine can select: a
// face whose `cmap` gives none is refused before GDI sees it, and one usable
// subtable among broken, unknown or unselectable ones is enough to load.
#include <gtest/gtest.h>

#include <functional>

#include "decode/font_builders.h"
#include "decode/gdi_input_check.h"

namespace gw {
namespace {

using test::Bytes;
using test::CmapFormat4;
using test::CmapGroups;
using test::CmapTable;

constexpr uint16_t kUnknownPlatform = 77;

// The head and maxp tables stay the same for each cmap, so verdicts that differ between such fonts
// can only come from the cmap bytes.
Bytes FontWithCmap(const Bytes& cmap) {
    return test::BuildSfnt({{"cmap", cmap}, {"head", test::HeadTable(1000)}, {"maxp", test::MaxpTable(5)}});
}

Bytes Latin() { return CmapFormat4({{0x20, 0x7E, 1}}); }
// A format 4 of its header alone: fourteen bytes, two short of the least.
Bytes HeaderOnlyFormat4() {
    Bytes t;
    // Format 4, length 14, then five zero words: seven 16-bit values, so the stated length matches
    // the bytes present.
    for (uint32_t v : {4u, 14u, 0u, 0u, 0u, 0u, 0u}) test::PutBe16(t, v);
    return t;
}
// A format 4 of sixteen bytes and no segment: loaders keep it, mapping nothing.
Bytes SegmentlessFormat4() {
    Bytes t = HeaderOnlyFormat4();
    test::PutBe16(t, 0);
    // The length field at offset 2 has to follow the added word; left at 14, the table would still
    // describe itself as a bare header.
    test::SetBe16(t, 2, 16);
    return t;
}
// Format 14 has a 32-bit length straight after the format word: 2 + 4 + 4 = 10 bytes, with a count
// of zero variation records.
Bytes Variations() {
    Bytes t;
    test::PutBe16(t, 14);
    test::PutBe32(t, 10);
    test::PutBe32(t, 0);
    return t;
}
// The length is both the stated and the real size. A whole map is 6 header bytes and 256 glyph
// bytes, 262 in all; a length of 200 leaves only 194 codes mapped. Taking the larger size keeps
// the header whole for lengths under six.
Bytes Format0(uint16_t length) {
    Bytes t;
    for (uint32_t v : {0u, uint32_t(length), 0u}) test::PutBe16(t, v);
    t.resize(std::max<size_t>(t.size(), length), 1);
    return t;
}
// Ten header bytes and two for each code: a count of 3 gives a length of 16 and maps 0x20 to 0x22
// onto glyphs 1 to 3.
Bytes Format6(uint16_t count) {
    Bytes t;
    for (uint32_t v : {6u, 10u + 2u * count, 0u, 0x20u, uint32_t(count)}) test::PutBe16(t, v);
    for (uint16_t i = 0; i < count; ++i) test::PutBe16(t, i + 1u);
    return t;
}
// The 518 bytes are the six-byte header and 256 two-byte subheader keys, all zero, so the stated
// length is true and the refusal is not due to a cut table.
Bytes Format2() {
    Bytes t;
    for (uint32_t v : {2u, 518u, 0u}) test::PutBe16(t, v);
    t.resize(518, 0);
    return t;
}
// Latin whose only real segment points its glyph array past the table.
Bytes GlyphArrayPastTheTable() {
    Bytes t = Latin();
    // With two segments the end codes, start codes and deltas take four bytes each. Added to the
    // 14-byte header and the two bytes of padding, that puts the range offsets at 16 + 12 = 28. A
    // range offset counts from its own position, so 0x4000 reaches 16384 bytes beyond it.
    test::SetBe16(t, 16 + 6 * 2, 0x4000);  // the first of two segments' range offsets
    return t;
}
Bytes BackwardSegment() { return CmapFormat4({{0x7E, 0x20, 1}}); }
// The codes 0x40 to 0x50 belong to both segments; the start codes still ascend.
Bytes OverlappingSegments() { return CmapFormat4({{0x20, 0x50, 1}, {0x40, 0x7E, 1}}); }

// Each record is platform, encoding and the index of its subtable, so two records can share one.
// The verdict depends on more than the subtable's own content: Latin() is enough alone under an
// unknown platform, yet not when variation sequences come before it there, while a Windows Unicode
// record in the same second place is enough.
TEST(SfntFacesHaveCharacterMap, NeedsOneSubtableTheEngineCanSelect) {
    const struct {
        const char* name;
        std::vector<test::CmapRecord> records;
        std::vector<Bytes> subtables;
        bool kept;
    } cases[] = {
        {"Windows Unicode", {{3, 1, 0}}, {Latin()}, true},
        {"Windows Symbol", {{3, 0, 0}}, {Latin()}, true},
        {"Macintosh Roman format 0", {{1, 0, 0}}, {Format0(262)}, true},
        {"Unicode platform format 12", {{0, 4, 0}}, {CmapGroups(12, {{0x20, 0x7E, 1}})}, true},
        {"one empty format 4 under an unknown platform", {{kUnknownPlatform, 0, 0}}, {HeaderOnlyFormat4()}, false},
        {"a kept format 4 without segments under an unknown platform", {{kUnknownPlatform, 0, 0}},
         {SegmentlessFormat4()}, true},
        {"a sound subtable under an unknown platform", {{kUnknownPlatform, 3, 0}}, {Latin()}, true},
        {"an unknown Windows encoding", {{3, 99, 0}}, {Latin()}, true},
        {"an empty one, then Windows Unicode", {{kUnknownPlatform, 0, 0}, {3, 1, 1}},
         {HeaderOnlyFormat4(), Latin()}, true},
        {"Windows Unicode, then an empty one", {{3, 1, 0}, {kUnknownPlatform, 0, 1}},
         {Latin(), HeaderOnlyFormat4()}, true},
        {"two records on one sound subtable", {{kUnknownPlatform, 0, 0}, {3, 1, 0}}, {Latin()}, true},
        {"two records on one empty subtable", {{kUnknownPlatform, 0, 0}, {kUnknownPlatform, 1, 0}},
         {HeaderOnlyFormat4()}, false},
        {"overlapping segments", {{3, 1, 0}}, {OverlappingSegments()}, true},
        {"a segment that ends before it starts", {{3, 1, 0}}, {BackwardSegment()}, false},
        {"a glyph array past the table", {{3, 1, 0}}, {GlyphArrayPastTheTable()}, false},
        {"format 0 shorter than its map", {{1, 0, 0}}, {Format0(200)}, false},
        {"format 6", {{kUnknownPlatform, 0, 0}}, {Format6(3)}, true},
        {"format 12 groups out of order", {{3, 10, 0}}, {CmapGroups(12, {{0x40, 0x50, 1}, {0x20, 0x30, 9}})}, false},
        {"format 13", {{kUnknownPlatform, 0, 0}}, {CmapGroups(13, {{0x20, 0x7E, 1}})}, true},
        {"only variation sequences", {{0, 5, 0}}, {Variations()}, false},
        {"variation sequences first, then an unknown platform", {{kUnknownPlatform, 0, 0}, {kUnknownPlatform, 1, 1}},
         {Variations(), Latin()}, false},
        {"variation sequences first, then Windows Unicode", {{0, 5, 0}, {3, 1, 1}}, {Variations(), Latin()}, true},
        {"only a format nobody counts on", {{3, 1, 0}}, {Format2()}, false},
        {"no records", {}, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SfntFacesHaveCharacterMap(FontWithCmap(CmapTable(c.records, c.subtables))), c.kept) << c.name;
}

// These cases damage the cmap's header and records or the font around them, and leave the subtable
// itself sound. Each builder copies the shared cmap before changing it, so no case sees another's
// damage.
TEST(SfntFacesHaveCharacterMap, TheTableItselfMustGiveTheRecords) {
    const Bytes sound = CmapTable({{3, 1, 0}}, {Latin()});
    const struct {
        const char* name;
        std::function<Bytes()> make;
        bool kept;
    } cases[] = {
        {"sound", [&] { return FontWithCmap(sound); }, true},
        {"no cmap table",
         [] { return test::BuildSfnt({{"head", test::HeadTable(1000)}, {"maxp", test::MaxpTable(5)}}); }, false},
        {"a cmap of two bytes", [] { return FontWithCmap(Bytes{0, 0}); }, false},
        {"a record count past the table",
         [&] {
             Bytes c = sound;
             // The count is at offset 2. Forty records of eight bytes would need 4 + 320 bytes,
             // more than the table has, but the one real record still comes first and is enough.
             test::SetBe16(c, 2, 40);
             return FontWithCmap(c);
         },
         true},
        {"a subtable offset past the table",
         [&] {
             Bytes c = sound;
             // The first record starts at 4 and its subtable offset is four bytes in, hence 8. An
             // offset equal to the size leaves not one byte for the subtable.
             test::SetBe32(c, 8, uint32_t(c.size()));
             return FontWithCmap(c);
         },
         false},
        {"a subtable offset of zero",
         [&] {
             Bytes c = sound;
             // Offset zero points back at the cmap's own header: read as a subtable, its version 0
             // would pass for format 0 and its record count 1 for the length.
             test::SetBe32(c, 8, 0);
             return FontWithCmap(c);
         },
         false},
        {"an empty cmap record ahead of the real one",
         [&] { return test::BuildSfnt({{"cmap", {}}, {"cmap", sound}, {"head", test::HeadTable(1000)}}); }, true},
        {"a collection of two sound faces",
         [&] {
             // One face has no maxp and the other no head, so the verdict must not depend on
             // either table.
             return test::BuildCollection({{0x00010000, {{"cmap", sound}, {"head", test::HeadTable(1000)}}},
                                           {0x00010000, {{"cmap", sound}, {"maxp", test::MaxpTable(5)}}}});
         },
         true},
        {"a collection whose second face has no map",
         [&] {
             // The first face stays sound here, so a check that stopped after one face would
             // wrongly accept the collection.
             const Bytes empty = CmapTable({{kUnknownPlatform, 0, 0}}, {HeaderOnlyFormat4()});
             return test::BuildCollection({{0x00010000, {{"cmap", sound}, {"head", test::HeadTable(1000)}}},
                                           {0x00010000, {{"cmap", empty}, {"maxp", test::MaxpTable(5)}}}});
         },
         false},
        {"empty data", [] { return Bytes{}; }, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SfntFacesHaveCharacterMap(c.make()), c.kept) << c.name;
}

}  // namespace
}  // namespace gw
