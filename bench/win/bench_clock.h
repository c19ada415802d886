// Timing helpers of the Wine-run benchmarks.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

namespace gw::bench {

inline double NowMs() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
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
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace gw::bench
