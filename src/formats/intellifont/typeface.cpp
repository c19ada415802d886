// The typeface header and its character directory.
#include <algorithm>

#include "formats/intellifont/intellifont_engine.h"

namespace gw {

namespace {

// Recognises an Intellifont typeface and builds the table that leads from character ids to their
// records. ParseTypeface copies the bytes into the engine, finds the directory through two chained
// offsets, passes each usable entry to Put, then calls Finish. Put belongs between Clear and
// Finish, since Finish empties the list that Put reaches through its slots.
constexpr size_t kMinFileLength = 64;
constexpr uint32_t kMinDirectoryPointer = 20;
constexpr size_t kDirectoryEntrySize = 8;
constexpr uint16_t kDirectoryEnd = 0xFFFF;
constexpr uint16_t kMinRecordLength = 12;

struct TypefaceHeader {
    uint32_t directoryStart = 0;  // X - 2: offset of the first directory entry
};

std::optional<TypefaceHeader> ReadHeader(ByteSpan bytes) {
    if (!IsIntellifontFile(bytes)) return std::nullopt;
    auto d = BeU32At(bytes, 12);
    // IsIntellifontFile has already shown that d exists and that d + 12 lies inside the file, so
    // this read fits.
    auto x = BeU32At(bytes, uint64_t(*d) + 4);
    // At least 2 keeps the subtraction below from wrapping. With X = 22 the directory starts at
    // offset 20.
    if (!x || *x < 2 || uint64_t(*x) + 8 > bytes.size()) return std::nullopt;
    return TypefaceHeader{*x - 2};
}

}  // namespace

void CharacterDirectory::Clear() {
    listed_.clear();
    entries_.clear();
    slotOfId_.clear();
    cachedGlyphs_ = 0;
}

void CharacterDirectory::Put(uint16_t id, DirectoryEntry record) {
    if (id == kNoSlot) return;
    if (id >= slotOfId_.size()) slotOfId_.resize(size_t(id) + 1, kNoSlot);
    uint16_t& slot = slotOfId_[id];
    // A repeated id keeps its slot and takes the later record, so an id is listed once.
    if (slot != kNoSlot) {
        listed_[slot].record = record;
        return;
    }
    slot = uint16_t(listed_.size());
    listed_.push_back({id, record});
}

void CharacterDirectory::Finish() {
    // The entries are put in ascending order of id (ordered while they are
    // still small), and only then given their glyphs.
    auto byId = [](const Listed& a, const Listed& b) { return a.id < b.id; };
    if (!std::is_sorted(listed_.begin(), listed_.end(), byId)) {
        std::sort(listed_.begin(), listed_.end(), byId);
        // Sorting moved the entries, so each id's slot must be renumbered to match.
        for (size_t k = 0; k < listed_.size(); ++k) slotOfId_[size_t(listed_[k].id)] = uint16_t(k);
    }
    entries_.reserve(listed_.size());
    for (const Listed& l : listed_) entries_.push_back(Entry{l.id, l.record, false, DecodedGlyph(memory_)});
    listed_.clear();
}

bool IsIntellifontFile(ByteSpan bytes) {
    if (bytes.size() < kMinFileLength) return false;
    if (BeU16At(bytes, 0) != uint16_t(0x0044) || BeU16At(bytes, 2) != uint16_t(0x0001)) return false;
    auto d = BeU32At(bytes, 12);
    return d && *d >= kMinDirectoryPointer && uint64_t(*d) + 12 < bytes.size();
}

bool ParseTypeface(IntellifontEngine& engine, ByteSpan bytes) {
    engine.bytes.assign(bytes.begin(), bytes.end());
    engine.directory.Clear();
    engine.capHeightRef = -1;
    engine.decodedPoints = 0;
    engine.classifyTests = 0;

    const ByteSpan file(engine.bytes);
    auto header = ReadHeader(file);
    if (!header) return false;

    ByteCursor cursor(file, header->directoryStart);
    while (cursor.remaining() >= kDirectoryEntrySize) {
        uint16_t id = 0, length = 0;
        uint32_t offset = 0;
        if (!cursor.ReadU16(id) || id == kDirectoryEnd) break;
        if (!cursor.ReadU32(offset) || !cursor.ReadU16(length)) break;
        // All eight bytes of the entry are consumed by now, so skipping a bad record leaves the
        // cursor on the next entry.
        if (length < kMinRecordLength || !RangeFits(offset, length, file.size())) continue;
        engine.directory.Put(id, DirectoryEntry{offset, length});
    }
    engine.directory.Finish();
    return engine.directory.size() >= kIntellifontMinDirectoryEntries;
}

}  // namespace gw
