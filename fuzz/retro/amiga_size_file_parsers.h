// What both Amiga size-file harnesses run before the module sees the bytes:
// the hunk reader with pointers resolved across the first hunk, and the disk
// font parser on its own.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/amiga/amiga_bitmap_font.h"
#include "formats/amiga/amiga_hunk.h"

namespace gwfuzz {

inline void RunSizeFileParsers(gw::ByteSpan bytes) {
    using namespace gw;
    if (std::optional<HunkImage> image = ReadHunkFile(bytes)) {
        for (uint64_t offset = 0; offset < 160; offset += 2) ResolveHunkPointer(*image, offset);
    }
    AmigaData parsed;
    DiskFontInfo info;
    ParseDiskFont(bytes, u"x", parsed, &info);
}

}  // namespace gwfuzz
