// Painting copies glyphs from the cache into the back buffer's pixels
// directly; the copy must give exactly what GDI's stretch of the same cell
// gives, including where a glyph hangs over the edge of the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/wide.h"
#include "retro/document_loading.h"
#include "retro/win32/glyph_cache.h"
#include "win32/pixel_bitmap.h"
#include "win_test_support.h"

namespace {

using namespace gw;

// Each case in kCases is drawn twice from the same cached cell, once by GDI and once by DrawGlyph,
// into two buffers that start out identical, and the pixels whose colours differ are counted.
// ExpectSameAsTheStretch runs the whole table for one mode and one set of a document, preparing
// the cache first because both drawings take their pixels from it. The test at the end loads the
// documents and chooses the modes and sets.
constexpr int kWidth = 96, kHeight = 80;
constexpr uint32_t kUnderneath = 0x00123456;  // what lies below a transparent glyph

// A top-down 32-bit DIB section in a memory DC, filled with kUnderneath.
struct Buffer {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    PixelTarget pixels;

    // The member initialisers have already created dc when this body runs. The object that the
    // bitmap displaces is kept so that the destructor can put it back.
    Buffer() {
        uint32_t* bits = nullptr;
        bitmap = CreatePixelBitmap(kWidth, kHeight, bits);
        previous = SelectObject(dc, bitmap);
        pixels = {bits, kWidth, kHeight};
        for (int i = 0; i < kWidth * kHeight; ++i) pixels.bits[i] = kUnderneath;
    }
    // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the
    // earlier object goes back first.
    ~Buffer() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::vector<uint32_t> Pixels() const {
        // GDI may batch its drawing calls, so the batch is flushed before the bitmap's memory is
        // read directly.
        GdiFlush();
        return std::vector<uint32_t>(pixels.bits, pixels.bits + kWidth * kHeight);
    }
};

struct DrawCase {
    const char* what;
    int32_t x, y, zoom, glyph;
    bool inverse, transparent;
    // Counted in cell pixels before zooming; 0 means the full cell width.
    int32_t widthLimit;
};

// The edge cases also cut through magnified pixels. At zoom 3, y = -7 hides two whole glyph rows
// and one of the three lines of the next; at zoom 4, y = 70 leaves 10 of the 80 lines, two and a
// half glyph rows.
const DrawCase kCases[] = {
    {"zoom 1", 5, 6, 1, 65, false, false, 0},
    {"zoom 3", 10, 4, 3, 65, false, false, 0},
    {"inverse", 0, 0, 2, 66, true, false, 0},
    {"transparent over what lies below", 7, 9, 4, 67, false, true, 0},
    {"transparent inverse is opaque", 7, 9, 4, 67, true, true, 0},
    {"width limit", 3, 3, 5, 68, false, false, 5},
    {"over the left and top edges", -9, -7, 3, 69, false, false, 0},
    {"over the right and bottom edges", 80, 70, 4, 70, true, false, 0},
    {"wholly outside", 200, -300, 2, 71, false, false, 0},
};

// What GDI makes of one cached cell: StretchBlt (COLORONCOLOR), or
// TransparentBlt keyed on the module's background for a transparent plain glyph.
void StretchThroughGdi(Buffer& to, const uint32_t* cell, int32_t cellWidth, int32_t cellHeight, int32_t w,
                       const GlyphDraw& d, uint32_t background) {
    uint32_t* bits = nullptr;
    HBITMAP source = CreatePixelBitmap(cellWidth, cellHeight, bits);
    ASSERT_NE(source, nullptr);
    // One copy is enough because rows of 32-bit pixels need no padding in a DIB.
    std::memcpy(bits, cell, size_t(cellWidth) * size_t(cellHeight) * sizeof(uint32_t));
    HDC from = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(from, source);
    SetStretchBltMode(to.dc, COLORONCOLOR);
    // Inverse wins over transparent: an inverse glyph takes the opaque path and covers its
    // background too.
    if (d.transparent && !d.inverse)
        TransparentBlt(to.dc, d.x, d.y, d.zoom * w, d.zoom * cellHeight, from, 0, 0, w, cellHeight,
                       ModuleColour(background));
    else
        StretchBlt(to.dc, d.x, d.y, d.zoom * w, d.zoom * cellHeight, from, 0, 0, w, cellHeight, SRCCOPY);
    GdiFlush();
    SelectObject(from, previous);
    DeleteDC(from);
    DeleteObject(source);
}

void ExpectSameAsTheStretch(const RetroDocument& doc, int32_t mode, int32_t setIndex) {
    GlyphCache cache;
    ASSERT_TRUE(PrepareGlyphCache(cache, doc, mode));
    const CharSet& set = doc.sets[size_t(setIndex)];
    const int32_t cellHeight = CacheRowHeight(cache, size_t(setIndex));
    for (const DrawCase& c : kCases) {
        GlyphDraw d;
        d.x = c.x;
        d.y = c.y;
        d.zoom = c.zoom;
        // Keeps the index valid in small sets: glyph 65 in a set of 64 becomes glyph 1.
        d.glyph = c.glyph % set.count;
        d.inverse = c.inverse;
        d.transparent = c.transparent;
        d.widthLimit = c.widthLimit;
        // A limit wider than the cell is ignored. A limit of 5 on an 8-pixel cell gives 5 columns,
        // 25 pixels at zoom 5; on a 4-pixel cell all 4 columns are drawn.
        const int32_t w = c.widthLimit > 0 && c.widthLimit <= set.cellWidth ? c.widthLimit : set.cellWidth;
        const uint32_t* cell = CachedGlyph(cache, doc, setIndex, d.glyph, d.inverse);
        ASSERT_NE(cell, nullptr) << c.what;
        Buffer stretched, copied;
        StretchThroughGdi(stretched, cell, set.cellWidth, cellHeight, w, d, doc.format->backgroundColor(doc, mode));
        DrawGlyph(copied.pixels, cache, doc, setIndex, d);
        const std::vector<uint32_t> expected = stretched.Pixels(), actual = copied.Pixels();
        size_t differing = 0;
        // The top byte carries no colour, so it is masked off and cannot cause a mismatch.
        for (size_t i = 0; i < expected.size(); ++i) differing += (expected[i] & 0xFFFFFF) != (actual[i] & 0xFFFFFF);
        EXPECT_EQ(differing, 0u) << c.what << ", mode " << mode;
        // The case drew something (or, wholly outside, nothing).
        size_t touched = 0;
        // Two untouched buffers would compare equal, so equality alone would not show that
        // anything was drawn.
        for (uint32_t v : actual) touched += v != kUnderneath;
        if (std::strcmp(c.what, "wholly outside") == 0) EXPECT_EQ(touched, 0u);
        else EXPECT_GT(touched, 0u) << c.what;
    }
}

RetroDocument Load(const std::wstring& path) {
    RetroDocument doc;
    // An ASSERT cannot be used in a function that returns a value. A failed load is recorded here,
    // and the test checks format before using the document.
    EXPECT_TRUE(LoadRetroDocument(FromW(path.c_str()), doc)) << std::string(path.begin(), path.end());
    return doc;
}

TEST(GlyphDrawing, DirectCopyEqualsTheStretch) {
    const RetroDocument atari = Load(gwtest::CorpusFile(L"made/atari8/raw/PLAIN.FNT"));
    if (atari.format) {
        for (int32_t mode = 0; mode < atari.format->modeCount; ++mode) ExpectSameAsTheStretch(atari, mode, 0);
    }
    const RetroDocument amiga = Load(gwtest::CorpusFile(L"amiga-bitmap/smugpie/fonts/native/Jubilee.font"));
    if (amiga.format) ExpectSameAsTheStretch(amiga, 0, int32_t(amiga.sets.size()) - 1);
    const RetroDocument colour = Load(std::wstring(GW_FIXTURES) + L"/retro/ColourBlocks/8");
    if (colour.format) ExpectSameAsTheStretch(colour, 0, 0);
}

}  // namespace
