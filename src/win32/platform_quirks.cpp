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

}  // namespace gw
