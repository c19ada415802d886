/*
 * Asks a window for a header line with a registered message and fetches the text from the global
 * atom table.
 */
#include "header_text.h"

namespace gw::host {

std::optional<std::wstring> ReadHeaderLine(HWND window, WORD line) {
    static const UINT message = RegisterWindowMessageW(L"GlyphwickRetroHeaderText");
    const ATOM atom = ATOM(SendMessageW(window, message, line, 0));
    if (!atom) return std::nullopt;
    wchar_t name[256] = {};
    const UINT length = GlobalGetAtomNameW(atom, name, 256);
    GlobalDeleteAtom(atom);
    if (length == 0) return std::nullopt;
    // Drops the mark: a length of 3 leaves two characters, and a mark alone gives an empty line,
    // not nullopt.
    return std::wstring(name + 1, length - 1);
}

}  // namespace gw::host
