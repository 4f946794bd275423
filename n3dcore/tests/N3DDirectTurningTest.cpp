// Direct joint turning and object placement: twist and handle turns against scipy's composition of world
// rotations, the simple chain pass's geometry and chain gathering, and the move tool's placement on picked
// surfaces and on the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "n3dcore/ik/N3DDirectTurning.h"
#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tests/N3DIKTestSkeleton.h"
#include "n3dcore/tools/N3DDragTarget.h"
#include "n3dcore/tools/N3DSelector.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;
using n3dtest::TwoArmedSkeleton;

namespace {

constexpr float kPi = 3.14159265358979f;

// Writes the upper 3x3 row by row. Nine significant digits are enough to bring a float back
// unchanged, and the trailing space lets the pieces of a line be joined directly.
std::string Matrix3(const M44f& m) {
    std::ostringstream out;
    out.precision(9);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out << m[r][c] << ' ';
    return out.str();
}

std::string Vec(const V3f& v) {
    std::ostringstream out;
    out.precision(9);
    out << v.x << ' ' << v.y << ' ' << v.z << ' ';
    return out.str();
}

// Each line: the turned node's world rotation and position before, the child's position, the axis, the
// angle, the pivot. Answers the turned node's rotation after (row-vector form) and the child's position.
const char* kTurnModel = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    m = np.array(v[0:9]).reshape(3, 3)
    child = np.array(v[9:12])
    axis = np.array(v[12:15])
    angle = v[15]
    pivot = np.array(v[16:19])
    turn = Rotation.from_rotvec(axis / np.linalg.norm(axis) * angle).as_matrix()
    # Row vectors: a world frame m turned after by a rotation is m . turn^T.
    after = m @ turn.T
    moved = pivot + turn @ (child - pivot)
    print(' '.join('%.9g' % x for x in list(after.reshape(9)) + list(moved)))
)PY";

// One turn to compare with scipy. The node is the child handed to the function, and its parent is
// what turns. The axis is read for handle turns alone, since a twist takes its axis from the
// skeleton. The rotation type is set on the parent, where 3 moves the source of the twist axis one
// node further up.
struct TurnCase {
    const char* name;
    int node;
    bool twist;
    V3f axis;
    float angle;
    bool follows;
    int32_t turnedRotType;
};

} // namespace

// Each case turns a fresh skeleton and stores the pose before and after. The inputs are gathered
// as lines so that one Python run answers them together, and the comparison follows in a second
// loop by index.
TEST(N3DDirectTurning, TwistAndHandleTurnsComposeWorldRotationsAsScipyDoes) {
    const TurnCase cases[] = {
        {"twist, child follows", n3dtest::LFore, true, V3f(0), kPi / 16, true, 0},
        {"twist three steps back, child keeps its orientation", n3dtest::RFore, true, V3f(0), -3 * kPi / 16, false, 0},
        {"twist of a twist-first joint takes its parent's x axis", n3dtest::LHand, true, V3f(0), 2 * kPi / 16, true, 3},
        {"handle turn", n3dtest::LShin, false, V3f(0.2f, 0.9f, 0.1f), 0.4f, true, 0},
        {"handle turn, child keeps its orientation", n3dtest::Neck, false, V3f(1, 0, 0.3f), -0.7f, false, 0},
    };
    std::vector<std::string> lines;
    std::vector<M44f> turnedAfter, childAfter, childBefore;
    std::vector<V3f> childPositions;
    for (const TurnCase& c : cases) {
        TwoArmedSkeleton s;
        N3DNode* node = s[c.node];
        N3DNode* turned = node->GetParent();
        turned->anglelimitrottype = c.turnedRotType;
        // Kept by value, because the model needs the frame from before the turn and the node's own
        // matrix is about to change.
        const M44f before = turned->GetWorldMatrix();
        childBefore.push_back(node->GetWorldMatrix());
        const V3f childPosition = node->GetWorldPosition();
        const V3f pivot = turned->GetWorldPosition();
        // Mirrors the rule under test: a joint of type 3 twists about its parent's x axis, any
        // other joint in the table about its own.
        N3DNode* frame = c.turnedRotType == 3 ? turned->GetParent() : turned;
        const M44f& f = frame->GetWorldMatrix();
        // With row vectors the first row of a world matrix is the node's x axis in world space. It
        // must be read before the turn, as f refers to the frame and may follow it.
        const V3f axis = c.twist ? V3f(f[0][0], f[0][1], f[0][2]) : c.axis;
        const bool done = c.twist ? TwistJoint(node, nullptr, c.angle, c.follows, false)
                                  : RotateParentAboutAxis(node, nullptr, c.axis, c.angle, c.follows, false);
        EXPECT_TRUE(done) << c.name;
        // The order has to match the slices in the model: 9 numbers of rotation, 3 of child
        // position, 3 of axis, 1 angle and 3 of pivot, 19 in all.
        lines.push_back(Matrix3(before) + Vec(childPosition) + Vec(axis) + std::to_string(c.angle) + " " + Vec(pivot));
        turnedAfter.push_back(turned->GetWorldMatrix());
        childAfter.push_back(node->GetWorldMatrix());
        childPositions.push_back(node->GetWorldPosition());
        EXPECT_LT((turned->GetWorldPosition() - pivot).length(), 1e-5f) << c.name << ": the joint stays in place";
    }
    const auto answers = testkit::RunPython(kTurnModel, lines);
    // Answers are matched to cases by index, so a different count has to stop the test here.
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream in(answers[i]);
        // Nine numbers of the parent's rotation, row by row, then three of the child's position.
        float want[12];
        for (float& w : want) in >> w;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(turnedAfter[i][r][k], want[r * 3 + k], 1e-5f) << cases[i].name;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(childPositions[i][k], want[9 + k], 1e-5f) << cases[i].name;
        // Even a child that keeps its orientation is carried round the pivot, so its position was
        // checked for both kinds. The orientation is compared with the one before the turn just
        // for those that keep it.
        if (cases[i].follows) continue;
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(childAfter[i][r][k], childBefore[i][r][k], 1e-5f) << cases[i].name << ": kept";
            }
        }
    }
}

TEST(N3DDirectTurning, NothingTurnsWithoutANodeOrAParent) {
    TwoArmedSkeleton s;
    const M44f before = s[n3dtest::Root]->GetWorldMatrix();
    EXPECT_FALSE(TwistJoint(s[n3dtest::Root], nullptr, 0.3f, true, false));
    EXPECT_FALSE(RotateParentAboutAxis(s[n3dtest::Root], nullptr, V3f(0, 1, 0), 0.3f, true, false));
    EXPECT_FALSE(TwistJoint(nullptr, nullptr, 0.3f, true, false));
    // Compared exactly: a refused turn must not write to the node at all, not even a value that
    // rounds to the same pose.
    EXPECT_EQ(s[n3dtest::Root]->GetWorldMatrix(), before);
    // Twist-first on the root's child: its axis would come from the root's parent, which is none.
    s[n3dtest::Root]->anglelimitrottype = 3;
    EXPECT_FALSE(TwistJoint(s[n3dtest::Spine1], nullptr, 0.3f, true, false));
}

TEST(N3DDirectTurning, AChainPassPointsTheEffectorAtTheTargetAndGathersItsJoints) {
    const V3f target(0.5f, 1.3f, 0.3f);
    {
        // One joint, one pass: the effector ends on the joint's ray to the target, spread or not.
        for (bool spread : {false, true}) {
            TwoArmedSkeleton s;
            // Only joints marked isik turn. The hand lies between the finger and the forearm but
            // is not marked, so the walk passes over it and the count is 1.
            s[n3dtest::LFore]->isik = true;
            N3DNode* effector = s[n3dtest::LFinger];
            EXPECT_EQ(ChainCcdToTarget(effector, target, nullptr, 1, false, spread), 1);
            const V3f joint = s[n3dtest::LFore]->GetWorldPosition();
            const V3f toEffector = (effector->GetWorldPosition() - joint).normalized();
            const V3f toTarget = (target - joint).normalized();
            // One joint can aim the effector but not change its distance, so directions are
            // compared and not positions. A cosine above 1 - 1e-5 allows about 0.0045 radians, a
            // quarter of a degree.
            EXPECT_GT(toEffector.dot(toTarget), 1.0f - 1e-5f) << (spread ? "spread" : "plain");
        }
    }
    // Three joints: both orders reach the target, along different poses.
    std::vector<V3f> reached;
    // Three joints have more freedom than one target point uses up, so different joint orders can
    // end in different poses with the finger in the same place. The forearm's position is kept to
    // show that difference.
    for (bool append : {false, true}) {
        TwoArmedSkeleton s;
        for (int b : {n3dtest::LArm, n3dtest::LFore, n3dtest::LHand}) s[b]->isik = true;
        EXPECT_EQ(ChainCcdToTarget(s[n3dtest::LFinger], target, nullptr, 40, append, false), 3);
        EXPECT_LT((s[n3dtest::LFinger]->GetWorldPosition() - target).length(), 2e-3f) << append;
        reached.push_back(s[n3dtest::LFore]->GetWorldPosition());
    }
    EXPECT_GT((reached[0] - reached[1]).length(), 1e-3f) << "the order of the joints matters";
    {
        TwoArmedSkeleton s;
        for (int b : {n3dtest::LArm, n3dtest::LFore, n3dtest::LHand}) s[b]->isik = true;
        // Going up from the finger, the hand and the forearm count, the stop node included. The
        // upper arm is marked too but lies beyond it, so the result is 2 and not 3.
        EXPECT_EQ(ChainCcdToTarget(s[n3dtest::LFinger], target, s[n3dtest::LFore], 1, false, true), 2)
            << "the walk stops after the stop node";
        EXPECT_EQ(ChainCcdToTarget(s[n3dtest::Spine1], target, nullptr, 1, false, false), 0)
            << "an effector whose parent is the root";
    }
}

namespace {

// Looks at all 16 elements, as a bad angle or axis could spoil the rotation part and the
// translation part alike.
bool AllFinite(const M44f& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(m[i][j])) return false;
    return true;
}

// A snapshot of every bone by value, so that two poses can be compared whole and a change anywhere
// in the skeleton shows.
std::vector<M44f> WorldMatrices(TwoArmedSkeleton& s) {
    std::vector<M44f> out;
    for (int b = 0; b < n3dtest::BoneCount; ++b) out.push_back(s[b]->GetWorldMatrix());
    return out;
}

} // namespace

// A NaN or infinity written into one node would spread through the world matrices of everything
// below it. Bad input must therefore be refused before anything is written, and the whole skeleton
// is compared, not just the chain.
TEST(N3DDirectTurning, NothingNotFiniteTurnsANode) {
    const float nan = std::nanf(""), inf = INFINITY;
    const V3f targets[] = {V3f(nan, 1, 0), V3f(0, inf, 0), V3f(0, 0, -inf), V3f(nan, nan, nan)};
    for (const V3f& target : targets) {
        for (bool spread : {false, true}) {
            TwoArmedSkeleton s;
            for (int b : {n3dtest::LArm, n3dtest::LFore, n3dtest::LHand}) s[b]->isik = true;
            const auto before = WorldMatrices(s);
            // The same three marked joints give 3 with a finite target, so 0 here means the target
            // itself was refused.
            EXPECT_EQ(ChainCcdToTarget(s[n3dtest::LFinger], target, nullptr, 4, false, spread), 0) << spread;
            N3DSelect selection;
            for (int b : {n3dtest::LArm, n3dtest::LFore, n3dtest::LHand}) selection.Add(s[b]);
            EXPECT_EQ(ChainCcdForSelection(s[n3dtest::LFinger], target, selection, 4, false, spread, false), 0);
            EXPECT_EQ(WorldMatrices(s), before) << "target " << target.x << " " << target.y << " " << target.z;
        }
    }
    struct Turn {
        const char* name;
        V3f axis;
        float angle;
    };
    // The last row is finite but just as unusable: an axis of length zero cannot be normalised
    // without dividing by zero.
    const Turn turns[] = {
        {"a NaN angle", V3f(0, 1, 0), nan},
        {"an infinite angle", V3f(0, 1, 0), inf},
        {"a NaN axis", V3f(nan, 0, 0), 0.3f},
        {"an infinite axis", V3f(0, inf, 0), 0.3f},
        {"an axis without direction", V3f(0, 0, 0), 0.3f},
    };
    for (const Turn& t : turns) {
        for (bool follows : {false, true}) {
            TwoArmedSkeleton s;
            const auto before = WorldMatrices(s);
            EXPECT_FALSE(RotateParentAboutAxis(s[n3dtest::LFore], nullptr, t.axis, t.angle, follows, false)) << t.name;
            // The twist takes its axis from the skeleton: only the angle can be bad.
            if (!std::isfinite(t.angle)) {
                EXPECT_FALSE(TwistJoint(s[n3dtest::LFore], nullptr, t.angle, follows, false)) << t.name;
            }
            const auto after = WorldMatrices(s);
            EXPECT_EQ(after, before) << t.name;
            // Infinity equals infinity, so the comparison above could not tell a pose that was
            // already infinite before the turn.
            for (const M44f& m : after) EXPECT_TRUE(AllFinite(m)) << t.name;
        }
    }
}

TEST(N3DDirectTurning, TheSelectionNamesWhereTheChainEnds) {
    TwoArmedSkeleton s;
    // The chest and the shoulder are marked as well, so it is the selection that keeps them out of
    // the chain below, not their flags.
    for (int b : {n3dtest::Chest, n3dtest::LShoulder, n3dtest::LArm, n3dtest::LFore, n3dtest::LHand}) s[b]->isik = true;
    const V3f target(0.4f, 1.2f, 0.4f);
    N3DSelect two;
    two.maxcount = 10;
    two.Add(s[n3dtest::LArm]);
    two.Add(s[n3dtest::Chest]);
    EXPECT_EQ(ChainCcdForSelection(s[n3dtest::LFinger], target, two, 1, false, false, true), 0);
    N3DSelect none = two;
    none.Clear();
    // None of these lies on the way from the left finger up to the root, so the selection names no
    // end for the chain and nothing turns.
    for (int b : {n3dtest::RArm, n3dtest::Head, n3dtest::LShin}) none.Add(s[b]);
    EXPECT_EQ(ChainCcdForSelection(s[n3dtest::LFinger], target, none, 1, false, false, true), 0);
    N3DSelect three = none;
    three.Clear();
    // The order of selection does not matter. The walk up from the finger meets the hand, the
    // forearm and then the selected arm, which ends the chain and is counted, giving 3. The chest
    // is selected too but lies further up, and the head is not on the way.
    for (int b : {n3dtest::Head, n3dtest::LArm, n3dtest::Chest}) three.Add(s[b]);
    const V3f before = s[n3dtest::LShoulder]->GetWorldPosition();
    EXPECT_EQ(ChainCcdForSelection(s[n3dtest::LFinger], target, three, 1, false, false, false), 3)
        << "up to the first selected ancestor, the arm";
    // The shoulder's position would shift if a joint above it had turned.
    EXPECT_LT((s[n3dtest::LShoulder]->GetWorldPosition() - before).length(), 1e-6f) << "above the chain nothing moves";
}

namespace {

// A floor at y = 0 and a wall at x = 0.6, both seen from above and in front.
class N3DDragTargetTest : public ::testing::Test {
protected:
    // Builds one mesh from two quads and points the camera at (-0.2, 0, 0) on the floor, left of
    // the wall, so a cursor placed on that point picks the floor.
    void SetUp() override {
        auto* mesh = new N3DMesh;
        const V3f quads[2][4] = {{V3f(-5, 0, -5), V3f(5, 0, -5), V3f(5, 0, 5), V3f(-5, 0, 5)},
                                 {V3f(0.6f, -1, -3), V3f(0.6f, 3, -3), V3f(0.6f, 3, 3), V3f(0.6f, -1, 3)}};
        for (const auto& q : quads) {
            // Indices count from the start of the mesh, so each quad is offset by the vertices
            // already there. The wall starts at 4 and becomes the triangles 4, 5, 6 and 4, 6, 7.
            const int32_t base = int32_t(mesh->positions.size());
            for (const V3f& p : q) mesh->positions.push_back(p);
            mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        auto* layer = new N3DObjectLayer;
        layer->meshes.push_back(mesh);
        scene_.AddLayer(layer);
        camera_.SetViewport(400, 300);
        camera_.SetLookAt(V3f(-0.5f, 3, 5), V3f(-0.2f, 0, 0), V3f(0, 1, 0));
    }
    // The empty scene has no layers, so a pick in it hits nothing.
    N3DScene scene_, empty_;
    N3DCamera camera_;
};

} // namespace

TEST_F(N3DDragTargetTest, TheBoxRestsOnThePickedFloorPushedOutOfTheWall) {
    // The box is centred on the origin, so the offset that comes back is also its new centre.
    const V3f boxMin(-1, -0.5f, -0.5f), boxMax(1, 0.5f, 0.5f);
    const V3f cursor = camera_.WorldToScreen(V3f(-0.2f, 0, 0));
    V3f offset(99);
    ASSERT_TRUE(ComputeDragTarget(offset, boxMin, boxMax, cursor.x, cursor.y, &camera_, &scene_, 0, true));
    // Down: the floor is at the hit, so the centre rises by half the height; +y is then not tried. +x: the
    // wall is 0.8 away, nearer than half the width, so the box moves back by 0.2.
    EXPECT_NEAR(offset.x, -0.2f - 0.2f, 1e-3f);
    EXPECT_NEAR(offset.y, 0.5f, 1e-3f);
    EXPECT_NEAR(offset.z, 0.0f, 1e-3f);
    // A recognisable start value shows that a refused box leaves the output alone.
    V3f unchanged(7);
    EXPECT_FALSE(ComputeDragTarget(unchanged, V3f(2, 0, 0), V3f(1, 1, 1), cursor.x, cursor.y, &camera_, &scene_, 0, false))
        << "min.x beyond max.x";
    EXPECT_EQ(unchanged, V3f(7));
}

TEST_F(N3DDragTargetTest, WithNothingHitTheBoxBottomLandsWhereTheCursorRayMeetsTheGround) {
    // The box is off the origin on purpose of the numbers below: its bottom centre is (2, 2, 4),
    // and the offset has to take that point to the place found.
    const V3f boxMin(1, 2, 3), boxMax(3, 4, 5);
    const V3f cursor = camera_.WorldToScreen(V3f(-0.2f, 0, 0));
    V3f offset;
    // The last argument decides what happens when no surface is hit: true refuses, false falls
    // back to the ground.
    EXPECT_FALSE(ComputeDragTarget(offset, boxMin, boxMax, cursor.x, cursor.y, &camera_, &empty_, 0, true));
    ASSERT_TRUE(ComputeDragTarget(offset, boxMin, boxMax, cursor.x, cursor.y, &camera_, &empty_, 0, false));
    // The ray through the target crosses y = 0 at the target itself.
    EXPECT_NEAR(offset.x, -0.2f - 2.0f, 1e-3f);
    // The bottom is at y = 2, so moving down by 2 sets it on the ground. In z the centre is at 4
    // and the ray lands at 0, which gives -4.
    EXPECT_NEAR(offset.y, -2.0f, 1e-3f);
    EXPECT_NEAR(offset.z, -4.0f, 1e-3f);
    // A ray that stays above the ground (the cursor at the top of the view) meets the target's plane.
    ASSERT_TRUE(ComputeDragTarget(offset, boxMin, boxMax, 200, 0, &camera_, &empty_, 0, false));
    // The offset is added to the bottom centre again to get the placed point. Its distance from
    // the camera's target along the view direction must be zero, which puts it on the plane
    // through the target that faces the camera.
    const V3f placed = offset + V3f(2, 2, 4);
    EXPECT_NEAR((placed - camera_.GetTarget()).dot(camera_.GetViewDirection()), 0.0f, 1e-3f);
    EXPECT_GT(placed.y, 0.0f);
}

namespace {
// Stands in for a layer whose mesh follows the nodes, and counts how often a turn tells it to
// refresh.
class CountingLayer : public N3DObjectLayer {
public:
    void OnBindingUpdated() override { ++updates; }
    int updates = 0;
};
} // namespace

TEST(N3DDirectTurning, ALayersBindingTurnsTheNodeItMapsToAndIsRefreshed) {
    TwoArmedSkeleton s;
    // Declared after the skeleton, so it is destroyed first and its map never outlives the nodes
    // it points to.
    CountingLayer layer;
    layer.binding = std::make_unique<N3DLayerBinding>();
    // The turn is asked for on the left forearm but goes to the right one. The joint that turns is
    // the parent of the mapped node, so the right upper arm moves and the left stays exactly as it
    // was.
    layer.binding->nodeMap[s[n3dtest::LFore]] = s[n3dtest::RFore];
    const M44f left = s[n3dtest::LArm]->GetWorldMatrix(), right = s[n3dtest::RArm]->GetWorldMatrix();
    ASSERT_TRUE(TwistJoint(s[n3dtest::LFore], &layer, kPi / 8, true, false));
    EXPECT_EQ(s[n3dtest::LArm]->GetWorldMatrix(), left) << "the mapped node's parent turns instead";
    EXPECT_NE(s[n3dtest::RArm]->GetWorldMatrix(), right);
    // One turn gives exactly one refresh, and the count goes to 2 after the next, so a second
    // notice for the same turn would show.
    EXPECT_EQ(layer.updates, 1);
    ASSERT_TRUE(RotateParentAboutAxis(s[n3dtest::LShin], &layer, V3f(1, 0, 0), 0.2f, true, false));
    EXPECT_EQ(layer.updates, 2) << "an unmapped node turns itself and the layer is still refreshed";
}
