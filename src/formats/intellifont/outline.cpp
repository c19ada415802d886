// Character records: contours of straight lines and quadratic curves, each
// classified as outer contour or hole by how many other contours enclose it.
#include <algorithm>

#include "formats/intellifont/intellifont_engine.h"

namespace gw {

namespace {

constexpr uint16_t kNoOutline = 0xFFFF;
constexpr uint32_t kMetricsBlockSize = 20;
constexpr uint16_t kCoordinateMask = 0x3FFF;
constexpr uint16_t kStraightFlag = 0x4000;
// The polygon that areas and nesting are measured on.
constexpr int kClassifySteps = 4;
constexpr size_t kNestingSamples = 8;

struct RecordHeader {
    uint16_t metrics = 0;   // M
    uint16_t count = 0;     // K: offset of the contour count
    uint16_t contours = 0;  // F: offset of the first contour
};

// Reads the contour that starts at `start`; false ends the record. On success
// `next` is where the following contour starts.
bool ReadContour(ByteSpan record, uint32_t start, float xOrigin, float yOrigin, Contour& contour, uint32_t& next) {
    auto n = BeU16At(record, start);
    auto e = BeU16At(record, uint64_t(start) + 2);
    if (!n || !e || *n < 2) return false;
    const uint64_t xWords = uint64_t(start) + 4;
    const uint64_t yWords = xWords + 2ull * *n;
    const uint64_t xDeltas = yWords + 2ull * *n;
    const uint64_t yDeltas = xDeltas + *e;
    const uint64_t end = yDeltas + *e;
    if (end > record.size()) return false;

    contour.points.resize(*n);
    std::vector<bool> straight(*n);
    for (uint16_t k = 0; k < *n; ++k) {
        const uint16_t xw = *BeU16At(record, xWords + 2ull * k);
        const uint16_t yw = *BeU16At(record, yWords + 2ull * k);
        contour.points[k].x = float(xw & kCoordinateMask) - xOrigin;
        contour.points[k].y = float(yw & kCoordinateMask) - yOrigin;
        straight[k] = (xw & kStraightFlag) != 0;
    }
    uint16_t delta = 0;
    for (uint16_t k = 0; k < *n; ++k) {
        if (straight[k] || delta >= *e) continue;
        OutlinePoint& p = contour.points[k];
        const OutlinePoint& q = contour.points[(k + 1u) % *n];
        const float dx = float(int8_t(*U8At(record, xDeltas + delta)));
        const float dy = float(int8_t(*U8At(record, yDeltas + delta)));
        ++delta;
        p.curveToNext = true;
        p.controlX = (p.x + q.x) / 2 + 2 * dx;
        p.controlY = (p.y + q.y) / 2 + 2 * dy;
    }
    next = uint32_t(end);
    return true;
}

// What decoding a record costs, from its contour headers alone, so that a
// record over budget is turned away before anything is read or allocated.
struct RecordCost {
    size_t points = 0;
    double classifyTests = 0;  // as if every curve flag found a delta
};

size_t SampleCount(size_t vertices) {
    const size_t stride = std::max<size_t>(1, vertices / kNestingSamples);
    return (vertices + stride - 1) / stride;
}

RecordCost MeasureRecord(ByteSpan record, uint32_t start, int contours) {
    RecordCost cost;
    double vertices = 0, samples = 0, samplesTimesVertices = 0;
    for (int c = 0; c < contours; ++c) {
        auto n = BeU16At(record, start);
        auto e = BeU16At(record, uint64_t(start) + 2);
        if (!n || !e || *n < 2) break;
        const uint64_t end = uint64_t(start) + 4 + 4ull * *n + 2ull * *e;
        if (end > record.size()) break;
        const size_t polygon = *n + size_t(kClassifySteps - 1) * std::min(*n, *e);
        const double v = double(polygon);
        const double s = double(SampleCount(polygon));
        cost.points += *n;
        vertices += v;
        samples += s;
        samplesTimesVertices += s * v;
        start = uint32_t(end);
    }
    // Every sample of a contour is tested against every other contour.
    cost.classifyTests = samples * vertices - samplesTimesVertices;
    return cost;
}

float PolygonArea(const Polygon& polygon) {
    double sum = 0;
    const size_t count = polygon.size();
    for (size_t k = 0; k < count; ++k) {
        const PolygonPoint& a = polygon[k];
        const PolygonPoint& b = polygon[(k + 1) % count];
        sum += double(a.x) * double(b.y) - double(a.y) * double(b.x);
    }
    return float(sum / 2);
}

// Even-odd rule against a closed polygon.
bool Inside(const Polygon& polygon, PolygonPoint sample) {
    bool inside = false;
    const size_t count = polygon.size();
    for (size_t k = 0; k < count; ++k) {
        const PolygonPoint& prev = polygon[k == 0 ? count - 1 : k - 1];
        const PolygonPoint& cur = polygon[k];
        if ((cur.y > sample.y) == (prev.y > sample.y)) continue;
        const float crossing = cur.x + (sample.y - cur.y) * (prev.x - cur.x) / (prev.y - cur.y);
        if (sample.x < crossing) inside = !inside;
    }
    return inside;
}

// Contour j contains contour i when more than half of i's samples lie in j.
bool Contains(const Polygon& outer, const Polygon& inner) {
    if (inner.empty()) return false;
    const size_t stride = std::max<size_t>(1, inner.size() / kNestingSamples);
    size_t hits = 0;
    for (size_t k = 0; k < inner.size(); k += stride) {
        if (Inside(outer, inner[k])) ++hits;
    }
    return hits * 2 > SampleCount(inner.size());
}

void Classify(DecodedGlyph& glyph) {
    std::vector<Polygon> polygons(glyph.contours.size());
    for (size_t i = 0; i < glyph.contours.size(); ++i) {
        FlattenContour(glyph.contours[i], kClassifySteps, polygons[i]);
        glyph.contours[i].area = PolygonArea(polygons[i]);
    }
    for (size_t i = 0; i < glyph.contours.size(); ++i) {
        int32_t nesting = 0;
        for (size_t j = 0; j < glyph.contours.size(); ++j) {
            if (j != i && Contains(polygons[j], polygons[i])) ++nesting;
        }
        glyph.contours[i].nesting = nesting;
    }
}

}  // namespace

const DecodedGlyph* DecodeGlyph(IntellifontEngine& engine, int32_t id) {
    if (auto cached = engine.glyphCache.find(id); cached != engine.glyphCache.end()) return &cached->second;
    auto entry = engine.directory.find(id);
    if (entry == engine.directory.end()) return nullptr;
    if (!RangeFits(entry->second.offset, entry->second.length, engine.bytes.size())) return nullptr;
    const ByteSpan record = ByteSpan(engine.bytes).subspan(entry->second.offset, entry->second.length);

    RecordHeader header;
    header.metrics = BeU16At(record, 2).value_or(0);
    header.count = BeU16At(record, 6).value_or(kNoOutline);
    header.contours = BeU16At(record, 8).value_or(kNoOutline);
    const uint32_t m = header.metrics;
    if (m + kMetricsBlockSize > record.size()) return nullptr;

    // The metrics block lies inside the record (checked above).
    auto word = [&](uint32_t offset) { return float(*BeU16At(record, m + offset)); };
    const float xOrigin = word(8);
    const float yOrigin = word(10);
    DecodedGlyph glyph;
    glyph.advance = word(12) - xOrigin;

    const bool hasOutline = header.count != kNoOutline && header.contours != kNoOutline &&
                            uint32_t(header.contours) + 4 <= record.size() &&
                            uint32_t(header.count) + 2 <= record.size();
    if (hasOutline) {
        glyph.xMin = word(0) - xOrigin;
        glyph.yMin = word(2) - yOrigin;
        glyph.xMax = word(4) - xOrigin;
        glyph.yMax = word(6) - yOrigin;

        const uint16_t count = *BeU16At(record, header.count);
        const int limit = std::min<int>(count, kIntellifontMaxContours);
        const RecordCost cost = MeasureRecord(record, header.contours, limit);
        if (cost.points > kIntellifontMaxDecodedPoints - engine.decodedPoints) return nullptr;
        if (engine.classifyTests + cost.classifyTests > kIntellifontMaxClassifyTests) return nullptr;
        engine.decodedPoints += cost.points;
        engine.classifyTests += cost.classifyTests;

        uint32_t start = header.contours;
        for (int c = 0; c < limit; ++c) {
            Contour contour;
            uint32_t next = 0;
            if (!ReadContour(record, start, xOrigin, yOrigin, contour, next)) break;
            glyph.contours.push_back(std::move(contour));
            start = next;
        }
        Classify(glyph);
    }
    return &engine.glyphCache.emplace(id, std::move(glyph)).first->second;
}

void FlattenContour(const Contour& contour, int steps, Polygon& out) {
    out.clear();
    const size_t count = contour.points.size();
    for (size_t k = 0; k < count; ++k) {
        const OutlinePoint& p = contour.points[k];
        out.push_back({p.x, p.y});
        if (!p.curveToNext || steps <= 1) continue;
        const OutlinePoint& q = contour.points[(k + 1) % count];
        for (int j = 1; j < steps; ++j) {
            const float t = float(j) / float(steps);
            const float u = 1 - t;
            out.push_back({u * u * p.x + 2 * t * u * p.controlX + t * t * q.x,
                           u * u * p.y + 2 * t * u * p.controlY + t * t * q.y});
        }
    }
}

Polygon FlattenContour(const Contour& contour, int steps) {
    Polygon polygon;
    FlattenContour(contour, steps, polygon);
    return polygon;
}

}  // namespace gw
