#include "retro/win32/retro_settings_store.h"

#include <windows.h>

namespace gw {
namespace {

struct SettingsStore {
    char iniPath[MAX_PATH] = {};
    // Claimed by the first reader, so that two threads never both read and
    // store the INI's values.
    std::atomic<bool> read{false};
    SharedRetroSettings values;
};

// Constant-initialised (no guard, no constructor run at load): a thumbnail
// thread may be the first to touch it.
constinit SettingsStore store;

}  // namespace

RetroSettings CurrentRetroSettings() {
    RetroSettings s;
    s.zoom = store.values.zoom.load();
    s.stickyMode = store.values.stickyMode.load();
    s.inverse = store.values.inverse.load();
    s.grid = store.values.grid.load();
    return s;
}

SharedRetroSettings& WritableRetroSettings() { return store.values; }

void SetRetroSettings(const RetroSettings& settings) {
    store.values.zoom = settings.zoom;
    store.values.stickyMode = settings.stickyMode;
    store.values.inverse = settings.inverse;
    store.values.grid = settings.grid;
}

void SetRetroIniPath(const char* path) { lstrcpynA(store.iniPath, path ? path : "", MAX_PATH); }

bool HaveRetroIniPath() { return store.iniPath[0] != '\0'; }

void ReadRetroSettings() {
    if (!HaveRetroIniPath() || store.read.load() || store.read.exchange(true)) return;
    auto get = [](const char* key, int fallback) {
        return int32_t(GetPrivateProfileIntA(kRetroIniSection, key, fallback, store.iniPath));
    };
    SetRetroSettings(SettingsFromIni(get("Zoom", 0), get("StickyMode", -1), get("Inverse", 0), get("Grid", 1)));
}

void WriteRetroSettings() {
    if (!HaveRetroIniPath()) return;
    for (const IniEntry& entry : SettingsToIni(CurrentRetroSettings()))
        WritePrivateProfileStringA(kRetroIniSection, entry.key, entry.value.c_str(), store.iniPath);
}

}  // namespace gw
