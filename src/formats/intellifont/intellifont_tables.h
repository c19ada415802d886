// The two fixed tables of the Intellifont engine: Unicode codes to the
// typeface's own character ids, and accented Latin letters to base + accent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gw {

struct CharTableRow {
    uint16_t code;       // Unicode code
    uint16_t primary;    // character id tried first
    uint16_t alternate;  // character id tried when the primary is missing; 0 = none
};

struct CompositionRow {
    uint16_t code;    // the accented letter
    uint16_t base;    // code of the letter it is built on
    uint16_t accent;  // code of the accent placed on it; 0 = none
};

inline constexpr size_t kCharTableRows = 475;
inline constexpr size_t kCompositionTableRows = 162;

// Sorted by code, without repeats.
extern const std::array<CharTableRow, kCharTableRows> kCharacterTable;
// Ascending codes U+00C0..U+017F, then U+0110 last; the first match is used.
extern const std::array<CompositionRow, kCompositionTableRows> kCompositionTable;

}  // namespace gw
