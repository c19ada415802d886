#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <vector>

#include "common/operator_new_resource.h"

namespace gw {
namespace {

// Blocks of every alignment a caller may ask for come back aligned and
// whole (the address sanitizer sees a write past the block, and a block
// given back at the wrong address), also when many are out at once.
TEST(OperatorNewResource, BlocksAreAlignedAsAskedAndGoBackWhole) {
    OperatorNewResource resource;
    struct Block {
        void* p;
        size_t bytes, alignment;
    };
    std::vector<Block> blocks;
    for (size_t alignment : {size_t(1), size_t(8), size_t(16), size_t(32), size_t(64), size_t(4096)}) {
        for (size_t bytes : {size_t(0), size_t(1), size_t(24), size_t(100000)}) {
            void* p = resource.allocate(bytes, alignment);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << bytes << " bytes at " << alignment;
            std::memset(p, 0xA5, bytes);
            blocks.push_back({p, bytes, alignment});
        }
    }
    for (const Block& b : blocks) resource.deallocate(b.p, b.bytes, b.alignment);
}

TEST(OperatorNewResource, AnArenaOnItHandsOutAndReleasesItsBlocks) {
    OperatorNewResource resource;
    std::pmr::monotonic_buffer_resource arena(&resource);
    std::pmr::vector<std::pmr::vector<int>> lists(&arena);
    for (int i = 0; i < 2000; ++i) lists.emplace_back(size_t(i % 50 + 1), i);
    EXPECT_EQ(lists[1999].back(), 1999);
    EXPECT_TRUE(resource.is_equal(resource));
    OperatorNewResource other;
    EXPECT_FALSE(resource.is_equal(other));
}

TEST(OperatorNewResource, ASizeThatCannotBePaddedIsRefused) {
    OperatorNewResource resource;
    EXPECT_THROW((void)resource.allocate(SIZE_MAX - 8, 64), std::bad_alloc);
}

}  // namespace
}  // namespace gw
