// One line of text in the face's own font, drawn so that Wine's shaping
// inside ExtTextOutW cannot write past its buffers.
//
// Wine's ExtTextOutW shapes text with its own Uniscribe before drawing it
// (BIDI_Reorder in gdi32) for every run that holds right-to-left letters or
// a script it shapes (Indic and others). It sizes the glyph buffers for 1.5
// glyphs a character plus 16, and its OpenType code applies multiple
// substitutions (one glyph into several) without looking at that size;
// with faces whose substitutions split letters into bodies, dots and marks
// (Noto Nastaliq Urdu) its cluster bookkeeping also goes astray ("Unable to
// find target glyph") and later steps write through the stale cluster
// indices. On a long enough line the process dies (Wine 8: a page fault,
// or an illegal instruction in the 32-bit build). Which lines do is not
// told by the glyphs a line ends with: lines that crash end well inside the
// buffer.
//
// Under Wine such a line is therefore shaped here, as ExtTextOutW shapes
// it (same items, same visual order, same shaping calls) but into buffers
// many times larger, and the glyphs are drawn with ETO_GLYPH_INDEX, which
// Wine draws without shaping again. They are the glyphs, in the order,
// that ExtTextOutW would have drawn, advanced by their widths as it
// advances them, so every page it drew before comes out the same, pixel for
// pixel. Text without such characters goes to TextOutW as before. On
// Windows, whose ExtTextOutW has none of this, nothing changes: the path is
// taken only where RunningUnderWine says so.
#pragma once

#include <windows.h>

namespace gw {

// Draws `count` characters of `text` at (x, y) with the DC's font, colour
// and alignment, like TextOutW.
void DrawTextLine(HDC dc, int x, int y, const wchar_t* text, int count);

}  // namespace gw
