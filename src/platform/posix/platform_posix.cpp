// POSIX implementation of the platform services, for the native build.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/text.h"
#include "platform/platform.h"

namespace gw {
namespace {

// Implements file reading, Mac Roman conversion and path lookup with POSIX calls. Paths pass
// through ToNativePath first, which yields UTF-8 with forward slashes. ResolvePathCaseInsensitive
// does the lookup and FileExists merely asks whether it found something, whereas ReadWholeFile
// opens the path as given, so a caller unsure of letter case must resolve it first.
constexpr uint64_t kMaxReadChunk = 64ull * 1024 * 1024;

// Windows paths may arrive with backslashes (from companion-file names built
// by format modules); on POSIX both separators mean a folder boundary.
std::string ToNativePath(const WideString& path) {
    std::string p = WideToUtf8(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

bool IsRegularFile(const std::string& p) {
    // stat follows symbolic links, so a link to a regular file counts, while a folder does not.
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool ReadWholeFile(const WideString& path, uint64_t limit, FontBytes& out, WideString& message) {
    std::string p = ToNativePath(path);
    int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        message = u"Cannot open the file.";
        return false;
    }
    struct stat st;
    // The size is taken from the open descriptor, so it describes the very file being read. A file
    // of exactly `limit` bytes is accepted.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > limit) {
        close(fd);
        message = u"File is too large or its size is unknown.";
        return false;
    }
    uint64_t size = uint64_t(st.st_size);
    // An allocation failure is reported like an oversized file, after closing the descriptor,
    // instead of escaping as an exception.
    try {
        out.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        close(fd);
        message = u"File is too large or its size is unknown.";
        return false;
    }
    uint64_t done = 0;
    while (done < size) {
        // read may return less than asked, so the loop advances by what arrived, requesting at
        // most 64 MiB at a time.
        uint64_t want = size - done < kMaxReadChunk ? size - done : kMaxReadChunk;
        ssize_t got = read(fd, out.data() + done, size_t(want));
        // A signal can interrupt read before any data arrives; that is retried, while end of file
        // or another error ends the loop.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += uint64_t(got);
    }
    close(fd);
    // A file that shrank after fstat ends up here. An empty file skips the loop and succeeds with
    // no bytes.
    if (done != size) {
        message = u"Error while reading the file.";
        return false;
    }
    return true;
}

WideString MacRomanToWide(std::span<const uint8_t> bytes) {
    // Upper half of Mac Roman as Windows code page 10000 maps it.
    static const char16_t kHigh[128] = {
        0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
        0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
        0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
        0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
        0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
        0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
        0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
        0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
        0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
        0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
    };
    WideString out;
    out.reserve(bytes.size());
    // Bytes below 0x80 are ASCII and map to themselves; 0x80 takes kHigh[0], which is U+00C4. Each
    // byte gives one UTF-16 unit.
    for (uint8_t b : bytes) out.push_back(b < 0x80 ? char16_t(b) : kHigh[b - 0x80]);
    return out;
}

WideString ResolvePathCaseInsensitive(const WideString& path) {
    std::string p = ToNativePath(path);
    if (p.empty()) return {};
    // An exact match returns at once, without reading any folder.
    if (IsRegularFile(p)) return Utf8ToWide(p);
    // Walk the components, matching each one case-insensitively in its folder.
    std::string resolved = p[0] == '/' ? "/" : "";
    size_t pos = p[0] == '/' ? 1 : 0;
    while (pos <= p.size()) {
        size_t next = p.find('/', pos);
        std::string part = p.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        // After the last component pos goes one past p.size(), which ends the loop. For
        // "Fonts/a.ttf", 11 characters long, pos runs 0, 6, 12.
        pos = next == std::string::npos ? p.size() + 1 : next + 1;
        if (part.empty() || part == ".") continue;
        std::string dir = resolved.empty() ? "." : resolved;
        std::string candidate = resolved + part;
        struct stat st;
        // A component that exists as spelled is kept, so folders are searched only for names that
        // fail. ".." is passed through unsearched.
        if (part != ".." && stat(candidate.c_str(), &st) != 0) {
            DIR* d = opendir(dir.c_str());
            if (!d) return {};
            std::string found;
            while (dirent* e = readdir(d)) {
                // The first entry that matches wins, so among names differing only in case the
                // folder's own order decides.
                if (strcasecmp(e->d_name, part.c_str()) == 0) {
                    found = e->d_name;
                    break;
                }
            }
            closedir(d);
            if (found.empty()) return {};
            candidate = resolved + found;
        }
        resolved = candidate;
        // pos is still within p when a separator followed this component, so the slash is restored
        // for the next one.
        if (pos <= p.size()) resolved += '/';
    }
    // The walk may end on a folder, which counts as no match.
    return IsRegularFile(resolved) ? Utf8ToWide(resolved) : WideString{};
}

bool FileExists(const WideString& path) { return !ResolvePathCaseInsensitive(path).empty(); }

char16_t PathSeparator() { return u'/'; }

}  // namespace gw
