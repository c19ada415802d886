// The plug-in window's pixels, painted by the window itself through
// WM_PRINTCLIENT: works for a hidden window and without a display, where
// reading the screen would not.
#pragma once

#include <windows.h>

#include "png_writer.h"

namespace gw::host {

// A 32-bit top-down DIB section of the window's client size, painted with
// WM_PRINTCLIENT (PRF_CLIENT). False after a diagnostic.
bool CaptureClient(HWND window, Pixels& out);

}  // namespace gw::host
