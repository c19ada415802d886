// Writes Intellifont typeface files for tests: a header, a character
// directory and character records with contours of lines and quadratic
// curves. Glyphs are described in font units relative to their origin; the
// writer stores them as the format does (14-bit coordinates, a straight flag
// per point, signed 8-bit curve deltas). Every part can be damaged on purpose.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace gw::test {

// One point of a contour and the segment that starts at it.
struct SpecPoint {
    int x = 0;
    int y = 0;
    bool curve = false;  // the segment to the next point is a quadratic curve
    double cx = 0;       // its control point (font units, origin-relative)
    double cy = 0;
};
using SpecContour = std::vector<SpecPoint>;

// Builds a closed contour segment by segment; the last point joins the first.
class ContourBuilder {
public:
    ContourBuilder(int x, int y) { points_.push_back({x, y}); }
    ContourBuilder& Line(int x, int y) {
        points_.push_back({x, y});
        return *this;
    }
    ContourBuilder& Quad(double cx, double cy, int x, int y) {
        SpecPoint& from = points_.back();
        from.curve = true;
        from.cx = cx;
        from.cy = cy;
        points_.push_back({x, y});
        return *this;
    }
    // The closing segment from the last point to the first as a curve.
    ContourBuilder& CloseQuad(double cx, double cy) {
        points_.back().curve = true;
        points_.back().cx = cx;
        points_.back().cy = cy;
        return *this;
    }
    SpecContour Build() const {
        SpecContour c = points_;
        // A segment that ends on the start point is the closing segment.
        if (c.size() > 1 && c.back().x == c.front().x && c.back().y == c.front().y && !c.back().curve) c.pop_back();
        return c;
    }

private:
    SpecContour points_;
};

// Axis-aligned rectangle; clockwise (y up) unless counterClockwise.
inline SpecContour Rectangle(int x0, int y0, int x1, int y1, bool counterClockwise = false) {
    ContourBuilder b(x0, y0);
    if (counterClockwise) {
        b.Line(x1, y0).Line(x1, y1).Line(x0, y1);
    } else {
        b.Line(x0, y1).Line(x1, y1).Line(x1, y0);
    }
    return b.Build();
}

// A circle of quadratic arcs, counter-clockwise (y up) unless clockwise.
// Eight arcs reach a radius of about 1,600 units before the curve deltas
// overflow; sixteen reach about 6,500.
inline SpecContour Circle(int cx, int cy, int r, bool clockwise = false, int arcs = 8) {
    const double pi = 3.14159265358979323846;
    const double half = pi / arcs;
    const double controlRadius = r / std::cos(half);
    SpecContour c;
    for (int i = 0; i < arcs; ++i) {
        const int k = clockwise ? (arcs - i) % arcs : i;
        const double angle = 2 * k * half;
        const double mid = angle + (clockwise ? -half : half);
        SpecPoint p;
        p.x = int(std::lround(cx + r * std::cos(angle)));
        p.y = int(std::lround(cy + r * std::sin(angle)));
        p.curve = true;
        p.cx = cx + controlRadius * std::cos(mid);
        p.cy = cy + controlRadius * std::sin(mid);
        c.push_back(p);
    }
    return c;
}

struct GlyphSpec {
    std::vector<SpecContour> contours;
    int advance = 0;
    int xOrigin = 4000;
    int yOrigin = 4000;
    // The bounding box (origin-relative); computed from the contours when unset.
    std::optional<std::array<int, 4>> box;
    bool noOutline = false;                 // K and F are 0xFFFF
    std::optional<uint16_t> contourCount;   // stored count instead of the real one
    std::optional<uint16_t> metricsOffset;  // M instead of the writer's own
    size_t padding = 0;                     // zero bytes after the contours
};

// Exact extremes of the contours, rounded outwards.
inline std::array<int, 4> OutlineBox(const std::vector<SpecContour>& contours) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    auto take = [&](double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    };
    for (const SpecContour& c : contours) {
        for (size_t k = 0; k < c.size(); ++k) {
            const SpecPoint& p = c[k];
            const SpecPoint& q = c[(k + 1) % c.size()];
            take(p.x, p.y);
            if (!p.curve) continue;
            auto extreme = [](double a, double b, double ctl) -> std::optional<double> {
                const double den = a - 2 * ctl + b;
                if (den == 0) return std::nullopt;
                const double t = (a - ctl) / den;
                if (t <= 0 || t >= 1) return std::nullopt;
                return t;
            };
            auto at = [&](double t) {
                const double u = 1 - t;
                take(u * u * p.x + 2 * t * u * p.cx + t * t * q.x, u * u * p.y + 2 * t * u * p.cy + t * t * q.y);
            };
            if (auto t = extreme(p.x, q.x, p.cx)) at(*t);
            if (auto t = extreme(p.y, q.y, p.cy)) at(*t);
        }
    }
    if (x0 > x1) return {0, 0, 0, 0};
    return {int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)), int(std::ceil(y1))};
}

inline void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    if (out.size() < at + 2) out.resize(at + 2);
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}
inline void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    PutU16(out, at, v >> 16);
    PutU16(out, at + 2, v & 0xFFFF);
}

// The curve delta that puts the control point at (cx, cy) for the segment
// p -> q, when the format can express it (within one unit).
inline std::optional<std::pair<int8_t, int8_t>> CurveDelta(const SpecPoint& p, const SpecPoint& q) {
    const long dx = std::lround((2 * p.cx - p.x - q.x) / 4);
    const long dy = std::lround((2 * p.cy - p.y - q.y) / 4);
    if (dx < -128 || dx > 127 || dy < -128 || dy > 127) return std::nullopt;
    return std::pair<int8_t, int8_t>{int8_t(dx), int8_t(dy)};
}

// The encoded contour: n, e, the x words, the y words, the x and y deltas.
inline std::vector<uint8_t> EncodeContour(const SpecContour& c, int xOrigin, int yOrigin) {
    std::vector<uint8_t> out;
    std::vector<std::pair<int8_t, int8_t>> deltas;
    const size_t n = c.size();
    PutU16(out, 0, uint32_t(n));
    for (size_t k = 0; k < n; ++k) {
        const int x = c[k].x + xOrigin;
        const int y = c[k].y + yOrigin;
        if (x < 0 || x > 0x3FFF || y < 0 || y > 0x3FFF) throw std::out_of_range("coordinate outside 14 bits");
        PutU16(out, 4 + 2 * k, uint32_t(x) | (c[k].curve ? 0 : 0x4000));
        PutU16(out, 4 + 2 * n + 2 * k, uint32_t(y));
        if (c[k].curve) {
            auto d = CurveDelta(c[k], c[(k + 1) % n]);
            if (!d) throw std::out_of_range("curve delta outside 8 bits");
            deltas.push_back(*d);
        }
    }
    PutU16(out, 2, uint32_t(deltas.size()));
    for (auto& d : deltas) out.push_back(uint8_t(d.first));
    for (auto& d : deltas) out.push_back(uint8_t(d.second));
    return out;
}

// Record layout: words 0..11 (M at 2, K at 6, F at 8), the metrics block at
// M = 12, the contour count at K = 32, the contours from F = 34.
inline std::vector<uint8_t> EncodeRecord(const GlyphSpec& g) {
    constexpr uint16_t kMetrics = 12, kCount = 32, kFirst = 34;
    std::vector<uint8_t> out(kFirst, 0);
    const uint16_t m = g.metricsOffset.value_or(kMetrics);
    PutU16(out, 2, m);
    const std::array<int, 4> box = g.box ? *g.box : OutlineBox(g.contours);
    auto put = [&](size_t at, int v) { PutU16(out, at, uint32_t(v) & 0xFFFF); };
    if (m == kMetrics) {
        put(m + 0, box[0] + g.xOrigin);
        put(m + 2, box[1] + g.yOrigin);
        put(m + 4, box[2] + g.xOrigin);
        put(m + 6, box[3] + g.yOrigin);
        put(m + 8, g.xOrigin);
        put(m + 10, g.yOrigin);
        put(m + 12, g.advance + g.xOrigin);
    }
    if (g.noOutline) {
        PutU16(out, 6, 0xFFFF);
        PutU16(out, 8, 0xFFFF);
        out.resize(kCount);
        return out;
    }
    PutU16(out, 6, kCount);
    PutU16(out, 8, kFirst);
    PutU16(out, kCount, g.contourCount.value_or(uint16_t(g.contours.size())));
    for (const SpecContour& c : g.contours) {
        std::vector<uint8_t> bytes = EncodeContour(c, g.xOrigin, g.yOrigin);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    out.resize(out.size() + g.padding, 0);
    return out;
}

// A whole typeface file. Records follow the directory in the order added.
class TypefaceWriter {
public:
    struct Entry {
        uint16_t id = 0;
        std::vector<uint8_t> record;
        std::optional<uint32_t> offset;  // stored instead of the record's real offset
        std::optional<uint16_t> length;  // stored instead of the record's real length
    };

    Entry& Add(uint16_t id, const GlyphSpec& glyph) { return AddRecord(id, EncodeRecord(glyph)); }
    Entry& AddRecord(uint16_t id, std::vector<uint8_t> record) {
        entries_.push_back({id, std::move(record), std::nullopt, std::nullopt});
        return entries_.back();
    }
    std::vector<Entry>& entries() { return entries_; }

    // Damage knobs for the header.
    std::optional<uint32_t> directoryPointer;  // D, the longword at 12
    std::optional<uint32_t> directoryStart;    // X, the longword at D + 4
    bool terminate = true;                     // end the directory with id 0xFFFF
    size_t padTo = 0;                          // append zero bytes up to this length

    std::vector<uint8_t> Build() const {
        constexpr uint32_t kD = 20;
        constexpr uint32_t kX = 34;  // the directory starts at X - 2 = 32
        std::vector<uint8_t> out(32, 0);
        PutU16(out, 0, 0x0044);
        PutU16(out, 2, 0x0001);
        PutU32(out, 12, directoryPointer.value_or(kD));
        PutU32(out, kD + 4, directoryStart.value_or(kX));
        const size_t directory = kX - 2;
        size_t recordAt = directory + 8 * (entries_.size() + (terminate ? 1 : 0));
        out.resize(recordAt, 0);
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            const size_t at = directory + 8 * i;
            PutU16(out, at, e.id);
            PutU32(out, at + 2, e.offset.value_or(uint32_t(recordAt)));
            PutU16(out, at + 6, e.length.value_or(uint16_t(e.record.size())));
            recordAt += e.record.size();
        }
        if (terminate) {
            const size_t at = directory + 8 * entries_.size();
            PutU16(out, at, 0xFFFF);
            PutU32(out, at + 2, 0);
            PutU16(out, at + 6, 0);
        }
        for (const Entry& e : entries_) out.insert(out.end(), e.record.begin(), e.record.end());
        // A file is at least 64 bytes long.
        out.resize(std::max({out.size(), padTo, size_t(64)}), 0);
        return out;
    }

private:
    std::vector<Entry> entries_;
};

}  // namespace gw::test
