// Whether Wine's two readers of a face agree that it has an OS/2 table.
//
// Wine 10 reads a face's names and metrics with a parser of its own, which
// takes the first OS/2 record whatever the version field says, as long as
// the table holds the 86 bytes of a version 1 table. FreeType, which loads the
// same face for drawing, treats an OS/2 table as missing when its version
// is 0xFFFF (its own mark for "no table") or when the fields its version
// promises run past the end of the data. Wine then computes the size of a
// font asked for by cell height (a positive height) from that missing table,
// reads through a null pointer inside its font lock, and the process waits for
// ever at its next font call. Windows refuses a TrueType face without a
// usable OS/2 table; so is this one refused.
//
// When Wine's parser finds no such table it falls back to FreeType, which
// drops the face itself: that case is left to the loader.
#include "decode/gdi_input_check.h"
#include "decode/sfnt_face_walk.h"

namespace gw {
namespace {

constexpr uint32_t kOs2Tag = 0x4F532F32;         // "OS/2"
constexpr uint64_t kWineOs2Size = 86;  // what Wine's parser needs: a version 1 table
constexpr uint16_t kNoTableVersion = 0xFFFF;

// The bytes FreeType reads from the start of an OS/2 table of VERSION.
uint64_t Os2BytesRead(uint16_t version) {
    if (version >= 5) return 100;
    if (version >= 2) return 96;
    if (version >= 1) return 86;
    return 78;
}

bool FaceOs2Agreed(ByteSpan data, uint64_t directory) {
    const std::optional<uint16_t> tableCount = BeU16At(data, directory + 4);
    if (!tableCount) return false;
    for (uint64_t i = 0; i < *tableCount; ++i) {
        const std::optional<SfntTableRecord> table = TableRecordAt(data, directory, i);
        if (!table) return false;
        if (table->tag != kOs2Tag) continue;
        // Wine's parser looks at the first OS/2 record only; with fewer bytes
        // than it needs, it hands the face to FreeType, which drops it.
        if (table->length < kWineOs2Size || !RangeFits(table->offset, table->length, data.size())) return true;
        const uint16_t version = *BeU16At(data, table->offset);
        return version != kNoTableVersion && RangeFits(table->offset, Os2BytesRead(version), data.size());
    }
    return true;
}

}  // namespace

bool SfntOs2TablesAgreed(ByteSpan data) { return EveryFacePasses(data, FaceOs2Agreed); }

}  // namespace gw
