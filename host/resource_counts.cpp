#include "resource_counts.h"

#include <windows.h>
#include <winternl.h>
#include <psapi.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gw::host {
namespace {

// Wine's GDI handle table: 65,536 entries of 24 bytes, the object type in the
// byte at offset 14 (0 for a free entry). The PEB's GdiSharedHandleTable
// field points to it; in a 32-bit process on 64-bit Windows (WoW64) only the
// 64-bit PEB has it, reached through the 64-bit TEB that the 32-bit TEB's
// WowTebOffset names.
constexpr size_t kGdiTableEntries = 0x10000;
constexpr size_t kGdiEntrySize = 24;
constexpr size_t kGdiTypeOffset = 14;
constexpr size_t kPebGdiTableOffset = sizeof(void*) == 8 ? 0xF8 : 0x94;
constexpr size_t kPeb64GdiTableOffset = 0xF8;
constexpr size_t kTeb32WowTebOffset = 0xFDC;
constexpr size_t kTeb64PebOffset = 0x60;

bool Readable(const void* address, size_t size) {
    MEMORY_BASIC_INFORMATION info{};
    if (!VirtualQuery(address, &info, sizeof info) || info.State != MEM_COMMIT) return false;
    if (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) return false;
    const auto* start = static_cast<const char*>(address);
    const auto* regionEnd = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    return regionEnd >= start && static_cast<size_t>(regionEnd - start) >= size;
}

template <typename Fn>
Fn NtdllFunction(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

const char* ProcessEnvironmentBlock() {
    using QueryProcessFn = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    auto query = NtdllFunction<QueryProcessFn>("NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION info{};
    if (!query || query(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof info, nullptr) != 0)
        return nullptr;
    return reinterpret_cast<const char*>(info.PebBaseAddress);
}

// The TEB from the thread's basic information (NtCurrentTeb reads the fs
// segment through an intrinsic that GCC warns about).
const char* ThreadEnvironmentBlock() {
    struct ThreadBasicInformation {
        LONG exitStatus;
        PVOID tebBaseAddress;
        CLIENT_ID clientId;
        ULONG_PTR affinityMask;
        LONG priority;
        LONG basePriority;
    };
    using QueryThreadFn = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    auto query = NtdllFunction<QueryThreadFn>("NtQueryInformationThread");
    ThreadBasicInformation info{};
    constexpr ULONG kThreadBasicInformation = 0;
    if (!query || query(GetCurrentThread(), kThreadBasicInformation, &info, sizeof info, nullptr) != 0)
        return nullptr;
    return static_cast<const char*>(info.tebBaseAddress);
}

// A 64-bit pointer stored at ADDRESS, if readable and within our address space.
const char* ReadPointer64(const char* address) {
    if (!Readable(address, sizeof(UINT64))) return nullptr;
    UINT64 value;
    std::memcpy(&value, address, sizeof value);
    if (value > UINTPTR_MAX) return nullptr;
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(value));
}

const char* GdiHandleTable() {
    if (sizeof(void*) == 4) {
        BOOL wow64 = FALSE;
        if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
            const char* teb = ThreadEnvironmentBlock();
            if (!teb || !Readable(teb + kTeb32WowTebOffset, sizeof(LONG))) return nullptr;
            LONG offset;
            std::memcpy(&offset, teb + kTeb32WowTebOffset, sizeof offset);
            if (offset == 0) return nullptr;
            const char* peb64 = ReadPointer64(teb + offset + kTeb64PebOffset);
            return peb64 ? ReadPointer64(peb64 + kPeb64GdiTableOffset) : nullptr;
        }
    }
    const char* peb = ProcessEnvironmentBlock();
    const char* table = nullptr;
    if (!peb || !Readable(peb + kPebGdiTableOffset, sizeof table)) return nullptr;
    std::memcpy(&table, peb + kPebGdiTableOffset, sizeof table);
    return table;
}

unsigned long CountGdiTableEntries() {
    const char* table = GdiHandleTable();
    if (!table || !Readable(table, kGdiTableEntries * kGdiEntrySize)) return 0;
    unsigned long count = 0;
    for (size_t i = 0; i < kGdiTableEntries; ++i)
        if (table[i * kGdiEntrySize + kGdiTypeOffset] != 0) ++count;
    return count;
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
    ++*reinterpret_cast<unsigned long*>(count);
    return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM count) {
    ++*reinterpret_cast<unsigned long*>(count);
    EnumChildWindows(window, CountChild, count);
    return TRUE;
}

unsigned long CountThreadWindows() {
    unsigned long count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountTopLevel, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Wine's user handles: the low word is 0x20 + 2 * (slot in its handle
// table), the high word a generation that the lookups ignore when it is 0.
// A slot holding another process's object, or another kind, answers false.
constexpr unsigned kFirstUserHandle = 0x0020;
constexpr unsigned kLastUserHandle = 0xFFEF;

using CursorFrameInfoFn = HCURSOR(WINAPI*)(HCURSOR, DWORD, DWORD, DWORD*, DWORD*);

// Menus, cursors and icons of this process: without GetGuiResources only a
// walk over the handle table sees a popup menu or cursor left behind.
unsigned long CountMenusAndCursors() {
    // Undocumented, but in user32 of Windows and Wine alike; unlike
    // GetIconInfo it makes no bitmaps of its own to answer.
    auto frameInfo = reinterpret_cast<CursorFrameInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetCursorFrameInfo")));
    unsigned long count = 0;
    for (unsigned low = kFirstUserHandle; low <= kLastUserHandle; low += 2) {
        void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(low));
        if (IsMenu(static_cast<HMENU>(handle))) {
            ++count;
            continue;
        }
        DWORD rate = 0, steps = 0;
        if (frameInfo && frameInfo(static_cast<HCURSOR>(handle), 0, 0, &rate, &steps)) ++count;
    }
    return count;
}

// NtQuerySystemInformation(SystemHandleInformation): every handle of every
// process, with the owner's id.
struct SystemHandleEntry {
    USHORT processId;
    USHORT creatorBackTraceIndex;
    UCHAR objectTypeIndex;
    UCHAR handleAttributes;
    USHORT handleValue;
    PVOID object;
    ULONG grantedAccess;
};
struct SystemHandleList {
    ULONG count;
    SystemHandleEntry handles[1];
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
using NtQuerySystemInformationFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

unsigned long CountListedHandles() {
    auto query = NtdllFunction<NtQuerySystemInformationFn>("NtQuerySystemInformation");
    if (!query) return 0;
    std::vector<char> buffer(1 << 16);
    LONG status;
    for (;;) {
        ULONG needed = 0;
        status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status != kStatusInfoLengthMismatch || buffer.size() >= (64u << 20)) break;
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) return 0;
    const auto* list = reinterpret_cast<const SystemHandleList*>(buffer.data());
    const size_t fits = (buffer.size() - offsetof(SystemHandleList, handles)) / sizeof(SystemHandleEntry);
    const size_t count = list->count < fits ? list->count : fits;
    // The list holds 16-bit process ids only.
    const auto self = static_cast<USHORT>(GetCurrentProcessId());
    unsigned long mine = 0;
    for (size_t i = 0; i < count; ++i)
        if (list->handles[i].processId == self) ++mine;
    return mine;
}

}  // namespace

ResourceCounts MeasureResources() {
    ResourceCounts counts;
    HANDLE process = GetCurrentProcess();
    counts.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    counts.gdiSource = "GetGuiResources";
    if (counts.gdiObjects == 0) {
        counts.gdiObjects = CountGdiTableEntries();
        counts.gdiSource = "gdi-table";
    }
    counts.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    counts.userSource = "GetGuiResources";
    if (counts.userObjects == 0) {
        counts.userObjects = CountThreadWindows() + CountMenusAndCursors();
        counts.userSource = "windows+menus+cursors";
    }
    DWORD handles = 0;
    if (GetProcessHandleCount(process, &handles)) counts.handles = handles;
    counts.handleSource = "GetProcessHandleCount";
    if (counts.handles == 0) {
        counts.handles = CountListedHandles();
        counts.handleSource = "handle-list";
    }
    return counts;
}

std::string FormatResources(const ResourceCounts& counts) {
    char text[96];
    std::snprintf(text, sizeof text, "gdi=%lu user=%lu handles=%lu", counts.gdiObjects, counts.userObjects,
                  counts.handles);
    return text;
}

std::string FormatResourceSources(const ResourceCounts& counts) {
    return std::string("gdi:") + counts.gdiSource + " user:" + counts.userSource + " handles:" + counts.handleSource;
}

unsigned long long PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return 0;
    // Wine fills PagefileUsage with the same committed private memory when
    // it leaves PrivateUsage empty.
    return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

namespace {

// Walks the address space region by region: VirtualAlloc's memory and the
// heaps' committed pages, but not what Wine allocates outside it.
unsigned long long CommittedPrivateBytes() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    auto* at = static_cast<char*>(system.lpMinimumApplicationAddress);
    auto* end = static_cast<char*>(system.lpMaximumApplicationAddress);
    unsigned long long total = 0;
    MEMORY_BASIC_INFORMATION region{};
    while (at < end && VirtualQuery(at, &region, sizeof region) == sizeof region && region.RegionSize > 0) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        at = static_cast<char*>(region.BaseAddress) + region.RegionSize;
    }
    return total;
}

// Exact to the byte where the committed figure moves in the heaps' steps: a
// block kept inside a heap's committed pages shows here only.
unsigned long long HeapBusyBytes() {
    std::vector<HANDLE> heaps(64);
    for (;;) {
        DWORD n = GetProcessHeaps(DWORD(heaps.size()), heaps.data());
        if (n == 0) return 0;
        if (n <= heaps.size()) {
            heaps.resize(n);
            break;
        }
        heaps.resize(n + 16);  // a heap made meanwhile: ask again
    }
    unsigned long long total = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        }
        HeapUnlock(heap);
    }
    return total;
}

}  // namespace

MemoryFigures MeasureMemory() {
    MemoryFigures memory;
    memory.privateBytes = PrivateBytes();
    memory.committedBytes = CommittedPrivateBytes();
    memory.heapBytes = HeapBusyBytes();
    return memory;
}

std::string FormatMemory(const MemoryFigures& memory) {
    char text[96];
    std::snprintf(text, sizeof text, "private=%llu committed=%llu heaps=%llu", memory.privateBytes,
                  memory.committedBytes, memory.heapBytes);
    return text;
}

}  // namespace gw::host
