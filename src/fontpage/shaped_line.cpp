#include "fontpage/shaped_line.h"

#include <usp10.h>

#include "win32/platform_quirks.h"

#include <vector>

namespace gw {
namespace {

// Wine shapes only runs with a character from U+0590 on (right-to-left
// letters, the scripts it shapes, embedding controls): below that it draws
// the characters as they are.
bool MayBeShaped(const wchar_t* text, int count) {
    for (int i = 0; i < count; ++i)
        if (text[i] >= 0x0590) return true;
    return false;
}

// Room for what shaping makes of one item, and for the writes Wine's
// shaping makes past its end on the way: Wine's shaping does not keep to
// the size it is given, so every buffer it fills is sized well above what a
// face's substitutions make of a line (Noto Nastaliq Urdu: under 4 glyphs a
// letter).
int GenerousBuffer(int count) { return 16 * count + 256; }

struct Shaped {
    bool complete = false;  // every item shaped
    std::vector<WORD> glyphs;  // all items' glyphs, in visual order
};

// Shapes the line as Wine's ExtTextOutW does: the items of a left-to-right
// paragraph in visual order, each shaped with one cache.
Shaped ShapeLikeWine(HDC dc, const wchar_t* text, int count) {
    Shaped out;
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    std::vector<SCRIPT_ITEM> items(static_cast<size_t>(count) + 2);
    int itemCount = 0;
    if (ScriptItemize(text, count, int(items.size()) - 1, &control, &state, items.data(), &itemCount) != S_OK ||
        itemCount <= 0)
        return out;
    std::vector<BYTE> levels(static_cast<size_t>(itemCount));
    std::vector<int> visual(static_cast<size_t>(itemCount));
    for (int i = 0; i < itemCount; ++i) levels[size_t(i)] = BYTE(items[size_t(i)].a.s.uBidiLevel);
    if (ScriptLayout(itemCount, levels.data(), visual.data(), nullptr) != S_OK) return out;

    const int room = GenerousBuffer(count);
    std::vector<WORD> glyphs(static_cast<size_t>(room));
    std::vector<WORD> clusters(static_cast<size_t>(room));
    std::vector<SCRIPT_VISATTR> attributes(static_cast<size_t>(room));
    SCRIPT_CACHE cache = nullptr;
    out.complete = true;
    for (int v = 0; v < itemCount; ++v) {
        SCRIPT_ITEM& item = items[size_t(visual[size_t(v)])];
        const int start = item.iCharPos;
        const int chars = items[size_t(visual[size_t(v)]) + 1].iCharPos - start;
        int made = 0;
        if (chars <= 0 || ScriptShape(dc, &cache, text + start, chars, room, &item.a, glyphs.data(),
                                      clusters.data(), attributes.data(), &made) != S_OK ||
            made < 0 || made > room) {
            out.complete = false;
            break;
        }
        out.glyphs.insert(out.glyphs.end(), glyphs.begin(), glyphs.begin() + made);
    }
    ScriptFreeCache(&cache);
    return out;
}

}  // namespace

void DrawTextLine(HDC dc, int x, int y, const wchar_t* text, int count) {
    // Only Wine's ExtTextOutW has the buffers described in the header.
    if (count > 0 && RunningUnderWine() && MayBeShaped(text, count)) {
        const Shaped shaped = ShapeLikeWine(dc, text, count);
        if (shaped.complete) {
            ExtTextOutW(dc, x, y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(shaped.glyphs.data()),
                        UINT(shaped.glyphs.size()), nullptr);
        } else {
            // Where shaping fails, Wine draws the characters unshaped.
            ExtTextOutW(dc, x, y, ETO_IGNORELANGUAGE, nullptr, text, UINT(count), nullptr);
        }
        return;
    }
    TextOutW(dc, x, y, text, count);
}

}  // namespace gw
