#include "retro/win32/glyph_cache.h"
#include "win32/pixel_bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "win32/gdi_holders.h"

namespace gw {
namespace {

void FillRect(HDC dc, int x, int y, int w, int h, COLORREF colour) {
    RECT r{x, y, x + w, y + h};
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// Renders every glyph of the document into the DIB's pixels: per set, all
// plain glyphs first, then all inverse ones, through one scratch cell that is
// cleared once per set.
void RenderAllGlyphs(const GlyphCache& cache, const RetroDocument& doc, int32_t mode, uint32_t* bits,
                     size_t stride) {
    const RetroFormat& f = *doc.format;
    for (size_t s = 0; s < doc.sets.size(); ++s) {
        const CharSet& set = doc.sets[s];
        const size_t width = size_t(std::max(set.cellWidth, 1));
        const size_t height = size_t(cache.rowHeights[s]);
        std::vector<uint32_t> cell(width * height, 0);
        for (int pass = 0; pass < 2; ++pass) {
            const bool inverse = pass == 1;
            for (int32_t j = 0; j < set.count; ++j) {
                f.renderGlyph(doc, mode, int32_t(s), j, inverse, cell);
                const size_t top = size_t(cache.rowOffsets[s]) + size_t(inverse ? set.count + j : j) * height;
                for (size_t y = 0; y < height; ++y)
                    std::memcpy(bits + (top + y) * stride, cell.data() + y * width, width * sizeof(uint32_t));
            }
        }
    }
}

// What StretchBlt (COLORONCOLOR, integer zoom) or TransparentBlt would put
// into the bitmap, written directly: each destination pixel takes the source
// pixel it falls on; with `transparent`, source pixels of colour `key` leave
// the destination as it is.
void CopyZoomed(const PixelTarget& to, const uint32_t* from, int32_t fromStride, int32_t w, int32_t h,
                const GlyphDraw& d, bool transparent, uint32_t key) {
    if (d.zoom <= 0 || w <= 0 || h <= 0) return;  // a stretch to nothing draws nothing
    const int64_t zoom = d.zoom;
    const int64_t left = std::max<int64_t>(d.x, 0), top = std::max<int64_t>(d.y, 0);
    const int64_t right = std::min<int64_t>(int64_t(d.x) + zoom * w, to.width);
    const int64_t bottom = std::min<int64_t>(int64_t(d.y) + zoom * h, to.height);
    if (left >= right || top >= bottom) return;
    // Nothing GDI still holds back may land on these pixels afterwards.
    GdiFlush();
    for (int64_t y = top; y < bottom; ++y) {
        const uint32_t* source = from + ((y - d.y) / zoom) * fromStride;
        uint32_t* target = to.bits + y * to.width;
        for (int64_t x = left; x < right; ++x) {
            const uint32_t v = source[(x - d.x) / zoom];
            if (transparent && (v & 0xFFFFFF) == key) continue;
            target[x] = v;
        }
    }
}

}  // namespace

GlyphCache::~GlyphCache() { ReleaseGlyphCache(*this); }

void ReleaseGlyphCache(GlyphCache& cache) {
    if (cache.dc) {
        SelectObject(cache.dc, cache.previousBitmap);
        DeleteDC(cache.dc);
    }
    if (cache.bitmap) DeleteObject(cache.bitmap);
    cache.dc = nullptr;
    cache.bitmap = nullptr;
    cache.previousBitmap = nullptr;
    cache.pixels = nullptr;
    cache.pixelWidth = 0;
    cache.rowHeights.clear();
    cache.rowOffsets.clear();
}

bool BuildGlyphCache(GlyphCache& cache, const RetroDocument& doc, int32_t mode) {
    ReleaseGlyphCache(cache);
    if (!doc.format || doc.sets.empty()) return false;
    try {
        int64_t total = 0;
        int32_t width = 1;
        for (size_t s = 0; s < doc.sets.size(); ++s) {
            const CharSet& set = doc.sets[s];
            const int32_t height = std::max<int32_t>(doc.format->cellHeight(doc, int32_t(s), mode), 1);
            cache.rowHeights.push_back(height);
            cache.rowOffsets.push_back(int32_t(std::min<int64_t>(total, INT32_MAX)));
            total += 2 * int64_t(std::max(set.count, 0)) * height;
            width = std::max(width, set.cellWidth);
        }
        // A DIB taller than an int can say, or one whose bytes no size_t can
        // count, is as impossible as one GDI refuses.
        if (total == 0 || total > INT32_MAX || uint64_t(total) * uint64_t(width) * 4 > SIZE_MAX / 2) {
            ReleaseGlyphCache(cache);
            return false;
        }
        uint32_t* bits = nullptr;
        cache.bitmap = CreatePixelBitmap(width, int32_t(total), bits);
        if (!cache.bitmap) {
            ReleaseGlyphCache(cache);
            return false;
        }
        RenderAllGlyphs(cache, doc, mode, bits, size_t(width));
        GdiFlush();
        cache.pixels = bits;
        cache.pixelWidth = width;
        cache.dc = CreateCompatibleDC(nullptr);
        if (!cache.dc) {
            ReleaseGlyphCache(cache);
            return false;
        }
        cache.previousBitmap = SelectObject(cache.dc, cache.bitmap);
        return true;
    } catch (const std::bad_alloc&) {
        // The 32-bit host may not grant the scratch memory: glyphs then show
        // as empty cells.
        ReleaseGlyphCache(cache);
        return false;
    }
}

int32_t CacheRowHeight(const GlyphCache& cache, size_t setIndex) {
    return setIndex < cache.rowHeights.size() ? cache.rowHeights[setIndex] : 1;
}

void DrawGlyph(HDC target, const GlyphCache& cache, const RetroDocument& doc, int32_t mode, int32_t setIndex,
               const GlyphDraw& d) {
    DrawGlyph(target, nullptr, cache, doc, mode, setIndex, d);
}

void DrawGlyph(HDC target, const PixelTarget* pixels, const GlyphCache& cache, const RetroDocument& doc,
               int32_t mode, int32_t setIndex, const GlyphDraw& d) {
    const CharSet& set = doc.sets[size_t(setIndex)];
    int32_t w = set.cellWidth;
    if (d.widthLimit > 0 && d.widthLimit <= w) w = d.widthLimit;
    const int32_t h = cache.rowHeights.empty() ? 1 : CacheRowHeight(cache, size_t(setIndex));
    const uint32_t background = doc.format->backgroundColor(doc, mode);
    if (cache.dc && d.glyph >= 0 && d.glyph < set.count && size_t(setIndex) < cache.rowOffsets.size()) {
        const int32_t row = cache.rowOffsets[size_t(setIndex)] + h * (d.inverse ? d.glyph + set.count : d.glyph);
        if (pixels && pixels->bits && cache.pixels) {
            CopyZoomed(*pixels, cache.pixels + int64_t(row) * cache.pixelWidth, cache.pixelWidth, w, h, d,
                       d.transparent && !d.inverse, background & 0xFFFFFF);
            return;
        }
        if (d.transparent && !d.inverse) {
            TransparentBlt(target, d.x, d.y, d.zoom * w, d.zoom * h, cache.dc, 0, row, w, h,
                           ModuleColour(background));
        } else {
            StretchBlt(target, d.x, d.y, d.zoom * w, d.zoom * h, cache.dc, 0, row, w, h, SRCCOPY);
        }
        return;
    }
    FillRect(target, d.x, d.y, d.zoom * w, d.zoom * h, ModuleColour(background));
}

HBITMAP RenderSet(const GlyphCache& cache, const RetroDocument& doc, int32_t mode, int32_t setIndex, int32_t n,
                  int32_t columns, int32_t zoom, bool inverse) {
    const CharSet& set = doc.sets[size_t(setIndex)];
    n = std::min(n, set.count);
    if (n <= 0 || columns <= 0 || zoom <= 0) return nullptr;
    const int64_t h = CacheRowHeight(cache, size_t(setIndex));
    const int64_t rows = (int64_t(n) + columns - 1) / columns;
    const int64_t width = int64_t(columns) * set.cellWidth * zoom;
    const int64_t height = rows * h * zoom;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return nullptr;

    WindowDC screen(nullptr);
    if (!screen.get()) return nullptr;
    GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), int(width), int(height)));
    MemoryDC memory(screen.get());
    if (!bitmap || !memory.get()) return nullptr;
    {
        SelectedObject selected(memory.get(), bitmap.get());
        FillRect(memory.get(), 0, 0, int(width), int(height), ModuleColour(doc.format->backgroundColor(doc, mode)));
        SetStretchBltMode(memory.get(), COLORONCOLOR);
        for (int32_t j = 0; j < n; ++j) {
            GlyphDraw d;
            d.x = zoom * set.cellWidth * (j % columns);
            d.y = int32_t(zoom * h * (j / columns));
            d.zoom = zoom;
            d.glyph = j;
            d.inverse = inverse;
            DrawGlyph(memory.get(), cache, doc, mode, setIndex, d);
        }
    }
    return bitmap.Release();
}

}  // namespace gw
