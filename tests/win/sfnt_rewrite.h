// Rewriting real fonts for the Wine-run tests: replace tables of an SFNT
// font (a new name table, a small cmap) and wrap the result in a WOFF 1.0
// file, so that a test can give a real font a name no other test uses, or
// make a face that maps only a few characters.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gwtest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFileBytes(const std::wstring& path) {
    Bytes data;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return data;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(f, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
        data.resize(size_t(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(f, data.data(), DWORD(data.size()), &read, nullptr) || read != data.size()) data.clear();
    }
    CloseHandle(f);
    return data;
}

inline void PutBe16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void PutBe32(Bytes& b, uint32_t v) {
    PutBe16(b, v >> 16);
    PutBe16(b, v & 0xFFFF);
}
inline uint32_t Be16(const Bytes& b, size_t at) { return at + 2 <= b.size() ? (uint32_t(b[at]) << 8) | b[at + 1] : 0; }
inline uint32_t Be32(const Bytes& b, size_t at) { return at + 4 <= b.size() ? (Be16(b, at) << 16) | Be16(b, at + 2) : 0; }

// The tables of a single-font SFNT file, by tag, with its version.
struct SfntTables {
    uint32_t version = 0;
    std::map<std::string, Bytes> tables;
};

// Empty tables on any damage (an out-of-range record).
inline SfntTables ParseSfnt(const Bytes& data) {
    SfntTables out;
    if (data.size() < 12) return out;
    out.version = Be32(data, 0);
    uint32_t count = Be16(data, 4);
    for (uint32_t i = 0; i < count; ++i) {
        size_t record = 12 + 16 * size_t(i);
        if (record + 16 > data.size()) return {};
        std::string tag(data.begin() + record, data.begin() + record + 4);
        size_t offset = Be32(data, record + 8), length = Be32(data, record + 12);
        if (offset > data.size() || length > data.size() - offset) return {};
        out.tables[tag] = Bytes(data.begin() + offset, data.begin() + offset + length);
    }
    return out;
}

inline uint32_t TableChecksum(const Bytes& t) {
    uint32_t sum = 0;
    for (size_t i = 0; i < t.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < t.size() ? t[i + k] : 0);
        sum += word;
    }
    return sum;
}

// A well-formed SFNT file: sorted table records, tables padded to 4 bytes.
inline Bytes BuildSfnt(const SfntTables& font) {
    const uint32_t n = uint32_t(font.tables.size());
    uint32_t power = 1, log = 0;
    while (power * 2 <= n) power *= 2, ++log;
    Bytes out;
    PutBe32(out, font.version);
    PutBe16(out, n);
    PutBe16(out, 16 * power);
    PutBe16(out, log);
    PutBe16(out, 16 * n - 16 * power);
    uint32_t offset = 12 + 16 * n;
    for (const auto& [tag, table] : font.tables) {
        out.insert(out.end(), tag.begin(), tag.end());
        PutBe32(out, TableChecksum(table));
        PutBe32(out, offset);
        PutBe32(out, uint32_t(table.size()));
        offset += (uint32_t(table.size()) + 3) & ~3u;
    }
    for (const auto& [tag, table] : font.tables) {
        out.insert(out.end(), table.begin(), table.end());
        while (out.size() % 4) out.push_back(0);
    }
    return out;
}

struct NameEntry {
    uint16_t platform, encoding, language, id;
    std::u16string text;  // Macintosh records: ASCII only, one byte each
};

inline Bytes NameTable(const std::vector<NameEntry>& names) {
    Bytes t, storage;
    PutBe16(t, 0);
    PutBe16(t, uint32_t(names.size()));
    PutBe16(t, uint32_t(6 + 12 * names.size()));
    for (const auto& n : names) {
        const size_t start = storage.size();
        for (char16_t c : n.text) {
            if (n.platform == 1)
                storage.push_back(uint8_t(c));
            else
                PutBe16(storage, c);
        }
        PutBe16(t, n.platform);
        PutBe16(t, n.encoding);
        PutBe16(t, n.language);
        PutBe16(t, n.id);
        PutBe16(t, uint32_t(storage.size() - start));
        PutBe16(t, uint32_t(start));
    }
    t.insert(t.end(), storage.begin(), storage.end());
    return t;
}

// A name table of Windows US English records: IDs 1, 2, 4, 5, 6.
inline Bytes WindowsNameTable(const std::u16string& family, const std::u16string& fullName,
                              const std::u16string& version = u"Version 1.000") {
    return NameTable({{3, 1, 0x0409, 1, family},
                      {3, 1, 0x0409, 2, u"Regular"},
                      {3, 1, 0x0409, 4, fullName},
                      {3, 1, 0x0409, 5, version},
                      {3, 1, 0x0409, 6, u"GlyphwickTestFace"}});
}

// A cmap with one Windows Unicode BMP (format 4) subtable mapping each code,
// ascending, to its glyph; one segment per code, then the 0xFFFF end segment.
inline Bytes UnicodeCmap(const std::vector<std::pair<uint16_t, uint16_t>>& codeToGlyph) {
    const uint32_t segments = uint32_t(codeToGlyph.size()) + 1;
    Bytes sub;
    PutBe16(sub, 4);
    PutBe16(sub, 16 + 8 * segments);
    PutBe16(sub, 0);
    PutBe16(sub, 2 * segments);
    uint32_t power = 1, log = 0;
    while (power * 2 <= segments) power *= 2, ++log;
    PutBe16(sub, 2 * power);
    PutBe16(sub, log);
    PutBe16(sub, 2 * segments - 2 * power);
    for (const auto& [code, glyph] : codeToGlyph) PutBe16(sub, code);  // endCode
    PutBe16(sub, 0xFFFF);
    PutBe16(sub, 0);  // reservedPad
    for (const auto& [code, glyph] : codeToGlyph) PutBe16(sub, code);  // startCode
    PutBe16(sub, 0xFFFF);
    for (const auto& [code, glyph] : codeToGlyph) PutBe16(sub, (glyph - code) & 0xFFFF);  // idDelta
    PutBe16(sub, 1);
    for (uint32_t i = 0; i < segments; ++i) PutBe16(sub, 0);  // idRangeOffset
    Bytes t;
    PutBe16(t, 0);
    PutBe16(t, 1);
    PutBe16(t, 3);
    PutBe16(t, 1);
    PutBe32(t, 12);
    t.insert(t.end(), sub.begin(), sub.end());
    return t;
}

// A WOFF 1.0 file holding the tables uncompressed (stored length equal to
// the table length, which WOFF allows).
inline Bytes BuildWoff(const SfntTables& font) {
    const uint32_t n = uint32_t(font.tables.size());
    uint32_t sfntSize = 12 + 16 * n;
    for (const auto& [tag, table] : font.tables) sfntSize += (uint32_t(table.size()) + 3) & ~3u;
    Bytes out;
    PutBe32(out, 0x774F4646);  // wOFF
    PutBe32(out, font.version);
    PutBe32(out, 0);  // length, set below
    PutBe16(out, n);
    PutBe16(out, 0);
    PutBe32(out, sfntSize);
    PutBe16(out, 1);
    PutBe16(out, 0);
    for (int i = 0; i < 5; ++i) PutBe32(out, 0);  // metadata and private blocks: none
    uint32_t offset = 44 + 20 * n;
    for (const auto& [tag, table] : font.tables) {
        out.insert(out.end(), tag.begin(), tag.end());
        PutBe32(out, offset);
        PutBe32(out, uint32_t(table.size()));
        PutBe32(out, uint32_t(table.size()));
        PutBe32(out, TableChecksum(table));
        offset += (uint32_t(table.size()) + 3) & ~3u;
    }
    for (const auto& [tag, table] : font.tables) {
        out.insert(out.end(), table.begin(), table.end());
        while (out.size() % 4) out.push_back(0);
    }
    const uint32_t total = uint32_t(out.size());
    for (int k = 0; k < 4; ++k) out[8 + size_t(k)] = uint8_t(total >> (24 - 8 * k));
    return out;
}

}  // namespace gwtest
