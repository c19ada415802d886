// Container detection and the unpacking that follows it, as the font page
// does it: whatever the first bytes say, unpacking either fails with a
// message or gives data that then goes through the refusal checks.
#include <cstddef>
#include <cstdint>

#include "decode/container.h"
#include "decode/gdi_input_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const gw::ByteSpan bytes(data, size);
    const gw::ContainerKind kind = gw::DetectContainer(bytes);
    gw::FontBytes input(data, data + size), output;
    gw::WideString message;
    const bool unpacked = gw::UnpackToSfnt(input, kind, output, message);
    // A refusal is shown to the user: it always says why.
    if (!unpacked && message.empty()) __builtin_trap();
    if (!unpacked) return 0;
    // Only the two web containers change the bytes.
    const bool web = kind == gw::ContainerKind::Woff || kind == gw::ContainerKind::Woff2;
    if (!web && output != input) __builtin_trap();
    const gw::ByteSpan sfnt(output.data(), output.size());
    gw::SfntTablesInBounds(sfnt);
    for (uint32_t face = 0; face < 4; ++face) gw::FaceDirectoryOffset(sfnt, face);
    if (kind == gw::ContainerKind::FontResource) gw::FontResourceHeightsPlausible(bytes);
    return 0;
}
