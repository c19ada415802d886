// The retro charset window reached through the built DLL: reloading in place
// and what a refused file leaves on screen, the host's commands on both
// viewers, and a window whose state is gone.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/wide.h"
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

std::wstring Broadway() { return CorpusFile(L"atari8/raw/BROADWAY.FNT"); }
std::wstring Jubilee() { return CorpusFile(L"amiga-bitmap/smugpie/fonts/native/Jubilee.font"); }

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
