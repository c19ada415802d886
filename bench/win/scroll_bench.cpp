// Timing harness (run under Wine, not a test): what one scroll step of the
// font page costs, from the message to the end of the paint it causes. Steps
// by a line (Down/Up), by a page (Page Down/Up) and by a wheel notch, at the
// top, in the middle and at the end of the page, for a Latin font, the CJK
// collection and Unifont, in three client sizes at 96 and 192 dpi. Each step
// is taken forth and back a few times at each place, where the step back
// finds its rows kept in the picture; STEP `pageheld` is a held Page Down,
// page steps one way onto rows never drawn. A step paints what fits in its
// time and leaves the rest of the view to idle time (a window timer); after
// each step the bench runs the message loop until the view is complete, as
// a pause between two key presses would, so every step starts from a
// complete view. A line per case gives the median of all its steps:
//
//     scroll FONT WxH DPI STEP MS
//
// `settle FONT WxH DPI MS` the median time from the end of a held Page
// Down's step until idle time has painted its whole view (what the step's
// budget defers: until then the rows not yet painted show the background),
// and `repaint FONT WxH DPI MS` the cost of painting the whole client area
// again (the palette toggle). A page that does not open, a step that does
// not move the page or a view that does not complete fails the run, and so
// does, in the 64-bit build, a step at 3840x2160 above 8 ms: two steps must
// fit into a frame at 60 Hz. With --report-only such a step is reported and
// fails nothing (the run on a virtual X display, whose own drawing varies
// with the machine by milliseconds).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fontpage/font_page_window.h"
#include "fontpage/page_input.h"
#include "fontpage/page_picture.h"
#include "fontpage/page_renderer.h"

namespace {

using namespace gw;

constexpr int kPairsPerPlace = 4;  // steps forth and back at each place
constexpr int kHeldSteps = 6;      // steps one way from each place
constexpr double kStepBoundMs = 8.0;

struct Font {
    const char* name;
    const wchar_t* path;  // under the test fonts
};

const Font kFonts[] = {
    {"DejaVuSans", L"/fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"NotoSerifCJK", L"/fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"},
    {"Unifont", L"/real/fonts-unifont/usr/share/fonts/opentype/unifont/unifont.otf"},
};

struct ClientSize {
    int width, height;
};

const ClientSize kSizes[] = {{1000, 700}, {1920, 1080}, {3840, 2160}};
const UINT kDpis[] = {96, 192};

struct Step {
    const char* name;
    UINT message;
    WPARAM forth, back;
};

const Step kSteps[] = {
    {"line", WM_KEYDOWN, VK_DOWN, VK_UP},
    {"page", WM_KEYDOWN, VK_NEXT, VK_PRIOR},
    {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(SHORT(-WHEEL_DELTA))), MAKEWPARAM(0, WORD(SHORT(WHEEL_DELTA)))},
};

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// A shown, undecorated stand-in for the Lister window: the page gets a client
// of exactly the size asked for, less its scroll bar.
HWND CreateHost(int width, int height) {
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = instance;
        wc.lpszClassName = L"ScrollBenchHost";
        RegisterClassW(&wc);
        RegisterFontPageClass(instance);
        registered = true;
    }
    HWND host = CreateWindowExW(0, L"ScrollBenchHost", L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                instance, nullptr);
    if (host) ShowWindow(host, SW_SHOWNA);
    return host;
}

// The message, and the paint it asks for, as the message loop would run them.
double TimedStep(HWND page, UINT message, WPARAM wParam) {
    const double start = gwbench::NowMs();
    SendMessageW(page, message, wParam, 0);
    UpdateWindow(page);
    GdiFlush();
    return gwbench::NowMs() - start;
}

struct Outcome {
    bool ok = true;
    bool overBound = false;
    bool holdBound = true;
};

// Longer than any view takes to complete: a view still incomplete then is
// a fault (a timer that stopped too early or never ran).
constexpr double kSettleLimitMs = 10000.0;

// Runs the message loop until the page's view is complete and shown; the
// time that took, or a negative value when it did not complete.
double Settle(HWND page, const FontPageState& s) {
    const double start = gwbench::NowMs();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (PagePictureComplete(s) && !GetUpdateRect(page, nullptr, FALSE)) return gwbench::NowMs() - start;
        if (gwbench::NowMs() - start > kSettleLimitMs) return -1;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

void MeasurePage(const Font& font, const ClientSize& size, UINT dpi, Outcome& outcome) {
    const std::wstring path = std::wstring(GW_TEST_FONTS) + font.path;
    char label[96];
    std::snprintf(label, sizeof label, "%s %dx%d %u", font.name, size.width, size.height, dpi);
    HWND host = CreateHost(size.width, size.height);
    HWND page = host ? CreateFontPageWindow(GetModuleHandleW(nullptr), host, WideString(path.begin(), path.end()), {})
                     : nullptr;
    FontPageState* s = page ? FontPageStateOf(page) : nullptr;
    if (!s || !s->message.empty()) {
        std::printf("scroll %s FAILED: the page did not open\n", label);
        outcome.ok = false;
        if (host) DestroyWindow(host);
        return;
    }
    UpdateWindow(page);
    if (dpi != s->dpi) {
        // As WM_DPICHANGED_AFTERPARENT does it.
        ApplyDpi(*s, dpi);
        ClearFontCache(*s);
        UpdateLayout(*s);
        InvalidateRect(page, nullptr, FALSE);
    }
    EnsureLayout(*s);
    UpdateWindow(page);
    RECT client{};
    GetClientRect(page, &client);
    const int maxScroll = std::max(s->pageHeight - int(client.bottom), 0);

    // The whole client area painted again: the palette toggle, twice.
    std::vector<double> repaints;
    for (int i = 0; i < 2 * kPairsPerPlace; ++i) repaints.push_back(TimedStep(page, WM_KEYDOWN, 'I'));
    std::printf("repaint %s %.2f\n", label, gwbench::Median(repaints));

    // A step, then the idle time until its view is complete.
    bool settled = true;
    auto step = [&](UINT message, WPARAM wParam, std::vector<double>* settleTimes) {
        const double ms = TimedStep(page, message, wParam);
        const double settle = Settle(page, *s);
        settled = settled && settle >= 0;
        if (settleTimes) settleTimes->push_back(settle);
        return ms;
    };
    auto report = [&](const char* name, const std::vector<double>& times, bool moved) {
        if (!settled) {
            std::printf("scroll %s %s FAILED: a view was not complete after %.0f ms\n", label, name, kSettleLimitMs);
            outcome.ok = false;
            return;
        }
        const double median = gwbench::Median(times);
        if (!moved) {
            std::printf("scroll %s %s FAILED: a step did not move the page (height %d, client %ld)\n", label, name,
                        s->pageHeight, long(client.bottom));
            outcome.ok = false;
            return;
        }
        const bool bounded = sizeof(void*) == 8 && size.width >= 3840;
        const bool over = bounded && median > kStepBoundMs;
        outcome.overBound = outcome.overBound || (over && outcome.holdBound);
        std::printf("scroll %s %s %.2f%s\n", label, name, median, over ? "  OVER 8 ms" : "");
        std::fflush(stdout);
    };
    for (const Step& kind : kSteps) {
        std::vector<double> times;
        bool moved = true;
        // Top, middle, end; at the end the first step goes back up.
        for (int place = 0; place < 3; ++place) {
            const int target = place == 0 ? 0 : place == 1 ? maxScroll / 2 : maxScroll;
            ScrollTo(*s, target);
            UpdateWindow(page);
            Settle(page, *s);
            const bool upFirst = place == 2;
            for (int i = 0; i < kPairsPerPlace; ++i) {
                for (bool back : {upFirst, !upFirst}) {
                    const int before = s->scrollPos;
                    times.push_back(step(kind.message, back ? kind.back : kind.forth, nullptr));
                    moved = moved && s->scrollPos != before;
                }
            }
        }
        report(kind.name, times, moved);
    }
    // A held Page Down: steps one way only, each onto rows the picture has
    // not kept, from the top and from the middle (where the character map's
    // glyphs have not been drawn before).
    {
        std::vector<double> times, settles;
        for (int from : {0, maxScroll / 2}) {
            ScrollTo(*s, from);
            UpdateWindow(page);
            Settle(page, *s);
            for (int i = 0; i < kHeldSteps && s->scrollPos < maxScroll; ++i)
                times.push_back(step(WM_KEYDOWN, VK_NEXT, &settles));
        }
        report("pageheld", times, !times.empty());
        if (settled) std::printf("settle %s %.2f\n", label, gwbench::Median(settles));
    }
    DestroyWindow(host);
}

}  // namespace

int main(int argc, char** argv) {
    Outcome outcome;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--report-only") == 0) {
        outcome.holdBound = false;
        first = 2;
    }
    // Arguments, if any, pick fonts by name and client widths.
    auto picked = [&](const char* name, int width) {
        bool anyName = false, anyWidth = false, name_ok = false, width_ok = false;
        for (int i = first; i < argc; ++i) {
            const int w = std::atoi(argv[i]);
            if (w > 0) { anyWidth = true; width_ok = width_ok || w == width; }
            else { anyName = true; name_ok = name_ok || std::strcmp(argv[i], name) == 0; }
        }
        return (!anyName || name_ok) && (!anyWidth || width_ok);
    };
    for (const Font& font : kFonts)
        for (const ClientSize& size : kSizes)
            if (picked(font.name, size.width))
                for (UINT dpi : kDpis) MeasurePage(font, size, dpi, outcome);
    if (!outcome.ok) std::printf("scroll bench FAILED: a case failed (see above)\n");
    if (outcome.overBound) std::printf("scroll bench FAILED: a step at 3840x2160 took more than 8 ms\n");
    return outcome.ok && !outcome.overBound ? 0 : 1;
}
