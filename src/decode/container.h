// Container detection and the dispatch from a container to plain SFNT data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/byte_reader.h"
#include "common/types.h"

namespace gw {

// What the first four bytes of a file say it is. The values are stored in
// the font page state and compared by the information panel.
enum class ContainerKind : int32_t {
    Sfnt = 0,          // 0x00010000, "OTTO", "true", "ttcf", "typ1"
    Woff = 1,          // "wOFF"
    Woff2 = 2,         // "wOF2"
    FontResource = 3,  // anything else, and every file shorter than 4 bytes
};

// Byte limits of the three callers that read whole files.
inline constexpr uint64_t kFontPageReadLimit = 134217728;  // 128 MiB
inline constexpr uint64_t kRedirectReadLimit = 65536;
inline constexpr uint64_t kRetroReadLimit = 1048576;

ContainerKind DetectContainer(ByteSpan data);

// Kind Woff and Woff2 are unpacked; every other kind is copied unchanged.
// On failure `message` holds the unpacker's message.
bool UnpackToSfnt(const FontBytes& input, ContainerKind kind, FontBytes& output, WideString& message);
// The same for a caller that no longer needs the input: the bytes of every
// kind but Woff and Woff2 become the output as they are, without a copy (a
// large collection would otherwise be held, and copied, twice).
bool UnpackToSfnt(FontBytes&& input, ContainerKind kind, FontBytes& output, WideString& message);

// Offset of a face's table directory: 0 for face 0 of a single font, the
// collection header's entry for a "ttcf" collection; nullopt when the face
// does not exist or its directory would lie outside the data.
std::optional<uint32_t> FaceDirectoryOffset(ByteSpan data, uint32_t faceIndex);

}  // namespace gw
