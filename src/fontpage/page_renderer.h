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

// What one RenderPage call shares with the primitives and the sections.
struct PageCanvas {
    FontPageState& state;
    HDC dc;
    bool draw;
    int clientHeight;
    PagePalette palette;
    int margin;
    int labelWidth;
    int contentWidth;
    int y;  // running page coordinate
};

// Returns the page's height; when drawing, drawing ends below the client area
// and the height is that of the page down to there.
int RenderPage(FontPageState& state, HDC dc, int clientWidth, int clientHeight, bool draw);
void SelectFace(FontPageState& state, int index);

HFONT ScalableFont(FontPageState& state, int pixelHeight);
// The font the character map is drawn in.
HFONT CharMapFont(FontPageState& state);
// Lists the current face's characters (codePoints, byteCharMap) once, when
// first needed: a long list costs more than a first paint that does not reach
// the character map.
void ListCharacters(FontPageState& state);
HFONT RasterFont(FontPageState& state, int rasterIndex);
void ClearFontCache(FontPageState& state);

// The line height and ascent DrawBaselineText lays a font's lines out with.
struct BaselineLine {
    int height;
    int ascent;
};
BaselineLine BaselineLineOf(const TEXTMETRICW& tm);
BaselineLine BaselineLineOf(HDC dc, HFONT font);

int DrawTextBlock(PageCanvas& c, HFONT font, const WideString& text, int x, int y, int width, UINT format,
                  COLORREF colour);
// Text in one of the face's own fonts, without the characters whose glyphs
// GDI cannot draw under Wine (see undrawable_glyphs.h).
int DrawBaselineText(PageCanvas& c, HFONT font, const WideString& text, int x, int y, int maxWidth, bool singleLine,
                     COLORREF colour);
void DrawSectionHeading(PageCanvas& c, const WideString& text);
// Drawing, and the running page coordinate has passed the client area's bottom.
bool BelowClient(const PageCanvas& c);

// The raster size whose pixel height is closest to `target` (first of equals).
int ClosestRasterSize(const FaceRecord& face, int target);

}  // namespace gw
