/*
 * Holds the single ModuleState that the loading code shares, and on unload unregisters the window
 * classes whose flags show they were registered.
 */
#include <windows.h>

#include "fontpage/font_page_window.h"
#include "retro/win32/retro_window.h"
#include "shell/module_state.h"

namespace gw {

ModuleState& Module() {
    static ModuleState state;
    return state;
}

}  // namespace gw

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    gw::ModuleState& m = gw::Module();
    if (reason == DLL_PROCESS_ATTACH) {
        m.instance = instance;
        // Nothing here handles threads, so the per-thread attach and detach calls are switched
        // off.
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        if (m.fontPageClassRegistered) UnregisterClassW(gw::kFontPageClass, m.instance);
        if (m.retroClassRegistered) {
            UnregisterClassW(gw::kRetroClass, m.instance);
            m.retroClassRegistered = false;
        }
    }
    return TRUE;
}
