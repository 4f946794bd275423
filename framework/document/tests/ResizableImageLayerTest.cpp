// Image-material layers as a layer kind: made from an image, saved and reopened with their image mipmap
// (looked at with the sqlite3 tool), drawn alike by 1, 2 and 8 workers at two levels, the original's
// pixels kept through saves, the level choice, the colour type, the black index and its pixel census,
// the selection test of tiled layers, the plug-in table, and a parallel pass that meets an edit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <limits>
#include <string>
#include <vector>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/parameters/ZTResizableImagePlugIn.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace projecttest;
using rendertest::MakeImage;
using rendertest::Paint;
using rendertest::PatternValue;
using rendertest::PlaneOf;

namespace {

// Worker counts go back to the setting whatever a test does.
struct WorkerCountHold {
    // A destructor runs even when a failed assertion leaves the test early, so a forced count
    // cannot leak into later tests.
    ~WorkerCountHold() { ZTParallelLoop::SetWorkerCount(0); }
};

class ResizableImageLayerTest : public LayerKindFileTest {
protected:
    ResizableImageLayerTest() : LayerKindFileTest("image-material.clip", 600, 400) {}
    // The layer kind must be known before a project is opened, because the reader has to turn the
    // stored function types back into drawing functions.
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterResizableLayerUtility();
    }

    // Each call builds a new image from the same seed, so separate calls hold equal pixels.
    // Channel 0 is alpha, and only its left 150 columns get the pattern's last argument as true.
    std::shared_ptr<ZTVOffscreen> Original() {
        auto image = MakeImage(300, 280, 1, 33);
        Paint(*image, [](int32_t x, int32_t y, int32_t ch) { return PatternValue(17, x, y, ch, ch == 0 && x < 150); });
        return image;
    }

    // The placement is 300 x 280, the size of Original(), so that image starts out unscaled. The
    // check here does not stop a test, and a failed creation comes back as null.
    std::shared_ptr<ZTLayer> AddImageLayer(const std::shared_ptr<ZTVOffscreen>& image) {
        auto layer = CreateResizableImageLayer(canvas, 600, 400, image, SRect{100, 50, 400, 330}, 0, 600, 400);
        EXPECT_TRUE(layer && root->AppendChild(layer));
        return layer;
    }

    // The render offscreen drawn whole, then level 2 of the render mipmap, from stale images.
    std::pair<testkit::Plane, testkit::Plane> Draw(const std::shared_ptr<ZTLayer>& layer) {
        // Without the reset, a second call could find blocks still marked up to date by the first
        // and leave them undrawn, so comparing worker counts would prove nothing.
        ResetResizableRenderImage(layer);
        auto offscreen = layer->GetRenderOffscreen();
        ResizableDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
        auto mipmap = layer->GetRenderMipmap();
        // Level 2 has to exist already; a caller builds the render mipmap's levels before coming
        // here.
        auto level2 = mipmap->GetLevel(2);
        ResizableDrawToRenderMipmap(layer, level2->GetBounds(), 2);
        return {PlaneOf(*offscreen, offscreen->GetBounds()), PlaneOf(*level2, level2->GetBounds())};
    }
};

} // namespace

TEST_F(ResizableImageLayerTest, ALayerSavedAndReopenedDrawsAlikeWithOneTwoAndEightWorkers) {
    // The first part checks the stored row, the middle one the drawing after a reopen, and the
    // last one that a second save changes neither record nor pixels.
    WorkerCountHold hold;
    const auto original = Original();
    auto layer = AddImageLayer(original);
    ASSERT_TRUE(layer);
    auto record = GetLayerResizableImageInfo(layer);
    ASSERT_TRUE(record);
    // The centre of the placement is (100 + 400) / 2 = 250 across and (50 + 330) / 2 = 190 down.
    EXPECT_EQ(record->PositionX, 250.0) << "the pivot at the placement's centre";
    EXPECT_EQ(record->PositionY, 190.0);
    // Unequal scales and a turn keep output pixels from lining up with source pixels, so the later
    // comparisons cover resampled pixels and not a plain copy.
    record->SetScale(1.25, 0.8);
    record->SetAngle(20);
    SaveCanvas(file, *project, canvas);

    // The answer reads in column order: the record's length in bytes, 1 because the original's id
    // names an existing Mipmap row, then the three stored function types.
    EXPECT_EQ(Ask("SELECT length(ResizableImageInfo), ResizableOriginalMipmap IN (SELECT MainId FROM Mipmap), "
                  "DrawToRenderOffscreenType, DrawToRenderMipmapType, SetRenderThumbnailInfoType FROM Layer "
                  "WHERE ResizableImageInfo IS NOT NULL;\n"),
              "184|1|20|20|10\n");
    const std::string blobQuery = "SELECT hex(ResizableImageInfo) FROM Layer WHERE ResizableImageInfo IS NOT NULL;\n";
    const std::string firstBlob = Ask(blobQuery);

    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto reopened = ChildOf(opened.canvas, 0);
    ASSERT_TRUE(IsResizableImageLayer(reopened));
    // The stored type numbers must lead back to the very functions that the kind registered;
    // otherwise the reopened layer would be drawn by something else.
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(reopened), &ResizableDrawToRenderOffscreen);
    EXPECT_EQ(GetLayerDrawToRenderMipmap(reopened), &ResizableDrawToRenderMipmap);
    auto base = GetLayerImageBaseLevel(reopened);
    ASSERT_TRUE(base);
    EXPECT_EQ(PlaneOf(*base, base->GetBounds()).bytes, PlaneOf(*original, original->GetBounds()).bytes)
        << "the reader's cache reset leaves the stored image alone";
    // Draw() reads level 2, so levels 0 to 2 must be there, which makes a count of at least 3.
    reopened->GetRenderMipmap()->BuildLevels(600, 400, false);
    ASSERT_GE(reopened->GetRenderMipmap()->GetLevelCount(), 3);

    std::pair<testkit::Plane, testkit::Plane> first;
    for (int32_t workers : {1, 2, 8}) {
        ZTParallelLoop::SetWorkerCount(workers);
        const auto drawn = Draw(reopened);
        // The single-worker drawing becomes the reference for the other counts, so 1 has to come
        // first in the list.
        if (workers == 1) {
            first = drawn;
            // Blank planes would also be equal to each other, so the reference must show ink. The
            // fourth byte of each pixel is tested; the scaled picture covers about 375 x 224 =
            // 84000 pixels, which leaves room above the limit of 60000 for transparent ones.
            size_t inked = 0;
            for (size_t i = 3; i < drawn.first.bytes.size(); i += 4) inked += drawn.first.bytes[i] != 0;
            EXPECT_GT(inked, 300u * 200u) << "the image is drawn";
            continue;
        }
        EXPECT_EQ(drawn.first.bytes, first.first.bytes) << workers << " workers, level 0";
        EXPECT_EQ(drawn.second.bytes, first.second.bytes) << workers << " workers, level 2";
    }
    // The layer's drawing equals the record's own render of its image.
    auto direct = MakeImage(600, 400, 1, 33);
    // Rendering straight through the record bypasses the layer's blocks and workers, so a match
    // shows that splitting the work adds nothing of its own to the pixels.
    SResizableRenderRequest request;
    request.Destination = direct;
    request.Source = base;
    request.UpdateRect = direct->GetBounds();
    GetLayerResizableImageInfo(reopened)->Render(request);
    EXPECT_EQ(first.first.bytes, PlaneOf(*direct, direct->GetBounds()).bytes);

    // An edit elsewhere and a second save keep the original's pixels.
    auto other = AddRaster(opened.canvas, opened.canvas->GetLayerManager()->GetRoot(), "other");
    // The project needs a real change outside the image layer, so that the second save has work to
    // do while the image layer stays untouched.
    Paint(*other->GetRenderOffscreen(), [](int32_t, int32_t, int32_t) { return 99u; });
    other->NotifyChanged();
    opened.Save();
    EXPECT_EQ(Ask(blobQuery), firstBlob) << "the record's stored form is kept byte for byte";
    // Opening the file once more reads what the second save left on disk, not what the open
    // project still holds in memory.
    OpenedProject again(file, 3);
    ASSERT_TRUE(again.canvas);
    auto kept = GetLayerImageBaseLevel(ChildOf(again.canvas, 0));
    ASSERT_TRUE(kept);
    EXPECT_EQ(PlaneOf(*kept, kept->GetBounds()).bytes, PlaneOf(*original, original->GetBounds()).bytes);
}

TEST_F(ResizableImageLayerTest, TheSourceLevelCoversTheOutputScale) {
    auto layer = AddImageLayer(Original());
    auto mipmap = GetLayerImageMipmap(layer);
    ASSERT_EQ(mipmap->GetLevelCount(), 3) << "300 x 280: 150 and 75 pixels";
    auto record = ZTResizableImageInfo::Create(0, 300, 280, 0, 0);
    // The level follows the record's scale times the output scale, sign ignored: -0.5 x 0.5 is a
    // quarter, so level 2. A scale of 0.01 stops at the last level, also 2. Kind 2 stays at level
    // 0 unless perspectiveMipmap is set, and kinds 2 and 3 with tile flags 3 stay there in either
    // case.
    const struct {
        int32_t kind, tileFlags, tileEnabled, useMipmap, perspectiveMipmap;
        double scaleX, scale;
        int32_t level;
    } cases[] = {
        {0, 0, 0, 1, 0, 1.0, 1.0, 0},   {0, 0, 0, 1, 0, 1.0, 0.5, 1},   {0, 0, 0, 1, 0, -0.5, 0.5, 2},
        {0, 0, 0, 0, 0, 0.25, 1.0, 0},  {3, 0, 0, 1, 0, 0.5, 1.0, 1},   {2, 0, 0, 1, 0, 0.5, 1.0, 0},
        {2, 0, 0, 1, 1, 0.5, 1.0, 1},   {1, 3, 0, 1, 0, 0.25, 1.0, 2},  {2, 3, 0, 1, 1, 0.25, 1.0, 0},
        {0, 3, 1, 1, 0, 0.25, 1.0, 2},  {3, 3, 1, 1, 0, 0.25, 1.0, 0},  {0, 3, 1, 1, 0, 0.01, 1.0, 2},
    };
    for (const auto& c : cases) {
        // One record serves all rows, so each row sets every field that another row may have
        // changed.
        record->TransformKind = c.kind;
        record->TileFlags = c.tileFlags;
        record->TileEnabled = c.tileEnabled;
        record->UseMipmap = c.useMipmap;
        record->PerspectiveMipmap = c.perspectiveMipmap;
        record->ScaleX = c.scaleX;
        // The vertical scale stays far below most horizontal ones, yet the row with a horizontal
        // scale of 1.0 expects level 0. The larger of the two decides; following the smaller would
        // lose detail across.
        record->ScaleY = 0.1;
        EXPECT_EQ(ChooseResizableSourceLevel(mipmap, record, c.scale), c.level)
            << "kind " << c.kind << " tiles " << c.tileFlags << "/" << c.tileEnabled << " scale " << c.scaleX;
    }
    // Without a mipmap the answer is level 0, however small the scale.
    EXPECT_EQ(ChooseResizableSourceLevel(nullptr, record, 0.1), 0);

    // A tiled level under 4 x 4 pixels is passed over for a finer one.
    auto small = ZTMipmap::Create(layer);
    auto tiny = ZTVOffscreen::CreateElement(small);
    tiny->InitColor(512, 12, 1);
    // The base goes in before the levels are built, since they are made from it: 512 x 12, then
    // 256 x 6, 128 x 3 and a last one.
    small->ResetToBase(tiny);
    small->BuildLevels(512, 12, false);
    ASSERT_EQ(small->GetLevelCount(), 4);
    record->TransformKind = 0;
    record->TileFlags = 3;
    record->TileEnabled = 1;
    record->UseMipmap = 1;
    // An eighth asks for level 3. ScaleY still holds 0.1 from the loop and is the smaller, so it
    // has no say. The search then steps back to level 1, whose 6 rows are enough.
    record->ScaleX = 0.125;
    EXPECT_EQ(small->GetLevel(1)->GetHeight(), 6);
    EXPECT_EQ(small->GetLevel(2)->GetHeight(), 3);
    EXPECT_EQ(ChooseResizableSourceLevel(small, record, 1.0), 1) << "levels 3 and 2 are under 4 pixels high";
}

TEST_F(ResizableImageLayerTest, TheColourTypeComesFromThePreviewOrAMonochromeLayer) {
    auto layer = AddImageLayer(Original());
    SPreviewRenderColorType out;
    // Values that the call would not produce by itself show later that these two fields are left
    // alone. Starting found at true likewise shows that the call writes false.
    out.applyOpacity = 7;
    out.mask = 9;
    bool found = true;
    GetResizableRenderColorType(layer, found, out);
    EXPECT_FALSE(found) << "a colour layer";
    layer->SetLayerColorType(SLayerColorType{2, 1, 0});
    GetResizableRenderColorType(layer, found, out);
    ASSERT_TRUE(found);
    EXPECT_EQ(out.index, 2);
    EXPECT_EQ(out.white, 0u);
    // Only the top byte is compared, so the lower 24 bits of the threshold are left open.
    EXPECT_EQ(out.imageThreshold >> 24, 0x80u);
    EXPECT_EQ(out.alphaThreshold, 0u);
    EXPECT_EQ(out.applyOpacity, 7u) << "words 6 and 7 stay";
    EXPECT_EQ(out.mask, 9u);
}

TEST_F(ResizableImageLayerTest, TheBlackIndexIsTheLastLevelThatStillReadsAsBlackAndWhite) {
    // Each level halves the stripes. Stripes of 4 are 2 wide at level 1 and 1 wide at level 2, and
    // blend to gray after that, so the index is 2; stripes of 1 blend at once, so it is 0. Stripes
    // of 32 outlast five halvings and give no index, as does an image that is gray from the start.
    const struct { int32_t stripe; bool gray; int32_t index; } cases[] = {{4, false, 2}, {1, false, 0}, {32, false, -1},
                                                                         {4, true, -1}};
    // At one and at two bytes a channel.
    for (int32_t bytes : {1, 2})
        for (const auto& c : cases) {
            auto image = MakeImage(512, 512, bytes, 33);
            Paint(*image, [&](int32_t x, int32_t, int32_t ch) {
                if (ch == 0) return 255u;
                if (c.gray) return 128u;
                return (x / c.stripe) % 2 ? 255u : 0u;
            });
            auto layer = AddImageLayer(image);
            // The preset 77 must not survive: the computation either overwrites it with an index
            // or removes the parameter.
            layer->SetParameterInt(LayerParam::kResizableImageValue, 77);
            ComputeResizableBlackIndex(layer);
            int32_t index = -1;
            // A missing parameter is how the layer says that it has no black index, so presence is
            // checked before the value.
            const bool has = layer->GetParameterInt(LayerParam::kResizableImageValue, index);
            EXPECT_EQ(has, c.index >= 0) << bytes << " bytes, stripe " << c.stripe << " gray " << c.gray;
            if (has) {
                EXPECT_EQ(index, c.index) << bytes << " bytes, stripe " << c.stripe;
            }
        }
}

TEST(ResizableImageCensusTest, PixelsAreCountedByTheirThresholdsIn64Bits) {
    // Each row is a single pixel, set just on or beside a threshold. Alpha 246 with a colour sum
    // of 3 x 9 = 27 is black, and one step less alpha makes the same colour gray.
    const struct { int32_t order; uint32_t alpha, value; int64_t black, gray; } cases[] = {
        {33, 246, 9, 1, 0},    // colour sum 27
        {33, 245, 9, 0, 1},    // not opaque enough: gray
        {33, 9, 0, 0, 0},      // transparent pixels are never counted
        {33, 255, 245, 0, 1},  // sum 735
        {33, 255, 246, 0, 0},  // sum 738: the rest
        {17, 255, 245, 0, 1},  {17, 255, 246, 0, 0}, {17, 246, 9, 1, 0},
        {1, 246, 0, 1, 0},     {1, 245, 0, 0, 1},
    };
    // A two-byte image is counted as its one-byte twin, by its samples' high bytes.
    for (int32_t bytes : {1, 2})
        for (const auto& c : cases) {
            auto image = MakeImage(1, 1, bytes, c.order);
            Paint(*image, [&](int32_t, int32_t, int32_t ch) { return ch == 0 ? c.alpha : c.value; });
            int64_t total = 0, black = 0, gray = 0, rest = 0;
            CountMonochromePixels(image, total, black, gray, rest);
            EXPECT_EQ(total, 1);
            EXPECT_EQ(black, c.black) << bytes << " " << c.order << " " << c.alpha << " " << c.value;
            EXPECT_EQ(gray, c.gray) << bytes << " " << c.order << " " << c.alpha << " " << c.value;
            // Black, gray and the rest share out the total, so a pixel that is neither of the
            // first two must be in the rest.
            EXPECT_EQ(rest, 1 - c.black - c.gray);
        }
    int64_t total = 0, black = 0, gray = 0, rest = 0;
    // 50000 x 50000 is 2,500,000,000 pixels, more than a signed 32-bit counter can hold
    // (2,147,483,647). Nothing is painted, so all of them belong to the rest.
    auto huge = MakeImage(50000, 50000, 1, 33);
    CountMonochromePixels(huge, total, black, gray, rest);
    EXPECT_EQ(total, int64_t(50000) * 50000);
    EXPECT_EQ(rest, total);
    EXPECT_EQ(black + gray, 0);
}

TEST_F(ResizableImageLayerTest, ATiledLayerAnswersWhenItsSelectionTestHolds) {
    auto layer = AddImageLayer(Original());
    auto record = GetLayerResizableImageInfo(layer);
    record->TileFlags = 3;
    // Bit 0x002 asks for 0x100. Bit 0x004 asks for 0x200 while masking bit 0x40 is off, and for
    // 0x100 while it is on. Every demand must be met: 0x206 without masking satisfies 0x004 but
    // not 0x002, so it fails. With no demand the test holds.
    const struct { uint32_t select, masking; bool holds; } cases[] = {
        {0x000, 0, true},  {0x002, 0, false}, {0x102, 0, true},     {0x004, 0, false},    {0x204, 0, true},
        {0x104, 0, false}, {0x104, 0x40, true}, {0x204, 0x40, false}, {0x106, 0x40, true}, {0x206, 0, false},
    };
    for (const auto& c : cases) {
        // Setting flags only adds bits, so all of them are cleared first; otherwise a row would
        // inherit those of the row before.
        layer->SetSelectFlags(0xFFFFFFFFu, false);
        layer->SetSelectFlags(c.select, true);
        layer->SetMaskingFlags(0xFFFFFFFFu, false);
        layer->SetMaskingFlags(c.masking, true);
        EXPECT_EQ(layer->TestSelectFlags(), c.holds) << std::hex << c.select << " " << c.masking;
        EXPECT_EQ(IsTiledResizableImageLayer(layer), c.holds) << std::hex << c.select << " " << c.masking;
        // The move bound gives its answer through the return value, 1 when the layer counts as
        // tiled and 0 when it does not.
        SRect out{1, 1, 1, 1};
        EXPECT_EQ(ResizableRenderBoundForLayerMove(layer, 600, 400, SPoint{0, 0}, SRect{}, SPoint{0, 0}, out),
                  c.holds ? 1u : 0u);
    }
    record->TileFlags = 0;
    // With no select bits the selection test would hold, as in the first row, so the refusal comes
    // from the tiling flags alone.
    layer->SetSelectFlags(0xFFFFFFFFu, false);
    EXPECT_FALSE(IsTiledResizableImageLayer(layer)) << "no tiling flags";
}

TEST_F(ResizableImageLayerTest, OnlyAPlainLayersThumbnailDrawsFromTheImageAndIsFixed) {
    const struct {
        const char* what;
        bool vectors, image, plain;
    } cases[] = {
        {"plain", false, true, true},
        {"with vector data", true, true, false},
        {"without its image", false, false, false},
    };
    for (const auto& c : cases) {
        auto layer = AddImageLayer(Original());
        // The mipmap is fetched before the parameter may be removed, so the comparison below still
        // has it.
        auto image = GetLayerImageMipmap(layer);
        if (c.vectors)
            layer->SetParameter(LayerParam::kVectorData,
                                std::make_shared<ZTVectorManager>(std::weak_ptr<ZTElement>(),
                                                                  std::weak_ptr<ZTBrushStyleManager>(), 0));
        if (!c.image) layer->RemoveParameter(LayerParam::kResizableImageMipmap);
        // Dropping the present thumbnail makes sure that the one examined next was made by this
        // call.
        layer->SetRenderThumbnail(nullptr);
        ResizableSetRenderThumbnailInfo(layer);
        auto thumbnail = layer->GetRenderThumbnail();
        ASSERT_TRUE(thumbnail) << c.what;
        // Vector data, or a missing image, sends the thumbnail to the layer's render mipmap,
        // because the image alone would no longer show the whole layer. Fix mode and the draw
        // switch change along with the source.
        EXPECT_EQ(thumbnail->GetSourceMipmap(), c.plain ? image : layer->GetRenderMipmap()) << c.what;
        EXPECT_EQ(thumbnail->GetFixMode(), c.plain ? 0 : -1) << c.what;
        EXPECT_EQ(thumbnail->GetDrawEnabled(), !c.plain) << c.what;
    }
}

TEST_F(ResizableImageLayerTest, ThePlugInTableMakesPlacesAndDrawsImageLayers) {
    auto* table = GetResizableImageFunctions();
    // Repeated calls return the same table, which lets the comparison with the layer table's entry
    // go by address.
    ASSERT_EQ(table, GetResizableImageFunctions());
    EXPECT_EQ(table->size, sizeof(SResizableImageFunctionsForPlugIn));
    // The layer table takes it from the registered kind (built afresh: the process's own table may have
    // been built before this kind was registered).
    SLayerFunctionsForPlugIn layerTable{};
    BuildLayerFunctionsForPlugIn(layerTable);
    EXPECT_EQ(layerTable.ResizableImageFunctions, table);

    // Plug-in calls work on raw handles that wrap the shared objects. Whoever holds a handle has
    // to give it back through the table's Release, as the loop at the end does.
    auto* folder = new ZTWrapLayer(root, canvas);
    auto* image = new ZTWrapOffscreen(Original());
    auto* made = table->CreateResizableImageLayer(folder, -1, image, 0, 0, 300, 280, 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(table->IsResizableImageLayer(made), 1);
    EXPECT_EQ(table->IsResizableImageLayer(folder), 0);
    EXPECT_EQ(table->CreateResizableImageLayer(made, -1, image, 0, 0, 1, 1, 0), nullptr) << "not a folder";
    EXPECT_EQ(table->CreateResizableImageLayer(folder, -1, nullptr, 0, 0, 1, 1, 0), nullptr) << "no image";
    auto* placed = table->ResizableImageFromLayer(made);
    ASSERT_TRUE(placed);
    // This is the layer's live record, not a snapshot: the calls below change it and the checks
    // read the changes through this pointer.
    auto record = placed->GetInfo();
    EXPECT_EQ(record->PositionX, 150.0);

    table->SetScaleAndAngle(placed, 0.5, 0.5, 90);
    EXPECT_EQ(record->ScaleX, 0.5);
    EXPECT_EQ(record->TransformKind, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One value that is not finite is enough for the call to leave the record's scale alone; the
    // infinite move after it leaves the position alone in the same way.
    table->SetScaleAndAngle(placed, nan, 1, 0);
    table->MoveTo(placed, std::numeric_limits<double>::infinity(), 0);
    EXPECT_EQ(record->ScaleX, 0.5) << "not a number: nothing changes, so the record can still be stored";
    EXPECT_EQ(record->PositionX, 150.0);
    // Writing the record and reading it back shows that it still has a form the reader accepts.
    ASSERT_TRUE(ZTResizableImageInfo::ReadData(*record->WriteData()));
    table->MoveTo(placed, 300, 200);
    EXPECT_EQ(record->PositionX, 300.0);
    EXPECT_EQ(record->PositionY, 200.0);
    // MoveTo sets the record's position, while this call moves the placement until its first grid
    // point lies at the given spot.
    table->MoveFirstPointTo(placed, 10, 20);
    EXPECT_EQ(record->GetPoint(0, 0), (SPointD{10, 20}));
    table->SetInterpolation(placed, 2);
    EXPECT_EQ(record->Interpolation, 2);

    // The return value tells whether the handle was an image layer that got drawn; a folder gives
    // 0. After success the whole render image counts as up to date.
    EXPECT_EQ(table->RenderResizableImageLayer(made), 1);
    auto layer = PlugInLayerOf(made);
    auto offscreen = layer->GetRenderOffscreen();
    EXPECT_TRUE(offscreen->IsRectClean(0, 0, offscreen->GetWidth(), offscreen->GetHeight()));
    EXPECT_EQ(table->RenderResizableImageLayer(folder), 0);
    for (void* handle : {static_cast<void*>(placed), static_cast<void*>(made), static_cast<void*>(image),
                         static_cast<void*>(folder)})
        table->Release(handle);
}

TEST_F(ResizableImageLayerTest, TheSerialPathCountsEveryBlockOfTheRectangle) {
    auto layer = AddImageLayer(Original());
    auto offscreen = layer->GetRenderOffscreen();
    auto record = GetLayerResizableImageInfo(layer);
    auto mipmap = GetLayerImageMipmap(layer);
    auto vectors = std::make_shared<ZTVectorManager>(std::weak_ptr<ZTElement>(), std::weak_ptr<ZTBrushStyleManager>(), 0);
    // Block (0, 0) is already up to date; a vector manager keeps the drawing serial.
    ResetResizableRenderImage(layer);
    // This mark has to come after the reset, which would wipe it out. The check on block 1 shows
    // that the other blocks are still waiting.
    offscreen->MarkBlockCleanAt(0, 0);
    EXPECT_FALSE(offscreen->IsBlockClean(1));
    const int32_t noFeedback = 0;
    auto progress = ZTProgress::Create(noFeedback, false);
    DrawResizableImage(layer, offscreen, offscreen->GetBounds(), 0, 0, 1.0, record, mipmap, vectors, SPoint{0, 0}, true, 0,
                       SRect{0, 0, 0, 0}, progress);
    // The progress position must reach the full count even though block 0 needs no drawing;
    // leaving it out would end at 5 and the bar would stop short.
    EXPECT_EQ(ProgressGetPosition(progress), 6) << "3 x 2 blocks, the clean one counted too";
    for (int32_t i = 0; i < offscreen->GetBlockCount(); ++i) EXPECT_TRUE(offscreen->IsBlockClean(i)) << i;
}

// A parallel pass takes each block's change mark before it draws the block on a run's copy; a change
// that lands on the destination meanwhile keeps its block changed when the run is copied back.
TEST_F(ResizableImageLayerTest, AParallelRunThatMeetsAnEditLeavesItsBlockChanged) {
    auto layer = AddImageLayer(Original());
    auto offscreen = layer->GetRenderOffscreen();
    auto record = GetLayerResizableImageInfo(layer);
    auto source = GetLayerImageBaseLevel(layer);
    ASSERT_TRUE(offscreen && record && source);
    const SRect first = offscreen->BlockUpdateRect(0), second = offscreen->BlockUpdateRect(1);
    // The edits differ in how they report a change. "block", "part" and "whole rect" touch block 1
    // only, and "part" covers just 6 x 6 pixels, which must be enough to keep the whole block
    // changed. "all" reaches block 0 as well.
    const std::vector<std::pair<const char*, std::function<void(ZTVOffscreen&)>>> edits = {
        {"none", [](ZTVOffscreen&) {}},
        {"block", [](ZTVOffscreen& i) { i.MarkBlockUpdated(1); }},
        {"part", [&](ZTVOffscreen& i) { i.AddUpdateRect(second.left + 3, second.top + 3, second.left + 9, second.top + 9); }},
        {"whole rect", [&](ZTVOffscreen& i) { i.MarkRectUpdated(second.left, second.top, second.right, second.bottom); }},
        {"all", [](ZTVOffscreen& i) { i.MarkAllUpdated(); }},
    };
    for (const auto& [name, edit] : edits) {
        ResetResizableRenderImage(layer);
        // Both blocks must be waiting at the start of each round, or a block left up to date by
        // the round before would distort the result.
        ASSERT_FALSE(offscreen->IsBlockClean(0) || offscreen->IsBlockClean(1)) << name;
        ResizableLayerBlockRenderer work;
        // The change marks are read here, before any drawing. Reading them after the edit would
        // make the edit look like part of the drawn state, and it would be lost.
        work.SetBlocks({first, second}, {offscreen->BlockDirtyMarkAt(first.left, first.top),
                                         offscreen->BlockDirtyMarkAt(second.left, second.top)}, 2);
        ASSERT_EQ(work.GetRunCount(), 2);
        const ResizableLayerBlockRenderer::SParameter parameter;
        const SPreviewRenderColorType colorType{};
        // Each run draws its block on its own copy, so the destination stays as it was until
        // CommitRun.
        for (int32_t r = 0; r < 2; ++r) work.RenderRun(r, source, offscreen, record, parameter, colorType);
        edit(*offscreen);  // lands while the runs draw
        for (int32_t r = 0; r < 2; ++r) work.CommitRun(r, offscreen.get());
        // The name is a character pointer; as a string it is compared by its text and not by its
        // address.
        const std::string kind = name;
        EXPECT_EQ(offscreen->IsBlockClean(0), kind != "all") << kind;
        // An up-to-date block 1 after an edit would mean that the commit had swallowed the change
        // and the block would not be drawn again.
        EXPECT_EQ(offscreen->IsBlockClean(1), kind == "none") << kind;
    }
}

// A record holding values that are no finite numbers is stored as finite ones, so the save opens again;
// a record damaged in the file opens its layer without a record and leaves the rest of the project.
TEST_F(ResizableImageLayerTest, ASavedRecordAlwaysOpensAndADamagedOneEmptiesOnlyItsLayer) {
    auto layer = AddImageLayer(Original());
    ASSERT_TRUE(layer);
    // The second layer is there to show that damage to the first does not spread.
    AddRaster(canvas, root, "plain");
    auto record = GetLayerResizableImageInfo(layer);
    ASSERT_TRUE(record);
    // One value of each sort is planted: not a number is stored as 0, and the infinities as the
    // largest finite number of their own sign.
    record->ScaleX = std::numeric_limits<double>::quiet_NaN();
    record->PivotY = -std::numeric_limits<double>::infinity();
    record->Points[1].x = std::numeric_limits<double>::infinity();
    SaveCanvas(file, *project, canvas);
    {
        std::unique_ptr<OpenedProject> opened;
        ASSERT_NO_THROW(opened = std::make_unique<OpenedProject>(file, 3));
        ASSERT_TRUE(opened->canvas);
        auto back = GetLayerResizableImageInfo(ChildOf(opened->canvas, 0));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->ScaleX, 0.0);
        EXPECT_EQ(back->PivotY, -std::numeric_limits<double>::max());
        EXPECT_EQ(back->Points[1].x, std::numeric_limits<double>::max());
        // A finite neighbour of a replaced value comes back unchanged.
        EXPECT_EQ(back->Points[0].x, record->Points[0].x);
    }
    // Sixteen bytes take the record's place. The project opened above has been closed by the end
    // of its scope, so the tool works on a file that the test no longer holds open.
    Ask("UPDATE Layer SET ResizableImageInfo = x'00000060000000100000000400000000' WHERE ResizableImageInfo IS NOT NULL;\n");
    // The bytes are read back through the same query that is used after the save, so both sides of
    // the last comparison have the same form.
    const std::string stored = Ask("SELECT hex(ResizableImageInfo) FROM Layer WHERE ResizableImageInfo IS NOT NULL;\n");
    std::unique_ptr<OpenedProject> opened;
    ASSERT_NO_THROW(opened = std::make_unique<OpenedProject>(file, 3));
    ASSERT_TRUE(opened->canvas);
    EXPECT_FALSE(GetLayerResizableImageInfo(ChildOf(opened->canvas, 0))) << "the damaged record is not taken";
    ASSERT_EQ(opened->canvas->GetUnreadParts().size(), 1u) << "the open says so";
    // The report names both the layer and the part that could not be read, so a caller can tell
    // the user what was left out.
    EXPECT_EQ(opened->canvas->GetUnreadParts()[0].layerId, ChildOf(opened->canvas, 0)->GetMainId());
    EXPECT_EQ(opened->canvas->GetUnreadParts()[0].part, ZTUnreadPart::kImageRecord);
    ASSERT_TRUE(ChildOf(opened->canvas, 1));
    EXPECT_EQ(dbtest::Narrow(ChildOf(opened->canvas, 1)->GetName()), "plain");
    opened->Save();
    // The project is closed before the tool looks at the file, so the comparison sees the finished
    // save.
    opened.reset();
    EXPECT_EQ(Ask("SELECT hex(ResizableImageInfo) FROM Layer WHERE ResizableImageInfo IS NOT NULL;\n"), stored)
        << "the damaged bytes stay as they were";
}

namespace {

// A small picture on a layer of many blocks: the draws of one frame as the canvas makes them.
class LargeResizableImageLayerTest : public LayerKindFileTest {
protected:
    // The canvas is far larger than the 90 x 70 picture, so most blocks lie out of the placement's
    // reach.
    LargeResizableImageLayerTest() : LayerKindFileTest("image-material-large.clip", 2048, 2048) {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterResizableLayerUtility();
    }
};

} // namespace

// The blocks the placement cannot reach are reset and marked up to date without a drawing of their own,
// so the layer keeps no pixels there; the blocks it meets match the record's own render whatever the
// worker count.
TEST_F(LargeResizableImageLayerTest, ABlockThePlacementMissesKeepsNoPixelsAndTheRestDrawsAsTheRecord) {
    WorkerCountHold hold;
    auto image = MakeImage(90, 70, 1, 33);
    Paint(*image, [](int32_t x, int32_t y, int32_t ch) { return PatternValue(5, x, y, ch, true); });
    // The placement has the picture's own size, 90 x 70, centred on (745, 935). The turn of 30
    // degrees below widens its reach to roughly x 688 to 802 and y 882 to 988.
    auto layer = CreateResizableImageLayer(canvas, 2048, 2048, image, SRect{700, 900, 790, 970}, 0, 2048, 2048);
    ASSERT_TRUE(layer && root->AppendChild(layer));
    auto record = GetLayerResizableImageInfo(layer);
    record->SetAngle(30);
    auto offscreen = layer->GetRenderOffscreen();
    const int32_t edge = offscreen->GetBlockWidth();
    ASSERT_GE(offscreen->GetBlockCount(), 16) << "a layer of many blocks";

    // The expected pixels come from one render of the record over the whole area, outside the
    // layer's block handling, and serve for every worker count.
    auto direct = MakeImage(2048, 2048, 1, 33);
    SResizableRenderRequest request;
    request.Destination = direct;
    request.Source = GetLayerImageBaseLevel(layer);
    request.UpdateRect = direct->GetBounds();
    record->Render(request);
    const auto expected = PlaneOf(*direct, direct->GetBounds()).bytes;

    const SRect reach = record->GetBounds();
    for (int32_t workers : {1, 2, 8}) {
        ZTParallelLoop::SetWorkerCount(workers);
        // Each round has to start from waiting blocks, or the later worker counts would have
        // nothing to draw.
        ResetResizableRenderImage(layer);
        ResizableDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
        EXPECT_EQ(PlaneOf(*offscreen, offscreen->GetBounds()).bytes, expected) << workers << " workers";
        int32_t kept = 0;
        for (int32_t i = 0; i < offscreen->GetBlockCount(); ++i) {
            // Blocks without any pixels must be marked too, or they would be taken up again at
            // every later draw.
            EXPECT_TRUE(offscreen->IsBlockClean(i)) << i;
            // Blocks are numbered row by row. With 8 blocks across and an edge of 256, block 26 is
            // column 2 of row 3, at (512, 768).
            const int32_t x = (i % offscreen->GetBlocksAcross()) * edge, y = (i / offscreen->GetBlocksAcross()) * edge;
            // One block of slack is allowed on each side of the reach, so a direct neighbour may
            // hold pixels. Only blocks farther away than that must have none.
            const bool meets = x < reach.right + edge && x + 2 * edge > reach.left && y < reach.bottom + edge &&
                               y + 2 * edge > reach.top;
            if (offscreen->IsBlockAllocated(i)) {
                ++kept;
                EXPECT_TRUE(meets) << "block " << i << " lies far from the picture yet holds pixels";
            }
        }
        // The check inside the loop passes when no block holds pixels at all, so at least one must
        // be found.
        EXPECT_GT(kept, 0) << workers << " workers";
    }
}
