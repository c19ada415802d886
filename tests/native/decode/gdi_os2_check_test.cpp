// Faces whose OS/2 table Wine's own parser reads while FreeType treats it as
// missing are refused before GDI sees them; any other table, or none, is
// left to the loader.
#include <gtest/gtest.h>

#include "decode/font_builders.h"
#include "decode/gdi_input_check.h"

namespace gw {
namespace {

using test::Bytes;

Bytes Os2OfVersion(uint16_t version, size_t size) {
    Bytes t = test::Os2Table(400);
    t.resize(size, 0);
    test::SetBe16(t, 0, version);
    return t;
}

// OS/2 last, so that what FreeType reads past the table runs off the data.
Bytes FontWithOs2Last(const Bytes& os2) {
    return test::BuildSfnt({{"head", test::HeadTable(1000)}, {"maxp", test::MaxpTable(5)}, {"OS/2", os2}});
}
Bytes FontWithOs2First(const Bytes& os2) {
    return test::BuildSfnt({{"OS/2", os2}, {"head", test::HeadTable(1000)}, {"maxp", test::MaxpTable(5)}});
}

TEST(SfntOs2TablesAgreed, RefusesTablesOnlyWinesOwnParserSees) {
    const struct {
        const char* name;
        Bytes data;
        bool agreed;
    } cases[] = {
        {"version 4 of 96 bytes", FontWithOs2Last(Os2OfVersion(4, 96)), true},
        {"version 0 of 78 bytes", FontWithOs2Last(Os2OfVersion(0, 78)), true},
        {"version 1 of 86 bytes", FontWithOs2Last(Os2OfVersion(1, 86)), true},
        {"version 0xFFFF of 96 bytes", FontWithOs2Last(Os2OfVersion(0xFFFF, 96)), false},
        {"version 0xFFFF, first in the font", FontWithOs2First(Os2OfVersion(0xFFFF, 96)), false},
        {"version 0xFFFF of 78 bytes: Wine's parser passes the face on", FontWithOs2Last(Os2OfVersion(0xFFFF, 78)),
         true},
        {"version 2 of 86 bytes at the end of the data", FontWithOs2Last(Os2OfVersion(2, 86)), false},
        {"version 2 of 86 bytes with data after it", FontWithOs2First(Os2OfVersion(2, 86)), true},
        {"version 5 of 96 bytes at the end of the data", FontWithOs2Last(Os2OfVersion(5, 96)), false},
        {"no OS/2 table", test::BuildSfnt({{"head", test::HeadTable(1000)}}), true},
        {"an empty OS/2 record first",
         test::BuildSfnt({{"OS/2", {}}, {"OS/2", Os2OfVersion(0xFFFF, 96)}, {"head", test::HeadTable(1000)}}), true},
        {"a collection whose second face's table is marked missing",
         test::BuildCollection({{0x00010000, {{"OS/2", Os2OfVersion(4, 96)}, {"head", test::HeadTable(1000)}}},
                                {0x00010000, {{"OS/2", Os2OfVersion(0xFFFF, 96)}, {"head", test::HeadTable(1000)}}}}),
         false},
        {"empty data", Bytes{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SfntOs2TablesAgreed(c.data), c.agreed) << c.name;
}

}  // namespace
}  // namespace gw
