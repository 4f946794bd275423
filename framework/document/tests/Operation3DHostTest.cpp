// The null 3D operation and the process-wide operation host on Mesa's software rasteriser: the host's
// states, its read-back of the offscreen view, and which forwarding calls reach the engine for handle -1.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "framework/document/3d/ZT3DOperation.h"
#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/Recording3DOperation.h"
#include "win32compat/wgl/Wgl.h"

namespace {

using namespace Zantor;

class Operation3DHostTest : public imagetest::ImageTest {
protected:
    void SetUp() override {
        gltest::PinSoftwareRenderer();
        imagetest::ImageTest::SetUp();
    }
    void TearDown() override {
        Shutdown3DOperationHost();
        imagetest::ImageTest::TearDown();
    }
    std::shared_ptr<testkit::Recording3DOperation> Install() {
        auto op = std::make_shared<testkit::Recording3DOperation>();
        Create3DOperationHost(ZTString("res"), op);
        return op;
    }
};

TEST_F(Operation3DHostTest, NullOperationAnswersItsFixedValues) {
    auto op = MakeNullOperation();
    EXPECT_EQ(op->LoadModel(ZTString("a.obj"), ZTString("a")), -1);
    EXPECT_EQ(op->Initialize(ZTString(), 512, 512), 1);
    EXPECT_EQ(op->GetMinFieldOfView(), 20.0f);
    EXPECT_EQ(op->GetMaxFieldOfView(), 160.0f);
    EXPECT_NEAR(op->GetMinFieldOfViewRadians(), 20.0 * M_PI / 180.0, 1e-6);
    EXPECT_NEAR(op->GetMaxFieldOfViewRadians(), 160.0 * M_PI / 180.0, 1e-6);
    EXPECT_EQ(op->HasNnbNodes(3), 0);
    EXPECT_EQ(op->SetObjectAngle(3, 4), 0);
    int32_t face = 7, category = 8;
    EXPECT_EQ(op->ResolveFacialCategory(1, face, category, 2), 0);
    EXPECT_EQ(face, 7);
    EXPECT_EQ(op->Reserved011(), -1);
    EXPECT_EQ(op->Reserved144(), -1);
    EXPECT_EQ(op->Reserved135(), 0.0f);
    EXPECT_EQ(op->Reserved175(), int64_t(0));
    auto held = std::make_shared<int>(5);
    EXPECT_EQ(op->Reserved180(held), 0);
    EXPECT_EQ(held.use_count(), 1);
    std::vector<int32_t> handles{1, 2};
    op->SetActiveModels(handles);
    std::vector<ZTString> files;
    op->GetModelFiles(0, files);
    EXPECT_TRUE(files.empty());
}

TEST_F(Operation3DHostTest, WithoutOperationTheHostNeverBecomesReadyAndMakesNoContext) {
    EXPECT_EQ(GetCurrent3DOperation(), nullptr);
    EXPECT_EQ(Get3DOperationHost(), nullptr);
    EXPECT_EQ(Get3DOperationHost(), nullptr);
    EXPECT_EQ(GetCurrent3DOperation(), nullptr);
    // The lazily made host is installed and answers its defaults.
    Create3DOperationHost(ZTString(), nullptr);
    EXPECT_EQ(Get3DOperationHost(), nullptr);
}

TEST_F(Operation3DHostTest, NullOperationMakesTheHostReadyAndShutdownTerminatesOnce) {
    Create3DOperationHost(ZTString(), MakeNullOperation());
    ZTOpenGLOffscreen* host = Get3DOperationHost();
    ASSERT_NE(host, nullptr);
    EXPECT_NE(host->GetContext(), nullptr);
    EXPECT_EQ(GetCurrent3DOperation(), host);
    EXPECT_EQ(Get3DOperationHost(), host);
    Shutdown3DOperationHost();
    EXPECT_EQ(GetCurrent3DOperation(), nullptr);

    auto op = Install();
    ASSERT_NE(Get3DOperationHost(), nullptr);
    EXPECT_EQ(op->calls, std::vector<std::string>{"Initialize(res,512,512)"});
    Shutdown3DOperationHost();
    EXPECT_EQ(op->calls, (std::vector<std::string>{"Initialize(res,512,512)", "Terminate"}));

    // Refused initialisation: no context kept, no Terminate at shutdown.
    op = Install();
    op->initializeAnswer = 0;
    EXPECT_EQ(Get3DOperationHost(), nullptr);
    EXPECT_EQ(GetCurrent3DOperation(), nullptr);
    Shutdown3DOperationHost();
    EXPECT_EQ(op->Only({"Terminate"}).size(), 0u);
}

// A host made ready and shut down again and again keeps none of the GL layer's drawing buffers: its hidden
// windows take theirs with them.
TEST_F(Operation3DHostTest, HostCyclesKeepNoDrawingBuffers) {
    const size_t before = w32c::wgl::LiveSurfaceCount();
    for (int i = 0; i < 20; ++i) {
        Create3DOperationHost(ZTString(), MakeNullOperation());
        ASSERT_NE(Get3DOperationHost(), nullptr) << i;
        Shutdown3DOperationHost();
        EXPECT_EQ(w32c::wgl::LiveSurfaceCount(), before) << i;
    }
}

TEST_F(Operation3DHostTest, ReadBackViewGivesTheClearedColour) {
    Create3DOperationHost(ZTString(), MakeNullOperation());
    ZTOpenGLOffscreen* host = Get3DOperationHost();
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->Begin(), 1);
    ZTGLCall::glViewport(0, 0, 512, 512);
    ZTGLCall::glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
    ZTGLCall::glClear(GL_COLOR_BUFFER_BIT);
    host->End();
    auto image = ZTVOffscreen::Create();
    image->InitColor(512, 512, 1);
    host->ReadBackView(image);
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadOffscreenRGBA(image, got, false));
    ASSERT_EQ(got.size(), size_t(512 * 512 * 4));
    const auto model = testkit::RunPython(
        "import sys\n"
        "for line in sys.stdin:\n"
        "    print(' '.join(str(int(float(v) * 255 + 0.5)) for v in line.split()))\n",
        {"0.2 0.4 0.6 0.8"});
    ASSERT_EQ(model.size(), 1u);
    int wrong = 0;
    for (size_t i = 0; i < got.size(); i += 4) {
        std::ostringstream pixel;
        pixel << int(got[i]) << ' ' << int(got[i + 1]) << ' ' << int(got[i + 2]) << ' ' << int(got[i + 3]);
        if (pixel.str() != model[0] && ++wrong <= 3) ADD_FAILURE() << "pixel " << i / 4 << ": " << pixel.str();
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Operation3DHostTest, OwnerStampAnswersWhetherItChanged) {
    Create3DOperationHost(ZTString(), MakeNullOperation());
    ZTOpenGLOffscreen* host = Get3DOperationHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->SetCurrentOwner(0x1234), 1);
    EXPECT_EQ(host->SetCurrentOwner(0x1234), 0);
    EXPECT_EQ(host->SetCurrentOwner(-5), 1);
}

TEST_F(Operation3DHostTest, HandleMinusOneReachesTheEngineOnlyWhereNoModelIsNeeded) {
    auto op = Install();
    ZTOpenGLOffscreen* host = Get3DOperationHost();
    ASSERT_NE(host, nullptr);
    op->calls.clear();
    const float v[6] = {};
    ZT3DNodeTransformMap nodes;
    std::vector<SSkirtClothNode> skirt;
    std::vector<ZTString> names;
    ZTString a, b;
    S3DNodeTransform record;
    float vec[3];
    int32_t changed = 0, face = 0, category = 0;
    host->SetModelRootTranslations(-1, v, v);
    host->ApplyLegacyNodeRotation(-1, nodes);
    EXPECT_EQ(host->SetObjectAngle(-1, 3, 1), 0);
    host->RebuildModel(-1);
    EXPECT_EQ(host->HasNnbNodes(-1), 0);
    host->SetModelTextureOff(-1, 1);
    host->PrepareModel(-1);
    host->SetModelScale(-1, 2.0f);
    EXPECT_EQ(host->SelectModel(-1), -1);
    host->SetCharacterPart(-1, 0, 1);
    host->SetObjectPart(-1, 5, 1);
    host->SetRoomPart(-1, 5, 1);
    host->SetObjectMovablePart(-1, 0, 1);
    host->SetRoomMovablePart(-1, 0, 1);
    host->SetCharacterAccessories(-1, 3, nullptr);
    host->SetMannequinShape(-1, nullptr);
    host->SetMannequinBone(-1, 0, 1.0);
    host->SetFacialExpression(-1, 1, 2, 3);
    host->ResolveFacialCategory(-1, face, category, 4);
    host->GetModelNodeNames(-1, a, b, 1);
    host->GetModelNodeVector(-1, a, vec, record, 0);
    host->GetLinkedNodeName(-1, a, b);
    host->SetModelOutlineWidth(-1, 1.0f);
    host->SetModelOutlineColor(-1, v);
    host->GetPartNames(-1, 0, names);
    host->GetPartNamesSecond(-1, 0, names);
    host->GetModelNodePose(-1, nodes, skirt, 1);
    host->GetModelNnbNodePose(-1, nodes, 1);
    host->SetModelNnbNodePose(-1, nodes, 1, 0);
    EXPECT_EQ(host->SetModelNodePose(-1, nodes, skirt, 1, 0, 0, changed, 0), -1);
    host->GetModelName(-1, a);
    host->SetModelHcamera(-1, 1);
    host->SetModelHcameraValue(-1, 0.5f);
    host->SetModelHcameraCollisionAdjust(-1, 1);
    host->EndModelDraw(-1);
    EXPECT_EQ(op->calls, (std::vector<std::string>{"SetModelTextureOff(-1,1)", "PrepareModel(-1)",
                                                   "SetModelScale(-1,2)", "SetFacialExpression(-1,1,2,3)",
                                                   "ResolveFacialCategory(-1,4)"}));
    // With a real handle each call arrives; SetObjectAngle without asking answers 1 and sends nothing.
    op->calls.clear();
    EXPECT_EQ(host->SelectModel(4), 4);
    EXPECT_EQ(host->SetObjectAngle(4, 9, 0), 1);
    host->SetModelRootTranslations(4, v, v);
    const int32_t settings[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    host->DrawModels({4, 5}, settings, 1, 1);
    EXPECT_EQ(op->calls, (std::vector<std::string>{"SelectModel(4)", "SetModelRootTranslation(4,0,0,0)",
                                                   "SetModelSkeletonRootTranslation(4,0,0,0)", "SetActiveModels(4 5)",
                                                   "PrepareDraw()", "Draw(0 1 2 3 4 5 6 7 8 9 10 11 12 13 14,1)"}));
}

TEST_F(Operation3DHostTest, WithoutOperationForwardingAnswersDefaults) {
    Create3DOperationHost(ZTString(), nullptr);
    ZTOpenGLOffscreen host(ZTString(), nullptr);
    EXPECT_EQ(host.GetMinFieldOfView(), 20.0f);
    EXPECT_EQ(host.GetMaxFieldOfView(), 160.0f);
    EXPECT_EQ(host.SelectModel(3), 3);
    EXPECT_EQ(host.SetObjectAngle(3, 1, 1), 0);
    EXPECT_EQ(host.LoadModelFile(ZTString("C:\\m\\a.obj")), -1);
    ZTString d("x"), p("y");
    GetDefaultNodeNames(d, p);
    EXPECT_EQ(d.GetLength(), 1);
}

} // namespace
