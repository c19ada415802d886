// The Amiga format module: bitmap font size files (one or several colour
// planes), .font contents files with all their sizes, outline tag files, raw
// 8x8 charsets and Intellifont typefaces. One character set per font size,
// drawn in the Workbench colours, black on grey.
#pragma once

#include <cstdint>

#include "formats/amiga/amiga_data.h"
#include "retro/retro_format.h"

namespace gw {

extern const RetroFormat kAmigaFormat;

// What kind of file a document was loaded from.
enum AmigaVariant : int32_t {
    kAmigaSizeFile = 0,
    kAmigaContentsFile = 1,
    kAmigaRawCharset = 2,
    kAmigaOutlineFont = 3,
    kAmigaTypefaceFile = 4,
};

// The module's private data of a document it loaded; null for any other.
const AmigaData* AmigaDataOf(const RetroDocument& doc);

}  // namespace gw
