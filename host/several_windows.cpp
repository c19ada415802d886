#include "several_windows.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "clipboard.h"
#include "facts.h"
#include "header_text.h"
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
    const std::optional<std::wstring> text = ReadHeaderLine(window, line);
    return text ? QuotedJson(*text) : std::string("none");
}

// Facts of the scenario; silent during the warm-up round.
struct Report {
    bool quiet = false;
    void States(const char* step, const std::vector<std::unique_ptr<OpenLister>>& windows) const {
        for (size_t i = 0; i < windows.size(); ++i) {
            HWND w = windows[i] ? windows[i]->state.pluginWindow : nullptr;
            if (!w) continue;
            // The digest first: it paints, and the header lines are the paint's.
            const std::string digest = Digest(w);
            const std::string status = HeaderLine(w, 0);
            if (!quiet)
                Fact("windows-state %s %lu digest=%s status=%s", step, (unsigned long)i, digest.c_str(),
                     status.c_str());
        }
    }
    void Ini(const char* step, const std::wstring& ini) const {
        if (ini.empty()) return;
        // Read in the warm-up too: Wine keeps the profile file it read last
        // open, and that handle is not the plug-in's.
        auto get = [&](const wchar_t* key) {
            return int(GetPrivateProfileIntW(L"GlyphwickRetro", key, -99, ini.c_str()));
        };
        if (!quiet)
            Fact("windows-ini %s Zoom=%d StickyMode=%d Inverse=%d Grid=%d", step, get(L"Zoom"), get(L"StickyMode"),
             get(L"Inverse"), get(L"Grid"));
    }
    void Line(const std::string& line) const {
        if (!quiet) Fact(line);
    }
};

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

// Opens the windows, works them step by step, closes them in the order
// asked. False when a window did not open.
bool Scenario(ListerPlugin& plugin, const SeveralWindowsRun& run, const Report& report) {
    const size_t count = run.files.size() - 1;  // the last file is the next file of window 1
    std::vector<std::unique_ptr<OpenLister>> windows;
    for (size_t i = 0; i < count; ++i) {
        windows.push_back(Open(plugin, run, run.files[i]));
        if (!windows.back()) {
            report.Line("windows-open " + std::to_string(i) + " none");
            for (auto& w : windows)
                if (w) Close(plugin, *w);
            return false;
        }
        report.Line("windows-open " + std::to_string(i) + " " + ClassOf(windows.back()->state.pluginWindow));
    }
    report.States("start", windows);
    report.Ini("start", run.ini);

    // Scrolling and hover: this window's own state.
    HWND first = windows[0]->state.pluginWindow;
    Keys(first, "Down,PageDown");
    SendMouseMove(first, 40, 120);
    PumpMessages();
    report.States("input", windows);
    // Process-wide settings, changed from window 0: only window 0 shows them
    // until the others lay out again.
    Keys(first, "I");
    PumpMessages();
    report.States("inverse", windows);
    report.Ini("inverse", run.ini);
    Keys(first, "Add");
    PumpMessages();
    report.States("zoom", windows);
    report.Ini("zoom", run.ini);

    if (count > 1) {
        // Twice: an Atari charset remembers ANTIC 4, the third of its modes.
        Keys(windows[1]->state.pluginWindow, "M,M");
        PumpMessages();
        report.States("mode", windows);
        report.Ini("mode", run.ini);

        std::wstring next = run.files.back();
        std::vector<WCHAR> name(next.begin(), next.end());
        name.push_back(L'\0');
        int result = plugin.listLoadNextW ? plugin.listLoadNextW(windows[1]->lister, windows[1]->state.pluginWindow,
                                                                 name.data(), run.showFlags)
                                          : 1;
        PumpMessages();
        report.Line("windows-next 1 result " + std::to_string(result));
        report.States("next", windows);
    }

    // A window opened after the changes, on window 1's first file: it starts
    // with the process's settings, which are those written to the INI.
    windows.push_back(Open(plugin, run, run.files[count > 1 ? 1 : 0]));
    report.Line("windows-open " + std::to_string(count) + " " +
                (windows.back() ? ClassOf(windows.back()->state.pluginWindow) : std::string("none")));
    report.States("later", windows);

    for (int index : run.closeOrder) {
        if (index < 0 || size_t(index) >= windows.size() || !windows[size_t(index)]) continue;
        Close(plugin, *windows[size_t(index)]);
        report.Line("windows-closed " + std::to_string(index));
        report.States("closed", windows);
    }
    for (auto& w : windows)
        if (w && w->lister) Close(plugin, *w);
    return true;
}

}  // namespace

bool RunSeveralWindows(ListerPlugin& plugin, const SeveralWindowsRun& run) {
    // The whole scenario once unreported first: what the process makes once
    // (classes, Wine's caches for several top-level windows) is not counted.
    Report warmUp;
    warmUp.quiet = true;
    Scenario(plugin, run, warmUp);
    EmptyClipboardFor(nullptr);
    PumpMessages();
    Fact("windows-before " + FormatResources(MeasureResources()));
    const bool ok = Scenario(plugin, run, Report{});
    EmptyClipboardFor(nullptr);
    PumpMessages();
    Fact("windows-after " + FormatResources(MeasureResources()));
    return ok;
}

}  // namespace gw::host
