/*
 * Opens a window's context menu and answers it from inside the menu's own modal loop.
 * DriveContextMenu sets up the state and a thread hook, then sends the message. The hook works in
 * two stages: the first popup fills the item list, and the next idle notice turns that list into
 * posted keys. Hook and caller share one state object through a file-level pointer, which must be
 * valid for as long as the hook is installed.
 */
#include "context_menu.h"

#include "lister_window.h"

namespace gw::host {
namespace {

// The hook has no context pointer; one menu is driven at a time.
struct DriveState {
    HWND window = nullptr;
    int chooseId = -1;
    MenuRun run;
};
DriveState* g_drive = nullptr;

std::vector<MenuItemFact> ReadItems(HMENU menu) {
    std::vector<MenuItemFact> items;
    // The count is -1 on failure, which skips the loop and gives an empty list.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        // One less than the array, whose zeroed last element therefore still ends a long text.
        info.cch = 255;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        MenuItemFact item;
        item.separator = (info.fType & MFT_SEPARATOR) != 0;
        item.id = info.wID;
        item.checked = (info.fState & MFS_CHECKED) != 0;
        item.text = text;
        items.push_back(item);
    }
    return items;
}

void PostKeys(DriveState& d) {
    // The menu loop takes every keyboard message of the thread.
    if (d.chooseId >= 0) {
        int downs = 0;
        for (const MenuItemFact& item : d.run.items) {
            // Down steps over separators, so they don't count: with Copy, a separator and Zoom,
            // choosing Zoom takes two presses.
            if (item.separator) continue;
            ++downs;
            if (static_cast<int>(item.id) == d.chooseId) {
                d.run.found = true;
                break;
            }
        }
        if (d.run.found) {
            for (int i = 0; i < downs; ++i) PostMessageW(d.window, WM_KEYDOWN, VK_DOWN, 1);
            // Posted behind the Downs, so the highlight has reached the item when Enter is read.
            PostMessageW(d.window, WM_CHAR, L'\r', 1);
            return;
        }
    }
    // Also reached when the id is not in the menu: without a key the loop would go on and the sent
    // WM_CONTEXTMENU would not return.
    PostMessageW(d.window, WM_KEYDOWN, VK_ESCAPE, 1);
}

LRESULT CALLBACK WatchMenu(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && g_drive) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (message->hwnd == g_drive->window) {
            // Only the first popup is read; a submenu opened later does not replace the items.
            if (message->message == WM_INITMENUPOPUP && !g_drive->run.shown) {
                g_drive->run.shown = true;
                g_drive->run.items = ReadItems(reinterpret_cast<HMENU>(message->wParam));
            } else if (message->message == WM_ENTERIDLE && message->wParam == MSGF_MENU && g_drive->run.shown &&
                       !g_drive->run.drove) {
                // The idle message can come again while the menu is open; the flag keeps the keys
                // from being posted twice.
                g_drive->run.drove = true;
                PostKeys(*g_drive);
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

MenuRun DriveContextMenu(HWND window, int chooseId) {
    DriveState drive;
    drive.window = window;
    drive.chooseId = chooseId;
    g_drive = &drive;
    // The hook covers the calling thread alone, so the window must belong to that thread. If it
    // can't be set, no menu is opened and the result stays at its defaults.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchMenu, nullptr, GetCurrentThreadId());
    if (hook) {
        RECT rect{};
        GetWindowRect(window, &rect);
        // Where a right click at client (40, 60) would put it, in screen coordinates.
        SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(rect.left + 40, rect.top + 60));
        UnhookWindowsHookEx(hook);
    }
    g_drive = nullptr;
    PumpMessages();  // the chosen command arrives as a posted WM_COMMAND
    return drive.run;
}

}  // namespace gw::host
