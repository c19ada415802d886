// The replaceable global operator new and delete of the decoding tests, with
// a limit the tests can set. They allocate with malloc and free, which the
// address sanitizer still watches.
#include "decode/allocation_limit.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace gw::test {
namespace {

size_t g_largestBlock = std::numeric_limits<size_t>::max();

}  // namespace

size_t LargestBlock();

AllocationLimit::AllocationLimit(size_t largestBlock) : previous_(g_largestBlock) { g_largestBlock = largestBlock; }
AllocationLimit::~AllocationLimit() { g_largestBlock = previous_; }

size_t LargestBlock() { return g_largestBlock; }

}  // namespace gw::test

void* operator new(size_t size) {
    if (size > gw::test::LargestBlock()) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
