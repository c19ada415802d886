// The arithmetic of the charset page: the zoom that fits a window, the grid
// gap, where each set's heading, grid and sample box go, which glyph lies
// under a point, and the zoom and scroll steps. Portable: the Win32 window
// feeds it sizes and draws what it computes.
#pragma once

#include <cstdint>
#include <vector>

#include "retro/retro_format.h"

namespace gw {

// Where one set goes on the page, in page pixels before scrolling (the page
// starts under the header).
struct SetLayout {
    int32_t columns = 32;
    int32_t rows = 0;
    int32_t gridX = 0, gridY = 0;
    int32_t sampleX = 0, sampleY = 0;
    int32_t sampleWidth = 0, sampleHeight = 0;  // sampleWidth 0: no sample box
    int32_t labelY = -1;                        // -1: no heading
};

// The result of one layout.
struct PageLayout {
    int32_t zoom = 1;
    int32_t gap = 1;
    int32_t topMargin = 0;
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
    std::vector<SetLayout> sets;
};

inline constexpr int32_t kMaxZoom = 12;
inline constexpr int32_t kPageMargin = 10;

// A set's cell height in a mode, never below 1 (the module's value is used
// as a divisor by the hit test).
int32_t SetCellHeight(const RetroDocument& doc, int32_t setIndex, int32_t mode);

// Grid gap: none without the grid, 1 below zoom 4, else 2.
int32_t GridGap(bool grid, int32_t zoom);

// Whether a set shows the sample text: the module has sample lines and the
// set holds at least sampleMinChars characters.
bool SetShowsSamples(const RetroDocument& doc, int32_t setIndex);

// The widest sample line of a set at zoom 1 (at least sampleMinCells cells)
// plus the box's 8-pixel padding, times the zoom.
int64_t SampleWidth(const RetroDocument& doc, int32_t setIndex, int32_t zoom);

// Width of a set's grid at a zoom and gap.
int64_t GridWidth(const CharSet& set, int32_t zoom, int32_t gap);

// The largest zoom from 12 down to 2 at which every set's grid and sample
// box fit the available width; 1 when none does.
int32_t FitZoom(const RetroDocument& doc, bool grid, int64_t availableWidth);

// The whole page: zoom (the setting, or the fit when it is 0), gap, set
// layouts and content size. lineHeight is the height of one text line.
PageLayout LayOutPage(const RetroDocument& doc, int32_t mode, int32_t zoomSetting, bool grid,
                      int64_t availableWidth, int32_t lineHeight);

// The document-wide index of the glyph under client point (x, y), or -1 on
// the header, a gap line, an empty cell or outside every grid.
int32_t HitTestGlyph(const RetroDocument& doc, int32_t mode, const PageLayout& layout, int32_t headerHeight,
                     int32_t scrollX, int32_t scrollY, int32_t x, int32_t y);

// Index of the set that holds a document-wide character, or -1.
int32_t SetOfCharacter(const RetroDocument& doc, int32_t index);

// Lines of the hover frame: zoom / 3, but at least 1.
int32_t HoverFrameWidth(int32_t zoom);

// The Zoom setting after one step up (+1) or down (-1): from the setting, or
// from the effective zoom when fitting; kept within 1..12.
int32_t SteppedZoom(int32_t zoomSetting, int32_t effectiveZoom, int32_t delta);

// One line of scrolling: gap + 8 x zoom, at least 8.
int32_t ScrollLineStep(int32_t gap, int32_t zoom);

// Pixels the wheel scrolls for a delta: delta x step x 3 / 120, truncated.
int32_t WheelScrollPixels(int32_t delta, int32_t gap, int32_t zoom);

// Scroll positions kept within the page: at most content - page, at least 0.
int32_t ClampScroll(int64_t position, int64_t content, int64_t page);

}  // namespace gw
