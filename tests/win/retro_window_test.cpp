// The retro charset window reached through the built DLL: reloading in place
// and what a refused file leaves on screen, the host's commands on both
// viewers, and a window whose state is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/wide.h"
#include "retro/retro_builders.h"
#include "retro/win32/retro_window.h"
#include "shell/lister_api.h"
#include "win_test_support.h"

namespace {

using namespace gwtest;

struct Exports {
    HMODULE dll = LoadLibraryW(GW_PLUGIN_NAME);
    template <typename F>
    F Get(const char* name) const {
        return reinterpret_cast<F>(GetProcAddress(dll, name));
    }
    decltype(&ListLoadW) loadW = Get<decltype(&ListLoadW)>("ListLoadW");
    decltype(&ListLoadNext) loadNext = Get<decltype(&ListLoadNext)>("ListLoadNext");
    decltype(&ListLoadNextW) loadNextW = Get<decltype(&ListLoadNextW)>("ListLoadNextW");
    decltype(&ListCloseWindow) close = Get<decltype(&ListCloseWindow)>("ListCloseWindow");
    decltype(&ListSendCommand) command = Get<decltype(&ListSendCommand)>("ListSendCommand");
};

const Exports& Plugin() {
    static Exports e;
    return e;
}

std::wstring Broadway() { return CorpusFile(L"made/atari8/raw/PLAIN.FNT"); }
std::wstring Jubilee() { return CorpusFile(L"amiga-bitmap/smugpie/fonts/native/Jubilee.font"); }
std::wstring TaggedProportional() { return CorpusFile(L"made/amiga-bitmap/Fonts/TaggedProp.font"); }

HWND Open(const HostWindow& host, std::wstring path, int flags = 0) {
    return Plugin().loadW(host.hwnd(), path.data(), flags);
}

// The window's state as the DLL keeps it (the same structure, built from the
// same sources); read only.
const gw::RetroViewState& StateOf(HWND hwnd) { return *gw::RetroStateOf(hwnd); }

TEST(RetroWindow, RefusedReloadKeepsCharsetModeZoomAndScrollPosition) {
    const Exports& p = Plugin();
    HostWindow host(700, 300);
    HWND w = Open(host, Broadway());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(gw::IsRetroWindow(w));
    SendMessageW(w, WM_COMMAND, gw::kCmdFirstMode + 1, 0);  // ANTIC 3
    SendKey(w, VK_NEXT);
    const gw::RetroViewState& s = StateOf(w);
    ASSERT_GT(s.scrollY, 0);
    const int32_t mode = s.mode, zoom = s.layout.zoom, scrollY = s.scrollY;
    const gw::WideString name = s.displayName;

    TempFile text(L"gw-retro-next.txt");
    ASSERT_TRUE(text.Write("no font here", 12));
    std::wstring refused = text.path();
    EXPECT_EQ(p.loadNextW(host.hwnd(), w, refused.data(), 0), 1);
    EXPECT_EQ(p.loadNext(host.hwnd(), w, nullptr, 0), 1);
    EXPECT_EQ(p.loadNextW(host.hwnd(), w, nullptr, 0), 1);
    EXPECT_EQ(s.displayName, name);
    EXPECT_EQ(s.mode, mode);
    EXPECT_EQ(s.layout.zoom, zoom);
    EXPECT_EQ(s.scrollY, scrollY);
    EXPECT_EQ(s.document.charCount, 128);

    // A file that loads replaces the document and starts at the top, in the
    // new module's mode; the dark flag comes with it.
    std::wstring next = Jubilee();
    EXPECT_EQ(p.loadNextW(host.hwnd(), w, next.data(), 0x80), 0);
    EXPECT_EQ(s.displayName, u"Jubilee.font");
    EXPECT_EQ(s.scrollY, 0);
    EXPECT_EQ(s.hoverIndex, -1);
    EXPECT_EQ(s.mode, 0);
    EXPECT_TRUE(s.darkMode);
    SendMessageW(w, WM_COMMAND, gw::kCmdFirstMode, 0);  // nothing: the Amiga module has one mode
    p.close(w);
    // Select mode 0 again in an Atari window so that StickyMode is none for later tests.
    HWND again = Open(host, Broadway());
    SendMessageW(again, WM_COMMAND, gw::kCmdFirstMode, 0);
    p.close(again);
}

// The window's pixels are made in bands of rows, its text is drawn over them
// afterwards, and a glyph, grid or line of text that crosses a band's edge
// must come out whole. Scrolled, the page below the header is the same page
// moved up, wherever the bands' edges now fall in it: the information rows,
// the size headings, grids and samples.
TEST(RetroWindow, ScrolledPageIsThePageMovedUpWhereverTheBandsMeet) {
    HostWindow host(640, 480);
    HWND w = Open(host, TaggedProportional());
    ASSERT_NE(w, nullptr);
    const gw::RetroViewState& s = StateOf(w);
    RECT client{};
    GetClientRect(w, &client);
    const int width = client.right, height = client.bottom, header = s.headerHeight;
    const std::vector<uint32_t> top = PrintedPixels(w);
    ASSERT_EQ(top.size(), size_t(width) * size_t(height));
    std::vector<int> offsets;
    for (int line = 0; line < 6; ++line) {
        SendMessageW(w, WM_VSCROLL, SB_LINEDOWN, 0);
        const int k = s.scrollY;
        ASSERT_GT(k, 0);
        ASSERT_LT(k, height - header);
        offsets.push_back(k);
        const std::vector<uint32_t> scrolled = PrintedPixels(w);
        ASSERT_EQ(scrolled.size(), top.size());
        int differing = 0, first = -1;
        for (int y = header; y + k < height; ++y) {
            const uint32_t* now = scrolled.data() + size_t(y) * width;
            const uint32_t* before = top.data() + size_t(y + k) * width;
            if (!std::equal(now, now + width, before)) {
                if (first < 0) first = y;
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "scrolled by " << k << " px; first differing row " << first;
    }
    // Each step moved the page on, so the bands' edges fell at six places in it.
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
    EXPECT_EQ(std::unique(offsets.begin(), offsets.end()) - offsets.begin(), 6);
    Plugin().close(w);
}

// The page's pixels go through the buffer only as far right as the layout
// says they reach. A glyph drawn past its advance at the end of the longest
// sample line reaches past the sample box, and past that edge: it must
// still be on the page. Every glyph here is a solid block 8 pixels wide
// that advances 10 and is drawn 10 to the right of the pen.
TEST(RetroWindow, InkPastWhereTheLayoutEndsIsPainted) {
    gw::test::DiskFontSpec spec;
    spec.loChar = 32;
    spec.hiChar = 127;
    const size_t glyphs = size_t(spec.hiChar - spec.loChar) + 2;
    spec.Pack(std::vector<gw::test::GlyphArt>(glyphs, {std::vector<std::string>(spec.ySize, "########")}));
    spec.spacing = std::vector<int16_t>(glyphs, 0);
    spec.kerning = std::vector<int16_t>(glyphs, 10);
    const gw::test::Bytes bytes = spec.Build();
    TempFile file(L"gw-ink-past-the-box");
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));

    HostWindow host(900, 400);
    HWND w = Open(host, file.path());
    ASSERT_NE(w, nullptr);
    const gw::RetroViewState& s = StateOf(w);
    ASSERT_EQ(s.layout.sets.size(), 1u);
    const gw::SetLayout& l = s.layout.sets[0];
    ASSERT_GT(l.sampleWidth, 0);
    RECT client{};
    GetClientRect(w, &client);
    const int boxRight = l.sampleX + l.sampleWidth - s.scrollX;
    const int boxTop = l.sampleY + s.headerHeight - s.scrollY, boxBottom = boxTop + l.sampleHeight;
    ASSERT_LE(boxRight + 8, client.right);
    ASSERT_LE(boxBottom, client.bottom);

    const std::vector<uint32_t> pixels = PrintedPixels(w);
    ASSERT_EQ(pixels.size(), size_t(client.right) * size_t(client.bottom));
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const uint32_t background = (uint32_t(GetRValue(window)) << 16) | (uint32_t(GetGValue(window)) << 8) |
                                GetBValue(window);
    int ink = 0;
    for (int y = boxTop; y < boxBottom; ++y)
        for (int x = boxRight; x < boxRight + 8; ++x) ink += (pixels[size_t(y) * client.right + x] & 0xFFFFFF) != background;
    // The longest line's last block overhangs the box by 4 columns, on
    // every row of the line.
    EXPECT_EQ(ink, 4 * spec.ySize);
    Plugin().close(w);
}

TEST(RetroWindow, CommandsAreDispatchedByClassName) {
    const Exports& p = Plugin();
    HostWindow host;
    HWND w = Open(host, Broadway());
    ASSERT_NE(w, nullptr);
    // Command 2 (the dark flag) is checked on the pixels in test_retro_window.py.
    EXPECT_EQ(p.command(w, 3, 0), 1);  // the retro window has no select-all
    EXPECT_EQ(p.command(w, 4, 0), 1);
    p.close(w);

    // A font page answers 3 with 0 and refuses to reload in place.
    std::wstring ttf = TestFont(L"fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    HWND page = Open(host, ttf);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(gw::IsRetroWindow(page));
    EXPECT_EQ(p.command(page, 3, 0), 0);
    std::wstring next = Broadway();
    EXPECT_EQ(p.loadNextW(host.hwnd(), page, next.data(), 0), 1);
    EXPECT_TRUE(IsWindow(page));
    p.close(page);
}

TEST(RetroWindow, WindowWithoutStateRefusesCommands) {
    // A retro-class window made without a state (no creation record).
    const Exports& p = Plugin();
    HostWindow host;
    HWND w = Open(host, Broadway());  // registers the class in the DLL's instance
    ASSERT_NE(w, nullptr);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(w, GWLP_HINSTANCE));
    HWND bare = CreateWindowExW(0, gw::kRetroClass, L"", WS_CHILD, 0, 0, 100, 100, host.hwnd(), nullptr, instance,
                                nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(p.command(bare, 1, 0), 1);
    EXPECT_EQ(p.command(bare, 2, 0x80), 1);
    std::wstring next = Broadway();
    EXPECT_EQ(p.loadNextW(host.hwnd(), bare, next.data(), 0), 1);
    SendKey(bare, 'G');
    EXPECT_EQ(host.TakeForwardedKeys(), std::to_wstring('G'));  // forwarded, not handled
    DestroyWindow(bare);
    p.close(w);
}

}  // namespace
