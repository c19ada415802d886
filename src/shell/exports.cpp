// The ten exports the host calls. No exception may leave them.
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "fontpage/font_page_window.h"
#include "fontpage/page_input.h"
#include "common/text.h"
#include "platform/win32/wide.h"
#include "retro/document_loading.h"
#include "retro/win32/retro_settings_store.h"
#include "retro/win32/retro_thumbnail.h"
#include "retro/win32/retro_window.h"
#include "shell/detect_string.h"
#include "shell/lister_api.h"
#include "shell/module_state.h"
#include "shell/open_file.h"

namespace gw {
namespace {

// ANSI file name to UTF-16; empty optional-like result on a null name or a
// failed conversion.
bool AnsiToWide(const char* name, std::wstring& out) {
    if (!name) return false;
    // A length of -1 makes the count include the terminating null, so "abc" in a single-byte code
    // page gives n = 4 and an empty name gives 1; 0 means the conversion failed.
    int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (n <= 0) return false;
    out.assign(size_t(n), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, out.data(), n) <= 0) return false;
    // The second call wrote the terminator into the string as well; dropping it leaves 3
    // characters for "abc", so the length matches the name.
    out.resize(size_t(n - 1));
    return true;
}

// Shared by both load exports, since ListLoad goes through ListLoadW. Null means that no window
// was made.
HWND LoadWide(HWND parent, const wchar_t* fileName, int showFlags) {
    if (!fileName) return nullptr;
    return OpenFileInViewer(Module(), parent, FromW(fileName), showFlags);
}

}  // namespace
}  // namespace gw

using namespace gw;

extern "C" {

HWND __stdcall ListLoadW(HWND parent, WCHAR* fileName, int showFlags) {
    try {
        return LoadWide(parent, fileName, showFlags);
    } catch (...) {
        return nullptr;
    }
}

HWND __stdcall ListLoad(HWND parent, char* fileName, int showFlags) {
    try {
        std::wstring wide;
        if (!AnsiToWide(fileName, wide)) return nullptr;
        // The wide export takes a non-const pointer, hence data(); the buffer is a local that
        // lives until the call returns.
        return ListLoadW(parent, wide.data(), showFlags);
    } catch (...) {
        return nullptr;
    }
}

int __stdcall ListLoadNextW(HWND parent, HWND listWindow, WCHAR* fileName, int showFlags) {
    try {
        // A font page never reloads in place: the host closes it and loads afresh.
        if (!fileName || !IsRetroWindow(listWindow)) return LISTPLUGIN_ERROR;
        // Its 0 (replaced) and 1 (old document stays) are the values of LISTPLUGIN_OK and
        // LISTPLUGIN_ERROR, so they pass through unchanged.
        return LoadNextIntoRetroWindow(listWindow, FromW(fileName), showFlags);
    } catch (...) {
        return LISTPLUGIN_ERROR;
    }
}

int __stdcall ListLoadNext(HWND parent, HWND listWindow, char* fileName, int showFlags) {
    try {
        std::wstring wide;
        if (!AnsiToWide(fileName, wide)) return LISTPLUGIN_ERROR;
        return ListLoadNextW(parent, listWindow, wide.data(), showFlags);
    } catch (...) {
        return LISTPLUGIN_ERROR;
    }
}

// DestroyWindow works only on the thread that created the window.
void __stdcall ListCloseWindow(HWND listWindow) { DestroyWindow(listWindow); }

void __stdcall ListGetDetectString(char* detectString, int maxLength) {
    // Must come before the subtraction below: a maxLength of 0 would become -1 and, as size_t, a
    // huge limit.
    if (!detectString || maxLength <= 0) return;
    try {
        const std::string& text = DetectString();
        // maxLength counts the terminator: with 10, at most 9 characters are copied and the null
        // goes to index 9. A longer text is cut.
        size_t n = std::min(text.size(), size_t(maxLength - 1));
        std::memcpy(detectString, text.data(), n);
        detectString[n] = '\0';
    } catch (...) {
        // Building the text on first use can throw; maxLength is at least 1 here, so the first
        // byte can be written.
        detectString[0] = '\0';
    }
}

int __stdcall ListSendCommand(HWND listWindow, int command, int parameter) {
    try {
        // The window's class tells the viewers apart.
        if (IsRetroWindow(listWindow)) return RetroSendCommand(listWindow, command, parameter);
        // Checked before the state is fetched, so a window of another class is answered with an
        // error.
        if (!IsFontPageWindow(listWindow)) return LISTPLUGIN_ERROR;
        FontPageState* state = FontPageStateOf(listWindow);
        if (!state) return LISTPLUGIN_ERROR;
        switch (command) {
            case lc_copy: CopyToClipboard(*state); return LISTPLUGIN_OK;
            // Accepted without doing anything on a font page.
            case lc_newparams:
            case lc_selectall:
            case lc_setpercent: return LISTPLUGIN_OK;
            default: return LISTPLUGIN_ERROR;
        }
    } catch (...) {
        return LISTPLUGIN_ERROR;
    }
}

void __stdcall ListSetDefaultParams(ListDefaultParams* params) {
    if (!params) return;
    try {
        // The path has to be set first, because ReadRetroSettings returns at once without one. The
        // read happens once per process, so a later call changes where settings are written but
        // does not reload them.
        SetRetroIniPath(params->defaultIniName);
        ReadRetroSettings();
    } catch (...) {
    }
}

HBITMAP __stdcall ListGetPreviewBitmapW(WCHAR* fileName, int width, int height, char* contentBuffer,
                                        int contentLength) {
    // Only retro charsets have thumbnails; fonts shown on the font page have
    // none. The file is read from disk, not from the content buffer.
    try {
        if (!fileName) return nullptr;
        // Ownership of the bitmap passes to the host.
        return MakeRetroThumbnail(FromW(fileName), width, height);
    } catch (...) {
        return nullptr;
    }
}

HBITMAP __stdcall ListGetPreviewBitmap(char* fileName, int width, int height, char* contentBuffer,
                                       int contentLength) {
    try {
        std::wstring wide;
        if (!AnsiToWide(fileName, wide)) return nullptr;
        // The content buffer is only handed on; the wide export does not use it.
        return ListGetPreviewBitmapW(wide.data(), width, height, contentBuffer, contentLength);
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
