/*
 * Turns a loaded document into page geometry and turns mouse points back into glyph indexes.
 * LayOutPage takes the fixed zoom or asks FitZoom for one, then stacks heading, grid and sample
 * box of each set from top to bottom. HitTestGlyph inverts that same grid arithmetic, so it needs
 * the document and mode the layout was made with. Sums run in 64 bits and are narrowed on storing.
 * No state is kept between calls, and doc.format is dereferenced without a null check.
 */
#include "retro/charset_layout.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace gw {
namespace {

// Saturates at both ends: a negative value becomes 0, and a page too tall for 32 bits stops at
// INT32_MAX instead of wrapping to a negative coordinate.
int32_t ClampToInt32(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); }

// Rounds up so that a partly filled last row counts: 257 characters in 32 columns give (257 + 31)
// / 32 = 9 rows. Raising columns to at least 1 keeps the division defined.
int64_t RowsOf(const CharSet& set) {
    const int64_t columns = std::max(set.columns, 1);
    return (int64_t(std::max(set.count, 0)) + columns - 1) / columns;
}

// The widest sample line of a set at zoom 1 plus the box's padding: the
// sample box at any zoom is this times the zoom. Walking the sample lines
// asks the module for every character, so it is done once per set, not once
// per zoom tried.
int64_t SampleUnits(const RetroDocument& doc, int32_t setIndex) {
    const RetroFormat& f = *doc.format;
    const CharSet& set = doc.sets[size_t(setIndex)];
    int64_t widest = int64_t(set.cellWidth) * f.sampleMinCells;
    if (f.mapSampleChar && f.sampleLines) {
        for (int32_t line = 0; line < f.sampleLineCount; ++line) {
            // A module without this callback has its sample lines measured for every set.
            if (f.sampleLineApplies && !f.sampleLineApplies(doc, setIndex, line)) continue;
            int64_t sum = 0;
            for (char16_t ch : f.sampleLines[line]) {
                bool inverse = false;
                const int32_t glyph = f.mapSampleChar(doc, setIndex, ch, inverse);
                // A character the set cannot show adds no width.
                if (glyph < 0) continue;
                sum += f.glyphAdvance ? f.glyphAdvance(doc, setIndex, glyph) : set.cellWidth;
            }
            widest = std::max(widest, sum);
        }
    }
    // The padding is part of the units, so it grows with the zoom: a widest line of 320 gives 328,
    // or 656 at zoom 2.
    return widest + 8;
}

}  // namespace

int32_t SetCellHeight(const RetroDocument& doc, int32_t setIndex, int32_t mode) {
    return std::max<int32_t>(doc.format->cellHeight(doc, setIndex, mode), 1);
}

int32_t GridGap(bool grid, int32_t zoom) { return !grid ? 0 : zoom < 4 ? 1 : 2; }

bool SetShowsSamples(const RetroDocument& doc, int32_t setIndex) {
    const RetroFormat& f = *doc.format;
    return f.sampleLineCount > 0 && f.sampleLines && f.mapSampleChar &&
           doc.sets[size_t(setIndex)].count >= f.sampleMinChars;
}

int64_t SampleWidth(const RetroDocument& doc, int32_t setIndex, int32_t zoom) {
    return SampleUnits(doc, setIndex) * zoom;
}

int64_t GridWidth(const CharSet& set, int32_t zoom, int32_t gap) {
    // One gap stands before the first column and one after each column. With 32 columns of width
    // 8, zoom 2 and gap 1 this is 1 + 17 * 32 = 545.
    return gap + (gap + int64_t(zoom) * set.cellWidth) * set.columns;
}

int32_t FitZoom(const RetroDocument& doc, bool grid, int64_t availableWidth) {
    // Per set: its sample box at zoom 1, or 0 when it shows none.
    std::vector<int64_t> sampleUnits(doc.sets.size(), 0);
    for (size_t s = 0; s < doc.sets.size(); ++s)
        if (SetShowsSamples(doc, int32_t(s))) sampleUnits[s] = SampleUnits(doc, int32_t(s));
    // The gap depends on the zoom, so it is worked out again for each candidate. For the 32 by 8
    // grid with gaps and 600 pixels available, zoom 3 needs 801 and fails, while zoom 2 needs 545
    // and is taken. A document without sets needs 0 and so gets kMaxZoom.
    for (int32_t zoom = kMaxZoom; zoom >= 2; --zoom) {
        const int32_t gap = GridGap(grid, zoom);
        int64_t need = 0;
        for (size_t s = 0; s < doc.sets.size(); ++s)
            need = std::max({need, GridWidth(doc.sets[s], zoom, gap), sampleUnits[s] * zoom});
        if (need <= availableWidth) return zoom;
    }
    return 1;
}

PageLayout LayOutPage(const RetroDocument& doc, int32_t mode, int32_t zoomSetting, bool grid,
                      int64_t availableWidth, int32_t lineHeight) {
    PageLayout page;
    page.zoom = zoomSetting != 0 ? zoomSetting : FitZoom(doc, grid, availableWidth);
    page.gap = GridGap(grid, page.zoom);
    page.topMargin = kPageMargin;
    const int64_t zoom = page.zoom, gap = page.gap;

    // y is the running top edge of the next item; the info rows, when present, replace the margin
    // as its start.
    int64_t y = kPageMargin;
    int64_t minWidth = 0;
    if (!doc.infoRows.empty()) {
        y = int64_t(doc.infoRows.size()) * lineHeight + 18;
        minWidth = 480;
    }
    int64_t widest = minWidth;
    const RetroFormat& f = *doc.format;
    for (size_t i = 0; i < doc.sets.size(); ++i) {
        const int32_t s = int32_t(i);
        const CharSet& set = doc.sets[i];
        const int64_t h = SetCellHeight(doc, s, mode);
        SetLayout layout;
        // A lone set without a label gets no heading, and its labelY stays -1.
        if (doc.sets.size() > 1 || !set.label.empty()) {
            layout.labelY = ClampToInt32(y);
            y += lineHeight + 4;
        }
        layout.columns = set.columns;
        const int64_t rows = RowsOf(set);
        layout.rows = ClampToInt32(rows);
        layout.gridX = kPageMargin;
        layout.gridY = ClampToInt32(y);
        // Advances past the grid and 3 * zoom of space below it: 8 rows of height 8 at zoom 2 and
        // gap 1 take 1 + 6 + 8 * 17 = 143.
        y += gap + 3 * zoom + rows * (gap + zoom * h);
        int64_t width = GridWidth(set, page.zoom, page.gap);
        if (SetShowsSamples(doc, s)) {
            layout.sampleX = kPageMargin;
            // The 6 pixels are not added to y. They come out of the space added after each set,
            // which leaves 6 * zoom + 12 between the box and the next set.
            layout.sampleY = ClampToInt32(y + 6);
            const int64_t sampleWidth = SampleWidth(doc, s, page.zoom);
            const int64_t sampleHeight = zoom * (h * f.sampleLineCount + 8);
            layout.sampleWidth = ClampToInt32(sampleWidth);
            layout.sampleHeight = ClampToInt32(sampleHeight);
            y += sampleHeight;
            width = std::max(width, sampleWidth);
        }
        y += 6 * zoom + 18;
        widest = std::max(widest, width);
        page.sets.push_back(layout);
    }
    // The 20 covers the left margin at which the grids start and an equal one on the right.
    page.contentWidth = ClampToInt32(widest + 20);
    page.contentHeight = ClampToInt32(y);
    return page;
}

int32_t HitTestGlyph(const RetroDocument& doc, int32_t mode, const PageLayout& layout, int32_t headerHeight,
                     int32_t scrollX, int32_t scrollY, int32_t x, int32_t y) {
    if (y < headerHeight || layout.sets.empty()) return -1;
    const int64_t px = int64_t(x) + scrollX;
    // Client coordinates include the header and page coordinates do not, so the header height
    // comes off after scrolling is added.
    const int64_t py = int64_t(y) + scrollY - headerHeight;
    const int64_t zoom = layout.zoom, gap = layout.gap;
    // Taking the smaller count keeps the index within both lists.
    const size_t n = std::min(layout.sets.size(), doc.sets.size());
    for (size_t i = 0; i < n; ++i) {
        const SetLayout& l = layout.sets[i];
        const CharSet& set = doc.sets[i];
        if (px < l.gridX + gap || py < l.gridY + gap) continue;
        // Cells repeat every zoom * cellWidth + gap pixels, counted from behind the first gap. At
        // zoom 2, width 8 and gap 1, offset 17 begins column 1.
        const int64_t column = (px - l.gridX - gap) / (zoom * set.cellWidth + gap);
        if (column >= l.columns) continue;
        const int64_t h = SetCellHeight(doc, int32_t(i), mode);
        const int64_t row = (py - gap - l.gridY) / (zoom * h + gap);
        if (row >= l.rows) continue;
        const int64_t glyph = column + int64_t(l.columns) * row;
        // The last row may be partly empty, so the position is checked against count before
        // set.first makes it document-wide.
        if (glyph < set.count) return int32_t(set.first + glyph);
    }
    return -1;
}

int32_t SetOfCharacter(const RetroDocument& doc, int32_t index) {
    for (size_t s = 0; s < doc.sets.size(); ++s) {
        const CharSet& set = doc.sets[s];
        if (set.first <= index && int64_t(index) < int64_t(set.first) + set.count) return int32_t(s);
    }
    return -1;
}

int32_t HoverFrameWidth(int32_t zoom) { return zoom / 3 < 2 ? 1 : zoom / 3; }

// Stepping from a fitted zoom yields a fixed one: setting 0 with effective zoom 5 and delta +1
// gives 6. The result is at least 1, so it can't fall back to 0, which means fit.
int32_t SteppedZoom(int32_t zoomSetting, int32_t effectiveZoom, int32_t delta) {
    const int32_t base = zoomSetting != 0 ? zoomSetting : effectiveZoom;
    int32_t zoom = base + delta;
    if (zoom > kMaxZoom) zoom = kMaxZoom;
    if (zoom < 2) zoom = 1;
    return zoom;
}

int32_t ScrollLineStep(int32_t gap, int32_t zoom) { return std::max(gap + 8 * zoom, 8); }

// A wheel notch is 120 and scrolls three lines. Multiplying first keeps partial notches: with a
// step of 17, delta 30 gives 1530 / 120 = 12.
int32_t WheelScrollPixels(int32_t delta, int32_t gap, int32_t zoom) {
    return int32_t(int64_t(delta) * ScrollLineStep(gap, zoom) * 3 / 120);
}

// When the content is shorter than the page, content - page is negative and the position becomes
// 0.
int32_t ClampScroll(int64_t position, int64_t content, int64_t page) {
    return ClampToInt32(std::min(position, content - page));
}

}  // namespace gw
