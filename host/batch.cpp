#include "batch.h"

#include <psapi.h>

#include <optional>
#include <sstream>

#include "clipboard.h"
#include "context_menu.h"
#include "facts.h"
#include "input.h"
#include "lister_window.h"
#include "page_outcome.h"
#include "resource_counts.h"
#include "window_capture.h"
#include "windows_fonts.h"

namespace gw::host {
namespace {

// Every key either viewer reacts to, and some it forwards. Each toggle comes
// twice and the zoom ends at fit again, so the process-wide retro settings
// are where they started when the next file opens.
constexpr char kSweepKeys[] =
    "End,Home,PageDown,PageUp,Down,Up,Right,Left,Add,Add,Subtract,Multiply,M,I,I,G,G,Ctrl+C,Ctrl+Insert,Space";
// Where the sweep moves the mouse: the header, the page, far outside.
constexpr POINT kMousePoints[] = {{20, 10}, {40, 120}, {300, 260}, {5000, 5000}};
constexpr int kThumbnailSide = 96;
// The file manager passes the start of the file with a thumbnail request.
constexpr DWORD kContentBytes = 8192;

struct Snapshot {
    ResourceCounts counts;
    MemoryFigures memory;
    unsigned long tempFiles = 0;
};

Snapshot Measure(HWND lister) {
    // What the plug-in copied belongs to the clipboard, not to a window.
    EmptyClipboardFor(lister);
    PumpMessages();
    Snapshot s;
    s.counts = MeasureResources();
    s.memory = MeasureMemory();
    s.tempFiles = CountTempFiles(L"*");
    return s;
}

void PrintSnapshot(const char* what, const Snapshot& s) {
    Fact("%s %s %s temp=%lu", what, FormatResources(s.counts).c_str(), FormatMemory(s.memory).c_str(), s.tempFiles);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[128] = {};
    int n = GetClassNameW(window, name, 128);
    return std::wstring(name, n > 0 ? n : 0);
}

std::vector<WCHAR> Writable(const std::wstring& text) {
    std::vector<WCHAR> out(text.begin(), text.end());
    out.push_back(L'\0');
    return out;
}

// "WxH" of a thumbnail, or "null"; the bitmap is the caller's and is deleted.
std::string Thumbnail(ListerPlugin& plugin, const std::wstring& path) {
    if (!plugin.listGetPreviewBitmapW) return "absent";
    std::vector<WCHAR> name = Writable(path);
    std::vector<char> content = ReadFileStart(path, kContentBytes);
    HBITMAP bitmap = plugin.listGetPreviewBitmapW(name.data(), kThumbnailSide, kThumbnailSide,
                                                  content.empty() ? nullptr : content.data(),
                                                  static_cast<int>(content.size()));
    if (!bitmap) return "null";
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    DeleteObject(bitmap);
    return std::to_string(info.bmWidth) + "x" + std::to_string(info.bmHeight);
}

// "N" items of a context menu that was shown and closed, else "none".
std::string MenuOutcome(const MenuRun& run) {
    if (!run.shown || !run.drove) return "none";
    int items = 0;
    for (const MenuItemFact& item : run.items) items += item.separator ? 0 : 1;
    return std::to_string(items);
}

// The number of faces a font page shows, from what its copy put on the
// clipboard: N of its "Face: I of N" row, 1 for a page without that row;
// "refused" for GDI's refusal of the font, 0 for any other message.
std::string FacesCopied(HWND lister) {
    std::optional<std::wstring> text = ReadClipboardText(lister);
    if (text && text->rfind(L"Windows (GDI) cannot load", 0) == 0) return "refused";
    if (!text || text->rfind(L"File: ", 0) != 0) return "0";
    size_t row = text->find(L"\r\nFace: ");
    if (row == std::wstring::npos) return "1";
    size_t of = text->find(L" of ", row);
    return std::to_string(of == std::wstring::npos ? 0 : _wtoi(text->c_str() + of + 4));
}

void Paint(HWND window) {
    Pixels pixels;
    CaptureClient(window, pixels);
}

// One file through every export; returns the result line. COPIED gets what a
// font page copied (its information rows, or its message).
std::string SweepOne(ListerPlugin& plugin, HWND lister, int showFlags, const std::wstring& path,
                     const std::wstring& next, const std::vector<KeyChord>& keys, std::wstring& copied) {
    std::string result;
    const long fileAddsBefore = WindowsFontCountsNow().fileAdds;
    HWND window = plugin.LoadW(lister, path, showFlags);
    PumpMessages();
    if (!window) {
        result = "window=none";
    } else {
        result = "window=" + ToUtf8(ClassOf(window));
        Paint(window);
        for (const KeyChord& chord : keys) {
            if (!IsWindow(window)) break;
            SendKey(window, chord);
        }
        for (const POINT& p : kMousePoints) {
            if (IsWindow(window)) SendMouseMove(window, p.x, p.y);
        }
        // The context menu is opened and closed, so that a popup left behind
        // shows in the counts.
        if (IsWindow(window)) result += " menu=" + MenuOutcome(DriveContextMenu(window, -1));
        if (IsWindow(window) && plugin.listSendCommand) {
            PageOutcome shown = ClassifyWindow(plugin, lister, window);
            if (shown.copyResult < 0) shown.copyResult = plugin.listSendCommand(window, 1, 0);
            result += " copy=" + std::to_string(shown.copyResult) + " shows=" + shown.what;
            copied = shown.copied;
            // The copy the classifier made is still on the clipboard.
            if (ClassOf(window) == L"GlyphwickWLX") result += " faces=" + FacesCopied(lister);
            plugin.listSendCommand(window, 2, 128);
            plugin.listSendCommand(window, 2, 0);
        }
        if (IsWindow(window)) Paint(window);
        int nextResult = 1;
        if (IsWindow(window) && plugin.listLoadNextW) {
            std::vector<WCHAR> name = Writable(next);
            nextResult = plugin.listLoadNextW(lister, window, name.data(), showFlags);
            PumpMessages();
            if (nextResult == 0 && IsWindow(window)) Paint(window);
        }
        result += " next=" + std::to_string(nextResult);
        if (IsWindow(window)) plugin.Close(window);
        PumpMessages();
    }
    result += " thumbnail=" + Thumbnail(plugin, path);
    // The font page's temporary files (GetTempFileNameW's prefix "gwf") left after the close.
    result += " gwf=" + std::to_string(CountTempFiles(L"gwf*"));
    // In the Windows font mode: how often the file fallback registered a file.
    if (WindowsFontsInstalled()) result += " file-adds=" + std::to_string(WindowsFontCountsNow().fileAdds - fileAddsBefore);
    return result;
}

}  // namespace

namespace {

unsigned long CountFiles(const std::wstring& pattern) {
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return 0;
    unsigned long count = 0;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return count;
}

}  // namespace

unsigned long CountTempFiles(const wchar_t* names) {
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n > MAX_PATH) return 0;
    // The plug-in's copies for Wine lie in a folder of their own.
    return CountFiles(std::wstring(folder) + names) + CountFiles(std::wstring(folder) + L"Glyphwick\\" + names);
}


bool ReadPathList(const std::wstring& listFile, std::vector<std::wstring>& paths) {
    HANDLE file = CreateFileW(listFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Diagnostic("cannot open the list %s", ToUtf8(listFile).c_str());
        return false;
    }
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty()) paths.push_back(FullPath(FromUtf8(line)));
    }
    return true;
}

void RunSweep(ListerPlugin& plugin, HWND lister, int showFlags, const std::vector<std::wstring>& paths,
              int warmUp) {
    std::string bad;
    std::vector<KeyChord> keys = *ParseKeyList(kSweepKeys, bad);
    const size_t n = paths.size();
    std::wstring copied;
    for (size_t i = 0; i < n && i < size_t(warmUp); ++i)
        SweepOne(plugin, lister, showFlags, paths[i], paths[(i + 1) % n], keys, copied);
    Snapshot before = Measure(lister);
    PrintSnapshot("sweep-before", before);
    for (size_t i = 0; i < n; ++i) {
        Fact("sweep-file " + ToUtf8(paths[i]));
        copied.clear();
        Fact("sweep-result " + SweepOne(plugin, lister, showFlags, paths[i], paths[(i + 1) % n], keys, copied));
        if (!copied.empty()) Fact("sweep-copied " + QuotedJson(copied));
    }
    PrintSnapshot("sweep-after", Measure(lister));
}

void RunSoak(ListerPlugin& plugin, HWND lister, int showFlags, const std::vector<std::wstring>& paths, int cycles,
             int warmUp, int sampleEvery) {
    if (paths.empty()) return;
    KeyChord nextFace;
    nextFace.virtualKey = VK_RIGHT;
    int failures = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (cycle == warmUp) PrintSnapshot("soak-start", Measure(lister));
        if (sampleEvery > 0 && cycle > warmUp && (cycle - warmUp) % sampleEvery == 0)
            Fact("soak-sample %d %s", cycle, FormatMemory(MeasureMemory()).c_str());
        const std::wstring& path = paths[size_t(cycle) % paths.size()];
        HWND window = plugin.LoadW(lister, path, showFlags);
        PumpMessages();
        if (!window) {
            ++failures;
            continue;
        }
        Paint(window);
        // A collection shows its next face; on other files the key is a
        // no-op or is passed on to the Lister window.
        SendKey(window, nextFace);
        if (IsWindow(window)) {
            Paint(window);
            plugin.Close(window);
        }
        PumpMessages();
    }
    Fact("soak-cycles %d failures %d", cycles, failures);
    PrintSnapshot("soak-end", Measure(lister));
}

}  // namespace gw::host
