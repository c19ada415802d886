/*
 * Draws the first glyphs of a document's first set as a block of kThumbnailColumns columns and
 * stretches it to the size that PlanThumbnail gives. RetroThumbnail renders the block into a
 * vector, while RetroThumbnailThroughCache gets it as a bitmap from RenderSet; both end in
 * ScaleInto, so they share its stretch modes. MakeRetroThumbnail comes before them for a path: it
 * reads the settings, loads the document and chooses the mode.
 */
#include "retro/win32/retro_thumbnail.h"

#include <algorithm>
#include <new>
#include <vector>

#include "win32/gdi_holders.h"
#include "win32/pixel_bitmap.h"
#include "retro/document_loading.h"
#include "retro/thumbnail_plan.h"
#include "retro/win32/glyph_cache.h"
#include "retro/win32/retro_settings_store.h"

namespace gw {

namespace {

// HALFTONE when reducing, plain pixel copies otherwise. `draw` puts the
// block into the target's DC.
template <typename Draw>
HBITMAP ScaleInto(const ThumbnailPlan& plan, Draw draw) {
    WindowDC screen(nullptr);
    if (!screen.get()) return nullptr;
    // Made to match the screen: a bitmap compatible with a fresh memory DC would be monochrome.
    GdiObject<HBITMAP> target(CreateCompatibleBitmap(screen.get(), plan.targetWidth, plan.targetHeight));
    MemoryDC to(screen.get());
    if (!target || !to.get()) return nullptr;
    // Declared after the bitmap and the DC, so it is destroyed before either of them.
    SelectedObject selectTarget(to.get(), target.get());
    if (plan.targetWidth < plan.sourceWidth) {
        SetStretchBltMode(to.get(), HALFTONE);
        // Windows requires the brush origin to be set again after HALFTONE is chosen, or brushes
        // may be misaligned.
        SetBrushOrgEx(to.get(), 0, 0, nullptr);
    } else {
        SetStretchBltMode(to.get(), COLORONCOLOR);
    }
    if (!draw(to.get())) return nullptr;
    return target.Release();
}

// A rendered set as RenderSet makes it, in a bitmap.
HBITMAP ScaleBitmapBlock(HBITMAP source, const ThumbnailPlan& plan) {
    return ScaleInto(plan, [&](HDC to) {
        MemoryDC from(to);
        if (!from.get()) return false;
        SelectedObject selectSource(from.get(), source);
        return StretchBlt(to, 0, 0, plan.targetWidth, plan.targetHeight, from.get(), 0, 0, plan.sourceWidth,
                          plan.sourceHeight, SRCCOPY) != FALSE;
    });
}

}  // namespace

// The block is stretched from plain memory: a DIB section of its size would
// be fresh pages from the system for every thumbnail, where the heap hands
// back the same memory each time.
HBITMAP ScaleThumbnailBlock(const ThumbnailBlock& block, const ThumbnailPlan& plan) {
    // StretchDIBits reads sourceWidth * sourceHeight pixels from the bare pointer, so a block of
    // any other size is turned down first.
    if (block.pixels.size() != size_t(plan.sourceWidth) * size_t(plan.sourceHeight)) return nullptr;
    return ScaleInto(plan, [&](HDC to) {
        const BITMAPINFO info = PixelBitmapInfo(plan.sourceWidth, plan.sourceHeight);
        return StretchDIBits(to, 0, 0, plan.targetWidth, plan.targetHeight, 0, 0, plan.sourceWidth,
                             plan.sourceHeight, block.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY) != 0;
    });
}

// Each shown glyph is rendered once by its module and its pixels repeated
// zoom times each way.
void RenderThumbnailBlock(const RetroDocument& doc, int32_t mode, int32_t cellHeight, const ThumbnailPlan& plan,
                          ThumbnailBlock& block) {
    // The document must have a format and at least one set; RetroThumbnail checks both before it
    // calls this.
    const CharSet& set = doc.sets[0];
    const size_t cellWidth = size_t(set.cellWidth), height = size_t(cellHeight), zoom = size_t(plan.zoom);
    const size_t stride = size_t(plan.sourceWidth);
    // The background also fills the cells right of the last glyph when the last row is not full.
    block.pixels.assign(stride * size_t(plan.sourceHeight), doc.format->backgroundColor(doc, mode));
    uint32_t* pixels = block.pixels.data();
    std::vector<uint32_t> cell(cellWidth * height, 0);  // cleared once per block
    std::vector<uint32_t> wide(cellWidth * zoom);
    for (int32_t j = 0; j < plan.count; ++j) {
        doc.format->renderGlyph(doc, mode, 0, j, false, cell);
        // With 16 columns, 8 x 16 cells and zoom 2, glyph 18 sits in column 2 of row 1: left is 2
        // * 8 * 2 = 32 and top is 1 * 16 * 2 = 32.
        const size_t left = size_t(j % kThumbnailColumns) * cellWidth * zoom;
        const size_t top = size_t(j / kThumbnailColumns) * height * zoom;
        for (size_t y = 0; y < height; ++y) {
            const uint32_t* row = cell.data() + y * cellWidth;
            if (zoom == 1) {  // the usual case for a small box: rows copied as they are
                std::copy(row, row + cellWidth, pixels + (top + y) * stride + left);
                continue;
            }
            // Each source row is widened once and then copied to its zoom target rows: at zoom 2
            // the pixels a b become a a b b, twice.
            for (size_t x = 0; x < cellWidth; ++x) std::fill_n(wide.begin() + x * zoom, zoom, row[x]);
            for (size_t r = 0; r < zoom; ++r)
                std::copy(wide.begin(), wide.end(), pixels + (top + y * zoom + r) * stride + left);
        }
    }
}

HBITMAP RetroThumbnail(const RetroDocument& doc, int32_t mode, int width, int height) {
    if (!doc.format || doc.sets.empty()) return nullptr;
    // At least 1, as in PrepareGlyphCache, so that both routes plan with the same height.
    const int32_t cellHeight = std::max<int32_t>(doc.format->cellHeight(doc, 0, mode), 1);
    const std::optional<ThumbnailPlan> plan = PlanThumbnail(doc, cellHeight, width, height);
    if (!plan) return nullptr;
    try {
        ThumbnailBlock block;
        RenderThumbnailBlock(doc, mode, cellHeight, *plan, block);
        return ScaleThumbnailBlock(block, *plan);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HBITMAP RetroThumbnailThroughCache(const RetroDocument& doc, int32_t mode, int width, int height) {
    GlyphCache cache;
    if (!PrepareGlyphCache(cache, doc, mode)) return nullptr;
    // The height comes from the cache because RenderSet spaces its rows by it, and the plan's
    // source size has to describe that same bitmap.
    const std::optional<ThumbnailPlan> plan = PlanThumbnail(doc, CacheRowHeight(cache, 0), width, height);
    if (!plan) return nullptr;
    GdiObject<HBITMAP> block(RenderSet(cache, doc, 0, plan->count, kThumbnailColumns, plan->zoom, false));
    return block ? ScaleBitmapBlock(block.get(), *plan) : nullptr;
}

HBITMAP MakeRetroThumbnail(const WideString& path, int width, int height) {
    // Must come before the mode is chosen below, which uses the stored sticky mode; after the
    // first successful read in the process it does nothing.
    ReadRetroSettings();
    RetroDocument doc;
    try {
        if (!LoadThumbnailDocument(path, doc)) return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return RetroThumbnail(doc, ChooseInitialMode(doc, CurrentRetroSettings().stickyMode), width, height);
}

}  // namespace gw
