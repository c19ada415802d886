// Glyphs that must not reach GDI's text drawing under Wine.
//
// Wine clips a glyph's black box to the font's ascent and descent. A glyph
// that lies wholly above the ascent (or wholly below the descent), such as
// the Vedic tone marks of Noto Sans Devanagari (U+1CD0 sits above its
// usWinAscent), comes out of that clip with a box of negative height.
// GetGlyphOutline(GGO_METRICS) then reports the height as a huge unsigned
// number, and Wine's text drawing, which sizes the glyph's bitmap from the
// same box, allocates and clears far past its buffer: the process dies
// (Wine 8) or hangs (Wine 10), whatever the font quality. Windows reports
// the real box and draws the glyph: there nothing is asked and every glyph
// is drawn.
#pragma once

#include <windows.h>

#include "common/types.h"

namespace gw {

// True under Wine when the font selected into `dc` gives the character
// `code` a black box that does not fit an int: drawing it would crash Wine's
// renderer. The metrics query itself takes no bitmap path in Wine and is
// safe. Always false on Windows.
bool GlyphCrashesWine(HDC dc, uint32_t code);

// `text` without the characters GlyphCrashesWine refuses in the font selected
// into `dc` (a surrogate pair counts as one character); on Windows `text`
// itself. Under Wine such a glyph would not show anyway: it lies outside the
// box Wine draws it in.
WideString WithoutGlyphsThatCrashWine(HDC dc, const WideString& text);

}  // namespace gw
