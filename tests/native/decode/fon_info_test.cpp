/*
 * Tests ReadFontResources on 16-bit NE executables put together in memory. BuildFnt makes a font
 * resource from an FntHeader, BuildNe wraps resources in an executable, and Read parses the
 * result. Damaged files are made either through builder options or by patching bytes of a good
 * file, whose NE header lies at 0x80 with the resource table 64 bytes after it. Most cases use a
 * shift of 0 where a length must be exact to the byte.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "decode/fon_info.h"
#include "decode/font_builders.h"

namespace gw {
namespace {

using test::Bytes;
using test::FntHeader;
using test::NeResource;

// Every test here parses through this helper, so each one also checks that the return value agrees
// with info.valid.
FonInfo Read(const Bytes& data) {
    FonInfo info;
    bool valid = ReadFontResources(data, info);
    EXPECT_EQ(valid, info.valid);
    return info;
}

// The high bit of an NE resource type marks a number instead of a name; the number 8 is the font
// type.
NeResource Font(const FntHeader& h) { return {0x8008, test::BuildFnt(h)}; }

TEST(ReadFontResources, TwoRasterFontsAndOneVectorFont) {
    FntHeader small;
    small.vertRes = small.horizRes = 96;
    small.points = 8;
    small.pixWidth = 8;
    small.pixHeight = 13;
    small.weight = 700;
    small.charset = 238;
    small.italic = 1;
    small.version = 0x0200;
    small.faceName = "Small";
    small.copyright = "Copyright \xA9 1991";
    // Copies made from the first header differ only in the fields set below, so a value carried
    // over from the wrong resource shows up.
    FntHeader large = small;
    large.vertRes = 120;
    large.horizRes = 120;
    large.points = 12;
    large.italic = 0;
    large.faceName = "Large";
    FntHeader vector = small;
    vector.type = 1;
    vector.faceName = "Modern";
    // A non-font resource between them must be passed over.
    Bytes fon = test::BuildNe({Font(small), {0x800E, Bytes(40, 7)}, Font(large), Font(vector)});
    FonInfo info = Read(fon);
    ASSERT_TRUE(info.valid);
    ASSERT_EQ(info.resources.size(), 3u);
    const FntResource& a = info.resources[0];
    EXPECT_EQ(a.version, 0x0200);
    EXPECT_EQ(a.points, 8);
    EXPECT_EQ(a.pixWidth, 8);
    EXPECT_EQ(a.pixHeight, 13);
    EXPECT_EQ(a.horizRes, 96);
    EXPECT_EQ(a.vertRes, 96);
    EXPECT_EQ(a.weight, 700);
    EXPECT_EQ(a.charset, 238);
    EXPECT_TRUE(a.italic);
    EXPECT_FALSE(a.isVector);
    EXPECT_EQ(a.copyright, u"Copyright \u00A9 1991");
    EXPECT_EQ(a.faceName, u"Small");
    EXPECT_EQ(info.resources[1].vertRes, 120);
    EXPECT_EQ(info.resources[1].faceName, u"Large");
    EXPECT_FALSE(info.resources[1].italic);
    EXPECT_FALSE(info.resources[1].isVector);
    EXPECT_TRUE(info.resources[2].isVector);
    EXPECT_EQ(info.resources[2].faceName, u"Modern");
}

TEST(ReadFontResources, ResolutionsComeFromTheirOwnFields) {
    FntHeader h;
    // Unequal values, because a reader that swapped the two fields would pass with equal ones.
    h.horizRes = 72;
    h.vertRes = 144;
    FonInfo info = Read(test::BuildNe({Font(h)}));
    ASSERT_EQ(info.resources.size(), 1u);
    EXPECT_EQ(info.resources[0].horizRes, 72);
    EXPECT_EQ(info.resources[0].vertRes, 144);
}

TEST(ReadFontResources, CopyrightAndFaceNameBoundaries) {
    FntHeader full;
    // Fills the whole 60-byte field and leaves no zero byte, so the reader must stop at the
    // field's end.
    full.copyright = std::string(60, 'C');
    FntHeader noFace;
    noFace.noFaceName = true;  // stored offset 0
    FntHeader faceAtEnd;
    faceAtEnd.noFaceName = true;
    faceAtEnd.faceOffsetOverride = 128;  // == resource length: outside it
    faceAtEnd.minimumSize = 128;
    FntHeader faceUnterminated;
    faceUnterminated.noFaceName = true;
    // 118 is the first byte after the fixed header, where the text is appended next.
    faceUnterminated.faceOffsetOverride = 118;
    Bytes unterminated = test::BuildFnt(faceUnterminated);
    test::PutText(unterminated, "Tail");  // ends with the resource, no zero byte
    // The name's 4 bytes end at 122, and the padding adds 6 more. The reader must therefore return
    // 128 - 118 = 10 characters and stop at the resource's end.
    unterminated.resize(128, 'x');

    // Shift 0 keeps each resource's length exact, so "end of the resource"
    // is the end of these bytes.
    test::NeOptions exact;
    exact.shift = 0;
    FonInfo info = Read(test::BuildNe({Font(full), Font(noFace), Font(faceAtEnd), {0x8008, unterminated}}, exact));
    ASSERT_EQ(info.resources.size(), 4u);
    EXPECT_EQ(info.resources[0].copyright, WideString(60, u'C'));
    EXPECT_EQ(info.resources[0].faceName, u"Test Face");  // read past the 60-byte field's end
    EXPECT_EQ(info.resources[1].faceName, u"");
    EXPECT_EQ(info.resources[2].faceName, u"");
    EXPECT_EQ(info.resources[3].faceName, u"Tailxxxxxx");
}

TEST(ReadFontResources, LengthZeroMeans65536Bytes) {
    FntHeader h;
    NeResource zeroLength = Font(h);
    zeroLength.overrideLength = true;
    zeroLength.lengthUnits = 0;
    test::NeOptions exact;
    exact.shift = 0;
    Bytes fon = test::BuildNe({zeroLength}, exact);
    // 65,536 bytes from the resource's start do not fit yet: skipped.
    EXPECT_FALSE(Read(fon).valid);
    // The only resource is the last thing in the file, so its start is the file size less its own
    // size. Growing the file to that start plus 65536 makes the resource fit exactly.
    size_t resourceStart = fon.size() - test::BuildFnt(h).size();
    fon.resize(resourceStart + 65536, 0);
    FonInfo info = Read(fon);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.resources[0].faceName, u"Test Face");
}

TEST(ReadFontResources, ShortOrOverhangingResourcesAreSkippedAndTheWalkGoesOn) {
    FntHeader h;
    test::NeOptions exact;
    exact.shift = 0;
    NeResource tooShort = Font(h);
    tooShort.overrideLength = true;
    // One byte short of the 118-byte header.
    tooShort.lengthUnits = 117;
    NeResource overhanging = Font(h);
    overhanging.overrideLength = true;
    // Runs 65,535 bytes from its start, far past the end of this small file.
    overhanging.lengthUnits = 0xFFFF;
    FntHeader last;
    last.faceName = "Last";
    FonInfo info = Read(test::BuildNe({tooShort, overhanging, Font(last)}, exact));
    ASSERT_EQ(info.resources.size(), 1u);
    // The good font comes last, so finding it shows that neither bad entry ended the walk.
    EXPECT_EQ(info.resources[0].faceName, u"Last");
}

TEST(ReadFontResources, ExecutablesWithoutFontResources) {
    Bytes fon = test::BuildNe({Font(FntHeader{})});
    // Applies one change to a fresh copy of the good file, so the cases don't affect each other.
    auto with = [&](auto change) {
        Bytes b = fon;
        change(b);
        return b;
    };
    test::NeOptions same;
    // Equal offsets for the two tables are how an NE file says that it has no resources.
    same.sameResidentNameOffset = true;
    Bytes pe = with([](Bytes& b) { b[0x80] = 'P', b[0x81] = 'E'; });
    Bytes bareFnt = test::BuildFnt(FntHeader{});
    // Offsets patched below: 60 holds the position of the NE header, 0x80 + 36 the position of the
    // resource table, 0x80 + 64 the shift count, and the two bytes after that the first type. Size
    // - 63 leaves one byte less than the 64-byte NE header needs.
    struct Case {
        const char* what;
        Bytes data;
    } cases[] = {
        {"resource table == resident-name table", test::BuildNe({Font(FntHeader{})}, same)},
        {"PE signature", pe},
        {"bare FNT", bareFnt},
        {"63 bytes", Bytes(fon.begin(), fon.begin() + 63)},
        {"no MZ", with([](Bytes& b) { b[1] = 'X'; })},
        {"NE header past the end", with([](Bytes& b) { test::SetLe32(b, 60, uint32_t(b.size()) - 63); })},
        {"NE offset huge", with([](Bytes& b) { test::SetLe32(b, 60, 0xFFFFFFF0); })},
        {"resource table past the end", with([](Bytes& b) { test::SetLe16(b, 0x80 + 36, 0xFFF0); })},
        {"no font type", with([](Bytes& b) { test::SetLe16(b, 0x80 + 64 + 2, 0x800E); })},
        {"shift pushes offsets out", with([](Bytes& b) { test::SetLe16(b, 0x80 + 64, 40); })},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        FonInfo info = Read(c.data);
        EXPECT_FALSE(info.valid) << c.what;
        EXPECT_TRUE(info.resources.empty()) << c.what;
    }
}

TEST(ReadFontResources, OnlyTheLowSixBitsOfTheShiftCount) {
    Bytes fon = test::BuildNe({Font(FntHeader{})});  // shift 4
    // 0x44 is 68, and 68 & 0x3F gives back the 4 the file was built with. Shifting by 68 would put
    // the resource outside the file.
    test::SetLe16(fon, 0x80 + 64, 0x0040 | 4);
    EXPECT_TRUE(Read(fon).valid);
}

TEST(ReadFontResources, EntriesRunningPastTheEndKeepWhatWasRead) {
    FntHeader first;
    first.faceName = "First";
    Bytes fon = test::BuildNe({Font(first), {0x800E, Bytes(40, 7)}});
    // The second type record claims far more entries than the file holds.
    size_t secondType = 0x80 + 64 + 2 + 8 + 12;
    test::SetLe16(fon, secondType + 2, 60000);
    FonInfo info = Read(fon);
    // The font read before the broken record is kept and the result stays valid.
    ASSERT_EQ(info.resources.size(), 1u);
    EXPECT_EQ(info.resources[0].faceName, u"First");
}

TEST(ReadFontResources, ManyEntriesForOneResourceAreCapped) {
    Bytes fon = test::BuildNe({Font(FntHeader{})});
    // The first entry, after the shift count and one 8-byte type record.
    const size_t entry = 0x80 + 64 + 2 + 8;
    const int extra = 5000;  // 5001 entries in all, every one the same resource
    Bytes copy(fon.begin() + entry, fon.begin() + entry + 12);
    Bytes more;
    for (int i = 0; i < extra; ++i) more.insert(more.end(), copy.begin(), copy.end());
    fon.insert(fon.begin() + entry + 12, more.begin(), more.end());
    // The insertion moved the resource by a whole number of 16-byte units.
    uint32_t movedTo = uint32_t(copy[0] | (copy[1] << 8)) + uint32_t(more.size() / 16);
    ASSERT_EQ(more.size() % 16, 0u);
    // Includes the original entry, whose offset is out of date too.
    for (int i = 0; i <= extra; ++i) test::SetLe16(fon, entry + 12 * i, movedTo);
    // The type record starts 8 bytes before the entry, which puts its count at entry - 6.
    test::SetLe16(fon, entry - 6, extra + 1);
    FonInfo info = Read(fon);
    ASSERT_TRUE(info.valid);
    // The 5001 entries are all readable, so it is the cap that stops the list at 1024, and the
    // file still counts as valid.
    EXPECT_EQ(info.resources.size(), 1024u);
    EXPECT_EQ(info.resources.back().faceName, u"Test Face");
}

}  // namespace
}  // namespace gw
