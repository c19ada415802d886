// Opening and closing files many times leaves no GDI object, window, handle
// or temporary file behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/resource_counts.h"
#include "shell/lister_api.h"
#include "win_test_support.h"

namespace {

using namespace gwtest;

// Drives the plugin DLL through its exported functions as a host would: every cycle opens each
// file, paints it, scrolls to the end, paints again, sends a command and closes the page. One
// cycle runs before anything is measured, then the counts of GDI objects, user objects, handles
// and temporary font files are taken before and after fifteen more and must be equal. The
// temporary files are counted by name pattern in the user's temporary directory, so another
// process creating or removing such files meanwhile would disturb the result.
int CountTemporaryFontFiles() {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((std::wstring(dir) + L"gwf*.tmp").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    // FindFirstFileW has already delivered the first match, so it is counted before the next one
    // is asked for.
    do ++n;
    while (FindNextFileW(h, &found));
    FindClose(h);
    return n;
}

TEST(ResourceRelease, OpeningAndClosingRepeatedlyReturnsToTheStartingCounts) {
    HMODULE dll = LoadLibraryW(GW_PLUGIN_NAME);
    ASSERT_NE(dll, nullptr);
    auto load = reinterpret_cast<decltype(&ListLoadW)>(GetProcAddress(dll, "ListLoadW"));
    auto close = reinterpret_cast<decltype(&ListCloseWindow)>(GetProcAddress(dll, "ListCloseWindow"));
    auto command = reinterpret_cast<decltype(&ListSendCommand)>(GetProcAddress(dll, "ListSendCommand"));
    ASSERT_TRUE(load && close && command);

    TempFile text(L"gw-leak-text.txt");
    ASSERT_TRUE(text.Write("not a font", 10));
    // The text file and the missing path are here on purpose: the cycle expects a window for them
    // as well, so the way a failure is shown is measured too.
    std::vector<std::wstring> files = {
        TestFont(L"fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
        TestFont(L"fonts-comic-neue/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf"),
        TestFont(L"fonts-wine/usr/share/wine/fonts/sserife.fon"),
        TestFont(L"fonts-glyphicons-halflings/usr/share/fonts-glyphicons/glyphicons-halflings-regular.woff2"),
        TestFont(L"fonts-glyphicons-halflings/usr/share/fonts-glyphicons/glyphicons-halflings-regular.woff"),
        text.path(),
        L"Z:/nonexistent/missing.ttf",
    };
    HostWindow host;
    auto cycle = [&] {
        for (auto& f : files) {
            HWND page = load(host.hwnd(), f.data(), 0);
            ASSERT_NE(page, nullptr);
            UpdateWindow(page);
            HDC screen = GetDC(nullptr);
            HDC memory = CreateCompatibleDC(screen);
            HBITMAP bitmap = CreateCompatibleBitmap(screen, 1000, 700);
            HGDIOBJ old = SelectObject(memory, bitmap);
            // Printing into a memory DC runs the painting code even if the window itself gets no
            // paint message.
            SendMessageW(page, WM_PRINTCLIENT, WPARAM(memory), PRF_CLIENT);
            SendMessageW(page, WM_KEYDOWN, VK_END, 0);
            SendMessageW(page, WM_PRINTCLIENT, WPARAM(memory), PRF_CLIENT);
            command(page, 1, 0);
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
            ReleaseDC(nullptr, screen);
            close(page);
        }
        host.TakeForwardedKeys();
    };
    cycle();  // first use creates process-wide objects (system fonts, stock objects)
    const int tempBefore = CountTemporaryFontFiles();
    auto before = gw::host::MeasureResources();
    // With seven files a cycle, a single object lost per opening would show as a difference of
    // 105.
    for (int i = 0; i < 15; ++i) cycle();
    auto after = gw::host::MeasureResources();
    EXPECT_EQ(after.gdiObjects, before.gdiObjects) << before.gdiSource;
    EXPECT_EQ(after.userObjects, before.userObjects) << before.userSource;
    EXPECT_EQ(after.handles, before.handles) << before.handleSource;
    EXPECT_EQ(CountTemporaryFontFiles(), tempBefore);
    // Counts that were zero throughout would also compare equal, so this proves that the
    // measurement sees something.
    EXPECT_GT(before.gdiObjects, 0u);
}

}  // namespace
