// The ten Lister exports of the fake plug-in.
#include <cstring>
#include <vector>

#include "fake_plugin.h"

namespace fake {
HINSTANCE g_instance = nullptr;
DefaultParams g_params;
}  // namespace fake

using namespace fake;

namespace {

// Long enough that truncation to a small buffer is visible.
constexpr char kDetectString[] = "EXT=\"FAKE\" | EXT=\"FAKE2\" | ([0]=70 & [1]=65 & [2]=75 & [3]=69)";

std::wstring Widen(const char* text) {
    if (!text) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Kept where the compiler must assume it is read, so the leaked block is
// really allocated and written.
void* volatile g_leakedBlock = nullptr;

bool EndsWithNoCase(const std::wstring& text, const wchar_t* suffix) {
    size_t n = wcslen(suffix);
    return text.size() >= n && _wcsicmp(text.c_str() + text.size() - n, suffix) == 0;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
    if (reason == DLL_PROCESS_DETACH) UnregisterFakeClass();
    return TRUE;
}

HWND WINAPI ListLoadW(HWND parent, WCHAR* fileName, int showFlags) {
    if (!fileName || !FileExists(fileName)) return nullptr;
    // A file named *slow* takes a known time to load (and to paint), which
    // the host's timing must show.
    if (wcsstr(fileName, L"slow")) Sleep(kSlowLoadMs);
    std::wstring file = fileName;
    // Files named for a leak leave it behind on every load, so that the
    // host's resource counts can be seen to move for each kind: *leak* a
    // handle and a brush, *menuleak* a popup menu, *cursorleak* a cursor,
    // *memleak* a kibibyte of heap (written, so that it is committed),
    // *pageleak* a committed page of its own, outside every heap.
    const bool leaksMenu = file.find(L"menuleak") != std::wstring::npos;
    const bool leaksCursor = file.find(L"cursorleak") != std::wstring::npos;
    const bool leaksMemory = file.find(L"memleak") != std::wstring::npos;
    const bool leaksPage = file.find(L"pageleak") != std::wstring::npos;
    if (file.find(L"leak") != std::wstring::npos && !leaksMenu && !leaksCursor && !leaksMemory && !leaksPage) {
        CreateEventW(nullptr, FALSE, FALSE, nullptr);
        CreateSolidBrush(RGB(1, 2, 3));
    }
    if (leaksMemory) {
        void* block = HeapAlloc(GetProcessHeap(), 0, 1024);
        if (block) std::memset(block, 0x5A, 1024);
        g_leakedBlock = block;
    }
    if (leaksPage) {
        void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (page) std::memset(page, 0x5A, 4096);
        g_leakedBlock = page;
    }
    if (leaksMenu) CreatePopupMenu();
    if (leaksCursor) {
        const BYTE andMask[4 * 32] = {}, xorMask[4 * 32] = {};
        CreateCursor(g_instance, 0, 0, 32, 32, andMask, xorMask);
    }
    return CreateFakeWindow(parent, file, showFlags);
}

HWND WINAPI ListLoad(HWND parent, char* fileName, int showFlags) {
    std::wstring wide = Widen(fileName);
    return wide.empty() ? nullptr : ListLoadW(parent, wide.data(), showFlags);
}

// Reloads in place only *.fake files; the host loads anything else afresh.
int WINAPI ListLoadNextW(HWND parent, HWND listWindow, WCHAR* fileName, int showFlags) {
    if (!fileName || !IsFakeWindow(listWindow) || !FileExists(fileName) || !EndsWithNoCase(fileName, L".fake"))
        return 1;
    ReloadFakeWindow(listWindow, fileName, showFlags);
    return 0;
}

int WINAPI ListLoadNext(HWND parent, HWND listWindow, char* fileName, int showFlags) {
    std::wstring wide = Widen(fileName);
    return wide.empty() ? 1 : ListLoadNextW(parent, listWindow, wide.data(), showFlags);
}

void WINAPI ListCloseWindow(HWND listWindow) { DestroyWindow(listWindow); }

void WINAPI ListGetDetectString(char* detectString, int maxLength) {
    if (!detectString || maxLength <= 0) return;
    size_t n = std::strlen(kDetectString);
    if (n > static_cast<size_t>(maxLength - 1)) n = static_cast<size_t>(maxLength - 1);
    std::memcpy(detectString, kDetectString, n);
    detectString[n] = '\0';
}

int WINAPI ListSendCommand(HWND listWindow, int command, int parameter) {
    return FakeCommand(listWindow, command, parameter);
}

struct ListDefaultParamsRecord {
    int size;
    DWORD versionLow;
    DWORD versionHigh;
    char defaultIniName[MAX_PATH];
};

void WINAPI ListSetDefaultParams(ListDefaultParamsRecord* params) {
    if (!params) return;
    g_params.size = params->size;
    g_params.versionLow = params->versionLow;
    g_params.versionHigh = params->versionHigh;
    g_params.iniName.assign(params->defaultIniName, strnlen(params->defaultIniName, MAX_PATH - 1));
    g_params.received = true;
}

// A width x height bitmap in the colour RGB(length & 255, length >> 8, 0x80),
// so that a test reads the content length off a pixel; no bitmap for files
// that do not start with "FAKE".
HBITMAP WINAPI ListGetPreviewBitmapW(WCHAR* fileName, int width, int height, char* content, int contentLength) {
    if (!content || contentLength < 4 || std::memcmp(content, "FAKE", 4) != 0 || width <= 0 || height <= 0)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    const DWORD pixel = (static_cast<DWORD>(contentLength & 0xFF) << 16) |
                        (static_cast<DWORD>((contentLength >> 8) & 0xFF) << 8) | 0x80;
    auto* pixels = static_cast<DWORD*>(bits);
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) pixels[i] = pixel;
    return bitmap;
}

HBITMAP WINAPI ListGetPreviewBitmap(char* fileName, int width, int height, char* content, int contentLength) {
    std::wstring wide = Widen(fileName);
    return wide.empty() ? nullptr : ListGetPreviewBitmapW(wide.data(), width, height, content, contentLength);
}

}  // extern "C"
