// Character records: points, curves, damaged records, nesting and areas.
#include <gtest/gtest.h>

#include <functional>

#include "formats/intellifont/intellifont_engine.h"
#include "intellifont/support/typeface_writer.h"

namespace gw {
namespace {

using test::ContourBuilder;
using test::GlyphSpec;
using test::PutU16;
using test::PutU32;
using test::Rectangle;
using test::TypefaceWriter;

// The fillers take ids 1 to 9, so this id clashes with none of them.
constexpr uint16_t kGlyph = 500;

// A typeface of one glyph under id 500 plus enough fillers to parse.
std::vector<uint8_t> TypefaceWith(const std::vector<uint8_t>& record) {
    TypefaceWriter w;
    w.AddRecord(kGlyph, record);
    GlyphSpec filler;
    filler.contours.push_back(Rectangle(0, 0, 100, 100));
    for (uint16_t id = 1; id <= 9; ++id) w.Add(id, filler);
    return w.Build();
}

// Parses a typeface around the glyph into the caller's engine and decodes it. Null means that
// either the parse or the decode failed. The result points into the engine's glyph cache, so the
// engine must outlive it.
const DecodedGlyph* Decode(IntellifontEngine& engine, const GlyphSpec& glyph) {
    if (!ParseTypeface(engine, TypefaceWith(test::EncodeRecord(glyph)))) return nullptr;
    return DecodeGlyph(engine, kGlyph);
}

TEST(IntellifontDecode, ReadsPointsRelativeToTheOriginWithCurveControls) {
    GlyphSpec g;
    // Straight, curve (+delta), straight, curve back to the start (-delta).
    g.contours.push_back(
        ContourBuilder(0, 0).Line(2000, 0).Quad(2200, 1000, 2000, 2000).Line(0, 2000).CloseQuad(-200, 1000).Build());
    g.advance = 2500;
    // An origin away from zero shows that it is taken off again: the second point must come back
    // as 2000, not 3234.
    g.xOrigin = 1234;
    g.yOrigin = 5678;
    IntellifontEngine engine;
    const DecodedGlyph* d = Decode(engine, g);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->contours.size(), 1u);
    const auto& p = d->contours[0].points;
    ASSERT_EQ(p.size(), 4u);
    EXPECT_FLOAT_EQ(p[1].x, 2000);
    EXPECT_FLOAT_EQ(p[2].y, 2000);
    EXPECT_FALSE(p[0].curveToNext);
    EXPECT_TRUE(p[1].curveToNext);
    // Control = midpoint + 2 x delta: (2000, 1000) + 2 x (100, 0).
    EXPECT_FLOAT_EQ(p[1].controlX, 2200);
    EXPECT_FLOAT_EQ(p[1].controlY, 1000);
    EXPECT_FALSE(p[2].curveToNext);
    EXPECT_TRUE(p[3].curveToNext);
    // The closing curve runs from (0, 2000) to (0, 0). Its midpoint is (0, 1000), and a delta of
    // -100 doubled puts the control at x = -200.
    EXPECT_FLOAT_EQ(p[3].controlX, -200);
    EXPECT_FLOAT_EQ(p[3].controlY, 1000);
    EXPECT_FLOAT_EQ(d->advance, 2500);
    // The writer's box holds the curve extremes (x from -100 to 2100).
    EXPECT_FLOAT_EQ(d->xMin, -100);
    // At t = 1/2 the right-hand curve reaches (2000 + 2 x 2200 + 2000) / 4 = 2100, half as far out
    // as its control.
    EXPECT_FLOAT_EQ(d->xMax, 2100);
    EXPECT_FLOAT_EQ(d->yMin, 0);
    EXPECT_FLOAT_EQ(d->yMax, 2000);
}

TEST(IntellifontDecode, CurvesWithoutDeltasLeftAreStraight) {
    // Three curve flags but only one delta pair: the first curve takes it.
    GlyphSpec g;
    g.contours.push_back(Rectangle(0, 0, 1000, 1000));
    std::vector<uint8_t> record = test::EncodeRecord(g);
    // Clear the straight flag of points 1..3 and store e = 1 delta (10, -10).
    const size_t contour = 34;
    // The second word of a contour counts its delta pairs, which follow the coordinates. It must
    // match the two bytes appended below.
    PutU16(record, contour + 2, 1);
    // The first coordinate words of the points stand together, two bytes each, with the straight
    // flag as bit 0x40 of the high byte. Point 0 keeps its flag, so the first segment stays
    // straight and takes no delta.
    for (size_t k = 1; k < 4; ++k) record[contour + 4 + 2 * k] &= 0xBF;
    record.push_back(10);
    // Deltas are signed bytes: -10 is stored as 0xF6 and moves the control by 2 x -10 = -20 from
    // the midpoint.
    record.push_back(uint8_t(-10));
    IntellifontEngine engine;
    ASSERT_TRUE(ParseTypeface(engine, TypefaceWith(record)));
    const DecodedGlyph* d = DecodeGlyph(engine, kGlyph);
    ASSERT_NE(d, nullptr);
    const auto& p = d->contours.at(0).points;
    EXPECT_FALSE(p[0].curveToNext);
    EXPECT_TRUE(p[1].curveToNext);
    EXPECT_FLOAT_EQ(p[1].controlX, (p[1].x + p[2].x) / 2 + 20);
    EXPECT_FLOAT_EQ(p[1].controlY, (p[1].y + p[2].y) / 2 - 20);
    EXPECT_FALSE(p[2].curveToNext);
    EXPECT_FALSE(p[3].curveToNext);
}

TEST(IntellifontDecode, SpaceRecordHasNoContoursAndKeepsItsAdvance) {
    GlyphSpec g;
    g.noOutline = true;
    g.advance = 2200;
    // The box is not zero, so the zeros expected below cannot simply be the stored values.
    g.box = std::array<int, 4>{-5, -6, 700, 800};
    IntellifontEngine engine;
    const DecodedGlyph* d = Decode(engine, g);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->contours.empty());
    EXPECT_EQ(d->xMin, 0);
    EXPECT_EQ(d->yMin, 0);
    EXPECT_EQ(d->xMax, 0);
    EXPECT_EQ(d->yMax, 0);
    EXPECT_FLOAT_EQ(d->advance, 2200);

    // Filled with 0x55 to show that a glyph without contours still gets its cell cleared, not left
    // as it was.
    std::vector<uint8_t> cell(10 * 10, 0x55);
    CharOutline outline;
    outline.components.push_back({kGlyph, 0, 0});
    RasteriseOutline(engine, outline, 0.01f, 2, 8, 10, 10, cell);
    EXPECT_EQ(cell, std::vector<uint8_t>(100, 0));
}

TEST(IntellifontDecode, DamagedRecords) {
    GlyphSpec two;
    two.contours.push_back(Rectangle(0, 0, 1000, 1000));
    two.contours.push_back(Rectangle(2000, 0, 3000, 1000));
    two.advance = 3500;
    const std::vector<uint8_t> good = test::EncodeRecord(two);
    // Layout of the intact record: a 12-byte header, 20 bytes of metrics, the contour count at 32
    // and the first contour at 34. The header words at 2, 6 and 8 hold the offsets M, K and F of
    // these three parts.
    const size_t k = 32, f = 34;
    // A contour header takes 4 bytes and each of the 4 points another 4, so the second contour
    // starts at 34 + 4 + 16 = 54.
    const size_t secondContour = f + 4 + 4 * 4;

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        int contours;  // -1: no glyph at all
        bool noOutline = false;  // read as having no outline: box of zeros
    };
    // Reading stops at the first contour that does not fit or is too short, and keeps those before
    // it. A bad second contour leaves 1; a bad first one leaves 0 although the second is intact.
    const std::vector<Case> cases = {
        {"intact", [](auto&) {}, 2},
        {"metrics past the record (M + 20 > length)", [](auto& r) { PutU16(r, 2, uint16_t(r.size() - 19)); }, -1},
        {"metrics end at the record end",
         [](auto& r) {
             // Move the metrics block to the last 20 bytes.
             std::vector<uint8_t> block(r.begin() + 12, r.begin() + 32);
             // The block is copied out first because inserting a vector's own range into itself is
             // undefined.
             r.insert(r.end(), block.begin(), block.end());
             // M + 20 now equals the record length, the last offset that is accepted. The case
             // before this one goes a single byte further and loses the glyph.
             PutU16(r, 2, uint16_t(r.size() - 20));
         },
         2},
        {"K = 0xFFFF", [&](auto& r) { PutU16(r, 6, 0xFFFF); }, 0, true},
        {"F = 0xFFFF", [&](auto& r) { PutU16(r, 8, 0xFFFF); }, 0, true},
        {"K + 2 past the record", [&](auto& r) { PutU16(r, 6, uint16_t(r.size() - 1)); }, 0, true},
        {"F + 4 past the record", [&](auto& r) { PutU16(r, 8, uint16_t(r.size() - 3)); }, 0, true},
        {"count 0", [&](auto& r) { PutU16(r, k, 0); }, 0},
        {"count 1", [&](auto& r) { PutU16(r, k, 1); }, 1},
        {"count 3 (no third contour)", [&](auto& r) { PutU16(r, k, 3); }, 2},
        {"second contour of 1 point", [&](auto& r) { PutU16(r, secondContour, 1); }, 1},
        {"first contour of 1 point", [&](auto& r) { PutU16(r, f, 1); }, 0},
        {"second contour runs past the end", [&](auto& r) { PutU16(r, secondContour + 2, 1); }, 1},
        {"record cut inside the second contour", [&](auto& r) { r.pop_back(); }, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> record = good;
        c.damage(record);
        // A new engine for each case, since the cache would otherwise hold the glyph of an earlier
        // one under the same id.
        IntellifontEngine engine;
        ASSERT_TRUE(ParseTypeface(engine, TypefaceWith(record))) << c.name;
        const DecodedGlyph* d = DecodeGlyph(engine, kGlyph);
        if (c.contours < 0) {
            EXPECT_EQ(d, nullptr) << c.name;
            // A refused record leaves no entry in the cache.
            EXPECT_EQ(engine.directory.cachedGlyphs(), 0u) << c.name;
            continue;
        }
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(int(d->contours.size()), c.contours) << c.name;
        // The box comes from the metrics, not from the contours that were read: with only the
        // first contour left, which ends at 1000, xMax is still 3000.
        EXPECT_FLOAT_EQ(d->xMax, c.noOutline ? 0 : 3000) << c.name;
        EXPECT_FLOAT_EQ(d->advance, two.advance) << c.name;
    }
    IntellifontEngine engine;
    ASSERT_TRUE(ParseTypeface(engine, TypefaceWith(good)));
    EXPECT_EQ(DecodeGlyph(engine, 4242), nullptr);
}

TEST(IntellifontDecode, ReadsAtMostSixtyFourContours) {
    GlyphSpec g;
    for (int i = 0; i < 70; ++i) g.contours.push_back(Rectangle(i * 100, 0, i * 100 + 50, 50));
    IntellifontEngine engine;
    const DecodedGlyph* d = Decode(engine, g);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->contours.size(), 64u);
    // Contour 63 starts at 63 x 100 = 6300, so the first 64 are kept in order and the last six are
    // dropped.
    EXPECT_FLOAT_EQ(d->contours[63].points[0].x, 6300);
}

TEST(IntellifontDecode, CachesEveryRecordOnce) {
    GlyphSpec g;
    g.contours.push_back(Rectangle(0, 0, 100, 100));
    IntellifontEngine engine;
    const DecodedGlyph* first = Decode(engine, g);
    ASSERT_NE(first, nullptr);
    // Damage the bytes behind the engine's back: the cached glyph stays.
    std::fill(engine.bytes.begin() + 40, engine.bytes.end(), 0xEE);
    // Comparing addresses shows that the second call hands out the cached object and does not
    // decode the overwritten bytes.
    EXPECT_EQ(DecodeGlyph(engine, kGlyph), first);
    EXPECT_EQ(engine.directory.cachedGlyphs(), 1u);
}

TEST(IntellifontDecode, ClassifiesHolesByNestingWhateverTheDirection) {
    // An O drawn with both contours clockwise, and a target of three rings
    // with alternating directions.
    struct Case {
        const char* name;
        std::vector<test::SpecContour> contours;
        // How many other contours surround this one. Of the three squares the innermost lies
        // inside two, the outermost inside none.
        std::vector<int> nesting;
        // 1 for counter-clockwise, -1 for clockwise. The last argument `true` turns a Circle
        // clockwise but a Rectangle counter-clockwise.
        std::vector<int> areaSign;
    };
    const std::vector<Case> cases = {
        {"O, both clockwise",
         {test::Circle(3000, 3000, 1500, true), test::Circle(3000, 3000, 800, true)},
         {0, 1},
         {-1, -1}},
        {"O, outer ccw, inner cw",
         {test::Circle(3000, 3000, 1500), test::Circle(3000, 3000, 800, true)},
         {0, 1},
         {1, -1}},
        {"three nested squares, inner first",
         {Rectangle(400, 400, 600, 600, true), Rectangle(0, 0, 1000, 1000), Rectangle(200, 200, 800, 800)},
         {2, 0, 1},
         {1, -1, -1}},
        {"side by side", {Rectangle(0, 0, 100, 100), Rectangle(200, 0, 300, 100)}, {0, 0}, {-1, -1}},
    };
    for (const Case& c : cases) {
        GlyphSpec g;
        g.contours = c.contours;
        IntellifontEngine engine;
        const DecodedGlyph* d = Decode(engine, g);
        ASSERT_NE(d, nullptr) << c.name;
        ASSERT_EQ(d->contours.size(), c.nesting.size()) << c.name;
        for (size_t i = 0; i < c.nesting.size(); ++i) {
            EXPECT_EQ(d->contours[i].nesting, c.nesting[i]) << c.name << " contour " << i;
            EXPECT_EQ(d->contours[i].area > 0 ? 1 : -1, c.areaSign[i]) << c.name << " contour " << i;
        }
    }
    // The area is measured on the 4-step polygon: exact for a square.
    GlyphSpec square;
    square.contours.push_back(Rectangle(0, 0, 1000, 2000, true));
    IntellifontEngine engine;
    EXPECT_FLOAT_EQ(Decode(engine, square)->contours[0].area, 2000000);
}

// Many ids pointing at one big record: each id decodes afresh, so the
// engine's budgets end the run of decodes instead of the viewer's patience.
std::vector<uint8_t> SharedRecordTypeface(const GlyphSpec& glyph, int ids) {
    TypefaceWriter w;
    auto& first = w.Add(1000, glyph);
    // Copied now, so the reference is not needed once more records are added. The length must fit
    // 16 bits: 16,000 points of 4 bytes and 38 bytes before them make 64,038.
    const uint16_t length = uint16_t(first.record.size());
    // These records hold no bytes of their own but claim the length of the big one, which keeps
    // the typeface small.
    for (int i = 1; i < ids; ++i) w.AddRecord(uint16_t(1000 + i), {}).length = length;
    std::vector<uint8_t> bytes = w.Build();
    // Directory entries start at byte 32 and take 8 bytes: the id, then a big-endian offset at +2.
    // Entry 0 belongs to id 1000.
    const uint32_t offset = (uint32_t(bytes[34]) << 24) | (uint32_t(bytes[35]) << 16) | (bytes[36] << 8) | bytes[37];
    for (int i = 1; i < ids; ++i) PutU32(bytes, 32 + 8 * size_t(i) + 2, offset);
    return bytes;
}

TEST(IntellifontDecode, BudgetsStopRunawayDecoding) {
    // One contour of 16,000 points: 16 such glyphs fill the point budget.
    GlyphSpec big;
    test::SpecContour zigzag;
    for (int k = 0; k < 16000; ++k) zigzag.push_back({k % 8000, (k % 2) * 5000});
    big.contours.push_back(zigzag);
    IntellifontEngine engine;
    ASSERT_TRUE(ParseTypeface(engine, SharedRecordTypeface(big, 20)));
    for (int i = 0; i < 20; ++i) {
        // The limit is inclusive: the 16th glyph brings the total to exactly 256,000 points and
        // still decodes, while the 17th would need 272,000.
        const bool fits = (i + 1) * 16000 <= int(kIntellifontMaxDecodedPoints);
        EXPECT_EQ(DecodeGlyph(engine, 1000 + i) != nullptr, fits) << i;
    }
    EXPECT_EQ(engine.directory.cachedGlyphs(), 16u);
    // The four refused glyphs are not charged to the budget.
    EXPECT_EQ(engine.decodedPoints, 256000u);

    // 64 contours of 40 curved points: 64 x 8 samples against 63 x 160
    // vertices, about 5.2 million inside tests per glyph.
    GlyphSpec many;
    for (int c = 0; c < 64; ++c) {
        test::ContourBuilder b(c * 10, 0);
        for (int k = 1; k < 40; ++k) b.Quad(c * 10 + k * 5 + 2, (k % 2) * 50 + 20, c * 10 + k * 5, (k % 2) * 100);
        many.contours.push_back(b.CloseQuad(c * 10, -20).Build());
    }
    ASSERT_TRUE(ParseTypeface(engine, SharedRecordTypeface(many, 20)));
    // Only the inside tests can end this run: 20 glyphs of 64 x 40 = 2,560 points make 51,200, far
    // below the point budget.
    int decoded = 0;
    for (int i = 0; i < 20; ++i) decoded += DecodeGlyph(engine, 1000 + i) != nullptr;
    EXPECT_EQ(decoded, 12);
    EXPECT_LE(engine.classifyTests, kIntellifontMaxClassifyTests);
    // A fresh parse starts with fresh budgets.
    ASSERT_TRUE(ParseTypeface(engine, SharedRecordTypeface(many, 20)));
    EXPECT_EQ(engine.classifyTests, 0);
    EXPECT_NE(DecodeGlyph(engine, 1000), nullptr);
}

TEST(IntellifontFlatten, EmitsPointsAndCurveSteps) {
    Contour c;
    // A point carries the control of the segment that leaves it, so the first segment is a curve
    // and the closing one is straight.
    c.points = {{0, 0, true, 50, 100}, {100, 0, false, 0, 0}};
    const Polygon one = FlattenContour(c, 1);
    // With one step a curve shrinks to its chord, and only the two contour points come out.
    ASSERT_EQ(one.size(), 2u);

    const Polygon four = FlattenContour(c, 4);
    // The curve gives its start and three inner samples, the straight segment only its start: 4 +
    // 1 = 5. End points are left to the next segment, so none is doubled.
    ASSERT_EQ(four.size(), 5u);
    EXPECT_FLOAT_EQ(four[0].x, 0);
    // t = 1/4: 9/16 P0 + 6/16 C + 1/16 P1.
    EXPECT_FLOAT_EQ(four[1].x, 6.0f / 16 * 50 + 1.0f / 16 * 100);
    EXPECT_FLOAT_EQ(four[1].y, 6.0f / 16 * 100);
    // At t = 1/2 the point is (P0 + 2C + P1) / 4: x = (0 + 100 + 100) / 4 and y = (0 + 200 + 0) /
    // 4.
    EXPECT_FLOAT_EQ(four[2].x, 50);
    EXPECT_FLOAT_EQ(four[2].y, 50);
    EXPECT_FLOAT_EQ(four[4].x, 100);

    // The closing segment curves back to the first point.
    c.points[1].curveToNext = true;
    c.points[1].controlX = 50;
    c.points[1].controlY = -100;
    const Polygon closed = FlattenContour(c, 2);
    // Two curves of two steps each; the first point is not repeated at the end, so the polygon
    // closes implicitly.
    ASSERT_EQ(closed.size(), 4u);
    EXPECT_FLOAT_EQ(closed[3].x, 50);
    // Halfway along the closing curve y = (0 + 2 x -100 + 0) / 4 = -50.
    EXPECT_FLOAT_EQ(closed[3].y, -50);
}

}  // namespace
}  // namespace gw
