// Appending and patching big- and little-endian numbers in a byte vector:
// the base of every fixture writer in the native tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gw::test {

using Bytes = std::vector<uint8_t>;

inline void PutBe16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void PutBe32(Bytes& b, uint32_t v) {
    PutBe16(b, v >> 16);
    PutBe16(b, v & 0xFFFF);
}
inline void PutLe16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void PutLe32(Bytes& b, uint32_t v) {
    PutLe16(b, v & 0xFFFF);
    PutLe16(b, v >> 16);
}
// The Set* writers patch bytes in place, growing the vector when the place
// lies past its end.
inline void SetBe16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
inline void SetBe32(Bytes& b, size_t at, uint32_t v) {
    SetBe16(b, at, v >> 16);
    SetBe16(b, at + 2, v & 0xFFFF);
}
inline uint32_t ReadBe32(const Bytes& b, size_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
inline void SetLe16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void SetLe32(Bytes& b, size_t at, uint32_t v) {
    SetLe16(b, at, v & 0xFFFF);
    SetLe16(b, at + 2, v >> 16);
}

}  // namespace gw::test
