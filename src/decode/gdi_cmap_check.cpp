// Whether the system's font engine keeps a character map for each face.
//
// Wine's loader (FreeType underneath) selects a character map when it opens
// a face: a Unicode, Apple Roman or Microsoft Symbol subtable, or failing
// those the first one FreeType kept. When FreeType kept none (no `cmap`, or
// only subtables it rejects as broken), or the first it kept is a format 14
// (variation sequences), which cannot be selected, the face goes on with no
// map at all, and Wine 10's glyph-index lookup, text extents, Unicode ranges
// and kerning read through that null map inside its font lock: the process
// faults there and every later font call waits for ever. A face with no way
// from characters to glyphs is not one Windows can show either.
//
// The test is FreeType's own at its default level, per subtable format, so
// that a font with one usable subtable among broken or unknown ones still
// loads. Formats 2 and 8 (rare mixed-width encodings) and 14 are never
// counted as usable: a font that has nothing else is refused, which errs on
// the safe side. Glyph names in `post`, from which FreeType may make a Unicode map of
// its own, are not counted either: whether they make one depends on the names.
#include "decode/gdi_input_check.h"
#include "decode/sfnt_face_walk.h"

namespace gw {
namespace {

constexpr uint32_t kCmapTag = 0x636D6170;        // "cmap"
constexpr uint64_t kEncodingRecordSize = 8;

constexpr uint16_t kPlatformUnicode = 0, kPlatformMacintosh = 1, kPlatformIso = 2, kPlatformWindows = 3;
constexpr uint16_t kMacRoman = 0, kWindowsSymbol = 0, kWindowsUnicodeBmp = 1, kWindowsUnicodeFull = 10;

// The encodings Wine asks for by name; any other subtable is used only as
// the first one FreeType kept.
bool EncodingWineSelects(uint16_t platform, uint16_t encoding) {
    switch (platform) {
    case kPlatformUnicode:
    case kPlatformIso: return true;
    case kPlatformMacintosh: return encoding == kMacRoman;
    case kPlatformWindows:
        return encoding == kWindowsSymbol || encoding == kWindowsUnicodeBmp || encoding == kWindowsUnicodeFull;
    default: return false;
    }
}

// SUB runs from the subtable to the end of the `cmap` table, the bound
// FreeType validates against.
bool Format0Accepted(ByteSpan sub) {
    const std::optional<uint16_t> length = BeU16At(sub, 2);
    return length && *length >= 262 && *length <= sub.size();
}

// FreeType takes a format 4 subtable's length as reaching the end of the
// table whatever its field says.
bool Format4Accepted(ByteSpan sub) {
    if (sub.size() < 16) return false;
    const uint64_t segments = *BeU16At(sub, 6) / 2;
    if (sub.size() < 16 + segments * 8) return false;
    const uint64_t ends = 14, starts = 16 + 2 * segments, offsets = 16 + 6 * segments;
    const uint64_t glyphs = offsets + 2 * segments;
    for (uint64_t n = 0; n < segments; ++n) {
        const uint16_t end = *BeU16At(sub, ends + 2 * n), start = *BeU16At(sub, starts + 2 * n);
        const uint16_t rangeOffset = *BeU16At(sub, offsets + 2 * n);
        if (start > end) return false;
        const bool closing = n == segments - 1 && start == 0xFFFF && end == 0xFFFF;
        if (rangeOffset == 0xFFFF) {
            if (!closing) return false;
        } else if (rangeOffset != 0 && !closing) {
            const uint64_t at = offsets + 2 * n + rangeOffset;
            if (at < glyphs || !RangeFits(at, 2 * (uint64_t(end) - start + 1), sub.size())) return false;
        }
    }
    return true;
}

bool Format6Accepted(ByteSpan sub) {
    if (sub.size() < 10) return false;
    const uint64_t length = *BeU16At(sub, 2), count = *BeU16At(sub, 8);
    return length <= sub.size() && length >= 10 + 2 * count;
}

bool Format10Accepted(ByteSpan sub) {
    if (sub.size() < 20) return false;
    const uint64_t length = *BeU32At(sub, 4), count = *BeU32At(sub, 16);
    return length <= sub.size() && length >= 20 && (length - 20) / 2 >= count;
}

// Formats 12 and 13: groups in increasing order that do not overlap.
bool GroupsAccepted(ByteSpan sub) {
    if (sub.size() < 16) return false;
    const uint64_t length = *BeU32At(sub, 4), groups = *BeU32At(sub, 12);
    if (length > sub.size() || length < 16 || (length - 16) / 12 < groups) return false;
    uint32_t last = 0;
    for (uint64_t n = 0; n < groups; ++n) {
        const uint32_t start = *BeU32At(sub, 16 + 12 * n), end = *BeU32At(sub, 20 + 12 * n);
        if (start > end || (n > 0 && start <= last)) return false;
        last = end;
    }
    return true;
}

bool SubtableAccepted(uint16_t format, ByteSpan sub) {
    switch (format) {
    case 0: return Format0Accepted(sub);
    case 4: return Format4Accepted(sub);
    case 6: return Format6Accepted(sub);
    case 10: return Format10Accepted(sub);
    case 12:
    case 13: return GroupsAccepted(sub);
    default: return false;
    }
}

bool CmapGivesCharacterMap(ByteSpan cmap) {
    if (cmap.size() < 4) return false;
    const uint16_t count = *BeU16At(cmap, 2);
    bool variationsFirst = false;
    for (uint64_t i = 0; i < count && RangeFits(4 + kEncodingRecordSize * i, kEncodingRecordSize, cmap.size()); ++i) {
        const uint64_t record = 4 + kEncodingRecordSize * i;
        const uint16_t platform = *BeU16At(cmap, record), encoding = *BeU16At(cmap, record + 2);
        const uint32_t offset = *BeU32At(cmap, record + 4);
        if (offset == 0 || offset > cmap.size() - 2) continue;
        const uint16_t format = *BeU16At(cmap, offset);
        // A format 14 that FreeType keeps ahead of every other subtable is
        // the one Wine falls back to, and it cannot be selected.
        if (format == 14) {
            variationsFirst = true;
            continue;
        }
        if (!SubtableAccepted(format, cmap.subspan(offset))) continue;
        if (EncodingWineSelects(platform, encoding) || !variationsFirst) return true;
    }
    return false;
}

bool FaceGivesCharacterMap(ByteSpan data, uint64_t directory) {
    const std::optional<uint16_t> tableCount = BeU16At(data, directory + 4);
    if (!tableCount) return false;
    for (uint64_t i = 0; i < *tableCount; ++i) {
        const std::optional<SfntTableRecord> table = TableRecordAt(data, directory, i);
        if (!table || !RangeFits(table->offset, table->length, data.size())) return false;
        // The first `cmap` record with a length is the table a loader reads.
        if (table->tag == kCmapTag && table->length != 0)
            return CmapGivesCharacterMap(data.subspan(table->offset, table->length));
    }
    return false;
}

}  // namespace

bool SfntFacesHaveCharacterMap(ByteSpan data) { return EveryFacePasses(data, FaceGivesCharacterMap); }

}  // namespace gw
