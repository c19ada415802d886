// Anti-aliased rasterising by signed-area accumulation: every edge deposits,
// row by row, the area it cuts off to its right; a running sum along each row
// then gives the coverage of every pixel. No edge sorting, no scan-line lists.
#include <algorithm>
#include <cmath>

#include "formats/intellifont/intellifont_engine.h"

namespace gw {

namespace {

constexpr int kMinCurveSteps = 2;
constexpr int kMaxCurveSteps = 12;
// Pixels of glyph size per extra straight piece of a curve.
constexpr float kPixelsPerCurveStep = 12.0f;

void WriteCoverage(CoverageAccumulator& accumulator, std::span<uint8_t> buffer) {
    const int32_t w = accumulator.width;
    for (int32_t r = 0; r < accumulator.height; ++r) {
        const float* cells = accumulator.Row(r);
        uint8_t* out = buffer.data() + size_t(r) * size_t(w);
        float sum = 0;
        for (int32_t c = 0; c < w; ++c) {
            sum += cells[c];
            out[c] = uint8_t(std::min(1.0f, std::fabs(sum)) * 255.0f + 0.5f);
        }
    }
}

}  // namespace

int CurveSteps(const DecodedGlyph& glyph, float scale) {
    const float extent = std::max(glyph.yMax - glyph.yMin, glyph.xMax - glyph.xMin) * scale / kPixelsPerCurveStep;
    if (!(extent < float(kMaxCurveSteps))) return kMaxCurveSteps;  // also catches NaN
    return std::clamp(kMinCurveSteps + int(std::trunc(extent)), kMinCurveSteps, kMaxCurveSteps);
}

void CoverageAccumulator::Reset(int32_t w, int32_t h) {
    width = w;
    height = h;
    cells.assign(size_t(h) * size_t(w + 2), 0.0f);
}

void AccumulateEdge(CoverageAccumulator& accumulator, PolygonPoint p0, PolygonPoint p1) {
    if (p0.y == p1.y) return;
    if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y)) return;
    const float direction = p0.y < p1.y ? 1.0f : -1.0f;
    const PolygonPoint top = p0.y < p1.y ? p0 : p1;
    const PolygonPoint bottom = p0.y < p1.y ? p1 : p0;
    const int32_t w = accumulator.width;
    const int32_t h = accumulator.height;
    if (bottom.y <= 0 || top.y >= float(h)) return;

    const float slope = (bottom.x - top.x) / (bottom.y - top.y);
    float x = top.x;
    float yTop = top.y;
    if (yTop < 0) {
        x -= slope * yTop;
        yTop = 0;
    }
    const float width = float(w);
    const int32_t rowEnd = int32_t(std::min(std::ceil(bottom.y), float(h)));
    for (int32_t r = int32_t(yTop); r < rowEnd; ++r) {
        const float dy = std::min(bottom.y, float(r + 1)) - std::max(yTop, float(r));
        const float xNext = x + slope * dy;
        const float d = dy * direction;
        const float a = std::clamp(std::min(x, xNext), 0.0f, width);
        const float b = std::clamp(std::max(x, xNext), 0.0f, width);
        const int32_t ia = int32_t(std::floor(a));
        const int32_t ib = int32_t(std::ceil(b));
        float* cell = accumulator.Row(r);
        if (ib <= ia + 1) {
            // The piece stays within one pixel column: split at its mean x.
            const float m = (a + b) / 2 - float(ia);
            cell[ia] += d - d * m;
            cell[ia + 1] += d * m;
        } else {
            // Spread over several columns: a triangle in the first, equal
            // slices in between, a triangle in the last.
            const float q = 1.0f / (b - a);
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
                for (int32_t c = ia + 2; c <= ib - 2; ++c) cell[c] += d * q;
                const float a2 = a1 + float(ib - ia - 3) * q;
                cell[ib - 1] += d * (1 - a2 - am);
            }
            cell[ib] += d * am;
        }
        x = xNext;
    }
}

void RasteriseOutline(IntellifontEngine& engine, const CharOutline& outline, float scale, float originX,
                      float originY, int32_t width, int32_t height, std::span<uint8_t> buffer,
                      RasterWorkspace& workspace) {
    if (width <= 0 || height <= 0) return;
    if (buffer.size() / size_t(width) < size_t(height)) return;
    CoverageAccumulator& accumulator = workspace.accumulator;
    accumulator.Reset(width, height);
    Polygon& polygon = workspace.polygon;

    for (const Component& component : outline.components) {
        const DecodedGlyph* glyph = DecodeGlyph(engine, component.id);
        if (!glyph) continue;
        const int steps = CurveSteps(*glyph, scale);
        for (const Contour& contour : glyph->contours) {
            if (contour.points.size() < 2) continue;
            FlattenContour(contour, steps, polygon);
            for (PolygonPoint& p : polygon) {
                p = {(p.x + component.dx) * scale + originX, originY - (p.y + component.dy) * scale};
            }
            // Outer contours and holes must run in opposite directions,
            // whichever way the typeface draws them.
            const bool outer = contour.nesting % 2 == 0;
            const bool counterClockwise = contour.area > 0;
            if (outer != counterClockwise) std::reverse(polygon.begin(), polygon.end());
            for (size_t k = 0; k < polygon.size(); ++k) {
                AccumulateEdge(accumulator, polygon[k], polygon[(k + 1) % polygon.size()]);
            }
        }
    }
    WriteCoverage(accumulator, buffer);
}

void RasteriseOutline(IntellifontEngine& engine, const CharOutline& outline, float scale, float originX,
                      float originY, int32_t width, int32_t height, std::span<uint8_t> buffer) {
    RasterWorkspace workspace;
    RasteriseOutline(engine, outline, scale, originX, originY, width, height, buffer, workspace);
}

}  // namespace gw
