// The stand-in for the file manager's Lister window: the parent of the
// plug-in window. It reports the keys the plug-in hands on to it and keeps
// the plug-in window filling its client area.
#pragma once

#include <windows.h>

namespace gw::host {

class ListerPlugin;

struct ListerWindowState {
    ListerPlugin* plugin = nullptr;
    HWND pluginWindow = nullptr;  // the window sized with the Lister window
    bool interactive = false;     // Escape closes, closing ends the message loop
};

// A top-level window whose client area is width x height; shown only when
// the state is interactive. The state must outlive the window.
HWND CreateListerWindow(ListerWindowState& state, int width, int height, const wchar_t* title);

// Delivers every pending message of this thread (posted ones included), as
// the file manager's message loop would between two user actions.
void PumpMessages();

// Shows the window and gives the plug-in window the focus.
void ShowListerWindow(HWND lister, ListerWindowState& state);
// Runs the message loop until the window is closed.
void RunMessageLoop(HWND lister);

}  // namespace gw::host
