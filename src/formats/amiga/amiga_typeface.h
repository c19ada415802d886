// The Amiga module's door to the Intellifont engine: recognising a typeface
// file and having it rendered into AmigaData. Both the load slot (a typeface
// opened directly) and FindBulletOutline (the outline file of an outline
// font) go through these two functions only.
#pragma once

#include "common/byte_reader.h"
#include "formats/amiga/amiga_data.h"
#include "retro/retro_format.h"

namespace gw {

// The typeface signature: at least 64 bytes, 00 44 00 01 at the start, and a
// longword at offset 12 of at least 20 that, plus 12, stays below the length.
bool IsAmigaTypefaceFile(ByteSpan bytes);

// Renders the typeface's outline sizes into `data` (through the Intellifont
// engine; only the smallest when doc.scope asks for the first set) and adds
// the engine's rows to `doc`. False when the engine refuses
// the file.
bool ReadAmigaTypeface(ByteSpan bytes, AmigaData& data, RetroDocument& doc);

}  // namespace gw
