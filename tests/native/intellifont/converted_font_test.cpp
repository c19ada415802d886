// A whole typeface converted from DejaVu Sans: the full repertoire at the
// five sizes, held against FreeType's grey rendering of the same outlines,
// and written as PNG sheets (build dir, intellifont-sheets/) to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "formats/intellifont/intellifont_reader.h"
#include "intellifont/support/outline_font.h"
#include "intellifont/support/png_sheet.h"
#include "intellifont/support/reference_rasteriser.h"
#include "support/missing_input.h"

namespace gw {
namespace {

using test::ConvertedTypeface;
using test::ConvertOptions;
using test::FreeTypeLibrary;

// Draws `text` with the size's advances, as the viewer's sample lines do:
// the cell at pen + kern, then the pen moves by space + kern.
int DrawText(test::GreyImage& image, const AmigaData& data, const AmigaFontSize& size, const std::u16string& text,
             int x, int y) {
    for (char16_t ch : text) {
        const int32_t glyph = size.GlyphOfCode(ch);
        // A code without a glyph is drawn with the last glyph of the size, so missing letters show
        // up on the sheet.
        const AmigaGlyph& g = size.glyphs[glyph < 0 ? size.glyphs.size() - 1 : size_t(glyph)];
        // All cells share one pixel array; pixelOffset is where this glyph's cellWidth by
        // cellHeight bytes begin.
        image.Blit(x + g.kern, y, data.pixels.data() + g.pixelOffset, size.cellWidth, size.cellHeight);
        // Clamped so that the pen never moves left. With space 10 and kern -2 the cell is drawn
        // two pixels left of the pen and the pen moves on by 8.
        x += std::max(0, g.space + g.kern);
    }
    return x;
}

// Writes two images: the sample lines above a grid of all glyph cells, and an enlarged picture of
// the two accented lines.
void WriteSheet(const std::string& path, const AmigaData& data, const AmigaFontSize& size) {
    const std::vector<std::u16string> samples = {
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789",
        u"The quick brown fox jumps over the lazy dog. @#$%&*",
        u"é ľ ç ą í Đ  ÀÉÎÕÜ àéîõü ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż",
        u"Příliš žluťoučký kůň úpěl ďábelské ódy. Ľudovít Ťažký",
        u"ĞğŞşİı Őő Űű Ůů Ĳĳ ŀ Ŧ ẞ ÆæØøÞþß ©®™ ½¼ ∑∫√∞ αβγδ",
    };
    const int columns = 32;
    // One extra pixel in each direction separates neighbouring cells.
    const int pitchX = size.cellWidth + 1, pitchY = size.cellHeight + 1;
    // Rounds up, so 33 glyphs take two rows.
    const int rows = int((size.glyphs.size() + columns - 1) / columns);
    const int lineHeight = size.cellHeight + 4;
    // The wider of the grid with a margin of 4 on both sides and 40 times the size, which gives
    // the sample lines room when the cells are narrow.
    const int width = std::max(columns * pitchX + 8, size.ySize * 40);
    const int height = int(samples.size()) * lineHeight + 8 + rows * pitchY + 8;
    test::GreyImage image(width, height);
    int y = 4;
    for (const std::u16string& s : samples) {
        DrawText(image, data, size, s, 4, y);
        y += lineHeight;
    }
    y += 4;
    for (size_t g = 0; g < size.glyphs.size(); ++g) {
        const int cx = 4 + int(g % columns) * pitchX, cy = y + int(g / columns) * pitchY;
        // The baseline goes in before the cell, so the glyph is put on top of the line.
        for (int k = 0; k < size.cellWidth; ++k) image.Set(cx + k, cy + size.baseline, 230);  // baseline
        image.Blit(cx, cy, data.pixels.data() + size.glyphs[g].pixelOffset, size.cellWidth, size.cellHeight);
    }
    // Sizes up to 18 are enlarged three times, up to 24 twice, and larger ones stay as they are.
    const int zoom = size.ySize <= 18 ? 3 : size.ySize <= 24 ? 2 : 1;
    EXPECT_TRUE(test::WritePng(path + ".png", zoom > 1 ? image.Zoomed(zoom) : image)) << path;

    // The accented lines alone, big enough to judge every pixel.
    test::GreyImage detail(size.ySize * 30, 2 * lineHeight + 8);
    // Indices 2 and 3 are the accented lines in samples; changing the order of that list changes
    // what this picture shows.
    DrawText(detail, data, size, samples[2], 4, 4);
    DrawText(detail, data, size, samples[3], 4, 4 + lineHeight);
    // Integer division: size 18 gives a zoom of 2, and a size above 48 would give 0, which the
    // maximum lifts to 1.
    EXPECT_TRUE(test::WritePng(path + "-accents.png", detail.Zoomed(std::max(1, 48 / size.ySize)))) << path;
}

// Holds what both tests need: the path of the source font and a FreeType library that stays open
// through conversion and comparison.
class ConvertedFont : public ::testing::Test {
protected:
    void SetUp() override {
        font_ = test::FindDejaVuSans();
        if (!font_) GW_MISSING_INPUT() << "DejaVuSans.ttf not found (set GW_DEJAVU_SANS)";
        ASSERT_NE(freetype_.get(), nullptr);
    }
    // Requires that SetUp has found the font. A fatal assertion cannot be used in a function that
    // returns a value, so a failure is recorded and an empty typeface returned; callers must test
    // bytes for emptiness before going on.
    ConvertedTypeface Convert(const ConvertOptions& options) {
        auto converted = test::ConvertOutlineFont(freetype_.get(), *font_, options);
        if (!converted) ADD_FAILURE() << "cannot convert " << *font_;
        return converted ? *converted : ConvertedTypeface{};
    }
    std::optional<std::string> font_;
    FreeTypeLibrary freetype_;
};

// The differences are in grey levels from 0 to 255. Blank pixels agree easily and pull the overall
// mean down, so the mean over inked pixels is kept beside it, and the worst glyph shows an error
// that averaging over the repertoire would hide.
struct Comparison {
    double meanDifference = 0;     // over every pixel of every cell
    double meanOverInk = 0;        // over the pixels that either rendering inks
    double worstGlyphMean = 0;     // the glyph whose pixels differ most on average
    uint32_t worstCode = 0;
    size_t pixels = 0;
    size_t cellsUnlikePlain = 0;   // cells whose bytes differ from the plain rasteriser's
};

// Every cell of every size against FreeType drawing the same outlines at
// the same place.
Comparison CompareWithFreeType(FT_Library library, const std::vector<uint8_t>& bytes, const AmigaData& data) {
    // The bytes are parsed again here to get the outlines, while data holds the pixels already
    // made from them; both must come from the same typeface.
    IntellifontEngine engine;
    EXPECT_TRUE(ParseTypeface(engine, bytes));
    Comparison result;
    double total = 0;
    size_t inked = 0;
    std::vector<uint8_t> reference;
    for (const AmigaFontSize& size : data.sizes) {
        // Pixels per font unit at this size.
        const float s = float(size.ySize) / kIntellifontUnitsPerEm;
        // codes and glyphs run in parallel, so index i gives both the outline to draw and the cell
        // to hold it against.
        for (size_t i = 0; i < size.codes.size(); ++i) {
            CharOutline outline;
            EXPECT_TRUE(BuildCharOutline(engine, size.codes[i], outline));
            const AmigaGlyph& glyph = size.glyphs[i];
            // kern is where the cell starts relative to the pen, so the glyph's origin lies at
            // -kern inside the cell: a kern of -2 puts it at x = 2. Without this the two
            // renderings would be shifted against each other.
            EXPECT_TRUE(test::RenderWithFreeType(library, engine, outline, s, float(-glyph.kern),
                                                 float(size.baseline), size.cellWidth, size.cellHeight, reference));
            // The same outline, scale and origin as above, so any byte that differs comes from the
            // rasterising and not from the placement.
            const std::vector<uint8_t> plain = test::PlainRasterise(engine, outline, s, float(-glyph.kern),
                                                                    float(size.baseline), size.cellWidth,
                                                                    size.cellHeight);
            if (!std::equal(plain.begin(), plain.end(), data.pixels.begin() + glyph.pixelOffset)) {
                ++result.cellsUnlikePlain;
            }
            double glyphTotal = 0;
            for (size_t k = 0; k < reference.size(); ++k) {
                // Taken as int so that the difference below can be negative before its absolute
                // value is formed.
                const int ours = data.pixels[glyph.pixelOffset + k];
                glyphTotal += std::abs(ours - int(reference[k]));
                // Ink in either rendering counts, so a shape that only one of them draws is part
                // of the mean too.
                if (ours != 0 || reference[k] != 0) ++inked;
            }
            total += glyphTotal;
            result.pixels += reference.size();
            // Averaged over the whole cell, blank pixels included.
            const double glyphMean = glyphTotal / double(reference.size());
            if (glyphMean > result.worstGlyphMean) {
                result.worstGlyphMean = glyphMean;
                result.worstCode = size.codes[i];
            }
        }
    }
    // The lower bound of 1 avoids a division by zero when there was nothing to compare.
    result.meanDifference = total / double(std::max<size_t>(1, result.pixels));
    result.meanOverInk = total / double(std::max<size_t>(1, inked));
    return result;
}

std::string SheetDir() {
    const std::string dir = std::string(GW_BUILD_DIR) + "/intellifont-sheets";
    // Succeeds when the directory is already there, so both tests can call this.
    std::filesystem::create_directories(dir);
    return dir;
}

TEST_F(ConvertedFont, FullRepertoireMatchesFreeType) {
    const ConvertedTypeface converted = Convert({});
    ASSERT_FALSE(converted.bytes.empty());
    // DejaVu's big curves do not fit the 8-bit deltas as they are.
    EXPECT_GT(converted.splitCurves, 0);
    EXPECT_GT(converted.written.size(), 400u);

    AmigaData data;
    std::vector<InfoRow> rows;
    ASSERT_TRUE(ReadIntellifontFile(converted.bytes, data, rows));
    ASSERT_EQ(data.sizes.size(), 5u);
    // The repertoire is checked in the first size only; the comparison below goes through every
    // size.
    const AmigaFontSize& size = data.sizes[0];
    // Every written code is shown, and every composable letter on top.
    for (const auto& [code, id] : converted.written) {
        EXPECT_GE(size.GlyphOfCode(code), 0) << std::hex << code;
    }
    for (uint32_t code : {0x0105u, 0x013Eu, 0x0110u, 0x0165u, 0x0151u}) {
        ASSERT_GE(size.GlyphOfCode(code), 0) << std::hex << code;
        // The accented flag marks characters put together from a base and the composition table,
        // including the D stroke, which has no accent of its own.
        EXPECT_TRUE(size.glyphs.at(size_t(size.GlyphOfCode(code))).accented) << std::hex << code;
    }
    // The é was written with its own outline, so it is drawn directly and not composed.
    EXPECT_FALSE(size.glyphs.at(size_t(size.GlyphOfCode(0xE9))).accented);

    const Comparison cmp = CompareWithFreeType(freetype_.get(), converted.bytes, data);
    std::printf("[ converted ] %zu codes, %d curves split; mean |difference| to FreeType per pixel (of 255): "
                "%.3f over %zu pixels, %.3f over inked pixels; worst glyph U+%04X %.3f\n",
                size.codes.size(), converted.splitCurves, cmp.meanDifference, cmp.pixels, cmp.meanOverInk,
                cmp.worstCode, cmp.worstGlyphMean);
    // FreeType's rounding may differ a little, so these are limits on averages, while the plain
    // rasteriser must be matched byte for byte. Being non-fatal, they let the sheets be written
    // even when a limit is passed, which is when they are most useful.
    EXPECT_LT(cmp.meanDifference, 0.4);
    EXPECT_LT(cmp.meanOverInk, 1.5);
    EXPECT_LT(cmp.worstGlyphMean, 3.0);
    // The optimised rasteriser gives exactly the bytes of the plain one.
    EXPECT_EQ(cmp.cellsUnlikePlain, 0u);

    const std::string dir = SheetDir();
    for (const AmigaFontSize& s : data.sizes) WriteSheet(dir + "/full-" + std::to_string(s.ySize), data, s);
}

TEST_F(ConvertedFont, ComposedAccentsMatchFreeType) {
    // Without DejaVu's own accented letters, every one of them is composed.
    ConvertOptions options;
    // Forces é, ç, í and Å through composition, which the full repertoire draws from outlines of
    // their own when they are present.
    options.includePrecomposed = false;
    const ConvertedTypeface converted = Convert(options);
    ASSERT_FALSE(converted.bytes.empty());
    AmigaData data;
    std::vector<InfoRow> rows;
    ASSERT_TRUE(ReadIntellifontFile(converted.bytes, data, rows));
    ASSERT_EQ(data.sizes.size(), 5u);

    // Checked in all sizes, with cases for a centred accent, an apostrophe used as caron, marks
    // below the letter, the dotless i and the reused Eth.
    for (const AmigaFontSize& size : data.sizes) {
        for (uint32_t code : {0x00E9u, 0x013Eu, 0x00E7u, 0x0105u, 0x00EDu, 0x0110u, 0x00C5u}) {
            ASSERT_GE(size.GlyphOfCode(code), 0) << std::hex << code;
            EXPECT_TRUE(size.glyphs.at(size_t(size.GlyphOfCode(code))).accented) << std::hex << code;
        }
    }

    // The reference is drawn from the composed outline, so this tests how base and accent are
    // rasterised together; whether the accent sits in the right place is not measured here and can
    // be judged on the sheets.
    const Comparison cmp = CompareWithFreeType(freetype_.get(), converted.bytes, data);
    std::printf("[ composed  ] mean |difference| to FreeType per pixel (of 255): %.3f, %.3f over inked pixels; "
                "worst glyph U+%04X %.3f\n",
                cmp.meanDifference, cmp.meanOverInk, cmp.worstCode, cmp.worstGlyphMean);
    EXPECT_LT(cmp.meanDifference, 0.4);
    EXPECT_LT(cmp.meanOverInk, 1.5);
    EXPECT_LT(cmp.worstGlyphMean, 3.0);
    EXPECT_EQ(cmp.cellsUnlikePlain, 0u);

    const std::string dir = SheetDir();
    for (const AmigaFontSize& s : data.sizes) {
        // The prefix keeps these sheets from overwriting those of the full repertoire in the same
        // directory.
        WriteSheet(dir + "/composed-" + std::to_string(s.ySize), data, s);
    }

}

}  // namespace
}  // namespace gw
