/*
 * Supplies the functions that open, draw and describe Amiga fonts, gathered in the table at the
 * end. LoadAmiga picks a loader by the content or the length of the file, and that loader fills
 * one AmigaData. It then works out each size's colours, makes one set per size and hands the data
 * to the document. The drawing, measuring and describing slots read that data through AmigaDataOf,
 * with a set index choosing the size and a glyph index the cell. The load and redirect slots are
 * wrapped so that standard exceptions become a plain false.
 */
#include "formats/amiga/amiga_module.h"

#include <algorithm>

#include "common/text.h"
#include "formats/amiga/amiga_bitmap_font.h"
#include "formats/amiga/amiga_descriptors.h"
#include "formats/amiga/amiga_typeface.h"

namespace gw {
namespace {

constexpr uint32_t kWorkbenchGrey = 0xAAAAAA;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kHunkHeader = 0x3F3;
constexpr uint32_t kTagFileIdent = 0x80001001;
constexpr size_t kRawCharsetSize = 2048;
// Index into kSampleLines, counted from 0. It has to move with the Czech line when a line is added
// before it.
constexpr int32_t kCzechSampleLine = 6;

constexpr std::u16string_view kSampleLines[] = {
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    u"abcdefghijklmnopqrstuvwxyz",
    u"0123456789 !?.,:;'\"()[]{}<>@#$%&*+-/=\\^_|~",
    u"The quick brown fox jumps over the lazy dog.",
    u"Pack my box with five dozen liquor jugs.",
    u"\u00C4\u00D6\u00DC \u00E4\u00F6\u00FC \u00DF \u00E9\u00E8\u00E0\u00E7\u00F1 \u00A9\u00AE \u00A3\u00A5 "
    u"\u00BD\u00B0",
    u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 \u00FAp\u011Bl "
    u"\u010F\u00E1belsk\u00E9 \u00F3dy.",
};

// Returns null for a document of another format or an index out of range. GlyphAt passes a null
// size on as null, so the slots can chain the two and test just the result.
const AmigaFontSize* SizeAt(const RetroDocument& doc, int32_t setIndex) {
    const AmigaData* data = AmigaDataOf(doc);
    if (!data || setIndex < 0 || size_t(setIndex) >= data->sizes.size()) return nullptr;
    return &data->sizes[size_t(setIndex)];
}

const AmigaGlyph* GlyphAt(const AmigaFontSize* size, int32_t glyphIndex) {
    if (!size || glyphIndex < 0 || size_t(glyphIndex) >= size->glyphs.size()) return nullptr;
    return &size->glyphs[size_t(glyphIndex)];
}

bool IsCharacterMapped(const AmigaFontSize& size) { return !size.codes.empty(); }

// Sets are laid end to end: with sizes of 257 and 100 glyphs, the second set starts at 257 and
// charCount is 357. The variant must be set before this runs, as it decides the labels; size files
// and raw charsets get none.
void MakeSets(RetroDocument& doc, const AmigaData& data) {
    int64_t total = 0;
    for (const AmigaFontSize& size : data.sizes) {
        CharSet set;
        set.first = int32_t(total);
        set.count = int32_t(size.glyphs.size());
        set.cellWidth = std::max(size.cellWidth, 1);
        // Aims at 512 pixels a row within 8 to 32 columns: cells 8 wide give 64, cut to 32; 40
        // wide give 12; 100 wide give 5, raised to 8.
        set.columns = std::clamp(512 / set.cellWidth, 8, 32);
        if (doc.variant == kAmigaTypefaceFile || (doc.variant == kAmigaOutlineFont && IsCharacterMapped(size)))
            set.label = FormatWide("%d px em  \u2022  outline", size.ySize);
        else if (doc.variant == kAmigaContentsFile)
            set.label = size.name + FormatWide("  \u2022  %d px  \u2022  ", size.ySize) + StyleText(size.style, size.flags);
        doc.sets.push_back(std::move(set));
        total += size.glyphs.size();
    }
    doc.charCount = int32_t(total);
}

void AddSizeFileRows(RetroDocument& doc, const DiskFontInfo& info, const AmigaFontSize& size) {
    std::vector<InfoRow>& rows = doc.infoRows;
    if (!info.fontName.empty()) rows.push_back({u"Name", info.fontName});
    if (!info.version.empty()) rows.push_back({u"Version", info.version});
    rows.push_back({u"Size", FormatWide("%d px  (width %d, baseline %d)", size.ySize, size.xSize, size.baseline)});
    rows.push_back({u"Style", StyleText(size.style, size.flags)});
    rows.push_back({u"Characters", FormatWide("%d\u2013%d", size.loChar, size.hiChar)});
    if (size.isColour)
        rows.push_back({u"Colour font", FormatWide("%d bit planes, %d palette entries", size.depth,
                                                   int(size.palette.size()))});
    if (info.revision != 0) rows.push_back({u"Revision", FormatWide("%d", info.revision)});
}

uint32_t GreyLevel(uint32_t level) { return (level << 16) | (level << 8) | level; }

// The colour of one pixel byte. A size that is not in colour is black on grey, and inverse swaps
// the two. A colour size with a palette looks the same either way.
uint32_t PixelColour(const AmigaFontSize& size, uint8_t v, bool inverse) {
    if (!size.isColour) return (v != 0) == inverse ? kWorkbenchGrey : kBlack;
    if (v == 0) return inverse && size.palette.empty() ? kBlack : kWorkbenchGrey;
    // An index past the palette takes its last entry.
    if (!size.palette.empty()) return size.palette[std::min<size_t>(v, size.palette.size() - 1)];
    // No palette: shades of grey from the background (0) to black (all planes
    // set). Plane on/off bits above the depth can make a value beyond the
    // planes' range; it counts as the darkest shade.
    const uint32_t m = (1u << std::clamp(size.depth, 1, 8)) - 1;
    // With 2 planes m is 3, so v = 1 gives 170 * 1 / 3 = 56: level 114 plain and 56 inverse. v = 3
    // gives 170, which is black plain and the background grey inverse.
    const uint32_t shade = 0xAA * std::min<uint32_t>(v, m) / m;
    return GreyLevel(inverse ? shade : 0xAA - shade);
}

bool LoadAmiga(ByteSpan bytes, const WideString& path, RetroDocument& doc) {
    if (bytes.size() < 4) return false;
    auto data = std::make_shared<AmigaData>();
    const WideString displayName = FileNamePart(path);
    const uint32_t magic = *BeU32At(bytes, 0);
    const uint16_t fileId = uint16_t(magic >> 16);

    // The order matters: a raw charset is known by its length alone, so that test comes last.
    // Placed earlier, it would draw a contents file of 2048 bytes as a charset.
    if (IsAmigaTypefaceFile(bytes)) {
        doc.variant = kAmigaTypefaceFile;
        doc.infoRows.push_back({u"Typeface file", displayName});
        if (!ReadAmigaTypeface(bytes, *data, doc)) return false;
    } else if (magic == kHunkHeader) {
        // A loadable file is never taken for a raw charset, whatever its size.
        DiskFontInfo info;
        if (!ParseDiskFont(bytes, displayName, *data, &info)) return false;
        doc.variant = kAmigaSizeFile;
        AddSizeFileRows(doc, info, data->sizes.back());
        data->sizes.back().name.clear();
    } else if (fileId == 0x0F00 || fileId == 0x0F02) {
        if (!LoadFontContents(bytes, path, doc, *data)) return false;
        doc.variant = kAmigaContentsFile;
    } else if (fileId == 0x0F03) {
        // This branch succeeds even when no outline is found. The document then has rows but no
        // sets, and DescribeFormatAmiga calls it description only.
        doc.variant = kAmigaOutlineFont;
        LoadOutlineDescriptor(path, doc, *data);
    } else if (magic == kTagFileIdent) {
        doc.variant = kAmigaOutlineFont;
        if (!LoadOutlineTagsFile(bytes, path, doc, *data)) return false;
    } else if (bytes.size() == kRawCharsetSize) {
        doc.variant = kAmigaRawCharset;
        MakeRawCharset(bytes, *data);
    } else {
        return false;
    }
    // Palettes and depths are final by now. Both tables are filled for all 256 byte values, so
    // RenderGlyphAmiga can index them with a pixel byte without a check.
    for (AmigaFontSize& size : data->sizes) {
        for (int v = 0; v < 256; ++v) {
            size.colours[0][size_t(v)] = PixelColour(size, uint8_t(v), false);
            size.colours[1][size_t(v)] = PixelColour(size, uint8_t(v), true);
        }
    }
    // This has to come before the move below, which leaves `data` null.
    MakeSets(doc, *data);
    doc.privateData = std::move(data);
    return true;
}

int32_t DefaultModeAmiga(const RetroDocument&) { return 0; }

int32_t CellHeightAmiga(const RetroDocument& doc, int32_t setIndex, int32_t) {
    const AmigaFontSize* size = SizeAt(doc, setIndex);
    return size ? size->cellHeight : 1;
}

// Writes one whole cell, row after row without padding. An unknown set or a buffer smaller than
// the cell leaves `pixels` untouched, while a bad glyph index or a cell outside the pixel store
// paints the cell grey.
void RenderGlyphAmiga(const RetroDocument& doc, int32_t, int32_t setIndex, int32_t glyphIndex, bool inverse,
                      std::span<uint32_t> pixels) {
    const AmigaFontSize* size = SizeAt(doc, setIndex);
    if (!size) return;
    const size_t cellPixels = size_t(std::max(size->cellWidth, 1)) * size_t(std::max(size->cellHeight, 1));
    if (pixels.size() < cellPixels) return;
    const AmigaData* data = AmigaDataOf(doc);
    const AmigaGlyph* glyph = GlyphAt(size, glyphIndex);
    if (!glyph || glyph->pixelOffset < 0 || !RangeFits(uint64_t(glyph->pixelOffset), cellPixels, data->pixels.size())) {
        std::fill_n(pixels.begin(), cellPixels, kWorkbenchGrey);
        return;
    }
    const uint8_t* cell = data->pixels.data() + glyph->pixelOffset;
    const std::array<uint32_t, 256>& colours = size->colours[inverse ? 1 : 0];
    for (size_t i = 0; i < cellPixels; ++i) pixels[i] = colours[cell[i]];
}

uint32_t BackgroundColorAmiga(const RetroDocument&, int32_t) { return kWorkbenchGrey; }

// Outline sizes look the character up by code, bitmap sizes subtract loChar: with loChar 32, 'A'
// (65) is glyph 33. A character the size lacks maps to the last glyph, the default one, and -1
// means the size is missing or has no glyphs.
int32_t MapSampleCharAmiga(const RetroDocument& doc, int32_t setIndex, char16_t ch, bool& inverseOut) {
    inverseOut = false;
    const AmigaFontSize* size = SizeAt(doc, setIndex);
    if (!size || size->glyphs.empty()) return -1;
    const int32_t defaultGlyph = int32_t(size->glyphs.size()) - 1;
    if (IsCharacterMapped(*size)) {
        const int32_t glyph = size->GlyphOfCode(ch);
        return glyph >= 0 ? glyph : defaultGlyph;
    }
    if (ch >= size->loChar && ch <= size->hiChar) return int32_t(ch) - size->loChar;
    return defaultGlyph;
}

bool SampleLineAppliesAmiga(const RetroDocument& doc, int32_t setIndex, int32_t lineIndex) {
    // Bitmap fonts hold 8-bit codes: the Czech line has no glyphs there.
    const AmigaFontSize* size = SizeAt(doc, setIndex);
    return !(lineIndex == kCzechSampleLine && size && !IsCharacterMapped(*size));
}

// Both space and kern move the pen: space 8 with kern -2 advances 6. A kern that outweighs the
// space gives 0, so the pen does not step backwards.
int32_t GlyphAdvanceAmiga(const RetroDocument& doc, int32_t setIndex, int32_t glyphIndex) {
    const AmigaGlyph* glyph = GlyphAt(SizeAt(doc, setIndex), glyphIndex);
    return glyph ? std::max(glyph->space + glyph->kern, 0) : 0;
}

int32_t GlyphWidthAmiga(const RetroDocument& doc, int32_t setIndex, int32_t glyphIndex) {
    const AmigaGlyph* glyph = GlyphAt(SizeAt(doc, setIndex), glyphIndex);
    return glyph ? glyph->width : 0;
}

int32_t GlyphOffsetAmiga(const RetroDocument& doc, int32_t setIndex, int32_t glyphIndex) {
    const AmigaGlyph* glyph = GlyphAt(SizeAt(doc, setIndex), glyphIndex);
    return glyph ? glyph->kern : 0;
}

WideString DescribeFormatAmiga(const RetroDocument& doc) {
    switch (doc.variant) {
        case kAmigaContentsFile: return FormatWide("Amiga font descriptor (%d sizes)", int(doc.sets.size()));
        case kAmigaRawCharset: return u"Amiga raw 8\u00D78 charset";
        case kAmigaOutlineFont: {
            const AmigaData* data = AmigaDataOf(doc);
            return data && !data->sizes.empty() ? u"Amiga outline font" : u"Amiga outline font (description only)";
        }
        case kAmigaTypefaceFile: return u"Amiga Intellifont typeface";
        default: return u"Amiga bitmap font";
    }
}

// " 'c'" for a printable code, else nothing.
WideString CharacterSuffix(uint32_t c) {
    if (c < 32 || c == 127) return {};
    return u" '" + WideString(1, char16_t(c & 0xFFFF)) + u"'";
}

WideString DescribeGlyphAmiga(const RetroDocument& doc, int32_t setIndex, int32_t glyphIndex) {
    const AmigaFontSize* size = SizeAt(doc, setIndex);
    const AmigaGlyph* glyph = GlyphAt(size, glyphIndex);
    if (!glyph) return {};
    const bool last = size_t(glyphIndex) + 1 == size->glyphs.size();
    const bool severalSets = doc.sets.size() > 1;
    WideString text;
    if (IsCharacterMapped(*size)) {
        if (last) return u"default glyph (blank)";
        const uint32_t c = size_t(glyphIndex) < size->codes.size() ? size->codes[size_t(glyphIndex)] : 0;
        text = FormatWide("U+%04X", c) + CharacterSuffix(c);
        text += FormatWide("  \u2022  id $%X", unsigned(glyph->id));
        if (glyph->accented) text += u" (+accent)";
        text += FormatWide("  \u2022  advance %d px", glyph->space + glyph->kern);
        if (severalSets) text += FormatWide("  \u2022  %d px", size->ySize);
        return text;
    }
    if (last) {
        text = u"default glyph";
    } else {
        // Glyph 33 of a size with loChar 32 is code 65, shown as char $41 (65) 'A'.
        const uint32_t c = uint32_t(size->loChar + glyphIndex);
        text = FormatWide("char $%02X (%u)", c, c) + CharacterSuffix(c);
    }
    // Space and kern are given apart here, with the space called the advance, while the outline
    // text above gives their sum.
    text += FormatWide("  \u2022  width %d  \u2022  advance %d  \u2022  kern %d", glyph->width, glyph->space,
                       glyph->kern);
    if (severalSets) text += u"  \u2022  " + size->name;
    return text;
}

// A failed allocation, or another standard exception, becomes an ordinary refusal here instead of
// reaching the caller.
bool LoadAmigaSafely(ByteSpan bytes, const WideString& path, RetroDocument& doc) {
    try {
        return LoadAmiga(bytes, path, doc);
    } catch (const std::exception&) {
        return false;  // out of memory while building the sizes
    }
}

bool RedirectAmigaSafely(ByteSpan bytes, const WideString& path, WideString& outPath) {
    try {
        return RedirectAmiga(bytes, path, outPath);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// privateData carries no type of its own, so the format pointer is what makes the cast valid. A
// document of another format gives null.
const AmigaData* AmigaDataOf(const RetroDocument& doc) {
    if (doc.format != &kAmigaFormat) return nullptr;
    return static_cast<const AmigaData*>(doc.privateData.get());
}

// The detection bytes 0, 0, 3, 243 are the longword 0x3F3, the hunk header LoadAmiga tests for.
// sampleLineCount has to match the length of kSampleLines, and load and redirect must point to the
// wrapped versions to keep exceptions inside.
const RetroFormat kAmigaFormat = {
    .name = u"Amiga",
    .detectPiece = "([0]=0 & [1]=0 & [2]=3 & [3]=243) | EXT=\"FONT\" | EXT=\"OTAG\" | EXT=\"TYPE\"",
    .extensions = u"FONT;OTAG;*",
    .defaultColumns = 32,
    .charsPerSet = kAmigaCharsPerSet,
    .sampleMinCells = 0,
    .sampleMinChars = 64,
    .modeCount = 1,
    .modeNames = nullptr,
    .stickyMode = -1,
    .sampleLines = kSampleLines,
    .sampleLineCount = 7,
    .load = LoadAmigaSafely,
    .defaultMode = DefaultModeAmiga,
    .cellHeight = CellHeightAmiga,
    .renderGlyph = RenderGlyphAmiga,
    .backgroundColor = BackgroundColorAmiga,
    .mapSampleChar = MapSampleCharAmiga,
    .sampleLineApplies = SampleLineAppliesAmiga,
    .glyphAdvance = GlyphAdvanceAmiga,
    .glyphWidth = GlyphWidthAmiga,
    .glyphOffset = GlyphOffsetAmiga,
    .describeFormat = DescribeFormatAmiga,
    .describeGlyph = DescribeGlyphAmiga,
    .redirect = RedirectAmigaSafely,
};

}  // namespace gw
