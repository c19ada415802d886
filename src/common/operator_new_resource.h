// A memory resource that takes its blocks from the plain global operator
// new, for arenas that should draw on the same heap as every other
// allocation of the program.
//
// The standard library's default upstream (new_delete_resource) asks for
// every block with an alignment, and the aligned operator new of a MinGW
// runtime goes to the C runtime's aligned allocator on the process heap: past
// a replaced operator new, and onto a heap that hands its pages back to the
// system between one arena and the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <new>

namespace gw {

class OperatorNewResource final : public std::pmr::memory_resource {
private:
    // Blocks with a stricter alignment than operator new gives are cut from a
    // larger one; the address of that one sits just below the block. Two
    // pointers' worth is what the heaps give (a 32-bit Windows heap gives 8,
    // whatever the compiler assumes of operator new).
    static bool NeedsPadding(std::size_t alignment) { return alignment > 2 * sizeof(void*); }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (!NeedsPadding(alignment)) return ::operator new(bytes);
        const std::size_t extra = alignment + sizeof(void*);
        if (bytes > SIZE_MAX - extra) throw std::bad_alloc();
        void* whole = ::operator new(bytes + extra);
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(whole) + sizeof(void*);
        void* block = reinterpret_cast<void*>((start + alignment - 1) & ~std::uintptr_t(alignment - 1));
        static_cast<void**>(block)[-1] = whole;
        return block;
    }

    void do_deallocate(void* block, std::size_t, std::size_t alignment) override {
        ::operator delete(NeedsPadding(alignment) ? static_cast<void**>(block)[-1] : block);
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

}  // namespace gw
