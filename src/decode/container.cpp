/*
 * Tells font containers apart by their first four bytes, turns each into plain SFNT bytes and
 * finds where a face's table directory starts. UnpackToSfnt acts on the kind its caller passes and
 * does not detect it again, while FaceDirectoryOffset expects data that is already unpacked.
 */
#include "decode/container.h"

#include <new>
#include <utility>

#include "decode/woff.h"
#include "decode/woff2.h"

namespace gw {
namespace {

constexpr uint32_t Tag(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

// Collections with more fonts than this are taken to be damaged.
constexpr uint32_t kMaxCollectionFonts = 1024;
constexpr uint64_t kCollectionHeaderSize = 16;
constexpr uint64_t kOffsetTableSize = 12;

}  // namespace

ContainerKind DetectContainer(ByteSpan data) {
    std::optional<uint32_t> signature = BeU32At(data, 0);
    if (!signature) return ContainerKind::FontResource;
    switch (*signature) {
        case 0x00010000:
        case Tag('O', 'T', 'T', 'O'):
        case Tag('t', 'r', 'u', 'e'):
        case Tag('t', 't', 'c', 'f'):
        case Tag('t', 'y', 'p', '1'):
            return ContainerKind::Sfnt;
        case Tag('w', 'O', 'F', 'F'):
            return ContainerKind::Woff;
        case Tag('w', 'O', 'F', '2'):
            return ContainerKind::Woff2;
        default:
            return ContainerKind::FontResource;
    }
}

bool UnpackToSfnt(const FontBytes& input, ContainerKind kind, FontBytes& output, WideString& message) {
    switch (kind) {
        case ContainerKind::Woff:
            return UnpackWoff(input, output, message);
        case ContainerKind::Woff2:
            return UnpackWoff2(input, output, message);
        default:
            try {
                output = input;
            } catch (const std::bad_alloc&) {
                output.clear();
                message = u"File is too large or its size is unknown.";
                return false;
            }
            return true;
    }
}

bool UnpackToSfnt(FontBytes&& input, ContainerKind kind, FontBytes& output, WideString& message) {
    // A named rvalue reference is an lvalue, so this calls the copying overload above and does not
    // recurse.
    if (kind == ContainerKind::Woff || kind == ContainerKind::Woff2) return UnpackToSfnt(input, kind, output, message);
    output = std::move(input);
    return true;
}

std::optional<uint32_t> FaceDirectoryOffset(ByteSpan data, uint32_t faceIndex) {
    // Data under four bytes gives nullopt, which also differs from the tag, and then fails the
    // size test.
    if (BeU32At(data, 0) != Tag('t', 't', 'c', 'f')) {
        if (faceIndex != 0 || data.size() < kOffsetTableSize) return std::nullopt;
        return 0u;
    }
    if (data.size() < kCollectionHeaderSize) return std::nullopt;
    // The size test above guarantees that this read succeeds.
    uint32_t fontCount = *BeU32At(data, 8);
    if (fontCount == 0 || fontCount > kMaxCollectionFonts || faceIndex >= fontCount) return std::nullopt;
    // Entries follow the 12-byte header, so face 2 has its offset at byte 20.
    std::optional<uint32_t> offset = BeU32At(data, 12 + 4 * uint64_t(faceIndex));
    // Only the 12-byte offset table is checked here; the table records after it are left to the
    // reader.
    if (!offset || !RangeFits(*offset, kOffsetTableSize, data.size())) return std::nullopt;
    return *offset;
}

}  // namespace gw
