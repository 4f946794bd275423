// Reduced mipmap levels brought up to date block by block from level 0, against numpy box means.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"

using namespace projecttest;

namespace {

// Alpha, then the three colour bytes, of every pixel (order 33, one byte a channel).
testkit::Plane PlaneOf(ZTVOffscreen& image) {
    // Four bytes a pixel: alpha at index 0, colour at 1 to 3. The oracle script and ExpectEqualIn
    // index planes in this same order.
    testkit::Plane plane = testkit::MakePlane(image.GetHeight(), image.GetWidth(), 4);
    ZTVOffscreenAccessor accessor(&image);
    // The helper returns a value, so a fatal ASSERT cannot be used here; a failed lock is recorded
    // as a test failure and the plane goes back unfilled.
    if (accessor.Lock(0, image.GetBounds()) != 1) {
        ADD_FAILURE() << "cannot read the image";
        return plane;
    }
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            // PixelAddress also moves the accessor to (x, y): AlphaAddress and ColorAddress take
            // no coordinates, so they must follow it. Where it yields nothing, the pixel keeps
            // what MakePlane put there.
            if (!accessor.PixelAddress(x, y)) continue;
            uint8_t* p = plane.At(y, x);
            p[0] = *accessor.AlphaAddress();
            for (int32_t c = 0; c < 3; ++c) p[1 + c] = accessor.ColorAddress()[c];
        }
    return plane;
}

// Random opaque, translucent and transparent patches over a cleared image, every block written.
void Paint(ZTVOffscreen& image, uint32_t seed, const SRect& area) {
    // A fixed seed repeats the same picture from run to run with one standard library. The
    // expected values are computed from the painted pixels, so another library's distributions
    // would not break the tests.
    std::mt19937 rng(seed);
    ZTVOffscreen::ClearRect(&image, area);
    // The distributions include both ends, hence the - 1 on right and bottom. The area must not be
    // empty, or the range would be inverted. Sides start at 1, so no patch is empty.
    std::uniform_int_distribution<int32_t> x(area.left, area.right - 1), y(area.top, area.bottom - 1), side(1, 90);
    std::uniform_int_distribution<uint32_t> byte(0, 255);
    for (int32_t i = 0; i < 400; ++i) {
        const int32_t l = x(rng), t = y(rng);
        // Patches are cut at the area's far edges, so pixels outside the area keep their values.
        // The update test repaints one part of level 0 and depends on that.
        SRect r{l, t, std::min(area.right, l + side(rng)), std::min(area.bottom, t + side(rng))};
        const uint32_t choice = byte(rng);
        // Of 256 choices 120 give an opaque patch, 80 a random alpha and 56 a transparent one, so
        // reduced squares mix all the branches of the box mean: wholly opaque, partly covered and
        // empty.
        const uint32_t a8 = choice < 120 ? 255 : choice < 200 ? byte(rng) : 0;
        // Multiplying copies the byte into all four bytes of the 32-bit value: 0x80 becomes
        // 0x80808080, and 255 becomes 0xFFFFFFFF.
        const uint32_t alpha = a8 * 0x01010101u;
        ZTVOffscreen::FillRect(&image, r, SVColorValue{byte(rng) * 0x01010101u, byte(rng) * 0x01010101u,
                                                       byte(rng) * 0x01010101u}, &alpha);
    }
}

// The raster's power-of-two reduction: alpha is the floor of the mean; colour the floor of the mean over
// the pixels with alpha (of all pixels when the square is wholly opaque), 255 where alpha is 0 everywhere.
const char* const kBoxMean = R"PY(
import sys
for line in sys.stdin:
    src, dst, k = line.split()
    k = int(k)
    a = load_plane(src).astype(np.int64)
    h, w = a.shape[0] >> k, a.shape[1] >> k
    n = 1 << k
    a = a[:h * n, :w * n].reshape(h, n, w, n, 4)
    alpha = a[..., 0]
    asum = alpha.sum(axis=(1, 3))
    has = (alpha != 0)
    count = has.sum(axis=(1, 3))
    out = np.zeros((h, w, 4), dtype=np.int64)
    out[..., 0] = asum >> (2 * k)
    for c in range(1, 4):
        ch = a[..., c]
        plain = ch.sum(axis=(1, 3)) >> (2 * k)
        opaque = (ch * has).sum(axis=(1, 3)) // np.maximum(count, 1)
        v = np.where(asum < 255 * n * n, opaque, plain)
        out[..., c] = np.where(count == 0, 255, v)
    save_plane(dst, out.astype(np.uint8))
    print('ok')
)PY";

// The pixels of the level inside rect against the oracle's plane.
void ExpectEqualIn(ZTVOffscreen& level, const testkit::Plane& expected, const SRect& rect, const std::string& what) {
    const testkit::Plane got = PlaneOf(level);
    // Sizes are settled before any pixel is indexed, since the loops below use one set of bounds
    // for both planes. A fatal failure leaves this helper only; the calling test goes on.
    ASSERT_EQ(got.width, expected.width) << what;
    ASSERT_EQ(got.height, expected.height) << what;
    int32_t wrong = 0;
    // The far edges are cut to the plane, so a rectangle may reach past the level; left and top
    // are used as given and must not be negative.
    for (int32_t y = rect.top; y < std::min(rect.bottom, got.height); ++y)
        for (int32_t x = rect.left; x < std::min(rect.right, got.width); ++x)
            for (int32_t c = 0; c < 4; ++c)
                if (got.At(y, x)[c] != expected.At(y, x)[c] && wrong++ < 5)
                    ADD_FAILURE() << what << ": (" << x << ", " << y << ") channel " << c << " is "
                                  << int(got.At(y, x)[c]) << ", box mean " << int(expected.At(y, x)[c]);
    // The counter rises at each mismatch but only the first five are printed, so a wholly wrong
    // level gives a short log and still reports its total here.
    EXPECT_EQ(wrong, 0) << what;
}

// Gives each test a painted 600 x 520 level 0 and a mipmap over it whose reduced levels are built
// but not yet filled. Tests that need other sizes build a second mipmap on the same owner.
class MipmapLevelsTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        project = std::make_unique<Project>();
        canvas = NewCanvas(*project, 600, 520);
        owner = ZTLayer::Create(canvas);
        base = ZTVOffscreen::CreateElement(owner);
        base->InitKind(600, 520, 1, 33);
        Paint(*base, 7, base->GetBounds());
        mipmap = ZTMipmap::Create(owner);
        // The base has to be set before the levels are built, because their sizes derive from it:
        // 600 x 520 gives 300 x 260, 150 x 130 and 75 x 65.
        mipmap->ResetToBase(base);
        mipmap->BuildLevels(0, 0, false);
    }

    // Releases in the reverse of the order of creation, so the mipmap and base go before the
    // layer, canvas and project they were made from, and the base fixture's own teardown comes
    // last.
    void TearDown() override {
        mipmap.reset();
        base.reset();
        owner.reset();
        canvas.reset();
        project.reset();
        ProjectTest::TearDown();
    }

    std::unique_ptr<Project> project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> owner;
    std::shared_ptr<ZTVOffscreen> base;
    std::shared_ptr<ZTMipmap> mipmap;
};

} // namespace

// Building allocates nothing: the levels start wholly stale with no block storage, and pixels
// arrive with the first update.
TEST_F(MipmapLevelsTest, LevelsAreBuiltStaleAndKnowTheirScales) {
    ASSERT_EQ(mipmap->GetLevelCount(), 4);  // 300, 150, 75 pixels wide
    for (int32_t i = 1; i < 4; ++i) {
        auto level = mipmap->GetLevel(i);
        EXPECT_FALSE(level->IsRectClean(0, 0, level->GetWidth(), level->GetHeight())) << i;
        EXPECT_FALSE(level->IsBlockAllocated(0)) << "built empty " << i;
        EXPECT_EQ(mipmap->GetImageScale(level), MipmapLevelScalePercent(i));
    }
    EXPECT_EQ(mipmap->GetImageScale(base), 100.0);
    // An image that is not one of the mipmap's levels, and a null one, both report full scale
    // instead of failing.
    EXPECT_EQ(mipmap->GetImageScale(ZTVOffscreen::Create()), 100.0);
    EXPECT_EQ(mipmap->GetImageScale(nullptr), 100.0);
    EXPECT_FALSE(mipmap->AreLevelsUpToDate(1, 1, SRect{0, 0, 10, 10}));
    // A second build of the same size keeps the levels and the changed flag.
    auto first = mipmap->GetLevel(1);
    mipmap->BuildLevels(0, 0, false);
    // Compares pointers, so a rebuild that made an equal but new level would fail; holders of a
    // level may keep it across such a build.
    EXPECT_EQ(mipmap->GetLevel(1), first);
}

TEST_F(MipmapLevelsTest, EdgeCases) {
    // FindLevelForScale over levels 100, 50, 25.
    auto small = ZTVOffscreen::CreateElement(owner);
    small->InitKind(256, 256, 1, 33);
    auto three = ZTMipmap::Create(owner);
    three->ResetToBase(small);
    three->BuildLevelsToQuarter(0, 0, false);
    ASSERT_EQ(three->GetLevelCount(), 3);
    const struct {
        double scale;
        int32_t level;
    } choices[] = {{100, 0}, {60, 0}, {50, 1}, {30, 1}, {25, 2}, {10, 2}, {0.001, 2}, {200, 0}};
    // The answer is the coarsest level still at least as large as the request: 60 needs level 0
    // because 50 is too small, and 30 takes level 1. Requests under 25 stop at the last level,
    // those over 100 at level 0.
    for (const auto& c : choices) EXPECT_EQ(three->FindLevelForScale(c.scale), c.level) << c.scale;

    // The halved rectangles of InvalidateRect, level 0 left alone without the flag.
    for (int32_t i = 0; i < 3; ++i) three->GetLevel(i)->MarkRectClean(0, 0, 256, 256);
    // The levels were marked clean first, so the update rectangles read below come from this call
    // alone. Halving rounds outwards: 1 to 3 becomes 0 to 2 (3 / 2 rounded up), then 0 to 1, so no
    // touched pixel is missed.
    three->InvalidateRect(SRect{1, 1, 3, 3}, false);
    EXPECT_TRUE(three->GetLevel(0)->IsBlockClean(0));
    EXPECT_EQ(three->GetLevel(1)->BlockUpdateRect(0), (SRect{0, 0, 2, 2}));
    EXPECT_EQ(three->GetLevel(2)->BlockUpdateRect(0), (SRect{0, 0, 1, 1}));

    // InvalidateLevels with and without the base.
    for (int32_t i = 0; i < 3; ++i) three->GetLevel(i)->MarkRectClean(0, 0, 256, 256);
    EXPECT_TRUE(three->AreLevelsUpToDate(2, 0, SRect{0, 0, 64, 64}));
    three->InvalidateLevels(true);
    EXPECT_TRUE(three->GetLevel(0)->IsBlockClean(0));
    EXPECT_FALSE(three->GetLevel(1)->IsBlockClean(0));
    EXPECT_FALSE(three->AreLevelsUpToDate(2, 0, SRect{0, 0, 64, 64}));
    // The range 0 to 0 asks about the base by itself, which stayed clean because the flag was
    // true; the stale reduced levels do not count.
    EXPECT_TRUE(three->AreLevelsUpToDate(0, 0, SRect{0, 0, 64, 64}));
    three->InvalidateLevels(false);
    EXPECT_FALSE(three->GetLevel(0)->IsBlockClean(0));

    // AreLevelsUpToDate doubles the rectangle towards the finer levels.
    for (int32_t i = 0; i < 3; ++i) three->GetLevel(i)->MarkRectClean(0, 0, 256, 256);
    // One pending pixel in block 0 of level 0. The two queries below differ although both touch
    // that block, so the check goes by the pending area and not by the whole block.
    three->GetLevel(0)->MarkRectUpdated(100, 100, 101, 101);
    EXPECT_TRUE(three->AreLevelsUpToDate(2, 0, SRect{0, 0, 20, 20}));   // level 0 sees (0, 0, 80, 80)
    EXPECT_FALSE(three->AreLevelsUpToDate(2, 0, SRect{0, 0, 26, 26}));  // (0, 0, 104, 104)
    // The walk towards finer levels ends at level 1 here, so the pending pixel of level 0 is not
    // seen.
    EXPECT_TRUE(three->AreLevelsUpToDate(2, 1, SRect{0, 0, 26, 26}));

    // Updates of levels outside the list do nothing.
    three->UpdateLevelFromBase(SRect{0, 0, 64, 64}, 3);
    three->UpdateLevelFromBase(SRect{0, 0, 64, 64}, -1);
    SPreviewColorRecord gray;
    gray.render.index = 1;
    three->UpdateLevelFromBaseThrough(SRect{0, 0, 64, 64}, 7, gray, 256, false);

    // No levels: nothing to do, nothing up to date to miss.
    auto none = ZTMipmap::Create(owner);
    none->InvalidateRect(SRect{0, 0, 10, 10}, true);
    none->InvalidateLevels(false);
    none->UpdateLevelFromBase(SRect{0, 0, 10, 10}, 0);
    // With no level in the range there is none that could be stale, so the answer is true.
    EXPECT_TRUE(none->AreLevelsUpToDate(2, 0, SRect{0, 0, 10, 10}));
}

TEST_F(MipmapLevelsTest, UpdatedBlocksEqualBoxMeansAndOthersStayStale) {
    auto level1 = mipmap->GetLevel(1);
    auto level2 = mipmap->GetLevel(2);
    // The request covers a small part of block 0, yet the whole block is clean afterwards: an
    // update works off the full pending area of each block it meets.
    mipmap->UpdateLevelFromBase(SRect{10, 10, 40, 40}, 1);  // inside block 0 of level 1
    // Level 2 is filled while three of level 1's four blocks are still stale and unallocated, so
    // its pixels must come straight from level 0 and not from level 1.
    mipmap->UpdateLevelFromBase(SRect{0, 0, 150, 130}, 2);  // the whole of level 2 (one block)
    EXPECT_TRUE(level1->IsBlockClean(0));
    for (int32_t i = 1; i < level1->GetBlockCount(); ++i) {
        EXPECT_FALSE(level1->IsBlockClean(i)) << "untouched block " << i;
        EXPECT_FALSE(level1->IsBlockAllocated(i)) << i;
    }
    EXPECT_TRUE(mipmap->AreLevelsUpToDate(2, 2, level2->GetBounds()));
    EXPECT_FALSE(mipmap->GetLevel(3)->IsBlockClean(0));

    // Saved before the repaint below, because level 2 is compared with the reduction of this
    // earlier picture.
    testkit::WritePlane("base", PlaneOf(*base));
    // A change of level 0 leaves a pending area in level 1's block; only that area and its block count.
    SRect changed{20, 30, 140, 90};
    Paint(*base, 11, changed);
    mipmap->InvalidateRect(changed, false);
    EXPECT_EQ(level1->BlockUpdateRect(0), (SRect{10, 15, 70, 45}));
    testkit::WritePlane("base2", PlaneOf(*base));
    // The request and the pending area share just x 10 to 12, y 15 to 16, and that is enough to
    // bring the whole pending area up to date.
    mipmap->UpdateLevelFromBase(SRect{0, 0, 12, 16}, 1);  // meets the pending area at one corner
    EXPECT_TRUE(level1->IsBlockClean(0));

    // Each line names a source plane, a result plane and the power of two to reduce by, and is
    // answered with one ok.
    const auto answers = testkit::RunPythonWithPlanes(kBoxMean, {"base half 1", "base quarter 2", "base2 half2 1"});
    ASSERT_EQ(answers.size(), 3u);
    ExpectEqualIn(*level2, testkit::ReadPlane("quarter"), level2->GetBounds(), "level 2");
    // Limited to block 0, the one block of level 1 that was ever updated. Level 2 above still
    // holds its old pixels, since invalidating marks them stale without changing them.
    ExpectEqualIn(*level1, testkit::ReadPlane("half2"), SRect{0, 0, 256, 256}, "level 1 after the change");
}

TEST_F(MipmapLevelsTest, LevelsThroughAColorTypeEqualBoxMeansOfTheConvertedBase) {
    const testkit::Plane before = PlaneOf(*base);
    testkit::WritePlane("base", before);
    SPreviewColorRecord gray;
    gray.render.index = 1;
    SPreviewColorRecord mono;
    mono.render.index = 2;
    mono.render.imageThreshold = 0x60000000u;
    SPreviewColorRecord maskOnly;
    maskOnly.mask.binarize = 1;
    maskOnly.mask.threshold = 0x40000000u;
    const struct {
        const char* name;
        SPreviewColorRecord record;
        int32_t level;
        int32_t opacity;
        bool asMask;
    } cases[] = {{"gray", gray, 1, 256, false}, {"mono", mono, 2, 200, false}, {"mask", maskOnly, 1, 256, true}};
    std::vector<std::string> lines;
    for (const auto& c : cases) {
        // The expected input: the raster's own conversion of a copy of level 0.
        auto converted = ZTVOffscreen::CreateSharedCopy(base);
        SBlockRenderColorType t;
        t.PreviewColorTypeIndex = c.record.render.index;
        t.PreviewColorTypeThresholdImage = c.record.render.imageThreshold;
        t.PreviewMaskBinarize = int32_t(c.record.mask.binarize);
        t.PreviewMaskThreshold = c.record.mask.threshold;
        // Conversion comes ahead of reduction. Averaging a two-valued picture yields values in
        // between, such as 127 for a square half 0 and half 255, whereas thresholding after the
        // average would not.
        ASSERT_EQ(ZTVOffscreen::ApplyColorType(converted.get(), t, converted->GetBounds(), c.opacity, c.asMask), 1);
        testkit::WritePlane(std::string(c.name) + "_in", PlaneOf(*converted));
        lines.push_back(std::string(c.name) + "_in " + c.name + "_out " + std::to_string(c.level));
    }
    lines.push_back("base plain 1");
    const auto answers = testkit::RunPythonWithPlanes(kBoxMean, lines);
    ASSERT_EQ(answers.size(), 4u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The gray and mask cases both use level 1. Without this its blocks would still be clean
        // from the earlier case, the update would skip them and the old pixels would be compared.
        mipmap->InvalidateLevels(true);
        auto level = mipmap->GetLevel(c.level);
        mipmap->UpdateLevelFromBaseThrough(level->GetBounds(), c.level, c.record, c.opacity, c.asMask);
        EXPECT_TRUE(level->IsRectClean(0, 0, level->GetWidth(), level->GetHeight()));
        ExpectEqualIn(*level, testkit::ReadPlane(std::string(c.name) + "_out"), level->GetBounds(), c.name);
    }
    const testkit::Plane after = PlaneOf(*base);
    EXPECT_TRUE(before.bytes == after.bytes) << "level 0 is never converted in place";

    // The mipmap's own colour type: grey goes through it, a record of kind 0 reduces plainly.
    mipmap->SetColorType(gray);
    mipmap->InvalidateLevels(true);
    auto level1 = mipmap->GetLevel(1);
    // Takes the record from the mipmap instead of an argument; with the same level and opacity it
    // must match the result already computed for the gray case.
    mipmap->UpdateLevelWithColorType(level1->GetBounds(), 1, 256);
    ExpectEqualIn(*level1, testkit::ReadPlane("gray_out"), level1->GetBounds(), "own grey");
    mipmap->SetColorType(maskOnly);
    mipmap->InvalidateLevels(true);
    mipmap->UpdateMaskLevel(level1->GetBounds(), 1);
    ExpectEqualIn(*level1, testkit::ReadPlane("mask_out"), level1->GetBounds(), "own mask part");
    mipmap->InvalidateLevels(true);
    // The mask record is still set, but its render kind is 0 and this is not the mask path, so its
    // mask threshold must have no effect.
    mipmap->UpdateLevelWithColorType(level1->GetBounds(), 1, 256);  // kind 0: plain
    ExpectEqualIn(*level1, testkit::ReadPlane("plain"), level1->GetBounds(), "kind 0");
}

// The threads split level 1 at x = 256, a block edge, so no block is written by both, while both
// read the same base.
TEST_F(MipmapLevelsTest, TwoThreadsUpdateDisjointRectanglesOfOneLevel) {
    auto level1 = mipmap->GetLevel(1);
    ASSERT_EQ(level1->GetBlockCount(), 4);
    auto expected = ZTVOffscreen::Create();
    expected->InitFrom(*level1);
    // The reference is reduced in one call on one thread into a separate image of the same layout,
    // before either thread starts.
    ASSERT_EQ(ZTVOffscreen::ReducePow2(expected.get(), expected->GetBounds(), base.get(), 0.5), 1);
    std::thread left([&] {
        // Stopping at 250 still cleans the column up to 256, since whole pending areas are
        // updated. The strip from 240 to 260 crosses y = 256 and so reaches the lower block too.
        for (int32_t y = 0; y < 260; y += 20) mipmap->UpdateLevelFromBase(SRect{0, y, 250, y + 20}, 1);
    });
    std::thread right([&] {
        for (int32_t y = 0; y < 260; y += 20) mipmap->UpdateLevelFromBase(SRect{256, y, 300, y + 20}, 1);
    });
    // Both joins must come before the level is read, and before the locals captured by reference
    // go out of scope.
    left.join();
    right.join();
    EXPECT_TRUE(level1->IsRectClean(0, 0, 300, 260));
    EXPECT_TRUE(PlaneOf(*level1).bytes == PlaneOf(*expected).bytes);
}
