// The scene manager without drawing: its start state, change events, layer switching, tool forwarding,
// camera control and the pose history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <Imath/ImathEuler.h>

#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DNodeWalk.h"
#include "n3dcore/scene/N3DPose.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tests/N3DSceneManagerTestKit.h"
#include "n3dcore/tools/N3DOpenGLManipulator.h"
#include "n3dcore/tools/N3DSceneManager.h"
#include "n3dcore/tools/N3DToolManager.h"
#include "n3dcore/tests/N3DReaderTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace N3DCore;
using namespace n3dmanagertest;
using Imath::M33f;
using Imath::V3f;

// Tolerance for values that come from a few single-precision operations. Checks that go through
// trigonometry, matrix products or large coordinates use a looser one, up to 1e-2 for camera
// positions about 460 units out.
constexpr float kEps = 1e-5f;

// Gives each test its own manager and scene, so no pose, selection or camera state carries over
// from one test to the next.
class N3DSceneManagerTest : public ::testing::Test {
protected:
    // The argument true matters: a manager made with false enters itself in the tools of the
    // process-wide tool manager, as ToolsFollowTheLastInteractiveManagerAndForgetIt shows. With
    // true the fixture leaves those tools alone.
    N3DSceneManager manager_{true};

    // A layer of the manager's scene, made current without notification.
    N3DObjectLayer* AddLayer(const V3f& min = V3f(-1, -3, -1), const V3f& max = V3f(1, 2, 1)) {
        // The scene keeps the layer from here on, and a test deletes one only after RemoveLayer.
        // The default box reaches down to y = -3, the depth PutOnGround has to lift. Tests that
        // depend on a particular current layer call SetCurrentLayer themselves.
        N3DObjectLayer* layer = MakeBoxLayer(min, max);
        manager_.scene->AddLayer(layer);
        return layer;
    }
};

// Sets each field to something other than its start value before calling Reset, so a field that
// Reset skips shows up as a wrong row instead of passing by chance. The exception is
// poseRecording: it is set to 0 and must still be 0 afterwards, because Reset keeps the user's
// setting.
TEST_F(N3DSceneManagerTest, ResetGivesTheStartState) {
    N3DObjectLayer* layer = AddLayer();
    manager_.rootManipulatorOnly = manager_.hideRootManipulator = 1;
    manager_.manipulatorsEnabled = 1;
    manager_.rootManipulatorEnabled = 0;
    manager_.needsRedraw = manager_.moveEnabled = 1;
    manager_.applyPoseToLayer = 0;
    manager_.twistMode = 0;
    manager_.manipulatorOption = 0;
    manager_.renderMode = 2;
    manager_.renderModeArmed = 1;
    manager_.blendStepsLeft = 4;
    manager_.cameraStepsLeft = 3;
    manager_.highlightLayerId = 5;
    // The highlight list and the three sets below hold bare pointers to this layer's root. Reset
    // also empties the scene, so they have to be emptied with it, and the test does not use layer
    // again after Reset.
    manager_.highlightNodes.push_back(layer->root);
    manager_.storeAfterBlend = 1;
    manager_.selection.Add(layer->root);
    manager_.multiSet.Add(layer->root);
    manager_.hoverSet.Add(layer->root);
    manager_.poseRecording = 0;
    manager_.GetDrawer()->lighting = false;
    manager_.GetDrawer()->clearColour = {0, 0, 0, 0};
    manager_.GetCamera()->SetLookAt(V3f(9, 9, 9), V3f(0), V3f(0, 1, 0));
    manager_.Reset();

    // Flags, counts and floats are all widened to double so that one loop can compare them. The
    // loop uses EXPECT with the row's name, so a single run reports every field that differs.
    struct Row {
        const char* name;
        double got, want;
    };
    std::vector<Row> rows;
    const auto add = [&rows](const char* name, double got, double want) { rows.push_back(Row{name, got, want}); };
    add("rootManipulatorOnly", manager_.rootManipulatorOnly, 0);
    add("hideRootManipulator", manager_.hideRootManipulator, 0);
    add("manipulatorsEnabled", manager_.manipulatorsEnabled, 0);
    add("rootManipulatorEnabled", manager_.rootManipulatorEnabled, 1);
    add("needsRedraw", manager_.needsRedraw, 0);
    add("moveEnabled", manager_.moveEnabled, 0);
    add("applyPoseToLayer", manager_.applyPoseToLayer, 1);
    add("twistMode", manager_.twistMode, 1);
    add("manipulatorOption", manager_.manipulatorOption, 1);
    add("main manipulator IK option", manager_.mainManipulator->ikOption ? 1.0 : 0.0, 1);
    add("main manipulator limit mode", manager_.mainManipulator->limitMode ? 1.0 : 0.0, 1);
    add("renderMode", double(manager_.renderMode), 0);
    add("renderModeArmed", manager_.renderModeArmed, 0);
    add("blendStepsLeft", double(manager_.blendStepsLeft), 0);
    add("cameraStepsLeft", double(manager_.cameraStepsLeft), 0);
    add("highlightLayerId", double(manager_.highlightLayerId), -1);
    add("highlightNodes", double(manager_.highlightNodes.size()), 0);
    add("storeAfterBlend", manager_.storeAfterBlend, 0);
    add("selection", double(manager_.selection.GetCount()), 0);
    add("multiSet", double(manager_.multiSet.GetCount()), 0);
    add("multiSet limit", double(manager_.multiSet.maxcount), 128);
    add("hoverSet", double(manager_.hoverSet.GetCount()), 0);
    add("layers", double(manager_.scene->GetLayers().size()), 0);
    add("lights", double(manager_.scene->GetLights().size()), 2);
    add("historyIndex", double(manager_.historyIndex), -1);
    add("poseRecording (kept)", manager_.poseRecording, 0);
    add("drawer lighting", manager_.GetDrawer()->lighting ? 1.0 : 0.0, 1);
    add("drawer clear red", manager_.GetDrawer()->clearColour[0], 0.9f);
    add("camera eye y", manager_.GetCamera()->GetPosition().y, 100);
    add("camera eye z", manager_.GetCamera()->GetPosition().z, 460);
    add("preset 0 eye z", manager_.viewPresets[0].GetPosition().z, 460);
    add("activeManipulator", double(manager_.activeManipulator), 1000);
    for (const auto& row : rows) EXPECT_NEAR(row.got, row.want, 1e-4) << row.name;
    // The main manipulator takes the multiple selection as its selection source.
    EXPECT_EQ(manager_.mainManipulator->multipleSelection, &manager_.multiSet);
    // Presets are the camera turned about its target by +90, -90 and 180 degrees.
    EXPECT_NEAR(std::abs(manager_.viewPresets[1].GetPosition().x), 460.0f, 1e-2f);
    // The start camera looks from (0, 100, 460) at (0, 100, 0). A quarter turn about the target
    // puts the eye at x = 460 or -460 with z = 0, and a half turn puts it at z = -460, with the
    // height still 100. The sign of preset 1 is left open, but preset 2 must lie on the opposite
    // side.
    EXPECT_NEAR(manager_.viewPresets[1].GetPosition().x, -manager_.viewPresets[2].GetPosition().x, 1e-2f);
    EXPECT_NEAR(manager_.viewPresets[1].GetPosition().z, 0.0f, 1e-2f);
    EXPECT_NEAR(manager_.viewPresets[3].GetPosition().z, -460.0f, 1e-2f);
    EXPECT_NEAR(manager_.viewPresets[3].GetPosition().y, 100.0f, 1e-2f);
}

TEST_F(N3DSceneManagerTest, TheRootManipulatorIsSetUpWithItsHandles) {
    N3DObjectRootManipulator* root = manager_.rootManipulator;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->coordinateMode, 3);
    EXPECT_EQ(root->scene, manager_.scene);
    EXPECT_EQ(root->camera, manager_.GetCamera());
    // Indexed by handle id. The root manipulator shows a different set from the main one, so a
    // change to the shared handle defaults has to be checked against both loops.
    const bool shown[10] = {true, false, true, false, true, true, true, false, true, true};
    for (int id = 0; id < 10; ++id) EXPECT_EQ(root->handles[size_t(id)].enabled, shown[id]) << "handle " << id;
    // The main manipulator's reset state: rings, link and model on, arrows and centre off.
    for (int id = 0; id < 10; ++id)
        EXPECT_EQ(manager_.mainManipulator->handles[size_t(id)].enabled, id <= 3 || id >= 8) << "handle " << id;
    // The handles checked here have the ids 0 to 9, so 10 and -1 lie just outside on either side.
    // Both calls have to return without touching the array, and handle 4, which is off in the
    // reset state, must stay off.
    manager_.mainManipulator->SetHandleEnabled(10, true);
    manager_.mainManipulator->SetHandleEnabled(-1, true);
    EXPECT_FALSE(manager_.mainManipulator->handles[4].enabled);
    EXPECT_EQ(manager_.GetManipulatorWithSelection(), nullptr);
    N3DOpenGLManipulator stranger;
    // A manipulator that does not belong to this manager turns the active id into -1 rather than
    // keeping the previous one. The root manipulator is reported as 1001, next to the 1000 that
    // Reset leaves.
    manager_.SetActiveManipulator(&stranger);
    EXPECT_EQ(manager_.activeManipulator, -1);
    manager_.SetActiveManipulator(manager_.rootManipulator);
    EXPECT_EQ(manager_.activeManipulator, 1001);
}

TEST_F(N3DSceneManagerTest, NotificationsRebuildOnlyWhatTheyName) {
    N3DObjectLayer* a = AddLayer();
    N3DObjectLayer* b = AddLayer();
    // Prepares a layer so that a rebuild can be seen: one made-up deformed position, which a
    // rebuild clears, and a lowered updateFlag, which some events raise again. It has to be
    // repeated before each event whose effect is checked.
    const auto mark = [](N3DObjectLayer* layer) {
        layer->meshes[0]->deformedPositions.assign(1, V3f(1));
        layer->updateFlag = false;
    };
    const auto marked = [](N3DObjectLayer* layer) { return !layer->meshes[0]->deformedPositions.empty(); };
    mark(a);
    mark(b);
    // Event 2012 carries a node. Only the layer that holds the node loses its deformed positions,
    // and its updateFlag stays down, unlike with 2013 and 2014.
    EXPECT_EQ(SendNotify(2012, a->root->GetChildren()[0]), 1);
    EXPECT_FALSE(marked(a));
    EXPECT_TRUE(marked(b));
    EXPECT_FALSE(a->updateFlag);

    mark(a);
    // The event code decides what the pointer really is: a node for 2012, a layer for 2013, a
    // scene for 2014. The parameter type is N3DNode* in each case, hence the casts. Sending an
    // object under the wrong code would make the receiver read it as another type.
    SendNotify(2013, reinterpret_cast<N3DNode*>(b));
    EXPECT_TRUE(marked(a));
    EXPECT_FALSE(marked(b));
    EXPECT_TRUE(b->updateFlag);

    // A scene of someone else changes nothing here; this manager's scene rebuilds every layer.
    mark(a);
    mark(b);
    N3DScene foreign;
    SendNotify(2014, reinterpret_cast<N3DNode*>(&foreign));
    EXPECT_TRUE(marked(a) && marked(b));
    SendNotify(2014, reinterpret_cast<N3DNode*>(manager_.scene));
    EXPECT_FALSE(marked(a) || marked(b));
    EXPECT_TRUE(a->updateFlag && b->updateFlag);
    // Unknown codes and null objects are ignored.
    mark(a);
    SendNotify(2013, nullptr);
    SendNotify(1234, a->root);
    EXPECT_TRUE(marked(a));
}

TEST_F(N3DSceneManagerTest, LayerSwitchingKeepsOrClearsTheSelection) {
    N3DObjectLayer* a = AddLayer();
    N3DObjectLayer* b = AddLayer();
    ASSERT_TRUE(manager_.SetCurrentLayer(a, false));
    manager_.selection.Add(a->root);
    manager_.mainManipulator->SetTargetNode(a->root);
    // Set by hand so that the -1 expected after the real switch can only come from
    // SetCurrentLayerById. The two refused calls and the repeated one in between must leave the
    // selection as it is.
    manager_.activeManipulator = 1000;
    // The same layer again: nothing changes.
    EXPECT_TRUE(manager_.SetCurrentLayer(a, false));
    EXPECT_EQ(manager_.selection.GetCount(), 1);
    EXPECT_EQ(manager_.mainManipulator->targetNode, a->root);
    // A layer that is not in the scene is refused, selection unchanged.
    N3DObjectLayer stranger;
    EXPECT_FALSE(manager_.SetCurrentLayer(&stranger, false));
    EXPECT_FALSE(manager_.SetCurrentLayerById(12345, false));
    EXPECT_EQ(manager_.selection.GetCount(), 1);
    // Another layer: selection and targets go.
    EventLog log;
    // The log is created just before this call, so the one 2002 event belongs to this switch, made
    // with notification on. The selected node and the manipulator target belong to the layer being
    // left, which is why both are dropped.
    EXPECT_TRUE(manager_.SetCurrentLayerById(b->GetId(), true));
    EXPECT_EQ(manager_.scene->GetCurrentLayer(), b);
    EXPECT_EQ(manager_.selection.GetCount(), 0);
    EXPECT_EQ(manager_.mainManipulator->targetNode, nullptr);
    EXPECT_EQ(manager_.activeManipulator, -1);
    EXPECT_EQ(log.Count(2002), 1);
}

// A tool that notes the phase of each left-button call that reaches it, 0 for a press and 1 for a
// release. Right and middle calls go to the base class, so an empty list means the button was sent
// elsewhere.
struct ToolProbe : N3DToolCommon {
    void OnLeftButton(int32_t phase, int32_t x, int32_t y, int32_t, int32_t, int32_t) override {
        buttons.push_back(phase);
        Record(x, y);
    }
    std::vector<int32_t> buttons;
};

TEST(N3DSceneManagerTools, ToolsFollowTheLastInteractiveManagerAndForgetIt) {
    // This tool manager is shared by the whole process, so whatever the test puts into it has to
    // be taken out again at the end. The assertion on currentTool comes first because mouse events
    // are forwarded to the current tool, and the later checks on the probe depend on that.
    N3DToolManager* tools = GetToolManager(0);
    auto* probe = new ToolProbe;
    tools->AddTool(0, probe);
    ASSERT_EQ(tools->currentTool, probe);
    {
        N3DSceneManager quiet(true);
        EXPECT_EQ(probe->sceneManager, nullptr);
        // Held by pointer so that it can be deleted while the probe is still alive. The probe must
        // then lose its sceneManager link, or the tool would go on pointing at a destroyed
        // manager.
        N3DSceneManager* interactive = new N3DSceneManager(false);
        EXPECT_EQ(probe->sceneManager, interactive);
        // A release with an unchanged tool stores nothing.
        N3DObjectLayer* layer = MakeBoxLayer(V3f(0), V3f(1));
        interactive->scene->AddLayer(layer);
        interactive->scene->SetCurrentLayer(layer, false);
        interactive->OnMouseButton(0, 0, 5, 6, 0, 0, 0);
        interactive->OnMouseButton(0, 1, 5, 6, 0, 0, 0);
        EXPECT_TRUE(interactive->storedPoses.empty());
        EXPECT_EQ(probe->buttons, (std::vector<int32_t>{0, 1}));
        // A tool raises this flag when it has changed the model. The next release sees it, stores
        // a pose, asks for a redraw and lowers the flag, so one drag is recorded once. No new
        // press is needed, because the release alone makes the check.
        probe->modified = true;
        interactive->OnMouseButton(0, 1, 5, 6, 0, 0, 0);
        EXPECT_FALSE(probe->modified);
        EXPECT_EQ(interactive->storedPoses.size(), 1u);
        EXPECT_EQ(interactive->needsRedraw, 1);
        delete interactive;
        EXPECT_EQ(probe->sceneManager, nullptr);
    }
    // Leave the process-wide manager as it was for other tests.
    delete probe;
    // The probe is deleted, so both places that could still hold its address are cleared by hand.
    // A later test in the same process would otherwise send events to freed memory.
    tools->tools.erase(0);
    tools->currentTool = nullptr;
    // Besides the move tool it put aside, its own tools are the twist, bind and camera tools.
    EXPECT_EQ(tools->tools.size(), 3u);
    EXPECT_NE(dynamic_cast<N3DTwistTool*>(tools->tools[1]), nullptr);
    EXPECT_NE(dynamic_cast<N3DBindTool*>(tools->tools[2]), nullptr);
    EXPECT_NE(dynamic_cast<N3DCameraTool*>(tools->tools[3]), nullptr);
}

// The last three arguments of OnMouseButton are the modifiers. Button 0 with the first becomes
// middle and with the second becomes right, while the third switches remapping off even if the
// other two are set. The list therefore holds one press at the end, from the third call.
TEST(N3DToolManagerDispatch, ModifiersRemapTheLeftButtonAndAReleaseClearsAllHeldFlags) {
    N3DToolManager tools;
    auto* probe = new ToolProbe;
    tools.AddTool(0, probe);
    tools.OnMouseButton(0, 0, 1, 2, 0, 1, 0);  // second modifier: right
    EXPECT_TRUE(probe->rightHeld);
    EXPECT_TRUE(probe->buttons.empty());
    tools.OnMouseButton(0, 0, 1, 2, 1, 0, 0);  // first modifier: middle
    EXPECT_TRUE(probe->middleHeld);
    tools.OnMouseButton(0, 0, 1, 2, 1, 1, 1);  // third modifier: no remapping
    EXPECT_TRUE(probe->leftHeld);
    EXPECT_EQ(probe->buttons, std::vector<int32_t>{0});
    // Button 7 matches none of the buttons held, yet its release clears all three flags. This way
    // a modifier let go between press and release cannot leave a button stuck: a press remapped to
    // right is ended by any release.
    tools.OnMouseButton(7, 1, 3, 4, 0, 0, 0);
    EXPECT_FALSE(probe->leftHeld || probe->rightHeld || probe->middleHeld);
    EXPECT_EQ(probe->GetLastX(), 3);
    EXPECT_EQ(probe->GetLastY(), 4);
}

// ---- camera ------------------------------------------------------------------------------------------------

TEST_F(N3DSceneManagerTest, FittingWiderKeepsTheTopAndDoublesTheRight) {
    N3DCamera* c = manager_.GetCamera();
    c->SetViewport(100, 100);
    c->SetViewportMargins(0, 0);
    c->SetFrustum(1, 500, -3, 3, 3, -3, false);
    manager_.SetViewSize(c, 200, 100, 0, 0);
    EXPECT_EQ(c->GetViewportWidth(), 200);
    EXPECT_EQ(c->GetViewportHeight(), 100);
    EXPECT_NEAR(c->GetFrustum().top(), 3.0f, kEps);
    EXPECT_NEAR(c->GetFrustum().bottom(), -3.0f, kEps);
    EXPECT_NEAR(c->GetFrustum().right(), 6.0f, kEps);
    EXPECT_NEAR(c->GetFrustum().left(), -6.0f, kEps);
    EXPECT_NEAR(c->GetFrustum().nearPlane(), 1.0f, kEps);
    EXPECT_FALSE(c->GetFrustum().orthographic());
    // A wide output rectangle is limited by the width: 512 x 256 into 100 x 100 keeps right.
    manager_.outputHeight = 256;
    c->SetViewport(100, 100);
    c->SetFrustum(1, 500, -3, 3, 3, -3, true);
    manager_.SetViewSize(c, 100, 200, 0, 0);
    EXPECT_NEAR(c->GetFrustum().right(), 3.0f, kEps);
    EXPECT_NEAR(c->GetFrustum().top(), 6.0f, kEps);
    EXPECT_TRUE(c->GetFrustum().orthographic());
}

TEST_F(N3DSceneManagerTest, NoUsableSizeLeavesTheCameraUntouched) {
    N3DCamera* c = manager_.GetCamera();
    c->SetViewport(100, 100);
    c->SetViewportMargins(10, 10);
    c->SetFrustum(1, 500, -3, 3, 3, -3, false);
    // Margins count on both sides. 100 - 2 * 50 leaves 0 pixels of width and 100 - 2 * 60 leaves
    // -20 of height, and either one makes the call return before it writes anything. Size, margins
    // and frustum are all checked, since a half-done update would leave them out of step.
    manager_.SetViewSize(c, 100, 100, 50, 0);
    manager_.SetViewSize(c, 100, 100, 0, 60);
    EXPECT_EQ(c->GetViewportWidth(), 100);
    EXPECT_EQ(c->GetMarginX(), 10);
    EXPECT_EQ(c->GetMarginY(), 10);
    EXPECT_NEAR(c->GetFrustum().right(), 3.0f, kEps);
    // No old output rectangle (old margins eat the view): the current extents are kept.
    c->SetViewportMargins(50, 50);
    // The old margins take 2 * 50 of 100 pixels, so there is no old rectangle to derive a scale
    // from and dividing by its size must be avoided. The top of 3 is kept, and the new 2:1 view
    // gives a right of 3 * 2 = 6.
    manager_.SetViewSize(c, 200, 100, 0, 0);
    EXPECT_NEAR(c->GetFrustum().top(), 3.0f, kEps);
    EXPECT_NEAR(c->GetFrustum().right(), 6.0f, kEps);
}

TEST_F(N3DSceneManagerTest, DefaultOrthographicCameraOfSizeTen) {
    manager_.SetDefaultCamera(10, true);
    // The pointer is fetched once and read again after the second SetDefaultCamera, so the manager
    // has to change its camera in place and not replace it.
    const N3DCamera* c = manager_.GetCamera();
    const Imath::Frustumf& f = c->GetFrustum();
    EXPECT_TRUE(f.orthographic());
    EXPECT_FLOAT_EQ(f.left(), -10);
    EXPECT_FLOAT_EQ(f.right(), 10);
    EXPECT_FLOAT_EQ(f.top(), 10);
    EXPECT_FLOAT_EQ(f.bottom(), -10);
    EXPECT_NEAR(f.nearPlane(), 0.1f, 1e-6f);
    EXPECT_NEAR(f.farPlane(), 1000.0f, 1e-3f);
    EXPECT_EQ(c->GetPosition(), V3f(0, 5, 23));
    EXPECT_EQ(c->GetTarget(), V3f(0, 5, 0));
    // Perspective: 45 degrees across, aspect 1.
    manager_.SetDefaultCamera(10, false);
    EXPECT_FALSE(c->GetFrustum().orthographic());
    EXPECT_NEAR(c->GetFrustum().fovx(), 0.7853982f, 1e-5f);
}

// StepCameraAnimation returns true for each call that moves the camera and false once no steps are
// left. Event 2000 goes out with the last step, not with the idle call after it, so a listener
// hears of the end once.
TEST_F(N3DSceneManagerTest, CameraAnimationEndsOnTheTargetWithEvent2000) {
    EventLog log;
    manager_.animationTargetCamera = *manager_.GetCamera();
    manager_.animationTargetCamera.Orbit(1.0f, 0.0f);
    const V3f start = manager_.GetCamera()->GetPosition();
    const V3f goal = manager_.animationTargetCamera.GetPosition();
    manager_.cameraStepsLeft = 2;
    EXPECT_TRUE(manager_.StepCameraAnimation(false));
    EXPECT_EQ(log.Count(2000), 0);
    // Half way along the orbit: the eye stays at the target distance.
    const V3f half = manager_.GetCamera()->GetPosition();
    EXPECT_GT((half - start).length(), 1.0f);
    EXPECT_GT((half - goal).length(), 1.0f);
    // A straight-line blend between the two eye positions would cut inside the orbit and come
    // closer to the target. An unchanged distance shows that the step turns the camera about the
    // target.
    EXPECT_NEAR((half - manager_.GetCamera()->GetTarget()).length(), (start - manager_.GetCamera()->GetTarget()).length(), 1e-2f);
    EXPECT_TRUE(manager_.StepCameraAnimation(false));
    EXPECT_EQ(log.Count(2000), 1);
    EXPECT_NEAR((manager_.GetCamera()->GetPosition() - goal).length(), 0.0f, 1e-3f);
    EXPECT_EQ(manager_.cameraStepsLeft, 0);
    EXPECT_FALSE(manager_.StepCameraAnimation(false));
    EXPECT_EQ(manager_.needsRedraw, 1);
}

// If the remaining steps survived the reset, the next StepCameraAnimation would pull the camera
// off towards the old goal again. The viewport size is not part of the reset: 300 x 200 stays
// while eye and target go back to their start values.
TEST_F(N3DSceneManagerTest, ResetCameraDuringAnAnimationEndsIt) {
    manager_.GetCamera()->SetViewport(300, 200);
    manager_.animationTargetCamera = *manager_.GetCamera();
    manager_.animationTargetCamera.SetLookAt(V3f(50, 60, 70), V3f(0), V3f(0, 1, 0));
    manager_.cameraStepsLeft = 5;
    manager_.ResetCamera();
    EXPECT_EQ(manager_.cameraStepsLeft, 0);
    EXPECT_EQ(manager_.GetCamera()->GetPosition(), V3f(0, 100, 460));
    EXPECT_EQ(manager_.GetCamera()->GetTarget(), V3f(0, 100, 0));
    EXPECT_EQ(manager_.GetCamera()->GetViewportWidth(), 300);
    EXPECT_EQ(manager_.GetCamera()->GetViewportHeight(), 200);
}

TEST_F(N3DSceneManagerTest, FrameSelectionPansToTheNodeOrFramesTheMeshes) {
    N3DObjectLayer* layer = AddLayer(V3f(-10, 0, -10), V3f(10, 40, 10));
    N3DNode* hips = layer->root->GetChildren()[0];
    // The root has not been moved, so this local translation is also the world position that the
    // camera target must reach. With a node selected the eye moves by the same amount, which keeps
    // direction and distance.
    hips->SetTranslation(V3f(5, 7, 9));
    manager_.selection.Add(hips);
    const V3f offset = manager_.GetCamera()->GetPosition() - manager_.GetCamera()->GetTarget();
    manager_.FrameSelection(true);
    EXPECT_EQ(manager_.GetCamera()->GetTarget(), V3f(5, 7, 9));
    EXPECT_NEAR((manager_.GetCamera()->GetPosition() - manager_.GetCamera()->GetTarget() - offset).length(), 0, 1e-3f);
    manager_.selection.Clear();
    manager_.needsRedraw = 0;
    manager_.FrameSelection(true);
    // Without a selection the target is the centre of the visible meshes: the box from (-10, 0,
    // -10) to (10, 40, 10) gives (0, 20, 0). The moved hips do not shift this result.
    EXPECT_NEAR((manager_.GetCamera()->GetTarget() - V3f(0, 20, 0)).length(), 0, 1e-3f);
    EXPECT_EQ(manager_.needsRedraw, 1);
    // Nothing to frame: neither camera nor redraw flag move.
    layer->meshes[0]->visible = false;
    manager_.needsRedraw = 0;
    const V3f eye = manager_.GetCamera()->GetPosition();
    manager_.FrameSelection(true);
    EXPECT_EQ(manager_.GetCamera()->GetPosition(), eye);
    EXPECT_EQ(manager_.needsRedraw, 0);
}

// ---- poses ---------------------------------------------------------------------------------------------------

float TurnAngle(N3DNode* node) {
    // Works on a copy, so the node is not changed. The real part of a unit quaternion is the
    // cosine of half the angle. The absolute value makes q and -q, which are the same rotation,
    // give the same angle, and the limit of 1 keeps rounding from handing acos a value that yields
    // NaN. The result is in radians, 0 to pi.
    Quatf q = node->rotquat;
    q.normalize();
    return 2.0f * std::acos(std::min(1.0f, std::abs(q.r)));
}

// StorePose needs an earlier pose to make an edit from. The first call for a layer only fills
// storedPoses. From the second on each call adds a history entry, moves historyIndex to it and
// sends 2011, so one real edit gives one entry at index 0.
TEST_F(N3DSceneManagerTest, TheFirstRecordingSetsTheBaselineAndTheSecondAddsHistory) {
    N3DObjectLayer* layer = AddLayer();
    manager_.SetCurrentLayer(layer, false);
    EventLog log;
    manager_.StorePose();
    EXPECT_TRUE(manager_.poseHistory.empty());
    EXPECT_EQ(manager_.storedPoses.size(), 1u);
    EXPECT_EQ(log.Count(2011), 0);
    layer->root->SetTranslation(V3f(1, 0, 0));
    manager_.StorePose();
    EXPECT_EQ(manager_.poseHistory.size(), 1u);
    EXPECT_EQ(manager_.historyIndex, 0);
    EXPECT_EQ(log.Count(2011), 1);
    EXPECT_TRUE(manager_.CanUndoPose());
    EXPECT_FALSE(manager_.CanRedoPose());
    // Recording is off: nothing is stored.
    manager_.poseRecording = 0;
    manager_.StorePose();
    EXPECT_EQ(manager_.poseHistory.size(), 1u);
}

// The baseline is x = 0 and the edits are 1 and 2. After two undos and one redo the model stands
// at 1 with edit 2 still ahead. Storing x = 5 removes that entry, so the history holds the edits
// to 1 and 5, its size is 2 and not 3, and undo goes back to 1.
TEST_F(N3DSceneManagerTest, UndoThenStoreDropsTheRedoEntries) {
    N3DObjectLayer* layer = AddLayer();
    manager_.SetCurrentLayer(layer, false);
    manager_.StorePose();
    for (float x : {1.0f, 2.0f}) {
        layer->root->SetTranslation(V3f(x, 0, 0));
        manager_.StorePose();
    }
    ASSERT_EQ(manager_.poseHistory.size(), 2u);
    manager_.UndoPose(true);
    EXPECT_EQ(layer->root->trans, V3f(1, 0, 0));
    EXPECT_EQ(manager_.historyIndex, 0);
    EXPECT_TRUE(manager_.CanRedoPose());
    manager_.RedoPose(true);
    EXPECT_EQ(layer->root->trans, V3f(2, 0, 0));
    manager_.UndoPose(true);
    manager_.UndoPose(true);
    EXPECT_EQ(layer->root->trans, V3f(0, 0, 0));
    EXPECT_FALSE(manager_.CanUndoPose());
    manager_.RedoPose(true);
    EXPECT_EQ(layer->root->trans, V3f(1, 0, 0));
    layer->root->SetTranslation(V3f(5, 0, 0));
    manager_.StorePose();
    EXPECT_FALSE(manager_.CanRedoPose());
    EXPECT_EQ(manager_.poseHistory.size(), 2u);
    manager_.UndoPose(true);
    EXPECT_EQ(layer->root->trans, V3f(1, 0, 0));
}

// The history keeps no more pose nodes than its budget: the oldest edits go first, each one counted, and
// the newest stay to be undone in order.
TEST_F(N3DSceneManagerTest, TheHistoryKeepsItsNodeBudgetByDroppingTheOldestEdits) {
    N3DObjectLayer* layer = AddLayer();
    manager_.SetCurrentLayer(layer, false);
    const size_t perPose = 2;  // the root and its hips
    // Room for 10 poses of 2 nodes, 20 nodes in all. The baseline in storedPoses is not a history
    // entry, so 100 edits leave 10 entries and 90 counted drops, with historyIndex moved down to 9
    // as the front is cut off.
    manager_.poseHistoryNodeBudget = 10 * perPose;
    manager_.StorePose();
    for (int edit = 1; edit <= 100; ++edit) {
        layer->root->SetTranslation(V3f(float(edit), 0, 0));
        manager_.StorePose();
    }
    size_t kept = 0;
    // Entries can be null: a search of the history clears those whose layer has gone but leaves
    // their place in the list. Code that walks poseHistory has to test for this.
    for (const N3DPose* pose : manager_.poseHistory)
        if (pose) kept += pose->GetNodeCount();
    EXPECT_LE(kept, manager_.poseHistoryNodeBudget);
    EXPECT_EQ(manager_.poseHistory.size(), 10u);
    EXPECT_EQ(manager_.posesDroppedFromHistory, 90u);
    EXPECT_EQ(manager_.historyIndex, 9);
    // An undo restores the position before the edit, so undoing edit 100 gives 99. The tenth undo
    // gives 90, the result of an edit that was itself dropped, which shows that the oldest kept
    // entry does not need its predecessor.
    for (int edit = 99; edit >= 90; --edit) {
        ASSERT_TRUE(manager_.CanUndoPose()) << edit;
        manager_.UndoPose(true);
        EXPECT_EQ(layer->root->trans, V3f(float(edit), 0, 0));
    }
    EXPECT_FALSE(manager_.CanUndoPose());
}

TEST_F(N3DSceneManagerTest, HistoryOfARemovedLayerIsDroppedWhenSearched) {
    N3DObjectLayer* layer = AddLayer();
    manager_.SetCurrentLayer(layer, false);
    manager_.StorePose();
    layer->root->SetTranslation(V3f(1, 0, 0));
    manager_.StorePose();
    manager_.scene->SetCurrentLayer(nullptr, false);
    manager_.scene->RemoveLayer(layer);
    delete layer;
    // CanUndoPose is not a plain query: while searching it sets entries of layers no longer in the
    // scene to null, so the check on poseHistory[0] must follow it. The layer is already deleted,
    // so the search has to find this out without reading through the old pointer.
    EXPECT_FALSE(manager_.CanUndoPose());
    EXPECT_EQ(manager_.poseHistory[0], nullptr);
    manager_.UndoPose(true);
    N3DObjectLayer* other = AddLayer();
    manager_.SetCurrentLayer(other, false);
    manager_.StorePose();
    // One stored pose remains, that of the new layer; the baseline of the deleted layer no longer
    // counts beside it.
    EXPECT_EQ(manager_.storedPoses.size(), 1u);
}

TEST_F(N3DSceneManagerTest, PutOnGroundLiftsTheLowestPointToZero) {
    N3DObjectLayer* layer = AddLayer(V3f(-1, -3, -1), V3f(1, 2, 1));
    manager_.SetCurrentLayer(layer, false);
    manager_.PutOnGround(false);
    EXPECT_NEAR(layer->root->trans.y, 3.0f, kEps);
    EXPECT_NEAR(manager_.scene->GetMeshBounds(true).min.y, 0.0f, kEps);
    EXPECT_EQ(manager_.lastLayer, 0);
    manager_.StorePose();
    // The model already stands on the ground, so the height stays 3. With true the call still
    // records a pose, and as the StorePose before it has set the baseline, that pose becomes the
    // first history entry.
    manager_.PutOnGround(true);
    EXPECT_NEAR(layer->root->trans.y, 3.0f, kEps);
    EXPECT_EQ(manager_.poseHistory.size(), 1u);
    // Without a current layer nothing moves.
    manager_.scene->SetCurrentLayer(nullptr, false);
    layer->root->SetTranslation(V3f(0, -7, 0));
    manager_.PutOnGround(false);
    EXPECT_NEAR(layer->root->trans.y, -7.0f, kEps);
    EXPECT_EQ(manager_.lastLayer, -1);
}

// A pose of the layer's tree with the root turned about y by the angle.
N3DPose* TurnedPose(N3DObjectLayer* layer, float angle) {
    // The pose gets nodes of its own, so turning its root leaves the layer as it was until the
    // pose is applied. The caller owns the result, and the tests put it in a unique_ptr.
    auto* pose = new N3DPose;
    pose->AddNodeFromScene(layer->root, nullptr, true);
    Quatf q;
    q.setAxisAngle(V3f(0, 1, 0), angle);
    pose->GetRoots()[0]->SetRotation(q);
    return pose;
}

TEST_F(N3DSceneManagerTest, TenBlendStepsEndOnThePose) {
    N3DObjectLayer* layer = AddLayer();
    std::unique_ptr<N3DPose> pose(TurnedPose(layer, 1.0f));
    EventLog log;
    // An animated ApplyPose only sets up the blend: the call succeeds but the root still has an
    // angle of 0. The turning is done by StepPoseBlend, so the pose has to stay alive until the
    // last step has run.
    ASSERT_TRUE(manager_.ApplyPose(pose.get(), layer->GetId(), true, true, true, false, 10));
    EXPECT_EQ(log.Count(2002), 1);
    EXPECT_NEAR(TurnAngle(layer->root), 0.0f, kEps);
    manager_.SetCurrentLayer(layer, false);
    for (int k = 1; k <= 10; ++k) {
        ASSERT_TRUE(manager_.StepPoseBlend(false));
        // The pose differs by 1 radian about one axis and the blend is even, so each of the ten
        // steps adds 0.1: step 3 stands at 0.3. Steps that cover a fixed share of what is left
        // would fail here from the second one on.
        EXPECT_NEAR(TurnAngle(layer->root), 0.1f * float(k), 1e-4f) << "step " << k;
        EXPECT_EQ(log.Count(2000), k == 10 ? 1 : 0) << "step " << k;
    }
    EXPECT_FALSE(manager_.StepPoseBlend(false));
    // The store-after flag recorded the blended pose once (as the layer's baseline).
    EXPECT_EQ(manager_.storeAfterBlend, 0);
    EXPECT_EQ(manager_.storedPoses.size(), 1u);
    EXPECT_EQ(manager_.lastLayer, layer->GetId());
    EXPECT_FALSE(manager_.ApplyPose(pose.get(), 98765, true, false, false, false, 1));
}

// In this mode the whole change happens inside ApplyPose, though 10 steps are asked for. The end
// event still comes, once, and no steps are left over, so callers that wait for 2000 work the same
// in both modes.
TEST_F(N3DSceneManagerTest, RenderModeTwoAppliesAnAnimatedPoseAtOnce) {
    N3DObjectLayer* layer = AddLayer();
    std::unique_ptr<N3DPose> pose(TurnedPose(layer, 0.8f));
    manager_.renderMode = 2;
    EventLog log;
    ASSERT_TRUE(manager_.ApplyPose(pose.get(), layer->GetId(), true, false, true, false, 10));
    EXPECT_NEAR(TurnAngle(layer->root), 0.8f, 1e-5f);
    EXPECT_EQ(log.Count(2000), 1);
    EXPECT_EQ(manager_.blendStepsLeft, 0);
}

// An animated change of no steps has nothing to animate: it is on the model when the call answers, in the
// drawn mode and in the offscreen ones alike, and ends as an animation does.
TEST_F(N3DSceneManagerTest, AnAnimatedPoseOfNoStepsIsAppliedAtOnce) {
    // Six cases, mode 0 and 2 with step counts 0, -1 and -5. Each takes a new layer and removes it
    // at the end, so the expected 0.6 radians cannot be left over from the case before.
    for (const int32_t mode : {0, 2}) {
        for (const int32_t steps : {0, -1, -5}) {
            N3DObjectLayer* layer = AddLayer();
            std::unique_ptr<N3DPose> pose(TurnedPose(layer, 0.6f));
            manager_.renderMode = mode;
            EventLog log;
            ASSERT_TRUE(manager_.ApplyPose(pose.get(), layer->GetId(), true, false, true, false, steps));
            EXPECT_NEAR(TurnAngle(layer->root), 0.6f, 1e-5f) << "mode " << mode << ", " << steps << " steps";
            EXPECT_EQ(log.Count(2000), 1) << "mode " << mode << ", " << steps << " steps";
            EXPECT_EQ(manager_.blendStepsLeft, 0);
            manager_.scene->RemoveLayer(layer);
            delete layer;
        }
    }
}

TEST_F(N3DSceneManagerTest, KeepingTheHeightLowersThePosedRoot) {
    // The pose turns the model upside down about x; without translation its lowest point keeps its height.
    N3DObjectLayer* layer = AddLayer(V3f(-1, 0, -1), V3f(1, 4, 1));
    std::unique_ptr<N3DPose> pose(new N3DPose);
    pose->AddNodeFromScene(layer->root, nullptr, true);
    Quatf q;
    q.setAxisAngle(V3f(1, 0, 0), float(M_PI));
    pose->GetRoots()[0]->SetRotation(q);
    // Half a turn about x takes the box from y 0..4 to y -4..0. The lowest point was at 0, so the
    // root has to go to y = 4 to bring it back there. A plain application of the pose would leave
    // the model 4 units below the ground.
    ASSERT_TRUE(manager_.ApplyPose(pose.get(), layer->GetId(), false, false, false, true, 1));
    EXPECT_NEAR(manager_.scene->GetMeshBounds(true).min.y, 0.0f, 1e-4f);
    EXPECT_NEAR(layer->root->trans.y, 4.0f, 1e-4f);
    EXPECT_EQ(pose->sceneManagerFlag, 1);
}

// Writes nine numbers row by row, with a space after each and no line break. Two results can thus
// be joined into the single line of 18 numbers that the Python scripts read with readline. Nine
// significant digits are enough to bring a float back exactly.
std::string Numbers(const M33f& m) {
    std::ostringstream s;
    s.precision(9);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s << m[i][j] << ' ';
    return s.str();
}

M33f FromEuler(float x, float y, float z) { return Imath::Eulerf(x, y, z, Imath::Eulerf::XYZ).toMatrix33(); }

TEST_F(N3DSceneManagerTest, OpposedHipsAlignThroughTheEulerAngles) {
    // Model hips nearly upright, pose hips nearly upside down: the second columns are about 150 degrees
    // apart and both have small x components.
    N3DObjectLayer* layer = AddLayer();
    N3DNode* modelHips = layer->root->GetChildren()[0];
    const M33f r2 = FromEuler(0.1f, 0.5f, 0.05f);
    modelHips->SetRotationFromMatrix(r2);
    std::unique_ptr<N3DPose> pose(new N3DPose);
    pose->AddNodeFromScene(layer->root, nullptr, true);
    N3DNode* poseHips = pose->GetRoots()[0]->GetChildren()[0];
    const M33f r1 = FromEuler(2.6f, 0.3f, 0.1f);
    poseHips->SetRotationFromMatrix(r1);
    // The world rotations are copied before ApplyPose because the call changes both sides: the
    // pose's own hips are realigned and the model's hips take the result. Read afterwards, they
    // could no longer serve as input for the expected value.
    M33f w1, w2;
    poseHips->GetWorldRotationCopy(w1);
    modelHips->GetWorldRotationCopy(w2);
    // Checks the input, not the manager. Below -0.5 the columns are more than 120 degrees apart,
    // and the angles chosen above give about -0.79. If someone changes those angles, this stops
    // the test before it compares against a formula meant for opposed hips.
    ASSERT_LT(V3f(w1[0][1], w1[1][1], w1[2][1]).dot(V3f(w2[0][1], w2[1][1], w2[2][1])), -0.5f);

    ASSERT_TRUE(manager_.ApplyPose(pose.get(), layer->GetId(), true, false, false, true, 1));
    // The expected rotation from scipy: static XZY angles of each (row-vector matrices are the transposes
    // of scipy's). Imath's Euler fields hold the angles in the order's sequence, so its "x and y of the
    // pose, z of the model" keep the pose's x and z turns and the model's heading about y.
    const auto answer = testkit::RunPython(
        "import sys\nimport numpy as np\nfrom scipy.spatial.transform import Rotation as R\n"
        "v = [float(t) for t in sys.stdin.readline().split()]\n"
        "r1 = np.array(v[:9]).reshape(3, 3).T\nr2 = np.array(v[9:]).reshape(3, 3).T\n"
        "a1 = R.from_matrix(r1).as_euler('xzy')\na2 = R.from_matrix(r2).as_euler('xzy')\n"
        "w = R.from_euler('xzy', [a1[0], a1[1], a2[2]]).as_matrix().T\n"
        "print(' '.join(repr(float(t)) for t in w.reshape(9)))\n",
        {Numbers(w1) + Numbers(w2)});
    ASSERT_EQ(answer.size(), 1u);
    std::istringstream words(answer[0]);
    M33f want;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) words >> want[i][j];
    M33f got;
    poseHips->GetWorldRotationCopy(got);
    M33f model;
    modelHips->GetWorldRotationCopy(model);
    // The pose hips and the model hips are both held to the same matrix: the pose is aligned first
    // and then applied within the one call, so a difference between the two would point to the
    // second stage.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(got[i][j], want[i][j], 1e-4f) << "pose hips " << i << j;
            EXPECT_NEAR(model[i][j], want[i][j], 1e-4f) << "model hips " << i << j;
        }
    EXPECT_EQ(pose->sceneManagerFlag, 1);
}

// Here the second columns are close together, so the heading is handled by the smallest turn that
// carries one onto the other. The script divides by the length of their cross product, so test
// angles that make the two columns parallel cannot be used.
TEST_F(N3DSceneManagerTest, NearHipsAlignByTheShortestArc) {
    N3DObjectLayer* layer = AddLayer();
    N3DNode* modelHips = layer->root->GetChildren()[0];
    modelHips->SetRotationFromMatrix(FromEuler(0.2f, 0.7f, 0.1f));
    std::unique_ptr<N3DPose> pose(new N3DPose);
    pose->AddNodeFromScene(layer->root, nullptr, true);
    N3DNode* poseHips = pose->GetRoots()[0]->GetChildren()[0];
    poseHips->SetRotationFromMatrix(FromEuler(0.3f, 0.0f, 0.4f));
    M33f w1, w2;
    poseHips->GetWorldRotationCopy(w1);
    modelHips->GetWorldRotationCopy(w2);
    ASSERT_TRUE(manager_.ApplyPose(pose.get(), layer->GetId(), true, false, false, true, 1));
    // The shortest arc from the model's second column to the pose's (Rodrigues in numpy, column form, so
    // transposed into row form), applied before the model's rotation.
    const auto answer = testkit::RunPython(
        "import sys\nimport numpy as np\n"
        "v = [float(t) for t in sys.stdin.readline().split()]\n"
        "r1 = np.array(v[:9]).reshape(3, 3)\nr2 = np.array(v[9:]).reshape(3, 3)\n"
        "a = r2[:, 1] / np.linalg.norm(r2[:, 1])\nb = r1[:, 1] / np.linalg.norm(r1[:, 1])\n"
        "k = np.cross(a, b)\ns = np.linalg.norm(k)\nc = float(np.dot(a, b))\nk = k / s\n"
        "K = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])\n"
        "turn = np.eye(3) + s * K + (1 - c) * K @ K\n"
        "w = turn.T @ r2\n"
        "print(' '.join(repr(float(t)) for t in w.reshape(9)))\n",
        {Numbers(w1) + Numbers(w2)});
    ASSERT_EQ(answer.size(), 1u);
    std::istringstream words(answer[0]);
    M33f want;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) words >> want[i][j];
    M33f got;
    poseHips->GetWorldRotationCopy(got);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-5f) << i << j;
    // The inputs have lengths 2 and 3, so the function has to normalise them: the quarter turn
    // must take the unit y axis to the unit z axis without scaling. The last row is checked to be
    // free of translation.
    const M44f between = RotationMatrixBetween(V3f(0, 2, 0), V3f(0, 0, 3));
    V3f y;
    between.multDirMatrix(V3f(0, 1, 0), y);
    EXPECT_NEAR((y - V3f(0, 0, 1)).length(), 0.0f, 1e-6f);
    EXPECT_EQ(between[3][0], 0.0f);
    EXPECT_EQ(between[3][3], 1.0f);
}

TEST_F(N3DSceneManagerTest, StoreOfAllLayersKeepsTheCurrentLayer) {
    N3DObjectLayer* a = AddLayer();
    N3DObjectLayer* b = AddLayer();
    manager_.SetCurrentLayer(b, false);
    // Layers are recorded one by one under their ids, and the current layer has to be b again
    // afterwards.
    EXPECT_TRUE(manager_.StorePoseOfAllLayers());
    EXPECT_EQ(manager_.scene->GetCurrentLayer(), b);
    EXPECT_EQ(manager_.storedPoses.count(a->GetId()), 1u);
    EXPECT_EQ(manager_.storedPoses.count(b->GetId()), 1u);
    manager_.ClearPoseHistory();
    manager_.scene->SetCurrentLayer(nullptr, false);
    // With no current layer, EnsureStoredPose falls back to the layer added first, makes it
    // current and leaves a stored pose for it. The call can thus change the current layer.
    manager_.EnsureStoredPose();
    EXPECT_EQ(manager_.scene->GetCurrentLayer(), a);
    EXPECT_EQ(manager_.storedPoses.count(a->GetId()), 1u);
}

// The file is read back through an independent XML parser, so a document that is not well formed
// gives no answer line and fails at the size check. The words are then looked for in the parsed
// tree. A path into a folder that does not exist must give false.
TEST_F(N3DSceneManagerTest, SavePoseWritesEveryRootWithItsNameAndTags) {
    N3DObjectLayer* layer = AddLayer();
    layer->root->GetChildren()[0]->SetTranslation(V3f(0.5f, 1.5f, 2.5f));
    const Zantor::ZTString path = readertest::TempPath("saved.pose");
    ASSERT_TRUE(manager_.SavePose(path, Zantor::ZTString("Standing"), {N3DString("tag one"), N3DString("two")}));
    const std::string text = filetest::Content(path);
    // The document names the pose, its tags and both nodes of the tree (checked by an XML parser).
    const auto answer = testkit::RunPython(
        "import sys\nimport xml.etree.ElementTree as ET\n"
        "root = ET.fromstring(sys.stdin.read())\n"
        "text = ET.tostring(root, encoding='unicode')\n"
        "print(int('Standing' in text), int('tag one' in text), int('hips_bb_' in text), int('root' in text))\n",
        {text});
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0], "1 1 1 1");
    // Nowhere to write: false.
    EXPECT_FALSE(manager_.SavePose(readertest::TempPath("missing\\folder\\saved.pose"), Zantor::ZTString("x"), {}));
}

} // namespace

// The framing pose links to scene nodes: a layer that leaves the scene takes its nodes out of those links,
// and framing without a selection then frames by what is left (the addresses are only compared).
TEST_F(N3DSceneManagerTest, ALayerThatLeavesTakesItsNodesOutOfTheFramingPose) {
    N3DObjectLayer* kept = AddLayer(V3f(-1), V3f(1));
    N3DObjectLayer* leaving = AddLayer(V3f(50), V3f(60));
    // Filled while the leaving layer still exists. After the delete these addresses are only
    // compared, which is why they are kept as const void* and not as node pointers.
    std::vector<const void*> gone;
    VisitSubtree(leaving->root, [&gone](N3DNode& node) { gone.push_back(&node); });
    manager_.framingPose.AddNode(kept->root, true);
    manager_.framingPose.AddNode(leaving->root, true);
    manager_.scene->RemoveLayer(leaving);
    delete leaving;
    int linkedToGone = 0, linked = 0;
    for (CPoseNode* root : manager_.framingPose.GetRoots())
        VisitSubtree(root, [&](N3DNode& node) {
            const N3DNode* source = static_cast<CPoseNode&>(node).source;
            // A pose node without a link is passed over. The count of links that remain guards
            // against an empty result: if the pose had simply lost all its nodes, linkedToGone
            // would be 0 as well.
            if (!source) return;
            ++linked;
            linkedToGone += std::count(gone.begin(), gone.end(), source) != 0;
        });
    EXPECT_EQ(linkedToGone, 0) << "framing-pose links to nodes of the removed layer";
    EXPECT_GT(linked, 0);
    manager_.FrameSelection(true);
    // The kept box is centred on the origin. With the box from 50 to 60 still counted, the bounds
    // would run from -1 to 60 and the target would sit at 29.5 on each axis.
    EXPECT_LT((manager_.GetCamera()->GetTarget() - V3f(0)).length(), 1e-3f);
}

// An edit of a layer without nodes records a pose all the same, which costs memory too: the history's
// budget holds such edits as well.
TEST_F(N3DSceneManagerTest, TheHistoryBudgetAlsoHoldsEditsOfALayerWithoutNodes) {
    auto* empty = new N3DObjectLayer;
    manager_.scene->AddLayer(empty);
    manager_.SetCurrentLayer(empty, false);
    // A pose of this layer has no nodes, so a sum of node counts alone would stay at 0 and the
    // list would grow without limit. Each entry has to weigh at least one, which allows 10 entries
    // at most.
    manager_.poseHistoryNodeBudget = 10;
    for (int edit = 0; edit < 1000; ++edit) manager_.StorePose();
    EXPECT_LE(manager_.poseHistory.size(), 10u);
    // The first of the 1000 calls sets the baseline, so 999 edits reach the history, although
    // nothing changes between them. Each is either still listed or counted as dropped.
    EXPECT_EQ(manager_.posesDroppedFromHistory + manager_.poseHistory.size(), 999u);
}
