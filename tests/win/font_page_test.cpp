// The font page window, created through the same code the exports use.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fontpage/font_page_window.h"
#include "fontpage/page_input.h"
#include "host/resource_counts.h"
#include "fontpage/page_renderer.h"
#include "font_page_fixture.h"
#include "win_test_support.h"
#include "window_dpi_stand_in.h"

#ifndef WM_DPICHANGED_AFTERPARENT
// Windows headers set to a target below Windows 10 leave this message out, so its value is
// supplied here. The DPI test at the end sends it by hand.
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace {

using namespace gw;
using namespace gwtest;

// Walks the rows in order and returns the value of the first one whose label matches exactly. A
// label that is not there gives "<missing>" instead of an error, so a test can also check that a
// row is absent, as with "Face" for a file that holds a single face.
std::wstring RowValue(const FontPageState& s, const char16_t* label) {
    for (const auto& row : s.infoRows)
        if (row.label == label) return Wide(row.value);
    return L"<missing>";
}

const wchar_t* kDejaVu = L"fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const wchar_t* kComicNeue = L"fonts-comic-neue/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf";
const wchar_t* kNotoCjk = L"fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";
const wchar_t* kSansSerifFon = L"fonts-wine/usr/share/wine/fonts/sserife.fon";

TEST(FontPageFailures, EachReadOrLoadFailureShowsItsMessage) {
    TempFile text(L"gw-test-plain.txt");
    const char content[] = "just some text, not a font\r\n";
    // The size leaves out the terminating NUL, so the file holds the text alone.
    ASSERT_TRUE(text.Write(content, sizeof content - 1));
    TempFile empty(L"gw-test-empty.fon");
    ASSERT_TRUE(empty.Write("", 0));
    TempFile tooLarge(L"gw-test-large.ttf");
    // One byte above 128 MiB (128 * 1024 * 1024 = 134217728). AFileExactlyAtTheLimitIsRead takes
    // the other side of this boundary, and the two tests together fix the limit as inclusive.
    ASSERT_TRUE(tooLarge.MakeSparse(134217728ull + 1));
    TempFile badSfnt(L"gw-test-bad.ttf");
    // The bytes left out of the list are zero, and all 16 are written. This file has to reach a
    // different refusal than plain text does: the message speaks of unsupported or damaged data.
    const unsigned char sfnt[16] = {0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(badSfnt.Write(sfnt, sizeof sfnt));

    struct Case {
        std::wstring path;
        const wchar_t* message;
    } cases[] = {
        {text.path(), L"Windows (GDI) cannot load this font file."},
        {empty.path(), L"Windows (GDI) cannot load this font file."},
        {tooLarge.path(), L"File is too large or its size is unknown."},
        {L"Z:/nonexistent/folder/missing.ttf", L"Cannot open the file."},
        {badSfnt.path(), L"Windows (GDI) cannot load this font (unsupported or damaged data)."},
    };
    // Each case gets its own page, closed at the end of its turn, so no message or face list
    // carries over to the next one.
    for (const auto& c : cases) {
        FontPage page(c.path);
        // A file that fails to load still gets a window, which then shows the message. The check
        // has to stop the test, because Message() and state() go through this handle.
        ASSERT_NE(page.hwnd(), nullptr) << c.path;
        EXPECT_EQ(page.Message(), c.message) << c.path;
        EXPECT_TRUE(page.state().faces.empty());
        // Copy on a failure page copies the message alone, without a line break.
        SendKey(page.hwnd(), 'C', true);
        // The clipboard text is compared whole, so a line break added after the message would fail
        // here.
        EXPECT_EQ(ClipboardText(), c.message);
    }
}

TEST(FontPageFailures, AFileExactlyAtTheLimitIsRead) {
    TempFile atLimit(L"gw-test-limit.fon");
    ASSERT_TRUE(atLimit.MakeSparse(134217728ull));
    FontPage page(atLimit.path());
    // All zero bytes: read whole, then refused by GDI rather than by the size test.
    EXPECT_EQ(page.Message(), L"Windows (GDI) cannot load this font file.");
    EXPECT_EQ(page.state().fileSize, 134217728ull);
}

TEST(FontPageFaces, TrueTypeFileShowsOneScalableFace) {
    FontPage page(TestFont(kDejaVu));
    const FontPageState& s = page.state();
    // An empty message means the file was loaded. A failed load leaves the face list empty, so
    // this stops the test before faces[0] is used below.
    ASSERT_EQ(page.Message(), L"");
    ASSERT_EQ(s.faces.size(), 1u);
    EXPECT_EQ(s.faces[0].kind, FaceKind::Scalable);
    EXPECT_EQ(Wide(s.faces[0].name), L"DejaVu Sans");
    EXPECT_TRUE(s.hasLatin);
    EXPECT_EQ(RowValue(s, u"Type"), L"Scalable \u2013 TrueType outlines");
    // With one face there is nothing to switch between, so the row with the position and the arrow
    // hint is left out. The collection test expects that same row to be present.
    EXPECT_EQ(RowValue(s, u"Face"), L"<missing>");
    EXPECT_EQ(RowValue(s, u"Family"), L"<missing>");
    EXPECT_GT(s.codePoints.size(), 3000u);
}

TEST(FontPageFaces, CffOpenTypeFaceIsScalableNotAVectorFont) {
    FontPage page(TestFont(kComicNeue));
    const FontPageState& s = page.state();
    ASSERT_EQ(page.Message(), L"");
    ASSERT_FALSE(s.faces.empty());
    // The kind is the same as for a TrueType file. The difference in outlines appears in
    // sfnt.isCff and in the text of the Type row.
    EXPECT_EQ(s.faces[0].kind, FaceKind::Scalable);
    EXPECT_TRUE(s.sfnt.isCff);
    EXPECT_EQ(RowValue(s, u"Type"), L"Scalable \u2013 OpenType, PostScript (CFF) outlines");
}

TEST(FontPageFaces, CollectionFacesSwitchWithWrapAround) {
    FontPage page(TestFont(kNotoCjk));
    // A reference to the live state, so the checks after each key see what that key changed.
    FontPageState& s = page.state();
    ASSERT_EQ(page.Message(), L"");
    const int n = int(s.faces.size());
    ASSERT_GE(n, 5);
    EXPECT_EQ(RowValue(s, u"Container"), L"TrueType/OpenType Collection");
    EXPECT_EQ(RowValue(s, u"Face"), L"1 of " + std::to_wstring(n) + L"   (\u2190 / \u2192 to switch)");
    // Scrolls away from the top first. Without this, the check that a face switch returns the
    // position to 0 would pass even if the switch left the position alone.
    SendKey(page.hwnd(), VK_END);
    EXPECT_GT(s.scrollPos, 0);
    // Left from the first face goes to the last one, and Right from there comes back to the first.
    // With 5 faces, currentFace runs 0, 4, 0, 1.
    SendKey(page.hwnd(), VK_LEFT);
    EXPECT_EQ(s.currentFace, n - 1);
    EXPECT_EQ(s.scrollPos, 0);
    SendKey(page.hwnd(), VK_RIGHT);
    EXPECT_EQ(s.currentFace, 0);
    SendKey(page.hwnd(), VK_RIGHT);
    EXPECT_EQ(s.currentFace, 1);
    EXPECT_EQ(RowValue(s, u"Face"), L"2 of " + std::to_wstring(n) + L"   (\u2190 / \u2192 to switch)");
    // The page used up the End and arrow keys itself, so none of them reached the host.
    EXPECT_EQ(page.host().TakeForwardedKeys(), L"");
}

TEST(FontPageFaces, RasterFonFileShowsItsOwnSizesAndByteCodes) {
    FontPage page(TestFont(kSansSerifFon));
    const FontPageState& s = page.state();
    ASSERT_EQ(page.Message(), L"");
    ASSERT_EQ(s.faces.size(), 1u);
    const FaceRecord& f = s.faces[0];
    EXPECT_EQ(f.kind, FaceKind::Raster);
    ASSERT_EQ(f.rasterSizes.size(), 3u);
    EXPECT_EQ(f.rasterSizes[0].height, 13);
    EXPECT_EQ(f.rasterSizes[1].height, 16);
    EXPECT_EQ(f.rasterSizes[2].height, 20);
    EXPECT_EQ(RowValue(s, u"Sizes (px)"), L"13, 16, 20");
    EXPECT_EQ(RowValue(s, u"Font resources"), L"3");
    EXPECT_EQ(RowValue(s, u"FNT version"), L"3.0");
    // This font is mapped by single-byte codes, which is why the list of characters runs from 0x20
    // to 0xFF and not over Unicode ranges.
    EXPECT_TRUE(s.byteCharMap);
    ASSERT_FALSE(s.codePoints.empty());
    EXPECT_EQ(s.codePoints.front(), 0x20u);
    EXPECT_EQ(s.codePoints.back(), 0xFFu);
    EXPECT_EQ(s.charMapRasterIndex, 2);  // 20 px is closest to 20
    // One sample for each of the three raster sizes.
    EXPECT_EQ(s.samples.size(), 3u);
}

// Joins the heights in their stored order with bare commas, so 6, 8 and 12 give "6,8,12". The
// page's own "Sizes (px)" row has a space after each comma, so the two forms cannot be compared
// with each other. Equal heights are kept, as in "16,16".
std::wstring JoinedHeights(const FaceRecord& f) {
    std::wstring out;
    for (const auto& r : f.rasterSizes) out += (out.empty() ? L"" : L",") + std::to_wstring(r.height);
    return out;
}

TEST(FontPageFaces, CorpusResourceFontsShowTheirOwnRasterSizes) {
    struct Case {
        const wchar_t* file;
        const wchar_t* name;
        const wchar_t* heights;
        int resources;  // -1: a bare .FNT, which has no executable around it
    } cases[] = {
        {L"winfon/bare-fnt/6x13.fnt", L"fixed Regular", L"13", -1},
        {L"winfon/monobit/6x13.fon", L"fixed Regular", L"13", 1},
        {L"made/winfon/Terminal6.FON", L"Terminal Regular", L"6,8,12,16,18", 6},
        {L"winfon/vileR-oldschool/Bm437_IBM_VGA_9x16.FON", L"Bm437 IBM VGA 9x16 Regular", L"16", 1},
        {L"winfon/vileR-oldschool/Bm437_IBM_XGA-AI_12x20.FON", L"Bm437 IBM XGA-AI 12x20 Regular", L"20", 1},
        // One size in two character sets (ANSI and Big5): two raster sizes.
        {L"winfon/wine/cvgasys.fon", L"System Regular", L"16,16", 2},
    };
    for (const auto& c : cases) {
        FontPage page(CorpusFile(c.file));
        const FontPageState& s = page.state();
        ASSERT_EQ(page.Message(), L"") << c.file;
        ASSERT_EQ(s.faces.size(), 1u) << c.file;
        EXPECT_EQ(s.faces[0].kind, FaceKind::Raster) << c.file;
        EXPECT_EQ(Wide(s.faces[0].name), c.name) << c.file;
        EXPECT_EQ(JoinedHeights(s.faces[0]), c.heights) << c.file;
        EXPECT_EQ(s.fon.valid, c.resources > 0) << c.file;
        if (c.resources > 0) {
            EXPECT_EQ(int(s.fon.resources.size()), c.resources) << c.file;
        }
        EXPECT_TRUE(s.byteCharMap) << c.file;
    }
}

TEST(FontPageFaces, VectorFonIsRefusedByWinesGdi) {
    // Wine's AddFontResourceExW does not take FNT version 1 stroke fonts.
    FontPage page(CorpusFile(L"winfon/monobit/hershey.fon"));
    EXPECT_EQ(page.Message(), L"Windows (GDI) cannot load this font file.");
    // The page reads the file's structure itself, apart from GDI. The resource details are
    // therefore filled in even though GDI refused the font.
    EXPECT_TRUE(page.state().fon.valid);
    EXPECT_TRUE(page.state().fon.resources.front().isVector);
}

// Makes the creation of font page windows on this thread fail at one
// message, after the page's own procedure has handled it: a CBT hook
// subclasses each new page before its first message, as a host's hook could.
class FailingCreation {
public:
    // The message to fail at is stored before the hook goes in, so the hook never runs with an old
    // value. The hook covers the current thread alone, which is why it needs no module handle.
    explicit FailingCreation(UINT failAt) {
        failAt_ = failAt;
        hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    }
    // Removing the hook ends the subclassing of new pages, so a page created after this object is
    // gone gets its normal procedure.
    ~FailingCreation() { UnhookWindowsHookEx(hook_); }
    bool installed() const { return hook_ != nullptr; }

private:
    // HCBT_CREATEWND arrives when the window exists but has not yet had WM_NCCREATE, so a
    // procedure swapped in here sees every message of the creation. The class name is compared
    // because other windows created on the thread must stay as they are. The call is passed on in
    // each case, since a nonzero answer would itself cancel the creation.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            HWND created = reinterpret_cast<HWND>(wParam);
            wchar_t name[64] = {};
            GetClassNameW(created, name, 64);
            if (std::wstring(name) == kFontPageClass)
                SetWindowLongPtrW(created, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Failing));
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    // The real procedure runs first, so by the time a failure is reported the page has already
    // taken its state and made its fonts. Failing before that call would leave nothing to clean up
    // and the test would prove nothing.
    static LRESULT CALLBACK Failing(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        LRESULT result = FontPageWindowProc(hwnd, msg, wParam, lParam);
        if (msg != failAt_) return result;
        // The two messages report failure differently: WM_NCCREATE by FALSE, WM_CREATE by -1.
        // Other messages keep the result of the real procedure, including those sent while the
        // window is torn down.
        return msg == WM_NCCREATE ? FALSE : -1;
    }
    // Static because Windows calls both callbacks without an object pointer. Two of these objects
    // alive at once would share the value, so the test makes one at a time.
    static inline UINT failAt_ = 0;
    HHOOK hook_ = nullptr;
};

// The state adopted at WM_NCCREATE, with the fonts WM_CREATE made for it, is
// freed exactly once when creation fails afterwards (then Windows and Wine
// may send WM_NCDESTROY without WM_DESTROY).
TEST(FontPageLifetime, FailedCreationFreesTheAdoptedStateOnce) {
    const std::wstring path = TestFont(kDejaVu);
    const WideString shown(path.begin(), path.end());
    { FontPage warmUp(path); }  // process-wide objects: the registered font, system fonts
    // Created before the first count, so the host's own window is in both counts and cancels out.
    HostWindow host;
    const auto before = gw::host::MeasureResources();
    for (UINT failAt : {UINT(WM_NCCREATE), UINT(WM_CREATE)}) {
        SCOPED_TRACE(failAt);
        // Repeating the failure makes a leak add up: one object lost in each creation would leave
        // the second count 6 higher (2 messages, 3 turns each).
        for (int i = 0; i < 3; ++i) {
            FailingCreation failing(failAt);
            ASSERT_TRUE(failing.installed());
            EXPECT_EQ(CreateFontPageWindow(GetModuleHandleW(nullptr), host.hwnd(), shown, {}), nullptr);
        }
    }
    const auto after = gw::host::MeasureResources();
    // Guards the comparison below: if counting did not work and gave 0 both times, the equal
    // counts would mean nothing.
    EXPECT_GT(before.gdiObjects, 0u);
    EXPECT_EQ(after.gdiObjects, before.gdiObjects) << before.gdiSource;
    EXPECT_EQ(after.userObjects, before.userObjects) << before.userSource;
    // A page that is created normally still works after the failures.
    FontPage page(path);
    EXPECT_EQ(page.Message(), L"");
}

TEST(FontPageLayout, MeasuringAndPaintingGiveTheSameHeight) {
    FontPage page(TestFont(kDejaVu), 700, 500);
    FontPageState& s = page.state();
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // The bitmap is just 500 rows high while the page can be much taller. Drawing beyond it is
    // clipped, which does no harm here because the returned height is compared and not the pixels.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 683, 500);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The palette may change colours but not the layout, so both palettes have to give the same
    // height.
    for (bool dark : {false, true}) {
        s.darkPalette = dark;
        int measured = RenderPage(s, memory, 683, 500, false);
        // Painting ends below the client area: a client as tall as the page
        // paints all of it.
        int painted = RenderPage(s, memory, 683, measured, true);
        EXPECT_EQ(measured, painted);
        EXPECT_EQ(measured, s.pageHeight);
    }
    // The old bitmap goes back in first, because a bitmap still selected into a device context
    // cannot be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Dispatches the messages waiting for this window until none are left, including those posted
// while it runs. This lets work the page put off until after its paint run inside a test that has
// no message loop.
void DeliverPostedMessages(HWND hwnd) {
    MSG msg;
    while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(FontPageLayout, TheFirstPaintComesBeforeTheWholePageIsMeasured) {
    // The last argument keeps the fixture from measuring the page, so it stays as it is before the
    // first paint.
    FontPage page(TestFont(kDejaVu), 1000, 700, false);
    FontPageState& s = page.state();
    ASSERT_EQ(page.Message(), L"");
    EXPECT_TRUE(s.layoutPending);
    EXPECT_EQ(s.pageHeight, 0);
    const std::vector<uint32_t> first = PrintedPixels(page.hwnd());
    ASSERT_FALSE(first.empty());
    // The character map lies below the first screen: neither the page's
    // height nor the list of characters was needed for it.
    EXPECT_TRUE(s.layoutPending);
    // The list of characters is built when it is needed, and the first screen does not reach it.
    EXPECT_TRUE(s.codePoints.empty());
    EXPECT_FALSE(s.registeredSfnt.empty());  // GDI has its copy; ours goes after the paint
    DeliverPostedMessages(page.hwnd());
    EXPECT_FALSE(s.layoutPending);
    EXPECT_TRUE(s.registeredSfnt.empty());
    EXPECT_GT(s.pageHeight, 3000);
    EXPECT_GT(s.codePoints.size(), 1000u);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(page.hwnd(), SB_VERT, &si);
    // The scroll range includes its last value, hence the minus 1. For a page 3000 high and a
    // client 700 high, the bar runs to 2999 with a page of 700, and its furthest position is 2999
    // - 700 + 1 = 2300, which is page height minus client height.
    EXPECT_EQ(si.nMax, s.pageHeight - 1);
    RECT client{};
    GetClientRect(page.hwnd(), &client);
    EXPECT_EQ(int(si.nPage), int(client.bottom));
    // The same pixels as a paint of the measured page.
    EXPECT_TRUE(PrintedPixels(page.hwnd()) == first);
}

TEST(FontPageLayout, InputBeforeTheFirstPaintMeasuresThePageFirst) {
    FontPage page(TestFont(kDejaVu), 1000, 700, false);
    FontPageState& s = page.state();
    ASSERT_TRUE(s.layoutPending);
    RECT client{};
    GetClientRect(page.hwnd(), &client);
    // End cannot be worked out without the page height, so the key has to trigger the measuring
    // that no paint has done yet.
    SendKey(page.hwnd(), VK_END);
    EXPECT_FALSE(s.layoutPending);
    EXPECT_GT(s.pageHeight, 3000);
    EXPECT_EQ(s.scrollPos, s.pageHeight - int(client.bottom));
}

TEST(FontPageLayout, ResizingMeasuresThePageAgainOnlyWhenTheWidthChanges) {
    FontPage page(TestFont(kDejaVu), 1000, 700);
    FontPageState& s = page.state();
    const int measured = s.pageHeight;
    ASSERT_GT(measured, 1000);
    RECT client{};
    GetClientRect(page.hwnd(), &client);
    const int width = client.right;
    auto scrollInfo = [&] {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        GetScrollInfo(page.hwnd(), SB_VERT, &si);
        return si;
    };
    // A stand-in height shows whether a measuring pass ran.
    s.pageHeight = measured + 1000;
    // A window width of 0 marks the case that sends WM_SIZE alone. Its lParam is 0 as well, yet
    // the checks expect the real client size, so the page must not rely on the size in the
    // message.
    struct Case {
        int windowWidth, windowHeight;
        bool measures;
    } cases[] = {
        {0, 0, false},       // WM_SIZE with the size unchanged, as CreateWindowExW sends it after WM_CREATE
        {1000, 300, false},  // lower: the position and the bar follow, the height stays
        {600, 300, true},    // narrower: the page is measured for the new width
        {600, 500, false},
    };
    for (const Case& c : cases) {
        int before = s.pageHeight;
        // Starting each case at the end of the page tests the clamping. Take a height of 4000: at
        // a client height of 700 End gives 3300, and shrinking to 300 leaves it there. At 300 End
        // gives 3700, and growing to 500 pulls it back to 3500.
        SendKey(page.hwnd(), VK_END);
        int position = s.scrollPos;
        if (c.windowWidth == 0)
            SendMessageW(page.hwnd(), WM_SIZE, SIZE_RESTORED, 0);
        else
            SetWindowPos(page.hwnd(), nullptr, 0, 0, c.windowWidth, c.windowHeight, SWP_NOZORDER | SWP_NOMOVE);
        GetClientRect(page.hwnd(), &client);
        if (c.measures) {
            HDC dc = GetDC(page.hwnd());
            EXPECT_EQ(s.pageHeight, RenderPage(s, dc, client.right, client.bottom, false));
            ReleaseDC(page.hwnd(), dc);
            // Confirms that the client width really differs from the starting one, so this case
            // did exercise a width change.
            EXPECT_NE(client.right, width);
        } else {
            EXPECT_EQ(s.pageHeight, before);
        }
        SCROLLINFO si = scrollInfo();
        EXPECT_EQ(si.nMax, s.pageHeight - 1);
        EXPECT_EQ(int(si.nPage), client.bottom);
        EXPECT_EQ(s.scrollPos, std::min(position, s.pageHeight - int(client.bottom)));
        EXPECT_EQ(si.nPos, s.scrollPos);
    }
}

// The height DrawText gives TEXT in FONT within WIDTH.
int TextHeight(HDC dc, HFONT font, const std::wstring& text, int width, UINT format) {
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, width, 100000};
    // DT_CALCRECT draws nothing and sets the rectangle's bottom to the height the text needs, so
    // the 100000 is just a starting value. DT_NOPREFIX keeps an ampersand in the text from being
    // read as an underline mark.
    DrawTextW(dc, text.c_str(), int(text.size()), &r, format | DT_NOPREFIX | DT_CALCRECT);
    SelectObject(dc, old);
    return r.bottom - r.top;
}

TEST(FontPageLayout, ErrorPageHeightLeavesOutTheGapAboveTheFileName) {
    FontPage page(L"Z:/nonexistent/missing.ttf");
    FontPageState& s = page.state();
    // The pixel distances in the sum below hold at 96 DPI; at another DPI they would have to be
    // scaled.
    ASSERT_EQ(s.dpi, 96u);
    HDC dc = GetDC(page.hwnd());
    const int width = 600, margin = 20, content = width - 2 * margin;
    // margin, heading, 8 px, message, file name, margin: the 6 px above the
    // file name are drawn but not counted.
    const int expected = margin + TextHeight(dc, s.headingFont, L"GLYPHWICK", content, DT_SINGLELINE) + 8 +
                         TextHeight(dc, s.bodyFont, page.Message(), content, DT_WORDBREAK) +
                         TextHeight(dc, s.smallFont, L"missing.ttf", content, DT_WORDBREAK) + margin;
    int height = RenderPage(s, dc, width, 400, false);
    ReleaseDC(page.hwnd(), dc);
    EXPECT_EQ(height, expected);
    EXPECT_EQ(height, s.pageHeight);
}

// Line, wheel and end steps; the page steps have their own table in
// Scrolling.PageStepsOfKeysAndScrollBar.
TEST(FontPageInput, LineWheelAndEndKeysMoveByTheirSteps) {
    // Adding the scroll bar's width gives a client 983 wide whatever width the system uses for the
    // bar, so the layout does not depend on that setting.
    FontPage page(TestFont(kDejaVu), 983 + GetSystemMetrics(SM_CXVSCROLL), 500);
    FontPageState& s = page.state();
    ASSERT_EQ(s.dpi, 96u);
    RECT client{};
    GetClientRect(page.hwnd(), &client);
    ASSERT_EQ(client.bottom, 500);
    ASSERT_GT(s.pageHeight, 2000);
    const int end = s.pageHeight - 500;
    // The wheel distance is a signed value in the high word, and 120 is one notch; the negative
    // value turns the wheel towards the user, which scrolls down.
    const WPARAM wheelDown = MAKEWPARAM(0, WORD(-120)), wheelUp = MAKEWPARAM(0, WORD(120));
    // The steps build on each other, so their order matters. Line steps are 40 and wheel steps 60:
    // the position goes 0, 40, 0, stays 0, then 60, 100, 40, jumps to the end, stays there twice,
    // and returns to 0.
    struct Step {
        const char* what;
        UINT message;  // WM_KEYDOWN goes through SendKey
        WPARAM wParam;
        int position;
    } steps[] = {
        {"Down", WM_KEYDOWN, VK_DOWN, 40},
        {"Up", WM_KEYDOWN, VK_UP, 0},
        {"Up at the top", WM_KEYDOWN, VK_UP, 0},
        {"wheel down", WM_MOUSEWHEEL, wheelDown, 60},
        {"line down on the bar", WM_VSCROLL, SB_LINEDOWN, 100},
        {"wheel up", WM_MOUSEWHEEL, wheelUp, 40},
        {"End", WM_KEYDOWN, VK_END, end},
        {"Down at the end", WM_KEYDOWN, VK_DOWN, end},
        {"wheel down at the end", WM_MOUSEWHEEL, wheelDown, end},
        {"Home", WM_KEYDOWN, VK_HOME, 0},
    };
    for (const Step& step : steps) {
        if (step.message == WM_KEYDOWN) SendKey(page.hwnd(), step.wParam);
        else SendMessageW(page.hwnd(), step.message, step.wParam, 0);
        EXPECT_EQ(s.scrollPos, step.position) << step.what;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        // Asks for the position alone; the bar has to show the same value as the state after each
        // step, also where the move was cut off at either end.
        si.fMask = SIF_POS;
        GetScrollInfo(page.hwnd(), SB_VERT, &si);
        EXPECT_EQ(si.nPos, s.scrollPos) << step.what;
    }
    // I toggles the palette without moving, Ctrl+I is the host's; the
    // keys the page does not use are checked through the host in
    // test_font_page.py.
    SendKey(page.hwnd(), VK_NEXT);
    SendKey(page.hwnd(), 'I');
    EXPECT_TRUE(s.darkPalette);
    SendKey(page.hwnd(), 'I', true);
    EXPECT_TRUE(s.darkPalette);
    EXPECT_EQ(s.scrollPos, 460);
    EXPECT_EQ(page.host().TakeForwardedKeys(), L"73");
}

// The page is lower than its client area, so page height minus client height is negative. The
// position has to stop at 0 instead of following that difference.
TEST(FontPageInput, ShortPageKeepsTheScrollPositionAtZero) {
    FontPage page(L"Z:/nonexistent/missing.ttf");
    FontPageState& s = page.state();
    for (WPARAM key : {VK_DOWN, VK_NEXT, VK_END}) {
        SendKey(page.hwnd(), key);
        EXPECT_EQ(s.scrollPos, 0);
    }
}

TEST(FontPageInput, CopyPutsOneLinePerInformationRow) {
    FontPage page(TestFont(kDejaVu));
    const FontPageState& s = page.state();
    std::wstring expected;
    for (const auto& row : s.infoRows) {
        // DejaVu's licence and copyright break their lines with bare LFs.
        std::wstring value;
        for (wchar_t ch : Wide(row.value)) value += ch == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, ch);
        expected += Wide(row.label) + L": " + value + L"\r\n";
    }
    SendKey(page.hwnd(), 'C', true);
    std::wstring copied = ClipboardText();
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(copied.rfind(L"File: DejaVuSans.ttf\r\n", 0), 0u);
}

// Names keep the line breaks their makers typed: Liberation Serif's two-line
// Copyright and Wine's LGPL licence text hold bare LFs. The copy ends every
// line, inside a value too, with CR LF, as Windows editors expect.
TEST(FontPageInput, CopyEndsEveryLineWithCarriageReturnAndLineFeed) {
    struct Case {
        const wchar_t* font;
        const wchar_t* twoLines;  // a value's line break, as copied
    } cases[] = {
        {L"fonts-liberation2/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
         L"Copyright: Digitized data copyright (c) 2010 Google Corporation.\r\nCopyright (c) 2012 Red Hat, Inc.\r\n"},
        {L"fonts-wine/usr/share/wine/fonts/ms_sans_serif.ttf", L"any later version.\r\n \r\nThis library"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        FontPage page(TestFont(c.font));
        ASSERT_EQ(page.Message(), L"");
        SendKey(page.hwnd(), 'C', true);
        const std::wstring copied = ClipboardText();
        EXPECT_NE(copied.find(c.twoLines), std::wstring::npos) << copied;
        for (size_t i = 0; i < copied.size(); ++i) {
            if (copied[i] == L'\n') {
                EXPECT_TRUE(i > 0 && copied[i - 1] == L'\r') << "bare LF at " << i;
            } else if (copied[i] == L'\r') {
                EXPECT_TRUE(i + 1 < copied.size() && copied[i + 1] == L'\n') << "bare CR at " << i;
            }
        }
    }
}

// The page drawn by WM_PRINTCLIENT, as 0x00RRGGBB pixels top down.
struct PagePixels {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // Rows lie one after the other without padding. The mask drops the top byte, which carries no
    // colour and could otherwise make equal colours compare as different. There is no range check,
    // so x and y must lie inside the page.
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }
};

PagePixels PrintPage(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    PagePixels out;
    out.width = r.right;
    out.height = r.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = out.width;
    // A negative height makes the bitmap run top down, so row 0 in memory is the top row of the
    // page.
    info.bmiHeader.biHeight = -out.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc && bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        // GDI may hold drawing calls back in a batch; they must be finished before the bitmap's
        // memory is read directly.
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        // The pixels are copied because their memory belongs to the bitmap and goes away when it
        // is deleted below. At 32 bits per pixel the rows have no padding, so one run of width
        // times height values covers the page.
        out.pixels.assign(p, p + size_t(out.width) * size_t(out.height));
        SelectObject(dc, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return out;
}

// The page's first block of ink from the top: its first row, its height
// (up to the next blank row) and its leftmost column.
struct InkBlock {
    int top = -1, height = 0, left = -1;
};

// Takes the corner pixel as the background, so the corner must be free of ink. If rows 0 to 19 are
// blank, 20 to 49 have ink and 50 is blank, the result is top 20 and height 30, with left the
// smallest inked column of those rows. A page without ink gives top -1, height 0 and left -1.
InkBlock FirstInkBlock(const PagePixels& page) {
    const uint32_t background = page.at(0, 0);
    InkBlock block;
    for (int y = 0; y < page.height; ++y) {
        bool ink = false;
        for (int x = 0; x < page.width; ++x) {
            if (page.at(x, y) == background) continue;
            ink = true;
            if (block.left < 0 || x < block.left) block.left = x;
        }
        if (ink && block.top < 0) block.top = y;
        // Stops at the first blank row after the ink, so text further down cannot change the
        // height or the left edge.
        if (!ink && block.top >= 0) break;
        if (ink) block.height = y - block.top + 1;
    }
    return block;
}

TEST(FontPageDpi, DpiChangeRecreatesInterfaceFontsAndEmptiesTheFontCache) {
    FontPage page(TestFont(kDejaVu), 1000, 700);
    FontPageState& s = page.state();
    ASSERT_EQ(s.dpi, 96u);  // the tests' prefix
    // This print is also what ensures that the font cache has been filled before its handles are
    // collected below.
    const InkBlock title96 = FirstInkBlock(PrintPage(page.hwnd()));
    ASSERT_GT(title96.height, 20);
    std::vector<HGDIOBJ> before = {s.bodyFont, s.headingFont, s.smallFont};
    for (const auto& entry : s.fontCache) before.push_back(entry.second);
    // More than the three interface fonts, so at least one cached font is among the handles
    // checked after the change.
    ASSERT_GT(before.size(), 3u);

    StandInDpi moved(192);
    SendMessageW(page.hwnd(), WM_DPICHANGED_AFTERPARENT, 0, 0);
    EXPECT_EQ(s.dpi, 192u);
    // GetObjectType returns 0 for a handle that no longer names a GDI object, which shows that the
    // font was deleted and not just replaced in the state.
    for (HGDIOBJ font : before) EXPECT_EQ(GetObjectType(font), 0u) << "a font of the old DPI is still alive";
    // The interface fonts are made again at their sizes for the new DPI.
    const std::pair<HFONT, LONG> interfaceFonts[] = {{s.bodyFont, -26}, {s.headingFont, -22}, {s.smallFont, -20}};
    for (const auto& [font, height] : interfaceFonts) {
        LOGFONTW lf{};
        ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), int(sizeof lf));
        // A negative height asks for the character height without internal leading, so the sign
        // matters as well as the number.
        EXPECT_EQ(lf.lfHeight, height);
    }
    // The page drawn afterwards: the title in the face itself twice as
    // high, twice as far from the corner.
    const InkBlock title192 = FirstInkBlock(PrintPage(page.hwnd()));
    // Hinting and rounding keep glyphs from doubling exactly, so the allowance grows with the
    // title: for a height of 30 at 96 DPI, 55 to 65 is accepted. The distances from the corner get
    // a fixed allowance of 3 pixels.
    EXPECT_NEAR(title192.height, 2 * title96.height, 2 + title96.height / 10);
    EXPECT_NEAR(title192.top, 2 * title96.top, 3);
    EXPECT_NEAR(title192.left, 2 * title96.left, 3);
}

}  // namespace
