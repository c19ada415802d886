// Every glyph of a document, plain and inverse, at zoom 1 in one 32-bit
// top-down DIB section: each module renders each glyph once per mode, and
// painting is then one stretch per visible glyph.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "retro/retro_format.h"

namespace gw {

struct GlyphCache {
    HDC dc = nullptr;  // memory DC holding the bitmap; null when no cache exists
    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    const uint32_t* pixels = nullptr;  // the bitmap's pixels, top-down, `pixelWidth` to a row
    int32_t pixelWidth = 0;
    std::vector<int32_t> rowHeights;  // per set: cell height at zoom 1, at least 1
    std::vector<int32_t> rowOffsets;  // per set: first DIB row of its glyphs

    GlyphCache() = default;
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;
    ~GlyphCache();
};

// Renders every glyph of every set in `mode`. False (with the cache
// released) when the document has no glyph rows or the bitmap cannot be made.
bool BuildGlyphCache(GlyphCache& cache, const RetroDocument& doc, int32_t mode);
void ReleaseGlyphCache(GlyphCache& cache);

// A set's cell height as the cache holds it (1 without a cache).
int32_t CacheRowHeight(const GlyphCache& cache, size_t setIndex);

struct GlyphDraw {
    int32_t x = 0, y = 0;
    int32_t zoom = 1;
    int32_t glyph = 0;  // index within the set
    bool inverse = false;
    int32_t widthLimit = 0;    // > 0 and <= cellWidth: draw only that many columns
    bool transparent = false;  // the module's background shows what lies below
};

// The pixels of a top-down 32-bit DIB section selected into a DC, which
// glyphs can be copied into without a GDI call each.
struct PixelTarget {
    uint32_t* bits = nullptr;
    int32_t width = 0, height = 0;
};

// Stretches one glyph from the cache into `target`; a glyph the cache cannot
// give is a cell in the module's background colour.
void DrawGlyph(HDC target, const GlyphCache& cache, const RetroDocument& doc, int32_t mode, int32_t setIndex,
               const GlyphDraw& draw);

// The same, copying the pixels straight into `pixels` (the bitmap of
// `target`) when it is given: the same pixels as the stretch, clipped to the
// bitmap, at a fraction of a GDI call's cost per glyph.
void DrawGlyph(HDC target, const PixelTarget* pixels, const GlyphCache& cache, const RetroDocument& doc,
               int32_t mode, int32_t setIndex, const GlyphDraw& draw);

// The first n characters of a set in `columns` columns at a zoom, without
// gaps, on the module's background: a new bitmap (selected nowhere) that the
// caller owns, or null.
HBITMAP RenderSet(const GlyphCache& cache, const RetroDocument& doc, int32_t mode, int32_t setIndex, int32_t n,
                  int32_t columns, int32_t zoom, bool inverse);

// 0x00RRGGBB as a COLORREF.
inline COLORREF ModuleColour(uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace gw
