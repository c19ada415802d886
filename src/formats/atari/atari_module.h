// Atari 8-bit character sets: 8x8 glyphs, 8 bytes each, 128 per set, stored
// in the machine's internal (screen code) order. Three file shapes: a plain
// dump, an Atari DOS binary load file, a Windows .FNT with 8x8 glyphs in
// ATASCII order. Glyphs are drawn as ANTIC text modes 2, 3 and 4 show them.
#pragma once

#include <cstdint>

#include "retro/retro_format.h"

namespace gw {

extern const RetroFormat kAtariFormat;

// Document variants.
enum AtariVariant : int32_t { kAtariRaw = 0, kAtariDosBinary = 1, kAtariWindowsFnt = 2 };

// Modes.
enum AtariMode : int32_t { kAnticMode2 = 0, kAnticMode3 = 1, kAnticMode4 = 2 };

// The internal code that holds the glyph of ATASCII code a (0..127), and back.
int32_t AtasciiToInternal(int32_t atascii);
int32_t InternalToAtascii(int32_t internal);

}  // namespace gw
