#include "resource_counts.h"

#include <windows.h>

#include <cstdio>

namespace gw::host {

ResourceCounts MeasureResources() {
    ResourceCounts counts;
    HANDLE process = GetCurrentProcess();
    counts.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    counts.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    DWORD handles = 0;
    if (GetProcessHandleCount(process, &handles)) counts.handles = handles;
    return counts;
}

std::string FormatResources(const ResourceCounts& counts) {
    char text[96];
    std::snprintf(text, sizeof text, "gdi=%lu user=%lu handles=%lu", counts.gdiObjects, counts.userObjects,
                  counts.handles);
    return text;
}

}  // namespace gw::host
