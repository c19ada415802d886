// Small writers for the retro tests and fuzzers: AmigaOS hunk files, disk
// font size files, .font contents files, .otag tag files, Windows .FNT
// headers and Atari DOS binaries, built byte by byte in the test instead of
// stored as blobs. Plus a temporary folder for companion-file tests.
#pragma once

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/byte_writer.h"

namespace gw::test {

// ---- AmigaOS loadable files ----------------------------------------------------

class HunkFileWriter {
public:
    static constexpr uint32_t kCode = 0x3E9, kData = 0x3EA, kBss = 0x3EB, kReloc32 = 0x3EC, kReloc16 = 0x3ED,
                              kReloc8 = 0x3EE, kExt = 0x3EF, kSymbol = 0x3F0, kDebug = 0x3F1, kEnd = 0x3F2;

    // Header block with an optional resident library list (each entry: that
    // many longwords of name) and hunk numbers first..last.
    HunkFileWriter& Header(uint32_t first, uint32_t last, const std::vector<uint32_t>& libraryLongs = {}) {
        Long(0x3F3);
        for (uint32_t n : libraryLongs) {
            Long(n);
            for (uint32_t i = 0; i < n; ++i) Long(0x41424344);
        }
        Long(0);
        Long(last - first + 1);  // table size
        Long(first);
        Long(last);
        for (uint32_t i = first; i <= last && i - first <= 64; ++i) Long(0);
        return *this;
    }
    // A code or data block; contents are padded to whole longwords.
    HunkFileWriter& Code(Bytes contents, uint32_t id = kCode) {
        while (contents.size() % 4) contents.push_back(0);
        Long(id);
        Long(uint32_t(contents.size() / 4));
        bytes.insert(bytes.end(), contents.begin(), contents.end());
        return *this;
    }
    HunkFileWriter& Bss(uint32_t longs) {
        Long(kBss);
        Long(longs);
        return *this;
    }
    // Groups of (target hunk, offsets).
    HunkFileWriter& Reloc32(const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& groups) {
        Long(kReloc32);
        for (const auto& [target, offsets] : groups) {
            Long(uint32_t(offsets.size()));
            Long(target);
            for (uint32_t o : offsets) Long(o);
        }
        Long(0);
        return *this;
    }
    HunkFileWriter& Symbols(const std::vector<uint32_t>& nameLongs) {
        Long(kSymbol);
        for (uint32_t n : nameLongs) {
            Long(n);
            for (uint32_t i = 0; i < n; ++i) Long(0x53594D42);
            Long(0x1234);  // value
        }
        Long(0);
        return *this;
    }
    HunkFileWriter& Debug(uint32_t longs) {
        Long(kDebug);
        Long(longs);
        for (uint32_t i = 0; i < longs; ++i) Long(0xDEB00000 + i);
        return *this;
    }
    HunkFileWriter& End() { return Long(kEnd); }
    HunkFileWriter& Long(uint32_t v) {
        PutBe32(bytes, v);
        return *this;
    }

    Bytes bytes;
};

// ---- Amiga disk font size files ---------------------------------------------

// Glyphs drawn as rows of '#' and '.', packed side by side into one bitmap.
struct GlyphArt {
    std::vector<std::string> rows;
};

struct DiskFontSpec {
    uint32_t headerOffset = 4;  // behind the usual "moveq #-1,d0; rts" stub
    std::string name = "Test.font";
    uint16_t revision = 0;
    uint16_t ySize = 8;
    uint16_t xSize = 8;
    uint16_t baseline = 6;
    uint8_t style = 0;
    uint8_t flags = 0;
    uint8_t loChar = 'A';
    uint8_t hiChar = 'B';
    uint16_t modulo = 4;
    // Per glyph (hiChar - loChar + 2 entries): bit offset and width.
    std::vector<std::pair<uint16_t, uint16_t>> locations;
    Bytes charData;  // ySize rows of modulo bytes
    std::optional<std::vector<int16_t>> spacing;
    std::optional<std::vector<int16_t>> kerning;
    // Colour fonts (style 0x40): planes of ySize * modulo bytes each.
    uint8_t depth = 0;
    uint8_t planePick = 0;
    uint8_t planeOnOff = 0;
    std::vector<Bytes> planes;
    std::optional<std::vector<uint16_t>> palette;
    int zeroPlanePointer = -1;   // leave this plane pointer 0
    bool charDataInHunk1 = false;  // put the character data into a second hunk
    bool relocate = true;          // write relocations for the pointer fields
    size_t tailPadding = 0;        // zero bytes added at the end of hunk 0

    // Packs glyph pictures (all ySize rows) into charData, locations and modulo.
    void Pack(const std::vector<GlyphArt>& glyphs) {
        size_t bits = 0;
        locations.clear();
        for (const GlyphArt& g : glyphs) {
            const size_t w = g.rows.empty() ? 0 : g.rows[0].size();
            locations.emplace_back(uint16_t(bits), uint16_t(w));
            bits += w;
        }
        modulo = uint16_t(std::max<size_t>(2, ((bits + 15) / 16) * 2));
        charData.assign(size_t(ySize) * modulo, 0);
        for (size_t i = 0; i < glyphs.size(); ++i)
            for (size_t y = 0; y < glyphs[i].rows.size() && y < ySize; ++y)
                for (size_t x = 0; x < glyphs[i].rows[y].size(); ++x)
                    if (glyphs[i].rows[y][x] == '#') {
                        const size_t bit = locations[i].first + x;
                        charData[y * modulo + bit / 8] |= uint8_t(0x80 >> (bit % 8));
                    }
    }

    Bytes Build() const {
        const size_t H = headerOffset;
        const bool colour = (style & 0x40) != 0;
        Bytes hunk0(H + (colour ? 150 : 110), 0);
        if (H >= 4) {
            hunk0[0] = 0x70;
            hunk0[1] = 0xFF;
            hunk0[2] = 0x4E;
            hunk0[3] = 0x75;
        }
        std::vector<uint32_t> relocs0, relocs1;
        auto pointTo = [&](size_t field, size_t target, bool inHunk1 = false) {
            SetBe32(hunk0, field, uint32_t(target));
            if (relocate || inHunk1) (inHunk1 ? relocs1 : relocs0).push_back(uint32_t(field));
        };
        auto append = [&](const Bytes& b) {
            while (hunk0.size() % 2) hunk0.push_back(0);
            size_t at = hunk0.size();
            hunk0.insert(hunk0.end(), b.begin(), b.end());
            return at;
        };

        SetBe16(hunk0, H + 14, 0x0F80);
        SetBe16(hunk0, H + 16, revision);
        for (size_t i = 0; i < name.size() && i < 32; ++i) hunk0[H + 22 + i] = uint8_t(name[i]);
        SetBe16(hunk0, H + 74, ySize);
        hunk0[H + 76] = style;
        hunk0[H + 77] = flags;
        SetBe16(hunk0, H + 78, xSize);
        SetBe16(hunk0, H + 80, baseline);
        hunk0[H + 86] = loChar;
        hunk0[H + 87] = hiChar;
        SetBe16(hunk0, H + 92, modulo);

        Bytes loc;
        for (auto [b, w] : locations) PutBe32(loc, (uint32_t(b) << 16) | w);
        pointTo(H + 94, append(loc));
        if (spacing) {
            Bytes t;
            for (int16_t v : *spacing) PutBe16(t, uint16_t(v));
            pointTo(H + 98, append(t));
        }
        if (kerning) {
            Bytes t;
            for (int16_t v : *kerning) PutBe16(t, uint16_t(v));
            pointTo(H + 102, append(t));
        }
        Bytes hunk1;
        if (!charData.empty()) {
            if (charDataInHunk1) {
                // A pointer of 0 is invalid, so the data starts 4 bytes in.
                hunk1.assign(4, 0xEE);
                hunk1.insert(hunk1.end(), charData.begin(), charData.end());
                pointTo(H + 88, 4, true);
            } else {
                pointTo(H + 88, append(charData));
            }
        }
        if (colour) {
            hunk0[H + 108] = depth;
            hunk0[H + 112] = planePick;
            hunk0[H + 113] = planeOnOff;
            for (size_t k = 0; k < planes.size() && k < 8; ++k) {
                size_t at = append(planes[k]);
                if (int(k) != zeroPlanePointer) pointTo(H + 118 + 4 * k, at);
            }
            if (palette) {
                Bytes colours;
                for (uint16_t c : *palette) PutBe16(colours, c);
                size_t coloursAt = append(colours);
                Bytes record;
                PutBe16(record, 0);
                PutBe16(record, uint16_t(palette->size()));
                PutBe32(record, 0);
                size_t recordAt = append(record);
                pointTo(recordAt + 4, coloursAt);
                pointTo(H + 114, recordAt);
            }
        }
        hunk0.insert(hunk0.end(), tailPadding, 0);

        HunkFileWriter w;
        w.Header(0, hunk1.empty() ? 0 : 1).Code(hunk0);
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> groups;
        if (!relocs0.empty()) groups.push_back({0, relocs0});
        if (!relocs1.empty()) groups.push_back({1, relocs1});
        if (!groups.empty()) w.Reloc32(groups);
        w.End();
        if (!hunk1.empty()) w.Code(hunk1, HunkFileWriter::kData).End();
        return w.bytes;
    }
};

// A two-glyph font ('A' and 'B' plus a default glyph) with simple pictures.
inline DiskFontSpec SmallFont() {
    DiskFontSpec spec;
    spec.ySize = 3;
    spec.xSize = 3;
    spec.baseline = 2;
    spec.loChar = 'A';
    spec.hiChar = 'B';
    spec.Pack({
        {{"#.#", ".#.", "#.#"}},  // A: an X
        {{"##", "##", ".."}},     // B: a block
        {{"#", "#", "#"}},        // default: a bar
    });
    return spec;
}

// ---- .font contents files and .otag tag files ------------------------------

inline Bytes ContentsFile(uint16_t id, const std::vector<std::string>& names, std::optional<uint16_t> count = {}) {
    Bytes b;
    PutBe16(b, id);
    PutBe16(b, count.value_or(uint16_t(names.size())));
    for (const std::string& name : names) {
        Bytes entry(260, 0);
        for (size_t i = 0; i < name.size() && i < 260; ++i) entry[i] = uint8_t(name[i]);
        b.insert(b.end(), entry.begin(), entry.end());
    }
    return b;
}

// Items first, then the terminator, then the texts and tables they point to.
class TagFileWriter {
public:
    TagFileWriter() { Number(0x80001001, 0); }
    TagFileWriter& Number(uint32_t tag, uint32_t value) {
        items_.push_back({tag, value, {}, false});
        return *this;
    }
    TagFileWriter& Text(uint32_t tag, const std::string& text) {
        Bytes b(text.begin(), text.end());
        b.push_back(0);
        items_.push_back({tag, 0, b, true});
        return *this;
    }
    TagFileWriter& Sizes(uint32_t tag, const std::vector<uint16_t>& sizes) {
        Bytes b;
        PutBe16(b, uint16_t(sizes.size()));
        for (uint16_t s : sizes) PutBe16(b, s);
        items_.push_back({tag, 0, b, true});
        return *this;
    }
    Bytes Build(bool terminate = true) const {
        Bytes b;
        size_t extraAt = 8 * items_.size() + (terminate ? 8 : 0);
        Bytes extra;
        for (const Item& item : items_) {
            PutBe32(b, item.tag);
            PutBe32(b, item.hasExtra ? uint32_t(extraAt + extra.size()) : item.value);
            if (item.hasExtra) extra.insert(extra.end(), item.extra.begin(), item.extra.end());
        }
        if (terminate) {
            PutBe32(b, 0);
            PutBe32(b, 0);
        }
        b.insert(b.end(), extra.begin(), extra.end());
        return b;
    }

private:
    struct Item {
        uint32_t tag;
        uint32_t value;
        Bytes extra;
        bool hasExtra;
    };
    std::vector<Item> items_;
};

// ---- Atari files --------------------------------------------------------------

// A Windows .FNT resource header with a glyph table of 8x8 glyphs for codes
// first..last; glyph k's rows are all (first + k).
inline Bytes WindowsFnt(uint16_t version, uint16_t width, uint16_t height, uint8_t first, uint8_t last,
                        uint8_t typeFlags = 0) {
    const bool v3 = version == 0x0300;
    const size_t table = v3 ? 148 : 118;
    const size_t entry = v3 ? 6 : 4;
    const size_t count = size_t(last) - first + 2;  // plus the sentinel entry
    Bytes b(table + entry * count, 0);
    SetLe16(b, 0, version);
    b[66] = typeFlags;
    SetLe16(b, 86, width);
    SetLe16(b, 88, height);
    b[95] = first;
    b[96] = last;
    for (size_t k = 0; k + 1 < count; ++k) {
        const size_t at = table + entry * k;
        const size_t glyphAt = b.size();
        SetLe16(b, at, width);
        if (v3)
            SetLe32(b, at + 2, uint32_t(glyphAt));
        else
            SetLe16(b, at + 2, uint32_t(glyphAt));
        for (int r = 0; r < height; ++r) b.push_back(uint8_t(first + k));
    }
    SetLe32(b, 2, uint32_t(b.size()));
    return b;
}

// An Atari DOS binary: FF FF, then segments of (start, end, data).
inline Bytes DosBinary(const std::vector<std::pair<uint16_t, Bytes>>& segments) {
    Bytes b{0xFF, 0xFF};
    for (const auto& [start, data] : segments) {
        PutLe16(b, start);
        PutLe16(b, uint32_t(start + data.size() - 1));
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}

// ---- Temporary folders ----------------------------------------------------------

// POSIX only: the Windows tests, which take the writers above, have their own.
#if !defined(_WIN32)
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gw-retro-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file (folders created as needed) and returns its full path.
    std::string Write(const std::string& relative, const Bytes& contents) const {
        std::filesystem::path p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(contents.data()),
                                                 std::streamsize(contents.size()));
        return p.string();
    }
    std::string Full(const std::string& relative) const { return (path_ / relative).string(); }

private:
    std::filesystem::path path_;
};
#endif

}  // namespace gw::test
