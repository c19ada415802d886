// The charset page fed from fuzzed documents: the header texts and the page
// arithmetic (fit zoom, layout, hit test, zoom and scroll steps) on whatever
// a module makes of the bytes. The first bytes choose the file name (and so
// the modules offered the file), the zoom, the grid and the window width.
#include <cstddef>
#include <cstdint>

#include "retro/charset_layout.h"
#include "retro/document_loading.h"
#include "retro/header_text.h"

namespace {

const char16_t* const kNames[] = {u"/nonexistent-gw-fuzz/CHARS.FNT", u"/nonexistent-gw-fuzz/CHARS.FN2",
                                  u"/nonexistent-gw-fuzz/topaz/8", u"/nonexistent-gw-fuzz/a.font",
                                  u"/nonexistent-gw-fuzz/a.otag"};
constexpr size_t kControlBytes = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    if (size < kControlBytes) return 0;
    const WideString path = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
    const int32_t zoomSetting = data[1] % (kMaxZoom + 1);
    const bool grid = data[2] & 1;
    const int64_t width = int64_t(data[3]) * 16 - 64;  // a few negative widths too
    RetroDocument doc;
    if (!LoadRetroDocumentFromBytes(ByteSpan(data + kControlBytes, size - kControlBytes), path, doc)) return 0;

    const WideString name = RetroDisplayName(path);
    for (int32_t mode = 0; mode < 3; ++mode) {
        if (StatusLine(doc, name, mode, zoomSetting, 3).size() > kStatusLineMax) __builtin_trap();
        ModeText(doc, mode);
        const PageLayout page = LayOutPage(doc, mode, zoomSetting, grid, width, 14);
        if (page.zoom < 1 || page.zoom > kMaxZoom || page.sets.size() != doc.sets.size()) __builtin_trap();
        if (page.contentWidth < 0 || page.contentHeight < 0) __builtin_trap();
        for (int32_t y = -8; y < page.contentHeight + 40; y += 7 + page.contentHeight / 24)
            for (int32_t x = -8; x < page.contentWidth + 40; x += 5 + page.contentWidth / 24) {
                const int32_t hit = HitTestGlyph(doc, mode, page, 30, 0, 0, x, y);
                if (hit >= 0 && SetOfCharacter(doc, hit) < 0) __builtin_trap();
            }
        ClampScroll(page.contentHeight, page.contentHeight, 300);
        WheelScrollPixels(-120, page.gap, page.zoom);
        ScrollLineStep(page.gap, page.zoom);
    }
    FitZoom(doc, grid, width);
    for (size_t s = 0; s < doc.sets.size(); ++s)
        if (SetHeading(doc, s).size() > kHeadingMax) __builtin_trap();
    int32_t total = 0;
    for (const CharSet& set : doc.sets) total += set.count;
    for (int32_t g = -1; g < total && g < 4096; ++g) SecondHeaderLine(doc, g);
    for (int32_t delta : {-1, 1}) {
        const int32_t z = SteppedZoom(zoomSetting, 3, delta);
        if (z < 1 || z > kMaxZoom) __builtin_trap();
    }
    return 0;
}
