// A throwaway Lister plug-in that the host's tests load in place of the real
// one. Everything it sees is made observable:
//  - its window paints four quadrants: red, green, blue, and white (black when
//    the dark flag 128 is set, toggled by the I key);
//  - command 1 and Ctrl+C put a status text on the clipboard (file, flags,
//    INI record, every key with the modifiers GetKeyState reported, wheel,
//    mouse, client size, position percent); Insert puts the pattern there as
//    a bitmap;
//  - arrow keys, I, Insert and Ctrl+C are its own; every other key is posted
//    to the parent window;
//  - thumbnails are filled with a colour that encodes the content length;
//  - a file named *slow* takes kSlowLoadMs to load and kSlowPaintMs to paint.
#pragma once

#include <windows.h>

#include <string>

namespace fake {

extern HINSTANCE g_instance;

constexpr wchar_t kClassName[] = L"FakePluginWLX";
constexpr COLORREF kTopLeft = RGB(255, 0, 0);
constexpr COLORREF kTopRight = RGB(0, 255, 0);
constexpr COLORREF kBottomLeft = RGB(0, 0, 255);
constexpr COLORREF kLight = RGB(255, 255, 255);
constexpr COLORREF kDark = RGB(0, 0, 0);
constexpr int kDarkFlag = 128;
constexpr DWORD kSlowLoadMs = 250;
constexpr DWORD kSlowPaintMs = 400;

struct DefaultParams {
    int size = 0;
    DWORD versionLow = 0;
    DWORD versionHigh = 0;
    std::string iniName;
    bool received = false;
};
extern DefaultParams g_params;

HWND CreateFakeWindow(HWND parent, const std::wstring& file, int showFlags);
bool IsFakeWindow(HWND window);
// Reload in place (ListLoadNextW's success path).
void ReloadFakeWindow(HWND window, const std::wstring& file, int showFlags);
int FakeCommand(HWND window, int command, int parameter);
void UnregisterFakeClass();

}  // namespace fake
