/*
 * Loads a plug-in DLL, binds its exports to function pointers and wraps the calls that need a
 * converted or copied argument. Load must succeed before LoadW, which calls its export unchecked,
 * whereas SetDefaultParams and Close cope with an absent one. The DLL stays mapped until the
 * object is destroyed, so plug-in windows must be gone by then. The free functions prepare paths
 * and file bytes.
 */
#include "lister_plugin.h"

#include <cstring>
#include <vector>

#include "facts.h"

namespace gw::host {

ListerPlugin::~ListerPlugin() {
    if (module_) FreeLibrary(module_);
}

template <typename Fn>
static void Resolve(HMODULE module, const char* name, Fn& out) {
    out = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!out) Diagnostic("the plug-in does not export %s", name);
}

bool ListerPlugin::Load(const std::wstring& path) {
    module_ = LoadLibraryW(path.c_str());
    if (!module_) {
        Diagnostic("cannot load %s (error %lu)", ToUtf8(path).c_str(), GetLastError());
        return false;
    }
    Resolve(module_, "ListLoad", listLoad);
    Resolve(module_, "ListLoadW", listLoadW);
    Resolve(module_, "ListLoadNext", listLoadNext);
    Resolve(module_, "ListLoadNextW", listLoadNextW);
    Resolve(module_, "ListCloseWindow", listCloseWindow);
    Resolve(module_, "ListGetDetectString", listGetDetectString);
    Resolve(module_, "ListSendCommand", listSendCommand);
    Resolve(module_, "ListSetDefaultParams", listSetDefaultParams);
    Resolve(module_, "ListGetPreviewBitmap", listGetPreviewBitmap);
    Resolve(module_, "ListGetPreviewBitmapW", listGetPreviewBitmapW);
    // Only ListLoadW decides the result; each other missing export costs a diagnostic. On false
    // the DLL stays loaded until the destructor frees it.
    return listLoadW != nullptr;
}

void ListerPlugin::SetDefaultParams(const std::wstring& iniPath) {
    if (!listSetDefaultParams) return;
    ListDefaultParams params{};
    params.size = sizeof params;
    params.versionLow = kInterfaceVersionLow;
    params.versionHigh = kInterfaceVersionHigh;
    // The length -1 counts the terminator in, so a path that fills the buffer without room for it
    // also returns 0. The buffer may then hold part of the path, hence the reset to an empty
    // string.
    int n = WideCharToMultiByte(CP_ACP, 0, iniPath.c_str(), -1, params.defaultIniName,
                                sizeof params.defaultIniName, nullptr, nullptr);
    if (n == 0) {
        Diagnostic("the INI path does not fit in %u bytes", static_cast<unsigned>(sizeof params.defaultIniName));
        params.defaultIniName[0] = '\0';
    }
    listSetDefaultParams(&params);
}

HWND ListerPlugin::LoadW(HWND parent, const std::wstring& file, int showFlags) {
    std::vector<WCHAR> name(file.begin(), file.end());
    name.push_back(L'\0');
    return listLoadW(parent, name.data(), showFlags);
}

void ListerPlugin::Close(HWND listWindow) {
    if (!listWindow) return;
    if (listCloseWindow) listCloseWindow(listWindow);
    else DestroyWindow(listWindow);
}

std::wstring DefaultPluginPath() {
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (n == 0) return GW_PLUGIN_NAME;
        // A result equal to the buffer size means the path was cut off, so the buffer doubles
        // (260, 520, ...) until the length is smaller.
        if (n < exe.size()) {
            exe.resize(n);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    size_t slash = exe.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : exe.substr(0, slash + 1)) + GW_PLUGIN_NAME;
}

std::wstring FullPath(const std::wstring& path) {
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    // The first call counts the terminator and the second does not: C:\a.ttf gives 9, then 8. A
    // second result that does not fit falls back to the path as given.
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) return path;
    full.resize(n);
    return full;
}

std::vector<char> ReadFileStart(const std::wstring& path, DWORD limit) {
    std::vector<char> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(limit);
    DWORD got = 0;
    if (!ReadFile(file, bytes.data(), limit, &got, nullptr)) got = 0;
    bytes.resize(got);
    CloseHandle(file);
    return bytes;
}

}  // namespace gw::host
