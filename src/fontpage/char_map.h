// The character map: every character the face maps, in a labelled grid.
#pragma once

#include "fontpage/page_renderer.h"

namespace gw {

// Fills codePoints (and byteCharMap) from GDI's coverage report for the font
// selected in dc.
void BuildCharacterList(FontPageState& state, HDC dc);
int CharMapGridHeight(const FontPageState& state, int contentWidth);
// The height of one row of cells; the grid's lines lie that far apart.
int CharMapRowHeight(const FontPageState& state);
// Paints the grid's rows that reach into the page rows [pageTop, pageBottom),
// the grid starting at page coordinate `gridTop`.
void PaintCharMapRows(FontPageState& state, HDC dc, const PagePalette& palette, int margin, int contentWidth,
                      int gridTop, int pageTop, int pageBottom);

}  // namespace gw
