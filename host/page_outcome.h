// What a window the plug-in opened shows, told from the outside as a file
// manager's user would: a charset window, a font page with information, or
// a font page that shows only a message (a file GDI cannot load, say).
#pragma once

#include <windows.h>

#include <string>

#include "clipboard_reader.h"
#include "lister_plugin.h"

namespace gw::host {

struct PageOutcome {
    std::string what;  // "page", "charset", "message" or "none"
    std::string text;  // the message, or the page's first information row
    std::wstring copied;  // all a font page copied (its rows, or the message)
    int copyResult = -1;  // what ListSendCommand answered; -1 when not sent
};

// Classifies WINDOW (null: "none") by copying (ListSendCommand 1): a font page
// copies its information rows as "Label: value" lines from "File: NAME" on,
// a message page its message alone; a charset window has another class.
// What the plug-in copied stays on the clipboard. READER, if given, reads it
// in its second process.
PageOutcome ClassifyWindow(ListerPlugin& plugin, HWND lister, HWND window, ClipboardReader* reader = nullptr);

}  // namespace gw::host
