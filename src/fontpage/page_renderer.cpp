#include "fontpage/page_renderer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "common/text.h"
#include "fontpage/char_map.h"
#include "win32/gdi_holders.h"
#include "fontpage/info_panel.h"
#include "fontpage/load_steps.h"
#include "fontpage/shaped_line.h"
#include "fontpage/text_samples.h"
#include "fontpage/undrawable_glyphs.h"
#include "platform/win32/wide.h"

namespace gw {
namespace {

// Rectangle height in which a text block is measured: effectively unbounded.
constexpr int kMeasureHeight = 100000;

void DrawTitleLine(PageCanvas& c) {
    FontPageState& s = c.state;
    const FaceRecord& face = s.faces[size_t(s.currentFace)];
    int height;
    if (!s.hasLatin) {
        height = DrawTextBlock(c, s.headingFont, face.name, c.margin, c.y, c.contentWidth,
                               DT_SINGLELINE | DT_END_ELLIPSIS, PageItem::Ink::Text);
    } else {
        HFONT font = face.kind == FaceKind::Raster ? RasterFont(s, ClosestRasterSize(face, 32))
                                                   : ScalableFont(s, Scaled(s, 40));
        height = DrawBaselineText(c, font, face.name, c.margin, c.y, c.contentWidth, true, PageItem::Ink::Text);
    }
    c.y += height + Scaled(s, 10);
}

int DrawErrorPage(PageCanvas& c) {
    FontPageState& s = c.state;
    c.y += DrawTextBlock(c, s.headingFont, u"GLYPHWICK", c.margin, c.y, c.contentWidth, DT_SINGLELINE,
                         PageItem::Ink::Accent) +
           Scaled(s, 8);
    c.y += DrawTextBlock(c, s.bodyFont, s.message, c.margin, c.y, c.contentWidth, DT_WORDBREAK, PageItem::Ink::Text);
    int nameHeight = DrawTextBlock(c, s.smallFont, FileNamePart(s.path), c.margin, c.y + Scaled(s, 6),
                                   c.contentWidth, DT_WORDBREAK, PageItem::Ink::Accent);
    return c.y + nameHeight + c.margin;
}

// Lays the page out for `clientWidth`; with `stopAt` below the top, only
// down to about there.
void LayOutPage(FontPageState& s, HDC dc, int clientWidth, int stopAt) {
    FontPageLayout& layout = s.layout;
    layout = FontPageLayout{};
    int margin = Scaled(s, 20);
    int contentWidth = std::max(clientWidth - 2 * margin, Scaled(s, 160));
    layout.width = clientWidth;
    layout.margin = margin;
    layout.contentWidth = contentWidth;
    PageCanvas c{s, dc, layout, stopAt, margin, Scaled(s, 130), contentWidth, margin};
    SavedDC saved(dc);
    layout.valid = true;
    if (!s.message.empty() || s.faces.empty()) {
        layout.height = DrawErrorPage(c);
        layout.complete = true;
        return;
    }
    DrawTitleLine(c);
    DrawInfoRows(c);
    if (BelowClient(c)) {
        layout.height = c.y;
        return;
    }
    DrawSectionHeading(c, u"TEXT SAMPLES");
    DrawSamples(c);
    if (BelowClient(c)) {
        layout.height = c.y;
        return;
    }
    ListCharacters(s);
    DrawSectionHeading(c, FormatWide("CHARACTER MAP  \xC2\xB7  %d characters", int(s.codePoints.size())));
    const int gridTop = c.y;
    c.y += CharMapGridHeight(s, contentWidth);
    PageItem grid;
    grid.kind = PageItem::Kind::Grid;
    grid.top = gridTop;
    grid.bottom = c.y + 1;  // the bottom row's lower border
    layout.items.push_back(grid);
    layout.height = c.y + margin;
    layout.complete = true;
}

COLORREF InkColour(const PagePalette& palette, PageItem::Ink ink) {
    return ink == PageItem::Ink::Accent ? palette.accent : palette.text;
}

void PaintItem(FontPageState& s, HDC dc, const PagePalette& palette, const PageItem& item, int pageTop, int pageBottom) {
    const FontPageLayout& layout = s.layout;
    const int scroll = s.scrollPos;
    switch (item.kind) {
        case PageItem::Kind::Block: {
            const WideString& text = layout.texts[item.text];
            SelectedObject selected(dc, item.font);
            SetTextColor(dc, InkColour(palette, item.ink));
            RECT out{item.rect.left, item.rect.top - scroll, item.rect.right, item.rect.bottom - scroll};
            DrawTextW(dc, W(text), int(text.size()), &out, item.format | DT_NOPREFIX);
            return;
        }
        case PageItem::Kind::Line: {
            const WideString& text = layout.texts[item.text];
            SelectedObject selected(dc, item.font);
            SetTextColor(dc, InkColour(palette, item.ink));
            SetTextAlign(dc, TA_BASELINE | TA_LEFT);
            DrawTextLine(dc, item.x, item.baseline - scroll, W(text) + item.start, item.count);
            SetTextAlign(dc, TA_LEFT | TA_TOP);
            return;
        }
        case PageItem::Kind::Rule: {
            GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, palette.rule));
            SelectedObject selected(dc, pen.get());
            MoveToEx(dc, item.rect.left, item.rect.top - scroll, nullptr);
            LineTo(dc, item.rect.right, item.rect.top - scroll);
            return;
        }
        case PageItem::Kind::Grid:
            PaintCharMapRows(s, dc, palette, layout.margin, layout.contentWidth, item.top, pageTop, pageBottom);
            return;
    }
}

}  // namespace

// A layout for the first paint stops below the client area: what lies
// further down is laid out by the layout pass, which the first paint need not
// wait for.
bool BelowClient(const PageCanvas& c) { return c.y >= c.stopAt; }

PagePalette PaletteFor(bool dark) {
    if (dark) return {0x1E1C1C, 0xECECEC, 0x9B9696, 0x4A4646};
    return {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT), 0x767070, 0xE0DCDC};
}

int ClosestRasterSize(const FaceRecord& face, int target) {
    int best = 0;
    for (size_t i = 1; i < face.rasterSizes.size(); ++i)
        if (std::abs(face.rasterSizes[i].height - target) < std::abs(face.rasterSizes[size_t(best)].height - target))
            best = int(i);
    return best;
}

void ForgetLayout(FontPageState& s) {
    s.layout = FontPageLayout{};
    s.picture.current = false;
}

bool EnsurePageLayout(FontPageState& s, HDC dc, int clientWidth, int neededTo) {
    FontPageLayout& layout = s.layout;
    if (layout.valid && layout.width == clientWidth && (layout.complete || layout.height >= neededTo)) return true;
    // Before the layout pass the first paint lays out only what it shows, and
    // a little more: a line's glyphs may reach above its own top.
    const int stopAt = s.layoutPending ? neededTo + Scaled(s, 200) : INT_MAX;
    LayOutPage(s, dc, clientWidth, stopAt);
    return layout.valid;
}

void PaintPageRows(FontPageState& s, HDC dc, int clientWidth, int top, int bottom) {
    const PagePalette palette = PaletteFor(s.darkPalette);
    SavedDC saved(dc);
    // Items that reach beyond the rows are cut there: the rows beside them
    // already show their part.
    IntersectClipRect(dc, 0, top, clientWidth, bottom);
    RECT rows{0, top, clientWidth, bottom};
    SetBkColor(dc, palette.background);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rows, nullptr, 0, nullptr);
    SetBkMode(dc, TRANSPARENT);
    const int pageTop = s.scrollPos + top;
    const int pageBottom = s.scrollPos + bottom;
    for (const PageItem& item : s.layout.items)
        if (item.top < pageBottom && item.bottom > pageTop) PaintItem(s, dc, palette, item, pageTop, pageBottom);
}

int RenderPage(FontPageState& s, HDC dc, int clientWidth, int clientHeight, bool draw) {
    if (!draw) {
        LayOutPage(s, dc, clientWidth, INT_MAX);
        return s.layout.height;
    }
    if (!EnsurePageLayout(s, dc, clientWidth, s.scrollPos + clientHeight)) return 0;
    PaintPageRows(s, dc, clientWidth, 0, clientHeight);
    return s.layout.height;
}

int DrawTextBlock(PageCanvas& c, HFONT font, const WideString& text, int x, int y, int width, UINT format,
                  PageItem::Ink ink) {
    SelectedObject selected(c.dc, font);
    RECT r{x, y, x + width, y + kMeasureHeight};
    DrawTextW(c.dc, W(text), int(text.size()), &r, format | DT_NOPREFIX | DT_CALCRECT);
    int height = std::max(1, int(r.bottom - r.top));
    // DrawTextW clips to the rectangle: the block paints nothing outside it.
    PageItem item;
    item.kind = PageItem::Kind::Block;
    item.ink = ink;
    item.top = y;
    item.bottom = y + height;
    item.font = font;
    item.rect = RECT{x, y, x + width, y + height};
    item.format = format;
    item.text = c.layout.texts.size();
    c.layout.texts.push_back(text);
    c.layout.items.push_back(item);
    return height;
}

// 32-bit Wine (8 and 10) measures glyphs it has neither an outline nor a
// monochrome bitmap for (those of a colour emoji font with only CBDT bitmaps)
// with whatever its stack held: widths in the billions, so that not one
// character fits and each would take a line of its own, pages of blank
// lines (64-bit Wine gives them no width). No run of characters is wider than
// the font's widest glyph times their number (plus the overhang GDI adds
// for a synthesised bold or italic); a wider answer measured
// nothing, and the text then counts as one line, as it does in 64-bit Wine.
// The guard runs on Windows too, without asking the platform: it checks a
// returned value against a bound every sound answer keeps, so there (and for
// every other font) it never fires, and costs one comparison.
static bool ImpossibleExtent(const TEXTMETRICW& tm, const SIZE& extent, int characters) {
    return tm.tmMaxCharWidth > 0 &&
           int64_t(extent.cx) > int64_t(tm.tmMaxCharWidth) * characters + std::max<LONG>(tm.tmOverhang, 0);
}

int GlyphCore(const TEXTMETRICW& tm) { return std::max(1, int(tm.tmHeight - tm.tmInternalLeading)); }

static int FontLineHeight(const TEXTMETRICW& tm) { return std::max(1, int(tm.tmHeight + tm.tmExternalLeading)); }

bool HasHugeLineGap(const TEXTMETRICW& tm) { return FontLineHeight(tm) > GlyphCore(tm) * 9 / 5; }

BaselineLine BaselineLineOf(const TEXTMETRICW& tm) {
    const int core = GlyphCore(tm);
    BaselineLine line{FontLineHeight(tm), int(tm.tmAscent)};
    // Fonts with huge line gaps (some symbol and CJK fonts) would space the
    // lines far apart; use a line height from the glyph core instead.
    if (HasHugeLineGap(tm)) {
        line.height = core * 7 / 5;
        line.ascent = core * 11 / 10;
    }
    return line;
}

BaselineLine BaselineLineOf(HDC dc, HFONT font) {
    SelectedObject selected(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    return BaselineLineOf(tm);
}

// How many characters of `text` from `pos` on fit into `maxWidth`, as
// GetTextExtentExPointW of the whole rest answers. It is asked about a part
// of the rest that grows until the answer lies inside it: the count that
// fits depends only on the characters up to the first that does not, and a
// long sample is then measured once, not once a line.
static int FittingCharacters(HDC dc, const WideString& text, int pos, int maxWidth, const TEXTMETRICW& tm) {
    const int rest = int(text.size()) - pos;
    int asked = std::min(rest, 64);
    for (;;) {
        int fit = 0;
        SIZE extent{};
        GetTextExtentExPointW(dc, W(text) + pos, asked, maxWidth, &fit, nullptr, &extent);
        if (fit == 0 && asked < rest) {
            asked = rest;  // whether nothing fits or nothing was measured takes the whole rest
            continue;
        }
        if (fit == 0 && ImpossibleExtent(tm, extent, rest)) return rest;
        if (fit < asked || asked == rest) return fit;
        asked = std::min(rest, asked * 2);
    }
}

int DrawBaselineText(PageCanvas& c, HFONT font, const WideString& wanted, int x, int y, int maxWidth, bool singleLine,
                     PageItem::Ink ink) {
    SelectedObject selected(c.dc, font);
    // The face's own font: its glyphs that would crash Wine's renderer stay out.
    const size_t textIndex = c.layout.texts.size();
    c.layout.texts.push_back(WithoutGlyphsThatCrashWine(c.dc, wanted));
    const WideString& text = c.layout.texts.back();
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    const BaselineLine line = BaselineLineOf(tm);
    const int lineHeight = line.height, ascent = line.ascent;
    // A line's glyphs are not clipped to the line: they may reach into the
    // lines around it (by the font's whole height at most), and a paint of
    // rows near the line draws it too.
    const int reach = std::max(lineHeight, int(tm.tmHeight));
    const int length = int(text.size());
    int pos = 0;
    int lineTop = y;
    while (pos < length) {
        while (pos < length && text[size_t(pos)] == u' ') ++pos;
        if (pos >= length) break;
        if (lineTop - reach >= c.stopAt) break;
        int fit = FittingCharacters(c.dc, text, pos, maxWidth, tm);
        int n;
        if (pos + fit < length) {
            n = std::max(fit, 1);
            for (int k = pos + fit; k >= pos + 1; --k) {
                if (text[size_t(k)] == u' ') {
                    n = k - pos;
                    break;
                }
            }
        } else {
            n = fit;
        }
        PageItem line;
        line.kind = PageItem::Kind::Line;
        line.ink = ink;
        line.top = lineTop - reach;
        line.bottom = lineTop + lineHeight + reach;
        line.font = font;
        line.x = x;
        line.baseline = lineTop + ascent;
        line.text = textIndex;
        line.start = pos;
        line.count = n;
        c.layout.items.push_back(line);
        lineTop += lineHeight;
        pos += n;
        if (singleLine) break;
    }
    return std::max(lineTop - y, lineHeight);
}

void DrawSectionHeading(PageCanvas& c, const WideString& text) {
    FontPageState& s = c.state;
    c.y += Scaled(s, 14);
    c.y += DrawTextBlock(c, s.headingFont, text, c.margin, c.y, c.contentWidth, DT_SINGLELINE, PageItem::Ink::Accent);
    c.y += Scaled(s, 4);
    PageItem rule;
    rule.kind = PageItem::Kind::Rule;
    rule.top = c.y;
    rule.bottom = c.y + 1;
    rule.rect = RECT{c.margin, c.y, c.margin + c.contentWidth, c.y};
    c.layout.items.push_back(rule);
    c.y += Scaled(s, 10);
}

// The cache's font for `key`, made from `lf` the first time. The font is
// held until the cache has taken it, so a cache that cannot grow (an
// allocation that fails mid-paint) does not leave it behind.
static HFONT CachedFont(FontPageState& s, int32_t key, const LOGFONTW& lf) {
    auto it = s.fontCache.find(key);
    if (it != s.fontCache.end()) return it->second;
    GdiObject<HFONT> font(CreateFontIndirectW(&lf));
    if (!font) return nullptr;
    s.fontCache.emplace(key, font.get());
    return font.Release();
}

HFONT ScalableFont(FontPageState& s, int pixelHeight) {
    if (auto it = s.fontCache.find(pixelHeight); it != s.fontCache.end()) return it->second;
    LOGFONTW lf = s.faces[size_t(s.currentFace)].logFont;
    lf.lfHeight = -pixelHeight;
    lf.lfWidth = 0;
    lf.lfQuality = DEFAULT_QUALITY;
    return CachedFont(s, pixelHeight, lf);
}

static bool HasColourGlyphs(const FontPageState& s) {
    return s.sfnt.hasColor ||
           std::any_of(s.sfntFaces.begin(), s.sfntFaces.end(), [](const SfntInfo& f) { return f.hasColor; });
}

HFONT RasterFont(FontPageState& s, int rasterIndex) {
    const FaceRecord& face = s.faces[size_t(s.currentFace)];
    if (rasterIndex < 0 || size_t(rasterIndex) >= face.rasterSizes.size()) return nullptr;
    LOGFONTW lf = face.rasterSizes[size_t(rasterIndex)].logFont;
    // A bitmap is never smoothed, so this changes nothing on Windows or for a
    // .FON and is asked on both; but Wine (8 and 10) draws the bitmap strikes
    // of an SFNT (.otb, bitmap-only TrueType) only for a font that asks for
    // no anti-aliasing, and nothing at all at the enumerated default quality.
    // Colour bitmaps (CBDT, sbix)
    // stay at that quality: without anti-aliasing Wine draws them as
    // scraps of black bars, where otherwise it draws nothing.
    if (!HasColourGlyphs(s)) lf.lfQuality = NONANTIALIASED_QUALITY;
    return CachedFont(s, rasterIndex + 100000, lf);
}

HFONT CharMapFont(FontPageState& s) {
    return s.charMapRasterIndex >= 0 ? RasterFont(s, s.charMapRasterIndex) : ScalableFont(s, Scaled(s, 30));
}

void ListCharacters(FontPageState& s) {
    if (s.codePointsListed) return;
    s.codePointsListed = true;
    WindowDC screen(nullptr);
    if (!screen.get()) return;
    SelectedObject selected(screen.get(), CharMapFont(s));
    BuildCharacterList(s, screen.get());
}

void ClearFontCache(FontPageState& s) {
    ForgetLayout(s);
    for (auto& [key, font] : s.fontCache) DeleteObject(font);
    s.fontCache.clear();
    s.charMapDrawable.clear();
}

void SelectFace(FontPageState& s, int index) {
    s.currentFace = index;
    ClearFontCache(s);
    s.codePoints.clear();
    s.codePointsListed = false;
    s.samples.clear();
    s.byteCharMap = false;
    s.hasLatin = true;
    s.scrollPos = 0;
    const FaceRecord& face = s.faces[size_t(index)];
    s.charMapRasterIndex = face.kind == FaceKind::Raster ? ClosestRasterSize(face, 20) : -1;
    {
        WindowDC screen(nullptr);
        if (screen.get()) {
            SelectedObject selected(screen.get(), CharMapFont(s));
            TestLatin(s, screen.get());
        }
    }
    // A face without Latin letters shows samples of its own characters.
    if (!s.hasLatin) ListCharacters(s);
    MarkLoadStep(LoadStep::LatinTest);
    BuildSamples(s);
    BuildInfoRows(s);
    MarkLoadStep(LoadStep::SamplesAndRows);
}

}  // namespace gw
