/*
 * Checks what the Amiga format module reports for a document: info rows, glyph sets, pixels,
 * metrics, glyph descriptions and the mapping of sample text. Most documents come from a bitmap
 * font assembled in memory and loaded through the format registry; the character-mapped kind is
 * filled in by hand, without a file. Rendering helpers then call the module through kAmigaFormat,
 * as its users do. Glyphs are addressed by set and by index within the set, with the default glyph
 * in last place.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "formats/amiga/amiga_module.h"
#include "retro/document_loading.h"
#include "retro/retro_builders.h"

namespace gw {
namespace {

using test::Bytes;
using test::DiskFontSpec;
using test::SmallFont;

// Loads through the registry; an extension-less name reaches only the Amiga module.
RetroDocument Load(const Bytes& bytes, const std::u16string& path = u"/fonts/Small/3") {
    // Failures are recorded without stopping, and the format pointer is compared so that a load by
    // another module would not go unnoticed.
    RetroDocument doc;
    EXPECT_TRUE(LoadRetroDocumentFromBytes(bytes, path, doc));
    EXPECT_EQ(doc.format, &kAmigaFormat);
    return doc;
}

std::vector<uint32_t> Render(const RetroDocument& doc, int set, int glyph, bool inverse) {
    const AmigaFontSize& size = AmigaDataOf(doc)->sizes[size_t(set)];
    // Filled with a value that no expected colour uses, so a pixel the renderer leaves out fails
    // the comparison. The buffer must hold exactly one cell, width times height.
    std::vector<uint32_t> pixels(size_t(size.cellWidth * size.cellHeight), 0x12345678);
    kAmigaFormat.renderGlyph(doc, 0, set, glyph, inverse, pixels);
    return pixels;
}

std::vector<std::pair<std::u16string, std::u16string>> Rows(const RetroDocument& doc) {
    std::vector<std::pair<std::u16string, std::u16string>> rows;
    for (const InfoRow& r : doc.infoRows) rows.emplace_back(r.label, r.value);
    return rows;
}

TEST(AmigaModule, SizeFileOpenedDirectly) {
    DiskFontSpec spec = SmallFont();
    // The version marker in front of the name is cut off in the Version row.
    spec.name = "$VER: Small 1.0";
    spec.revision = 3;
    spec.flags = 0x20;
    RetroDocument doc = Load(spec.Build());
    EXPECT_EQ(doc.variant, kAmigaSizeFile);
    // A and B are two characters; the third glyph is the default one, which the Characters row
    // 65-66 leaves out.
    EXPECT_EQ(doc.charCount, 3);
    EXPECT_EQ(Rows(doc), (std::vector<std::pair<std::u16string, std::u16string>>{
                             {u"Version", u"Small 1.0"},
                             {u"Size", u"3 px  (width 3, baseline 2)"},
                             {u"Style", u"proportional"},
                             {u"Characters", u"65\u201366"},
                             {u"Revision", u"3"},
                         }));
    ASSERT_EQ(doc.sets.size(), 1u);
    EXPECT_EQ(doc.sets[0].label, u"");
    EXPECT_EQ(doc.sets[0].count, 3);
    EXPECT_EQ(doc.sets[0].cellWidth, 3);
    EXPECT_EQ(doc.sets[0].columns, 32);
    EXPECT_EQ(AmigaDataOf(doc)->sizes[0].name, u"");  // the rows say it all
    EXPECT_EQ(kAmigaFormat.describeFormat(doc), u"Amiga bitmap font");
    EXPECT_EQ(kAmigaFormat.cellHeight(doc, 0, 0), 3);
}

// A one-line, two-plane colour font of 'A' and 'B'; glyph A has colours 1, 2, 3, 0.
DiskFontSpec TwoPlaneColourSpec() {
    DiskFontSpec spec;
    spec.style = 0x40;
    spec.ySize = 1;
    spec.xSize = 4;
    spec.modulo = 2;
    spec.locations = {{0, 4}, {4, 4}, {0, 0}};
    spec.depth = 2;
    spec.planePick = 0x03;
    // The first plane supplies bit 0 and the second bit 1. For A the leading four bits are 1010
    // and 0110, read column by column as 1, 2, 3, 0. B uses the next four bits of the same bytes.
    spec.planes = {{0xAC, 0x00}, {0x65, 0x00}};
    return spec;
}

TEST(AmigaModule, ColourSizeFileRowsAndPixels) {
    DiskFontSpec spec = TwoPlaneColourSpec();
    // Has one entry fewer than the four values two planes can form, so that value 3 needs the
    // fallback.
    spec.palette = std::vector<uint16_t>{0x000, 0xF80, 0x0F0};
    RetroDocument doc = Load(spec.Build());
    EXPECT_EQ(Rows(doc).at(3), (std::pair<std::u16string, std::u16string>{u"Characters", u"65\u201366"}));
    EXPECT_EQ(Rows(doc).at(4),
              (std::pair<std::u16string, std::u16string>{u"Colour font", u"2 bit planes, 3 palette entries"}));
    // Index 3 is beyond the palette: its last entry. Inverse does not change colours.
    const std::vector<uint32_t> expected{0xFF8800, 0x00FF00, 0x00FF00, 0xAAAAAA};
    EXPECT_EQ(Render(doc, 0, 0, false), expected);
    EXPECT_EQ(Render(doc, 0, 0, true), expected);

    spec.palette.reset();
    RetroDocument grey = Load(spec.Build());
    // Without a palette the value sets a grey between the background 0xAA, 170, and black. Of 170
    // the value 1 takes 170 * 1 / 3 = 56, leaving 114 or 0x72; value 2 takes 113, leaving 57 or
    // 0x39. Inverse shows the part taken instead, 0x38 and 0x71, so both pictures add up to 170.
    EXPECT_EQ(Render(grey, 0, 0, false), (std::vector<uint32_t>{0x727272, 0x393939, 0x000000, 0xAAAAAA}));
    EXPECT_EQ(Render(grey, 0, 0, true), (std::vector<uint32_t>{0x383838, 0x717171, 0xAAAAAA, 0x000000}));
}

TEST(AmigaModule, GreyLevelsStayInRangeWhenOnOffBitsExceedTheDepth) {
    DiskFontSpec spec = TwoPlaneColourSpec();
    // Even the empty pixel becomes 128 this way, while the scale ends at 3. Unlimited, 170 * 128 /
    // 3 would spill into the other colour channels; the value has to be held at the top of the
    // scale, which is black, or the full grey when inverse.
    spec.planeOnOff = 0x80;  // every pixel value gets bit 7: beyond 2^depth - 1
    RetroDocument doc = Load(spec.Build());
    for (uint32_t c : Render(doc, 0, 0, false)) EXPECT_EQ(c, 0x000000u);
    for (uint32_t c : Render(doc, 0, 0, true)) EXPECT_EQ(c, 0xAAAAAAu);
}

TEST(AmigaModule, OneColourPixelsAreBlackOnGrey) {
    RetroDocument doc = Load(SmallFont().Build());
    const uint32_t k = 0x000000, g = 0xAAAAAA;
    // Glyph A is a checkerboard, so swapped rows, swapped columns by one or a missed inversion
    // would change the picture.
    EXPECT_EQ(Render(doc, 0, 0, false), (std::vector<uint32_t>{k, g, k, g, k, g, k, g, k}));
    EXPECT_EQ(Render(doc, 0, 0, true), (std::vector<uint32_t>{g, k, g, k, g, k, g, k, g}));
    EXPECT_EQ(kAmigaFormat.backgroundColor(doc, 0), 0xAAAAAAu);
}

TEST(AmigaModule, RawCharsetOnlyForExactly2048BytesWithoutSignature) {
    // 2048 bytes are 256 characters of 8 rows with one byte each; one more glyph makes the 257
    // checked below. The format has no signature, so the exact length is the only thing it can be
    // known by.
    Bytes raw(2048, 0x3C);
    RetroDocument doc = Load(raw, u"/x/font.bin");
    EXPECT_EQ(doc.variant, kAmigaRawCharset);
    EXPECT_TRUE(doc.infoRows.empty());
    ASSERT_EQ(doc.sets.size(), 1u);
    EXPECT_EQ(doc.sets[0].count, 257);
    EXPECT_EQ(doc.sets[0].label, u"");
    EXPECT_EQ(kAmigaFormat.describeFormat(doc), u"Amiga raw 8\u00D78 charset");

    RetroDocument refused;
    // The right length does not help a file that begins with the loadable-file id: it is tried as
    // such, and its failure does not fall back to the raw charset.
    Bytes loadable(2048, 0);
    loadable[2] = 0x03;
    loadable[3] = 0xF3;  // starts like a loadable file but is none
    EXPECT_FALSE(LoadRetroDocumentFromBytes(loadable, u"/x/font.bin", refused));
    EXPECT_FALSE(LoadRetroDocumentFromBytes(Bytes(2047, 0), u"/x/font.bin", refused));
    EXPECT_FALSE(LoadRetroDocumentFromBytes(Bytes(3, 0), u"/x/font.bin", refused));
}

TEST(AmigaModule, SampleMappingUsesTheDefaultGlyphOutsideTheRange) {
    DiskFontSpec spec;
    spec.loChar = 32;
    spec.hiChar = 126;
    spec.charData.assign(size_t(spec.ySize) * spec.modulo, 0);
    // Codes 32 to 126 are 95 glyphs with indexes 0 to 94, and the default glyph follows at 95.
    // Characters below the range, such as a line feed, and above it map there.
    spec.locations.assign(96, {0, 4});
    RetroDocument doc = Load(spec.Build());
    // Starts as true to show that the mapping clears the flag itself.
    bool inverse = true;
    EXPECT_EQ(kAmigaFormat.mapSampleChar(doc, 0, u'A', inverse), 'A' - 32);
    EXPECT_FALSE(inverse);
    EXPECT_EQ(kAmigaFormat.mapSampleChar(doc, 0, u'~', inverse), 126 - 32);
    EXPECT_EQ(kAmigaFormat.mapSampleChar(doc, 0, char16_t(0xE4), inverse), 95);
    EXPECT_EQ(kAmigaFormat.mapSampleChar(doc, 0, u'\u0159', inverse), 95);
    EXPECT_EQ(kAmigaFormat.mapSampleChar(doc, 0, u'\n', inverse), 95);
    EXPECT_FALSE(kAmigaFormat.sampleLineApplies(doc, 0, 6));
    EXPECT_TRUE(kAmigaFormat.sampleLineApplies(doc, 0, 5));
}

TEST(AmigaModule, ProportionalMetricsAndGlyphTexts) {
    DiskFontSpec spec = SmallFont();
    spec.spacing = std::vector<int16_t>{2, 4, 3};
    spec.kerning = std::vector<int16_t>{-5, 1, 0};
    RetroDocument doc = Load(spec.Build());
    // Layout uses spacing plus kerning but does not move backwards, while the description prints
    // the two stored numbers separately. For A that means an advance of 0 in layout and of 2 in
    // the text, next to kern -5.
    EXPECT_EQ(kAmigaFormat.glyphAdvance(doc, 0, 0), 0);  // 2 + -5 stays at 0
    EXPECT_EQ(kAmigaFormat.glyphAdvance(doc, 0, 1), 5);
    EXPECT_EQ(kAmigaFormat.glyphWidth(doc, 0, 1), 2);
    EXPECT_EQ(kAmigaFormat.glyphOffset(doc, 0, 0), -5);
    EXPECT_EQ(kAmigaFormat.describeGlyph(doc, 0, 0),
              u"char $41 (65) 'A'  \u2022  width 3  \u2022  advance 2  \u2022  kern -5");
    EXPECT_EQ(kAmigaFormat.describeGlyph(doc, 0, 2),
              u"default glyph  \u2022  width 1  \u2022  advance 3  \u2022  kern 0");
}

TEST(AmigaModule, ColumnsFollowTheCellWidth) {
    struct Case {
        uint16_t width;
        // The expected columns agree with 512 divided by the cell width, rounded down and kept
        // between 8 and 32: 20 gives 25, 100 would give 5 and is raised to 8, and 8 would give 64
        // and is lowered to 32.
        int32_t columns;
    } cases[] = {{100, 8}, {20, 25}, {8, 32}, {1, 32}, {64, 8}};
    for (const Case& c : cases) {
        DiskFontSpec spec = SmallFont();
        spec.xSize = c.width;
        // Rows are padded to whole 16-bit words: 20 pixels need 2 words, so 4 bytes. The first
        // glyph spans the full width and thereby sets the cell width.
        spec.modulo = uint16_t((c.width + 15) / 16 * 2);
        spec.charData.assign(size_t(spec.ySize) * spec.modulo, 0);
        spec.locations = {{0, c.width}, {0, 1}, {0, 1}};
        RetroDocument doc = Load(spec.Build());
        EXPECT_EQ(doc.sets[0].columns, c.columns) << c.width;
    }
}

// An outline-like document built by hand, as the typeface engine fills it.
RetroDocument CharacterMappedDocument(int sizes) {
    auto data = std::make_shared<AmigaData>();
    for (int s = 0; s < sizes; ++s) {
        AmigaFontSize size;
        size.cellWidth = 2;
        size.cellHeight = 2;
        size.ySize = 12 + s;
        size.glyphs.resize(3);
        // The first two glyphs share the four pixels stored below, since both start at 0. The last
        // one is blank, has the id -1 and serves as the default.
        size.glyphs[0] = {0, 2, 7, 0, 0x1F, false};
        size.glyphs[1] = {0, 2, 6, -8, 0x2A, true};
        size.glyphs[2] = {0, 0, 0, 0, -1, false};
        // One code fewer than there are glyphs: position in this list is the glyph index, and the
        // default glyph has no code.
        size.codes = {0xE4, 0x159};
        data->sizes.push_back(size);
    }
    data->pixels.assign(4, 1);
    RetroDocument doc;
    doc.format = &kAmigaFormat;
    doc.variant = kAmigaTypefaceFile;
    // Each set starts where the one before it ended, three glyphs further on.
    for (int s = 0; s < sizes; ++s) doc.sets.push_back({3 * s, 3, 2, 32, u""});
    doc.privateData = data;
    return doc;
}

TEST(AmigaModule, CharacterMappedSizes) {
    RetroDocument one = CharacterMappedDocument(1);
    EXPECT_EQ(kAmigaFormat.describeGlyph(one, 0, 0), u"U+00E4 '\u00E4'  \u2022  id $1F  \u2022  advance 7 px");
    // Advance 6 and kerning -8 are shown as their sum, -2. Unlike the layout advance of a bitmap
    // font, this text is not held at 0.
    EXPECT_EQ(kAmigaFormat.describeGlyph(one, 0, 1),
              u"U+0159 '\u0159'  \u2022  id $2A (+accent)  \u2022  advance -2 px");
    EXPECT_EQ(kAmigaFormat.describeGlyph(one, 0, 2), u"default glyph (blank)");
    RetroDocument two = CharacterMappedDocument(2);
    // The height is added only when the document has several sizes; the second one is 12 + 1 = 13
    // pixels high.
    EXPECT_EQ(kAmigaFormat.describeGlyph(two, 1, 0), u"U+00E4 '\u00E4'  \u2022  id $1F  \u2022  advance 7 px  \u2022  13 px");

    bool inverse = true;
    EXPECT_EQ(kAmigaFormat.mapSampleChar(one, 0, u'\u0159', inverse), 1);
    // A is not among the codes, so the result is 2, the default glyph behind the two mapped ones.
    EXPECT_EQ(kAmigaFormat.mapSampleChar(one, 0, u'A', inverse), 2);
    EXPECT_FALSE(inverse);
    // The same line that a bitmap font turns down applies here, because the glyphs are looked up
    // by full character codes.
    EXPECT_TRUE(kAmigaFormat.sampleLineApplies(one, 0, 6));
    EXPECT_EQ(kAmigaFormat.describeFormat(one), u"Amiga Intellifont typeface");
}

TEST(AmigaModule, DescriptorStrings) {
    EXPECT_EQ(kAmigaFormat.name, u"Amiga");
    // The lines are addressed by index, and index 6 is the one bitmap fonts leave out, so
    // reordering them would change which text that rule affects.
    EXPECT_EQ(kAmigaFormat.sampleLineCount, 7);
    EXPECT_EQ(kAmigaFormat.sampleLines[2], u"0123456789 !?.,:;'\"()[]{}<>@#$%&*+-/=\\^_|~");
    EXPECT_EQ(kAmigaFormat.sampleLines[5], u"ÄÖÜ äöü ß éèàçñ ©® £¥ ½°");
    EXPECT_EQ(kAmigaFormat.sampleLines[6], u"Příliš žluťoučký kůň úpěl ďábelské ódy.");
    EXPECT_EQ(kAmigaFormat.modeNames, nullptr);
}

}  // namespace
}  // namespace gw
