/*
 * Turns the files that describe an Amiga font into info rows and loaded sizes. A contents file
 * leads to its size files, read from the opened file's folder and passed to ParseDiskFont. An
 * outline contents file leads to its .otag tag file, which ReadOutlineTags turns into rows and
 * names, and the outline name leads on to a typeface file. RedirectAmiga reads the same tags for a
 * TrueType name and loads nothing. A missing companion file costs the loaders a row or a note, not
 * the load.
 */
#include "formats/amiga/amiga_descriptors.h"

#include <algorithm>
#include <optional>

#include "common/text.h"
#include "formats/amiga/amiga_bitmap_font.h"
#include "formats/amiga/amiga_typeface.h"
#include "platform/platform.h"

namespace gw {
namespace {

constexpr uint32_t kTagFileIdent = 0x80001001;
// An entry takes 260 bytes, and its leading 254 are read as the name. After the 4-byte file
// header, entry 1 starts at 4 + 260 = 264 and its name ends by byte 517.
constexpr size_t kContentsEntrySize = 260;
constexpr size_t kContentsNameBytes = 254;
constexpr uint32_t kMaxContentsEntries = 256;
// Only so many entries are examined, each a file read; a real font rarely
// lists more than a dozen sizes.
constexpr uint32_t kExaminedEntries = 24;

constexpr char16_t kNoteRow[] = u"Note";
constexpr char16_t kOutlineMissingNote[] =
    u"Outline (Bullet) font - the outline file was not found in _bullet_outlines, only the description is shown.";
constexpr char16_t kTagFileMissingNote[] = u"Outline font descriptor; the matching .otag file was not found.";

bool Contains(const WideString& s, std::u16string_view part) { return s.find(part) != WideString::npos; }

WideString Join(const std::vector<WideString>& parts) {
    WideString out;
    for (const WideString& p : parts) {
        if (!out.empty()) out += u", ";
        out += p;
    }
    return out;
}

// A NUL-terminated text at `offset`, running at most to the end of the file.
WideString TextAt(ByteSpan bytes, uint64_t offset) {
    // Each byte becomes one UTF-16 unit of the same value, which is Latin-1. An offset past the
    // end gives an empty text, and AddRow then adds no row.
    WideString text;
    for (uint64_t i = offset;; ++i) {
        std::optional<uint8_t> b = U8At(bytes, i);
        if (!b || *b == 0) break;
        text.push_back(char16_t(*b));
    }
    return text;
}

void AddRow(std::vector<InfoRow>& rows, const char16_t* label, WideString value) {
    if (!value.empty()) rows.push_back({label, std::move(value)});
}

WideString SlantText(uint32_t slant) {
    switch (slant) {
        case 0: return u"upright";
        case 1: return u"italic";
        case 2: return u"backslanted";
        default: return FormatWide("%u", slant);
    }
}

// Reads a big-endian 16-bit count and that many 16-bit sizes after it: the bytes 00 02 00 0C 00 18
// give "12, 24". A list cut off by the end of the file keeps the sizes read so far.
WideString SizesText(ByteSpan bytes, uint64_t offset) {
    std::optional<uint16_t> count = BeU16At(bytes, offset);
    if (!count) return {};
    std::vector<WideString> sizes;
    for (uint32_t k = 0; k < *count; ++k) {
        std::optional<uint16_t> size = BeU16At(bytes, offset + 2 + 2ull * k);
        if (!size) break;
        sizes.push_back(FormatWide("%u", unsigned(*size)));
    }
    return Join(sizes);
}

// Path of a companion file in `folder`, with the platform's separator.
WideString InFolder(const WideString& folder, std::u16string_view subfolder, const WideString& name) {
    WideString path = folder;
    if (!subfolder.empty()) {
        path += subfolder;
        path += PathSeparator();
    }
    return path + name;
}

}  // namespace

bool ReadCompanionFile(const WideString& path, FontBytes& out) {
    // Most names are spelt as on disk, and Windows ignores letter case
    // anyway: the search through the folder is for the rest, as it costs
    // more than the read.
    WideString message;
    // The file is read into a local buffer and moved to `out` at the end, so a failure leaves the
    // caller's buffer as it was.
    FontBytes bytes;
    if (!ReadWholeFile(path, kCompanionReadLimit, bytes, message)) {
        const WideString resolved = ResolvePathCaseInsensitive(path);
        // When the search gives back the same path, a second read would only repeat the first
        // failure.
        if (resolved.empty() || resolved == path) return false;
        if (!ReadWholeFile(resolved, kCompanionReadLimit, bytes, message)) return false;
    }
    if (bytes.empty()) return false;
    out = std::move(bytes);
    return true;
}

WideString CompanionFolder(const WideString& path) {
    const size_t cut = path.find_last_of(u"\\/");
    return cut == WideString::npos ? WideString() : path.substr(0, cut + 1);
}

WideString OutlineTagPath(const WideString& path) {
    const size_t dot = path.find_last_of(u'.');
    return (dot == WideString::npos ? path : path.substr(0, dot)) + u".otag";
}

namespace {

// A size file read but not yet parsed, with the height it gives itself.
struct SizeFileCandidate {
    int32_t height = 0;
    WideString shownName;
    FontBytes bytes;
};

// The size a full load sorts first: the lowest of the sizes that parse, the
// earliest listed among equals. Trying the files by their own heights finds
// it while building the cells of that one size only.
void ParseFirstSize(std::vector<SizeFileCandidate>& candidates, AmigaData& data) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SizeFileCandidate& a, const SizeFileCandidate& b) { return a.height < b.height; });
    // A file can state a height and still fail to parse, so the loop goes on until one size has
    // been appended.
    for (const SizeFileCandidate& candidate : candidates)
        if (ParseDiskFont(candidate.bytes, candidate.shownName, data, nullptr)) return;
}

}  // namespace

bool LoadFontContents(ByteSpan bytes, const WideString& path, RetroDocument& doc, AmigaData& data) {
    std::optional<uint16_t> count = BeU16At(bytes, 2);
    if (!count || *count < 1 || *count > kMaxContentsEntries) return false;
    // Once this holds, the subspan calls in the loop stay inside the file: 3 entries need 4 + 3 *
    // 260 = 784 bytes.
    if (!RangeFits(4, uint64_t(*count) * kContentsEntrySize, bytes.size())) return false;

    const WideString folder = CompanionFolder(path);
    const size_t firstNewSize = data.sizes.size();
    std::vector<WideString> missing;
    std::vector<SizeFileCandidate> candidates;
    for (uint32_t i = 0; i < *count && i < kExaminedEntries; ++i) {
        ByteSpan entry = bytes.subspan(4 + kContentsEntrySize * i, kContentsNameBytes);
        WideString fileName;  // with the platform's separators
        WideString shownName;  // with "/", as AmigaOS writes it
        // A name ends at its first zero byte, or after 254 bytes when it has none. Both slashes
        // count as separators, so the file is opened with the platform's one while the shown name
        // has "/".
        for (uint8_t b : entry) {
            if (b == 0) break;
            const bool separator = b == '/' || b == '\\';
            fileName.push_back(separator ? PathSeparator() : char16_t(b));
            shownName.push_back(separator ? u'/' : char16_t(b));
        }
        // Absolute names (with a volume) and names that climb out of the
        // font's folder are not followed.
        if (fileName.empty() || Contains(fileName, u":") || Contains(fileName, u"..")) continue;
        FontBytes sizeFile;
        if (!ReadCompanionFile(folder + fileName, sizeFile)) {
            missing.push_back(shownName);
        } else if (doc.scope == LoadScope::kThumbnail) {
            // A thumbnail load appends one size at most, so the file is kept with its height and
            // its cells are not built yet. A file without a height is dropped and not listed as
            // missing.
            if (std::optional<int32_t> height = DiskFontHeight(sizeFile))
                candidates.push_back({*height, std::move(shownName), std::move(sizeFile)});
        } else if (!ParseDiskFont(sizeFile, shownName, data, nullptr)) {
            missing.push_back(shownName);
        }
    }
    // Outside a thumbnail load there are no candidates and this does nothing.
    ParseFirstSize(candidates, data);
    std::stable_sort(data.sizes.begin() + std::ptrdiff_t(firstNewSize), data.sizes.end(),
                     [](const AmigaFontSize& a, const AmigaFontSize& b) { return a.ySize < b.ySize; });

    doc.infoRows.push_back({u"Descriptor", FileNamePart(path)});
    std::vector<WideString> heights;
    for (size_t s = firstNewSize; s < data.sizes.size(); ++s) heights.push_back(FormatWide("%d", data.sizes[s].ySize));
    doc.infoRows.push_back({u"Sizes (px)", heights.empty() ? WideString(u"none found") : Join(heights)});
    if (!missing.empty()) doc.infoRows.push_back({u"Missing size files", Join(missing)});
    return true;
}

void LoadOutlineDescriptor(const WideString& path, RetroDocument& doc, AmigaData& data) {
    doc.infoRows.push_back({u"Descriptor", FileNamePart(path)});
    FontBytes tags;
    WideString outlineName;
    if (ReadCompanionFile(OutlineTagPath(path), tags) && ReadOutlineTags(tags, doc.infoRows, &outlineName, nullptr)) {
        if (!FindBulletOutline(CompanionFolder(path), outlineName, data, doc))
            doc.infoRows.push_back({kNoteRow, kOutlineMissingNote});
        return;
    }
    doc.infoRows.push_back({kNoteRow, kTagFileMissingNote});
}

bool LoadOutlineTagsFile(ByteSpan bytes, const WideString& path, RetroDocument& doc, AmigaData& data) {
    // Rows gather in a local list first, so a file that is no tag file leaves `doc` without a File
    // row.
    std::vector<InfoRow> rows{{u"File", FileNamePart(path)}};
    WideString outlineName;
    if (!ReadOutlineTags(bytes, rows, &outlineName, nullptr)) return false;
    doc.infoRows.insert(doc.infoRows.end(), rows.begin(), rows.end());
    if (!FindBulletOutline(CompanionFolder(path), outlineName, data, doc))
        doc.infoRows.push_back({kNoteRow, kOutlineMissingNote});
    return true;
}

bool ReadOutlineTags(ByteSpan bytes, std::vector<InfoRow>& rows, WideString* outlineName, WideString* trueTypeName) {
    // This test comes before any output, so on false the rows and both names are untouched.
    if (bytes.size() < 16 || BeU32At(bytes, 0) != kTagFileIdent) return false;
    WideString outline, trueType;
    // The file is a run of 8-byte items, a tag and a value, both big-endian. The walk starts at 0,
    // so the identifying item passes through the switch too and falls to the default. It ends at a
    // zero tag or when fewer than 8 bytes remain.
    for (uint64_t pos = 0; RangeFits(pos, 8, bytes.size()); pos += 8) {
        const uint32_t tag = *BeU32At(bytes, pos);
        const uint32_t value = *BeU32At(bytes, pos + 4);
        if (tag == 0) break;
        // Only the low 16 bits name the item; files disagree on the rest.
        switch (tag & 0xFFFF) {
            case 0x1015: AddRow(rows, u"Stem weight", FormatWide("%u", value)); break;
            case 0x1016: AddRow(rows, u"Slant", SlantText(value)); break;
            case 0x2013: AddRow(rows, u"Fixed width", value ? u"yes" : u"no"); break;
            // For text and list items the value is an offset from the start of the file, not the
            // data itself.
            case 0x9002: AddRow(rows, u"Engine", TextAt(bytes, value)); break;
            case 0x9003: AddRow(rows, u"Family", TextAt(bytes, value)); break;
            case 0x9020: AddRow(rows, u"Sizes (pt)", SizesText(bytes, value)); break;
            // Either tag can carry this name. Each adds its row, but the later one in the file
            // decides the name handed out.
            case 0x9101:
            case 0xA024:
                trueType = TextAt(bytes, value);
                AddRow(rows, u"TrueType file", trueType);
                break;
            case 0x9102:
                outline = TextAt(bytes, value);
                AddRow(rows, u"Outline file", outline);
                break;
            case 0xA005: AddRow(rows, u"Bold name", TextAt(bytes, value)); break;
            case 0xA006: AddRow(rows, u"Italic name", TextAt(bytes, value)); break;
            case 0xA007: AddRow(rows, u"Bold italic name", TextAt(bytes, value)); break;
            default: break;
        }
    }
    if (outlineName) *outlineName = std::move(outline);
    if (trueTypeName) *trueTypeName = std::move(trueType);
    return true;
}

bool FindBulletOutline(const WideString& folder, const WideString& name, AmigaData& data, RetroDocument& doc) {
    // The name comes from the tag file, so a bare file name is required: a separator or a volume
    // colon could lead out of the _bullet_outlines folder.
    if (name.empty() || name.find_first_of(u"\\/:") != WideString::npos) return false;
    FontBytes outline;
    if (!ReadCompanionFile(InFolder(folder, u"_bullet_outlines", name), outline)) return false;
    if (!IsAmigaTypefaceFile(outline)) return false;
    return ReadAmigaTypeface(outline, data, doc);
}

bool RedirectAmiga(ByteSpan bytes, const WideString& path, WideString& outPath) {
    if (bytes.size() < 4) return false;
    // Declared out here because `tags` may view these bytes until the function ends.
    FontBytes tagFile;
    ByteSpan tags = bytes;
    // An outline contents file is replaced by its tag file. Other bytes are tried as tags
    // directly, and ReadOutlineTags refuses them unless they start with the tag-file item.
    if (BeU16At(bytes, 0) == 0x0F03) {
        if (!ReadCompanionFile(OutlineTagPath(path), tagFile)) return false;
        tags = tagFile;
    }
    std::vector<InfoRow> scratch;
    WideString trueTypeName;
    if (!ReadOutlineTags(tags, scratch, nullptr, &trueTypeName) || trueTypeName.empty()) return false;
    // The tag file names the file by its AmigaOS path ("FONTS:truetype/x.ttf").
    const size_t cut = trueTypeName.find_last_of(u"/:\\");
    // The example above is looked up as "x.ttf". A name that ends in a separator leaves nothing
    // and gives no redirect.
    const WideString fileName = cut == WideString::npos ? trueTypeName : trueTypeName.substr(cut + 1);
    if (fileName.empty()) return false;
    const WideString found = ResolvePathCaseInsensitive(InFolder(CompanionFolder(path), u"_truetype", fileName));
    if (found.empty()) return false;
    outPath = found;
    return true;
}

}  // namespace gw
