// Shared helpers for the tests that run under Wine.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gwtest {

// A font from the Debian packages unpacked by tools/fetch-test-fonts.sh.
inline std::wstring TestFont(const wchar_t* relative) { return std::wstring(GW_TEST_FONTS) + L"/" + relative; }
inline std::wstring CorpusFile(const wchar_t* relative) { return std::wstring(GW_CORPUS) + L"/" + relative; }

inline bool FileExists(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Every file below `dir`, folders searched recursively.
inline void CollectFiles(const std::wstring& dir, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((dir + L"/*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) CollectFiles(dir + L"/" + name, out);
        else out.push_back(dir + L"/" + name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// A file in the temporary folder, deleted with the object.
class TempFile {
public:
    explicit TempFile(const std::wstring& name) {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        path_ = std::wstring(dir) + name;
    }
    ~TempFile() { DeleteFileW(path_.c_str()); }
    const std::wstring& path() const { return path_; }
    bool Write(const void* data, size_t size) const {
        HANDLE f = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        BOOL ok = WriteFile(f, data, DWORD(size), &written, nullptr);
        CloseHandle(f);
        return ok && written == size;
    }
    // A sparse file of `size` zero bytes (nothing is written to disk).
    bool MakeSparse(uint64_t size) const {
        HANDLE f = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        DWORD ret = 0;
        DeviceIoControl(f, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ret, nullptr);
        LARGE_INTEGER pos;
        pos.QuadPart = LONGLONG(size);
        BOOL ok = SetFilePointerEx(f, pos, nullptr, FILE_BEGIN) && SetEndOfFile(f);
        CloseHandle(f);
        return ok;
    }

private:
    std::wstring path_;
};

// A top-level window standing in for the host's Lister window. It records
// the WM_KEYDOWN messages its child forwards.
class HostWindow {
public:
    HostWindow(int width = 1000, int height = 700);
    ~HostWindow();
    HWND hwnd() const { return hwnd_; }
    // Delivers pending posted messages and returns the forwarded key codes.
    std::wstring TakeForwardedKeys();

private:
    HWND hwnd_ = nullptr;
};

// Text of CF_UNICODETEXT on the clipboard, or "<none>".
std::wstring ClipboardText();
// Sends WM_KEYDOWN with Ctrl really held when `ctrl` is set.
void SendKey(HWND hwnd, WPARAM key, bool ctrl = false);
// The client area's pixels (0x00RRGGBB, top row first) as WM_PRINTCLIENT
// paints them; empty when no bitmap could be made.
std::vector<uint32_t> PrintedPixels(HWND hwnd);

}  // namespace gwtest
