// The base tool's camera navigation driven by pointer sequences through a tool manager: the drag
// threshold, orbit, dolly and frustum zoom, pan, the orthographic left drag and a tool without a manager.
#include <gtest/gtest.h>

#include <cmath>

#include "n3dcore/tests/N3DSceneManagerTestKit.h"
#include "n3dcore/tools/N3DSceneManager.h"
#include "n3dcore/tools/N3DToolManager.h"

namespace {

using namespace N3DCore;
using Imath::V3f;

// Sends pointer events through the tool manager to one base tool and reads the outcome from the
// scene manager's camera and operation fields. A press has to come before its drag, since the
// motion is measured from the pressed point.
class N3DToolNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        tools_.AddTool(0, tool_ = new N3DToolCommon);
        tool_->sceneManager = &manager_;
        // Pixel distances turn into world distances through the viewport, so its size is fixed for
        // every test.
        manager_.GetCamera()->SetViewport(200, 200);
    }
    // The second argument of OnMouseButton is 0 for a press and 1 for a release.
    void Press(int button, int x, int y, int third = 0) { tools_.OnMouseButton(button, 0, x, y, 0, 0, third); }
    void Release(int button, int x, int y) { tools_.OnMouseButton(button, 1, x, y, 0, 0, 0); }
    void Drag(int x, int y, int third = 0) { tools_.OnMouseDrag(x, y, 0, 0, third, 100.0f); }
    N3DCamera& Camera() { return *manager_.GetCamera(); }

    N3DSceneManager manager_{true};
    N3DToolManager tools_;
    N3DToolCommon* tool_ = nullptr;
};

// The threshold applies to the straight-line distance: (5, 5) is about 7.07 pixels and starts the
// drag, while (7, 0) and (-4, -5), about 6.4, do not.
TEST_F(N3DToolNavigationTest, SevenPixelsIsStillAClickEightStartsTheDrag) {
    const struct {
        int x, y;
        bool starts;
    } moves[] = {{7, 0, false}, {0, -7, false}, {5, 5, true}, {8, 0, true}, {0, 8, true}, {-4, -5, false}, {-6, -6, true}};
    for (const auto& m : moves) {
        // Puts the camera back, so that one case's orbit does not carry over into the next.
        manager_.Reset();
        Press(0, 50, 50);
        const V3f eye = Camera().GetPosition();
        Drag(50 + m.x, 50 + m.y);
        const bool moved = (Camera().GetPosition() - eye).length() > 1e-3f;
        const bool expected = m.starts;
        EXPECT_EQ(moved, expected) << m.x << "," << m.y;
        // The position is recorded only once the drag has started.
        EXPECT_EQ(tool_->GetLastX(), expected ? 50 + m.x : 50) << m.x << "," << m.y;
        Release(0, 50 + m.x, 50 + m.y);
    }
}

TEST_F(N3DToolNavigationTest, LeftDragOrbitsAboutTheTargetAndAnnouncesIt) {
    // The log has to exist before the drag in order to count its event.
    n3dmanagertest::EventLog log;
    Press(0, 50, 50);
    const V3f target = Camera().GetTarget();
    const float distance = Camera().GetDistance();
    Drag(70, 50);
    EXPECT_EQ(manager_.toolOperation, 1);
    EXPECT_EQ(manager_.toolSubOperation, 4);
    EXPECT_EQ(manager_.needsRedraw, 1);
    EXPECT_EQ(log.Count(2000), 1);
    EXPECT_EQ(Camera().GetTarget(), target);
    EXPECT_NEAR(Camera().GetDistance(), distance, 1e-2f);
    // 20 pixels to the right turn the eye by -0.08 radians about the up axis.
    const V3f eye = Camera().GetPosition() - target;
    // This amounts to 0.004 radians per pixel.
    EXPECT_NEAR(std::atan2(eye.x, eye.z), -0.08f, 1e-4f);
    // No motion: nothing at all.
    manager_.toolSubOperation = 0;
    // The field was zeroed by hand just above, so a drag to the same point that still did
    // something would show up as a 4 here.
    Drag(70, 50);
    EXPECT_EQ(manager_.toolSubOperation, 0);
    EXPECT_EQ(log.Count(2000), 1);
}

TEST_F(N3DToolNavigationTest, DollyUpThenDownRestoresTheDistance) {
    Press(2, 50, 50);
    const float distance = Camera().GetDistance();
    Drag(50, 40);
    EXPECT_EQ(manager_.toolOperation, 2);
    EXPECT_EQ(manager_.toolSubOperation, 6);
    // Ten pixels up lengthen the distance by a factor of 1.05.
    EXPECT_NEAR(Camera().GetDistance(), distance * 1.05f, distance * 1e-5f);
    Drag(50, 50);
    // The way back must undo that factor exactly: multiplying by 0.95 instead would leave 0.9975
    // of the distance, far outside the tolerance.
    EXPECT_NEAR(Camera().GetDistance(), distance, distance * 1e-5f);
    Release(2, 50, 50);
    // With the third modifier the frustum zooms instead and the eye stays.
    Press(2, 50, 50, 1);
    const float right = Camera().GetFrustum().right();
    const V3f eye = Camera().GetPosition();
    Drag(50, 40, 1);
    EXPECT_EQ(manager_.toolSubOperation, 7);
    EXPECT_EQ(Camera().GetPosition(), eye);
    // The frustum's edge grows by the same 1.05 that the distance did, so both kinds of zoom share
    // one rate.
    EXPECT_NEAR(Camera().GetFrustum().right(), right * 1.05f, right * 1e-5f);
}

TEST_F(N3DToolNavigationTest, MiddleDragPansPixelForPixelWithoutAThreshold) {
    Press(1, 50, 50);
    const V3f eye = Camera().GetPosition(), target = Camera().GetTarget();
    // World units covered by one pixel at the target's distance, the depth at which the pan
    // follows the pointer.
    const float perPixel = 1.0f / Camera().GetPixelsPerUnit(Camera().GetDistance());
    const V3f right = Camera().GetRightAxis(), up = Camera().GetUpAxis();
    Drag(53, 49);
    EXPECT_EQ(manager_.toolOperation, 3);
    EXPECT_EQ(manager_.toolSubOperation, 5);
    // The camera moves against the pointer: three pixels right shift it left, and one pixel up,
    // which is a smaller y, shifts it down. Eye and target take the same step, so direction and
    // distance are kept.
    const V3f moved = (right * -3.0f + up * -1.0f) * perPixel;
    EXPECT_NEAR((Camera().GetTarget() - target - moved).length(), 0.0f, 1e-4f);
    EXPECT_NEAR((Camera().GetPosition() - eye - moved).length(), 0.0f, 1e-4f);
}

TEST_F(N3DToolNavigationTest, AnOrthographicLeftDragPans) {
    manager_.SetDefaultCamera(10, true);
    Press(0, 50, 50);
    const V3f direction = Camera().GetViewDirection(), target = Camera().GetTarget();
    Drag(70, 50);
    // 5 is the sub-operation of the middle-button pan. The unchanged view direction confirms that
    // the camera did not orbit.
    EXPECT_EQ(manager_.toolSubOperation, 5);
    EXPECT_NEAR((Camera().GetViewDirection() - direction).length(), 0.0f, 1e-6f);
    EXPECT_LT(Camera().GetTarget().x, target.x);
    EXPECT_EQ(tool_->GetLastX(), 70);
}

TEST_F(N3DToolNavigationTest, AToolWithoutASceneManagerIgnoresDrags) {
    // Both buttons are tried because the left drag has a threshold and the middle one has none.
    // The last x stays at the pressed 50, so an ignored drag does not record its position either.
    tool_->sceneManager = nullptr;
    Press(0, 50, 50);
    Drag(90, 90);
    Press(1, 50, 50);
    Drag(10, 10);
    EXPECT_EQ(manager_.toolOperation, 0);
    EXPECT_EQ(tool_->GetLastX(), 50);
}

} // namespace
