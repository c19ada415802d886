// Laying out and painting the retro charset window: the page body (info
// rows, set headings, grids, hover frame, sample text) under a fixed header
// with the status and help lines. The body's pixels are made off-screen and
// copied band by band; text, solid areas and the header go straight to the
// target.
#pragma once

#include <windows.h>

#include "retro/win32/retro_view_state.h"

namespace gw {

// Recomputes zoom, gap, set layouts and content size for the window's client
// width, then the scroll positions and bars. Re-entry (a scroll bar that
// appears resizes the client area) does nothing.
void LayOutCharsetPage(RetroViewState& state);

// Keeps the scroll positions within the page and sets both scroll bars.
void UpdateScrollBars(RetroViewState& state);

// Makes sure the glyph cache is prepared for the current mode (it renders
// glyphs as they are drawn); false when the document has no sets.
bool EnsureGlyphCache(RetroViewState& state);

// Paints the whole client area into `target`.
void PaintCharsetPage(RetroViewState& state, HDC target);

}  // namespace gw
