// One line of text in the face's own font, drawn so that Wine's text drawing
// cannot overrun its glyph buffer.
//
// Wine's ExtTextOutW shapes text with its own Uniscribe before drawing it
// (BIDI_Reorder in gdi32), for every run that holds right-to-left letters or
// a script it shapes (Indic and others). It shapes each script item into one
// buffer sized for 1.5 glyphs a character plus 16, and its OpenType code
// applies multiple substitutions (one glyph into several) without looking
// at that size. Faces whose substitutions split letters into bodies, dots
// and marks (Noto Nastaliq Urdu: some three glyphs a letter) then write past
// the buffer on a long enough line: the process dies (Wine 8, a page fault
// or an illegal instruction).
//
// The page therefore shapes such a line itself first, with a buffer large
// enough for what the face makes, and only when an item comes out longer
// than Wine's buffer draws the glyphs it shaped (ETO_GLYPH_INDEX, which Wine
// draws without shaping again) instead of the characters. Those are the
// glyphs, in the order, that Wine's own drawing would have shown, advanced
// by their widths as Wine advances them. Every other line is drawn with
// TextOutW as before. On Windows, whose ExtTextOutW has no such buffer, the
// check never runs.
#pragma once

#include <windows.h>

namespace gw {

// Draws `count` characters of `text` at (x, y) with the DC's font, colour
// and alignment, like TextOutW.
void DrawTextLine(HDC dc, int x, int y, const wchar_t* text, int count);

}  // namespace gw
