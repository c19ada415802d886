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

// The process's committed private memory, in bytes; 0 when unknown.
unsigned long long PrivateBytes();
// "gdi=G user=U handles=H"
std::string FormatResources(const ResourceCounts& counts);
// "gdi:SOURCE user:SOURCE handles:SOURCE"
std::string FormatResourceSources(const ResourceCounts& counts);

}  // namespace gw::host
