#include "fontpage/copy_registration.h"

#include "fontpage/temporary_font_file.h"
#include "platform/win32/wide.h"

namespace gw {

bool RegisterTemporaryCopy(FontPageState& state, const FontBytes& data) {
    // Recorded before anything that may throw or register: the window's
    // release deletes it whatever happens after.
    state.tempPath = WriteFontCopyForWine(data);
    if (state.tempPath.empty()) return false;
    state.registeredPath = state.tempPath;
    if (!AddFontResourceExW(W(state.tempPath), FR_PRIVATE, nullptr)) {
        DeleteFileW(W(state.tempPath));
        state.tempPath.clear();
        state.registeredPath.clear();
        return false;
    }
    state.fileFontRegistered = true;
    return true;
}

}  // namespace gw
