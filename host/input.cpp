/*
 * Sends made-up key, wheel and mouse messages directly to a window with SendMessageW, then pumps
 * what was posted in reply. SendKey and SendWheel create a HeldModifiers first, and its destructor
 * runs when they return, so the modifiers stay down through the pump as well. SendMouseMove holds
 * no modifiers and lets timer messages through too.
 */
#include "input.h"

#include <cstring>

#include "lister_window.h"

namespace gw::host {
namespace {

// The state table has separate entries for the generic key and its left-hand twin; 0x80 is the
// down bit in both.
void Press(BYTE* state, int generic, int left) {
    state[generic] |= 0x80;
    state[left] |= 0x80;
}

bool IsExtendedKey(UINT virtualKey) {
    switch (virtualKey) {
        case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
        case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
        case VK_INSERT: case VK_DELETE: case VK_DIVIDE: case VK_APPS:
            return true;
        default:
            return false;
    }
}

}  // namespace

HeldModifiers::HeldModifiers(const KeyChord& chord) {
    if (!chord.ctrl && !chord.shift && !chord.alt) return;
    // On failure changed_ stays false, so the destructor does not write the zeroed saved_ back as
    // a real state.
    if (!GetKeyboardState(saved_)) return;
    BYTE state[256];
    std::memcpy(state, saved_, sizeof state);
    if (chord.ctrl) Press(state, VK_CONTROL, VK_LCONTROL);
    if (chord.shift) Press(state, VK_SHIFT, VK_LSHIFT);
    if (chord.alt) Press(state, VK_MENU, VK_LMENU);
    changed_ = SetKeyboardState(state) != 0;
}

HeldModifiers::~HeldModifiers() {
    if (changed_) SetKeyboardState(saved_);
}

void SendKey(HWND window, const KeyChord& chord) {
    HeldModifiers held(chord);
    // lParam as the system builds it: repeat count 1, scan code, extended-key
    // flag, and the context bit when Alt is down.
    UINT scan = MapVirtualKeyW(chord.virtualKey, MAPVK_VK_TO_VSC) & 0xFF;
    // Up has scan code 0x48 and is extended, so its lParam comes to 0x01480001.
    LPARAM lParam = 1 | (static_cast<LPARAM>(scan) << 16);
    if (IsExtendedKey(chord.virtualKey)) lParam |= LPARAM{1} << 24;
    if (chord.alt) lParam |= LPARAM{1} << 29;
    SendMessageW(window, WM_KEYDOWN, chord.virtualKey, lParam);
    PumpMessagesExceptTimers();
}

void SendWheel(HWND window, int delta, bool ctrl) {
    KeyChord chord;
    chord.ctrl = ctrl;
    HeldModifiers held(chord);
    RECT rect{};
    GetWindowRect(window, &rect);
    // The wheel message carries screen coordinates.
    LPARAM position = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // A negative delta keeps its bits: -120 becomes 0xFF88 in the high word.
    WPARAM wParam = MAKEWPARAM(ctrl ? MK_CONTROL : 0, static_cast<WORD>(static_cast<short>(delta)));
    SendMessageW(window, WM_MOUSEWHEEL, wParam, position);
    PumpMessagesExceptTimers();
}

void SendMouseMove(HWND window, int x, int y) {
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PumpMessages();
}

}  // namespace gw::host
