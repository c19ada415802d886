// The four settings the retro charset viewer remembers across files and runs,
// and the rules by which they are read from and written to the host's INI
// file. Portable: the Win32 layer does the profile calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "retro/retro_format.h"

namespace gw {

struct RetroSettings {
    int32_t zoom = 0;         // 0 = fit to the window, 1..12 fixed
    int32_t stickyMode = -1;  // mode to open files in; -1 = none
    bool inverse = false;
    bool grid = true;
};

inline constexpr char kRetroIniSection[] = "GlyphwickRetro";

// The settings as read from the INI's integers (absent keys give the
// defaults 0, -1, 0 and 1). A zoom outside 0..12, negative ones included,
// means fit.
RetroSettings SettingsFromIni(int32_t zoom, int32_t stickyMode, int32_t inverse, int32_t grid);

struct IniEntry {
    const char* key;
    std::string value;
};

// What is written after every change: all four keys in this order, as
// decimal text, the booleans as 0 or 1.
std::array<IniEntry, 4> SettingsToIni(const RetroSettings& settings);

// The StickyMode setting after the user chooses a mode: the mode when it is
// the one mode the module remembers, else none.
int32_t StickyModeAfterSelecting(const RetroFormat& format, int32_t mode);

}  // namespace gw
