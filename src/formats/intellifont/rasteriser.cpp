// Anti-aliased rasterising by signed-area accumulation: every edge deposits,
// row by row, the area it cuts off to its right; a running sum along each row
// then gives the coverage of every pixel. No edge sorting, no scan-line lists.
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/intellifont/intellifont_engine.h"

namespace gw {

namespace {

constexpr int kMinCurveSteps = 2;
constexpr int kMaxCurveSteps = 12;
// Pixels of glyph size per extra straight piece of a curve.
constexpr float kPixelsPerCurveStep = 12.0f;

// floor and ceil of values known to be >= 0 and small, without the library
// calls that a plain x86-64 target makes of std::floor and std::ceil.
inline int32_t FloorNonNegative(float v) { return int32_t(v); }
inline int32_t CeilNonNegative(float v) {
    const int32_t i = int32_t(v);
    return float(i) < v ? i + 1 : i;
}

// v limited to 0..width; NaN (from an edge whose x overflowed) becomes 0, so
// the column index made of it is always valid.
inline float ClampColumn(float v, float width) { return std::max(0.0f, std::min(v, width)); }

inline uint8_t CoverageByte(float sum) { return uint8_t(std::min(1.0f, std::fabs(sum)) * 255.0f + 0.5f); }

// Running sums along rows [first, first + n) over columns [from, to), one
// independent sum per row so that the rows' additions overlap in the
// processor; each row still adds its cells strictly left to right. Returns
// the sums reached.
template <int n>
inline void SumRows(CoverageAccumulator& acc, std::span<uint8_t> buffer, int32_t first, int32_t from, int32_t to,
                    float* sums) {
    const size_t w = size_t(acc.width);
    float* cells[n];
    uint8_t* out[n];
    for (int k = 0; k < n; ++k) {
        cells[k] = acc.Row(first + k);
        out[k] = buffer.data() + size_t(first + k) * w;
        sums[k] = 0;
    }
    for (int32_t c = from; c < to; ++c) {
        for (int k = 0; k < n; ++k) {
            sums[k] += cells[k][c];
            out[k][c] = CoverageByte(sums[k]);
        }
    }
}

#if defined(__SSE2__)
// Four rows at once, four columns at a time: each 4 x 4 block of cells is
// transposed so that one vector holds one column of all four rows, and the
// four running sums advance column by column. Every row still adds its cells
// strictly left to right in single precision, so the bytes are those of the
// plain loop.
template <>
inline void SumRows<4>(CoverageAccumulator& acc, std::span<uint8_t> buffer, int32_t first, int32_t from, int32_t to,
                       float* sums) {
    const size_t w = size_t(acc.width);
    float* cells[4];
    uint8_t* out[4];
    for (int k = 0; k < 4; ++k) {
        cells[k] = acc.Row(first + k);
        out[k] = buffer.data() + size_t(first + k) * w;
    }
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 full = _mm_set1_ps(255.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    auto toBytes = [&](__m128 s) {
        return _mm_castsi128_ps(
            _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_and_ps(s, magnitude), one), full), half)));
    };
    __m128 sum = _mm_setzero_ps();
    int32_t c = from;
    for (; c + 4 <= to; c += 4) {
        __m128 c0 = _mm_loadu_ps(cells[0] + c);
        __m128 c1 = _mm_loadu_ps(cells[1] + c);
        __m128 c2 = _mm_loadu_ps(cells[2] + c);
        __m128 c3 = _mm_loadu_ps(cells[3] + c);
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        sum = _mm_add_ps(sum, c0);
        __m128 b0 = toBytes(sum);
        sum = _mm_add_ps(sum, c1);
        __m128 b1 = toBytes(sum);
        sum = _mm_add_ps(sum, c2);
        __m128 b2 = toBytes(sum);
        sum = _mm_add_ps(sum, c3);
        __m128 b3 = toBytes(sum);
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);  // back to one vector per row
        const __m128i rows01 = _mm_packs_epi32(_mm_castps_si128(b0), _mm_castps_si128(b1));
        const __m128i rows23 = _mm_packs_epi32(_mm_castps_si128(b2), _mm_castps_si128(b3));
        __m128i bytes = _mm_packus_epi16(rows01, rows23);
        for (int k = 0; k < 4; ++k) {
            const int32_t four = _mm_cvtsi128_si32(bytes);
            std::memcpy(out[k] + c, &four, 4);
            bytes = _mm_srli_si128(bytes, 4);
        }
    }
    _mm_storeu_ps(sums, sum);
    for (; c < to; ++c) {
        for (int k = 0; k < 4; ++k) {
            sums[k] += cells[k][c];
            out[k][c] = CoverageByte(sums[k]);
        }
    }
}
#endif

// Integrates the rows into coverage bytes and leaves the accumulator zeroed
// for the next glyph. Only the columns that edges touched are summed: left
// of them the sum is 0, right of them it stays at its last value, exactly as
// a sum over the whole row gives (adding a zero cell changes no sum).
void WriteCoverage(CoverageAccumulator& acc, std::span<uint8_t> buffer) {
    constexpr int kRowsAtOnce = 4;
    const int32_t w = acc.width;
    for (int32_t first = 0; first < acc.height; first += kRowsAtOnce) {
        const int n = std::min<int32_t>(kRowsAtOnce, acc.height - first);
        int32_t from = w, to = 0;
        for (int k = 0; k < n; ++k) {
            const size_t r = size_t(first + k);
            if (acc.spanStart[r] >= acc.spanEnd[r]) continue;
            from = std::min(from, acc.spanStart[r]);
            to = std::max(to, std::min(acc.spanEnd[r], w));
        }
        from = std::min(from, to);
        float sums[kRowsAtOnce] = {};
        if (n == kRowsAtOnce) {
            SumRows<kRowsAtOnce>(acc, buffer, first, from, to, sums);
        } else {
            for (int k = 0; k < n; ++k) SumRows<1>(acc, buffer, first + k, from, to, sums + k);
        }
        for (int k = 0; k < n; ++k) {
            const size_t r = size_t(first + k);
            uint8_t* out = buffer.data() + r * size_t(w);
            std::fill(out, out + from, uint8_t(0));
            std::fill(out + to, out + w, CoverageByte(sums[k]));
            if (acc.spanStart[r] < acc.spanEnd[r]) {
                float* cells = acc.Row(int32_t(r));
                std::fill(cells + acc.spanStart[r], cells + acc.spanEnd[r], 0.0f);
                acc.spanStart[r] = w + 2;
                acc.spanEnd[r] = 0;
            }
        }
    }
    acc.dirty = false;
}

// The body of AccumulateEdge, inlined into the rasteriser's edge loop.
[[gnu::always_inline]] inline void DepositEdge(CoverageAccumulator& accumulator, PolygonPoint p0, PolygonPoint p1) {
    if (p0.y == p1.y) return;
    if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y)) return;
    const float direction = p0.y < p1.y ? 1.0f : -1.0f;
    const PolygonPoint top = p0.y < p1.y ? p0 : p1;
    const PolygonPoint bottom = p0.y < p1.y ? p1 : p0;
    const int32_t w = accumulator.width;
    const int32_t h = accumulator.height;
    if (bottom.y <= 0 || top.y >= float(h)) return;
    accumulator.dirty = true;

    const float slope = (bottom.x - top.x) / (bottom.y - top.y);
    float x = top.x;
    float yTop = top.y;
    if (yTop < 0) {
        x -= slope * yTop;
        yTop = 0;
    }
    // Locals, so that the stores into the spans (int32) do not make the
    // compiler reload the grid's own int32 fields after every row.
    const float width = float(w);
    const size_t stride = size_t(w) + 2;
    float* const cells = accumulator.cells.data();
    int32_t* const spanStarts = accumulator.spanStart.data();
    int32_t* const spanEnds = accumulator.spanEnd.data();
    const int32_t rowEnd = CeilNonNegative(std::min(bottom.y, float(h)));
    for (int32_t r = int32_t(yTop); r < rowEnd; ++r) {
        const float dy = std::min(bottom.y, float(r + 1)) - std::max(yTop, float(r));
        const float xNext = x + slope * dy;
        const float d = dy * direction;
        const float a = ClampColumn(std::min(x, xNext), width);
        const float b = ClampColumn(std::max(x, xNext), width);
        const int32_t ia = FloorNonNegative(a);
        const int32_t ib = CeilNonNegative(b);
        float* const cell = cells + size_t(r) * stride;
        spanStarts[r] = std::min(spanStarts[r], ia);
        spanEnds[r] = std::max(spanEnds[r], std::max(ib, ia + 1) + 1);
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

}  // namespace

int CurveSteps(const DecodedGlyph& glyph, float scale) {
    const float extent = std::max(glyph.yMax - glyph.yMin, glyph.xMax - glyph.xMin) * scale / kPixelsPerCurveStep;
    if (!(extent < float(kMaxCurveSteps))) return kMaxCurveSteps;  // also catches NaN
    return std::clamp(kMinCurveSteps + int(std::trunc(extent)), kMinCurveSteps, kMaxCurveSteps);
}

void CoverageAccumulator::Reset(int32_t w, int32_t h) {
    const size_t rows = size_t(std::max(h, 0));
    const bool sameGrid = w == width && h == height && spanStart.size() == rows;
    // An output leaves the grid zeroed; then there is nothing to do.
    if (sameGrid && !dirty) return;
    if (sameGrid) {
        for (size_t r = 0; r < rows; ++r) {
            if (spanStart[r] < spanEnd[r]) std::fill(Row(int32_t(r)) + spanStart[r], Row(int32_t(r)) + spanEnd[r], 0.0f);
        }
    } else {
        width = w;
        height = h;
        cells.assign(rows * size_t(std::max(w + 2, 0)), 0.0f);
    }
    spanStart.assign(rows, w + 2);
    spanEnd.assign(rows, 0);
    dirty = false;
}

void AccumulateEdge(CoverageAccumulator& accumulator, PolygonPoint p0, PolygonPoint p1) {
    DepositEdge(accumulator, p0, p1);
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
            const size_t last = polygon.size() - 1;
            for (size_t k = 0; k < last; ++k) DepositEdge(accumulator, polygon[k], polygon[k + 1]);
            DepositEdge(accumulator, polygon[last], polygon[0]);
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
