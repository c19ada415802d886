// The family and full names in the name tables of SFNT data (a font or every
// face of a collection): the names GDI lists the faces under. The Windows font
// mode reads them to tell which enumerated faces a registration brought.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace gw::host {

// Each name as GDI reports it: cut to what its field holds.
struct SfntNames {
    std::set<std::wstring> families;   // name ID 1, every language
    std::set<std::wstring> fullNames;  // name ID 4, every language
    // The families of the faces that have no full name: GDI may list such
    // a face under a full name of its own making, which no name table holds
    // (Wine lists it under an empty one).
    std::set<std::wstring> familiesWithoutFullName;
};

// False (and nothing added) when the data is no SFNT font or collection.
bool ReadSfntNames(const uint8_t* data, size_t size, SfntNames& out);

// The same for a file, read through a mapping; false when it cannot be read.
bool ReadSfntNamesOfFile(const wchar_t* path, SfntNames& out);

}  // namespace gw::host
