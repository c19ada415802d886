/*
 * Drops, under Wine, each character whose glyph metrics in the DC's selected font show a box too
 * large for an int; elsewhere the text comes back unchanged.
 */
#include "fontpage/undrawable_glyphs.h"

#include <climits>

#include "win32/platform_quirks.h"

namespace gw {

bool GlyphCrashesWine(HDC dc, uint32_t code) {
    if (!RunningUnderWine()) return false;
    static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    // The identity matrix lets Wine answer from its per-font metrics cache.
    if (GetGlyphOutlineW(dc, code, GGO_METRICS, &gm, 0, nullptr, &kIdentity) == GDI_ERROR) return false;
    // A height of -3 stored unsigned reads as 4294967293, above INT_MAX.
    return gm.gmBlackBoxX > UINT(INT_MAX) || gm.gmBlackBoxY > UINT(INT_MAX);
}

WideString WithoutGlyphsThatCrashWine(HDC dc, const WideString& text) {
    if (!RunningUnderWine()) return text;
    WideString kept;
    kept.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t code = text[i];
        size_t length = 1;
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For example, D83D DE00 gives 10000 + F400 + 200 = 1F600, all in hex. An unpaired
            // surrogate is queried as it stands.
            code = 0x10000 + ((code - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            length = 2;
        }
        if (!GlyphCrashesWine(dc, code)) kept.append(text, i, length);
        i += length;
    }
    return kept;
}

}  // namespace gw
