/*
 * Tests the steps from raw file bytes to a font directory: DetectContainer picks the kind,
 * UnpackToSfnt turns that kind into plain font bytes, and FaceDirectoryOffset finds a face in
 * them. Inputs come from the builders in font_builders.h and are then cut or patched at fixed
 * offsets to reach the limits. Failures are checked through the message or an empty optional.
 */
#include <gtest/gtest.h>

#include <utility>

#include "decode/container.h"
#include "decode/font_builders.h"

namespace gw {
namespace {

using test::Bytes;

TEST(DetectContainer, FirstFourBytesDecide) {
    struct Case {
        Bytes data;
        ContainerKind kind;
    } cases[] = {
        {{0x00, 0x01, 0x00, 0x00}, ContainerKind::Sfnt},
        {{'O', 'T', 'T', 'O'}, ContainerKind::Sfnt},
        {{'t', 'r', 'u', 'e', 0xFF}, ContainerKind::Sfnt},
        {{'t', 'y', 'p', '1'}, ContainerKind::Sfnt},
        {{'t', 't', 'c', 'f'}, ContainerKind::Sfnt},
        {{'w', 'O', 'F', 'F', 0xDE, 0xAD}, ContainerKind::Woff},  // garbage after: still WOFF
        {{'w', 'O', 'F', '2'}, ContainerKind::Woff2},
        {{'w', 'O', 'F', 'F'}, ContainerKind::Woff},
        {{'M', 'Z', 0x90, 0x00}, ContainerKind::FontResource},
        {{0x00, 0x01, 0x00, 0x01}, ContainerKind::FontResource},
        {{'w', 'o', 'f', 'f'}, ContainerKind::FontResource},
        {{'O', 'T', 'T'}, ContainerKind::FontResource},  // shorter than 4 bytes
        {{}, ContainerKind::FontResource},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectContainer(c.data), c.kind) << std::string(c.data.begin(), c.data.end());
    }
}

TEST(UnpackToSfnt, SfntAndFontResourceAreCopiedUnchanged) {
    Bytes font = test::BuildSfnt({{"maxp", test::MaxpTable(7)}});
    for (ContainerKind kind : {ContainerKind::Sfnt, ContainerKind::FontResource}) {
        // Starts with stale bytes, so the comparison also shows that the old content is replaced
        // and not appended to.
        FontBytes out = {9, 9};
        WideString message;
        ASSERT_TRUE(UnpackToSfnt(font, kind, out, message));
        EXPECT_EQ(out, font);
        EXPECT_TRUE(message.empty());
    }
}

TEST(UnpackToSfnt, ConsumedSfntAndFontResourceBytesAreHandedOverWithoutACopy) {
    for (ContainerKind kind : {ContainerKind::Sfnt, ContainerKind::FontResource}) {
        FontBytes font = test::BuildSfnt({{"maxp", test::MaxpTable(7)}});
        // Copied before the call, because font is moved from afterwards.
        const FontBytes expected = font;
        const uint8_t* storage = font.data();
        FontBytes out = {9, 9};
        WideString message;
        ASSERT_TRUE(UnpackToSfnt(std::move(font), kind, out, message));
        EXPECT_EQ(out, expected);
        // The same address proves that the buffer itself changed hands; equal contents alone would
        // also pass with a copy.
        EXPECT_EQ(out.data(), storage);
        EXPECT_TRUE(message.empty());
    }
    // WOFF is still unpacked, not passed through.
    FontBytes woff = test::BuildWoff({test::RawWoffTable("maxp", test::MaxpTable(3))});
    FontBytes out;
    WideString message;
    ASSERT_TRUE(UnpackToSfnt(std::move(woff), ContainerKind::Woff, out, message));
    EXPECT_EQ(out, test::BuildSfnt({{"maxp", test::MaxpTable(3)}}));
}

TEST(UnpackToSfnt, WoffAndWoff2GoToTheirUnpackers) {
    Bytes garbageWoff = {'w', 'O', 'F', 'F', 1, 2, 3};
    FontBytes out;
    WideString message;
    // Four matching bytes are enough for DetectContainer to say WOFF, so the damage is first
    // reported by the unpacker.
    EXPECT_FALSE(UnpackToSfnt(garbageWoff, DetectContainer(garbageWoff), out, message));
    EXPECT_EQ(message, u"Truncated WOFF header.");

    Bytes woff = test::BuildWoff({test::RawWoffTable("maxp", test::MaxpTable(3))});
    // Reuses out and message after a failed call, which must not affect this one.
    ASSERT_TRUE(UnpackToSfnt(woff, ContainerKind::Woff, out, message));
    EXPECT_EQ(out, test::BuildSfnt({{"maxp", test::MaxpTable(3)}}));

    Bytes woff2 = {'w', 'O', 'F', '2', 0, 0, 0, 0};
    EXPECT_FALSE(UnpackToSfnt(woff2, ContainerKind::Woff2, out, message));
    EXPECT_EQ(message, u"Invalid WOFF2 header.");
}

TEST(FaceDirectoryOffset, SingleFontHasOnlyFaceZeroAtOffsetZero) {
    Bytes font = test::BuildSfnt({{"maxp", test::MaxpTable(1)}});
    EXPECT_EQ(FaceDirectoryOffset(font, 0), 0u);
    EXPECT_EQ(FaceDirectoryOffset(font, 1), std::nullopt);
    // One byte less than the 12-byte header of a font directory.
    EXPECT_EQ(FaceDirectoryOffset(Bytes(11, 0), 0), std::nullopt);
}

TEST(FaceDirectoryOffset, CollectionEntriesAreReadAndBounded) {
    Bytes ttc = test::BuildCollection({{0x00010000, {{"maxp", test::MaxpTable(1)}}},
                                       {0x4F54544F, {{"maxp", test::MaxpTable(2)}}}});
    std::optional<uint32_t> second = FaceDirectoryOffset(ttc, 1);
    ASSERT_TRUE(second);
    // The collection header takes 12 bytes and its two offsets 4 each: 12 + 8 = 20.
    EXPECT_EQ(FaceDirectoryOffset(ttc, 0), 20u);
    // The first face fills a 12-byte directory header, one 16-byte table record and 8 bytes of
    // padded table data, so the second starts at 20 + 36 = 56.
    EXPECT_EQ(*second, 20u + 12 + 16 + 8);
    EXPECT_EQ(FaceDirectoryOffset(ttc, 2), std::nullopt);
    EXPECT_EQ(FaceDirectoryOffset(ttc, 0xFFFFFFFF), std::nullopt);

    Bytes pointsOutside = ttc;
    // Byte 16 is the offset entry of face 1 (12 + 4). Only 11 bytes would follow the new offset;
    // the next case leaves exactly 12 and is accepted.
    test::SetBe32(pointsOutside, 16, uint32_t(ttc.size() - 11));  // directory needs 12 bytes
    EXPECT_EQ(FaceDirectoryOffset(pointsOutside, 1), std::nullopt);
    test::SetBe32(pointsOutside, 16, uint32_t(ttc.size() - 12));
    EXPECT_EQ(FaceDirectoryOffset(pointsOutside, 1), uint32_t(ttc.size() - 12));

    // Entry 0 occupies bytes 12 to 15, so 15 bytes cut off its last one.
    Bytes shortHeader(ttc.begin(), ttc.begin() + 15);
    EXPECT_EQ(FaceDirectoryOffset(shortHeader, 0), std::nullopt);
    // The count promises two entries, but the data ends inside the second.
    Bytes cutEntries(ttc.begin(), ttc.begin() + 19);
    // Entry 1 occupies bytes 16 to 19 and would need a 20th byte.
    EXPECT_EQ(FaceDirectoryOffset(cutEntries, 1), std::nullopt);
}

TEST(FaceDirectoryOffset, CollectionOfZeroOrMoreThan1024FontsHasNoFaces) {
    Bytes ttc = test::BuildCollection({{0x00010000, {{"maxp", test::MaxpTable(1)}}}});
    for (uint32_t count : {0u, 1025u, 0xFFFFFFFFu}) {
        Bytes damaged = ttc;
        // The font count is at byte 8. Face 0 has a good entry here, so its rejection comes from
        // the count alone.
        test::SetBe32(damaged, 8, count);
        for (uint32_t face : {0u, 1u, 1024u}) EXPECT_EQ(FaceDirectoryOffset(damaged, face), std::nullopt) << count;
    }
    test::SetBe32(ttc, 8, 1024);
    // The file holds far fewer than 1024 entries, yet face 0 is found: the lookup does not require
    // the whole offset table to be present. With the single entry it was built with, the face
    // starts at 12 + 4 = 16.
    EXPECT_EQ(FaceDirectoryOffset(ttc, 0), 16u);  // 1024 is allowed; entry 0 still points at the face
}

}  // namespace
}  // namespace gw
