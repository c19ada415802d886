// Small text helpers for UTF-16 strings in the portable core.
#pragma once

#include <string>
#include <string_view>

#include "common/types.h"

namespace gw {

// ASCII / UTF-8 literal to UTF-16 (only well-formed UTF-8 is expected here:
// program literals, not file data).
WideString Utf8ToWide(std::string_view utf8);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string WideToUtf8(const WideString& wide);
// Each byte becomes the code unit of the same value (Latin-1 widening).
WideString Latin1ToWide(std::string_view bytes);
// printf-style formatting into a UTF-16 string (format and %s arguments are UTF-8).
WideString FormatWide(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// V with DECIMALS digits after a '.' whatever the C locale (the host may have
// set one with a decimal comma).
std::string FormatDecimal(double v, int decimals);
// The part of a path after its last '\' or '/', or the whole path.
WideString FileNamePart(const WideString& path);

}  // namespace gw
