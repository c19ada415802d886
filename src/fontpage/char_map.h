// The character map: every character the face maps, in a labelled grid.
#pragma once

#include "fontpage/page_renderer.h"

namespace gw {

// Fills codePoints (and byteCharMap) from GDI's coverage report for the font
// selected in dc.
void BuildCharacterList(FontPageState& state, HDC dc);
// Draws the visible rows of the grid at the canvas's running y; returns the
// grid's full height.
int DrawCharMapGrid(PageCanvas& canvas);

}  // namespace gw
