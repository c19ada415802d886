// The retro charset window (class GlyphwickRetroWLX): creation with its
// adopted state, reloading in place, the host's commands, and the window
// procedure with its keys, mouse, scroll bars and context menu.
#pragma once

#include <windows.h>

#include "common/types.h"
#include "platform/platform.h"
#include "retro/win32/retro_view_state.h"

namespace gw {

inline constexpr wchar_t kRetroClass[] = L"GlyphwickRetroWLX";

// A registered window message that a retro window answers with the text its
// last paint drew into a header line (wParam's low word: 0 status, 1 help or
// hover text). The answer is a global atom named kHeaderTextMark followed by
// the line's first kHeaderTextMaxLength characters; the caller reads it with
// GlobalGetAtomNameW and deletes it with GlobalDeleteAtom. 0: nothing drawn
// yet, or not a retro window. The mark keeps an empty line, and one that
// reads like "#123" (an integer atom), apart. Tests read the header through it.
inline constexpr wchar_t kHeaderTextMessage[] = L"GlyphwickRetroHeaderText";
inline constexpr char16_t kHeaderTextMark = u'|';
inline constexpr size_t kHeaderTextMaxLength = 254;  // an atom name holds 255 characters

// Menu command ids.
enum RetroCommand : int {
    kCmdZoomIn = 100,
    kCmdZoomOut = 101,
    kCmdFit = 102,
    kCmdNextMode = 103,
    kCmdInverse = 104,
    kCmdGrid = 105,
    kCmdCopyImage = 106,
    kCmdFirstMode = 200,
};

bool RegisterRetroClass(HINSTANCE instance);

// Whether the window is a retro charset window, told by its class name.
bool IsRetroWindow(HWND window);

RetroViewState* RetroStateOf(HWND window);

// Loads the file into `state` and makes it the shown document (mode, scroll
// positions, hover and display name start afresh). False, with the state
// unchanged, when no module loads the file. With `file`, its bytes stand in
// for reading the file.
bool AdoptIntoWindow(RetroViewState& state, const WideString& path, const FileSnapshot* file = nullptr);

// The load attempt of ListLoadW: a retro window over the parent's client
// area when a module loads the file, else null (the caller falls back to the
// font page). The class must be registered. With `file`, its bytes stand in
// for reading the file.
HWND OpenRetroWindow(HINSTANCE instance, HWND parent, const WideString& path, int showFlags,
                     const FileSnapshot* file = nullptr);

// ListLoadNextW on a retro window: 0 when the file replaced the shown one,
// 1 when it could not be loaded (the old document stays on screen).
int LoadNextIntoRetroWindow(HWND window, const WideString& path, int showFlags);

// ListSendCommand on a retro window: 1 copies the charset as an image, 2 sets
// the dark palette from bit 7 of the parameter; 0 handled, 1 not handled.
int RetroSendCommand(HWND window, int command, int parameter);

LRESULT CALLBACK RetroWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace gw
