#include "clipboard.h"

#include "facts.h"

namespace gw::host {
namespace {

// Opens the clipboard for its lifetime. Another process may hold it for a
// moment, so opening is retried briefly.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) {
        for (int attempt = 0; attempt < 50 && !open_; ++attempt) {
            open_ = OpenClipboard(owner) != 0;
            if (!open_) Sleep(10);
        }
        if (!open_) Diagnostic("cannot open the clipboard (error %lu)", GetLastError());
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    ~OpenedClipboard() {
        if (open_) CloseClipboard();
    }
    bool open() const { return open_; }

private:
    bool open_ = false;
};

}  // namespace

bool EmptyClipboardFor(HWND owner) {
    OpenedClipboard clipboard(owner);
    return clipboard.open() && EmptyClipboard();
}

std::optional<std::wstring> ReadClipboardText(HWND owner) {
    OpenedClipboard clipboard(owner);
    if (!clipboard.open()) return std::nullopt;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data) return std::nullopt;
    const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
    if (!text) return std::nullopt;
    // The text ends at its terminator, or at the end of the memory block when
    // the terminator is missing.
    size_t limit = GlobalSize(data) / sizeof(wchar_t);
    size_t length = 0;
    while (length < limit && text[length]) ++length;
    std::wstring out(text, length);
    GlobalUnlock(data);
    return out;
}

bool ReadClipboardBitmap(HWND owner, Pixels& out) {
    OpenedClipboard clipboard(owner);
    if (!clipboard.open()) return false;
    // The clipboard owns the handle; it is read, never deleted.
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    if (!bitmap) return false;
    return ReadBitmapPixels(bitmap, out);
}

}  // namespace gw::host
