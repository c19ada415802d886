#include "shell/open_file.h"

#include "fontpage/font_page_window.h"
#include "fontpage/load_steps.h"
#include "platform/platform.h"
#include "retro/document_loading.h"
#include "retro/win32/retro_window.h"

namespace gw {
namespace {

bool EnsureFontPageClass(ModuleState& m) {
    if (!m.fontPageClassRegistered) m.fontPageClassRegistered = RegisterFontPageClass(m.instance);
    return m.fontPageClassRegistered;
}

bool EnsureRetroClass(ModuleState& m) {
    if (!m.retroClassRegistered) m.retroClassRegistered = RegisterRetroClass(m.instance);
    return m.retroClassRegistered;
}

// The font page for `shown`; `requested` names the host's file after a
// redirect. `file`, when given, is the read of `shown` the page takes over.
HWND OpenFontPage(ModuleState& m, HWND parent, const WideString& shown, const WideString& requested,
                  FileSnapshot* file) {
    if (!EnsureFontPageClass(m)) return nullptr;
    HWND hwnd = CreateFontPageWindow(m.instance, parent, shown, requested, file);
    if (hwnd) SetFocus(hwnd);
    return hwnd;
}

}  // namespace

HWND OpenFileInViewer(ModuleState& module, HWND parent, const WideString& path, int showFlags) {
    BeginLoadSteps();
    // The file is read once, with the font page's limit (the largest); the
    // redirect pass and the load attempt apply their own limits to that read.
    FileSnapshot file = ReadFileSnapshot(path, kFontPageReadLimit);
    MarkLoadStep(LoadStep::Read);
    // An Amiga outline font whose tag file names a TrueType file beside it
    // is shown as that TrueType font.
    WideString redirected;
    const bool redirect = RunRedirectPass(path, redirected, &file);
    MarkLoadStep(LoadStep::RedirectPass);
    if (redirect) return OpenFontPage(module, parent, redirected, path, nullptr);
    // The load attempt: a file that a retro module loads opens in the
    // charset window; everything else falls back to the font page.
    if (EnsureRetroClass(module)) {
        HWND retro = OpenRetroWindow(module.instance, parent, path, showFlags, &file);
        MarkLoadStep(LoadStep::RetroAttempt);
        if (retro) return retro;
    }
    return OpenFontPage(module, parent, path, {}, &file);
}

}  // namespace gw
