/*
 * Rebuilds a plain SFNT font from a WOFF file. Unpack validates the whole table directory and adds
 * up the output size before it allocates, writes the SFNT header and records, then copies or
 * inflates each table into its reserved place. UnpackWoff turns lack of memory into an ordinary
 * failure with a message. A table that fails to inflate leaves partly written output behind, so
 * callers must go by the return value.
 */
#include "decode/woff.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include "common/byte_reader.h"

namespace gw {
namespace {

constexpr uint64_t kWoffHeaderSize = 44;
constexpr uint64_t kWoffEntrySize = 20;
constexpr uint64_t kSfntHeaderSize = 12;
constexpr uint64_t kSfntRecordSize = 16;
constexpr uint64_t kMaxDecodedSize = 268435456;  // 256 MiB

// Deflate cannot expand by more than about 1032:1 (a 258-byte match coded in
// two bits), so a table that claims more than this cannot inflate to its
// stated length. Rejecting it before the output is allocated keeps a tiny
// file from making us reserve hundreds of megabytes for a certain failure.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 4096;

struct WoffEntry {
    uint32_t tag = 0;
    uint32_t offset = 0;
    uint32_t compLength = 0;
    uint32_t origLength = 0;
    uint32_t origChecksum = 0;
};

// Rounds up to a multiple of four, so 5 becomes 8 and 8 stays 8.
uint64_t Pad4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

void PutU16(FontBytes& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

void PutU32(FontBytes& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}

// The binary-search fields of an SFNT offset table.
void PutSearchFields(FontBytes& out, uint16_t numTables) {
    // Finds the largest power of two not above numTables, which must be at least 1. Ten tables
    // give power 8 and log2 3, hence a searchRange of 128 and a last field of 32.
    uint16_t power = 1;
    uint16_t log2 = 0;
    while (uint32_t(power) * 2 <= numTables) {
        power = uint16_t(power * 2);
        ++log2;
    }
    uint16_t searchRange = uint16_t(power * 16);
    PutU16(out, 4, numTables);
    PutU16(out, 6, searchRange);
    PutU16(out, 8, log2);
    PutU16(out, 10, uint16_t(numTables * 16 - searchRange));
}

bool Fail(WideString& message, const char16_t* text) {
    message = text;
    return false;
}

bool Unpack(const FontBytes& input, FontBytes& output, WideString& message) {
    ByteSpan data(input);
    if (data.size() < kWoffHeaderSize) return Fail(message, u"Truncated WOFF header.");
    uint32_t flavor = *BeU32At(data, 4);
    uint16_t numTables = *BeU16At(data, 12);
    if (numTables == 0 || !RangeFits(kWoffHeaderSize, kWoffEntrySize * numTables, data.size()))
        return Fail(message, u"Invalid WOFF table directory.");

    std::vector<WoffEntry> entries(numTables);
    // Sums in 64 bits, since the 32-bit lengths could overflow; starts with the header and records
    // that precede the tables.
    uint64_t total = kSfntHeaderSize + kSfntRecordSize * numTables;
    ByteCursor cursor(data, kWoffHeaderSize);
    for (WoffEntry& e : entries) {
        // The directory was checked to fit, so these reads cannot fail.
        cursor.ReadU32(e.tag);
        cursor.ReadU32(e.offset);
        cursor.ReadU32(e.compLength);
        cursor.ReadU32(e.origLength);
        cursor.ReadU32(e.origChecksum);
        if (!RangeFits(e.offset, e.compLength, data.size()) || e.compLength > e.origLength)
            return Fail(message, u"Invalid WOFF table entry.");
        total += Pad4(e.origLength);
        if (total > kMaxDecodedSize) return Fail(message, u"Decoded font is too large.");
    }
    for (const WoffEntry& e : entries) {
        // Ten stored bytes may claim at most 10 * 1032 + 4096 = 14416. Tables of equal length are
        // stored raw and need no limit.
        if (e.compLength < e.origLength &&
            e.origLength > uint64_t(e.compLength) * kMaxInflateRatio + kInflateSlack)
            return Fail(message, u"Cannot decompress a WOFF table (zlib).");
    }

    // The zero fill also supplies the padding after each table.
    output.assign(size_t(total), 0);
    PutU32(output, 0, flavor);
    PutSearchFields(output, numTables);
    uint64_t tableOffset = kSfntHeaderSize + kSfntRecordSize * numTables;
    std::vector<uint64_t> offsets(numTables);
    for (size_t i = 0; i < entries.size(); ++i) {
        const WoffEntry& e = entries[i];
        size_t record = size_t(kSfntHeaderSize + kSfntRecordSize * i);
        PutU32(output, record, e.tag);
        PutU32(output, record + 4, e.origChecksum);
        // Fits in 32 bits because total was held to 256 MiB.
        PutU32(output, record + 8, uint32_t(tableOffset));
        PutU32(output, record + 12, e.origLength);
        offsets[i] = tableOffset;
        tableOffset += Pad4(e.origLength);
    }

    for (size_t i = 0; i < entries.size(); ++i) {
        const WoffEntry& e = entries[i];
        ByteSpan stored = data.subspan(e.offset, e.compLength);
        uint8_t* target = output.data() + offsets[i];
        // Equal lengths mark a table stored without compression.
        if (e.compLength == e.origLength) {
            std::copy(stored.begin(), stored.end(), target);
            continue;
        }
        // Passes in the room available and receives the bytes written; a stream that ends early
        // can still return Z_OK, hence the second test below.
        uLongf produced = e.origLength;
        int rc = uncompress(target, &produced, stored.data(), uLong(stored.size()));
        if (rc != Z_OK || produced != e.origLength)
            return Fail(message, u"Cannot decompress a WOFF table (zlib).");
    }
    return true;
}

}  // namespace

bool UnpackWoff(const FontBytes& input, FontBytes& output, WideString& message) {
    try {
        return Unpack(input, output, message);
    } catch (const std::bad_alloc&) {
        output.clear();
        return Fail(message, u"Decoded font is too large.");
    }
}

}  // namespace gw
