// The face directories of SFNT data, for the checks of what goes to GDI.
#pragma once

#include <cstdint>
#include <optional>

#include "common/byte_reader.h"

namespace gw {

struct SfntTableRecord {
    uint32_t tag = 0, offset = 0, length = 0;
};

// Record INDEX of the table directory at DIRECTORY; none where it lies
// outside the data.
inline std::optional<SfntTableRecord> TableRecordAt(ByteSpan data, uint64_t directory, uint64_t index) {
    const uint64_t record = directory + 12 + 16 * index;
    const std::optional<uint32_t> tag = BeU32At(data, record), offset = BeU32At(data, record + 8),
                                  length = BeU32At(data, record + 12);
    if (!tag || !offset || !length) return std::nullopt;
    return SfntTableRecord{*tag, *offset, *length};
}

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
