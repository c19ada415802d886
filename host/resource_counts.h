// The process's resource counts, to see whether opening and closing files
// leaves objects behind.
//
// GetGuiResources and GetProcessHandleCount give the numbers on Windows;
// Wine 8 answers 0 to both. A count that comes back 0 (never true of a
// process that has made a window) is therefore taken from a second source
// that Wine does fill: the GDI handle table the PEB points to, the windows of
// this thread with the menus, cursors and icons found in the user handle
// table, and the system's handle list.
#pragma once

#include <string>

namespace gw::host {

struct ResourceCounts {
    unsigned long gdiObjects = 0;
    unsigned long userObjects = 0;
    unsigned long handles = 0;
    // Where each number came from: "GetGuiResources", "gdi-table", ...
    const char* gdiSource = "";
    const char* userSource = "";
    const char* handleSource = "";
};

ResourceCounts MeasureResources();

// The process's committed private memory, in bytes; 0 when unknown. Under
// Wine this is the resident anonymous memory of the Unix process: Wine's own
// allocations outside the Windows address space (the copies of memory font
// registrations it keeps) and, in the 32-bit width, the emulator's are in it.
unsigned long long PrivateBytes();

// What a leak of the plug-in's would move, whichever allocator it used.
struct MemoryFigures {
    unsigned long long privateBytes = 0;    // PrivateBytes()
    unsigned long long committedBytes = 0;  // private memory committed in the address space
    unsigned long long heapBytes = 0;       // the blocks in use in every heap of the process
};

MemoryFigures MeasureMemory();
// "private=P committed=C heaps=H"
std::string FormatMemory(const MemoryFigures& memory);
// "gdi=G user=U handles=H"
std::string FormatResources(const ResourceCounts& counts);
// "gdi:SOURCE user:SOURCE handles:SOURCE"
std::string FormatResourceSources(const ResourceCounts& counts);

}  // namespace gw::host
