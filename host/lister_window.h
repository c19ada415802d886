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
// The same but for timer messages, which stay queued: what a step of input
// causes, its paints included. A message loop delivers timer messages only
// when nothing else waits, so they are the plug-in's idle work, which the
// user does not wait for (RunIdleWork runs it).
void PumpMessagesExceptTimers();
// Delivers messages, timer messages included, until none has come for
// `quietMs`: the plug-in's idle work done. Returns the time from the call
// until the last message was handled, 0 when none came.
double RunIdleWork(DWORD quietMs);

// Shows the window and gives the plug-in window the focus.
void ShowListerWindow(HWND lister, ListerWindowState& state);
// Runs the message loop until the window is closed.
void RunMessageLoop(HWND lister);

}  // namespace gw::host
