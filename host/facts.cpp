/*
 * Converts text between UTF-16 and UTF-8 and writes the output lines. The printf-style functions
 * first build a whole string in FormatV; the formatted Fact then hands it to the string overload,
 * where stdout is written and flushed. QuotedJson escapes in UTF-16 and converts last.
 */
#include "facts.h"

#include <cstdarg>
#include <cstdio>

namespace gw::host {

std::string ToUtf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    // The first call only measures, the second fills. The length is passed, so no terminator is
    // counted: a single é is one wide character and gives n = 2. A failed measurement gives an
    // empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                            nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

void Fact(const std::string& line) {
    // Written by length and not as a format, so percent signs in paths or messages go out
    // unchanged.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // msvcrt has no real line buffering (_IOLBF means full buffering), so
    // every fact is flushed by hand.
    std::fflush(stdout);
}

static std::string FormatV(const char* format, va_list args) {
    va_list copy;
    // Measuring uses up a va_list, so it works on a copy and leaves args for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    // One extra byte for the terminator vsnprintf writes, cut off again below: "%d" with 42 gives
    // n = 2, a buffer of 3 and a result of 2.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

void Fact(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = FormatV(format, args);
    va_end(args);
    // The argument is a std::string, so this picks the other overload and does not recurse.
    Fact(line);
}

void Diagnostic(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = FormatV(format, args);
    va_end(args);
    std::fprintf(stderr, "glyphwick-host: %s\n", line.c_str());
    std::fflush(stderr);
}

std::string QuotedJson(const std::wstring& text) {
    std::wstring escaped = L"\"";
    for (wchar_t c : text) {
        switch (c) {
            case L'"': escaped += L"\\\""; break;
            case L'\\': escaped += L"\\\\"; break;
            case L'\n': escaped += L"\\n"; break;
            case L'\r': escaped += L"\\r"; break;
            case L'\t': escaped += L"\\t"; break;
            default:
                if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
                    // Surrogates are escaped too: an unpaired one has no UTF-8 form.
                    static const wchar_t digits[] = L"0123456789abcdef";
                    escaped += L"\\u";
                    for (int shift = 12; shift >= 0; shift -= 4) escaped += digits[(c >> shift) & 0xF];
                } else {
                    escaped += c;
                }
        }
    }
    escaped += L'"';
    return ToUtf8(escaped);
}

}  // namespace gw::host
