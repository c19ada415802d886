// What the windows do when their own code fails part-way: an open that
// throws after the charset window exists, a paint that throws, and the
// registered message that hands out a charset window's header lines to
// whoever sends it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include "allocation_failure.h"
#include "font_page_fixture.h"
#include "fontpage/page_renderer.h"
#include "host/resource_counts.h"
#include "retro/win32/retro_window.h"
#include "win_test_support.h"

namespace {

using namespace gwtest;

gw::WideString Broadway() {
    const std::wstring path = CorpusFile(L"made/atari8/raw/PLAIN.FNT");
    return gw::WideString(path.begin(), path.end());
}

// A charset window made by the same code as ListLoadW's, in this program.
HWND OpenCharset(const HostWindow& host) {
    static bool registered = gw::RegisterRetroClass(GetModuleHandleW(nullptr));
    (void)registered;
    return gw::OpenRetroWindow(GetModuleHandleW(nullptr), host.hwnd(), Broadway(), 0);
}

BOOL CALLBACK CountOne(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int ChildWindows(HWND parent) {
    int count = 0;
    EnumChildWindows(parent, CountOne, reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST(WindowFailures, OpeningACharsetThatThrowsLeavesNoWindow) {
    HostWindow host(700, 300);
    const long total = CountAllocations([&] {
        HWND w = OpenCharset(host);
        ASSERT_NE(w, nullptr);
        DestroyWindow(w);
    });
    ASSERT_GT(total, 0);
    // Every allocation of the open fails once in turn; whatever the open
    // gives back, the host is left holding either that window or nothing.
    int failedOpens = 0;
    for (long n = 0; n < total; ++n) {
        HWND w = nullptr;
        {
            FailingAllocations fail(n);
            try {
                w = OpenCharset(host);
            } catch (const std::bad_alloc&) {
            }
        }
        if (w) {
            DestroyWindow(w);
        } else {
            ++failedOpens;
        }
        ASSERT_EQ(ChildWindows(host.hwnd()), 0) << "allocation " << n << " of " << total;
    }
    EXPECT_GT(failedOpens, 0);
}

// Paints the window five times with every allocation refused, after one
// good paint; each refused paint must leave the process's GDI objects as it
// found them. `beforeEach` runs before each refused paint, to make that
// paint do work that allocates.
void ExpectFailingPaintsReleaseTheirDC(HWND w, const std::function<void()>& beforeEach = {}) {
    ASSERT_NE(w, nullptr);
    UpdateWindow(w);
    // What a good paint from the prepared state leaves.
    const auto goodPaint = [&] {
        InvalidateRect(w, nullptr, FALSE);
        if (beforeEach) beforeEach();
        UpdateWindow(w);
    };
    goodPaint();
    const unsigned long before = gw::host::MeasureResources().gdiObjects;
    ASSERT_GT(before, 0u);
    bool refused = false;
    for (int i = 0; i < 5; ++i) {
        InvalidateRect(w, nullptr, FALSE);
        if (beforeEach) beforeEach();
        const unsigned long ready = gw::host::MeasureResources().gdiObjects;
        {
            FailingAllocations fail(0, true);
            UpdateWindow(w);
            refused = refused || fail.refused();
        }
        EXPECT_EQ(gw::host::MeasureResources().gdiObjects, ready) << "refused paint " << i;
    }
    EXPECT_TRUE(refused) << "the paint never allocated, so it never threw";
    // A good paint afterwards leaves the count as it was too.
    goodPaint();
    EXPECT_EQ(gw::host::MeasureResources().gdiObjects, before);
}

TEST(WindowFailures, PaintThatThrowsEndsThePaintOfTheCharsetWindow) {
    HostWindow host(700, 300);
    ShowWindow(host.hwnd(), SW_SHOWNA);
    HWND w = OpenCharset(host);
    ExpectFailingPaintsReleaseTheirDC(w);
    DestroyWindow(w);
}

TEST(WindowFailures, PaintThatThrowsEndsThePaintOfTheFontPage) {
    FontPage page(TestFont(L"fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 700, 300);
    ShowWindow(page.host().hwnd(), SW_SHOWNA);
    // A measured page paints from what it has; without its fonts it must
    // make them again, and the cache that keeps them allocates.
    ExpectFailingPaintsReleaseTheirDC(page.hwnd(), [&] { gw::ClearFontCache(page.state()); });
}

UINT HeaderTextMessage() { return RegisterWindowMessageW(gw::kHeaderTextMessage); }

// What the window answers for a header line, as the text of its atom
// without the mark (the atom is deleted); "-" when there is no answer.
std::wstring HeaderLine(LRESULT answer) {
    const ATOM atom = ATOM(answer);
    if (!atom) return L"-";
    wchar_t name[256] = {};
    const UINT length = GlobalGetAtomNameW(atom, name, 256);
    GlobalDeleteAtom(atom);
    if (length == 0 || name[0] != wchar_t(gw::kHeaderTextMark)) return L"?";
    return std::wstring(name + 1, length - 1);
}

TEST(WindowFailures, HeaderTextIsHandedOutWithoutWritingThroughTheSendersPointer) {
    HostWindow host(700, 300);
    HWND w = OpenCharset(host);
    ASSERT_NE(w, nullptr);
    const gw::RetroViewState& s = *gw::RetroStateOf(w);
    // Before any paint there is nothing to read.
    EXPECT_EQ(HeaderLine(SendMessageW(w, HeaderTextMessage(), 0, 0)), L"-");
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 700, 300);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    ASSERT_FALSE(s.drawnStatus.empty());

    // The old form of the request: a line, a capacity and an address. Sent
    // from the window's thread and from another one, nothing is written there.
    wchar_t canary[64];
    auto request = [&] {
        std::fill(std::begin(canary), std::end(canary), L'~');
        return SendMessageW(w, HeaderTextMessage(), MAKEWPARAM(0, 64), reinterpret_cast<LPARAM>(canary));
    };
    LRESULT fromOtherThread = 0;
    std::atomic<bool> answered{false};
    std::thread other([&] {
        fromOtherThread = request();
        answered = true;
    });
    // The window's thread answers the other thread's message while it waits.
    while (!answered) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(1);
    }
    other.join();
    EXPECT_EQ(std::wstring(canary, 64), std::wstring(64, L'~'));
    EXPECT_EQ(HeaderLine(fromOtherThread), Wide(s.drawnStatus));
    EXPECT_EQ(HeaderLine(request()), Wide(s.drawnStatus));
    EXPECT_EQ(std::wstring(canary, 64), std::wstring(64, L'~'));

    // The second line comes the same way.
    EXPECT_EQ(HeaderLine(SendMessageW(w, HeaderTextMessage(), 1, 0)), Wide(s.drawnSecondLine));
    DestroyWindow(w);
}

}  // namespace
