// Facts about one face read straight from its SFNT tables.
#pragma once

#include <cstdint>
#include <vector>

#include "common/byte_reader.h"
#include "common/types.h"

namespace gw {

struct SfntInfo {
    bool parsed = false;
    bool isCff = false;
    bool isCollection = false;
    bool hasVariations = false;
    bool hasColor = false;
    int fontCount = 1;
    int glyphCount = 0;
    int unitsPerEm = 0;
    int weightClass = 0;
    WideString copyright;       // name ID 0
    WideString family;          // 1
    WideString subfamily;       // 2
    WideString fullName;        // 4
    WideString version;         // 5
    WideString postScriptName;  // 6
    WideString trademark;       // 7
    WideString manufacturer;    // 8
    WideString designer;        // 9
    WideString description;     // 10
    WideString license;         // 13
    WideString axes;            // fvar axes as text, e.g. "wght 100–900, wdth 75–125"
    // Every readable record of names 1, 2 and 4, in whatever language: GDI
    // names a face in the user's language where the font has it, so these,
    // not the US English strings above, tell which face GDI is listing.
    std::vector<WideString> familiesAnyLanguage;
    std::vector<WideString> subfamiliesAnyLanguage;
    std::vector<WideString> fullNamesAnyLanguage;
};

struct SfntTableRef {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool valid = false;  // found, and offset + length lies inside the data
};

bool ReadSfntInfo(ByteSpan data, SfntInfo& info, uint32_t faceIndex);
SfntTableRef FindSfntTable(ByteSpan data, uint32_t directoryOffset, const char tag[4]);
WideString ReadNameString(ByteSpan data, const SfntTableRef& nameTable, uint16_t nameId);
// Every distinct, non-empty string of a name ID that the platforms above
// spell readably (Windows and Unicode in any language, Macintosh English).
std::vector<WideString> ReadNameStrings(ByteSpan data, const SfntTableRef& nameTable, uint16_t nameId);

}  // namespace gw
