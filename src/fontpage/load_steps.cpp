/*
 * Adds the milliseconds between successive marks to the installed recorder, whose installation
 * also fetches the counter frequency that the conversion divides by.
 */
#include "fontpage/load_steps.h"

#include <windows.h>

namespace gw {
namespace {

LoadStepTimes* recorder = nullptr;
LARGE_INTEGER lastMark{};
LARGE_INTEGER frequency{};

}  // namespace

void RecordLoadSteps(LoadStepTimes* times) {
    recorder = times;
    QueryPerformanceFrequency(&frequency);
}

void BeginLoadSteps() {
    if (recorder) QueryPerformanceCounter(&lastMark);
}

void MarkLoadStep(LoadStep finished) {
    if (!recorder) return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    (*recorder)[size_t(finished)] += double(now.QuadPart - lastMark.QuadPart) * 1000.0 / double(frequency.QuadPart);
    // The next step starts where this one ended, so no time falls between them.
    lastMark = now;
}

}  // namespace gw
