// The page's own text (information rows, headings, labels) is drawn in the
// interface font, never in the font being shown. Wine has no "Segoe UI" and
// matches the name to the closest face it knows, which after a private
// registration can be the shown font itself: a font whose family sorts
// before the system's fallback and that lacks the arrow of the Size row or
// the lower-case letters of the labels then draws them as boxes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "font_page_fixture.h"
#include "sfnt_rewrite.h"
#include "win_test_support.h"

namespace {

using namespace gw;
using namespace gwtest;

const wchar_t* kDejaVu = L"fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// DejaVu Sans keeps the standard glyph order for ASCII: space is glyph 3.
std::vector<std::pair<uint16_t, uint16_t>> AsciiRange(char16_t first, char16_t last) {
    std::vector<std::pair<uint16_t, uint16_t>> map;
    for (char16_t c = first; c <= last; ++c) map.push_back({uint16_t(c), uint16_t(c - 0x20 + 3)});
    return map;
}

std::wstring FaceOf(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return face;
}

bool MapsCharacter(HFONT font, wchar_t ch) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    WORD index = 0xFFFF;
    DWORD result = GetGlyphIndicesW(dc, &ch, 1, &index, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return result != GDI_ERROR && index != 0xFFFF;
}

// Each fixture is a DejaVu Sans renamed to a family Wine takes for "Segoe
// UI" and cut down to a few characters. Wine keeps every registration for the
// life of the process, and a face it took once keeps winning over those
// registered later: the first case is the one that shows the fault.
TEST(InterfaceFonts, AreNeverTheFaceBeingShown) {
    struct Case {
        const char16_t* family;
        std::vector<std::pair<uint16_t, uint16_t>> cmap;
    } cases[] = {
        {u"Bitstream Vera Sans", AsciiRange(u' ', u'~')},
        {u"Liberation Sans", AsciiRange(u'A', u'Z')},
        {u"Arial", AsciiRange(u'0', u'9')},
    };
    for (const auto& c : cases) {
        const std::wstring family(c.family, c.family + std::char_traits<char16_t>::length(c.family));
        SCOPED_TRACE(family);
        SfntTables font = ParseSfnt(ReadFileBytes(TestFont(kDejaVu)));
        ASSERT_TRUE(font.tables.count("cmap") && font.tables.count("name"));
        font.tables["cmap"] = UnicodeCmap(c.cmap);
        font.tables["name"] = WindowsNameTable(c.family, c.family);
        TempFile file(L"gw-interface-probe.ttf");
        Bytes data = BuildSfnt(font);
        ASSERT_TRUE(file.Write(data.data(), data.size()));

        FontPage page(file.path());
        FontPageState& s = page.state();
        ASSERT_EQ(Wide(s.message), L"");
        ASSERT_EQ(s.faces.size(), 1u);
        ASSERT_EQ(Wide(s.faces[0].name), family);
        for (HFONT interfaceFont : {s.bodyFont, s.headingFont, s.smallFont}) {
            EXPECT_NE(FaceOf(interfaceFont), family);
            // What the panel writes: the Size row's arrow, the labels' letters.
            for (wchar_t ch : {L'\u2192', L'\u00D7', L'e', L'S'}) EXPECT_TRUE(MapsCharacter(interfaceFont, ch)) << int(ch);
        }
    }
}

}  // namespace
