/*
 * Feeds byte images built in memory to the Atari module and checks what comes back: the variant
 * chosen, the character count, load address and sets, the default mode, the rendered pixels and
 * the texts. Bytes expected to load go through the registry with MustLoad, which also proves that
 * this module took them. The two tests that include refusals call the module's load directly, on a
 * document whose format they set themselves. The loaded document is then handed to the module's
 * other functions along with a mode, set or glyph index. Each test builds its own bytes and
 * documents, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "formats/atari/atari_module.h"
#include "retro/document_loading.h"
#include "retro/retro_builders.h"

namespace gw {
namespace {

using test::Bytes;

const RetroFormat& kAtari = kAtariFormat;

// Loads bytes as an .FNT file through the registry.
bool LoadFnt(const Bytes& bytes, RetroDocument& doc) { return LoadRetroDocumentFromBytes(bytes, u"C:\\x\\A.FNT", doc); }

// Uses EXPECT because the ASSERT macros need a function that returns void. After a failed load the
// caller still gets the document and runs on, so look at the first failure in the log.
RetroDocument MustLoad(const Bytes& bytes) {
    RetroDocument doc;
    EXPECT_TRUE(LoadFnt(bytes, doc));
    EXPECT_EQ(doc.format, &kAtariFormat);
    return doc;
}

// 128 glyphs whose bytes are all their index, for recognising them later.
Bytes CountingGlyphs(size_t chars) {
    // The index is cut to eight bits, so glyph 256 has the same bytes as glyph 0. Glyphs can be
    // told apart in fonts of up to 256 characters.
    Bytes b(chars * 8);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i / 8);
    return b;
}

// Characters are whole groups of 8 bytes: 1030 bytes give 128 and drop 6, while 7 bytes give none
// and are refused. 65536 bytes are still taken, as 8192 characters in 64 sets of 128; one byte
// more is refused.
TEST(AtariLoad, RawDumpSizes) {
    struct Case {
        size_t bytes;
        int32_t chars;  // 0: refused by the module
        size_t sets;
    } cases[] = {{1024, 128, 1}, {2048, 256, 2}, {1030, 128, 1}, {8, 1, 1}, {7, 0, 0}, {65536, 8192, 64}, {65537, 0, 0}};
    for (const Case& c : cases) {
        // Rounds up so that the resize below can only shorten the data: 1030 bytes need 129
        // glyphs, which is 1032 bytes, and then lose two.
        Bytes bytes = CountingGlyphs((c.bytes + 7) / 8);
        bytes.resize(c.bytes);
        RetroDocument doc;
        // Nothing goes through the registry here, so the test fills in the format itself.
        doc.format = &kAtariFormat;
        ASSERT_EQ(kAtari.load(bytes, u"A.FNT", doc), c.chars > 0) << c.bytes;
        if (!c.chars) continue;
        EXPECT_EQ(doc.charCount, c.chars);
        EXPECT_EQ(doc.variant, kAtariRaw);
        // -1 stands for "no load address", which a raw dump does not have.
        EXPECT_EQ(doc.loadAddress, -1);
        EXPECT_EQ(doc.data.size(), size_t(c.chars) * 8);
        EXPECT_EQ(doc.sets.size(), c.sets);
        // The last set takes what the full sets before it leave over: with 8192 characters that is
        // 8192 - 63 x 128 = 128, and with the 8-byte file it is 1.
        EXPECT_EQ(doc.sets.back().count, c.chars - int32_t(c.sets - 1) * 128);
        EXPECT_EQ(doc.sets.back().first, int32_t(c.sets - 1) * 128);
        EXPECT_EQ(doc.sets.back().columns, 32);
        EXPECT_EQ(kAtari.describeFormat(doc), u"raw");
    }
}

TEST(AtariLoad, DosBinaryTakesSegmentsAndSkipsVectors) {
    // The second segment holds the address E000, low byte first, at 02E0. Were it kept as font
    // data, its two bytes would follow the glyphs and the comparison of the whole data would fail.
    Bytes file = test::DosBinary({{0xE000, CountingGlyphs(128)}, {0x02E0, {0x00, 0xE0}}});
    RetroDocument doc = MustLoad(file);
    EXPECT_EQ(doc.variant, kAtariDosBinary);
    EXPECT_EQ(doc.charCount, 128);
    EXPECT_EQ(doc.loadAddress, 0xE000);
    EXPECT_EQ(doc.data, CountingGlyphs(128));
    EXPECT_EQ(kAtari.describeFormat(doc), u"Atari DOS binary, load $E000");

    // Segments are appended; a repeated FF FF marker is skipped; the last
    // segment is cut to the bytes that remain.
    Bytes two = test::DosBinary({{0x02E2, {0, 0}}, {0x6000, Bytes(8, 0x11)}});
    // Continues the file by hand, after the builder's two segments, with a second marker and a
    // segment header that promises more than follows.
    two.insert(two.end(), {0xFF, 0xFF});
    test::PutLe16(two, 0x6100);
    test::PutLe16(two, 0x61FF);  // 256 bytes announced
    // Both addresses in the header are inclusive, so 61FF - 6100 + 1 = 256 bytes are due but 12
    // are there. With the 8 bytes from 6000 that makes 20, or two characters with 4 bytes over.
    two.insert(two.end(), 12, 0x22);
    RetroDocument multi = MustLoad(two);
    EXPECT_EQ(multi.loadAddress, 0x6000);  // the init vector segment does not count
    EXPECT_EQ(multi.charCount, 2);         // 8 + 12 bytes
    // Index 8 is the first byte after the eight 0x11 bytes, which shows that the segments are
    // joined without a gap although their addresses are 0x100 apart.
    EXPECT_EQ(multi.data[8], 0x22);
}

TEST(AtariLoad, BrokenDosBinariesAreRawDumps) {
    // Marker, start 6000, end 5FFF. The fallback reads the whole file as glyphs, marker and header
    // included, which is why the first data byte is FF.
    Bytes endBelowStart{0xFF, 0xFF, 0x00, 0x60, 0xFF, 0x5F};
    endBelowStart.resize(1024, 0x33);
    RetroDocument raw = MustLoad(endBelowStart);
    EXPECT_EQ(raw.variant, kAtariRaw);
    EXPECT_EQ(raw.charCount, 128);
    EXPECT_EQ(raw.data[0], 0xFF);

    // The four bytes fill 02E0-02E3 exactly, so no font data is left and the file falls back to a
    // raw dump. Marker, header and content make 2 + 4 + 4 = 10 bytes.
    RetroDocument vectorsOnly = MustLoad(test::DosBinary({{0x02E0, {0, 0x60, 0, 0x60}}}));
    EXPECT_EQ(vectorsOnly.variant, kAtariRaw);
    EXPECT_EQ(vectorsOnly.charCount, 1);  // 10 bytes

    // Only segments within 02E0-02E3 are vectors.
    RetroDocument nearVectors = MustLoad(test::DosBinary({{0x02E2, Bytes(4, 5)}, {0x6000, Bytes(4, 6)}}));
    // Four bytes from 02E2 end at 02E5, past the vectors, so the segment counts as data and
    // supplies the load address. The character is made of 4 bytes from either segment.
    EXPECT_EQ(nearVectors.variant, kAtariDosBinary);
    EXPECT_EQ(nearVectors.loadAddress, 0x02E2);
    EXPECT_EQ(nearVectors.charCount, 1);

    RetroDocument tooShort = MustLoad(test::DosBinary({{0x6000, Bytes(7, 1)}, {0x7000, Bytes(4, 2)}}));
    EXPECT_EQ(tooShort.variant, kAtariDosBinary);  // 11 bytes of data: one character
    EXPECT_EQ(tooShort.charCount, 1);
}

// The builder fills a glyph's rows with its character code, so a byte read from the document tells
// which character landed there. Codes 32-95 move down by 32, codes 0-31 move up by 64 and codes
// 96-127 stay.
TEST(AtariLoad, WindowsFntWith8x8GlyphsInAtasciiOrder) {
    for (uint16_t version : {0x0200, 0x0300}) {
        RetroDocument doc = MustLoad(test::WindowsFnt(version, 8, 8, 32, 127));
        EXPECT_EQ(doc.variant, kAtariWindowsFnt);
        EXPECT_EQ(doc.charCount, 128);
        EXPECT_EQ(kAtari.describeFormat(doc), u"Windows .FNT (ATASCII order)");
        EXPECT_EQ(doc.data[0], 32);                  // the space at internal code 0
        EXPECT_EQ(doc.data[8 * 0x21], 'A');          // 'A' at internal 0x21
        EXPECT_EQ(doc.data[8 * 0x61 + 7], 'a');      // lower case stays
        for (int c = 0x40; c < 0x60; ++c) EXPECT_EQ(doc.data[8 * c], 0) << c;  // ATASCII 0-31: not in the file
    }
    // Codes 128 and up are dropped; control codes land at internal 64 + code.
    RetroDocument low = MustLoad(test::WindowsFnt(0x0200, 8, 8, 0, 255));
    // Code 0 belongs at internal 64 and code 1 at 65, so their rows hold 0 and 1.
    EXPECT_EQ(low.data[8 * 64 + 1], 0);
    EXPECT_EQ(low.data[8 * 65], 1);
}

// A recognised Windows font that does not suit the module is refused outright, while a file that
// fails the recognition itself is still accepted as a raw dump.
TEST(AtariLoad, OtherWindowsFontResourcesAreRefused) {
    struct Case {
        const char* what;
        Bytes file;
        // Expected result of the module's load.
        bool atari;
    };
    Bytes vector = test::WindowsFnt(0x0300, 8, 8, 32, 127, 1);
    Bytes tall = test::WindowsFnt(0x0300, 8, 16, 32, 127);
    Bytes reversed = test::WindowsFnt(0x0200, 8, 8, 32, 127);
    // Bytes 95 and 96 of the header hold the first and last character code, here 100 and 99.
    reversed[95] = 100;
    reversed[96] = 99;
    Bytes oversized = test::WindowsFnt(0x0200, 8, 16, 32, 127);
    // The glyphs are 8x16 on purpose: if the file were still recognised it would be refused, so
    // its acceptance proves that the size check turned it into a raw dump. The 6x13 font below
    // does the same for the padding limit.
    test::SetLe32(oversized, 2, uint32_t(oversized.size() + 1));  // declared size beyond the file: no resource
    Bytes padded = test::WindowsFnt(0x0300, 8, 8, 32, 127);
    padded.resize(padded.size() + 16, 0);  // up to 16 padding bytes allowed
    Bytes overpadded = test::WindowsFnt(0x0300, 6, 13, 32, 127);
    overpadded.resize(overpadded.size() + 17, 0);
    Case cases[] = {
        {"vector font", vector, false},
        {"8x16 glyphs", tall, false},
        {"last below first", reversed, false},
        {"declared size beyond the file", oversized, true},
        {"16 bytes of padding", padded, true},
        {"17 bytes of padding", overpadded, true},
    };
    for (const Case& c : cases) {
        RetroDocument doc;
        doc.format = &kAtariFormat;
        EXPECT_EQ(kAtari.load(c.file, u"A.FNT", doc), c.atari) << c.what;
    }
    // An 8x8 font is accepted with or without recognition, so the loop alone proves nothing about
    // 16 bytes of padding; the variant does.
    RetroDocument padDoc = MustLoad(padded);
    EXPECT_EQ(padDoc.variant, kAtariWindowsFnt);
    RetroDocument rawDoc = MustLoad(overpadded);
    EXPECT_EQ(rawDoc.variant, kAtariRaw);
}

// A font whose lower-case letters are drawn for ANTIC mode 3: descenders of
// g, j, p, q, y in rows 0-1, empty row 2, ink in row 7.
Bytes Mode3Font(int descenders) {
    Bytes b(1024, 0);
    // The letters a, c, e and o get ink in row 4 alone, which leaves their rows 0-1 empty.
    for (int c : {97, 99, 101, 111}) b[size_t(8 * c + 4)] = 0x3C;
    int placed = 0;
    for (int c : {103, 106, 112, 113, 121}) {
        // Draws the first letters of the list and leaves the others blank: 3 gives g, j and p.
        if (placed++ >= descenders) break;
        b[size_t(8 * c + 0)] = 0x06;
        b[size_t(8 * c + 7)] = 0x3C;
    }
    return b;
}

// Three of the five descender letters are enough for mode 3 and two are not. Ink at the top of an
// 'e' outweighs all five, and so does a set of fewer than 128 characters.
TEST(AtariModes, DefaultModeFromTheLowerCaseShapes) {
    EXPECT_EQ(kAtari.defaultMode(MustLoad(Mode3Font(3))), kAnticMode3);
    EXPECT_EQ(kAtari.defaultMode(MustLoad(Mode3Font(2))), kAnticMode2);
    Bytes inkOnTop = Mode3Font(5);
    inkOnTop[8 * 101 + 1] = 0x10;  // an 'e' with ink in row 1: an ordinary font
    EXPECT_EQ(kAtari.defaultMode(MustLoad(inkOnTop)), kAnticMode2);
    Bytes cut = Mode3Font(5);
    // Cuts off character 127, which is none of the letters drawn, so the result can change through
    // the count alone.
    cut.resize(1016);  // 127 characters
    EXPECT_EQ(kAtari.defaultMode(MustLoad(cut)), kAnticMode2);
}

std::vector<std::string> RenderArt(const RetroDocument& doc, int mode, int set, int glyph, bool inverse) {
    const int rows = kAtari.cellHeight(doc, set, mode);
    // The fill value is not among the colours below, so a pixel the renderer leaves unwritten
    // shows up as '?'.
    std::vector<uint32_t> px(size_t(8 * rows), 0xDEADBEEF);
    kAtari.renderGlyph(doc, mode, set, glyph, inverse, px);
    std::vector<std::string> art;
    for (int y = 0; y < rows; ++y) {
        std::string line;
        for (int x = 0; x < 8; ++x) {
            switch (px[size_t(8 * y + x)]) {
                case 0x1052A4: line += '.'; break;
                case 0x9CD0FF: line += '#'; break;
                case 0x000000: line += ' '; break;
                case 0xD07C2C: line += '1'; break;
                case 0xA4E87C: line += '2'; break;
                case 0x3C70DC: line += '3'; break;
                case 0xE05858: line += 'R'; break;
                default: line += '?';
            }
        }
        art.push_back(line);
    }
    return art;
}

TEST(AtariModes, RendersTheThreeAnticModes) {
    Bytes font(2048, 0);
    // Rows 0 and 1 differ from each other so that their move to the bottom can be followed. Rows 6
    // and 7 run through the four bit pairs, 00 01 10 11 and back.
    const uint8_t glyph[8] = {0x81, 0x42, 0, 0, 0, 0, 0x1B, 0xE4};
    for (int r = 0; r < 8; ++r) {
        font[size_t(8 * 0x60 + r)] = glyph[r];          // codes from 0x60 wrap in mode 3
        font[size_t(8 * 0x61 + r)] = glyph[r];
        font[size_t(8 * 0x21 + r)] = glyph[r];          // upper case: does not
        font[size_t(8 * (128 + 0x61) + r)] = glyph[r];  // the same code in set 2
    }
    RetroDocument doc = MustLoad(font);
    EXPECT_EQ(RenderArt(doc, 0, 0, 0x61, false),
              (std::vector<std::string>{"#......#", ".#....#.", "........", "........", "........", "........",
                                        "...##.##", "###..#.."}));
    EXPECT_EQ(RenderArt(doc, 0, 0, 0x21, true)[0], ".######.");
    // In the ten-row mode, rows 0 and 1 of the glyph appear as rows 8 and 9 and leave the top two
    // empty.
    EXPECT_EQ(RenderArt(doc, 1, 0, 0x61, false),
              (std::vector<std::string>{"........", "........", "........", "........", "........", "........",
                                        "...##.##", "###..#..", "#......#", ".#....#."}));
    EXPECT_EQ(RenderArt(doc, 1, 0, 0x60, false), RenderArt(doc, 1, 0, 0x61, false));
    EXPECT_EQ(RenderArt(doc, 1, 1, 0x61, false), RenderArt(doc, 1, 0, 0x61, false));  // code = index mod 128
    const std::vector<std::string> upper = RenderArt(doc, 1, 0, 0x21, true);
    EXPECT_EQ(upper[0], ".######.");
    EXPECT_EQ(upper[8], "########");  // empty rows below become foreground when inverse
    EXPECT_EQ(upper[9], "########");
    // Mode 4: bit pairs from the top bits down, two pixels each.
    const std::vector<std::string> multi = RenderArt(doc, 2, 0, 0x61, false);
    // 0x81 is 10 00 00 01, hence colour 2, background twice, colour 1.
    EXPECT_EQ(multi[0], "22    11");
    EXPECT_EQ(multi[6], "  112233");
    EXPECT_EQ(multi[7], "332211  ");
    const std::vector<std::string> multiInverse = RenderArt(doc, 2, 0, 0x61, true);
    // Inverse replaces the colour of pair 11 and no other, and row 0 has no such pair.
    EXPECT_EQ(multiInverse[0], multi[0]);
    EXPECT_EQ(multiInverse[6], "  1122RR");
    EXPECT_EQ(multiInverse[7], "RR2211  ");
    EXPECT_EQ(kAtari.backgroundColor(doc, 2), 0x000000u);
    EXPECT_EQ(kAtari.backgroundColor(doc, 1), 0x1052A4u);
}

TEST(AtariText, SampleCharactersMapThroughAtascii) {
    RetroDocument doc = MustLoad(Bytes(1024, 0));
    struct Case {
        char16_t ch;
        int32_t glyph;
        bool inverse;
    } cases[] = {{u'A', 0x21, false}, {u' ', 0x00, false}, {u'a', 0x61, false}, {0x05, 0x45, false},
                 {0x80, 0x40, true},  {0xC1, 0x21, true},  {u'_', 0x3F, false}};
    for (const Case& c : cases) {
        // Starts with the wrong answer, so a call that leaves the flag untouched fails.
        bool inverse = !c.inverse;
        EXPECT_EQ(kAtari.mapSampleChar(doc, 0, c.ch, inverse), c.glyph) << int(c.ch);
        EXPECT_EQ(inverse, c.inverse) << int(c.ch);
    }
    // The round trip over all 128 codes shows that no two of them share an internal code.
    for (int a = 0; a < 128; ++a) EXPECT_EQ(InternalToAtascii(AtasciiToInternal(a)), a);
}

TEST(AtariText, GlyphDescriptions) {
    Bytes font = CountingGlyphs(256);
    RetroDocument two = MustLoad(font);
    // Glyph 0x21 of the second set is character 128 + 33 = 161, or A1, and its offset is 161 x 8 =
    // 1288, or 0508.
    EXPECT_EQ(kAtari.describeGlyph(two, 1, 0x21),
              u"set 2, internal $21 (33)  \u2022  ATASCII $41 (65) 'A'  \u2022  bytes A1 A1 A1 A1 A1 A1 A1 A1  \u2022  "
              u"offset $0508");
    font.resize(1024);
    // With a single set the text leaves out the set number.
    RetroDocument one = MustLoad(font);
    EXPECT_EQ(kAtari.describeGlyph(one, 0, 0x40),
              u"internal $40 (64)  \u2022  ATASCII $00 (0)  \u2022  bytes 40 40 40 40 40 40 40 40  \u2022  offset $0200");
    EXPECT_EQ(kAtari.describeGlyph(one, 0, 0x7D).find(u"'"), WideString::npos);  // ATASCII 0x7D has no character part
    EXPECT_NE(kAtari.describeGlyph(one, 0, 0x7C).find(u"'|'"), WideString::npos);
}

}  // namespace
}  // namespace gw
