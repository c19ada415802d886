// Checked readers over a span of file bytes. Every decoder reads file data
// through these: a read that would pass the end returns false (or nullopt)
// instead of touching memory outside the span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace gw {

using ByteSpan = std::span<const uint8_t>;

// True when [offset, offset + length) lies inside a buffer of `size` bytes,
// computed without overflow.
constexpr bool RangeFits(uint64_t offset, uint64_t length, uint64_t size) {
    return offset <= size && length <= size - offset;
}

// Absolute-offset big-endian reads.
inline std::optional<uint8_t> U8At(ByteSpan d, uint64_t off) {
    if (!RangeFits(off, 1, d.size())) return std::nullopt;
    return d[off];
}
inline std::optional<uint16_t> BeU16At(ByteSpan d, uint64_t off) {
    if (!RangeFits(off, 2, d.size())) return std::nullopt;
    return uint16_t((d[off] << 8) | d[off + 1]);
}
inline std::optional<uint32_t> BeU32At(ByteSpan d, uint64_t off) {
    if (!RangeFits(off, 4, d.size())) return std::nullopt;
    return (uint32_t(d[off]) << 24) | (uint32_t(d[off + 1]) << 16) |
           (uint32_t(d[off + 2]) << 8) | uint32_t(d[off + 3]);
}
inline std::optional<uint16_t> LeU16At(ByteSpan d, uint64_t off) {
    if (!RangeFits(off, 2, d.size())) return std::nullopt;
    return uint16_t(d[off] | (d[off + 1] << 8));
}
inline std::optional<uint32_t> LeU32At(ByteSpan d, uint64_t off) {
    if (!RangeFits(off, 4, d.size())) return std::nullopt;
    return uint32_t(d[off]) | (uint32_t(d[off + 1]) << 8) |
           (uint32_t(d[off + 2]) << 16) | (uint32_t(d[off + 3]) << 24);
}

// A cursor over a span: sequential reads that fail instead of overrunning.
// Big-endian by default; the Le* reads serve NE/FNT and Atari data.
class ByteCursor {
public:
    explicit ByteCursor(ByteSpan data, size_t offset = 0) : data_(data), pos_(offset) {}

    size_t offset() const { return pos_; }
    size_t remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
    bool Seek(size_t offset) {
        if (offset > data_.size()) return false;
        pos_ = offset;
        return true;
    }
    bool Skip(size_t n) {
        if (!RangeFits(pos_, n, data_.size())) return false;
        pos_ += n;
        return true;
    }
    bool ReadU8(uint8_t& v) { return Take(U8At(data_, pos_), 1, v); }
    bool ReadU16(uint16_t& v) { return Take(BeU16At(data_, pos_), 2, v); }
    bool ReadU32(uint32_t& v) { return Take(BeU32At(data_, pos_), 4, v); }
    bool ReadS16(int16_t& v) {
        uint16_t u;
        if (!ReadU16(u)) return false;
        v = int16_t(u);
        return true;
    }
    bool ReadS32(int32_t& v) {
        uint32_t u;
        if (!ReadU32(u)) return false;
        v = int32_t(u);
        return true;
    }
    bool ReadLeU16(uint16_t& v) { return Take(LeU16At(data_, pos_), 2, v); }
    bool ReadLeU32(uint32_t& v) { return Take(LeU32At(data_, pos_), 4, v); }
    // A view of the next n bytes, advancing past them.
    bool ReadBytes(size_t n, ByteSpan& out) {
        if (!RangeFits(pos_, n, data_.size())) return false;
        out = data_.subspan(pos_, n);
        pos_ += n;
        return true;
    }

private:
    template <typename T>
    bool Take(std::optional<T> got, size_t width, T& v) {
        if (!got) return false;
        v = *got;
        pos_ += width;
        return true;
    }
    ByteSpan data_;
    size_t pos_;
};

}  // namespace gw
