// The arithmetic of a retro thumbnail: how many characters of the first set
// it shows (in a block of 16 columns), the integer zoom that fits the block
// into the requested box, and the aspect-preserving size it is scaled to.
#pragma once

#include <cstdint>
#include <optional>

#include "retro/retro_format.h"

namespace gw {

inline constexpr int32_t kThumbnailColumns = 16;

struct ThumbnailPlan {
    int32_t count = 0;       // characters of set 0 shown
    int32_t rows = 0;        // rows of the 16-column block
    int32_t zoom = 1;        // integer zoom of the block
    int32_t sourceWidth = 0, sourceHeight = 0;  // the block at that zoom
    int32_t targetWidth = 0, targetHeight = 0;  // what the host receives
};

// The plan for set 0 of `doc` drawn with cells `cellHeight` rows high into a
// box of width x height. Nothing (no thumbnail) when the document has no set,
// the set has no characters, the box is empty, or the sizes do not fit an int.
std::optional<ThumbnailPlan> PlanThumbnail(const RetroDocument& doc, int32_t cellHeight, int32_t width,
                                           int32_t height);

}  // namespace gw
