// The client area's picture, kept between paints (PagePicture). A scroll
// step paints only the rows that come into view and the picture did not
// keep; every other change paints it whole.
#pragma once

#include "fontpage/font_page_state.h"

namespace gw {

// Brings the picture to the page at `scrollPos` in the current palette for
// a client of the given size, making it first when it is missing or of
// another size. False when no picture can be made (nor laid out).
bool UpdatePagePicture(FontPageState& state, int clientWidth, int clientHeight);
// Copies the picture's rectangle `r` to the same place in dc.
void CopyPagePicture(const FontPageState& state, HDC dc, const RECT& r);
void ReleasePagePicture(FontPageState& state);

}  // namespace gw
