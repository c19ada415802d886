// The few operating-system services the portable core needs. One Win32
// implementation (platform/win32, the exact calls the file formats' Windows
// behaviour depends on) and one POSIX implementation (platform/posix) for the
// native build, its tests, fuzzers and tools.
#pragma once

#include <cstdint>
#include <span>

#include "common/types.h"

namespace gw {

// Reads a whole file into `out` with a byte limit. On failure replaces
// `message` with one of "Cannot open the file.", "File is too large or its
// size is unknown." or "Error while reading the file."; on success leaves it.
bool ReadWholeFile(const WideString& path, uint64_t limit, FontBytes& out, WideString& message);

// One read of a file shared by the passes of an open (redirect, retro load,
// font page), made with the largest limit any of them applies. Each pass
// treats a file above its own limit as a read that failed, exactly as its own
// ReadWholeFile would have.
struct FileSnapshot {
    bool ok = false;
    FontBytes bytes;
    WideString message;  // why the read failed, when it did

    bool FitsWithin(uint64_t limit) const { return ok && bytes.size() <= limit; }
};

inline FileSnapshot ReadFileSnapshot(const WideString& path, uint64_t limit) {
    FileSnapshot file;
    file.ok = ReadWholeFile(path, limit, file.bytes, file.message);
    if (!file.ok) file.bytes = FontBytes();
    return file;
}

// Mac Roman (Windows code page 10000) bytes to UTF-16.
WideString MacRomanToWide(std::span<const uint8_t> bytes);

// True when a file (not a folder) exists at `path`. On POSIX a path component
// that differs only in letter case is found too, as on Windows.
bool FileExists(const WideString& path);

// Resolves `path` to an existing file regardless of the letter case of its
// components (Windows and AmigaOS file names are case-insensitive). Returns the
// path to use for opening, or empty when nothing matches. On Windows this is
// the path itself when it exists.
WideString ResolvePathCaseInsensitive(const WideString& path);

// The folder separator of paths the platform builds ('\' on Windows, '/' on POSIX).
char16_t PathSeparator();

}  // namespace gw
