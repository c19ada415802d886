// The glyphs of a document at zoom 1, plain and inverse, kept as plain
// pixels: each module renders a glyph the first time it is drawn in a mode
// and never again, and painting then copies rows of pixels. Nothing is
// rendered for a set (or its inverse half) that is never drawn, so a window
// opens at the cost of what its first paint shows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "retro/retro_format.h"

namespace gw {

struct GlyphCache {
    // One set's plain or inverse glyphs, cell after cell, each cellWidth x
    // rowHeight pixels (0x00RRGGBB, top row first). Storage is taken when the
    // half is first drawn; `failed` once it could not be.
    struct Half {
        std::unique_ptr<uint32_t[]> pixels;
        std::vector<uint8_t> rendered;  // per glyph: its cell holds the module's pixels
        size_t cellPixels = 0;
        bool failed = false;
    };

    int32_t mode = -1;                // mode the cache is prepared for; -1 none
    std::vector<int32_t> rowHeights;  // per set: cell height at zoom 1, at least 1
    std::vector<Half> halves;         // per set: plain at 2s, inverse at 2s + 1

    GlyphCache() = default;
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;
};

// Empties the cache and takes the document's cell heights in `mode`; renders
// nothing. False when the document has no sets.
bool PrepareGlyphCache(GlyphCache& cache, const RetroDocument& doc, int32_t mode);
void ReleaseGlyphCache(GlyphCache& cache);

// A set's cell height as the cache holds it (1 without a cache).
int32_t CacheRowHeight(const GlyphCache& cache, size_t setIndex);

// The cell of one glyph (cellWidth x CacheRowHeight pixels), rendered by its
// module if it is not yet; null when the set's storage cannot be had or the
// glyph lies outside the set.
const uint32_t* CachedGlyph(GlyphCache& cache, const RetroDocument& doc, int32_t setIndex, int32_t glyph,
                            bool inverse);

// Bytes of glyph storage the cache has taken.
size_t GlyphCacheBytes(const GlyphCache& cache);

struct GlyphDraw {
    int32_t x = 0, y = 0;
    int32_t zoom = 1;
    int32_t glyph = 0;  // index within the set
    bool inverse = false;
    int32_t widthLimit = 0;    // > 0 and <= cellWidth: draw only that many columns
    bool transparent = false;  // the module's background shows what lies below
};

// Top-down 32-bit pixels (of a DIB section, or plain memory), which glyphs
// are copied into without a GDI call each. The caller flushes GDI
// (GdiFlush) before handing pixels that GDI drew into to DrawGlyph. Drawing is clipped to width x
// height, which may be a left part of a wider bitmap whose rows lie `stride`
// pixels apart.
struct PixelTarget {
    uint32_t* bits = nullptr;
    int32_t width = 0, height = 0;
    int32_t stride = 0;  // 0: the rows are `width` pixels apart
};

inline uint32_t* RowOf(const PixelTarget& target, int64_t y) {
    return target.bits + y * (target.stride > 0 ? target.stride : target.width);
}

// Copies one glyph, zoomed, into `target`, clipped to it: each target pixel
// takes the glyph pixel it falls on, as an integer-zoom COLORONCOLOR stretch
// would; a transparent plain glyph leaves the pixels of the module's
// background colour as they were. A glyph the cache cannot give is a whole
// cell in the module's background colour.
void DrawGlyph(const PixelTarget& target, GlyphCache& cache, const RetroDocument& doc, int32_t setIndex,
               const GlyphDraw& draw);

// The column right of the last one that DrawGlyph would draw, before clipping.
int64_t GlyphDrawRight(const CharSet& set, const GlyphDraw& draw);

// The first n characters of a set in `columns` columns at a zoom, without
// gaps, on the module's background: a new top-down 32-bit DIB section
// (selected nowhere) that the caller owns, or null.
HBITMAP RenderSet(GlyphCache& cache, const RetroDocument& doc, int32_t setIndex, int32_t n, int32_t columns,
                  int32_t zoom, bool inverse);

// 0x00RRGGBB as a COLORREF.
inline COLORREF ModuleColour(uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace gw
