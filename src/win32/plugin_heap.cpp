// The plug-in's own heap: every C++ allocation of the plug-in (and of the
// programs that link its Win32 layer) comes from it instead of the process
// heap.
//
// Wine's heap (8 and 10) gives the pages at its top back to the system as
// soon as they fall free, so every file opened paid the page faults of its
// glyph cache, its document and its back buffers afresh: about a third of
// opening a small charset. A heap whose first megabytes stay committed takes
// the same pages again. It runs on Windows too, without asking the platform:
// there it is harmless (a heap of the system's own kind, 8 MB committed once),
// Windows' heap also decommits large free blocks, and the plug-in's blocks
// stay apart from the host's on both. It is chosen at the first allocation,
// before anything could ask which platform runs it.
//
// Only the replaceable forms that the others fall back on are defined here
// (the runtime's array and nothrow forms call them), so a program that
// replaces them itself, as the test program does, takes none of this file.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Committed at creation and never given back while the plug-in is loaded:
// what one large charset window needs, glyph cache and all.
constexpr SIZE_T kKeptBytes = 8u << 20;

std::atomic<HANDLE> g_heap{nullptr};
// Set once the heap is destroyed at unload: static objects destroyed after
// it free nothing more (their memory went with it).
std::atomic<bool> g_heapGone{false};

void DestroyHeap() {
    g_heapGone = true;
    HANDLE heap = g_heap.exchange(nullptr);
    if (heap && heap != GetProcessHeap()) HeapDestroy(heap);
}

HANDLE Heap() {
    if (HANDLE heap = g_heap.load(std::memory_order_acquire)) return heap;
    if (g_heapGone) return GetProcessHeap();
    HANDLE created = HeapCreate(0, kKeptBytes, 0);
    if (!created) created = GetProcessHeap();
    // Two threads may get here at once: the first heap stored is the one.
    HANDLE expected = nullptr;
    if (!g_heap.compare_exchange_strong(expected, created)) {
        if (created != GetProcessHeap()) HeapDestroy(created);
        return expected;
    }
    // The plug-in's unload runs it, not only the end of the process.
    if (created != GetProcessHeap()) std::atexit(DestroyHeap);
    return created;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = HeapAlloc(Heap(), 0, size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    if (!p || g_heapGone) return;
    HeapFree(g_heap.load(std::memory_order_acquire), 0, p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
