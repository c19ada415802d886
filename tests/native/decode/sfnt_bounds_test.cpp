// The check that keeps SFNT data with tables outside it away from the
// system's font loader: damaged directories are caught, and no real font
// (nor the SFNT data unpacked from a real WOFF or WOFF2) is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "common/text.h"
#include "decode/container.h"
#include "decode/font_builders.h"
#include "decode/sfnt_bounds.h"
#include "platform/platform.h"

namespace gw {
namespace {

using test::Bytes;

// The record at kRecord1 describes maxp, the table the damaging cases below aim at, while head
// stays intact.
Bytes TwoTableFont() { return test::BuildSfnt({{"head", test::HeadTable(1000)}, {"maxp", test::MaxpTable(5)}}); }

// Face 0's directory offset sits at byte 12 of the collection header and face 1's at byte 16; the
// collection cases patch the second one.
Bytes TwoFaceCollection() {
    return test::BuildCollection({{0x00010000, {{"head", test::HeadTable(1000)}}},
                                  {0x00010000, {{"maxp", test::MaxpTable(5)}, {"head", test::HeadTable(2048)}}}});
}

// 12 bytes of offset table plus one 16-byte record make 28. Within a record the table offset is at
// +8 and the length at +12.
constexpr size_t kRecord1 = 12 + 16;  // second table record of a single font

// make runs inside the test, so a case damages its own freshly built copy and cannot affect
// another.
struct Case {
    const char* name;
    std::function<Bytes()> make;
    bool inBounds;
};

const Case kCases[] = {
    {"intact font", TwoTableFont, true},
    {"intact collection", TwoFaceCollection, true},
    {"no tables", [] { return test::BuildSfnt({}); }, true},
    {"last table ends at the end of the data",
     [] {
         Bytes b = TwoTableFont();
         // Offset plus length now equals the data size exactly, the largest length that must still
         // pass.
         test::SetBe32(b, kRecord1 + 12, uint32_t(b.size() - test::ReadBe32(b, kRecord1 + 8)));
         return b;
     },
     true},
    {"empty data", [] { return Bytes{}; }, false},
    {"shorter than an offset table", [] { return Bytes{0, 1, 0, 0, 0, 2}; }, false},
    {"more tables than records",
     [] {
         Bytes b = TwoTableFont();
         // Bytes 4 and 5 hold the table count. 65535 records would need 12 + 16 * 65535 = 1048572
         // bytes.
         test::SetBe16(b, 4, 0xFFFF);
         return b;
     },
     false},
    {"table offset past the end",
     [] {
         Bytes b = TwoTableFont();
         // With maxp's length of 6, a 32-bit sum would wrap to 5 and look in range.
         test::SetBe32(b, kRecord1 + 8, 0xFFFFFFFF);
         return b;
     },
     false},
    {"table length past the end",
     [] {
         Bytes b = TwoTableFont();
         // Here a 32-bit sum would wrap to offset - 1, again inside the data.
         test::SetBe32(b, kRecord1 + 12, 0xFFFFFFFF);
         return b;
     },
     false},
    {"table one byte too long",
     [] {
         Bytes b = TwoTableFont();
         // One more than the longest accepted length, so together the two cases pin the limit to
         // the byte.
         test::SetBe32(b, kRecord1 + 12, uint32_t(b.size() - test::ReadBe32(b, kRecord1 + 8) + 1));
         return b;
     },
     false},
    {"collection without fonts",
     [] {
         Bytes b = TwoFaceCollection();
         test::SetBe32(b, 8, 0);
         return b;
     },
     false},
    {"collection counting more fonts than offsets",
     [] {
         Bytes b = TwoFaceCollection();
         // Four bytes per offset times 0x40000000 is 2^32, which becomes 0 in 32-bit arithmetic.
         test::SetBe32(b, 8, 0x40000000);
         return b;
     },
     false},
    {"collection member directory past the end",
     [] {
         Bytes b = TwoFaceCollection();
         // Only four bytes remain at the new offset, too few for a 12-byte offset table.
         test::SetBe32(b, 16, uint32_t(b.size() - 4));
         return b;
     },
     false},
    {"collection member table past the end",
     [] {
         Bytes b = TwoFaceCollection();
         const uint32_t second = test::ReadBe32(b, 16);
         // Changes the table offset in the second face's first record. Face 0 stays intact, so a
         // check that stops after the first face would miss it.
         test::SetBe32(b, second + 12 + 8, 0x7FFFFFFF);
         return b;
     },
     false},
};

TEST(SfntTablesInBounds, DirectoriesAndTablesMustLieInsideTheData) {
    for (const Case& c : kCases) {
        Bytes data = c.make();
        EXPECT_EQ(SfntTablesInBounds(data), c.inBounds) << c.name;
    }
}

namespace fs = std::filesystem;

TEST(SfntTablesInBounds, EveryRealFontPasses) {
    const char* env = std::getenv("GW_TEST_FONTS");
    const fs::path dir = env ? fs::path(env) : fs::path(GW_BUILD_DIR) / ".." / "test-fonts";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no test fonts at " << dir;
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        // The cast to unsigned char matters because tolower is undefined for negative values other
        // than EOF.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (!entry.is_regular_file() || (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".woff" &&
                                         ext != ".woff2"))
            continue;
        FontBytes file, sfnt;
        WideString message;
        ASSERT_TRUE(ReadWholeFile(Utf8ToWide(entry.path().string()), kFontPageReadLimit, file, message));
        // WOFF and WOFF2 files are unpacked first, since the bounds check reads SFNT directories
        // only.
        ASSERT_TRUE(UnpackToSfnt(file, DetectContainer(file), sfnt, message)) << entry.path();
        EXPECT_TRUE(SfntTablesInBounds(sfnt)) << entry.path();
        ++checked;
    }
    // Keeps a nearly empty font folder from passing without having tested much.
    EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace gw
