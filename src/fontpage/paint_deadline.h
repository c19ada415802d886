// When painting the page in bands stops: a scroll step paints what fits in
// its time and leaves the rest to idle time, and idle painting also stops
// as soon as input waits, so that the next key is not kept waiting.
#pragma once

#include <windows.h>

namespace gw {

class PaintDeadline {
public:
    // No deadline: painting goes on until the view is complete.
    static PaintDeadline Never() { return PaintDeadline(); }
    // `ms` from now on the performance counter; with `yieldToInput`, also
    // once keyboard or mouse input is waiting in the thread's queue.
    static PaintDeadline After(double ms, bool yieldToInput);
    bool Passed() const;
    // True when less than `ms` is left (or it passed): a band that takes as
    // long as the last one would end after it.
    bool LeavesLessThan(double ms) const;

private:
    PaintDeadline() = default;
    bool never_ = true;
    bool yieldToInput_ = false;
    LONGLONG until_ = 0;
};

// The time a band took to paint.
class PaintStopwatch {
public:
    PaintStopwatch();
    double Ms() const;

private:
    LONGLONG start_;
};

}  // namespace gw
