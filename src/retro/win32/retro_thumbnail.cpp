#include "retro/win32/retro_thumbnail.h"

#include <algorithm>
#include <new>
#include <vector>

#include "win32/gdi_holders.h"
#include "retro/document_loading.h"
#include "retro/thumbnail_plan.h"
#include "retro/win32/glyph_cache.h"
#include "win32/pixel_bitmap.h"
#include "retro/win32/retro_settings_store.h"

namespace gw {

// HALFTONE when reducing, plain pixel copies otherwise.
HBITMAP ScaleThumbnailBlock(HBITMAP source, const ThumbnailPlan& plan) {
    WindowDC screen(nullptr);
    if (!screen.get()) return nullptr;
    GdiObject<HBITMAP> target(CreateCompatibleBitmap(screen.get(), plan.targetWidth, plan.targetHeight));
    MemoryDC to(screen.get());
    MemoryDC from(screen.get());
    if (!target || !to.get() || !from.get()) return nullptr;
    {
        SelectedObject selectTarget(to.get(), target.get());
        SelectedObject selectSource(from.get(), source);
        if (plan.targetWidth < plan.sourceWidth) {
            SetStretchBltMode(to.get(), HALFTONE);
            SetBrushOrgEx(to.get(), 0, 0, nullptr);
        } else {
            SetStretchBltMode(to.get(), COLORONCOLOR);
        }
        StretchBlt(to.get(), 0, 0, plan.targetWidth, plan.targetHeight, from.get(), 0, 0, plan.sourceWidth,
                   plan.sourceHeight, SRCCOPY);
    }
    return target.Release();
}

// Each shown glyph is rendered once by its module and its pixels repeated
// zoom times each way.
HBITMAP RenderThumbnailBlock(const RetroDocument& doc, int32_t mode, int32_t cellHeight, const ThumbnailPlan& plan) {
    const CharSet& set = doc.sets[0];
    const size_t cellWidth = size_t(set.cellWidth), height = size_t(cellHeight), zoom = size_t(plan.zoom);
    const size_t stride = size_t(plan.sourceWidth);
    uint32_t* pixels = nullptr;
    GdiObject<HBITMAP> block(CreatePixelBitmap(plan.sourceWidth, plan.sourceHeight, pixels));
    if (!block) return nullptr;
    std::fill(pixels, pixels + stride * size_t(plan.sourceHeight), doc.format->backgroundColor(doc, mode));
    std::vector<uint32_t> cell(cellWidth * height, 0);  // cleared once per block
    std::vector<uint32_t> wide(cellWidth * zoom);
    for (int32_t j = 0; j < plan.count; ++j) {
        doc.format->renderGlyph(doc, mode, 0, j, false, cell);
        const size_t left = size_t(j % kThumbnailColumns) * cellWidth * zoom;
        const size_t top = size_t(j / kThumbnailColumns) * height * zoom;
        for (size_t y = 0; y < height; ++y) {
            const uint32_t* row = cell.data() + y * cellWidth;
            if (zoom == 1) {  // the usual case for a small box: rows copied as they are
                std::copy(row, row + cellWidth, pixels + (top + y) * stride + left);
                continue;
            }
            for (size_t x = 0; x < cellWidth; ++x) std::fill_n(wide.begin() + x * zoom, zoom, row[x]);
            for (size_t r = 0; r < zoom; ++r)
                std::copy(wide.begin(), wide.end(), pixels + (top + y * zoom + r) * stride + left);
        }
    }
    GdiFlush();
    return block.Release();
}

HBITMAP RetroThumbnail(const RetroDocument& doc, int32_t mode, int width, int height) {
    if (!doc.format || doc.sets.empty()) return nullptr;
    const int32_t cellHeight = std::max<int32_t>(doc.format->cellHeight(doc, 0, mode), 1);
    const std::optional<ThumbnailPlan> plan = PlanThumbnail(doc, cellHeight, width, height);
    if (!plan) return nullptr;
    try {
        GdiObject<HBITMAP> block(RenderThumbnailBlock(doc, mode, cellHeight, *plan));
        return block ? ScaleThumbnailBlock(block.get(), *plan) : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HBITMAP RetroThumbnailThroughCache(const RetroDocument& doc, int32_t mode, int width, int height) {
    GlyphCache cache;
    if (!PrepareGlyphCache(cache, doc, mode)) return nullptr;
    const std::optional<ThumbnailPlan> plan = PlanThumbnail(doc, CacheRowHeight(cache, 0), width, height);
    if (!plan) return nullptr;
    GdiObject<HBITMAP> block(RenderSet(cache, doc, 0, plan->count, kThumbnailColumns, plan->zoom, false));
    return block ? ScaleThumbnailBlock(block.get(), *plan) : nullptr;
}

HBITMAP MakeRetroThumbnail(const WideString& path, int width, int height) {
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
