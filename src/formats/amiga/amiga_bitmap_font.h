// Amiga bitmap font size files (a DiskFontHeader and TextFont, or
// ColorTextFont, in the first hunk of a loadable file) and raw 8x8 charsets,
// each turned into one AmigaFontSize with one byte per pixel.
#pragma once

#include <cstdint>
#include <optional>

#include "common/byte_reader.h"
#include "common/types.h"
#include "formats/amiga/amiga_data.h"

namespace gw {

// What a size file opened on its own tells about itself.
struct DiskFontInfo {
    WideString fontName;
    WideString version;  // from a "$VER:" text in the name field
    int32_t revision = 0;
};

// Reads one size file and appends it, named `name`, to `data` (its cells to
// data.pixels). On false nothing has changed, `info` included.
bool ParseDiskFont(ByteSpan bytes, const WideString& name, AmigaData& data, DiskFontInfo* info);

// The height a size file gives itself (the ySize ParseDiskFont takes), read
// without building its cells; none when ParseDiskFont could not find it.
std::optional<int32_t> DiskFontHeight(ByteSpan bytes);

// Appends a raw charset of 256 glyphs of 8 bytes (plus a blank default
// glyph). `bytes` must hold exactly 2048 bytes; fewer read as blank rows.
void MakeRawCharset(ByteSpan bytes, AmigaData& data);

// The style and font flag bits in words ("bold, proportional"), or "normal".
WideString StyleText(int32_t style, int32_t flags);

}  // namespace gw
