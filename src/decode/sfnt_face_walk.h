// The face directories of SFNT data, for the checks of what goes to GDI.
#pragma once

#include <cstdint>
#include <optional>

#include "common/byte_reader.h"

namespace gw {

// Whether CHECK(data, directory offset) holds for every face: the one face
// of a plain font (at 0), or each face of a collection ("ttcf"). A
// collection with no faces, or whose offsets lie outside the data, fails.
template <typename FaceCheck>
bool EveryFacePasses(ByteSpan data, FaceCheck check) {
    constexpr uint32_t kCollectionTag = 0x74746366;  // "ttcf"
    const std::optional<uint32_t> tag = BeU32At(data, 0);
    if (!tag) return false;
    if (*tag != kCollectionTag) return check(data, uint64_t(0));
    const std::optional<uint32_t> fontCount = BeU32At(data, 8);
    if (!fontCount || *fontCount == 0 || !RangeFits(12, 4 * uint64_t(*fontCount), data.size())) return false;
    for (uint64_t i = 0; i < *fontCount; ++i)
        if (!check(data, uint64_t(*BeU32At(data, 12 + 4 * i)))) return false;
    return true;
}

}  // namespace gw
