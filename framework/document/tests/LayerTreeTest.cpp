// The layer tree in memory: order of the walk, counts and searches, the hierarchy rules, placement of
// images and the reports of changed rectangles up the tree.
#include <gtest/gtest.h>

#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/foundation/ZTClock.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace projecttest;

namespace {

// Builds small layer trees through the ProjectTest fixture and checks the rules that connect
// layers to their folder, their neighbours and the canvas. A test makes a project and a canvas,
// hangs raster layers and folders under the root, changes flags, offsets or images, then reads the
// result back. Rectangles pass between three frames: a layer's own image, the canvas, and the
// image of another layer, with offsets added or subtracted on the way. Change reports start at a
// layer, pass through its hook and go on to siblings above and to folders. Tests that look for
// dirty areas therefore mark the levels clean first, so that what shows afterwards comes from the
// step under test.
class LayerTreeTest : public ProjectTest {};

} // namespace

// The walk lists children from index 0 upward and gives a folder after its children, so F follows
// X, Y and E, and the root, written as ^, comes last.
TEST_F(LayerTreeTest, WalkCountsAndSearches) {
    Project project;
    auto canvas = NewCanvas(project, 300, 200);
    auto root = canvas->GetLayerManager()->GetRoot();
    EXPECT_EQ(WalkNames(root), "^");  // a root without children once
    EXPECT_EQ(canvas->CountLayers(), 0);
    // The two counts differ by the root: the canvas leaves it out and gives 0, while the manager
    // called with false includes it and gives 1.
    EXPECT_EQ(canvas->GetLayerManager()->CountLayers(false), 1);
    auto a = AddRaster(canvas, root, "A");
    auto f = AddFolder(canvas, root, "F");
    auto x = AddRaster(canvas, f, "X");
    AddRaster(canvas, f, "Y");
    AddRaster(canvas, root, "B");
    auto e = AddFolder(canvas, f, "E");  // an empty folder is a leaf of the walk
    EXPECT_EQ(WalkNames(root), "AXYEFB^");
    EXPECT_EQ(WalkNames(x), "XYEFB^");  // a start inside a tree climbs on
    EXPECT_EQ(canvas->CountLayers(), 6);
    EXPECT_EQ(canvas->GetLayerManager()->FindLayer(x->GetMainId()), x);
    EXPECT_EQ(canvas->GetLayerManager()->FindLayerByUuid(e->GetUuid()), e);
    EXPECT_EQ(canvas->GetLayerManager()->FindLayer(9999), nullptr);
    EXPECT_TRUE(root->ContainsDescendant(x));
    EXPECT_FALSE(a->ContainsDescendant(x));
    EXPECT_NE(a->GetUuid(), x->GetUuid());
    EXPECT_EQ(a->GetOpacity(), 256);
    EXPECT_EQ(a->GetVisibilityBits(), 1u);

    // Insertion rules.
    auto extra = ZTLayer::Create(canvas);
    // F holds X, Y and E here, so the index passed is 4, one past the append position 3, and the
    // insertion is refused. An index of -1 is accepted and puts the child at the front, not at the
    // end.
    EXPECT_FALSE(f->InsertChild(extra, f->GetChildCount() + 1));
    EXPECT_TRUE(f->InsertChild(extra, -1));
    EXPECT_EQ(f->GetChildAt(0), extra);
    EXPECT_FALSE(a->AppendChild(ZTLayer::Create(canvas)));  // not a folder
    // Attribute bit 0x2 closes a folder to new children, although the same folder took one a
    // moment before.
    f->SetAttributeFlags(0x2, true);
    EXPECT_FALSE(f->AppendChild(ZTLayer::Create(canvas)));

    // The current layer.
    bool changed = false;
    // The layer is already selected before either call. With false as the second argument the call
    // leaves changed alone; with true it reports a change even though the layer is the same one,
    // and the layer stays selected.
    a->SetSelected(true);
    canvas->GetLayerManager()->SetCurrentLayer(a, false, changed);
    EXPECT_FALSE(changed);
    canvas->GetLayerManager()->SetCurrentLayer(a, true, changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(a->IsSelected());
}

// The root's children from bottom to top are F, P, 1 and 2, and that order decides the clip bases:
// 1 and 2 look down to P, and P looks down to F once it clips itself.
TEST_F(LayerTreeTest, HierarchyRules) {
    Project project;
    auto canvas = NewCanvas(project, 100, 100);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto folder = AddFolder(canvas, root, "F");
    auto inner = AddRaster(canvas, folder, "I");
    auto p = AddRaster(canvas, root, "P");
    auto c1 = AddRaster(canvas, root, "1");
    auto c2 = AddRaster(canvas, root, "2");
    c1->SetClipping(true);
    c2->SetClipping(true);
    SPoint origin{-1, -1};

    // One row of the rule table: change alters the freshly reset tree, check then reads the rule
    // back, and what names the row when it fails.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> check;
    };
    // The lambdas capture the layers and origin by reference, so the table must stay in the scope
    // of those locals. A row may rely on the reset state and on its own change, not on the rows
    // above it.
    const Case cases[] = {
        {"a visible layer inside a hidden folder is hidden", [&] { folder->SetVisible(false); },
         [&] { return !inner->IsVisibleInHierarchy() && !inner->IsEditable(); }},
        {"clipping layers share the base below", [] {}, [&] { return c1->GetClipBase() == p && c2->GetClipBase() == p; }},
        {"a hidden clip base hides its clipping layer", [&] { p->SetVisible(false); },
         [&] { return !c2->IsVisibleInHierarchy(); }},
        {"a base that does not qualify leaves the clipping layer visible",
         [&] { p->SetVisible(false), p->SetTypeFlags(LayerBits::kTypeFilter, true); },
         [&] { return c1->GetClipBase() == nullptr && c1->IsVisibleInHierarchy(); }},
        {"a pass-through folder is no clip base", [&] { folder->SetComposite(30), c1->SetClipping(false), p->SetClipping(true); },
         [&] { return p->GetClipBase() == nullptr; }},
        {"a plain folder is a clip base",
         [&] { folder->SetComposite(0), c1->SetClipping(false), p->SetClipping(true), c1->SetClipping(true); },
         [&] { return p->GetClipBase() == folder; }},
        {"the root and locked layers are not editable", [&] { inner->SetLocked(true); },
         [&] { return !root->IsEditable() && !inner->IsEditable() && inner->IsLocked(); }},
        {"a lock bit inside a locked folder does not change", [&] { folder->SetLocked(true), inner->SetLockBit(4, true); },
         [&] { return !inner->TestLockBit(4); }},
        {"the render image is the drawing target", [] {}, [&] { return p->GetDrawTarget(origin) == p->GetRenderOffscreen(); }},
        {"a mask target without a mask is none", [&] { p->SetSelectFlags(2, true); },
         [&] { return p->GetDrawTarget(origin) == nullptr; }},
        {"bit 2 alone is no target", [&] { p->SetSelectFlags(2, false), p->SetSelectFlags(4, true); },
         [&] { return p->GetDrawTarget(origin) == nullptr; }},
        {"a run-time hidden bit hides", [&] { p->SetAttributeFlags(0x100000, true); }, [&] { return !p->IsVisibleInHierarchy(); }},
        {"selection counts through ancestors", [&] { folder->SetSelected(true); },
         [&] { return inner->IsSelectedInHierarchy() && !p->IsSelectedInHierarchy(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same tree.
        for (auto& l : {folder, inner, p, c1, c2}) {
            // The folder is first in the list and is unlocked before its child is touched. That
            // order matters because a lock bit of a layer inside a locked folder does not change.
            l->SetVisible(true);
            // Clearing the whole word also takes back the run-time hidden bit 0x100000, which
            // would otherwise keep P hidden in the rows that follow.
            l->SetAttributeFlags(0xFFFFFFFF, false);
            l->SetSelectFlags(0xFFFFFFFF, false);
            l->SetTypeFlags(LayerBits::kTypeFilter, false);
            l->SetLocked(false);
        }
        // Composite 30 makes a folder pass-through and unfit as a clip base, so it has to go back
        // to 0 before the row that expects the folder to be the base of P.
        folder->SetComposite(0);
        p->SetClipping(false);
        c1->SetClipping(true);
        c2->SetClipping(true);
        c.change();
        // A failed check does not end the loop, so one run shows the result for the remaining rows
        // as well.
        EXPECT_TRUE(c.check());
    }
    // The clipping now runs the other way: P clips onto the folder and nothing clips onto P. A
    // clip composite belongs to the base, so the folder gets one and P does not.
    p->SetClipping(true);
    c1->SetClipping(false);
    c2->SetClipping(false);
    UpdateClipCompositeTree(root, 100, 100, 1);
    EXPECT_FALSE(p->GetClipCompositeOffscreen());
    EXPECT_TRUE(folder->GetClipCompositeOffscreen());  // p clips onto the folder now
}

// Two clipping layers in a row share one base, so a single composite on P serves both, and layer 1
// gets none although layer 2 lies directly above it.
TEST_F(LayerTreeTest, OnlyTheBaseBelowClippingLayersGetsAClipComposite) {
    Project project;
    auto canvas = NewCanvas(project, 100, 100);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto p = AddRaster(canvas, root, "P");
    auto c1 = AddRaster(canvas, root, "1");
    auto c2 = AddRaster(canvas, root, "2");
    c1->SetClipping(true);
    c2->SetClipping(true);
    canvas->GetLayerManager()->UpdateClipComposites(100, 100, 1);
    EXPECT_TRUE(p->GetClipCompositeOffscreen());
    EXPECT_FALSE(c1->GetClipCompositeOffscreen());
    EXPECT_FALSE(c2->GetClipCompositeOffscreen());
    c1->SetClipping(false);
    c2->SetClipping(false);
    // The update also removes a composite that has lost its purpose. It has to run again after the
    // clipping flags change, since this is the call that brings the composites in line with them.
    canvas->GetLayerManager()->UpdateClipComposites(100, 100, 1);
    EXPECT_FALSE(p->GetClipCompositeOffscreen());
}

TEST_F(LayerTreeTest, PlacementImagesAndCosts) {
    Project project;
    auto canvas = NewCanvas(project, 100, 100);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto layer = ZTLayer::Create(canvas);
    // A layer without a render image gives an empty rectangle, so callers can ask before an image
    // is set.
    EXPECT_EQ(layer->GetRenderOffscreenRect(), (SRect{0, 0, 0, 0}));
    layer->SetOffset(10, 20);
    layer->SetMaskOffset(5, 5);
    layer->SetMaskOffscreenOffset(-3, 0);
    layer->SetRenderOffscreenOffset(2, 2);
    // The mask image's origin is the sum of three offsets: 10 + 5 - 3 = 12 across and 20 + 5 + 0 =
    // 25 down. The render image starts at (10 + 2, 20 + 2) = (12, 22), so the mask lies at (0, 3)
    // when seen from it.
    EXPECT_EQ(layer->GetMaskOffscreenOrigin(), (SPoint{12, 25}));
    EXPECT_EQ(layer->GetMaskOffsetInRenderOffscreen(), (SPoint{0, 3}));
    // The root ignores an offset and stays at the canvas origin.
    root->SetOffset(5, 5);
    EXPECT_EQ(root->GetOffset(), (SPoint{0, 0}));

    auto mask = ZTVOffscreen::CreateElement(layer);
    mask->InitKind(16, 16, 1, 1);
    // Setting a mask image does three more things: it turns on visibility bit 2, sets the own-mask
    // type flag and makes a thumbnail. Passing null with false undoes all three, so these states
    // must not be changed apart from each other.
    layer->SetMaskOffscreen(mask, true);
    EXPECT_TRUE(layer->GetVisibilityBits() & 2);
    EXPECT_TRUE(layer->TestTypeFlags(LayerBits::kTypeMaskOwn));
    EXPECT_TRUE(layer->GetMaskThumbnail());
    layer->SetMaskOffscreen(nullptr, false);
    EXPECT_FALSE(layer->GetVisibilityBits() & 2);
    EXPECT_FALSE(layer->TestTypeFlags(LayerBits::kTypeMaskOwn));
    EXPECT_FALSE(layer->GetMaskThumbnail());

    auto image = ZTVOffscreen::CreateElement(layer);
    image->InitKind(40, 30, 1, 33);
    layer->SetRenderOffscreen(image, true);
    auto first = layer->GetRenderMipmap();
    // Passing the same image again still replaces the mipmap, so a mipmap fetched before this call
    // is no longer the layer's current one.
    layer->SetRenderOffscreen(image, true);
    EXPECT_NE(layer->GetRenderMipmap(), first);  // always a fresh mipmap
    EXPECT_EQ(layer->GetRenderOffscreenRect(), (SRect{12, 22, 52, 52}));
    EXPECT_EQ(layer->GetEffectiveColorType(), (SLayerColorType{0, 1, 1}));

    // Render costs: small rectangles are not worth a sample; wide ones do not wrap.
    layer->RecordRenderCost(GetTickMilliseconds(), SRect{0, 0, 32, 32});
    // The limit is on the sides and not on the area: 32 x 32 has 1024 pixels and leaves no sample,
    // while 33 x 1 has 33 pixels and does.
    EXPECT_TRUE(layer->GetRenderCosts().empty());
    layer->RecordRenderCost(GetTickMilliseconds() - 1000, SRect{0, 0, 33, 1});
    // A sample is the elapsed milliseconds scaled to 65536 pixels, here 1000 * 65536 / 33, or
    // about 1985939. The size must be asserted before the element is read, because indexing an
    // empty list is undefined.
    ASSERT_EQ(layer->GetRenderCosts().size(), 1u);
    // The clock may tick between the call and the sample: a millisecond either way.
    EXPECT_NEAR(double(layer->GetRenderCosts()[0]), 1000.0 * 65536 / 33, 2 * 65536 / 33.0);
    // 65536 x 65537 pixels wrap to 65536 in 32 bits, which would give about 1000.
    layer->RecordRenderCost(GetTickMilliseconds() - 1000, SRect{0, 0, 65536, 65537});
    EXPECT_EQ(layer->GetRenderCosts().back(), 0u);
    for (int32_t i = 0; i < 150; ++i) layer->RecordRenderCost(GetTickMilliseconds() - i, SRect{0, 0, 64, 64});
    // The list keeps the newest 100 samples and drops the oldest from the front. A 64 x 64
    // rectangle has 4096 pixels, which makes the factor 65536 / 4096 = 16. Of the values 0 to 149
    // the last hundred remain, so the front is 50 * 16 = 800 and the back is 149 * 16 = 2384.
    ASSERT_EQ(layer->GetRenderCosts().size(), 100u);
    EXPECT_NEAR(double(layer->GetRenderCosts().back()), 149.0 * 16, 2 * 16.0);
    EXPECT_NEAR(double(layer->GetRenderCosts().front()), 50.0 * 16, 2 * 16.0);

    // Fitting to the canvas keeps pixels in place and moves the offset by the shift.
    ZTVOffscreen::FillRect(image.get(), SRect{0, 0, 1, 1}, SVColorValue{1, 2, 3}, nullptr);
    const uint32_t opaque = 0xFFFFFFFF;
    ZTVOffscreen::FillRect(image.get(), SRect{0, 0, 1, 1}, SVColorValue{1, 2, 3}, &opaque);
    bool changed = false;
    // The image covered (12, 22) to (52, 52) on the canvas and grows to the full 100 x 100. Its
    // left edge moves out by 12 and its top by 22, and the combined offset has to end at (0, 0).
    // The return value tells success; changed tells whether an image was replaced or moved.
    ASSERT_TRUE(layer->ResizeOffscreensToCanvas(100, 100, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(layer->GetRenderOffscreenRect(), (SRect{0, 0, 100, 100}));
}

// Seen from a layer far out, the canvas lies past the 32-bit range: no image can reach it, so the images keep
// their size and place instead of being fitted toward a wrapped or far-off rectangle.
TEST_F(LayerTreeTest, ImagesOfAFarLayerAreNotFittedToTheCanvas) {
    // Seen from a layer at x = INT32_MIN + 10, the canvas starts at 2147483638, which still fits,
    // but its right edge is 2147483738 and lies past INT32_MAX.
    constexpr int32_t kMin = INT32_MIN;
    struct Case {
        const char* name;
        bool mask;
        // In the last row neither offset is far enough alone. Together they give INT32_MIN + 60,
        // which puts the canvas bottom at 2147483688, 41 past the range, so the sum has to be
        // tested and not the single offsets.
        SPoint offset, maskOffset;
    } const cases[] = {
        {"render image left of the range", false, {kMin + 10, 0}, {0, 0}},
        {"render image above the range", false, {0, kMin + 50}, {0, 0}},
        {"mask image left of the range", true, {0, 0}, {kMin + 20, 0}},
        {"mask image above through both offsets", true, {0, kMin / 2}, {0, kMin / 2 + 60}},
    };
    Project project;
    auto canvas = NewCanvas(project, 100, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = ZTLayer::Create(canvas);
        layer->SetOffset(c.offset.x, c.offset.y);
        layer->SetMaskOffset(c.maskOffset.x, c.maskOffset.y);
        auto image = ZTVOffscreen::CreateElement(layer);
        image->InitKind(40, 30, 1, c.mask ? 1 : 33);
        const uint32_t opaque = 0xFFFFFFFF;
        ZTVOffscreen::FillRect(image.get(), SRect{3, 4, 5, 6}, SVColorValue{1, 2, 3}, &opaque);
        if (c.mask) layer->SetMaskOffscreen(image, true);
        else layer->SetRenderOffscreen(image, true);
        const SRect before = c.mask ? layer->GetMaskOffscreenRect() : layer->GetRenderOffscreenRect();
        bool changed = false;
        // Leaving the image alone counts as success: the call returns true and changed stays
        // false. The bounds and the rectangle are both compared, since the first shows that the
        // size was kept and the second that the place was.
        ASSERT_TRUE(layer->ResizeOffscreensToCanvas(100, 100, changed));
        EXPECT_FALSE(changed);
        EXPECT_EQ(image->GetBounds(), (SRect{0, 0, 40, 30}));
        EXPECT_EQ(c.mask ? layer->GetMaskOffscreenRect() : layer->GetRenderOffscreenRect(), before);
    }
}

// A change to the image of a layer far out reaches its folder as a canvas rectangle that ends at the 32-bit
// range's edge instead of wrapping, whichever way it is reported.
TEST_F(LayerTreeTest, AFarLayersChangeReachesItsFolderHeldAtTheRangesEdge) {
    constexpr int32_t kMax = INT32_MAX;
    Project project;
    auto canvas = NewCanvas(project, 512, 512);
    auto folder = AddFolder(canvas, canvas->GetLayerManager()->GetRoot(), "F");
    // Static storage lets the hook use the list without a capture. It also means the contents
    // outlive one run of the test, so the list has to be cleared before it is read.
    static std::vector<SRect> seen;
    LayerSetUpdateRectHook hook = [](std::shared_ptr<ZTLayer>, SRect r) {
        seen.push_back(r);
        return r;
    };
    // The hook sits on the folder, not on the changed layer, so it receives the rectangle after
    // the layer's offset has been added. It returns it unchanged and merely records it.
    folder->SetParameter(LayerParam::kEffectSetUpdateRect, hook);
    using Report = void (*)(const std::shared_ptr<ZTLayer>&);
    struct Case {
        const char* name;
        Report report;
        SPoint offset;
        // The near row shows plain addition: -5 + 40 = 35 and 6 + 30 = 36. In the far rows the
        // right or bottom edge stops at INT32_MAX. The two refresh rows report 256 pixels on the
        // side that is not held, 3 + 256 = 259 and 4 + 256 = 260, not the 40 x 30 passed to
        // AddRaster.
        SRect want;
    } const cases[] = {
        {"a change, near", [](const std::shared_ptr<ZTLayer>& l) {
             l->ReportOffscreenChangeAll(SRect{0, 0, 40, 30}, l->GetRenderOffscreen(), nullptr);
         }, {-5, 6}, {-5, 6, 35, 36}},
        {"a change, right", [](const std::shared_ptr<ZTLayer>& l) {
             l->ReportOffscreenChangeAll(SRect{0, 0, 40, 30}, l->GetRenderOffscreen(), nullptr);
         }, {kMax - 10, 0}, {kMax - 10, 0, kMax, 30}},
        {"a change, below", [](const std::shared_ptr<ZTLayer>& l) {
             l->ReportOffscreenChangeAll(SRect{0, 0, 40, 30}, l->GetRenderOffscreen(), nullptr);
         }, {0, kMax - 20}, {0, kMax - 20, 40, kMax}},
        {"a gradation fill refresh", [](const std::shared_ptr<ZTLayer>& l) { RefreshGradationFillLayer(l); },
         {kMax - 10, 3}, {kMax - 10, 3, kMax, 259}},
        {"a resizable image refresh", [](const std::shared_ptr<ZTLayer>& l) { RefreshResizableRenderImage(l); },
         {4, kMax - 100}, {4, kMax - 100, 260, kMax}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = AddRaster(canvas, folder, "L", 40, 30);
        layer->SetOffset(c.offset.x, c.offset.y);
        // Adding and moving the layer may already have reported something, so the list is emptied
        // just before the report under test.
        seen.clear();
        c.report(layer);
        // Reading the last element of an empty vector is undefined, so the test has to stop here
        // if no report came.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), c.want);
    }
    // The rectangle a layer marks in its own image comes back on the canvas held the same way.
    auto layer = AddRaster(canvas, folder, "W", 40, 30);
    layer->SetOffset(kMax - 10, 0);
    EXPECT_EQ(layer->WidenChangedRect(SRect{0, 0, 40, 30}, layer->GetRenderOffscreen()), (SRect{kMax - 10, 0, kMax, 30}));
}

TEST_F(LayerTreeTest, ChangesTravelUpTheTree) {
    Project project;
    auto canvas = NewCanvas(project, 512, 512);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto folder = AddFolder(canvas, root, "F");
    auto bottom = AddRaster(canvas, folder, "B", 300, 300);
    auto filter = AddRaster(canvas, folder, "X", 300, 300);
    filter->SetTypeFlags(LayerBits::kTypeFilter, true);
    filter->SetOffset(7, 0);

    // Three reduced levels, all up to date; then one change.
    auto mipmap = bottom->GetRenderMipmap();
    // The call leaves level 0 and three reduced levels. Marking all four clean means that the
    // rectangles read below come from the single invalidation.
    mipmap->BuildLevels(1000, 1000, true);
    ASSERT_EQ(mipmap->GetLevelCount(), 4);
    for (int32_t n = 0; n < 4; ++n) mipmap->GetLevel(n)->MarkRectClean(0, 0, 1000, 1000);
    mipmap->InvalidateRect(SRect{3, 3, 9, 9}, false);
    // Level 0 stays clean because the call marks the reduced levels alone. Each halving rounds the
    // left and top down and the right and bottom up, so that no touched pixel is lost: 3 to 9
    // becomes 1 to 5, then 0 to 3, then 0 to 2.
    EXPECT_EQ(mipmap->GetLevel(0)->BlockUpdateRect(0), (SRect{0, 0, 0, 0}));
    EXPECT_EQ(mipmap->GetLevel(1)->BlockUpdateRect(0), (SRect{1, 1, 5, 5}));
    EXPECT_EQ(mipmap->GetLevel(2)->BlockUpdateRect(0), (SRect{0, 0, 3, 3}));
    EXPECT_EQ(mipmap->GetLevel(3)->BlockUpdateRect(0), (SRect{0, 0, 2, 2}));

    // A hook widens what the folder learns; the filter layer above is marked too.
    static std::vector<SRect> seen;
    seen.clear();
    LayerSetUpdateRectHook hook = [](std::shared_ptr<ZTLayer>, SRect r) {
        seen.push_back(r);
        return SRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
    };
    bottom->SetParameter(LayerParam::kEffectSetUpdateRect, hook);
    bottom->SetOffset(10, 10);
    auto filterMipmap = filter->GetRenderMipmap();
    // The filter layer's level must be clean before the report, otherwise the block's update
    // rectangle would include older marks.
    filterMipmap->GetLevel(0)->MarkRectClean(0, 0, 300, 300);
    // The hook on the reporting layer gets the rectangle in that layer's own image, before the
    // offset is added. It widens (5, 5, 10, 10) by 2 to (3, 3, 12, 12), which is also what the
    // call returns. The offset of 10 then gives (13, 13, 22, 22) on the canvas, and the filter
    // subtracts its 7 across.
    const SRect back = bottom->ReportOffscreenChangeAll(SRect{5, 5, 10, 10}, bottom->GetRenderOffscreen(), nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (SRect{5, 5, 10, 10}));
    EXPECT_EQ(back, (SRect{3, 3, 12, 12}));
    // The filter layer marks the canvas rectangle (13, 13, 22, 22) in its own image at offset 7.
    EXPECT_EQ(filterMipmap->GetLevel(0)->BlockUpdateRect(0), (SRect{6, 13, 15, 22}));
    EXPECT_EQ(folder->GetRenderMipmap(), nullptr);  // a folder without a size has no composite

    // A change on the top layer marks no sibling; a hidden layer reaches no folder.
    filterMipmap->GetLevel(0)->MarkRectClean(0, 0, 300, 300);
    filter->ReportOffscreenChangeAll(SRect{0, 0, 4, 4}, filter->GetRenderOffscreen(), nullptr);
    auto rootLevel = root->GetRenderMipmap()->GetLevel(0);
    // The filter's own report came just before, so the root is marked clean after it. From here on
    // a mark in the root can only come from the bottom layer.
    rootLevel->MarkRectClean(0, 0, 512, 512);
    bottom->SetVisible(false);
    bottom->ReportOffscreenChangeAll(SRect{0, 0, 4, 4}, bottom->GetRenderOffscreen(), nullptr);
    // Neither hiding the layer nor its report while hidden may dirty the root's composite.
    EXPECT_TRUE(rootLevel->IsRectClean(0, 0, 512, 512));
    bottom->SetVisible(true);
    bottom->ReportOffscreenChangeAll(SRect{0, 0, 4, 4}, bottom->GetRenderOffscreen(), nullptr);
    EXPECT_FALSE(rootLevel->IsRectClean(0, 0, 512, 512));
}

TEST_F(LayerTreeTest, DrawableAreaNarrowsThroughFolderMasks) {
    Project project;
    auto canvas = NewCanvas(project, 512, 512);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto folder = AddFolder(canvas, root, "F");
    auto layer = AddRaster(canvas, folder, "L", 512, 512);
    // Gives the owner a 512 x 512 mask that is filled in the covered rectangle alone. Both mask
    // owners sit at offset 0, so the numbers read the same in the mask and on the canvas.
    auto maskOf = [&](const std::shared_ptr<ZTLayer>& owner, const SRect& covered) {
        auto mask = ZTVOffscreen::CreateElement(owner);
        mask->InitKind(512, 512, 1, 1);
        const uint32_t full = 0xFFFFFFFF;
        ZTVOffscreen::FillRect(mask.get(), covered, SVColorValue{}, &full);
        owner->SetMaskOffscreen(mask, true);
    };
    maskOf(layer, SRect{0, 0, 100, 100});
    // The rectangle is passed as a variable that the clipping calls can narrow, so the test sets
    // it again before it asks a new question.
    SRect r{200, 200, 210, 210};
    EXPECT_FALSE(layer->ClipRectToDrawableArea(r, 1.0));
    layer->SetMaskingFlags(1, true);  // the mask does not narrow
    r = SRect{200, 200, 210, 210};
    EXPECT_TRUE(layer->ClipRectToDrawableArea(r, 1.0));
    layer->SetMaskingFlags(1, false);
    // The layer's mask covers 0 to 100 and the folder's covers 300 to 400, so no point lies in
    // both. The rectangle 50 to 60 passes the layer's own mask, which is all ClipRectToMask looks
    // at, and fails once the folder is included.
    maskOf(folder, SRect{300, 300, 400, 400});
    r = SRect{50, 50, 60, 60};
    EXPECT_TRUE(layer->ClipRectToMask(r, 1.0));
    EXPECT_FALSE(layer->ClipRectToDrawableArea(r, 1.0));  // the folder's mask does not cover it
    r = SRect{50, 50, 60, 60};
    // The flag is set on the layer, yet it also lifts the folder's mask, which was the one that
    // refused the same rectangle above.
    layer->SetAttributeFlags(LayerBits::kAttrMasksOpen, true);
    EXPECT_TRUE(layer->ClipRectToDrawableArea(r, 1.0));
}

TEST_F(LayerTreeTest, CompositesFollowTheCanvasAndOwnImagesDoNot) {
    Project project;
    auto canvas = NewCanvas(project, 100, 100);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto own = AddRaster(canvas, root, "L", 100, 100);
    bool changed = false;
    ASSERT_TRUE(root->ExpandOffscreensToCanvas(100, 100, changed));
    EXPECT_FALSE(changed);
    ASSERT_TRUE(root->ExpandOffscreensToCanvas(300, 300, changed));
    EXPECT_TRUE(changed);
    SRect both = root->GetRenderOffscreenRect();
    // If joining the canvas rectangle leaves the composite's rectangle as it was, the composite
    // already contains it. This way the test does not depend on how far the blocks reach past 300.
    both.Union(SRect{0, 0, 300, 300});
    EXPECT_EQ(both, root->GetRenderOffscreenRect());  // whole blocks that cover the canvas
    // The flag is still true from the root's expansion. A call that has nothing to do does not
    // have to write it, so it must be reset or the next check would read the old value.
    changed = false;
    // A raster layer's own image keeps its size when the canvas grows, and that is still a
    // success, not a failure.
    ASSERT_TRUE(own->ExpandOffscreensToCanvas(300, 300, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(own->GetRenderOffscreenRect(), (SRect{0, 0, 100, 100}));
    // Bit words through their named accessors.
    own->SetFolderBit4(true);
    EXPECT_EQ(own->GetFolderBits(), 0u);  // folders only
    root->SetFolderBit4(true);
    // The value 0x11 is 0x10 + 0x01, so bit 0 is set in the root's word next to bit 4.
    EXPECT_EQ(root->GetFolderBits(), 0x11u);
    EXPECT_TRUE(own->ResolveSelectFlag());
    // Neither of these two select bits changes the answer by itself; it turns to false only after
    // masking bit 6 is set.
    own->SetSelectFlags(0x4, true);
    own->SetSelectBit9(true);
    EXPECT_TRUE(own->ResolveSelectFlag());
    own->SetMaskingBit6(true);
    EXPECT_FALSE(own->ResolveSelectFlag());  // bit 8 decides now
    EXPECT_EQ(PixelFlagsFromColorType(1, 1, 0), 1);
    // With the first two arguments equal, a third argument of 1 adds 16 to the result: 1 + 16 =
    // 17.
    EXPECT_EQ(PixelFlagsFromColorType(1, 1, 1), 17);
    EXPECT_EQ(PixelFlagsFromColorType(0, 0, 0), 33);
}
