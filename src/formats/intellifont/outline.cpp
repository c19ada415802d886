// Character records: contours of straight lines and quadratic curves, each
// classified as outer contour or hole by how many other contours enclose it.
#include <algorithm>
#include <limits>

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

    // Everything up to `end` lies inside the record (checked above).
    const uint8_t* bytes = record.data();
    auto wordAt = [bytes](uint64_t offset) { return uint16_t(bytes[offset] << 8 | bytes[offset + 1]); };
    contour.points.resize(*n);
    for (uint16_t k = 0; k < *n; ++k) {
        contour.points[k].x = float(wordAt(xWords + 2ull * k) & kCoordinateMask) - xOrigin;
        contour.points[k].y = float(wordAt(yWords + 2ull * k) & kCoordinateMask) - yOrigin;
    }
    uint16_t delta = 0;
    for (uint16_t k = 0; k < *n && delta < *e; ++k) {
        if (wordAt(xWords + 2ull * k) & kStraightFlag) continue;
        OutlinePoint& p = contour.points[k];
        const OutlinePoint& q = contour.points[(k + 1u) % *n];
        const float dx = float(int8_t(bytes[xDeltas + delta]));
        const float dy = float(int8_t(bytes[yDeltas + delta]));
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
    size_t curves = 0;         // points whose segment to the next is a curve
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
        // ReadContour gives a curve to each point without the straight flag
        // while deltas last.
        const uint8_t* xWords = record.data() + start + 4;  // inside the record (checked above)
        size_t bent = 0;
        for (uint16_t k = 0; k < *n; ++k) bent += (xWords[2 * k] & (kStraightFlag >> 8)) == 0;
        cost.points += *n;
        cost.curves += std::min<size_t>(bent, *e);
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

struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool Holds(PolygonPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

Box BoxOf(const Polygon& polygon) {
    Box box;
    if (polygon.empty()) return box;
    box = {polygon[0].x, polygon[0].y, polygon[0].x, polygon[0].y};
    for (const PolygonPoint& p : polygon) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

// Contour j contains contour i when more than half of i's samples lie in j,
// by the even-odd rule. A sample outside the outer polygon's box crosses its
// edges an even number of times or not at all, so it is out without a walk
// round the edges; the others share one walk, which is spared when too few
// of them are left to be the majority (most pairs of contours lie apart).
bool Contains(const Polygon& outer, const Box& outerBox, const Polygon& inner) {
    if (inner.empty() || outer.empty()) return false;
    const size_t stride = std::max<size_t>(1, inner.size() / kNestingSamples);
    constexpr size_t kMaxSamples = 2 * kNestingSamples;  // samples of any polygon: size / (size / 8) < 16
    PolygonPoint samples[kMaxSamples];
    bool inside[kMaxSamples] = {};
    size_t count = 0;
    for (size_t k = 0; k < inner.size() && count < kMaxSamples; k += stride) {
        if (outerBox.Holds(inner[k])) samples[count++] = inner[k];
    }
    if (count * 2 <= SampleCount(inner.size())) return false;
    // An edge that lies wholly above every sample, or wholly at or below
    // every sample, is crossed by none of their rays.
    float lowest = std::numeric_limits<float>::infinity(), highest = -lowest;
    for (size_t s = 0; s < count; ++s) {
        if (samples[s].y < lowest) lowest = samples[s].y;
        if (samples[s].y > highest) highest = samples[s].y;
    }
    const size_t edges = outer.size();
    for (size_t k = 0; k < edges; ++k) {
        const PolygonPoint& prev = outer[k == 0 ? edges - 1 : k - 1];
        const PolygonPoint& cur = outer[k];
        if ((cur.y > highest && prev.y > highest) || (!(cur.y > lowest) && !(prev.y > lowest))) continue;
        for (size_t s = 0; s < count; ++s) {
            const PolygonPoint sample = samples[s];
            if ((cur.y > sample.y) == (prev.y > sample.y)) continue;
            const float crossing = cur.x + (sample.y - cur.y) * (prev.x - cur.x) / (prev.y - cur.y);
            if (sample.x < crossing) inside[s] = !inside[s];
        }
    }
    size_t hits = 0;
    for (size_t s = 0; s < count; ++s) hits += inside[s];
    return hits * 2 > SampleCount(inner.size());
}

// The polygons live in the engine between glyphs, so classifying a
// repertoire allocates only while they still grow.
void Classify(DecodedGlyph& glyph, std::vector<Polygon>& polygons) {
    if (polygons.size() < glyph.contours.size()) polygons.resize(glyph.contours.size());
    Box boxes[kIntellifontMaxContours];  // a glyph keeps at most that many contours
    for (size_t i = 0; i < glyph.contours.size(); ++i) {
        FlattenContour(glyph.contours[i], kClassifySteps, polygons[i]);
        glyph.contours[i].area = PolygonArea(polygons[i]);
        boxes[i] = BoxOf(polygons[i]);
    }
    for (size_t i = 0; i < glyph.contours.size(); ++i) {
        int32_t nesting = 0;
        for (size_t j = 0; j < glyph.contours.size(); ++j) {
            if (j != i && Contains(polygons[j], boxes[j], polygons[i])) ++nesting;
        }
        glyph.contours[i].nesting = nesting;
    }
}

}  // namespace

namespace {

// The directory entry of an id with its metrics read; null as
// DecodeGlyphMetrics.
CharacterDirectory::Entry* MetricsEntry(IntellifontEngine& engine, int32_t id) {
    CharacterDirectory::Entry* entry = engine.directory.Find(id);
    if (!entry) return nullptr;
    if (entry->cached) return entry;
    if (!RangeFits(entry->record.offset, entry->record.length, engine.bytes.size())) return nullptr;
    const ByteSpan record = ByteSpan(engine.bytes).subspan(entry->record.offset, entry->record.length);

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
    // The entry's glyph is as the directory made it: no contours, every
    // metric 0 until the record is accepted below.
    DecodedGlyph& glyph = entry->glyph;

    const bool hasOutline = header.count != kNoOutline && header.contours != kNoOutline &&
                            uint32_t(header.contours) + 4 <= record.size() &&
                            uint32_t(header.count) + 2 <= record.size();
    if (hasOutline) {
        const uint16_t count = *BeU16At(record, header.count);
        const int limit = std::min<int>(count, kIntellifontMaxContours);
        // The budgets are charged here, when an id is first asked for, so
        // which ids fit them does not depend on whose contours are read.
        const RecordCost cost = MeasureRecord(record, header.contours, limit);
        if (cost.points > kIntellifontMaxDecodedPoints - engine.decodedPoints ||
            engine.classifyTests + cost.classifyTests > kIntellifontMaxClassifyTests) {
            return nullptr;
        }
        engine.decodedPoints += cost.points;
        engine.classifyTests += cost.classifyTests;
        glyph.xMin = word(0) - xOrigin;
        glyph.yMin = word(2) - yOrigin;
        glyph.xMax = word(4) - xOrigin;
        glyph.yMax = word(6) - yOrigin;
        glyph.pointCount = cost.points;
        glyph.curveCount = cost.curves;
        glyph.contoursStart = header.contours;
        glyph.contourLimit = limit;
    }
    glyph.xOrigin = xOrigin;
    glyph.yOrigin = yOrigin;
    glyph.advance = word(12) - xOrigin;
    entry->cached = true;
    engine.directory.NoteCached();
    return entry;
}

}  // namespace

const DecodedGlyph* DecodeGlyphMetrics(IntellifontEngine& engine, int32_t id) {
    const CharacterDirectory::Entry* entry = MetricsEntry(engine, id);
    return entry ? &entry->glyph : nullptr;
}

const DecodedGlyph* DecodeGlyph(IntellifontEngine& engine, int32_t id) {
    CharacterDirectory::Entry* entry = MetricsEntry(engine, id);
    if (!entry) return nullptr;
    DecodedGlyph& glyph = entry->glyph;
    if (glyph.contoursRead) return &glyph;
    glyph.contoursRead = true;
    // The metrics pass checked the entry's range against the bytes.
    const ByteSpan record = ByteSpan(engine.bytes).subspan(entry->record.offset, entry->record.length);
    uint32_t start = glyph.contoursStart;
    glyph.contours.reserve(size_t(glyph.contourLimit));
    for (int c = 0; c < glyph.contourLimit; ++c) {
        Contour contour(&engine.arena);
        uint32_t next = 0;
        if (!ReadContour(record, start, glyph.xOrigin, glyph.yOrigin, contour, next)) break;
        glyph.contours.push_back(std::move(contour));
        start = next;
    }
    Classify(glyph, engine.classifyPolygons);
    return &glyph;
}

void FlattenContour(const Contour& contour, int steps, Polygon& out) {
    const size_t count = contour.points.size();
    const size_t between = steps > 1 ? size_t(steps - 1) : 0;
    size_t total = count;
    if (between > 0)
        for (const OutlinePoint& p : contour.points) total += p.curveToNext ? between : 0;
    // Sized once and written in place: classifying a repertoire flattens
    // thousands of contours, and a check per point was a good part of it.
    out.resize(total);
    PolygonPoint* o = out.data();
    for (size_t k = 0; k < count; ++k) {
        const OutlinePoint& p = contour.points[k];
        *o++ = {p.x, p.y};
        if (!p.curveToNext || between == 0) continue;
        const OutlinePoint& q = contour.points[(k + 1) % count];
        for (int j = 1; j < steps; ++j) {
            const float t = float(j) / float(steps);
            const float u = 1 - t;
            *o++ = {u * u * p.x + 2 * t * u * p.controlX + t * t * q.x,
                    u * u * p.y + 2 * t * u * p.controlY + t * t * q.y};
        }
    }
}

Polygon FlattenContour(const Contour& contour, int steps) {
    Polygon polygon;
    FlattenContour(contour, steps, polygon);
    return polygon;
}

}  // namespace gw
