#include "formats/amiga/amiga_typeface.h"

#include "formats/intellifont/intellifont_engine.h"
#include "formats/intellifont/intellifont_reader.h"

namespace gw {

bool IsAmigaTypefaceFile(ByteSpan bytes) { return IsIntellifontFile(bytes); }

bool ReadAmigaTypeface(ByteSpan bytes, AmigaData& data, RetroDocument& doc) {
    return ReadIntellifontFile(bytes, data, doc.infoRows);
}

}  // namespace gw
