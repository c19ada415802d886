/*
 * Reads the facts about one face straight from raw SFNT bytes, without any font API. ReadSfntInfo
 * guards Read against running out of memory; Read finds the face's directory, then has
 * FindSfntTable locate each table and TableBytes narrow it, so later offsets count from the
 * table's start and are checked against its end. Both name readers walk records through
 * ForEachNameRecord and rank them with NameScore. A missing or short table is no error: its
 * numbers and flags stay as the caller passed them, and name strings come out empty. Only a bad
 * header or an unusable face directory makes the read fail.
 */
#include "decode/sfnt_info.h"

#include <algorithm>
#include <charconv>
#include <new>

#include "common/text.h"
#include "decode/container.h"
#include "platform/platform.h"

namespace gw {
namespace {

constexpr uint32_t kTtcf = 0x74746366;  // "ttcf"
constexpr uint32_t kOtto = 0x4F54544F;  // "OTTO"
constexpr uint32_t kMaxCollectionFonts = 1024;

constexpr uint16_t kPlatformUnicode = 0;
constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kLanguageWindowsUsEnglish = 0x0409;
constexpr uint16_t kLanguageMacEnglish = 0;

// Tag, minimum, default, maximum, flags and name ID of one axis. The file's own record size may be
// larger and is used as the stride.
constexpr uint32_t kFvarAxisMinSize = 20;

// A usable table narrowed to its own bytes.
ByteSpan TableBytes(ByteSpan data, const SfntTableRef& table) {
    // An unusable reference gives an empty span, so callers need only test the size. The range is
    // tested again because the public name readers take the reference from their caller.
    if (!table.valid || !RangeFits(table.offset, table.length, data.size())) return {};
    return data.subspan(table.offset, table.length);
}

// Prefers Windows US English, then any Windows language, then Unicode, then
// Macintosh English; other Macintosh languages and other platforms never win.
int NameScore(uint16_t platform, uint16_t language) {
    // A score of 0 means unusable: ReadNameString starts from 0 and needs more, ReadNameStrings
    // skips it.
    switch (platform) {
        case kPlatformWindows:
            return language == kLanguageWindowsUsEnglish ? 4 : 3;
        case kPlatformUnicode:
            return 2;
        case kPlatformMacintosh:
            return language == kLanguageMacEnglish ? 1 : 0;
        default:
            return 0;
    }
}

// %g with six significant digits, independent of the C locale the host may
// have set (a comma as decimal point would turn -0.5 into -0,5).
std::string FormatAxisValue(double v) {
    char buf[32];
    // to_chars writes no terminating zero, so the string ends at result.ptr. Six digits with sign
    // and exponent, as in -1.52588e-05, fit the buffer easily.
    auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, result.ptr);
}

WideString AxesText(ByteSpan fvar) {
    WideString axes;
    uint16_t arrayOffset = BeU16At(fvar, 4).value_or(0);
    uint16_t axisCount = BeU16At(fvar, 8).value_or(0);
    uint16_t recordSize = BeU16At(fvar, 10).value_or(0);
    for (uint32_t i = 0; i < axisCount; ++i) {
        uint64_t record = arrayOffset + uint64_t(i) * recordSize;
        // A record size of 0 would otherwise list the same axis again and again. A cut-off record
        // ends the list but keeps the axes before it, and past this test the reads below always
        // succeed.
        if (recordSize < kFvarAxisMinSize || !RangeFits(record, kFvarAxisMinSize, fvar.size())) break;
        ByteSpan tag = fvar.subspan(size_t(record), 4);
        // Signed 16.16 fixed point: 0x00640000 gives 100 and 0xFFFF8000 gives -0.5. Without the
        // signed cast the latter would become 65535.5.
        double minimum = int32_t(*BeU32At(fvar, record + 4)) / 65536.0;
        double maximum = int32_t(*BeU32At(fvar, record + 12)) / 65536.0;
        if (!axes.empty()) axes += u", ";
        axes += Latin1ToWide(std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
        axes += u' ';
        axes += Utf8ToWide(FormatAxisValue(minimum));
        axes += u'\u2013';
        axes += Utf8ToWide(FormatAxisValue(maximum));
    }
    return axes;
}

bool Read(ByteSpan data, SfntInfo& info, uint32_t faceIndex) {
    std::optional<uint32_t> version = BeU32At(data, 0);
    if (data.size() < 12 || !version) return false;
    if (*version == kTtcf) {
        // The 12-byte collection header and at least one 4-byte face offset.
        if (data.size() < 16) return false;
        info.isCollection = true;
        uint32_t fontCount = *BeU32At(data, 8);
        if (fontCount == 0 || fontCount > kMaxCollectionFonts) return false;
        info.fontCount = int(fontCount);
    }
    std::optional<uint32_t> directory = FaceDirectoryOffset(data, faceIndex);
    if (!directory) return false;
    // Taken from the face's own directory, since a collection starts with its own tag instead. The
    // read is unchecked, so it relies on the returned offset having four readable bytes.
    uint32_t faceVersion = *BeU32At(data, *directory);
    info.isCff = faceVersion == kOtto;

    SfntTableRef name = FindSfntTable(data, *directory, "name");
    const struct {
        uint16_t id;
        WideString SfntInfo::*field;
    } names[] = {
        {0, &SfntInfo::copyright},
        {1, &SfntInfo::family},
        {2, &SfntInfo::subfamily},
        {4, &SfntInfo::fullName},
        {5, &SfntInfo::version},
        {6, &SfntInfo::postScriptName},
        {7, &SfntInfo::trademark},
        {8, &SfntInfo::manufacturer},
        {9, &SfntInfo::designer},
        {10, &SfntInfo::description},
        {13, &SfntInfo::license},
    };
    for (const auto& n : names) info.*n.field = ReadNameString(data, name, n.id);
    info.familiesAnyLanguage = ReadNameStrings(data, name, 1);
    info.subfamiliesAnyLanguage = ReadNameStrings(data, name, 2);
    info.fullNamesAnyLanguage = ReadNameStrings(data, name, 4);

    ByteSpan head = TableBytes(data, FindSfntTable(data, *directory, "head"));
    // Each size test reaches just to the end of the field wanted (18 + 2 here), so a table cut
    // short after it still counts.
    if (head.size() >= 20) info.unitsPerEm = *BeU16At(head, 18);
    ByteSpan maxp = TableBytes(data, FindSfntTable(data, *directory, "maxp"));
    if (maxp.size() >= 6) info.glyphCount = *BeU16At(maxp, 4);
    ByteSpan os2 = TableBytes(data, FindSfntTable(data, *directory, "OS/2"));
    if (os2.size() >= 6) info.weightClass = *BeU16At(os2, 4);

    for (const char* tag : {"COLR", "CBDT", "sbix", "SVG "}) {
        if (FindSfntTable(data, *directory, tag).valid) {
            info.hasColor = true;
            break;
        }
    }

    ByteSpan fvar = TableBytes(data, FindSfntTable(data, *directory, "fvar"));
    // The flag needs only the 16-byte header, so hasVariations can be true while axes is empty.
    if (fvar.size() >= 16) {
        info.hasVariations = true;
        info.axes = AxesText(fvar);
    }
    info.parsed = true;
    return true;
}

}  // namespace

SfntTableRef FindSfntTable(ByteSpan data, uint32_t directoryOffset, const char tag[4]) {
    uint64_t d = directoryOffset;
    if (!RangeFits(d, 12, data.size())) return {};
    uint16_t numTables = *BeU16At(data, d + 4);
    // Packs the tag as the file stores it: "name" becomes 0x6E616D65. The uint8_t casts keep a
    // char above 0x7F from sign-extending over the other bytes.
    uint32_t wanted = (uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) |
                      (uint32_t(uint8_t(tag[2])) << 8) | uint32_t(uint8_t(tag[3]));
    // A linear search, so the directory need not be sorted. The first match decides, even when its
    // range is invalid; a later duplicate is not tried.
    for (uint32_t i = 0; i < numTables; ++i) {
        uint64_t record = d + 12 + 16 * uint64_t(i);
        if (!RangeFits(record, 16, data.size())) break;
        if (*BeU32At(data, record) != wanted) continue;
        SfntTableRef ref;
        // Counted from the start of the data, in a collection too, so the directory offset is not
        // added.
        ref.offset = *BeU32At(data, record + 8);
        ref.length = *BeU32At(data, record + 12);
        ref.valid = RangeFits(ref.offset, ref.length, data.size());
        return ref;
    }
    return {};
}

namespace {

// The text of one name record of platform PLATFORM.
WideString DecodeName(uint16_t platform, ByteSpan bytes) {
    if (platform == kPlatformMacintosh) return MacRomanToWide(bytes);
    WideString text;
    text.reserve(bytes.size() / 2);
    // Big-endian UTF-16 units, surrogates copied as they are. An odd last byte is dropped: 5 bytes
    // give 2 units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(char16_t(*BeU16At(bytes, i)));
    return text;
}

// Calls visit(platform, language, bytes) for every record of NAME_ID whose
// string lies inside the table.
template <typename Visit>
void ForEachNameRecord(ByteSpan data, const SfntTableRef& nameTable, uint16_t nameId, Visit visit) {
    ByteSpan table = TableBytes(data, nameTable);
    if (table.size() < 6) return;
    uint16_t count = *BeU16At(table, 2);
    uint16_t storage = *BeU16At(table, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t record = 6 + 12 * uint64_t(i);
        // A record past the end means all later ones are too, so the walk stops; a string out of
        // range below costs only its own record.
        if (!RangeFits(record, 12, table.size())) break;
        uint16_t platform = *BeU16At(table, record);
        uint16_t language = *BeU16At(table, record + 4);
        uint16_t id = *BeU16At(table, record + 6);
        uint16_t length = *BeU16At(table, record + 8);
        uint16_t offset = *BeU16At(table, record + 10);
        if (id != nameId) continue;
        uint64_t start = uint64_t(storage) + offset;
        if (!RangeFits(start, length, table.size())) continue;
        visit(platform, language, table.subspan(size_t(start), length));
    }
}

}  // namespace

WideString ReadNameString(ByteSpan data, const SfntTableRef& nameTable, uint16_t nameId) {
    int bestScore = 0;
    uint16_t bestPlatform = 0;
    // A view into data, not a copy: only the winning record is decoded, after the walk.
    ByteSpan best;
    ForEachNameRecord(data, nameTable, nameId, [&](uint16_t platform, uint16_t language, ByteSpan bytes) {
        int score = NameScore(platform, language);
        // Strictly greater, so the first of equal records stays: Windows German (3) holds against
        // Windows French (3) but yields to US English (4).
        if (score > bestScore) {
            bestScore = score;
            bestPlatform = platform;
            best = bytes;
        }
    });
    if (bestScore == 0) return {};
    return DecodeName(bestPlatform, best);
}

std::vector<WideString> ReadNameStrings(ByteSpan data, const SfntTableRef& nameTable, uint16_t nameId) {
    std::vector<WideString> names;
    ForEachNameRecord(data, nameTable, nameId, [&](uint16_t platform, uint16_t language, ByteSpan bytes) {
        if (NameScore(platform, language) == 0) return;
        WideString text = DecodeName(platform, bytes);
        // Keeps the table's order and lists a name once when several platforms or languages repeat
        // it.
        if (!text.empty() && std::find(names.begin(), names.end(), text) == names.end())
            names.push_back(std::move(text));
    });
    return names;
}

// Pass a fresh SfntInfo, since old values are not cleared. After a failure some fields may already
// be set, so go by the result.
bool ReadSfntInfo(ByteSpan data, SfntInfo& info, uint32_t faceIndex) {
    try {
        return Read(data, info, faceIndex);
    } catch (const std::bad_alloc&) {
        // Only the name strings allocate; a face whose names cannot be held
        // is reported as unreadable rather than half filled.
        info.parsed = false;
        return false;
    }
}

}  // namespace gw
