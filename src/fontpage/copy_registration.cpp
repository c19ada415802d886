#include "fontpage/copy_registration.h"

#include "fontpage/temporary_font_file.h"
#include "platform/win32/wide.h"

namespace gw {

bool RegisterTemporaryCopy(FontPageState& state, const FontBytes& data) {
    WideString copy = WriteTemporaryFont(data);
    if (copy.empty()) return false;
    if (!AddFontResourceExW(W(copy), FR_PRIVATE, nullptr)) {
        DeleteFileW(W(copy));
        return false;
    }
    state.fileFontRegistered = true;
    state.registeredPath = copy;
    state.tempPath = copy;
    return true;
}

}  // namespace gw
