// The typeface signature and the character directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "formats/intellifont/intellifont_engine.h"
#include "intellifont/support/typeface_writer.h"

namespace gw {
namespace {

using test::GlyphSpec;
using test::PutU16;
using test::PutU32;
using test::TypefaceWriter;

GlyphSpec Square() {
    GlyphSpec g;
    g.contours.push_back(test::Rectangle(0, 0, 1000, 1000));
    g.advance = 1200;
    return g;
}

// Ids run from 100 upwards without gaps, so tests can add 200 and above without a clash. Nine
// entries are the fewest that ParseTypeface accepts.
TypefaceWriter WriterWithEntries(int count) {
    TypefaceWriter w;
    for (int i = 0; i < count; ++i) w.Add(uint16_t(100 + i), Square());
    return w;
}

TEST(IntellifontSignature, AcceptsOnlyTheHeaderRules) {
    const std::vector<uint8_t> good = WriterWithEntries(9).Build();
    ASSERT_TRUE(IsIntellifontFile(good));

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool accepted;
    };
    // The first two cases write the same header words and differ only in length, which pins the
    // minimum at 64 bytes. The cases for D bracket its range from both ends: 20 is the lowest
    // value allowed, and D + 12 must stay below the length. In the last one D + 12 would wrap
    // round to 4 in 32 bits and look valid.
    const std::vector<Case> cases = {
        {"63 bytes", [](auto& b) { b.assign(63, 0); PutU16(b, 0, 0x44); PutU16(b, 2, 1); PutU32(b, 12, 20); }, false},
        {"64 bytes", [](auto& b) { b.assign(64, 0); PutU16(b, 0, 0x44); PutU16(b, 2, 1); PutU32(b, 12, 20); }, true},
        {"first word", [](auto& b) { PutU16(b, 0, 0x45); }, false},
        {"second word", [](auto& b) { PutU16(b, 2, 0x0002); }, false},
        {"D = 19", [](auto& b) { PutU32(b, 12, 19); }, false},
        {"D + 12 = length", [](auto& b) { PutU32(b, 12, uint32_t(b.size() - 12)); }, false},
        {"D + 12 = length - 1", [](auto& b) { PutU32(b, 12, uint32_t(b.size() - 13)); }, true},
        {"D near 2^32", [](auto& b) { PutU32(b, 12, 0xFFFFFFF8u); }, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        EXPECT_EQ(IsIntellifontFile(bytes), c.accepted) << c.name;
    }
}

TEST(IntellifontDirectory, NeedsMoreThanEightEntries) {
    IntellifontEngine engine;
    EXPECT_FALSE(ParseTypeface(engine, WriterWithEntries(8).Build()));
    // A refusal for too few entries still leaves those that were read in the directory. The end
    // marker is not counted as one of them.
    EXPECT_EQ(engine.directory.size(), 8u);
    EXPECT_TRUE(ParseTypeface(engine, WriterWithEntries(9).Build()));
    EXPECT_EQ(engine.directory.size(), 9u);
}

TEST(IntellifontDirectory, KeepsOnlyEntriesWhoseRecordFits) {
    TypefaceWriter w = WriterWithEntries(9);
    // Setting length or offset changes only what the directory entry says; the record itself is
    // written in full.
    w.Add(200, Square()).length = 11;              // shorter than 12
    w.Add(201, Square()).length = 12;              // 12 is enough for the directory
    w.Add(202, Square()).offset = 0xFFFFFFF0u;     // far outside
    // The reference points into the writer's vector, so no further Add may follow while it is in
    // use. Being added last also puts this record at the very end of the file, where one extra
    // byte of length is enough to overrun it.
    auto& last = w.Add(203, Square());             // runs one byte past the end
    const std::vector<uint8_t> base = w.Build();
    last.length = uint16_t(last.record.size() + 1);
    std::vector<uint8_t> bytes = w.Build();
    // Equal sizes show that the changed length did not move the end of the file, so the entry
    // really does reach one byte beyond it.
    ASSERT_EQ(bytes.size(), base.size());

    IntellifontEngine engine;
    ASSERT_TRUE(ParseTypeface(engine, bytes));
    EXPECT_EQ(engine.directory.count(200), 0u);
    EXPECT_EQ(engine.directory.count(201), 1u);
    EXPECT_EQ(engine.directory.count(202), 0u);
    EXPECT_EQ(engine.directory.count(203), 0u);

    // The same record ending exactly at the end of the file is kept.
    last.length = uint16_t(last.record.size());
    ASSERT_TRUE(ParseTypeface(engine, w.Build()));
    EXPECT_EQ(engine.directory.count(203), 1u);
}

TEST(IntellifontDirectory, LaterEntryReplacesEarlierAndEndMarkerStops) {
    TypefaceWriter w = WriterWithEntries(9);
    GlyphSpec wide = Square();
    wide.advance = 3000;
    w.Add(100, wide);
    IntellifontEngine engine;
    const std::vector<uint8_t> bytes = w.Build();
    ASSERT_TRUE(ParseTypeface(engine, bytes));
    // Ten entries are stored but id 100 occurs twice, which leaves nine distinct ids. The advance
    // below tells which of the two records won.
    ASSERT_EQ(engine.directory.size(), 9u);
    const DecodedGlyph* g = DecodeGlyph(engine, 100);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->advance, 3000);

    // An id of 0xFFFF ends the directory: the entries behind it are not read.
    TypefaceWriter early = WriterWithEntries(12);
    // Index 9 is the tenth of twelve entries: the nine before it are just enough for the parse to
    // succeed, and the two behind it must not appear.
    early.entries()[9].id = 0xFFFF;
    ASSERT_TRUE(ParseTypeface(engine, early.Build()));
    EXPECT_EQ(engine.directory.size(), 9u);
}

// Directories list their ids in ascending order, but nothing makes a file do
// so: ids in any order, the smallest and the largest there can be, each find
// their own record, and the directory walks them in ascending order.
TEST(IntellifontDirectory, IdsInAnyOrderFindTheirOwnRecords) {
    // 0xFFFE is the largest usable id, since 0xFFFF ends the directory. Each record's advance is
    // 1000 plus its position in this list, so a lookup that lands on the wrong record shows up.
    const std::vector<uint16_t> ids = {700, 5, 0xFFFE, 0, 300, 301, 42, 9000, 6, 1};
    TypefaceWriter w;
    for (size_t k = 0; k < ids.size(); ++k) {
        GlyphSpec g = Square();
        g.advance = int(1000 + k);
        w.Add(ids[k], g);
    }
    IntellifontEngine engine;
    ASSERT_TRUE(ParseTypeface(engine, w.Build()));
    ASSERT_EQ(engine.directory.size(), ids.size());
    for (size_t k = 0; k < ids.size(); ++k) {
        const DecodedGlyph* g = DecodeGlyph(engine, ids[k]);
        ASSERT_NE(g, nullptr) << ids[k];
        EXPECT_EQ(g->advance, float(1000 + k)) << ids[k];
    }
    std::vector<int32_t> walked;
    for (const auto& entry : engine.directory) walked.push_back(entry.id);
    std::vector<int32_t> ascending(ids.begin(), ids.end());
    std::sort(ascending.begin(), ascending.end());
    EXPECT_EQ(walked, ascending);
    // The absent ids include neighbours of stored ones as well as values outside 16 bits: 0x10000
    // cut to 16 bits would be 0, which is present.
    for (int32_t absent : {2, 299, 0xFFFF, 0x10000, -1}) EXPECT_EQ(engine.directory.count(absent), 0u) << absent;
}

TEST(IntellifontDirectory, WalksWhileWholeEntriesRemain) {
    // A directory at the very end of the file, without an end marker.
    const std::vector<uint8_t> original = WriterWithEntries(9).Build();
    const std::vector<uint8_t> entries(original.begin() + 32, original.begin() + 32 + 9 * 8);
    std::vector<uint8_t> bytes = original;
    // The longword at 24 is X and the directory starts at X - 2, so size + 2 places it exactly at
    // the old end. The copied entries still work because their offsets count from the start of the
    // file.
    PutU32(bytes, 24, uint32_t(bytes.size() + 2));
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    std::vector<uint8_t> tenth(entries.begin(), entries.begin() + 8);
    PutU16(tenth, 0, 300);

    IntellifontEngine engine;
    std::vector<uint8_t> partial = bytes;
    // Seven of the eight bytes of a tenth entry are not enough for it to be read.
    partial.insert(partial.end(), tenth.begin(), tenth.begin() + 7);
    ASSERT_TRUE(ParseTypeface(engine, partial));
    EXPECT_EQ(engine.directory.size(), 9u);

    std::vector<uint8_t> whole = bytes;
    whole.insert(whole.end(), tenth.begin(), tenth.end());
    ASSERT_TRUE(ParseTypeface(engine, whole));
    EXPECT_EQ(engine.directory.size(), 10u);
    EXPECT_EQ(engine.directory.count(300), 1u);
}

TEST(IntellifontDirectory, RefusesBadDirectoryPointers) {
    const std::vector<uint8_t> good = WriterWithEntries(9).Build();
    IntellifontEngine engine;
    // This parse fills the directory first, so finding it empty after each refusal below proves
    // that old entries are dropped.
    ASSERT_TRUE(ParseTypeface(engine, good));
    struct Case {
        const char* name;
        uint32_t x;
        bool accepted;
    };
    const uint32_t length = uint32_t(good.size());
    // X = 1 would put the start, X - 2, before the file. For X = 2^32 - 1 the sum X + 8 wraps to 7
    // in 32 bits, which a narrow comparison would let through.
    for (const Case& c : {Case{"X = 1", 1, false}, Case{"X + 8 = length + 1", length - 7, false},
                          Case{"X = 2^32 - 1", 0xFFFFFFFFu, false}}) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, 24, c.x);
        EXPECT_EQ(ParseTypeface(engine, bytes), c.accepted) << c.name;
        EXPECT_TRUE(engine.directory.empty()) << c.name;
    }
    // The engine starts afresh on every parse.
    engine.capHeightRef = 5;
    ASSERT_TRUE(ParseTypeface(engine, good));
    EXPECT_EQ(engine.capHeightRef, -1);
    EXPECT_EQ(engine.directory.cachedGlyphs(), 0u);
    EXPECT_EQ(engine.bytes, good);
}

}  // namespace
}  // namespace gw
