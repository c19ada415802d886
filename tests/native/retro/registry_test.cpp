/*
 * Checks how a font file is matched to one of two modules, loaded and made ready for display. The
 * first tests take the steps one by one: module order, detect string, extension rule, completion
 * of a loaded document, display name and initial mode. The later ones run whole loads, from a file
 * on disk or from a snapshot read beforehand. Input bytes are built by the writers in gw::test,
 * and files that must exist go into a TempDir, which is deleted when its test ends.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "formats/amiga/amiga_module.h"
#include "formats/atari/atari_module.h"
#include "retro/document_loading.h"
#include "retro/module_registry.h"
#include "retro/retro_builders.h"

namespace gw {
namespace {

using test::Bytes;
using test::TempDir;

TEST(Registry, AtariFirstAmigaSecond) {
    ASSERT_EQ(RetroModules().size(), 2u);
    // The order matters because the Amiga list matches every extension: 2048 zero bytes load as
    // Amiga under x.bin but as Atari under RAW.FNT.
    EXPECT_EQ(RetroModules()[0], &kAtariFormat);
    EXPECT_EQ(RetroModules()[1], &kAmigaFormat);
}

TEST(Registry, DetectStringModulePart) {
    const std::string part = BuildModuleDetectPart();
    EXPECT_EQ(part,
              "EXT=\"FNT\" | EXT=\"FN2\" | ([0]=0 & [1]=0 & [2]=3 & [3]=243) | EXT=\"FONT\" | EXT=\"OTAG\" | "
              "EXT=\"TYPE\"");
}

TEST(Registry, ExtensionRule) {
    struct Case {
        const char16_t* path;
        const char16_t* extension;
        bool atari;
    } cases[] = {
        {u"C:\\fonts\\X.FNT", u"FNT", true},
        {u"C:\\fonts\\x.fn2", u"FN2", true},
        {u"C:\\fonts\\X.FNTX", u"FNTX", false},
        {u"C:\\fonts\\X.FN", u"FN", false},
        {u"C:\\fonts\\X.FNT2", u"FNT2", false},
        {u"C:\\fonts\\topaz\\8", u"", false},
        {u"C:\\fonts.fnt\\8", u"", false},  // the dot belongs to a folder
        {u"/fonts.fnt/8", u"", false},
        {u"C:\\fonts\\x.", u"", false},
        {u"x.Fnt", u"FNT", true},
    };
    for (const Case& c : cases) {
        // The extension comes back in upper case without its dot, and only from the last path
        // component. It must match whole, so FN and FNTX both miss FNT.
        const WideString ext = PathExtension(c.path);
        EXPECT_EQ(ext, c.extension) << WideToUtf8(c.path);
        EXPECT_EQ(ExtensionMatches(kAtariFormat, ext), c.atari) << WideToUtf8(c.path);
        EXPECT_TRUE(ExtensionMatches(kAmigaFormat, ext)) << WideToUtf8(c.path);  // its list holds "*"
    }
}

int32_t FakeDefaultMode(const RetroDocument&) { return 0; }

TEST(Registry, CompletingCutsSetsAndFillsColumns) {
    // A copy, so the changes below leave the shared kAtariFormat as it is for other tests.
    RetroFormat fake = kAtariFormat;
    fake.charsPerSet = 128;
    fake.defaultColumns = 24;
    fake.defaultMode = FakeDefaultMode;
    RetroDocument doc;
    doc.format = &fake;
    // With 128 characters per set, 300 characters split into 128 + 128 + 44, starting at 0, 128
    // and 256.
    doc.charCount = 300;
    CompleteLoadedDocument(doc);
    ASSERT_EQ(doc.sets.size(), 3u);
    const int32_t counts[] = {128, 128, 44};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.sets[i].first, int32_t(128 * i));
        EXPECT_EQ(doc.sets[i].count, counts[i]);
        EXPECT_EQ(doc.sets[i].cellWidth, 8);
        EXPECT_EQ(doc.sets[i].columns, 24);
        EXPECT_TRUE(doc.sets[i].label.empty());
    }
    RetroDocument given;
    given.format = &fake;
    given.charCount = 10;
    // The fourth value is the column count: 0 and -3 give way to the format's 24, while the
    // positive 5 stays.
    given.sets = {{0, 4, 8, 0, u""}, {4, 4, 8, -3, u""}, {8, 2, 8, 5, u""}};
    CompleteLoadedDocument(given);
    ASSERT_EQ(given.sets.size(), 3u);  // sets the module made are kept
    EXPECT_EQ(given.sets[0].columns, 24);
    EXPECT_EQ(given.sets[1].columns, 24);
    EXPECT_EQ(given.sets[2].columns, 5);
}

TEST(Registry, DisplayNames) {
    // A name without an extension gets its folder in front, joined by a forward slash. With no
    // folder to name it stands alone, and a drive counts as a folder.
    EXPECT_EQ(RetroDisplayName(u"D:\\fonts\\topaz\\8"), u"topaz/8");
    EXPECT_EQ(RetroDisplayName(u"D:\\fonts\\topaz.font"), u"topaz.font");
    EXPECT_EQ(RetroDisplayName(u"\\8"), u"8");
    EXPECT_EQ(RetroDisplayName(u"8"), u"8");
    EXPECT_EQ(RetroDisplayName(u"D:\\8"), u"D:/8");
}

TEST(Registry, InitialModeHonoursStickyModeOnlyWhereItExists) {
    Bytes mode3(1024, 0);
    for (int c : {103, 106, 112, 113, 121}) {
        // Glyphs take 8 bytes each, so code 103 covers bytes 824 to 831; its first and last rows
        // are set here and the rest stay blank.
        mode3[size_t(8 * c)] = 0x18;
        mode3[size_t(8 * c + 7)] = 0x18;
    }
    RetroDocument atari;
    ASSERT_TRUE(LoadRetroDocumentFromBytes(mode3, u"x.fnt", atari));
    EXPECT_EQ(ChooseInitialMode(atari, 2), 2);
    EXPECT_EQ(ChooseInitialMode(atari, -1), 1);  // the module's default
    // Mode 3 is refused just like -1 and falls back to the default of 1.
    EXPECT_EQ(ChooseInitialMode(atari, 3), 1);
    RetroDocument amiga;
    ASSERT_TRUE(LoadRetroDocumentFromBytes(Bytes(2048, 0), u"x.bin", amiga));
    // The same 2 that the Atari document accepted gives 0 here, so the valid modes depend on the
    // loaded document.
    EXPECT_EQ(ChooseInitialMode(amiga, 2), 0);
}

TEST(LoadDocument, RefusedFntGoesToTheAmigaModuleThenNowhere) {
    TempDir dir;
    // A Windows font resource of 8x16 glyphs, padded to exactly 2048 bytes.
    Bytes tall = test::WindowsFnt(0x0200, 8, 16, 32, 40);
    tall.resize(2048, 0);
    // The builder stored its own length, 302 bytes (118 header, 40 table, 9 glyphs of 16), so the
    // size field must be set again after padding.
    test::SetLe32(tall, 2, 2048);
    RetroDocument doc;
    ASSERT_TRUE(LoadRetroDocument(Utf8ToWide(dir.Write("TALL.FNT", tall)), doc));
    EXPECT_EQ(doc.format, &kAmigaFormat);
    EXPECT_EQ(doc.variant, kAmigaRawCharset);
    EXPECT_EQ(doc.fileSize, 2048);

    // One byte more and the Amiga module no longer accepts the file as a raw character set, so no
    // module is left.
    tall.resize(2049, 0);
    test::SetLe32(tall, 2, 2049);
    RetroDocument none;
    EXPECT_FALSE(LoadRetroDocument(Utf8ToWide(dir.Write("TALL2.FNT", tall)), none));
    EXPECT_EQ(none.format, nullptr);

    RetroDocument atari;
    ASSERT_TRUE(LoadRetroDocument(Utf8ToWide(dir.Write("RAW.FNT", Bytes(2048, 0))), atari));
    EXPECT_EQ(atari.format, &kAtariFormat);
    EXPECT_EQ(atari.sets.size(), 2u);
}

TEST(LoadDocument, ReadLimitAndMissingFiles) {
    TempDir dir;
    RetroDocument doc;
    EXPECT_FALSE(LoadRetroDocument(Utf8ToWide(dir.Full("missing.fnt")), doc));
    // A tag file loads at any length up to the limit; beyond it no module sees it.
    Bytes tags = test::TagFileWriter().Text(0x9003, "Big").Build();
    // The zeros land behind the terminator and the text, so the tags and their offsets stay valid.
    tags.resize(kLoadReadLimit, 0);
    EXPECT_TRUE(LoadRetroDocument(Utf8ToWide(dir.Write("big.otag", tags)), doc));
    tags.push_back(0);
    RetroDocument over;
    EXPECT_FALSE(LoadRetroDocument(Utf8ToWide(dir.Write("bigger.otag", tags)), over));
}

// ListLoadW reads a file once, with the font page's limit, and hands that
// read to the redirect pass and the load attempt: the snapshot stands in for
// the file, and each pass still refuses what exceeds its own limit.
TEST(LoadDocument, SharedReadStandsInForTheFile) {
    TempDir dir;
    const WideString absent = Utf8ToWide(dir.Full("never-written.fnt"));
    FileSnapshot file = ReadFileSnapshot(Utf8ToWide(dir.Write("RAW.FNT", Bytes(2048, 0))), kFontPageReadLimit);
    ASSERT_TRUE(file.ok);
    RetroDocument atari;
    ASSERT_TRUE(LoadRetroDocument(absent, atari, &file));  // the path is only named, never opened
    EXPECT_EQ(atari.format, &kAtariFormat);
    EXPECT_EQ(atari.fileSize, 2048);

    Bytes tags = test::TagFileWriter().Text(0x9003, "Big").Build();
    // One byte over the load limit but still within the font page's, so the read succeeds and the
    // refusals below come from the passes themselves.
    tags.resize(kLoadReadLimit + 1, 0);
    FileSnapshot big = ReadFileSnapshot(Utf8ToWide(dir.Write("big.otag", tags)), kFontPageReadLimit);
    ASSERT_TRUE(big.ok);
    EXPECT_FALSE(big.FitsWithin(kLoadReadLimit));
    RetroDocument over;
    EXPECT_FALSE(LoadRetroDocument(Utf8ToWide(dir.Full("big.otag")), over, &big));
    WideString target;
    EXPECT_FALSE(RunRedirectPass(Utf8ToWide(dir.Full("big.otag")), target, &big));

    FileSnapshot missing = ReadFileSnapshot(absent, kFontPageReadLimit);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, u"Cannot open the file.");
    RetroDocument none;
    // A snapshot that failed to read makes the load fail too.
    EXPECT_FALSE(LoadRetroDocument(absent, none, &missing));
}

}  // namespace
}  // namespace gw
