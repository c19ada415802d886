#include "decode/fon_info.h"

#include <new>
#include <string_view>

#include "common/text.h"

namespace gw {
namespace {

constexpr uint64_t kMzHeaderSize = 64;
constexpr uint64_t kNeHeaderSize = 64;
constexpr uint64_t kNeOffsetField = 60;
constexpr uint64_t kResourceTableField = 36;
constexpr uint64_t kResidentNameTableField = 38;
constexpr uint64_t kTypeRecordSize = 8;
constexpr uint64_t kResourceEntrySize = 12;
constexpr uint16_t kFontResourceType = 0x8008;  // RT_FONT with the integer-ID bit
constexpr uint64_t kFntFixedHeaderSize = 118;
constexpr uint64_t kFntCopyrightSize = 60;
constexpr uint64_t kEmptyLengthMeans = 65536;

// Real .FON files hold a handful of sizes. Each 12-byte resource entry can
// point at the same resource, so without a ceiling a crafted file of a few
// megabytes would expand into gigabytes of records.
constexpr size_t kMaxFontResources = 1024;

// A 16-bit count of 2^shift-byte units as a byte count; nullopt when it
// cannot lie inside any buffer we could hold.
std::optional<uint64_t> Units(uint16_t value, unsigned shift) {
    if (value == 0) return 0;
    if (shift > 40) return std::nullopt;
    return uint64_t(value) << shift;
}

WideString Latin1Bytes(ByteSpan bytes) {
    return Latin1ToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Bytes from `from` up to the first zero byte, or all of them.
ByteSpan UntilZero(ByteSpan bytes) {
    size_t n = 0;
    while (n < bytes.size() && *U8At(bytes, n) != 0) ++n;
    return bytes.first(n);
}

FntResource ReadFnt(ByteSpan res) {
    FntResource f;
    f.version = *LeU16At(res, 0);
    f.isVector = (*LeU16At(res, 66) & 1) != 0;
    f.points = *LeU16At(res, 68);
    f.vertRes = *LeU16At(res, 70);
    f.horizRes = *LeU16At(res, 72);
    f.italic = *U8At(res, 80) != 0;
    f.weight = *LeU16At(res, 83);
    f.charset = *U8At(res, 85);
    f.pixWidth = *LeU16At(res, 86);
    f.pixHeight = *LeU16At(res, 88);
    f.copyright = Latin1Bytes(UntilZero(res.subspan(6, kFntCopyrightSize)));
    uint32_t faceOffset = *LeU32At(res, 105);
    if (faceOffset != 0 && faceOffset < res.size()) f.faceName = Latin1Bytes(UntilZero(res.subspan(faceOffset)));
    return f;
}

void Walk(ByteSpan data, FonInfo& info) {
    if (data.size() < kMzHeaderSize || U8At(data, 0) != 'M' || U8At(data, 1) != 'Z') return;
    uint64_t ne = *LeU32At(data, kNeOffsetField);
    if (!RangeFits(ne, kNeHeaderSize, data.size()) || U8At(data, ne) != 'N' || U8At(data, ne + 1) != 'E') return;
    uint16_t resourceTable = *LeU16At(data, ne + kResourceTableField);
    uint16_t residentNames = *LeU16At(data, ne + kResidentNameTableField);
    if (resourceTable == residentNames) return;

    uint64_t r = ne + resourceTable;
    if (!RangeFits(r, 4, data.size())) return;
    unsigned shift = *LeU16At(data, r) & 63;
    uint64_t pos = r + 2;
    while (RangeFits(pos, 2, data.size())) {
        uint16_t type = *LeU16At(data, pos);
        if (type == 0 || !RangeFits(pos, kTypeRecordSize, data.size())) return;
        uint16_t count = *LeU16At(data, pos + 2);
        pos += kTypeRecordSize;
        for (uint32_t i = 0; i < count; ++i, pos += kResourceEntrySize) {
            if (!RangeFits(pos, kResourceEntrySize, data.size())) return;
            if (type != kFontResourceType) continue;
            std::optional<uint64_t> offset = Units(*LeU16At(data, pos), shift);
            std::optional<uint64_t> length = Units(*LeU16At(data, pos + 2), shift);
            if (length == 0) length = kEmptyLengthMeans;
            if (!offset || !length || *length < kFntFixedHeaderSize ||
                !RangeFits(*offset, kFntFixedHeaderSize, data.size()) || !RangeFits(*offset, *length, data.size()))
                continue;
            info.resources.push_back(ReadFnt(data.subspan(size_t(*offset), size_t(*length))));
            if (info.resources.size() >= kMaxFontResources) return;
        }
    }
}

}  // namespace

bool ReadFontResources(ByteSpan data, FonInfo& info) {
    try {
        Walk(data, info);
    } catch (const std::bad_alloc&) {
        // Keep the resources read so far, as for any other damage.
    }
    info.valid = !info.resources.empty();
    return info.valid;
}

}  // namespace gw
