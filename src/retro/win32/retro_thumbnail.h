// Thumbnails of retro charsets for the host: the first set's characters in a
// 16-column block at the largest integer zoom that fits, scaled into the
// requested box keeping the aspect ratio. Only files a retro module loads
// get one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/types.h"
#include "retro/retro_format.h"
#include "retro/thumbnail_plan.h"

namespace gw {

// The host's thumbnail of `path` (settings are read first), or null; the
// caller owns the bitmap.
HBITMAP MakeRetroThumbnail(const WideString& path, int width, int height);

// The thumbnail of a loaded document in a mode. It renders only the glyphs
// the block shows, straight into the block's pixels.
HBITMAP RetroThumbnail(const RetroDocument& doc, int32_t mode, int width, int height);

// The same pixels by way of a whole glyph cache and Render set: the
// reference that RetroThumbnail is held to.
HBITMAP RetroThumbnailThroughCache(const RetroDocument& doc, int32_t mode, int width, int height);

// The block of cells at the plan's zoom: 32-bit pixels (0x00RRGGBB), top
// row first, plan.sourceWidth to a row.
struct ThumbnailBlock {
    std::vector<uint32_t> pixels;
};

// The two halves of RetroThumbnail: the block, and its stretch into the
// target size (a bitmap the caller owns). The block throws std::bad_alloc
// when its memory cannot be had; the stretch gives null when GDI fails.
void RenderThumbnailBlock(const RetroDocument& doc, int32_t mode, int32_t cellHeight, const ThumbnailPlan& plan,
                          ThumbnailBlock& block);
HBITMAP ScaleThumbnailBlock(const ThumbnailBlock& block, const ThumbnailPlan& plan);

}  // namespace gw
