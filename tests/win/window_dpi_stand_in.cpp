/*
 * Answers gw::WindowDpi for every window from one global that StandInDpi sets and clears, falling
 * back to the system's value while it is zero.
 */
#include "window_dpi_stand_in.h"

#include "fontpage/window_dpi.h"

namespace {

UINT g_standIn = 0;

}  // namespace

namespace gwtest {

StandInDpi::StandInDpi(UINT dpi) { g_standIn = dpi; }
StandInDpi::~StandInDpi() { g_standIn = 0; }

}  // namespace gwtest

UINT gw::WindowDpi(HWND hwnd) {
    if (g_standIn) return g_standIn;
    using Fn = UINT(WINAPI*)(HWND);
    // Looked up at run time, since older Windows lacks this function; 96 is then used.
    static Fn fn = reinterpret_cast<Fn>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow"));
    const UINT dpi = fn ? fn(hwnd) : 0;
    return dpi ? dpi : 96;
}
