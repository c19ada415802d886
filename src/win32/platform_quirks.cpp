#include "win32/platform_quirks.h"

#include <windows.h>

namespace gw {

bool RunningUnderWine() {
    // A function-local static: initialised once, thread-safely.
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version");
    }();
    return wine;
}

bool WineKeepsRemovedMemoryFonts() {
    static const bool keeps = [] {
        if (!RunningUnderWine()) return false;
        // The address in this DLL's import table, as its calls go.
        auto address = reinterpret_cast<LPCWSTR>(&RemoveFontMemResourceEx);
        HMODULE owner = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                address, &owner))
            return false;
        return owner == GetModuleHandleW(L"gdi32.dll");
    }();
    return keeps;
}

}  // namespace gw
