// Every layer kind through the canvas renderer, the test kit's whole table of views for each: on an opaque base,
// in each mode, at each opacity and placement, the two-byte canvas's view within 2 of the one-byte canvas's at
// every zoom of the view, and the views at 50 and 25 % within a reduction's rounding of the 100 % view reduced.
// The pixels vary in cells of four, so that each reduction of them is exact but for rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "framework/document/material/LayerTreeTransfer.h"
#include "framework/document/render/ZTLayerRenderForRefer.h"
#include "testkit/LayerKindBuilders.h"

using namespace layerkindtest;

namespace {

// What a kind at an opacity above 0 changes the view by at least somewhere.
constexpr int32_t kShownAtLeast = 20;

class LayerKindViewsTest : public LayerKindFixture {
protected:
    // The tree's layers above its base, placed from a layer material into another canvas over the same base,
    // draw there as on their own canvas at every zoom of the view. The source is drawn first, as a material's
    // layers hold their drawn pixels.
    void ExpectPlacedAsOnItsOwnCanvas(const std::shared_ptr<ZTCanvas>& tree, int32_t width, int32_t height) {
        const int32_t bytes = tree->GetChannelBytes();
        testkit::Plane views[std::size(testkit::kViewZooms)];
        for (size_t z = 0; z < std::size(testkit::kViewZooms); ++z) views[z] = DrawAtZoom(tree, testkit::kViewZooms[z]);
        auto placedTree = NewCanvas(*project, width, height, bytes);
        auto top = placedTree->GetLayerManager()->GetRoot();
        Painted(placedTree, top, 7, true, width, height, SPoint{0, 0});
        SLayerPlacement placement;
        placement.target = placedTree;
        placement.rect = SRect{0, 0, width, height};
        placement.recursive = true;
        const auto from = tree->GetLayerManager()->GetRoot();
        for (int32_t i = 1; i < from->GetChildCount(); ++i) {
            auto placed = PlaceMaterialLayer(placement, from->GetChildAt(i), false);
            ASSERT_TRUE(placed && top->AppendChild(placed)) << "layer " << i << ", " << bytes << " bytes";
        }
        top->UpdateMipmapsToQuarter(SRect{0, 0, width, height}, false);
        top->GetRenderMipmap()->InvalidateLevels(false);
        for (size_t z = 0; z < std::size(testkit::kViewZooms); ++z) {
            const int32_t zoom = testkit::kViewZooms[z];
            EXPECT_LE(Worst(DrawAtZoom(placedTree, zoom), views[z]), testkit::kDepthViewTolerance)
                << "placed against its own canvas at " << zoom << " %, " << bytes << " bytes";
        }
    }

    // The kind's whole table.
    void RunTable(LayerKind kind) {
        // The base's own view at each canvas size of the rows, drawn once.
        std::map<std::pair<int32_t, int32_t>, testkit::Plane> bareViews;
        for (const testkit::LayerViewRow& row : testkit::LayerViewRows(kind)) {
            SCOPED_TRACE(RowName(row));
            testkit::Plane views[2][std::size(testkit::kViewZooms)];
            for (size_t d = 0; d < std::size(testkit::kViewDepths); ++d) {
                const auto tree = Tree(row, testkit::kViewDepths[d]);
                for (size_t z = 0; z < std::size(testkit::kViewZooms); ++z)
                    views[d][z] = DrawAtZoom(tree, testkit::kViewZooms[z]);
            }
            // The kind shows: at an opacity above 0 the view is not that of the base alone.
            testkit::Plane& bareView = bareViews[{row.width, row.height}];
            if (bareView.bytes.empty()) {
                auto bare = NewCanvas(*project, row.width, row.height, 1);
                Painted(bare, bare->GetLayerManager()->GetRoot(), 7, true, row.width, row.height, SPoint{0, 0});
                bareView = DrawAtZoom(bare, 100);
            }
            const int32_t shown = Worst(views[0][0], bareView);
            if (row.opacity > 0) {
                // In another mode a kind may leave this base as it is (an additive black).
                if (row.mode == 0) {
                    EXPECT_GT(shown, kShownAtLeast) << "the kind changes the view";
                }
            }
            else if (kind != LayerKind::kClipped) {
                EXPECT_EQ(shown, 0) << "at opacity 0 the view is the base's";
            }
            for (size_t z = 0; z < std::size(testkit::kViewZooms); ++z) {
                const int32_t zoom = testkit::kViewZooms[z];
                if (testkit::DepthsCompared(kind, row.mode, row.opacity, zoom)) {
                    EXPECT_LE(Worst(views[0][z], views[1][z]), testkit::kDepthViewTolerance)
                        << "two bytes against one at " << zoom << " %";
                }
                else if (testkit::ChoosesOnAReducedEdge(kind, row.mode) && zoom != 100) {
                    EXPECT_LE(PixelsApart(views[0][z], views[1][z], testkit::kDepthViewTolerance),
                              testkit::kReducedEdgeTiesAtMost)
                        << "two bytes against one at " << zoom << " %, beyond the ties of the choice";
                }
                if (zoom == 100 || !testkit::IsWholeReduction(zoom) || !testkit::ReducesLikeItsView(row.mode)) continue;
                for (size_t d = 0; d < std::size(testkit::kViewDepths); ++d)
                    EXPECT_LE(Worst(views[d][z], Reduced(views[d][0], 100 / zoom)), testkit::ZoomViewTolerance(zoom))
                        << zoom << " % against 100 % reduced, " << testkit::kViewDepths[d] << " bytes";
            }
        }
    }
};

TEST_F(LayerKindViewsTest, Raster) { RunTable(LayerKind::kRaster); }

// A vector layer whose picture is held at two bytes a channel (as a file written on a two-byte canvas before
// pictures were kept at one byte may hold it) draws its strokes as one made now, at every zoom.
TEST_F(LayerKindViewsTest, AVectorLayerHeldAtTwoBytesDrawsAsOneMadeNow) {
    const int32_t twoBytes = 2;
    for (const testkit::ViewPlacement& placement : testkit::kViewPlacements) {
        SCOPED_TRACE(placement.name);
        const SPoint at{placement.x, placement.y};
        auto made = NewCanvas(*project, kW, kH, twoBytes);
        BuildKind(made, LayerKind::kVector, at);
        auto held = NewCanvas(*project, kW, kH, twoBytes);
        auto layer = BuildKind(held, LayerKind::kVector, at);
        ASSERT_TRUE(layer);
        auto deep = ZTVOffscreen::CreateElement(layer);
        deep->InitKind(kW, kH, twoBytes, layer->GetRenderOffscreen()->GetChannelOrder());
        layer->SetRenderOffscreen(deep, true);
        layer->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, false);
        MarkDrawnStale(layer);
        for (const auto& tree : {made, held}) {
            auto top = tree->GetLayerManager()->GetRoot();
            top->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, false);
            top->GetRenderMipmap()->InvalidateLevels(false);
        }
        for (const int32_t zoom : testkit::kViewZooms)
            EXPECT_LE(Worst(DrawAtZoom(made, zoom), DrawAtZoom(held, zoom)), testkit::kDepthViewTolerance) << zoom << " %";
    }
}
// An image material layer with strokes drawn over its picture (a vector overlay, as a file may hold one) shows
// a picture of two bytes a channel with its strokes as one of one byte.
TEST_F(LayerKindViewsTest, AnImageMaterialsStrokesDrawOverAPictureOfEitherDepth) {
    constexpr int32_t kOverlayKind = 2;
    testkit::Plane views[std::size(testkit::kViewDepths)][std::size(testkit::kViewZooms)];
    for (size_t d = 0; d < std::size(testkit::kViewDepths); ++d) {
        const int32_t bytes = testkit::kViewDepths[d];
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        auto tree = NewCanvas(*project, kW, kH, bytes);
        Painted(tree, tree->GetLayerManager()->GetRoot(), 7, true, kW, kH, SPoint{0, 0});
        auto picture = rendertest::MakeImage(120, 80, bytes, 33);
        rendertest::Paint(*picture, [](int32_t x, int32_t y, int32_t c) { return CellValue(5, x, y, c, false); });
        auto layer = CreateResizableImageLayer(tree, kW, kH, picture, SRect{8, 8, 128, 88}, 0, kW, kH);
        ASSERT_TRUE(layer && tree->GetLayerManager()->GetRoot()->AppendChild(layer));
        EnsureCanvasBrushStyleManager(tree);
        const auto styles = GetCanvasBrushStyleManager(tree);
        SetLayerVectorManager(layer, std::make_shared<ZTVectorManager>(layer, styles, kOverlayKind));
        auto style = ZTBrushStyle::Create(layer);
        style->antiAlias = 2;
        style->autoIntervalType = 0;
        style->intervalBase = brushdrawtest::kHardInterval;
        brushdrawtest::MakeStroke(*GetLayerVectorManager(layer), style, 10.0, {{10, 10}, {100, 70}},
                                  ZTRGBColor(uint8_t(30), uint8_t(160), uint8_t(90)));
        MarkDrawnStale(layer);
        auto top = tree->GetLayerManager()->GetRoot();
        top->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, false);
        top->GetRenderMipmap()->InvalidateLevels(false);
        for (size_t z = 0; z < std::size(testkit::kViewZooms); ++z) views[d][z] = DrawAtZoom(tree, testkit::kViewZooms[z]);
        // The stroke's middle, where the picture lies at (8, 8).
        const uint8_t* middle = views[d][0].At(8 + 40, 8 + 55);
        const int32_t stroke[] = {30, 160, 90};
        for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(middle[c], stroke[c], testkit::kDepthViewTolerance) << "the stroke's colour";
    }
    for (size_t z = 0; z < std::size(testkit::kViewZooms); ++z)
        EXPECT_LE(Worst(views[0][z], views[1][z]), testkit::kDepthViewTolerance) << testkit::kViewZooms[z] << " %";
}

TEST_F(LayerKindViewsTest, Fill) { RunTable(LayerKind::kFill); }
TEST_F(LayerKindViewsTest, Gradation) { RunTable(LayerKind::kGradation); }
TEST_F(LayerKindViewsTest, Text) { RunTable(LayerKind::kText); }
TEST_F(LayerKindViewsTest, Vector) { RunTable(LayerKind::kVector); }
TEST_F(LayerKindViewsTest, ImageMaterial) { RunTable(LayerKind::kImageMaterial); }
TEST_F(LayerKindViewsTest, PassThroughFolder) { RunTable(LayerKind::kPassThroughFolder); }
TEST_F(LayerKindViewsTest, FolderWithItsOwnMode) { RunTable(LayerKind::kFolderWithMode); }
TEST_F(LayerKindViewsTest, Adjustment) { RunTable(LayerKind::kAdjustment); }
TEST_F(LayerKindViewsTest, Masked) { RunTable(LayerKind::kMasked); }
TEST_F(LayerKindViewsTest, Clipped) { RunTable(LayerKind::kClipped); }
TEST_F(LayerKindViewsTest, TextWithAnEdge) { RunTable(LayerKind::kTextWithEdge); }
// The edge shows in its own colour on canvases of both depths, not only where the depths agree.
TEST_F(LayerKindViewsTest, ATextEdgeShowsItsColourAtBothDepths) {
    constexpr int32_t kEdgeShownAtLeast = 400, kNear = 8;
    const int32_t edge[] = {240, 220, 20};
    for (const int32_t bytes : testkit::kViewDepths) {
        const testkit::LayerViewRow row{LayerKind::kTextWithEdge, 256, testkit::kViewPlacements[0], 0};
        testkit::Plane view = DrawAtZoom(Tree(row, bytes), 100);
        int32_t shown = 0;
        for (int32_t y = 0; y < view.height; ++y)
            for (int32_t x = 0; x < view.width; ++x) {
                const uint8_t* p = view.At(y, x);
                bool near = true;
                for (int32_t c = 0; c < 3; ++c) near = near && std::abs(int32_t(p[c]) - edge[c]) <= kNear;
                shown += near;
            }
        EXPECT_GT(shown, kEdgeShownAtLeast) << "pixels of the edge's colour, " << bytes << " bytes";
    }
}

TEST_F(LayerKindViewsTest, TurnedText) { RunTable(LayerKind::kTurnedText); }
TEST_F(LayerKindViewsTest, ShrunkText) { RunTable(LayerKind::kShrunkText); }
TEST_F(LayerKindViewsTest, MirroredText) { RunTable(LayerKind::kMirroredText); }
TEST_F(LayerKindViewsTest, APictureWithoutReducedLevels) { RunTable(LayerKind::kBaseLevelOnly); }
TEST_F(LayerKindViewsTest, AMaskedPictureWithoutReducedLevels) { RunTable(LayerKind::kBaseLevelOnlyMasked); }

// The export draws every row of the table as the view does, at two bytes a channel as at one.
TEST_F(LayerKindViewsTest, EveryRowExportsAtTwoBytesAsAtOne) {
    for (LayerKind kind : testkit::LayerKinds())
        for (const testkit::LayerViewRow& row : testkit::LayerViewRows(kind)) {
            SCOPED_TRACE(RowName(row));
            testkit::Plane exported[std::size(testkit::kViewDepths)];
            for (size_t d = 0; d < std::size(testkit::kViewDepths); ++d) {
                const auto tree = Tree(row, testkit::kViewDepths[d]);
                const auto image = Exported(tree);
                ASSERT_TRUE(image) << testkit::kViewDepths[d] << " bytes";
                exported[d] = rendertest::PlaneOf(*image, image->GetBounds());
                if (d == 0) {
                    EXPECT_LE(Worst(exported[d], DrawAtZoom(tree, 100)), testkit::kDepthViewTolerance)
                        << "the export against the view";
                }
            }
            if (testkit::DepthsCompared(kind, row.mode, row.opacity, 100)) {
                EXPECT_LE(Worst(exported[0], exported[1]), testkit::kDepthViewTolerance) << "two bytes against one";
            }
        }
}

// The canvas's reduced levels, which the saved preview picture takes, draw every row of the table as the view
// reduced does, at two bytes a channel as at one.
TEST_F(LayerKindViewsTest, EveryRowsReducedLevelsAreItsViewReduced) {
    for (LayerKind kind : testkit::LayerKinds())
        for (const testkit::LayerViewRow& row : testkit::LayerViewRows(kind)) {
            SCOPED_TRACE(RowName(row));
            std::shared_ptr<ZTCanvas> trees[std::size(testkit::kViewDepths)];
            for (size_t d = 0; d < std::size(testkit::kViewDepths); ++d) {
                trees[d] = Tree(row, testkit::kViewDepths[d]);
                trees[d]->RenderMipmap(false);
            }
            const testkit::Plane full = DrawAtZoom(trees[0], 100);
            const auto levels = [&](size_t d) { return trees[d]->GetLayerManager()->GetRoot()->GetRenderMipmap(); };
            // The canvas is reduced down to 25 %.
            ASSERT_GE(levels(0)->GetLevelCount(), 3);
            for (int32_t n = 1; n < levels(0)->GetLevelCount(); ++n) {
                const int32_t zoom = 100 >> n;
                testkit::Plane level[std::size(testkit::kViewDepths)];
                for (size_t d = 0; d < std::size(testkit::kViewDepths); ++d) {
                    auto image = levels(d)->GetLevel(n);
                    ASSERT_TRUE(image) << "level " << n << ", " << testkit::kViewDepths[d] << " bytes";
                    level[d] = rendertest::PlaneOf(*image, image->GetBounds());
                }
                if (testkit::DepthsCompared(kind, row.mode, row.opacity, zoom)) {
                    EXPECT_LE(Worst(level[0], level[1]), testkit::kDepthViewTolerance)
                        << "two bytes against one at level " << n;
                }
                else if (testkit::ChoosesOnAReducedEdge(kind, row.mode)) {
                    EXPECT_LE(PixelsApart(level[0], level[1], testkit::kDepthViewTolerance),
                              testkit::kReducedEdgeTiesAtMost)
                        << "two bytes against one at level " << n << ", beyond the ties of the choice";
                }
                if (testkit::ReducesLikeItsView(row.mode)) {
                    EXPECT_LE(Worst(level[0], Reduced(full, 1 << n)), testkit::ZoomViewTolerance(zoom))
                        << "level " << n << " against 100 % reduced";
                }
            }
        }
}

// The reference the fill and selection tools take of the layers draws every row as the view does, at two
// bytes a channel as at one.
TEST_F(LayerKindViewsTest, EveryRowsReferenceIsTheSameAtTwoBytesAsAtOne) {
    for (LayerKind kind : testkit::LayerKinds())
        for (const testkit::LayerViewRow& row : testkit::LayerViewRows(kind)) {
            SCOPED_TRACE(RowName(row));
            testkit::Plane drawn[std::size(testkit::kViewDepths)];
            for (size_t d = 0; d < std::size(testkit::kViewDepths); ++d) {
                const auto tree = Tree(row, testkit::kViewDepths[d]);
                std::vector<std::shared_ptr<ZTLayer>> layers;
                const auto root = tree->GetLayerManager()->GetRoot();
                for (int32_t i = 0; i < root->GetChildCount(); ++i) layers.push_back(root->GetChildAt(i));
                ZTLayerRenderForRefer render;
                render.Prepare(layers, 0);
                auto reference = ZTVOffscreen::Create();
                reference->InitKind(row.width, row.height, testkit::kViewDepths[d], 33);
                render.RenderBlock(*reference, reference->GetBounds());
                drawn[d] = rendertest::PlaneOf(*reference, reference->GetBounds());
                if (d == 0) {
                    EXPECT_LE(WorstShown(drawn[d], DrawAtZoom(tree, 100)), testkit::kDepthViewTolerance)
                        << "the reference against the view";
                }
            }
            if (testkit::DepthsCompared(kind, row.mode, row.opacity, 100)) {
                EXPECT_LE(Worst(drawn[0], drawn[1]), testkit::kDepthViewTolerance) << "two bytes against one";
            }
        }
}

// Whether the kind's placed copy is compared with its source. Text drawn through a placement of its frame
// holds that placement in records of its own layer that no layer copy carries, nor anything but the table
// sets on a text layer (a marked folder holds them for its layers): placed so, it draws unplaced.
bool PlacedCopyCompared(LayerKind kind) {
    return kind != LayerKind::kTurnedText && kind != LayerKind::kShrunkText && kind != LayerKind::kMirroredText;
}

// A kind's layers placed from a layer material into another canvas (the path a material's layers take onto
// the user's canvas) draw there as on their own canvas, at every zoom of the view. The rows of the kinds'
// own modes: the placement copies a mode as it copies the opacity.
TEST_F(LayerKindViewsTest, EveryRowPlacedFromAMaterialDrawsAsOnItsOwnCanvas) {
    for (LayerKind kind : testkit::LayerKinds())
        for (const testkit::LayerViewRow& row : testkit::LayerViewRows(kind)) {
            if (!PlacedCopyCompared(kind)) continue;
            if (!testkit::InTheKindsOwnModes(row)) continue;
            SCOPED_TRACE(RowName(row));
            for (const int32_t bytes : testkit::kViewDepths)
                ExpectPlacedAsOnItsOwnCanvas(Tree(row, bytes), row.width, row.height);
        }
}

} // namespace

// A masked layer hidden beyond its mask's image (no masking bit) placed from a layer material draws as its
// source, hidden there too, at both depths and every zoom.
TEST_F(LayerKindViewsTest, AMaskedLayerHiddenBeyondItsMaskIsPlacedHiddenThere) {
    const testkit::LayerViewRow row = testkit::LayerViewRows(LayerKind::kMasked).front();
    for (const int32_t bytes : testkit::kViewDepths) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        auto tree = NewCanvas(*project, row.width, row.height, bytes);
        auto layer = BuildKind(tree, LayerKind::kMasked, SPoint{row.placement.x, row.placement.y});
        ASSERT_TRUE(layer);
        layer->SetMasking(false);
        tree->GetLayerManager()->GetRoot()->UpdateMipmapsToQuarter(SRect{0, 0, row.width, row.height}, false);
        tree->GetLayerManager()->GetRoot()->GetRenderMipmap()->InvalidateLevels(false);
        ExpectPlacedAsOnItsOwnCanvas(tree, row.width, row.height);
    }
}
