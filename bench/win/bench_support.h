// Clock, median and the stand-in host window shared by the Win32 benchmarks.
#pragma once

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "fontpage/font_page_window.h"

namespace gwbench {

inline double NowMs() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median of `runs` timings of `work`.
template <typename F>
double MedianMs(int runs, F work) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        double start = NowMs();
        work();
        t.push_back(NowMs() - start);
    }
    return Median(std::move(t));
}

// Medians of `runs` timings each of `first` and `second`, taken in turns so
// that both come from the same stretch of time: a ratio of the two then
// holds when the machine's speed wanders between runs.
template <typename F, typename G>
std::pair<double, double> InterleavedMediansMs(int runs, F first, G second) {
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        const double start = NowMs();
        first();
        const double middle = NowMs();
        second();
        a.push_back(middle - start);
        b.push_back(NowMs() - middle);
    }
    return {Median(std::move(a)), Median(std::move(b))};
}

inline LRESULT CALLBACK BenchHostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Registers `className` and the font page class for this program and makes
// an overlapped host window of the given outer size (not shown).
inline HWND CreateBenchHost(const wchar_t* className, int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = BenchHostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    gw::RegisterFontPageClass(wc.hInstance);
    return CreateWindowExW(0, className, L"", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

}  // namespace gwbench
