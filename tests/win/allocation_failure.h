// Allocations that fail on purpose. The test program replaces the global
// operator new, so the Win32 layer linked into it meets std::bad_alloc where
// a host out of memory would make it throw (the plug-in's own heap,
// win32/plugin_heap.cpp, is then not linked in).
#pragma once

#include <functional>

namespace gwtest {

// While alive, the allocation of the creating thread numbered `first`
// (counted from 0 at construction) throws std::bad_alloc, and with
// `andLater` every one after it too. Other threads allocate as usual.
class FailingAllocations {
public:
    explicit FailingAllocations(long first, bool andLater = false);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
    // Whether an allocation has been refused.
    bool refused() const;
};

// How many allocations `work` makes on the calling thread.
long CountAllocations(const std::function<void()>& work);

}  // namespace gwtest
