/*
 * Replaces the global operator new and delete with malloc and free, and counts the allocations
 * made on one armed thread. Arm resets the plain counters first and publishes the thread id last;
 * operator new then numbers each allocation of that thread and throws when the number is due. That
 * state is shared by guards and counting runs, so they must not overlap: a second Arm restarts the
 * count.
 */
#include "allocation_failure.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The thread whose allocations are counted (0: none), and what it is told.
std::atomic<DWORD> g_thread{0};
long g_counted = 0;
long g_first = -1;
bool g_andLater = false;
bool g_refused = false;

void Arm(long first, bool andLater) {
    g_counted = 0;
    g_first = first;
    g_andLater = andLater;
    g_refused = false;
    g_thread = GetCurrentThreadId();
}

}  // namespace

void* operator new(std::size_t size) {
    if (g_thread.load(std::memory_order_relaxed) == GetCurrentThreadId()) {
        const long index = g_counted++;
        if (g_first >= 0 && (index == g_first || (g_andLater && index > g_first))) {
            g_refused = true;
            throw std::bad_alloc();
        }
    }
    // malloc may return null for size 0, which would pass for exhausted memory, so one byte is
    // requested.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace gwtest {

FailingAllocations::FailingAllocations(long first, bool andLater) { Arm(first, andLater); }

FailingAllocations::~FailingAllocations() { g_thread = 0; }

bool FailingAllocations::refused() const { return g_refused; }

long CountAllocations(const std::function<void()>& work) {
    // A negative first makes operator new count without refusing.
    Arm(-1, false);
    work();
    g_thread = 0;
    return g_counted;
}

}  // namespace gwtest
