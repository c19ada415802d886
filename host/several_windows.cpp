#include "several_windows.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "clipboard.h"
#include "facts.h"
#include "input.h"
#include "lister_window.h"
#include "resource_counts.h"
#include "window_capture.h"

namespace gw::host {
namespace {

struct OpenLister {
    ListerWindowState state;
    HWND lister = nullptr;
    std::wstring file;
};

// FNV-1a over the pixels and the size: equal digests mean (in practice)
// equal pictures, and a line of text per window keeps the output short.
std::string Digest(HWND window) {
    Pixels pixels;
    if (!window || !IsWindow(window) || !CaptureClient(window, pixels)) return "none";
    unsigned long long h = 1469598103934665603ULL;
    auto mix = [&](unsigned long long v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ULL;
        }
    };
    mix(unsigned(pixels.width));
    mix(unsigned(pixels.height));
    for (uint32_t p : pixels.bgrx) mix(p & 0xFFFFFF);
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", h);
    return text;
}

std::string HeaderLine(HWND window, WORD line) {
    static const UINT message = RegisterWindowMessageW(L"GlyphwickRetroHeaderText");
    std::vector<wchar_t> buffer(1024, L'\0');
    LRESULT got = SendMessageW(window, message, MAKEWPARAM(line, buffer.size()), reinterpret_cast<LPARAM>(buffer.data()));
    return got <= 0 ? std::string("none") : QuotedJson(std::wstring(buffer.data()));
}

void PrintStates(const char* step, const std::vector<std::unique_ptr<OpenLister>>& windows) {
    for (size_t i = 0; i < windows.size(); ++i) {
        HWND w = windows[i] ? windows[i]->state.pluginWindow : nullptr;
        if (!w) continue;
        // The digest first: it paints, and the header lines are the paint's.
        const std::string digest = Digest(w);
        Fact("windows-state %s %lu digest=%s status=%s", step, (unsigned long)i, digest.c_str(),
             HeaderLine(w, 0).c_str());
    }
}

void PrintIni(const char* step, const std::wstring& ini) {
    if (ini.empty()) return;
    auto get = [&](const wchar_t* key) { return int(GetPrivateProfileIntW(L"GlyphwickRetro", key, -99, ini.c_str())); };
    Fact("windows-ini %s Zoom=%d StickyMode=%d Inverse=%d Grid=%d", step, get(L"Zoom"), get(L"StickyMode"),
         get(L"Inverse"), get(L"Grid"));
}

std::unique_ptr<OpenLister> Open(ListerPlugin& plugin, const SeveralWindowsRun& run, const std::wstring& file) {
    auto open = std::make_unique<OpenLister>();
    open->state.plugin = &plugin;
    open->file = file;
    open->lister = CreateListerWindow(open->state, run.width, run.height, L"glyphwick-host");
    if (!open->lister) return nullptr;
    open->state.pluginWindow = plugin.LoadW(open->lister, file, run.showFlags);
    PumpMessages();
    if (!open->state.pluginWindow) {
        DestroyWindow(open->lister);
        PumpMessages();
        return nullptr;
    }
    return open;
}

void Close(ListerPlugin& plugin, OpenLister& open) {
    if (open.state.pluginWindow && IsWindow(open.state.pluginWindow)) plugin.Close(open.state.pluginWindow);
    open.state.pluginWindow = nullptr;
    if (open.lister && IsWindow(open.lister)) DestroyWindow(open.lister);
    open.lister = nullptr;
    PumpMessages();
}

void Keys(HWND window, const char* list) {
    std::string bad;
    const std::vector<KeyChord> chords = ParseKeyList(list, bad).value_or(std::vector<KeyChord>{});
    for (const KeyChord& chord : chords) {
        if (!IsWindow(window)) return;
        SendKey(window, chord);
    }
}

std::string ClassOf(HWND window) {
    wchar_t name[128] = {};
    int n = GetClassNameW(window, name, 128);
    return ToUtf8(std::wstring(name, n > 0 ? n : 0));
}

}  // namespace

bool RunSeveralWindows(ListerPlugin& plugin, const SeveralWindowsRun& run) {
    const size_t count = run.files.size() - 1;  // the last file is the next file of window 1
    // One open and close of each file first: what the process makes once
    // (classes, caches of the system) is not counted.
    for (const std::wstring& file : run.files) {
        if (auto open = Open(plugin, run, file)) Close(plugin, *open);
    }
    ResourceCounts before = MeasureResources();
    Fact("windows-before " + FormatResources(before));

    std::vector<std::unique_ptr<OpenLister>> windows;
    for (size_t i = 0; i < count; ++i) {
        windows.push_back(Open(plugin, run, run.files[i]));
        if (!windows.back()) {
            Fact("windows-open %lu none", (unsigned long)i);
            for (auto& w : windows)
                if (w) Close(plugin, *w);
            return false;
        }
        Fact("windows-open " + std::to_string(i) + " " + ClassOf(windows.back()->state.pluginWindow));
    }
    PrintStates("start", windows);
    PrintIni("start", run.ini);

    HWND first = windows[0]->state.pluginWindow;
    Keys(first, "Down,PageDown");
    SendMouseMove(first, 40, 120);
    PumpMessages();
    PrintStates("input", windows);

    Keys(first, "Add");
    PumpMessages();
    PrintStates("zoom", windows);
    PrintIni("zoom", run.ini);

    if (count > 1) {
        Keys(windows[1]->state.pluginWindow, "M");
        PumpMessages();
        PrintStates("mode", windows);
        PrintIni("mode", run.ini);

        std::wstring next = run.files.back();
        std::vector<WCHAR> name(next.begin(), next.end());
        name.push_back(L'\0');
        int result = plugin.listLoadNextW ? plugin.listLoadNextW(windows[1]->lister, windows[1]->state.pluginWindow,
                                                                 name.data(), run.showFlags)
                                          : 1;
        PumpMessages();
        Fact("windows-next 1 result %d", result);
        PrintStates("next", windows);
    }

    // A window opened after the changes: the settings it starts with are
    // the process's, which are those written to the INI.
    windows.push_back(Open(plugin, run, run.files[0]));
    Fact("windows-open " + std::to_string(count) + " " +
         (windows.back() ? ClassOf(windows.back()->state.pluginWindow) : std::string("none")));
    PrintStates("later", windows);

    for (int index : run.closeOrder) {
        if (index < 0 || size_t(index) >= windows.size() || !windows[size_t(index)]) continue;
        Close(plugin, *windows[size_t(index)]);
        Fact("windows-closed %d", index);
        PrintStates("closed", windows);
    }
    for (auto& w : windows)
        if (w && w->lister) Close(plugin, *w);
    EmptyClipboardFor(nullptr);
    PumpMessages();
    Fact("windows-after " + FormatResources(MeasureResources()));
    return true;
}

}  // namespace gw::host
