// The arithmetic of retro thumbnails on real module documents.
#include <gtest/gtest.h>

#include "formats/atari/atari_module.h"
#include "retro/document_loading.h"
#include "retro/thumbnail_plan.h"

namespace gw {
namespace {

RetroDocument Atari(size_t bytes) {
    RetroDocument doc;
    EXPECT_TRUE(LoadRetroDocumentFromBytes(std::vector<uint8_t>(bytes, 0x3C), u"C:\\A.FNT", doc));
    return doc;
}

TEST(ThumbnailPlan, BoxesOfAnAtariFileOf2048Bytes) {
    const RetroDocument doc = Atari(2048);
    ASSERT_EQ(doc.sets.size(), 2u);
    struct Case {
        int32_t width, height;
        ThumbnailPlan expected;
    } cases[] = {
        // The first 128 characters, 16 by 8; the 256x256 box takes zoom 2 unscaled.
        {256, 256, {128, 8, 2, 256, 128, 256, 128}},
        {128, 64, {128, 8, 1, 128, 64, 128, 64}},
        // Smaller than the block at zoom 1: reduced, keeping 2:1.
        {96, 96, {128, 8, 1, 128, 64, 96, 48}},
        {100, 20, {128, 8, 1, 128, 64, 40, 20}},
        // Larger, but not a whole zoom step: scaled up to the box's width.
        {300, 300, {128, 8, 2, 256, 128, 300, 150}},
        {1, 1, {128, 8, 1, 128, 64, 1, 1}},
    };
    for (const Case& c : cases) {
        const auto plan = PlanThumbnail(doc, 8, c.width, c.height);
        ASSERT_TRUE(plan);
        const ThumbnailPlan& e = c.expected;
        EXPECT_EQ(plan->count, e.count);
        EXPECT_EQ(plan->rows, e.rows);
        EXPECT_EQ(plan->zoom, e.zoom) << c.width << "x" << c.height;
        EXPECT_EQ(plan->sourceWidth, e.sourceWidth);
        EXPECT_EQ(plan->sourceHeight, e.sourceHeight);
        EXPECT_EQ(plan->targetWidth, e.targetWidth) << c.width << "x" << c.height;
        EXPECT_EQ(plan->targetHeight, e.targetHeight) << c.width << "x" << c.height;
    }
    // ANTIC 3 cells are 10 rows high.
    EXPECT_EQ(PlanThumbnail(doc, 10, 256, 256)->sourceHeight, 160);
}

TEST(ThumbnailPlan, NothingToShow) {
    RetroDocument doc = Atari(1024);
    EXPECT_FALSE(PlanThumbnail(doc, 8, 0, 96));
    EXPECT_FALSE(PlanThumbnail(doc, 8, 96, -5));
    doc.sets[0].count = 0;  // a first set without characters
    EXPECT_FALSE(PlanThumbnail(doc, 8, 96, 96));
    doc.sets.clear();
    EXPECT_FALSE(PlanThumbnail(doc, 8, 96, 96));
    // A small set: fewer rows.
    RetroDocument few = Atari(8 * 20);
    EXPECT_EQ(PlanThumbnail(few, 8, 256, 256)->rows, 2);
}

}  // namespace
}  // namespace gw
