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

// Every float operation here must round to single precision, as SSE does,
// or the bytes would differ between the 32-bit and the 64-bit plug-in (x87
// keeps intermediates in extended precision). The i686 build passes -msse2
// -mfpmath=sse.
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "build with SSE arithmetic (-msse2 -mfpmath=sse): coverage must not depend on x87 extended precision"
#endif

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
    }
    // Local sums: stores through the byte pointers could alias sums[].
    float s[n] = {};
    for (int32_t c = from; c < to; ++c) {
        for (int k = 0; k < n; ++k) {
            s[k] += cells[k][c];
            out[k][c] = CoverageByte(s[k]);
        }
    }
    for (int k = 0; k < n; ++k) sums[k] = s[k];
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

// Marks the box empty: every later edge widens it from nothing.
inline void ForgetTouched(CoverageAccumulator& acc) {
    acc.touchedTop = acc.height;
    acc.touchedBottom = 0;
    acc.touchedLeft = acc.width + 2;
    acc.touchedRight = 0;
}

// Zeroes the cells in the touched box and marks it empty.
void ClearTouched(CoverageAccumulator& acc) {
    const int32_t left = acc.touchedLeft;
    const int32_t right = acc.touchedRight;
    if (left < right) {
        for (int32_t r = acc.touchedTop; r < acc.touchedBottom; ++r) {
            std::memset(acc.Row(r) + left, 0, size_t(right - left) * sizeof(float));
        }
    }
    ForgetTouched(acc);
}

// Widens [lo, hi) within [0, limit) to a length that is a multiple of 4, if
// the range allows: right first, then left.
inline void GrowToMultipleOf4(int32_t& lo, int32_t& hi, int32_t limit) {
    const int32_t length = (hi - lo + 3) & ~3;
    hi = std::min(limit, lo + length);
    lo = std::max(0, hi - length);
}

// Integrates the rows into coverage bytes and leaves the accumulator zeroed
// for the next glyph. Only the touched box is summed: above and below it
// every sum is 0, left of it too, and right of it each row's sum stays at
// its last value, exactly as a sum over the whole row gives (adding a zero
// cell changes no sum).
void WriteCoverage(CoverageAccumulator& acc, std::span<uint8_t> buffer) {
    constexpr int kRowsAtOnce = 4;
    const int32_t w = acc.width;
    const int32_t h = acc.height;
    uint8_t* const bytes = buffer.data();
    int32_t top = std::min(acc.touchedTop, acc.touchedBottom);
    int32_t bottom = acc.touchedBottom;
    int32_t from = std::min(acc.touchedLeft, w);
    int32_t to = std::max(from, std::min(acc.touchedRight, w));
    // Outside the box every cell is zero, so the box may grow to whole
    // groups of four rows and four columns where the grid allows; then the
    // four-row loop does all the work and no scalar tail is left over.
    if (top < bottom) {
        GrowToMultipleOf4(top, bottom, h);
        GrowToMultipleOf4(from, to, w);
    }
    // One zeroing of the whole cell is cheaper than a fill beside the box
    // in every row; the box is then written over.
    std::memset(bytes, 0, size_t(h) * size_t(w));
    for (int32_t first = top; first < bottom; first += kRowsAtOnce) {
        const int n = std::min<int32_t>(kRowsAtOnce, bottom - first);
        float sums[kRowsAtOnce] = {};
        if (n == kRowsAtOnce) {
            SumRows<kRowsAtOnce>(acc, buffer, first, from, to, sums);
        } else {
            for (int k = 0; k < n; ++k) SumRows<1>(acc, buffer, first + k, from, to, sums + k);
        }
        // Right of the box a row keeps its last sum: nothing for a closed
        // outline, but a contour that leaves the cell can end a row inked.
        for (int k = 0; k < n; ++k) {
            const uint8_t last = CoverageByte(sums[k]);
            if (last != 0) std::memset(bytes + size_t(first + k) * size_t(w) + to, last, size_t(w - to));
        }
    }
    ClearTouched(acc);
}

// Widens the touched box by the rows [rowStart, rowEnd) and the cells an
// edge between x = lo and x = hi can reach. The edge walk adds up x row by
// row, so its x may stray a little past the ends; when `bounded` (a finite
// slope and |x| x rows small enough to keep the stray under 1/8 pixel) two
// cells of slack on each side cover that. Anything else (only absurd
// coordinates) takes whole rows.
inline void MarkTouched(CoverageAccumulator& acc, int32_t rowStart, int32_t rowEnd, float lo, float hi,
                        bool bounded) {
    const int32_t w = acc.width;
    int32_t left = 0;
    int32_t right = w + 2;
    if (bounded) {
        // Truncation lies within one of floor and ceil; the slack allows it.
        left = std::clamp(int32_t(lo) - 3, 0, w);
        right = std::clamp(int32_t(hi) + 4, 2, w + 2);
    }
    acc.touchedTop = std::min(acc.touchedTop, rowStart);
    acc.touchedBottom = std::max(acc.touchedBottom, rowEnd);
    acc.touchedLeft = std::min(acc.touchedLeft, left);
    acc.touchedRight = std::max(acc.touchedRight, right);
}

// One row's piece of an edge: x runs from x to xNext over dy of the row, d
// is dy signed by the edge's direction. Without `clamp` the caller has made
// sure that x stays within 0..width, where the clamp changes nothing.
template <bool clamp>
[[gnu::always_inline]] inline void DepositPiece(float* cell, float x, float xNext, float d, float width) {
    const float a = clamp ? ClampColumn(std::min(x, xNext), width) : std::min(x, xNext);
    const float b = clamp ? ClampColumn(std::max(x, xNext), width) : std::max(x, xNext);
    const int32_t ia = FloorNonNegative(a);
    const int32_t ib = CeilNonNegative(b);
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
}

// Walks the rows [rowStart, rowEnd) of an edge from (x, yTop) down to
// bottomY. A row's height of edge is min(bottom, r + 1) - max(top, r): the
// first row starts at the top, the last ends at the bottom, and every row in
// between is crossed whole, where that difference is exactly 1.
template <bool clamp>
[[gnu::always_inline]] inline void WalkEdge(float* cell, size_t stride, int32_t rowStart, int32_t rowEnd, float x,
                                            float yTop, float bottomY, float slope, float direction, float width) {
    const float firstDy = std::min(bottomY, float(rowStart + 1)) - yTop;
    float xNext = x + slope * firstDy;
    DepositPiece<clamp>(cell, x, xNext, firstDy * direction, width);
    x = xNext;
    for (int32_t r = rowStart + 1; r < rowEnd - 1; ++r) {
        cell += stride;
        xNext = x + slope;
        DepositPiece<clamp>(cell, x, xNext, direction, width);
        x = xNext;
    }
    if (rowEnd - 1 > rowStart) {
        cell += stride;
        const float lastDy = std::min(bottomY, float(rowEnd)) - float(rowEnd - 1);
        xNext = x + slope * lastDy;
        DepositPiece<clamp>(cell, x, xNext, lastDy * direction, width);
    }
}

// A vertical edge: the same column and the same split in every row, so the
// shares of a whole row are worked out once (the operations of DepositPiece
// with x == xNext).
[[gnu::always_inline]] inline void WalkVerticalEdge(float* cell, size_t stride, int32_t rowStart, int32_t rowEnd,
                                                    float x, float yTop, float bottomY, float direction,
                                                    float width) {
    const float a = ClampColumn(x, width);
    const int32_t ia = FloorNonNegative(a);
    const float m = (a + a) / 2 - float(ia);
    auto piece = [&](float d) {
        cell[ia] += d - d * m;
        cell[ia + 1] += d * m;
    };
    piece((std::min(bottomY, float(rowStart + 1)) - yTop) * direction);
    const float whole0 = direction - direction * m;
    const float whole1 = direction * m;
    for (int32_t r = rowStart + 1; r < rowEnd - 1; ++r) {
        cell += stride;
        cell[ia] += whole0;
        cell[ia + 1] += whole1;
    }
    if (rowEnd - 1 > rowStart) {
        cell += stride;
        piece((std::min(bottomY, float(rowEnd)) - float(rowEnd - 1)) * direction);
    }
}

// 2^18: x adds up at most rows + 1 rounding errors of about 7 x 2^-24 x
// max |x| each, under 1/8 pixel in all when max |x| x (rows + 1) < 2^18.
constexpr float kSmallReach = 262144.0f;

// The body of AccumulateEdge, inlined into the rasteriser's edge loop. With
// `contourChecked` the caller has found every point of the edge's contour
// finite and its reach small, and has marked the contour's box touched: only
// an edge whose slope overflows can reach past that box.
template <bool contourChecked>
[[gnu::always_inline]] inline void DepositEdge(CoverageAccumulator& accumulator, PolygonPoint p0, PolygonPoint p1) {
    if (p0.y == p1.y) return;
    if (!contourChecked &&
        (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y)))
        return;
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
    const size_t stride = size_t(w) + 2;
    const int32_t rowStart = int32_t(yTop);
    const int32_t rowEnd = CeilNonNegative(std::min(bottom.y, float(h)));
    const float lo = std::min(top.x, bottom.x);
    const float hi = std::max(top.x, bottom.x);
    bool bounded;
    if (contourChecked) {
        // |lo| and |hi| are at most the contour's reach, which is small.
        bounded = std::isfinite(slope);
        if (!bounded) MarkTouched(accumulator, rowStart, rowEnd, lo, hi, false);
    } else {
        bounded = std::isfinite(slope) && std::max(std::fabs(lo), std::fabs(hi)) * float(h + 1) < kSmallReach;
        MarkTouched(accumulator, rowStart, rowEnd, lo, hi, bounded);
    }
    float* const cell = accumulator.cells.data() + size_t(rowStart) * stride;

    if (slope == 0) {
        WalkVerticalEdge(cell, stride, rowStart, rowEnd, x, yTop, bottom.y, direction, width);
    } else if (bounded && lo >= 1.0f && hi <= width - 1.0f) {
        // x strays less than 1/8 pixel from lo..hi, so it stays in 0..width.
        WalkEdge<false>(cell, stride, rowStart, rowEnd, x, yTop, bottom.y, slope, direction, width);
    } else {
        WalkEdge<true>(cell, stride, rowStart, rowEnd, x, yTop, bottom.y, slope, direction, width);
    }
}

// Checks a placed contour once for what DepositEdge would check edge by
// edge: every point finite, and every x small enough for the edge walk's
// slack. Then the contour's box is marked touched at once, which covers
// every cell its edges reach (a box larger than the cells inked changes no
// coverage: outside the ink every cell is zero). False when the edges must
// be checked one by one.
bool CheckAndMarkContour(CoverageAccumulator& acc, const PolygonPoint* p, size_t n) {
    float left = p[0].x, right = p[0].x, top = p[0].y, bottom = p[0].y;
    for (size_t k = 0; k < n; ++k) {
        if (!std::isfinite(p[k].x) || !std::isfinite(p[k].y)) return false;
        left = std::min(left, p[k].x);
        right = std::max(right, p[k].x);
        top = std::min(top, p[k].y);
        bottom = std::max(bottom, p[k].y);
    }
    const float h = float(acc.height);
    if (!(std::max(std::fabs(left), std::fabs(right)) * float(acc.height + 1) < kSmallReach)) return false;
    if (bottom > 0 && top < h)
        MarkTouched(acc, int32_t(std::max(top, 0.0f)), CeilNonNegative(std::min(bottom, h)), left, right, true);
    return true;
}

// The edges of a placed contour, forwards or backwards.
template <bool contourChecked>
void DepositContour(CoverageAccumulator& accumulator, const PolygonPoint* p, size_t n, bool backwards) {
    if (backwards) {
        for (size_t k = n - 1; k > 0; --k) DepositEdge<contourChecked>(accumulator, p[k], p[k - 1]);
        DepositEdge<contourChecked>(accumulator, p[0], p[n - 1]);
    } else {
        for (size_t k = 0; k + 1 < n; ++k) DepositEdge<contourChecked>(accumulator, p[k], p[k + 1]);
        DepositEdge<contourChecked>(accumulator, p[n - 1], p[0]);
    }
}

// Quadratic weights (1 - t)^2, 2t(1 - t) and t^2 of each inner step of a
// curve, worked out once per glyph with the operations FlattenContour uses.
struct CurveWeights {
    float outer[kMaxCurveSteps];
    float middle[kMaxCurveSteps];
    float inner[kMaxCurveSteps];
};

void MakeCurveWeights(int steps, CurveWeights& weights) {
    for (int j = 1; j < steps; ++j) {
        const float t = float(j) / float(steps);
        const float u = 1 - t;
        weights.outer[j] = u * u;
        weights.middle[j] = 2 * t * u;
        weights.inner[j] = t * t;
    }
}

// FlattenContour and the placement in pixels in one pass; the same
// operations in the same order, so the same points. Returns the count.
size_t PlaceContour(const Contour& contour, int steps, const CurveWeights& weights, const Component& component,
                    float scale, float originX, float originY, Polygon& out) {
    const size_t count = contour.points.size();
    // Room for every segment being a curve, so no point needs a check.
    const size_t room = count * size_t(std::max(steps, 1));
    if (out.size() < room) out.resize(room);
    PolygonPoint* const first = out.data();
    PolygonPoint* o = first;
    const float dx = component.dx;
    const float dy = component.dy;
    auto place = [&](float x, float y) {
        *o++ = {(x + dx) * scale + originX, originY - (y + dy) * scale};
    };
    for (size_t k = 0; k < count; ++k) {
        const OutlinePoint& p = contour.points[k];
        place(p.x, p.y);
        if (!p.curveToNext || steps <= 1) continue;
        const OutlinePoint& q = contour.points[k + 1 == count ? 0 : k + 1];
        for (int j = 1; j < steps; ++j) {
            place(weights.outer[j] * p.x + weights.middle[j] * p.controlX + weights.inner[j] * q.x,
                  weights.outer[j] * p.y + weights.middle[j] * p.controlY + weights.inner[j] * q.y);
        }
    }
    return size_t(o - first);
}

}  // namespace

int CurveSteps(const DecodedGlyph& glyph, float scale) {
    const float extent = std::max(glyph.yMax - glyph.yMin, glyph.xMax - glyph.xMin) * scale / kPixelsPerCurveStep;
    if (!(extent < float(kMaxCurveSteps))) return kMaxCurveSteps;  // also catches NaN
    return std::clamp(kMinCurveSteps + int(std::trunc(extent)), kMinCurveSteps, kMaxCurveSteps);
}

void CoverageAccumulator::Reset(int32_t w, int32_t h) {
    const size_t size = size_t(std::max(h, 0)) * size_t(std::max(w + 2, 0));
    if (w == width && h == height && cells.size() == size) {
        // An output leaves the grid zeroed; deposits since are in the box.
        ClearTouched(*this);
        return;
    }
    width = w;
    height = h;
    cells.assign(size, 0.0f);
    ForgetTouched(*this);
}

void AccumulateEdge(CoverageAccumulator& accumulator, PolygonPoint p0, PolygonPoint p1) {
    DepositEdge<false>(accumulator, p0, p1);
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
        CurveWeights weights;
        MakeCurveWeights(steps, weights);
        for (const Contour& contour : glyph->contours) {
            if (contour.points.size() < 2) continue;
            const size_t n = PlaceContour(contour, steps, weights, component, scale, originX, originY, polygon);
            const PolygonPoint* p = polygon.data();
            // Outer contours and holes must run in opposite directions,
            // whichever way the typeface draws them. A contour drawn the
            // wrong way round is walked backwards: the same edges in the
            // order a reversed polygon gives them.
            const bool outer = contour.nesting % 2 == 0;
            const bool counterClockwise = contour.area > 0;
            if (CheckAndMarkContour(accumulator, p, n)) DepositContour<true>(accumulator, p, n, outer != counterClockwise);
            else DepositContour<false>(accumulator, p, n, outer != counterClockwise);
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
