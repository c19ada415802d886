#include "win32/platform_quirks.h"

#include <windows.h>

#include <cstdlib>

namespace gw {

bool WineKeepsRemovedMemoryFonts() {
    // Only the import is looked at once: the platform's answer is asked on
    // every call, so that a test that plays Windows is answered as Windows.
    static const bool gdiRegistersMemoryFonts = [] {
        // The address in this DLL's import table, as its calls go.
        auto address = reinterpret_cast<LPCWSTR>(&RemoveFontMemResourceEx);
        HMODULE owner = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                address, &owner))
            return false;
        return owner == GetModuleHandleW(L"gdi32.dll");
    }();
    return RunningUnderWine() && gdiRegistersMemoryFonts;
}

bool WineFreezesOnFallbacksOfRemovedFiles() {
    static const int major = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        using VersionFn = const char*(__cdecl*)();
        auto version = ntdll ? reinterpret_cast<VersionFn>(GetProcAddress(ntdll, "wine_get_version")) : nullptr;
        const char* text = version ? version() : nullptr;
        return text ? std::atoi(text) : 0;
    }();
    return RunningUnderWine() && major >= 10;
}

bool WineRedrawsThemedScrollBarsSlowly() { return RunningUnderWine(); }

}  // namespace gw
