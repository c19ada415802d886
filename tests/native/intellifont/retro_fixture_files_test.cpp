// The retro fixtures in tests/fixtures/retro are made here, by the same
// builders the unit tests use: an Intellifont typeface converted from DejaVu
// Sans and a two-plane Amiga colour font. The host tests and the README open
// them as files. This test holds the committed files to what the builders
// make; GW_WRITE_FIXTURES=1 writes them afresh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "intellifont/support/outline_font.h"
#include "retro/retro_builders.h"
#include "support/missing_input.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

// A colour font of the printable ASCII codes, 8x8 in two bit planes with a
// four-entry palette: colour 1 frames each cell, colour 2 spells the code in
// binary across the middle rows, colour 3 is where both meet.
std::vector<uint8_t> ColourBlocksFont() {
    test::DiskFontSpec spec;
    spec.name = "ColourBlocks.font";
    spec.style = 0x40;
    spec.ySize = 8;
    spec.xSize = 8;
    spec.baseline = 6;
    spec.loChar = 32;
    spec.hiChar = 126;
    const size_t glyphs = size_t(spec.hiChar - spec.loChar + 1);
    spec.modulo = uint16_t(((glyphs + 1) + 1) / 2 * 2);
    spec.locations.clear();
    for (size_t i = 0; i < glyphs; ++i) spec.locations.emplace_back(uint16_t(i * 8), uint16_t(8));
    spec.locations.emplace_back(uint16_t(glyphs * 8), uint16_t(8));  // the default glyph
    test::Bytes frame(size_t(spec.ySize) * spec.modulo, 0), code(size_t(spec.ySize) * spec.modulo, 0);
    for (size_t i = 0; i <= glyphs; ++i) {
        const uint8_t c = uint8_t(spec.loChar + i);
        for (size_t y = 0; y < spec.ySize; ++y) {
            frame[y * spec.modulo + i] = (y == 0 || y == 7) ? 0xFF : 0x81;
            if (y >= 2 && y <= 5 && i < glyphs) code[y * spec.modulo + i] = uint8_t(c << (y % 2));
        }
    }
    spec.depth = 2;
    spec.planePick = 0x03;
    spec.planes = {frame, code};
    spec.palette = std::vector<uint16_t>{0xAAA, 0xC30, 0x2A4, 0x14E};
    return spec.Build();
}

struct Fixture {
    const char* relativePath;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The committed file is read before anything is written: a run that
// rewrites the fixtures still fails for each one that changed (and passes
// once the new file is there), rather than comparing the file it has just
// written with itself.
void CheckOrWrite(const Fixture& fixture) {
    const fs::path path = fs::path(GW_FIXTURES) / "retro" / fixture.relativePath;
    const std::vector<uint8_t> committed = ReadFile(path);
    const char* write = std::getenv("GW_WRITE_FIXTURES");
    if (write && *write && *write != '0' && committed != fixture.bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(fixture.bytes.data()), std::streamsize(fixture.bytes.size()));
        EXPECT_EQ(ReadFile(path), fixture.bytes) << path << " could not be written";
        ADD_FAILURE() << path << " differed from its builder and is written afresh";
        return;
    }
    EXPECT_EQ(committed, fixture.bytes) << path << " differs from its builder (GW_WRITE_FIXTURES=1 rewrites it)";
}

TEST(RetroFixtureFiles, ColourFontIsWhatItsBuilderMakes) {
    CheckOrWrite({"ColourBlocks/8", ColourBlocksFont()});
}

TEST(RetroFixtureFiles, TypefaceIsDejaVuSansConverted) {
    const auto font = test::FindDejaVuSans();
    if (!font) GW_MISSING_INPUT() << "DejaVuSans.ttf not found (set GW_DEJAVU_SANS)";
    test::FreeTypeLibrary freetype;
    ASSERT_NE(freetype.get(), nullptr);
    const auto converted = test::ConvertOutlineFont(freetype.get(), *font);
    ASSERT_TRUE(converted);
    CheckOrWrite({"DejaVuSans.type", converted->bytes});
}

}  // namespace
}  // namespace gw
