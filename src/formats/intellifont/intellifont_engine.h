// The Intellifont engine: reads a typeface's character directory, decodes
// character records into contours of lines and quadratic curves, maps Unicode
// codes to the typeface's character ids (composing accented letters that it
// lacks) and rasterises character outlines into 8-bit coverage with a
// signed-area accumulation rasteriser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory_resource>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/byte_reader.h"
#include "common/operator_new_resource.h"
#include "common/types.h"

namespace gw {

// Design units per em of every Intellifont typeface (y points up).
inline constexpr float kIntellifontUnitsPerEm = 8782.0f;
// A directory must keep more than this many entries.
inline constexpr size_t kIntellifontMinDirectoryEntries = 9;
// Records are read at most this many contours deep.
inline constexpr int kIntellifontMaxContours = 64;
// Budgets of one engine over all the glyphs it decodes. A crafted directory
// can point hundreds of ids at one large record, each decoded afresh; past
// either budget a record reads as damaged instead of stalling the viewer.
// Points: as many as a 1 MiB typeface holds when its records share no data.
inline constexpr size_t kIntellifontMaxDecodedPoints = 262144;
// Inside tests of contour classification (samples x polygon vertices): about
// a tenth of a second; an ordinary typeface of 500 glyphs needs under 1 %.
inline constexpr double kIntellifontMaxClassifyTests = 64e6;

struct DirectoryEntry {
    uint32_t offset = 0;  // record offset from the start of the file
    uint16_t length = 0;  // record length, at least 12
};

struct OutlinePoint {
    float x = 0;
    float y = 0;
    // The segment to the next point (the first follows the last) is a
    // quadratic curve through (controlX, controlY) when set, else a line.
    bool curveToNext = false;
    float controlX = 0;
    float controlY = 0;
};

// The contours of a decoded glyph take their memory from the engine's arena
// (see DecodeGlyph); made alone they use the heap.
struct Contour {
    Contour() = default;
    explicit Contour(std::pmr::memory_resource* memory) : points(memory) {}
    std::pmr::vector<OutlinePoint> points;
    int32_t nesting = 0;  // how many other contours of the glyph enclose this one
    float area = 0;       // signed area of the 4-step polygon; > 0: counter-clockwise, y up
};

// A character record in font units relative to the record's origin. The
// metrics come first; the contours are read when a caller first needs them.
struct DecodedGlyph {
    DecodedGlyph() = default;
    explicit DecodedGlyph(std::pmr::memory_resource* memory) : contours(memory) {}
    std::pmr::vector<Contour> contours;  // filled by DecodeGlyph, not DecodeGlyphMetrics
    float xMin = 0;
    float yMin = 0;
    float xMax = 0;
    float yMax = 0;
    float advance = 0;
    // What the contours hold, known before they are read: points, and the
    // points whose segment to the next is a curve.
    size_t pointCount = 0;
    size_t curveCount = 0;
    // Where the contours are read from.
    bool contoursRead = false;
    uint32_t contoursStart = 0;
    int32_t contourLimit = 0;
    float xOrigin = 0;
    float yOrigin = 0;
};

struct PolygonPoint {
    float x = 0;
    float y = 0;
};
using Polygon = std::vector<PolygonPoint>;

// The character directory: each id's record, in ascending order of id, and
// the glyph decoded from it once asked for. An index by id finds an entry in
// one step: a repertoire looks ids up thousands of times.
class CharacterDirectory {
public:
    struct Entry {
        int32_t id = 0;
        DirectoryEntry record;
        bool cached = false;  // `glyph` holds the record's metrics (and maybe contours)
        DecodedGlyph glyph;
    };

    // The glyphs' contours take their memory from `memory`.
    explicit CharacterDirectory(std::pmr::memory_resource* memory) : memory_(memory) {}

    // Building: an id put again replaces its earlier record. Finish sorts the
    // entries by id; nothing is put after it. Ids are 0 to 0xFFFE.
    void Clear();
    void Put(uint16_t id, DirectoryEntry record);
    void Finish();

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    size_t count(int32_t id) const { return Find(id) ? 1 : 0; }
    const Entry* Find(int32_t id) const {
        if (id < 0 || size_t(id) >= slotOfId_.size() || slotOfId_[size_t(id)] == kNoSlot) return nullptr;
        return &entries_[slotOfId_[size_t(id)]];
    }
    Entry* Find(int32_t id) { return const_cast<Entry*>(std::as_const(*this).Find(id)); }
    // How many entries hold a decoded glyph.
    size_t cachedGlyphs() const { return cachedGlyphs_; }
    void NoteCached() { ++cachedGlyphs_; }

    const Entry* begin() const { return entries_.data(); }
    const Entry* end() const { return entries_.data() + entries_.size(); }

private:
    // Ids are 16-bit and 0xFFFF ends a directory, so there are fewer entries
    // than that and 0xFFFF is free to mean none.
    static constexpr uint16_t kNoSlot = 0xFFFF;
    struct Listed {
        int32_t id;
        DirectoryEntry record;
    };
    std::pmr::memory_resource* memory_;
    std::vector<Listed> listed_;  // while building
    std::vector<Entry> entries_;
    std::vector<uint16_t> slotOfId_;  // entry of each id
    size_t cachedGlyphs_ = 0;
};

// One reading of one typeface. Lives for one ReadIntellifontFile call.
struct IntellifontEngine {
    IntellifontEngine() = default;
    // The directory points into the engine's own arena.
    IntellifontEngine(const IntellifontEngine&) = delete;
    IntellifontEngine& operator=(const IntellifontEngine&) = delete;

    FontBytes bytes;
    // The directory and the glyphs with their contours are hundreds of small
    // blocks that all go with the engine: an arena makes them at a fraction
    // of a heap call each. Its blocks come from operator new like the rest.
    OperatorNewResource arenaBlocks;
    std::pmr::monotonic_buffer_resource arena{&arenaBlocks};
    CharacterDirectory directory{&arena};
    float capHeightRef = -1;  // accent height reference; worked out on first need
    // Spent on the decoded glyphs, held to kIntellifontMaxDecodedPoints and
    // kIntellifontMaxClassifyTests.
    size_t decodedPoints = 0;
    double classifyTests = 0;
    std::vector<Polygon> classifyPolygons;  // reused from glyph to glyph
};

// A placed glyph of a character outline, shifted by (dx, dy) font units.
struct Component {
    int32_t id = 0;
    float dx = 0;
    float dy = 0;
};

// The glyphs a character is drawn from, in order. Kept in place rather
// than on the heap: a repertoire builds hundreds of outlines, and a heap
// block each cost more than the rest of the mapping. The mapping composes
// at most a base letter and an accent; past kCapacity nothing is taken.
class ComponentList {
public:
    static constexpr size_t kCapacity = 3;
    ComponentList() = default;
    ComponentList(std::initializer_list<Component> components) {
        for (const Component& c : components) push_back(c);
    }
    bool push_back(const Component& c) {
        if (size_ == kCapacity) return false;
        items_[size_++] = c;
        return true;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Component& operator[](size_t i) const { return items_[i]; }
    const Component* begin() const { return items_; }
    const Component* end() const { return items_ + size_; }

private:
    Component items_[kCapacity];
    size_t size_ = 0;
};

// A Unicode character as drawn: one glyph, or a base letter and an accent.
struct CharOutline {
    ComponentList components;
    float advance = 0;
    float xMin = 0;
    float yMin = 0;
    float xMax = 0;
    float yMax = 0;
    bool composed = false;
};


// Signed area cells of a W x H pixel grid, y pointing down. Each row has two
// cells beyond the right edge that take the spill-over of edges at x >= W;
// they are never output.
struct CoverageAccumulator {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> cells;  // height rows of width + 2 cells
    // A box that holds every cell the edges touched since the last clear:
    // rows [touchedTop, touchedBottom), cells [touchedLeft, touchedRight)
    // of each; empty when touchedTop >= touchedBottom. One box per glyph
    // costs the edge loop nothing per row; output sums and clears only it.
    int32_t touchedTop = 0;
    int32_t touchedBottom = 0;
    int32_t touchedLeft = 0;
    int32_t touchedRight = 0;

    // Sizes the grid and zeroes it, reusing the storage.
    void Reset(int32_t w, int32_t h);
    float* Row(int32_t r) { return cells.data() + size_t(r) * size_t(width + 2); }
};

// Storage the rasteriser reuses from character to character, so that
// rendering a whole repertoire allocates only while the buffers still grow.
struct RasterWorkspace {
    CoverageAccumulator accumulator;
    Polygon polygon;
};

// --- Typeface file ---------------------------------------------------------

// The signature test: at least 64 bytes, 00 44 00 01, and a directory
// pointer D (longword at 12) of at least 20 with D + 12 below the length.
bool IsIntellifontFile(ByteSpan bytes);
// Copies the bytes into the engine, checks the header and builds the
// character directory; succeeds when more than 8 entries were kept.
bool ParseTypeface(IntellifontEngine& engine, ByteSpan bytes);

// --- Outlines ---------------------------------------------------------------

// Decodes the record of a character id (cached in the directory). Null when the
// id has no directory entry, its record is too short for its metrics, or it
// would take the engine past one of its decoding budgets. The pointer stays
// valid for the life of the engine.
const DecodedGlyph* DecodeGlyph(IntellifontEngine& engine, int32_t id);
// The same without reading the contours (left empty until DecodeGlyph asks):
// the metrics and the point and curve counts, at a fraction of the work.
// Null in exactly the cases DecodeGlyph gives null.
const DecodedGlyph* DecodeGlyphMetrics(IntellifontEngine& engine, int32_t id);
// The contour as a polygon, each curve replaced by `steps` straight pieces.
Polygon FlattenContour(const Contour& contour, int steps);
// The same into `out` (cleared first), for callers that reuse storage.
void FlattenContour(const Contour& contour, int steps, Polygon& out);

// Draws a character outline at `scale` pixels per font unit with the glyph
// origin at (originX, originY) (pixels, y down) into `buffer`, width x height
// coverage bytes row by row from the top (0 empty, 255 covered). Every byte
// of the buffer is written; a buffer smaller than width x height is left
// untouched.
void RasteriseOutline(IntellifontEngine& engine, const CharOutline& outline, float scale, float originX,
                      float originY, int32_t width, int32_t height, std::span<uint8_t> buffer);
void RasteriseOutline(IntellifontEngine& engine, const CharOutline& outline, float scale, float originX,
                      float originY, int32_t width, int32_t height, std::span<uint8_t> buffer,
                      RasterWorkspace& workspace);
// The straight pieces per curve that RasteriseOutline uses for the glyph at
// `scale`: 2 + trunc(extent x scale / 12), within 2..12.
int CurveSteps(const DecodedGlyph& glyph, float scale);
// Deposits the signed area that the edge p0 -> p1 (pixels, y down) cuts off
// to its right, row by row.
void AccumulateEdge(CoverageAccumulator& accumulator, PolygonPoint p0, PolygonPoint p1);

// --- Character mapping --------------------------------------------------------

// The character id that the typeface uses for a Unicode code, if it has one.
std::optional<int32_t> LookupId(const IntellifontEngine& engine, uint32_t code);
// The outline of a Unicode code: its own glyph, or a composed accented letter.
bool BuildCharOutline(IntellifontEngine& engine, uint32_t code, CharOutline& outline);
// Every Unicode code the typeface can show, ascending, without repeats.
std::vector<uint32_t> SupportedCodes(IntellifontEngine& engine);
// The same codes with the outline each is drawn with.
struct SupportedCharacter {
    uint32_t code = 0;
    CharOutline outline;
};
std::vector<SupportedCharacter> SupportedCharacters(IntellifontEngine& engine);

}  // namespace gw
