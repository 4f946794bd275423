/*
 * Checks what an image records about its blocks besides the pixels: which part of each block has
 * changed, how often a block changed, and where content lies. Marks start as whole, are cleared
 * for a whole block at a time, and grow again by rectangles that are cut to each block. A redraw
 * notes a block's mark first and hands it back when done, so that an edit in between keeps the
 * block marked. Content bounds come from the alpha of present blocks, with a cached result that a
 * write clears.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/ImageTestKit.h"

using namespace Zantor;
using imagetest::ImageTest;

TEST_F(ImageTest, UpdateMarksMoveBetweenCleanPartialAndWhole) {
    auto image = imagetest::Make(1, 1, 600, 600);
    EXPECT_EQ(image->BlockUpdateRect(0), (SRect{0, 0, 256, 256}));  // new blocks are whole
    EXPECT_EQ(image->BlockUpdateRect(2), (SRect{512, 0, 768, 256}));  // also past the image's edge
    // A 10 by 10 rectangle cleans the whole block it touches, not only its own pixels.
    EXPECT_TRUE(image->MarkRectClean(10, 10, 20, 20));
    EXPECT_TRUE(image->IsBlockClean(0));
    EXPECT_FALSE(image->IsBlockClean(1));
    EXPECT_EQ(image->BlockUpdateRect(0), (SRect{0, 0, 0, 0}));

    // A corner outside the image refuses the rectangle altogether, even the part that lies inside.
    EXPECT_FALSE(image->AddUpdateRect(-5, -5, 10, 10));
    EXPECT_TRUE(image->IsBlockClean(0));
    EXPECT_TRUE(image->AddUpdateRect(10, 10, 20, 20));
    EXPECT_EQ(image->BlockUpdateRect(0), (SRect{10, 10, 20, 20}));
    EXPECT_TRUE(image->IsRectCleanAt(30, 30, 40, 40));
    EXPECT_FALSE(image->IsRectCleanAt(15, 15, 40, 40));
    // Joined with the earlier part and cut at 256, the part now spans the block and counts as
    // whole.
    EXPECT_TRUE(image->AddUpdateRect(0, 0, 300, 300));  // reaches every edge of block 0
    EXPECT_EQ(image->BlockUpdateRect(0), (SRect{0, 0, 256, 256}));

    image->MarkRectClean(0, 0, 600, 600);
    image->MarkRectUpdated(0, 0, 100, 100);
    EXPECT_EQ(image->BlockUpdateRect(0), (SRect{0, 0, 100, 100}));
    // Block 3 gets only its last six columns, 250 to 255. The right end 512 is exclusive, so block
    // 5 stays clean.
    image->MarkRectUpdated(250, 256, 512, 512);
    EXPECT_EQ(image->BlockUpdateRect(3), (SRect{250, 256, 256, 512}));
    EXPECT_EQ(image->BlockUpdateRect(4), (SRect{256, 256, 512, 512}));  // covered whole
    EXPECT_TRUE(image->IsBlockClean(5));
    SRect bounds;
    image->GetUpdateBounds(bounds, nullptr);
    EXPECT_EQ(bounds, (SRect{0, 0, 512, 512}));
    const SRect limit{0, 0, 50, 600};
    // The limit cuts block 0's part at column 50 and leaves out blocks 3 and 4, whose parts start
    // at columns 250 and 256.
    image->GetUpdateBounds(bounds, &limit);
    EXPECT_EQ(bounds, (SRect{0, 0, 50, 100}));
    EXPECT_FALSE(image->IsRectClean(0, 0, 600, 600));
    // Column 100 is the first one past block 0's part, so touching edges do not count as overlap.
    EXPECT_TRUE(image->IsRectClean(100, 0, 200, 200));
    EXPECT_TRUE(image->IsRectClean(520, 0, 600, 600));
    // Column 255 from row 400 on meets the six marked columns of block 3.
    EXPECT_FALSE(image->IsRectClean(255, 400, 600, 600));

    image->MarkAllUpdated();
    EXPECT_EQ(image->BlockUpdateRect(8), (SRect{512, 512, 768, 768}));
    EXPECT_TRUE(image->MarkBlockCleanAt(599, 599));
    EXPECT_TRUE(image->IsBlockCleanAt(599, 599));
    EXPECT_TRUE(image->MarkBlockCleanAt(900, 0));  // outside: nothing
}

// Plays a redraw: note the mark, let an edit land, then try to clean with the noted mark. Only the
// run without an edit may succeed, since cleaning after an edit would hide it from the next
// redraw.
TEST_F(ImageTest, ARedrawThatMeetsAnEditLeavesTheBlockChanged) {
    const std::vector<std::pair<const char*, std::function<void(ZTVOffscreen&)>>> edits = {
        {"none", [](ZTVOffscreen&) {}},
        {"block", [](ZTVOffscreen& i) { i.MarkBlockUpdated(0); }},
        {"part", [](ZTVOffscreen& i) { i.AddUpdateRect(10, 10, 20, 20); }},
        {"whole rect", [](ZTVOffscreen& i) { i.MarkRectUpdated(0, 0, 256, 256); }},
        {"all", [](ZTVOffscreen& i) { i.MarkAllUpdated(); }},
    };
    for (bool changedBefore : {true, false}) {
        for (const auto& [name, edit] : edits) {
            auto image = imagetest::Make(1, 1, 300, 300);
            // A new block is marked whole, so there an edit cannot widen the part and must still
            // alter the mark. The other round starts from a small part, 0 to 5, which each edit
            // widens.
            if (!changedBefore) {
                image->MarkBlockCleanAt(0, 0);
                image->AddUpdateRect(0, 0, 5, 5);
            }
            // The mark has to be taken before the edit; taken after it, the edit would pass as
            // already redrawn.
            const uint32_t seen = image->BlockDirtyMarkAt(5, 5);
            ASSERT_FALSE(image->IsBlockCleanAt(5, 5)) << name;
            edit(*image);  // lands while the block is being redrawn
            const bool none = std::string(name) == "none";
            EXPECT_EQ(image->MarkBlockCleanAt(5, 5, seen), none) << name;
            EXPECT_EQ(image->IsBlockCleanAt(5, 5), none) << name << " changed before " << changedBefore;
        }
    }
    auto image = imagetest::Make(1, 1, 300, 300);
    EXPECT_TRUE(image->MarkBlockCleanAt(900, 0, image->BlockDirtyMarkAt(900, 0)));  // outside: nothing
}

TEST_F(ImageTest, ChangeCountersFollowWritesAndMarks) {
    auto image = imagetest::Make(17, 1, 300, 10);
    EXPECT_TRUE(image->HasChangedBlocks());
    image->ResetChangeCounts();
    EXPECT_FALSE(image->HasChangedBlocks());
    image->MarkBlockClean(0);
    // Going from changed to clean is itself one change.
    EXPECT_EQ(image->BlockAt(0).GetChangeCount(), 1);
    image->MarkBlockClean(0);  // already clean: no change
    EXPECT_EQ(image->BlockAt(0).GetChangeCount(), 1);
    imagetest::WritePixel(*image, 260, 0, {1, 2});
    EXPECT_GT(image->BlockAt(1).GetChangeCount(), 0);
    image->ResetChangeCounts();
    // Dropping a block's pixels counts as a change too.
    image->DiscardBlock(1);
    EXPECT_TRUE(image->HasChangedBlocks());
}

TEST_F(ImageTest, ContentBoundsOfSparseImages) {
    auto image = imagetest::Make(33, 1, 600, 600);
    // Arbitrary numbers that a failed search must leave untouched.
    SRect out{1, 2, 3, 4};
    EXPECT_FALSE(image->GetDataBounds(out));
    EXPECT_FALSE(image->GetContentRect(out));
    EXPECT_EQ(out, (SRect{1, 2, 3, 4}));

    imagetest::WritePixel(*image, 300, 20, {255, 0, 0, 0, 0});
    EXPECT_TRUE(image->GetDataBounds(out));
    // Data bounds give the whole square of block 1, while alpha bounds narrow down to the single
    // pixel.
    EXPECT_EQ(out, (SRect{256, 0, 512, 256}));
    EXPECT_TRUE(image->GetAlphaBounds(out, nullptr));
    EXPECT_EQ(out, (SRect{300, 20, 301, 21}));
    const SRect away{0, 300, 600, 600};
    EXPECT_FALSE(image->GetAlphaBounds(out, &away));

    // An alpha of 1 is enough to count as content; the bounds now join columns 5 to 300 and rows
    // 20 to 510.
    imagetest::WritePixel(*image, 5, 510, {1, 0, 0, 0, 0});
    EXPECT_TRUE(image->GetCachedContentRect(out));
    EXPECT_EQ(out, (SRect{5, 20, 301, 511}));
    {
        // The cache is cleared by a write open and not used while it lasts.
        ZTVOffscreenAccessor writer(image.get());
        ASSERT_TRUE(writer.Lock(1, {590, 590, 600, 600}));
        ASSERT_TRUE(writer.PixelAddress(599, 599));
        *writer.AlphaAddress() = 9;
        // The value written under the open lock is already seen, so this answer cannot be the one
        // cached above.
        EXPECT_TRUE(image->GetCachedContentRect(out));
        EXPECT_EQ(out, (SRect{5, 20, 600, 600}));
    }
    EXPECT_TRUE(image->GetCachedContentRect(out));
    EXPECT_EQ(out, (SRect{5, 20, 600, 600}));

    // An initial alpha that is not 0 makes every absent pixel content.
    auto filled = imagetest::Make(1, 1, 600, 300);
    ZTVInitColorData init;
    init.DoInitialize = 1;
    init.AlphaValue = 0xFFFFFFFF;
    filled->SetInitColor(init);
    EXPECT_TRUE(filled->GetContentRect(out));
    EXPECT_EQ(out, (SRect{0, 0, 600, 300}));
    EXPECT_FALSE(filled->GetAlphaBounds(out, nullptr));  // no block present
}

// Values that differ only above their low byte count as different.
TEST_F(ImageTest, AlphaScanComparesWholeValues) {
    for (int32_t bytes : {2, 4}) {
        SCOPED_TRACE(bytes);
        auto image = imagetest::Make(1, bytes, 300, 300);
        // Makes block 0 present with an alpha of 0, so it must add nothing to the bounds.
        imagetest::WritePixel(*image, 0, 0, {0});
        imagetest::WritePixel(*image, 270, 280, {0x0100});
        SRect out;
        ASSERT_TRUE(image->GetAlphaBounds(out, nullptr));
        EXPECT_EQ(out, (SRect{270, 280, 271, 281}));
    }
}

TEST_F(ImageTest, AlphaScanMatchesABruteForceScan) {
    // The fixed seed gives the same twelve rounds in every run.
    std::mt19937 random(7);
    for (int32_t round = 0; round < 12; ++round) {
        // Value sizes 1, 2 and 4 take turns.
        const int32_t bytes = round % 3 == 2 ? 4 : 1 + round % 3;
        auto image = imagetest::Make(17, bytes, 700, 600);
        std::vector<std::pair<int32_t, int32_t>> points;
        const int32_t n = 1 + int32_t(random() % 4);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t x = int32_t(random() % 700), y = int32_t(random() % 600);
            imagetest::WritePixel(*image, x, y, {uint32_t(1 + random() % 200), 0});
            points.emplace_back(x, y);
        }
        // Present blocks elsewhere hold only the initial alpha.
        imagetest::WritePixel(*image, 699, 0, {0, 0});
        SRect limit{int32_t(random() % 300), int32_t(random() % 300), 0, 0};
        // The left side is at most 299 and the width at most 699, so the limit may reach past the
        // image's 700 columns.
        limit.right = limit.left + 100 + int32_t(random() % 600);
        limit.bottom = limit.top + 100 + int32_t(random() % 500);
        SRect expected{0, 0, 0, 0};
        for (auto [x, y] : points)
            if (x >= limit.left && x < limit.right && y >= limit.top && y < limit.bottom)
                expected.Union(SRect{x, y, x + 1, y + 1});
        SRect out{0, 0, 0, 0};
        const bool found = image->ScanAlphaBounds(out, limit, 0, true);
        EXPECT_EQ(found, expected.IsNotEmpty());
        // Without a point inside the limit both rectangles remain all zero.
        EXPECT_EQ(out, expected) << round;
    }
}
