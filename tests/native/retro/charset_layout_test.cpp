// The charset page's arithmetic: fit search, gaps, headings, set positions,
// hit testing, hover frames, zoom and scroll steps, header texts and the
// settings' INI rules, on documents the real modules load.
#include <gtest/gtest.h>

#include "common/text.h"
#include "formats/amiga/amiga_module.h"
#include "formats/atari/atari_module.h"
#include "retro/charset_layout.h"
#include "retro/document_loading.h"
#include "retro/header_text.h"
#include "retro/retro_builders.h"
#include "retro/retro_settings.h"

namespace gw {
namespace {

// The data begins 00 07, so it does not open with the FF FF marker of a DOS binary and loads as a
// raw dump of bytes / 8 characters.
RetroDocument AtariRaw(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = uint8_t(i * 7);
    RetroDocument doc;
    EXPECT_TRUE(LoadRetroDocumentFromBytes(data, u"C:\\x\\FONT.FNT", doc));
    EXPECT_EQ(doc.format, &kAtariFormat);
    return doc;
}

// The sample box is 328 pixels wide per zoom step, so 984 pixels just hold zoom 3 and 983 fall
// back to 2. The search stays within 1 to 12 even for a width of 0 or 100000.
TEST(CharsetLayout, AtariFitSearchNeedsAndChoices) {
    const RetroDocument doc = AtariRaw(1024);
    // Grid on: the sample box (40 cells of 8 px + 8) decides.
    EXPECT_EQ(SampleWidth(doc, 0, 2), 656);
    EXPECT_EQ(SampleWidth(doc, 0, 3), 984);
    EXPECT_EQ(SampleWidth(doc, 0, 4), 1312);
    // 32 columns of 24 + 1 pixels and one closing gap line make 801, which is less than the sample
    // box at the same zoom.
    EXPECT_EQ(GridWidth(doc.sets[0], 3, 1), 801);
    struct Case {
        int64_t available;
        bool grid;
        int32_t zoom;
    } cases[] = {{1000, true, 3}, {984, true, 3}, {983, true, 2}, {656, true, 2}, {655, true, 1},
                 {1312, true, 4}, {100000, true, 12}, {0, true, 1},   {983, false, 2}};
    // In the last case the grid is off and the cells would need just 32 x 24 = 768 pixels at zoom
    // 3, yet the answer is 2: the sample box limits the page there too.
    for (const Case& c : cases) EXPECT_EQ(FitZoom(doc, c.grid, c.available), c.zoom) << c.available;
    // A zoom of 0 asks for fitting, and the layout reports the zoom it found.
    EXPECT_EQ(LayOutPage(doc, 0, 0, true, 1000, 20).zoom, 3);
    EXPECT_EQ(LayOutPage(doc, 0, 7, true, 1000, 20).zoom, 7);  // a fixed zoom ignores the width
}

// The gap doubles from zoom 4 on and vanishes when the grid is off, whatever the zoom.
TEST(CharsetLayout, GapFollowsGridAndZoom) {
    EXPECT_EQ(GridGap(true, 3), 1);
    EXPECT_EQ(GridGap(true, 4), 2);
    EXPECT_EQ(GridGap(true, 12), 2);
    EXPECT_EQ(GridGap(false, 3), 0);
    EXPECT_EQ(GridGap(false, 12), 0);
}

TEST(CharsetLayout, HeadingsAndPositionsOfTwoAtariSets) {
    const RetroDocument doc = AtariRaw(2048);
    ASSERT_EQ(doc.sets.size(), 2u);
    EXPECT_EQ(SetHeading(doc, 0), u"Set 1  (chars 0\u2013127)");
    EXPECT_EQ(SetHeading(doc, 1), u"Set 2  (chars 128\u2013255)");
    // The last two arguments are the available width and the height of a text line, which returns
    // below as the 20 in the heading's height.
    const PageLayout page = LayOutPage(doc, 0, 2, true, 1000, 20);
    ASSERT_EQ(page.sets.size(), 2u);
    const SetLayout& a = page.sets[0];
    EXPECT_EQ(a.labelY, 10);
    EXPECT_EQ(a.gridX, 10);
    // Top margin, heading line and 4 pixels of space: 34.
    EXPECT_EQ(a.gridY, 10 + 20 + 4);
    EXPECT_EQ(a.rows, 4);
    EXPECT_EQ(a.columns, 32);
    // Grid: gap + 3 x zoom + rows x (gap + zoom x 8).
    const int32_t afterGrid = a.gridY + 1 + 6 + 4 * 17;
    // With zoom 2 a row is 1 + 16 = 17 pixels high, so the grid ends at 34 + 1 + 6 + 68 = 109 and
    // the samples start at 115.
    EXPECT_EQ(a.sampleY, afterGrid + 6);
    EXPECT_EQ(a.sampleWidth, 656);
    EXPECT_EQ(a.sampleHeight, 2 * (8 * 9 + 8));
    // 109 + 160 + 12 + 18 = 299 is where the second heading goes.
    const int32_t afterSet = afterGrid + a.sampleHeight + 12 + 18;
    EXPECT_EQ(page.sets[1].labelY, afterSet);
    // The second set repeats the first one's heights: 299 + 24 + 75 + 160 + 30 = 588.
    EXPECT_EQ(page.contentHeight, afterSet + 24 + (afterGrid - a.gridY) + a.sampleHeight + 30);
    EXPECT_EQ(page.contentWidth, 656 + 20);

    // One unlabelled set has no heading.
    const PageLayout single = LayOutPage(AtariRaw(1024), 0, 2, true, 1000, 20);
    // -1 marks a missing heading, and the grid moves up from 34 to 10.
    EXPECT_EQ(single.sets[0].labelY, -1);
    EXPECT_EQ(single.sets[0].gridY, 10);
}

// Points are given in window coordinates, so the header's height and the scroll position both take
// part in finding the cell. Gap lines, empty cells and the header all give -1.
TEST(CharsetLayout, HitTestCases) {
    const RetroDocument doc = AtariRaw(1000);  // 125 characters: the last row has 29
    const int32_t header = 40;
    const PageLayout page = LayOutPage(doc, 0, 3, true, 2000, 20);  // zoom 3, gap 1, pitch 25
    const SetLayout& l = page.sets[0];
    auto hit = [&](int32_t x, int32_t y, int32_t sx = 0, int32_t sy = 0) {
        return HitTestGlyph(doc, 0, page, header, sx, sy, x, y);
    };
    // The added 1 steps over the grid's first gap line, to the top left pixel of glyph 0.
    const int32_t cellX = l.gridX + 1, cellY = header + l.gridY + 1;
    struct Case {
        const char* what;
        int32_t x, y, expected;
    } cases[] = {
        {"first cell", cellX, cellY, 0},
        {"first cell's far corner", cellX + 23, cellY + 23, 0},
        {"second column", cellX + 25, cellY, 1},
        {"second row", cellX, cellY + 25, 32},
        {"last glyph", cellX + 28 * 25, cellY + 3 * 25, 124},
        {"empty cell after the last glyph", cellX + 29 * 25, cellY + 3 * 25, -1},
        {"left gap line", cellX - 1, cellY + 5, -1},
        {"top gap line", cellX + 5, cellY - 1, -1},
        {"header", cellX, header - 1, -1},
        {"right of the grid", cellX + 32 * 25, cellY, -1},
        {"below the grid", cellX, cellY + 4 * 25, -1},
    };
    // A cell covers offsets 0-23 and offset 24 is the gap. The last glyph sits in row 3, column
    // 28: 3 x 32 + 28 = 124, and the column after it would be 125, one past the end.
    for (const Case& c : cases) EXPECT_EQ(hit(c.x, c.y), c.expected) << c.what;
    // Scrolling moves the page under the point.
    EXPECT_EQ(hit(cellX, cellY, 25, 25), 33);
    // No layout yet: no hit.
    EXPECT_EQ(HitTestGlyph(doc, 0, PageLayout{}, header, 0, 0, cellX, cellY), -1);
}

TEST(CharsetLayout, HoverFrameZoomAndScrollSteps) {
    // Indexed by zoom; entry 0 is there to make the index match and is not tested. The others
    // equal zoom / 3 rounded down, but at least 1.
    const int32_t widths[] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4};
    for (int32_t zoom = 1; zoom <= 12; ++zoom) EXPECT_EQ(HoverFrameWidth(zoom), widths[zoom]) << zoom;
    // Arguments are the stored setting, the zoom on screen and the step. The screen's zoom counts
    // when the setting is 0; otherwise the setting does, and the result is held within 1 to 12, so
    // stepping down cannot slip back into fit mode.
    EXPECT_EQ(SteppedZoom(0, 5, +1), 6);  // fitting at 5: + leaves fit mode at 6
    EXPECT_EQ(SteppedZoom(0, 5, -1), 4);
    EXPECT_EQ(SteppedZoom(12, 3, +1), 12);
    EXPECT_EQ(SteppedZoom(1, 3, -1), 1);
    EXPECT_EQ(SteppedZoom(2, 3, -1), 1);
    // One line is a grid row, gap + 8 x zoom: 2 + 96 = 98.
    EXPECT_EQ(ScrollLineStep(0, 1), 8);
    EXPECT_EQ(ScrollLineStep(2, 12), 98);
    // A full wheel notch of 120 moves three rows of 1 + 16 pixels.
    EXPECT_EQ(WheelScrollPixels(120, 1, 2), 51);
    EXPECT_EQ(WheelScrollPixels(-120, 1, 2), -51);
    EXPECT_EQ(WheelScrollPixels(50, 1, 2), 21);    // 50 x 17 x 3 / 120 = 21.25
    EXPECT_EQ(WheelScrollPixels(-50, 1, 2), -21);  // truncated toward zero
    // The furthest position is content minus view, 300 - 100 = 200, or 0 when the content is
    // shorter than the view.
    EXPECT_EQ(ClampScroll(500, 300, 100), 200);
    EXPECT_EQ(ClampScroll(-5, 300, 100), 0);
    EXPECT_EQ(ClampScroll(50, 80, 100), 0);
}

TEST(CharsetLayout, InfoRowsPushTheSetsDownAndWidenThePage) {
    // Three glyphs keep the grid narrow, so the page width checked below comes from the info rows.
    test::DiskFontSpec spec;
    spec.Pack({test::GlyphArt{{"#.......", "........", "........", "........", "........", "........", "........",
                               "........"}},
               test::GlyphArt{{"........", "........", "........", "........", "........", "........", "........",
                               "#......."}},
               test::GlyphArt{{}}});
    RetroDocument doc;
    ASSERT_TRUE(LoadRetroDocumentFromBytes(spec.Build(), u"C:\\fonts\\test\\8", doc));
    // Without info rows the position below could not show that they push the sets down.
    ASSERT_FALSE(doc.infoRows.empty());
    const PageLayout page = LayOutPage(doc, 0, 1, true, 1000, 20);
    EXPECT_EQ(page.sets[0].gridY, int32_t(doc.infoRows.size()) * 20 + 18);
    EXPECT_EQ(page.contentWidth, 480 + 20);
    EXPECT_EQ(page.sets[0].sampleWidth, 0);  // three glyphs: too few for samples
}

TEST(HeaderText, StatusLineAndSecondLine) {
    const RetroDocument doc = AtariRaw(2048);
    // The last arguments are the mode, the zoom setting and the zoom shown. A setting of 0 adds
    // "fit" to the text.
    EXPECT_EQ(StatusLine(doc, u"FONT.FNT", 1, 0, 3),
              u"FONT.FNT   \u2022  2048 bytes  \u2022  raw  \u2022  256 chars  \u2022  ANTIC 3 (hi-res, 10 lines)  "
              u"\u2022  zoom 3x fit");
    EXPECT_EQ(ZoomText(6, 6), u"6x");
    EXPECT_EQ(SecondHeaderLine(doc, -1), kRetroHelpText);
    // The hovered index runs across all sets: 130 is glyph 2 of the second set.
    EXPECT_EQ(SecondHeaderLine(doc, 130), doc.format->describeGlyph(doc, 1, 2));
    EXPECT_EQ(SecondHeaderLine(doc, 5000), kRetroHelpText);  // no such character
    // A very long name is cut so that the line stays within 511 characters
    // and keeps its end.
    const WideString longName(2000, u'n');
    const WideString line = StatusLine(doc, longName, 0, 2, 2);
    // The name gives way, marked by an ellipsis, and the size and zoom after it survive.
    EXPECT_EQ(line.size(), kStatusLineMax);
    EXPECT_NE(line.find(u"\u2026   \u2022  2048 bytes"), WideString::npos);
    EXPECT_EQ(line.substr(line.size() - 7), u"zoom 2x");
}

TEST(HeaderText, OneModeModuleShowsItsName) {
    RetroDocument doc;
    // The path has no extension, and the assertion on the format below makes sure that the Amiga
    // module took the bytes.
    ASSERT_TRUE(LoadRetroDocumentFromBytes(std::vector<uint8_t>(2048, 0x18), u"C:\\raw\\charset", doc));
    ASSERT_EQ(doc.format, &kAmigaFormat);
    EXPECT_EQ(ModeText(doc, 0), u"Amiga");
}

// A zoom outside 0-12 becomes 0, which means fit, as 13 and -3 show. Flags count as set for any
// non-zero number tried, and -1 means that no mode is kept.
TEST(RetroSettingsRules, ReadingAndWriting) {
    struct Case {
        int32_t zoom, sticky, inverse, grid;
        RetroSettings expected;
    } cases[] = {
        {0, -1, 0, 1, {0, -1, false, true}},   {12, 2, 1, 0, {12, 2, true, false}},
        {13, -1, 5, 1, {0, -1, true, true}},   {-3, -1, 0, 7, {0, -1, false, true}},
        {1, 0, 0, 0, {1, 0, false, false}},
    };
    for (const Case& c : cases) {
        const RetroSettings s = SettingsFromIni(c.zoom, c.sticky, c.inverse, c.grid);
        EXPECT_EQ(s.zoom, c.expected.zoom) << c.zoom;
        EXPECT_EQ(s.stickyMode, c.expected.stickyMode);
        EXPECT_EQ(s.inverse, c.expected.inverse);
        EXPECT_EQ(s.grid, c.expected.grid);
    }
    // An Inverse value of 5 is written back as 1, so odd input is normalised on the next save. The
    // entries are compared by position, which fixes their order as well.
    const auto entries = SettingsToIni(SettingsFromIni(0, -1, 5, 1));
    const std::pair<std::string, std::string> expected[] = {
        {"Zoom", "0"}, {"StickyMode", "-1"}, {"Inverse", "1"}, {"Grid", "1"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].key, expected[i].first);
        EXPECT_EQ(entries[i].value, expected[i].second);
    }
    // Mode 2 of the Atari module is remembered; its modes 0 and 1, and mode 0 of the Amiga module,
    // reset the choice to -1.
    EXPECT_EQ(StickyModeAfterSelecting(kAtariFormat, 2), 2);
    EXPECT_EQ(StickyModeAfterSelecting(kAtariFormat, 1), -1);
    EXPECT_EQ(StickyModeAfterSelecting(kAtariFormat, 0), -1);
    EXPECT_EQ(StickyModeAfterSelecting(kAmigaFormat, 0), -1);
}

}  // namespace
}  // namespace gw
