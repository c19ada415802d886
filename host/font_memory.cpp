#include "font_memory.h"

#include <psapi.h>

#include <algorithm>
#include <new>
#include <string>

#include "batch.h"
#include "clipboard.h"
#include "clipboard_reader.h"
#include "facts.h"
#include "lister_window.h"
#include "page_outcome.h"
#include "resource_counts.h"
#include "window_capture.h"

namespace gw::host {
namespace {

// Address space in use: what limits a 32-bit process before memory does.
unsigned long long UsedAddressSpace() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return status.ullTotalVirtual - status.ullAvailVirtual;
}

}  // namespace

bool RunFontMemory(ListerPlugin& plugin, HWND lister, int showFlags, const std::vector<std::wstring>& paths,
                   int maxOpens) {
    if (paths.empty()) return false;
    const unsigned long temporaryBefore = CountTempFiles(L"gwf*");
    // Each page's copied text is read in a second process: Wine's reads in
    // this one would add their own 1 KB each to the memory measured here.
    ClipboardReader reader;
    if (!reader.started()) return false;
    size_t withoutPage = 0;  // opens in a row that showed no page
    // A whole round of the list, and at least three opens, without a page:
    // one refusal may be a large font that no longer fits where a smaller
    // one still does.
    const size_t stopAfter = std::max<size_t>(paths.size(), 3);
    bool allWindows = true;
    int opens = 0;
    double slowest = 0;
    std::string firstFailure;
    for (; opens < maxOpens && withoutPage < stopAfter; ++opens) {
        const std::wstring& path = paths[size_t(opens) % paths.size()];
        LARGE_INTEGER start, end, frequency;
        QueryPerformanceCounter(&start);
        PageOutcome outcome;
        try {
            HWND window = plugin.LoadW(lister, path, showFlags);
            PumpMessages();
            Pixels pixels;
            const bool painted = window && CaptureClient(window, pixels);
            outcome = ClassifyWindow(plugin, lister, window, &reader);
            EmptyClipboardFor(lister);
            if (window && !painted) outcome.what = "unpainted-" + outcome.what;
            if (window) plugin.Close(window);
            PumpMessages();
        } catch (const std::bad_alloc&) {
            // The host's own vectors, not the plug-in: the process is out of room.
            outcome.what = "host-out-of-memory";
        }
        QueryPerformanceCounter(&end);
        QueryPerformanceFrequency(&frequency);
        const double ms = 1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
        if (ms > slowest) slowest = ms;
        if (outcome.what == "none") allWindows = false;
        const bool shown = outcome.what == "page" || outcome.what == "charset";
        withoutPage = shown ? 0 : withoutPage + 1;
        if (!shown && firstFailure.empty()) firstFailure = std::to_string(opens + 1) + " " + outcome.text;
        Fact("memory-open %d %s %s %s ms=%.0f private=%llu used=%llu", opens + 1, outcome.what.c_str(),
             ToUtf8(path).c_str(), QuotedJson(FromUtf8(outcome.text)).c_str(), ms, PrivateBytes(),
             UsedAddressSpace());
    }
    // gwf: the font page's temporary files before the first open and after
    // every window closed.
    Fact("memory-summary opens=%d slowest-ms=%.0f exhausted=%s gwf-before=%lu gwf=%lu", opens, slowest,
         withoutPage >= stopAfter ? "yes" : "no", temporaryBefore, CountTempFiles(L"gwf*"));
    if (!firstFailure.empty()) Fact("memory-first-failure " + firstFailure);
    return allWindows;
}

}  // namespace gw::host
