// The dots per inch the font page scales its lengths and fonts by. Alone in
// its file so that the Wine-run tests can link their own stand-in and play a
// DPI change, which Wine cannot make while a program runs.
#pragma once

#include <windows.h>

namespace gw {

// GetDpiForWindow where the system has it and it answers, else the screen's
// LOGPIXELSY, else 96.
UINT WindowDpi(HWND hwnd);

}  // namespace gw
