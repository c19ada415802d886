// Renders an Intellifont typeface into Amiga font sizes: the whole
// repertoire, unhinted, at 12, 18, 24, 36 and 48 pixels per em, as 8-bit
// coverage cells that the Amiga module shows like any other colour size.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/byte_reader.h"
#include "common/types.h"
#include "formats/amiga/amiga_data.h"
#include "formats/intellifont/intellifont_engine.h"

namespace gw {

inline constexpr std::array<int32_t, 5> kIntellifontPixelSizes = {12, 18, 24, 36, 48};
// Only these characters shape the cells; symbols and other scripts may be cut.
inline constexpr uint32_t kIntellifontMetricsCodeLimit = 0x250;
inline constexpr float kIntellifontAscentCap = 9221.1f;
inline constexpr float kIntellifontDescentCap = 3512.8f;
inline constexpr size_t kIntellifontMinCharacters = 20;

// Appends one AmigaFontSize per pixel size that fits under the pixel-store
// limit to `data` (with their codes filled) and the rows "Glyphs"
// and "Rendering" to `infoRows`. False, with `data` and `infoRows` as they
// were, when the typeface is refused or no size fits.
bool ReadIntellifontFile(ByteSpan bytes, AmigaData& data, std::vector<InfoRow>& infoRows);

// The same at the given pixel sizes, in ascending order, drawing only the
// first `drawnCharacters` characters of each size: the rest keep their
// metrics, and share one blank cell. A thumbnail shows one size's first
// characters; the fuzzer renders one size per input, the reader's every step
// at a fraction of the work.
bool ReadIntellifontFile(ByteSpan bytes, std::span<const int32_t> pixelSizes, AmigaData& data,
                         std::vector<InfoRow>& infoRows, size_t drawnCharacters = SIZE_MAX);

}  // namespace gw
