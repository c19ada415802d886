// Drives the plug-in window's own context menu: WM_CONTEXTMENU is sent as the
// system sends it, and while the window's TrackPopupMenu runs its modal loop
// a thread hook reads the popup's items (at WM_INITMENUPOPUP) and, once the
// loop waits for input (WM_ENTERIDLE), posts the keys a person would press:
// Escape to close it, or Down to the item and Enter to choose it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace gw::host {

struct MenuItemFact {
    bool separator = false;
    UINT id = 0;
    bool checked = false;
    std::wstring text;
};

struct MenuRun {
    bool shown = false;     // a popup menu was initialised for the window
    bool drove = false;     // its modal loop ran and got the keys
    bool found = false;     // the item to choose was in it
    std::vector<MenuItemFact> items;
};

// chooseId < 0: read the menu and close it; otherwise choose that item.
MenuRun DriveContextMenu(HWND window, int chooseId);

}  // namespace gw::host
