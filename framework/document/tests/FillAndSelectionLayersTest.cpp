// Monochrome fill and selection layers: their drawing, their plug-in entries, and their parameters saved,
// reopened with the sqlite3 tool looking on, and drawn again through the operations reinstalled from the
// stored codes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/render/ZTMonochromeFillInfo.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;
using rendertest::ReadPixel;
using testkit::Sqlite3;

namespace {

// Handed to SetResourceLanguage as a callback, so that the language is fixed while the tests
// compare names such as "Fill" and "Selection".
int32_t English() { return 3; }

std::string Name(const std::shared_ptr<ZTLayer>& layer) { return dbtest::Narrow(layer->GetName()); }

// Holds a project with a 600 by 300 canvas, its root layer and the plug-in handles made during a
// test. The factories of both layer kinds are registered for each test, and a file in the test
// root serves the one that saves.
class FillAndSelectionLayersTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        SetResourceLanguage(&English);
        ZTResourceManager::Create();
        // The factories come before the project and the canvas, because tables are built on their
        // first request from what is registered by then.
        RegisterCommonParameterFactory(0);
        RegisterMonochromeFillLayerUtility();
        RegisterSelectAreaLayerUtility();
        project = std::make_unique<Project>();
        canvas = NewCanvas(*project, 600, 300);
        root = canvas->GetLayerManager()->GetRoot();
    }
    void TearDown() override {
        // The handles go first, while the layers and canvases they wrap still exist. Root, canvas
        // and project follow in the reverse order of their creation, and the resource manager goes
        // after them.
        for (auto* handle : handles) ReleaseWrapper(handle);
        root.reset();
        canvas.reset();
        project.reset();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        ProjectTest::TearDown();
    }
    // Takes over the release of the handle, so a kept handle must not be released by the test as
    // well. Null passes through unrecorded, which lets a call be wrapped first and asserted
    // afterwards.
    ZTWrapLayer* Keep(ZTWrapLayer* handle) {
        if (handle) handles.push_back(handle);
        return handle;
    }
    ZTWrapLayer* RootHandle() { return Keep(new ZTWrapLayer(root, canvas)); }
    // Runs the sqlite3 tool on the saved file, so stored values are checked without the
    // framework's own reading code.
    std::string Ask(const std::string& sql) { return Sqlite3(file.host, sql); }

    DBFile file = FileInRoot("fills.clip");
    std::unique_ptr<Project> project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> root;
    // Plain pointers owned by the fixture; each is released once in TearDown.
    std::vector<ZTWrapLayer*> handles;
};

// An order-33 target of one byte a channel, every pixel's fourth colour byte set to 7.
std::shared_ptr<ZTVOffscreen> Target(int32_t width, int32_t height) {
    auto target = rendertest::MakeImage(width, height, 1, 33);
    ZTVOffscreenAccessor a(target.get());
    a.Lock(1, target->GetBounds());
    // PixelAddress comes first for every pixel: ColorAddress takes no coordinates and refers to
    // the pixel addressed last. Pixels without an address are skipped.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (a.PixelAddress(x, y)) a.ColorAddress()[3] = 7;
    return target;
}

} // namespace

// The fill's own render blends the colour over the target at the opacity (here over a clear target, so
// the colour where anything is drawn); the target's fourth byte is left as it is.
TEST_F(FillAndSelectionLayersTest, DrawColorFillWritesTheColourAtTheLayersOpacity) {
    // This builder gives the draw-colour kind: the colour set on the layer goes to its draw colour
    // while the fill record stays black, and the layer draws through a special render instead of
    // its own image.
    auto layer = NewMonochromeFillLayer(canvas, 600, 300, 600, 300);
    SetMonochromeFillColor(layer, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
    EXPECT_EQ(GetMonochromeFillInfo(layer)->color, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0))) << "kept black";
    EXPECT_EQ(GetMonochromeFillColor(layer), ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
    EXPECT_EQ(GetLayerDrawColorEnable(layer), 1u);
    EXPECT_TRUE(layer->TestAttributeFlags(LayerBits::kAttrSpecialRender));
    // Comparing with the whole mask demands all of its bits, where a plain truth test would be
    // content with one.
    EXPECT_EQ(layer->TestTypeFlags(0x630), 0x630u);
    EXPECT_FALSE(ZTMonochromeFillLayerUtility().IsLayerDrawable(layer));
    auto mipmap = layer->GetRenderMipmap();
    // Level 1, the one for 50 percent, is checked below, so at least two levels are needed.
    ASSERT_GE(mipmap->GetLevelCount(), 2);
    // Opacity runs from 0 to 256 while alpha ends at 255: 128 * 255 / 256 is 127.5, which is cut
    // to 127. The case with opacity 0 uses black, because the clear target keeps its zero colour
    // bytes and the same comparison then holds for it.
    const struct {
        int32_t opacity;
        uint32_t alpha;
        ZTRGBColor color;
        uint32_t fourth;
    } cases[] = {{256, 255, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)), 7},
                 {128, 127, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)), 7},
                 {0, 0, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)), 7},
                 {256, 255, ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), 7}};
    for (const auto& c : cases) {
        SetLayerDrawColor(layer, c.color);
        // A new target for each case, since the render blends over what is there and the cases
        // would otherwise add up.
        auto target = Target(300, 40);
        // Marks the levels as out of date again, so that the block states checked at the end come
        // from this case alone.
        mipmap->InvalidateLevels(false);
        ZTVOffscreenAccessor accessor(target.get());
        ASSERT_EQ(accessor.Lock(1, target->GetBounds()), 1);
        ZTBlockRender render;
        // The rectangle covers x from 10 to 290 and y from 5 to 35, so the pixel (280, 30) lies
        // inside and (5, 5) outside. The scale of 50.0 is what makes the render use level 1.
        GetLayerSpecialRender(layer)(layer, SRect{10, 5, 290, 35}, c.opacity, accessor, render, 50.0, 0, 0, 0, mipmap);
        // Released before the pixels are read, since the checks below lock the same image again.
        accessor.Unlock();
        const auto inside = ReadPixel(*target, 280, 30);
        EXPECT_EQ(inside.alpha, c.alpha) << c.opacity;
        // Colour bytes lie in the order blue, green, red, so index 0 is compared with blue and
        // index 2 with red.
        EXPECT_EQ(inside.c[0], c.color.GetBlue8());
        EXPECT_EQ(inside.c[2], c.color.GetRed8());
        ZTVOffscreenAccessor check(target.get());
        check.Lock(0, target->GetBounds());
        ASSERT_TRUE(check.PixelAddress(280, 30));
        EXPECT_EQ(check.ColorAddress()[3], c.fourth) << "the fourth byte";
        EXPECT_EQ(ReadPixel(*target, 5, 5).alpha, 0u) << "outside the rectangle";
        // The level that serves 50 percent is marked up to date where the rectangle touched it.
        EXPECT_TRUE(mipmap->GetLevel(1)->IsBlockClean(0));
        // Only the level that served the draw is brought up to date. The full-size level keeps its
        // out-of-date mark, so a later draw at another scale still does its work.
        EXPECT_FALSE(mipmap->GetLevel(0)->IsBlockClean(0));
    }
}

TEST_F(FillAndSelectionLayersTest, FillBlocksLevelsAndThumbnailsShowTheColour) {
    // The other kind of fill: the colour lives in the layer's own record, the layer counts as
    // drawable and no special render is installed.
    auto layer = BuildMonochromeFillLayer(canvas, 600, 300, 0);
    EXPECT_TRUE(ZTMonochromeFillLayerUtility().IsLayerDrawable(layer));
    EXPECT_FALSE(GetLayerSpecialRender(layer));
    const ZTRGBColor color(uint8_t(200), uint8_t(100), uint8_t(50));
    SetMonochromeFillColor(layer, color);
    EXPECT_EQ(GetMonochromeFillColor(layer), color);
    auto mipmap = layer->GetRenderMipmap();
    // Three levels at 100, 50 and 25 percent, so the smallest one is 150 by 75 pixels.
    ASSERT_EQ(mipmap->GetLevelCount(), 3);
    auto base = mipmap->GetBaseLevel();
    // Level 2's rectangle is scaled by 4 to level 0: (0, 0, 20, 20) reaches block 0 only.
    GetLayerDrawToRenderMipmap(layer)(layer, SRect{0, 0, 20, 20}, 2);
    EXPECT_TRUE(base->IsBlockClean(0));
    // The scaled rectangle is 80 by 80 pixels on level 0 and does not reach block 1, which has to
    // stay out of date.
    EXPECT_FALSE(base->IsBlockClean(1));
    // Up to date and allocated are separate states: a fill block can be clean without holding
    // pixels, so neither may be concluded from the other.
    EXPECT_FALSE(base->IsBlockAllocated(0)) << "no pixel is written";
    // The fill equals the record drawn directly into a fresh image, on every level.
    auto fresh = rendertest::MakeImage(600, 300, 1, 33);
    // Alpha goes in by pointer, next to the colour, and makes the comparison image opaque.
    const ZTChannel opaque(uint8_t(255));
    ZTVOffscreen::FillRect(fresh.get(), fresh->GetBounds(), color, &opaque);
    GetLayerDrawToRenderMipmap(layer)(layer, SRect{0, 0, 600, 300}, 0);
    EXPECT_TRUE(base->IsRectClean(0, 0, 600, 300));
    for (int32_t level = 0; level < 3; ++level) {
        auto image = mipmap->GetLevel(level);
        EXPECT_TRUE(image->IsRectClean(0, 0, image->GetWidth(), image->GetHeight())) << level;
        // The two opposite corners and one point between them. The point (70, 40) still lies
        // inside level 2, whose last pixel is (149, 74).
        for (auto [x, y] : {std::pair{0, 0}, {image->GetWidth() - 1, image->GetHeight() - 1}, {70, 40}}) {
            // The comparison image has a single colour, so its first pixel can stand for each
            // position on each level.
            const auto got = ReadPixel(*image, x, y), want = ReadPixel(*fresh, 0, 0);
            EXPECT_EQ(got.alpha, want.alpha) << level;
            for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(got.c[c], want.c[c]) << level << " " << x << "," << y;
        }
    }
    // Up to date everywhere: nothing is done, the mipmap is not touched.
    mipmap->GetLevel(1)->MarkRectUpdated(0, 0, 10, 10);
    GetLayerDrawToRenderMipmap(layer)(layer, SRect{0, 0, 600, 300}, 0);
    // Level 1 was marked as changed by hand while the base stayed clean. A draw that did not stop
    // at the clean base would have refreshed level 1 and cleaned this block, so the remaining mark
    // proves the early return.
    EXPECT_FALSE(mipmap->GetLevel(1)->IsBlockClean(0));
    // A new colour: the levels follow.
    SetMonochromeFillColor(layer, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    // Asks for level 1 alone after the colour change. Its red byte has to be the new 1 and not the
    // 200 of the earlier fill.
    mipmap->UpdateLevelFromBase(mipmap->GetLevel(1)->GetBounds(), 1);
    EXPECT_EQ(ReadPixel(*mipmap->GetLevel(1), 5, 5).c[2], 1u);
    // The thumbnail is the colour, opaque; a draw colour wins when enabled.
    auto thumbnail = rendertest::MakeImage(64, 64, 1, 33);
    EXPECT_EQ(MonochromeFillDrawRenderThumbnail(layer, thumbnail, SRect{0, 0, 64, 64}, 0, 0, 0), 1u);
    // The last colour set was (1, 2, 3), and index 0 is blue, hence 3.
    EXPECT_EQ(ReadPixel(*thumbnail, 63, 63).c[0], 3u);
    EXPECT_EQ(ReadPixel(*thumbnail, 63, 63).alpha, 255u);
    SetLayerDrawColor(layer, ZTRGBColor(uint8_t(90), uint8_t(0), uint8_t(0)));
    // The draw colour takes effect through this switch. The fill record still holds (1, 2, 3), so
    // the 90 read below can only come from the draw colour.
    SetLayerDrawColorEnable(layer, 1);
    MonochromeFillDrawRenderThumbnail(layer, thumbnail, SRect{0, 0, 64, 64}, 0, 0, 0);
    EXPECT_EQ(ReadPixel(*thumbnail, 0, 0).c[2], 90u);
    // The layer's own move steps run through the plain operations the kind installed.
    bool grew = false;
    layer->FixOffsetAndExpand(600, 300, grew, nullptr);
    EXPECT_FALSE(grew) << "the image covers the canvas already";
    uint32_t moved = 0;
    EXPECT_EQ(DefaultMoveOffsetAndExpand(layer, 600, 300, 0, moved), 1u);
    // Creates the layer's render thumbnail, which is why the pointer is asserted right after it.
    FillLayerSetRenderThumbnailInfo(layer);
    ASSERT_TRUE(layer->GetRenderThumbnail());
    EXPECT_EQ(layer->GetRenderThumbnail()->GetFixMode(), 0);
    // No record: nothing, zero colour.
    auto plain = ZTLayer::Create(canvas);
    EXPECT_EQ(GetMonochromeFillColor(plain), ZTRGBColor(uint32_t(0), uint32_t(0), uint32_t(0)));
    EXPECT_EQ(IsMonochromeFillDrawColorMode(nullptr), 0);
    SetMonochromeFillColor(plain, color);
    // Setting a colour does not create a record: a layer that is no fill stays one.
    EXPECT_FALSE(GetMonochromeFillInfo(plain));
}

TEST_F(FillAndSelectionLayersTest, PlugInEntriesMakeFillAndSelectionLayers) {
    // A table of its own: the process-wide one is built once, by whichever test asks first.
    SLayerFunctionsForPlugIn built{};
    // Fills a local table from the factories registered in SetUp, so the result does not depend on
    // the order in which tests run.
    BuildLayerFunctionsForPlugIn(built);
    SLayerFunctionsForPlugIn* table = &built;
    // The entries are untyped pointers that are cast and called below, so a null one has to stop
    // the test here.
    ASSERT_TRUE(table->MonochromeFillEntries[0] && table->MonochromeFillEntries[1] && table->SelectAreaEntry);
    // The cast restores the signature the entry was stored from. The compiler cannot check it, so
    // a change to the entry's parameters has to be repeated here by hand.
    auto makeDefault = reinterpret_cast<ZTWrapLayer* (*)(ZTWrapLayer*, int32_t)>(table->MonochromeFillEntries[1]);
    auto make = reinterpret_cast<ZTWrapLayer* (*)(ZTWrapLayer*, int32_t, const char16_t*, int32_t, uint32_t, uint32_t,
                                                  uint32_t)>(table->MonochromeFillEntries[0]);
    auto select = reinterpret_cast<ZTWrapLayer* (*)(ZTWrapLayer*, int32_t, const char16_t*, int32_t, int32_t, int32_t)>(
        table->SelectAreaEntry);
    // One layer is in place first, so that appending with -1 (index 1) and inserting at 0 give
    // different positions.
    AddRaster(canvas, root, "A");
    auto* last = Keep(makeDefault(RootHandle(), -1));
    ASSERT_TRUE(last);
    EXPECT_EQ(root->GetChildAt(1), last->GetLayer());
    EXPECT_EQ(Name(last->GetLayer()), "Fill");
    EXPECT_EQ(GetMonochromeFillColor(last->GetLayer()), ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)));
    // The short entry makes the draw-colour kind, in white.
    EXPECT_EQ(IsMonochromeFillDrawColorMode(last->GetLayer()), 1);
    EXPECT_EQ(last->GetLayer()->GetRenderOffscreen()->GetWidth(), 600);
    // Colours are passed as 32-bit channels, so 0xFFFFFFFF is full red and reads back as 255 in 8
    // bits. The name comes with its length, 3.
    auto* first = Keep(make(RootHandle(), 0, u"Red", 3, 0xFFFFFFFFu, 0, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(root->GetChildAt(0), first->GetLayer());
    EXPECT_EQ(Name(first->GetLayer()), "Red");
    EXPECT_EQ(GetMonochromeFillColor(first->GetLayer()).GetRed8(), 255u);
    // "Red" was inserted in front, so the raster layer has moved from index 0 to index 1. It
    // cannot take children, and the entry answers with null.
    auto* raster = Keep(new ZTWrapLayer(root->GetChildAt(1), canvas));
    EXPECT_FALSE(makeDefault(raster, 0)) << "not a folder";

    // A selection layer through the entry: the canvas size for 0, alpha only, opaque, appended.
    auto big = NewCanvas(*project, 2000, 1500);
    auto bigRoot = big->GetLayerManager()->GetRoot();
    AddRaster(big, bigRoot, "B");
    // Width and height are passed as 0. The second canvas differs in size from the fixture's, so
    // 2000 by 1500 shows that the size comes from the canvas of the handle.
    auto* selection = Keep(select(Keep(new ZTWrapLayer(bigRoot, big)), -1, u"Sel", 3, 0, 0));
    ASSERT_TRUE(selection);
    auto layer = selection->GetLayer();
    EXPECT_EQ(bigRoot->GetChildAt(1), layer);
    EXPECT_EQ(layer->GetRenderOffscreen()->GetWidth(), 2000);
    EXPECT_EQ(layer->GetRenderOffscreen()->GetHeight(), 1500);
    EXPECT_EQ(layer->GetRenderOffscreen()->GetChannelOrder(), 1);
    EXPECT_EQ(layer->GetOpacity(), 256);
    EXPECT_EQ(Name(layer), "Sel");
    // The parent is the raster layer "B", so nothing may be made, and the child count below stays
    // at "B" and "Sel".
    EXPECT_FALSE(select(Keep(new ZTWrapLayer(bigRoot->GetChildAt(0), big)), -1, nullptr, 0, 0, 0));
    EXPECT_EQ(bigRoot->GetChildCount(), 2) << "nothing inserted";
    // The builder alone gives half opacity, while the plug-in entry above sets its layer to the
    // full 256.
    EXPECT_EQ(BuildSelectAreaLayer(big)->GetOpacity(), 128);
}

// Covers the rules around the selection mark: it counts by its presence, copying a quick mask
// turns the copy into a plain selection, and the default move bound is computed without a layer.
TEST_F(FillAndSelectionLayersTest, SelectionLayerEdgeCases) {
    ZTSelectAreaLayerUtility factory;
    auto selection = BuildSelectAreaLayer(canvas);
    uint32_t mark = 0;
    EXPECT_TRUE(selection->GetParameterUInt(LayerParam::kSelectArea, mark) && mark == 1);
    EXPECT_FALSE(factory.IsLayerDrawable(selection));
    auto other = ZTLayer::Create(canvas);
    // Any value marks the layer as a selection; 77 is as good as the 1 the builder writes.
    other->SetParameterUInt(LayerParam::kSelectArea, 77);
    EXPECT_FALSE(factory.IsLayerDrawable(other)) << "whatever its value";
    EXPECT_TRUE(factory.IsLayerDrawable(ZTLayer::Create(canvas)));
    ZTRGBColor green;
    EXPECT_TRUE(selection->GetParameterColor(LayerParam::kDrawColorMain, green));
    EXPECT_EQ(green, ZTRGBColor(uint8_t(0), uint8_t(128), uint8_t(0)));
    EXPECT_TRUE(IsLayerOutputAttribute(selection, 2));

    // A copy of a quick mask onto a layer that already is one becomes an ordinary, renamed selection.
    auto quick = BuildSelectAreaLayer(canvas);
    // Bit 0x200 is the quick-mask mark. Source and copy both carry it here, the case in which the
    // copy has to lose it.
    quick->SetAttributeFlags(0x200, true);
    auto copy = ZTLayer::Create(canvas);
    copy->SetAttributeFlags(0x200, true);
    copy->SetName(S("copy"));
    // The target comes first and the source second.
    factory.CopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, quick));
    EXPECT_FALSE(copy->TestAttributeFlags(0x200));
    EXPECT_EQ(Name(copy), "Selection");
    EXPECT_TRUE(copy->GetParameterUInt(LayerParam::kSelectArea, mark));
    auto keeps = ZTLayer::Create(canvas);
    keeps->SetAttributeFlags(0x200, true);
    // Here the source is a plain selection, so the target's own quick-mask bit is not touched.
    factory.CopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(keeps, selection));
    EXPECT_TRUE(keeps->TestAttributeFlags(0x200)) << "a source without the bit leaves it";

    // The plain move bound.
    SRect out{1, 2, 3, 4};
    EXPECT_EQ(DefaultRenderBoundForLayerMove(nullptr, 0, 0, SPoint{5, 0}, SRect{10, 10, 20, 20}, SPoint{-3, 4}, out), 1u);
    // The rectangle at its offset (5, 0) is (15, 10, 25, 20), and after the further move by (-3,
    // 4) it is (12, 14, 22, 24). The result encloses both, so the old place is redrawn as well as
    // the new one.
    EXPECT_EQ(out, (SRect{12, 10, 25, 24}));
    SRect untouched{1, 2, 3, 4};
    // An empty rectangle answers 0 and leaves the output as it was, so a caller has to look at the
    // answer before using the bound.
    EXPECT_EQ(DefaultRenderBoundForLayerMove(nullptr, 0, 0, SPoint{5, 0}, SRect{}, SPoint{-3, 4}, untouched), 0u);
    EXPECT_EQ(untouched, (SRect{1, 2, 3, 4}));
}

// Four layers are saved, checked in the database and read back: a fill with its own colour, a
// draw-colour fill, a quick mask and a raster layer. Then two stored operation codes are changed
// and the file is read again.
TEST_F(FillAndSelectionLayersTest, SavedReopenedAndDrawnWithTheirOperations) {
    auto colour = BuildMonochromeFillLayer(canvas, 600, 300, 0);
    colour->SetName(S("colour"));
    SetMonochromeFillColor(colour, ZTRGBColor(uint8_t(200), uint8_t(100), uint8_t(50)));
    ASSERT_TRUE(root->AppendChild(colour));
    auto drawn = NewMonochromeFillLayer(canvas, 600, 300, 600, 300);
    drawn->SetName(S("drawn"));
    SetMonochromeFillColor(drawn, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    // This and the next two settings are there to be dropped: a draw-colour fill read back is no
    // reference, has no output attribute 1 and is not clipped, as checked after reopening.
    SetLayerReferLayer(drawn, 1);
    SetLayerOutputAttribute(drawn, 1);
    drawn->SetClipping(true);
    ASSERT_TRUE(root->AppendChild(drawn));
    auto* handle = Keep(CreateSelectAreaLayer(RootHandle(), -1, u"sel", 3, 0, 0));
    ASSERT_TRUE(handle);
    // Saved as a quick mask, so that reading has to turn it into an ordinary selection.
    handle->GetLayer()->SetAttributeFlags(0x200, true);
    auto plain = AddRaster(canvas, root, "plain");
    plain->SetParameterUInt(LayerParam::kSelectArea, 1);
    plain->RemoveParameter(LayerParam::kSelectArea);  // written as two nulls
    SaveCanvas(file, *project, canvas);

    // The columns are declared once each, and hold what the kinds wrote.
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM ParamScheme WHERE LabelName = 'MonochromeFillInfo';\n"
                  "SELECT COUNT(*) FROM ParamScheme WHERE LabelName IN ('SelectAreaLayerInfo', 'SelectAreaQuickMask');\n"),
              "1\n2\n");
    // Operations are stored as codes, and NULL means none is installed. The fills share 31 and 61,
    // only the draw-colour fill adds special render 20, and the selection stores just its
    // thumbnail code 40.
    EXPECT_EQ(Ask(".mode quote\nSELECT LayerName, SelectAreaLayerInfo, SelectAreaQuickMask, DrawToRenderMipmapType, "
                  "DrawToRenderOffscreenType, SpecialRenderType, MoveOffsetAndExpandType, FixOffsetAndExpandType, "
                  "RenderBoundForLayerMoveType, SetRenderThumbnailInfoType, DrawRenderThumbnailType, "
                  "MonochromeFillInfo IS NOT NULL FROM Layer WHERE LayerName != '' ORDER BY MainId;\n"),
              "'colour',NULL,NULL,31,61,NULL,31,31,31,31,31,1\n"
              "'drawn',NULL,NULL,31,61,20,31,31,31,31,31,1\n"
              "'sel',1,1,NULL,NULL,NULL,NULL,NULL,NULL,40,NULL,0\n"
              "'plain',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,0\n");
    // Each layer's "MipmapInfo" chain has as many rows as its "Mipmap" row says, from 100 percent down.
    EXPECT_EQ(Ask("WITH RECURSIVE chain(id, mip, n) AS (SELECT BaseMipmapInfo, MainId, 1 FROM Mipmap "
                  "UNION ALL SELECT i.NextIndex, c.mip, c.n + 1 FROM chain c JOIN MipmapInfo i ON i.MainId = c.id "
                  "WHERE i.NextIndex != 0) SELECT COUNT(*) FROM Mipmap m WHERE m.MipmapCount != "
                  "(SELECT MAX(n) FROM chain WHERE mip = m.MainId);\n"
                  "SELECT MIN(ThisScale), MAX(ThisScale) FROM MipmapInfo;\n"),
              "0\n25.0|100.0\n");

    // A draw-colour layer read without its special-render code gets none.
    {
        // Opened in a scope of its own, so that the project is closed again before the file is
        // edited with sqlite3 below.
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto r = opened.canvas->GetLayerManager()->GetRoot();
        ASSERT_EQ(r->GetChildCount(), 4);
        auto c = r->GetChildAt(0), d = r->GetChildAt(1), s = r->GetChildAt(2), p = r->GetChildAt(3);
        // Function addresses are compared: the stored code has to lead back to the very same
        // operation.
        EXPECT_EQ(GetLayerDrawToRenderMipmap(c), &MonochromeFillDrawToRenderMipmap);
        EXPECT_EQ(GetLayerDrawToRenderOffscreen(c), &MonochromeFillDrawToRenderOffscreen);
        EXPECT_FALSE(GetLayerSpecialRender(c));
        EXPECT_EQ(GetMonochromeFillColor(c), ZTRGBColor(uint8_t(200), uint8_t(100), uint8_t(50)));
        EXPECT_EQ(c->GetUpdateState(), 2);
        EXPECT_EQ(GetLayerSpecialRender(d), &MonochromeFillSpecialRender);
        EXPECT_EQ(GetLayerSpecialRenderType(d), 20);
        EXPECT_EQ(IsMonochromeFillDrawColorMode(d), 1);
        EXPECT_EQ(GetMonochromeFillColor(d), ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
        EXPECT_EQ(GetLayerReferLayer(d), 0u) << "a draw-colour fill is never a reference";
        EXPECT_FALSE(IsLayerOutputAttribute(d, 1));
        EXPECT_FALSE(d->IsClipping());
        uint32_t mark = 0;
        EXPECT_TRUE(s->GetParameterUInt(LayerParam::kSelectArea, mark) && mark == 1);
        EXPECT_FALSE(s->TestAttributeFlags(0x200)) << "a quick mask reads as a selection";
        // The name "sel" is replaced along with the cleared bit, just as when a quick mask is
        // copied.
        EXPECT_EQ(Name(s), "Selection");
        ASSERT_TRUE(s->GetRenderThumbnail());
        EXPECT_EQ(s->GetRenderThumbnail()->GetFixMode(), 3);
        // Two nulls in the columns have to read as an absent parameter, not as one with the value
        // 0, because presence alone would make this raster layer a selection.
        EXPECT_FALSE(p->HasParameter(LayerParam::kSelectArea));
        // Drawn through the reinstalled operations: the colour on every level.
        auto mipmap = c->GetRenderMipmap();
        // Asked for on level 0 only, yet all levels have to show the colour afterwards.
        GetLayerDrawToRenderMipmap(c)(c, SRect{0, 0, 600, 300}, 0);
        for (int32_t level = 0; level < mipmap->GetLevelCount(); ++level) {
            const auto pixel = ReadPixel(*mipmap->GetLevel(level), 10, 10);
            EXPECT_EQ(pixel.alpha, 255u) << level;
            EXPECT_EQ(pixel.c[2], 200u) << level;
        }
    }
    // Takes the special-render code away from one layer and gives the other a code these fills do
    // not use, to see what reading does without a matching operation.
    Ask("UPDATE Layer SET SpecialRenderType = NULL WHERE LayerName = 'drawn';\n"
        "UPDATE Layer SET DrawToRenderMipmapType = 32 WHERE LayerName = 'colour';\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto r = opened.canvas->GetLayerManager()->GetRoot();
    // Nothing is derived from the draw-colour settings: without the stored code the layer has no
    // special render.
    EXPECT_FALSE(GetLayerSpecialRender(r->GetChildAt(1)));
    EXPECT_FALSE(GetLayerDrawToRenderMipmap(r->GetChildAt(0))) << "another code installs nothing";
    EXPECT_EQ(Ask("PRAGMA integrity_check;\n"), "ok\n");
}

namespace {

// The fill over the base by the rules of the ordinary composite: its colour at full coverage, times the
// mask and the opacity, blended by its mode (0 normal, 2 multiply) and kept to the base's alpha when clipped.
const char* const kFillModel = R"PY(
import sys
import numpy as np

def over(drgb, da, rgb, a, mode, lock):
    a = a[..., None]
    dA = da[..., None]
    mix = drgb * rgb if mode == 2 else rgb + 0 * drgb
    if lock:
        return drgb + (mix - drgb) * a, da
    blended = (1 - dA) * rgb + dA * mix
    out = a + dA * (1 - a)
    safe = np.where(out > 0, out, 1)
    col = np.where(out > 0, (a * blended + dA * (1 - a) * drgb) / safe, drgb)
    return col, out[..., 0]

for line in sys.stdin:
    name, r, g, b, op, mode, mask, clip = line.split()
    base = load_plane('fillbase').astype(float) / 255.0
    H, W = base.shape[:2]
    a = np.full((H, W), int(op) / 256.0)
    if int(mask):
        a[H // 2:, :] = 0
    rgb = np.array([int(r), int(g), int(b)]) / 255.0
    col, al = over(base[..., :3], base[..., 3], rgb, a, int(mode), bool(int(clip)))
    got = load_plane(name).astype(int)
    want = np.dstack([np.round(col * 255), np.round(al * 255)]).astype(int)
    seen = want[..., 3] > 0
    da = np.abs(got[..., 3] - want[..., 3]).max()
    dc = np.abs(got[..., :3] - want[..., :3])[seen].max() if seen.any() else 0
    print(name, int(da), int(dc))
)PY";

} // namespace

// Both fill kinds (the draw colour and the own colour) at full and partial opacity, normal and multiply,
// with a mask showing the upper half and clipped to the base, rendered through the renderer over a base with
// opaque, half-covered and clear parts, on canvases of one and two bytes a channel: the fill tints what lies
// beneath and never erases it.
TEST_F(FillAndSelectionLayersTest, FillsTintWhatLiesBeneathThroughTheRenderer) {
    constexpr int32_t kW = 300, kH = 200;
    const ZTRGBColor red(uint8_t(255), uint8_t(0), uint8_t(0));
    std::vector<std::string> lines;
    // The base is painted alike in every combination, so its plane is written once, from the first
    // one, and serves the model for all of them.
    bool basePlaneWritten = false;
    int32_t n = 0;
    // Six choices of two values each give 64 combinations, every one on a canvas of its own.
    for (int32_t bytes : {1, 2})
    for (int32_t drawColor : {1, 0})
        for (int32_t opacity : {256, 128})
            for (int32_t mode : {0, 2})
                for (int32_t masked : {0, 1})
                    for (int32_t clip : {0, 1}) {
                        auto c = NewCanvas(*project, kW, kH, bytes);
                        auto top = c->GetLayerManager()->GetRoot();
                        auto base = ZTLayer::CreateWithColorType(c, kW, kH, SLayerColorType{}, bytes, kW, kH);
                        ASSERT_TRUE(top->AppendChild(base));
                        rendertest::Paint(*base->GetRenderOffscreen(), [](int32_t x, int32_t y, int32_t ch) -> uint32_t {
                            // Channel 0 is coverage: opaque for x below 100, 128 for the next
                            // hundred columns, clear for the rest. The colour channels vary with x
                            // and y, so a base that was covered up or shifted would show.
                            if (ch == 0) return x < 100 ? 255u : x < 200 ? 128u : 0u;
                            return ch == 1 ? uint32_t(90 + y % 50) : ch == 2 ? 90u : uint32_t(x % 200);
                        });
                        if (!basePlaneWritten) {
                            testkit::WritePlane("fillbase", rendertest::PlaneOf(*base->GetRenderOffscreen(),
                                                                                base->GetRenderOffscreen()->GetBounds()));
                            basePlaneWritten = true;
                        }
                        // Both kinds are filled with the same red and have to look the same, so
                        // the model is not told which one it gets.
                        auto fill = drawColor ? NewMonochromeFillLayer(c, kW, kH, kW, kH)
                                              : BuildMonochromeFillLayer(c, kW, kH, 0);
                        ASSERT_TRUE(fill);
                        SetMonochromeFillColor(fill, red);
                        fill->SetOpacity(opacity);
                        fill->SetComposite(mode);
                        fill->SetClipping(clip != 0);
                        if (masked) {
                            auto mask = ZTVOffscreen::CreateElement(fill);
                            mask->InitAlpha(kW, kH, 1);
                            // Shows rows 0 to 99 and hides the rest, matching the model, which
                            // clears its coverage from H // 2 down.
                            rendertest::Paint(*mask, [kH](int32_t, int32_t y, int32_t) { return y < kH / 2 ? 255u : 0u; });
                            fill->SetMaskOffscreen(mask, true);
                        }
                        ASSERT_TRUE(top->AppendChild(fill));
                        // Runs after both layers are in the tree and the clipping flag is set, and
                        // before the canvas is drawn, so the clip groups match the final order.
                        c->GetLayerManager()->UpdateClipComposites(kW, kH, bytes);
                        bool drawn = false;
                        const auto view = rendertest::DrawCanvas(c, &drawn);
                        EXPECT_TRUE(drawn);
                        const std::string name = "fill" + std::to_string(n++);
                        testkit::WritePlane(name, view);
                        // The first eight words are the model's input. The draw-colour and
                        // byte-depth words behind them only tell a failing combination apart in
                        // the messages.
                        lines.push_back(name + " 255 0 0 " + std::to_string(opacity) + " " + std::to_string(mode) + " " +
                                        std::to_string(masked) + " " + std::to_string(clip) + " drawColor=" +
                                        std::to_string(drawColor) + " bytes=" + std::to_string(bytes));
                    }
    std::vector<std::string> asked = lines;
    // The model unpacks exactly eight words a line, so the extra ones are cut off in a copy while
    // the full lines stay available as labels.
    for (auto& line : asked) line = line.substr(0, line.find(" drawColor"));
    // The model answers with the largest alpha and colour differences in steps of 255, and up to 2
    // is accepted for rounding. Colour is compared only where the expected alpha is above 0, since
    // a clear pixel has no visible colour.
    rendertest::ExpectAnswersWithin(testkit::RunPythonWithPlanes(kFillModel, asked), lines, 2);
}
