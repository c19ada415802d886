// A Lister plug-in DLL loaded the way the file manager loads it: LoadLibrary
// and the ten exports by their plain names.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace gw::host {

// The file manager's default-parameters record: natural alignment puts the
// INI name at byte 12.
struct ListDefaultParams {
    int size;
    DWORD versionLow;
    DWORD versionHigh;
    char defaultIniName[MAX_PATH];
};
static_assert(sizeof(ListDefaultParams) == 272);

using ListLoadFn = HWND(WINAPI*)(HWND parent, char* fileName, int showFlags);
using ListLoadWFn = HWND(WINAPI*)(HWND parent, WCHAR* fileName, int showFlags);
using ListLoadNextFn = int(WINAPI*)(HWND parent, HWND listWindow, char* fileName, int showFlags);
using ListLoadNextWFn = int(WINAPI*)(HWND parent, HWND listWindow, WCHAR* fileName, int showFlags);
using ListCloseWindowFn = void(WINAPI*)(HWND listWindow);
using ListGetDetectStringFn = void(WINAPI*)(char* detectString, int maxLength);
using ListSendCommandFn = int(WINAPI*)(HWND listWindow, int command, int parameter);
using ListSetDefaultParamsFn = void(WINAPI*)(ListDefaultParams* params);
using ListGetPreviewBitmapFn = HBITMAP(WINAPI*)(char* fileName, int width, int height, char* contentBuffer,
                                                int contentLength);
using ListGetPreviewBitmapWFn = HBITMAP(WINAPI*)(WCHAR* fileName, int width, int height, char* contentBuffer,
                                                 int contentLength);

// The interface version this host claims (2.12).
constexpr DWORD kInterfaceVersionHigh = 2;
constexpr DWORD kInterfaceVersionLow = 12;

class ListerPlugin {
public:
    ListerPlugin() = default;
    ListerPlugin(const ListerPlugin&) = delete;
    ListerPlugin& operator=(const ListerPlugin&) = delete;
    ~ListerPlugin();

    // False after a diagnostic when the DLL does not load or lacks ListLoadW.
    bool Load(const std::wstring& path);

    // The exports; an absent one stays null.
    ListLoadFn listLoad = nullptr;
    ListLoadWFn listLoadW = nullptr;
    ListLoadNextFn listLoadNext = nullptr;
    ListLoadNextWFn listLoadNextW = nullptr;
    ListCloseWindowFn listCloseWindow = nullptr;
    ListGetDetectStringFn listGetDetectString = nullptr;
    ListSendCommandFn listSendCommand = nullptr;
    ListSetDefaultParamsFn listSetDefaultParams = nullptr;
    ListGetPreviewBitmapFn listGetPreviewBitmap = nullptr;
    ListGetPreviewBitmapWFn listGetPreviewBitmapW = nullptr;

    // ListSetDefaultParams with the INI path in the ANSI code page.
    void SetDefaultParams(const std::wstring& iniPath);
    // ListLoadW with a copy of the name (the interface's parameter is not const).
    HWND LoadW(HWND parent, const std::wstring& file, int showFlags);
    // Closes with ListCloseWindow, or destroys the window when there is none.
    void Close(HWND listWindow);

    HMODULE Module() const { return module_; }

private:
    HMODULE module_ = nullptr;
};

// The plug-in that matches the host's own width, next to the host's .exe.
std::wstring DefaultPluginPath();
// A full path, as the file manager passes it.
std::wstring FullPath(const std::wstring& path);
// The first `limit` bytes of a file (fewer when it is shorter; none when it
// cannot be read): what the file manager hands over with a thumbnail request.
std::vector<char> ReadFileStart(const std::wstring& path, DWORD limit);

}  // namespace gw::host
