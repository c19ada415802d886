#include "concurrent_thumbnails.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "clipboard.h"
#include "facts.h"
#include "input.h"
#include "lister_window.h"
#include "png_writer.h"
#include "resource_counts.h"
#include "window_capture.h"

namespace gw::host {
namespace {

constexpr int kThumbnailSide = 96;
constexpr DWORD kContentBytes = 8192;
constexpr UINT kExitHung = 5;
// Files of the short run of both threads before counting starts.
constexpr size_t kWarmUpFiles = 16;
// Screen DCs held at once before counting starts (see there).
constexpr int kPrimedDcs = 4;
// Mismatches named one by one; the count says how many more there were.
constexpr int kMismatchesNamed = 20;
// Paging, zooming (fit again at the end) and toggles that come twice: what a
// person does in a charset window or on a font page. No mode key: the
// remembered mode changes thumbnails, by design.
constexpr char kUiKeys[] = "PageDown,Down,Add,Add,Subtract,End,Home,I,I,G,G,Multiply,Ctrl+C";

struct Reference {
    bool made = false;
    Pixels pixels;
};

// What both threads share; each counter has one writer.
struct Shared {
    ListerPlugin* plugin = nullptr;
    const std::vector<std::wstring>* paths = nullptr;
    const std::vector<std::vector<char>>* contents = nullptr;
    const std::vector<Reference>* references = nullptr;
    int rounds = 0;
    std::atomic<long> workerAt{-1};  // index of the file being thumbnailed
    std::atomic<long> uiAt{-1};      // index of the file whose window is being worked
    std::atomic<bool> workerDone{false};  // the worker made its `rounds` rounds
    std::atomic<bool> uiDone{false};      // the UI thread finished; the worker ends its round
    long workerRounds = 0;                // worker only, read after it ended
    long made = 0;  // worker only, read after it ended
    long mismatched = 0;
    std::vector<std::string> mismatches;
};

bool SamePixels(const Pixels& a, const Pixels& b) {
    return a.width == b.width && a.height == b.height && a.bgrx == b.bgrx;
}

// The thumbnail of one file as pixels; `made` false for a null bitmap.
Reference MakeThumbnail(ListerPlugin& plugin, const std::wstring& path, const std::vector<char>& content) {
    Reference out;
    std::vector<WCHAR> name(path.begin(), path.end());
    name.push_back(L'\0');
    std::vector<char> buffer = content;  // the interface's buffer is not const
    HBITMAP bitmap = plugin.listGetPreviewBitmapW(name.data(), kThumbnailSide, kThumbnailSide,
                                                  buffer.empty() ? nullptr : buffer.data(), int(buffer.size()));
    if (!bitmap) return out;
    out.made = ReadBitmapPixels(bitmap, out.pixels);
    DeleteObject(bitmap);
    return out;
}

DWORD WINAPI WorkerThread(void* parameter) {
    auto& shared = *static_cast<Shared*>(parameter);
    const std::vector<std::wstring>& paths = *shared.paths;
    // At least `rounds` rounds, and on while the UI thread works, so that
    // thumbnails are made all the time windows are.
    for (int round = 0; round < shared.rounds || !shared.uiDone; ++round) {
        for (size_t i = 0; i < paths.size(); ++i) {
            shared.workerAt = long(i);
            const Reference got = MakeThumbnail(*shared.plugin, paths[i], (*shared.contents)[i]);
            const Reference& want = (*shared.references)[i];
            ++shared.made;
            if (got.made == want.made && (!got.made || SamePixels(got.pixels, want.pixels))) continue;
            if (++shared.mismatched <= kMismatchesNamed)
                shared.mismatches.push_back("round " + std::to_string(round) + " " + ToUtf8(paths[i]));
        }
        ++shared.workerRounds;
        if (round + 1 >= shared.rounds) shared.workerDone = true;
    }
    shared.workerAt = -1;
    shared.workerDone = true;
    return 0;
}

struct Watchdog {
    Shared* shared = nullptr;
    HANDLE finished = nullptr;
    DWORD milliseconds = 0;
};

DWORD WINAPI WatchdogThread(void* parameter) {
    auto& dog = *static_cast<Watchdog*>(parameter);
    if (WaitForSingleObject(dog.finished, dog.milliseconds) != WAIT_TIMEOUT) return 0;
    const std::vector<std::wstring>& paths = *dog.shared->paths;
    auto where = [&](long at) { return at < 0 ? std::string("-") : ToUtf8(paths[size_t(at)]); };
    Fact("concurrent-hung ui " + where(dog.shared->uiAt) + " worker " + where(dog.shared->workerAt));
    // Either thread may hold a lock of the plug-in or the system; nothing
    // else can end the process cleanly.
    TerminateProcess(GetCurrentProcess(), kExitHung);
    return 0;
}

// One file worked on the UI thread: open, paint, keys, a mouse move, copy,
// the next file in place (or afresh), paint, close. False when no window came.
bool WorkOne(ListerPlugin& plugin, HWND lister, int showFlags, const std::wstring& path, const std::wstring& next,
             const std::vector<KeyChord>& keys) {
    HWND window = plugin.LoadW(lister, path, showFlags);
    PumpMessages();
    if (!window) return false;
    Pixels pixels;
    CaptureClient(window, pixels);
    for (const KeyChord& chord : keys) {
        if (!IsWindow(window)) break;
        SendKey(window, chord);
    }
    if (IsWindow(window)) SendMouseMove(window, 40, 120);
    if (IsWindow(window) && plugin.listSendCommand) plugin.listSendCommand(window, 1, 0);
    if (IsWindow(window) && plugin.listLoadNextW) {
        std::vector<WCHAR> name(next.begin(), next.end());
        name.push_back(L'\0');
        if (plugin.listLoadNextW(lister, window, name.data(), showFlags) != 0) {
            plugin.Close(window);
            PumpMessages();
            window = plugin.LoadW(lister, next, showFlags);
            PumpMessages();
            if (!window) return false;
        }
    }
    if (IsWindow(window)) {
        CaptureClient(window, pixels);
        plugin.Close(window);
    }
    PumpMessages();
    return true;
}

struct UiTally {
    int rounds = 0;
    long windows = 0;
    long failures = 0;
};

// The worker on a thread of its own and the UI work on this one, under the
// watchdog: each thread makes at least `shared.rounds` rounds and goes on
// until the other has made its own, so that the two overlap all the time.
// False when the threads could not be started.
bool RunBothThreads(Shared& shared, ListerPlugin& plugin, HWND lister, int showFlags,
                    const std::vector<KeyChord>& keys, int watchdogSeconds, UiTally& tally) {
    const std::vector<std::wstring>& paths = *shared.paths;
    Watchdog dog;
    dog.shared = &shared;
    dog.finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    dog.milliseconds = DWORD(watchdogSeconds) * 1000;
    HANDLE watchdog = dog.finished ? CreateThread(nullptr, 0, WatchdogThread, &dog, 0, nullptr) : nullptr;
    HANDLE worker = watchdog ? CreateThread(nullptr, 0, WorkerThread, &shared, 0, nullptr) : nullptr;
    if (worker) {
        for (; tally.rounds < shared.rounds || !shared.workerDone; ++tally.rounds) {
            for (size_t i = 0; i < paths.size(); ++i) {
                shared.uiAt = long(i);
                if (WorkOne(plugin, lister, showFlags, paths[i], paths[(i + 1) % paths.size()], keys)) ++tally.windows;
                else ++tally.failures;
            }
        }
        shared.uiAt = -1;
        shared.uiDone = true;
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
    } else {
        Diagnostic("cannot start the threads (error %lu)", GetLastError());
    }
    if (dog.finished) SetEvent(dog.finished);
    if (watchdog) {
        WaitForSingleObject(watchdog, INFINITE);
        CloseHandle(watchdog);
    }
    if (dog.finished) CloseHandle(dog.finished);
    return worker != nullptr;
}

}  // namespace

bool RunConcurrentThumbnails(ListerPlugin& plugin, HWND lister, int showFlags, const std::vector<std::wstring>& paths,
                             int rounds, int watchdogSeconds) {
    if (paths.empty() || !plugin.listGetPreviewBitmapW) return false;
    std::string bad;
    const std::vector<KeyChord> keys = *ParseKeyList(kUiKeys, bad);
    std::vector<std::vector<char>> contents;
    for (const std::wstring& path : paths) contents.push_back(ReadFileStart(path, kContentBytes));

    // The references, each made with nothing else running; then one UI round
    // alone, so that what the process makes once is not counted.
    std::vector<Reference> references;
    size_t withThumbnail = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        references.push_back(MakeThumbnail(plugin, paths[i], contents[i]));
        if (references.back().made) ++withThumbnail;
    }
    for (size_t i = 0; i < paths.size(); ++i)
        WorkOne(plugin, lister, showFlags, paths[i], paths[(i + 1) % paths.size()], keys);
    // Wine keeps every cached DC it once had to make (a DC, its region and
    // its bitmap, seen in the GDI table): when two threads draw at once the
    // cache grows by one the first time, which is the system's, not the
    // plug-in's. Holding a few screen DCs at once here grows it first.
    {
        HDC held[kPrimedDcs] = {};
        for (HDC& dc : held) dc = GetDC(nullptr);
        for (HDC dc : held)
            if (dc) ReleaseDC(nullptr, dc);
    }
    // And a short run of both threads, for what else the system makes once.
    const size_t warmCount = std::min<size_t>(paths.size(), kWarmUpFiles);
    const std::vector<std::wstring> warmPaths(paths.begin(), paths.begin() + long(warmCount));
    const std::vector<std::vector<char>> warmContents(contents.begin(), contents.begin() + long(warmCount));
    const std::vector<Reference> warmReferences(references.begin(), references.begin() + long(warmCount));
    Shared warm;
    warm.plugin = &plugin;
    warm.paths = &warmPaths;
    warm.contents = &warmContents;
    warm.references = &warmReferences;
    warm.rounds = 1;
    UiTally warmTally;
    if (!RunBothThreads(warm, plugin, lister, showFlags, keys, watchdogSeconds, warmTally)) return false;
    Fact("concurrent-warm-up made=%ld mismatched=%ld", warm.made, warm.mismatched);
    for (const std::string& m : warm.mismatches) Fact("concurrent-mismatch " + m);
    EmptyClipboardFor(lister);
    PumpMessages();
    const ResourceCounts before = MeasureResources();
    Fact("concurrent-files %lu thumbnails %lu", (unsigned long)paths.size(), (unsigned long)withThumbnail);
    Fact("concurrent-before " + FormatResources(before));

    Shared shared;
    shared.plugin = &plugin;
    shared.paths = &paths;
    shared.contents = &contents;
    shared.references = &references;
    shared.rounds = rounds;
    UiTally tally;
    if (!RunBothThreads(shared, plugin, lister, showFlags, keys, watchdogSeconds, tally)) return false;

    // What the plug-in copied belongs to the clipboard, not to a window.
    EmptyClipboardFor(lister);
    PumpMessages();
    const ResourceCounts after = MeasureResources();
    Fact("concurrent-ui rounds=%d windows=%ld failures=%ld", tally.rounds, tally.windows, tally.failures);
    Fact("concurrent-thumbnails rounds=%ld made=%ld mismatched=%ld", shared.workerRounds, shared.made,
         shared.mismatched);
    for (const std::string& m : shared.mismatches) Fact("concurrent-mismatch " + m);
    Fact("concurrent-after " + FormatResources(after));
    return warm.mismatched == 0 && shared.mismatched == 0;
}

}  // namespace gw::host
