// The font page's content checked against what it draws and against GDI:
// the character map lists only characters the face maps, its heading counts
// them, a face without Latin letters shows samples of its own characters, a
// face that maps few characters keeps its short list, and the scroll steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontpage/font_page_window.h"
#include "fontpage/page_renderer.h"
#include "sfnt_rewrite.h"
#include "font_page_fixture.h"
#include "win_test_support.h"

namespace {

using namespace gw;
using namespace gwtest;



// Every text the page draws, in drawing order: the page is rendered whole
// (a client as tall as the page) into an enhanced metafile whose text
// records are then read back.
std::vector<std::wstring> DrawnTexts(FontPageState& s, int width) {
    std::vector<std::wstring> texts;
    HDC reference = GetDC(nullptr);
    HDC recorder = CreateEnhMetaFileW(reference, nullptr, nullptr, nullptr);
    ReleaseDC(nullptr, reference);
    if (!recorder) return texts;
    const int savedScroll = s.scrollPos;
    s.scrollPos = 0;
    RenderPage(s, recorder, width, s.pageHeight, true);
    s.scrollPos = savedScroll;
    HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
    UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
    std::vector<BYTE> bits(size);
    GetEnhMetaFileBits(metafile, size, bits.data());
    DeleteEnhMetaFile(metafile);
    for (size_t at = 0; at + sizeof(EMR) <= bits.size();) {
        const auto* record = reinterpret_cast<const EMR*>(bits.data() + at);
        if (record->nSize < sizeof(EMR) || record->nSize > bits.size() - at) break;
        if (record->iType == EMR_EXTTEXTOUTW && record->nSize >= sizeof(EMREXTTEXTOUTW)) {
            const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
            size_t offset = text->emrtext.offString, count = text->emrtext.nChars;
            // Text-less records are the background fills.
            if (count > 0 && offset <= record->nSize && count <= (record->nSize - offset) / sizeof(wchar_t))
                texts.emplace_back(reinterpret_cast<const wchar_t*>(bits.data() + at + offset), count);
        }
        at += record->nSize;
    }
    return texts;
}

int CountOf(const std::vector<std::wstring>& texts, const std::wstring& wanted) {
    int n = 0;
    for (const auto& t : texts) n += t == wanted;
    return n;
}

// GDI's glyph indices of the listed characters in the character-map font;
// 0xFFFF marks a character the face does not map.
std::vector<WORD> GlyphIndicesOfList(FontPageState& s) {
    std::wstring text;
    for (uint32_t c : s.codePoints) text.push_back(wchar_t(c));
    std::vector<WORD> indices(text.size());
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, ScalableFont(s, Scaled(s, 30)));
    DWORD done = GetGlyphIndicesW(screen, text.c_str(), int(text.size()), indices.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    if (done == GDI_ERROR) indices.assign(indices.size(), 0xFFFF);
    return indices;
}

// How many characters the page may list that GDI maps in the character-map
// font, counted character by character through GetGlyphIndicesW rather than
// from the ranges the list is built from: printable ASCII and the BMP from
// U+00A0, without surrogates and the two non-characters at its end.
size_t MappedListableCharacters(FontPageState& s) {
    std::wstring text;
    for (uint32_t c = 0x20; c <= 0xFFFD; ++c)
        if (c <= 0x7E || (c >= 0xA0 && (c < 0xD800 || c > 0xDFFF))) text.push_back(wchar_t(c));
    std::vector<WORD> indices(text.size());
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, ScalableFont(s, Scaled(s, 30)));
    DWORD done = GetGlyphIndicesW(screen, text.c_str(), int(text.size()), indices.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    if (done == GDI_ERROR) return 0;
    size_t mapped = 0;
    for (WORD index : indices) mapped += index != 0xFFFF;
    return mapped;
}

// The number in the drawn heading "CHARACTER MAP  ·  N characters", -1 when
// no text has that form.
long HeadingCount(const std::vector<std::wstring>& texts) {
    const std::wstring prefix = L"CHARACTER MAP  \u00B7  ", suffix = L" characters";
    for (const auto& t : texts) {
        if (t.size() <= prefix.size() + suffix.size() || t.compare(0, prefix.size(), prefix) != 0 ||
            t.compare(t.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::wstring number = t.substr(prefix.size(), t.size() - prefix.size() - suffix.size());
        if (number.find_first_not_of(L"0123456789") == std::wstring::npos) return std::stol(number);
    }
    return -1;
}

const wchar_t* kDejaVu = L"fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const wchar_t* kInterDisplay = L"fonts-inter-variable/usr/share/fonts/truetype/inter-vf/InterDisplay.var.ttf";
const wchar_t* kAwesomeTtf = L"fonts-font-awesome/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";
const wchar_t* kAwesomeOtf = L"fonts-font-awesome/usr/share/fonts/opentype/font-awesome/FontAwesome.otf";
const wchar_t* kGlyphicons = L"fonts-glyphicons-halflings/usr/share/fonts/truetype/glyphicons/glyphicons-halflings-regular.ttf";

// DejaVu Sans and Inter map characters above U+FFFF (emoji, enclosed
// letters, ...), which must not show up in the map as other characters.
TEST(CharacterMap, ListsOnlyMappedBmpCharactersAndTheHeadingCountsThem) {
    struct Case {
        const wchar_t* font;
        size_t atLeast;
    } cases[] = {{kDejaVu, 3000}, {kInterDisplay, 1500}, {kAwesomeTtf, 600}, {kAwesomeOtf, 600}};
    for (const auto& c : cases) {
        FontPage page(TestFont(c.font));
        FontPageState& s = page.state();
        ASSERT_EQ(Wide(s.message), L"") << c.font;
        ASSERT_GE(s.codePoints.size(), c.atLeast) << c.font;
        EXPECT_FALSE(s.byteCharMap);
        for (size_t i = 1; i < s.codePoints.size(); ++i)
            ASSERT_LT(s.codePoints[i - 1], s.codePoints[i]) << c.font << " at " << i;
        std::vector<WORD> indices = GlyphIndicesOfList(s);
        size_t unmapped = 0;
        for (size_t i = 0; i < indices.size(); ++i) {
            if (indices[i] == 0xFFFF && unmapped++ < 3)
                ADD_FAILURE() << c.font << ": U+" << std::hex << s.codePoints[i] << " is listed but not mapped";
        }
        EXPECT_EQ(unmapped, 0u) << c.font;

        std::vector<std::wstring> texts = DrawnTexts(s, 983);
        EXPECT_EQ(HeadingCount(texts), long(MappedListableCharacters(s))) << c.font;
        wchar_t last[16];
        swprintf(last, 16, L"U+%04X", unsigned(s.codePoints.back()));
        EXPECT_EQ(CountOf(texts, last), 1) << c.font;
    }
}

// The samples of a face without "A" and "g": runs of its own characters.
void ExpectOwnCharacterSamples(const FontPageState& s, const wchar_t* font) {
    const int sizes[] = {14, 20, 28, 40, 56, 84};
    const size_t counts[] = {160, 90, 48, 28, 16, 8};
    ASSERT_EQ(s.samples.size(), 6u) << font;
    const auto& cps = s.codePoints;
    ASSERT_FALSE(cps.empty()) << font;
    // The samples start at the first of the longest runs of consecutive code points.
    size_t bestStart = 0, bestLength = 0;
    for (size_t i = 0; i < cps.size();) {
        size_t j = i + 1;
        while (j < cps.size() && cps[j] == cps[j - 1] + 1) ++j;
        if (j - i > bestLength) bestStart = i, bestLength = j - i;
        i = j;
    }
    for (size_t k = 0; k < 6; ++k) {
        const TextSample& sample = s.samples[k];
        EXPECT_EQ(sample.sizePx, sizes[k]) << font;
        EXPECT_EQ(sample.rasterIndex, -1) << font;
        EXPECT_EQ(Wide(sample.label), std::to_wstring(sizes[k]) + L" px") << font;
        const size_t expectedLength = std::min(counts[k], cps.size() - bestStart);
        ASSERT_EQ(sample.text.size(), expectedLength) << font << " sample " << k;
        for (size_t i = 0; i < expectedLength; ++i)
            ASSERT_EQ(uint32_t(sample.text[i]), cps[bestStart + i]) << font << " sample " << k << " char " << i;
    }
}

TEST(TextSamples, SymbolFontsShowSixSamplesOfTheirOwnCharacters) {
    for (const wchar_t* font : {kAwesomeTtf, kAwesomeOtf}) {
        FontPage page(TestFont(font));
        FontPageState& s = page.state();
        ASSERT_EQ(Wide(s.message), L"") << font;
        ASSERT_EQ(s.faces.size(), 1u) << font;
        EXPECT_EQ(s.faces[0].kind, FaceKind::Scalable) << font;
        EXPECT_FALSE(s.hasLatin) << font;
        ExpectOwnCharacterSamples(s, font);
        // Each label is drawn once, the title in the interface font.
        std::vector<std::wstring> texts = DrawnTexts(s, 983);
        for (int size : {14, 20, 28, 40, 56, 84}) EXPECT_EQ(CountOf(texts, std::to_wstring(size) + L" px"), 1) << font;
        EXPECT_EQ(CountOf(texts, L"12 px"), 0) << font;
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), Wide(s.faces[0].name)) << font;
    }
}

TEST(TextSamples, LatinFontsShowTheNineLatinSamples) {
    FontPage page(TestFont(kInterDisplay));
    const FontPageState& s = page.state();
    ASSERT_TRUE(s.hasLatin);
    std::vector<int> sizes;
    for (const auto& sample : s.samples) sizes.push_back(sample.sizePx);
    EXPECT_EQ(sizes, (std::vector<int>{12, 16, 22, 28, 36, 36, 36, 56, 84}));
}

// A TrueType face that maps five private-use characters to real glyphs: too
// few for the map to count as coverage, but a scalable face keeps them.
TEST(CharacterMap, ScalableFaceWithFewCharactersKeepsItsShortList) {
    SfntTables font = ParseSfnt(ReadFileBytes(TestFont(kGlyphicons)));
    ASSERT_TRUE(font.tables.count("cmap") && font.tables.count("name"));
    font.tables["cmap"] = UnicodeCmap({{0xE101, 20}, {0xE102, 21}, {0xE103, 22}, {0xE104, 23}, {0xE105, 24}});
    font.tables["name"] = WindowsNameTable(u"Glyphwick Five Marks", u"Glyphwick Five Marks");
    TempFile file(L"gw-five-marks.ttf");
    Bytes data = BuildSfnt(font);
    ASSERT_TRUE(file.Write(data.data(), data.size()));

    FontPage page(file.path());
    FontPageState& s = page.state();
    ASSERT_EQ(Wide(s.message), L"");
    ASSERT_EQ(s.faces.size(), 1u);
    EXPECT_EQ(Wide(s.faces[0].name), L"Glyphwick Five Marks");
    EXPECT_EQ(s.codePoints, (std::vector<uint32_t>{0xE101, 0xE102, 0xE103, 0xE104, 0xE105}));
    EXPECT_FALSE(s.byteCharMap);
    EXPECT_FALSE(s.hasLatin);
    for (const auto& sample : s.samples) EXPECT_EQ(Wide(sample.text), L"\uE101\uE102\uE103\uE104\uE105");
    std::vector<std::wstring> texts = DrawnTexts(s, 983);
    EXPECT_EQ(CountOf(texts, L"CHARACTER MAP  \u00B7  5 characters"), 1);
    for (const wchar_t* label : {L"U+E101", L"U+E102", L"U+E103", L"U+E104", L"U+E105"})
        EXPECT_EQ(CountOf(texts, label), 1) << label;
}

TEST(Scrolling, PageStepsOfKeysAndScrollBar) {
    struct Case {
        int clientHeight;
        int keyStep;  // max(client height - 40, 40)
    } cases[] = {{500, 460}, {300, 260}, {30, 40}};
    for (const auto& c : cases) {
        FontPage page(TestFont(kDejaVu), 700, c.clientHeight);
        FontPageState& s = page.state();
        ASSERT_EQ(s.dpi, 96u);
        RECT client{};
        GetClientRect(page.hwnd(), &client);
        ASSERT_EQ(client.bottom, c.clientHeight);
        ASSERT_GT(s.pageHeight, 4 * c.clientHeight + 200);
        auto barPosition = [&] {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_POS | SIF_PAGE;
            GetScrollInfo(page.hwnd(), SB_VERT, &si);
            EXPECT_EQ(si.nPage, UINT(c.clientHeight));
            return si.nPos;
        };
        SendKey(page.hwnd(), VK_NEXT);
        EXPECT_EQ(s.scrollPos, c.keyStep) << c.clientHeight;
        SendMessageW(page.hwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
        EXPECT_EQ(s.scrollPos, 2 * c.keyStep) << c.clientHeight;
        EXPECT_EQ(barPosition(), s.scrollPos);
        SendMessageW(page.hwnd(), WM_VSCROLL, SB_PAGEUP, 0);
        EXPECT_EQ(s.scrollPos, c.keyStep) << c.clientHeight;
        SendKey(page.hwnd(), VK_PRIOR);
        EXPECT_EQ(s.scrollPos, 0) << c.clientHeight;
        // At the end, further page steps stay at the end of the range.
        SendKey(page.hwnd(), VK_END);
        const int end = s.pageHeight - c.clientHeight;
        EXPECT_EQ(s.scrollPos, end);
        SendKey(page.hwnd(), VK_NEXT);
        SendMessageW(page.hwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
        EXPECT_EQ(s.scrollPos, end);
        EXPECT_EQ(barPosition(), end);
        EXPECT_EQ(page.host().TakeForwardedKeys(), L"");
    }
}

}  // namespace
