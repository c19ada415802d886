#include "retro/win32/retro_settings_store.h"

#include <windows.h>

namespace gw {
namespace {

struct SettingsStore {
    char iniPath[MAX_PATH] = {};
    bool read = false;
    RetroSettings values;
};

SettingsStore& Store() {
    static SettingsStore store;
    return store;
}

}  // namespace

RetroSettings& CurrentRetroSettings() { return Store().values; }

void SetRetroIniPath(const char* path) { lstrcpynA(Store().iniPath, path ? path : "", MAX_PATH); }

bool HaveRetroIniPath() { return Store().iniPath[0] != '\0'; }

void ReadRetroSettings() {
    SettingsStore& s = Store();
    if (s.read || !HaveRetroIniPath()) return;
    s.read = true;
    auto get = [&](const char* key, int fallback) {
        return int32_t(GetPrivateProfileIntA(kRetroIniSection, key, fallback, s.iniPath));
    };
    s.values = SettingsFromIni(get("Zoom", 0), get("StickyMode", -1), get("Inverse", 0), get("Grid", 1));
}

void WriteRetroSettings() {
    SettingsStore& s = Store();
    if (!HaveRetroIniPath()) return;
    for (const IniEntry& entry : SettingsToIni(s.values))
        WritePrivateProfileStringA(kRetroIniSection, entry.key, entry.value.c_str(), s.iniPath);
}

}  // namespace gw
