// What the retro modules make of every file in corpus/: the real ones and
// the stand-ins in corpus/made that tools/make-corpus-fixtures writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "common/text.h"
#include "formats/amiga/amiga_module.h"
#include "formats/atari/atari_module.h"
#include "retro/document_loading.h"

namespace gw {
namespace {

// Runs the retro modules over a folder of font files and compares the outcome with a fixed table.
// One test loads the files named in the table and checks the accepting module, the character
// count, the format text, chosen info rows and the layout of the character sets. A second test
// walks the folder the other way round, so that a file added without a table entry is reported. A
// third renders single glyphs as text pictures, because correct counts alone would not show that
// the right bitmaps were read. The table and the corpus root are shared, and no test depends on
// another having run first.
const std::string kCorpus = GW_CORPUS;

// Expected outcome for one corpus file. When module is null only the refusal is checked, so chars,
// format and rows of such an entry are never looked at.
struct CorpusCase {
    // Path below the corpus root with forward slashes. The coverage test compares it as plain text
    // with the paths found on disk, so spelling and case must match exactly.
    const char* file;
    const RetroFormat* module;  // null: no module takes the file
    // Total over all sets of the document. Amiga bitmap fonts count one glyph beyond their
    // character range, the default glyph: 32 to 255 is 224 characters and gives 225, 0 to 255
    // gives 257. A contents file adds up its sizes, so six sizes of 225 give 1350.
    int32_t chars;
    // Must equal the whole text from describeFormat, not just part of it.
    const char16_t* format;
    // Pairs of label and value. Rows of the document that are not listed here are ignored, and so
    // is their order, so an entry needs to name only what is special about its file.
    std::vector<std::pair<std::u16string, std::u16string>> rows;  // rows that must be present
};

// The loader's result is compared with these by address, so they have to point at the format
// objects themselves and not at copies.
const RetroFormat* const kAtari = &kAtariFormat;
const RetroFormat* const kAmiga = &kAmigaFormat;
// Shared by the entries that expect the complete note, so a change of its wording is made in one
// place.
constexpr char16_t kNoOutline[] =
    u"Outline (Bullet) font - the outline file was not found in _bullet_outlines, only the description is shown.";

// Hands out the table that both the loading test and the coverage test walk through.
const std::vector<CorpusCase>& Cases() {
    // Built on the first call and kept for the rest of the run, which is why returning a reference
    // is fine. Entries are tested in the order written here.
    static const std::vector<CorpusCase> cases = {
        // Atari 8-bit raw dumps (trailing bytes beyond whole characters are dropped).
        {"made/atari8/raw/PLAIN.FNT", kAtari, 128, u"raw", {}},
        {"made/atari8/raw/BOLD.FNT", kAtari, 128, u"raw", {}},
        {"made/atari8/raw/lower.fnt", kAtari, 128, u"raw", {}},
        {"made/atari8/raw/SOLID0.FNT", kAtari, 128, u"raw", {}},  // starts FF FF, but its segments run backwards
        {"made/atari8/raw/TRAIL1.FNT", kAtari, 128, u"raw", {}},
        {"made/atari8/raw/TRAIL5.FNT", kAtari, 128, u"raw", {}},
        {"made/atari8/raw/EOFPAD.FNT", kAtari, 144, u"raw", {}},  // 128 bytes of EOF padding: 16 more glyphs
        {"made/atari8/multicolour/TILES.FNT", kAtari, 128, u"raw", {}},
        {"made/atari8/tenline/TENLINE.FNT", kAtari, 128, u"raw", {}},
        // Atari DOS binary load files.
        {"made/atari8/binload/A000.FNT", kAtari, 128, u"Atari DOS binary, load $A000", {}},
        {"made/atari8/binload/9000.FNT", kAtari, 128, u"Atari DOS binary, load $9000", {}},
        {"made/atari8/binload/6C00.FNT", kAtari, 128, u"Atari DOS binary, load $6C00", {}},
        {"made/atari8/binload/ENDPLUS1.FNT", kAtari, 128, u"Atari DOS binary, load $9800", {}},
        {"made/atari8/binload/CUT.FNT", kAtari, 127, u"Atari DOS binary, load $9800", {}},
        {"made/atari8/binload/TWOSEG.FNT", kAtari, 248, u"Atari DOS binary, load $B000", {}},
        // Amiga size files opened directly.
        {"made/amiga-bitmap/Fonts/Tagged/8", kAmiga, 257, u"Amiga bitmap font",
         {{u"Size", u"8 px  (width 8, baseline 6)"}, {u"Style", u"normal"}, {u"Characters", u"0\u2013255"},
          {u"Revision", u"1"}}},
        {"made/amiga-bitmap/Fonts/Tagged/9", kAmiga, 257, u"Amiga bitmap font", {{u"Style", u"extended"}}},
        {"made/amiga-bitmap/Fonts/TaggedProp/9", kAmiga, 257, u"Amiga bitmap font",
         {{u"Style", u"proportional"}}},
        {"made/amiga-bitmap/Fonts/Versioned/16", kAmiga, 225, u"Amiga bitmap font",
         {{u"Version", u"Versioned16 39.0 (4.1.27)"}, {u"Characters", u"32\u2013255"}}},
        {"made/amiga-bitmap/Fonts/Suffixed/24f", kAmiga, 225, u"Amiga bitmap font",
         {{u"Name", u"Suffixed24f"}, {u"Size", u"24 px  (width 15, baseline 19)"}}},
        {"made/amiga-bitmap/Fonts/Unsorted/29", kAmiga, 225, u"Amiga bitmap font",
         {{u"Name", u"Unsorted29"}}},
        {"made/amiga-bitmap/Fonts/Lost/9", kAmiga, 97, u"Amiga bitmap font",
         {{u"Characters", u"32\u2013127"}}},
        {"amiga-bitmap/henrik-gamestory/Fonts/GameStory/8", kAmiga, 225, u"Amiga bitmap font",
         {{u"Version", u"GameStory8 39.0 (28.09.25)"}}},
        {"amiga-bitmap/luett/Fonts/Luett/8", kAmiga, 256, u"Amiga bitmap font",
         {{u"Name", u"Luett.font"}, {u"Style", u"proportional, tall dot"}, {u"Characters", u"1\u2013255"}}},
        {"amiga-bitmap/luett/Fonts/Luette/8", kAmiga, 256, u"Amiga bitmap font",
         {{u"Style", u"extended, tall dot"}}},
        {"amiga-bitmap/monobit-wbfont/wbfont.amiga/wbfont_prop/8", kAmiga, 225, u"Amiga bitmap font",
         {{u"Version", u"wbfont_prop8 40.0 (10.01.9"}}},  // the name field holds 32 bytes only
        {"amiga-bitmap/smugpie/fonts/native/Jubilee/34", kAmiga, 225, u"Amiga bitmap font", {{u"Name", u"Jubilee34"}}},
        {"amiga-bitmap/smugpie/fonts/native/Magnet/32", kAmiga, 225, u"Amiga bitmap font", {}},
        {"amiga-bitmap/smugpie/fonts/webcleaner/webfixed/13f", kAmiga, 224, u"Amiga bitmap font",
         {{u"Characters", u"33\u2013255"}}},
        {"amiga-bitmap/smugpie/fonts/webcleaner/weblight/32", kAmiga, 225, u"Amiga bitmap font", {}},
        // Amiga contents files with all their sizes.
        {"made/amiga-bitmap/Fonts/Tagged.font", kAmiga, 771, u"Amiga font descriptor (3 sizes)",
         {{u"Sizes (px)", u"8, 9, 11"}}},
        {"made/amiga-bitmap/Fonts/TaggedProp.font", kAmiga, 771, u"Amiga font descriptor (3 sizes)",
         {{u"Sizes (px)", u"9, 11, 13"}}},
        {"made/amiga-bitmap/Fonts/Versioned.font", kAmiga, 225, u"Amiga font descriptor (1 sizes)",
         {{u"Sizes (px)", u"16"}}},
        {"made/amiga-bitmap/Fonts/Unsorted.font", kAmiga, 1350,
         u"Amiga font descriptor (6 sizes)", {{u"Sizes (px)", u"11, 13, 15, 17, 22, 29"}}},
        {"made/amiga-bitmap/Fonts/Suffixed.font", kAmiga, 1125,
         u"Amiga font descriptor (5 sizes)",
         {{u"Sizes (px)", u"11, 14, 16, 19, 24"}, {u"Missing size files", u"Suffixed/11"}}},
        {"made/amiga-bitmap/colour/Sunset.font", kAmiga, 225, u"Amiga font descriptor (1 sizes)",
         {{u"Sizes (px)", u"16"}}},
        {"made/amiga-bitmap/colour/Sunset/16", kAmiga, 225, u"Amiga bitmap font",
         {{u"Style", u"colour"}, {u"Colour font", u"3 bit planes, 8 palette entries"}}},
        {"made/amiga-bitmap/Fonts/lost.font", kAmiga, 97, u"Amiga font descriptor (1 sizes)",
         {{u"Sizes (px)", u"9"}, {u"Missing size files", u"Lost/10, Lost/9i"}}},
        {"amiga-bitmap/henrik-gamestory/Fonts/GameStory.font", kAmiga, 225, u"Amiga font descriptor (1 sizes)", {}},
        {"amiga-bitmap/luett/Fonts/Luett.font", kAmiga, 256, u"Amiga font descriptor (1 sizes)", {}},
        {"amiga-bitmap/luett/Fonts/Luette.font", kAmiga, 256, u"Amiga font descriptor (1 sizes)", {}},
        {"amiga-bitmap/monobit-wbfont/wbfont.amiga/wbfont_prop.font", kAmiga, 225,
         u"Amiga font descriptor (1 sizes)", {}},
        {"amiga-bitmap/smugpie/fonts/native/Jubilee.font", kAmiga, 1575, u"Amiga font descriptor (7 sizes)",
         {{u"Sizes (px)", u"13, 14, 15, 18, 21, 24, 34"}}},
        {"amiga-bitmap/smugpie/fonts/native/Magnet.font", kAmiga, 450, u"Amiga font descriptor (2 sizes)", {}},
        // Entries name "WebLight/13", the folder is "weblight".
        {"amiga-bitmap/smugpie/fonts/webcleaner/WebLight.font", kAmiga, 1575, u"Amiga font descriptor (7 sizes)",
         {{u"Sizes (px)", u"13, 14, 15, 18, 21, 24, 32"}}},
        {"amiga-bitmap/smugpie/fonts/webcleaner/WebFixed.font", kAmiga, 673, u"Amiga font descriptor (3 sizes)",
         {{u"Sizes (px)", u"13, 14, 15"}}},
        // Amiga outline fonts: the TrueType file lies beside, not in _truetype, so no redirect.
        {"amiga-outline/aros-bitstream-vera/Vera Sans.font", kAmiga, 0, u"Amiga outline font (description only)",
         {{u"Descriptor", u"Vera Sans.font"}, {u"Engine", u"freetype2"}, {u"Family", u"Bitstream Vera Sans"},
          {u"Fixed width", u"no"}, {u"TrueType file", u"Fonts:TrueType/VeraSans.ttf"},
          {u"Sizes (pt)", u"9, 11, 15, 20, 30"}, {u"Note", kNoOutline}}},
        {"amiga-outline/aros-bitstream-vera/Vera Mono.font", kAmiga, 0, u"Amiga outline font (description only)",
         {{u"Fixed width", u"yes"}, {u"Stem weight", u"120"}, {u"Slant", u"upright"}}},
        {"amiga-outline/aros-bitstream-vera/Vera Sans.otag", kAmiga, 0, u"Amiga outline font (description only)",
         {{u"File", u"Vera Sans.otag"}, {u"Note", kNoOutline}}},
        {"amiga-outline/aros-bitstream-vera/Vera Mono.otag", kAmiga, 0, u"Amiga outline font (description only)",
         {{u"Family", u"Bitstream Vera Sans Mono"}}},
        // Raw 2048-byte charsets: with an Atari extension the Atari module takes them first.
        {"made/raw2048/narrow.bin", kAmiga, 257, u"Amiga raw 8\u00D78 charset", {}},
        {"made/raw2048/tiles.fnt", kAtari, 256, u"raw", {}},
        {"made/raw2048/tiles2.fnt", kAtari, 256, u"raw", {}},
        // Other files with an .FNT extension are raw dumps to the Atari module: no signature tells them apart.
        {"negative/6x13-binary.fnt", kAtari, 483, u"raw", {}},
        {"made/negative/fontx2-8x16.fnt", kAtari, 514, u"raw", {}},
        {"negative/L2UNVB18.FNT", kAtari, 6190, u"raw", {}},
        // Refused by both modules: they go to the font page window.
        {"made/negative/osd-140.pf", nullptr, 0, u"", {}},
        {"negative/WARPSANS.FON", nullptr, 0, u"", {}},
        {"made/raw2048/load-address/program.prg", nullptr, 0, u"", {}},
        {"made/raw2048/load-address/lower.64c", nullptr, 0, u"", {}},
        {"made/raw2048/load-address/upper.64c", nullptr, 0, u"", {}},
        {"made/raw2048/load-address/partial.64c", nullptr, 0, u"", {}},
        {"winfon/bare-fnt/6x13.fnt", nullptr, 0, u"", {}},  // a Windows FNT of 6x13 glyphs
        {"winfon/monobit/6x13.fon", nullptr, 0, u"", {}},
        {"winfon/monobit/hershey.fon", nullptr, 0, u"", {}},
        {"made/winfon/Terminal6.FON", nullptr, 0, u"", {}},
        {"made/winfon/Proportional.fon", nullptr, 0, u"", {}},
        {"made/winfon/Stub400.FON", nullptr, 0, u"", {}},
        {"made/winfon/First1.FON", nullptr, 0, u"", {}},
        {"made/winfon/Shift9.fon", nullptr, 0, u"", {}},
        {"winfon/vileR-oldschool/Bm437_IBM_BIOS.FON", nullptr, 0, u"", {}},
        {"winfon/vileR-oldschool/Bm437_IBM_VGA_9x16.FON", nullptr, 0, u"", {}},
        {"winfon/vileR-oldschool/Bm437_IBM_XGA-AI_12x20.FON", nullptr, 0, u"", {}},
        {"winfon/wine/coure.fon", nullptr, 0, u"", {}},
        {"winfon/wine/cvgasys.fon", nullptr, 0, u"", {}},
        {"winfon/wine/jvgasys.fon", nullptr, 0, u"", {}},
        {"winfon/wine/smalle.fon", nullptr, 0, u"", {}},
        {"winfon/wine/sserife.fon", nullptr, 0, u"", {}},
        {"winfon/wine/vgasys.fon", nullptr, 0, u"", {}},
        {"made/sfnt/NotoSansDevanagari.ttc", nullptr, 0, u"", {}},
        {"made/sfnt/NotoSansDevanagari-Regular.woff", nullptr, 0, u"", {}},
        {"made/sfnt/NotoSansDevanagari-Regular.woff2", nullptr, 0, u"", {}},
        {"amiga-outline/aros-bitstream-vera/VeraSans.ttf", nullptr, 0, u"", {}},
        {"amiga-outline/aros-bitstream-vera/VeraMono.ttf", nullptr, 0, u"", {}},
    };
    return cases;
}

// Joins the root and a table path as UTF-8 and converts the result to the wide string that the
// loading functions are called with.
WideString CorpusPath(const std::string& file) { return Utf8ToWide(kCorpus + "/" + file); }

TEST(Corpus, EveryFileLoadsOrIsRefusedAsExpected) {
    // The ASSERT checks leave the whole test at the first failure, so later files are then not
    // tried. The EXPECT checks report and carry on.
    ASSERT_TRUE(std::filesystem::exists(kCorpus)) << "no corpus at " << kCorpus;
    for (const CorpusCase& c : Cases()) {
        // Adds the file name to each failure message of this round; without it a failed check in
        // the loop would not tell which entry it belongs to.
        SCOPED_TRACE(c.file);
        // Checked separately so that a missing or misspelt file is reported as such and cannot
        // pass for a refusal in the entries with a null module.
        ASSERT_TRUE(std::filesystem::exists(kCorpus + "/" + c.file));
        WideString redirect;
        // Expected for every entry, including the refused ones: no corpus file may be redirected
        // to another file. The redirect string is only needed as the output argument.
        EXPECT_FALSE(RunRedirectPass(CorpusPath(c.file), redirect));
        // A new document for each file, so sets and info rows of the previous one cannot leak into
        // the checks.
        RetroDocument doc;
        const bool loaded = LoadRetroDocument(CorpusPath(c.file), doc);
        // Covers both directions: a file that should load but is refused, and one that should be
        // refused but loads. It is fatal because the checks below need a loaded document.
        ASSERT_EQ(loaded, c.module != nullptr);
        // For a refused file the test ends here; doc.format is dereferenced further down and must
        // not be touched without a successful load.
        if (!loaded) continue;
        EXPECT_EQ(doc.format, c.module);
        EXPECT_EQ(doc.charCount, c.chars);
        EXPECT_EQ(doc.format->describeFormat(doc), c.format);
        for (const auto& [label, value] : c.rows) {
            bool found = false;
            // Label and value must match in the same row. The results are or-ed together, so
            // another row with the same label but a different value does no harm.
            for (const InfoRow& row : doc.infoRows) found |= row.label == label && row.value == value;
            // Prints the expected pair, since a bare false would not show which row was missing.
            EXPECT_TRUE(found) << WideToUtf8(label) << ": " << WideToUtf8(value);
        }
        // Sets cover the characters without gaps or overlaps.
        int32_t next = 0;
        // Each set has to start where the previous one ended. Three sets of 257 characters, for
        // example, must start at 0, 257 and 514 and leave next at 771.
        for (const CharSet& set : doc.sets) {
            EXPECT_EQ(set.first, next);
            EXPECT_GE(set.cellWidth, 1);
            EXPECT_GT(set.columns, 0);
            next += set.count;
        }
        // Catches characters missing or surplus after the last set, which the comparison of starts
        // cannot see. For a description-only font both sides are 0, so an empty list of sets
        // passes.
        EXPECT_EQ(next, doc.charCount);
    }
}

// The counterpart of the loading test: that one finds table entries without a file, this one finds
// files without a table entry.
TEST(Corpus, TableCoversEveryFontFile) {
    // Has to come before the directory walk, because the iterator throws when the folder does not
    // exist.
    ASSERT_TRUE(std::filesystem::exists(kCorpus)) << "no corpus at " << kCorpus;
    std::set<std::string> listed;
    for (const CorpusCase& c : Cases()) listed.insert(c.file);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kCorpus)) {
        if (!entry.is_regular_file()) continue;
        // Made relative to the root so that it has the same form as the paths in the table.
        const std::string rel = std::filesystem::relative(entry.path(), kCorpus).string();
        const std::string name = entry.path().filename().string();
        // Licence texts and read-me files are not fonts.
        static const std::set<std::string> kTexts = {"PROVENANCE.md", "COPYRIGHT", "LEGAL", "LICENSE",
                                                      "LICENSE.TXT", "LICENSE.txt", "OFL-1.1-RFN.txt", "LGPL-2.1"};
        // The fixed names must match completely, whereas README or readme may stand anywhere in
        // the file name. The folder plays no part.
        if (kTexts.count(name) || name.find("README") != std::string::npos || name.find("readme") != std::string::npos)
            continue;
        if (listed.count(rel)) continue;
        // Size files listed by a contents file in the table are covered through it.
        if (rel.find("amiga-bitmap/") != std::string::npos && entry.path().extension().empty()) continue;
        // Does not stop the walk, so one run lists all the files that are missing from the table.
        ADD_FAILURE() << "corpus file not in the table: " << rel;
    }
}

// Renders one glyph and returns it as one string per pixel row, which makes a failed comparison
// readable as a picture. The set index is not checked here, so the caller must pass one that
// exists in the document.
std::vector<std::string> GlyphArt(const RetroDocument& doc, int set, int glyph, int mode) {
    // The height is asked for with the mode, and the same mode goes to the rendering and the
    // background colour; mixing modes could give a buffer or a paper colour that does not fit the
    // picture.
    const int h = doc.format->cellHeight(doc, set, mode);
    const int w = doc.sets[size_t(set)].cellWidth;
    // Exactly one cell, stored row by row without gaps: pixel (x, y) is at y * w + x.
    std::vector<uint32_t> px(size_t(w * h));
    doc.format->renderGlyph(doc, mode, set, glyph, false, px);
    const uint32_t paper = doc.format->backgroundColor(doc, mode);
    std::vector<std::string> art;
    for (int y = 0; y < h; ++y) {
        std::string row;
        // Whatever differs from the background counts as ink, so the picture shows the shape and
        // not the colours. Each string is as long as the cell is wide.
        for (int x = 0; x < w; ++x) row += px[size_t(y * w + x)] == paper ? '.' : '#';
        art.push_back(row);
    }
    return art;
}

// Compares known letters pixel by pixel, which would reveal a wrong glyph order, a shifted bitmap
// or swapped ink and paper.
TEST(Corpus, GlyphsShowTheRightLetters) {
    ASSERT_TRUE(std::filesystem::exists(kCorpus)) << "no corpus at " << kCorpus;
    RetroDocument topaz;
    ASSERT_TRUE(LoadRetroDocument(CorpusPath("made/amiga-bitmap/Fonts/Tagged/8"), topaz));
    // This font starts at character 0, so the glyph index equals the character code and 'A' can be
    // used directly.
    EXPECT_EQ(GlyphArt(topaz, 0, 'A', 0), (std::vector<std::string>{"..##....", ".####...", "##..##..", "##..##..",
                                                                      "######..", "##..##..", "##..##..", "........"}));
    RetroDocument atari;
    ASSERT_TRUE(LoadRetroDocument(CorpusPath("made/atari8/raw/TRAIL1.FNT"), atari));
    // Screen code $21 is the letter A (ATASCII $41).
    EXPECT_EQ(GlyphArt(atari, 0, 0x21, 0), (std::vector<std::string>{"..##....", ".####...", "##..##..", "##..##..",
                                                                      "######..", "##..##..", "##..##..", "........"}));
    RetroDocument webFixed;  // found through a folder whose case differs from the entries
    ASSERT_TRUE(LoadRetroDocument(CorpusPath("amiga-bitmap/smugpie/fonts/webcleaner/WebFixed.font"), webFixed));
    // The font starts at character 33, so 'A' (65) is glyph 32. Only the eighth row is compared,
    // and because the string has seven marks the cell must also be seven pixels wide.
    EXPECT_EQ(GlyphArt(webFixed, 0, 'A' - 33, 0)[7], "#######");
    // Set 1 is the second size of the contents file, hence the 14f at the end of the text. It
    // shows that the glyph index is turned back into the character code, 32 + 33 = 65, and that
    // the set leads to the right size file.
    EXPECT_EQ(kAmigaFormat.describeGlyph(webFixed, 1, 'A' - 33),
              u"char $41 (65) 'A'  \u2022  width 7  \u2022  advance 7  \u2022  kern 0  \u2022  WebFixed/14f");
}

}  // namespace
}  // namespace gw
