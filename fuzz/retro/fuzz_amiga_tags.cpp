// The outline tag reader, a tag file opened directly, and the redirect slot.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/amiga/amiga_descriptors.h"
#include "formats/amiga/amiga_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    const ByteSpan bytes(data, size);
    std::vector<InfoRow> rows;
    WideString outline, trueType;
    ReadOutlineTags(bytes, rows, &outline, &trueType);

    AmigaData amiga;
    RetroDocument doc;
    doc.format = &kAmigaFormat;
    LoadOutlineTagsFile(bytes, u"/nonexistent-gw-fuzz/T.otag", doc, amiga);
    WideString target;
    RedirectAmiga(bytes, u"/nonexistent-gw-fuzz/T.otag", target);
    return 0;
}
