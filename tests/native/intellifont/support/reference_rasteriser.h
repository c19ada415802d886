// The outline rasteriser written out plainly, step by step, for the tests to
// hold the engine's optimised one to: whole rows summed left to right, every
// cell of the grid zeroed per glyph, std::floor and std::ceil. Its bytes must
// be the engine's bytes exactly.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "formats/intellifont/intellifont_engine.h"

namespace gw::test {

// Each row holds differences of signed coverage, so a running sum from the left turns them into
// the coverage of each pixel. The two spare cells keep writes inside the row: an edge clamped to x
// = w touches cells w and w + 1.
struct PlainAccumulator {
    int w = 0, h = 0;
    std::vector<float> cells;  // h rows of w + 2
    PlainAccumulator(int width, int height) : w(width), h(height), cells(size_t(height) * (width + 2), 0.0f) {}
    float* Row(int r) { return cells.data() + size_t(r) * (w + 2); }
};

inline void PlainAccumulateEdge(PlainAccumulator& acc, PolygonPoint p0, PolygonPoint p1) {
    // A horizontal edge covers no height, and the slope below would divide by zero.
    if (p0.y == p1.y) return;
    float dir;
    float xt, yt, xb, yb;
    if (p0.y < p1.y) {
        dir = 1;
        xt = p0.x, yt = p0.y, xb = p1.x, yb = p1.y;
    } else {
        dir = -1;
        xt = p1.x, yt = p1.y, xb = p0.x, yb = p0.y;
    }
    if (yb <= 0 || yt >= float(acc.h)) return;
    const float slope = (xb - xt) / (yb - yt);
    float x = xt;
    if (yt < 0) {
        x = x - slope * yt;
        yt = 0;
    }
    for (int r = int(std::trunc(yt)); r < std::min(int(std::ceil(yb)), acc.h); ++r) {
        const float dy = std::min(yb, float(r + 1)) - std::max(yt, float(r));
        const float xn = x + slope * dy;
        const float d = dy * dir;
        // An edge wholly left of the grid lands in column 0 and still counts for the whole row;
        // one wholly right of it lands in cells w and w + 1, which are not summed.
        const float a = std::clamp(std::min(x, xn), 0.0f, float(acc.w));
        const float b = std::clamp(std::max(x, xn), 0.0f, float(acc.w));
        const int ia = int(std::floor(a)), ib = int(std::ceil(b));
        float* cell = acc.Row(r);
        // A vertical edge at x = 2.25 with d = 1 has m = 0.25: cell 2 gets 0.75 and cell 3 gets
        // 0.25, so the sum is 1 from cell 3 on.
        if (ib <= ia + 1) {
            const float m = (a + b) / 2 - float(ia);
            cell[ia] += d - d * m;
            cell[ia + 1] += d * m;
        } else {
            // The shares of a wide span add up to d. From a = 0.5 to b = 2.5 with d = 1, cells 0
            // to 3 get 0.0625, 0.4375, 0.4375 and 0.0625.
            const float q = 1 / (b - a);
            const float fa = a - float(ia);
            const float a0 = 0.5f * q * (1 - fa) * (1 - fa);
            const float fb = b - float(ib) + 1;
            const float am = 0.5f * q * fb * fb;
            cell[ia] += d * a0;
            if (ib == ia + 2) {
                cell[ia + 1] += d * (1 - a0 - am);
            } else {
                const float a1 = q * (1.5f - fa);
                cell[ia + 1] += d * (a1 - a0);
                for (int c = ia + 2; c <= ib - 2; ++c) cell[c] += d * q;
                const float a2 = a1 + float(ib - ia - 3) * q;
                cell[ib - 1] += d * (1 - a2 - am);
            }
            cell[ib] += d * am;
        }
        x = xn;
    }
}

inline std::vector<uint8_t> PlainRasterise(IntellifontEngine& engine, const CharOutline& outline, float s, float ox,
                                           float oy, int w, int h) {
    PlainAccumulator acc(w, h);
    for (const Component& component : outline.components) {
        const DecodedGlyph* glyph = DecodeGlyph(engine, component.id);
        if (!glyph) continue;
        // A glyph 60 pixels across its larger side gets 2 + 5 = 7 steps; from 120 pixels on the
        // cap of 12 holds.
        const int steps = std::clamp(
            2 + int(std::trunc(std::max(glyph->yMax - glyph->yMin, glyph->xMax - glyph->xMin) * s / 12)), 2, 12);
        for (const Contour& contour : glyph->contours) {
            if (contour.points.size() < 2) continue;
            Polygon p = FlattenContour(contour, steps);
            for (PolygonPoint& v : p) v = {(v.x + component.dx) * s + ox, oy - (v.y + component.dy) * s};
            // Contours of even nesting must have positive area and those of odd nesting must not,
            // so that a hole's coverage cancels that of the contour around it.
            if ((contour.nesting % 2 == 0) != (contour.area > 0)) std::reverse(p.begin(), p.end());
            for (size_t k = 0; k < p.size(); ++k) PlainAccumulateEdge(acc, p[k], p[(k + 1) % p.size()]);
        }
    }
    std::vector<uint8_t> out;
    out.reserve(size_t(w) * h);
    for (int r = 0; r < h; ++r) {
        float sum = 0;
        for (int c = 0; c < w; ++c) {
            sum += acc.Row(r)[c];
            // Taking the magnitude makes the overall winding sign irrelevant, and the cap keeps
            // overlapping contours at 255. Half coverage gives 127.5 + 0.5, stored as 128.
            out.push_back(uint8_t(std::min(1.0f, std::fabs(sum)) * 255 + 0.5f));
        }
    }
    return out;
}

}  // namespace gw::test
