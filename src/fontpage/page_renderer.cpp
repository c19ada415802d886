#include "fontpage/page_renderer.h"

#include <algorithm>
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
                               DT_SINGLELINE | DT_END_ELLIPSIS, c.palette.text);
    } else {
        HFONT font = face.kind == FaceKind::Raster ? RasterFont(s, ClosestRasterSize(face, 32))
                                                   : ScalableFont(s, Scaled(s, 40));
        height = DrawBaselineText(c, font, face.name, c.margin, c.y, c.contentWidth, true, c.palette.text);
    }
    c.y += height + Scaled(s, 10);
}

int DrawErrorPage(PageCanvas& c) {
    FontPageState& s = c.state;
    c.y += DrawTextBlock(c, s.headingFont, u"GLYPHWICK", c.margin, c.y, c.contentWidth, DT_SINGLELINE,
                         c.palette.accent) +
           Scaled(s, 8);
    c.y += DrawTextBlock(c, s.bodyFont, s.message, c.margin, c.y, c.contentWidth, DT_WORDBREAK, c.palette.text);
    int nameHeight = DrawTextBlock(c, s.smallFont, FileNamePart(s.path), c.margin, c.y + Scaled(s, 6),
                                   c.contentWidth, DT_WORDBREAK, c.palette.accent);
    return c.y + nameHeight + c.margin;
}

}  // namespace

// Painting stops below the client area: what lies further down is measured
// by the layout pass, which the first paint need not wait for.
bool BelowClient(const PageCanvas& c) { return c.draw && c.y - c.state.scrollPos >= c.clientHeight; }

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

int RenderPage(FontPageState& s, HDC dc, int clientWidth, int clientHeight, bool draw) {
    int margin = Scaled(s, 20);
    int contentWidth = std::max(clientWidth - 2 * margin, Scaled(s, 160));
    PageCanvas c{s, dc, draw, clientHeight, PaletteFor(s.darkPalette), margin, Scaled(s, 130), contentWidth, margin};
    SavedDC saved(dc);
    if (draw) {
        RECT all{0, 0, clientWidth, clientHeight};
        SetBkColor(dc, c.palette.background);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    }
    SetBkMode(dc, TRANSPARENT);
    if (!s.message.empty() || s.faces.empty()) return DrawErrorPage(c);

    DrawTitleLine(c);
    DrawInfoRows(c);
    if (BelowClient(c)) return c.y;
    DrawSectionHeading(c, u"TEXT SAMPLES");
    DrawSamples(c);
    if (BelowClient(c)) return c.y;
    ListCharacters(s);
    DrawSectionHeading(c, FormatWide("CHARACTER MAP  \xC2\xB7  %d characters", int(s.codePoints.size())));
    c.y += DrawCharMapGrid(c);
    return c.y + margin;
}

int DrawTextBlock(PageCanvas& c, HFONT font, const WideString& text, int x, int y, int width, UINT format,
                  COLORREF colour) {
    SelectedObject selected(c.dc, font);
    RECT r{x, y, x + width, y + kMeasureHeight};
    DrawTextW(c.dc, W(text), int(text.size()), &r, format | DT_NOPREFIX | DT_CALCRECT);
    int height = std::max(1, int(r.bottom - r.top));
    int scroll = c.state.scrollPos;
    if (c.draw && y - scroll < c.clientHeight && y + height - scroll > 0) {
        SetTextColor(c.dc, colour);
        RECT out{x, y - scroll, x + width, y + height - scroll};
        DrawTextW(c.dc, W(text), int(text.size()), &out, format | DT_NOPREFIX);
    }
    return height;
}

// 32-bit Wine measures glyphs it has neither an outline nor a monochrome
// bitmap for (those of a colour emoji font with only CBDT bitmaps) with
// whatever its stack held: widths in the billions, so that not one
// character fits and each would take a line of its own, pages of blank
// lines (64-bit Wine gives them no width). No run of characters is wider than
// the font's widest glyph times their number (plus the overhang GDI adds
// for a synthesised bold or italic); a wider answer measured
// nothing, and the text then counts as one line, as it does in 64-bit Wine.
// On Windows, and for every other font, extents stay within that bound.
static bool ImpossibleExtent(const TEXTMETRICW& tm, const SIZE& extent, int characters) {
    return tm.tmMaxCharWidth > 0 &&
           int64_t(extent.cx) > int64_t(tm.tmMaxCharWidth) * characters + std::max<LONG>(tm.tmOverhang, 0);
}

BaselineLine BaselineLineOf(const TEXTMETRICW& tm) {
    int core = std::max(1, int(tm.tmHeight - tm.tmInternalLeading));
    BaselineLine line{std::max(1, int(tm.tmHeight + tm.tmExternalLeading)), int(tm.tmAscent)};
    // Fonts with huge line gaps (some symbol and CJK fonts) would space the
    // lines far apart; use a line height from the glyph core instead.
    if (line.height > core * 9 / 5) {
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

int DrawBaselineText(PageCanvas& c, HFONT font, const WideString& wanted, int x, int y, int maxWidth, bool singleLine,
                     COLORREF colour) {
    SelectedObject selected(c.dc, font);
    // The face's own font: its glyphs that would crash Wine's renderer stay out,
    // in the measuring pass as in the drawing one so that both break alike.
    const WideString text = DrawableText(c.dc, wanted);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    const BaselineLine line = BaselineLineOf(tm);
    const int lineHeight = line.height, ascent = line.ascent;
    SetTextColor(c.dc, colour);
    SetTextAlign(c.dc, TA_BASELINE | TA_LEFT);
    const int length = int(text.size());
    const int scroll = c.state.scrollPos;
    int pos = 0;
    int lineTop = y;
    while (pos < length) {
        while (pos < length && text[size_t(pos)] == u' ') ++pos;
        if (pos >= length) break;
        int fit = 0;
        SIZE extent{};
        GetTextExtentExPointW(c.dc, W(text) + pos, length - pos, maxWidth, &fit, nullptr, &extent);
        if (fit == 0 && ImpossibleExtent(tm, extent, length - pos)) fit = length - pos;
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
        if (c.draw && lineTop - scroll >= c.clientHeight) break;
        if (c.draw && lineTop - scroll + lineHeight > 0) DrawTextLine(c.dc, x, lineTop - scroll + ascent, W(text) + pos, n);
        lineTop += lineHeight;
        pos += n;
        if (singleLine) break;
    }
    SetTextAlign(c.dc, TA_LEFT | TA_TOP);
    return std::max(lineTop - y, lineHeight);
}

void DrawSectionHeading(PageCanvas& c, const WideString& text) {
    FontPageState& s = c.state;
    c.y += Scaled(s, 14);
    c.y += DrawTextBlock(c, s.headingFont, text, c.margin, c.y, c.contentWidth, DT_SINGLELINE, c.palette.accent);
    c.y += Scaled(s, 4);
    int lineY = c.y - s.scrollPos;
    if (c.draw && lineY >= 0 && lineY <= c.clientHeight) {
        GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, c.palette.rule));
        SelectedObject selected(c.dc, pen.get());
        MoveToEx(c.dc, c.margin, lineY, nullptr);
        LineTo(c.dc, c.margin + c.contentWidth, lineY);
    }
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
    // .FON; but Wine draws the bitmap strikes of an SFNT (.otb, bitmap-only
    // TrueType) only for a font that asks for no anti-aliasing, and nothing
    // at all at the enumerated default quality. Colour bitmaps (CBDT, sbix)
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
    MarkLoadStep(LoadStep::CharacterList);
    BuildSamples(s);
    BuildInfoRows(s);
    MarkLoadStep(LoadStep::SamplesAndRows);
}

}  // namespace gw
