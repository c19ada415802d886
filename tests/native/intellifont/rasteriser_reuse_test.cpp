// The engine's rasteriser against the plain reference on random outlines
// placed anywhere around cells of random sizes, all through one workspace:
// glyphs that leave the cell on any side, long and steep edges, vertical
// stems, and a grid reused at other sizes must all give the reference's
// bytes exactly, and no glyph may leave anything behind for the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "formats/intellifont/intellifont_engine.h"
#include "intellifont/support/reference_rasteriser.h"
#include "intellifont/support/typeface_writer.h"

namespace gw {
namespace {

TEST(IntellifontRasteriseReuse, RandomPlacementsMatchPlainRasteriserExactly) {
    std::mt19937 rng(20261216);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    constexpr int kGlyphs = 24;
    constexpr uint16_t kFirstId = 100;
    test::TypefaceWriter writer;
    for (int g = 0; g < kGlyphs; ++g) {
        test::GlyphSpec spec;
        spec.xOrigin = pick(0, 8000);
        spec.yOrigin = pick(0, 8000);
        for (int c = pick(1, 4); c > 0; --c) {
            test::ContourBuilder b(pick(0, 8000), pick(0, 8000));
            for (int k = pick(2, 12); k > 0; --k) {
                const test::SpecPoint from = b.Build().back();
                const int x = pick(0, 3) == 0 ? from.x : pick(0, 8000);  // a quarter are vertical
                const int y = pick(0, 8000);
                if (pick(0, 1)) {
                    b.Line(x, y);
                } else {
                    b.Quad((from.x + x) / 2.0 + 2 * pick(-100, 100), (from.y + y) / 2.0 + 2 * pick(-100, 100), x, y);
                }
            }
            spec.contours.push_back(b.Build());
        }
        writer.Add(uint16_t(kFirstId + g), spec);
    }
    IntellifontEngine engine;
    ASSERT_TRUE(ParseTypeface(engine, writer.Build()));

    RasterWorkspace workspace;
    int grey = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        CharOutline outline;
        for (int k = pick(1, 2); k > 0; --k) {
            outline.components.push_back(
                {kFirstId + pick(0, kGlyphs - 1), float(pick(-3000, 3000)), float(pick(-3000, 3000))});
        }
        const float scale = float(pick(1, 400)) / kIntellifontUnitsPerEm * (pick(0, 5) == 0 ? 4.0f : 0.2f);
        const int w = pick(1, 120), h = pick(1, 120);
        const float ox = float(pick(-200, 200)) / 3.0f, oy = float(pick(-200, 300)) / 3.0f;
        std::vector<uint8_t> got(size_t(w) * size_t(h), 77);
        RasteriseOutline(engine, outline, scale, ox, oy, w, h, got, workspace);
        const std::vector<uint8_t> want = test::PlainRasterise(engine, outline, scale, ox, oy, w, h);
        ASSERT_EQ(got, want) << "trial " << trial << ": " << w << " x " << h << " at scale " << scale;
        grey += std::any_of(want.begin(), want.end(), [](uint8_t v) { return v != 0 && v != 255; }) ? 1 : 0;
    }
    // The placements must mostly draw something, or the comparison says little.
    EXPECT_GT(grey, 250);
}

}  // namespace
}  // namespace gw
