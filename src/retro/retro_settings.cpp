/*
 * Converts the viewer's settings between the INI file's integers and its text, and decides which
 * chosen mode is remembered.
 */
#include "retro/retro_settings.h"

namespace gw {

RetroSettings SettingsFromIni(int32_t zoom, int32_t stickyMode, int32_t inverse, int32_t grid) {
    RetroSettings s;
    // As an unsigned number a negative zoom is huge, so one comparison covers both ends: -1 and 13
    // give 0, 12 stays.
    s.zoom = uint32_t(zoom) > uint32_t(12) ? 0 : zoom;
    s.stickyMode = stickyMode;
    s.inverse = inverse != 0;
    s.grid = grid != 0;
    return s;
}

std::array<IniEntry, 4> SettingsToIni(const RetroSettings& s) {
    return {IniEntry{"Zoom", std::to_string(s.zoom)}, IniEntry{"StickyMode", std::to_string(s.stickyMode)},
            IniEntry{"Inverse", s.inverse ? "1" : "0"}, IniEntry{"Grid", s.grid ? "1" : "0"}};
}

int32_t StickyModeAfterSelecting(const RetroFormat& format, int32_t mode) {
    return format.stickyMode >= 0 && format.stickyMode == mode ? mode : -1;
}

}  // namespace gw
