#include "fontpage/char_map.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "fontpage/undrawable_glyphs.h"
#include "win32/gdi_holders.h"
#include "win32/platform_quirks.h"
#include "platform/win32/wide.h"

namespace gw {
namespace {

// A face that is not scalable and yields 7 listable characters falls back to its byte codes; with
// 8 it keeps the Unicode list.
constexpr size_t kMinUnicodeEntries = 8;

// Leaves out the control codes (0x7F to 0x9F included), surrogates, and U+FFFE and U+FFFF.
bool IsListable(uint32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

struct GridMetrics {
    int cellWidth, cellHeight, glyphArea, columns, rows;
};

GridMetrics MetricsOf(const FontPageState& s, int contentWidth) {
    GridMetrics m;
    m.cellWidth = Scaled(s, 64);
    m.cellHeight = CharMapRowHeight(s);
    m.glyphArea = Scaled(s, 56);
    m.columns = std::max(1, contentWidth / std::max(1, m.cellWidth));
    m.rows = int((s.codePoints.size() + size_t(m.columns) - 1) / size_t(m.columns));
    return m;
}

// "U+0041" for a character, "0x41" for a byte code; returns the length.
int CellLabel(uint32_t code, bool byteCode, wchar_t (&out)[8]) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    const int digits = byteCode ? 2 : 4;
    out[0] = byteCode ? L'0' : L'U';
    out[1] = byteCode ? L'x' : L'+';
    for (int d = 0; d < digits; ++d) out[2 + d] = kHex[(code >> (4 * (digits - 1 - d))) & 0xF];
    return 2 + digits;
}

// Fills the rectangle with the DC's background colour: a fill as cheap as
// GDI has, without a brush.
void FillSolid(HDC dc, int left, int top, int right, int bottom) {
    const RECT r{left, top, right, bottom};
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// The frames of the grid's rows [first, end), row 0's top at `top0`: each
// cell's 1-pixel outline from (left, top) to (left + cellWidth, top +
// cellHeight) inclusive, shared with its neighbours. Drawn as the grid's
// lines, a few dozen fills, not an outline a cell (which at 3840x2160 cost
// 2 ms a page step); the pixels are the same, the lines being solid.
void PaintFrames(HDC dc, const GridMetrics& m, size_t count, int margin, int top0, int first, int end,
                 COLORREF rule) {
    const COLORREF background = SetBkColor(dc, rule);
    const int fullRows = int(count / size_t(m.columns));
    for (int r = first; r < end; ++r) {
        const int cells = r < fullRows ? m.columns : int(count - size_t(r) * size_t(m.columns));
        const int top = top0 + r * m.cellHeight, right = margin + cells * m.cellWidth + 1;
        FillSolid(dc, margin, top, right, top + 1);
        FillSolid(dc, margin, top + m.cellHeight, right, top + m.cellHeight + 1);
    }
    const int fullEnd = std::min(end, fullRows);
    if (fullEnd > first) {
        for (int col = 0; col <= m.columns; ++col) {
            const int x = margin + col * m.cellWidth;
            FillSolid(dc, x, top0 + first * m.cellHeight, x + 1, top0 + fullEnd * m.cellHeight + 1);
        }
    }
    if (end > std::max(first, fullRows)) {  // the last row, not full
        const int cells = int(count - size_t(fullRows) * size_t(m.columns));
        const int top = top0 + fullRows * m.cellHeight;
        for (int col = 0; col <= cells; ++col) {
            const int x = margin + col * m.cellWidth;
            FillSolid(dc, x, top, x + 1, top + m.cellHeight + 1);
        }
    }
    SetBkColor(dc, background);
}

}  // namespace

void BuildCharacterList(FontPageState& s, HDC dc) {
    s.codePoints.clear();
    s.charMapDrawable.clear();
    DWORD size = GetFontUnicodeRanges(dc, nullptr);
    if (size >= sizeof(GLYPHSET)) {
        std::vector<uint8_t> buffer(size);
        auto* glyphs = reinterpret_cast<GLYPHSET*>(buffer.data());
        if (GetFontUnicodeRanges(dc, glyphs)) {
            // The ranges ascend. Wine (8 and 10) also reports the characters
            // above U+FFFF, cut to 16 bits, after the last BMP range: a range
            // that starts below the end of the one before is such a wrapped
            // one, and so is everything after it. The cut runs on Windows too:
            // there the ranges ascend as documented and it never fires; it
            // checks the returned list, which the loop's order relies on.
            uint32_t previousEnd = 0;
            // GLYPHSET already declares one range, so the room for ranges is counted from the
            // array's offset, not from sizeof(GLYPHSET).
            const size_t fitting = (size - offsetof(GLYPHSET, ranges)) / sizeof(WCRANGE);
            const size_t count = std::min<size_t>(glyphs->cRanges, fitting);
            for (size_t r = 0; r < count; ++r) {
                uint32_t first = glyphs->ranges[r].wcLow;
                uint32_t end = first + glyphs->ranges[r].cGlyphs;
                if (first < previousEnd) break;
                previousEnd = end;
                // The end is exclusive and held in 32 bits, so a range reaching 0xFFFF ends at
                // 0x10000 instead of wrapping to 0.
                for (uint32_t c = first; c < end && c <= 0xFFFF; ++c)
                    if (IsListable(c)) s.codePoints.push_back(c);
            }
        }
    }
    const FaceRecord& face = s.faces[size_t(s.currentFace)];
    if (s.codePoints.size() >= kMinUnicodeEntries || face.kind == FaceKind::Scalable) return;
    // Legacy .FON faces report little or no Unicode coverage: list their byte codes.
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    s.codePoints.clear();
    for (uint32_t c = tm.tmFirstChar; c <= tm.tmLastChar && c <= 255; ++c) s.codePoints.push_back(c);
    s.byteCharMap = true;
}

int CharMapRowHeight(const FontPageState& s) { return Scaled(s, 80); }

int CharMapGridHeight(const FontPageState& s, int contentWidth) {
    GridMetrics m = MetricsOf(s, contentWidth);
    return m.rows * m.cellHeight;
}

void PaintCharMapRows(FontPageState& s, HDC dc, const PagePalette& palette, int margin, int contentWidth, int y0,
                      int pageTop, int pageBottom) {
    GridMetrics m = MetricsOf(s, contentWidth);
    if (s.codePoints.empty()) return;
    HFONT glyphFont = CharMapFont(s);

    TEXTMETRICW tm{};
    {
        SelectedObject selected(dc, glyphFont);
        GetTextMetricsW(dc, &tm);
    }
    const int core = GlyphCore(tm);

    // A row reaches from its top to its lower border, one pixel into the next row.
    const int fromTop = pageTop - y0 - 1;
    int first = fromTop < 0 ? 0 : fromTop / m.cellHeight;
    const int toBottom = pageBottom - y0;
    int end = toBottom <= 0 ? 0 : std::min(m.rows, (toBottom + m.cellHeight - 1) / m.cellHeight);
    // A cell's glyph and label lie inside its frame, [top + 1, top +
    // cellHeight): only the rows whose inside reaches into the page rows are
    // drawn, so that rows painted in bands cut at the grid's lines draw no
    // cell twice (the frame's line is all the row above shows there).
    const int insideFrom = pageTop - y0;
    const int cellFirst = insideFrom <= 0 ? 0 : insideFrom / m.cellHeight;
    const int cellEnd = toBottom <= 1 ? 0 : std::min(m.rows, (toBottom - 1 + m.cellHeight - 1) / m.cellHeight);
    const size_t count = s.codePoints.size();
    if (s.charMapDrawable.size() != count) s.charMapDrawable.assign(count, 0);
    // Wine (8 and 10) measures the glyphs of an SFNT bitmap strike (an .otb)
    // as 0 wide in 64-bit and billions wide in 32-bit, though it draws them
    // with their true advance: centred by TA_CENTER they would sit off-centre
    // or off the page. Windows measures them truly; there a zero-width mark
    // stays centred.
    const bool wineMismeasuresStrike = RunningUnderWine() && s.charMapRasterIndex >= 0 && !s.byteCharMap;
    const int baselineInCell = HasHugeLineGap(tm)
                                   ? core * 35 / 100 + m.glyphArea / 2
                                   : (m.glyphArea - tm.tmHeight) / 2 + tm.tmAscent;
    struct Cell {
        size_t index;
        int left, top;
    };
    std::vector<Cell> cells;
    for (int r = cellFirst; r < cellEnd; ++r) {
        for (int col = 0; col < m.columns; ++col) {
            size_t i = size_t(r) * size_t(m.columns) + size_t(col);
            if (i >= count) break;
            cells.push_back({i, margin + col * m.cellWidth, y0 + r * m.cellHeight - s.scrollPos});
        }
    }
    // Frames, glyphs and labels each in one pass, each pass with its font
    // selected once: they do not overlap (the glyph is cut to the frame's
    // inside above the label's rectangle), so the order between them does
    // not show.
    PaintFrames(dc, m, count, margin, y0 - s.scrollPos, first, end, palette.rule);
    {
        SelectedObject selected(dc, glyphFont);
        SetTextColor(dc, palette.text);
        SetTextAlign(dc, TA_CENTER | TA_BASELINE);
        for (const Cell& c : cells) {
            const RECT inside{c.left + 1, c.top + 1, c.left + m.cellWidth, c.top + m.glyphArea};
            const int x = c.left + m.cellWidth / 2;
            const int baseline = c.top + baselineInCell;
            uint32_t code = s.codePoints[c.index];
            if (s.byteCharMap) {
                char byte = char(code);
                ExtTextOutA(dc, x, baseline, ETO_CLIPPED, &inside, &byte, 1, nullptr);
            } else {
                // A glyph Wine cannot draw keeps its cell and label, empty.
                // The answer is kept: asking costs more than the cell's text.
                uint8_t& drawable = s.charMapDrawable[c.index];
                if (drawable == 0) drawable = GlyphCrashesWine(dc, code) ? 2 : 1;
                wchar_t unit = wchar_t(code);
                if (drawable != 1) continue;
                SIZE extent{};
                if (wineMismeasuresStrike && GetTextExtentPoint32W(dc, &unit, 1, &extent) &&
                    (extent.cx <= 0 || extent.cx > tm.tmMaxCharWidth)) {
                    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
                    ExtTextOutW(dc, x - tm.tmAveCharWidth / 2, baseline, ETO_CLIPPED, &inside, &unit, 1, nullptr);
                    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
                } else {
                    ExtTextOutW(dc, x, baseline, ETO_CLIPPED, &inside, &unit, 1, nullptr);
                }
            }
        }
        SetTextAlign(dc, TA_LEFT | TA_TOP);
    }
    SelectedObject small(dc, s.smallFont);
    SetTextColor(dc, palette.accent);
    for (const Cell& c : cells) {
        wchar_t label[8];
        const int length = CellLabel(s.codePoints[c.index], s.byteCharMap, label);
        RECT labelRect{c.left, c.top + m.glyphArea, c.left + m.cellWidth, c.top + m.cellHeight};
        DrawTextW(dc, label, length, &labelRect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
}

}  // namespace gw
