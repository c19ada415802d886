// Keyboard and mouse input sent to the plug-in window as the window would
// receive it from the system, with modifier keys really held.
#pragma once

#include <windows.h>

#include "key_names.h"

namespace gw::host {

// Holds Ctrl, Shift and Alt in the thread's keyboard state (so that
// GetKeyState sees them) for the lifetime of the object.
class HeldModifiers {
public:
    explicit HeldModifiers(const KeyChord& chord);
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;
    ~HeldModifiers();

private:
    BYTE saved_[256] = {};
    bool changed_ = false;
};

// WM_KEYDOWN with the chord's modifiers held; messages the plug-in posts in
// answer are delivered before the modifiers are released, timer messages
// (its idle work) excepted.
void SendKey(HWND window, const KeyChord& chord);
// WM_MOUSEWHEEL at the window's centre; Ctrl is held and in MK_CONTROL when
// asked. Delivers what the plug-in posts as SendKey does.
void SendWheel(HWND window, int delta, bool ctrl);
// WM_MOUSEMOVE at a client position.
void SendMouseMove(HWND window, int x, int y);

}  // namespace gw::host
