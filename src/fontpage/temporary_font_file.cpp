#include "fontpage/temporary_font_file.h"

#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/win32/wide.h"

namespace gw {
namespace {

bool TemporaryFolder(wchar_t (&folder)[MAX_PATH]) {
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    return n != 0 && n < MAX_PATH;
}

// Writes the whole data through `file`, which is closed; the file is deleted
// again unless all went well.
WideString WriteAndClose(HANDLE file, const wchar_t* name, const FontBytes& data) {
    DWORD written = 0;
    const BOOL ok = data.size() <= MAXDWORD && WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr);
    const BOOL closed = CloseHandle(file);
    if (!ok || !closed || written != data.size()) {
        DeleteFileW(name);
        return {};
    }
    return FromW(name);
}

// Creates the file under the first free name, to be written through the
// handle that created it: GetTempFileNameW would create it, close it and
// leave it to be opened again, which under Wine costs about as much again as
// writing a small font (0.65 against 0.40 ms for a 100 KB OTF, Wine 8).
HANDLE CreateFreshFile(const wchar_t* folder, uint16_t number, wchar_t (&name)[MAX_PATH]) {
    for (int tried = 0; tried <= 0xFFFF; ++tried, ++number) {
        const int n = std::swprintf(name, MAX_PATH, L"%lsgwf%04X.tmp", folder, unsigned(number));
        if (n <= 0 || n >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        // Taken (or, on Windows, a file still being deleted): the next name.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

// Where each copy of this process starts looking: pages opened one after
// another find their names free at the first try, and processes started
// apart start apart.
uint16_t NextFirstNumber() {
    static LONG counter = LONG(GetTickCount() ^ (GetCurrentProcessId() << 8));
    return uint16_t(InterlockedIncrement(&counter));
}

// Wine finds that a name is free by reading the whole folder (its file names
// are matched without regard to case), so a file's creation costs what the
// folder holds: 1.05 ms in a temporary folder of 3,000 files against 0.13 ms
// in an empty one (Wine 8). The copies live in a folder of their own there.
constexpr wchar_t kCopyFolderName[] = L"Glyphwick\\";

}  // namespace

WideString WriteTemporaryFont(const FontBytes& data) {
    wchar_t folder[MAX_PATH];
    if (!TemporaryFolder(folder)) return {};
    wchar_t name[MAX_PATH];
    if (!GetTempFileNameW(folder, L"gwf", 0, name)) return {};
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return {};
    }
    return WriteAndClose(file, name, data);
}

WideString WriteTemporaryFontIn(const wchar_t* folder, uint16_t firstNumber, const FontBytes& data) {
    wchar_t name[MAX_PATH];
    HANDLE file = CreateFreshFile(folder, firstNumber, name);
    if (file == INVALID_HANDLE_VALUE) return {};
    return WriteAndClose(file, name, data);
}

WideString WriteFontCopyForWine(const FontBytes& data) {
    wchar_t temporary[MAX_PATH];
    if (!TemporaryFolder(temporary)) return {};
    const std::wstring own = std::wstring(temporary) + kCopyFolderName;
    WideString copy = WriteTemporaryFontIn(own.c_str(), NextFirstNumber(), data);
    if (!copy.empty() || GetLastError() != ERROR_PATH_NOT_FOUND) return copy;
    // The first copy since the folder was made (or since a cleaner emptied
    // the temporary folder) makes it; where it cannot be made, the copies
    // lie in the temporary folder itself.
    const bool made = CreateDirectoryW(own.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    return WriteTemporaryFontIn(made ? own.c_str() : temporary, NextFirstNumber(), data);
}

}  // namespace gw
