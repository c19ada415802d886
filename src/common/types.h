// Types shared by the portable core and the Win32 layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw {

// Every text shown or handed to GDI is UTF-16. On Windows wchar_t is a
// UTF-16 code unit, so the Win32 layer views these as wide strings; the
// portable core uses char16_t so that it means the same thing on Linux.
using WideString = std::u16string;

// A whole file, or SFNT data unpacked from it. Owns its storage.
using FontBytes = std::vector<uint8_t>;

// A label and a value, as shown in an information panel and copied as
// "label: value" lines.
struct InfoRow {
    WideString label;
    WideString value;
};

}  // namespace gw
