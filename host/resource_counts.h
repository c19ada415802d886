// The process's resource counts, to see whether opening and closing files
// leaves objects behind.
#pragma once

#include <string>

namespace gw::host {

struct ResourceCounts {
    unsigned long gdiObjects = 0;
    unsigned long userObjects = 0;
    unsigned long handles = 0;
};

ResourceCounts MeasureResources();
// "gdi=G user=U handles=H"
std::string FormatResources(const ResourceCounts& counts);

}  // namespace gw::host
