// Font resources of a 16-bit Windows executable (.FON): the FNT headers.
#pragma once

#include <vector>

#include "common/byte_reader.h"
#include "common/types.h"

namespace gw {

struct FntResource {
    int version = 0;
    int points = 0;
    int pixWidth = 0;   // 0: proportional
    int pixHeight = 0;
    int horizRes = 0;
    int vertRes = 0;
    int weight = 0;
    int charset = 0;
    bool isVector = false;
    bool italic = false;
    WideString copyright;
    WideString faceName;
};

struct FonInfo {
    bool valid = false;
    std::vector<FntResource> resources;
};

// Fills `info` from an MZ/NE executable; returns info.valid.
bool ReadFontResources(ByteSpan data, FonInfo& info);

}  // namespace gw
