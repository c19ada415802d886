// Laying out and painting the font page: one routine that either measures
// (draw off) or paints the visible part (draw on), and the text primitives
// every section uses.
#pragma once

#include "fontpage/font_page_state.h"

namespace gw {

struct PagePalette {
    COLORREF background;
    COLORREF text;
    COLORREF accent;
    COLORREF rule;
};

PagePalette PaletteFor(bool dark);

// What one layout pass shares with the primitives and the sections.
struct PageCanvas {
    FontPageState& state;
    HDC dc;  // measures; nothing is drawn into it
    FontPageLayout& layout;
    int stopAt;  // page coordinate below which a layout for the first paint may stop
    int margin;
    int labelWidth;
    int contentWidth;
    int y;  // running page coordinate
};

// With `draw` false lays the whole page out and returns its height. With
// `draw` true paints the client area at `scrollPos` into dc; a page not laid
// out yet is then laid out only down to below the client area, and the
// height returned is that of the page down to there.
int RenderPage(FontPageState& state, HDC dc, int clientWidth, int clientHeight, bool draw);
// Paints the client rows [top, bottom) at `scrollPos`, and nothing else, from
// a layout for the client width that reaches below them (EnsurePageLayout).
void PaintPageRows(FontPageState& state, HDC dc, int clientWidth, int top, int bottom);
// Lays the page out for `clientWidth` unless the layout there already reaches
// page coordinate `neededTo`; dc measures. False if no layout could be made.
bool EnsurePageLayout(FontPageState& state, HDC dc, int clientWidth, int neededTo);
void ForgetLayout(FontPageState& state);
void SelectFace(FontPageState& state, int index);

HFONT ScalableFont(FontPageState& state, int pixelHeight);
// The font the character map is drawn in.
HFONT CharMapFont(FontPageState& state);
// Lists the current face's characters (codePoints, byteCharMap) once, when
// first needed: a long list costs more than a first paint that does not reach
// the character map.
void ListCharacters(FontPageState& state);
HFONT RasterFont(FontPageState& state, int rasterIndex);
// Deletes the face's fonts, and with them the layout and the picture that use them.
void ClearFontCache(FontPageState& state);

// The line height and ascent DrawBaselineText lays a font's lines out with.
struct BaselineLine {
    int height;
    int ascent;
};
BaselineLine BaselineLineOf(const TEXTMETRICW& tm);
// The height of a font's glyphs without the internal leading (at least 1).
int GlyphCore(const TEXTMETRICW& tm);
// A line gap so large (some symbol and CJK fonts) that lines and cells are
// placed by the glyph core instead of the font's line height.
bool HasHugeLineGap(const TEXTMETRICW& tm);
BaselineLine BaselineLineOf(HDC dc, HFONT font);

// The primitives measure and place their item; the paint draws it later.
int DrawTextBlock(PageCanvas& c, HFONT font, const WideString& text, int x, int y, int width, UINT format,
                  PageItem::Ink ink);
// Text in one of the face's own fonts, without the characters whose glyphs
// GDI cannot draw under Wine (see undrawable_glyphs.h).
int DrawBaselineText(PageCanvas& c, HFONT font, const WideString& text, int x, int y, int maxWidth, bool singleLine,
                     PageItem::Ink ink);
void DrawSectionHeading(PageCanvas& c, const WideString& text);
// A layout for the first paint has reached below what that paint shows.
bool BelowClient(const PageCanvas& c);

// The raster size whose pixel height is closest to `target` (first of equals).
int ClosestRasterSize(const FaceRecord& face, int target);

}  // namespace gw
