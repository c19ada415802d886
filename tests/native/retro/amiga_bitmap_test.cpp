/*
 * Checks how Amiga bitmap fonts are read into pixel cells and metrics, and how their style bits
 * are put into words. Most tests start from a small font description, change the field under test,
 * build the file bytes and pass them to ParseDiskFont, which adds a size and its pixels to an
 * AmigaData. The two helpers then read the cells back through each glyph's pixelOffset, either as
 * pictures or as raw values. Raw 8 by 8 character sets take a separate route through
 * MakeRawCharset but end in the same structures.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "formats/amiga/amiga_bitmap_font.h"
#include "retro/retro_builders.h"

namespace gw {
namespace {

using test::Bytes;
using test::DiskFontSpec;
using test::SmallFont;

// The cell of glyph g as rows of '#' (non-zero) and '.'.
std::vector<std::string> CellArt(const AmigaData& data, const AmigaFontSize& size, int g) {
    std::vector<std::string> rows;
    // A glyph's cell is stored row by row from pixelOffset, one element per pixel, and every glyph
    // of a size uses the same cell width and height. Any non-zero value becomes '#', so colour
    // tests need FirstRowValues instead.
    const int32_t base = size.glyphs[size_t(g)].pixelOffset;
    for (int y = 0; y < size.cellHeight; ++y) {
        std::string row;
        for (int x = 0; x < size.cellWidth; ++x)
            row += data.pixels[size_t(base + y * size.cellWidth + x)] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The raw pixel values of glyph g's first row.
std::vector<int> FirstRowValues(const AmigaData& data, const AmigaFontSize& size, int g) {
    std::vector<int> values;
    for (int x = 0; x < size.cellWidth; ++x) values.push_back(data.pixels[size_t(size.glyphs[size_t(g)].pixelOffset + x)]);
    return values;
}

TEST(DiskFont, ReadsGlyphCellsAndMetrics) {
    AmigaData data;
    ASSERT_TRUE(ParseDiskFont(SmallFont().Build(), u"Small/3", data, nullptr));
    ASSERT_EQ(data.sizes.size(), 1u);
    const AmigaFontSize& s = data.sizes[0];
    EXPECT_EQ(s.name, u"Small/3");
    EXPECT_EQ(s.cellWidth, 3);
    EXPECT_EQ(s.cellHeight, 3);
    EXPECT_EQ(s.ySize, 3);
    EXPECT_EQ(s.baseline, 2);
    EXPECT_EQ(s.loChar, 'A');
    EXPECT_EQ(s.hiChar, 'B');
    EXPECT_FALSE(s.isColour);
    EXPECT_EQ(s.depth, 1);
    ASSERT_EQ(s.glyphs.size(), 3u);  // A, B and the default glyph
    EXPECT_EQ(CellArt(data, s, 0), (std::vector<std::string>{"#.#", ".#.", "#.#"}));
    // B is only 2 pixels wide; the third column is blank filling up to the common cell width.
    EXPECT_EQ(CellArt(data, s, 1), (std::vector<std::string>{"##.", "##.", "..."}));
    EXPECT_EQ(CellArt(data, s, 2), (std::vector<std::string>{"#..", "#..", "#.."}));
    for (const AmigaGlyph& g : s.glyphs) {
        EXPECT_EQ(g.space, 3);  // no spacing table: the x size
        EXPECT_EQ(g.kern, 0);
        EXPECT_EQ(g.id, -1);
    }
    EXPECT_EQ(s.glyphs[1].width, 2);
    // Three glyphs of 3 x 3 pixels, the default glyph included.
    EXPECT_EQ(data.pixels.size(), 27u);
}

TEST(DiskFont, FindsHeaderOnlyBelowOffset96) {
    struct Case {
        uint32_t offset;
        bool found;
    } cases[] = {{0, true}, {4, true}, {94, true}, {96, false}};
    // The last two offsets bracket the limit: a header at 94 is still found, one at 96 is not.
    for (const Case& c : cases) {
        DiskFontSpec spec = SmallFont();
        spec.headerOffset = c.offset;
        AmigaData data;
        EXPECT_EQ(ParseDiskFont(spec.Build(), u"x", data, nullptr), c.found) << c.offset;
    }
}

TEST(DiskFont, RefusesBadFieldsAndLeavesDataUnchanged) {
    struct Case {
        const char* what;
        void (*change)(DiskFontSpec&);
    } cases[] = {
        {"y size 0", [](DiskFontSpec& s) { s.ySize = 0; }},
        {"y size 1025", [](DiskFontSpec& s) { s.ySize = 1025; }},
        {"modulo 0", [](DiskFontSpec& s) { s.modulo = 0; }},
        {"high below low", [](DiskFontSpec& s) { s.hiChar = '@'; }},
        {"location table cut short", [](DiskFontSpec& s) { s.locations.resize(1); s.charData.clear(); }},
        {"no character data", [](DiskFontSpec& s) { s.charData.clear(); }},
        {"widest glyph above 1024",
         [](DiskFontSpec& s) {
             // A width of 1500 survives the cut to the nominal size, because 4 * 2000 + 16 = 8016
             // is larger, and it fits the row of 200 * 8 = 1600 bits. It therefore reaches the
             // check on the widest glyph.
             s.xSize = 2000;
             s.modulo = 200;
             // The data grows with the new modulo, so that a shortage of character data is not
             // what gets the font refused.
             s.charData.assign(size_t(s.ySize) * s.modulo, 0);
             s.locations[0] = {0, 1500};
         }},
    };
    for (const Case& c : cases) {
        DiskFontSpec spec = SmallFont();
        c.change(spec);
        AmigaData data;
        // Earlier pixels and a font name are put in place beforehand, so that anything written
        // before the refusal would show.
        data.pixels.assign(5, 7);
        DiskFontInfo info;
        info.fontName = u"kept";
        EXPECT_FALSE(ParseDiskFont(spec.Build(), u"x", data, &info)) << c.what;
        EXPECT_TRUE(data.sizes.empty()) << c.what;
        EXPECT_EQ(data.pixels, Bytes(5, 7)) << c.what;
        EXPECT_EQ(info.fontName, u"kept") << c.what;
    }
}

TEST(DiskFont, RefusesNonFontHunkFiles) {
    test::HunkFileWriter w;
    w.Header(0, 0).Code(Bytes(200, 0)).End();  // no 0F 80 anywhere
    AmigaData data;
    EXPECT_FALSE(ParseDiskFont(w.bytes, u"x", data, nullptr));
    test::HunkFileWriter shortHunk;
    Bytes hunk(116, 0);
    // Unlike the first file, this one does carry the 0F 80 word, at bytes 18 and 19 of the hunk.
    hunk[18] = 0x0F;
    hunk[19] = 0x80;
    shortHunk.Header(0, 0).Code(hunk).End();  // hunk 0 below 120 bytes
    EXPECT_FALSE(ParseDiskFont(shortHunk.bytes, u"x", data, nullptr));
}

TEST(DiskFont, CutsGlyphWidthsToTheRowAndToTheNominalSize) {
    DiskFontSpec spec;
    spec.ySize = 8;
    spec.xSize = 8;
    spec.loChar = 'A';
    spec.hiChar = 'D';
    spec.modulo = 26;  // 208 bits per row
    // With every bit set, the number of '#' in a row is exactly the width that was kept.
    spec.charData.assign(8 * 26, 0xFF);
    spec.locations = {
        {0, 200},   // wider than 4 * 8 + 16 = 48: cut to the x size
        {210, 5},   // starts beyond the row: width 0, a blank cell
        {204, 10},  // runs past the row: cut to 4
        {0, 48},    // exactly at the limit: kept
        {0, 49},    // one beyond: cut
    };
    AmigaData data;
    ASSERT_TRUE(ParseDiskFont(spec.Build(), u"x", data, nullptr));
    const AmigaFontSize& s = data.sizes[0];
    EXPECT_EQ(s.glyphs[0].width, 8);
    EXPECT_EQ(s.glyphs[1].width, 0);
    EXPECT_EQ(s.glyphs[2].width, 4);
    EXPECT_EQ(s.glyphs[3].width, 48);
    EXPECT_EQ(s.glyphs[4].width, 8);
    // The cell takes the widest glyph after cutting, so the 200 stored for the first glyph has no
    // influence. Narrower glyphs are padded with blanks on the right.
    EXPECT_EQ(s.cellWidth, 48);
    EXPECT_EQ(CellArt(data, s, 1)[3], std::string(48, '.'));
    EXPECT_EQ(CellArt(data, s, 2)[0], "####" + std::string(44, '.'));
    EXPECT_EQ(CellArt(data, s, 0)[7], "########" + std::string(40, '.'));
}

TEST(DiskFont, ReadsSignedSpacingAndKerningTables) {
    DiskFontSpec spec = SmallFont();
    spec.spacing = std::vector<int16_t>{-1, 5, 2};
    spec.kerning = std::vector<int16_t>{-2, 0, 3};
    AmigaData data;
    ASSERT_TRUE(ParseDiskFont(spec.Build(), u"x", data, nullptr));
    const auto& g = data.sizes[0].glyphs;
    EXPECT_EQ(g[0].space, -1);  // 0xFFFF
    EXPECT_EQ(g[1].space, 5);
    EXPECT_EQ(g[0].kern, -2);
    EXPECT_EQ(g[2].kern, 3);

    // A spacing table that runs past hunk 0 is no table at all.
    DiskFontSpec cut = SmallFont();
    cut.spacing = std::vector<int16_t>{7, 7, 7};
    Bytes file = cut.Build();
    // Move the spacing pointer (header at 4, field at 98) to the end of hunk 0.
    const size_t hunk0Start = 6 * 4 + 8;  // header block (6 longs) + code id + length
    // The longword in front of the hunk's contents gives its length in longs, most significant
    // byte first; times 4 makes it bytes.
    const uint32_t hunk0Length = (uint32_t(file[hunk0Start - 4]) << 24 | uint32_t(file[hunk0Start - 3]) << 16 |
                                  uint32_t(file[hunk0Start - 2]) << 8 | file[hunk0Start - 1]) * 4;
    // Only 4 bytes remain from there to the end of the hunk, while three spacing words need 6. The
    // parse still succeeds, and the space falls back to the x size of 3 instead of the 7 in the
    // table.
    test::SetBe32(file, hunk0Start + 4 + 98, hunk0Length - 4);
    AmigaData cutData;
    ASSERT_TRUE(ParseDiskFont(file, u"x", cutData, nullptr));
    EXPECT_EQ(cutData.sizes[0].glyphs[0].space, 3);
}

TEST(DiskFont, FollowsRelocatedCharacterDataIntoAnotherHunk) {
    DiskFontSpec spec = SmallFont();
    // The picture must match the one read when the data lies in hunk 0, which shows that the
    // pointer was resolved against the other hunk.
    spec.charDataInHunk1 = true;
    AmigaData data;
    ASSERT_TRUE(ParseDiskFont(spec.Build(), u"x", data, nullptr));
    EXPECT_EQ(CellArt(data, data.sizes[0], 0), (std::vector<std::string>{"#.#", ".#.", "#.#"}));
}

// A colour font of two glyphs 'A' and 'B' (plus default), 4 pixels wide,
// one row; plane 0 holds 1010 1100, plane 1 holds 0110 0101.
DiskFontSpec ColourFont() {
    DiskFontSpec spec;
    spec.style = 0x40;
    spec.ySize = 1;
    spec.xSize = 4;
    spec.loChar = 'A';
    spec.hiChar = 'B';
    spec.modulo = 2;
    spec.locations = {{0, 4}, {4, 4}, {0, 0}};
    spec.depth = 2;
    // The set bits of the pick say which value bits come from planes: here plane 0 supplies bit 0
    // and plane 1 bit 1.
    spec.planePick = 0x03;
    spec.planes = {{0xAC, 0x00}, {0x65, 0x00}};
    // All ones on purpose: a reader that falls back to the plain character data yields 1, 1, 1, 1,
    // which cannot be mistaken for the values from the planes.
    spec.charData = {0xFF, 0xFF};
    return spec;
}

TEST(DiskFont, CombinesColourPlanesWithPalette) {
    DiskFontSpec spec = ColourFont();
    spec.palette = std::vector<uint16_t>{0x000, 0xF80, 0x0F0, 0x00F};
    AmigaData data;
    ASSERT_TRUE(ParseDiskFont(spec.Build(), u"x", data, nullptr));
    const AmigaFontSize& s = data.sizes[0];
    EXPECT_TRUE(s.isColour);
    EXPECT_EQ(s.depth, 2);
    // Each 4-bit colour part is doubled into 8 bits, so 0xF80 becomes 0xFF8800.
    EXPECT_EQ(s.palette, (std::vector<uint32_t>{0x000000, 0xFF8800, 0x00FF00, 0x0000FF}));
    EXPECT_EQ(FirstRowValues(data, s, 0), (std::vector<int>{1, 2, 3, 0}));  // bit 0 plane 0, bit 1 plane 1
    // The right half of the planes is 1100 and 0101. Column by column, plane 0 plus twice plane 1
    // gives 1, 3, 0, 2.
    EXPECT_EQ(FirstRowValues(data, s, 1), (std::vector<int>{1, 3, 0, 2}));
}

TEST(DiskFont, ColourPlanesWithoutPaletteOrWithABadPlane) {
    AmigaData noPalette;
    ASSERT_TRUE(ParseDiskFont(ColourFont().Build(), u"x", noPalette, nullptr));
    EXPECT_TRUE(noPalette.sizes[0].isColour);
    EXPECT_TRUE(noPalette.sizes[0].palette.empty());

    DiskFontSpec badPlane = ColourFont();
    badPlane.zeroPlanePointer = 1;  // second plane pointer 0: one-colour from the character data
    AmigaData data;
    ASSERT_TRUE(ParseDiskFont(badPlane.Build(), u"x", data, nullptr));
    EXPECT_FALSE(data.sizes[0].isColour);
    EXPECT_EQ(data.sizes[0].depth, 1);
    EXPECT_EQ(FirstRowValues(data, data.sizes[0], 0), (std::vector<int>{1, 1, 1, 1}));
    // The style bits are kept as stored even though the planes were given up, so the text still
    // says colour while isColour is false.
    EXPECT_EQ(StyleText(data.sizes[0].style, data.sizes[0].flags), u"colour");
}

TEST(DiskFont, PlanePickAndOnOffFillTheOtherBits) {
    DiskFontSpec spec = ColourFont();
    spec.planePick = 0x05;   // planes give bits 0 and 2
    spec.planeOnOff = 0x82;  // bit 1 always set; bit 7 is never reached
    AmigaData data;
    ASSERT_TRUE(ParseDiskFont(spec.Build(), u"x", data, nullptr));
    // Value = plane 0 | 2 | plane 1 << 2 | 0x80.
    EXPECT_EQ(FirstRowValues(data, data.sizes[0], 0), (std::vector<int>{0x83, 0x86, 0x87, 0x82}));

    // Bits 0 and 1 now come from the two planes, and bit 2 asks for the absent third. Since the
    // value ends there, the 0x80 of planeOnOff is no longer added.
    spec.planePick = 0x07;  // a third picked plane that does not exist ends the value
    AmigaData stopped;
    ASSERT_TRUE(ParseDiskFont(spec.Build(), u"x", stopped, nullptr));
    EXPECT_EQ(FirstRowValues(stopped, stopped.sizes[0], 0), (std::vector<int>{1, 2, 3, 0}));
}

TEST(DiskFont, PixelStoreLimitAppliesBeforeGrowing) {
    const size_t cells = 27;  // the small font: 3 glyphs of 3 x 3
    AmigaData fits;
    // Leaves room for exactly one small font: filling the store up to the limit is allowed, and
    // one pixel more is refused without touching it.
    fits.pixels.assign(kAmigaPixelLimit - cells, 0);
    EXPECT_TRUE(ParseDiskFont(SmallFont().Build(), u"x", fits, nullptr));
    EXPECT_EQ(fits.pixels.size(), kAmigaPixelLimit);

    AmigaData over;
    over.pixels.assign(kAmigaPixelLimit - cells + 1, 0);
    EXPECT_FALSE(ParseDiskFont(SmallFont().Build(), u"x", over, nullptr));
    EXPECT_EQ(over.pixels.size(), kAmigaPixelLimit - cells + 1);
    EXPECT_TRUE(over.sizes.empty());
}

TEST(DiskFont, NameVersionAndRevision) {
    struct Case {
        std::string field;
        std::u16string name;
        std::u16string version;
    } cases[] = {
        {"Topaz.font  ", u"Topaz.font", u""},
        {"$VER:  Serif 2.1 (1.2.93)  ", u"", u"Serif 2.1 (1.2.93)"},
        {"$ver: Serif 2.1", u"$ver: Serif 2.1", u""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", u""},  // 32 bytes, no NUL
    };
    for (const Case& c : cases) {
        DiskFontSpec spec = SmallFont();
        spec.name = c.field;
        spec.revision = 7;
        AmigaData data;
        DiskFontInfo info;
        ASSERT_TRUE(ParseDiskFont(spec.Build(), u"x", data, &info)) << c.field;
        EXPECT_EQ(info.fontName, c.name) << c.field;
        EXPECT_EQ(info.version, c.version) << c.field;
        EXPECT_EQ(info.revision, 7);
    }
}

TEST(RawCharset, MakesTwoHundredFiftySevenGlyphs) {
    // 256 characters of 8 bytes each; byte 8 * c + y is row y of character c.
    Bytes raw(2048, 0);
    raw[8 * 'A' + 0] = 0x81;
    raw[8 * 'A' + 7] = 0x18;
    AmigaData data;
    MakeRawCharset(raw, data);
    ASSERT_EQ(data.sizes.size(), 1u);
    const AmigaFontSize& s = data.sizes[0];
    EXPECT_EQ(s.name, u"raw 8\u00D78 charset");
    EXPECT_EQ(s.glyphs.size(), 257u);
    EXPECT_EQ(s.baseline, 7);
    EXPECT_EQ(s.hiChar, 255);
    EXPECT_EQ(data.pixels.size(), 257u * 64);
    EXPECT_EQ(CellArt(data, s, 'A')[0], "#......#");
    EXPECT_EQ(CellArt(data, s, 'A')[7], "...##...");
    // Glyph 256 is the default one behind the 256 characters. It has no bytes in the input and
    // stays blank, yet still advances by 8.
    EXPECT_EQ(CellArt(data, s, 256)[0], "........");
    EXPECT_EQ(s.glyphs[256].space, 8);
}

TEST(StyleText, ListsWordsInFixedOrder) {
    EXPECT_EQ(StyleText(0, 0), u"normal");
    EXPECT_EQ(StyleText(0x80, 0x42), u"normal");  // tagged, designed and disk-font flags have no word
    // The words follow a fixed list and not the order of the bits: proportional is flag 0x20 but
    // comes before tall dot, which is 0x08.
    EXPECT_EQ(StyleText(0x4F, 0x3C), u"bold, italic, underlined, extended, colour, proportional, tall dot, wide dot, "
                                     u"right to left");
    EXPECT_EQ(StyleText(0x08, 0x28), u"extended, proportional, tall dot");
}

}  // namespace
}  // namespace gw
