// The workarounds for Wine's faults run under Wine only: played as Windows
// (the platform stand-in), the glyph check keeps every character and asks
// nothing, and a font Wine's loader refuses by rule gets no rewritten copy.
#include <gtest/gtest.h>

#include <string>

#include "fontpage/font_registration.h"
#include "fontpage/undrawable_glyphs.h"
#include "platform/win32/wide.h"
#include "font_page_fixture.h"
#include "platform_stand_in.h"
#include "sfnt_rewrite.h"
#include "win32/gdi_holders.h"
#include "win_test_support.h"

namespace {

using namespace gw;
using namespace gwtest;

struct PlatformCase {
    const char* platform;
    bool wine;
};
const PlatformCase kPlatforms[] = {{"Windows", false}, {"Wine", true}};

// U+1CD0 lies wholly above the face's ascent: Wine reports a box of a
// negative height for it, which its renderer cannot draw; Windows draws it.
TEST(PlatformQuirks, GlyphAboveTheAscentIsLeftOutUnderWineOnly) {
    const std::wstring path = std::wstring(GW_FIXTURES) + L"/noto-devanagari/NotoSansDevanagari-Regular.ttf";
    ASSERT_EQ(AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr), 1);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        ASSERT_TRUE(dc);
        GdiObject<HFONT> font(CreateFontW(-48, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                          L"Noto Sans Devanagari"));
        {
            SelectedObject selected(dc, font.get());
            const WideString text = u"a\u1CD0\u0915b";
            for (const PlatformCase& c : kPlatforms) {
                SCOPED_TRACE(c.platform);
                StandInPlatform platform(c.wine);
                EXPECT_EQ(GlyphCrashesWine(dc, 0x1CD0), c.wine);
                EXPECT_FALSE(GlyphCrashesWine(dc, 0x0915));
                EXPECT_EQ(Wide(WithoutGlyphsThatCrashWine(dc, text)), c.wine ? L"a\u0915b" : Wide(text));
            }
        }
        DeleteDC(dc);
    }
    RemoveFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
}

// Wine's loader drops a face whose family begins with a dot; under Wine the
// page registers a copy with the dot replaced and shows the family as the
// font names it. Played as Windows, where such a refusal would be the
// data's own, no copy is made and the page says GDI cannot load it.
TEST(PlatformQuirks, CopyForWinesLoaderRulesIsMadeUnderWineOnly) {
    SfntTables font = ParseSfnt(ReadFileBytes(TestFont(
        L"fonts-glyphicons-halflings/usr/share/fonts/truetype/glyphicons/glyphicons-halflings-regular.ttf")));
    ASSERT_TRUE(font.tables.count("name"));
    for (const PlatformCase& c : kPlatforms) {
        SCOPED_TRACE(c.platform);
        // Wine keeps memory registrations for the life of the process: a
        // name of each case's own.
        const std::u16string family = c.wine ? u".Glyphwick Dot Wine" : u".Glyphwick Dot Windows";
        font.tables["name"] = WindowsNameTable(family, family);
        const Bytes bytes = BuildSfnt(font);
        FontPageState state;
        state.containerKind = ContainerKind::Sfnt;
        state.path = u"Z:\\nowhere\\dot.ttf";
        StandInPlatform platform(c.wine);
        RegisterFont(state, bytes);
        if (c.wine) {
            EXPECT_EQ(Wide(state.message), L"");
            ASSERT_EQ(state.faces.size(), 1u);
            EXPECT_EQ(Wide(state.faces[0].family), Wide(family));
        } else {
            EXPECT_EQ(Wide(state.message), L"Windows (GDI) cannot load this font (unsupported or damaged data).");
            EXPECT_TRUE(state.faces.empty());
        }
        ReleaseFonts(state);
    }
}

}  // namespace
