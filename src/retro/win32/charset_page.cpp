#include "retro/win32/charset_page.h"

#include <algorithm>
#include <climits>

#include "win32/gdi_holders.h"
#include "win32/pixel_bitmap.h"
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

// The body's pixels are made in bands of rows, one after the other, in one
// buffer of plain memory, and copied to the target band by band; its text
// goes straight to the target afterwards, once a line. A whole window's
// buffer would be megabytes, which the heap takes fresh from the system, and
// whose first touch costs more than painting a small page. A band holds
// about as many pixels as 32 rows of a 1000-pixel window: a narrow page goes
// in fewer, taller bands.
constexpr int kBandPixels = 32 * 1024;
constexpr int kMaxBandRows = 128;

// One band of the window: rows [top, bottom) in window coordinates, which
// the page's rectangles are clipped to (the page may be far larger than
// GDI's coordinate range). Everything is placed in window coordinates; the
// band's own drawing functions move it into the buffer.
//
// Only the band's columns left of `inkRight` go through the buffer; the rest
// of the body is background, filled on the target at once: most pages are
// far narrower than the window, and every pixel that passes through the
// buffer is filled, drawn and copied. Whatever would draw right of inkRight
// sets `spilled`, and the body is then painted again across the window.
struct Canvas {
    int width;
    int inkRight;  // columns [0, inkRight) are painted into the buffer
    int top, bottom;
    const PixelTarget& pixels;  // the band's rows, clipped to inkRight
    int headerHeight;           // nothing of the body shows above it
    bool* spilled;
};

void NoteReach(const Canvas& c, int64_t right) {
    if (std::min<int64_t>(right, c.width) > c.inkRight) *c.spilled = true;
}

uint32_t PixelOf(COLORREF colour) {
    return (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
}

// Rectangles go straight into the buffer's pixels: a GDI call each would
// cost more than the pixels of a small page.
void Fill(const Canvas& c, int64_t x, int64_t y, int64_t w, int64_t h, COLORREF colour) {
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, c.top);
    const int64_t bottom = std::min<int64_t>(y + h, c.bottom);
    if (left >= std::min<int64_t>(x + w, c.width) || top >= bottom) return;
    NoteReach(c, x + w);
    const int64_t right = std::min<int64_t>(x + w, c.inkRight);
    if (left >= right) return;
    const uint32_t pixel = PixelOf(colour);
    for (int64_t row = top; row < bottom; ++row) {
        uint32_t* line = RowOf(c.pixels, row - c.top);
        std::fill(line + left, line + right, pixel);
    }
}

void Glyph(const Canvas& c, GlyphCache& cache, const RetroDocument& doc, int32_t setIndex, GlyphDraw d, int64_t y) {
    const int64_t height = int64_t(d.zoom) * CacheRowHeight(cache, size_t(setIndex));
    if (y >= c.bottom || y + height <= c.top || d.x >= c.width) return;
    NoteReach(c, GlyphDrawRight(doc.sets[size_t(setIndex)], d));
    if (d.x >= c.inkRight) return;
    d.y = int32_t(y - c.top);
    DrawGlyph(c.pixels, cache, doc, setIndex, d);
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
        if (y >= c.bottom || y + zoom * h <= std::max(c.top, c.headerHeight)) continue;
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

    const int64_t left = l.gridX + ox, top = l.gridY + oy;
    Fill(c, left, top, gap + (gap + cellW) * columns, gap + (gap + cellH) * l.rows, gap > 0 ? p.grid : moduleBackground);

    // Only the rows that reach into the band, below the header, are visited.
    const int64_t pitch = gap + cellH;
    const int64_t firstTop = top + gap;  // y of row 0's cells
    int64_t rowFrom = 0, rowTo = int64_t(l.rows) - 1;
    const int64_t lowest = int64_t(std::max(c.headerHeight, c.top)) - gap - cellH;  // a visible row's y is at least this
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

// The body's pixels in one band: grids, glyphs, hover frame, sample boxes.
// The glyph cache is prepared for the current mode.
void PaintBodyPixels(RetroViewState& s, const Canvas& c, const Palette& p) {
    const int64_t ox = -int64_t(s.scrollX), oy = int64_t(s.headerHeight) - s.scrollY;
    const size_t n = std::min(s.document.sets.size(), s.layout.sets.size());
    for (size_t i = 0; i < n; ++i) PaintSet(s, c, p, i, ox, oy);
}

// The right edge, in window columns, of the body's pixels by the layout:
// each set's grid (with a hover frame's overhang) and sample box. Whatever
// the drawing finds reaching further is caught as it is drawn.
int64_t BodyInkRight(const RetroViewState& s) {
    const PageLayout& page = s.layout;
    int64_t right = 0;
    const size_t n = std::min(s.document.sets.size(), page.sets.size());
    for (size_t i = 0; i < n; ++i) {
        const SetLayout& l = page.sets[i];
        right = std::max(right, l.gridX + GridWidth(s.document.sets[i], page.zoom, page.gap) + HoverFrameWidth(page.zoom));
        if (l.sampleWidth != 0) right = std::max<int64_t>(right, int64_t(l.sampleX) + l.sampleWidth);
    }
    return right - s.scrollX;
}

enum class BodyPaint { done, spilled, failed };

// Paints the body's pixels in the window's rows [from, height): bands of
// rows go through the buffer, `inkRight` columns wide, and everything right
// of inkRight and below the page is filled on the target. `spilled` when
// something reached past inkRight (the body is then unfinished); `failed`
// when the buffer could not be had.
BodyPaint PaintBodyBands(RetroViewState& s, HDC target, const Palette& p, HBRUSH background, int width, int from,
                         int height, int inkRight) {
    const int pageEnd = int(std::clamp<int64_t>(int64_t(s.headerHeight) - s.scrollY + s.layout.contentHeight, from,
                                                height));
    const int bandRows = std::clamp(kBandPixels / std::max(inkRight, 1), 1, std::min(kMaxBandRows, height - from));
    const int stride = std::max(inkRight, 1);
    try {
        s.bandPixels.resize(size_t(stride) * size_t(bandRows));
    } catch (const std::bad_alloc&) {
        return BodyPaint::failed;
    }
    EnsureGlyphCache(s);
    const uint32_t backgroundPixel = PixelOf(p.background);
    int inkEnd = from;  // the rows above this went through the buffer
    for (int top = from; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        // Below the page a band is background, unless something is found
        // reaching into it after all.
        const int ink = top < pageEnd ? inkRight : 0;
        bool spilled = false;
        const PixelTarget pixels{s.bandPixels.data(), ink, rows, stride};
        const Canvas c{width, ink, top, top + rows, pixels, s.headerHeight, &spilled};
        for (int row = 0; row < rows; ++row) std::fill_n(RowOf(pixels, row), ink, backgroundPixel);
        PaintBodyPixels(s, c, p);
        if (spilled) return BodyPaint::spilled;
        if (ink > 0) {
            const BITMAPINFO info = PixelBitmapInfo(stride, rows);
            StretchDIBits(target, 0, top, ink, rows, 0, 0, ink, rows, s.bandPixels.data(), &info, DIB_RGB_COLORS,
                          SRCCOPY);
            inkEnd = top + rows;
        }
    }
    const RECT right{inkRight, from, width, inkEnd}, below{0, inkEnd, width, height};
    if (right.left < right.right && right.top < right.bottom) FillRect(target, &right, background);
    if (below.top < below.bottom) FillRect(target, &below, background);
    return BodyPaint::done;
}

// The body's text, straight onto the target over its pixels, clipped to the
// body: the information rows and the set headings.
void DrawBodyText(const RetroViewState& s, HDC target, const Palette& p, int width, int height) {
    const RECT body{0, s.headerHeight, width, height};
    const int64_t ox = -int64_t(s.scrollX), oy = int64_t(s.headerHeight) - s.scrollY;
    const int64_t reach = std::max(s.lineHeight, 1);
    // A line whose rows, widened by its own height for ink past the font's
    // cell, stay outside the body, or that starts right of the window, is
    // left out.
    const auto shows = [&](int64_t x, int64_t y) {
        return y + 2 * reach > body.top && y - reach < body.bottom && x < width && x >= INT_MIN / 2;
    };
    const auto text = [&](int64_t x, int64_t y, const WideString& line, COLORREF colour) {
        if (!shows(x, y)) return;
        SetTextColor(target, colour);
        ExtTextOutW(target, int(x), int(y), ETO_CLIPPED, &body, W(line), UINT(line.size()), nullptr);
    };
    const auto& rows = s.document.infoRows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int64_t y = int64_t(s.lineHeight) * int64_t(i) + 10 + oy;
        text(10 + ox, y, rows[i].label, p.label);
        text(s.valueColumn + 10 + ox, y, rows[i].value, p.text);
    }
    const size_t n = std::min(s.document.sets.size(), s.layout.sets.size());
    for (size_t i = 0; i < n; ++i) {
        const SetLayout& l = s.layout.sets[i];
        // A heading is made only when it shows.
        if (l.labelY >= 0 && shows(l.gridX + ox, l.labelY + oy))
            text(l.gridX + ox, l.labelY + oy, SetHeading(s.document, i), p.label);
    }
}

// The header: a solid area, two lines of text and a rule.
void PaintHeader(const RetroViewState& s, HDC target, const Palette& p, int width, HBRUSH background, HBRUSH rule) {
    const RECT area{0, 0, width, s.headerHeight - 1};
    FillRect(target, &area, background);
    SetTextColor(target, p.text);
    TextOutW(target, 10, 4, W(s.drawnStatus), int(s.drawnStatus.size()));
    SetTextColor(target, p.label);
    TextOutW(target, 10, s.lineHeight + 4, W(s.drawnSecondLine), int(s.drawnSecondLine.size()));
    const RECT line{0, s.headerHeight - 1, width, s.headerHeight};
    FillRect(target, &line, rule);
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
        s.inkSpills = false;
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
    const Palette p = ChoosePalette(s.darkMode);
    GdiObject<HBRUSH> background(CreateSolidBrush(p.background)), rule(CreateSolidBrush(p.grid));
    if (!background || !rule) return;
    s.drawnStatus = StatusLine(s.document, s.displayName, s.mode, s.shown.zoom, s.layout.zoom);
    s.drawnSecondLine = SecondHeaderLine(s.document, s.hoverIndex);
    const int from = std::max(s.headerHeight, 0);
    if (from < height) {
        const int inkRight = s.inkSpills ? width : int(std::clamp<int64_t>(BodyInkRight(s), 0, width));
        BodyPaint body = PaintBodyBands(s, target, p, background.get(), width, from, height, inkRight);
        if (body == BodyPaint::spilled) {
            // Drawn wider than the layout tells: across the window, from now on.
            s.inkSpills = true;
            body = PaintBodyBands(s, target, p, background.get(), width, from, height, width);
        }
        if (body != BodyPaint::done) return;
    }
    // The text goes over the pixels in the target's own state, which is
    // given back as it was.
    SelectedObject selectFont(target, s.uiFont);
    const int previousMode = SetBkMode(target, TRANSPARENT);
    const COLORREF previousColour = GetTextColor(target);
    if (from < height) DrawBodyText(s, target, p, width, height);
    PaintHeader(s, target, p, width, background.get(), rule.get());
    SetTextColor(target, previousColour);
    SetBkMode(target, previousMode);
}

}  // namespace gw
