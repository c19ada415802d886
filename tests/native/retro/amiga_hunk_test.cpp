/*
 * Builds Amiga hunk files longword by longword and checks how they are read into hunks with their
 * relocations, and how a pointer inside hunk 0 is then resolved to a hunk and an offset. One
 * two-hunk file serves both the reading and the resolving tests. A table of small files covers the
 * block kinds and length limits, each differing from a loadable file in one respect. The remaining
 * tests look at contents and at the exact end of the file, which the accept-or-refuse table cannot
 * show.
 */
#include <gtest/gtest.h>

#include "formats/amiga/amiga_hunk.h"
#include "retro/retro_builders.h"

namespace gw {
namespace {

using test::Bytes;
using test::HunkFileWriter;

// Counts up from the seed, wrapping at 256, so contents from different blocks can be told apart.
Bytes Filler(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i);
    return b;
}

// Two hunks: hunk 0 holds pointers at 4 and 8 into hunk 1 and one at 12 into
// itself (no relocation entry).
Bytes TwoHunkFile() {
    Bytes hunk0(32, 0);
    test::SetBe32(hunk0, 4, 8);
    test::SetBe32(hunk0, 8, 12);
    test::SetBe32(hunk0, 12, 20);
    test::SetBe32(hunk0, 16, 0);
    HunkFileWriter w;
    // Offset 8 is entered for hunk 0 first and for hunk 1 afterwards, and the later entry has to
    // win. Its value 12 lies inside the 16 bytes of hunk 1.
    w.Header(0, 1).Code(hunk0).Reloc32({{0, {8}}, {1, {4, 8}}}).End().Code(Filler(16, 1), HunkFileWriter::kData).End();
    return w.bytes;
}

TEST(HunkFile, ReadsHunksAndRelocationsWithLaterTargetWinning) {
    std::optional<HunkImage> image = ReadHunkFile(TwoHunkFile());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->hunks.size(), 2u);
    EXPECT_EQ(image->hunks[0].size(), 32u);
    EXPECT_EQ(image->hunks[1], Filler(16, 1));
    ASSERT_EQ(image->relocations.size(), 2u);
    EXPECT_EQ(image->relocations[0].at(4), 1u);
    EXPECT_EQ(image->relocations[0].at(8), 1u);  // entered twice: the later target
    EXPECT_TRUE(image->relocations[1].empty());
}

// Offsets count from the start of hunk 0. The longword there is the offset in the target, and the
// relocation entry names the target hunk. Offset 4 holds 8 and is relocated to hunk 1, giving (1,
// 8); offset 12 holds 20 without an entry and stays in hunk 0. At 29 the longword would need bytes
// up to 33 of 32.
TEST(HunkFile, ResolvesPointersByRelocationOrHunkZero) {
    std::optional<HunkImage> image = ReadHunkFile(TwoHunkFile());
    ASSERT_TRUE(image);
    struct Case {
        uint64_t offset;
        std::optional<std::pair<uint32_t, uint32_t>> expected;
    } cases[] = {
        {4, {{1, 8}}},       // relocated into hunk 1
        {8, {{1, 12}}},      // relocated into hunk 1
        {12, {{0, 20}}},     // no relocation: hunk 0
        {16, std::nullopt},  // a null pointer
        {29, std::nullopt},  // the longword would pass the end of hunk 0
        {0, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<HunkPointer> p = ResolveHunkPointer(*image, c.offset);
        ASSERT_EQ(p.has_value(), c.expected.has_value()) << c.offset;
        if (p) {
            EXPECT_EQ(std::make_pair(p->hunk, p->offset), *c.expected) << c.offset;
        }
    }
    // A pointer to the end of its target hunk or beyond is invalid.
    image->hunks[1].resize(12);
    EXPECT_FALSE(ResolveHunkPointer(*image, 8));
    // A relocation naming a hunk that does not exist is invalid.
    image->relocations[0][12] = 7;
    EXPECT_FALSE(ResolveHunkPointer(*image, 12));
}

// One row of the table; the text becomes the failure message, so it should name the single thing
// the file is about.
struct BlockCase {
    const char* what;
    Bytes file;
    bool accepted;
};

std::vector<BlockCase> BlockCases() {
    std::vector<BlockCase> cases;
    // Copies the bytes at the moment of the call, so all changes to a writer must come before it.
    auto add = [&](const char* what, HunkFileWriter& w, bool accepted) { cases.push_back({what, w.bytes, accepted}); };
    {
        HunkFileWriter w;
        w.Header(0, 0).Code(Filler(8, 0)).End();
        add("plain code hunk", w, true);
    }
    // The zeros after the id keep the block free of any length that could run past the end, so the
    // refusal has to come from the kind itself.
    for (uint32_t id : {HunkFileWriter::kReloc16, HunkFileWriter::kReloc8, HunkFileWriter::kExt, 0x3E8u, 0x3F3u,
                        0x3F4u}) {
        HunkFileWriter w;
        w.Header(0, 0).Code(Filler(8, 0)).Long(id).Long(0).Long(0).End();
        add("refused block kind", w, false);
    }
    {
        HunkFileWriter w;
        // The two top bits of a longword are flags. Without them the length 0x80000002 is 2
        // longwords, and the closing id 0x400003F2 is a plain end block.
        w.Header(0, 0).Long(0xC0000000 | HunkFileWriter::kCode).Long(0x80000002).Long(1).Long(2).Long(0x40000000 | 0x3F2);
        add("memory flags in ids and lengths", w, true);
    }
    {
        HunkFileWriter w;
        w.Header(0, 0).Symbols({1, 3}).Debug(2).Code(Filler(4, 0)).Bss(10).End();
        add("symbols, debug and bss skipped", w, true);
    }
    {
        HunkFileWriter w;
        w.Header(0, 0, {2, 1}).Code(Filler(4, 0)).End();
        add("resident library list walked", w, true);
    }
    {
        HunkFileWriter w;
        // The header announces one hunk, so reading stops at its end block. The impossible length
        // after it must not matter.
        w.Header(0, 0).Code(Filler(4, 0)).End().Long(0x3ED).Long(0xFFFFFFFF);
        add("blocks after the last end are not read", w, true);
    }
    {
        HunkFileWriter w;
        w.Header(0, 1).Code(Filler(4, 0)).End().Code(Filler(4, 0));
        add("ends before the last end block", w, false);
    }
    {
        HunkFileWriter w;
        w.Header(0, 0).Long(HunkFileWriter::kCode).Long(100).Long(0).End();
        add("code block runs past the end", w, false);
    }
    {
        HunkFileWriter w;
        // 0x3FFFFFFF longwords are 4294967292 bytes. Added to a position in 32 bits this would
        // wrap to a small number and pass a simple bounds check.
        w.Header(0, 0).Long(HunkFileWriter::kCode).Long(0x3FFFFFFF).End();
        add("code block length near 2^32 bytes", w, false);
    }
    {
        HunkFileWriter w;
        // Four times 0x40000001 is 0x100000004, of which 32 bits keep only 4.
        w.Header(0, 0).Long(HunkFileWriter::kDebug).Long(0x40000001).End();
        add("debug block whose byte count wraps 32 bits", w, false);
    }
    {
        HunkFileWriter w;
        // A thousand offsets take 4000 bytes, but only two longwords follow the target hunk
        // number.
        w.Header(0, 0).Long(HunkFileWriter::kReloc32).Long(1000).Long(0).Long(4).End();
        add("relocation group runs past the end", w, false);
    }
    {
        HunkFileWriter w;
        // The low 24 bits hold the name length, 2 longwords, and a value follows the name. That
        // needs 12 bytes where 8 are left.
        w.Header(0, 0).Long(HunkFileWriter::kSymbol).Long(0xFF000002).Long(1).End();
        add("symbol name runs past the end", w, false);
    }
    {
        HunkFileWriter w;
        w.Header(3, 2).Code(Filler(4, 0)).End();
        add("last hunk below first", w, false);
    }
    {
        HunkFileWriter w;
        // Both ends of the range count: 0 to 64 are 65 hunks, the most that is accepted. The next
        // case has one more and is otherwise built the same way.
        w.Header(0, 64);
        for (int i = 0; i < 65; ++i) w.Bss(1).End();
        add("65 hunks", w, true);
    }
    {
        HunkFileWriter w;
        w.Header(0, 65);
        for (int i = 0; i < 66; ++i) w.Bss(1).End();
        add("66 hunks", w, false);
    }
    {
        HunkFileWriter w;
        w.Long(0x3F3).Long(0x00100000);  // a library name longer than the file
        // Brings the file up to the minimum of 32 bytes; otherwise it would be refused for its
        // size before the library list is looked at.
        w.bytes.resize(32, 0);
        add("library list runs past the end", w, false);
    }
    {
        HunkFileWriter w;
        w.Header(0, 0).End();
        w.bytes[3] = 0xF4;
        add("no header id", w, false);
    }
    {
        HunkFileWriter w;
        w.Header(0, 0).End();
        w.bytes.resize(28);
        add("shorter than 32 bytes", w, false);
    }
    return cases;
}

TEST(HunkFile, AcceptsOrRefusesByBlockKindsAndBounds) {
    // Failures do not stop the loop, so one run reports every case that went wrong.
    for (const BlockCase& c : BlockCases()) EXPECT_EQ(ReadHunkFile(c.file).has_value(), c.accepted) << c.what;
}

TEST(HunkFile, MemoryFlagsAreMaskedFromLengths) {
    HunkFileWriter w;
    w.Header(0, 0).Long(0xC0000000 | HunkFileWriter::kCode).Long(0x80000002).Long(0x01020304).Long(0x05060708).End();
    std::optional<HunkImage> image = ReadHunkFile(w.bytes);
    ASSERT_TRUE(image);
    // Exactly 8 bytes prove the length was taken as 2; the table above shows only that such a file
    // loads.
    EXPECT_EQ(image->hunks[0], (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(HunkFile, LaterCodeBlockReplacesEarlierContents) {
    HunkFileWriter w;
    w.Header(0, 0).Code(Filler(12, 0)).Code(Filler(4, 9)).End();
    std::optional<HunkImage> image = ReadHunkFile(w.bytes);
    ASSERT_TRUE(image);
    // Replaced means that nothing of the first block remains: 4 bytes, not 12 with a new beginning
    // and not 16.
    EXPECT_EQ(image->hunks[0], Filler(4, 9));
}

TEST(HunkFile, FileEndingRightAfterLastEndLoads) {
    HunkFileWriter w;
    w.Header(0, 1).Code(Filler(4, 0)).End().Bss(3).End();
    EXPECT_TRUE(ReadHunkFile(w.bytes));
    // The last end block is read as a full longword, so losing its final byte makes the second
    // hunk incomplete.
    w.bytes.resize(w.bytes.size() - 1);
    EXPECT_FALSE(ReadHunkFile(w.bytes));
}

}  // namespace
}  // namespace gw
