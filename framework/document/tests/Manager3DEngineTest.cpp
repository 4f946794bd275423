// The manager's link to the engine, seen through a recording operation: the order of a Sync, the draw
// record, parts, scales, instances, loading from model data and the progress that stops it.
#include <gtest/gtest.h>

#include "framework/document/3d/ZT3DManager.h"
#include "framework/document/3d/ZT3DModelDataLoader.h"
#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/graphics/tests/ImageFileTestKit.h"
#include "framework/document/tests/CanvasItemTestKit.h"
#include "testkit/Recording3DOperation.h"

namespace {

using namespace Zantor;
using Calls = std::vector<std::string>;

// Runs a manager against a host whose operation only writes down the calls it receives as text.
// The host is reached through global functions, so each test creates it anew and shuts it down,
// and a test judges the manager by comparing the recorded list.
class Manager3DEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateFolderTree(itemtest::TempFolder());
        op = std::make_shared<testkit::Recording3DOperation>();
        Create3DOperationHost(ZTString(), op);
        host = Get3DOperationHost();
        ASSERT_NE(host, nullptr);
        // Drops whatever creating the host recorded, so the lists in the tests begin with the
        // manager's own calls.
        op->calls.clear();
        manager = ZT3DManager::Create(nullptr, 0);
    }
    // The test without a host has already shut it down when this runs, so a second shutdown must
    // do no harm.
    void TearDown() override { Shutdown3DOperationHost(); }
    // Puts a model into the manager without loading it. The handle -1 stands for a model the
    // engine doesn't hold. The index is taken before the push, so it equals the model's position
    // in the list.
    std::shared_ptr<ZT3DModelInfo> Add(int32_t handle, int32_t type = 0) {
        auto m = ZT3DModelInfo::Create(nullptr, 0);
        m->engineHandle = handle;
        m->ModelType = type;
        m->index = int32_t(manager->models.size());
        manager->models.push_back(m);
        return m;
    }

    std::shared_ptr<testkit::Recording3DOperation> op;
    // Borrowed from the global host, not owned here; it must not be used after the shutdown.
    ZTOpenGLOffscreen* host = nullptr;
    std::shared_ptr<ZT3DManager> manager;
};

TEST_F(Manager3DEngineTest, SyncSendsItsStepsInOrderAndOnlyOnceTheScene) {
    // Three models show which steps apply to which: a is loaded, b has no handle, c is loaded but
    // has editLockFlag set. Only a is listed as active. Outlines, camera values and poses skip b,
    // whereas preparing, texture and scale calls still go out for it with -1.
    auto a = Add(3, 6);
    a->parts[5] = 2;
    auto b = Add(-1);
    b->visibleFlag = 1;
    auto c = Add(5);
    c->editLockFlag = 1;
    // Makes Sync send the parts of c a second time, after those of the scene, and then clear the
    // flag. That is why SetRoomPart(5,5,0) appears twice in the list.
    c->partsChanged = 1;
    c->ModelType = 6;
    // A scale of 0 counts as "not set" and acts as 1, so the offset alone, 1.5, is what reaches
    // the engine.
    c->ScaleFloat = 0.0f;
    c->OffsetScale = 1.5f;
    manager->IsLighting = 1;
    // The argument 7 travels through to the pose calls, where it is the fifth number. The result 1
    // says that the scene was sent.
    EXPECT_EQ(manager->Sync(7), 1);
    const Calls expected = {
        "SetActiveModels(3)",
        "PrepareModel(3)", "PrepareModel(-1)", "PrepareModel(5)",
        "ResetScene", "SelectModel(3)",
        "SetRoomPart(3,5,2)", "SetRoomPart(5,5,0)",
        "SetRoomPart(5,5,0)",
        "SetModelOutlineWidth(3,2)", "SetModelOutlineWidth(5,2)",
        "SetModelOutlineColor(3,0,0,0,1)", "SetModelOutlineColor(5,0,0,0,1)",
        "SetModelHcamera(3,0)", "SetModelHcamera(5,0)", "SetModelHcameraValue(3,0.5)", "SetModelHcameraValue(5,0.5)",
        "SetModelHcameraCollisionAdjust(3,0)", "SetModelHcameraCollisionAdjust(5,0)",
        "SetLightingEnabled(1)", "SetLight(0,1.2,1,1.4,0)",
        "SetModelTextureOff(3,0)", "SetModelTextureOff(-1,0)", "SetModelTextureOff(5,0)",
        "SetModelNodePose(3,0,1,0,7,0)", "SetModelNnbNodePose(3,0,1,0)",
        "SetModelNodePose(5,0,1,0,7,0)", "SetModelNnbNodePose(5,0,1,0)",
        "SetModelScale(3,25)", "SetModelScale(-1,25)", "SetModelScale(5,1.5)"};
    EXPECT_EQ(op->calls, expected);
    EXPECT_EQ(c->partsChanged, 0);
    op->calls.clear();
    // The same manager syncing again answers 0 and leaves out the scene and the parts, since the
    // engine still holds them.
    EXPECT_EQ(manager->Sync(0), 0);
    EXPECT_TRUE(op->Only({"ResetScene", "SelectModel", "SetRoomPart"}).empty());
    // Another manager in between: the scene is sent again.
    auto other = ZT3DManager::Create(nullptr, 0);
    // The engine holds one manager's scene at a time. Once another manager has sent its own, the
    // first has to start over with ResetScene.
    EXPECT_EQ(other->Sync(0), 1);
    op->calls.clear();
    EXPECT_EQ(manager->Sync(0), 1);
    EXPECT_EQ(op->Only({"ResetScene"}).size(), 1u);
}

TEST_F(Manager3DEngineTest, DrawRecordHasItsThreeForms) {
    manager->IsLighting = 1;
    manager->IsFastDrawMode = 1;
    // Distinct values from 10 to 17 make every switch recognisable in the record, where they fill
    // positions 3 to 10.
    for (int i = 0; i < 8; ++i) manager->drawSwitches[i] = uint32_t(10 + i);
    manager->IsUseManipulator = 1;
    manager->IsAngleLimit = 1;
    manager->IsDrawShadow = 0;
    auto record = [&] {
        int32_t s[15];
        manager->MakeDrawSettings(s);
        std::string out;
        for (int i = 0; i < 15; ++i) out += (i ? " " : "") + std::to_string(s[i]);
        return out;
    };
    // Measured against the first row, force zeroes the switch holding 15 and sets the last number
    // to 1. Clear zeroes 12, 13, 15 and 16 and the number after 17. Fixed uses a layout of its own
    // that keeps only 13 and 16 of the switches; it wins over the other two flags, so the last two
    // rows are equal.
    const struct {
        int32_t force, clear, fixed;
        const char* record;
    } cases[] = {
        {0, 0, 0, "0 1 1 10 11 12 13 14 15 16 17 1 0 1 0"},
        {1, 0, 0, "0 1 1 10 11 12 13 14 0 16 17 1 0 1 1"},
        {0, 1, 0, "0 1 1 10 11 0 0 14 0 0 17 0 0 1 0"},
        {1, 1, 0, "0 1 1 10 11 0 0 14 0 0 17 0 0 1 1"},
        {0, 0, 1, "0 0 1 0 0 0 13 0 0 16 0 1 1 1 0"},
        {1, 1, 1, "0 0 1 0 0 0 13 0 0 16 0 1 1 1 0"},
    };
    for (const auto& c : cases) {
        manager->forceShadow = c.force, manager->clearSwitches = c.clear, manager->fixedSettings = c.fixed;
        EXPECT_EQ(record(), c.record) << c.force << c.clear << c.fixed;
    }
    // Back to the plain form, so the record that Draw sends below is the one of the first row.
    manager->forceShadow = manager->clearSwitches = manager->fixedSettings = 0;
    Add(3);
    // An invisible model is left out of SetActiveModels even though it has a handle.
    Add(4)->visibleFlag = 0;
    manager->drawMode = 2;
    manager->Draw(1);
    EXPECT_EQ(op->Only({"SetActiveModels", "PrepareDraw", "Draw"}),
              (Calls{"SetActiveModels(3)", "SetActiveModels(3)", "PrepareDraw()",
                     "Draw(0 1 1 10 11 12 13 14 15 16 17 1 0 1 0,2)"}));
}

TEST_F(Manager3DEngineTest, ObjectPartsEndWithThePartShownLast) {
    // Parts 5, 6 and 7 are sent in turn, 6 as an angle, and the engine shows whichever came last.
    // The part in LastVisibleType is therefore sent once more at the very end: 6 repeats the angle
    // 60, 7 repeats part 70.
    for (int32_t last : {6, 7}) {
        manager->models.clear();
        auto m = Add(2, 4);
        m->parts[5] = 50, m->parts[6] = 60, m->parts[7] = 70;
        m->PartsMovable = {8, 9};
        m->LastVisibleType = last;
        op->calls.clear();
        manager->currentModel = 0;
        manager->PushCurrentModelParts();
        const Calls sent = op->Only({"SetObjectPart", "SetObjectAngle", "SetObjectMovablePart"});
        Calls expected = {"SetObjectPart(2,5,50)", "SetObjectAngle(2,60)", "SetObjectPart(2,7,70)",
                          "SetObjectMovablePart(2,0,8)", "SetObjectMovablePart(2,1,9)"};
        expected.push_back(last == 6 ? "SetObjectAngle(2,60)" : "SetObjectPart(2,7,70)");
        EXPECT_EQ(sent, expected);
        // Sending the other parts on the way must not change which one counts as shown last.
        EXPECT_EQ(m->LastVisibleType, last);
        EXPECT_EQ(m->angleState[0], 60);
    }
    // Characters: body, face, hair, accessories and expression.
    manager->models.clear();
    // The current model index is still 0 from the loop, so it now means this character. Parts that
    // were not set go out as 0.
    auto ch = Add(1, 3);
    ch->parts[0] = 4, ch->PartsAc = {1, 2};
    op->calls.clear();
    manager->PushCurrentModelParts();
    EXPECT_EQ(op->calls, (Calls{"SetCharacterPart(1,0,4)", "SetCharacterPart(1,1,0)", "SetCharacterPart(1,2,0)",
                               "SetCharacterAccessories(1,3,2)", "SetFacialExpression(1,-1,0,0)"}));
}

TEST_F(Manager3DEngineTest, ScalesMultiplyByTheOffsetAndMannequinsSendTheirValues) {
    // A scale of 0 acts as 1, so 1 * 1.5 = 1.5, and 2 * 1.5 = 3. The bone and shape values go out
    // before the scale.
    const struct {
        float scale, offset;
        const char* sent;
    } cases[] = {{0.0f, 1.5f, "SetModelScale(1,1.5)"}, {2.0f, 1.5f, "SetModelScale(1,3)"}};
    for (const auto& c : cases) {
        manager->models.clear();
        auto m = Add(1, 5);
        m->ScaleFloat = c.scale;
        m->OffsetScale = c.offset;
        m->DessindollBoneInfo = {0.5};
        op->calls.clear();
        manager->PushScales();
        EXPECT_EQ(op->calls, (Calls{"SetMannequinBone(1,0,0.5)", "SetMannequinShape(1,4)", c.sent}));
    }
}

TEST_F(Manager3DEngineTest, InstancesOfOneModelDataAreTheSmallestFree) {
    const int32_t id = host->RegisterModelFiles(SModelFileSet{ZTString("RootFolder\\m\\a.obj"),
                                                              std::make_shared<ZTData>("obj", 3), {}});
    op->loadAnswers = {10, 11, 12, 13};
    std::vector<std::shared_ptr<ZT3DModelInfo>> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(Add(-1));
        made.back()->ModelNo = id;
        // The result 2 means that the engine loaded a new model, 1 that an instance it already
        // holds was taken over.
        EXPECT_EQ(manager->LoadModelForInfo(*made.back(), id, 0), 2);
        EXPECT_EQ(made.back()->instance, i);
        EXPECT_EQ(made.back()->engineHandle, 10 + i);
    }
    // Removing the first model frees instance 0 while 1 and 2 stay in use, so the next model gets
    // 0 and not 3, together with handle 10.
    manager->models.erase(manager->models.begin());
    auto fresh = Add(-1);
    EXPECT_EQ(manager->LoadModelForInfo(*fresh, id, 0), 1);  // instance 0 is still loaded in the engine
    EXPECT_EQ(fresh->instance, 0);
    EXPECT_EQ(fresh->engineHandle, 10);
    // Still three loads after four models: the last one cost the engine nothing.
    EXPECT_EQ(op->Only({"LoadModel"}).size(), 3u);
}

TEST_F(Manager3DEngineTest, LoadModelsLoadsEachModelFromItsItemAndADamagedItemFailsItsModelAlone) {
    const int32_t good = host->RegisterModelFiles(SModelFileSet{ZTString("RootFolder\\m\\a.obj"),
                                                                std::make_shared<ZTData>("obj", 3), {}});
    auto loader = ZT3DModelDataLoader::Create(nullptr);
    loader->AddItem(host->BuildModelData(good));
    auto damaged = host->BuildModelData(good);
    // Changes the id inside the data, so that this item answers to a model number of its own.
    damaged->GetWritableBytes()[7] = 9;  // id 9
    // Cut two bytes short at the end: the id near the start can still be read, but the content is
    // incomplete, so the load of this one model fails.
    loader->AddItem(std::make_shared<ZTData>(damaged->GetBytes(), damaged->GetSize() - 2));
    // With the registered files gone, the loader's items are the only source from which the models
    // can be loaded.
    host->GetModelFileSets().clear();
    auto m = Add(-1, 0);
    m->ModelNo = good;
    auto broken = Add(-1, 0);
    broken->ModelNo = 9;
    auto missing = Add(-1, 0);
    missing->ModelNo = 4;
    op->loadAnswers = {21};
    op->defaultNodeName = ZTString("root");
    // Plays the engine's side when poses are read back; the 2 written here must arrive in the
    // model's nodeTransforms.
    op->fillPose = [](int32_t, ZT3DNodeTransformMap& nodes) { nodes[ZTString("root")].translation[1] = 2.0f; };
    manager->cameraPosition[0] = 1;
    manager->LoadModels(*loader, nullptr);
    EXPECT_EQ(m->engineHandle, 21);
    EXPECT_EQ(broken->engineHandle, -1);
    EXPECT_EQ(missing->engineHandle, -1);
    EXPECT_EQ(m->nodeTransforms[ZTString("root")].translation[1], 2.0f);
    EXPECT_EQ(m->nodeInfos.size(), 1u);
    const Calls order = op->Only({"LoadModel", "GetPartNames", "PrepareModel", "SetModelNodePose",
                                  "GetModelNodePose", "GetModelName", "SetModelScale", "RebuildModel", "SetCamera",
                                  "SetFrustum"});
    // Protects the indexing from the end below: size() is unsigned, and subtracting 4 from a
    // shorter list would wrap around.
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(order.front(), "LoadModel(modeldata)");
    EXPECT_EQ(order[1], "GetPartNames(21,0)");
    EXPECT_EQ(order[order.size() - 4], "SetModelScale(21,25)");
    EXPECT_EQ(order[order.size() - 3], "RebuildModel(21)");
    // The camera goes out after the models are scaled and rebuilt. Its first number is the
    // cameraPosition[0] set above.
    EXPECT_EQ(order[order.size() - 2], "SetCamera(1,0,0,0,0,0,0,0,0)");
    EXPECT_EQ(order.back(), "SetFrustum(0,0,0,0,0,0)");
    EXPECT_EQ(manager->currentModel, 0);

    // Saving: only the model data not held yet is added.
    auto save = ZT3DModelDataLoader::Create(nullptr);
    // The list to save already holds the data of m. As broken now shares that number and missing
    // has none, the first sync has nothing to add; giving m the number 3 then adds exactly one
    // item.
    save->AddItem(loader->GetItem(0));
    broken->ModelNo = m->ModelNo;
    missing->ModelNo = -1;
    manager->SyncModelData(*save, nullptr);
    EXPECT_EQ(save->GetCount(), 1);
    m->ModelNo = 3;
    manager->SyncModelData(*save, nullptr);
    EXPECT_EQ(save->GetCount(), 2);
    EXPECT_EQ(GetModelDataId(*save->GetItem(1)), 3);
}

TEST_F(Manager3DEngineTest, CancelledProgressStopsBeforeTheCameraPush) {
    Add(-1)->ModelNo = 1;
    Add(-1)->ModelNo = 2;
    auto loader = ZT3DModelDataLoader::Create(nullptr);
    // The progress is already cancelled on entry, so the run ends early and must not reach the
    // camera.
    manager->LoadModels(*loader, imagetest::CancelledProgress());
    EXPECT_TRUE(op->Only({"SetCamera", "SetFrustum"}).empty());
    auto going = std::make_shared<imagetest::CancellingProgress>();
    manager->LoadModels(*loader, going);
    // One step for each of the two models. The loader is empty, so a model without data still
    // counts as done and doesn't stop the run.
    EXPECT_EQ(ProgressGetPosition(going), 2);
    // The record was not cleared in between, so a single SetCamera also confirms that the
    // cancelled run sent none.
    EXPECT_EQ(op->Only({"SetCamera"}).size(), 1u);
}

TEST_F(Manager3DEngineTest, WithoutAReadyHostEveryRoutineDoesNothing) {
    Shutdown3DOperationHost();
    EXPECT_EQ(op->calls, Calls{"Terminate"});
    op->calls.clear();
    // A model with a valid handle, so there would be something to send if a routine failed to
    // check for the host.
    Add(3);
    EXPECT_EQ(manager->Sync(0), 0);
    manager->Draw(1);
    manager->EndModelDraws();
    auto loader = ZT3DModelDataLoader::Create(nullptr);
    manager->LoadModels(*loader, nullptr);
    // The fixture shares ownership of the recorder, so its list can still be read after the host
    // is gone.
    EXPECT_TRUE(op->calls.empty());
    EXPECT_EQ(GetCurrent3DOperation(), nullptr);
}

} // namespace
