// AmigaOS loadable ("hunk") files: the container of every bitmap font size
// file. Only what a font needs is read: code, data and bss hunks and their
// 32-bit relocations; kinds that a font never carries refuse the file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "common/byte_reader.h"

namespace gw {

struct HunkImage {
    std::vector<std::vector<uint8_t>> hunks;  // index 0 = first hunk of the hunk table
    // Per hunk: byte offset of a 32-bit pointer -> hunk number it points into.
    std::vector<std::map<uint32_t, uint32_t>> relocations;
};

struct HunkPointer {
    uint32_t hunk = 0;
    uint32_t offset = 0;
};

// Reads the hunk table and blocks up to the last end block; nullopt when the
// file is no loadable file, a block runs past the end, or a block kind is
// one that a font file does not use.
std::optional<HunkImage> ReadHunkFile(ByteSpan bytes);

// The pointer stored as a longword at `offset` of hunk 0: valid when the
// longword lies inside hunk 0, is not 0, and points inside its target hunk
// (named by hunk 0's relocations, else hunk 0 itself).
std::optional<HunkPointer> ResolveHunkPointer(const HunkImage& image, uint64_t offset);

}  // namespace gw
