// What a layer material keeps of the layers it is made from: their bounds, whether a folder holds
// anything, the pictures of filter layers, and the system tags of the layer kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/material/FilterLayerIcon.h"
#include "framework/document/material/LayerKindTags.h"
#include "framework/document/material/LayerMaterialBounds.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/vector/ZTSpecialRulerManager.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace projecttest;

namespace layermaterialtest {

// The sides differ from each other and from 256, so a result of 300 by 200 can be told apart from
// the 256 by 256 that filters and one-colour fills report.
constexpr int32_t kWidth = 300, kHeight = 200;

// The rectangle is in the coordinates of the layer's own image; layer and image offsets are added
// later by the bounds code. The layer must have a render image.
inline void Paint(const std::shared_ptr<ZTLayer>& layer, const SRect& rect) {
    const ZTChannel opaque(uint8_t(255));
    ZTVOffscreen::FillRect(layer->GetRenderOffscreen().get(), rect, ZTRGBColor(uint8_t(200), uint8_t(10), uint8_t(10)),
                           &opaque);
}

// The layer is made for the canvas but not put in its tree, so a test can measure it alone or
// append it to a folder of its own. The image size is w by h, while the last two arguments carry
// the canvas size.
inline std::shared_ptr<ZTLayer> Free(const std::shared_ptr<ZTCanvas>& canvas, int32_t w = 64, int32_t h = 64) {
    return ZTLayer::CreateWithColorType(canvas, w, h, SLayerColorType{}, 1, canvas->GetWidthInPixels(),
                                        canvas->GetHeightInPixels());
}

inline std::shared_ptr<ZTLayer> FolderOf(const std::shared_ptr<ZTCanvas>& canvas) {
    return ZTLayer::CreateWithOffscreen(canvas, 0, 0, 1, canvas->GetWidthInPixels(), canvas->GetHeightInPixels());
}

// The layer's image stays unpainted, so bounds or tags found for it come from the filter parameter
// and not from pixels.
inline std::shared_ptr<ZTLayer> FilterLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t kind) {
    auto layer = Free(canvas);
    layer->SetParameter(LayerParam::kFilterLayer, CreateFilterLayerInfo(kind));
    return layer;
}

// A folder drawn from vector data of the frame kind.
inline std::shared_ptr<ZTLayer> VectorFolder(const std::shared_ptr<ZTCanvas>& canvas) {
    auto folder = FolderOf(canvas);
    constexpr int32_t kVectorFolderType = 14, kFrameKind = 3;
    // The folder gets both marks, the render type 14 and a vector manager of kind 3 attached to
    // it. The tests below expect such a folder to count as vector only and to be tagged as a
    // panel.
    folder->SetParameterInt(LayerParam::kSpecialRenderType, kVectorFolderType);
    SetLayerVectorManager(folder, std::make_shared<ZTVectorManager>(folder, std::weak_ptr<ZTBrushStyleManager>(), kFrameKind));
    return folder;
}

inline std::shared_ptr<ZTLayer> MonochromeFill(const std::shared_ptr<ZTCanvas>& canvas, const ZTRGBColor& color) {
    auto layer = NewMonochromeFillLayer(canvas, canvas->GetWidthInPixels(), canvas->GetHeightInPixels(),
                                        canvas->GetWidthInPixels(), canvas->GetHeightInPixels());
    SetMonochromeFillColor(layer, color);
    return layer;
}

inline std::shared_ptr<ZTLayer> GradationFill(const std::shared_ptr<ZTCanvas>& canvas, bool oneColor) {
    auto layer = NewGradationFillLayer(canvas, canvas->GetWidthInPixels(), canvas->GetHeightInPixels(),
                                       canvas->GetWidthInPixels(), canvas->GetHeightInPixels());
    // Colour mode 1 turns the gradation into a one-colour fill, which is then measured as 256 by
    // 256 and tagged Monochrome, like a real monochrome fill. Without it the fill takes the canvas
    // size and the tag Gradation.
    if (oneColor) GetGradationFillInfo(layer)->SetColorMode(1);
    return layer;
}

// The returned effect is the object the layer holds, so a caller can go on changing tone settings
// through it after this call, or switch the tone off again, and the layer's tags follow.
inline std::shared_ptr<ZTLayerEffectInfo> ToneOn(const std::shared_ptr<ZTLayer>& layer) {
    auto effect = std::make_shared<ZTLayerEffectInfo>();
    effect->SetToneEnabled(1, 600.0);
    layer->SetParameterLayerEffectInfo(LayerParam::kLayerEffect, effect);
    return effect;
}

// Writes the edges as left, top, right, bottom, so that tables can hold expected bounds as plain
// text and a failed comparison prints all four numbers.
inline std::string Rect(const SRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

} // namespace layermaterialtest

namespace {

using namespace layermaterialtest;

class LayerMaterialBoundsTest : public LayerKindFileTest {
protected:
    LayerMaterialBoundsTest() : LayerKindFileTest("bounds.clip", kWidth, kHeight) {}
    void RegisterKinds() override { RegisterCommonParameterFactory(0); }
    // Starts from an empty rectangle and passes the canvas size on, which is where the 300 by 200
    // of a gradation fill comes from.
    SRect Bounds(const std::shared_ptr<ZTLayer>& layer, bool recursive) {
        SRect out{0, 0, 0, 0};
        ComputeLayerBounds(out, layer, kWidth, kHeight, recursive);
        return out;
    }
};

// Both factors are divided by the larger one when that exceeds 1, so the proportions stay: (1.5,
// 3) becomes (0.5, 1). At exactly 1 or below, the call returns false and leaves its outputs alone,
// which the -1 values show.
TEST_F(LayerMaterialBoundsTest, TheLargerScaleFactorIsLimitedToOne) {
    struct Case {
        double x, y;
        bool limited;
        double lx, ly;
    } const cases[] = {
        {1, 1, false, -1, -1}, {2, 2, true, 1, 1}, {1.5, 3, true, 0.5, 1}, {3, 2, true, 1, 2.0 / 3.0}, {0.5, 2, true, 0.25, 1},
        {0.5, 0.25, false, -1, -1},
    };
    for (const auto& c : cases) {
        double lx = -1, ly = -1;
        EXPECT_EQ(LimitScaleToOne(c.x, c.y, lx, ly), c.limited) << c.x << " " << c.y;
        EXPECT_DOUBLE_EQ(lx, c.lx) << c.x << " " << c.y;
        EXPECT_DOUBLE_EQ(ly, c.ly) << c.x << " " << c.y;
    }
}

// A layer far out: its content's rectangle on the canvas ends at the 32-bit range's edge instead of wrapping.
TEST_F(LayerMaterialBoundsTest, TheContentOfAFarLayerEndsAtTheRangesEdge) {
    constexpr int32_t kMax = INT32_MAX;
    struct Case {
        SPoint offset;
        SRect want;
    } const cases[] = {
        {{kMax - 15, 0}, {kMax - 5, 10, kMax, 20}},
        {{0, kMax - 12}, {10, kMax - 2, 20, kMax}},
        {{-40, 5}, {-30, 15, -20, 25}},
    };
    for (const auto& c : cases) {
        auto layer = Free(canvas);
        Paint(layer, SRect{10, 10, 20, 20});
        layer->SetOffset(c.offset.x, c.offset.y);
        EXPECT_EQ(Rect(Bounds(layer, false)), Rect(c.want)) << c.offset.x << "," << c.offset.y;
    }
}

TEST_F(LayerMaterialBoundsTest, FoldersFillsAndFiltersMeasureAsTheirKindSays) {
    auto empty = FolderOf(canvas);
    auto withFilter = FolderOf(canvas);
    withFilter->AppendChild(FilterLayer(canvas, 1));
    auto gradation = GradationFill(canvas, false);
    gradation->SetOffset(40, 30);
    auto variant = GradationFill(canvas, true);
    auto fill = MonochromeFill(canvas, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)));
    auto raster = Free(canvas, 100, 80);
    Paint(raster, SRect{5, 6, 25, 16});
    raster->SetOffset(7, 3);
    // The image has an offset of its own besides the layer's, and both count: left is 5 + 7 + 10 =
    // 22 and top is 6 + 3 + 20 = 29, with right and bottom moved by the same 17 and 23.
    raster->SetRenderOffscreenOffset(10, 20);
    auto blank = Free(canvas, 100, 80);
    auto folder = FolderOf(canvas);
    folder->AppendChild(blank);
    auto painted = Free(canvas, 100, 80);
    Paint(painted, SRect{60, 70, 90, 80});
    folder->AppendChild(painted);
    // The filter's 256 by 256 swallows the painted child's 60,70,90,80 in the union. The folder
    // built after the table has no filter and so shows the painted rectangle itself.
    folder->AppendChild(FilterLayer(canvas, 2));
    struct Case {
        const char* name;
        std::shared_ptr<ZTLayer> layer;
        bool recursive;
        const char* bounds;
    } const cases[] = {
        {"an empty folder", empty, true, "0,0,0,0"},
        {"a folder of one filter", withFilter, true, "0,0,256,256"},
        {"the same without recursion", withFilter, false, "0,0,0,0"},
        {"a gradation fill, whatever its offsets", gradation, false, "0,0,300,200"},
        {"a gradation fill of one colour", variant, false, "0,0,256,256"},
        {"a monochrome fill", fill, false, "0,0,256,256"},
        {"a raster layer at its image's origin", raster, false, "22,29,42,39"},
        {"a layer without content", blank, false, "0,0,0,0"},
        {"a folder unites its children", folder, true, "0,0,256,256"},
    };
    for (const auto& c : cases) EXPECT_EQ(Rect(Bounds(c.layer, c.recursive)), c.bounds) << c.name;
    auto plain = FolderOf(canvas);
    // The painted layer also sits in the folder above, so this step comes after the table has been
    // measured.
    plain->AppendChild(painted);
    EXPECT_EQ(Rect(Bounds(plain, true)), "60,70,90,80");
}

TEST_F(LayerMaterialBoundsTest, AnEnlargedImageIsMeasuredAtOneHundredPercent) {
    auto layer = Free(canvas);
    auto record = ZTResizableImageInfo::Create(0, 100, 60, 150.0, 100.0);
    // The larger factor is 3, so both are divided by it and the image is measured at (1, 2/3).
    // Around the centre (150, 100) this makes 100 wide by 40 high.
    record->SetScale(3.0, 2.0);
    layer->SetParameter(LayerParam::kResizableImage, record);
    // The same image shown at (1, 2/3) is what the bounds must be.
    auto expected = ZTResizableImageInfo::Create(0, 100, 60, 150.0, 100.0);
    expected->SetScale(1.0, 2.0 / 3.0);
    EXPECT_EQ(Rect(Bounds(layer, false)), Rect(expected->GetBounds()));
    // The mesh spans 100..200 x 80..120; the bounds hold its points.
    EXPECT_EQ(Rect(expected->GetBounds()), "100,80,201,121");
    // The record belongs to the layer and is shared with it. Measuring must leave it as it was, or
    // asking for the bounds would shrink the image itself.
    EXPECT_EQ(record->ScaleX, 3.0) << "the scale is set back";
    EXPECT_EQ(record->ScaleY, 2.0);
    // Shown at most at 100 % already: measured as it is.
    record->SetScale(0.5, 0.5);
    EXPECT_EQ(Rect(Bounds(layer, false)), Rect(record->GetBounds()));
}

TEST_F(LayerMaterialBoundsTest, FoldersAreClassifiedByWhatTheyHold) {
    auto vectorOnly = FolderOf(canvas);
    vectorOnly->AppendChild(VectorFolder(canvas));
    vectorOnly->AppendChild(VectorFolder(canvas));
    auto masked = FolderOf(canvas);
    masked->AppendChild(VectorFolder(canvas));
    auto mask = rendertest::MakeImage(kWidth, kHeight, 1, 1);
    const ZTChannel half(uint8_t(128));
    // A half-strength patch of 10 by 10 is enough for the mask to count as holding data; it need
    // not be opaque or cover the layer.
    ZTVOffscreen::FillRect(mask.get(), SRect{0, 0, 10, 10}, ZTRGBColor(), &half);
    masked->SetMaskOffscreen(mask, true);
    auto empty = FolderOf(canvas);
    empty->AppendChild(Free(canvas));
    auto withFills = FolderOf(canvas);
    withFills->AppendChild(MonochromeFill(canvas, ZTRGBColor(uint8_t(9), uint8_t(9), uint8_t(9))));
    withFills->AppendChild(GradationFill(canvas, true));
    auto withGradation = FolderOf(canvas);
    withGradation->AppendChild(VectorFolder(canvas));
    withGradation->AppendChild(GradationFill(canvas, false));
    auto painted = FolderOf(canvas);
    auto raster = Free(canvas);
    Paint(raster, SRect{1, 1, 2, 2});
    painted->AppendChild(raster);
    struct Case {
        const char* name;
        std::shared_ptr<ZTLayer> layer;
        int32_t vectorOnly, empty;
    } const cases[] = {
        {"vector folders only", vectorOnly, 1, 0},
        {"a mask with data, whatever the children", masked, 0, 0},
        {"a blank layer", empty, 0, 1},
        {"fills of one colour draw nothing worth keeping", withFills, 0, 1},
        {"a gradation fill is content", withGradation, 0, 0},
        {"pixels", painted, 0, 0},
    };
    for (const auto& c : cases) {
        // Both outputs start at 7, which is neither answer, so a value left unwritten for a folder
        // would fail the comparison.
        int32_t v = 7, e = 7;
        ClassifyFolderForMaterial(c.layer, v, e);
        EXPECT_EQ(v, c.vectorOnly) << c.name;
        EXPECT_EQ(e, c.empty) << c.name;
    }
    // Not a folder: never vector only; empty as the caller had it unless its mask holds data.
    auto layer = Free(canvas);
    int32_t v = 7, e = 5;
    // For a layer that is no folder the first output is set to 0 but the second keeps the caller's
    // 5. Callers must therefore set it before the call.
    ClassifyFolderForMaterial(layer, v, e);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(e, 5);
    // The mask is cloned so that this layer does not share its image with the masked folder above.
    // With data in the mask the second output is now written as 0.
    layer->SetMaskOffscreen(ZTVOffscreen::Clone(mask), true);
    ClassifyFolderForMaterial(layer, v, e);
    EXPECT_EQ(e, 0);
}

TEST_F(LayerMaterialBoundsTest, TheLayerKindWalkNamesEachKindOnce) {
    auto masked = Free(canvas);
    auto mask = rendertest::MakeImage(kWidth, kHeight, 1, 1);
    // This mask is left blank. The tag LayerMask needs a blank mask that is switched on; with
    // content, or with masking off as in the two layers below, the tag is LayerMaskClipping.
    masked->SetMaskOffscreen(mask, true);
    masked->SetMasking(true);
    auto clipped = Free(canvas);
    auto content = rendertest::MakeImage(kWidth, kHeight, 1, 1);
    const ZTChannel full(uint8_t(255));
    ZTVOffscreen::FillRect(content.get(), SRect{3, 3, 9, 9}, ZTRGBColor(), &full);
    clipped->SetMaskOffscreen(content, true);
    clipped->SetMasking(true);
    auto unmasking = Free(canvas);
    unmasking->SetMaskOffscreen(ZTVOffscreen::Clone(mask), true);
    unmasking->SetMasking(false);
    auto image = Free(canvas);
    image->SetParameter(LayerParam::kResizableImage, ZTResizableImageInfo::Create(0, 10, 10, 5.0, 5.0));
    auto vector = Free(canvas);
    SetLayerVectorManager(vector, std::make_shared<ZTVectorManager>(vector, std::weak_ptr<ZTBrushStyleManager>(), 0));
    auto balloon = Free(canvas);
    SetLayerVectorManager(balloon, std::make_shared<ZTVectorManager>(balloon, std::weak_ptr<ZTBrushStyleManager>(), 1));
    auto ruler = Free(canvas);
    // Two plain integers are enough for the tags Ruler and SpecialRuler. PersRuler depends on the
    // rulers inside a real manager, which the helper below builds.
    ruler->SetParameterUInt(LayerParam::kRulerVectorData, 1);
    ruler->SetParameterUInt(LayerParam::kSpecialRuler, 1);
    // The kind under which a ruler is appended has to match the class created for it, so the two
    // are chosen together. Guides and perspective rulers share two tags, and perspective adds
    // PersRuler.
    const auto specialRulers = [&](int32_t kind) {
        auto layer = Free(canvas);
        auto manager = ZTSpecialRulerManager::Create(layer);
        if (kind == kRulerKindPerspective) manager->Append(kind, ZTSpecialRuler::Create<ZTRulerPerspective>(layer));
        else manager->Append(kind, ZTSpecialRuler::Create<ZTRulerGuide>(layer));
        layer->SetParameter(LayerParam::kSpecialRuler, manager);
        return layer;
    };
    auto threeD = Free(canvas);
    threeD->SetParameterUInt(LayerParam::k3DManager, 1);
    auto selection = Free(canvas);
    selection->SetParameterUInt(LayerParam::kSelectArea, 1);
    auto folder = FolderOf(canvas);
    folder->AppendChild(Free(canvas));
    // The count covers the folder and its two children, 3 in total, and the folder's own tag comes
    // first. A panel folder, by contrast, gets vector tags without LayerFolder and counts as 1.
    folder->AppendChild(vector);
    struct Case {
        const char* name;
        std::shared_ptr<ZTLayer> layer;
        const char* tags;
        int32_t count;
    } const cases[] = {
        {"a raster layer", Free(canvas), "OtherLayer", 1},
        {"an image material", image, "Resizable", 1},
        {"a vector layer", vector, "VectorLayer", 1},
        {"a gradation fill", GradationFill(canvas, false), "Gradation", 1},
        {"a gradation fill of one colour", GradationFill(canvas, true), "Monochrome", 1},
        {"a monochrome fill", MonochromeFill(canvas, ZTRGBColor()), "Monochrome", 1},
        {"a selection stock", selection, "SelectAreaStock", 1},
        {"a panel folder", VectorFolder(canvas), "VectorLayer,Panel", 1},
        {"a folder counts its children", folder, "LayerFolder,OtherLayer,VectorLayer", 3},
        {"a balloon", balloon, "VectorLayer,Balloon", 1},
        {"a 3D layer", threeD, "3DLayer", 1},
        {"rulers", ruler, "OtherLayer,Ruler,SpecialRuler", 1},
        {"a guide ruler", specialRulers(kRulerKindGuide), "OtherLayer,Ruler,SpecialRuler", 1},
        {"a perspective ruler", specialRulers(kRulerKindPerspective), "OtherLayer,Ruler,SpecialRuler,PersRuler", 1},
        {"an empty masking mask", masked, "OtherLayer,LayerMask", 1},
        {"a masking mask with content", clipped, "OtherLayer,LayerMaskClipping", 1},
        {"a mask that does not mask", unmasking, "OtherLayer,LayerMaskClipping", 1},
    };
    for (const auto& c : cases) {
        auto names = std::make_shared<ZTTagNameList>();
        int32_t count = 0;
        CollectLayerKindTags(names, count, c.layer);
        // The names are joined in list order, so the comparison checks the order of the tags as
        // well as their presence.
        std::string joined;
        for (const auto& n : *names) joined += (joined.empty() ? "" : ",") + dbtest::Narrow(*n);
        EXPECT_EQ(joined, c.tags) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
}

TEST_F(LayerMaterialBoundsTest, AMaterialOfOneTonedLayerCarriesItsToneTags) {
    const auto tags = [](const std::vector<std::shared_ptr<ZTLayer>>& layers) {
        auto names = std::make_shared<ZTTagNameList>();
        MakeLayerMaterialTags(names, layers);
        std::string joined;
        for (const auto& n : *names) joined += (joined.empty() ? "" : ",") + dbtest::Narrow(*n);
        return joined;
    };
    auto toned = Free(canvas);
    auto effect = ToneOn(toned);
    effect->SetToneLine(65.0);
    effect->SetToneDotKind(1);
    // The density is set here but must not appear: this raster layer with dot kind 1 is tagged
    // with its line count, while the monochrome fill below with dot kind 7 gets noise size and
    // density and no line count.
    effect->SetToneDensity(40);
    EXPECT_EQ(tags({toned}), "OtherLayer,ToneEffect,ToneScreening_1,ToneLine_65.0");
    auto fill = MonochromeFill(canvas, ZTRGBColor());
    auto fillEffect = ToneOn(fill);
    fillEffect->SetToneDotKind(7);
    fillEffect->SetToneSettingA(30);
    fillEffect->SetToneDensity(40);
    EXPECT_EQ(tags({fill}), "Monochrome,ToneEffect,ToneScreening_7,ToneNoiseSize_30,ToneDensity_40");
    // The tone is still on here, so it is the second layer that drops the tone tags. Two raster
    // layers give OtherLayer once, followed by MultiLayer.
    EXPECT_EQ(tags({toned, Free(canvas)}), "OtherLayer,MultiLayer") << "two layers: no tone tags";
    effect->SetToneEnabled(0, 600.0);
    EXPECT_EQ(tags({toned}), "OtherLayer");
    // A null entry in the list is passed over and adds no tag.
    EXPECT_EQ(tags({nullptr}), "");
}

// Adds the resources that icon pictures are loaded from to the bounds fixture. The language and
// the image services are in place before the manager is created, and teardown removes the manager
// before it clears the language callback and lets the base fixture go.
class FilterLayerIconTest : public LayerMaterialBoundsTest {
protected:
    static int32_t English() { return 3; }
    void SetUp() override {
        LayerMaterialBoundsTest::SetUp();
        SetResourceLanguage(&English);
        InstallResourceImageServices();
        ZTResourceManager::Create();
    }
    void TearDown() override {
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        LayerMaterialBoundsTest::TearDown();
    }
};

TEST_F(FilterLayerIconTest, EveryFilterKindWithAnIconHasOneAndOthersNone) {
    // The range runs one step past both ends of the valid kinds, so 0 and 10 check that a filter
    // layer of a kind without a picture gives null.
    for (int32_t kind = 0; kind <= 10; ++kind) {
        auto icon = GetFilterLayerIcon(FilterLayer(canvas, kind));
        EXPECT_EQ(icon != nullptr, kind >= 1 && kind <= 9) << kind;
        if (icon) {
            EXPECT_EQ(icon->GetWidth(), 48) << kind;
        }
    }
    EXPECT_FALSE(GetFilterLayerIcon(Free(canvas))) << "not a filter layer";
    EXPECT_FALSE(GetFilterLayerIcon(nullptr));
    EXPECT_EQ(GetFilterLayerIconId(8), 0x160022u);
}

TEST_F(FilterLayerIconTest, TheIconIsCentredOrCroppedAroundItsCentre) {
    auto layer = FilterLayer(canvas, 3);
    auto icon = GetFilterLayerIcon(layer);
    ASSERT_TRUE(icon);
    auto whole = rendertest::MakeImage(48, 48, 1, 33);
    // Draws the full icon into a 48 by 48 image as the reference, against which the drawings in
    // the targets are compared pixel by pixel.
    icon->DrawPart(*whole, 0, 0, 0, 0, 48, 48);
    const auto iconPlane = rendertest::PlaneOf(*whole, whole->GetBounds());
    struct Case {
        int32_t side;
        int32_t at, from, length;
    } const cases[] = {{128, 40, 0, 48}, {30, 0, 9, 30}, {48, 0, 0, 48}};
    for (const auto& c : cases) {
        auto target = rendertest::MakeImage(c.side, c.side, 1, 33);
        DrawFilterLayerIcon(layer, target);
        const auto plane = rendertest::PlaneOf(*target, target->GetBounds());
        int32_t wrong = 0;
        for (int32_t y = 0; y < c.side; ++y)
            for (int32_t x = 0; x < c.side; ++x) {
                const bool inside = x >= c.at && x < c.at + c.length && y >= c.at && y < c.at + c.length;
                const uint8_t* got = plane.At(y, x);
                // Maps a target pixel back to the icon: with side 128, pixel 40 reads icon pixel
                // 0; with side 30, pixel 0 reads icon pixel 9. Outside the icon there is no
                // source, and the four channels must still be 0.
                const uint8_t* want = inside ? iconPlane.At(y - c.at + c.from, x - c.at + c.from) : nullptr;
                for (int32_t k = 0; k < 4; ++k)
                    if (got[k] != (want ? want[k] : 0)) ++wrong;
            }
        // Differing channels are counted and checked once per size, so a misplaced icon gives one
        // failure and not thousands.
        EXPECT_EQ(wrong, 0) << c.side;
    }
}

} // namespace
