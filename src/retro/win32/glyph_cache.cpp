/*
 * Renders a document's glyphs on first use and copies them, zoomed and clipped, into plain 32-bit
 * pixels. PrepareGlyphCache has to run first: it records a row height per set and sizes the
 * halves, and CachedGlyph gives null while the cache's mode is negative. A draw goes from
 * DrawGlyph through CachedGlyph to HalfOf, which takes the storage of a plain or inverse half once
 * and remembers a refusal. The module then fills that one cell, and CopyZoomed spreads it over the
 * target. RenderSet sends a run of glyphs along the same path into a new bitmap.
 */
#include "retro/win32/glyph_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "win32/pixel_bitmap.h"

namespace gw {
namespace {

// A set half larger than this is treated as one whose memory is refused: no
// real charset comes near it, and its size must stay countable in a size_t.
constexpr uint64_t kMaxHalfPixels = uint64_t(1) << 28;

// The rectangle is half-open and clipped to the target; the 64-bit arguments let a zoomed size be
// added to a far-off position without overflow.
void FillPixels(const PixelTarget& to, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t colour) {
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + w, to.width), bottom = std::min<int64_t>(y + h, to.height);
    if (left >= right || top >= bottom) return;
    for (int64_t row = top; row < bottom; ++row)
        std::fill(RowOf(to, row) + left, RowOf(to, row) + right, colour);
}

// Each target pixel takes the source pixel it falls on; with `transparent`,
// source pixels of colour `key` leave the target as it is. A source row is
// widened once and then copied to each of the zoom rows it covers.
void CopyZoomed(const PixelTarget& to, const uint32_t* from, int32_t fromStride, int32_t w, int32_t h,
                const GlyphDraw& d, bool transparent, uint32_t key) {
    if (d.zoom <= 0 || w <= 0 || h <= 0) return;  // a stretch to nothing draws nothing
    const int64_t zoom = d.zoom;
    const int64_t left = std::max<int64_t>(d.x, 0), top = std::max<int64_t>(d.y, 0);
    // The position is widened before the sum, so a glyph far outside at a large zoom is clipped
    // and does not wrap round into view.
    const int64_t right = std::min<int64_t>(int64_t(d.x) + zoom * w, to.width);
    const int64_t bottom = std::min<int64_t>(int64_t(d.y) + zoom * h, to.height);
    if (left >= right || top >= bottom) return;
    for (int64_t y = top; y < bottom;) {
        // y is never above d.y, so the division rounds down. With d.y = -5 and zoom 3, target row
        // 0 falls on source row 1, and rowEnd is -5 + 2 * 3 = 1: one row of that source row is
        // left to draw.
        const int64_t sourceRow = (y - d.y) / zoom;
        const int64_t rowEnd = std::min<int64_t>(bottom, d.y + (sourceRow + 1) * zoom);
        const uint32_t* source = from + sourceRow * fromStride;
        uint32_t* first = RowOf(to, y);
        if (zoom == 1) {
            if (transparent) {
                for (int64_t x = left; x < right; ++x) {
                    const uint32_t v = source[x - d.x];
                    // Only the low 24 bits are compared, so `key` must have its top byte clear;
                    // DrawGlyph masks it.
                    if ((v & 0xFFFFFF) != key) first[x] = v;
                }
            } else {
                std::memcpy(first + left, source + (left - d.x), size_t(right - left) * sizeof(uint32_t));
            }
        } else {
            for (int64_t x = left; x < right;) {
                const int64_t column = (x - d.x) / zoom;
                const int64_t runEnd = std::min<int64_t>(right, d.x + (column + 1) * zoom);
                const uint32_t v = source[column];
                if (!transparent || (v & 0xFFFFFF) != key) std::fill(first + x, first + runEnd, v);
                x = runEnd;
            }
        }
        // The other rows of this source row are the same pixels.
        for (int64_t row = y + 1; row < rowEnd; ++row) {
            uint32_t* target = RowOf(to, row);
            // A transparent row cannot be copied from the first one: where the key colour was
            // skipped, that row holds what lay below it there, which may differ in this row.
            if (transparent) {
                for (int64_t x = left; x < right; ++x) {
                    const uint32_t v = source[(x - d.x) / zoom];
                    if ((v & 0xFFFFFF) != key) target[x] = v;
                }
            } else {
                std::memcpy(target + left, first + left, size_t(right - left) * sizeof(uint32_t));
            }
        }
        y = rowEnd;
    }
}

GlyphCache::Half* HalfOf(GlyphCache& cache, const RetroDocument& doc, int32_t setIndex, bool inverse) {
    if (setIndex < 0 || size_t(setIndex) >= doc.sets.size() || size_t(setIndex) >= cache.rowHeights.size())
        return nullptr;
    GlyphCache::Half& half = cache.halves[size_t(setIndex) * 2 + (inverse ? 1 : 0)];
    // A refusal is remembered, so that painting does not try the same large allocation again for
    // each glyph; preparing or releasing the cache forgets it.
    if (half.pixels || half.failed) return half.pixels ? &half : nullptr;
    const CharSet& set = doc.sets[size_t(setIndex)];
    const uint64_t cell = uint64_t(std::max(set.cellWidth, 1)) * uint64_t(cache.rowHeights[size_t(setIndex)]);
    // A negative count becomes 0, which is refused before the division below. Dividing the limit
    // keeps the product from overflowing: with 256 glyphs a cell may have at most 2^28 / 256 =
    // 2^20 pixels.
    const uint64_t count = uint64_t(std::max(set.count, 0));
    // The storage stays untouched until glyphs are rendered into it, so a
    // large set costs memory only for what is drawn.
    if (count == 0 || cell > kMaxHalfPixels / count ||
        !(half.pixels = std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[size_t(cell * count)]))) {
        half.failed = true;
        return nullptr;
    }
    try {
        half.rendered.assign(size_t(count), 0);
        half.cellPixels = size_t(cell);
    } catch (const std::bad_alloc&) {
        // Pixels without their flags must not stay: the early return above would take the half for
        // a ready one.
        half.pixels.reset();
        half.failed = true;
        return nullptr;
    }
    return &half;
}

}  // namespace

// Pointers that CachedGlyph gave out are invalid after this.
void ReleaseGlyphCache(GlyphCache& cache) {
    cache.mode = -1;
    cache.rowHeights.clear();
    cache.halves.clear();
}

bool PrepareGlyphCache(GlyphCache& cache, const RetroDocument& doc, int32_t mode) {
    ReleaseGlyphCache(cache);
    if (!doc.format || doc.sets.empty()) return false;
    cache.rowHeights.reserve(doc.sets.size());
    for (size_t s = 0; s < doc.sets.size(); ++s)
        cache.rowHeights.push_back(std::max<int32_t>(doc.format->cellHeight(doc, int32_t(s), mode), 1));
    cache.halves.resize(2 * doc.sets.size());
    // Set last, so that an allocation that throws above leaves the cache marked as unprepared.
    cache.mode = mode;
    return true;
}

int32_t CacheRowHeight(const GlyphCache& cache, size_t setIndex) {
    return setIndex < cache.rowHeights.size() ? cache.rowHeights[setIndex] : 1;
}

const uint32_t* CachedGlyph(GlyphCache& cache, const RetroDocument& doc, int32_t setIndex, int32_t glyph,
                            bool inverse) {
    if (cache.mode < 0 || !doc.format) return nullptr;
    GlyphCache::Half* half = HalfOf(cache, doc, setIndex, inverse);
    const CharSet* set = half ? &doc.sets[size_t(setIndex)] : nullptr;
    if (!set || glyph < 0 || glyph >= set->count) return nullptr;
    const size_t cell = half->cellPixels;
    // Cells follow one another without gaps: glyph 3 of a set with 8 x 16 cells starts at pixel 3
    // * 128 = 384.
    uint32_t* pixels = half->pixels.get() + size_t(glyph) * cell;
    if (!half->rendered[size_t(glyph)]) {
        // A module that leaves pixels unwritten gets black, the same each time.
        std::fill_n(pixels, cell, 0u);
        doc.format->renderGlyph(doc, cache.mode, setIndex, glyph, inverse, std::span<uint32_t>(pixels, cell));
        // Marked only after the module has returned; if it throws, the next draw clears and
        // renders the cell again.
        half->rendered[size_t(glyph)] = 1;
    }
    return pixels;
}

size_t GlyphCacheBytes(const GlyphCache& cache) {
    size_t bytes = 0;
    // Counts a half's whole storage, rendered or not: 256 glyphs of 8 x 16 pixels are 256 * 128 *
    // 4 = 131072 bytes.
    for (const GlyphCache::Half& half : cache.halves)
        if (half.pixels) bytes += half.rendered.size() * half.cellPixels * sizeof(uint32_t);
    return bytes;
}

namespace {

// Columns of a glyph's cell that DrawGlyph copies.
int32_t DrawnColumns(const CharSet& set, const GlyphDraw& d) {
    const int32_t cellWidth = std::max(set.cellWidth, 1);
    // A limit of 0 or less, or one wider than the cell, means the full cell.
    return d.widthLimit > 0 && d.widthLimit <= cellWidth ? d.widthLimit : cellWidth;
}

}  // namespace

int64_t GlyphDrawRight(const CharSet& set, const GlyphDraw& d) {
    // For x = 10, zoom 2 and 8 drawn columns this is 26.
    return int64_t(d.x) + int64_t(d.zoom) * DrawnColumns(set, d);
}

void DrawGlyph(const PixelTarget& target, GlyphCache& cache, const RetroDocument& doc, int32_t setIndex,
               const GlyphDraw& d) {
    const CharSet& set = doc.sets[size_t(setIndex)];
    // The full cell width stays the distance between source rows, even when a width limit makes w
    // smaller.
    const int32_t cellWidth = std::max(set.cellWidth, 1);
    const int32_t w = DrawnColumns(set, d);
    const int32_t h = CacheRowHeight(cache, size_t(setIndex));
    const uint32_t background = doc.format->backgroundColor(doc, cache.mode) & 0xFFFFFF;
    if (!target.bits) return;
    if (const uint32_t* pixels = CachedGlyph(cache, doc, setIndex, d.glyph, d.inverse)) {
        CopyZoomed(target, pixels, cellWidth, w, h, d, d.transparent && !d.inverse, background);
        return;
    }
    FillPixels(target, d.x, d.y, int64_t(d.zoom) * w, int64_t(d.zoom) * h, background);
}

HBITMAP RenderSet(GlyphCache& cache, const RetroDocument& doc, int32_t setIndex, int32_t n, int32_t columns,
                  int32_t zoom, bool inverse) {
    const CharSet& set = doc.sets[size_t(setIndex)];
    n = std::min(n, set.count);
    if (n <= 0 || columns <= 0 || zoom <= 0) return nullptr;
    const int64_t h = CacheRowHeight(cache, size_t(setIndex));
    // Rounded up, so that a last row that is not full counts: 20 glyphs in 16 columns give (20 +
    // 15) / 16 = 2 rows.
    const int64_t rows = (int64_t(n) + columns - 1) / columns;
    const int64_t width = int64_t(columns) * set.cellWidth * zoom;
    const int64_t height = rows * h * zoom;
    // These bounds also keep the 32-bit cell positions in the loop from overflowing, as each cell
    // starts inside the bitmap.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return nullptr;
    uint32_t* bits = nullptr;
    HBITMAP bitmap = CreatePixelBitmap(int32_t(width), int32_t(height), bits);
    if (!bitmap) return nullptr;
    const PixelTarget target{bits, int32_t(width), int32_t(height)};
    // The cells after the last glyph in an unfilled row are never drawn, so they need the
    // background from here.
    FillPixels(target, 0, 0, width, height, doc.format->backgroundColor(doc, cache.mode) & 0xFFFFFF);
    for (int32_t j = 0; j < n; ++j) {
        GlyphDraw d;
        d.x = zoom * set.cellWidth * (j % columns);
        d.y = int32_t(zoom * h * (j / columns));
        d.zoom = zoom;
        d.glyph = j;
        d.inverse = inverse;
        DrawGlyph(target, cache, doc, setIndex, d);
    }
    return bitmap;
}

}  // namespace gw
