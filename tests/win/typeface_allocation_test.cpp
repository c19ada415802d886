// The Intellifont engine's memory under Windows: its arena draws on the
// global operator new (so the plug-in's own heap, or this program's
// failing one), and a read that meets a failed allocation anywhere refuses
// the typeface and leaves the document as it was.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "allocation_failure.h"
#include "common/types.h"
#include "formats/amiga/amiga_data.h"
#include "formats/intellifont/intellifont_engine.h"
#include "formats/intellifont/intellifont_reader.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace {

using namespace gwtest;

gw::FontBytes TypefaceBytes() {
    const std::wstring path = std::wstring(GW_FIXTURES) + L"/retro/DejaVuSans.type";
    gw::FontBytes bytes;
    gw::WideString message;
    EXPECT_TRUE(gw::ReadWholeFile(gw::FromW(path.c_str()), 1 << 20, bytes, message));
    return bytes;
}

// The standard library's default upstream asks for aligned blocks, which a
// MinGW runtime takes from the process heap past operator new: then the
// directory's hundreds of entries would cost one allocation here, the copy
// of the file.
TEST(TypefaceMemory, TheArenaTakesItsBlocksFromOperatorNew) {
    const gw::FontBytes bytes = TypefaceBytes();
    ASSERT_FALSE(bytes.empty());
    size_t entries = 0;
    const long allocations = CountAllocations([&] {
        gw::IntellifontEngine engine;
        ASSERT_TRUE(gw::ParseTypeface(engine, gw::ByteSpan(bytes)));
        entries = engine.directory.size();
    });
    ASSERT_GT(entries, 100u);
    EXPECT_GE(allocations, 3) << "the directory's " << entries << " entries came from elsewhere";
}

// A read meets each failed allocation in turn. It refuses the typeface and
// leaves what the document held before as it was, or (where the standard
// library does without the memory, as a sort without its buffer does) it
// reads the typeface as it always does.
TEST(TypefaceMemory, AReadThatMeetsAFailedAllocationRefusesTheTypefaceOrReadsItWhole) {
    const gw::FontBytes bytes = TypefaceBytes();
    ASSERT_FALSE(bytes.empty());
    const std::vector<int32_t> sizes = {12, 18};
    const std::vector<uint8_t> before(7, 1);  // what an earlier part of the document left
    auto read = [&](gw::AmigaData& data, std::vector<gw::InfoRow>& rows) {
        return gw::ReadIntellifontFile(gw::ByteSpan(bytes), sizes, data, rows);
    };
    gw::AmigaData whole;
    whole.pixels = before;
    std::vector<gw::InfoRow> wholeRows(1);
    const long total = CountAllocations([&] { ASSERT_TRUE(read(whole, wholeRows)); });
    ASSERT_EQ(whole.sizes.size(), sizes.size());
    ASSERT_GT(total, 10);
    int refusals = 0;
    for (long n = 0; n < total; ++n) {
        gw::AmigaData data;
        data.pixels = before;
        std::vector<gw::InfoRow> rows(1);
        bool readIt = false;
        {
            FailingAllocations fail(n);
            readIt = read(data, rows);
        }
        if (readIt) {
            EXPECT_EQ(data.sizes.size(), whole.sizes.size()) << "allocation " << n << " of " << total;
            EXPECT_EQ(data.pixels, whole.pixels) << "allocation " << n;
            EXPECT_EQ(rows.size(), wholeRows.size()) << "allocation " << n;
            continue;
        }
        ++refusals;
        EXPECT_TRUE(data.sizes.empty()) << "allocation " << n << " of " << total;
        EXPECT_EQ(data.pixels, before) << "allocation " << n;
        EXPECT_EQ(rows.size(), 1u) << "allocation " << n;
    }
    EXPECT_GT(refusals, total / 2);
}

}  // namespace
