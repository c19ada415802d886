/*
 * Unpacks the hunks of an AmigaOS loadable file into byte vectors and follows the pointers stored
 * in them. ReadHunkFile walks the header and then the blocks; contents and relocations go to the
 * current hunk until an end block moves on to the next. ResolveHunkPointer works on the image this
 * returns. The stored longwords are left unrelocated there, so a pointer is a pair of target hunk
 * and offset.
 */
#include "formats/amiga/amiga_hunk.h"

namespace gw {
namespace {

constexpr uint32_t kHunkHeader = 0x3F3;
constexpr uint32_t kHunkCode = 0x3E9;
constexpr uint32_t kHunkData = 0x3EA;
constexpr uint32_t kHunkBss = 0x3EB;
constexpr uint32_t kHunkReloc32 = 0x3EC;
constexpr uint32_t kHunkReloc16 = 0x3ED;
constexpr uint32_t kHunkReloc8 = 0x3EE;
constexpr uint32_t kHunkExt = 0x3EF;
constexpr uint32_t kHunkSymbol = 0x3F0;
constexpr uint32_t kHunkDebug = 0x3F1;
constexpr uint32_t kHunkEnd = 0x3F2;

// The top two bits of a block id and of a hunk length select memory types.
constexpr uint32_t kMemoryFlagMask = 0x3FFFFFFF;
constexpr uint32_t kMaxHunkSpan = 64;  // at most 65 hunks

// Skips or views n longwords; the count is checked against what remains
// before it is turned into a byte count, so no width of size_t can wrap it.
bool SkipLongs(ByteCursor& cur, uint64_t longs) {
    if (longs > cur.remaining() / 4) return false;
    return cur.Skip(size_t(longs * 4));
}
bool ReadLongs(ByteCursor& cur, uint64_t longs, ByteSpan& out) {
    if (longs > cur.remaining() / 4) return false;
    return cur.ReadBytes(size_t(longs * 4), out);
}

// Each group is a count, a target hunk and that many offsets, and a zero count ends the block. The
// longwords 2, 1, 16, 20, 0 map the offsets 16 and 20 to hunk 1.
bool ReadRelocations(ByteCursor& cur, std::map<uint32_t, uint32_t>& relocs) {
    for (;;) {
        uint32_t count = 0, target = 0;
        if (!cur.ReadU32(count)) return false;
        if (count == 0) return true;
        if (!cur.ReadU32(target)) return false;
        if (count > cur.remaining() / 4) return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t offset = 0;
            cur.ReadU32(offset);
            relocs[offset] = target;  // a repeated offset keeps the later target
        }
    }
}

bool SkipSymbols(ByteCursor& cur) {
    for (;;) {
        uint32_t word = 0;
        if (!cur.ReadU32(word)) return false;
        // The low 24 bits are the name's length in longwords. The value after it takes one more,
        // so a length of 2 skips 12 bytes.
        const uint32_t nameLongs = word & 0x00FFFFFF;
        if (nameLongs == 0) return true;
        if (!SkipLongs(cur, uint64_t(nameLongs) + 1)) return false;  // name and value
    }
}

}  // namespace

std::optional<HunkImage> ReadHunkFile(ByteSpan bytes) {
    if (bytes.size() < 32 || BeU32At(bytes, 0) != kHunkHeader) return std::nullopt;

    // Resident library names: n longwords each, ended by a zero longword.
    uint64_t pos = 4;
    for (;;) {
        std::optional<uint32_t> n = BeU32At(bytes, pos);
        if (!n) return std::nullopt;
        if (*n == 0) break;
        pos += 4 * (uint64_t(*n) + 1);
        if (!RangeFits(pos, 4, bytes.size())) return std::nullopt;
    }
    if (!RangeFits(pos, 16, bytes.size())) return std::nullopt;
    // `pos` is at the zero longword that ended the names. With no names it is 4, so the first and
    // last hunk numbers are at 12 and 16, the table of hunk lengths starts at 20, and the blocks
    // of a single hunk start at 24.
    const uint32_t firstHunk = *BeU32At(bytes, pos + 8);
    const uint32_t lastHunk = *BeU32At(bytes, pos + 12);
    if (lastHunk < firstHunk || lastHunk - firstHunk > kMaxHunkSpan) return std::nullopt;
    const uint32_t hunkCount = lastHunk - firstHunk + 1;

    HunkImage image;
    // Both lists get their full length now, so a hunk without contents keeps its place as an empty
    // entry.
    image.hunks.resize(hunkCount);
    image.relocations.resize(hunkCount);
    ByteCursor cur(bytes);
    const uint64_t blocksStart = pos + 16 + 4 * uint64_t(hunkCount);
    if (blocksStart > bytes.size() || !cur.Seek(size_t(blocksStart))) return std::nullopt;

    uint32_t current = 0;
    uint32_t endsSeen = 0;
    for (;;) {
        uint32_t id = 0;
        if (!cur.ReadU32(id)) return std::nullopt;
        switch (id & kMemoryFlagMask) {
            case kHunkCode:
            case kHunkData: {
                uint32_t longs = 0;
                ByteSpan contents;
                if (!cur.ReadU32(longs) || !ReadLongs(cur, longs & kMemoryFlagMask, contents))
                    return std::nullopt;
                image.hunks[current].assign(contents.begin(), contents.end());
                break;
            }
            case kHunkBss:
                // A bss hunk has a length but no bytes in the file. Its vector stays empty, so no
                // pointer into it resolves.
                if (!cur.Skip(4)) return std::nullopt;
                break;
            case kHunkReloc32:
                if (!ReadRelocations(cur, image.relocations[current])) return std::nullopt;
                break;
            case kHunkSymbol:
                if (!SkipSymbols(cur)) return std::nullopt;
                break;
            case kHunkDebug: {
                uint32_t longs = 0;
                if (!cur.ReadU32(longs) || !SkipLongs(cur, longs)) return std::nullopt;
                break;
            }
            case kHunkEnd:
                // Both counters rise together, and the function returns as soon as they reach
                // hunkCount, so `current` stays a valid index.
                ++endsSeen;
                ++current;
                break;
            case kHunkReloc16:
            case kHunkReloc8:
            case kHunkExt:
            default:
                return std::nullopt;
        }
        if (endsSeen == hunkCount) return image;
    }
}

std::optional<HunkPointer> ResolveHunkPointer(const HunkImage& image, uint64_t offset) {
    if (image.hunks.empty()) return std::nullopt;
    const std::vector<uint8_t>& hunk0 = image.hunks[0];
    std::optional<uint32_t> value = BeU32At(hunk0, offset);
    if (!value || *value == 0) return std::nullopt;
    uint32_t target = 0;
    if (!image.relocations.empty()) {
        auto it = image.relocations[0].find(uint32_t(offset));
        if (it != image.relocations[0].end()) target = it->second;
    }
    // An offset equal to the target's size is refused too, so at least one byte can be read at the
    // result.
    if (target >= image.hunks.size() || *value >= image.hunks[target].size()) return std::nullopt;
    return HunkPointer{target, *value};
}

}  // namespace gw
