// A 3D layer's view settings: the manager row of either table set read with the sqlite3 tool, the frustum
// and perspective arithmetic, the default model display record, and the pushes to the current 3D
// operation seen through a recording operation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/document/3d/ZT3DManager.h"
#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/document/tests/CanvasItemTestKit.h"
#include "testkit/Recording3DOperation.h"

namespace {

using namespace Zantor;
using namespace itemtest;
using Calls = std::vector<std::string>;

// The fixture registers the database sources for each test but starts no 3D operation host. A test
// that wants its pushes recorded calls StartEngine itself; the others run with no operation
// present.
class Manager3DViewSettingsTest : public ::testing::Test {
protected:
    // The parent folder of the default file is made here, and the per-case files of the table test
    // lie in the same docs folder, so SQLite can create them without further setup.
    void SetUp() override {
        dbtest::RegisterPlainSources();
        CreateFolderTree(TempFolder());
        std::filesystem::create_directories(std::filesystem::path(file.host).parent_path());
    }
    // The host shutdown runs after each test, including those that never called StartEngine, so no
    // recording operation carries over into the next one.
    void TearDown() override {
        Shutdown3DOperationHost();
        DestroyDBSourceRegistry();
    }
    // Creating the host may itself reach the operation, so the record is emptied last. After this
    // call op->calls holds nothing but what the test pushes.
    void StartEngine() {
        op = std::make_shared<testkit::Recording3DOperation>();
        Create3DOperationHost(ZTString(), op);
        ASSERT_NE(Get3DOperationHost(), nullptr);
        op->calls.clear();
    }
    // The model goes straight into the manager's list with the handle given, bypassing
    // RegisterModel, so nothing is loaded. A handle of -1 stands for a model that has none yet.
    std::shared_ptr<ZT3DModelInfo> Add(ZT3DManager& manager, int32_t handle) {
        auto m = ZT3DModelInfo::Create(nullptr, manager.GetTableKind());
        m->engineHandle = handle;
        manager.models.push_back(m);
        return m;
    }

    DBFile file = FileInRoot("docs/view3d.clip");
    std::shared_ptr<testkit::Recording3DOperation> op;
};

// Each case writes one manager through ZTDB and reads the file back with the separate sqlite3
// tool, so a mistake shared by the writer and a matching reader could not hide.
TEST_F(Manager3DViewSettingsTest, EachTableSetWritesItsManagerRowAndItsModelChain) {
    struct Case {
        int32_t tableSet, models;
        const char* managers;
        const char* modelRows;
    };
    // The rows without models expect an empty modelRows, meaning the model table must not even
    // exist in the file, not merely be empty.
    const Case cases[] = {
        {0, 0, "Manager3D", ""},
        {1, 0, "Manager3DForBrisel", ""},
        {0, 2, "Manager3D", "ModelInfo3D"},
        {1, 3, "Manager3DForBrisel", "ModelInfo3DForBrisel"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new file per case keeps the tables of one table set out of the sqlite_master listing
        // checked for the other.
        file = FileInRoot("docs/view3d-" + std::to_string(n++) + ".clip");
        auto schemes = ZTElementSchemeArray::Create();
        auto root = DocumentRoot::Make(schemes->FindOrAdd(S("Material"), kOwnerRoot), file.path);
        ZT3DManager::DeclareTable(*schemes, c.tableSet, kOwnerRoot);
        auto manager = ZT3DManager::Create(root, c.tableSet);
        std::vector<uint32_t> ids;
        for (int i = 0; i < c.models; ++i) {
            auto m = ZT3DModelInfo::Create(root, c.tableSet);
            ids.push_back(m->GetMainId());
            manager->models.push_back(m);
        }
        // These three values are exact in binary, so the tool prints them back as 7.5, 640.0 and
        // 0.25 without rounding noise. The .0 shows that the rectangle is stored as a real number.
        manager->cameraPosition[2] = 7.5f;
        manager->canvasRect[ZT3DManager::kRectRight] = 640;
        manager->light0[3] = 0.25f;
        {
            // The inner scope ends the database's life, and Close is asserted, before the sqlite3
            // tool opens the same file.
            ZTDB db;
            db.Open(kDBKindSQLite, file.path, 0);
            manager->WriteRecord(db);
            ASSERT_TRUE(db.Close());
        }
        // The models form a linked list by id, and the last one points to 0. Three models with ids
        // a, b and c give the rows "a,b", "b,c" and "c,0", while the manager row holds the count 3
        // and the first id a.
        std::string chain;
        for (size_t i = 0; i < ids.size(); ++i)
            chain += std::to_string(ids[i]) + "," + std::to_string(i + 1 < ids.size() ? ids[i + 1] : 0) + "\n";
        // The LIKE patterns match the names of both table sets, so a table written for the wrong
        // set would appear in the result and break the comparison.
        EXPECT_EQ(Sqlite3(file.host, "SELECT group_concat(name, ' ') FROM sqlite_master WHERE type = 'table' AND "
                                     "(name LIKE 'Manager3D%' OR name LIKE 'ModelInfo3D%');\n"),
                  std::string(c.managers) + (c.models ? std::string(" ") + c.modelRows : "") + "\n");
        EXPECT_EQ(Sqlite3(file.host, std::string(".mode list\n.separator ,\nSELECT ModelInfoCount, "
                                                 "ModelInfoFirstIndex, CameraPositionZ, CanvasRectRight, "
                                                 "Light0VectorW FROM ") +
                                         c.managers + ";\n"),
                  std::to_string(c.models) + "," + std::to_string(ids.empty() ? 0 : ids.front()) + ",7.5,640.0,0.25\n")
            << c.managers;
        // Without models there is no table to select from, so the query would fail instead of
        // returning an empty chain.
        if (c.models) {
            EXPECT_EQ(Sqlite3(file.host, std::string(".mode list\n.separator ,\nSELECT MainId, NextIndex FROM ") +
                                             c.modelRows + " ORDER BY rowid;\n"),
                      chain);
        }
        // The row's columns in the order they are written.
        EXPECT_EQ(Sqlite3(file.host, std::string("SELECT group_concat(name, ' ') FROM pragma_table_info('") +
                                         c.managers + "') WHERE name NOT IN ('_ZT_ID', 'MainId');\n"),
                  "CameraPositionX CameraPositionY CameraPositionZ CameraTargetX CameraTargetY CameraTargetZ CameraUpX "
                  "CameraUpY CameraUpZ FrustumLeft FrustumRight FrustumTop FrustumBottom FrustumNear FrustumFar "
                  "FrustumTempLeft FrustumTempRight FrustumTempTop FrustumTempBottom FrustumTempNear FrustumTempFar "
                  "ViewportWidth ViewportHeight CanvasRectLeft CanvasRectTop CanvasRectRight CanvasRectBottom "
                  "CameraPers CameraRoll IsDispGrid IsLighting IsFastDrawMode IsUseManipulator IsAngleLimit "
                  "IsDrawShadow LayerFrustumAxisPtX LayerFrustumAxisPtY CameraPersFloat CameraRollFloat "
                  "Light0VectorX Light0VectorY Light0VectorZ Light0VectorW ModelInfoCount ModelInfoFirstIndex\n")
            << c.managers;
    }
}

// The value is twice the angle whose tangent is half the width over the near distance, mapped from
// 20..160 degrees to 0..100. Near 2 with -1..3 has half width 2, so 45 degrees doubled is 90 and
// gives 50, although the frustum is off centre. Near -1 gives 135 doubled, 270, and so about
// 178.57: the result is not clamped to 100.
TEST_F(Manager3DViewSettingsTest, PerspectiveIsTheFieldOfViewOnTheEngineRange) {
    auto manager = ZT3DManager::Create(nullptr, 0);
    struct Case {
        float nearPlane, left, right;
        bool done;
        float pers;
    };
    // 90 degrees is (90 - 20) * 100 / 140 = 50; 20 degrees is 0; a near plane at 0 fails.
    const Case cases[] = {
        {1, -1, 1, true, 50},
        {2, -1, 3, true, 50},
        {1, -std::tan(float(M_PI) / 18), std::tan(float(M_PI) / 18), true, 0},
        {0.000001f, -1, 1, false, 0},
        {-1, -1, 1, true, float((2 * (180 - 45) - 20) * 100.0 / 140)},
    };
    for (const Case& c : cases) {
        manager->frustum[ZT3DManager::kFrustumNear] = c.nearPlane;
        manager->frustum[ZT3DManager::kFrustumLeft] = c.left;
        manager->frustum[ZT3DManager::kFrustumRight] = c.right;
        // The value -7 is a marker no successful case produces. If it is still there after a
        // failed update, neither field was touched.
        manager->cameraPers = -7;
        manager->cameraPersFloat = -7;
        EXPECT_EQ(manager->UpdateCameraPers(), c.done) << c.nearPlane;
        EXPECT_NEAR(manager->cameraPersFloat, c.done ? c.pers : -7.0f, 1e-3) << c.nearPlane;
        // The integer field is the float cut toward zero, so 178.57 is kept as 178.
        EXPECT_EQ(manager->cameraPers, c.done ? int32_t(manager->cameraPersFloat) : -7) << c.nearPlane;
    }
    // Scaling the window by two on a 90-degree frustum widens the view to 2 atan 2.
    manager->frustumNear() = 1;
    manager->frustumLeft() = -1;
    manager->frustumRight() = 1;
    manager->frustumTop() = 0.5f;
    manager->frustumBottom() = -0.5f;
    // The first factor scales left and right, the second top and bottom: -1..1 becomes -2..2 and
    // 0.5 becomes 1.5. The call also refreshes the perspective value, which depends on the width
    // alone: 2 atan 2 is about 126.87 degrees, giving about 76.34.
    EXPECT_TRUE(manager->ScaleFrustum(2, 3));
    EXPECT_EQ(manager->frustum[ZT3DManager::kFrustumLeft], -2.0f);
    EXPECT_EQ(manager->frustum[ZT3DManager::kFrustumRight], 2.0f);
    EXPECT_EQ(manager->frustum[ZT3DManager::kFrustumTop], 1.5f);
    EXPECT_EQ(manager->frustum[ZT3DManager::kFrustumBottom], -1.5f);
    // The far plane was never set and must come through the scaling unchanged.
    EXPECT_EQ(manager->frustumFar(), 0.0f);
    EXPECT_NEAR(manager->cameraPersFloat, (2 * std::atan(2.0) * 180 / M_PI - 20) * 100 / 140, 1e-3);
}

// The point plus the axis offset is compared with the canvas centre, and the frustum slides by
// that distance as a fraction of the canvas. With width 100, axis 25 and point 50 the distance is
// 75 - 50 = 25, a quarter of the frustum's width 2, so -1..1 becomes -1.5..0.5. Vertically the
// sign turns: point 0 against centre 30 lowers the top from 0.75 to 0.
TEST_F(Manager3DViewSettingsTest, WorkingFrustumFollowsTheAxisPointAndStaysWhileTheCanvasIsEmpty) {
    auto manager = ZT3DManager::Create(nullptr, 0);
    // The six values are in the order near, far, left, right, top, bottom, the same order the
    // temporary frustum uses.
    const float stored[6] = {2, 9, -1, 1, 0.75f, -0.75f};
    std::copy(stored, stored + 6, manager->frustum);
    struct Case {
        double rect[4];
        double axis[2];
        SPoint point;
        float left, right, top, bottom;
    };
    const Case cases[] = {
        {{0, 0, 100, 60}, {0, 0}, {50, 30}, -1, 1, 0.75f, -0.75f},
        {{0, 0, 100, 60}, {25, 0}, {50, 30}, -1.5f, 0.5f, 0.75f, -0.75f},
        {{0, 0, 100, 60}, {0, 0}, {0, 0}, 0, 2, 0, -1.5f},
        {{10, 20, 110, 80}, {-10, 0}, {70, 50}, -1, 1, 0.75f, -0.75f},
    };
    for (const Case& c : cases) {
        std::copy(c.rect, c.rect + 4, manager->canvasRect);
        std::copy(c.axis, c.axis + 2, manager->axisPoint);
        manager->UpdateWorkingFrustum(c.point);
        EXPECT_FLOAT_EQ(manager->tempLeft(), c.left);
        EXPECT_FLOAT_EQ(manager->tempRight(), c.right);
        EXPECT_FLOAT_EQ(manager->tempTop(), c.top);
        EXPECT_FLOAT_EQ(manager->tempBottom(), c.bottom);
        EXPECT_EQ(manager->tempNear(), 2.0f);
        EXPECT_EQ(manager->tempFar(), 9.0f);
        EXPECT_EQ(manager->layerAxisPoint()[0], c.axis[0]);
    }
    // A new layer's canvas rectangle is 0: no division by its width or height, the working frustum stays.
    const float before[6] = {5, 6, 7, 8, 9, 10};
    // An empty rectangle is recognised by either side, and a width of 1e-9 counts as empty too, so
    // a test against exact zero would not be enough.
    for (const auto& rect : {std::vector<double>{0, 0, 0, 0}, {0, 0, 100, 0}, {0, 0, 1e-9, 60}}) {
        // The markers 5 to 10 differ from the stored frustum, so even a plain copy of near and far
        // would be noticed.
        std::copy(before, before + 6, manager->temporaryFrustum);
        std::copy(rect.begin(), rect.end(), manager->canvasRect);
        manager->UpdateWorkingFrustum(SPoint{3, 4});
        for (int i = 0; i < 6; ++i) EXPECT_EQ(manager->temporaryFrustum[i], before[i]) << i;
    }
}

// The record is 20 floats followed by two 4-byte switches. The size check of 88 bytes makes sure
// that no field or padding has been added.
TEST_F(Manager3DViewSettingsTest, DefaultModelDisplayRecord) {
    const S3DModelDisplay d;
    const float expected[20] = {1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(d.values[i], expected[i]) << i;
    EXPECT_EQ(d.switches[0], 1);
    EXPECT_EQ(d.switches[1], 1);
    EXPECT_EQ(sizeof(S3DModelDisplay), 22 * 4u);
}

TEST_F(Manager3DViewSettingsTest, PushesReachTheCurrentOperationInOrder) {
    StartEngine();
    auto manager = ZT3DManager::Create(nullptr, 0);
    auto a = Add(*manager, 3);
    a->OutlineWidth = 1.5f;
    // The colour reaches the operation as fractions: 255 becomes 1 and 51 becomes 0.2. The 32-bit
    // alpha 0x80808080 over its full range equals 128 / 255, printed as 0.501961.
    a->outlineColor.SetRGB8(255, 0, 51);
    a->outlineAlpha = ZTChannel(uint32_t(0x80808080u));
    // The second model keeps its defaults, so the expected lists also fix those: outline width 2,
    // black, alpha 1.
    Add(*manager, 4);
    manager->cameraPosition[0] = 1;
    manager->cameraTarget[1] = 2;
    manager->cameraUp[2] = 3;
    manager->cameraRollFloat = 0.5f;
    manager->viewportWidth = 640;
    manager->viewportHeight = 480;
    // The stored frustum is left alone, so these numbers in the calls show that the push takes the
    // working frustum.
    const float working[6] = {1, 100, -2, 2, 1.5f, -1.5f};
    std::copy(working, working + 6, manager->temporaryFrustum);
    // ApplyCamera sends the whole view in one go: camera, roll, viewport size, then frustum. The
    // last two can also be pushed alone, as the table below does.
    manager->ApplyCamera();
    EXPECT_EQ(op->calls, (Calls{"SetCamera(1,0,0,0,2,0,0,0,3)", "SetCameraRoll(0.5)", "SetViewportSize(640,480)",
                                "SetFrustum(1,100,-2,2,1.5,-1.5)"}));
    struct Case {
        const char* name;
        std::function<void()> push;
        Calls calls;
    };
    // The rows share one manager and run in order. "lighting off" relies on the switch still being
    // 0, and "lighting on" leaves it at 1 for the rest. Off sends the switch alone; on sends the
    // light after it.
    const Case cases[] = {
        {"viewport", [&] { manager->ApplyViewportSize(); }, {"SetViewportSize(640,480)"}},
        {"frustum", [&] { manager->ApplyWorkingFrustum(); }, {"SetFrustum(1,100,-2,2,1.5,-1.5)"}},
        {"lighting off", [&] { manager->ApplyLighting(); }, {"SetLightingEnabled(0)"}},
        {"lighting on",
         [&] {
             manager->IsLighting = 1;
             manager->ApplyLighting();
         },
         {"SetLightingEnabled(1)", "SetLight(0,1.2,1,1.4,0)"}},
        {"widths", [&] { manager->ApplyModelOutlineWidths(); },
         {"SetModelOutlineWidth(3,1.5)", "SetModelOutlineWidth(4,2)"}},
        {"colours", [&] { manager->ApplyModelOutlineColors(); },
         {"SetModelOutlineColor(3,1,0,0.2,0.501961)", "SetModelOutlineColor(4,0,0,0,1)"}},
        {"refresh", [&] { manager->RefreshModels(); }, {"PrepareModel(3)", "PrepareModel(4)"}},
        {"query", [&] { EXPECT_EQ(manager->QueryModel(*a), 1); }, {"HasNnbNodes(3)"}},
        {"rectangle", [&] { manager->ApplyViewportRect(640, 480, SRect{1, 2, 3, 4}); },
         {"SetViewportRect(640,480,1,2,3,4)"}},
    };
    // The query row expects this answer back from QueryModel, so it has to be in place before the
    // loop.
    op->hasNnbAnswer = 1;
    for (const Case& c : cases) {
        op->calls.clear();
        c.push();
        EXPECT_EQ(op->calls, c.calls) << c.name;
    }
}

// A handle of 0 or more would be overwritten if RegisterModel always loaded. Two answers are
// queued but one is used: the second call for the same model finds handle 12 and loads nothing.
TEST_F(Manager3DViewSettingsTest, RegisterModelAsksForAHandleOnlyWithoutOne) {
    StartEngine();
    auto manager = ZT3DManager::Create(nullptr, 0);
    auto fresh = Add(*manager, -1);
    fresh->modelFilePath = S("C:\\models\\chair.obj");
    auto held = Add(*manager, 9);
    op->loadAnswers = {12, 13};
    manager->RegisterModel(*fresh);
    manager->RegisterModel(*held);
    manager->RegisterModel(*fresh);
    EXPECT_EQ(fresh->engineHandle, 12);
    EXPECT_EQ(held->engineHandle, 9);
    // The operation is given the file's base name, without folder or extension, even though the
    // path is written with backslashes.
    EXPECT_EQ(op->Only({"LoadModel"}), (Calls{"LoadModel(chair)"}));
}

// StartEngine is not called, so each push has to return without an operation. The model stays at
// handle -1 and the query answers 0. The perspective still works with the default range: (90 - 20)
// * 100 / 140 = 50.
TEST_F(Manager3DViewSettingsTest, WithoutAnOperationThePushesDoNothingAndTheLimitsAreTheDefaults) {
    auto manager = ZT3DManager::Create(nullptr, 0);
    auto m = Add(*manager, -1);
    manager->IsLighting = 1;
    manager->ApplyCamera();
    manager->ApplyViewportSize();
    manager->ApplyWorkingFrustum();
    manager->ApplyLighting();
    manager->ApplyModelOutlineWidths();
    manager->ApplyModelOutlineColors();
    manager->RefreshModels();
    manager->RegisterModel(*m);
    EXPECT_EQ(m->engineHandle, -1);
    EXPECT_EQ(manager->QueryModel(*m), 0);
    manager->frustum[ZT3DManager::kFrustumNear] = 1;
    manager->frustum[ZT3DManager::kFrustumLeft] = -1;
    manager->frustum[ZT3DManager::kFrustumRight] = 1;
    ASSERT_TRUE(manager->UpdateCameraPers());
    EXPECT_NEAR(manager->cameraPersFloat, 50.0f, 1e-4);
}

} // namespace
