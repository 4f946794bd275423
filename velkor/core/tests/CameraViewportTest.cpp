// The small 3D routines: angle wrapping and conversion, the frustum window shifted to a view pixel and
// scaled with the view, the camera copied to and from an Imath frustum, and the node walk with the
// rotation block of a transform.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "velkor/core/VKCCameraFrustum.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/ZT3DNodeWalk.h"
#include "velkor/core/ZTAngles.h"
#include "velkor/core/ZTCameraViewport.h"

using namespace Velkor;
using namespace Zantor;

namespace {

constexpr double kPi = 3.141592653589793;

std::shared_ptr<VKCCameraFrustum> Camera(double l, double r, double t, double b, int32_t mode = 0) {
    auto camera = std::make_shared<VKCCameraFrustum>(std::make_shared<VKCCameraLocation>());
    camera->SetParameters(2.0, 500.0, l, r, t, b, mode);
    return camera;
}

std::string Window(const VKICameraFrustum& c) {
    double n, f, l, r, t, b;
    int32_t mode;
    c.GetParameters(n, f, l, r, t, b, mode);
    char text[160];
    std::snprintf(text, sizeof text, "%g %g %g %g %g %g %d", n, f, l, r, t, b, mode);
    return text;
}

std::shared_ptr<VKINode> Node(const char* text) {
    VKDPresetNode preset;
    preset.name = VKDName(ZTString(text));
    return std::make_shared<VKCRigidNode>(preset);
}

std::string Text(const std::shared_ptr<VKINode>& node) {
    // GetName hands back a copy: the view must not outlive it.
    const VKDName name = node->GetName();
    const auto v = name.GetText(0).GetView();
    return std::string(v.begin(), v.end());
}

} // namespace

TEST(SmallRoutines3D, NormalizeAngleWrapsOutsidePiOnly) {
    struct Case {
        double in, out;
    };
    const Case cases[] = {
        {kPi, kPi},          {-kPi, -kPi},           {1.5 * kPi, -0.5 * kPi}, {-1.5 * kPi, 0.5 * kPi},
        {0.25, 0.25},        {3 * kPi, -kPi},        {-3 * kPi, kPi},        {5 * kPi + 0.5, -kPi + 0.5},
        {-7 * kPi - 0.25, kPi - 0.25},
    };
    for (const Case& c : cases) {
        double a = c.in;
        EXPECT_EQ(&NormalizeAngle(a), &a);
        EXPECT_NEAR(a, c.out, 1e-12) << c.in;
    }
    double exact = 1.5 * kPi;
    EXPECT_EQ(NormalizeAngle(exact), std::fmod(1.5 * kPi + kPi, 6.283185307179586) - kPi);
}

TEST(SmallRoutines3D, AnglesAreSetAndTurnedIntoRadians) {
    VKDEulerAngles degrees, radians;
    SetAngles(degrees, 90, -180, 45);
    EXPECT_EQ(degrees.x, 90.0);
    EXPECT_EQ(degrees.y, -180.0);
    EXPECT_EQ(degrees.z, 45.0);
    AnglesToRadians(radians, degrees);
    EXPECT_EQ(radians.x, 90 * 0.017453292519943295);
    EXPECT_NEAR(radians.y, -kPi, 1e-15);
    EXPECT_NEAR(radians.z, kPi / 4, 1e-15);
    AnglesToRadians(degrees, degrees);
    EXPECT_NEAR(degrees.x, kPi / 2, 1e-15);
}

TEST(SmallRoutines3D, OffsetFrustumWindowPutsTheAxisThroughTheCentrePixel) {
    struct Case {
        double w, h, cx, cy;
        double left, right, top, bottom;
    };
    // A window 4 wide and 2 high.
    const Case cases[] = {
        {200, 100, 100, 50, -2, 2, 1, -1},  {200, 100, 0, 0, 0, 4, 0, -2},   {200, 100, 200, 100, -4, 0, 2, 0},
        {200, 100, 50, 75, -1, 3, 1.5, -0.5}, {0, 100, 100, 50, -3, 1, 0.5, -1.5}, {200, -1, 100, 50, -3, 1, 0.5, -1.5},
    };
    for (const Case& c : cases) {
        Imath::Frustumd f(1.0, 10.0, -3.0, 1.0, 0.5, -1.5, false);
        OffsetFrustumWindow(f, c.w, c.h, c.cx, c.cy);
        EXPECT_DOUBLE_EQ(f.left(), c.left) << c.w << " " << c.cx;
        EXPECT_DOUBLE_EQ(f.right(), c.right) << c.w << " " << c.cx;
        EXPECT_DOUBLE_EQ(f.top(), c.top) << c.h << " " << c.cy;
        EXPECT_DOUBLE_EQ(f.bottom(), c.bottom) << c.h << " " << c.cy;
        EXPECT_EQ(f.nearPlane(), 1.0);
        EXPECT_EQ(f.farPlane(), 10.0);
    }
}

TEST(SmallRoutines3D, CameraFrustumIsCopiedBothWaysWithTheModeAsTheOrthographicFlag) {
    Imath::Frustumd f = DefaultCameraFrustum();
    EXPECT_EQ(f.nearPlane(), 0.1);
    EXPECT_EQ(f.farPlane(), 1000.0);
    EXPECT_EQ(f.left(), -1.0);
    EXPECT_EQ(f.top(), 1.0);
    EXPECT_FALSE(f.orthographic());
    ReadCameraFrustum(f, nullptr);
    EXPECT_EQ(f.right(), 1.0);
    auto camera = Camera(-4, 4, 3, -3, 1);
    ReadCameraFrustum(f, camera);
    EXPECT_TRUE(f.orthographic());
    EXPECT_EQ(f.left(), -4.0);
    EXPECT_EQ(f.nearPlane(), 2.0);
    f.set(1.0, 50.0, -1.0, 2.0, 3.0, -4.0, false);
    WriteCameraFrustum(f, camera);
    EXPECT_EQ(Window(*camera), "1 50 -1 2 3 -4 0");
    WriteCameraFrustum(DefaultCameraFrustum(), nullptr);
}

TEST(SmallRoutines3D, ViewportScalesTheCameraWindowWithTheViewAndCentresIt) {
    auto camera = Camera(-2, 2, 1, -1);
    ZTCameraViewport viewport([&] { return std::shared_ptr<VKICameraFrustum>(camera); });
    // From a stored size of 0 only the size is kept.
    viewport.SetViewSize(400, 200);
    EXPECT_EQ(Window(*camera), "2 500 -2 2 1 -1 0");
    EXPECT_EQ(viewport.GetViewWidth(), 400.0);
    viewport.SetCentre(200, 100);
    // Twice as wide: twice the window, its axis through the pixel (200, 100) of the 800 x 200 view.
    viewport.SetViewSize(800, 200);
    EXPECT_EQ(Window(*camera), "2 500 -2 6 1 -1 0");
    viewport.SetCentre(400, 50);
    viewport.ApplyCentre();
    EXPECT_EQ(Window(*camera), "2 500 -4 4 0.5 -1.5 0");
    viewport.ScaleViewSize(0.5, 2);
    EXPECT_EQ(viewport.GetViewWidth(), 400.0);
    EXPECT_EQ(viewport.GetViewHeight(), 400.0);
    EXPECT_EQ(Window(*camera), "2 500 -4 0 0.5 -3.5 0");
    viewport.ScaleViewSize(-1, 2);
    EXPECT_EQ(viewport.GetViewWidth(), 400.0);
    EXPECT_EQ(Window(*camera), "2 500 -4 0 0.5 -3.5 0");
    // Without a camera the size is still stored.
    ZTCameraViewport none([] { return std::shared_ptr<VKICameraFrustum>(); });
    none.SetViewSize(10, 10);
    none.SetViewSize(20, 30);
    none.ApplyCentre();
    EXPECT_EQ(none.GetViewHeight(), 30.0);
}

// A size with a side that is zero, negative or no number is no view: the size and the window stay, and a
// later size scales the window from the size kept (it never stays zero wide).
TEST(SmallRoutines3D, AViewSizeWithoutAreaIsIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::function<void(ZTCameraViewport&)> change;
    } ignored[] = {
        {"no width", [](ZTCameraViewport& v) { v.SetViewSize(0, 200); }},
        {"no height", [](ZTCameraViewport& v) { v.SetViewSize(400, 0); }},
        {"a negative width", [](ZTCameraViewport& v) { v.SetViewSize(-400, 200); }},
        {"a height that is no number", [&](ZTCameraViewport& v) { v.SetViewSize(400, nan); }},
        {"scaled to no width", [](ZTCameraViewport& v) { v.ScaleViewSize(0, 1); }},
        {"scaled to no height", [](ZTCameraViewport& v) { v.ScaleViewSize(1, 0); }},
    };
    for (const auto& c : ignored) {
        auto camera = Camera(-2, 2, 1, -1);
        ZTCameraViewport viewport([&] { return std::shared_ptr<VKICameraFrustum>(camera); });
        viewport.SetViewSize(400, 200);
        viewport.SetCentre(200, 100);
        c.change(viewport);
        EXPECT_EQ(viewport.GetViewWidth(), 400.0) << c.what;
        EXPECT_EQ(viewport.GetViewHeight(), 200.0) << c.what;
        EXPECT_EQ(Window(*camera), "2 500 -2 2 1 -1 0") << c.what;
        viewport.SetViewSize(800, 200);
        EXPECT_EQ(Window(*camera), "2 500 -2 6 1 -1 0") << c.what << ": twice as wide, from the size kept";
    }
}

TEST(SmallRoutines3D, NodeWalkIsPreOrderAndEndsAtItsRoot) {
    auto top = Node("t"), root = Node("r"), a = Node("a"), b = Node("b"), a1 = Node("1"), a2 = Node("2"),
         after = Node("x");
    top->AddChild(root);
    top->AddChild(after);
    root->AddChild(a);
    root->AddChild(b);
    a->AddChild(a1);
    a->AddChild(a2);
    std::string order;
    for (ZT3DNodeWalk walk(root, root); *walk; walk.Next()) order += Text(*walk);
    EXPECT_EQ(order, "ra12b") << "the root's sibling x is never reached";
    // A leaf with no sibling under the root: the first step ends the walk, both pointers empty.
    auto leafRoot = Node("p"), leaf = Node("l");
    leafRoot->AddChild(leaf);
    ZT3DNodeWalk walk(leafRoot, leaf);
    walk.Next();
    EXPECT_FALSE(*walk);
    EXPECT_FALSE(walk.GetRoot());
    walk.Next();
    EXPECT_FALSE(*walk);
    // A walk started inside the tree climbs past the subtree it started in, but not past its root.
    ZT3DNodeWalk inner(root, a2);
    inner.Next();
    EXPECT_EQ(Text(*inner), "b");
}

TEST(SmallRoutines3D, RotationPartIsTheUpperLeftBlock) {
    M44d m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = 10 * r + c;
    const M33d part = RotationPart(m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(part[r][c], 10.0 * r + c) << r << c;
}
