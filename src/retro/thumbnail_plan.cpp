/*
 * Sizes a thumbnail in steps that each build on the last: characters, rows, whole-number zoom,
 * then the size scaled to the box, computed in 64 bits and narrowed at the end.
 */
#include "retro/thumbnail_plan.h"

#include <algorithm>
#include <climits>

namespace gw {

std::optional<ThumbnailPlan> PlanThumbnail(const RetroDocument& doc, int32_t cellHeight, int32_t width,
                                           int32_t height) {
    if (!doc.format || doc.sets.empty() || width <= 0 || height <= 0) return std::nullopt;
    const CharSet& set = doc.sets[0];
    ThumbnailPlan plan;
    plan.count = std::min(doc.format->charsPerSet, set.count);
    // A first set without characters has nothing to show (and a block of
    // height 0 to divide by).
    if (plan.count <= 0 || set.cellWidth <= 0) return std::nullopt;
    plan.rows = (plan.count + kThumbnailColumns - 1) / kThumbnailColumns;
    const int64_t unitWidth = int64_t(kThumbnailColumns) * set.cellWidth;
    const int64_t unitHeight = int64_t(plan.rows) * std::max(cellHeight, 1);
    // A block larger than the box gives a quotient of 0, which is raised to 1; the scaling below
    // then shrinks it.
    plan.zoom = int32_t(std::max<int64_t>(std::min(height / unitHeight, width / unitWidth), 1));
    const int64_t sourceWidth = unitWidth * plan.zoom, sourceHeight = unitHeight * plan.zoom;
    // Tries the full width first and falls back to the full height. A 128x256 block in a 256x256
    // box would become 256x512, so it ends as 128x256.
    int64_t targetWidth = width, targetHeight = sourceHeight * width / sourceWidth;
    if (targetHeight > height) {
        targetWidth = sourceWidth * height / sourceHeight;
        targetHeight = height;
    }
    // Above zoom 1 the block fits the box, so only an unenlarged block can fail here.
    if (sourceWidth > INT32_MAX || sourceHeight > INT32_MAX) return std::nullopt;
    plan.sourceWidth = int32_t(sourceWidth);
    plan.sourceHeight = int32_t(sourceHeight);
    plan.targetWidth = int32_t(std::max<int64_t>(targetWidth, 1));
    plan.targetHeight = int32_t(std::max<int64_t>(targetHeight, 1));
    return plan;
}

}  // namespace gw
