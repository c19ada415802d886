/*
 * Tests font data by arithmetic on its own offsets and counts, and patches a copy where a loader
 * would drop a sound face. The SFNT check goes from the collection header, if there is one, to
 * each table directory, then to each table's range and the records inside `name` tables. The
 * patching path runs that same check first, because its helpers dereference their reads without
 * testing them. Patches overwrite bytes in place and never change the length, so no table moves.
 * The pixel height check stands apart and relies on the .FON reader instead.
 */
#include "decode/gdi_input_check.h"

#include "decode/fon_info.h"

namespace gw {
namespace {

constexpr uint32_t kCollectionTag = 0x74746366;  // "ttcf"
constexpr uint64_t kOffsetTableSize = 12;
constexpr uint64_t kTableRecordSize = 16;
constexpr uint32_t kNameTag = 0x6E616D65;  // "name"
constexpr uint64_t kNameHeaderSize = 6;
constexpr uint64_t kNameRecordSize = 12;
constexpr uint64_t kFntPixHeightOffset = 88;
constexpr int kMaxPixHeight = 0x7FFF;

// Wine reads the name records and strings a count and offsets give without
// holding them to the table; past the end of the data that faults inside
// its font lock.
bool NameRecordsInBounds(ByteSpan data, uint64_t offset, uint64_t length) {
    const ByteSpan table = data.subspan(offset, length);
    if (table.size() < kNameHeaderSize) return false;
    const uint16_t count = *BeU16At(table, 2);
    const uint16_t storage = *BeU16At(table, 4);
    // Three records need 6 + 36 = 42 bytes. Storage may equal the table size, which still suits
    // records whose strings are empty.
    if (!RangeFits(kNameHeaderSize, kNameRecordSize * count, table.size()) || storage > table.size()) return false;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t record = kNameHeaderSize + kNameRecordSize * i;
        // The sum is made in 64 bits, so two 16-bit values near 65,535 cannot wrap to a small
        // offset.
        if (!RangeFits(uint64_t(storage) + *BeU16At(table, record + 10), *BeU16At(table, record + 8), table.size()))
            return false;
    }
    return true;
}

bool DirectoryInBounds(ByteSpan data, uint64_t directory) {
    // The 12-byte header has to fit before the table count at byte 4 can be read without a test.
    if (!RangeFits(directory, kOffsetTableSize, data.size())) return false;
    const uint16_t tableCount = *BeU16At(data, directory + 4);
    const uint64_t records = directory + kOffsetTableSize;
    if (!RangeFits(records, kTableRecordSize * tableCount, data.size())) return false;
    for (uint64_t i = 0; i < tableCount; ++i) {
        const uint64_t record = records + kTableRecordSize * i;
        const uint32_t offset = *BeU32At(data, record + 8), length = *BeU32At(data, record + 12);
        // Table offsets count from the start of the data, not from the directory, in a collection
        // too. This test must come before the name check, which takes a subspan of that range.
        if (!RangeFits(offset, length, data.size())) return false;
        if (*BeU32At(data, record) == kNameTag && !NameRecordsInBounds(data, offset, length)) return false;
    }
    return true;
}

constexpr uint32_t kOs2Tag = 0x4F532F32;       // "OS/2"
constexpr uint32_t kEbscTag = 0x45425343;      // "EBSC"
constexpr uint32_t kUnreadTag = 0x65627363;    // "ebsc": no loader asks for it
constexpr uint32_t kWineVendor = 0x57696E65;   // "Wine"
constexpr uint64_t kOs2VendorOffset = 58;
constexpr uint16_t kFamilyNameId = 1;
constexpr uint16_t kTypographicFamilyNameId = 16;

void PutBeU32(FontBytes& data, uint64_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) data[size_t(offset) + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// Replaces the leading dot of the family name records of the name table at
// OFFSET; true when one was replaced.
bool ReplaceFamilyDots(FontBytes& data, uint64_t offset, uint64_t length) {
    // The view shares storage with the data being written, so nothing here may resize the vector.
    const ByteSpan table = ByteSpan(data).subspan(offset, length);
    const uint16_t count = *BeU16At(table, 2);
    const uint16_t storage = *BeU16At(table, 4);
    bool changed = false;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t record = kNameHeaderSize + kNameRecordSize * i;
        const uint16_t platform = *BeU16At(table, record), nameId = *BeU16At(table, record + 6);
        const uint16_t size = *BeU16At(table, record + 8);
        // An empty string may start right at the end of the data, where there is no first byte to
        // look at.
        if ((nameId != kFamilyNameId && nameId != kTypographicFamilyNameId) || size == 0) continue;
        const uint64_t at = offset + storage + *BeU16At(table, record + 10);
        if (platform == 1) {  // Macintosh: one byte a character
            if (data[size_t(at)] == '.') data[size_t(at)] = uint8_t(kFamilyDotStandIn), changed = true;
        } else if (size >= 2 && data[size_t(at)] == 0 && data[size_t(at) + 1] == '.') {  // UTF-16BE
            // A UTF-16BE dot is the bytes 00 2E, so replacing the low byte is enough.
            data[size_t(at) + 1] = uint8_t(kFamilyDotStandIn);
            changed = true;
        }
    }
    return changed;
}

bool AdjustForWine(FontBytes& data, uint64_t directory) {
    const ByteSpan view(data);
    const uint16_t tableCount = *BeU16At(view, directory + 4);
    std::optional<uint64_t> ebscRecord;
    bool wineVendor = false, changed = false;
    for (uint64_t i = 0; i < tableCount; ++i) {
        const uint64_t record = directory + kOffsetTableSize + kTableRecordSize * i;
        const uint32_t tag = *BeU32At(view, record), offset = *BeU32At(view, record + 8);
        const uint32_t length = *BeU32At(view, record + 12);
        if (tag == kEbscTag) ebscRecord = record;
        // The vendor field takes bytes 58 to 61, so a table shorter than 62 bytes is not asked for
        // it.
        if (tag == kOs2Tag && length >= kOs2VendorOffset + 4)
            wineVendor = *BeU32At(view, offset + kOs2VendorOffset) == kWineVendor;
        if (tag == kNameTag) changed |= ReplaceFamilyDots(data, offset, length);
    }
    // Decided after the loop because the two records can come in either order. Only the tag is
    // rewritten; the record keeps its offset and length.
    if (wineVendor && ebscRecord) {
        PutBeU32(data, *ebscRecord, kUnreadTag);
        changed = true;
    }
    return changed;
}

}  // namespace

std::optional<FontBytes> CopyWineLoads(ByteSpan data) {
    if (!SfntTablesInBounds(data)) return std::nullopt;
    FontBytes copy(data.begin(), data.end());
    bool changed = false;
    if (*BeU32At(data, 0) != kCollectionTag) {
        changed = AdjustForWine(copy, 0);
    } else {
        // Count and offsets come from the untouched input. Members that share a table are
        // harmless: the second pass finds the dot or tag already replaced and reports no change of
        // its own.
        for (uint64_t i = 0; i < *BeU32At(data, 8); ++i) changed |= AdjustForWine(copy, *BeU32At(data, 12 + 4 * i));
    }
    // Refused data gives the same empty result, so a caller cannot tell the two cases apart from
    // this.
    if (!changed) return std::nullopt;
    return copy;
}

bool SfntTablesInBounds(ByteSpan data) {
    std::optional<uint32_t> tag = BeU32At(data, 0);
    if (!tag) return false;
    if (*tag != kCollectionTag) return DirectoryInBounds(data, 0);
    std::optional<uint32_t> fontCount = BeU32At(data, 8);
    // Widened before multiplying: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
    // pass. A collection with no members is refused.
    if (!fontCount || *fontCount == 0 || !RangeFits(12, 4 * uint64_t(*fontCount), data.size())) return false;
    for (uint64_t i = 0; i < *fontCount; ++i)
        if (!DirectoryInBounds(data, *BeU32At(data, 12 + 4 * i))) return false;
    return true;
}

bool FontResourceHeightsPlausible(ByteSpan data) {
    FonInfo info;
    // True only when at least one font resource was read, so a .FON without a usable one falls
    // through to the bare FNT test.
    if (ReadFontResources(data, info)) {
        for (const FntResource& resource : info.resources)
            if (resource.pixHeight > kMaxPixHeight) return false;
        return true;
    }
    // Anything else is looked at only when it starts as a bare FNT does; the
    // loader refuses other data before it reads a height.
    std::optional<uint16_t> version = LeU16At(data, 0);
    if (!version || (*version != 0x100 && *version != 0x200 && *version != 0x300)) return true;
    std::optional<uint16_t> height = LeU16At(data, kFntPixHeightOffset);
    // Data too short to hold bytes 88 and 89 passes, as it has no height to judge. 32,767 is the
    // largest height accepted.
    return !height || *height <= kMaxPixHeight;
}

}  // namespace gw
