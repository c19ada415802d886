// Grouping GDI's enumeration entries into the faces of the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontpage/font_registration.h"
#include "sfnt_rewrite.h"
#include "win_test_support.h"

namespace {

using namespace gw;
using namespace gwtest;

// Builds an entry as GDI's enumeration would deliver it, with weight and style fixed so that
// entries differ just in the arguments. The height and the width go into both the LOGFONT and the
// entry's own fields. wcsncpy pads a short name with zeros; one of 31 characters or more would
// depend on the last element being zero already.
EnumeratedFace Entry(const char16_t* fullName, const wchar_t* faceName, int charset, int fontType, int pitch,
                     int height = 16, int avgWidth = 7) {
    EnumeratedFace e;
    e.fullName = fullName;
    wcsncpy(e.logFont.lfFaceName, faceName, LF_FACESIZE - 1);
    e.logFont.lfCharSet = BYTE(charset);
    e.logFont.lfHeight = height;
    e.logFont.lfWidth = avgWidth;
    e.logFont.lfWeight = 400;
    e.fontType = fontType;
    e.pitchAndFamily = BYTE(pitch);
    e.height = height;
    e.avgWidth = avgWidth;
    e.style = u"Regular";
    return e;
}

// The cases fix the precedence. The raster type wins even over a TrueType pitch bit and an sfnt
// file, and the TrueType type wins over the vector bit. For a device font with vector bits the
// sfnt flag alone decides between Scalable and Vector, and an entry with no bits at all counts as
// Raster.
TEST(FaceKind, RasterThenTrueTypeThenVectorBits) {
    struct Case {
        int fontType, pitch;
        bool sfnt;
        FaceKind kind;
    } cases[] = {
        {RASTER_FONTTYPE, TMPF_TRUETYPE, true, FaceKind::Raster},
        {TRUETYPE_FONTTYPE, TMPF_TRUETYPE | TMPF_VECTOR, false, FaceKind::Scalable},
        {0, TMPF_VECTOR, false, FaceKind::Vector},
        {0, 0, false, FaceKind::Raster},
        // CFF OpenType as GDI reports it: a device font with vector pitch bits.
        {DEVICE_FONTTYPE, TMPF_VECTOR | TMPF_DEVICE, true, FaceKind::Scalable},
        {DEVICE_FONTTYPE, TMPF_VECTOR | TMPF_DEVICE, false, FaceKind::Vector},
    };
    for (const auto& c : cases) {
        EnumeratedFace e = Entry(u"x", L"x", 0, c.fontType, c.pitch);
        EXPECT_EQ(KindOf(e, c.sfnt), c.kind) << c.fontType << " " << c.pitch << " " << c.sfnt;
    }
}

TEST(FaceKey, JoinsNamesAndNumbers) {
    EnumeratedFace e = Entry(u"Sans Bold", L"Sans", 204, TRUETYPE_FONTTYPE, TMPF_TRUETYPE, 33, 14);
    e.logFont.lfWeight = 700;
    e.logFont.lfItalic = 1;
    // The style stays "Regular" despite weight 700 because Entry sets it and the key takes it as
    // given. 33 appears twice since Entry stores the height in two fields.
    EXPECT_EQ(FaceKey(e), u"Sans Bold|Regular|Sans|204|33|14|700|1|33");
}

// The twin of a face is its name without the first "@". "@@Odd" goes because "@Odd" is listed,
// while "@Odd" stays because "Odd" is not. A lone "@" would leave an empty name, which no entry
// has, so it is kept.
TEST(DropVerticalTwins, LeavesOutAtFacesWhoseTwinIsAmongTheEntries) {
    struct Case {
        std::vector<const wchar_t*> faceNames;
        std::vector<const wchar_t*> kept;
    } cases[] = {
        // A CJK collection: every face with its vertical twin, in GDI's order.
        {{L"@Noto Serif CJK JP", L"@Noto Serif CJK KR", L"Noto Serif CJK JP", L"Noto Serif CJK KR"},
         {L"Noto Serif CJK JP", L"Noto Serif CJK KR"}},
        // A twin in several charsets goes in each.
        {{L"IPAGothic", L"@IPAGothic", L"IPAGothic", L"@IPAGothic"}, {L"IPAGothic", L"IPAGothic"}},
        // An "@" face without its twin among the entries is a face of its own.
        {{L"@Alone", L"Other"}, {L"@Alone", L"Other"}},
        {{L"@"}, {L"@"}},
        {{L"@@Odd", L"@Odd"}, {L"@Odd"}},
    };
    for (const auto& c : cases) {
        std::vector<EnumeratedFace> entries;
        for (const wchar_t* name : c.faceNames)
            entries.push_back(Entry(u"", name, SHIFTJIS_CHARSET, TRUETYPE_FONTTYPE, TMPF_TRUETYPE));
        // The vector is filtered in place, and the entries that remain keep their order.
        DropVerticalTwins(entries);
        std::vector<std::wstring> kept;
        for (const auto& e : entries) kept.push_back(e.logFont.lfFaceName);
        EXPECT_EQ(kept, std::vector<std::wstring>(c.kept.begin(), c.kept.end())) << c.faceNames.front();
    }
}

// The three Sym entries become one face whose charsets are 0, 2 and 204. The symbol charset is
// chosen although it comes second, so the order of the entries must not matter. Cyr has no symbol
// entry and gets DEFAULT_CHARSET, which is none of the charsets it was listed with.
TEST(GroupFaces, ScalableFaceUsesSymbolCharsetWhenAnyEntryHasIt) {
    auto faces = GroupFaces({Entry(u"Sym", L"Sym", ANSI_CHARSET, TRUETYPE_FONTTYPE, TMPF_TRUETYPE),
                             Entry(u"Sym", L"Sym", SYMBOL_CHARSET, TRUETYPE_FONTTYPE, TMPF_TRUETYPE),
                             Entry(u"Sym", L"Sym", RUSSIAN_CHARSET, TRUETYPE_FONTTYPE, TMPF_TRUETYPE),
                             Entry(u"Cyr", L"Cyr", ANSI_CHARSET, TRUETYPE_FONTTYPE, TMPF_TRUETYPE),
                             Entry(u"Cyr", L"Cyr", RUSSIAN_CHARSET, TRUETYPE_FONTTYPE, TMPF_TRUETYPE)},
                            true);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].logFont.lfCharSet, SYMBOL_CHARSET);
    EXPECT_EQ(faces[0].charsets, (std::set<int32_t>{0, 2, 204}));
    EXPECT_EQ(faces[1].logFont.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(faces[1].charsets, (std::set<int32_t>{0, 204}));
}

// A size is the pair of height and width: the second 20 by 10 is dropped, but 16 by 8 and 16 by 9
// both stay. Five entries thus give four sizes, with heights 12, 16, 16 and 20.
TEST(GroupFaces, RasterSizesAreDeduplicatedAndSortedByHeight) {
    auto faces = GroupFaces({Entry(u"", L"Fixed", 0, RASTER_FONTTYPE, 0, 20, 10),
                             Entry(u"", L"Fixed", 0, RASTER_FONTTYPE, 0, 12, 6),
                             Entry(u"", L"Fixed", 0, RASTER_FONTTYPE, 0, 20, 10),
                             Entry(u"", L"Fixed", 0, RASTER_FONTTYPE, 0, 16, 8),
                             Entry(u"", L"Fixed", 0, RASTER_FONTTYPE, 0, 16, 9)},
                            false);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].name, u"Fixed");  // empty full name: the face name is the title
    ASSERT_EQ(faces[0].rasterSizes.size(), 4u);
    EXPECT_EQ(faces[0].rasterSizes[0].height, 12);
    EXPECT_EQ(faces[0].rasterSizes[1].height, 16);
    EXPECT_EQ(faces[0].rasterSizes[2].height, 16);
    EXPECT_EQ(faces[0].rasterSizes[3].height, 20);
}

// The kind is part of what identifies a face, so the two Twin entries are not merged although
// their names agree. The scalable one comes last because Other was seen before it.
TEST(GroupFaces, SameTitleDifferentKindsAreTwoFacesInFirstSeenOrder) {
    auto faces = GroupFaces({Entry(u"Twin", L"Twin", 0, RASTER_FONTTYPE, 0),
                             Entry(u"Other", L"Other", 0, TRUETYPE_FONTTYPE, TMPF_TRUETYPE),
                             Entry(u"Twin", L"Twin", 0, TRUETYPE_FONTTYPE, TMPF_TRUETYPE)},
                            false);
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[0].kind, FaceKind::Raster);
    EXPECT_EQ(faces[1].name, u"Other");
    EXPECT_EQ(faces[2].kind, FaceKind::Scalable);
    EXPECT_EQ(faces[2].name, u"Twin");
}

TEST(EnumerateFaces, LongFamilyNamesAreCutToThirtyOneCharacters) {
    // A family of 45 characters: GDI lists it under its first 31, all that a
    // LOGFONT holds, and the lookup by the whole name must ask for those.
    const std::u16string family = u"Glyphwick Family Name Longer Than Its LOGFONT";
    // With a family of 31 characters or fewer nothing would be cut, and the test would prove
    // nothing.
    ASSERT_GT(family.size(), 31u);
    SfntTables font = ParseSfnt(ReadFileBytes(TestFont(
        L"fonts-glyphicons-halflings/usr/share/fonts/truetype/glyphicons/glyphicons-halflings-regular.ttf")));
    ASSERT_TRUE(font.tables.count("name"));
    // Only the name table is replaced; the font's other tables stay, so GDI gets a usable font
    // under the long family name.
    font.tables["name"] = WindowsNameTable(family, family);
    Bytes data = BuildSfnt(font);
    DWORD added = 0;
    HANDLE registration = AddFontMemResourceEx(data.data(), DWORD(data.size()), nullptr, &added);
    ASSERT_NE(registration, nullptr);

    const WideString name(family);
    std::vector<EnumeratedFace> faces = EnumerateFaces(&name);
    // The loop below would pass on an empty list, so a lookup that finds nothing has to fail here.
    ASSERT_FALSE(faces.empty());
    for (const EnumeratedFace& e : faces)
        EXPECT_EQ(std::wstring(e.logFont.lfFaceName), std::wstring(family.begin(), family.begin() + 31));
    // The registration lasts until it is removed or the process ends, so it is dropped once the
    // enumeration is done, to keep the font away from later tests.
    RemoveFontMemResourceEx(registration);
}

}  // namespace
