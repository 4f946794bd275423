// The ruler, adjustment and layer effect kinds' parameters: saved into a project file, looked at with the
// sqlite3 tool, opened again, copied, and declared beside every other kind in the start-up order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTComicStoryInfoUtility.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTLayerEffectUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;
using testkit::Sqlite3;

namespace {

// Writes layers with ruler, filter and effect parameters into a project file, then checks them
// twice: by SQL on the raw columns and by opening the project again. WriteSample() adds the layers
// in a fixed order, and the tests reach them by child index, so the order there is part of every
// expectation. A column can be written, set to NULL or left alone, depending on whether the
// parameter is present, marked as removed or merely absent. Further tests cover copies between
// layers and canvases, the order of declared columns and the frame line's mipmap and colour types.
std::shared_ptr<ZTLayerEffectInfo> SampleEffect() {
    auto info = std::make_shared<ZTLayerEffectInfo>();
    info->edgeEnabled = 1;
    info->edgeWidth = 4.5;
    info->edgeColor = ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30));
    info->toneEnabled = 1;
    info->toneDensity = 33;
    info->toneOutputMode = 1;  // a canvas load brings it to the process-wide mode
    info->effectUsesMask = 0;  // and this in line with the layer's effect range
    return info;
}

class LayerKindParametersTest : public LayerKindFileTest {
protected:
    LayerKindParametersTest() : LayerKindFileTest("kinds.clip") {}
    // The kinds' columns follow one another in the order of these calls. The startup test below
    // registers the full set in the same relative order, so a new kind should keep its place in
    // both.
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterMaskLayerUtility(0);
        RegisterRulerLayerUtility();
        RegisterFilterLayerUtility(0);
        RegisterLayerEffectUtility(0, 0);
    }

    // ruler, map, levels, effect, gone, plain.
    void WriteSample() {
        // Two values with an exact binary form and opposite signs, so the columns and the
        // read-back can be compared for equality.
        canvas->SetParameter(CanvasParam::kRulerOrigin, SPointD{12.5, -3.25});
        auto ruler = AddRaster(canvas, root, "ruler");
        SetLayerRulerRange(ruler, 2);
        ruler->SetParameterUInt(LayerParam::kRulerFlag, 5);
        // Filter kinds 9 and 5 are both needed: in the queries below only kind 9 fills
        // FilterLayerV132, while kind 5 leaves it NULL.
        auto map = AddRaster(canvas, root, "map");
        map->SetParameter(LayerParam::kFilterLayer, CreatePreparedFilterLayerInfo(9));
        auto levels = AddRaster(canvas, root, "levels");
        levels->SetParameter(LayerParam::kFilterLayer, CreatePreparedFilterLayerInfo(5));
        auto effect = AddRaster(canvas, root, "effect");
        effect->SetParameter(LayerParam::kLayerEffect, SampleEffect());
        effect->SetParameterUInt(LayerParam::kLayerEffectValue, 1);
        effect->SetParameterInt(LayerParam::kEffectRangeType, 1);
        // Gets every parameter and loses them again before the first save, so its columns must
        // look just like those of the layer that never had any.
        auto gone = AddRaster(canvas, root, "gone");
        SetLayerRulerRange(gone, 1);
        gone->SetParameterUInt(LayerParam::kRulerFlag, 1);
        gone->SetParameter(LayerParam::kFilterLayer, CreatePreparedFilterLayerInfo(9));
        gone->SetParameter(LayerParam::kLayerEffect, SampleEffect());
        gone->SetParameterUInt(LayerParam::kLayerEffectValue, 1);
        for (uint32_t id : {LayerParam::kRulerValue, LayerParam::kRulerFlag, LayerParam::kFilterLayer,
                            LayerParam::kLayerEffect, LayerParam::kLayerEffectValue})
            gone->RemoveParameter(id);
        AddRaster(canvas, root, "plain");
        SaveCanvas(file, *project, canvas);
    }
};

// Quote mode spells out NULL and puts text in quotes, so NULL can't be mistaken for an empty
// string. Sorting by MainId keeps the rows in the order of creation, and the records are tested
// only for being there.
const char* const kLayerQuery =
    ".mode quote\nSELECT LayerName, RulerRange, GuideMove, FilterLayerInfo IS NOT NULL, FilterLayerV132, "
    "LayerEffectInfo IS NOT NULL, LayerEffectAttached FROM Layer WHERE LayerName != '' ORDER BY MainId;\n";

} // namespace

TEST_F(LayerKindParametersTest, ColumnsHoldWhatTheKindsWroteAndReadBack) {
    WriteSample();
    // ParamScheme lists the declared columns, so this counts declarations and not values: all
    // eight are there whether or not a layer fills them.
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM ParamScheme WHERE LabelName IN ('RulerRange', 'GuideMove', "
                  "'RulerRotateCenterX', 'RulerRotateCenterY', 'FilterLayerInfo', 'FilterLayerV132', "
                  "'LayerEffectInfo', 'LayerEffectAttached');\n"),
              "8\n");
    EXPECT_EQ(Ask(kLayerQuery),
              "'ruler',2,5,0,NULL,0,NULL\n"
              "'map',NULL,NULL,1,1,0,NULL\n"
              "'levels',NULL,NULL,1,NULL,0,NULL\n"
              "'effect',NULL,NULL,0,NULL,1,1\n"
              "'gone',NULL,NULL,0,NULL,0,NULL\n"
              "'plain',NULL,NULL,0,NULL,0,NULL\n");
    EXPECT_EQ(Ask("SELECT RulerRotateCenterX, RulerRotateCenterY FROM Canvas;\n"), "12.5|-3.25\n");

    // Load value 3 brings in the canvas parameters as well; the test with value 2 further down
    // shows that a partial open leaves them out.
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    SPointD centre{};
    ASSERT_TRUE(opened.canvas->GetParameter(CanvasParam::kRulerOrigin, centre));
    EXPECT_EQ(centre.x, 12.5);
    EXPECT_EQ(centre.y, -3.25);
    auto ruler = ChildOf(opened.canvas, 0);
    // Starts at a value the file doesn't hold, so a read that fails to fill it can't pass as 2.
    int32_t range = -1;
    uint32_t guideMove = 0;
    EXPECT_TRUE(ruler->GetParameterInt(LayerParam::kRulerValue, range) && range == 2);
    EXPECT_TRUE(ruler->GetParameterUInt(LayerParam::kRulerFlag, guideMove) && guideMove == 5);
    EXPECT_EQ(GetFilterLayerKind(ChildOf(opened.canvas, 1)), 9);
    EXPECT_EQ(GetFilterLayerKind(ChildOf(opened.canvas, 2)), 5);
    EXPECT_EQ(ChildOf(opened.canvas, 1)->GetUpdateState(), 2);
    auto effect = ChildOf(opened.canvas, 3);
    std::shared_ptr<ZTLayerEffectInfo> record;
    ASSERT_TRUE(effect->GetParameter(LayerParam::kLayerEffect, record) && record);
    EXPECT_EQ(record->edgeEnabled, 1);
    EXPECT_EQ(record->edgeWidth, 4.5);
    EXPECT_EQ(record->edgeColor, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
    EXPECT_EQ(record->toneDensity, 33);
    // The sample was saved with toneOutputMode 1 and effectUsesMask 0, so these two differences
    // come from the load and not from the record's own writing or reading.
    EXPECT_EQ(record->toneOutputMode, 0) << "the load resets a tone's output mode";
    EXPECT_EQ(record->effectUsesMask, 1) << "the load follows the effect range";
    uint32_t attached = 0;
    EXPECT_TRUE(effect->GetParameterUInt(LayerParam::kLayerEffectValue, attached) && attached == 1);
    // Children 4 and 5 are gone and plain. A NULL column must leave the parameter missing, not
    // present with a zero value.
    for (int32_t i : {4, 5}) {
        auto layer = ChildOf(opened.canvas, i);
        for (uint32_t id : {LayerParam::kRulerValue, LayerParam::kRulerFlag, LayerParam::kFilterLayer,
                            LayerParam::kLayerEffect, LayerParam::kLayerEffectValue})
            EXPECT_FALSE(layer->HasParameter(id)) << i << " " << id;
    }
    EXPECT_FALSE(ChildOf(opened.canvas, 1)->HasParameter(LayerParam::kRulerValue));
}

TEST_F(LayerKindParametersTest, PresentWritesRemovedWritesNullAbsentLeavesTheColumn) {
    WriteSample();
    {
        // The inner block closes the project before the sqlite3 tool looks at the file.
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        // Absent without a removal: the columns keep what they hold.
        auto ruler = ChildOf(opened.canvas, 0);
        // Remove() followed by ClearRemoved() makes the parameter absent with no trace of a
        // removal. RemoveParameter() for the flag comes after it on purpose: ClearRemoved() names
        // no parameter, so the other way round it would wipe that mark too.
        ruler->Parameters().Remove(LayerParam::kRulerValue);
        ruler->Parameters().ClearRemoved();
        ruler->RemoveParameter(LayerParam::kRulerFlag);
        auto map = ChildOf(opened.canvas, 1);
        // The map's record stays in its column, but FilterLayerV132 goes from 1 to NULL in the
        // query below: that column follows the record in memory and is written even when the
        // record itself is left alone.
        map->Parameters().Remove(LayerParam::kFilterLayer);
        map->Parameters().ClearRemoved();
        auto levels = ChildOf(opened.canvas, 2);
        levels->RemoveParameter(LayerParam::kFilterLayer);
        auto effect = ChildOf(opened.canvas, 3);
        // The same order as for the ruler layer: the silent removal first, then the marked one.
        // The row then holds NULL for the record and still 1 for LayerEffectAttached.
        effect->Parameters().Remove(LayerParam::kLayerEffectValue);
        effect->Parameters().ClearRemoved();
        effect->RemoveParameter(LayerParam::kLayerEffect);
        auto plain = ChildOf(opened.canvas, 5);
        // A ruler range of 0 has to be stored as 0. Treating it as no value would leave NULL in
        // the column.
        plain->SetParameterInt(LayerParam::kRulerValue, 0);
        plain->SetParameter(LayerParam::kFilterLayer, CreatePreparedFilterLayerInfo(1));
        // Each layer is reported as changed, gone included, so that the save covers all six and an
        // unchanged row in the query is a result of the rules and not of a skipped layer.
        for (int32_t i = 0; i < 6; ++i) ChildOf(opened.canvas, i)->NotifyChanged();
        opened.canvas->RemoveParameter(CanvasParam::kRulerOrigin);
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    // Reading the first row: the range was absent without a mark and keeps 2, the flag was marked
    // as removed and turns from 5 into NULL.
    EXPECT_EQ(Ask(kLayerQuery),
              "'ruler',2,NULL,0,NULL,0,NULL\n"
              "'map',NULL,NULL,1,NULL,0,NULL\n"
              "'levels',NULL,NULL,0,NULL,0,NULL\n"
              "'effect',NULL,NULL,0,NULL,0,1\n"
              "'gone',NULL,NULL,0,NULL,0,NULL\n"
              "'plain',0,NULL,1,NULL,0,NULL\n");
    // Removing the one point clears both columns.
    EXPECT_EQ(Ask(".mode quote\nSELECT RulerRotateCenterX, RulerRotateCenterY FROM Canvas;\n"), "NULL,NULL\n");
    EXPECT_EQ(Ask("PRAGMA integrity_check;\n"), "ok\n");
}

TEST_F(LayerKindParametersTest, ACanvasOnlyPartlyLoadedKeepsItsRotationCentre) {
    WriteSample();
    {
        OpenedProject opened(file, 2);
        ASSERT_TRUE(opened.canvas);
        EXPECT_FALSE(opened.canvas->HasParameter(CanvasParam::kRulerOrigin)) << "a partial open reads no centre";
        // Setting and then removing the centre leaves a removal mark, which in a fully loaded
        // canvas would write NULL. A canvas opened with 2 never read the centre, so the save must
        // not touch the stored 12.5 and -3.25.
        opened.canvas->SetParameter(CanvasParam::kRulerOrigin, SPointD{7.0, 7.0});
        opened.canvas->RemoveParameter(CanvasParam::kRulerOrigin);
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask("SELECT RulerRotateCenterX, RulerRotateCenterY FROM Canvas;\n"), "12.5|-3.25\n");
    // A non-zero value argument reads nothing and still answers true.
    ZTRulerLayerUtility ruler;
    auto other = NewCanvas(*project, 10, 10);
    // The null arguments are acceptable only because the value 1 ends the call before anything is
    // read.
    EXPECT_TRUE(ruler.ReadCanvasParameters(other, nullptr, nullptr, 1, nullptr, nullptr));
    EXPECT_FALSE(other->HasParameter(CanvasParam::kRulerOrigin));
}

TEST_F(LayerKindParametersTest, CopiesCloneRecordsAndRemoveWhatTheSourceLacks) {
    auto source = AddRaster(canvas, root, "source");
    SetLayerRulerRange(source, 1);
    source->SetParameterUInt(LayerParam::kRulerFlag, 7);
    source->SetParameter(LayerParam::kFilterLayer, CreatePreparedFilterLayerInfo(9));
    source->SetParameter(LayerParam::kLayerEffect, SampleEffect());
    source->SetParameterUInt(LayerParam::kLayerEffectValue, 1);
    auto copy = AddRaster(canvas, root, "copy");
    // The target comes first and the source second, here and in the canvas copies below. Swapping
    // them would copy the empty layer over the full one.
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, source));
    int32_t range = 0;
    uint32_t value = 0;
    EXPECT_TRUE(copy->GetParameterInt(LayerParam::kRulerValue, range) && range == 1);
    EXPECT_TRUE(copy->GetParameterUInt(LayerParam::kRulerFlag, value) && value == 7);
    EXPECT_TRUE(copy->GetParameterUInt(LayerParam::kLayerEffectValue, value) && value == 1);
    ASSERT_TRUE(GetFilterLayerInfo(copy));
    // The copy needs a record of its own: with a shared one, editing the copy's filter would
    // change the source too. The effect record is checked in the same way below.
    EXPECT_NE(GetFilterLayerInfo(copy), GetFilterLayerInfo(source));
    EXPECT_EQ(GetFilterLayerKind(copy), 9);
    std::shared_ptr<ZTLayerEffectInfo> a, b;
    ASSERT_TRUE(source->GetParameter(LayerParam::kLayerEffect, a));
    ASSERT_TRUE(copy->GetParameter(LayerParam::kLayerEffect, b));
    EXPECT_NE(a, b);
    EXPECT_EQ(b->edgeWidth, 4.5);

    const uint32_t ids[] = {LayerParam::kRulerValue, LayerParam::kRulerFlag, LayerParam::kFilterLayer,
                            LayerParam::kLayerEffect, LayerParam::kLayerEffectValue};
    auto plain = AddRaster(canvas, root, "plain");
    // plain has none of the five parameters. By default a copy leaves what the target already has,
    // so nothing may vanish here.
    auto keep = std::make_shared<ZTLayerCopyParameterInfo>(copy, plain);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(keep);
    for (uint32_t id : ids) EXPECT_TRUE(copy->HasParameter(id)) << id;
    auto remove = std::make_shared<ZTLayerCopyParameterInfo>(copy, plain);
    // Now whatever the source lacks is taken from the target and marked as removed. The mark
    // matters, because a plain absence would leave the old values in the file at the next save.
    remove->SetRemoveAbsent(1);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(remove);
    for (uint32_t id : ids) EXPECT_TRUE(!copy->HasParameter(id) && copy->IsParameterRemoved(id)) << id;

    // The canvas's rotation centre travels with a canvas copy and leaves at a complete release.
    canvas->SetParameter(CanvasParam::kRulerOrigin, SPointD{1.0, 2.0});
    auto other = NewCanvas(*project, 10, 10);
    ZTProjectParameterManager::BroadcastCopyCanvasParameters(other, canvas, true);
    SPointD centre{};
    EXPECT_TRUE(other->GetParameter(CanvasParam::kRulerOrigin, centre) && centre.y == 2.0);
    // A canvas copy needs no such switch: copying from a new canvas without a centre removes the
    // target's centre and marks it.
    ZTProjectParameterManager::BroadcastCopyCanvasParameters(other, NewCanvas(*project, 10, 10), true);
    EXPECT_TRUE(other->IsParameterRemoved(CanvasParam::kRulerOrigin));
    ZTProjectParameterManager::BroadcastReleaseCanvasRuntimeData(canvas);
    EXPECT_FALSE(canvas->HasParameter(CanvasParam::kRulerOrigin));

    // A layer carrying 1300 takes no ordinary drawing.
    ZTRulerLayerUtility ruler;
    // The same layer is asked before and after the parameter is set, so its ruler, filter and
    // effect can't be the reason for the refusal.
    EXPECT_TRUE(ruler.IsLayerDrawable(source));
    source->SetParameterUInt(LayerParam::kNoOrdinaryDrawing, 1);
    EXPECT_FALSE(ruler.IsLayerDrawable(source));
}

// Every kind the hub registers, in its order: each column is declared by one kind only, and the kinds'
// columns follow one another in that order.
TEST(LayerKindStartupOrderTest, EveryKindDeclaresItsOwnColumnsInBroadcastOrder) {
    // A plain TEST without the fixture, so it makes the global parameter manager and the data
    // sources itself and has to take both down again.
    dbtest::RegisterPlainSources();
    ZTProjectParameterManager::CreateGlobal();
    RegisterCommonParameterFactory(0);
    RegisterTextLayerUtility();
    RegisterBalloonLayerUtility(0);
    RegisterResizableLayerUtility();
    RegisterMaskLayerUtility(0);
    RegisterRulerLayerUtility();
    RegisterFilterLayerUtility(0);
    RegisterGradationFillLayerUtility();
    RegisterMonochromeFillLayerUtility();
    RegisterSelectAreaLayerUtility();
    RegisterLayerEffectUtility(0, 0);
    RegisterFrameLineUtility();
    RegisterComicStoryInfoUtility();
    std::shared_ptr<ZTElementScheme> layer, canvasScheme;
    {
        // Both schemes are held by shared pointers, so they outlive the project that is closed at
        // the end of this block.
        Project project;
        layer = project.schemes->Find(S("Layer"));
        canvasScheme = project.Canvas();
    }
    ASSERT_TRUE(layer && canvasScheme);
    // The globals go before the column checks, since an ASSERT in the last loop can leave the test
    // early and they would otherwise stay behind for the next one.
    ZTProjectParameterManager::DestroyGlobal();
    DestroyDBSourceRegistry();
    for (const auto& scheme : {layer, canvasScheme}) {
        // Counts the labels of one table. A count of 2 means that two kinds claim the same column,
        // and both would write to it.
        std::map<std::string, int32_t> seen;
        for (const auto& p : scheme->GetParameters()) ++seen[dbtest::Narrow(p->GetLabel())];
        for (const auto& [label, count] : seen) EXPECT_EQ(count, 1) << label;
    }
    // Returns -1 for a label that is not declared, so a missing column can be told from the first
    // one, which is 0.
    auto position = [&](const char* label) {
        const auto& all = layer->GetParameters();
        for (size_t i = 0; i < all.size(); ++i)
            if (dbtest::Narrow(all[i]->GetLabel()) == label) return int32_t(i);
        return -1;
    };
    // Labels listed in the order their kinds are registered above. Only relative places count, so
    // columns may be added between them without a change here.
    const char* const order[] = {"DrawColorMainRed", "TextLayerType", "TextLayerAttributesVersion", "VectorNormalType",
                                 "VectorNormalBalloon", "ResizableImageInfo", "ResizableBlackIndex", "ComicFrameLineMipmap", "ComicFrameUsePreviewColorType", "RulerRange", "GuideMove", "FilterLayerInfo", "FilterLayerV132",
                                 "GradationFillInfo", "MonochromeFillInfo", "LayerEffectInfo", "CropFrame"};
    // Compares neighbours and stops one short of the end. The last label needs no check of its
    // own: if it were missing, its -1 would fail against the position before it.
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        ASSERT_GE(position(order[i]), 0) << order[i];
        EXPECT_LT(position(order[i]), position(order[i + 1])) << order[i] << " before " << order[i + 1];
    }
}

TEST_F(LayerKindParametersTest, AFrameLineMipmapAndColourTypesRoundTrip) {
    auto frame = AddRaster(canvas, root, "frame");
    // The base image is created as an element of the mipmap and becomes its level 0 through
    // ResetToBase. Its sides differ, 200 by 100, so swapped width and height would be noticed.
    auto mipmap = ZTMipmap::Create(frame);
    auto base = ZTVOffscreen::CreateElement(mipmap);
    base->InitAlpha(200, 100, 1);
    mipmap->ResetToBase(base);
    frame->SetParameter(LayerParam::kMaskMipmap, mipmap);
    // The three members go to the index, black and white columns, which is why the query below
    // shows 2, 0, 1.
    frame->SetParameter(LayerParam::kMaskColorType, SLayerColorType{2, 0, 1});
    SPreviewRenderColorType preview;
    // Most members get a value other than 0 or differ from their neighbours, so a value written to
    // the wrong column shows in the row: 1, 0, 77, 0.
    preview.index = 1;
    preview.black = 0;
    preview.imageThreshold = 77;
    preview.applyOpacity = 0;
    preview.mask = 9;  // never stored
    frame->SetParameter(LayerParam::kMaskPreviewColorType, preview);
    // The column stores the 5 as it is, but the load turns it into a switch, so it comes back as
    // 1.
    frame->SetParameterUInt(LayerParam::kMaskValue, 5);
    // Two parameters are set and removed before the first save; the rest were never there. Both
    // ways must end in NULL.
    auto gone = AddRaster(canvas, root, "gone");
    gone->SetParameter(LayerParam::kMaskColorType, SLayerColorType{});
    gone->SetParameterUInt(LayerParam::kMaskValue, 1);
    gone->RemoveParameter(LayerParam::kMaskColorType);
    gone->RemoveParameter(LayerParam::kMaskValue);
    SaveCanvas(file, *project, canvas);

    // The column has to hold the id of a row in Mipmap, so the query tests membership instead of a
    // number that may change. For a NULL id SQL answers NULL and not 0, hence the NULL in the
    // second row.
    EXPECT_EQ(Ask(".mode quote\nSELECT LayerName, ComicFrameLineMipmap IN (SELECT MainId FROM Mipmap), "
                  "ComicFrameColorTypeIndex, ComicFrameColorTypeBlackChecked, ComicFrameColorTypeWhiteChecked, "
                  "ComicFramePreviewColorTypeIndex, ComicFramePreviewColorTypeBlackChecked, "
                  "ComicFramePreviewColorTypeThresholdImage, ComicFramePreviewColorTypeApplyOpacity, "
                  "ComicFrameUsePreviewColorType FROM Layer "
                  "WHERE LayerName != '' ORDER BY MainId;\n"),
              "'frame',1,2,0,1,1,0,77,0,5\n"
              "'gone',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL\n");
    // The threshold-mask column is declared, and never written: no value ever makes the table grow it.
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM ParamScheme WHERE LabelName LIKE 'ComicFrame%';\n"
                  "SELECT COUNT(*) FROM pragma_table_info('Layer') WHERE name = 'ComicFramePreviewColorTypeThresholdMask';\n"),
              "13\n0\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto read = ChildOf(opened.canvas, 0);
    auto line = GetComicFrameLineMipmap(read);
    // Reading only the id would not do: the mipmap must come back with its base level, or the size
    // check below would have nothing to ask.
    ASSERT_TRUE(line && line->GetBaseLevel());
    EXPECT_EQ(line->GetBaseLevel()->GetWidth(), 200);
    SLayerColorType color;
    EXPECT_TRUE(read->GetParameter(LayerParam::kMaskColorType, color) && color == (SLayerColorType{2, 0, 1}));
    SPreviewRenderColorType back;
    ASSERT_TRUE(read->GetParameter(LayerParam::kMaskPreviewColorType, back));
    // The 9 was never stored, so the value read back has 0 there. The expectation is adjusted in
    // this one member and then compared as a whole.
    preview.mask = 0;
    EXPECT_EQ(back, preview);
    uint32_t use = 0;
    EXPECT_TRUE(read->GetParameterUInt(LayerParam::kMaskValue, use) && use == 1) << "read back as a switch";
    auto other = ChildOf(opened.canvas, 1);
    EXPECT_FALSE(other->HasParameter(LayerParam::kMaskColorType) || other->HasParameter(LayerParam::kMaskValue));

    // A copy gets a mipmap of its own over the same image; without the source's, remove-absent drops it.
    auto copy = AddRaster(opened.canvas, opened.canvas->GetLayerManager()->GetRoot(), "copy");
    // The source is a layer that was read from the file, so this also shows that a loaded mipmap
    // can be copied.
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, read));
    ASSERT_TRUE(GetComicFrameLineMipmap(copy));
    EXPECT_NE(GetComicFrameLineMipmap(copy), line);
    EXPECT_EQ(GetComicFrameLineMipmap(copy)->GetBaseLevel()->GetHeight(), 100);
    // other serves as the source because it has no mipmap. As with the other kinds, the parameter
    // is removed and marked, so a later save can clear the column.
    auto remove = std::make_shared<ZTLayerCopyParameterInfo>(copy, other);
    remove->SetRemoveAbsent(1);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(remove);
    EXPECT_FALSE(GetComicFrameLineMipmap(copy));
    EXPECT_TRUE(copy->IsParameterRemoved(LayerParam::kMaskMipmap));

    ZTMaskLayerUtility mask(0);
    // Without a special render type the layer is drawable. Types 10 and 11 stop that, while 12
    // allows it again, so a check for "10 or above" would be wrong.
    EXPECT_TRUE(mask.IsLayerDrawable(read));
    for (int32_t type : {10, 11, 12}) {
        read->SetParameterInt(LayerParam::kSpecialRenderType, type);
        EXPECT_EQ(mask.IsLayerDrawable(read), type == 12) << type;
    }
}
