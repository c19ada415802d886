// The one answer every platform question of platform_quirks.h is built on,
// in a file of its own: the Wine-run tests link a stand-in for it alone
// (tests/win/platform_stand_in.cpp) to play Windows.
#include <windows.h>

#include "win32/platform_quirks.h"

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
