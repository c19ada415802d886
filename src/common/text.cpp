/*
 * Converts text between UTF-8, Latin-1 and UTF-16, formats numbers and printf-style messages, and
 * cuts file names out of paths. A UTF-8 byte that cannot lead a sequence, a sequence cut off by
 * the end, and an unpaired surrogate become U+FFFD instead of an error. FormatWide builds UTF-8
 * bytes and passes them through Utf8ToWide, so the same decoding applies to its output.
 */
#include "common/text.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace gw {

WideString Utf8ToWide(std::string_view s) {
    WideString out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        uint32_t c = uint8_t(s[i]);
        // The top bits of the lead byte give the number of continuation bytes; -1 marks a byte
        // that cannot lead, such as 0x80.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || extra >= int(s.size() - i)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // Drops the length bits: 0xE2 has two continuation bytes, so the mask is 0x0F and 0x02
        // remains.
        if (extra > 0) c &= (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) c = (c << 6) | (uint8_t(s[i + k]) & 0x3F);
        i += extra + 1;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into the pair 0xD83D 0xDE00.
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

std::string WideToUtf8(const WideString& w) {
    std::string out;
    out.reserve(w.size());
    for (size_t i = 0; i < w.size(); ++i) {
        uint32_t c = w[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

WideString Latin1ToWide(std::string_view bytes) {
    WideString out;
    out.reserve(bytes.size());
    for (char c : bytes) out.push_back(char16_t(uint8_t(c)));
    return out;
}

WideString FormatWide(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up its argument list, so it gets a copy and the real call keeps the
    // original.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string buf(n > 0 ? size_t(n) : 0, '\0');
    // The extra byte is the string's own terminator slot, where vsnprintf writes its zero.
    if (n > 0) std::vsnprintf(buf.data(), buf.size() + 1, format, args);
    va_end(args);
    return Utf8ToWide(buf);
}

WideString FileNamePart(const WideString& path) {
    size_t cut = path.find_last_of(u"\\/");
    return cut == WideString::npos ? path : path.substr(cut + 1);
}

std::string FormatDecimal(double v, int decimals) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    // A value too long for the buffer, such as 1e70 in fixed notation, ends here.
    if (result.ec != std::errc()) return "?";
    return std::string(buf, result.ptr);
}

}  // namespace gw
