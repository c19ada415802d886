// Win32 implementation of the platform services: the calls and flags the
// plug-in's file handling is specified with.
#include <windows.h>

#include <new>

#include "platform/platform.h"

namespace gw {
namespace {

constexpr DWORD kMaxReadChunk = 64u * 1024 * 1024;

const wchar_t* W(const WideString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

}  // namespace

bool ReadWholeFile(const WideString& path, uint64_t limit, FontBytes& out, WideString& message) {
    HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        message = u"Cannot open the file.";
        return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 || uint64_t(size.QuadPart) > limit ||
        uint64_t(size.QuadPart) > SIZE_MAX) {
        CloseHandle(file);
        message = u"File is too large or its size is unknown.";
        return false;
    }
    const uint64_t total = uint64_t(size.QuadPart);
    try {
        out.assign(size_t(total), 0);
    } catch (const std::bad_alloc&) {
        // The 32-bit host may not grant the memory for a large file.
        CloseHandle(file);
        message = u"File is too large or its size is unknown.";
        return false;
    }
    uint64_t done = 0;
    while (done < total) {
        DWORD want = total - done < kMaxReadChunk ? DWORD(total - done) : kMaxReadChunk;
        DWORD got = 0;
        if (!ReadFile(file, out.data() + done, want, &got, nullptr) || got == 0) break;
        done += got;
    }
    CloseHandle(file);
    if (done != total) {
        message = u"Error while reading the file.";
        return false;
    }
    return true;
}

WideString MacRomanToWide(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return {};
    int n = MultiByteToWideChar(10000, 0, reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(10000, 0, reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), w.data(), n);
    return WideString(w.begin(), w.end());
}

bool FileExists(const WideString& path) {
    DWORD attr = GetFileAttributesW(W(path));
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

WideString ResolvePathCaseInsensitive(const WideString& path) {
    // The file system already ignores letter case; the file's own spelling
    // of its name replaces the one asked for, as on the POSIX side.
    if (!FileExists(path)) return {};
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(W(path), &found);
    if (h == INVALID_HANDLE_VALUE) return path;
    FindClose(h);
    size_t cut = path.find_last_of(u"\\/");
    WideString folder = cut == WideString::npos ? WideString{} : path.substr(0, cut + 1);
    return folder + WideString(reinterpret_cast<const char16_t*>(found.cFileName));
}

char16_t PathSeparator() { return u'\\'; }

}  // namespace gw
