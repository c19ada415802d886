#include "fontpage/page_bands.h"

#include <algorithm>

#include "fontpage/char_map.h"

namespace gw {
namespace {

// Outside the character map: title, information rows and samples, whose
// lines a band boundary may cut (each half is drawn clipped in its band).
int PlainBand(const FontPageState& s) { return Scaled(s, 96); }

// The character map's grid lines: [top, end] with a line every `row` rows.
struct GridLines {
    bool present = false;
    int top = 0, end = 0, row = 1;
};

GridLines GridOf(const FontPageState& s) {
    GridLines g;
    // The grid is the page's last item.
    const auto& items = s.layout.items;
    const auto grid = std::find_if(items.rbegin(), items.rend(),
                                   [](const PageItem& item) { return item.kind == PageItem::Kind::Grid; });
    if (grid == items.rend()) return g;
    g.present = true;
    g.top = grid->top;
    g.end = grid->bottom - 1;  // the bottom row's lower border
    g.row = std::max(1, CharMapRowHeight(s));
    return g;
}

}  // namespace

int FirstBandRows(const FontPageState& s) { return PlainBand(s); }

int BandEndBelow(const FontPageState& s, int top) {
    const GridLines g = GridOf(s);
    if (!g.present || top >= g.end) return top + PlainBand(s);
    if (top < g.top) return std::min(top + PlainBand(s), g.top);
    return g.top + ((top - g.top) / g.row + 1) * g.row;
}

int BandStartAbove(const FontPageState& s, int bottom) {
    const GridLines g = GridOf(s);
    if (!g.present || bottom <= g.top) return bottom - PlainBand(s);
    if (bottom > g.end) return std::max(bottom - PlainBand(s), g.end);
    return g.top + (bottom - g.top - 1) / g.row * g.row;
}

}  // namespace gw
