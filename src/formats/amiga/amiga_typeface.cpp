#include "formats/amiga/amiga_typeface.h"

namespace gw {

bool IsAmigaTypefaceFile(ByteSpan bytes) {
    if (bytes.size() < 64 || BeU32At(bytes, 0) != 0x00440001u) return false;
    const uint32_t directory = *BeU32At(bytes, 12);
    return directory >= 20 && uint64_t(directory) + 12 < bytes.size();
}

bool ReadAmigaTypeface(ByteSpan, AmigaData&, RetroDocument&) {
    // Refuses until the Intellifont engine is linked in (ReadIntellifontFile).
    return false;
}

}  // namespace gw
