// Makes large allocations fail on purpose, as they may in a 32-bit host whose
// address space is fragmented: while an AllocationLimit lives, operator new
// throws std::bad_alloc for any block above the limit.
#pragma once

#include <cstddef>

namespace gw::test {

class AllocationLimit {
public:
    explicit AllocationLimit(size_t largestBlock);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    size_t previous_;
};

}  // namespace gw::test
