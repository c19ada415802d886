/*
 * Reads big-endian SFNT data held in memory and gathers the names of its faces.
 * ReadSfntNamesOfFile maps a file and hands the view to ReadSfntNames, which calls ReadFace once
 * for a single font or once for each offset a collection lists. Every offset and count from the
 * data is compared with the bytes that remain before it is used to read. Names are copied into the
 * caller's sets, so nothing points into the data afterwards.
 */
#include "sfnt_names.h"

namespace gw::host {
namespace {

// A collection of more faces than this is taken as damaged.
constexpr uint32_t kMaxFaces = 1024;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// The casts come before the shifts so that a top byte of 0x80 or more is not shifted into the sign
// bit of an int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool IsSfntTag(uint32_t tag) { return tag == 0x00010000 || tag == 0x4F54544F /* OTTO */ || tag == 0x74727565 /* true */; }

// The names of the face whose table directory starts at `at`.
bool ReadFace(const uint8_t* data, size_t size, size_t at, SfntNames& out) {
    // The order matters: size - at is unsigned and would wrap if at were past the end.
    if (at > size || size - at < 12 || !IsSfntTag(U32(data + at))) return false;
    const uint16_t tables = U16(data + at + 4);
    if ((size - at - 12) / 16 < tables) return false;
    for (uint16_t t = 0; t < tables; ++t) {
        const uint8_t* record = data + at + 12 + size_t(t) * 16;
        if (U32(record) != 0x6E616D65 /* name */) continue;
        const size_t offset = U32(record + 8), length = U32(record + 12);
        // From here on a damaged name table still returns true: the data is a font, only without
        // names to give.
        if (offset > size || size - offset < length || length < 6) return true;
        const uint8_t* table = data + offset;
        const uint16_t count = U16(table + 2);
        const size_t strings = U16(table + 4);
        // Each record takes 12 bytes after the 6-byte header: a table of 100 bytes has room for
        // (100 - 6) / 12 = 7 records, so a count of 8 is refused.
        if ((length - 6) / 12 < count) return true;
        // Collected per face first, because whether a full name is missing can only be told once
        // all records of this face are read.
        SfntNames face;
        for (uint16_t i = 0; i < count; ++i) {
            const uint8_t* r = table + 6 + size_t(i) * 12;
            const uint16_t platform = U16(r), encoding = U16(r + 2), id = U16(r + 6);
            // This offset counts from the start of the name table, not of the data, hence the
            // check against length.
            const size_t bytes = U16(r + 8), at = strings + U16(r + 10);
            if ((id != 1 && id != 4) || at > length || length - at < bytes) continue;
            const uint8_t* text = table + at;
            std::wstring name;
            if (platform == 3 || platform == 0) {
                for (size_t k = 0; k + 1 < bytes; k += 2) name += wchar_t(U16(text + k));
            } else if (platform == 1 && encoding == 0) {
                // Mac Roman; its ASCII half is what matters for matching.
                for (size_t k = 0; k < bytes; ++k) name += wchar_t(text[k]);
            } else {
                continue;
            }
            // An empty full name is not stored, so such a face still counts as one without a full
            // name.
            if (name.empty()) continue;
            // GDI reports face names in LOGFONTW's 32 and full names in
            // ENUMLOGFONTEXW's 64 units, a terminating zero included.
            if (id == 1) face.families.insert(name.substr(0, LF_FACESIZE - 1));
            else face.fullNames.insert(name.substr(0, LF_FULLFACESIZE - 1));
        }
        out.families.insert(face.families.begin(), face.families.end());
        out.fullNames.insert(face.fullNames.begin(), face.fullNames.end());
        if (face.fullNames.empty()) out.familiesWithoutFullName.insert(face.families.begin(), face.families.end());
        return true;
    }
    return true;
}

}  // namespace

bool ReadSfntNames(const uint8_t* data, size_t size, SfntNames& out) {
    if (!data || size < 12) return false;
    if (U32(data) != 0x74746366 /* ttcf */) return ReadFace(data, size, 0, out);
    const uint32_t faces = U32(data + 8);
    if (faces == 0 || faces > kMaxFaces || (size - 12) / 4 < faces) return false;
    bool any = false;
    // ReadFace stands left of the || so that it runs for every face, also after one has succeeded.
    for (uint32_t i = 0; i < faces; ++i) any = ReadFace(data, size, U32(data + 12 + size_t(i) * 4), out) || any;
    return any;
}

bool ReadSfntNamesOfFile(const wchar_t* path, SfntNames& out) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = false;
    // An empty file cannot be mapped, and in a 32-bit process a size beyond SIZE_MAX would be cut
    // by the cast below.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && uint64_t(size.QuadPart) <= SIZE_MAX) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping) {
            const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            if (view) {
                ok = ReadSfntNames(static_cast<const uint8_t*>(view), size_t(size.QuadPart), out);
                UnmapViewOfFile(view);
            }
            CloseHandle(mapping);
        }
    }
    CloseHandle(file);
    return ok;
}

}  // namespace gw::host
