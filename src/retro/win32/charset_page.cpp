#include "retro/win32/charset_page.h"

#include <algorithm>
#include <climits>

#include "win32/gdi_holders.h"
#include "platform/win32/wide.h"
#include "retro/header_text.h"
#include "retro/win32/retro_settings_store.h"

namespace gw {
namespace {

struct Palette {
    COLORREF background, text, label, grid, hover;
};

Palette ChoosePalette(bool dark) {
    if (dark) return {0x202020, 0xE0E0E0, 0x989898, 0x484848, 0x00C8FF};
    return {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT), 0x707070, 0xB8B8B8, 0x00C8FF};
}

// The window is painted in bands of rows, one after the other, through one
// back buffer of a band's height: a whole window's bitmap is megabytes of
// fresh memory whose first touch costs more than painting a small page.
// Under Wine a fresh 1000 x 128 buffer still cost a third of a millisecond
// at every open, and a band of 32 rows a quarter of that, with repaints as
// fast as before.
constexpr int kBandRows = 32;

// One band of the window: rows [top, bottom) in window coordinates, which
// the page's rectangles are clipped to before GDI sees them (the page may be
// far larger than GDI's coordinate range). Everything is placed in window
// coordinates; the band's own drawing functions move it into the buffer.
struct Canvas {
    HDC dc;
    int width;
    int top, bottom;
    const PixelTarget& pixels;  // the DC's bitmap, holding rows top..bottom
    int lineHeight;             // rows of a line of text from its top
    int textMargin;             // rows its ink may stray above or below them
};

// Rectangles go straight into the back buffer's pixels: a GDI call each
// would cost more than the pixels of a small page.
void Fill(const Canvas& c, int64_t x, int64_t y, int64_t w, int64_t h, COLORREF colour) {
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, c.top);
    const int64_t right = std::min<int64_t>(x + w, c.width), bottom = std::min<int64_t>(y + h, c.bottom);
    if (left >= right || top >= bottom) return;
    const uint32_t pixel = (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
    for (int64_t row = top; row < bottom; ++row) {
        uint32_t* line = c.pixels.bits + (row - c.top) * c.width;
        std::fill(line + left, line + right, pixel);
    }
}

void Text(const Canvas& c, int64_t x, int64_t y, const WideString& text, COLORREF colour) {
    // A line is handed to GDI only for the bands its rows, widened by the
    // margin, reach into: each call costs about as much as the glyphs of a
    // band, and a wider reach drew every line into three bands or four.
    if (y >= int64_t(c.bottom) + c.textMargin || y + c.lineHeight + c.textMargin <= c.top) return;
    if (y < -1000 || x > c.width || x < INT_MIN / 2) return;
    SetTextColor(c.dc, colour);
    TextOutW(c.dc, int(x), int(y - c.top), W(text), int(text.size()));
    // Everything else writes the pixels directly, after GDI is done with them.
    GdiFlush();
}

void Glyph(const Canvas& c, GlyphCache& cache, const RetroDocument& doc, int32_t setIndex, GlyphDraw d, int64_t y) {
    d.y = int32_t(y - c.top);
    DrawGlyph(c.pixels, cache, doc, setIndex, d);
}

void PaintInfoRows(RetroViewState& s, const Canvas& c, const Palette& p, int64_t ox, int64_t oy) {
    const auto& rows = s.document.infoRows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int64_t y = int64_t(s.lineHeight) * int64_t(i) + 10 + oy;
        if (y > c.bottom || y + s.lineHeight < s.headerHeight) continue;
        Text(c, 10 + ox, y, rows[i].label, p.label);
        Text(c, s.valueColumn + 10 + ox, y, rows[i].value, p.text);
    }
}

void PaintHoverFrame(const Canvas& c, const Palette& p, int64_t x, int64_t y, int64_t w, int64_t h, int32_t zoom) {
    const int32_t n = HoverFrameWidth(zoom);
    int64_t left = x - n, top = y - n, right = x + w + n, bottom = y + h + n;
    for (int32_t i = 0; i < n; ++i) {
        Fill(c, left, top, right - left, 1, p.hover);
        Fill(c, left, bottom - 1, right - left, 1, p.hover);
        Fill(c, left, top, 1, bottom - top, p.hover);
        Fill(c, right - 1, top, 1, bottom - top, p.hover);
        ++left, ++top, --right, --bottom;
    }
}

void PaintSamples(RetroViewState& s, const Canvas& c, size_t setIndex, const SetLayout& l, int64_t ox, int64_t oy,
                  int64_t h) {
    const RetroDocument& doc = s.document;
    const RetroFormat& f = *doc.format;
    const CharSet& set = doc.sets[setIndex];
    const int32_t si = int32_t(setIndex);
    const int64_t zoom = s.layout.zoom;
    const bool inverseSetting = s.shown.inverse;
    Fill(c, l.sampleX + ox, l.sampleY + oy, l.sampleWidth, l.sampleHeight,
         ModuleColour(f.backgroundColor(doc, s.mode)));
    for (int32_t line = 0; line < f.sampleLineCount; ++line) {
        if (f.sampleLineApplies && !f.sampleLineApplies(doc, si, line)) continue;
        const int64_t y = oy + 4 * zoom + l.sampleY + line * zoom * h;
        if (y >= c.bottom || y + zoom * h <= std::max(c.top, s.headerHeight)) continue;
        int64_t pen = l.sampleX + ox + 4 * zoom;
        for (char16_t ch : f.sampleLines[line]) {
            if (pen > c.width) break;  // the rest of the line lies right of the window
            bool inverse = false;
            const int32_t glyph = f.mapSampleChar(doc, si, ch, inverse);
            if (glyph < 0 || glyph >= set.count) continue;
            GlyphDraw d;
            d.x = int32_t(pen + zoom * (f.glyphOffset ? f.glyphOffset(doc, si, glyph) : 0));
            d.zoom = int32_t(zoom);
            d.glyph = glyph;
            d.inverse = inverseSetting != inverse;
            d.widthLimit = f.glyphWidth ? f.glyphWidth(doc, si, glyph) : 0;
            d.transparent = true;
            Glyph(c, s.cache, doc, si, d, y);
            pen += zoom * (f.glyphAdvance ? f.glyphAdvance(doc, si, glyph) : set.cellWidth);
        }
    }
}

void PaintSet(RetroViewState& s, const Canvas& c, const Palette& p, size_t setIndex, int64_t ox, int64_t oy) {
    const RetroDocument& doc = s.document;
    const CharSet& set = doc.sets[setIndex];
    const SetLayout& l = s.layout.sets[setIndex];
    const int32_t si = int32_t(setIndex);
    const int64_t zoom = s.layout.zoom, gap = s.layout.gap;
    const int64_t h = s.cache.rowHeights.empty() ? SetCellHeight(doc, si, s.mode) : CacheRowHeight(s.cache, setIndex);
    const int64_t cellW = zoom * set.cellWidth, cellH = zoom * h;
    const int64_t columns = std::max(l.columns, 1);
    const COLORREF moduleBackground = ModuleColour(doc.format->backgroundColor(doc, s.mode));

    if (l.labelY >= 0) Text(c, l.gridX + ox, l.labelY + oy, SetHeading(doc, setIndex), p.label);

    const int64_t left = l.gridX + ox, top = l.gridY + oy;
    Fill(c, left, top, gap + (gap + cellW) * columns, gap + (gap + cellH) * l.rows, gap > 0 ? p.grid : moduleBackground);

    // Only the rows that reach into the band, below the header, are visited.
    const int64_t pitch = gap + cellH;
    const int64_t firstTop = top + gap;  // y of row 0's cells
    int64_t rowFrom = 0, rowTo = int64_t(l.rows) - 1;
    const int64_t lowest = int64_t(std::max(s.headerHeight, c.top)) - gap - cellH;  // a visible row's y is at least this
    if (firstTop < lowest) rowFrom = std::max<int64_t>(rowFrom, (lowest - firstTop + pitch - 1) / pitch);
    if (c.bottom < firstTop) rowTo = -1;
    else rowTo = std::min<int64_t>(rowTo, (c.bottom - firstTop) / pitch);
    const bool inverse = s.shown.inverse;
    for (int64_t row = rowFrom; row <= rowTo; ++row) {
        for (int64_t col = 0; col < columns; ++col) {
            const int64_t j = row * columns + col;
            const int64_t x = left + gap + (gap + cellW) * col;
            const int64_t y = firstTop + pitch * row;
            if (j < set.count) {
                if (x > c.width || x + cellW < 0) continue;
                GlyphDraw d;
                d.x = int32_t(x);
                d.zoom = int32_t(zoom);
                d.glyph = int32_t(j);
                d.inverse = inverse;
                Glyph(c, s.cache, doc, si, d, y);
            } else {
                Fill(c, x, y, cellW, cellH, p.background);
            }
        }
    }

    if (s.hoverIndex >= set.first && int64_t(s.hoverIndex) < int64_t(set.first) + set.count) {
        const int64_t j = s.hoverIndex - set.first;
        PaintHoverFrame(c, p, left + gap + (gap + cellW) * (j % columns), firstTop + pitch * (j / columns), cellW,
                        cellH, s.layout.zoom);
    }
    if (l.sampleWidth != 0) PaintSamples(s, c, setIndex, l, ox, oy, h);
}

void PaintBody(RetroViewState& s, const Canvas& c, const Palette& p) {
    EnsureGlyphCache(s);
    const int64_t ox = -int64_t(s.scrollX), oy = int64_t(s.headerHeight) - s.scrollY;
    PaintInfoRows(s, c, p, ox, oy);
    const size_t n = std::min(s.document.sets.size(), s.layout.sets.size());
    for (size_t i = 0; i < n; ++i) PaintSet(s, c, p, i, ox, oy);
}

void PaintHeader(RetroViewState& s, const Canvas& c, const Palette& p) {
    Fill(c, 0, 0, c.width, s.headerHeight, p.background);
    Text(c, 10, 4, s.drawnStatus, p.text);
    Text(c, 10, s.lineHeight + 4, s.drawnSecondLine, p.label);
    Fill(c, 0, s.headerHeight - 1, c.width, 1, p.grid);
}

}  // namespace

bool EnsureGlyphCache(RetroViewState& s) {
    if (s.mode != s.cachedMode) {
        s.cachedMode = s.mode;
        PrepareGlyphCache(s.cache, s.document, s.mode);
    }
    return s.cache.mode >= 0;
}

void UpdateScrollBars(RetroViewState& s) {
    RECT r{};
    GetClientRect(s.window, &r);
    int64_t page = int64_t(r.bottom) - s.headerHeight;
    if (page < 2) page = 1;
    s.scrollY = ClampScroll(s.scrollY, s.layout.contentHeight, page);
    s.scrollX = ClampScroll(s.scrollX, s.layout.contentWidth, r.right);

    SCROLLINFO v{};
    v.cbSize = sizeof v;
    v.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    v.nMin = 0;
    v.nMax = std::max(s.layout.contentHeight - 1, 0);
    v.nPage = UINT(page);
    v.nPos = s.scrollY;
    SetScrollInfo(s.window, SB_VERT, &v, TRUE);
    SCROLLINFO h{};
    h.cbSize = sizeof h;
    h.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    h.nMin = 0;
    h.nMax = std::max(s.layout.contentWidth - 1, 0);
    h.nPage = UINT(std::max<LONG>(r.right, 0));
    h.nPos = s.scrollX;
    SetScrollInfo(s.window, SB_HORZ, &h, TRUE);
}

void LayOutCharsetPage(RetroViewState& s) {
    if (s.inLayout || !s.window || !s.document.format) return;
    // Setting the scroll bars can resize the client area and so call back in
    // here; the flag holds while this call runs, also when it throws.
    struct InLayout {
        bool& flag;
        explicit InLayout(bool& f) : flag(f) { flag = true; }
        ~InLayout() { flag = false; }
    } inLayout(s.inLayout);
    // A scroll bar that the first pass shows or hides changes the client
    // area; the second pass lays out for the area that is left.
    for (int pass = 0; pass < 2; ++pass) {
        RECT r{};
        GetClientRect(s.window, &r);
        int64_t available = int64_t(r.right) - 20;
        if (!(GetWindowLongW(s.window, GWL_STYLE) & WS_VSCROLL)) available -= GetSystemMetrics(SM_CXVSCROLL);
        s.shown = CurrentRetroSettings();
        s.layout = LayOutPage(s.document, s.mode, s.shown.zoom, s.shown.grid, available, s.lineHeight);
        UpdateScrollBars(s);
        RECT after{};
        GetClientRect(s.window, &after);
        if (after.right == r.right && after.bottom == r.bottom) break;
    }
    s.laidOut = true;
}

void PaintCharsetPage(RetroViewState& s, HDC target) {
    RECT r{};
    GetClientRect(s.window, &r);
    const int width = r.right, height = r.bottom;
    if (width <= 0 || height <= 0 || !s.document.format) return;
    const int bandRows = std::min(height, kBandRows);
    if (!EnsureBackBuffer(s.backBuffer, width, bandRows)) return;
    const BackBuffer& buffer = s.backBuffer;
    SelectedObject selectFont(buffer.dc, s.uiFont);
    SetBkMode(buffer.dc, TRANSPARENT);
    const Palette p = ChoosePalette(s.darkMode);
    s.drawnStatus = StatusLine(s.document, s.displayName, s.mode, s.shown.zoom, s.layout.zoom);
    s.drawnSecondLine = SecondHeaderLine(s.document, s.hoverIndex);
    const int lineHeight = std::max(s.lineHeight, 1);
    // Half a line each way holds accents past the font's ascent and the
    // taller glyphs of a font that GDI links in.
    const int textMargin = std::max(lineHeight / 2, 8);
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        const PixelTarget pixels{buffer.bits, width, rows};
        const Canvas c{buffer.dc, width, top, top + rows, pixels, lineHeight, textMargin};
        // GDI may still hold drawing of the last band or paint back.
        GdiFlush();
        Fill(c, 0, top, width, rows, p.background);
        PaintBody(s, c, p);
        if (top < s.headerHeight) PaintHeader(s, c, p);
        BitBlt(target, 0, top, width, rows, buffer.dc, 0, 0, SRCCOPY);
    }
}

}  // namespace gw
