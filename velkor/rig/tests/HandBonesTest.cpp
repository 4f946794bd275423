// The hand bones: the finger nodes under the hand-scale joints, their names on a second set, the chains
// following the hands, and the joint nodes' frames at bent knuckles against a numpy model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/AdditionalBoneHand.h"
#include "velkor/rig/RigNodeTable.h"
#include "velkor/rig/SkeletonAvatar.h"
#include "velkor/rig/tests/SkeletonPoseHelpers.h"

using namespace Velkor::RySys;
using namespace rigtest;
using Velkor::RyGame::AdditionalBoneHand;
using velkortest::MatrixFields;

namespace {

// The time step passed to Evaluate; no expected value in these tests is computed from it.
constexpr float kFrame = 1.0f / 60.0f;

// The skeleton is created before the constructor body runs, so the set can be built on its
// pointer. Attach passes ownership on and returns a plain pointer, which stays usable until Detach
// hands the set back.
struct Hands {
    std::unique_ptr<SkeletonAvatar> s = CreateAvatarSkeleton(false);
    AdditionalBoneHand* set = nullptr;
    Hands() {
        s->SetProportions(GetDefaultSkeletonProportions());
        s->ResetPose(0.0f, 0.0f);
        set = AdditionalBoneHand::Attach(std::make_unique<AdditionalBoneHand>(s.get()));
    }
};

void Append(std::vector<double>& v, const M44d& m) {
    for (double x : MatrixFields(m)) v.push_back(x);
}

// One joint per line: P, J, threshold, pull, squash; answer: the joint node's world matrix.
const char* const kJointModel = R"PY(
import sys
import numpy as np
def angle(u, v):
    c = float(u @ v)
    return 0.0 if c >= 1 else (3.1415927410125732 * 57.295780181884766 if c <= -1 else np.arccos(c) * 57.295780181884766)
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    P = np.array(v[0:16]).reshape(4, 4); J = np.array(v[16:32]).reshape(4, 4)
    thr, pull, sq = v[32], v[33], v[34:37]
    t = min(thr, 179.0)
    a = angle(P[1, :3] / np.linalg.norm(P[1, :3]), J[1, :3] / np.linalg.norm(J[1, :3]))
    q = (a - t) / (180 - t)
    if not q > 0: q = 0.0
    xs = P[0, :3] + J[0, :3]; ys = P[1, :3] + J[1, :3]
    yd = P[1, :3] if np.linalg.norm(ys) < 0.0001 else ys
    M = np.identity(4)
    M[0, :3] = yd / np.linalg.norm(yd)
    r2 = np.cross(M[0, :3], xs); M[2, :3] = r2 / np.linalg.norm(r2)
    M[1, :3] = np.cross(M[2, :3], M[0, :3])
    M[3, :3] = J[3, :3]
    L = 1 + np.linalg.norm(P[1, :3] - J[1, :3])
    if q > 0:
        M[0, :3] *= L * (1 - q * (1 - sq[0])); M[1, :3] *= 1 - q * (1 - sq[1]); M[2, :3] *= 1 - q * (1 - sq[2])
        M[3, :3] -= q * pull * M[0, :3]
    else:
        M[0, :3] *= L
    M[:3, :3] *= np.linalg.norm(P[1, :3])
    print(" ".join(repr(float(x)) for x in M.flatten()), repr(float(a)))
)PY";

} // namespace

TEST(VelkorRigHandBones, AttachHangsTheFingersUnderTheHandScaleJoints) {
    Hands h;
    ASSERT_NE(h.set, nullptr);
    EXPECT_EQ(h.set->GetName().ToStdString(), "AdditionalBoneHand");
    EXPECT_EQ(N3DCore::N3DString(h.set->GetKindName()).ToStdString(), "AdditionalBone");
    // The set holds 82 nodes, 41 for each hand with the right one first: a hand root, then five
    // fingers of eight. Within a finger, offset 0 is its root, 1 to 3 are the bones, 4 is the end
    // node and 5 to 7 are the joint nodes. The index sums in the other tests rest on this layout.
    ASSERT_EQ(h.set->GetNodes().size(), size_t(kFingerNodeCount));
    EXPECT_EQ(h.s->GetNodes().size(), 239u + 82u);
    ASSERT_EQ(h.s->GetAttachments().size(), 1u);
    EXPECT_EQ(h.set->GetNodes()[0]->GetName().ToStdString(), "c_finder_r");
    EXPECT_EQ(h.set->GetNodes()[41]->GetName().ToStdString(), "c_finder_l");
    EXPECT_EQ(h.set->GetNodes()[0]->GetParent(), &At(*h.s, "j_te_r_scl"));
    EXPECT_EQ(h.set->GetNodes()[41]->GetParent(), &At(*h.s, "j_te_l_scl"));
    // The parent is looked up through the skeleton, so this also shows that the set's nodes can be
    // found there by name.
    EXPECT_EQ(h.set->FindNode(N3DCore::N3DString("j_thumb_r_b"))->GetParent(), &At(*h.s, "j_thumb_r_a"));
    EXPECT_EQ(h.set->FindNode(N3DCore::N3DString("nothing")), nullptr);
    // The two floats are widened before they are multiplied. A product taken in float would round
    // differently and could miss the exact comparison.
    EXPECT_EQ(Length(*h.s, "j_thumb_r_a"), double(9.016f) * double(0.085f));
    // The second set on the same skeleton gets the suffix "0"; its finger roots hang from the joints.
    AdditionalBoneHand* second = AdditionalBoneHand::Attach(std::make_unique<AdditionalBoneHand>(h.s.get()));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSuffix().ToStdString(), "0");
    EXPECT_EQ(second->GetNodes()[1]->GetName().ToStdString(), "c_thumb_r0");
    // Parents inside a set are resolved within that same set: the second thumb hangs from the
    // second hand root, although the first set has a node of the same base name.
    EXPECT_EQ(second->GetNodes()[1]->GetParent(), second->GetNodes()[0]);
    EXPECT_EQ(second->GetNodes()[0]->GetParent(), &At(*h.s, "j_te_r_scl"));
    AdditionalBoneHand* third = AdditionalBoneHand::Attach(std::make_unique<AdditionalBoneHand>(h.s.get()));
    // The first set has no suffix and counting starts with the second, so the third gets "1".
    EXPECT_EQ(third->GetSuffix().ToStdString(), "1");
    EXPECT_EQ(AdditionalBoneHand::Attach(nullptr), nullptr);
    // Attach refuses both a null set and a set that was built without a skeleton.
    EXPECT_EQ(AdditionalBoneHand::Attach(std::make_unique<AdditionalBoneHand>(nullptr)), nullptr);
}

// The hand scale of 1.5 matters here: a bone tip worked out from the unscaled length would miss
// the start of the next bone.
TEST(VelkorRigHandBones, FingerChainsFollowTheHands) {
    Hands h;
    SetOrigin(At(*h.s, "t_te_r"), Origin(At(*h.s, "t_te_r").Local()) + V3d(-2.0, 3.0, 4.0));
    h.s->HandScale().Set(1.5f);
    h.s->Evaluate(kFrame);
    const auto& n = h.set->GetNodes();
    const M44d& hand = At(*h.s, "j_te_r_scl").World();
    // The hand root's frame is its offset on the scaled hand joint.
    velkortest::ExpectNear(MatrixFields(n[0]->World()),
                           MatrixFields(dynamic_cast<SkeletonOffset*>(n[0])->OffsetTransform().GetMatrix() * hand),
                           1e-12, "hand root");
    // The hand root sits on the hand joint itself, so neither its offset nor the scale moves it
    // away.
    EXPECT_NEAR((Origin(n[0]->World()) - Origin(At(*h.s, "j_te_r").World())).length(), 0.0, 1e-9);
    // Each bone starts at its parent bone's tip; the end node sits at (length, 0, 0) of the last bone.
    for (int32_t hand0 : {0, 41})
        for (int32_t root : {1, 9, 17, 25, 33}) {
            for (int32_t k = 1; k < 3; ++k) {
                // The pointer is dereferenced right below, so a node that is not a bone has to end
                // the test here.
                SkeletonBone* bone = n[size_t(hand0 + root + k)]->AsBone();
                ASSERT_NE(bone, nullptr);
                EXPECT_NEAR((Origin(n[size_t(hand0 + root + k + 1)]->World()) - bone->GetEndPosition()).length(), 0.0,
                            1e-9) << n[size_t(hand0 + root + k)]->GetName();
            }
            const SkeletonNode& last = *n[size_t(hand0 + root + 3)];
            const SkeletonNode& end = *n[size_t(hand0 + root + 4)];
            // A tolerance of 0 makes this an exact comparison: the end node's x is the last bone's
            // length itself.
            EXPECT_NEAR(Origin(end.Local()).x, const_cast<SkeletonNode&>(last).AsBone()->GetLength(), 0.0);
            EXPECT_NEAR((Origin(end.World()) - const_cast<SkeletonNode&>(last).AsBone()->GetEndPosition()).length(),
                        0.0, 1e-9);
        }
}

// The squash share is (angle - threshold) / (180 - threshold), and 0 below the threshold. With a
// threshold of 20 and a knuckle at 100 degrees it is 80 / 160 = 0.5. The third setting's 200 is
// capped at 179, which is above the bends set here, so that round checks joints without squash.
TEST(VelkorRigHandBones, JointNodesEqualTheNumpyModel) {
    Hands h;
    const auto& n = h.set->GetNodes();
    struct Setting {
        float threshold, pull;
        V3d squash;
    };
    const Setting settings[] = {{0.0f, 0.0f, V3d(double(0.6f), 0.0, 1.0)},
                                {20.0f, 0.3f, V3d(0.5, 0.7, 1.2)},
                                {200.0f, 0.5f, V3d(0.6, 0.0, 1.0)}};
    std::vector<std::string> lines;
    std::vector<std::vector<double>> actual;
    std::vector<double> bends;
    for (const Setting& setting : settings) {
        h.set->BendThreshold().Set(setting.threshold);
        h.set->Pull().Set(setting.pull);
        h.set->Squash().Set(setting.squash);
        // Bend every finger's middle and last joints by different amounts, one finger left straight.
        int finger = 0;
        for (int32_t hand0 : {0, 41})
            for (int32_t root : {1, 9, 17, 25, 33}) {
                // The counter runs over both hands, from 10 degrees for finger 0 to 145 for finger
                // 9. Finger 3, the fourth on the right hand, stays straight.
                const double bend = finger == 3 ? 0.0 : 15.0 * finger + 10.0;
                for (int32_t k : {2, 3}) {
                    auto* bone = dynamic_cast<SkeletonOffset*>(n[size_t(hand0 + root + k)]);
                    // Reads the rotation first and changes z alone, so the bone keeps the x and y
                    // angles it came with.
                    V3d r = bone->OffsetTransform().Rotation().Get();
                    r.z = -bend;
                    bone->OffsetTransform().Rotation().Set(r);
                }
                ++finger;
            }
        // Runs after the settings and bends of a round are in place, since the frames collected
        // below are this call's results.
        h.s->Evaluate(kFrame);
        for (int32_t hand0 : {0, 41})
            for (int32_t root : {1, 9, 17, 25, 33})
                for (int32_t j = 0; j < 3; ++j) {
                    const int32_t b = hand0 + root;
                    std::vector<double> in;
                    // The model gets the world frames of the two neighbouring nodes, 32 values,
                    // followed by threshold, pull and the three squash factors, 37 in total.
                    Append(in, n[size_t(b + j)]->World());
                    Append(in, n[size_t(b + j + 1)]->World());
                    in.insert(in.end(), {double(setting.threshold), double(setting.pull), setting.squash.x,
                                         setting.squash.y, setting.squash.z});
                    lines.push_back(velkortest::Join(in));
                    // The joint node for knuckle j is five places after its first neighbour. The
                    // model stretches its x axis by 1 plus the distance between the neighbours' y
                    // axes: unit axes 60 degrees apart are 1 apart, which gives a factor of 2.
                    actual.push_back(MatrixFields(n[size_t(b + j + 5)]->World()));
                    // The rows are normalized because the angle comes from an arc cosine of their
                    // dot product, which needs unit vectors.
                    bends.push_back(AngleBetweenDegrees(FrameRow(n[size_t(b + j)]->World(), 1).normalized(),
                                                        FrameRow(n[size_t(b + j + 1)]->World(), 1).normalized()));
                }
    }
    const auto answers = testkit::RunPython(kJointModel, lines);
    ASSERT_EQ(answers.size(), actual.size());
    bool squashed = false, straight = false;
    for (size_t k = 0; k < actual.size(); ++k) {
        auto expected = velkortest::Parse(answers[k]);
        // Sixteen matrix values and the angle. The angle is checked by itself and then popped, so
        // that both sides have the same length for the matrix comparison.
        ASSERT_EQ(expected.size(), 17u);
        EXPECT_NEAR(bends[k], expected[16], 1e-9) << "joint " << k;
        expected.pop_back();
        velkortest::ExpectNear(actual[k], expected, 1e-9, "joint " + std::to_string(k));
        // The two flags make sure that the data held clearly bent and straight knuckles, so that
        // agreement with the model covers both of its branches.
        if (bends[k] > 40.0) squashed = true;
        if (bends[k] < 1e-6) straight = true;
    }
    EXPECT_TRUE(squashed);
    EXPECT_TRUE(straight);
}

TEST(VelkorRigHandBones, AngleBetweenDegreesAtItsLimits) {
    EXPECT_EQ(AngleBetweenDegrees(V3d(1, 0, 0), V3d(1, 0, 0)), 0.0);
    // A little more than 180, because pi and the factor 57.29578 are both single-precision values
    // widened to double. The limit cases skip the arc cosine, so the product can be compared
    // exactly.
    EXPECT_EQ(AngleBetweenDegrees(V3d(1, 0, 0), V3d(-1, 0, 0)), 180.00000711006123);
    // Here the arc cosine is exact to double precision and just the factor is rounded, so the
    // expected angle is about 90.000001.
    EXPECT_NEAR(AngleBetweenDegrees(V3d(1, 0, 0), V3d(0, 1, 0)), 90.0 * double(57.29578f) / (180.0 / M_PI), 1e-12);
}

TEST(VelkorRigHandBones, DetachKeepsTheNodesAndHandsTheSetBack) {
    Hands h;
    const size_t count = h.s->GetNodes().size();
    // Index 5 is the end node of the right thumb, four places after that finger's root at 1.
    SkeletonNode* endNode = h.set->GetNodes()[5];
    SkeletonNode* root = h.set->GetNodes()[0];
    // From here on the set belongs to this pointer, so h.set stays valid for as long as owned
    // lives. The nodes remain in the skeleton's list, which is why the count does not change.
    std::unique_ptr<AdditionalBoneHand> owned = h.set->Detach();
    ASSERT_EQ(owned.get(), h.set);
    EXPECT_TRUE(h.s->GetAttachments().empty());
    EXPECT_EQ(h.s->GetNodes().size(), count);
    EXPECT_EQ(endNode->GetParent(), nullptr);           // a plain node is unlinked
    EXPECT_EQ(root->GetParent(), &At(*h.s, "j_te_r_scl")); // an offset node keeps its parent
    // A set that is no longer attached has nothing to hand back and returns null.
    EXPECT_EQ(owned->Detach(), nullptr);
    // The finger nodes are still in the skeleton, so it must be able to evaluate them without
    // their set.
    h.s->Evaluate(kFrame);
}

// The hand-scale joints are among the avatar's head nodes, so a plain rig does not have them.
// Attaching still succeeds and the hand roots are left without a parent.
TEST(VelkorRigHandBones, FingerRootsWithoutHandJointsStayFinite) {
    RySkeleton3Sebo s;
    s.BuildNodes();
    AdditionalBoneHand* set = AdditionalBoneHand::Attach(std::make_unique<AdditionalBoneHand>(&s));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetNodes()[0]->GetParent(), nullptr);
    s.Evaluate(kFrame);
    // Checks the whole set and not just the roots, since a NaN or infinity in a root would spread
    // down the finger chains.
    for (const SkeletonNode* node : set->GetNodes())
        for (double v : MatrixFields(node->World())) ASSERT_TRUE(std::isfinite(v)) << node->GetName();
    // The root takes the identity for its missing hand joint.
    EXPECT_EQ(MatrixFields(set->GetNodes()[0]->World()),
              MatrixFields(dynamic_cast<SkeletonOffset*>(set->GetNodes()[0])->OffsetTransform().GetMatrix()));
}
