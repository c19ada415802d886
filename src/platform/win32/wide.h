// Views between the portable core's UTF-16 strings and Win32's wchar_t.
// On Windows both are 16-bit code units, so these are plain casts.
#pragma once

#include <windows.h>

#include <string>

#include "common/types.h"

namespace gw {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide strings are UTF-16");

inline const wchar_t* W(const WideString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline WideString FromW(const wchar_t* s) {
    return s ? WideString(reinterpret_cast<const char16_t*>(s)) : WideString{};
}
inline WideString FromW(const wchar_t* s, size_t n) { return WideString(reinterpret_cast<const char16_t*>(s), n); }

}  // namespace gw
