// The load behind a thumbnail makes only the first set, and the characters
// it shows of that set exactly as a window's load does: a thumbnail of a
// folder of thousands must not pay for what it never shows, nor show
// anything else than before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "formats/amiga/amiga_module.h"
#include "retro/document_loading.h"
#include "retro/retro_builders.h"

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::ContentsFile;
using test::TempDir;

// Every pixel of the glyphs a thumbnail shows of a set (its first
// charsPerSet), as the module draws them.
std::vector<uint32_t> ShownPixels(const RetroDocument& doc, int32_t setIndex) {
    const CharSet& set = doc.sets[size_t(setIndex)];
    const int32_t mode = ChooseInitialMode(doc, -1);
    const size_t cell = size_t(set.cellWidth) * size_t(doc.format->cellHeight(doc, setIndex, mode));
    const int32_t shown = std::min(set.count, doc.format->charsPerSet);
    std::vector<uint32_t> pixels(cell * size_t(shown));
    for (int32_t g = 0; g < shown; ++g)
        doc.format->renderGlyph(doc, mode, setIndex, g, false, std::span(pixels).subspan(size_t(g) * cell, cell));
    return pixels;
}

// What an Amiga document rendered: its sizes and the cells in its store.
void ExpectOnlyTheFirstSizeRendered(const RetroDocument& doc, const std::string& what) {
    const AmigaData* data = AmigaDataOf(doc);
    if (!data || data->sizes.empty()) return;
    ASSERT_EQ(data->sizes.size(), 1u) << what;
    const AmigaFontSize& size = data->sizes[0];
    // Characters a thumbnail does not show may share one blank cell.
    EXPECT_LE(data->pixels.size(), size_t(size.cellWidth) * size_t(size.cellHeight) * size.glyphs.size()) << what;
}

void ExpectFirstSetAsInAFullLoad(const std::string& path) {
    RetroDocument full, thumbnail;
    const bool loads = LoadRetroDocument(Utf8ToWide(path), full);
    ASSERT_EQ(LoadThumbnailDocument(Utf8ToWide(path), thumbnail), loads) << path;
    if (!loads) return;
    ASSERT_EQ(thumbnail.sets.empty(), full.sets.empty()) << path;
    if (full.sets.empty()) return;
    EXPECT_EQ(thumbnail.format, full.format) << path;
    EXPECT_EQ(thumbnail.sets[0].count, full.sets[0].count) << path;
    EXPECT_EQ(thumbnail.sets[0].cellWidth, full.sets[0].cellWidth) << path;
    EXPECT_EQ(thumbnail.sets[0].label, full.sets[0].label) << path;
    EXPECT_EQ(ChooseInitialMode(thumbnail, -1), ChooseInitialMode(full, -1)) << path;
    EXPECT_TRUE(ShownPixels(thumbnail, 0) == ShownPixels(full, 0)) << path << ": the shown pixels differ";
    ExpectOnlyTheFirstSizeRendered(thumbnail, path);
}

test::Bytes FontOfHeight(uint16_t height, uint8_t fill) {
    test::DiskFontSpec spec = test::SmallFont();
    spec.ySize = height;
    spec.charData.assign(size_t(height) * spec.modulo, fill);
    return spec.Build();
}

TEST(ThumbnailLoad, TypefaceRendersItsSmallestSizeOnly) {
    const std::string typeface = std::string(GW_FIXTURES) + "/retro/DejaVuSans.type";
    ExpectFirstSetAsInAFullLoad(typeface);
    RetroDocument full;
    ASSERT_TRUE(LoadRetroDocument(Utf8ToWide(typeface), full));
    EXPECT_GT(full.sets.size(), 1u);  // a window still gets every size
}

TEST(ThumbnailLoad, FontContentsParsesTheSizeAFullLoadSortsFirst) {
    // The lowest size that parses, the earliest listed among equals; a size
    // file that names a lower height but does not parse is passed over.
    test::DiskFontSpec broken = test::SmallFont();
    broken.ySize = 2;
    broken.loChar = 'B';
    broken.hiChar = 'A';
    TempDir dir;
    dir.Write("Serif/11", FontOfHeight(11, 0x11));
    dir.Write("Serif/8", FontOfHeight(8, 0x88));
    dir.Write("Other/8", FontOfHeight(8, 0x42));
    dir.Write("Serif/2", broken.Build());
    const std::string path =
        dir.Write("Serif.font", ContentsFile(0x0F00, {"Serif/11", "Missing/4", "Serif/2", "Serif/8", "Other/8"}));
    ExpectFirstSetAsInAFullLoad(path);
    RetroDocument thumbnail;
    ASSERT_TRUE(LoadThumbnailDocument(Utf8ToWide(path), thumbnail));
    ASSERT_EQ(thumbnail.sets.size(), 1u);
    EXPECT_EQ(AmigaDataOf(thumbnail)->sizes[0].name, u"Serif/8");
}

TEST(ThumbnailLoad, EveryCorpusFileGivesTheFullLoadsFirstSet) {
    const fs::path corpus = GW_CORPUS;
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus << " is missing";
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        ExpectFirstSetAsInAFullLoad(entry.path().string());
        ++files;
    }
    EXPECT_GT(files, 20);
}

}  // namespace
}  // namespace gw
