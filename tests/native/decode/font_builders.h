// Small writers for the font containers the decoders read: SFNT fonts and
// collections, name/head/maxp/OS2/fvar tables, WOFF 1.0 files and 16-bit
// Windows executables with FNT resources. Tests build the exact damage they
// need with these instead of shipping binary fixtures.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"

#include "support/byte_writer.h"

namespace gw::test {

inline void PutText(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
inline uint32_t TagValue(std::string_view tag) {
    return (uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) | (uint32_t(uint8_t(tag[2])) << 8) |
           uint32_t(uint8_t(tag[3]));
}
inline Bytes Filled(size_t n, uint8_t value = 0) { return Bytes(n, value); }
inline Bytes Utf16Be(std::u16string_view s) {
    Bytes b;
    for (char16_t c : s) PutBe16(b, c);
    return b;
}

// ---- SFNT tables --------------------------------------------------------

struct NameRecord {
    uint16_t platform = 3;
    uint16_t encoding = 1;
    uint16_t language = 0x0409;
    uint16_t nameId = 1;
    Bytes text;
};

inline NameRecord WinName(uint16_t id, std::u16string_view s, uint16_t language = 0x0409) {
    return {3, 1, language, id, Utf16Be(s)};
}
inline NameRecord MacName(uint16_t id, std::string_view s, uint16_t language = 0) {
    return {1, 0, language, id, Bytes(s.begin(), s.end())};
}

inline Bytes NameTable(const std::vector<NameRecord>& records) {
    Bytes t;
    PutBe16(t, 0);
    PutBe16(t, uint32_t(records.size()));
    PutBe16(t, uint32_t(6 + 12 * records.size()));
    Bytes storage;
    for (const NameRecord& r : records) {
        PutBe16(t, r.platform);
        PutBe16(t, r.encoding);
        PutBe16(t, r.language);
        PutBe16(t, r.nameId);
        PutBe16(t, uint32_t(r.text.size()));
        PutBe16(t, uint32_t(storage.size()));
        storage.insert(storage.end(), r.text.begin(), r.text.end());
    }
    t.insert(t.end(), storage.begin(), storage.end());
    return t;
}

// `cmap` subtables and tables. A format 4 maps each segment [first, last]
// from GLYPH on by delta and is closed by the 0xFFFF segment.
struct CmapSegment {
    uint16_t first, last, glyph;
};
inline Bytes CmapFormat4(const std::vector<CmapSegment>& given) {
    std::vector<CmapSegment> segments = given;
    segments.push_back({0xFFFF, 0xFFFF, 0});
    const uint32_t n = uint32_t(segments.size());
    Bytes t;
    for (uint32_t v : {4u, 16u + 8 * n, 0u, 2 * n, 2u, 0u, 2 * n - 2}) PutBe16(t, v);
    for (const CmapSegment& s : segments) PutBe16(t, s.last);
    PutBe16(t, 0);
    for (const CmapSegment& s : segments) PutBe16(t, s.first);
    for (const CmapSegment& s : segments) PutBe16(t, s.glyph ? uint16_t(s.glyph - s.first) : 1);
    for (uint32_t i = 0; i < n; ++i) PutBe16(t, 0);
    return t;
}
// Formats 12 and 13: groups of (first, last, glyph).
inline Bytes CmapGroups(uint16_t format, const std::vector<std::array<uint32_t, 3>>& groups) {
    Bytes t;
    PutBe16(t, format);
    PutBe16(t, 0);
    PutBe32(t, uint32_t(16 + 12 * groups.size()));
    PutBe32(t, 0);
    PutBe32(t, uint32_t(groups.size()));
    for (const auto& g : groups)
        for (uint32_t v : g) PutBe32(t, v);
    return t;
}
struct CmapRecord {
    uint16_t platform, encoding;
    size_t subtable;  // index into the subtables; two records may share one
};
inline Bytes CmapTable(const std::vector<CmapRecord>& records, const std::vector<Bytes>& subtables) {
    Bytes t;
    PutBe16(t, 0);
    PutBe16(t, uint32_t(records.size()));
    std::vector<uint32_t> offsets;
    uint32_t at = uint32_t(4 + 8 * records.size());
    for (const Bytes& sub : subtables) offsets.push_back(at), at += uint32_t(sub.size());
    for (const CmapRecord& r : records) {
        PutBe16(t, r.platform);
        PutBe16(t, r.encoding);
        PutBe32(t, offsets.at(r.subtable));
    }
    for (const Bytes& sub : subtables) t.insert(t.end(), sub.begin(), sub.end());
    return t;
}

inline Bytes HeadTable(uint16_t unitsPerEm, size_t size = 54) {
    Bytes t = Filled(size);
    if (size >= 4) SetBe32(t, 0, 0x00010000);
    if (size >= 16) SetBe32(t, 12, 0x5F0F3CF5);
    if (size >= 20) SetBe16(t, 18, unitsPerEm);
    return t;
}
inline Bytes MaxpTable(uint16_t numGlyphs) {
    Bytes t;
    PutBe32(t, 0x00005000);
    PutBe16(t, numGlyphs);
    return t;
}
inline Bytes Os2Table(uint16_t weightClass) {
    Bytes t = Filled(78);
    SetBe16(t, 4, weightClass);
    return t;
}

struct Axis {
    std::string tag;
    double minimum, defaultValue, maximum;
};
inline int32_t Fixed(double v) { return int32_t(v * 65536.0); }
// An fvar table with the given axes; recordSize other than 20 exercises the
// reader's use of the stored size.
inline Bytes FvarTable(const std::vector<Axis>& axes, uint16_t recordSize = 20) {
    Bytes t;
    PutBe32(t, 0x00010000);
    PutBe16(t, 16);  // axesArrayOffset
    PutBe16(t, 2);   // reserved
    PutBe16(t, uint32_t(axes.size()));
    PutBe16(t, recordSize);
    PutBe16(t, 0);  // instanceCount
    PutBe16(t, 4 + 4 * uint32_t(axes.size()));
    for (const Axis& a : axes) {
        size_t start = t.size();
        PutText(t, a.tag);
        PutBe32(t, uint32_t(Fixed(a.minimum)));
        PutBe32(t, uint32_t(Fixed(a.defaultValue)));
        PutBe32(t, uint32_t(Fixed(a.maximum)));
        PutBe16(t, 0);
        PutBe16(t, 256);
        while (t.size() < start + recordSize) t.push_back(0);
    }
    return t;
}

struct Table {
    std::string tag;
    Bytes data;
};

// Lays out one face's tables (4-byte aligned, after `base` bytes that a
// collection puts in front) and returns the offset table, the records and the
// table data. Offsets in the records count from the start of the whole data.
struct SfntLayout {
    Bytes directory;
    Bytes tableData;
};
inline SfntLayout LayOutFace(uint32_t version, const std::vector<Table>& tables, uint64_t tableDataStart) {
    SfntLayout out;
    PutBe32(out.directory, version);
    uint16_t n = uint16_t(tables.size());
    uint16_t power = 1, log2 = 0;
    while (n && uint32_t(power) * 2 <= n) power = uint16_t(power * 2), ++log2;
    PutBe16(out.directory, n);
    PutBe16(out.directory, n ? power * 16u : 0u);
    PutBe16(out.directory, n ? log2 : 0u);
    PutBe16(out.directory, n ? n * 16u - power * 16u : 0u);
    for (const Table& t : tables) {
        PutText(out.directory, t.tag);
        PutBe32(out.directory, 0);  // checksum: not read
        PutBe32(out.directory, uint32_t(tableDataStart + out.tableData.size()));
        PutBe32(out.directory, uint32_t(t.data.size()));
        out.tableData.insert(out.tableData.end(), t.data.begin(), t.data.end());
        while (out.tableData.size() % 4) out.tableData.push_back(0);
    }
    return out;
}

inline Bytes BuildSfnt(const std::vector<Table>& tables, uint32_t version = 0x00010000) {
    SfntLayout l = LayOutFace(version, tables, 12 + 16 * tables.size());
    Bytes b = l.directory;
    b.insert(b.end(), l.tableData.begin(), l.tableData.end());
    return b;
}

struct Face {
    uint32_t version = 0x00010000;
    std::vector<Table> tables;
};

// A "ttcf" collection: header, then each face's directory followed by its tables.
inline Bytes BuildCollection(const std::vector<Face>& faces) {
    Bytes b;
    PutText(b, "ttcf");
    PutBe32(b, 0x00010000);
    PutBe32(b, uint32_t(faces.size()));
    size_t offsetsAt = b.size();
    for (size_t i = 0; i < faces.size(); ++i) PutBe32(b, 0);
    for (size_t i = 0; i < faces.size(); ++i) {
        SetBe32(b, offsetsAt + 4 * i, uint32_t(b.size()));
        uint64_t dataStart = b.size() + 12 + 16 * faces[i].tables.size();
        SfntLayout l = LayOutFace(faces[i].version, faces[i].tables, dataStart);
        b.insert(b.end(), l.directory.begin(), l.directory.end());
        b.insert(b.end(), l.tableData.begin(), l.tableData.end());
    }
    return b;
}

// ---- WOFF 1.0 -----------------------------------------------------------

inline Bytes ZlibCompress(const Bytes& in) {
    uLongf size = compressBound(uLong(in.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, in.data(), uLong(in.size()), 9) != Z_OK) throw std::runtime_error("compress2");
    out.resize(size);
    return out;
}

// One WOFF directory entry with the stored bytes it points at. `stored` is
// written as given, so entries can lie about their lengths.
struct WoffTable {
    std::string tag;
    Bytes stored;
    uint32_t origLength = 0;
    uint32_t checksum = 0;
};

inline WoffTable RawWoffTable(std::string tag, Bytes data, uint32_t checksum = 0) {
    uint32_t n = uint32_t(data.size());
    return {std::move(tag), std::move(data), n, checksum};
}
inline WoffTable CompressedWoffTable(std::string tag, const Bytes& data, uint32_t checksum = 0) {
    return {std::move(tag), ZlibCompress(data), uint32_t(data.size()), checksum};
}

// Entry offsets in the WOFF file, for tests that corrupt them afterwards.
inline size_t WoffEntryAt(size_t index) { return 44 + 20 * index; }

inline Bytes BuildWoff(const std::vector<WoffTable>& tables, uint32_t flavor = 0x00010000) {
    Bytes b;
    PutText(b, "wOFF");
    PutBe32(b, flavor);
    PutBe32(b, 0);  // length, patched below
    PutBe16(b, uint32_t(tables.size()));
    PutBe16(b, 0);
    PutBe32(b, 0);  // totalSfntSize: not read
    PutBe16(b, 1);
    PutBe16(b, 0);
    for (int i = 0; i < 5; ++i) PutBe32(b, 0);  // metadata and private data
    size_t dataStart = 44 + 20 * tables.size();
    Bytes data;
    for (const WoffTable& t : tables) {
        PutText(b, t.tag);
        PutBe32(b, uint32_t(dataStart + data.size()));
        PutBe32(b, uint32_t(t.stored.size()));
        PutBe32(b, t.origLength);
        PutBe32(b, t.checksum);
        data.insert(data.end(), t.stored.begin(), t.stored.end());
        while (data.size() % 4) data.push_back(0);
    }
    b.insert(b.end(), data.begin(), data.end());
    SetBe32(b, 8, uint32_t(b.size()));
    return b;
}

// ---- 16-bit Windows executables with FNT resources ------------------------

struct FntHeader {
    uint16_t version = 0x0300;
    std::string copyright = "(c) Test";
    uint16_t type = 0;  // bit 0: vector
    uint16_t points = 10;
    uint16_t vertRes = 96;
    uint16_t horizRes = 96;
    uint8_t italic = 0;
    uint16_t weight = 400;
    uint8_t charset = 0;
    uint16_t pixWidth = 0;
    uint16_t pixHeight = 13;
    std::string faceName = "Test Face";
    // 0: put the face name right after the header; otherwise store this offset.
    uint32_t faceOffsetOverride = 0;
    bool noFaceName = false;
    size_t minimumSize = 0;  // pad the resource to at least this many bytes
};

// The fixed 118-byte FNT header (plus face name), little-endian. Glyph data
// is not read by the metadata reader, so none is written.
inline Bytes BuildFnt(const FntHeader& h) {
    Bytes r = Filled(118);
    SetLe16(r, 0, h.version);
    for (size_t i = 0; i < h.copyright.size() && i < 60; ++i) r[6 + i] = uint8_t(h.copyright[i]);
    SetLe16(r, 66, h.type);
    SetLe16(r, 68, h.points);
    SetLe16(r, 70, h.vertRes);
    SetLe16(r, 72, h.horizRes);
    r[80] = h.italic;
    SetLe16(r, 83, h.weight);
    r[85] = h.charset;
    SetLe16(r, 86, h.pixWidth);
    SetLe16(r, 88, h.pixHeight);
    if (!h.noFaceName) {
        SetLe32(r, 105, h.faceOffsetOverride ? h.faceOffsetOverride : uint32_t(r.size()));
        PutText(r, h.faceName);
        r.push_back(0);
    } else {
        SetLe32(r, 105, h.faceOffsetOverride);
    }
    while (r.size() < h.minimumSize) r.push_back(0);
    return r;
}

struct NeResource {
    uint16_t type = 0x8008;
    Bytes data;
    // When set, written into the entry instead of the real length in units.
    bool overrideLength = false;
    uint16_t lengthUnits = 0;
};

struct NeOptions {
    uint16_t shift = 4;
    bool sameResidentNameOffset = false;  // resource table == resident-name table
    uint32_t neOffset = 0x80;
};

// MZ stub, NE header, resource table (one type record per distinct type, in
// order of first appearance), then the resources, each aligned to 2^shift.
inline Bytes BuildNe(const std::vector<NeResource>& resources, const NeOptions& opt = {}) {
    Bytes b = Filled(opt.neOffset);
    b[0] = 'M';
    b[1] = 'Z';
    SetLe32(b, 60, opt.neOffset);
    Bytes ne = Filled(64);
    ne[0] = 'N';
    ne[1] = 'E';
    // Group resources by type, keeping the order.
    std::vector<uint16_t> types;
    for (const NeResource& r : resources) {
        bool seen = false;
        for (uint16_t t : types) seen |= t == r.type;
        if (!seen) types.push_back(r.type);
    }
    Bytes table;
    PutLe16(table, opt.shift);
    std::vector<size_t> entryAt(resources.size());
    for (uint16_t t : types) {
        PutLe16(table, t);
        size_t countAt = table.size();
        PutLe16(table, 0);
        PutLe32(table, 0);
        uint16_t count = 0;
        for (size_t i = 0; i < resources.size(); ++i) {
            if (resources[i].type != t) continue;
            entryAt[i] = table.size();
            for (int k = 0; k < 6; ++k) PutLe16(table, 0);
            ++count;
        }
        SetLe16(table, countAt, count);
    }
    PutLe16(table, 0);  // end of types
    uint16_t resourceTableOffset = 64;
    uint16_t residentNames = uint16_t(resourceTableOffset + table.size());
    SetLe16(ne, 36, resourceTableOffset);
    SetLe16(ne, 38, opt.sameResidentNameOffset ? resourceTableOffset : residentNames);
    Bytes residentTable = {4, 'T', 'E', 'S', 'T', 0, 0, 0};

    size_t tableStart = opt.neOffset + 64;
    size_t unit = size_t(1) << opt.shift;
    size_t pos = tableStart + table.size() + residentTable.size();
    std::vector<size_t> placed(resources.size());
    for (size_t i = 0; i < resources.size(); ++i) {
        pos = (pos + unit - 1) / unit * unit;
        placed[i] = pos;
        size_t units = (resources[i].data.size() + unit - 1) / unit;
        SetLe16(table, entryAt[i], uint32_t(pos / unit));
        SetLe16(table, entryAt[i] + 2, resources[i].overrideLength ? resources[i].lengthUnits : uint32_t(units));
        SetLe16(table, entryAt[i] + 4, 0x1C30);
        SetLe16(table, entryAt[i] + 6, uint32_t(0x8001 + i));
        pos += units * unit;
    }
    b.insert(b.end(), ne.begin(), ne.end());
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), residentTable.begin(), residentTable.end());
    for (size_t i = 0; i < resources.size(); ++i) {
        if (b.size() < placed[i]) b.resize(placed[i], 0);
        b.insert(b.end(), resources[i].data.begin(), resources[i].data.end());
        b.resize((b.size() + unit - 1) / unit * unit, 0);
    }
    return b;
}

}  // namespace gw::test
