// The common parameters in memory: typed access, draft marks, the shown image area, upper-mipmap levels,
// preview colour types and what they hand to thumbnails and mipmaps, the layer copy, the plug-in entries,
// bank items moved between banks, the comic story record and the small helpers.
#include <gtest/gtest.h>

#include "framework/document/canvas/ZTComicStoryInfo.h"
#include "framework/document/canvas/ZTLayerObject.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/items/ZTCanvasItemBase.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace projecttest;
using namespace Zantor::LayerParam;

namespace {

// Each test starts from a new project holding one 100 by 80 canvas, its root and a raster layer
// "L", so parameters stored by one test can't reach another. Tests that need an untouched layer
// take one from Fresh() instead of reusing `layer`.
class CommonParametersTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The common factory goes in before the first layer exists. The layer copy and the plug-in
        // table get their common entries through it; the end of the plug-in test shows what is
        // left without it.
        RegisterCommonParameterFactory(0);
        project = std::make_unique<Project>();
        canvas = NewCanvas(*project, 100, 80);
        root = canvas->GetLayerManager()->GetRoot();
        layer = AddRaster(canvas, root, "L");
    }
    // References are dropped in the reverse order of SetUp, from the layer up to the project, and
    // the base class is torn down last, so the layers and the canvas are released while the
    // project is still there.
    void TearDown() override {
        layer.reset();
        root.reset();
        canvas.reset();
        project.reset();
        ProjectTest::TearDown();
    }
    // Adds another raster layer under the same root. The table-driven tests call it once per case,
    // so a case starts without the parameters of the one before.
    std::shared_ptr<ZTLayer> Fresh() { return AddRaster(canvas, root, "N"); }

    std::unique_ptr<Project> project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> root, layer;
};

// The three hooks have empty bodies because the tests compare their addresses and don't call them.
// Their parameter lists differ on purpose: the signature is part of the stored type that a read
// must match.
void DrawHook(std::shared_ptr<ZTLayer>, SRect, std::shared_ptr<ZTProgress>) {}
void MipmapHook(std::shared_ptr<ZTLayer>, SRect, int32_t) {}
void SpecialHook(std::shared_ptr<ZTLayer>, SRect, int32_t, ZTVOffscreenAccessor&, ZTBlockRender&, double, int32_t, uint32_t,
                 uint32_t, std::shared_ptr<ZTMipmap>) {}

} // namespace

TEST_F(CommonParametersTest, TypedAccessAnswersOnlyForTheStoredType) {
    layer->SetParameterInt(kMaterialContentType, 5);
    // 77 is a marker. A read that fails must not write to its output, so the caller's default
    // survives; the 66 below does the same for the signed read.
    uint32_t u = 77;
    EXPECT_FALSE(layer->GetParameterUInt(kMaterialContentType, u));
    EXPECT_EQ(u, 77u);  // left as it was
    layer->SetParameterUInt(kReferLayer, 1);
    int32_t i = 66;
    EXPECT_FALSE(layer->GetParameterInt(kReferLayer, i));
    EXPECT_EQ(i, 66);
    // A hook read with another signature counts as absent.
    SetLayerDrawToRenderMipmap(layer, &MipmapHook, 9);
    EXPECT_EQ(GetLayerDrawToRenderMipmap(layer), &MipmapHook);
    // The variable's type decides which type is asked for. The id holds a mipmap hook, so reading
    // it as an offscreen hook fails although the id is present.
    LayerDrawToOffscreenHook other = &DrawHook;
    EXPECT_FALSE(layer->GetParameter(kDrawToRenderMipmap, other));
    // The number given along with the hook is stored under an id of its own, so it can be read
    // apart from the hook.
    EXPECT_EQ(layer->GetIntOrZero(kDrawToRenderMipmapType), 9);
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(layer), nullptr);
    // Shared values come out as the same object; the upper-mipmap map as a copy.
    auto set = std::make_shared<ZTUuidSet>();
    layer->SetParameter(kBankItemUuid, set);
    std::shared_ptr<ZTUuidSet> out;
    ASSERT_TRUE(layer->GetParameter(kBankItemUuid, out));
    EXPECT_EQ(out, set);
    auto mipmap = ZTMipmap::Create(layer);
    layer->SetParameter(kSeparateCacheMipmap, mipmap);
    EXPECT_EQ(layer->GetMipmap(kSeparateCacheMipmap), mipmap);
    EXPECT_EQ(GetLayerMipmap2810(layer), mipmap);
    // This id holds an unsigned 1, not a mipmap, so the mipmap getter answers null.
    EXPECT_FALSE(layer->GetMipmap(kReferLayer));
    layer->SetPreviewRenderColorType(kMaskPreviewColorType, SPreviewRenderColorType{1, 0, 0, 0, 0, 0, 0, 0});
    SPreviewRenderColorType preview;
    EXPECT_TRUE(layer->GetPreviewRenderColorType(kMaskPreviewColorType, preview));
    EXPECT_EQ(preview.index, 1);
    // A setter after a removal takes the id out of the removed set; a removal of an absent id records nothing.
    layer->RemoveParameter(kReferLayer);
    EXPECT_TRUE(layer->IsParameterRemoved(kReferLayer));
    SetLayerReferLayer(layer, 2);
    EXPECT_FALSE(layer->IsParameterRemoved(kReferLayer));
    auto fresh = Fresh();
    SetLayerReferLayer(fresh, 0);
    EXPECT_FALSE(fresh->IsParameterRemoved(kReferLayer));
    // The special-render bit follows the hook.
    SetLayerSpecialRender(layer, &SpecialHook, 4);
    EXPECT_TRUE(layer->TestAttributeFlags(LayerBits::kAttrSpecialRender));
    EXPECT_EQ(GetLayerSpecialRenderType(layer), 4);
    // A null hook takes the special render away again: the attribute bit is cleared and the getter
    // answers null.
    SetLayerSpecialRender(layer, nullptr, 0);
    EXPECT_FALSE(layer->TestAttributeFlags(LayerBits::kAttrSpecialRender));
    EXPECT_EQ(GetLayerSpecialRender(layer), nullptr);
    // Missing layers answer as layers without the parameter.
    EXPECT_EQ(GetLayerDrawColorEnable(nullptr), 0u);
    EXPECT_FALSE(IsLayerDrawUpperMipmapInUse(nullptr));
    EXPECT_EQ(GetLayerComposite(nullptr), 0);
    // There is no result to check here; the call has to return without touching the null layer.
    MarkLayerDrawUpperMipmapInUse(nullptr);
}

TEST_F(CommonParametersTest, DraftOperationsLeaveTheFurtherAttributesAlone) {
    // Start value (-1 absent), then what each operation leaves (-1 absent).
    struct Case {
        // One row per start value. A row reads as: start, then the value left by mark, clear, set
        // on, set off, and a direct store of 1. With start 2 the four draft operations leave 2,
        // and the direct store replaces it by 1.
        int32_t start;
        int32_t mark, clear, setOn, setOff, output1;
    };
    const Case cases[] = {
        {-1, 1, -1, 1, -1, 1}, {0, 1, -1, 1, -1, 1}, {1, 1, -1, 1, -1, 1}, {2, 2, 2, 2, 2, 1}, {3, 3, 3, 3, 3, 1},
    };
    // Absent becomes -1 so that it can be told from a stored 0, which the unsigned read alone
    // would leave looking the same.
    auto value = [](const std::shared_ptr<ZTLayer>& l) {
        uint32_t v = 0;
        return l->GetParameterUInt(kOutputAttribute, v) ? int32_t(v) : -1;
    };
    for (const Case& c : cases) {
        // The order of these operations must match the order of `expected` below, since both are
        // indexed by k.
        std::function<void(const std::shared_ptr<ZTLayer>&)> ops[5] = {
            [](auto& l) { MarkLayerDraft(l); }, [](auto& l) { ClearLayerDraft(l); }, [](auto& l) { SetLayerDraft(l, true); },
            [](auto& l) { SetLayerDraft(l, false); }, [](auto& l) { SetLayerOutputAttribute(l, 1); }};
        const int32_t expected[5] = {c.mark, c.clear, c.setOn, c.setOff, c.output1};
        for (int32_t k = 0; k < 5; ++k) {
            auto l = Fresh();
            // For start -1 nothing is stored, so the operation meets a layer that lacks the
            // parameter altogether.
            if (c.start >= 0) SetLayerOutputAttribute(l, uint32_t(c.start));
            ops[k](l);
            EXPECT_EQ(value(l), expected[k]) << "start " << c.start << " operation " << k;
            // Clear covers both absent and 0, while draft means exactly 1. A layer with 2 or 3 is
            // therefore neither clear nor draft.
            EXPECT_EQ(IsLayerOutputAttributeClear(l), expected[k] <= 0);
            EXPECT_EQ(IsLayerDraft(l), expected[k] == 1);
        }
    }
    auto folder = AddFolder(canvas, root, "F");
    auto inner = AddFolder(canvas, folder, "G");
    auto deep = AddRaster(canvas, inner, "D");
    EXPECT_FALSE(IsLayerOrAncestorDraft(deep));
    // The mark sits two levels above the raster layer. The ancestor query has to climb through the
    // inner folder to find it, while the layer's own attribute stays absent and reads as 0.
    MarkLayerDraft(folder);
    EXPECT_TRUE(IsLayerOrAncestorDraft(deep));
    EXPECT_FALSE(IsLayerDraft(deep));
    EXPECT_TRUE(IsLayerOutputAttribute(deep, 0));
}

TEST_F(CommonParametersTest, ShownImageAreaGetsItsDefaultColourOnce) {
    // The setter returns whether the value changed. An absent value counts as 0, so storing 0 on a
    // new layer is no change.
    EXPECT_FALSE(SetLayerShowImageArea(layer, 0));  // the current value
    EXPECT_TRUE(SetLayerShowImageArea(layer, 1));
    ZTRGBColor color;
    ASSERT_TRUE(GetLayerShowImageAreaColor(layer, color));
    EXPECT_EQ(color, ZTRGBColor(uint8_t(118), uint8_t(215), uint8_t(241)));
    EXPECT_FALSE(SetLayerShowImageArea(layer, 1));
    // A colour of the user's own replaces the default. Switching the area off and on again below
    // must bring this colour back, because the default is filled in just when no colour is stored.
    SetLayerShowImageAreaColor(layer, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    EXPECT_TRUE(SetLayerShowImageArea(layer, 0));
    EXPECT_EQ(GetLayerShowImageArea(layer), 0);
    EXPECT_TRUE(layer->HasParameter(kShowImageAreaColor));  // the colour stays
    EXPECT_TRUE(SetLayerShowImageArea(layer, 2));
    ASSERT_TRUE(GetLayerShowImageAreaColor(layer, color));
    EXPECT_EQ(color, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
}

TEST_F(CommonParametersTest, UpperMipmapLevelsFollowTheirEntries) {
    struct Case {
        tagDrawUpperMipmapInfo entry;
        int32_t level, expected;
    };
    // An entry counts with flag 1 and an index of 0 or more. A positive index is subtracted from
    // the level and the result stops at 0: level 5 with index 2 gives 3, level 1 with index 2
    // gives 0. Index 0 gives level 0 whatever was asked. Index -1, or a flag of 0 or 2, leaves the
    // level as it is.
    const Case cases[] = {
        {{1, 2}, 5, 3}, {{1, 2}, 1, 0}, {{1, -1}, 4, 4}, {{0, 2}, 5, 5}, {{1, 0}, 6, 0}, {{2, 2}, 5, 5},
    };
    for (const Case& c : cases) {
        auto l = Fresh();
        SetLayerDrawUpperMipmapEntry(l, 1, c.entry);
        // Storing an entry doesn't switch the levels on. This call derives 1510 from the entries,
        // so it has to follow every change to them before a level is read.
        UpdateLayerDrawUpperMipmapInUse(l);
        EXPECT_EQ(GetLayerUpperMipmapLevel(l, 1, c.level), c.expected) << c.entry.flag << "," << c.entry.index;
        EXPECT_EQ(GetLayerUpperMipmapLevel(l, 3, c.level), c.level);  // no entry
    }
    // Without 1510 every key draws at the level; 1521 keeps the monochrome key at it.
    auto l = Fresh();
    SetLayerDrawUpperMipmapEntry(l, 0, tagDrawUpperMipmapInfo{1, 2});
    // The entry {1, 2} is stored but 1510 is not yet set, so level 5 comes back unchanged. After
    // the update the same question gives 5 - 2 = 3.
    EXPECT_EQ(GetLayerUpperMipmapLevel(l, 0, 5), 5);
    UpdateLayerDrawUpperMipmapInUse(l);
    EXPECT_EQ(GetLayerUpperMipmapLevel(l, 0, 5), 3);
    SetLayerFlag1521(l);
    EXPECT_EQ(GetLayerUpperMipmapLevel(l, 0, 5), 5);
    SetLayerDrawUpperMipmapEntry(l, 2, tagDrawUpperMipmapInfo{1, 4});
    SetLayerDrawUpperMipmapEntry(l, 3, tagDrawUpperMipmapInfo{1, 1});
    // The last argument names a key to leave out. With 2, the 5 - 4 = 1 of key 2 is skipped and 3
    // is the smallest left; with 0 below, that 1 wins. Flag 1521 is still set and holds key 0 at 5
    // in the single lookup, yet the minimum counts key 0 as 3.
    EXPECT_EQ(GetLayerMinUpperMipmapLevel(l, 5, 2), 3);  // key 0 gives 3, key 3 gives 4
    EXPECT_EQ(GetLayerMinUpperMipmapLevel(l, 5, 0), 1);
    EXPECT_EQ(GetLayerMinUpperMipmapLevel(l, 0, 0), 0);
    // All flags 0 removes 1510.
    for (int32_t key = 0; key < 4; ++key) SetLayerDrawUpperMipmapEntry(l, key, tagDrawUpperMipmapInfo{0, 1});
    UpdateLayerDrawUpperMipmapInUse(l);
    EXPECT_FALSE(IsLayerDrawUpperMipmapInUse(l));
    EXPECT_EQ(GetLayerMinUpperMipmapLevel(l, 5, 0), 5);
    // A kind's refresh: a request brings 1510 back from an in-use entry, no request drops it.
    SetLayerDrawUpperMipmapEntry(l, 1, tagDrawUpperMipmapInfo{1, 1});
    RefreshLayerUpperMipmapState(l, true, false, 100, 80);
    EXPECT_TRUE(IsLayerDrawUpperMipmapInUse(l));
    RefreshLayerUpperMipmapState(l, false, false, 100, 80);
    EXPECT_FALSE(IsLayerDrawUpperMipmapInUse(l));
    // The refresh takes 1510 out as a recorded removal, not by storing 0.
    EXPECT_TRUE(l->IsParameterRemoved(kDrawUpperMipmapInUse));
    l->ClearEffectLevelFixed();
    // Flag 1520 is set between two clears, which shows that ClearEffectLevelFixed removes this
    // flag too.
    SetLayerFlag1520(l);
    EXPECT_TRUE(HasLayerFlag1520(l));
    l->ClearEffectLevelFixed();
    EXPECT_FALSE(HasLayerFlag1520(l));
}

TEST_F(CommonParametersTest, EffectiveMaskBinarisationByItsRules) {
    // The sixth value, 7, is what to watch: when the pair comes from the preview type instead of
    // the mask's own type, it turns up as the second half, {1, 7}.
    const SPreviewRenderColorType mono{2, 1, 1, 1, 0x80000000u, 7, 1, 0};
    struct Case {
        uint32_t useMask;
        bool hasMask;
        SPreviewMaskColorType mask;
        int32_t range;
        uint32_t usePreview;
        bool hasPreview;
        bool inForce;
        SPreviewMaskColorType expected;
        uint32_t binarized;
    };
    // The mask's own pair wins when its switch is not 0 and its first half is not 0. Otherwise the
    // preview type stands in, which takes range type 1, the preview switch on and a stored preview
    // type. Row 1 has the mask pair {0, 5}, so it falls through to {1, 7}; row 5 is the same with
    // range 2 and gives nothing.
    const Case cases[] = {
        {1, true, {0, 5}, 1, 1, true, true, {1, 7}, 1},
        {1, true, {1, 9}, 0, 0, true, true, {1, 9}, 1},
        {3, true, {1, 9}, 1, 1, true, true, {1, 9}, 3},
        {0, true, {1, 9}, 1, 1, true, true, {1, 7}, 1},
        {1, true, {0, 5}, 2, 1, true, false, {0, 0}, 0},
        {0, false, {}, 1, 0, true, false, {0, 0}, 0},
        {0, false, {}, 1, 1, false, false, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        auto l = Fresh();
        // The values are stored directly, not with the layer setters, so each row holds just the
        // combination it lists and the setters' follow-up work stays out.
        if (c.hasMask) l->SetParameter(kPreviewMaskColorType, c.mask);
        l->SetParameterUInt(kUsePreviewMaskColorType, c.useMask);
        l->SetParameterInt(kEffectRangeType, c.range);
        l->SetParameterUInt(kUsePreviewColorType, c.usePreview);
        if (c.hasPreview) l->SetParameter(kPreviewColorType, mono);
        SPreviewMaskColorType pair{0, 0};
        EXPECT_EQ(GetLayerEffectiveMaskColorType(l, pair), c.inForce);
        EXPECT_EQ(pair, c.expected);
        // The answer is the switch word that applied, not a plain yes or no: row 3 has the mask
        // switch at 3 and gives 3, while row 4 falls back to the preview switch and gives 1.
        EXPECT_EQ(IsLayerMaskBinarized(l), c.binarized);
    }
    // The mask side of a thumbnail and a mipmap receives the pair.
    auto image = ZTVOffscreen::CreateElement(layer);
    image->InitKind(16, 16, 1, 33);
    // The mask thumbnail and mipmap are expected once the layer has a mask image, so the image is
    // set before either is asked for.
    layer->SetMaskOffscreen(image, true);
    ASSERT_TRUE(layer->GetMaskThumbnail());
    ASSERT_TRUE(layer->GetMaskMipmap());
    // Storing the pair this way hands nothing on. It is the switch setter in the next statement
    // that passes the pair to the thumbnail and the mipmap, so the pair must be stored first.
    layer->SetParameter(kPreviewMaskColorType, SPreviewMaskColorType{1, 9});
    SetLayerUsePreviewMaskColorType(layer, 1);
    SPreviewColorRecord expected;
    expected.mask = SPreviewMaskColorType{1, 9};
    EXPECT_EQ(layer->GetMaskThumbnail()->GetPreviewColorType(), expected);
    EXPECT_EQ(layer->GetMaskMipmap()->GetColorType(), expected);
    // With the switch at 0 both sides must fall back, and the mipmap gets an empty record in place
    // of the old pair.
    SetLayerUsePreviewMaskColorType(layer, 0);
    EXPECT_EQ(layer->GetMaskMipmap()->GetColorType(), SPreviewColorRecord{});
}

TEST_F(CommonParametersTest, PreviewColourTypesKeepTheMonochromeEntryAndTheRenderRecords) {
    const SPreviewRenderColorType mono{2, 1, 0, 1, 0x40000000u, 0x20000000u, 0, 0};
    // While the switch is off, setting the type touches no entry.
    SetLayerPreviewColorType(layer, mono);
    EXPECT_TRUE(GetLayerDrawUpperMipmapInfo(layer).empty());
    EXPECT_FALSE(IsLayerDrawUpperMipmapInUse(layer));
    EXPECT_EQ(IsLayerPreviewColorTypeInUse(layer), 0u);
    // On: key 0 becomes {1, 1} and 1510 comes; the render side gets the type with no mask part.
    SetLayerUsePreviewColorType(layer, 1);
    EXPECT_EQ(GetLayerDrawUpperMipmapInfo(layer), (ZTDrawUpperMipmapMap{{0, {1, 1}}}));
    EXPECT_TRUE(IsLayerDrawUpperMipmapInUse(layer));
    EXPECT_EQ(IsLayerPreviewColorTypeInUse(layer), 1u);
    SPreviewColorRecord render;
    render.render = mono;
    EXPECT_EQ(layer->GetRenderThumbnail()->GetPreviewColorType().render.index, 2);
    EXPECT_EQ(layer->GetRenderMipmap()->GetColorType(), render);
    // A grey type makes the entry inactive, its index kept.
    SetLayerDrawUpperMipmapEntry(layer, 0, tagDrawUpperMipmapInfo{1, 3});
    SetLayerPreviewColorType(layer, SPreviewRenderColorType{1, 1, 1, 1, 5, 6, 1, 0});
    EXPECT_EQ(GetLayerDrawUpperMipmapInfo(layer), (ZTDrawUpperMipmapMap{{0, {0, 3}}}));
    EXPECT_FALSE(IsLayerDrawUpperMipmapInUse(layer));
    SetLayerPreviewColorType(layer, mono);
    EXPECT_EQ(GetLayerDrawUpperMipmapInfo(layer), (ZTDrawUpperMipmapMap{{0, {1, 3}}}));
    // Off: the entry stays with flag 0; the render side gets the defaults with index -1.
    SetLayerUsePreviewColorType(layer, 0);
    EXPECT_EQ(GetLayerDrawUpperMipmapInfo(layer), (ZTDrawUpperMipmapMap{{0, {0, 3}}}));
    EXPECT_FALSE(IsLayerDrawUpperMipmapInUse(layer));
    SPreviewColorRecord none;
    // Only the index differs from a default record. -1 marks that no preview type applies, whereas
    // index 0 would be a type value of its own.
    none.render.index = -1;
    EXPECT_EQ(layer->GetRenderMipmap()->GetColorType(), none);
    EXPECT_EQ(layer->GetRenderThumbnail()->GetPreviewColorType().render.index, -1);
    // Another active key keeps 1510.
    SetLayerUsePreviewColorType(layer, 1);
    // Key 0 goes inactive when the switch goes off, but 1510 depends on the entries as a whole and
    // key 2 still has flag 1.
    SetLayerDrawUpperMipmapEntry(layer, 2, tagDrawUpperMipmapInfo{1, 1});
    SetLayerUsePreviewColorType(layer, 0);
    EXPECT_TRUE(IsLayerDrawUpperMipmapInUse(layer));
    // A reset removes the type and leaves the switch and the entries.
    SetLayerUsePreviewColorType(layer, 1);
    ResetLayerPreviewColorType(layer);
    EXPECT_TRUE(layer->IsParameterRemoved(kPreviewColorType));
    EXPECT_EQ(GetLayerUsePreviewColorType(layer), 1u);
    // The switch still reads 1, but with the type gone the render side gets the same record as
    // when the switch is off.
    EXPECT_EQ(layer->GetRenderMipmap()->GetColorType(), none);
    EXPECT_EQ(GetLayerDrawUpperMipmapInfo(layer).size(), 2u);
    // In use: grey, monochrome or a mask word, and only with the switch.
    struct Case {
        SPreviewRenderColorType type;
        uint32_t use, expected;
    };
    // The result is the switch word itself, so 4 and 2 come back as they are. Row 1 has index 0
    // and a last value of 0 and counts as not in use; row 2 differs by a last value of 1 and does.
    // Row 4 is monochrome, but its switch is 0.
    const Case cases[] = {{{0, 1, 1, 1, 0, 0, 1, 0}, 1, 0}, {{0, 1, 1, 1, 0, 0, 1, 1}, 4, 4}, {{1, 1, 1, 1, 0, 0, 1, 0}, 2, 2},
                          {{2, 1, 1, 1, 0, 0, 1, 0}, 0, 0}};
    for (const Case& c : cases) {
        auto l = Fresh();
        l->SetParameter(kPreviewColorType, c.type);
        l->SetParameterUInt(kUsePreviewColorType, c.use);
        EXPECT_EQ(IsLayerPreviewColorTypeInUse(l), c.expected);
    }
    // A layer without thumbnails and mipmaps takes every setter.
    auto bare = ZTLayer::Create(canvas);
    SetLayerPreviewColorType(bare, mono);
    SetLayerUsePreviewColorType(bare, 1);
    SetLayerUsePreviewMaskColorType(bare, 1);
    SetLayerEffectRangeType(bare, 1);
    ResetLayerPreviewColorType(bare);
    EXPECT_EQ(GetLayerUsePreviewColorType(bare), 1u);
}

TEST_F(CommonParametersTest, ACopyCarriesTheCommonParametersButNotTheRunTimeOnes) {
    SetLayerDrawColor(layer, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    SetLayerDrawColorEnable(layer, 1);
    SetLayerColorType(layer, SLayerColorType{1, 1, 0});
    SetLayerPreviewColorType(layer, SPreviewRenderColorType{2, 1, 1, 1, 5, 6, 1, 0});
    SetLayerUsePreviewColorType(layer, 1);
    SetLayerOutputAttribute(layer, 2);
    layer->SetParameterUInt(kClipGroup, 3);
    SetLayerDrawToRenderOffscreen(layer, &DrawHook, 12);
    SetLayerSpecialRender(layer, &SpecialHook, 13);
    SetLayerShowImageArea(layer, 1);
    SetLayerFlag1520(layer);
    SetLayerFlag1521(layer);
    layer->SetParameterUInt(kSeparateCache, 1);
    layer->SetParameter(kSeparateCacheMipmap, ZTMipmap::Create(layer));
    layer->SetParameterUInt(5000, 8);  // a kind's id no factory copies goes over as it is
    // A default-constructed uuid gets a new value, and the test relies on these three being
    // different.
    const ZTUuid kept, moved, target;
    layer->SetParameter(kBankItemUuid, std::make_shared<ZTUuidSet>(ZTUuidSet{kept, moved}));
    auto objects = std::make_shared<ZTLayerObjectList>();
    for (int32_t k = 0; k < 3; ++k) objects->push_back(ZTLayerObject::Create(layer, nullptr, false));
    (*objects)[1]->SetName(S("second"));
    layer->SetParameter(kLayerObjectList, objects);
    layer->SetParameter(kCurrentLayerObjectUUID, (*objects)[1]->GetObjectUuid());

    // Just `moved` is in the map. In the copy it becomes `target`, while `kept` has no entry and
    // goes over unchanged.
    auto map = std::make_shared<ZTUuidMap>(ZTUuidMap{{moved, target}});
    // The non-null first reference lets the uuid map take effect, and the last argument, false,
    // asks for a copy with new identities instead of an update.
    auto copy = ZTLayer::Duplicate(canvas, layer, false, false, true, std::make_shared<int>(1), map, false);
    ZTRGBColor color;
    EXPECT_TRUE(GetLayerDrawColor(copy, color));
    // The copy must also reach the new layer's own thumbnail. Parameters alone would leave it
    // drawing with default colours.
    EXPECT_EQ(copy->GetRenderThumbnail()->GetMainColor(), color);
    EXPECT_EQ(copy->GetRenderThumbnail()->GetUseDrawColor(), 1u);
    EXPECT_EQ(copy->GetRenderThumbnail()->GetColorType(), (SLayerColorType{1, 1, 0}));
    EXPECT_EQ(GetLayerDrawUpperMipmapInfo(copy), GetLayerDrawUpperMipmapInfo(layer));
    EXPECT_TRUE(IsLayerOutputAttribute(copy, 2));
    EXPECT_EQ(copy->GetUIntOrZero(kClipGroup), 3u);
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(copy), &DrawHook);
    EXPECT_EQ(GetLayerSpecialRenderType(copy), 13);
    EXPECT_TRUE(copy->HasParameter(kShowImageAreaColor));
    EXPECT_EQ(copy->GetUIntOrZero(5000), 8u);
    for (uint32_t id : {1600u, 1520u, 1521u, 2800u, 2810u}) EXPECT_FALSE(copy->HasParameter(id)) << id;
    std::shared_ptr<ZTUuidSet> bank, sourceBank;
    ASSERT_TRUE(copy->GetParameter(kBankItemUuid, bank));
    layer->GetParameter(kBankItemUuid, sourceBank);
    // The copy owns a set of its own, so later changes to its bank items don't show up in the
    // source.
    EXPECT_NE(bank, sourceBank);
    EXPECT_EQ(*bank, (ZTUuidSet{kept, target}));
    auto copies = GetLayerObjectList(copy);
    ASSERT_TRUE(copies);
    ASSERT_EQ(copies->size(), 3u);
    EXPECT_EQ(dbtest::Narrow((*copies)[1]->GetName()), "second");
    EXPECT_NE((*copies)[1]->GetObjectUuid(), (*objects)[1]->GetObjectUuid());
    std::optional<ZTUuid> current;
    ASSERT_TRUE(copy->GetParameter(kCurrentLayerObjectUUID, current));
    // The current object is translated along with the list: it names the copy's second object. Had
    // the source's uuid been carried over, it would match no object in the new list.
    EXPECT_EQ(current, (*copies)[1]->GetObjectUuid());

    // Without the first reference no map is used; with update the objects keep their identity.
    auto second = ZTLayer::Duplicate(canvas, layer, false, false, true, nullptr, map, true);
    ASSERT_TRUE(second->GetParameter(kBankItemUuid, bank));
    EXPECT_EQ(*bank, (ZTUuidSet{kept, moved}));
    EXPECT_EQ((*GetLayerObjectList(second))[2]->GetObjectUuid(), (*objects)[2]->GetObjectUuid());
    EXPECT_EQ((*GetLayerObjectList(second))[2]->GetMainId(), (*objects)[2]->GetMainId());

    // A source with 2201 but no list stores an empty 2201; a source without 1900 leaves the target's.
    auto lone = Fresh();
    lone->SetParameter(kCurrentLayerObjectUUID, std::optional<ZTUuid>(ZTUuid()));
    auto target2 = Fresh();
    target2->SetParameter(kBankItemUuid, std::make_shared<ZTUuidSet>(ZTUuidSet{kept}));
    // The target comes first and the source second. Remove-absent is off unless asked for, which
    // is why the target keeps its own bank items below.
    auto info = std::make_shared<ZTLayerCopyParameterInfo>(target2, lone);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(info);
    ASSERT_TRUE(target2->GetParameter(kCurrentLayerObjectUUID, current));
    EXPECT_FALSE(current);
    ASSERT_TRUE(target2->GetParameter(kBankItemUuid, bank));
    EXPECT_EQ(*bank, ZTUuidSet{kept});
    // With remove-absent the target loses what the source lacks, and same-length lists are copied onto.
    auto withObjects = Fresh();
    auto mine = std::make_shared<ZTLayerObjectList>();
    for (int32_t k = 0; k < 3; ++k) mine->push_back(ZTLayerObject::Create(withObjects, nullptr, false));
    withObjects->SetParameter(kLayerObjectList, mine);
    // This pointer is kept to prove that the existing object is filled in place and not exchanged
    // for a new one.
    auto mineFirst = (*mine)[0];
    auto strict = std::make_shared<ZTLayerCopyParameterInfo>(withObjects, layer);
    strict->SetRemoveAbsent(1);
    // The source lacks this parameter, so the strict copy has to remove it from the target and
    // record the removal.
    withObjects->SetParameterUInt(kEnableSelectLayerObject, 1);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(strict);
    EXPECT_TRUE(withObjects->IsParameterRemoved(kEnableSelectLayerObject));
    EXPECT_EQ(GetLayerObjectList(withObjects)->front(), mineFirst);
    EXPECT_EQ(dbtest::Narrow((*GetLayerObjectList(withObjects))[1]->GetName()), "second");
    ASSERT_TRUE(withObjects->GetParameter(kCurrentLayerObjectUUID, current));
    // In this copy the current object's uuid is the source's own, unlike the first copy, where it
    // was translated to the new object.
    EXPECT_EQ(current, (*objects)[1]->GetObjectUuid());
}

TEST_F(CommonParametersTest, PlugInEntriesActOnTheWrappedLayer) {
    SLayerFunctionsForPlugIn table;
    BuildLayerFunctionsForPlugIn(table);
    EXPECT_EQ(table.size, sizeof(SLayerFunctionsForPlugIn));
    ASSERT_TRUE(table.GetDrawColor && table.SetDrawColor && table.SetReferLayer && table.SetDraftLayer);
    EXPECT_NE(table.CreateLayer, nullptr);
    EXPECT_EQ(table.TextFunctions, nullptr);
    // The table's functions take a pointer to this wrapper, not the layer itself, and reach the
    // layer through it.
    ZTWrapLayer handle(layer, canvas);
    // The 9s are markers: a call that returns 0 must leave the caller's array as it was.
    uint32_t rgb[3] = {9, 9, 9};
    SetLayerDrawColor(layer, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)));
    EXPECT_EQ(table.GetDrawColor(&handle, 0, rgb), 0);  // not enabled
    EXPECT_EQ(rgb[0], 9u);
    // The second argument selects which of two colours is meant; 1 is not the one stored by
    // SetLayerDrawColor above. The call also enables the draw colour, so the reads that follow
    // succeed.
    EXPECT_EQ(table.SetDrawColor(&handle, 1, 0x10000000u, 0x20000000u, 0x30000000u), 0);
    EXPECT_EQ(GetLayerDrawColorEnable(layer), 1u);
    EXPECT_EQ(table.GetDrawColor(&handle, 1, rgb), 1);
    EXPECT_EQ(rgb[0], 0x10000000u);
    EXPECT_EQ(rgb[2], 0x30000000u);
    EXPECT_EQ(table.GetDrawColor(&handle, 0, rgb), 1);
    // The 8-bit red of 255 comes out widened to the full 32-bit range, so 255 becomes 0xFFFFFFFF.
    EXPECT_EQ(rgb[0], 0xFFFFFFFFu);
    EXPECT_EQ(table.GetDrawColor(nullptr, 0, rgb), 0);
    table.SetReferLayer(&handle, 1);
    EXPECT_EQ(GetLayerReferLayer(layer), 1u);
    table.SetDraftLayer(&handle, 1);
    EXPECT_TRUE(IsLayerDraft(layer));
    // Attribute 2 is not a draft mark, so switching the draft off through the table must leave it
    // in place.
    SetLayerOutputAttribute(layer, 2);
    table.SetDraftLayer(&handle, 0);
    EXPECT_TRUE(IsLayerOutputAttribute(layer, 2));
    table.SetReferLayer(nullptr, 1);  // a null handle does nothing
    // Without the factory only the size is there.
    ZTProjectParameterManager::DestroyGlobal();
    ZTProjectParameterManager::CreateGlobal();
    BuildLayerFunctionsForPlugIn(table);
    EXPECT_EQ(table.GetDrawColor, nullptr);
    EXPECT_EQ(table.size, sizeof(SLayerFunctionsForPlugIn));
}

namespace {

// An item whose copy for another bank is a new item of its own kind; counts the copies made.
class CopyableItem : public ZTCanvasItemBase {
public:
    CopyableItem(const std::shared_ptr<ZTCanvasItemBank>& bank, int32_t tag)
        : ZTCanvasItemBase(ZTElementConstruction{nullptr, bank, 0}, S("Copyable")), tag(tag) {}
    // The clone belongs to the target bank and its tag is raised by 100, so a tag of 101 shows
    // that an item was copied from the one tagged 1.
    std::shared_ptr<ZTCanvasItemBase> Clone(const std::shared_ptr<ZTCanvasItemBank>& target,
                                            const std::shared_ptr<ZTCanvasItemBank>&) override {
        ++copies;
        return std::make_shared<CopyableItem>(target, tag + 100);
    }
    bool WriteKindData(ZTDB&, ZTDBTableRow&, bool) override { return true; }
    int32_t tag;
    // The counter is shared by all items of this class, so it is set back to 0 right before the
    // copying that is to be counted.
    static inline int32_t copies = 0;
};

// Answers -1 when the bank has no such item, and also when the item is of another class, because
// the cast then gives null.
int32_t TagOf(const std::shared_ptr<ZTCanvasItemBank>& bank, const ZTUuid& uuid) {
    auto item = std::dynamic_pointer_cast<CopyableItem>(bank->FindItem(uuid));
    return item ? item->tag : -1;
}

} // namespace

TEST_F(CommonParametersTest, ReferencedBankItemsAreCopiedOnceAndNeverReplaced) {
    ZTCanvasItemBank::DeclareScheme(*project->schemes);
    auto source = ZTCanvasItemBank::Create(project->root, 0);
    auto destination = ZTCanvasItemBank::Create(project->root, 0);
    ASSERT_TRUE(source && destination);
    const ZTUuid u1, u2, u3, u4;
    for (auto [uuid, tag] : {std::pair{u1, 1}, std::pair{u2, 2}, std::pair{u3, 3}, std::pair{u4, 4}})
        ASSERT_TRUE(source->AddItem(std::make_shared<CopyableItem>(source, tag), uuid, false));
    // The destination already has an item under u2 with other content, tag 50. A copy over it
    // would show as 102.
    ASSERT_TRUE(destination->AddItem(std::make_shared<CopyableItem>(destination, 50), u2, false));
    auto folder = AddFolder(canvas, root, "F");
    auto child = AddRaster(canvas, folder, "C");
    folder->SetParameter(kBankItemUuid, std::make_shared<ZTUuidSet>(ZTUuidSet{u1, u2}));
    // The second uuid belongs to no item in either bank. It is collected like the others, but the
    // copying has to pass over it.
    child->SetParameter(kBankItemUuid, std::make_shared<ZTUuidSet>(ZTUuidSet{u3, ZTUuid()}));
    ZTUuidSet collected;
    CollectLayerTreeBankItemUuids(folder, false, collected);
    EXPECT_EQ(collected.size(), 2u);
    // The function adds to the set without emptying it. The folder's two uuids are already there,
    // and the child's two bring it to 4.
    CollectLayerTreeBankItemUuids(folder, true, collected);
    EXPECT_EQ(collected.size(), 4u);
    CopyableItem::copies = 0;
    CopyReferencedBankItems(source, folder, nullptr, destination, false);
    EXPECT_EQ(TagOf(destination, u1), 101);
    EXPECT_EQ(TagOf(destination, u2), 50);  // already there
    EXPECT_EQ(TagOf(destination, u3), -1);
    CopyReferencedBankItems(source, folder, nullptr, destination, true);
    EXPECT_EQ(TagOf(destination, u3), 103);
    // One copy of u1 from the first call and one of u3 from the second. The second call meets u1
    // and u2 again and copies neither.
    EXPECT_EQ(CopyableItem::copies, 2);
    // One object: only its item.
    auto object = ZTLayerObject::Create(child, nullptr, false);
    object->SetBankItemUuid(u4);
    CopyReferencedBankItems(source, child, object, destination, true);
    EXPECT_EQ(TagOf(destination, u4), 104);
    // The objects' items, for the kinds that ask.
    auto list = std::make_shared<ZTLayerObjectList>(ZTLayerObjectList{object, ZTLayerObject::Create(child, nullptr, false)});
    child->SetParameter(kLayerObjectList, list);
    std::set<ZTUuid> referenced;
    ZTProjectCommonParameterFactory(0).CollectReferencedItemUuids(child, &referenced);
    EXPECT_EQ(referenced, (std::set<ZTUuid>{u4}));
}

TEST_F(CommonParametersTest, ComicStoryRecordAndCopyInformation) {
    ZTComicStoryInfo info;
    // A new record is not all zero: positions and the start number have defaults of their own, and
    // the checks below pin them.
    const SComicStorySettings story = info.GetStory();
    EXPECT_EQ(story.storyIndex, 1);
    EXPECT_EQ(story.storyPosition, 1);
    ZTString author;
    int32_t position = 0, start = 0;
    // 9 differs from the expected 0, so the check further down proves that the getter wrote the
    // value.
    uint32_t use = 9;
    info.GetAuthor(author, position);
    EXPECT_EQ(position, 2);
    info.GetPageNumber(use, start, position);
    EXPECT_EQ(use, 0u);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(position, 3);
    SComicNombreSettings nombre;
    info.GetNombre(nombre);
    EXPECT_EQ(nombre.position, 5);
    EXPECT_EQ(nombre.fontSize, 9.0);
    EXPECT_EQ(nombre.edgeWidth, 0.5);
    EXPECT_EQ(nombre.edgeUnit, 2);
    nombre.prefix = S("p.");
    info.SetNombre(nombre);
    info.SetStory(SComicStorySettings{S("Title"), S("Sub"), 1, 4, 2});
    // KeptText gives a reference into the record, so the text is set by assignment, and CopyFrom
    // has to carry it too.
    info.KeptText(3) = S("kept");
    ZTComicStoryInfo copy;
    copy.CopyFrom(info);
    EXPECT_EQ(dbtest::Narrow(copy.KeptText(3)), "kept");
    EXPECT_EQ(dbtest::Narrow(copy.GetStory().subTitle), "Sub");
    copy.GetNombre(nombre);
    EXPECT_EQ(dbtest::Narrow(nombre.prefix), "p.");

    ZTLayerCopyParameterInfo copyInfo(layer, root);
    EXPECT_FALSE(copyInfo.GetBankItemUuidMap());
    EXPECT_FALSE(copyInfo.GetFirstReference());
    // The first reference and the map are held apart: setting this one leaves the map empty.
    copyInfo.SetFirstReference(std::make_shared<int>(3));
    EXPECT_FALSE(copyInfo.GetBankItemUuidMap());
    EXPECT_TRUE(copyInfo.GetFirstReference());
    auto map = std::make_shared<ZTUuidMap>();
    copyInfo.SetReferences(nullptr, map);
    EXPECT_EQ(copyInfo.GetBankItemUuidMap(), map);
    EXPECT_FALSE(copyInfo.IsUpdate());
    copyInfo.SetUpdate();
    EXPECT_TRUE(copyInfo.IsUpdate());
}

TEST_F(CommonParametersTest, RoundPointDAndTheKindPredicates) {
    struct Case {
        SPointD in;
        SPoint out;
    };
    // Halves round away from zero: 1.5 gives 2 and -1.5 gives -2. A small tolerance is added
    // first, about 0.00000001. 0.49999999 is that far below one half and still gives 1, while
    // 0.4999999899 lies just beyond it and gives 0.
    const Case cases[] = {{{0.5, -0.5}, {1, -1}}, {{0.49999999, -0.49999999}, {1, -1}}, {{0.4999999899, 2.4}, {0, 2}},
                          {{-1.5, 1.5}, {-2, 2}}, {{-0.0, 0.0}, {0, 0}}};
    for (const Case& c : cases) EXPECT_EQ(RoundPointD(c.in), c.out) << c.in.x << "," << c.in.y;
    auto l = Fresh();
    EXPECT_FALSE(IsRulerLayer(l) || Is3DLayer(l) || IsFilterLayer(l) || IsGradationFillLayer(l) ||
                 IsResizableImageLayer(l) || IsComicStoryLayer(l) || IsComicNombreLayer(l));
    // The kind is read from the parameters a layer holds, not from how it was created, so one
    // plain raster layer can answer to several kinds at once.
    l->SetParameterUInt(kSpecialRuler, 1);
    l->SetParameterInt(kComicStoryInfoType, 2);
    l->SetParameterUInt(k3DManager, 1);
    EXPECT_TRUE(IsRulerLayer(l) && Is3DLayer(l) && IsComicNombreLayer(l));
    EXPECT_FALSE(IsComicStoryLayer(l));
    // The same id now holds an unsigned value in place of the signed 2. The predicates ask for a
    // signed one, so the read fails and neither comic kind applies.
    l->SetParameterUInt(kComicStoryInfoType, 1);  // another type counts as absent
    EXPECT_FALSE(IsComicStoryLayer(l) || IsComicNombreLayer(l));
}
