// The .font contents reader with real size files beside it: entries may name
// them, names that climb out, absolute names, or nothing at all.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/text.h"
#include "formats/amiga/amiga_descriptors.h"
#include "formats/amiga/amiga_module.h"
#include "retro/document_loading.h"
#include "retro/retro_builders.h"

namespace {

// A folder with two size files ("A/8", "b/9") and a tag file, made once.
const std::string& Folder() {
    static const std::string folder = [] {
        static gw::test::TempDir dir;
        gw::test::DiskFontSpec spec = gw::test::SmallFont();
        dir.Write("A/8", spec.Build());
        spec.ySize = 9;
        spec.charData.resize(size_t(9) * spec.modulo, 0x5A);
        dir.Write("b/9", spec.Build());
        dir.Write("X.otag", gw::test::TagFileWriter().Text(0x9003, "X").Text(0x9102, "x.type").Build());
        return dir.path().string() + "/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    const ByteSpan bytes(data, size);
    const WideString path = Utf8ToWide(Folder() + "X.font");
    AmigaData amiga;
    RetroDocument direct;
    LoadFontContents(bytes, path, direct, amiga);

    RetroDocument doc;
    if (LoadRetroDocumentFromBytes(bytes, path, doc)) {
        for (int32_t s = 0; s < int32_t(doc.sets.size()); ++s) {
            std::vector<uint32_t> pixels(size_t(doc.sets[size_t(s)].cellWidth) *
                                         size_t(kAmigaFormat.cellHeight(doc, s, 0)));
            for (int32_t g = 0; g < doc.sets[size_t(s)].count; ++g) kAmigaFormat.renderGlyph(doc, 0, s, g, false, pixels);
            kAmigaFormat.describeGlyph(doc, s, 0);
        }
        kAmigaFormat.describeFormat(doc);
    }
    WideString target;
    kAmigaFormat.redirect(bytes, path, target);
    return 0;
}
