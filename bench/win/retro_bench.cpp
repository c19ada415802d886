// Timing harness (run under Wine, not a test): the retro charset window from
// open to its first full paint, against the irreducible part (reading the
// file and building the glyph cache); and one full repaint at zoom 12 with
// the grid on against one at zoom 1.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "platform/win32/wide.h"
#include "retro/document_loading.h"
#include "retro/win32/charset_page.h"
#include "retro/win32/glyph_cache.h"
#include "retro/win32/retro_settings_store.h"
#include "retro/win32/retro_window.h"

namespace {

using namespace gw;
using gwbench::MedianMs;

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// A screen-compatible bitmap to paint into, as WM_PAINT's off-screen copy lands.
class Target {
public:
    Target(int w, int h) : screen_(GetDC(nullptr)), dc_(CreateCompatibleDC(screen_)) {
        bitmap_ = CreateCompatibleBitmap(screen_, w, h);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Target() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        ReleaseDC(nullptr, screen_);
    }
    HDC dc() const { return dc_; }

private:
    HDC screen_, dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

void MeasureOpen(HWND host, const std::wstring& path, const char* label) {
    const WideString wide = FromW(path.c_str());
    RECT r;
    GetClientRect(host, &r);
    Target target(r.right, r.bottom);
    SetRetroSettings(RetroSettings{});
    double open = MedianMs(11, [&] {
        HWND w = OpenRetroWindow(GetModuleHandleW(nullptr), host, wide, 0);
        if (w) {
            PaintCharsetPage(*RetroStateOf(w), target.dc());
            DestroyWindow(w);
        }
    });
    int chars = 0;
    double core = MedianMs(11, [&] {
        RetroDocument doc;
        if (!LoadRetroDocument(wide, doc)) return;
        GlyphCache cache;
        BuildGlyphCache(cache, doc, ChooseInitialMode(doc, -1));
        chars = doc.charCount;
    });
    double read = MedianMs(11, [&] {
        RetroDocument doc;
        LoadRetroDocument(wide, doc);
    });
    std::printf("%-10s %5d chars  open+first paint %8.2f ms  | load %8.2f ms + glyph cache %7.2f ms = %8.2f ms\n",
                label, chars, open, read, core - read, core);
}

void MeasureRepaint(HWND host, const std::wstring& path, const char* label) {
    const WideString wide = FromW(path.c_str());
    RECT r;
    GetClientRect(host, &r);
    Target target(r.right, r.bottom);
    HWND w = OpenRetroWindow(GetModuleHandleW(nullptr), host, wide, 0);
    if (!w) return;
    RetroViewState& s = *RetroStateOf(w);
    for (int zoom : {1, 12}) {
        SetRetroSettings(RetroSettings{zoom, -1, false, true});
        LayOutCharsetPage(s);
        PaintCharsetPage(s, target.dc());
        double paint = MedianMs(21, [&] { PaintCharsetPage(s, target.dc()); });
        std::printf("%-10s full repaint at zoom %2d, grid on: %7.2f ms (page %d x %d px)\n", label, zoom, paint,
                    s.layout.contentWidth, s.layout.contentHeight);
    }
    DestroyWindow(w);
    SetRetroSettings(RetroSettings{});
}

}  // namespace

int main() {
    const std::wstring corpus = GW_CORPUS, fixtures = GW_FIXTURES;
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RetroBenchHost";
    RegisterClassW(&wc);
    RegisterRetroClass(GetModuleHandleW(nullptr));
    HWND host = CreateWindowExW(0, L"RetroBenchHost", L"", WS_POPUP, 0, 0, 1000, 700, nullptr, nullptr,
                                wc.hInstance, nullptr);
    const std::wstring atari = corpus + L"/atari8/raw/BROADWAY.FNT";
    const std::wstring amiga = corpus + L"/amiga-bitmap/smugpie/fonts/native/Jubilee.font";
    const std::wstring typeface = fixtures + L"/retro/DejaVuSans.type";
    MeasureOpen(host, atari, "Atari");
    MeasureOpen(host, amiga, "Amiga .font");
    MeasureOpen(host, typeface, "Typeface");
    MeasureRepaint(host, atari, "Atari");
    MeasureRepaint(host, amiga, "Amiga .font");
    DestroyWindow(host);
    return 0;
}
