#include "fontpage/temporary_font_file.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace gw {

WideString WriteTemporaryFont(const FontBytes& data) {
    wchar_t folder[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n > MAX_PATH) return {};
    wchar_t name[MAX_PATH];
    if (!GetTempFileNameW(folder, L"gwf", 0, name)) return {};
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return {};
    }
    DWORD written = 0;
    BOOL ok = data.size() <= MAXDWORD && WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != data.size()) {
        DeleteFileW(name);
        return {};
    }
    return FromW(name);
}

}  // namespace gw
