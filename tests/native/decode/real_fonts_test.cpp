// The decoders on real files, against FreeType as an independent reader of
// Windows .FON resources. (SFNT, WOFF and WOFF2 files are compared with
// fontTools and the reference unpackers by compare_with_references.py.)
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "decode/container.h"
#include "decode/fon_info.h"
#include "decode/sfnt_info.h"
#include "platform/platform.h"
#include "support/missing_input.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A missing directory gives an empty list and no failure, so the tests check the number of files
// themselves. The extension must be given in lower case with its dot; files named .FON match too.
std::vector<fs::path> FilesWithExtension(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && Lower(e.path().extension().string()) == extension) out.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes each run compare the files in the same
    // sequence.
    std::sort(out.begin(), out.end());
    return out;
}

fs::path TestFontsDir() {
    if (const char* env = std::getenv("GW_TEST_FONTS")) return env;
    return fs::path(GW_BUILD_DIR) / ".." / "test-fonts";
}

FontBytes Load(const fs::path& p) {
    FontBytes bytes;
    WideString message;
    // Not fatal: the caller continues with the bytes it got, and its own checks on them then fail
    // as well.
    EXPECT_TRUE(ReadWholeFile(Utf8ToWide(p.string()), kFontPageReadLimit, bytes, message)) << p;
    return bytes;
}

// For text fields of fixed size that may fill their space without a terminator: reading stops at
// the first zero or at max, and the limit is tested before the byte is read.
WideString Latin1(const char* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n]) ++n;
    return Latin1ToWide(std::string_view(s, n));
}

// Keeps the library open for the length of one test. CompareWithFreeType closes the faces it has
// compared, so this object must outlive those calls.
class FreeType {
public:
    FreeType() { FT_Init_FreeType(&lib_); }
    ~FreeType() { FT_Done_FreeType(lib_); }
    FT_Library lib() const { return lib_; }

private:
    FT_Library lib_ = nullptr;
};

// Compares every FNT resource of a .FON file with FreeType's reading of it.
// FreeType opens raster fonts only; a resource it refuses must be a vector font.
void CompareWithFreeType(FT_Library lib, const fs::path& path) {
    // Names the file in each failure below. An ASSERT leaves only this function, so the test still
    // goes on to the next file.
    SCOPED_TRACE(path.string());
    FontBytes bytes = Load(path);
    ASSERT_EQ(DetectContainer(bytes), ContainerKind::FontResource);
    FonInfo info;
    ASSERT_TRUE(ReadFontResources(bytes, info));

    FT_Face face = nullptr;
    // With face index -1 FreeType opens no particular face and only reports how many there are. It
    // reads from the buffer without copying it, so bytes must stay alive until the last face is
    // closed.
    ASSERT_EQ(FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), -1, &face), 0);
    FT_Long faces = face->num_faces;
    FT_Done_Face(face);
    // Fatal, because the loop uses FreeType's face numbers as indices into our own list.
    ASSERT_EQ(size_t(faces), info.resources.size());
    for (FT_Long i = 0; i < faces; ++i) {
        SCOPED_TRACE(i);
        const FntResource& r = info.resources[size_t(i)];
        if (FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), i, &face) != 0) {
            EXPECT_TRUE(r.isVector);
            // No face was opened, so there is none to close.
            continue;
        }
        FT_WinFNT_HeaderRec h;
        ASSERT_EQ(FT_Get_WinFNT_Header(face, &h), 0);
        EXPECT_EQ(r.version, h.version);
        EXPECT_EQ(r.points, h.nominal_point_size);
        EXPECT_EQ(r.vertRes, h.vertical_resolution);
        EXPECT_EQ(r.horizRes, h.horizontal_resolution);
        EXPECT_EQ(r.pixWidth, h.pixel_width);
        EXPECT_EQ(r.pixHeight, h.pixel_height);
        EXPECT_EQ(r.weight, h.weight);
        EXPECT_EQ(r.charset, h.charset);
        EXPECT_EQ(r.italic, h.italic != 0);
        // Bit 0 of the file type marks a vector font.
        EXPECT_EQ(r.isVector, (h.file_type & 1) != 0);
        EXPECT_EQ(r.copyright, Latin1(reinterpret_cast<const char*>(h.copyright), sizeof h.copyright));
        // FreeType can leave the family name null. When present it is terminated, so 256 is only
        // an upper limit.
        if (face->family_name) {
            EXPECT_EQ(r.faceName, Latin1(face->family_name, 256));
        }
        FT_Done_Face(face);
    }
}

TEST(RealFonFiles, CorpusResourcesMatchFreeType) {
    FreeType ft;
    // The real files, and the stand-ins made for those that cannot be copied.
    std::vector<fs::path> files = FilesWithExtension(fs::path(GW_CORPUS) / "winfon", ".fon");
    for (const fs::path& p : FilesWithExtension(fs::path(GW_CORPUS) / "made" / "winfon", ".fon")) files.push_back(p);
    // An exact number, because a loop over an incomplete corpus would pass while comparing fewer
    // files.
    ASSERT_EQ(files.size(), 16u) << "corpus/winfon or corpus/made/winfon is incomplete";
    for (const fs::path& p : files) CompareWithFreeType(ft.lib(), p);
}

TEST(RealFonFiles, WineFontsMatchFreeType) {
    fs::path dir = TestFontsDir() / "fonts-wine";
    if (!fs::is_directory(dir)) GW_MISSING_INPUT() << dir << " is missing: run tools/fetch-test-fonts.sh";
    FreeType ft;
    std::vector<fs::path> files = FilesWithExtension(dir, ".fon");
    // Only a lower bound, since this set is fetched and not part of the corpus.
    ASSERT_GE(files.size(), 20u);
    for (const fs::path& p : files) CompareWithFreeType(ft.lib(), p);
}

TEST(RealFonFiles, KnownFilesHaveTheirResources) {
    struct Case {
        const char* file;
        size_t resources;
        // Null for a vector font, where the test checks the kind of the first resource and not its
        // name.
        const char16_t* firstFace;
    } cases[] = {
        {"winfon/wine/sserife.fon", 3, u"MS Sans Serif"},
        {"made/winfon/Terminal6.FON", 6, u"Terminal"},
        {"made/winfon/Shift9.fon", 5, u"Terminal"},  // alignment shift 9
        {"winfon/monobit/hershey.fon", 1, nullptr},           // a vector font
    };
    for (const Case& c : cases) {
        FonInfo info;
        ReadFontResources(Load(fs::path(GW_CORPUS) / c.file), info);
        // The result of ReadFontResources is not looked at above, so this is what catches a failed
        // read. It also has to be fatal, as resources[0] is used next.
        ASSERT_EQ(info.resources.size(), c.resources) << c.file;
        if (c.firstFace) {
            EXPECT_EQ(info.resources[0].faceName, c.firstFace) << c.file;
        } else {
            EXPECT_TRUE(info.resources[0].isVector) << c.file;
        }
    }
}

// The extension alone must not make a file a font resource. A refusal has two parts: the function
// returns false, and the list stays empty, so a caller that looks only at the list finds nothing
// either.
TEST(RealFonFiles, OtherFilesNamedFonOrFntHaveNoResources) {
    const char* files[] = {
        "winfon/bare-fnt/6x13.fnt",  "negative/WARPSANS.FON",         "negative/L2UNVB18.FNT",
        "negative/6x13-binary.fnt", "made/negative/fontx2-8x16.fnt",
    };
    for (const char* f : files) {
        FonInfo info;
        EXPECT_FALSE(ReadFontResources(Load(fs::path(GW_CORPUS) / f), info)) << f;
        EXPECT_TRUE(info.resources.empty()) << f;
    }
}

TEST(RealSfntFiles, CorpusTrueTypeFontsRead) {
    for (const char* f : {"VeraSans.ttf", "VeraMono.ttf"}) {
        FontBytes bytes = Load(fs::path(GW_CORPUS) / "amiga-outline/aros-bitstream-vera" / f);
        ASSERT_EQ(DetectContainer(bytes), ContainerKind::Sfnt);
        SfntInfo info;
        ASSERT_TRUE(ReadSfntInfo(bytes, info, 0)) << f;
        EXPECT_EQ(info.unitsPerEm, 2048) << f;
        EXPECT_GT(info.glyphCount, 200) << f;
        // Compares just the first 18 characters, the part that the Sans and Sans Mono family names
        // share, so one expectation serves both files.
        EXPECT_EQ(info.family.substr(0, 18), u"Bitstream Vera San") << f;
    }
}

}  // namespace
}  // namespace gw
