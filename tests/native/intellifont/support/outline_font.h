// FreeType-based helpers for the Intellifont tests and benchmark:
//  - ConvertOutlineFont turns a TrueType font into an Intellifont typeface,
//    mapping its characters to the engine's character ids and splitting the
//    curves whose control points the format's 8-bit deltas cannot reach;
//  - RenderWithFreeType draws the same decoded outlines with FreeType's grey
//    rasteriser, as the reference the engine's own rasteriser is held to.
// Link with FreeType (pkg-config freetype2).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formats/intellifont/intellifont_engine.h"
#include "formats/intellifont/intellifont_tables.h"
#include "intellifont/support/typeface_writer.h"

namespace gw::test {

class FreeTypeLibrary {
public:
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    ~FreeTypeLibrary() {
        if (library_) FT_Done_FreeType(library_);
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    FT_Library get() const { return library_; }

private:
    FT_Library library_ = nullptr;
};

// DejaVu Sans from the system, from the unpacked test-font packages beside
// the build directories, or from $GW_DEJAVU_SANS.
inline std::optional<std::string> FindDejaVuSans() {
    std::vector<std::string> candidates;
    if (const char* env = std::getenv("GW_DEJAVU_SANS")) candidates.push_back(env);
    candidates.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
#ifdef GW_BUILD_DIR
    candidates.push_back(std::string(GW_BUILD_DIR) +
                         "/../test-fonts/fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
#endif
    for (const std::string& path : candidates) {
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return path;
        }
    }
    return std::nullopt;
}

struct ConvertOptions {
    // Write the table's precomposed accented letters (U+00C0..U+00FF) from
    // the font; when false the engine has to compose them.
    bool includePrecomposed = true;
    // Codes never written (to take away an accent, H, the dotless i, ...).
    std::set<uint32_t> skipCodes;
};

struct ConvertedTypeface {
    std::vector<uint8_t> bytes;
    std::map<uint32_t, uint16_t> written;  // code -> character id
    int splitCurves = 0;                    // curves split to fit the deltas
    int skippedGlyphs = 0;                  // glyphs outside the 14-bit range
};

namespace detail {

struct Segment {
    bool conic = false;
    double cx = 0, cy = 0;  // control point of a conic
    double x = 0, y = 0;    // end point
};
struct RawContour {
    double sx = 0, sy = 0;
    std::vector<Segment> segments;
};
struct Decomposition {
    std::vector<RawContour> contours;
    double lastX = 0, lastY = 0;
};

inline int MoveTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposition*>(user);
    d->contours.push_back({double(to->x), double(to->y), {}});
    d->lastX = double(to->x);
    d->lastY = double(to->y);
    return 0;
}
inline int LineTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposition*>(user);
    d->contours.back().segments.push_back({false, 0, 0, double(to->x), double(to->y)});
    d->lastX = double(to->x);
    d->lastY = double(to->y);
    return 0;
}
inline int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposition*>(user);
    d->contours.back().segments.push_back({true, double(c->x), double(c->y), double(to->x), double(to->y)});
    d->lastX = double(to->x);
    d->lastY = double(to->y);
    return 0;
}
// Cubics (CFF fonts) become two quadratics each: close enough for tests.
inline int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposition*>(user);
    const double x0 = d->lastX, y0 = d->lastY;
    const double mx = (x0 + 3 * c1->x + 3 * c2->x + to->x) / 8.0, my = (y0 + 3 * c1->y + 3 * c2->y + to->y) / 8.0;
    const double q1x = (x0 + 3 * double(c1->x)) / 4, q1y = (y0 + 3 * double(c1->y)) / 4;
    const double q2x = (3 * double(c2->x) + to->x) / 4, q2y = (3 * double(c2->y) + to->y) / 4;
    d->contours.back().segments.push_back({true, q1x, q1y, mx, my});
    d->contours.back().segments.push_back({true, q2x, q2y, double(to->x), double(to->y)});
    d->lastX = double(to->x);
    d->lastY = double(to->y);
    return 0;
}

// Appends the quadratic p0 -> p1 to `out`, whose last point is p0 rounded,
// halving it until its control point is expressible as a curve delta.
inline void EmitQuad(SpecContour& out, double x0, double y0, double cx, double cy, double x1, double y1,
                     int& splits, int depth = 0) {
    SpecPoint end{int(std::lround(x1)), int(std::lround(y1))};
    SpecPoint& from = out.back();
    if (end.x == from.x && end.y == from.y) return;
    SpecPoint probe = from;
    probe.curve = true;
    probe.cx = cx;
    probe.cy = cy;
    if (CurveDelta(probe, end) || depth >= 12) {
        from = probe;
        if (!CurveDelta(probe, end)) from.curve = false;  // give up: a line
        out.push_back(end);
        return;
    }
    ++splits;
    const double ax = (x0 + cx) / 2, ay = (y0 + cy) / 2;
    const double bx = (cx + x1) / 2, by = (cy + y1) / 2;
    const double mx = (ax + bx) / 2, my = (ay + by) / 2;
    EmitQuad(out, x0, y0, ax, ay, mx, my, splits, depth + 1);
    EmitQuad(out, mx, my, bx, by, x1, y1, splits, depth + 1);
}

inline std::vector<SpecContour> ToSpecContours(const Decomposition& d, double scale, double raise, int& splits) {
    std::vector<SpecContour> result;
    for (const RawContour& rc : d.contours) {
        SpecContour c;
        double px = rc.sx * scale, py = rc.sy * scale + raise;
        c.push_back({int(std::lround(px)), int(std::lround(py))});
        for (const Segment& s : rc.segments) {
            const double x = s.x * scale, y = s.y * scale + raise;
            if (s.conic) {
                EmitQuad(c, px, py, s.cx * scale, s.cy * scale + raise, x, y, splits);
            } else {
                SpecPoint end{int(std::lround(x)), int(std::lround(y))};
                if (end.x != c.back().x || end.y != c.back().y) c.push_back(end);
            }
            px = x;
            py = y;
        }
        // The segment that returns to the start closes the contour.
        if (c.size() > 1 && c.back().x == c.front().x && c.back().y == c.front().y) c.pop_back();
        if (c.size() >= 2) result.push_back(std::move(c));
    }
    return result;
}

inline bool IsRaisedAccent(uint32_t code) { return code >= 0x0300 && code <= 0x030C; }

}  // namespace detail

// Converts a TrueType font: every code of the character table that the font
// maps becomes a record under the code's primary id. The combining accents
// are raised to capital height, as the format's accents are drawn.
inline std::optional<ConvertedTypeface> ConvertOutlineFont(FT_Library library, const std::string& path,
                                                           const ConvertOptions& options = {}) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return std::nullopt;
    const double scale = double(kIntellifontUnitsPerEm) / face->units_per_EM;
    const int loadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

    auto yMaxOf = [&](uint32_t code) -> double {
        FT_UInt index = FT_Get_Char_Index(face, code);
        if (!index || FT_Load_Glyph(face, index, loadFlags) != 0) return 0;
        FT_BBox box;
        FT_Outline_Get_BBox(&face->glyph->outline, &box);
        return double(box.yMax) * scale;
    };
    const double accentRaise = std::round(yMaxOf('H') - yMaxOf('x'));

    FT_Outline_Funcs funcs{};
    funcs.move_to = detail::MoveTo;
    funcs.line_to = detail::LineTo;
    funcs.conic_to = detail::ConicTo;
    funcs.cubic_to = detail::CubicTo;

    ConvertedTypeface result;
    TypefaceWriter writer;
    std::set<uint16_t> ids;
    for (const CharTableRow& row : kCharacterTable) {
        if (options.skipCodes.count(row.code)) continue;
        if (!options.includePrecomposed && row.code >= 0xC0 && row.code <= 0xFF) {
            bool composable = false;
            for (const CompositionRow& c : kCompositionTable) composable |= c.code == row.code;
            if (composable) continue;
        }
        if (ids.count(row.primary)) continue;
        FT_UInt index = FT_Get_Char_Index(face, row.code);
        if (!index || FT_Load_Glyph(face, index, loadFlags) != 0) continue;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
        detail::Decomposition d;
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &d) != 0) continue;
        GlyphSpec g;
        g.contours = detail::ToSpecContours(d, scale, detail::IsRaisedAccent(row.code) ? accentRaise : 0,
                                            result.splitCurves);
        g.advance = int(std::lround(face->glyph->metrics.horiAdvance * scale));
        g.noOutline = g.contours.empty();  // a space: no contours at all
        std::vector<uint8_t> record;
        try {
            record = EncodeRecord(g);
        } catch (const std::out_of_range&) {
            ++result.skippedGlyphs;
            continue;
        }
        writer.AddRecord(row.primary, std::move(record));
        ids.insert(row.primary);
        result.written[row.code] = row.primary;
    }
    FT_Done_Face(face);
    result.bytes = writer.Build();
    return result;
}

// Draws `outline` as RasteriseOutline would place it (scale, origin, y down)
// with FreeType's anti-aliasing rasteriser into width x height grey bytes.
// Contours get the same orientation rule as in the engine, so that FreeType's
// non-zero fill sees outer contours and holes running opposite ways.
inline bool RenderWithFreeType(FT_Library library, IntellifontEngine& engine, const CharOutline& outline,
                               float scale, float originX, float originY, int width, int height,
                               std::vector<uint8_t>& out) {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    auto to26 = [&](float x, float y, float dx, float dy) {
        const double px = (double(x) + dx) * scale + originX;
        const double py = height - (originY - (double(y) + dy) * scale);  // FreeType's y points up
        return FT_Vector{FT_Pos(std::lround(px * 64)), FT_Pos(std::lround(py * 64))};
    };
    for (const Component& component : outline.components) {
        const DecodedGlyph* glyph = DecodeGlyph(engine, component.id);
        if (!glyph) continue;
        for (const Contour& contour : glyph->contours) {
            const size_t n = contour.points.size();
            if (n < 2) continue;
            const bool reverse = (contour.nesting % 2 == 0) != (contour.area > 0);
            // Visit order: 0, 1, ..., n-1, or 0, n-1, ..., 1 when reversed;
            // the segment from visit i to visit i+1 uses the control point of
            // the original segment between the same two points.
            for (size_t i = 0; i < n; ++i) {
                const size_t k = reverse ? (n - i) % n : i;
                const OutlinePoint& p = contour.points[k];
                points.push_back(to26(p.x, p.y, component.dx, component.dy));
                tags.push_back(FT_CURVE_TAG_ON);
                const size_t segment = reverse ? (k + n - 1) % n : k;
                const OutlinePoint& s = contour.points[segment];
                if (s.curveToNext) {
                    points.push_back(to26(s.controlX, s.controlY, component.dx, component.dy));
                    tags.push_back(FT_CURVE_TAG_CONIC);
                }
            }
            ends.push_back(short(points.size() - 1));
        }
    }
    out.assign(size_t(width) * height, 0);
    if (points.empty()) return true;
    if (points.size() > 32767) return false;
    FT_Outline ft{};
    ft.n_contours = short(ends.size());
    ft.n_points = short(points.size());
    ft.points = points.data();
    ft.tags = tags.data();
    ft.contours = ends.data();
    ft.flags = FT_OUTLINE_HIGH_PRECISION;
    FT_Bitmap bitmap{};
    bitmap.rows = unsigned(height);
    bitmap.width = unsigned(width);
    bitmap.pitch = width;
    bitmap.buffer = out.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    return FT_Outline_Get_Bitmap(library, &ft, &bitmap) == 0;
}

}  // namespace gw::test
