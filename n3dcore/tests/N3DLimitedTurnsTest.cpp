// A limited joint turned toward bends of up to a half turn by every path that limits it: the single-chain
// solver, the chain pass, the rotate handle and the scene-wide limit pass. Each result is read back against
// the joint's limits by the float64 model, and the chain below it stays finite.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "n3dcore/ik/N3DDirectTurning.h"
#include "n3dcore/ik/N3DIkCcd.h"
#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DJointLimits.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tests/N3DLimitReadBack.h"

using namespace N3DCore;

namespace {

struct Limits {
    const char* what;
    int32_t code, type;
    bool freeX;
    N3DFloatPair x, y, z;
    bool rect;
};

const Limits kLimits[] = {
    {"rectangle of one radian", 0, 0, false, {-1, 1}, {-1, 1}, {-1, 1}, true},
    {"rectangle of one radian, twist first", 292, 3, true, {0, 0}, {-1, 1}, {-1, 1}, true},
    {"ellipse", 0, 0, false, {-0.5f, 0.5f}, {-0.8f, 0.6f}, {-0.5f, 1.0f}, false},
    {"fixed swing", 0, 3, false, {-0.5f, 0.8f}, {0.3f, 0.3f}, {-0.2f, -0.2f}, true},
    {"hinge about z", 0, 3, false, {-0.3f, 0.3f}, {0, 0}, {-1, 0.7f}, true},
};

// A skeleton root, the limited joint one unit along its x axis and the tip one unit further.
struct Chain {
    std::unique_ptr<N3DNode> root{new N3DNode};
    N3DNode* joint = new N3DNode;
    N3DNode* tip = new N3DNode;

    explicit Chain(const Limits& l) {
        root->AddChild(joint);
        joint->AddChild(tip);
        for (N3DNode* n : {root.get(), joint, tip}) n->isskeleton = true;
        joint->isik = true;
        joint->SetTranslation(V3f(1, 0, 0));
        tip->SetTranslation(V3f(1, 0, 0));
        joint->anglereferencetype = l.code;
        joint->anglelimitrottype = l.type;
        joint->isanglelimitfreex = l.freeX;
        joint->isanglelimitfreey = joint->isanglelimitfreez = false;
        joint->SetLimitAreaAngles(&l.x, &l.y, &l.z, l.rect);
    }
};

bool IsFinite(const V3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

TEST(N3DLimitedTurns, NoPathBendsALimitedJointOutOfItsLimits) {
    constexpr float kPi = 3.14159265358979f;
    const float bends[] = {0.5f, 1.5f, 2.07f, 2.2f, 2.5f, 3.0f, kPi};
    const V3f axes[] = {V3f(0, 1, 0), V3f(0, 0, 1), V3f(0, -0.6f, 0.8f), V3f(0.4f, 0.9f, 0.1f).normalized()};
    std::vector<std::string> lines, what;
    auto record = [&](const std::string& path, const Limits& l, Chain& c, const std::string& turn) {
        lines.push_back(n3dtest::LimitReadBackLine(*c.joint, c.joint->GetLocalRotationMatrix()));
        what.push_back(path + ", " + l.what + ", " + turn);
        EXPECT_TRUE(IsFinite(c.tip->GetWorldPosition())) << what.back();
    };
    for (const Limits& l : kLimits) {
        // The solver drags the tip through every bend in turn, as a drag does, with full turns.
        Chain dragged(l);
        N3DIkCcd ik;
        for (size_t k = 0; k < std::size(axes); ++k) {
            const V3f& axis = axes[k];
            for (float bend : bends) {
                Quatf q;
                q.setAxisAngle(axis, bend);
                const V3f target = V3f(1, 0, 0) + V3f(1, 0, 0) * q.toMatrix33();
                std::vector<N3DIKRoute> routes;
                ik.Solve(dragged.tip, target, 1, 1, true, false, false, 0, false, false, routes);
                const std::string turn = "axis " + std::to_string(k) + ", bend " + std::to_string(bend);
                record("solver", l, dragged, turn);
                Chain passed(l);
                ChainCcdToTarget(passed.tip, target, nullptr, 3, false, false);
                record("chain pass", l, passed, turn);
                Chain handled(l);
                ASSERT_TRUE(RotateParentAboutAxis(handled.tip, nullptr, axis, bend, true, true));
                record("rotate handle", l, handled, turn);
                Chain scene(l);
                scene.joint->SetRotation(q);
                ApplyJointAngleLimits(scene.root.get());
                record("scene-wide pass", l, scene, turn);
            }
        }
    }
    const auto answers = n3dtest::ReadBackAgainstLimits(lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << what[i];
}

// The same paths in steps of 1e-4 rad through the window about each swing axis where a bend past the
// rectangle's edge is nearest the edge beyond its corner, on the far side of the half turn: 0.015 rad
// either side of (limit + pi) / 2.
TEST(N3DLimitedTurns, NoPathBendsALimitedJointOutOfItsLimitsAroundTheSwitchAngle) {
    constexpr double kPi = 3.14159265358979323846;
    const Limits limits[] = {
        {"rectangle of one radian", 0, 0, false, {-1, 1}, {-1, 1}, {-1, 1}, true},
        {"rectangle of half a radian, twist first", 0, 3, true, {0, 0}, {-0.5f, 0.5f}, {-0.5f, 0.5f}, true},
    };
    const V3f axes[] = {V3f(0, 1, 0), V3f(0, 0, 1), V3f(0, -1, 0), V3f(0, 0, -1)};
    std::vector<std::string> lines, what;
    for (const Limits& l : limits) {
        const double middle = (double(l.y.second) + kPi) / 2;
        for (size_t k = 0; k < std::size(axes); ++k)
            for (int i = -150; i <= 150; ++i) {
                const float bend = float(middle + i * 1e-4);
                Quatf q;
                q.setAxisAngle(axes[k], bend);
                const V3f target = V3f(1, 0, 0) + V3f(1, 0, 0) * q.toMatrix33();
                const std::string turn = std::string(l.what) + ", axis " + std::to_string(k) + ", bend " + std::to_string(bend);
                Chain solved(l);
                N3DIkCcd ik;
                std::vector<N3DIKRoute> routes;
                ik.Solve(solved.tip, target, 1, 1, true, false, false, 0, false, false, routes);
                Chain handled(l);
                ASSERT_TRUE(RotateParentAboutAxis(handled.tip, nullptr, axes[k], bend, true, true));
                Chain scene(l);
                scene.joint->SetRotation(q);
                ApplyJointAngleLimits(scene.root.get());
                for (const auto& [path, chain] : {std::pair{"solver", &solved}, std::pair{"rotate handle", &handled},
                                                  std::pair{"scene-wide pass", &scene}}) {
                    lines.push_back(n3dtest::LimitReadBackLine(*chain->joint, chain->joint->GetLocalRotationMatrix()));
                    what.push_back(std::string(path) + ", " + turn);
                    EXPECT_TRUE(IsFinite(chain->tip->GetWorldPosition())) << what.back();
                }
            }
    }
    n3dtest::ExpectEveryReadBackOk(lines, what);
}

// Every path with rectangles whose edges reach the widest swing or hug 0, turned by random rotations: a
// bend that the limiter holds a hair inside an edge near the half turn must read back inside after the
// path has made a quaternion of it.
TEST(N3DLimitedTurns, NoPathBendsAJointOutOfARectangleNearTheHalfTurn) {
    const Limits limits[] = {
        {"rectangle near the half turn", 0, 0, false, {-0.4f, 0.7f}, {2.9f, 3.14f}, {-3.14f, -2.9f}, true},
        {"rectangle near the half turn, twist first", 517, 3, true, {0, 0}, {2.9f, 3.14f}, {-3.14f, -2.9f}, true},
        {"rectangle to the widest swing one way", 0, 0, false, {-1, 1}, {-3.14f, 3.14f}, {-0.2f, 0.2f}, true},
        {"rectangle with edges at 0", 0, 3, false, {-1, 1}, {0.0f, 1.0f}, {-1.0f, 0.0f}, true},
    };
    std::mt19937 gen(2942);
    std::normal_distribution<float> g;
    std::vector<std::string> lines, what;
    for (const Limits& l : limits) {
        for (int i = 0; i < 400; ++i) {
            Quatf q(g(gen), g(gen), g(gen), g(gen));
            q = q.normalized();
            const V3f axis = q.v.length() > 0.0f ? q.v.normalized() : V3f(0, 1, 0);
            const float bend = 2.0f * std::atan2(q.v.length(), q.r);
            const V3f target = V3f(1, 0, 0) + V3f(1, 0, 0) * q.toMatrix33();
            const std::string turn = std::string(l.what) + ", turn " + std::to_string(i);
            Chain solved(l);
            N3DIkCcd ik;
            std::vector<N3DIKRoute> routes;
            ik.Solve(solved.tip, target, 1, 1, true, false, false, 0, false, false, routes);
            Chain handled(l);
            ASSERT_TRUE(RotateParentAboutAxis(handled.tip, nullptr, axis, bend, true, true));
            Chain scene(l);
            scene.joint->SetRotation(q);
            ApplyJointAngleLimits(scene.root.get());
            Chain passed(l);
            ChainCcdToTarget(passed.tip, target, nullptr, 3, false, false);
            for (const auto& [path, chain] : {std::pair{"solver", &solved}, std::pair{"rotate handle", &handled},
                                              std::pair{"scene-wide pass", &scene}, std::pair{"chain pass", &passed}}) {
                lines.push_back(n3dtest::LimitReadBackLine(*chain->joint, chain->joint->GetLocalRotationMatrix()));
                what.push_back(std::string(path) + ", " + turn);
                EXPECT_TRUE(IsFinite(chain->tip->GetWorldPosition())) << what.back();
            }
        }
    }
    n3dtest::ExpectEveryReadBackOk(lines, what);
}
