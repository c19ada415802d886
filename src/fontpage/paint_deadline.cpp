/*
 * Times painting in performance-counter ticks: a deadline is stored as an absolute tick count that
 * later checks compare with the current one, while a stopwatch keeps its starting tick and
 * converts the difference to milliseconds.
 */
#include "fontpage/paint_deadline.h"

namespace gw {
namespace {

LONGLONG Now() {
    LARGE_INTEGER t{};
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

LONGLONG TicksPerSecond() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f{};
        // A failed or zero frequency becomes 1000, so that Ms() never divides by zero.
        return QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : LONGLONG(1000);
    }();
    return frequency;
}

// Fractions of a tick are cut off: at 10,000,000 ticks a second, 2.5 ms gives 25,000.
LONGLONG TicksIn(double ms) { return LONGLONG(ms * double(TicksPerSecond()) / 1000.0); }

}  // namespace

PaintDeadline PaintDeadline::After(double ms, bool yieldToInput) {
    PaintDeadline d;
    d.never_ = false;
    d.yieldToInput_ = yieldToInput;
    d.until_ = Now() + TicksIn(ms);
    return d;
}

bool PaintDeadline::Passed() const {
    if (never_) return false;
    // The high word names the kinds of message waiting now, not only those
    // that arrived since the last look.
    if (yieldToInput_ && HIWORD(GetQueueStatus(QS_INPUT)) != 0) return true;
    return Now() >= until_;
}

bool PaintDeadline::LeavesLessThan(double ms) const {
    return !never_ && Now() + TicksIn(ms) >= until_;
}

PaintStopwatch::PaintStopwatch() : start_(Now()) {}

double PaintStopwatch::Ms() const { return double(Now() - start_) * 1000.0 / double(TicksPerSecond()); }

}  // namespace gw
