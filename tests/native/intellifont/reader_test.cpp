// The typeface reader: sizes, cells, glyph records, rows and limits.
#include <gtest/gtest.h>

#include <cmath>

#include "common/text.h"
#include "formats/intellifont/intellifont_reader.h"
#include "intellifont/support/sample_typefaces.h"

namespace gw {
namespace {

using test::BoxGlyph;
using test::GlyphSpec;
using test::PrimaryId;
using test::SampleGlyphs;

struct ExpectedCell {
    int32_t left, ascent, descent, width, height;
};

// The cell of a pixel size for a repertoire reaching `top` units above the
// baseline, `bottom` below, `left` left of the origin and `right` to the right.
ExpectedCell CellFor(int32_t pixels, float top, float bottom, float left, float right) {
    const float s = float(pixels) / 8782.0f;
    ExpectedCell c;
    c.left = int32_t(std::ceil(s * left));
    c.ascent = int32_t(std::ceil(s * top));
    c.descent = int32_t(std::ceil(s * bottom));
    c.width = std::max(int32_t(std::ceil(s * right)) + 2 + c.left, 4);
    c.height = c.ascent + 2 + c.descent;
    return c;
}

TEST(IntellifontReader, RendersTheRepertoireAtFiveSizes) {
    const std::map<uint32_t, GlyphSpec> glyphs = SampleGlyphs();
    const std::vector<uint8_t> bytes = test::BuildTypeface(glyphs);
    IntellifontEngine engine;
    ASSERT_TRUE(ParseTypeface(engine, bytes));
    const std::vector<uint32_t> codes = SupportedCodes(engine);

    AmigaData data;
    std::vector<InfoRow> rows{{u"Typeface file", u"x.type"}};
    ASSERT_TRUE(ReadIntellifontFile(bytes, data, rows));
    ASSERT_EQ(data.sizes.size(), 5u);

    size_t offset = 0;
    for (size_t i = 0; i < 5; ++i) {
        const int32_t p = kIntellifontPixelSizes[i];
        const AmigaFontSize& size = data.sizes[i];
        SCOPED_TRACE(p);
        // The accented capitals reach 7000 units, g goes 1800 below, nothing
        // left of the origin, and Eth advances 5000.
        const ExpectedCell cell = CellFor(p, 7000, 1800, 0, 5000);
        EXPECT_EQ(size.cellWidth, cell.width);
        EXPECT_EQ(size.cellHeight, cell.height);
        EXPECT_EQ(size.baseline, cell.ascent + 1);
        EXPECT_EQ(size.ySize, p);
        EXPECT_EQ(size.xSize, (p + 1) / 2);
        EXPECT_EQ(size.loChar, 0);
        EXPECT_EQ(size.hiChar, 0);
        EXPECT_EQ(size.style, 0);
        EXPECT_EQ(size.flags, 0x60);
        EXPECT_EQ(size.depth, 8);
        EXPECT_TRUE(size.isColour);
        EXPECT_TRUE(size.palette.empty());
        EXPECT_EQ(size.name, u"Intellifont outline");
        EXPECT_EQ(size.codes, codes);
        ASSERT_EQ(size.glyphs.size(), codes.size() + 1);

        const float s = float(p) / 8782.0f;
        const int32_t origin = cell.left + 1;
        for (size_t g = 0; g < size.glyphs.size(); ++g) {
            const AmigaGlyph& glyph = size.glyphs[g];
            EXPECT_EQ(glyph.pixelOffset, int32_t(offset));
            EXPECT_EQ(glyph.width, cell.width);
            EXPECT_EQ(glyph.kern, -origin);
            offset += size_t(cell.width) * cell.height;
            if (g == codes.size()) break;
            EXPECT_EQ(size.GlyphOfCode(codes[g]), int32_t(g));
            CharOutline outline;
            ASSERT_TRUE(BuildCharOutline(engine, codes[g], outline));
            EXPECT_EQ(glyph.space, int32_t(std::lround(outline.advance * s)) + origin);
            EXPECT_EQ(glyph.id, outline.components[0].id);
            EXPECT_EQ(glyph.accented, outline.composed);
        }
        const AmigaGlyph& fallback = size.glyphs.back();
        EXPECT_EQ(fallback.space, p / 4 + origin);
        EXPECT_EQ(fallback.id, -1);
        EXPECT_FALSE(fallback.accented);
    }
    EXPECT_EQ(data.pixels.size(), offset);

    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].label, u"Glyphs");
    EXPECT_EQ(rows[1].value, FormatWide("%d ids  (%d characters incl. composed accents)", int(glyphs.size()),
                                        int(codes.size())));
    EXPECT_EQ(rows[2].label, u"Rendering");
    EXPECT_EQ(rows[2].value,
              u"unhinted outlines, 8782 units per em; missing accented letters are composed from base + accent");
}

// Pixel (x, y) of glyph `code` in size `i`.
uint8_t PixelOf(const AmigaData& data, size_t i, uint32_t code, int x, int y) {
    const AmigaFontSize& size = data.sizes[i];
    const AmigaGlyph& g = size.glyphs.at(size_t(size.GlyphOfCode(code)));
    return data.pixels[size_t(g.pixelOffset) + size_t(y) * size.cellWidth + x];
}

TEST(IntellifontReader, DrawsEachGlyphAtThePenOrigin) {
    const std::vector<uint8_t> bytes = test::BuildTypeface(SampleGlyphs());
    AmigaData data;
    std::vector<InfoRow> rows;
    ASSERT_TRUE(ReadIntellifontFile(bytes, data, rows));
    // At 48 px: s = 48 / 8782; A spans x 400..4400, y 0..6000 units, that is
    // columns 1 + 2.19 .. 1 + 24.05 and rows baseline - 32.8 .. baseline.
    const size_t i = 4;
    const int baseline = data.sizes[i].baseline;
    EXPECT_EQ(PixelOf(data, i, 'A', 12, baseline - 10), 255);
    EXPECT_EQ(PixelOf(data, i, 'A', 2, baseline - 10), 0);
    EXPECT_EQ(PixelOf(data, i, 'A', 12, baseline), 0);
    EXPECT_EQ(PixelOf(data, i, 'A', 12, baseline - 1), 255);
    EXPECT_EQ(PixelOf(data, i, 'A', 26, baseline - 10), 0);
    // Partial coverage at the left edge: 0.81 of column 3.
    EXPECT_NEAR(PixelOf(data, i, 'A', 3, baseline - 10), 0.81 * 255, 2);
    // The space is an empty cell, and so is the default glyph.
    const AmigaFontSize& size = data.sizes[i];
    for (uint32_t code : {0x20u, 0xA0u}) {
        const AmigaGlyph& g = size.glyphs.at(size_t(size.GlyphOfCode(code)));
        for (int k = 0; k < size.cellWidth * size.cellHeight; ++k) ASSERT_EQ(data.pixels[g.pixelOffset + k], 0);
    }
    const AmigaGlyph& last = size.glyphs.back();
    EXPECT_EQ(size_t(last.pixelOffset) + size_t(size.cellWidth) * size.cellHeight, data.pixels.size());
    // é is composed: the accent sits over the e, lowered to 5200 units top.
    EXPECT_EQ(PixelOf(data, i, 0xE9, 12, baseline - int(5000 * 48 / 8782.0)), 255);
    EXPECT_EQ(PixelOf(data, i, 0xE9, 12, baseline - int(6000 * 48 / 8782.0)), 0);
}

TEST(IntellifontReader, CellsFollowOnlyTheLatinRepertoireWithinTheCaps) {
    std::map<uint32_t, GlyphSpec> glyphs = SampleGlyphs();
    // A capital reaching 10,500 units and 5,000 below the baseline: capped.
    glyphs['T'] = BoxGlyph(400, -5000, 4400, 10500, 4800);
    glyphs['T'].yOrigin = 5000;
    // A wide full block from U+2588 and a hanging minus from U+2212: they
    // shape no cell.
    glyphs[0x2588] = BoxGlyph(-2500, -4500, 12000, 10500, 12000);
    glyphs[0x2588].yOrigin = 4600;
    glyphs[0x2212] = BoxGlyph(-3000, 0, 100, 100, 100);
    // A left-hanging letter widens the cell on the left.
    glyphs['j'] = BoxGlyph(-900, -1800, 1000, test::kXHeight, 1200);
    AmigaData data;
    std::vector<InfoRow> rows;
    ASSERT_TRUE(ReadIntellifontFile(test::BuildTypeface(glyphs), data, rows));
    ASSERT_EQ(data.sizes.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const int32_t p = kIntellifontPixelSizes[i];
        const ExpectedCell cell = CellFor(p, 9221.1f, 3512.8f, 900, 5000);
        EXPECT_EQ(data.sizes[i].cellWidth, cell.width) << p;
        EXPECT_EQ(data.sizes[i].cellHeight, cell.height) << p;
        EXPECT_EQ(data.sizes[i].baseline, cell.ascent + 1) << p;
    }
    // At 12 px: A = ceil(9221.1 x 12 / 8782) = 13; the top row of the
    // cut T is covered, the block fills its cell to every edge.
    const AmigaFontSize& size = data.sizes[0];
    EXPECT_EQ(size.baseline, 14);
    EXPECT_EQ(PixelOf(data, 0, 'T', 5, 0), 255);
    EXPECT_EQ(PixelOf(data, 0, 0x2588, 0, 0), 255);
    EXPECT_EQ(PixelOf(data, 0, 0x2588, size.cellWidth - 1, size.cellHeight - 1), 255);
}

TEST(IntellifontReader, TopOf7000UnitsGivesBaselineRow11At12Pixels) {
    AmigaData data;
    std::vector<InfoRow> rows;
    ASSERT_TRUE(ReadIntellifontFile(test::BuildTypeface(SampleGlyphs()), data, rows));
    EXPECT_EQ(data.sizes[0].baseline, 11);
}

TEST(IntellifontReader, NeedsTwentyShowableCharacters) {
    for (int letters : {19, 20}) {
        std::map<uint32_t, GlyphSpec> glyphs;
        for (int i = 0; i < letters; ++i) glyphs['A' + i] = BoxGlyph(400, 0, 4400, 6000, 4800);
        AmigaData data;
        data.pixels.assign(5, 9);
        std::vector<InfoRow> rows;
        EXPECT_EQ(ReadIntellifontFile(test::BuildTypeface(glyphs), data, rows), letters == 20) << letters;
        if (letters == 19) {
            EXPECT_TRUE(data.sizes.empty());
            EXPECT_EQ(data.pixels, std::vector<uint8_t>(5, 9));
            EXPECT_TRUE(rows.empty());
        }
    }
}

TEST(IntellifontReader, RefusesWhatIsNotATypeface) {
    AmigaData data;
    std::vector<InfoRow> rows;
    EXPECT_FALSE(ReadIntellifontFile({}, data, rows));
    std::vector<uint8_t> bytes = test::BuildTypeface(SampleGlyphs());
    bytes[1] = 0x45;
    EXPECT_FALSE(ReadIntellifontFile(bytes, data, rows));
    EXPECT_TRUE(data.sizes.empty());
    EXPECT_TRUE(rows.empty());
}

TEST(IntellifontReader, SizesStopAtThePixelStoreLimit) {
    const std::vector<uint8_t> bytes = test::BuildTypeface(SampleGlyphs());
    AmigaData reference;
    std::vector<InfoRow> rows;
    ASSERT_TRUE(ReadIntellifontFile(bytes, reference, rows));
    std::vector<size_t> sizeBytes;
    for (const AmigaFontSize& s : reference.sizes) sizeBytes.push_back(size_t(s.cellWidth) * s.cellHeight * s.glyphs.size());
    const size_t firstFour = sizeBytes[0] + sizeBytes[1] + sizeBytes[2] + sizeBytes[3];

    struct Case {
        const char* name;
        size_t prefill;
        size_t sizes;
    };
    const std::vector<Case> cases = {
        {"all five just fit", kAmigaPixelLimit - firstFour - sizeBytes[4], 5},
        {"48 px one byte over", kAmigaPixelLimit - firstFour - sizeBytes[4] + 1, 4},
        {"only 12 px", kAmigaPixelLimit - sizeBytes[0] - sizeBytes[1] + 1, 1},
        {"none", kAmigaPixelLimit - sizeBytes[0] + 1, 0},
    };
    for (const Case& c : cases) {
        AmigaData data;
        data.sizes.resize(1);  // a size already there stays first
        data.pixels.assign(c.prefill, 1);
        std::vector<InfoRow> rows;
        EXPECT_EQ(ReadIntellifontFile(bytes, data, rows), c.sizes > 0) << c.name;
        EXPECT_EQ(data.sizes.size(), 1 + c.sizes) << c.name;
        EXPECT_LE(data.pixels.size(), kAmigaPixelLimit) << c.name;
        EXPECT_EQ(rows.size(), c.sizes > 0 ? 2u : 0u) << c.name;
        if (c.sizes == 0) {
            EXPECT_EQ(data.pixels.size(), c.prefill) << c.name;
        }
        for (size_t k = 0; k < c.sizes; ++k) {
            EXPECT_EQ(data.sizes[1 + k].ySize, kIntellifontPixelSizes[k]) << c.name;
            EXPECT_EQ(data.sizes[1 + k].glyphs[0].pixelOffset, int32_t(c.prefill + (k ? sizeBytes[0] : 0) +
                                                                        (k > 1 ? sizeBytes[1] : 0) +
                                                                        (k > 2 ? sizeBytes[2] : 0) +
                                                                        (k > 3 ? sizeBytes[3] : 0)))
                << c.name;
        }
    }
}

TEST(IntellifontReader, SizesStopAtTheRasterisingBudget) {
    // Capitals of 9,000 curved points zigzagging over the whole cell: every
    // edge crosses most rows. The accented capitals draw them again.
    auto jagged = [](int points) {
        test::SpecContour zigzag;
        for (int k = 0; k < points; ++k) {
            test::SpecPoint p{-3000 + (k * 15000) / points, k % 2 ? 10000 : -2000};
            zigzag.push_back(p);
        }
        for (size_t k = 0; k < zigzag.size(); ++k) {
            const test::SpecPoint& q = zigzag[(k + 1) % zigzag.size()];
            zigzag[k].curve = true;
            zigzag[k].cx = (zigzag[k].x + q.x) / 2.0 + 100;
            zigzag[k].cy = (zigzag[k].y + q.y) / 2.0;
        }
        GlyphSpec g;
        g.contours.push_back(zigzag);
        g.advance = 5000;
        return g;
    };
    for (int points : {100, 9000}) {
        std::map<uint32_t, GlyphSpec> glyphs = SampleGlyphs();
        for (uint32_t c = 'A'; c <= 'Z'; ++c) glyphs[c] = jagged(points);
        AmigaData data;
        std::vector<InfoRow> rows;
        ASSERT_TRUE(ReadIntellifontFile(test::BuildTypeface(glyphs), data, rows)) << points;
        if (points == 100) {
            EXPECT_EQ(data.sizes.size(), 5u);
        } else {
            EXPECT_GE(data.sizes.size(), 1u);
            EXPECT_LT(data.sizes.size(), 5u);
        }
        EXPECT_EQ(rows.size(), 2u);
    }
}

TEST(IntellifontReader, LeavesOutCellsWiderThan1024Pixels) {
    // Box words at their extremes: a base whose box reaches 65,535 units
    // right of its origin, an apostrophe whose box starts 65,535 units left
    // of its own, and a letter hanging 65,535 units left. The caron letters
    // built from them make cells of over 1024 pixels at 48 px only.
    std::map<uint32_t, GlyphSpec> glyphs;
    for (uint32_t c = 'A'; c <= 'Z'; ++c) glyphs[c] = BoxGlyph(400, 0, 4400, 6000, 4800);
    auto outlineless = [](int xOrigin, std::array<int, 4> box) {
        GlyphSpec g;
        g.xOrigin = xOrigin;
        g.box = box;
        g.contourCount = 0;
        g.padding = 4;  // room for a contour header: the box counts
        return g;
    };
    glyphs['l'] = outlineless(0, {0, 0, 65535, 6400});
    glyphs[0x27] = outlineless(65535, {-65535, 4600, 0, 6500});
    glyphs['j'] = outlineless(65535, {-65535, 0, 0, 4200});
    AmigaData data;
    std::vector<InfoRow> rows;
    ASSERT_TRUE(ReadIntellifontFile(test::BuildTypeface(glyphs), data, rows));
    ASSERT_EQ(data.sizes.size(), 4u);
    EXPECT_LT(data.pixels.size(), kAmigaPixelLimit / 2);  // not the store limit
    for (const AmigaFontSize& s : data.sizes) EXPECT_LE(s.cellWidth, 1024);
    EXPECT_GT(data.sizes[3].cellWidth, 700);
}

}  // namespace
}  // namespace gw
