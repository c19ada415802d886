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

int RenderPage(FontPageState& state, HDC dc, int clientWidth, int clientHeight, bool draw);
void SelectFace(FontPageState& state, int index);

HFONT ScalableFont(FontPageState& state, int pixelHeight);
HFONT RasterFont(FontPageState& state, int rasterIndex);
void ClearFontCache(FontPageState& state);

int DrawTextBlock(PageCanvas& c, HFONT font, const WideString& text, int x, int y, int width, UINT format,
                  COLORREF colour);
int DrawBaselineText(PageCanvas& c, HFONT font, const WideString& text, int x, int y, int maxWidth, bool singleLine,
                     COLORREF colour);
void DrawSectionHeading(PageCanvas& c, const WideString& text);

// The raster size whose pixel height is closest to `target` (first of equals).
int ClosestRasterSize(const FaceRecord& face, int target);

}  // namespace gw
