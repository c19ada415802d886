// The client area's picture, kept between paints (PagePicture). A scroll
// step paints only the rows that come into view and the picture did not
// keep, band by band, as many as its time allows; idle time paints the
// rest. Everything else (the first paint, the palette, a face, a DPI or a
// size) paints the view whole.
#pragma once

#include "fontpage/font_page_state.h"
#include "fontpage/paint_deadline.h"

namespace gw {

// The page rows one call painted: a run above the rows kept before the call
// and one below them, either of which may be empty.
struct PaintedRows {
    int32_t aboveTop = 0, aboveBottom = 0;
    int32_t belowTop = 0, belowBottom = 0;
};

// Whether the picture holds painted rows of the page in the current
// palette for a client of this size, so that a step may build on it.
bool PictureFits(const FontPageState& state, int clientWidth, int clientHeight);
// Makes the picture (when missing or of another size) and paints the whole
// view at `scrollPos`. False when no picture can be made (nor laid out).
bool PaintWholePicture(FontPageState& state, int clientWidth, int clientHeight);
// For a picture that fits: paints the view's rows the picture lacks in
// bands, from the kept rows outwards (upwards first after a step up), or
// from the view's top down when the view does not meet the kept rows,
// until the view is complete or a band as long as the last would end after
// the deadline, at least one band.
// The kept rows stay one unbroken run. Leaves the picture not current when
// the page cannot be laid out.
PaintedRows AdvancePagePicture(FontPageState& state, const PaintDeadline& deadline);
// The view at `scrollPos` is painted whole in the picture.
bool PagePictureComplete(const FontPageState& state);
// Invalidates the window's client rows that show `rows`.
void InvalidatePaintedRows(const FontPageState& state, const PaintedRows& rows);
// Copies the picture's rectangle `r` to the same place in dc; rows the
// picture has not painted yet show the page's background.
void CopyPagePicture(const FontPageState& state, HDC dc, const RECT& r);
void ReleasePagePicture(FontPageState& state);

}  // namespace gw
