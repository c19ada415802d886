// The lines a charset window drew in its header, as the window hands them
// out: a global atom holding a mark character and the line.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace gw::host {

// Line 0 is the status line, 1 the second line; nothing when the window
// gives no answer. The atom is deleted once read.
std::optional<std::wstring> ReadHeaderLine(HWND window, WORD line);

}  // namespace gw::host
