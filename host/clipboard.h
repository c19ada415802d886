// Reading what the plug-in put on the clipboard.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "png_writer.h"

namespace gw::host {

// Empties the clipboard, so that what is read later can only come from the
// plug-in in this run and not from an earlier one.
bool EmptyClipboardFor(HWND owner);
// CF_UNICODETEXT; nullopt when there is none.
std::optional<std::wstring> ReadClipboardText(HWND owner);
// CF_BITMAP; false when there is none.
bool ReadClipboardBitmap(HWND owner, Pixels& out);

}  // namespace gw::host
