// The charset window's glyph cache seen from its paints: a glyph is rendered
// by its module the first time a paint or a copy shows it and never again in
// that mode, sets out of view are not rendered at all, and a set whose cache
// storage cannot be had shows each of its cells wholly in the module's
// background colour.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/win32/wide.h"
#include "retro/win32/charset_image.h"
#include "retro/win32/charset_page.h"
#include "retro/win32/retro_settings_store.h"
#include "retro/win32/retro_window.h"
#include "win32/gdi_holders.h"
#include "win32/pixel_bitmap.h"
#include "win_test_support.h"

namespace {

using namespace gw;

constexpr uint32_t kPaper = 0x00336699;
constexpr uint32_t kInk = 0x00EEDD11;
// A cell this tall cannot be cached for a set of 64 glyphs.
constexpr int32_t kUncacheableHeight = 1 << 25;

using RenderKey = std::tuple<int32_t, int32_t, int32_t, bool>;  // mode, set, glyph, inverse
std::map<RenderKey, int> gRenders;

int32_t DefaultMode(const RetroDocument&) { return 0; }
int32_t CellHeight(const RetroDocument& doc, int32_t set, int32_t) {
    return doc.variant == 1 && set == 0 ? kUncacheableHeight : 8;
}
void Render(const RetroDocument&, int32_t mode, int32_t set, int32_t glyph, bool inverse, std::span<uint32_t> px) {
    ++gRenders[RenderKey{mode, set, glyph, inverse}];
    for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 3 == 0) != inverse ? kInk : kPaper;
}
uint32_t Background(const RetroDocument&, int32_t) { return kPaper; }
int32_t MapSample(const RetroDocument&, int32_t, char16_t, bool& inverse) {
    inverse = false;
    return -1;
}
WideString Describe(const RetroDocument&) { return u"Counting"; }
WideString DescribeGlyph(const RetroDocument&, int32_t, int32_t) { return u"glyph"; }

const std::u16string_view kModes[] = {u"One", u"Two"};
const RetroFormat kCounting = {
    .name = u"Counting",
    .detectPiece = "",
    .extensions = u"",
    .defaultColumns = 16,
    .charsPerSet = 256,
    .sampleMinCells = 0,
    .sampleMinChars = 0,
    .modeCount = 2,
    .modeNames = kModes,
    .stickyMode = -1,
    .sampleLines = nullptr,
    .sampleLineCount = 0,
    .load = nullptr,
    .defaultMode = DefaultMode,
    .cellHeight = CellHeight,
    .renderGlyph = Render,
    .backgroundColor = Background,
    .mapSampleChar = MapSample,
    .sampleLineApplies = nullptr,
    .glyphAdvance = nullptr,
    .glyphWidth = nullptr,
    .glyphOffset = nullptr,
    .describeFormat = Describe,
    .describeGlyph = DescribeGlyph,
    .redirect = nullptr,
};

// Sets of `counts` glyphs, 8 pixels wide, 16 to a row.
RetroDocument CountingDocument(std::vector<int32_t> counts, int32_t variant) {
    RetroDocument doc;
    doc.format = &kCounting;
    doc.variant = variant;
    for (int32_t count : counts) {
        CharSet set;
        set.first = doc.charCount;
        set.count = count;
        set.cellWidth = 8;
        set.columns = 16;
        doc.sets.push_back(set);
        doc.charCount += count;
    }
    return doc;
}

// A charset window of the test program whose document is replaced by `doc`.
class Window {
public:
    Window(int width, int height, RetroDocument doc) : host_(width, height) {
        RegisterRetroClass(GetModuleHandleW(nullptr));
        SetRetroSettings(RetroSettings{2, -1, false, true});
        const std::wstring atari = gwtest::CorpusFile(L"made/atari8/raw/PLAIN.FNT");
        window_ = OpenRetroWindow(GetModuleHandleW(nullptr), host_.hwnd(), FromW(atari.c_str()), 0);
        if (!window_) return;
        RetroViewState& s = state();
        s.document = std::move(doc);
        s.mode = 0;
        s.cachedMode = -1;
        ReleaseGlyphCache(s.cache);
        LayOutCharsetPage(s);
    }
    ~Window() {
        if (window_) DestroyWindow(window_);
        SetRetroSettings(RetroSettings{});
    }
    bool open() const { return window_ != nullptr; }
    RetroViewState& state() { return *RetroStateOf(window_); }

    // The client area as a paint leaves it, 0x00RRGGBB.
    std::vector<uint32_t> Paint(int& width, int& height) {
        RECT r{};
        GetClientRect(window_, &r);
        width = r.right;
        height = r.bottom;
        uint32_t* bits = nullptr;
        GdiObject<HBITMAP> bitmap(CreatePixelBitmap(width, height, bits));
        MemoryDC dc(nullptr);
        {
            SelectedObject selected(dc.get(), bitmap.get());
            PaintCharsetPage(state(), dc.get());
            GdiFlush();
        }
        std::vector<uint32_t> pixels(bits, bits + size_t(width) * size_t(height));
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        return pixels;
    }

private:
    gwtest::HostWindow host_;
    HWND window_ = nullptr;
};

int RendersOf(int32_t mode, int32_t set, bool inverse, int32_t count, int& most) {
    int rendered = 0;
    most = 0;
    for (int32_t g = 0; g < count; ++g) {
        auto it = gRenders.find(RenderKey{mode, set, g, inverse});
        if (it == gRenders.end()) continue;
        ++rendered;
        most = std::max(most, it->second);
    }
    return rendered;
}

TEST(GlyphCache, RendersEachGlyphOnceAndOnlyWhenShown) {
    gRenders.clear();
    // Set 0 fills the window; set 1 lies far below it.
    Window w(600, 200, CountingDocument({512, 100}, 0));
    ASSERT_TRUE(w.open());
    int width = 0, height = 0, most = 0;
    w.Paint(width, height);
    w.Paint(width, height);
    const int firstPaint = RendersOf(0, 0, false, 512, most);
    EXPECT_GT(firstPaint, 0);
    EXPECT_LT(firstPaint, 512) << "glyphs below the window were rendered";
    EXPECT_EQ(RendersOf(0, 1, false, 100, most), 0) << "a set out of view was rendered";
    EXPECT_EQ(RendersOf(0, 0, true, 512, most), 0) << "inverse glyphs were rendered for a plain page";

    // Scrolling, inverting and copying render the rest, each glyph once.
    SendMessageW(w.state().window, WM_KEYDOWN, VK_END, 0);
    w.Paint(width, height);
    SendMessageW(w.state().window, WM_KEYDOWN, 'I', 0);
    w.Paint(width, height);
    GdiObject<HBITMAP> image(BuildCharsetImage(w.state()));
    ASSERT_TRUE(image);
    GdiObject<HBITMAP> again(BuildCharsetImage(w.state()));
    for (auto [set, count] : {std::pair{0, 512}, std::pair{1, 100}}) {
        EXPECT_EQ(RendersOf(0, set, true, count, most), count) << "set " << set;
        EXPECT_EQ(most, 1) << "set " << set;
    }
    RendersOf(0, 1, false, 100, most);
    EXPECT_LE(most, 1);

    // Another mode renders afresh, once.
    SendMessageW(w.state().window, WM_COMMAND, kCmdFirstMode + 1, 0);
    GdiObject<HBITMAP> second(BuildCharsetImage(w.state()));
    w.Paint(width, height);
    EXPECT_EQ(RendersOf(1, 0, true, 512, most), 512);
    EXPECT_EQ(most, 1);
}

TEST(GlyphCache, SetWithoutCacheShowsWholeCellsInTheModulesBackground) {
    gRenders.clear();
    Window w(600, 300, CountingDocument({64, 64}, 1));
    ASSERT_TRUE(w.open());
    int width = 0, height = 0, most = 0;
    const std::vector<uint32_t> pixels = w.Paint(width, height);
    const RetroViewState& s = w.state();
    EXPECT_EQ(RendersOf(0, 0, false, 64, most), 0);
    // The first row's cells reach below the window: every pixel of them in
    // view is the module's background, none the grid's.
    const gw::SetLayout& l = s.layout.sets[0];
    const int gap = s.layout.gap, cellWidth = 8 * s.layout.zoom;
    const int top = s.headerHeight + l.gridY - s.scrollY + gap;
    ASSERT_LT(top, height - 20);
    for (int col = 0; col < 4; ++col) {
        const int left = l.gridX - s.scrollX + gap + (gap + cellWidth) * col;
        int wrong = 0;
        for (int y = top; y < height; ++y)
            for (int x = left; x < left + cellWidth; ++x)
                wrong += pixels[size_t(y) * size_t(width) + size_t(x)] != kPaper;
        EXPECT_EQ(wrong, 0) << "cell " << col << " of the uncacheable set";
    }
}

}  // namespace
