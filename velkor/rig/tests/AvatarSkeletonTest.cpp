// The avatar solver: its head nodes and counts, the hand-scale joints, the eyeballs, and the eye look
// and outer eyes over 30 frames against a numpy model that rounds as the solver does (float32 angles
// and weight).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/SkeletonAvatar.h"
#include "velkor/rig/tests/SkeletonPoseHelpers.h"

using namespace Velkor::RySys;
using namespace rigtest;
using velkortest::MatrixFields;

namespace {

// The eye look weight moves by time * 60 * 0.2, so one Evaluate with this step shifts it by about
// 0.2 and a full fade takes about five calls.
constexpr float kFrame = 1.0f / 60.0f;

// Returns a rig that is posed but not yet evaluated, so callers run Evaluate before they compare
// world matrices. The hand and neck shifts are added to the local origins that ResetPose leaves,
// so they have to come after it.
std::unique_ptr<SkeletonAvatar> PosedAvatar() {
    auto s = CreateAvatarSkeleton(false);
    s->SetProportions(GetDefaultSkeletonProportions());
    s->ResetPose(0.0f, 0.0f);
    SetOrigin(At(*s, "t_te_r"), Origin(At(*s, "t_te_r").Local()) + V3d(-2.0, -1.5, 1.0));
    SetOrigin(At(*s, "t_kubi"), Origin(At(*s, "t_kubi").Local()) + V3d(0.5, 0.0, 1.0));
    // A placement other than the identity keeps two spaces apart: the numpy model multiplies by it
    // to find the eye directions but leaves it out of the outer eyes' world matrices, so using it
    // in the wrong place shows as a difference.
    s->SetTranslation(V3d(1.0, -2.0, 0.5));
    s->SetRotation(V3d(0.0, 20.0, 0.0));
    return s;
}

// Sixteen values row by row, because the Python side rebuilds the matrix with reshape(4, 4) and
// reads the origin from row 3.
void Append(std::vector<double>& v, const M44d& m) {
    for (double x : MatrixFields(m)) v.push_back(x);
}

void Append(std::vector<double>& v, const V3d& p) {
    v.insert(v.end(), {p.x, p.y, p.z});
}

// One frame per line: reset flag, time, switch, yaw offset, D, placement, the two outer eyes' local
// origins, the target, e0 e1 e6 e7 e8 e9 e19 e20 e21 e22. Answer: weight, both eye rotations, both
// outer eyes' world matrices.
const char* const kEyeModel = R"PY(
import sys
import numpy as np
f32 = np.float32
K = 0.017453290522098541
def euler(x, y, z):
    cx, sx, cy, sy, cz, sz = np.cos(x), np.sin(x), np.cos(y), np.sin(y), np.cos(z), np.sin(z)
    m = np.identity(4)
    m[0, :3] = [cz * cy, sz * cy, -sy]
    m[1, :3] = [cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx]
    m[2, :3] = [cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx]
    return m
def axis_angle(u, a):
    s, c = np.sin(a), np.cos(a)
    m = np.identity(4)
    m[0, :3] = [u[0]*u[0]*(1-c)+c, u[0]*u[1]*(1-c)+u[2]*s, u[0]*u[2]*(1-c)-u[1]*s]
    m[1, :3] = [u[0]*u[1]*(1-c)-u[2]*s, u[1]*u[1]*(1-c)+c, u[1]*u[2]*(1-c)+u[0]*s]
    m[2, :3] = [u[0]*u[2]*(1-c)+u[1]*s, u[1]*u[2]*(1-c)-u[0]*s, u[2]*u[2]*(1-c)+c]
    return m
def acos(c):
    return 0.0 if c >= 1.0 else (np.pi if c <= -1.0 else np.arccos(c))
def rotation(M, local, T, w, off):
    p = np.append(local, 1.0) @ M
    d = T - p[:3]
    d = d / np.linalg.norm(d)
    X = M[0, :3] / np.linalg.norm(M[0, :3])
    Y = M[1, :3] / np.linalg.norm(M[1, :3])
    pitch = f32(f32(acos(float(d @ Y))) * f32(57.29578)) - f32(90)
    yaw = (f32(90) - f32(f32(acos(float(d @ X))) * f32(57.29578))) - f32(off)
    yt = f32(np.clip(f32(f32(yaw * f32(30)) / f32(60)), f32(-30), f32(30)) * w)
    pt = f32(np.clip(f32(f32(pitch * f32(17)) / f32(45)), f32(-17), f32(17)) * w)
    return axis_angle([1, 0, 0], -float(pt) * K) @ axis_angle([0, 1, 0], -float(yt) * K)
w = f32(0)
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    if v[0]: w = f32(0)
    t, on, off = f32(v[1]), v[2], v[3]
    D = np.array(v[4:20]).reshape(4, 4)
    P = np.array(v[20:36]).reshape(4, 4)
    ll, lr, T = np.array(v[36:39]), np.array(v[39:42]), np.array(v[42:45])
    e0, e1, e6, e7, e8, e9, e19, e20, e21, e22 = v[45:55]
    step = f32(f32(t * f32(60)) * f32(0.2))
    w = min(f32(w + step), f32(1)) if on else max(f32(w - step), f32(0))
    if w == 0:
        rl = rr = np.identity(4)
    else:
        M = D @ P
        rl, rr = rotation(M, ll, T, w, off), rotation(M, lr, T, w, off)
    scale = (1.0 - 0.019999999552965164 * e1) * (1.0 + 0.10000000149011612 * e19)
    ml = euler(5 * e9 * K, (5 * e0 + 16 + 5 * e8) * K, 0.0)
    mr = euler(5 * e7 * K, (5 * e6 - 5 * e0 - 16) * K, 0.0)
    for m in (ml, mr): m[:3, :3] *= scale
    ml[3, :3] = ll + [e20, e21, e22]
    mr[3, :3] = lr + [-e20, e21, e22]
    out = [float(w)] + list(rl.flatten()) + list(rr.flatten()) + list((rl @ ml @ D).flatten()) + list((rr @ mr @ D).flatten())
    print(" ".join(repr(float(x)) for x in out))
)PY";

} // namespace

// The 17 head nodes take indices 222 to 238, which makes the total 239. Their order is fixed: row
// 0 is c_head_a at 222 and row 16 is j_te_r_scl at 238.
TEST(VelkorRigAvatarSkeleton, AddsTheHeadNodesAfterTheBrushNodes) {
    auto s = CreateAvatarSkeleton(true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetNodeCount(), 239);
    ASSERT_EQ(s->GetNodes().size(), 239u);
    EXPECT_EQ(s->AsSkeletonAvatar(), s.get());
    // Stops the test here on null, since the next two lines dereference the pointer. The reference
    // is a plain rig and not a second avatar, and passing false creates none.
    ASSERT_NE(s->GetReferenceSkeleton(), nullptr);
    EXPECT_NE(s->GetReferenceSkeleton()->AsRySkeleton3Sebo(), nullptr);
    EXPECT_EQ(s->GetReferenceSkeleton()->AsSkeletonAvatar(), nullptr);
    EXPECT_EQ(CreateAvatarSkeleton(false)->GetReferenceSkeleton(), nullptr);
    const char* const names[kHeadNodeCount] = {"c_head_a", "j_head_a", "e_head_a", "c_eye_a",  "j_eye_a",  "e_eye_a",
                                               "c_eye_l",  "j_eye_l",  "c_eye_r",  "j_eye_r",  "d_eye_a",  "d_eye_b",
                                               "o_eye_l",  "o_eye_r",  "d_hat_a",  "j_te_l_scl", "j_te_r_scl"};
    for (int32_t row = 0; row < kHeadNodeCount; ++row) {
        EXPECT_EQ(s->GetHeadNodeIndex(row), 222 + row);
        EXPECT_EQ(s->GetNode(222 + row)->GetName().ToStdString(), names[row]);
    }
    EXPECT_EQ(At(*s, "j_te_r_scl").GetParent(), &At(*s, "j_te_r"));
    EXPECT_EQ(At(*s, "o_eye_l").GetParent(), &At(*s, "d_eye_b"));
    // The eyeballs are 1.4 long whatever the table says; the head and eye bones reach their end nodes.
    EXPECT_EQ(Length(*s, "j_eye_l"), double(1.4f));
    // Exact equality works because the expected value is the single-precision constant widened to
    // double. A plain 1.4 is about 2.4e-8 larger and would fail.
    EXPECT_EQ(Length(*s, "j_eye_r"), double(1.4f));
    EXPECT_EQ(Length(*s, "j_head_a"), double(2.2f));
    EXPECT_EQ(Length(*s, "j_eye_a"), double(2.2f));
}

TEST(VelkorRigAvatarSkeleton, HandScaleJointsAndEyeballsAtRest) {
    auto s = PosedAvatar();
    s->Evaluate(kFrame);
    EXPECT_EQ(MatrixFields(At(*s, "j_te_r_scl").World()), MatrixFields(At(*s, "j_te_r").World()));
    EXPECT_EQ(MatrixFields(At(*s, "j_te_l_scl").World()), MatrixFields(At(*s, "j_te_l").World()));
    // Eyeballs keep their table turn of 90 degrees about z on their base.
    M44d e;
    EulerToMatrix(e, 0.0, 0.0, 90.0 * kDegreesToRadians);
    // A tolerance of 0 asks for identical values. Vectors are rows here, so the local turn stands
    // on the left of the base's world matrix; swapped, it would turn the eyeball about the world's
    // axes.
    velkortest::ExpectNear(MatrixFields(At(*s, "j_eye_l").World()), MatrixFields(e * At(*s, "c_eye_l").World()), 0.0,
                           "left eyeball");
    s->HandScale().Set(2.0f);
    // The world matrices are read again below, so the new scale has to pass through another
    // Evaluate first.
    s->Evaluate(kFrame);
    M44d scaled = At(*s, "j_te_r").World();
    ScaleRotation(scaled, 2.0);
    EXPECT_EQ(MatrixFields(At(*s, "j_te_r_scl").World()), MatrixFields(scaled));
    EXPECT_EQ(Origin(At(*s, "j_te_r_scl").World()), Origin(At(*s, "j_te_r").World()));
}

TEST(VelkorRigAvatarSkeleton, EyeLookFadesOverFiveFrames) {
    auto s = PosedAvatar();
    const V3d ahead = Origin(At(*s, "d_eye_b").World());
    // The target comes from the frame before the first Evaluate. Its exact place does not matter
    // to the checks, which look at the weight and at the identity once the weight is 0.
    s->SetEyeTarget(true, ahead.x, ahead.y, ahead.z - 50.0);
    // Five steps reach 1 and the sixth entry checks that the weight is held there.
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    float w = 0.0f;
    for (float e : expected) {
        s->Evaluate(kFrame);
        // Repeats the solver's arithmetic in float and in the same order, so the comparison can be
        // exact. The check against the rounded table values below needs a tolerance.
        w = std::min(w + kFrame * 60.0f * 0.2f, 1.0f);
        EXPECT_EQ(s->GetEyeLookWeight(), w);
        EXPECT_NEAR(s->GetEyeLookWeight(), e, 1e-6);
    }
    s->SetEyeTarget(false, 0.0, 0.0, 0.0);
    for (int i = 0; i < 5; ++i) s->Evaluate(kFrame);
    // A step of 1/60 s rounds to a hair over 0.2 in single precision: five steps down leave a residue
    // below 1e-7, the sixth clamps to 0.
    EXPECT_LT(s->GetEyeLookWeight(), 1e-7f);
    s->Evaluate(kFrame);
    EXPECT_EQ(s->GetEyeLookWeight(), 0.0f);
    // At weight 0 the rotation is exactly the identity, not a very small turn.
    EXPECT_EQ(MatrixFields(s->GetLeftEyeRotation()), MatrixFields(M44d()));
}

TEST(VelkorRigAvatarSkeleton, EyeLookAndOuterEyesEqualTheNumpyModel) {
    auto s = PosedAvatar();
    // The order must match the names e0 to e22 that the model unpacks from the last ten of its 55
    // input values.
    const int kExpressions[] = {0, 1, 6, 7, 8, 9, 19, 20, 21, 22};
    std::vector<std::string> lines;
    std::vector<std::vector<double>> actual;
    for (int frame = 0; frame < 30; ++frame) {
        // The weight rises to 1 and holds, fades to 0 after frame 12, climbs to about 0.8 over
        // frames 20 to 23 and turns back before it is full. Both clamps and a reversal part way
        // are covered.
        const bool on = frame < 12 || (frame >= 20 && frame < 24);
        s->SetEyeYawOffset(frame >= 8 ? 5.0f : 0.0f);
        // From frame 15 on the values run from -0.2 for expression 0 to 0.7 for expression 22.
        // They differ from one another, so two swapped expressions change the result.
        for (size_t k = 0; k < std::size(kExpressions); ++k)
            s->Expression(kExpressions[k]).Set(frame >= 15 ? float(0.1 * double(k + 1) - 0.3) : 0.0f);
        // Near, far to the side, high above, low below: the clamps of both angles.
        const V3d targets[] = {{0.0, 160.0, -40.0}, {400.0, 150.0, -5.0}, {-30.0, 900.0, -20.0}, {5.0, -600.0, -30.0}};
        // The model scales yaw by 30/60 and pitch by 17/45 before clamping: a yaw of 40 degrees
        // turns the eye by 20, a yaw of 75 would give 37.5 and is held at 30.
        const V3d t = targets[frame % 4];
        s->SetEyeTarget(on, t.x, t.y, t.z);
        s->Evaluate(kFrame);
        // The model keeps its weight from line to line, so the lines must stay in frame order and
        // the reset flag is set on the first one alone.
        std::vector<double> in{frame == 0 ? 1.0 : 0.0, double(kFrame), on ? 1.0 : 0.0, double(s->GetEyeYawOffset())};
        Append(in, At(*s, "d_eye_b").World());
        Append(in, s->GetMatrix());
        // The model adds expressions 20 to 22 to these origins itself, with the sign of 20 flipped
        // for the right eye. Local therefore has to hold the origin without that shift.
        Append(in, Origin(At(*s, "o_eye_l").Local()));
        Append(in, Origin(At(*s, "o_eye_r").Local()));
        // Read back from the rig and not taken from t, so the model uses the point the rig really
        // holds, also in frames where the switch is off and the weight is still fading.
        Append(in, Origin(At(*s, "t_eye").World()));
        for (int e : kExpressions) in.push_back(double(s->Expression(e).Get()));
        lines.push_back(velkortest::Join(in));
        // The weight comes first and the left eye's rotation starts at index 1, which the final
        // loop relies on.
        std::vector<double> out{double(s->GetEyeLookWeight())};
        Append(out, s->GetLeftEyeRotation());
        Append(out, s->GetRightEyeRotation());
        Append(out, At(*s, "o_eye_l").World());
        Append(out, At(*s, "o_eye_r").World());
        actual.push_back(out);
    }
    const auto answers = testkit::RunPython(kEyeModel, lines);
    ASSERT_EQ(answers.size(), actual.size());
    bool turned = false;
    for (size_t f = 0; f < actual.size(); ++f) {
        const auto expected = velkortest::Parse(answers[f]);
        velkortest::ExpectNear(actual[f], expected, 1e-9, "frame " + std::to_string(f));
        // Index 1 is the cosine of the left eye's yaw, so this needs a turn of more than about 2.6
        // degrees. Without it, a solver and a model that both stayed at the identity would pass.
        if (std::fabs(actual[f][1] - 1.0) > 1e-3) turned = true;
    }
    EXPECT_TRUE(turned) << "the eyes never turned";
}
