#include "fontpage/window_dpi.h"

#include "win32/gdi_holders.h"

namespace gw {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

// Windows before 10 lack the function, so it is looked up by name.
GetDpiForWindowFn DpiForWindowFunction() {
    static GetDpiForWindowFn fn = [] {
        HMODULE user = GetModuleHandleW(L"user32.dll");
        return user ? reinterpret_cast<GetDpiForWindowFn>(GetProcAddress(user, "GetDpiForWindow")) : nullptr;
    }();
    return fn;
}

}  // namespace

UINT WindowDpi(HWND hwnd) {
    UINT dpi = 0;
    if (auto fn = DpiForWindowFunction()) dpi = fn(hwnd);
    if (dpi == 0) {
        WindowDC screen(nullptr);
        dpi = screen.get() ? UINT(GetDeviceCaps(screen.get(), LOGPIXELSY)) : 0;
    }
    return dpi ? dpi : 96;
}

}  // namespace gw
