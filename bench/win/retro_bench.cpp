// Timing harness (run under Wine, not a test): the retro charset window from
// open to its first full paint for every charset of the corpus and the
// typeface fixture, against reading and loading the file; the glyph cache's
// memory for the typeface; and one full repaint of the Atari page at zoom 1
// and 12. The bounds hold the 64-bit build (the 32-bit figures are printed
// beside them); a file that fails to open fails the run in either width.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/win32/wide.h"
#include "retro/document_loading.h"
#include "retro/win32/charset_image.h"
#include "retro/win32/charset_page.h"
#include "retro/win32/glyph_cache.h"
#include "retro/win32/retro_settings_store.h"
#include "retro/win32/retro_window.h"
#include "win_test_support.h"

namespace {

using namespace gw;
using gwbench::MedianMs;

constexpr bool kBound = sizeof(void*) == 8;
constexpr double kOpenRatio = 2.0;    // open to first paint against read + load
constexpr double kOpenFloorMs = 5.0;  // ... or this, where it is more
constexpr double kRepaintMs = 3.0;    // the Atari page's full repaint at zoom 1

int gFailures = 0;  // opens and loads that did not work
int gMisses = 0;    // cases past their bound

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// A screen-compatible bitmap to paint into, as WM_PAINT's off-screen copy lands.
class Target {
public:
    Target(int w, int h) : screen_(GetDC(nullptr)), dc_(CreateCompatibleDC(screen_)) {
        bitmap_ = CreateCompatibleBitmap(screen_, w, h);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Target() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        ReleaseDC(nullptr, screen_);
    }
    HDC dc() const { return dc_; }

private:
    HDC screen_, dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

std::string Short(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'/');
    const size_t from = slash == std::wstring::npos ? 0 : path.find_last_of(L'/', slash - 1) + 1;
    const std::wstring tail = path.substr(from);
    return std::string(tail.begin(), tail.end());
}

// Open and first paint, against read + load, for one file; false when the
// file is no charset at all (no module loads it).
bool MeasureOpen(HWND host, const std::wstring& path) {
    const WideString wide = FromW(path.c_str());
    {
        RetroDocument doc;
        if (!LoadRetroDocument(wide, doc)) return false;
    }
    RECT r;
    GetClientRect(host, &r);
    Target target(r.right, r.bottom);
    SetRetroSettings(RetroSettings{});
    bool opened = true, loaded = true;
    int chars = 0;
    // Closing the window is not part of opening it: it is timed apart. Each
    // open follows a load of its own, so that the two medians come from the
    // same stretch of time: this machine's speed wanders from one second to
    // the next, and a ratio of figures taken apart would follow it.
    std::vector<double> opens, windows, closes, loads;
    for (int i = 0; i < 9 && opened; ++i) {
        const double loadStart = gwbench::NowMs();
        {
            RetroDocument doc;
            loaded = LoadRetroDocument(wide, doc) && loaded;
            chars = doc.charCount;
        }
        const double start = gwbench::NowMs();
        loads.push_back(start - loadStart);
        HWND w = OpenRetroWindow(GetModuleHandleW(nullptr), host, wide, 0);
        if (!w) {
            opened = false;
            break;
        }
        const double made = gwbench::NowMs();
        PaintCharsetPage(*RetroStateOf(w), target.dc());
        const double painted = gwbench::NowMs();
        DestroyWindow(w);
        opens.push_back(painted - start);
        windows.push_back(made - start);
        closes.push_back(gwbench::NowMs() - painted);
    }
    const double open = gwbench::Median(opens), window = gwbench::Median(windows), close = gwbench::Median(closes);
    const double load = gwbench::Median(loads);
    if (!opened || !loaded) {
        std::printf("FAILED     %-44s the %s failed\n", Short(path).c_str(), opened ? "load" : "open");
        ++gFailures;
        return true;
    }
    const double bound = std::max(kOpenRatio * load, kOpenFloorMs);
    const bool miss = open > bound;
    if (miss && kBound) ++gMisses;
    std::printf("%-10s %-44s %5d chars  load %7.2f ms  open+paint %7.2f ms  = %5.2fx load  (bound %6.2f ms)  "
                "window %6.2f ms  close %6.2f ms\n",
                miss ? (kBound ? "MISS" : "over") : "ok", Short(path).c_str(), chars, load, open, open / load, bound,
                window, close);
    return true;
}

// The typeface's glyph cache after the first paint and with every glyph in
// it, against the one bitmap of the widest cell that held all sets at once.
void ReportCacheMemory(HWND host, const std::wstring& path) {
    HWND w = OpenRetroWindow(GetModuleHandleW(nullptr), host, FromW(path.c_str()), 0);
    if (!w) {
        std::printf("FAILED     typeface cache: the open failed\n");
        ++gFailures;
        return;
    }
    RetroViewState& s = *RetroStateOf(w);
    RECT r;
    GetClientRect(host, &r);
    Target target(r.right, r.bottom);
    PaintCharsetPage(s, target.dc());
    const size_t afterPaint = GlyphCacheBytes(s.cache);
    int64_t widest = 1, rows = 0;
    for (size_t i = 0; i < s.document.sets.size(); ++i) {
        const CharSet& set = s.document.sets[i];
        widest = std::max<int64_t>(widest, set.cellWidth);
        rows += 2 * int64_t(set.count) * CacheRowHeight(s.cache, i);
        for (int32_t g = 0; g < set.count; ++g) {
            CachedGlyph(s.cache, s.document, int32_t(i), g, false);
            CachedGlyph(s.cache, s.document, int32_t(i), g, true);
        }
    }
    std::printf("typeface glyph cache: %.1f MB after the first paint, %.1f MB with every glyph plain and inverse "
                "(one bitmap of the widest cell for all: %.1f MB)\n",
                afterPaint / 1048576.0, GlyphCacheBytes(s.cache) / 1048576.0, double(widest * rows * 4) / 1048576.0);
    DestroyWindow(w);
}

void MeasureRepaint(HWND host, const std::wstring& path, const char* label, bool bound) {
    const WideString wide = FromW(path.c_str());
    RECT r;
    GetClientRect(host, &r);
    Target target(r.right, r.bottom);
    HWND w = OpenRetroWindow(GetModuleHandleW(nullptr), host, wide, 0);
    if (!w) {
        std::printf("FAILED     %s repaint: the open failed\n", label);
        ++gFailures;
        return;
    }
    RetroViewState& s = *RetroStateOf(w);
    for (int zoom : {1, 12}) {
        SetRetroSettings(RetroSettings{zoom, -1, false, true});
        LayOutCharsetPage(s);
        PaintCharsetPage(s, target.dc());
        const double paint = MedianMs(21, [&] { PaintCharsetPage(s, target.dc()); });
        const bool miss = bound && zoom == 1 && paint > kRepaintMs;
        if (miss && kBound) ++gMisses;
        std::printf("%-10s %s full repaint at zoom %2d, grid on: %7.2f ms (page %d x %d px)%s\n",
                    miss ? (kBound ? "MISS" : "over") : "ok", label, zoom, paint, s.layout.contentWidth,
                    s.layout.contentHeight, bound && zoom == 1 ? "  (bound 3 ms)" : "");
    }
    DestroyWindow(w);
    SetRetroSettings(RetroSettings{});
}

}  // namespace

int main() {
    const std::wstring corpus = GW_CORPUS, fixtures = GW_FIXTURES;
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RetroBenchHost";
    RegisterClassW(&wc);
    RegisterRetroClass(GetModuleHandleW(nullptr));
    HWND host = CreateWindowExW(0, L"RetroBenchHost", L"", WS_POPUP, 0, 0, 1000, 700, nullptr, nullptr,
                                wc.hInstance, nullptr);
    std::printf("retro charset window, %d-bit (medians; bounds %s)\n", int(sizeof(void*) * 8),
                kBound ? "enforced" : "reported only, they hold the 64-bit build");
    std::vector<std::wstring> files;
    gwtest::CollectFiles(corpus, files);
    std::sort(files.begin(), files.end());
    files.push_back(fixtures + L"/retro/DejaVuSans.type");
    int charsets = 0;
    for (const std::wstring& file : files) charsets += MeasureOpen(host, file);
    std::printf("%d charset files measured (%d files of the corpus are no charset)\n", charsets,
                int(files.size()) - charsets);
    if (charsets < 2) {
        std::printf("FAILED     no charset files found under %ls\n", corpus.c_str());
        ++gFailures;
    }
    ReportCacheMemory(host, fixtures + L"/retro/DejaVuSans.type");
    MeasureRepaint(host, corpus + L"/made/atari8/raw/PLAIN.FNT", "Atari", true);
    MeasureRepaint(host, corpus + L"/amiga-bitmap/smugpie/fonts/native/Jubilee.font", "Amiga .font", false);
    DestroyWindow(host);
    if (gFailures || gMisses) {
        std::printf("RETRO BENCHMARK FAILED: %d failed opens or loads, %d cases past their bound\n", gFailures,
                    gMisses);
        return 1;
    }
    std::printf(kBound ? "retro benchmark: every case within its bound\n"
                       : "retro benchmark: no failures (the bounds hold the 64-bit build)\n");
    return 0;
}
