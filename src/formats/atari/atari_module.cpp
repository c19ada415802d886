/*
 * Turns an Atari font file into one flat array of 8-byte glyphs in internal code order, then draws
 * and describes glyphs from that array. Loading tries a Windows font resource first, then a DOS
 * binary, then a plain dump, and cuts the result into sets of up to 128 characters. Drawing, mode
 * guessing and descriptions read the glyph bytes back through GlyphRow, so they depend on the
 * data, sets and variant that loading left in the document. The format table at the end hands
 * these functions to the rest of the program.
 */
#include "formats/atari/atari_module.h"

#include <algorithm>
#include <array>

#include "common/byte_reader.h"
#include "common/text.h"

namespace gw {
namespace {

// A full set takes 128 x 8 = 1024 bytes, the figure written out in LoadWindowsFnt and LoadAtari.
constexpr int32_t kCharsPerSet = 128;
constexpr size_t kGlyphBytes = 8;
constexpr size_t kMaxFileSize = 65'536;

constexpr uint32_t kHiResBackground = 0x1052A4;
constexpr uint32_t kHiResForeground = 0x9CD0FF;
constexpr uint32_t kMultiBackground = 0x000000;
constexpr uint32_t kMultiColour01 = 0xD07C2C;
constexpr uint32_t kMultiColour10 = 0xA4E87C;
constexpr uint32_t kMultiColour11 = 0x3C70DC;
// Inverse video changes only bit pair 11 in ANTIC 4; the other three pairs keep their colours.
constexpr uint32_t kMultiColour11Inverse = 0xE05858;

// Listed in the order of the AtariMode values, which run from 0 to 2.
constexpr std::u16string_view kModeNames[] = {
    u"ANTIC 2 (hi-res, 8 lines)",
    u"ANTIC 3 (hi-res, 10 lines)",
    u"ANTIC 4 (multicolor)",
};

// MapSampleCharAtari takes bit 7 as inverse video, so the last line, U+0080, shows ATASCII 0
// (internal 64) inverted. The number of lines is repeated in kAtariFormat.
constexpr std::u16string_view kSampleLines[] = {
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789",
    u"abcdefghijklmnopqrstuvwxyz !?.,:;'\"()",
    u"#$%&*+-/<=>@[\\]^_|",
    u"",
    u"The quick brown fox jumps over the lazy",
    u"dog. PACK MY BOX WITH FIVE DOZEN JUGS!",
    u"",
    u"READY",
    u"\u0080",
};

// ---- Windows .FNT resources ------------------------------------------------

struct FntHeader {
    uint16_t version = 0;
    uint32_t declaredSize = 0;
    uint8_t typeFlags = 0;
    uint16_t pixelWidth = 0;
    uint16_t pixelHeight = 0;
    uint8_t firstChar = 0;
    uint8_t lastChar = 0;
};

// The header fields used, when the file is long enough to be an FNT 2.0 or
// 3.0 resource at all.
std::optional<FntHeader> ReadFntHeader(ByteSpan bytes) {
    // This one length check covers the fixed reads below, the last of which is at offset 96, so
    // their results are dereferenced untested.
    if (bytes.size() < 148) return std::nullopt;
    FntHeader h;
    h.version = *LeU16At(bytes, 0);
    if (h.version != 0x0200 && h.version != 0x0300) return std::nullopt;
    h.declaredSize = *LeU32At(bytes, 2);
    h.typeFlags = *U8At(bytes, 66);
    h.pixelWidth = *LeU16At(bytes, 86);
    h.pixelHeight = *LeU16At(bytes, 88);
    h.firstChar = *U8At(bytes, 95);
    h.lastChar = *U8At(bytes, 96);
    return h;
}

// A resource whose declared size matches the file (allowing for up to 16
// bytes of padding that copy tools add).
bool DeclaredSizeFits(const FntHeader& h, size_t n) { return h.declaredSize <= n && h.declaredSize + 16 >= n; }

// Copies the 8x8 glyphs of ATASCII codes 0..127 into internal order.
void LoadWindowsFnt(ByteSpan bytes, const FntHeader& h, FontBytes& buffer) {
    // Needs a buffer of at least 1024 bytes. Codes the font does not cover stay blank.
    std::fill(buffer.begin(), buffer.begin() + 1024, 0);
    const bool v3 = h.version == 0x0300;
    // Version 3.0 has a longer header and 32-bit glyph offsets, hence 6-byte entries (width word,
    // offset longword) in place of 4-byte ones.
    const size_t tableStart = v3 ? 148 : 118;
    const size_t entrySize = v3 ? 6 : 4;
    // The table starts at firstChar, not at code 0. A font covering 32 to 255 gives entries 0 to
    // 95 here, for codes 32 to 127.
    for (uint32_t a = h.firstChar; a < 128 && a <= h.lastChar; ++a) {
        const size_t entry = tableStart + (a - h.firstChar) * entrySize;
        if (!RangeFits(entry, entrySize, bytes.size())) break;
        const uint16_t width = *LeU16At(bytes, entry);
        const uint32_t offset = v3 ? *LeU32At(bytes, entry + 2) : *LeU16At(bytes, entry + 2);
        if (width == 0) continue;
        // For example, 'A' (0x41) becomes internal 0x21, so its glyph starts at byte 33 x 8 = 264.
        const size_t target = size_t(AtasciiToInternal(int32_t(a))) * kGlyphBytes;
        for (size_t row = 0; row < kGlyphBytes; ++row) {
            // The sum is made in 64 bits so that a huge offset from the file cannot wrap round to
            // a valid one.
            std::optional<uint8_t> b = U8At(bytes, uint64_t(offset) + row);
            if (!b) break;  // the file ends inside the glyph
            buffer[target + row] = *b;
        }
    }
}

// ---- Atari DOS binary load files --------------------------------------------

struct DosBinary {
    // The kept segments back to back; gaps between their addresses are not filled in.
    FontBytes data;
    // Start address of the first kept segment, or -1 when none was kept.
    int32_t loadAddress = -1;
};

// Walks the segments; nullopt when a segment's end lies before its start
// (the file is then no load file at all).
std::optional<DosBinary> ReadDosBinary(ByteSpan bytes) {
    DosBinary out;
    bool first = true;
    // Starts behind the first FF FF marker, which the caller has already checked.
    ByteCursor cur(bytes, 2);
    while (cur.offset() < bytes.size()) {
        // Every segment may repeat the FF FF marker.
        if (BeU16At(bytes, cur.offset()) == 0xFFFF) cur.Skip(2);
        // Too short for a start and end address: trailing bytes are ignored and the segments read
        // so far are kept.
        if (cur.remaining() < 4) break;
        uint16_t start = 0, end = 0;
        cur.ReadLeU16(start);
        cur.ReadLeU16(end);
        if (end < start) return std::nullopt;
        // The end address is inclusive: $4000 to $43FF is 1024 bytes. A segment cut off by the end
        // of the file yields what is there.
        const size_t length = std::min<size_t>(size_t(end) - start + 1, cur.remaining());
        ByteSpan segment;
        cur.ReadBytes(length, segment);
        // The run and init vectors carry addresses, not glyphs.
        if (start >= 0x2E0 && end <= 0x2E3) continue;
        out.data.insert(out.data.end(), segment.begin(), segment.end());
        if (first) {
            out.loadAddress = start;
            first = false;
        }
    }
    return out;
}

// ---- Slots -------------------------------------------------------------------

bool LoadAtari(ByteSpan bytes, const WideString& path, RetroDocument& doc) {
    const size_t n = bytes.size();
    if (n < 8 || n > kMaxFileSize) return false;
    // At least one full set, because LoadWindowsFnt fills 1024 bytes however short the file is.
    FontBytes buffer(std::max<size_t>(n, 1024), 0);
    int32_t charCount = 0;
    int32_t variant = kAtariRaw;
    int32_t loadAddress = -1;
    bool shaped = false;

    const std::optional<FntHeader> fnt = ReadFntHeader(bytes);
    // Bit 0 of the type flags marks a vector font, which has no bitmaps to copy.
    if (fnt && DeclaredSizeFits(*fnt, n) && !(fnt->typeFlags & 1) && fnt->pixelWidth == 8 && fnt->pixelHeight == 8 &&
        fnt->lastChar >= fnt->firstChar) {
        LoadWindowsFnt(bytes, *fnt, buffer);
        charCount = kCharsPerSet;
        variant = kAtariWindowsFnt;
        shaped = true;
    }
    if (!shaped && BeU16At(bytes, 0) == 0xFFFF) {
        std::optional<DosBinary> dos = ReadDosBinary(bytes);
        // With less than one glyph of data, or a segment that ends before it starts, the file is
        // loaded as a plain dump, markers included.
        if (dos && dos->data.size() >= kGlyphBytes) {
            std::copy(dos->data.begin(), dos->data.end(), buffer.begin());
            charCount = int32_t(dos->data.size() / kGlyphBytes);
            variant = kAtariDosBinary;
            loadAddress = dos->loadAddress;
            shaped = true;
        }
    }
    if (!shaped) {
        // Other Windows font resources belong to the font page window.
        if (fnt && DeclaredSizeFits(*fnt, n)) return false;
        std::copy(bytes.begin(), bytes.end(), buffer.begin());
        charCount = int32_t(n / kGlyphBytes);
        variant = kAtariRaw;
        loadAddress = -1;
    }
    if (charCount == 0) return false;

    // Drops the spare buffer and any incomplete last glyph: a 500-byte dump keeps 62 characters,
    // 496 bytes.
    buffer.resize(size_t(charCount) * kGlyphBytes);
    doc.data = std::move(buffer);
    doc.charCount = charCount;
    doc.variant = variant;
    doc.loadAddress = loadAddress;
    doc.sets.clear();
    // The last set may be short: 300 characters make sets of 128, 128 and 44.
    for (int32_t first = 0; first < charCount; first += kCharsPerSet) {
        CharSet set;
        set.first = first;
        set.count = std::min(kCharsPerSet, charCount - first);
        set.cellWidth = 8;
        set.columns = 32;
        doc.sets.push_back(std::move(set));
    }
    return true;
}

// Row `row` (0..7) of document character n; 0 outside the data.
uint8_t GlyphRow(const RetroDocument& doc, int64_t n, int row) {
    // Must come before the cast, which would turn a negative number into a huge one.
    // RenderGlyphAtari passes -1 for a missing set and so gets a blank glyph.
    if (n < 0) return 0;
    return U8At(doc.data, uint64_t(n) * kGlyphBytes + uint64_t(row)).value_or(0);
}

// Guesses from the lower-case letters of the first set. Their codes are used unconverted because
// ATASCII and internal order agree from 0x60 up.
int32_t DefaultModeAtari(const RetroDocument& doc) {
    if (doc.charCount < kCharsPerSet) return kAnticMode2;
    // Lower-case letters with ink in their top two rows mean an ordinary
    // 8-line font.
    for (int c : {97, 99, 101, 111})
        if (GlyphRow(doc, c, 0) || GlyphRow(doc, c, 1)) return kAnticMode2;
    // Descenders drawn in the top rows wrap to the bottom in ANTIC mode 3.
    int wrapped = 0;
    for (int c : {103, 106, 112, 113, 121}) {
        const bool topInk = GlyphRow(doc, c, 0) || GlyphRow(doc, c, 1);
        // Counts g, j, p, q and y when ink at the top is separated by an empty row 2 from a body
        // reaching row 7. Three of the five decide for ANTIC 3.
        if (topInk && GlyphRow(doc, c, 2) == 0 && GlyphRow(doc, c, 7) != 0) ++wrapped;
    }
    return wrapped >= 3 ? kAnticMode3 : kAnticMode2;
}

int32_t CellHeightAtari(const RetroDocument&, int32_t, int32_t mode) { return mode == kAnticMode3 ? 10 : 8; }

// The pointer leads into doc.sets and is null for an index out of range.
const CharSet* SetAt(const RetroDocument& doc, int32_t setIndex) {
    if (setIndex < 0 || size_t(setIndex) >= doc.sets.size()) return nullptr;
    return &doc.sets[size_t(setIndex)];
}

void RenderGlyphAtari(const RetroDocument& doc, int32_t mode, int32_t setIndex, int32_t glyphIndex, bool inverse,
                      std::span<uint32_t> pixels) {
    const int rows = mode == kAnticMode3 ? 10 : 8;
    // A buffer too small for the mode's cell is left untouched; ANTIC 3 needs 80 pixels, the
    // others 64.
    if (pixels.size() < size_t(rows) * 8) return;
    const CharSet* set = SetAt(doc, setIndex);
    const int64_t n = set ? int64_t(set->first) + glyphIndex : -1;
    // The code within its set, so the lower-case rule holds in later sets too: character 225 is
    // code 97 of the second set.
    const int code = n >= 0 ? int(n % kCharsPerSet) : 0;

    // Zeroed because ANTIC 3 leaves two rows unfilled: the top two for lower-case codes, the
    // bottom two for the rest.
    std::array<uint8_t, 10> cell{};
    if (mode == kAnticMode3) {
        // Codes 0x60 and up are lower-case: ANTIC 3 shows their top two rows
        // below the glyph, as descenders.
        if (code >= 0x60) {
            for (int r = 2; r < 8; ++r) cell[size_t(r)] = GlyphRow(doc, n, r);
            cell[8] = GlyphRow(doc, n, 0);
            cell[9] = GlyphRow(doc, n, 1);
        } else {
            for (int r = 0; r < 8; ++r) cell[size_t(r)] = GlyphRow(doc, n, r);
        }
    } else {
        for (int r = 0; r < 8; ++r) cell[size_t(r)] = GlyphRow(doc, n, r);
    }

    for (int r = 0; r < rows; ++r) {
        uint32_t* out = pixels.data() + size_t(r) * 8;
        const uint8_t bits = cell[size_t(r)];
        if (mode == kAnticMode4) {
            for (int pair = 0; pair < 4; ++pair) {
                // Pairs are taken from the left, each two pixels wide: 0x1B gives the values 0, 1,
                // 2, 3.
                const int value = (bits >> (6 - 2 * pair)) & 3;
                uint32_t colour = kMultiBackground;
                if (value == 1) colour = kMultiColour01;
                if (value == 2) colour = kMultiColour10;
                if (value == 3) colour = inverse ? kMultiColour11Inverse : kMultiColour11;
                out[2 * pair] = colour;
                out[2 * pair + 1] = colour;
            }
        } else {
            const uint32_t ink = inverse ? kHiResBackground : kHiResForeground;
            const uint32_t paper = inverse ? kHiResForeground : kHiResBackground;
            for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? ink : paper;
        }
    }
}

uint32_t BackgroundColorAtari(const RetroDocument&, int32_t mode) {
    return mode == kAnticMode4 ? kMultiBackground : kHiResBackground;
}

int32_t MapSampleCharAtari(const RetroDocument&, int32_t, char16_t ch, bool& inverseOut) {
    // Bit 7 selects inverse and the low seven bits the character: 0xC1 is an inverse 'A', internal
    // 33.
    inverseOut = (ch & 0x80) != 0;
    return AtasciiToInternal(int32_t(ch % 128));
}

WideString DescribeFormatAtari(const RetroDocument& doc) {
    if (doc.variant == kAtariDosBinary) return FormatWide("Atari DOS binary, load $%04X", unsigned(doc.loadAddress));
    if (doc.variant == kAtariWindowsFnt) return u"Windows .FNT (ATASCII order)";
    return u"raw";
}

WideString DescribeGlyphAtari(const RetroDocument& doc, int32_t setIndex, int32_t glyphIndex) {
    const CharSet* set = SetAt(doc, setIndex);
    // n counts through the whole document and finds the bytes, while glyphIndex alone is the code
    // within the set.
    const int64_t n = (set ? int64_t(set->first) : 0) + glyphIndex;
    const int c = glyphIndex;
    const int a = InternalToAtascii(c);
    WideString text;
    if (doc.charCount > kCharsPerSet) text += FormatWide("set %d, ", setIndex + 1);
    WideString character;
    if (a >= 0x20 && a <= 0x7C) character = u" '" + WideString(1, char16_t(a)) + u"'";
    text += FormatWide("internal $%02X (%d)  \u2022  ATASCII $%02X (%d)", unsigned(c), c, unsigned(a), a);
    text += character;
    // The offset counts from the start of the loaded glyph data, which matches the file only for a
    // plain dump. Character 130 is at $0410.
    text += FormatWide("  \u2022  bytes %02X %02X %02X %02X %02X %02X %02X %02X  \u2022  offset $%04X",
                       unsigned(GlyphRow(doc, n, 0)), unsigned(GlyphRow(doc, n, 1)), unsigned(GlyphRow(doc, n, 2)),
                       unsigned(GlyphRow(doc, n, 3)), unsigned(GlyphRow(doc, n, 4)), unsigned(GlyphRow(doc, n, 5)),
                       unsigned(GlyphRow(doc, n, 6)), unsigned(GlyphRow(doc, n, 7)),
                       unsigned(n * int64_t(kGlyphBytes)));
    return text;
}

// Turns an exception, such as a failed allocation, into an ordinary refusal of the file.
bool LoadAtariSafely(ByteSpan bytes, const WideString& path, RetroDocument& doc) {
    try {
        return LoadAtari(bytes, path, doc);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Rotates the first three blocks of 32 codes: 0x00 goes to 0x40, 0x20 to 0x00 and 0x40 to 0x20.
// The range is not checked.
int32_t AtasciiToInternal(int32_t a) {
    if (a < 0x20) return a + 64;
    if (a < 0x60) return a - 32;
    return a;
}

// Undoes AtasciiToInternal block by block: 0x21 goes back to 0x41 and 0x40 to 0x00.
int32_t InternalToAtascii(int32_t c) {
    if (c < 0x40) return c + 0x20;
    if (c < 0x60) return c - 0x40;
    return c;
}

const RetroFormat kAtariFormat = {
    .name = u"Atari 8-bit",
    .detectPiece = "EXT=\"FNT\" | EXT=\"FN2\"",
    .extensions = u"FNT;FN2",
    .defaultColumns = 32,
    .charsPerSet = kCharsPerSet,
    .sampleMinCells = 40,
    .sampleMinChars = 64,
    .modeCount = 3,
    .modeNames = kModeNames,
    .stickyMode = kAnticMode4,
    .sampleLines = kSampleLines,
    .sampleLineCount = 9,
    .load = LoadAtariSafely,
    .defaultMode = DefaultModeAtari,
    .cellHeight = CellHeightAtari,
    .renderGlyph = RenderGlyphAtari,
    .backgroundColor = BackgroundColorAtari,
    .mapSampleChar = MapSampleCharAtari,
    .sampleLineApplies = nullptr,
    .glyphAdvance = nullptr,
    .glyphWidth = nullptr,
    .glyphOffset = nullptr,
    .describeFormat = DescribeFormatAtari,
    .describeGlyph = DescribeGlyphAtari,
    .redirect = nullptr,
};

}  // namespace gw
