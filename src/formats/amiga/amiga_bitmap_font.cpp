/*
 * Turns a bitmap font stored in a hunk file, or a bare 8 by 8 character set, into glyph cells of
 * one byte a pixel. ParseDiskFont finds the header in the first hunk, validates its fields and
 * tables, and only then appends to the caller's AmigaData, so a rejected font leaves that data as
 * it was. All sizes share one pixel array, in which each glyph is found by its offset. Header
 * fields are read without a check of their own because FindDiskFontHeader has already made sure
 * that they lie inside the hunk.
 */
#include "formats/amiga/amiga_bitmap_font.h"

#include <algorithm>
#include <array>

#include "formats/amiga/amiga_hunk.h"

namespace gw {
namespace {

// Offsets from the start of the DiskFontHeader (H).
constexpr uint64_t kFileIdOffset = 14;  // 0F 80 marks the header
constexpr uint64_t kRevisionOffset = 16;
constexpr uint64_t kNameOffset = 22;
constexpr uint64_t kNameLength = 32;
constexpr uint64_t kYSizeOffset = 74;
constexpr uint64_t kStyleOffset = 76;
constexpr uint64_t kFlagsOffset = 77;
constexpr uint64_t kXSizeOffset = 78;
constexpr uint64_t kBaselineOffset = 80;
constexpr uint64_t kLoCharOffset = 86;
constexpr uint64_t kHiCharOffset = 87;
constexpr uint64_t kCharDataOffset = 88;
constexpr uint64_t kModuloOffset = 92;
constexpr uint64_t kCharLocOffset = 94;
constexpr uint64_t kCharSpaceOffset = 98;
constexpr uint64_t kCharKernOffset = 102;
// End of the part that every font must have: the kerning pointer at 102 plus its 4 bytes.
constexpr uint64_t kTextFontEnd = 106;
constexpr uint64_t kDepthOffset = 108;
constexpr uint64_t kPlanePickOffset = 112;
constexpr uint64_t kPlaneOnOffOffset = 113;
constexpr uint64_t kColorTableOffset = 114;
constexpr uint64_t kPlanesOffset = 118;
// Eight plane pointers of 4 bytes after offset 118. A hunk that ends earlier is read as a
// one-colour font.
constexpr uint64_t kColorTextFontEnd = 150;

constexpr uint64_t kHeaderSearchLimit = 96;
constexpr int32_t kMaxYSize = 1024;
constexpr int32_t kMaxCellWidth = 1024;
constexpr int kStyleColour = 0x40;

// A table that the header points to, in hunk 0, holding `bytes` bytes.
std::optional<uint32_t> TableInHunk0(const HunkImage& image, uint64_t pointerOffset, uint64_t bytes) {
    // Callers read the table without further checks, so the whole of it must fit. A table in
    // another hunk counts as absent.
    std::optional<HunkPointer> p = ResolveHunkPointer(image, pointerOffset);
    if (!p || p->hunk != 0 || !RangeFits(p->offset, bytes, image.hunks[0].size())) return std::nullopt;
    return p->offset;
}

// Bit `bit` of row `row` of a bitmap that starts at `start` in `hunk`; bytes
// past the end of the hunk read as 0.
int BitAt(const std::vector<uint8_t>& hunk, uint64_t start, uint64_t row, uint32_t modulo, uint64_t bit) {
    // The leftmost pixel is the top bit of its byte. With a modulo of 4, bit 10 of row 2 is in
    // byte 2 * 4 + 1 = 9, shifted down by 5.
    std::optional<uint8_t> byte = U8At(hunk, start + row * modulo + bit / 8);
    return byte ? (*byte >> (7 - bit % 8)) & 1 : 0;
}

// 0x0RGB with four bits per component to 0x00RRGGBB.
uint32_t ExpandColour(uint16_t c) {
    // Multiplying by 0x11 repeats the four bits, so 0xF becomes 0xFF and 0x0F80 becomes 0xFF8800.
    const uint32_t r = ((c >> 8) & 0xF) * 0x11;
    const uint32_t g = ((c >> 4) & 0xF) * 0x11;
    const uint32_t b = (c & 0xF) * 0x11;
    return (r << 16) | (g << 8) | b;
}

std::vector<uint32_t> ReadPalette(const HunkImage& image, uint64_t header) {
    std::vector<uint32_t> palette;
    const ByteSpan hunk0(image.hunks[0]);
    if (hunk0.size() < header + kPlanesOffset) return palette;
    std::optional<uint32_t> record = TableInHunk0(image, header + kColorTableOffset, 8);
    if (!record) return palette;
    // The count follows the record's first two bytes and the colour pointer comes after it; both
    // lie in the 8 bytes checked above.
    const uint16_t count = *BeU16At(hunk0, uint64_t(*record) + 2);
    std::optional<HunkPointer> colours = ResolveHunkPointer(image, uint64_t(*record) + 4);
    if (!colours || colours->hunk != 0) return palette;
    for (uint32_t k = 0; k < count; ++k) {
        std::optional<uint16_t> c = BeU16At(hunk0, uint64_t(colours->offset) + 2 * k);
        // A colour list cut off by the end of the hunk gives a shorter palette, so it may hold
        // fewer entries than the count says.
        if (!c) break;
        palette.push_back(ExpandColour(*c));
    }
    return palette;
}

WideString TrimSpaces(WideString s, bool leading) {
    while (!s.empty() && s.back() == u' ') s.pop_back();
    if (leading) {
        size_t start = 0;
        while (start < s.size() && s[start] == u' ') ++start;
        s.erase(0, start);
    }
    return s;
}

DiskFontInfo ReadDiskFontInfo(ByteSpan hunk0, uint64_t header) {
    DiskFontInfo info;
    // The name has a fixed field of 32 bytes and ends at the first zero byte, or fills the field
    // without one.
    ByteSpan field = hunk0.subspan(size_t(header + kNameOffset), size_t(kNameLength));
    for (uint8_t b : field) {
        if (b == 0) break;
        info.fontName.push_back(char16_t(b));
    }
    info.fontName = TrimSpaces(info.fontName, false);
    info.revision = *BeU16At(hunk0, header + kRevisionOffset);
    // Some fonts keep a version string where the name belongs.
    if (info.fontName.rfind(u"$VER:", 0) == 0) {
        // "$VER: abc 1.2" gives the version "abc 1.2" and an empty font name.
        info.version = TrimSpaces(info.fontName.substr(5), true);
        info.fontName.clear();
    }
    return info;
}

struct PlaneRef {
    uint32_t hunk = 0;
    uint32_t offset = 0;
};

// Where the DiskFontHeader starts in the first hunk, when the whole TextFont
// after it lies in the hunk.
std::optional<uint64_t> FindDiskFontHeader(ByteSpan hunk0) {
    const uint64_t length = hunk0.size();
    if (length < 120) return std::nullopt;
    // The header usually follows a small code stub ("moveq #-1,d0; rts").
    std::optional<uint64_t> found;
    // Tries even offsets from 0 to 94 and takes the first match. After a stub of 4 bytes the
    // header is at 4 and its mark at 18.
    for (uint64_t h = 0; h < kHeaderSearchLimit; h += 2) {
        if (U8At(hunk0, h + kFileIdOffset) == 0x0F && U8At(hunk0, h + kFileIdOffset + 1) == 0x80) {
            found = h;
            break;
        }
        if (h + 112 > length) break;
    }
    // The mark alone is not enough: the fixed part up to offset 106 has to fit, which the
    // unchecked reads in the callers depend on.
    if (!found || *found + kTextFontEnd > length) return std::nullopt;
    return found;
}

}  // namespace

// Reads only the height field, without the range check that ParseDiskFont makes, so a result here
// does not mean that the font will parse.
std::optional<int32_t> DiskFontHeight(ByteSpan bytes) {
    std::optional<HunkImage> image = ReadHunkFile(bytes);
    if (!image) return std::nullopt;
    const ByteSpan hunk0(image->hunks[0]);
    std::optional<uint64_t> header = FindDiskFontHeader(hunk0);
    if (!header) return std::nullopt;
    return int32_t(*BeU16At(hunk0, *header + kYSizeOffset));
}

bool ParseDiskFont(ByteSpan bytes, const WideString& name, AmigaData& data, DiskFontInfo* info) {
    std::optional<HunkImage> image = ReadHunkFile(bytes);
    if (!image) return false;
    const ByteSpan hunk0(image->hunks[0]);
    const uint64_t length = hunk0.size();
    std::optional<uint64_t> found = FindDiskFontHeader(hunk0);
    if (!found) return false;
    const uint64_t H = *found;

    const int32_t ySize = *BeU16At(hunk0, H + kYSizeOffset);
    const int32_t style = *U8At(hunk0, H + kStyleOffset);
    const int32_t flags = *U8At(hunk0, H + kFlagsOffset);
    const int32_t xSize = *BeU16At(hunk0, H + kXSizeOffset);
    const int32_t baseline = *BeU16At(hunk0, H + kBaselineOffset);
    const int32_t loChar = *U8At(hunk0, H + kLoCharOffset);
    const int32_t hiChar = *U8At(hunk0, H + kHiCharOffset);
    const uint32_t modulo = *BeU16At(hunk0, H + kModuloOffset);
    if (ySize < 1 || ySize > kMaxYSize || modulo < 1 || hiChar < loChar) return false;
    // One entry for each character and one more for the default glyph: codes 32 to 127 give 97
    // entries.
    const uint32_t n = uint32_t(hiChar - loChar + 2);
    std::optional<uint32_t> locations = TableInHunk0(*image, H + kCharLocOffset, 4ull * n);
    if (!locations) return false;
    // Spacing and kerning may be missing; the glyph loop below then uses the nominal width and 0.
    std::optional<uint32_t> spacing = TableInHunk0(*image, H + kCharSpaceOffset, 2ull * n);
    std::optional<uint32_t> kerning = TableInHunk0(*image, H + kCharKernOffset, 2ull * n);

    AmigaFontSize size;
    std::vector<PlaneRef> planes;
    int planePick = 0, planeOnOff = 0;
    if ((style & kStyleColour) && length >= H + kColorTextFontEnd) {
        const int depth = *U8At(hunk0, H + kDepthOffset);
        planePick = *U8At(hunk0, H + kPlanePickOffset);
        planeOnOff = *U8At(hunk0, H + kPlaneOnOffOffset);
        // Any other depth leaves the plane list empty, which sends the font down the one-colour
        // path.
        if (depth >= 1 && depth <= 8) {
            for (int k = 0; k < depth; ++k) {
                std::optional<HunkPointer> p = ResolveHunkPointer(*image, H + kPlanesOffset + 4ull * k);
                if (!p) {
                    planes.clear();  // one bad plane: read the font as one-colour
                    break;
                }
                planes.push_back({p->hunk, p->offset});
            }
        }
        if (!planes.empty()) {
            size.isColour = true;
            size.depth = depth;
            size.palette = ReadPalette(*image, H);
        }
    }
    PlaneRef charData;
    // The plain bitmap pointer is needed only without planes, so a colour font with a bad one
    // still loads.
    if (planes.empty()) {
        std::optional<HunkPointer> p = ResolveHunkPointer(*image, H + kCharDataOffset);
        if (!p) return false;
        charData = {p->hunk, p->offset};
    }

    // Glyph widths, cut to the bitmap row and to a sane multiple of the
    // nominal size (some files carry garbage widths in unused entries).
    std::vector<uint32_t> bitOffsets(n);
    std::vector<int32_t> widths(n);
    // Starts at 1 so that a font whose widths are all 0 still has cells with some area.
    int32_t cellWidth = 1;
    const int64_t rowBits = 8 * int64_t(modulo);
    const int64_t widthLimit = 4 * int64_t(std::max(ySize, xSize)) + 16;
    for (uint32_t g = 0; g < n; ++g) {
        // The high half is the glyph's first bit in the row and the low half its width in bits.
        const uint32_t entry = *BeU32At(hunk0, uint64_t(*locations) + 4ull * g);
        const int64_t b = entry >> 16;
        int64_t w = entry & 0xFFFF;
        // With 16 bits a row, a glyph of 8 bits at 12 is cut to 4, and one that starts at 20 gets
        // width 0.
        if (b + w > rowBits) w = std::max<int64_t>(rowBits - b, 0);
        // For an 8 by 8 font the limit is 48, so a width of 100 falls back to 8.
        if (w > widthLimit) w = std::min<int64_t>(w, std::max(xSize, 1));
        bitOffsets[g] = uint32_t(b);
        widths[g] = int32_t(w);
        cellWidth = std::max(cellWidth, int32_t(w));
    }
    if (cellWidth > kMaxCellWidth) return false;

    // Each cell is as wide as the widest glyph, so 97 glyphs of 8 by 8 take 6208 pixels.
    const uint64_t cellPixels = uint64_t(cellWidth) * uint64_t(ySize);
    const uint64_t newPixels = cellPixels * n;
    const uint64_t base = data.pixels.size();
    if (base + newPixels > kAmigaPixelLimit) return false;

    size.cellWidth = cellWidth;
    size.cellHeight = ySize;
    size.loChar = loChar;
    size.hiChar = hiChar;
    size.ySize = ySize;
    size.xSize = xSize;
    size.baseline = baseline;
    size.style = style;
    size.flags = flags;
    size.name = name;
    size.glyphs.resize(n);
    for (uint32_t g = 0; g < n; ++g) {
        AmigaGlyph& glyph = size.glyphs[g];
        glyph.pixelOffset = int32_t(base + cellPixels * g);
        glyph.width = widths[g];
        // Table entries are signed: 0xFFFF is a spacing of -1.
        glyph.space = spacing ? int16_t(*BeU16At(hunk0, uint64_t(*spacing) + 2ull * g)) : xSize;
        glyph.kern = kerning ? int16_t(*BeU16At(hunk0, uint64_t(*kerning) + 2ull * g)) : 0;
        glyph.id = -1;
        glyph.accented = false;
    }
    // Read before the shared data grows, so that a failure here changes neither the data nor the
    // caller's info.
    std::optional<DiskFontInfo> parsedInfo;
    if (info) parsedInfo = ReadDiskFontInfo(hunk0, H);

    // Nothing can fail past this point but the allocation itself.
    data.sizes.reserve(data.sizes.size() + 1);
    // New pixels start at 0, and the loops below write only up to each glyph's own width, so the
    // rest of its cell stays blank.
    data.pixels.resize(size_t(base + newPixels), 0);
    for (uint32_t g = 0; g < n; ++g) {
        uint8_t* cell = data.pixels.data() + size.glyphs[g].pixelOffset;
        for (int32_t y = 0; y < ySize; ++y) {
            for (int32_t x = 0; x < widths[g]; ++x) {
                const uint64_t bit = uint64_t(bitOffsets[g]) + uint64_t(x);
                int value = 0;
                if (planes.empty()) {
                    value = BitAt(image->hunks[charData.hunk], charData.offset, uint64_t(y), modulo, bit);
                } else {
                    // Picked planes supply their bits in order; the other
                    // bit positions take the constant plane on/off bits.
                    size_t next = 0;
                    // With pick 101 and on/off 010 in binary, the first plane gives bit 0, bit 1
                    // is a constant 1 and the second plane gives bit 2. Plane bits 1 and 0 then
                    // make the value 3.
                    for (int k = 0; k < 8; ++k) {
                        int v = 0;
                        if (planePick & (1 << k)) {
                            // Once the planes run out, all higher bits stay 0, even those that
                            // on/off would set.
                            if (next == planes.size()) break;
                            const PlaneRef& plane = planes[next++];
                            v = BitAt(image->hunks[plane.hunk], plane.offset, uint64_t(y), modulo, bit);
                        } else {
                            v = (planeOnOff >> k) & 1;
                        }
                        value |= v << k;
                    }
                }
                cell[size_t(y) * size_t(cellWidth) + size_t(x)] = uint8_t(value);
            }
        }
    }
    // Room was reserved before the pixels grew, so the vector need not reallocate here and leave
    // pixels without a size record.
    data.sizes.push_back(std::move(size));
    if (info) *info = std::move(*parsedInfo);
    return true;
}

// Reads 8 bytes for each code, one a row, so code 65 starts at byte 520. Input shorter than 2048
// bytes gives blank rows for what is absent, and bytes beyond that are ignored.
void MakeRawCharset(ByteSpan bytes, AmigaData& data) {
    AmigaFontSize size;
    size.cellWidth = 8;
    size.cellHeight = 8;
    size.loChar = 0;
    size.hiChar = 255;
    size.ySize = 8;
    size.xSize = 8;
    size.baseline = 7;
    size.depth = 1;
    size.name = u"raw 8\u00D78 charset";
    // 256 codes and the default glyph, the same one extra entry that a parsed font has.
    size.glyphs.reserve(257);
    data.pixels.reserve(data.pixels.size() + 257 * 64);
    for (int c = 0; c <= 256; ++c) {
        AmigaGlyph glyph;
        glyph.pixelOffset = int32_t(data.pixels.size());
        glyph.width = 8;
        glyph.space = 8;
        glyph.kern = 0;
        glyph.id = -1;
        size.glyphs.push_back(glyph);
        // Code 256 is the blank default glyph.
        for (int y = 0; y < 8; ++y) {
            const uint8_t row = c < 256 ? U8At(bytes, uint64_t(8 * c + y)).value_or(0) : 0;
            // The top bit is the leftmost pixel, as in BitAt.
            for (int x = 0; x < 8; ++x) data.pixels.push_back((row >> (7 - x)) & 1);
        }
    }
    data.sizes.push_back(std::move(size));
}

// Joins the words of the set bits in table order, not bit order: style 0x03 with flags 0x20 gives
// "bold, underlined, proportional". Bits without a word are passed over, so flags of 0x42 alone
// still read as "normal".
WideString StyleText(int32_t style, int32_t flags) {
    struct Word {
        // The same bit means different things in the two fields: 0x08 is "extended" in the style
        // but "tall dot" in the flags.
        bool fromFlags;
        int32_t bit;
        const char16_t* text;
    };
    static constexpr std::array<Word, 9> kWords = {{
        {false, 0x02, u"bold"},
        {false, 0x04, u"italic"},
        {false, 0x01, u"underlined"},
        {false, 0x08, u"extended"},
        {false, 0x40, u"colour"},
        {true, 0x20, u"proportional"},
        {true, 0x08, u"tall dot"},
        {true, 0x10, u"wide dot"},
        {true, 0x04, u"right to left"},
    }};
    WideString text;
    for (const Word& w : kWords) {
        if (!((w.fromFlags ? flags : style) & w.bit)) continue;
        if (!text.empty()) text += u", ";
        text += w.text;
    }
    return text.empty() ? WideString(u"normal") : text;
}

}  // namespace gw
