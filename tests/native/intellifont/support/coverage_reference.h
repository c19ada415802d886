// Exact pixel coverage of polygons, as a reference for the rasteriser: each
// contour is clipped against every pixel square and the signed areas of the
// pieces are summed. Contours must run outer one way and holes the other.
#pragma once

#include <cmath>
#include <vector>

namespace gw::test {

struct RefPoint {
    double x = 0;
    double y = 0;
};
using RefPolygon = std::vector<RefPoint>;

inline double SignedArea(const RefPolygon& p) {
    double sum = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        const RefPoint& a = p[k];
        const RefPoint& b = p[(k + 1) % p.size()];
        sum += a.x * b.y - a.y * b.x;
    }
    return sum / 2;
}

// Sutherland-Hodgman against one half-plane: keep points where
// sign * (coordinate - limit) <= 0 on the chosen axis.
inline RefPolygon ClipHalf(const RefPolygon& in, bool xAxis, double limit, double sign) {
    RefPolygon out;
    if (in.empty()) return out;
    auto value = [&](const RefPoint& p) { return sign * ((xAxis ? p.x : p.y) - limit); };
    for (size_t k = 0; k < in.size(); ++k) {
        const RefPoint& a = in[k];
        const RefPoint& b = in[(k + 1) % in.size()];
        const double va = value(a), vb = value(b);
        if (va <= 0) out.push_back(a);
        if ((va < 0 && vb > 0) || (va > 0 && vb < 0)) {
            const double t = va / (va - vb);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

inline double ClippedArea(const RefPolygon& p, double x0, double y0, double x1, double y1) {
    RefPolygon c = ClipHalf(p, true, x0, -1);
    c = ClipHalf(c, true, x1, 1);
    c = ClipHalf(c, false, y0, -1);
    c = ClipHalf(c, false, y1, 1);
    return SignedArea(c);
}

// Coverage 0..1 of every pixel of a width x height grid (row-major, y down).
inline std::vector<double> ExactCoverage(const std::vector<RefPolygon>& contours, int width, int height) {
    std::vector<double> cover(size_t(width) * height, 0.0);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            double sum = 0;
            for (const RefPolygon& p : contours) sum += ClippedArea(p, c, r, c + 1, r + 1);
            cover[size_t(r) * width + c] = std::fmin(1.0, std::fabs(sum));
        }
    }
    return cover;
}

}  // namespace gw::test
