// Which platform the plug-in runs on, asked once per process. Every
// workaround for a fault of one platform asks here before it runs, so that
// Windows takes the documented path and only the platform that shows the
// fault pays for avoiding it.
#pragma once

namespace gw {

// True under Wine (any version): ntdll exports wine_get_version there and
// nowhere on Windows.
bool RunningUnderWine();

// True where this DLL's memory font registrations are Wine's own: under Wine,
// with the RemoveFontMemResourceEx this DLL imports lying in Wine's gdi32,
// which keeps the memory of a removed registration until the process ends.
// Narrower than RunningUnderWine: a program that stands in for GDI's font
// registration (giving the plug-in Windows' semantics on Wine) decides that
// question, while the faults of Wine's text drawing stay Wine's.
bool WineKeepsRemovedMemoryFonts();

// True under Wine 10 and later. Wine 10.0 gives each font it makes fallback
// fonts for the characters the font lacks (wine_fallback_families.h) and
// loads each only when a character first needs it (win32u/font.c,
// get_glyph_index_linked). A fallback made from a registered file that has
// since been removed and deleted fails to load (freetype.c, map_font_file
// cannot open it) but keeps the private data freetype_load_font allocated
// first, so the next character that reaches it is looked up through its
// missing FreeType face (freetype_get_glyph_index reads ft_face->charmap of a
// null face). That fault, inside Wine's font lock, returns from the system
// call as STATUS_ACCESS_VIOLATION with the lock still held, and the process's
// next text call waits on it for ever. Wine's caches keep such a font for a
// while after its window closed. Wine 8.0 made no such fallbacks for the
// fonts the plug-in draws with (its traces show none, in the C and Japanese
// locales alike).
bool WineFreezesOnFallbacksOfRemovedFiles();

// True under Wine (8.0 and 10.0 alike). Every redraw of a scroll bar under
// Wine's theme stretches the theme's images over the whole bar with
// StretchBlt in HALFTONE mode (uxtheme), which win32u's DIB engine computes
// pixel by pixel in floating point: 3 ms for the bar of a 700-pixel window
// in 64-bit and 5 ms in 32-bit, 20-25 ms in 32-bit for the bar of a
// 2160-pixel one, each time the scroll box moves. Drawing clipped to a part
// of the bar costs in proportion to that part.
bool WineRedrawsThemedScrollBarsSlowly();

}  // namespace gw
