// 3D layers in a project file: the layer's link to its 3D manager row, the manager's own row with its
// chained model infos, the canvas's model data loader, read back with the sqlite3 tool and by opening the
// file again; copies, the hooks a row installs, and the tile and flip steps of rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/3d/ZT3DManager.h"
#include "framework/document/3d/ZT3DModelDataLoader.h"
#include "framework/document/3d/ZT3DModelInfo.h"
#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/document/3d/ZTOffscreenColorPass.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZT3DLayerUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"
#include "framework/document/tests/BrushCompositeTestKit.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "testkit/PythonOracle.h"
#include "testkit/Recording3DOperation.h"
#include "testkit/StoredValues.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/wgl/Wgl.h"

using namespace projecttest;
using testkit::Sqlite3;
using brushcompositetest::Pixel8;
using brushcompositetest::SetPixel8;

namespace {

// Follows 3D layers from storage to pixels. The fixture saves a canvas, queries the stored rows
// through Ask and reopens the file with OpenedProject, so both the tables and the loaded objects
// are checked. The rendering tests put a recording engine into the 3D host, mark image areas
// stale, call the layer hooks, and then look at the recorded calls, the clean marks and the
// pixels. The model data tests restart the host before reopening, so model files can come only
// from the project file. The host is shut down before the project fixture is torn down.
class Layer3DParametersTest : public LayerKindFileTest {
protected:
    Layer3DParametersTest() : LayerKindFileTest("scene3d.clip", 300, 200) {}
    // The order of these calls decides the order in which the columns of the Layer table are
    // declared. The column test further down depends on the 3D kind coming after the mask kind and
    // before the ruler kind.
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterMaskLayerUtility(0);
        Register3DLayerUtility();
        RegisterRulerLayerUtility();
    }

    // Gives the manager recognisable values, mostly different from each other, so that a value
    // stored in the wrong column shows up in the query. The manager is attached to the layer last,
    // once its models are in place.
    static std::shared_ptr<ZT3DManager> AddManager(const std::shared_ptr<ZTLayer>& layer, int32_t models) {
        // The second argument selects the set of tables: 0 is Manager3D with ModelInfo3D, 1 the
        // sibling set used in a later test.
        auto manager = ZT3DManager::Create(layer, 0);
        manager->viewportWidth = 640;
        manager->viewportHeight = 480;
        manager->canvasRect[0] = 10.0;
        manager->canvasRect[1] = 20.0;
        // A fraction on purpose: it must survive storage as 250.5, and the area to redraw has to
        // be widened to 251.
        manager->canvasRect[2] = 250.5;
        manager->canvasRect[3] = 180.0;
        manager->cameraPosition[2] = 7.5f;
        manager->cameraRoll = 30;
        manager->cameraRollFloat = 30.0f;
        manager->IsFastDrawMode = 1;
        manager->IsDrawShadow = 1;
        for (int32_t i = 0; i < models; ++i) {
            auto model = ZT3DModelInfo::Create(layer, 0);
            // Numbers the models from 100 in list order, which lets the queries and the reopened
            // list prove the order of the chain.
            model->ModelNo = 100 + i;
            manager->models.push_back(model);
        }
        layer->SetParameter(LayerParam::k3DManager, manager);
        return manager;
    }
    // The numbers are codes kept with the layer's row. On opening, a code is turned back into its
    // function, which is how a reopened layer gets its hooks without any call to this method.
    static void InstallHooks(const std::shared_ptr<ZTLayer>& layer) {
        SetLayerDrawToRenderOffscreen(layer, &Layer3DDrawToRenderOffscreen, 50);
        SetLayerDrawToRenderMipmap(layer, &Layer3DDrawToRenderMipmap, 30);
        SetLayerMoveOffsetAndExpand(layer, &Layer3DMoveOffsetAndExpand, 20);
        SetLayerFixOffsetAndExpand(layer, &Layer3DFixOffsetAndExpand, 20);
        SetLayerRenderBoundForLayerMove(layer, &DefaultRenderBoundForLayerMove, 20);
    }

    // scene (two models, hooks), flat (the hooks without a manager), gone (manager removed), plain.
    void WriteSample() {
        auto scene = AddRaster(canvas, root, "scene");
        AddManager(scene, 2);
        InstallHooks(scene);
        auto flat = AddRaster(canvas, root, "flat");
        InstallHooks(flat);
        auto gone = AddRaster(canvas, root, "gone");
        AddManager(gone, 0);
        // Removed before the save, so this manager must leave no row behind; the test expects
        // exactly one row in Manager3D.
        gone->RemoveParameter(LayerParam::k3DManager);
        AddRaster(canvas, root, "plain");
        SaveCanvas(file, *project, canvas);
    }
};

// The IN test yields 1 for a link that names an existing manager row, 0 for one that names a
// missing row, and NULL where the layer has no link. A dangling link is therefore told apart from
// an absent one.
const char* const kLinkQuery =
    ".mode quote\nSELECT LayerName, Manager3D IN (SELECT MainId FROM Manager3D) FROM Layer "
    "WHERE LayerName != '' ORDER BY MainId;\n";

} // namespace

TEST_F(Layer3DParametersTest, ALayersManagerRowAndModelChainRoundTrip) {
    WriteSample();
    EXPECT_EQ(Ask(kLinkQuery), "'scene',1\n'flat',NULL\n'gone',NULL\n'plain',NULL\n");
    // The plain columns beside COUNT(*) are meaningful because the table holds a single row.
    // IsUseManipulator is 1 although AddManager does not set it, so that is the manager's default.
    EXPECT_EQ(Ask("SELECT COUNT(*), ViewportWidth, ViewportHeight, CanvasRectLeft, CanvasRectRight, CameraPositionZ, "
                  "CameraRoll, CameraRollFloat, IsFastDrawMode, IsDrawShadow, IsUseManipulator, ModelInfoCount FROM "
                  "Manager3D;\n"),
              "1|640|480|10.0|250.5|7.5|30|30.0|1|1|1|2\n");
    // The chain: the first index names the first model, whose NextIndex names the second, which ends it.
    EXPECT_EQ(Ask("SELECT m.ModelNo, n.ModelNo, n.NextIndex FROM Manager3D d JOIN ModelInfo3D m ON "
                  "m.MainId = d.ModelInfoFirstIndex JOIN ModelInfo3D n ON n.MainId = m.NextIndex;\n"),
              "100|101|0\n");
    // The canvas stores a loader id even though no model here carries data. The second query
    // checks that both columns were also entered in ParamScheme.
    EXPECT_EQ(Ask("SELECT Canvas3DModelDataLoaderIndex > 0 FROM Canvas;\n"
                  "SELECT COUNT(*) FROM ParamScheme WHERE LabelName IN ('Manager3D', 'Canvas3DModelDataLoaderIndex');\n"),
              "1\n2\n");

    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto scene = ChildOf(opened.canvas, 0);
    auto manager = GetLayer3DManager(scene);
    ASSERT_TRUE(manager);
    EXPECT_EQ(scene->GetUpdateState(), 2);
    EXPECT_EQ(manager->viewportWidth, 640);
    EXPECT_EQ(manager->canvasRect[2], 250.5);
    EXPECT_EQ(manager->cameraPosition[2], 7.5f);
    EXPECT_EQ(manager->IsFastDrawMode, 1u);
    ASSERT_EQ(manager->models.size(), 2u);
    EXPECT_EQ(manager->models[0]->ModelNo, 100);
    EXPECT_EQ(manager->models[1]->ModelNo, 101);
    ZT3DLayerUtility utility;
    EXPECT_EQ(utility.GetLayerItemCount(scene), 2);
    EXPECT_EQ(utility.GetLayerItemCount(ChildOf(opened.canvas, 3)), 0);
    EXPECT_TRUE(Is3DLayer(scene));
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(scene), &Layer3DDrawToRenderOffscreen);
    EXPECT_EQ(GetLayerDrawToRenderMipmap(scene), &Layer3DDrawToRenderMipmap);
    EXPECT_EQ(GetLayerFixOffsetAndExpand(scene), &Layer3DFixOffsetAndExpand);
    LayerMoveOffsetHook move = nullptr;
    EXPECT_TRUE(scene->GetParameter(LayerParam::kMoveOffsetAndExpand, move) && move == &Layer3DMoveOffsetAndExpand);
    // A row with the mipmap code but no manager gets no mipmap hook; the offscreen hook needs no manager.
    auto flat = ChildOf(opened.canvas, 1);
    EXPECT_FALSE(GetLayer3DManager(flat));
    EXPECT_EQ(GetLayerDrawToRenderMipmap(flat), nullptr);
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(flat), &Layer3DDrawToRenderOffscreen);
    // Neither the layer whose manager was removed nor the one that had none may be given an empty
    // manager on reading.
    for (int32_t i : {2, 3}) EXPECT_FALSE(ChildOf(opened.canvas, i)->HasParameter(LayerParam::k3DManager)) << i;
}

TEST_F(Layer3DParametersTest, PresentWritesRemovedWritesNullAbsentLeavesTheLink) {
    WriteSample();
    auto scene = AddRaster(canvas, root, "second");
    (void)scene;
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto sceneLayer = ChildOf(opened.canvas, 0);
        // Changed just before the manager is dropped: if the row were written again, 1024 would
        // replace the stored 640.
        GetLayer3DManager(sceneLayer)->viewportWidth = 1024;
        // Absent without a removal: the link stays; the manager row is not written again.
        sceneLayer->Parameters().Remove(LayerParam::k3DManager);
        // Taking the parameter out also records a removal, which a save turns into NULL. Clearing
        // that record leaves the parameter merely absent, the case in which the stored link must
        // stay.
        sceneLayer->Parameters().ClearRemoved();
        // The plain layer gains a manager; the gone one is removed again.
        auto plain = ChildOf(opened.canvas, 3);
        AddManager(plain, 1)->viewportWidth = 77;
        // Marks the layers as changed so that the save really writes their rows; otherwise an
        // untouched link would prove nothing.
        for (int32_t i = 0; i < 4; ++i) ChildOf(opened.canvas, i)->NotifyChanged();
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask(kLinkQuery), "'scene',1\n'flat',NULL\n'gone',NULL\n'plain',1\n");
    // The first row still has 640 and two models, so it was not rewritten. The second belongs to
    // the manager given to the plain layer.
    EXPECT_EQ(Ask("SELECT ViewportWidth, ModelInfoCount FROM Manager3D ORDER BY MainId;\n"), "640|2\n77|1\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto sceneLayer = ChildOf(opened.canvas, 0);
        // This time the removal stays on record, so the save writes NULL over the link.
        sceneLayer->RemoveParameter(LayerParam::k3DManager);
        sceneLayer->NotifyChanged();
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask(kLinkQuery), "'scene',NULL\n'flat',NULL\n'gone',NULL\n'plain',1\n");
    EXPECT_EQ(Ask("PRAGMA integrity_check;\n"), "ok\n");
}

TEST_F(Layer3DParametersTest, TheCanvasLoaderIsReadFromItsColumnOrTheRootFolderFallback) {
    WriteSample();
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        // Nothing held model data: an empty loader is never kept.
        EXPECT_FALSE(GetCanvas3DModelDataLoader(opened.canvas));
        // A ModelData3D row of one item under the canvas's root folder id, and no loader column value.
        auto loader = ZT3DModelDataLoader::Create(opened.canvas);
        const char bytes[] = "model";
        // The size 5 leaves out the terminating zero of the array.
        loader->AddItem(std::make_shared<ZTData>(bytes, 5));
        // Writes the loader's row directly instead of saving the project, so the canvas does not
        // learn of this loader.
        loader->WriteRecord(opened.db, false);
        const std::string id = std::to_string(loader->GetMainId());
        // The database is closed before the sqlite3 tool edits the same file, so the new row is on
        // disk and no open connection is in the way.
        ASSERT_TRUE(opened.db.Close());
        // Gives the row the root folder's id and clears the canvas's column. After this the
        // fallback is the one way left to find the loader.
        Ask("UPDATE ModelData3D SET MainId = (SELECT CanvasRootFolder FROM Canvas) WHERE MainId = " + id +
            ";\nUPDATE Canvas SET Canvas3DModelDataLoaderIndex = NULL;\n");
    }
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto loader = GetCanvas3DModelDataLoader(opened.canvas);
    ASSERT_TRUE(loader) << "read under the root folder's id";
    EXPECT_EQ(loader->GetCount(), 0) << "emptied once every manager took its models";
    // A nonzero value reads nothing and answers true.
    ZT3DLayerUtility utility;
    // A fresh canvas, so a loader found on it afterwards could only have come from the call.
    auto other = NewCanvas(*project, 10, 10);
    EXPECT_TRUE(utility.ReadCanvasParameters(other, nullptr, nullptr, 1, nullptr, nullptr));
    EXPECT_FALSE(other->HasParameter(CanvasParam::k3DModelDataLoader));
    // Released with the canvas's run-time data.
    ZTProjectParameterManager::BroadcastReleaseCanvasRuntimeData(opened.canvas);
    EXPECT_FALSE(GetCanvas3DModelDataLoader(opened.canvas));
}

TEST_F(Layer3DParametersTest, CopiesMakeAManagerOfTheirOwnAndAnEmptyLoader) {
    auto source = AddRaster(canvas, root, "source");
    auto original = AddManager(source, 2);
    auto copy = AddRaster(canvas, root, "copy");
    // The destination comes first and the source second: copy receives what source has.
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, source));
    auto copied = GetLayer3DManager(copy);
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, original);
    // With a shared id both layers would write to the same manager row.
    EXPECT_NE(copied->GetMainId(), original->GetMainId());
    EXPECT_EQ(copied->canvasRect[2], 250.5);
    ASSERT_EQ(copied->models.size(), 2u);
    // The models are copied too, not shared, so that editing one layer's model leaves the other
    // layer alone.
    EXPECT_NE(copied->models[0], original->models[0]);
    EXPECT_EQ(copied->models[1]->ModelNo, 101);

    auto plain = AddRaster(canvas, root, "plain");
    // The source has no manager. Without the remove-absent switch that says nothing about the
    // destination, which keeps its own.
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, plain));
    EXPECT_EQ(GetLayer3DManager(copy), copied) << "kept without remove-absent";
    auto remove = std::make_shared<ZTLayerCopyParameterInfo>(copy, plain);
    remove->SetRemoveAbsent(1);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(remove);
    EXPECT_FALSE(GetLayer3DManager(copy));
    // The removal is recorded as well as carried out, so that a later save writes NULL to the
    // link.
    EXPECT_TRUE(copy->IsParameterRemoved(LayerParam::k3DManager));

    auto held = ZT3DModelDataLoader::Create(canvas);
    // The loader holds one item, so a count of 0 in the copy shows that a new loader was made and
    // the item was not taken along.
    held->AddItem(std::make_shared<ZTData>("x", 1));
    canvas->SetParameter(CanvasParam::k3DModelDataLoader, held);
    auto other = NewCanvas(*project, 10, 10);
    ZTProjectParameterManager::BroadcastCopyCanvasParameters(other, canvas, false);
    auto given = GetCanvas3DModelDataLoader(other);
    ASSERT_TRUE(given);
    EXPECT_NE(given, held);
    EXPECT_EQ(given->GetCount(), 0);
    ZTProjectParameterManager::BroadcastCopyCanvasParameters(other, canvas, false);
    EXPECT_EQ(GetCanvas3DModelDataLoader(other), given) << "a loader it has is kept";
    // The source is a canvas without a loader, and the last argument asks for absent parameters to
    // be removed.
    ZTProjectParameterManager::BroadcastCopyCanvasParameters(other, NewCanvas(*project, 10, 10), true);
    EXPECT_TRUE(other->IsParameterRemoved(CanvasParam::k3DModelDataLoader));
}

TEST_F(Layer3DParametersTest, MovingAndFittingTheViewToTheCanvas) {
    auto layer = AddRaster(canvas, root, "scene", 300, 200);
    auto manager = AddManager(layer, 0);
    manager->frustum[0] = 1.0f;  // near
    manager->frustum[2] = -1.0f;
    manager->frustum[3] = 1.0f;
    manager->frustum[4] = 0.5f;
    manager->frustum[5] = -0.5f;
    // Set beforehand so that the fitting step below can be seen to clear it.
    manager->redrawFlags[0] = 1;
    // The layer is moved off the origin. To make its image start at the canvas origin, the move
    // has to answer with the opposite offset, (-5, -6).
    layer->SetOffset(5, 6);
    auto image = layer->GetRenderOffscreen();
    ASSERT_TRUE(image);
    // Starts from a completely clean image, so stale pixels found later must have been marked by
    // the move.
    image->MarkRectClean(0, 0, image->GetWidth(), image->GetHeight());
    uint32_t changed = 0;
    EXPECT_EQ(Layer3DMoveOffsetAndExpand(layer, 300, 200, 0, changed), 1u);
    EXPECT_EQ(layer->GetRenderOffscreenOffset(), (SPoint{-5, -6}));
    // The view's area is drawn again: (10, 20)-(251, 180) of the image that now starts at the canvas origin.
    EXPECT_FALSE(image->IsRectClean(10, 20, 251, 180));
    uint32_t fixed = 0;
    EXPECT_TRUE(layer->GetParameterUInt(LayerParam::kEffectLevelFixed, fixed) && fixed == 1);
    // The same call with 1 as its fourth argument takes the parameter away altogether instead of
    // storing 0, hence the HasParameter check.
    Layer3DMoveOffsetAndExpand(layer, 300, 200, 1, changed);
    EXPECT_FALSE(layer->HasParameter(LayerParam::kEffectLevelFixed));

    // The view (10, 20)-(250.5, 180) is fitted to 300 x 200; the frustum scales with it.
    EXPECT_EQ(Layer3DFixOffsetAndExpand(layer, 300, 200, changed, nullptr), 1u);
    EXPECT_EQ(manager->redrawFlags[0], 0u);
    EXPECT_EQ(manager->canvasRect[2], 300.0);
    EXPECT_EQ(manager->canvasRect[1], 0.0);
    // The viewport was 640 x 480 and takes the new canvas size, not a scaled size.
    EXPECT_EQ(manager->viewportWidth, 300);
    EXPECT_EQ(manager->viewportHeight, 200);
    // The view was 250.5 - 10 = 240.5 wide and becomes 300, so 1.0 grows to about 1.247.
    // Vertically 160 becomes 200, and 0.5 grows to 0.625.
    EXPECT_FLOAT_EQ(manager->frustum[3], float(300.0 / 240.5));
    EXPECT_FLOAT_EQ(manager->frustum[4], float(0.5 * 200.0 / 160.0));
    // A view of no width is left as it is.
    manager->canvasRect[2] = manager->canvasRect[0];
    // A marker value. Scaling a view of zero width would divide by zero, so the function has to
    // give up before it changes anything; the bottom edge staying at 200 instead of 400 shows that
    // the height is left alone too.
    manager->viewportWidth = 9;
    FitLayer3DViewToCanvas(layer, 400, 400);
    EXPECT_EQ(manager->viewportWidth, 9);
    EXPECT_EQ(manager->canvasRect[3], 200.0);
}

TEST(Layer3DManagerArithmetic, FieldOfViewAndWorkingFrustum) {
    // This test has no fixture, so it sets up the database sources that a manager is created from,
    // and takes them down again at its end.
    dbtest::RegisterPlainSources();
    auto manager = ZT3DManager::Create(nullptr, 0);
    // left -1, right 1, near 1: a 90-degree field of view is 50 on the default 20..160 range.
    manager->frustum[0] = 1.0f;
    manager->frustum[2] = -1.0f;
    manager->frustum[3] = 1.0f;
    ASSERT_TRUE(manager->UpdateCameraPers());
    // The half angle is atan(1 / 1) = 45 degrees, so the field of view is 90. On the 20..160 range
    // that is (90 - 20) / 140 * 100 = 50.
    EXPECT_NEAR(manager->cameraPersFloat, 50.0f, 1e-4);
    // The whole number drops the fraction. A float result a hair under 50 gives 49 and one at or
    // above it gives 50, so the expected value is taken from the side the float fell on.
    EXPECT_EQ(manager->cameraPers, 49 + (manager->cameraPersFloat >= 50.0f ? 1 : 0));
    // A near distance of 0 allows no angle to be computed. The call must report false and keep the
    // earlier value 7.
    manager->frustum[0] = 0.0f;
    manager->cameraPers = 7;
    EXPECT_FALSE(manager->UpdateCameraPers());
    EXPECT_EQ(manager->cameraPers, 7);
    // The canvas centre with a zero axis point gives a symmetric working frustum.
    manager->frustum[0] = 2.0f;
    manager->frustum[1] = 9.0f;
    manager->frustum[4] = 0.75f;
    manager->frustum[5] = -0.75f;
    manager->canvasRect[2] = 100.0;
    manager->canvasRect[3] = 60.0;
    manager->UpdateWorkingFrustum(SPoint{50, 30});
    EXPECT_FLOAT_EQ(manager->temporaryFrustum[2], -1.0f);
    EXPECT_FLOAT_EQ(manager->temporaryFrustum[3], 1.0f);
    EXPECT_FLOAT_EQ(manager->temporaryFrustum[4], 0.75f);
    EXPECT_FLOAT_EQ(manager->temporaryFrustum[5], -0.75f);
    // Slots 0 and 1 pass through unchanged; they hold values unlike the others so that a mixed-up
    // slot would be seen.
    EXPECT_EQ(manager->temporaryFrustum[0], 2.0f);
    EXPECT_EQ(manager->temporaryFrustum[1], 9.0f);
    DestroyDBSourceRegistry();
}

TEST(Layer3DManagerArithmetic, AFrustumThatGivesNoNumberChangesNoPerspective) {
    dbtest::RegisterPlainSources();
    auto manager = ZT3DManager::Create(nullptr, 0);
    const float inf = std::numeric_limits<float>::infinity();
    // With both sides infinite and equal, the width is infinity minus infinity, which is not a
    // number. Comparisons with such a value are false, so a plain range check could let it through
    // to the stored fields.
    for (const float side : {inf, -inf}) {
        manager->frustum[0] = 1.0f;
        manager->frustum[2] = side;
        manager->frustum[3] = side;
        // Set again in each round, so the second infinity is not judged by what the first one left
        // behind.
        manager->cameraPers = 7;
        manager->cameraPersFloat = 7.5f;
        EXPECT_FALSE(manager->UpdateCameraPers()) << side;
        EXPECT_EQ(manager->cameraPers, 7);
        EXPECT_EQ(manager->cameraPersFloat, 7.5f);
    }
    DestroyDBSourceRegistry();
}

TEST_F(Layer3DParametersTest, AManagerWithoutModelsAndOneOfTheSiblingTables) {
    auto layer = AddRaster(canvas, root, "scene");
    AddManager(layer, 0);
    // Declares the sibling tables, ModelInfo3DForBrisel among them, in the project's schemes
    // before the canvas is saved.
    ZT3DManager::DeclareTable(*project->schemes, 1, 7);
    auto sibling = ZT3DManager::Create(layer, 1);
    sibling->models.push_back(ZT3DModelInfo::Create(layer, 1));
    sibling->viewportWidth = 5;
    SaveCanvas(file, *project, canvas);
    {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        // No layer holds the sibling manager as a parameter, so saving the canvas does not reach
        // it; its record is written directly.
        sibling->WriteRecord(db);
        ASSERT_TRUE(db.Close());
    }
    // An empty chain is stored as count 0 and first index 0. ModelInfo3D does not even exist,
    // because the first manager has no models and the sibling's model went to its own table.
    EXPECT_EQ(Ask("SELECT ModelInfoCount, ModelInfoFirstIndex FROM Manager3D;\n"
                  "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ModelInfo3D';\n"
                  "SELECT ViewportWidth, ModelInfoCount, ModelInfoFirstIndex IN (SELECT MainId FROM "
                  "ModelInfo3DForBrisel) FROM Manager3DForBrisel;\n"),
              "0|0\n0\n5|1|1\n");
}

TEST(Layer3DTiles, ABlockWidensToItsAlignedTile) {
    const struct {
        SRect block, tile;
    } cases[] = {
        {{256, 768, 512, 1024}, {0, 512, 512, 1024}},
        {{0, 0, 256, 256}, {0, 0, 512, 512}},
        {{512, 256, 768, 512}, {512, 0, 1024, 512}},
        {{768, 1280, 1024, 1536}, {512, 1024, 1024, 1536}},
        {{-256, -256, 0, 0}, {-512, -512, 0, 0}},
    };
    // Left and top go down to a multiple of 512, right and bottom go up to one: 256..512 becomes
    // 0..512. Negative positions must go down too: -256 becomes -512, where a division that cuts
    // towards zero would give 0.
    for (const auto& c : cases) EXPECT_EQ(Layer3DTileRect(c.block), c.tile) << c.block.left << "," << c.block.top;
}

TEST(Layer3DTiles, RowsAreCopiedUpsideDownAndMissingBlocksClear) {
    auto source = ZTVOffscreen::Create();
    source->InitColor(512, 512, 1);
    auto target = ZTVOffscreen::Create();
    target->InitColor(600, 600, 1);
    // Writes pixels near the origin only, so the source has a block there and none from x 256 on.
    // The copy below meets both cases.
    for (int32_t k = 0; k < 4; ++k) SetPixel8(*source, 3, k, {uint8_t(200 + k), uint8_t(k), 20, 30});
    // Target pixels in the copied area where the source has no block.
    SetPixel8(*target, 520, 300, {99, 1, 2, 3});
    // Source x 3 lands on target x 250 + 3 = 253, and target x 520 corresponds to source x 270.
    // The area spans target x 250 to 550 and so crosses the block edges at 256 and 512.
    ASSERT_TRUE(CopyRectFlippedVertically(target.get(), 250, 290, 300, 20, source.get(), 0, 0));
    // Source row k lands on target row 290 + 19 - k.
    for (int32_t k = 0; k < 4; ++k) {
        // Row 0 of the source goes to the last row of the area, 309, and row 3 to 306. The first
        // component of a pixel is its alpha.
        const auto p = Pixel8(*target, 253, 309 - k);
        EXPECT_EQ(p[0], 200 + k) << k;
        EXPECT_EQ(p[1], k) << k;
        EXPECT_EQ(p[3], 30) << k;
    }
    // Source x 270 lies in a block the source never got: alpha 0 and colour bytes 255 there.
    const auto cleared = Pixel8(*target, 520, 300);
    EXPECT_EQ(cleared, (std::vector<int32_t>{0, 255, 255, 255}));
    // Mismatched layouts are refused.
    auto alpha = ZTVOffscreen::Create();
    // An image with alpha alone cannot take the pixels of a colour image, so the copy must answer
    // false.
    alpha->InitAlpha(64, 64, 1);
    EXPECT_FALSE(CopyRectFlippedVertically(alpha.get(), 0, 0, 8, 8, source.get(), 0, 0));
}

TEST_F(Layer3DParametersTest, WithoutACurrent3DOperationNothingIsRenderedOrMarkedUpToDate) {
    auto layer = AddRaster(canvas, root, "scene", 300, 200);
    AddManager(layer, 1);
    auto image = layer->GetRenderOffscreen();
    ASSERT_TRUE(image);
    // Marks the image as out of date. That gives the calls below something to do and makes a
    // wrongly set clean mark visible.
    image->MarkRectUpdated(0, 0, image->GetWidth(), image->GetHeight());
    Layer3DDrawToRenderOffscreen(layer, SRect{0, 0, 300, 200}, nullptr);
    RenderLayer3DIntoImage(layer, image, SRect{0, 0, 300, 200}, 1.0, nullptr);
    // Still stale: an area marked clean without having been drawn would be skipped by later draws,
    // even once an engine is there.
    EXPECT_FALSE(image->IsRectClean(0, 0, image->GetWidth(), image->GetHeight()));
}

// Registered in the hub's order the kind's column sits between the mask kind's and the ruler kind's.
TEST_F(Layer3DParametersTest, TheLinkColumnIsDeclaredBetweenTheMaskAndRulerKinds) {
    auto layer = project->schemes->Find(S("Layer"));
    ASSERT_TRUE(layer);
    // Gives a column's place in declaration order, or -1 if it is missing.
    auto position = [&](const char* label) {
        const auto& all = layer->GetParameters();
        for (size_t i = 0; i < all.size(); ++i)
            if (dbtest::Narrow(all[i]->GetLabel()) == label) return int32_t(i);
        return -1;
    };
    // Needed before the comparisons, since a missing column's -1 would count as lying before
    // Manager3D.
    EXPECT_GE(position("ComicFrameUsePreviewColorType"), 0);
    EXPECT_LT(position("ComicFrameUsePreviewColorType"), position("Manager3D"));
    EXPECT_LT(position("Manager3D"), position("RulerRange"));
    EXPECT_TRUE(project->schemes->Find(S("Manager3D")) && project->schemes->Find(S("ModelData3D")));
}

namespace {

// Draws red over the whole view, with its bottom ten rows (in the engine's bottom-up order) blue.
class PaintingOperation : public testkit::Recording3DOperation {
public:
    void Draw(const int32_t* settings, int32_t mode) override {
        // Records the call first, so that the tests can count the draws through Only.
        testkit::Recording3DOperation::Draw(settings, mode);
        ZTGLCall::glViewport(0, 0, 512, 512);
        ZTGLCall::glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        ZTGLCall::glClear(GL_COLOR_BUFFER_BIT);
        // glClear ignores the viewport but obeys the scissor box, so the scissor is what keeps the
        // blue to a strip. In OpenGL y starts at the bottom, so the strip is the lowest ten rows.
        ZTGLCall::glEnable(GL_SCISSOR_TEST);
        ZTGLCall::glScissor(0, 0, 512, 10);
        ZTGLCall::glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        ZTGLCall::glClear(GL_COLOR_BUFFER_BIT);
        // Left on, the scissor would confine the red clear of the next draw to the same ten rows.
        ZTGLCall::glDisable(GL_SCISSOR_TEST);
        // Runs after the painting is finished, so a cancel asked for here comes after a complete
        // tile.
        if (afterDraw) afterDraw();
    }
    std::function<void()> afterDraw;
};

// RGBA bytes that differ, pixel by pixel; the colour of transparent pixels is not looked at. -1 for
// images of different sizes.
int32_t DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int32_t differ = 0;
    // Goes by whole pixels of four bytes with alpha last. Differing alpha counts as a difference;
    // colour is compared only where the second image is not fully transparent.
    for (size_t i = 0; i + 3 < a.size(); i += 4)
        differ += a[i + 3] != b[i + 3] || (b[i + 3] != 0 && !std::equal(&a[i], &a[i] + 3, &b[i]));
    return differ;
}

// Cancelled from the moment it is asked to.
class CancelOnRequest : public ZTProgress {
public:
    CancelOnRequest() : ZTProgress(0, true) {}
    void Request() {
        m_asked = true;
        // Moves the test clock on before Update, so a poll that waits for time to pass is not put
        // off. The caller must have enabled the test clock.
        w32c::clock::Advance(1000);
        Update();
    }

protected:
    bool PollCancel() override { return m_asked; }

private:
    bool m_asked = false;
};

// Adds a painting engine and a canvas large enough for several tiles. At 1024 x 600 it splits into
// 2 x 2 tiles of 512, the lower two being 88 rows high.
class Layer3DRenderTest : public Layer3DParametersTest {
protected:
    void SetUp() override {
        // Chosen before the host makes its context, so that the rendering does not depend on the
        // graphics card of the machine.
        gltest::PinSoftwareRenderer();
        Layer3DParametersTest::SetUp();
        op = std::make_shared<PaintingOperation>();
        Create3DOperationHost(ZTString(), op);
        // The host's context is made on first use, as the 3D view or a document's model load makes it.
        ASSERT_NE(Get3DOperationHost(), nullptr);
        ASSERT_NE(GetCurrent3DOperation(), nullptr);
        canvas = NewCanvas(*project, 1024, 600);
        root = canvas->GetLayerManager()->GetRoot();
        layer = AddRaster(canvas, root, "scene", 1024, 600);
        auto manager = AddManager(layer, 0);
        // The view is 600 x 300. It straddles the tile edge at x 512 and ends above y 512, so the
        // upper two tiles show part of it and the lower two none.
        manager->canvasRect[0] = 100.0;
        manager->canvasRect[1] = 50.0;
        manager->canvasRect[2] = 700.0;
        manager->canvasRect[3] = 350.0;
        // Forgets the calls made during set-up, leaving each test to count its own.
        op->calls.clear();
    }
    void TearDown() override {
        // The layer is let go while the host and the project still exist; the host follows, and
        // the project comes last.
        layer.reset();
        Shutdown3DOperationHost();
        Layer3DParametersTest::TearDown();
    }
    std::vector<uint8_t> Rgba(int32_t x, int32_t y) {
        std::vector<uint8_t> all;
        EXPECT_TRUE(ReadOffscreenRGBA(layer->GetRenderOffscreen(), all, false));
        // Rows are 1024 pixels wide, the canvas width, at four bytes a pixel: (200, 345) starts at
        // byte (345 * 1024 + 200) * 4 = 1413920. If the data read is too short, an empty vector is
        // returned.
        const size_t at = (size_t(y) * 1024 + size_t(x)) * 4;
        return all.size() >= at + 4 ? std::vector<uint8_t>(all.begin() + long(at), all.begin() + long(at) + 4)
                                    : std::vector<uint8_t>{};
    }

    std::shared_ptr<PaintingOperation> op;
    std::shared_ptr<ZTLayer> layer;
};

} // namespace

TEST_F(Layer3DRenderTest, TilesOverTheViewAreRenderedFlippedAndMarkedUpToDate) {
    auto image = layer->GetRenderOffscreen();
    image->MarkRectUpdated(0, 0, 1024, 600);
    auto progress = ZTProgress::Create(0, true);
    // The first tile ends at canvas x 512, which is 512 - 100 = 412 within the view, so it draws
    // columns 0 to 412. The second tile continues from 412 to 600.
    Layer3DDrawToRenderOffscreen(layer, SRect{0, 0, 1024, 600}, progress);
    // Four tiles; the two of the top row meet the view (100, 50)-(700, 350), each drawing its own part.
    EXPECT_EQ(op->Only({"SetViewportRect"}),
              (std::vector<std::string>{"SetViewportRect(600,300,0,0,412,300)", "SetViewportRect(600,300,412,0,600,300)"}));
    EXPECT_EQ(op->Only({"Draw"}).size(), 2u);
    // Progress counts the two tiles outside the view as well, although nothing is drawn for them.
    EXPECT_EQ(ProgressGetPosition(progress), 4);
    EXPECT_TRUE(image->IsRectClean(0, 0, 1024, 600));
    // The engine's bottom rows land at the bottom of the view: rows 340..349 blue, the rest of it red.
    EXPECT_EQ(Rgba(200, 345), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Rgba(600, 340), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Rgba(200, 339), (std::vector<uint8_t>{255, 0, 0, 255}));
    // The top right pixel inside the view. Its right and bottom edges are exclusive, so x 700 and
    // y 350 must already be clear.
    EXPECT_EQ(Rgba(699, 50), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Outside the view the tiles are cleared.
    EXPECT_EQ(Rgba(99, 200)[3], 0);
    EXPECT_EQ(Rgba(700, 200)[3], 0);
    EXPECT_EQ(Rgba(300, 350)[3], 0);
    EXPECT_EQ(Rgba(300, 49)[3], 0);

    // Up to date now: nothing is drawn again.
    op->calls.clear();
    Layer3DDrawToRenderOffscreen(layer, SRect{0, 0, 1024, 600}, nullptr);
    EXPECT_TRUE(op->Only({"Draw"}).empty());
}

TEST_F(Layer3DRenderTest, ACancelKeepsTheTilesRenderedSoFarAndLeavesTheRestStale) {
    auto image = layer->GetRenderOffscreen();
    image->MarkRectUpdated(0, 0, 1024, 600);
    w32c::clock::EnableTestClock();
    auto progress = std::make_shared<CancelOnRequest>();
    // The request comes from inside the first draw, so that tile is completed and the cancel takes
    // effect before the next one.
    op->afterDraw = [&] { progress->Request(); };
    Layer3DDrawToRenderOffscreen(layer, SRect{0, 0, 1024, 600}, progress);
    // The function refers to a local variable of this test and would ask for a cancel again, so it
    // is taken out before the second render.
    op->afterDraw = nullptr;
    w32c::clock::DisableTestClock();
    EXPECT_EQ(op->Only({"Draw"}).size(), 1u);
    EXPECT_EQ(ProgressGetPosition(progress), 1);
    EXPECT_TRUE(image->IsRectClean(0, 0, 512, 512)) << "the tile rendered before the cancel";
    EXPECT_EQ(Rgba(200, 339), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_FALSE(image->IsRectClean(512, 0, 1024, 512));
    EXPECT_FALSE(image->IsRectClean(0, 512, 512, 600));

    // Asked again, only the tiles still stale are rendered.
    op->calls.clear();
    // Three tiles are stale, but just one of them meets the view, hence a single viewport call.
    Layer3DDrawToRenderOffscreen(layer, SRect{0, 0, 1024, 600}, nullptr);
    EXPECT_EQ(op->Only({"SetViewportRect"}), (std::vector<std::string>{"SetViewportRect(600,300,412,0,600,300)"}));
    EXPECT_TRUE(image->IsRectClean(0, 0, 1024, 600));
    EXPECT_EQ(Rgba(200, 339), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(Layer3DRenderTest, TilesRenderedOnWorkerThreadsLeaveNoContextCurrentThere) {
    auto image = layer->GetRenderOffscreen();
    image->MarkRectUpdated(0, 0, 1024, 600);
    Layer3DDrawToRenderOffscreen(layer, SRect{0, 0, 1024, 600}, nullptr);
    // The single-threaded result, kept as the reference for the parallel one.
    std::vector<uint8_t> alone;
    ASSERT_TRUE(ReadOffscreenRGBA(image, alone, false));

    image->MarkRectUpdated(0, 0, 1024, 600);
    ZTParallelLoop::SetWorkerCount(4);
    std::atomic<int32_t> current{0};
    // The areas follow the tile grid and do not overlap, so no two workers render the same tile.
    const SRect tiles[] = {{0, 0, 512, 512}, {512, 0, 1024, 512}, {0, 512, 512, 600}, {512, 512, 1024, 600}};
    ZTParallelLoop::For(4, [&](int32_t i) {
        Layer3DDrawToRenderOffscreen(layer, tiles[i], nullptr);
        // The current context belongs to the calling thread, so the question has to be asked on
        // the worker itself. A context left current there could not be made current on another
        // thread.
        if (wglGetCurrentContext()) ++current;
    });
    // Put back right after the loop, so that four workers do not carry over into later tests.
    ZTParallelLoop::SetWorkerCount(0);
    EXPECT_EQ(current.load(), 0) << "a worker kept the 3D side's context current";
    EXPECT_TRUE(image->IsRectClean(0, 0, 1024, 600));
    std::vector<uint8_t> spread;
    ASSERT_TRUE(ReadOffscreenRGBA(image, spread, false));
    EXPECT_EQ(DifferingPixels(spread, alone), 0) << "the same pixels as one thread's render";
}

TEST_F(Layer3DRenderTest, ASavedSceneIsOpenedAndDrawnThroughItsHookAlike) {
    // The hook codes must be in the row before the save, because the reopened layer is drawn
    // through the hook restored from them.
    InstallHooks(layer);
    auto image = layer->GetRenderOffscreen();
    image->MarkRectUpdated(0, 0, 1024, 600);
    Layer3DDrawToRenderOffscreen(layer, SRect{0, 0, 1024, 600}, nullptr);
    std::vector<uint8_t> before;
    ASSERT_TRUE(ReadOffscreenRGBA(image, before, false));
    SaveCanvas(file, *project, canvas);

    // SetUp made a second canvas in this project, so the one to open is named by its id.
    OpenedProject opened(file, 3, canvas->GetMainId());
    ASSERT_TRUE(opened.canvas);
    auto scene = ChildOf(opened.canvas, 0);
    ASSERT_TRUE(GetLayer3DManager(scene));
    const auto hook = GetLayerDrawToRenderOffscreen(scene);
    ASSERT_EQ(hook, &Layer3DDrawToRenderOffscreen);
    auto drawn = scene->GetRenderOffscreen();
    // Makes the stored pixels stale. Without this the hook would have nothing to draw, and the
    // comparison would merely show that the image was saved correctly.
    drawn->MarkRectUpdated(0, 0, 1024, 600);
    op->calls.clear();
    hook(scene, SRect{0, 0, 1024, 600}, nullptr);
    EXPECT_EQ(op->Only({"Draw"}).size(), 2u);
    EXPECT_TRUE(drawn->IsRectClean(0, 0, 1024, 600));
    std::vector<uint8_t> after;
    ASSERT_TRUE(ReadOffscreenRGBA(drawn, after, false));
    EXPECT_EQ(DifferingPixels(after, before), 0) << "the opened scene renders as the saved one did";
}

TEST_F(Layer3DRenderTest, ALayerWithoutAManagerRendersAndMarksNothing) {
    auto bare = AddRaster(canvas, root, "bare", 1024, 600);
    auto image = bare->GetRenderOffscreen();
    ASSERT_TRUE(image);
    // Builds the mipmap levels first, so that the mipmap hook is not turned away for lack of a
    // level.
    bare->UpdateMipmapsToQuarter(SRect{0, 0, 1024, 600}, false);
    image->MarkRectUpdated(0, 0, 1024, 600);
    Layer3DDrawToRenderOffscreen(bare, SRect{0, 0, 1024, 600}, nullptr);
    RenderLayer3DIntoImage(bare, image, SRect{0, 0, 1024, 600}, 1.0, nullptr);
    Layer3DDrawToRenderMipmap(bare, SRect{0, 0, 1024, 600}, 0);
    Layer3DDrawToRenderMipmap(bare, SRect{0, 0, 512, 300}, 1);
    EXPECT_TRUE(op->calls.empty());
    // Looks at the blocks one by one: a single clean block is an error, which a check of the whole
    // area would miss.
    for (int32_t i = 0; i < image->GetBlockCount(); ++i) EXPECT_FALSE(image->IsBlockClean(i)) << "block " << i;
}

TEST_F(Layer3DRenderTest, TheMipmapHookRendersTheBaseAtLevelZeroAndALevelAtItsOwnScale) {
    layer->UpdateMipmapsToQuarter(SRect{0, 0, 1024, 600}, false);
    auto mipmap = layer->GetRenderMipmap();
    ASSERT_TRUE(mipmap && mipmap->GetLevelCount() > 1);
    auto base = mipmap->GetLevel(0);
    ASSERT_TRUE(base);
    base->MarkRectUpdated(0, 0, 1024, 600);
    // The area asked for is 300 x 300, but rendering goes by whole tiles. The entire first tile is
    // drawn and marked clean, while its neighbour stays stale.
    Layer3DDrawToRenderMipmap(layer, SRect{0, 0, 300, 300}, 0);
    // Only the stale tile under the area is drawn at full scale.
    EXPECT_EQ(op->Only({"SetViewportRect"}), (std::vector<std::string>{"SetViewportRect(600,300,0,0,412,300)"}));
    EXPECT_TRUE(base->IsRectClean(0, 0, 512, 512));
    EXPECT_FALSE(base->IsRectClean(512, 0, 1024, 512));

    // A redraw flag draws level 1 directly at half scale: the view (50, 25)-(350, 175) in one tile.
    GetLayer3DManager(layer)->redrawFlags[1] = 1;
    auto level = mipmap->GetLevel(1);
    ASSERT_TRUE(level);
    level->MarkRectUpdated(0, 0, level->GetWidth(), level->GetHeight());
    op->calls.clear();
    Layer3DDrawToRenderMipmap(layer, SRect{0, 0, 512, 300}, 1);
    // Half of the 600 x 300 view is 300 x 150, which now fits into one tile, so the view is drawn
    // whole in one call.
    EXPECT_EQ(op->Only({"SetViewportRect"}), (std::vector<std::string>{"SetViewportRect(300,150,0,0,300,150)"}));
    EXPECT_TRUE(level->IsRectClean(0, 0, 512, 300));
}

TEST_F(Layer3DRenderTest, APreviewColourTypeTurnsTheRenderedTilesGrey) {
    SPreviewRenderColorType grey;
    grey.index = 1;
    SetLayerPreviewColorType(layer, grey);
    SetLayerUsePreviewColorType(layer, 1);
    // The colour type and the switch to use it are set separately. This confirms that they are in
    // force together before anything is rendered.
    ASSERT_NE(IsLayerPreviewColorTypeInUse(layer), 0u);
    layer->GetRenderOffscreen()->MarkRectUpdated(0, 0, 1024, 600);
    Layer3DDrawToRenderOffscreen(layer, SRect{0, 0, 1024, 600}, nullptr);
    // One point lies in the red part and one in the blue strip at the bottom of the view.
    for (const auto& [x, y] : {std::pair{200, 100}, std::pair{200, 345}}) {
        const auto p = Rgba(x, y);
        ASSERT_EQ(p.size(), 4u);
        EXPECT_EQ(p[0], p[1]) << x << "," << y;
        EXPECT_EQ(p[1], p[2]) << x << "," << y;
        EXPECT_EQ(p[3], 255) << x << "," << y;
    }
    // Equal channels alone would also be true of a flat fill. Two different greys show that the
    // drawn colours were converted.
    EXPECT_NE(Rgba(200, 100)[0], Rgba(200, 345)[0]) << "red and blue give different greys";
}

TEST(OffscreenColorPass, DefaultsAndTheCallersWordsDecideTheConversion) {
    // Without an image both functions answer 0, whereas a call on a real image answers 1 even if
    // it changes nothing.
    EXPECT_EQ(CompositeOffscreenBlocks(nullptr, SPreviewRenderColorType{}, 0, 0, 4, 4, 256), 0);
    EXPECT_EQ(ThresholdOffscreenAlpha(nullptr, SPreviewMaskColorType{1, 0x80000000u}, 0, 0, 4, 4), 0);
    auto image = ZTVOffscreen::Create();
    image->InitColor(8, 8, 1);
    SetPixel8(*image, 1, 1, {255, 10, 200, 30});
    // Index 0 converts nothing.
    EXPECT_EQ(CompositeOffscreenBlocks(image.get(), SPreviewRenderColorType{}, 0, 0, 8, 8, 256), 1);
    EXPECT_EQ(Pixel8(*image, 1, 1), (std::vector<int32_t>{255, 10, 200, 30}));
    SPreviewRenderColorType grey;
    grey.index = 1;
    EXPECT_EQ(CompositeOffscreenBlocks(image.get(), grey, 0, 0, 8, 8, 256), 1);
    const auto p = Pixel8(*image, 1, 1);
    EXPECT_TRUE(p[1] == p[2] && p[2] == p[3]) << p[1] << " " << p[2] << " " << p[3];
    // The alpha cut: off with a zero switch; at the threshold's top byte otherwise.
    auto mask = ZTVOffscreen::Create();
    mask->InitAlpha(8, 8, 1);
    SetPixel8(*mask, 0, 0, {100});
    SetPixel8(*mask, 1, 0, {200});
    EXPECT_EQ(ThresholdOffscreenAlpha(mask.get(), SPreviewMaskColorType{0, 0x80000000u}, 0, 0, 8, 8), 1);
    EXPECT_EQ(Pixel8(*mask, 0, 0)[0], 100);
    // The threshold's top byte is 0x80, or 128: an alpha of 100 lies below it and becomes 0, while
    // 200 lies above it and becomes 255.
    EXPECT_EQ(ThresholdOffscreenAlpha(mask.get(), SPreviewMaskColorType{1, 0x80000000u}, 0, 0, 8, 8), 1);
    EXPECT_EQ(Pixel8(*mask, 0, 0)[0], 0);
    EXPECT_EQ(Pixel8(*mask, 1, 0)[0], 255);
}

namespace {

// A 3D engine that loads every model it is given, so that each model's files can be looked up in the host.
class Layer3DModelDataTest : public Layer3DParametersTest {
protected:
    void SetUp() override {
        gltest::PinSoftwareRenderer();
        Layer3DParametersTest::SetUp();
        CreateFolderTree(TempFolderPath());
        StartEngine();
    }
    void TearDown() override {
        Shutdown3DOperationHost();
        Layer3DParametersTest::TearDown();
    }
    static ZTString TempFolderPath() {
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderTemporary);
        return folder;
    }
    // A fresh engine, as a new run of the program has.
    void StartEngine() {
        // Ends an earlier host with the model files it held. After a restart, texts found in the
        // new host must have been loaded from the project file.
        Shutdown3DOperationHost();
        op = std::make_shared<testkit::Recording3DOperation>();
        // Each load takes a handle from this list, so one engine can answer 64 loads successfully.
        for (int32_t h = 1; h <= 64; ++h) op->loadAnswers.push_back(h);
        Create3DOperationHost(ZTString(), op);
        // The pointer is not owned here and is renewed on each start, because the previous host is
        // gone by then.
        host = Get3DOperationHost();
        ASSERT_NE(host, nullptr);
    }
    // A model of files whose one main file holds the text.
    std::shared_ptr<ZT3DModelInfo> AddModel(const std::shared_ptr<ZTLayer>& layer, const std::string& text) {
        // The layer must already have a manager, since the result is used without a check.
        auto manager = GetLayer3DManager(layer);
        auto model = ZT3DModelInfo::Create(layer, 0);
        const std::string path = "RootFolder\\m\\" + text + ".obj";
        // The files are registered with the host first. The id this returns is what ties the new
        // model to them when it is loaded.
        const int32_t id = host->RegisterModelFiles(
            SModelFileSet{S(path.c_str()), std::make_shared<ZTData>(text.data(), int32_t(text.size())), {}});
        manager->models.push_back(model);
        manager->LoadModelForInfo(*model, id, 0);
        return model;
    }
    // The main file's text of each model of the layer, in order; "<none>" where the host holds no files.
    std::vector<std::string> ModelTexts(const std::shared_ptr<ZTLayer>& layer) {
        std::vector<std::string> texts;
        auto manager = GetLayer3DManager(layer);
        if (!manager) return {"<no manager>"};
        for (const auto& m : manager->models) {
            auto& sets = host->GetModelFileSets();
            auto found = sets.find(m->ModelNo);
            // A model counts as held only if it was loaded, its files are known to the host and
            // the main file has data. The order matters, as the found entry may be read only once
            // it is known to exist.
            const bool held = m->engineHandle != -1 && found != sets.end() && found->second.mainData;
            texts.push_back(held ? std::string(reinterpret_cast<const char*>(found->second.mainData->GetBytes()),
                                               size_t(found->second.mainData->GetSize()))
                                 : "<none>");
        }
        return texts;
    }
    // One 3D layer "scene" of two models, saved; the canvas's id.
    uint32_t WriteScene() {
        auto scene = AddRaster(canvas, root, "scene");
        AddManager(scene, 0);
        AddModel(scene, "b-one");
        AddModel(scene, "b-two");
        SaveCanvas(file, *project, canvas);
        return canvas->GetMainId();
    }
    // Searches the direct children of the root by name and answers null if there is none, which
    // the tests use to show that a layer was left unread.
    static std::shared_ptr<ZTLayer> Named(const std::shared_ptr<ZTCanvas>& canvas, const char* name) {
        auto root = canvas->GetLayerManager()->GetRoot();
        for (int32_t i = 0; i < root->GetChildCount(); ++i)
            if (ZTString::IsEqual(root->GetChildAt(i)->GetName(), S(name))) return root->GetChildAt(i);
        return nullptr;
    }

    std::shared_ptr<testkit::Recording3DOperation> op;
    ZTOpenGLOffscreen* host = nullptr;
};

} // namespace

TEST_F(Layer3DModelDataTest, ModelDataOfALayerLeftUnreadIsWrittenBackAsStoredAndNoNewModelTakesItsId) {
    // The layer to be damaged is the last one, so the damage hides nothing after it; its models take the
    // first ids.
    auto other = AddRaster(canvas, root, "other");
    auto scene = AddRaster(canvas, root, "scene");
    AddManager(scene, 0);
    AddManager(other, 0);
    // Models are added to scene first, so it gets the first ids although it is the last layer.
    AddModel(scene, "b-one");
    AddModel(scene, "b-two");
    AddModel(other, "a-one");
    AddModel(other, "b-one");  // shares the damaged layer's first model data
    SaveCanvas(file, *project, canvas);
    const uint32_t canvasId = canvas->GetMainId();
    // The recursive query starts at the manager's first index and follows NextIndex from row to
    // row, ending at the 0 that names no row. It captures the whole chain of the layer, not just
    // the first model.
    const std::string sceneRows =
        ".mode quote\nSELECT * FROM Manager3D WHERE MainId = (SELECT Manager3D FROM Layer WHERE LayerName = 'scene');\n"
        "WITH RECURSIVE c(id) AS (SELECT ModelInfoFirstIndex FROM Manager3D WHERE MainId = (SELECT Manager3D FROM "
        "Layer WHERE LayerName = 'scene') UNION SELECT NextIndex FROM ModelInfo3D JOIN c ON MainId = id) "
        "SELECT * FROM ModelInfo3D WHERE MainId IN c ORDER BY MainId;\n";
    const std::string stored = Ask(sceneRows);
    // The answer ends in a newline, which is cut off when the value is put back into the table.
    const std::string canvasCell = Ask("SELECT CanvasId FROM Layer WHERE LayerName = 'scene';\n");
    ASSERT_FALSE(canvasCell.empty());

    // One damaged cell leaves the 3D layer unread; the user adds a layer and a model, drops the shared
    // model, and saves.
    Ask("UPDATE Layer SET CanvasId = 'abc' WHERE LayerName = 'scene';\n");
    StartEngine();
    {
        OpenedProject opened(file, 3, canvasId);
        ASSERT_TRUE(opened.canvas);
        EXPECT_FALSE(Named(opened.canvas, "scene"));
        auto read = Named(opened.canvas, "other");
        ASSERT_TRUE(read);
        EXPECT_EQ(ModelTexts(read), (std::vector<std::string>{"a-one", "b-one"}));
        AddRaster(opened.canvas, opened.canvas->GetLayerManager()->GetRoot(), "added");
        // Added while the unread layer's models are out of sight; taking one of their ids would
        // overwrite a stored row.
        auto made = AddModel(read, "new");
        auto manager = GetLayer3DManager(read);
        // Drops "b-one", whose data the unread layer also uses. The data must stay in the file
        // although no loaded layer refers to it any more.
        manager->models.erase(manager->models.begin() + 1);
        read->NotifyChanged();
        // The layer, the manager and the model are marked separately, so that the save covers the
        // shortened list as well as the new model.
        manager->NotifyChanged();
        made->NotifyChanged();
        opened.Save();
    }

    // Mended by an outside tool, the file opens with the 3D layer as it was before the damage.
    EXPECT_EQ(Ask("UPDATE Layer SET CanvasId = " + canvasCell.substr(0, canvasCell.size() - 1) +
                  " WHERE LayerName = 'scene';\n" + sceneRows),
              stored);
    StartEngine();
    OpenedProject opened(file, 3, canvasId);
    ASSERT_TRUE(opened.canvas);
    // With the cell mended nothing may be left unread, and both layers must find their own texts
    // again.
    EXPECT_TRUE(opened.canvas->GetUnreadParts().empty());
    auto scene2 = Named(opened.canvas, "scene");
    ASSERT_TRUE(scene2);
    EXPECT_EQ(ModelTexts(scene2), (std::vector<std::string>{"b-one", "b-two"}));
    EXPECT_EQ(ModelTexts(Named(opened.canvas, "other")), (std::vector<std::string>{"a-one", "new"}));
    EXPECT_TRUE(Named(opened.canvas, "added"));
}

TEST_F(Layer3DModelDataTest, AProjectSavedWithoutA3DEngineKeepsItsModelData) {
    const uint32_t canvasId = WriteScene();
    // hex turns the stored bytes into text, so that any change to them shows in a plain string
    // comparison.
    const std::string data = "SELECT hex(Layer3DModelData) FROM ModelData3D;\n";
    const std::string stored = Ask(data);
    // Without a host the models cannot be loaded on opening. The save that follows must not take
    // that for a project without model data and overwrite the stored bytes.
    Shutdown3DOperationHost();
    {
        OpenedProject opened(file, 3, canvasId);
        ASSERT_TRUE(opened.canvas);
        // Forces the layer to be written, the case in which its model data could be lost.
        Named(opened.canvas, "scene")->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask(data), stored);
    StartEngine();
    OpenedProject opened(file, 3, canvasId);
    ASSERT_TRUE(opened.canvas);
    EXPECT_EQ(ModelTexts(Named(opened.canvas, "scene")), (std::vector<std::string>{"b-one", "b-two"}));
}

TEST_F(Layer3DModelDataTest, ALoaderLinkThatNamesNoRowStillFindsTheCanvasModelData) {
    const uint32_t canvasId = WriteScene();
    const std::string pristine = testkit::CurrentPrefix() + "/pristine3d.clip";
    std::filesystem::copy_file(file.host, pristine);
    for (const char* value : testkit::StoredValueLiterals()) {
        SCOPED_TRACE(value);
        // Each value starts from the same untouched file, as the saves of the previous value have
        // changed it.
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        Ask(std::string("UPDATE Canvas SET Canvas3DModelDataLoaderIndex = ") + value + ";\n");
        // The first round opens the file with the altered link and saves it; the second opens what
        // that save wrote. Data that was found once but then lost in saving would show up there.
        for (int32_t round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            // A new host in each round, so texts kept from the previous round cannot hide a failed
            // load.
            StartEngine();
            OpenedProject opened(file, 3, canvasId);
            ASSERT_TRUE(opened.canvas);
            auto read = Named(opened.canvas, "scene");
            ASSERT_TRUE(read);
            EXPECT_EQ(ModelTexts(read), (std::vector<std::string>{"b-one", "b-two"}));
            read->NotifyChanged();
            opened.canvas->NotifyChanged();
            opened.Save();
        }
    }
}
