// The accumulation rasteriser against exact per-pixel areas.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/intellifont/intellifont_engine.h"
#include "intellifont/support/coverage_reference.h"
#include "intellifont/support/typeface_writer.h"

namespace gw {
namespace {

using test::ExactCoverage;
using test::GlyphSpec;
using test::RefPolygon;

// The coverage the accumulator holds: running sums along each row.
std::vector<double> Integrate(CoverageAccumulator& acc) {
    std::vector<double> out;
    for (int r = 0; r < acc.height; ++r) {
        double sum = 0;
        for (int c = 0; c < acc.width; ++c) {
            sum += acc.Row(r)[c];
            out.push_back(std::fmin(1.0, std::fabs(sum)));
        }
    }
    return out;
}

void AccumulatePolygon(CoverageAccumulator& acc, const RefPolygon& p) {
    for (size_t k = 0; k < p.size(); ++k) {
        const auto& a = p[k];
        const auto& b = p[(k + 1) % p.size()];
        AccumulateEdge(acc, {float(a.x), float(a.y)}, {float(b.x), float(b.y)});
    }
}

RefPolygon RegularPolygon(double cx, double cy, double r, int n, bool reverse = false) {
    RefPolygon p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979323846 * (reverse ? n - i : i) / n;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

TEST(IntellifontAccumulate, MatchesExactAreaPerPixel) {
    struct Case {
        const char* name;
        std::vector<RefPolygon> contours;
    };
    const std::vector<Case> cases = {
        {"square on fractional edges", {{{2.25, 1.5}, {7.75, 1.5}, {7.75, 6.5}, {2.25, 6.5}}}},
        {"tiny square inside one pixel", {{{3.2, 3.3}, {3.7, 3.3}, {3.7, 3.9}, {3.2, 3.9}}}},
        {"triangle", {{{1.3, 8.7}, {5.1, 0.4}, {9.6, 7.2}}}},
        {"thin sliver", {{{0.5, 0.5}, {9.5, 1.0}, {9.5, 1.2}}}},
        {"steep and shallow", {{{4.9, 0.1}, {5.2, 9.9}, {0.1, 5.0}}}},
        {"ring (hole runs the other way)",
         {RegularPolygon(5, 5, 4.3, 40), RegularPolygon(5, 5, 2.1, 30, true)}},
        // Pieces outside the grid are clamped to its border as a whole, so
        // these edges cross x = 0 and x = 10 only between rows.
        {"reaches left of column 0", {{{-4, 1}, {4, 3}, {4, 9}, {-4, 5}}}},
        {"reaches right of the last column", {{{6, 1}, {14, 3}, {14, 9}, {6, 5}}}},
        {"reaches above and below", {{{2.5, -4.0}, {7.5, -3.0}, {6.0, 14.0}, {3.0, 13.0}}}},
        {"whole grid and more", {{{-20, -20}, {30, -20}, {30, 30}, {-20, 30}}}},
    };
    const int w = 10, h = 10;
    for (const Case& c : cases) {
        CoverageAccumulator acc;
        acc.Reset(w, h);
        for (const RefPolygon& p : c.contours) AccumulatePolygon(acc, p);
        const std::vector<double> got = Integrate(acc);
        const std::vector<double> want = ExactCoverage(c.contours, w, h);
        for (int i = 0; i < w * h; ++i) {
            ASSERT_NEAR(got[i], want[i], 2e-5) << c.name << " at (" << i % w << ", " << i / w << ")";
        }
    }
}

TEST(IntellifontAccumulate, EdgesOutsideTheRowsOrFlatDoNothing) {
    CoverageAccumulator acc;
    acc.Reset(6, 4);
    AccumulateEdge(acc, {1, 2}, {5, 2});      // horizontal
    AccumulateEdge(acc, {1, -3}, {2, 0});     // ends on the top edge
    AccumulateEdge(acc, {1, 4}, {2, 9});      // starts on the bottom edge
    AccumulateEdge(acc, {NAN, 1}, {2, 3});    // not a number
    AccumulateEdge(acc, {1, 1}, {INFINITY, 3});
    for (float v : acc.cells) EXPECT_EQ(v, 0.0f);

    // Right of the grid: the area lands in the two spill cells only.
    AccumulateEdge(acc, {6.5f, 0}, {9, 4});
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 6; ++c) EXPECT_EQ(acc.Row(r)[c], 0.0f);
        EXPECT_NEAR(acc.Row(r)[6] + acc.Row(r)[7], 1.0f, 1e-6);
    }
    // Left of the grid: everything in column 0, so every pixel counts it.
    acc.Reset(6, 4);
    AccumulateEdge(acc, {-3, 0}, {-1, 4});
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(acc.Row(r)[0], 1.0f, 1e-6);
}

constexpr uint16_t kGlyph = 700;

// A typeface of one glyph under id 700 and fillers, parsed into `engine`.
void ParseOneGlyph(IntellifontEngine& engine, const GlyphSpec& glyph) {
    test::TypefaceWriter w;
    w.Add(kGlyph, glyph);
    GlyphSpec filler;
    filler.contours.push_back(test::Rectangle(0, 0, 10, 10));
    for (uint16_t id = 1; id <= 9; ++id) w.Add(id, filler);
    ASSERT_TRUE(ParseTypeface(engine, w.Build()));
}

CharOutline Single(int32_t id) {
    CharOutline o;
    o.components.push_back({id, 0, 0});
    return o;
}

// Font units to pixels as RasteriseOutline places them.
RefPolygon ToPixels(const test::SpecContour& c, double s, double ox, double oy) {
    RefPolygon p;
    for (const auto& pt : c) p.push_back({pt.x * s + ox, oy - pt.y * s});
    return p;
}

TEST(IntellifontRasterise, StraightOutlinesMatchExactCoverage) {
    const float s = 0.002f, ox = 1.3f, oy = 18.6f;
    const int w = 20, h = 20;
    struct Case {
        const char* name;
        std::vector<test::SpecContour> contours;
    };
    const std::vector<Case> cases = {
        {"square", {test::Rectangle(500, 700, 4500, 5300)}},
        {"triangle", {test::ContourBuilder(0, 0).Line(4000, 8000).Line(8000, 1000).Build()}},
        {"square with a square hole, same direction",
         {test::Rectangle(500, 500, 7500, 7500), test::Rectangle(2500, 2500, 5500, 5500)}},
    };
    for (const Case& c : cases) {
        GlyphSpec g;
        g.contours = c.contours;
        IntellifontEngine engine;
        ParseOneGlyph(engine, g);
        std::vector<uint8_t> cell(w * h);
        RasteriseOutline(engine, Single(kGlyph), s, ox, oy, w, h, cell);

        std::vector<RefPolygon> reference;
        for (size_t i = 0; i < c.contours.size(); ++i) {
            RefPolygon p = ToPixels(c.contours[i], s, ox, oy);
            // The reference needs the hole to run the other way.
            if (i > 0) std::reverse(p.begin(), p.end());
            reference.push_back(p);
        }
        const std::vector<double> want = ExactCoverage(reference, w, h);
        for (int i = 0; i < w * h; ++i) {
            ASSERT_NEAR(cell[i], want[i] * 255, 1.0) << c.name << " at (" << i % w << ", " << i / w << ")";
        }
    }
}

TEST(IntellifontRasterise, CircleOfCurvesIsCloseToTheTrueCircle) {
    // Radius 5000 units at 0.002 px/unit: 10 pixels, 16 quadratic arcs.
    GlyphSpec g;
    g.contours.push_back(test::Circle(6000, 6000, 5000, false, 16));
    IntellifontEngine engine;
    ParseOneGlyph(engine, g);
    const int w = 26, h = 26;
    const float s = 0.002f, ox = 0.7f, oy = 24.4f;
    std::vector<uint8_t> cell(w * h);
    RasteriseOutline(engine, Single(kGlyph), s, ox, oy, w, h, cell);

    const std::vector<double> truth = ExactCoverage({RegularPolygon(6000 * s + ox, oy - 6000 * s, 5000 * s, 1024)}, w, h);
    double sumDiff = 0, maxDiff = 0, inkGot = 0, inkWant = 0;
    for (int i = 0; i < w * h; ++i) {
        const double diff = std::fabs(cell[i] - truth[i] * 255);
        sumDiff += diff;
        maxDiff = std::max(maxDiff, diff);
        inkGot += cell[i] / 255.0;
        inkWant += truth[i];
    }
    // 3 straight pieces per arc (a 20-pixel glyph): each chord cuts at most
    // 0.022 px off the circle, about 5.5 grey levels at one pixel.
    EXPECT_LT(maxDiff, 7.0);
    EXPECT_LT(sumDiff / (w * h), 0.5);
    // The ink is that of the 48-gon the arcs were flattened to.
    const double polygonArea = 24 * 100 * std::sin(3.14159265358979 / 24);
    EXPECT_NEAR(inkGot, polygonArea, 0.15);
    EXPECT_NEAR(inkWant, 3.14159265 * 100, 0.1);
}

TEST(IntellifontRasterise, ClockwiseHoleStaysOpen) {
    // Both contours clockwise, as some typefaces draw them.
    GlyphSpec g;
    g.contours.push_back(test::Circle(4000, 4000, 1500, true));
    g.contours.push_back(test::Circle(4000, 4000, 700, true));
    IntellifontEngine engine;
    ParseOneGlyph(engine, g);
    const int w = 16, h = 16;
    std::vector<uint8_t> cell(w * h);
    RasteriseOutline(engine, Single(kGlyph), 0.004f, -8, 24, w, h, cell);
    // The centre is (8, 8) in pixels, the ring runs from 2.8 to 6 pixels.
    EXPECT_EQ(cell[8 * w + 8], 0);
    EXPECT_EQ(cell[8 * w + 7], 0);
    EXPECT_EQ(cell[3 * w + 8], 255);
    EXPECT_EQ(cell[8 * w + 3], 255);
    EXPECT_EQ(cell[0], 0);
}

// The steps per curve follow the glyph's own box and the scale:
// 2 + trunc(extent x scale / 12), within 2..12.
TEST(IntellifontRasterise, CurveStepsGrowWithGlyphSize) {
    GlyphSpec g;
    g.contours.push_back(test::Circle(4391, 4391, 1500, false));
    g.box = std::array<int, 4>{0, 0, 100, 8782};  // an 8,782-unit tall glyph
    IntellifontEngine engine;
    ParseOneGlyph(engine, g);
    const DecodedGlyph* glyph = DecodeGlyph(engine, kGlyph);
    ASSERT_NE(glyph, nullptr);

    struct Case {
        int pixels;
        int steps;
    };
    for (const Case& c : {Case{48, 6}, Case{12, 3}, Case{24, 4}, Case{200, 12}, Case{1, 2}}) {
        const float s = float(c.pixels) / kIntellifontUnitsPerEm;
        const int w = 2 + c.pixels, h = 2 + c.pixels;
        const float ox = 1, oy = float(c.pixels) + 1;
        std::vector<uint8_t> cell(size_t(w) * h);
        RasteriseOutline(engine, Single(kGlyph), s, ox, oy, w, h, cell);

        auto render = [&](int steps) {
            CoverageAccumulator acc;
            acc.Reset(w, h);
            Polygon p = FlattenContour(glyph->contours[0], steps);
            for (size_t k = 0; k < p.size(); ++k) {
                const PolygonPoint a = p[k], b = p[(k + 1) % p.size()];
                AccumulateEdge(acc, {a.x * s + ox, oy - a.y * s}, {b.x * s + ox, oy - b.y * s});
            }
            std::vector<uint8_t> out;
            for (int r = 0; r < h; ++r) {
                float sum = 0;
                for (int col = 0; col < w; ++col) {
                    sum += acc.Row(r)[col];
                    out.push_back(uint8_t(std::min(1.0f, std::fabs(sum)) * 255 + 0.5f));
                }
            }
            return out;
        };
        EXPECT_EQ(cell, render(c.steps)) << c.pixels << " px";
        if (c.pixels >= 24) {
            EXPECT_NE(cell, render(c.steps - 1)) << c.pixels << " px";
        }
    }
}

TEST(IntellifontRasterise, ComponentsAreShiftedAndMissingOnesSkipped) {
    GlyphSpec g;
    g.contours.push_back(test::Rectangle(0, 0, 1000, 1000));
    IntellifontEngine engine;
    ParseOneGlyph(engine, g);
    CharOutline outline;
    outline.components = {{kGlyph, 0, 0}, {4242, 0, 0}, {kGlyph, 2000, 1000}};
    const int w = 6, h = 4;
    std::vector<uint8_t> cell(w * h);
    RasteriseOutline(engine, outline, 0.001f, 1, 3, w, h, cell);
    const std::vector<uint8_t> want = {
        0, 0, 0, 0,   0,   0,  //
        0, 0, 0, 255, 0,   0,  //
        0, 255, 0, 0, 0,   0,  //
        0, 0, 0, 0,   0,   0,
    };
    EXPECT_EQ(cell, want);
}

TEST(IntellifontRasterise, WritesNothingIntoABufferThatIsTooSmall) {
    GlyphSpec g;
    g.contours.push_back(test::Rectangle(0, 0, 1000, 1000));
    IntellifontEngine engine;
    ParseOneGlyph(engine, g);
    std::vector<uint8_t> cell(15, 7);
    RasteriseOutline(engine, Single(kGlyph), 0.001f, 1, 3, 4, 4, cell);
    RasteriseOutline(engine, Single(kGlyph), 0.001f, 1, 3, 0, 4, cell);
    RasteriseOutline(engine, Single(kGlyph), 0.001f, 1, 3, 4, -1, cell);
    EXPECT_EQ(cell, std::vector<uint8_t>(15, 7));
    // Every byte of a big enough buffer is written, the empty ones too.
    RasteriseOutline(engine, Single(kGlyph), 0.001f, 1, 3, 5, 3, cell);
    EXPECT_EQ(std::count(cell.begin(), cell.end(), 7), 0);
}

}  // namespace
}  // namespace gw
