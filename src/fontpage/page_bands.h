// The bands a scroll step and idle time paint the page's new rows in. A
// band is small enough that a step's first band (which it always paints)
// stays inside its time, and large enough that a band's own cost (clip,
// fill, a walk over the page's items) stays small beside its drawing. In
// the character map a band is one row of cells, cut at the grid's lines,
// so that no cell is drawn in two bands; above it, a fixed number of rows.
#pragma once

#include "fontpage/font_page_state.h"

namespace gw {

// New rows up to this many (a line step's, a wheel notch's) are painted in
// one go by the step that brings them, whatever its time.
int FirstBandRows(const FontPageState& state);
// The end of the band that starts at page row `top` and goes down (> top).
int BandEndBelow(const FontPageState& state, int top);
// The start of the band that ends at page row `bottom` and goes up (< bottom).
int BandStartAbove(const FontPageState& state, int bottom);

}  // namespace gw
