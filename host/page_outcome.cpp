/*
 * Tells what a plug-in window shows from its class name and, for a font page, from the text it
 * copies to the clipboard.
 */
#include "page_outcome.h"

#include <optional>

#include "clipboard.h"
#include "facts.h"

namespace gw::host {

PageOutcome ClassifyWindow(ListerPlugin& plugin, HWND lister, HWND window, ClipboardReader* reader) {
    PageOutcome out;
    if (!window) {
        out.what = "none";
        return out;
    }
    wchar_t name[128] = {};
    const int n = GetClassNameW(window, name, 128);
    if (std::wstring(name, n > 0 ? n : 0) != L"GlyphwickWLX") {
        out.what = "charset";
        return out;
    }
    // Emptied first, so that text left from an earlier copy cannot pass for this window's answer.
    EmptyClipboardFor(lister);
    if (plugin.listSendCommand) out.copyResult = plugin.listSendCommand(window, 1, 0);
    std::optional<std::wstring> text = reader ? reader->ReadText() : ReadClipboardText(lister);
    if (!text) {
        out.what = "message";
        out.text = "(nothing copied)";
        return out;
    }
    out.copied = *text;
    // Every information page starts with the file's name.
    const size_t end = text->find(L"\r\n");
    // A page needs both the prefix and a line break: "File: a.ttf" followed by more rows yields
    // "File: a.ttf" as its text.
    if (end == std::wstring::npos || text->compare(0, 6, L"File: ") != 0) {
        out.what = "message";
        out.text = ToUtf8(*text);
    } else {
        out.what = "page";
        out.text = ToUtf8(text->substr(0, end));
    }
    return out;
}

}  // namespace gw::host
