// The host's Lister plug-in interface, as far as this plug-in implements it.
#pragma once

#include <windows.h>

extern "C" {

// The record ListSetDefaultParams receives; the INI name starts at byte 12.
struct ListDefaultParams {
    int size;
    DWORD interfaceVersionLow;
    DWORD interfaceVersionHigh;
    char defaultIniName[MAX_PATH];
};

HWND __stdcall ListLoad(HWND parent, char* fileName, int showFlags);
HWND __stdcall ListLoadW(HWND parent, WCHAR* fileName, int showFlags);
int __stdcall ListLoadNext(HWND parent, HWND listWindow, char* fileName, int showFlags);
int __stdcall ListLoadNextW(HWND parent, HWND listWindow, WCHAR* fileName, int showFlags);
void __stdcall ListCloseWindow(HWND listWindow);
void __stdcall ListGetDetectString(char* detectString, int maxLength);
int __stdcall ListSendCommand(HWND listWindow, int command, int parameter);
void __stdcall ListSetDefaultParams(ListDefaultParams* params);
HBITMAP __stdcall ListGetPreviewBitmap(char* fileName, int width, int height, char* contentBuffer, int contentLength);
HBITMAP __stdcall ListGetPreviewBitmapW(WCHAR* fileName, int width, int height, char* contentBuffer,
                                        int contentLength);
}

// Result codes of ListLoadNext(W) and ListSendCommand.
inline constexpr int LISTPLUGIN_OK = 0;
inline constexpr int LISTPLUGIN_ERROR = 1;

// ListSendCommand commands.
inline constexpr int lc_copy = 1;
inline constexpr int lc_newparams = 2;
inline constexpr int lc_selectall = 3;
inline constexpr int lc_setpercent = 4;
