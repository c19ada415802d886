#include "session.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "batch.h"
#include "clipboard.h"
#include "concurrent_thumbnails.h"
#include "context_menu.h"
#include "facts.h"
#include "file_alteration.h"
#include "font_memory.h"
#include "header_text.h"
#include "input.h"
#include "path_source.h"
#include "png_writer.h"
#include "resource_counts.h"
#include "several_windows.h"
#include "window_capture.h"

namespace gw::host {
namespace {

// The file manager hands the plug-in this much of the file's start with a
// thumbnail request.
constexpr DWORD kThumbnailContentBytes = 8192;
// Bytes past the detect buffer that must stay untouched.
constexpr int kDetectGuardBytes = 64;
// Not zero on purpose: the detect buffer is filled with this value, so a terminator found within
// the given size was written by the plug-in and was not there before.
constexpr unsigned char kGuardByte = 0xA5;
// Files of a sweep list run once before counting starts; the list's first
// entries are one file of each kind.
constexpr int kSweepWarmUp = 12;
// A soak measures after its warm-up (a tenth of its cycles) and then every
// tenth of its cycles, so that a short soak has as many samples as a long one.
constexpr int kSoakSamples = 10;

// The tick difference is scaled by the counter's frequency: 25000 ticks at 10000000 per second
// give 2.5 ms.
double MillisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string WindowClassName(HWND window) {
    wchar_t name[256] = {};
    int n = GetClassNameW(window, name, 256);
    // GetClassNameW returns 0 on failure, which gives an empty string here.
    return ToUtf8(std::wstring(name, n > 0 ? n : 0));
}

// The plug-in's idle work is done when no message has come for this long:
// its timers come every few ms while it has work.
constexpr DWORD kIdleQuietMs = 200;

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

// Both references are kept, not copied, so the options and the plug-in must outlive the session;
// the destructor still calls the plug-in.
HostSession::HostSession(const HostOptions& options, ListerPlugin& plugin) : options_(options), plugin_(plugin) {
    state_.plugin = &plugin_;
    state_.interactive = options_.interactive;
    if (options_.file) currentFile_ = FullPath(*options_.file);
}

// The plug-in window goes first, through the plug-in's own Close, while its Lister window still
// exists. Destroying the Lister window first would take any child window with it and leave Close a
// dead handle. The last pump handles messages the teardown left queued.
HostSession::~HostSession() {
    if (state_.pluginWindow) {
        plugin_.Close(state_.pluginWindow);
        state_.pluginWindow = nullptr;
    }
    if (lister_ && IsWindow(lister_)) DestroyWindow(lister_);
    PumpMessages();
}

int HostSession::Run() {
    if (options_.dpiAware) SetProcessDPIAware();
    std::wstring title = L"glyphwick-host";
    if (!currentFile_.empty()) title += L" - " + currentFile_;
    lister_ = CreateListerWindow(state_, options_.width, options_.height, title.c_str());
    if (!lister_) return kExitNoPlugin;

    for (const Action& action : options_.actions) {
        if (action.kind == ActionKind::ClipboardText || action.kind == ActionKind::ClipboardPng) {
            EmptyClipboardFor(lister_);
            break;
        }
    }
    if (options_.file) {
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        bool opened = OpenCurrentFile();
        double loadMs = MillisecondsSince(start);
        if (opened && options_.timing) PrintTiming(loadMs);
    }
    // Shown before the actions, so that they act on a window as a person
    // would see it; a forwarded Escape may already close it.
    if ((options_.interactive || options_.shown) && state_.pluginWindow) {
        ShowListerWindow(lister_, state_);
        PumpMessages();
    }
    for (const Action& action : options_.actions) RunAction(action);
    if (options_.interactive && state_.pluginWindow) RunMessageLoop(lister_);

    if (loadFailed_) return kExitLoadFailed;
    return actionFailed_ ? kExitActionFailed : kExitOk;
}

// Loads currentFile_ into the Lister window; both the first load and the reopening in DoNext come
// through here. On failure state_.pluginWindow is not assigned, so callers must have cleared any
// old handle beforehand.
bool HostSession::OpenCurrentFile() {
    HWND window = plugin_.LoadW(lister_, currentFile_, options_.showFlags);
    PumpMessages();
    if (!window) {
        Fact("window null");
        loadFailed_ = true;
        return false;
    }
    state_.pluginWindow = window;
    Fact("class " + WindowClassName(window));
    return true;
}

void HostSession::PrintTiming(double loadMs) {
    Fact("timing load %.3f", loadMs);
    // The paint time is that of one whole CaptureClient call, so it includes fetching the pixels
    // as well as drawing them.
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    Pixels pixels;
    if (CaptureClient(state_.pluginWindow, pixels)) Fact("timing paint %.3f", MillisecondsSince(start));
    else actionFailed_ = true;
}

// Guards the actions that work on an open window. Without one the action is skipped and counted as
// failed, and the run goes on with the next action.
bool HostSession::NeedWindow(const char* what) {
    if (state_.pluginWindow) return true;
    Diagnostic("%s skipped: no plug-in window", what);
    actionFailed_ = true;
    return false;
}

void HostSession::RunAction(const Action& action) {
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    switch (action.kind) {
        case ActionKind::Keys: DoKeys(action); break;
        case ActionKind::Wheel:
            if (NeedWindow("--wheel")) SendWheel(state_.pluginWindow, action.first, action.keys.at(0).ctrl);
            break;
        case ActionKind::Mouse:
            if (NeedWindow("--mouse")) SendMouseMove(state_.pluginWindow, action.first, action.second);
            break;
        case ActionKind::Command: DoCommand(action); break;
        case ActionKind::Next: DoNext(action); break;
        case ActionKind::Png: DoPng(action); break;
        case ActionKind::ClipboardText: DoClipboardText(); break;
        case ActionKind::ClipboardPng: DoClipboardPng(action); break;
        case ActionKind::Thumbnail: DoThumbnail(action); break;
        case ActionKind::Detect: DoDetect(); break;
        case ActionKind::Repeat: DoRepeat(action); break;
        case ActionKind::RepeatMix: DoRepeatMix(action); break;
        case ActionKind::Menu: DoMenu(action); break;
        case ActionKind::Header: DoHeader(); break;
        case ActionKind::Sweep:
        case ActionKind::Soak: DoBatch(action); break;
        case ActionKind::Concurrent:
        case ActionKind::Windows:
        case ActionKind::FontMemory: DoConditions(action); break;
        case ActionKind::AlterFile: DoAlterFile(action); break;
        case ActionKind::Idle: Fact("idle %.3f", RunIdleWork(kIdleQuietMs)); break;
    }
    const bool input = action.kind == ActionKind::Keys || action.kind == ActionKind::Wheel;
    if (!input) {
        PumpMessages();
        return;
    }
    // A step of input and what it made the plug-in do: in a shown window
    // (--shown) the paints it asked for too. Its idle work (timer messages,
    // which a message loop delivers only when nothing else waits) is not
    // what the user waits for: timed apart, until the view is complete, so
    // that it lands in no step's figure.
    PumpMessagesExceptTimers();
    if (!options_.timing) return;
    Fact("timing %s %.3f", action.kind == ActionKind::Keys ? "keys" : "wheel", MillisecondsSince(start));
    const double idle = RunIdleWork(kIdleQuietMs);
    if (idle > 0) Fact("timing idle %.3f", idle);
}

void HostSession::DoKeys(const Action& action) {
    if (!NeedWindow("--keys")) return;
    for (const KeyChord& chord : action.keys) {
        // A key may make the plug-in close or replace its window.
        if (!state_.pluginWindow || !IsWindow(state_.pluginWindow)) break;
        SendKey(state_.pluginWindow, chord);
    }
}

void HostSession::DoAlterFile(const Action& action) {
    const auto what = FileAlteration(action.first);
    const std::wstring other = action.path.empty() ? std::wstring() : FullPath(action.path);
    const bool ok = AlterFile(what, currentFile_, other);
    if (ok && what == FileAlteration::Rename) currentFile_ = other;
    Fact(ok ? "file-altered OK" : "file-altered failed");
    if (!ok) actionFailed_ = true;
}

void HostSession::DoCommand(const Action& action) {
    if (!NeedWindow("--command")) return;
    if (!plugin_.listSendCommand) {
        actionFailed_ = true;
        return;
    }
    int result = plugin_.listSendCommand(state_.pluginWindow, action.first, action.second);
    Fact("command %d result %d", action.first, result);
}

void HostSession::DoNext(const Action& action) {
    if (!NeedWindow("--next")) return;
    std::wstring next = FullPath(action.path);
    // The plug-in function takes a writable, zero-terminated buffer, hence the copy with an
    // explicit terminator.
    std::vector<WCHAR> name(next.begin(), next.end());
    name.push_back(L'\0');
    // Starts as a non-zero result, so a plug-in without listLoadNextW takes the close-and-reopen
    // path below and no "next result" line is printed.
    int result = 1;
    if (plugin_.listLoadNextW) {
        result = plugin_.listLoadNextW(lister_, state_.pluginWindow, name.data(), options_.showFlags);
        Fact("next result %d", result);
    }
    // Set before the result is looked at, because both outcomes need it: after success it names
    // the file now shown, and otherwise OpenCurrentFile loads it.
    currentFile_ = next;
    if (result == 0) return;
    // As the file manager does on anything but success: close the window and
    // load the file afresh.
    plugin_.Close(state_.pluginWindow);
    // Cleared before the reopening, so that if the load fails the later actions find no window and
    // are skipped, and do not use the closed handle.
    state_.pluginWindow = nullptr;
    PumpMessages();
    OpenCurrentFile();
}

void HostSession::DoPng(const Action& action) {
    if (!NeedWindow("--png")) return;
    Pixels pixels;
    // The file is written only when the capture succeeded; either failure marks the action as
    // failed.
    if (!CaptureClient(state_.pluginWindow, pixels) || !WritePng(FullPath(action.path), pixels)) {
        actionFailed_ = true;
        return;
    }
    Fact("png " + SizeText(pixels.width, pixels.height) + " " + ToUtf8(action.path));
}

void HostSession::DoClipboardText() {
    std::optional<std::wstring> text = ReadClipboardText(lister_);
    // An empty clipboard is a reportable result here, not a failed action.
    Fact(text ? "clipboard-text " + QuotedJson(*text) : std::string("clipboard-text none"));
}

void HostSession::DoClipboardPng(const Action& action) {
    Pixels pixels;
    // No bitmap on the clipboard is a result and leaves the exit code alone, whereas a PNG that
    // cannot be written below is a failure.
    if (!ReadClipboardBitmap(lister_, pixels)) {
        Fact("clipboard-png none");
        return;
    }
    if (!WritePng(FullPath(action.path), pixels)) {
        actionFailed_ = true;
        return;
    }
    Fact("clipboard-png " + SizeText(pixels.width, pixels.height) + " " + ToUtf8(action.path));
}

void HostSession::DoThumbnail(const Action& action) {
    if (!plugin_.listGetPreviewBitmapW) {
        actionFailed_ = true;
        return;
    }
    std::vector<char> content = ReadFileStart(currentFile_, kThumbnailContentBytes);
    std::vector<WCHAR> name(currentFile_.begin(), currentFile_.end());
    name.push_back(L'\0');
    // Uses currentFile_, not the open window, so no plug-in window is needed. When no content
    // could be read, the plug-in gets a null pointer with length 0.
    HBITMAP bitmap = plugin_.listGetPreviewBitmapW(name.data(), action.first, action.second,
                                                   content.empty() ? nullptr : content.data(),
                                                   static_cast<int>(content.size()));
    if (!bitmap) {
        Fact("thumbnail null");
        return;
    }
    // The host owns the returned bitmap.
    Pixels pixels;
    // The outcome is kept in a variable so that the bitmap is deleted on both paths before the
    // function can return.
    bool written = ReadBitmapPixels(bitmap, pixels) && WritePng(FullPath(action.path), pixels);
    DeleteObject(bitmap);
    if (!written) {
        actionFailed_ = true;
        return;
    }
    Fact("thumbnail " + SizeText(pixels.width, pixels.height) + " " + ToUtf8(action.path));
}

void HostSession::DoDetect() {
    if (!plugin_.listGetDetectString) {
        actionFailed_ = true;
        return;
    }
    // With a size of 4 the buffer has 68 bytes: 0 to 3 are the plug-in's and 4 to 67 are guard
    // bytes.
    const int size = options_.detectSize;
    // Guard bytes after the buffer show a plug-in that writes past the size
    // it was given.
    std::vector<char> buffer(static_cast<size_t>(size) + kDetectGuardBytes, static_cast<char>(kGuardByte));
    plugin_.listGetDetectString(buffer.data(), size);
    // The scan stops at the given size, so a missing terminator cannot lead it into the guard
    // bytes. With size 4, "ab" and its terminator give length 2, while four characters without one
    // give length 4 and the "unterminated" line.
    size_t length = 0;
    while (length < static_cast<size_t>(size) && buffer[length] != '\0') ++length;
    Fact("detect " + std::string(buffer.data(), length));
    // A size of 0 leaves no room for a terminator, so its absence is not reported then.
    if (size > 0 && length == static_cast<size_t>(size)) Fact("detect unterminated");
    for (int i = 0; i < kDetectGuardBytes; ++i) {
        if (static_cast<unsigned char>(buffer[static_cast<size_t>(size) + i]) != kGuardByte) {
            Fact("detect overrun");
            break;
        }
    }
}

void HostSession::DoBatch(const Action& action) {
    std::vector<std::wstring> paths;
    // An unreadable list and an empty one both fail the action, so the runs below get at least one
    // path.
    if (!ReadPathList(FullPath(action.path), paths) || paths.empty()) {
        actionFailed_ = true;
        return;
    }
    // The warm-up opens one file of each kind the list starts with; a tenth
    // of the soak's cycles settle the process's heaps before it is measured.
    if (action.kind == ActionKind::Sweep) {
        RunSweep(plugin_, lister_, options_.showFlags, paths, kSweepWarmUp);
    } else {
        // For 250 cycles this gives a warm-up of 25 and an interval of 25. For 7 cycles the
        // division gives 0, so there is no warm-up, and std::max raises the interval to 1.
        const int tenth = action.first / kSoakSamples;
        RunSoak(plugin_, lister_, options_.showFlags, paths, action.first, tenth, std::max(1, tenth));
    }
}

void HostSession::DoConditions(const Action& action) {
    // Stays false when the paths cannot be collected or there are none, so that case counts as a
    // failed action too.
    bool ok = false;
    if (action.kind == ActionKind::Windows) {
        SeveralWindowsRun run;
        // The order must be kept: the last file gets no window of its own at the start but serves
        // as the next file for window 1.
        for (const std::wstring& file : action.paths) run.files.push_back(FullPath(file));
        run.closeOrder = action.order;
        // Without an INI option the path stays empty, and the scenario then prints no INI facts.
        if (options_.ini) run.ini = FullPath(*options_.ini);
        run.width = options_.width;
        run.height = options_.height;
        run.showFlags = options_.showFlags;
        ok = RunSeveralWindows(plugin_, run);
    } else {
        std::vector<std::wstring> paths;
        if (CollectPaths(action.path, paths) && !paths.empty()) {
            ok = action.kind == ActionKind::Concurrent
                     ? RunConcurrentThumbnails(plugin_, lister_, options_.showFlags, paths, action.first,
                                               options_.watchdogSeconds)
                     : RunFontMemory(plugin_, lister_, options_.showFlags, paths, action.first);
        }
    }
    if (!ok) actionFailed_ = true;
}

// One round of --repeat. The window is held in a local variable, so one already open in state_ is
// left alone and is part of both counts. Only a failed load ends the round early; the results of
// the capture and the menu are not checked.
bool HostSession::OpenPaintClose() {
    HWND window = plugin_.LoadW(lister_, currentFile_, options_.showFlags);
    if (!window) return false;
    Pixels pixels;
    CaptureClient(window, pixels);
    // A charset window's menu is opened and closed each round: a popup it
    // leaves behind is a leak of every open.
    DriveContextMenu(window, -1);
    plugin_.Close(window);
    PumpMessages();
    return true;
}

void HostSession::DoRepeat(const Action& action) {
    // One uncounted round first: what a plug-in (or the system) makes once
    // per process on first use is not a leak of every load.
    OpenPaintClose();
    // Both counts are taken before anything is printed about them, and each follows a finished
    // round whose window is closed and whose messages are pumped.
    ResourceCounts before = MeasureResources();
    int done = 0;
    while (done < action.first && OpenPaintClose()) ++done;
    ResourceCounts after = MeasureResources();
    Fact("repeat %d", done);
    if (done < action.first) {
        // The counter holds finished rounds, so the failing one is the next: after 12 good loads
        // of 50 the message names load 13.
        Diagnostic("--repeat: load %d of %d gave no window", done + 1, action.first);
        actionFailed_ = true;
    }
    Fact("resources counted-by " + FormatResourceSources(before));
    Fact("resources before " + FormatResources(before));
    Fact("resources after " + FormatResources(after));
}

// Each file is opened and then followed by its successor, wrapping at the end: three files give
// the pairs 0-1, 1-2 and 2-0, and a single file is followed by itself. The list must not be empty
// for a round to do any work. False means that a load gave no window.
bool HostSession::MixRound(const std::vector<std::wstring>& files) {
    for (size_t i = 0; i < files.size(); ++i) {
        HWND window = plugin_.LoadW(lister_, FullPath(files[i]), options_.showFlags);
        if (!window) return false;
        Pixels pixels;
        CaptureClient(window, pixels);
        // As the file manager does: try the next file in place, else reopen.
        std::wstring next = FullPath(files[(i + 1) % files.size()]);
        std::vector<WCHAR> name(next.begin(), next.end());
        name.push_back(L'\0');
        // A non-zero result means the file was not taken over in place, so the window is closed
        // and a new one replaces it in the local variable. The steps below then work on whichever
        // window is current.
        if (plugin_.listLoadNextW && plugin_.listLoadNextW(lister_, window, name.data(), options_.showFlags) != 0) {
            plugin_.Close(window);
            PumpMessages();
            window = plugin_.LoadW(lister_, next, options_.showFlags);
            if (!window) return false;
        }
        CaptureClient(window, pixels);
        DriveContextMenu(window, -1);
        if (plugin_.listSendCommand) plugin_.listSendCommand(window, 1, 0);
        PumpMessages();
        plugin_.Close(window);
        PumpMessages();
    }
    return true;
}

void HostSession::DoRepeatMix(const Action& action) {
    // One uncounted round first, as for --repeat.
    MixRound(action.paths);
    // The clipboard is emptied before each of the two counts, so that both are taken in the same
    // state and a bitmap left by the uncounted round does not raise the first.
    EmptyClipboardFor(lister_);
    ResourceCounts before = MeasureResources();
    int done = 0;
    while (done < action.first && MixRound(action.paths)) ++done;
    // The clipboard owns the last copied bitmap; it is not the plug-in's.
    EmptyClipboardFor(lister_);
    ResourceCounts after = MeasureResources();
    Fact("repeat %d", done);
    if (done < action.first) {
        Diagnostic("--repeat-mix: round %d of %d failed to open a file", done + 1, action.first);
        actionFailed_ = true;
    }
    Fact("resources counted-by " + FormatResourceSources(before));
    Fact("resources before " + FormatResources(before));
    Fact("resources after " + FormatResources(after));
}

void HostSession::DoMenu(const Action& action) {
    // A negative number means the menu is only opened and closed; otherwise it is the item to
    // choose. The same test picks the option name for the diagnostic.
    if (!NeedWindow(action.first < 0 ? "--menu" : "--menu-command")) return;
    MenuRun run = DriveContextMenu(state_.pluginWindow, action.first);
    if (!run.shown) {
        Fact("menu none");
        return;
    }
    // The items are listed before the outcome is judged, so they are printed even when the menu
    // was shown but could not be driven.
    for (const MenuItemFact& item : run.items) {
        if (item.separator) Fact("menu-separator");
        else Fact("menu-item %u %s %s", item.id, item.checked ? "checked" : "-", QuotedJson(item.text).c_str());
    }
    if (!run.drove) Fact("menu not-tracked");
    else if (action.first < 0) Fact("menu closed");
    else if (run.found) Fact("menu chose %d", action.first);
    else Fact("menu no-item %d", action.first);
}

void HostSession::DoHeader() {
    if (!NeedWindow("--header")) return;
    // A paint first, so that the lines are those of the window as it is now.
    Pixels pixels;
    CaptureClient(state_.pluginWindow, pixels);
    const char* names[] = {"header-status", "header-second"};
    // The line number is also the index into names, so the two must stay in step. A line that is
    // absent is printed as "none" and does not fail the action.
    for (WORD line = 0; line < 2; ++line) {
        const std::optional<std::wstring> text = ReadHeaderLine(state_.pluginWindow, line);
        if (!text) Fact("%s none", names[line]);
        else Fact(std::string(names[line]) + " " + QuotedJson(*text));
    }
}

}  // namespace gw::host
