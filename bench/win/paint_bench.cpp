// Timing harness (run under Wine, not a test): the cost of laying out and of
// painting the font page for a Latin font and for a large CJK font, at the
// top of the page and scrolled deep into the character map. Painting must
// cost in proportion to what is visible, not to the number of characters.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fontpage/font_page_window.h"
#include "fontpage/page_input.h"
#include "fontpage/page_renderer.h"

namespace {

using namespace gw;

// Median of `runs` timings of `work`.
template <typename F>
double MedianMs(int runs, F work) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        double start = gwbench::NowMs();
        work();
        t.push_back(gwbench::NowMs() - start);
    }
    return gwbench::Median(t);
}

void Measure(HWND host, const std::wstring& path, const char* label) {
    HWND page = CreateFontPageWindow(GetModuleHandleW(nullptr), host, WideString(path.begin(), path.end()), {});
    FontPageState* s = page ? FontPageStateOf(page) : nullptr;
    if (!s || !s->message.empty()) {
        std::printf("%-6s could not open the font\n", label);
        if (page) DestroyWindow(page);
        return;
    }
    RECT r;
    GetClientRect(page, &r);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    auto paint = [&] { RenderPage(*s, memory, r.right, r.bottom, true); };
    RenderPage(*s, memory, r.right, r.bottom, true);  // fonts into the cache
    double layout = MedianMs(21, [&] { UpdateLayout(*s); });
    double top = MedianMs(21, paint);
    s->scrollPos = std::max(0, s->pageHeight / 2);
    paint();
    double middle = MedianMs(21, paint);
    s->scrollPos = std::max(0, s->pageHeight - int(r.bottom));
    paint();
    double end = MedianMs(21, paint);
    std::printf("%-6s %6zu characters  page %8d px  layout %7.2f ms  paint top %6.2f ms  middle %6.2f ms  end %6.2f ms\n",
                label, s->codePoints.size(), s->pageHeight, layout, top, middle, end);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DestroyWindow(page);
}

}  // namespace

int main(int argc, char** argv) {
    std::wstring fonts = std::wstring(GW_TEST_FONTS);
    HWND host = gwbench::CreateBenchHost(L"PaintBenchHost", 1016, 739);
    Measure(host, fonts + L"/fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Latin");
    Measure(host, fonts + L"/fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", "CJK");
    DestroyWindow(host);
    return 0;
}
