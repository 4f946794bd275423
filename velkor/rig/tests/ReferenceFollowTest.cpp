// The follow modes: a skeleton posed after a reference of other proportions, against a numpy model of
// the ratios and targets; mode 3's copies; unhandled modes and references; zero lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/RySkeleton3Sebo.h"
#include "velkor/rig/tests/SkeletonPoseHelpers.h"

using namespace Velkor::RySys;
using namespace rigtest;
using velkortest::MatrixFields;

namespace {

// Nodes whose world matrices of the reference go to the model, which looks them up by these names
// with a W_ prefix; a name it uses but does not find here ends it with a key error.
const char* const kReferenceWorlds[] = {"j_kosi", "e_kosi", "t_hara", "t_mune", "t_kubi", "j_kubi", "t_eye",
                                        "j_sebo_b", "j_sebo_m", "j_sebo_t", "j_mata_r", "j_mata_l", "j_momo_r",
                                        "j_momo_l", "j_hiza_r", "j_hiza_l", "j_kaka_r", "j_kaka_l", "j_tuma_r",
                                        "j_tuma_l", "t_asi_r", "t_asi_l", "t_te_r", "t_te_l", "j_sako_r",
                                        "j_sako_l", "j_kata_r", "j_kata_l"};
// Nodes whose local translation holds chain lengths. They are sent for both skeletons because the
// model's ratios divide this skeleton's length by the reference's.
const char* const kLengthNodes[] = {"chn_kosi_len", "chn_mune_len", "chn_kubi_d_len", "chn_kao_d_len",
                                    "chn_sako_r_len", "chn_sako_l_len", "ofs_sako_r_len", "ofs_sako_l_len",
                                    "chn_kata_r_len", "chn_kata_l_len", "chn_mata_r_len", "chn_mata_l_len",
                                    "ofs_mata_r_len", "ofs_mata_l_len", "chn_momo_r_len", "chn_momo_l_len",
                                    "chn_kaka_r_len", "chn_kaka_l_len", "chn_tuma_r_len", "chn_tuma_l_len"};
// The order must equal that of the aims list in the model, since results are compared by position
// and not by name. The twelve entries give 36 numbers.
const char* const kAims[] = {"t_mata_r", "t_mata_l", "t_hiji_r", "t_hiji_l", "t_hiza_r", "t_hiza_l",
                             "t_sebo",   "t_m_sebo", "dir_kao",  "upv_kao",  "TY_R",     "TY_L"};
// Same order as the first eight vectors the model prints. t_eye has to stay last: the mode 2
// handling below finds it at numbers 21 to 23.
const char* const kTargets[] = {"t_hara", "t_mune", "t_kubi", "t_asi_r", "t_asi_l", "t_te_r", "t_te_l", "t_eye"};

// o is the skeleton that follows and r the reference it was told to create. r is a plain pointer
// obtained from o, so it is used only while o lives.
struct Pair {
    RySkeleton3Sebo o;
    RySkeleton3Sebo* r = nullptr;
    explicit Pair(double scale) {
        o.BuildNodes();
        o.SetProportions(GetDefaultSkeletonProportions());
        o.ResetPose(0.0f, 0.0f);
        o.CreateReferenceSkeleton();
        r = o.GetReferenceSkeleton()->AsRySkeleton3Sebo();
        SkeletonProportions p = GetDefaultSkeletonProportions();
        // The extra 0 to 0.04 makes the lengths differ by more than one common factor: a scale of
        // 1.3 gives factors from 1.30 to 1.34. A ratio built from the wrong chain then shows up.
        // It also means that Pair(1.0) does not have equal proportions.
        for (size_t i = 0; i < p.values.size(); ++i) p.values[i] *= scale + 0.01 * double(i % 5);
        r->SetProportions(p);
        r->ResetPose(0.0f, 0.0f);
        // The reference is moved out of its reset pose, differently on the right and the left, so
        // that swapped sides or a target left at rest cannot pass.
        SetOrigin(At(*r, "t_te_r"), Origin(At(*r, "t_te_r").Local()) + V3d(-2.0, -1.5, 3.0));
        SetOrigin(At(*r, "t_te_l"), Origin(At(*r, "t_te_l").Local()) + V3d(1.0, 2.0, 0.5));
        SetOrigin(At(*r, "t_asi_r"), Origin(At(*r, "t_asi_r").Local()) + V3d(0.0, 2.0, 1.0));
        SetOrigin(At(*r, "t_hara"), Origin(At(*r, "t_hara").Local()) + V3d(0.5, -1.0, 0.3));
        SetOrigin(At(*r, "t_eye"), V3d(3.0, 40.0, -20.0));
        SetOrigin(At(*r, "t_hiji_r"), Origin(At(*r, "t_hiji_r").Local()) + V3d(0.0, 0.0, -2.0));
        // A recognisable value for the tests to look for: modes 0, 1 and 3 must bring it over,
        // mode 2 must not.
        SetOrigin(At(*r, "SW_te_r"), V3d(0.0, 0.5, 0.0));
        // These two rotations separate the modes: n_hara_a is taken over in modes 0 to 2, y_ang in
        // mode 0 but not in 1 or 2.
        At(*r, "n_hara_a").Local() = MatrixFromEulerDegrees(5.0, 20.0, -3.0);
        At(*r, "y_ang").Local() = MatrixFromEulerDegrees(0.0, 30.0, 0.0);
        // Brings this skeleton's world matrices up to date before a test reads its hip position
        // from j_kosi.
        o.Evaluate(0.0f);
    }
};

// Writes one token such as P0=0.5,1,-2. It must hold no blanks, because the model splits the line
// at white space, then each token at the equals sign and the commas.
std::string Field(const std::string& key, const std::vector<double>& values) {
    std::string s = key + "=";
    for (size_t i = 0; i < values.size(); ++i) s += (i ? "," : "") + velkortest::Num(values[i]);
    return s;
}

std::vector<double> V(const V3d& v) { return {v.x, v.y, v.z}; }

// The inputs of one follow: the reference's worlds after the call, both skeletons' chain lengths, the
// reference's aim targets, this skeleton's spine lengths and its hip before the call.
std::string FollowCase(Pair& p, int mode, int keep, const V3d& before) {
    std::string line = "mode=" + std::to_string(mode) + " keep=" + std::to_string(keep) + " " + Field("P0", V(before));
    // All 16 elements go row by row, so the model finds the position in row 3 and the x axis in
    // row 0.
    for (const char* n : kReferenceWorlds) line += " " + Field(std::string("W_") + n, MatrixFields(At(*p.r, n).World()));
    for (const char* n : kLengthNodes) {
        // O_ marks this skeleton's lengths and R_ the reference's; mixing them up would invert
        // every ratio.
        line += " " + Field(std::string("O_") + n, V(Origin(At(p.o, n).Local())));
        line += " " + Field(std::string("R_") + n, V(Origin(At(*p.r, n).Local())));
    }
    for (const char* n : kAims) line += " " + Field(std::string("A_") + n, V(Origin(At(*p.r, n).Local())));
    for (const char* n : {"j_sebo_b", "j_sebo_m", "j_sebo_t"}) line += " " + Field(std::string("B_") + n, {Length(p.o, n)});
    return line;
}

// The model first keeps the hip at the reference's place H and rebuilds each limb with this
// skeleton's lengths: start joint, plus the reference's vector from joint to target, times the
// ratio of limb lengths. Then it moves everything by D. In modes 0 and 2, D = k * H - H scales the
// hip position: with H = (0, 10, 0) and k = 1.2, D is (0, 2, 0). With keep set, D brings the hip
// to P0 instead. Mode 1 ignores keep and takes its height from the weighted feet. A divisor below
// 1e-9 makes a ratio 1.
const char* const kFollowModel = R"PY(
import sys
import numpy as np
for line in sys.stdin:
    f = {}
    for tok in line.split():
        k, v = tok.split("=")
        f[k] = np.array([float(x) for x in v.split(",")])
    mode, keep = int(f["mode"][0]), int(f["keep"][0])
    W = lambda n: f["W_" + n].reshape(4, 4)
    pos = lambda n: W(n)[3, :3]
    X = lambda n: W(n)[0, :3]
    O = lambda n: f["O_" + n]
    R = lambda n: f["R_" + n]
    def ratio(a, b): return 1.0 if abs(b) < 1e-9 else a / b
    H = pos("t_hara")
    K = W("j_kosi").copy(); K[3, :3] = H + O("chn_kosi_len")[0] * X("j_kosi")
    J, foot, hand = {}, {}, {}
    for s in "rl":
        J[s] = (np.append(O("ofs_mata_%s_len" % s), 1.0) @ K)[:3]
        lr = ratio(O("chn_momo_%s_len" % s)[0] + O("chn_momo_%s_len" % s)[1], R("chn_momo_%s_len" % s)[0] + R("chn_momo_%s_len" % s)[1])
        foot[s] = J[s] + O("chn_mata_%s_len" % s)[0] * X("j_mata_" + s) + (pos("t_asi_" + s) - pos("j_momo_" + s)) * lr
    chest = H + (pos("t_mune") - H) * ratio(O("chn_mune_len")[0], R("chn_mune_len")[0])
    E = H + sum(X(n) * f["B_" + n][0] for n in ("j_sebo_b", "j_sebo_m", "j_sebo_t"))
    neck = E + (pos("t_kubi") - pos("j_kubi")) * ratio(O("chn_kubi_d_len")[0], R("chn_kubi_d_len")[0])
    eye = E + (pos("t_eye") - pos("j_kubi"))
    F = W("j_sebo_t").copy(); F[3, :3] = E
    for s in "rl":
        S = (np.append(O("ofs_sako_%s_len" % s), 1.0) @ F)[:3]
        ar = ratio(O("chn_kata_%s_len" % s)[0] + O("chn_kata_%s_len" % s)[1], R("chn_kata_%s_len" % s)[0] + R("chn_kata_%s_len" % s)[1])
        hand[s] = S + O("chn_sako_%s_len" % s)[0] * X("j_sako_" + s) + (pos("t_te_" + s) - pos("j_kata_" + s)) * ar
    legsum = lambda L: L("chn_momo_r_len")[1] + L("chn_momo_r_len")[0] + L("chn_kosi_len")[0] + L("chn_kaka_r_len")[0]
    legres = ratio(O("chn_mata_r_len")[0] + O("chn_momo_r_len")[0] + O("chn_momo_r_len")[1] + O("chn_kaka_r_len")[0],
                   R("chn_mata_r_len")[0] + R("chn_momo_r_len")[0] + R("chn_momo_r_len")[1] + R("chn_kaka_r_len")[0])
    if mode == 0:
        sig = 0.5372995734214783
        hs = lambda L: L("chn_kaka_r_len")[0] * sig + L("chn_momo_r_len")[1] + L("chn_momo_r_len")[0] + L("chn_kosi_len")[0] + L("chn_tuma_r_len")[1]
        k = ratio(hs(O), hs(R)); res = k
        D = k * H - H if keep == 0 else f["P0"] - H
    elif mode == 1:
        k1 = ratio(legsum(O), legsum(R)); res = legres
        h = {s: J[s][1] + O("chn_mata_%s_len" % s)[0] * X("j_mata_" + s)[1] + O("chn_momo_%s_len" % s)[0] * X("j_momo_" + s)[1]
                + O("chn_momo_%s_len" % s)[1] * X("j_hiza_" + s)[1] + O("chn_kaka_%s_len" % s)[0] * X("j_kaka_" + s)[1] for s in "rl"}
        yR, yL = pos("j_tuma_r")[1], pos("j_tuma_l")[1]
        w = 0.5 if abs(yL + yR) < 1e-9 else 1 - yR / (yL + yR)
        D = np.array([k1 * H[0] - H[0], (w * yR + (1 - w) * yL - 0.44999998807907104) * k1 + 0.44999998807907104 - (w * h["r"] + (1 - w) * h["l"]), k1 * H[2] - H[2]])
    else:
        k2 = ratio(legsum(O), legsum(R)); res = legres
        D = k2 * H - H if keep == 0 else f["P0"] - H
    out = [H + D, chest + D, neck + D, foot["r"] + D, foot["l"] + D, hand["r"] + D, hand["l"] + D, eye + D]
    lx = lambda n: ratio(O(n)[0], R(n)[0])
    aims = [("t_mata_r", "chn_mata_r_len"), ("t_mata_l", "chn_mata_l_len"), ("t_hiji_r", "chn_kata_r_len"), ("t_hiji_l", "chn_kata_l_len"),
            ("t_hiza_r", "chn_momo_r_len"), ("t_hiza_l", "chn_momo_l_len"), ("t_sebo", "chn_mune_len"), ("t_m_sebo", "chn_mune_len"),
            ("dir_kao", "chn_kao_d_len"), ("upv_kao", "chn_kao_d_len"), ("TY_R", "chn_tuma_r_len"), ("TY_L", "chn_tuma_l_len")]
    out += [f["A_" + a] * lx(c) for a, c in aims]
    print(" ".join(repr(float(x)) for x in np.concatenate(out)), repr(float(res)))
)PY";

} // namespace

TEST(VelkorRigReferenceFollow, ModesZeroToTwoEqualTheNumpyModel) {
    struct Run {
        int mode, keep;
        double scale;
    };
    // The positions matter: entries 3 and 4 are the mode 2 runs, and the comparison at the end
    // picks them by index. Modes 0 and 2 run with and without keep; the model's mode 1 does not
    // use it. The scales lie on both sides of 1.
    const Run runs[] = {{0, 0, 1.3}, {0, 1, 1.3}, {1, 0, 0.8}, {2, 0, 1.2}, {2, 1, 0.7}};
    std::vector<std::string> lines;
    std::vector<std::vector<double>> actual;
    std::vector<std::string> what;
    for (const Run& run : runs) {
        Pair p(run.scale);
        // Aim targets and the eye before the call: mode 2 must leave them.
        std::vector<double> kept;
        // Twelve aims fill numbers 0 to 35, so the eye that follows lands at 36 to 38, where it is
        // read back below.
        for (const char* n : kAims) for (double v : V(Origin(At(p.o, n).Local()))) kept.push_back(v);
        for (double v : V(Origin(At(p.o, "t_eye").Local()))) kept.push_back(v);
        const V3d switchBefore = Origin(At(p.o, "SW_te_r").Local());
        // Has to be read before the call, which moves the skeleton; with keep set, the model
        // places the hip from this point.
        const V3d before = Origin(At(p.o, "j_kosi").World());
        p.o.FollowMode().Set(run.mode);
        const double result = p.o.FollowReference(run.keep != 0, 0.0f);
        // Written after the call on purpose: the model needs the reference's world matrices as the
        // follow left them.
        lines.push_back(FollowCase(p, run.mode, run.keep, before));
        std::vector<double> out;
        // Builds the order the model prints: 24 target numbers, 36 aim numbers, then the returned
        // ratio, 61 in all.
        for (const char* n : kTargets) for (double v : V(Origin(At(p.o, n).Local()))) out.push_back(v);
        for (const char* n : kAims) for (double v : V(Origin(At(p.o, n).Local()))) out.push_back(v);
        out.push_back(result);
        what.push_back("mode " + std::to_string(run.mode) + " keep " + std::to_string(run.keep));
        if (run.mode == 2) {
            std::vector<double> after;
            for (const char* n : kAims) for (double v : V(Origin(At(p.o, n).Local()))) after.push_back(v);
            for (double v : V(Origin(At(p.o, "t_eye").Local()))) after.push_back(v);
            EXPECT_EQ(after, kept) << "mode 2 changed an aim target or the eye";
            // The eye is the eighth target, so it starts at 7 * 3 = 21.
            EXPECT_EQ(Origin(At(p.o, "SW_te_r").Local()), switchBefore);
            // The model's eye and aims are not written in mode 2: compare what was kept.
            for (size_t i = 0; i < 3; ++i) out[21 + i] = kept[36 + i];
        } else {
            EXPECT_EQ(Origin(At(p.o, "SW_te_r").Local()), V3d(0.0, 0.5, 0.0));
        }
        EXPECT_EQ(MatrixFields(At(p.o, "n_hara_a").Local()), MatrixFields(At(*p.r, "n_hara_a").Local()));
        // The comparison itself is the tested value: the frames must be equal in mode 0 and must
        // differ in modes 1 and 2, so an unwanted copy fails as well as a missing one.
        EXPECT_EQ(MatrixFields(At(p.o, "y_ang").Local()) == MatrixFields(At(*p.r, "y_ang").Local()), run.mode == 0);
        actual.push_back(out);
    }
    // All runs go to the model in one call, one line each, and answer k belongs to run k.
    const auto answers = testkit::RunPython(kFollowModel, lines);
    ASSERT_EQ(answers.size(), actual.size());
    for (size_t k = 0; k < actual.size(); ++k) {
        auto expected = velkortest::Parse(answers[k]);
        if (k == 3 || k == 4) {
            // Mode 2: the model's eye and aim entries stand for the values left in place.
            expected.resize(actual[k].size());
            // Numbers 21 to 59, the eye and the aims, are replaced by the actual ones and so
            // compare equal; their real check was the one against kept. The loop stops before
            // number 60, so the ratio and the first seven targets are still measured against the
            // model.
            for (size_t i = 21; i + 1 < actual[k].size(); ++i) expected[i] = actual[k][i];
            expected.back() = velkortest::Parse(answers[k]).back();
        }
        velkortest::ExpectNear(actual[k], expected, 1e-9, what[k]);
    }
}

TEST(VelkorRigReferenceFollow, SameProportionsLandOnTheReference) {
    Pair p(1.0);
    SkeletonProportions same = GetDefaultSkeletonProportions();
    // Pair(1.0) stretches some lengths by up to 4 percent, so the plain defaults are set again to
    // make both skeletons equal.
    p.r->SetProportions(same);
    p.o.FollowMode().Set(0);
    // Equal sums divide to exactly 1, so no tolerance is needed. The hip offset k * H - H then
    // vanishes, and the hip target must sit on the reference's.
    EXPECT_EQ(p.o.FollowReference(false, 0.0f), 1.0);
    EXPECT_NEAR((Origin(At(p.o, "t_hara").Local()) - Origin(At(*p.r, "t_hara").World())).length(), 0.0, 1e-12);
}

TEST(VelkorRigReferenceFollow, ModeThreeHangsFromTheRightFootAndCopiesLocals) {
    Pair p(1.25);
    p.o.FollowMode().Set(3);
    const V3d eyeBefore = Origin(At(p.o, "t_eye").Local());
    const double r = p.o.FollowReference(false, 0.0f);
    // Mode 3 takes its ratio from the right leg alone, as the sum of the x and y lengths stored in
    // chn_momo_r_len.
    const double expectedRatio = (At(p.o, "chn_momo_r_len").Local()[3][1] + At(p.o, "chn_momo_r_len").Local()[3][0]) /
                                 (At(*p.r, "chn_momo_r_len").Local()[3][1] + At(*p.r, "chn_momo_r_len").Local()[3][0]);
    EXPECT_DOUBLE_EQ(r, expectedRatio);
    const V3d rf = Origin(At(*p.r, "t_asi_r").World());
    const V3d of = Origin(At(p.o, "t_asi_r").Local());
    EXPECT_NEAR(of.x, rf.x * r, 1e-12);
    // The height is scaled only above the chn_tuma_r_len part: the reference's y length comes off
    // first and this skeleton's own is added unscaled. With a height of 5, lengths 1 and 1.5 and a
    // ratio of 1.2, the result is (5 - 1) * 1.2 + 1.5 = 6.3. x and z are scaled whole.
    EXPECT_NEAR(of.y, (rf.y - At(*p.r, "chn_tuma_r_len").Local()[3][1]) * r + At(p.o, "chn_tuma_r_len").Local()[3][1], 1e-12);
    EXPECT_NEAR(of.z, rf.z * r, 1e-12);
    EXPECT_EQ(Origin(At(p.o, "t_eye").Local()), eyeBefore);
    // Nodes are addressed by index here, so both skeletons must number them alike. Their local
    // matrices have to arrive unscaled and bit for bit, whatever the ratio is.
    for (int32_t i : {25, 37, 38, 39, 40, 46, 47, 41, 42, 43, 50, 51, 66, 81, 67, 68, 69, 70, 71, 82, 83, 84, 85, 86,
                      93, 117, 97, 98, 99, 108, 109, 110, 121, 122, 123, 132, 133, 134})
        EXPECT_EQ(MatrixFields(p.o.GetNode(i)->Local()), MatrixFields(p.r->GetNode(i)->Local())) << i;
    EXPECT_EQ(Origin(At(p.o, "SW_te_r").Local()), V3d(0.0, 0.5, 0.0));
}

TEST(VelkorRigReferenceFollow, UnhandledModesAndReferencesChangeNothing) {
    Pair p(1.1);
    const std::vector<double> before = MatrixFields(At(p.o, "t_hara").Local());
    // Mode 4 is the first number past the handled ones. It must answer 0 and leave the hip target
    // as it was, although a usable reference is present.
    p.o.FollowMode().Set(4);
    EXPECT_EQ(p.o.FollowReference(false, 0.0f), 0.0);
    EXPECT_EQ(MatrixFields(At(p.o, "t_hara").Local()), before);
    // This skeleton has nodes but was never given a reference.
    RySkeleton3Sebo lone;
    lone.BuildNodes();
    EXPECT_EQ(lone.FollowReference(false, 0.0f), 0.0);
    RySkeleton3Sebo withPlain;
    withPlain.BuildNodes();
    // A reference with nodes but of the base type: the follow needs a RySkeleton3Sebo and answers
    // 0 for anything else.
    auto* plain = new RySkeleton();
    plain->BuildNodes();
    withPlain.SetReferenceSkeleton(plain);
    EXPECT_EQ(withPlain.FollowReference(false, 0.0f), 0.0);
}

TEST(VelkorRigReferenceFollow, ZeroLengthsStayFinite) {
    for (int mode = 0; mode < 4; ++mode) {
        Pair p(1.0);
        // The default-constructed proportions are the zero lengths of this test, so the ratios
        // have no usable divisor.
        SkeletonProportions zero;
        p.r->SetProportions(zero);
        // Both toes at height 0: mode 1's weight has no denominator.
        p.o.FollowMode().Set(mode);
        const double result = p.o.FollowReference(false, 0.0f);
        EXPECT_TRUE(std::isfinite(result)) << mode;
        // The answer is 1 in all four modes, the same fallback that ratio() has in the model, and
        // not the 0 that stands for an unhandled mode or reference.
        EXPECT_EQ(result, 1.0) << mode;
        // The follow writes local matrices; evaluating afterwards carries any NaN or infinity in
        // them into the world matrices, where the loop over all nodes finds it.
        p.o.Evaluate(0.0f);
        for (const auto& node : p.o.GetNodes())
            for (double v : MatrixFields(node->World())) ASSERT_TRUE(std::isfinite(v)) << mode << " " << node->GetName();
    }
}

namespace {

// Row by row, p' = p x M: element (i, j) of a x b is the sum over k of a(i, k) b(k, j).
std::vector<double> ProductWithoutTranslation(const M44d& a, const M44d& b) {
    std::vector<double> out(16, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) out[size_t(i * 4 + j)] += a[i][k] * b[k][j];
    // Elements 12 to 14 are row 3, the translation. Clearing them after the multiplication leaves
    // the rotation rows untouched.
    out[12] = out[13] = out[14] = 0.0;
    return out;
}

// The element number in the message is row * 4 + column, so element 13, for example, is the y
// translation.
void ExpectFields(const M44d& actual, const std::vector<double>& expected, const char* what) {
    const std::vector<double> fields = MatrixFields(actual);
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(fields[i], expected[i], 1e-12) << what << " element " << i;
}

} // namespace

TEST(VelkorRigReferenceFollow, ReferenceRotationsTurnTheHipAndGroundFramesByTheStoredMatrices) {
    Pair p(1.1);
    // The world matrices of TY_R and G_ground_r are read below and must first match the
    // reference's current pose.
    p.r->Evaluate(0.0f);
    // Two different rotations, so that exchanging the hip and the ground matrix would be noticed.
    M44d r1 = MatrixFromEulerDegrees(10.0, -20.0, 35.0), r2 = MatrixFromEulerDegrees(-60.0, 5.0, 12.0);
    // The stored matrices get translations that must not reach the result; without them the zero
    // translation row would prove less.
    SetFrameRow(r1, 3, V3d(1.0, 2.0, 3.0));
    SetFrameRow(r2, 3, V3d(-4.0, 0.5, 7.0));
    const M44d hip = At(*p.r, "TY_R").World(), ground = At(*p.r, "G_ground_r").World();
    // The frame's own translation must be nonzero too, or a result that carried it along could
    // look correct.
    ASSERT_NE(Origin(hip), V3d(0.0)) << "a frame with a translation of its own";
    const SReferenceRotations rotations = ReferenceRotationsOf(*p.r, r1, r2);
    ExpectFields(rotations.hip, ProductWithoutTranslation(r1, hip), "R1 x TY_R");
    ExpectFields(rotations.ground, ProductWithoutTranslation(r2, ground), "R2 x G_ground_r");
    // A source without nodes answers the identity rotations.
    RySkeleton3Sebo bare;
    // No nodes were built, so neither frame exists to multiply with; r1 and r2 must then not show
    // in the result either.
    const SReferenceRotations none = ReferenceRotationsOf(bare, r1, r2);
    ExpectFields(none.hip, MatrixFields(M44d()), "no TY_R");
    ExpectFields(none.ground, MatrixFields(M44d()), "no G_ground_r");
}
