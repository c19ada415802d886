/*
 * Changes a file on disk by overwriting, emptying, renaming or deleting it, and returns false when
 * a step fails. Overwriting and emptying share one in-place writer, while the other two are single
 * system calls.
 */
#include "file_alteration.h"

#include <windows.h>

#include <vector>

namespace gw::host {
namespace {

bool ReadAll(const std::wstring& path, std::vector<char>& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // Below 1 GiB the size fits the DWORD that ReadFile takes.
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (1LL << 30);
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        DWORD read = 0;
        // An empty file counts as read; a short read is a failure.
        ok = bytes.empty() || (ReadFile(h, bytes.data(), DWORD(bytes.size()), &read, nullptr) && read == bytes.size());
    }
    CloseHandle(h);
    return ok;
}

// Opens the existing file and writes BYTES from its start, then cuts it
// there: what an editor saving in place does (the file's identity stays).
bool WriteInPlace(const std::wstring& path, const std::vector<char>& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = bytes.empty() || (WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                                written == bytes.size());
    // The cut falls at the file pointer, which the write left at bytes.size(); with no bytes it is
    // still 0, so the file becomes empty.
    ok = ok && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

}  // namespace

bool AlterFile(FileAlteration what, const std::wstring& file, const std::wstring& source) {
    switch (what) {
        case FileAlteration::Overwrite: {
            std::vector<char> bytes;
            // The source is read whole before the target is opened, so an unreadable source leaves
            // the target untouched.
            return ReadAll(source, bytes) && WriteInPlace(file, bytes);
        }
        case FileAlteration::Truncate: return WriteInPlace(file, {});
        // Here `source` is the new name; MoveFileW fails if it already exists.
        case FileAlteration::Rename: return MoveFileW(file.c_str(), source.c_str()) != 0;
        case FileAlteration::Delete: return DeleteFileW(file.c_str()) != 0;
    }
    return false;
}

}  // namespace gw::host
