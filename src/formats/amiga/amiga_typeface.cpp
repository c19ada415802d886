#include "formats/amiga/amiga_typeface.h"

#include "formats/intellifont/intellifont_engine.h"
#include "formats/intellifont/intellifont_reader.h"

namespace gw {

bool IsAmigaTypefaceFile(ByteSpan bytes) { return IsIntellifontFile(bytes); }

bool ReadAmigaTypeface(ByteSpan bytes, AmigaData& data, RetroDocument& doc) {
    // The reader stops at the first size that does not fit, so the smallest
    // size alone is the first set a full reading makes, cell for cell; a
    // thumbnail shows no more of it than a set's first characters.
    if (doc.scope == LoadScope::kThumbnail)
        return ReadIntellifontFile(bytes, std::span(kIntellifontPixelSizes).first(1), data, doc.infoRows,
                                   size_t(kAmigaCharsPerSet));
    return ReadIntellifontFile(bytes, data, doc.infoRows);
}

}  // namespace gw
