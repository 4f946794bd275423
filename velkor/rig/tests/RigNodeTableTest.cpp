// The fixed node tables: the library's tables against a second transcription, their shape (kinds,
// parents, mirrors, finger invariants), the lookups, and the humanoid joint table with its rest
// rotations against scipy.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <type_traits>

#include "testkit/PythonOracle.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/HumanoidJointTable.h"
#include "velkor/rig/RigNodeTable.h"
#include "velkor/rig/tests/HumanoidNodeRows.h"

using namespace Velkor::RySys;
using N3DCore::N3DString;

namespace {

std::string Text(const N3DString& s) { return s.ToStdString(); }

// Widening float to double is exact, so the EXPECT_EQ comparisons hold when the library's values
// also have single precision: double(0.1f) is not 0.1.
V3d Widened(const float (&v)[3]) { return V3d(double(v[0]), double(v[1]), double(v[2])); }

// Every row of the four node tables by name.
std::map<std::string, const SkeletonNodeDef*> AllRows() {
    std::map<std::string, const SkeletonNodeDef*> rows;
    // emplace keeps the first row of a name and reports false for a second, so a name repeated
    // within or across the four tables fails here. The map stores the rows' addresses, which needs
    // tables that outlive this call.
    auto add = [&rows](const auto& table) {
        for (const auto& row : table) EXPECT_TRUE(rows.emplace(Text(row.name), &row).second) << Text(row.name);
    };
    add(RigNodeTable());
    add(SeboNodeTable());
    add(HeadNodeTable());
    add(FingerNodeTable());
    return rows;
}

} // namespace

TEST(VelkorRigNodeTable, AgreesWithTheSecondTranscriptionButForRow120) {
    const auto& table = RigNodeTable();
    for (const auto& expected : rigtest::kHumanoidNodeRows) {
        const SkeletonNodeDef& row = table[size_t(expected.index)];
        const std::string what = "row " + std::to_string(expected.index) + " " + expected.name;
        EXPECT_EQ(Text(row.name), expected.name) << what;
        EXPECT_EQ(Text(row.mirror), expected.mirror) << what;
        EXPECT_EQ(row.kind, expected.kind) << what;
        EXPECT_EQ(row.rotation, Widened(expected.rotation)) << what;
        EXPECT_EQ(row.offset, Widened(expected.offset)) << what;
        EXPECT_EQ(row.length, 1.0) << what;
        EXPECT_EQ(row.factors[0] + row.factors[1] + row.factors[2], 3.0) << what;
        EXPECT_TRUE(row.fourth.IsEmpty()) << what;
        // Both parents are pinned for this row, so a change on either side fails the test.
        if (expected.index == 120) {
            // The left foot hangs from the left knee; the other description copied the right one.
            EXPECT_STREQ(expected.parent, "j_hiza_r");
            EXPECT_EQ(Text(row.parent), "j_hiza_l");
        } else {
            EXPECT_EQ(Text(row.parent), expected.parent) << what;
        }
    }
}

TEST(VelkorRigNodeTable, KindsParentsAndMirrors) {
    // The counts add up to the table sizes, 21 + 35 + 57 + 23 + 22 = 158 and 1 + 3 + 3 = 7.
    // Together with the total of 264 rows checked below, that leaves no room for a row of another
    // kind.
    struct KindCount {
        int32_t kind;
        int rig, sebo;
    } kinds[] = {{0, 21, 1}, {1, 35, 3}, {2, 57, 0}, {3, 23, 0}, {4, 22, 3}};
    for (const auto& k : kinds) {
        int rig = 0, sebo = 0;
        for (const auto& row : RigNodeTable()) rig += row.kind == k.kind;
        for (const auto& row : SeboNodeTable()) sebo += row.kind == k.kind;
        EXPECT_EQ(rig, k.rig) << "kind " << k.kind;
        EXPECT_EQ(sebo, k.sebo) << "kind " << k.kind;
    }
    std::map<int32_t, int> head, finger;
    for (const auto& row : HeadNodeTable()) ++head[row.kind];
    for (const auto& row : FingerNodeTable()) ++finger[row.kind];
    EXPECT_EQ(head, (std::map<int32_t, int>{{0, 4}, {2, 7}, {4, 6}}));
    EXPECT_EQ(finger, (std::map<int32_t, int>{{0, 30}, {1, 10}, {6, 12}, {7, 30}}));

    const auto rows = AllRows();
    EXPECT_EQ(rows.size(), size_t(158 + 7 + 17 + 82));
    int roots = 0;
    for (const auto& [name, row] : rows) {
        const std::string parent = Text(row->parent);
        if (parent.empty()) {
            ++roots;
            EXPECT_EQ(name, "PROTO");
        } else if (name != "SW_t_sako_r") {
            // SW_t_sako_r is the one row excused from having its parent in the tables. It has to
            // be row 30, whose parent is pinned below as a name that no table holds. Another row
            // with an unknown parent fails here.
            EXPECT_TRUE(rows.count(parent)) << name << " hangs from " << parent;
        }
        // Mirrors pair up: the mirror is a row, and its mirror is this row.
        const std::string mirror = Text(row->mirror);
        // ASSERT rather than EXPECT, because rows.at would throw on a missing mirror. A row may
        // name itself as its mirror, which passes both checks.
        ASSERT_TRUE(rows.count(mirror)) << name << " mirrors " << mirror;
        EXPECT_EQ(Text(rows.at(mirror)->mirror), name) << name;
    }
    EXPECT_EQ(roots, 1);
    EXPECT_EQ(Text(RigNodeTable()[30].parent), "j_d_kata_r");
    EXPECT_FALSE(rows.count("j_d_kata_r")) << "that parent is in no table";
    // MirrorNodeName swaps l and r, keeping their case, where they form a whole component after an
    // underscore, whether last or in the middle. In r_l the leading r has no underscore before it
    // and stays, so the result is r_r and not l_r.
    EXPECT_EQ(MirrorNodeName("TY_R"), "TY_L");
    EXPECT_EQ(MirrorNodeName("n_te_r_a"), "n_te_l_a");
    EXPECT_EQ(MirrorNodeName("gn_te_l_c"), "gn_te_r_c");
    EXPECT_EQ(MirrorNodeName("j_te_r_scl"), "j_te_l_scl");
    EXPECT_EQ(MirrorNodeName("e_sebo_t"), "e_sebo_t");
    EXPECT_EQ(MirrorNodeName("c_eye_a"), "c_eye_a");
    EXPECT_EQ(MirrorNodeName("r_l"), "r_r") << "only a component after an underscore changes sides";
}

TEST(VelkorRigNodeTable, FingerTableShape) {
    const auto& fingers = FingerNodeTable();
    std::set<std::string> right, left;
    // Rows 0 to 40 are the right hand and the remaining 41 the left, so the split depends on the
    // table's order and size.
    for (size_t i = 0; i < fingers.size(); ++i) (i < 41 ? right : left).insert(Text(fingers[i].name));
    for (size_t i = 0; i < fingers.size(); ++i) {
        const auto& row = fingers[i];
        const std::string name = Text(row.name), parent = Text(row.parent);
        // The two hand roots hang from nodes outside this table, so the same-hand rule below
        // cannot apply to them.
        if (name == "c_finder_r" || name == "c_finder_l") {
            EXPECT_EQ(parent, name == "c_finder_r" ? "j_te_r_scl" : "j_te_l_scl");
            continue;
        }
        EXPECT_TRUE((i < 41 ? right : left).count(parent)) << name << ": a parent on the same hand";
        // The offset x of a bone or tip below a bone is that bone's length to three decimals.
        if (row.kind == 7 || row.kind == 1) {
            // Row 0 must not get this far, or i - 1 wraps around. A length is compared when the
            // parent stands directly above its child; a child whose parent stands elsewhere is
            // passed over.
            const auto& above = fingers[i - 1];
            if (above.kind == 7 && Text(above.name) == parent) {
                // Offsets can carry a fourth decimal that lengths lack: 9.0162 in row 3 against
                // 9.016 in row 2 differs by 0.0002, within half a unit of the third decimal.
                EXPECT_NEAR(row.offset.x, above.length, 0.0005) << name;
            }
        }
    }
    EXPECT_EQ(Text(fingers[5].name), "j_thumb_r_d");
    EXPECT_EQ(fingers[5].kind, 1) << "a tip is a plain node";
    EXPECT_EQ(fingers[2].length, double(9.016f));
    EXPECT_EQ(fingers[3].offset.x, double(9.0162f));
    // The left x is 101.01 and the right one -101.1, so neither hand can be generated from the
    // other by flipping signs.
    EXPECT_EQ(fingers[42].rotation, V3d(double(101.01f), double(-32.7582f), double(-27.956f)));
    EXPECT_EQ(fingers[1].rotation, V3d(double(-101.1f), double(32.7582f), double(-27.956f)));
    const auto& head = HeadNodeTable();
    EXPECT_EQ(head[6].offset, head[8].offset);
    EXPECT_EQ(head[6].rotation.y, 25.0);
    EXPECT_EQ(head[8].rotation.y, -25.0);
    EXPECT_EQ(Text(head[15].name), "j_te_l_scl");
    EXPECT_EQ(head[15].offset, V3d(0, 0, 0));
    EXPECT_EQ(head[16].rotation, V3d(0, 0, 0));
}

TEST(VelkorRigNodeTable, Lookups) {
    // The first number counts through the rig rows and on into the sebo rows, 0 to 157 and then
    // 158 to 164, so j_sebo_b is the first of those seven and t_m_sebo the last. The second number
    // covers the rig rows alone. Names match by case: proto does not find PROTO.
    struct Case {
        const char* name;
        int32_t both, rigOnly;
    } cases[] = {{"j_sebo_b", 158, -1}, {"t_m_sebo", 164, -1}, {"PROTO", 0, 0}, {"chn_tuma_r_len", 157, 157},
                 {"e_asi_l", 120, 120}, {"proto", -1, -1},    {"", -1, -1},    {"nothing", -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(FindSkeletonNodeIndex(N3DString(c.name)), c.both) << c.name;
        EXPECT_EQ(FindRigNodeIndex(N3DString(c.name)), c.rigOnly) << c.name;
        const SkeletonNodeDef* row = FindRigNodeDef(N3DString(c.name));
        EXPECT_EQ(row != nullptr, c.rigOnly >= 0) << c.name;
        if (row) {
            EXPECT_EQ(row, &RigNodeTable()[size_t(c.rigOnly)]);
        }
    }
    EXPECT_EQ(GetRigNodeOffset(Zantor::ZTString("t_hara")), V3d(0.0, double(10.5187f), double(-0.0001f)));
    EXPECT_NE(GetRigNodeOffset(Zantor::ZTString("t_hara")).y, 10.5187) << "the single-precision value";
    EXPECT_EQ(GetRigNodeRotation(Zantor::ZTString("c_kosi")), V3d(0, 90, 0));
    // j_sebo_b exists, but among the sebo rows, so the rig lookup misses and returns zeros. A miss
    // looks the same as a node whose offset is zero; FindRigNodeIndex tells them apart.
    EXPECT_EQ(GetRigNodeOffset(Zantor::ZTString("j_sebo_b")), V3d(0, 0, 0));
    EXPECT_EQ(GetRigNodeRotation(Zantor::ZTString("nothing")), V3d(0, 0, 0));
}

TEST(VelkorHumanoidJointTable, AgreesWithTheBodyJointTranscription) {
    const auto& table = HumanoidJointTable();
    const auto rows = AllRows();
    for (const auto& expected : rigtest::kBodyJointRows) {
        const HumanoidJointDef& row = table[size_t(expected.index)];
        const std::string what = expected.joint;
        EXPECT_STREQ(row.jointName, expected.joint);
        EXPECT_EQ(N3DString(row.bone->GetText(0)).ToStdString(), expected.bone) << what;
        // The row refers to the constant itself.
        const Velkor::VKDName named = Velkor::GetHumanoidBoneName(Zantor::ZTString(expected.bone));
        bool isConstant = false;
        // Compares addresses: a separate VKDName with the same content would pass the Equals check
        // below and still fail this one.
        for (const auto& constant : Velkor::HumanoidBoneNames()) isConstant |= &constant == row.bone;
        EXPECT_TRUE(isConstant) << what;
        EXPECT_TRUE(row.bone->Equals(named)) << what;
        EXPECT_EQ(row.firstFlag, expected.firstFlag) << what;
        EXPECT_EQ(row.secondFlag, expected.secondFlag) << what;
        EXPECT_EQ(row.restRotation, MatrixFromEulerDegrees(expected.angles[0], expected.angles[1], expected.angles[2]))
            << what;
        ASSERT_TRUE(rows.count(expected.joint)) << what;
        EXPECT_EQ(rows.at(expected.joint)->kind, 4) << what << " is a bone";
    }
    static_assert(std::is_same_v<Velkor::VKDAniconJointSpec, HumanoidJointDef>);
}

TEST(VelkorHumanoidJointTable, RestRotationsAgreeWithScipy) {
    std::vector<std::string> lines;
    for (const auto& row : HumanoidJointTable()) lines.push_back(row.jointName);
    // The angles come from the independent transcription; the factor is the rig's single-precision one.
    std::vector<std::string> input;
    for (const auto& r : rigtest::kBodyJointRows)
        input.push_back(velkortest::Join({double(r.angles[0]), double(r.angles[1]), double(r.angles[2])}));
    const auto expected = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "from scipy.spatial.transform import Rotation\n"
        "for line in sys.stdin:\n"
        "    a = np.array(list(map(float, line.split()))) * float(np.float32(0.01745329))\n"
        "    m = Rotation.from_euler('xyz', a).as_matrix().T\n"
        "    print(' '.join(repr(float(e)) for e in list(m.flatten()) + list(np.array([0.0, 1.0, 0.0]) @ m)))\n",
        input);
    ASSERT_EQ(expected.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        const auto v = velkortest::Parse(expected[i]);
        ASSERT_EQ(v.size(), 12u);
        // Results are matched by position, so kBodyJointRows has to list the joints in table
        // order. The test above goes by expected.index instead.
        const M44d& m = HumanoidJointTable()[i].restRotation;
        std::vector<double> ours;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) ours.push_back(m[r][c]);
        velkortest::ExpectNear(ours, {v.begin(), v.begin() + 9}, 1e-12, lines[i]);
        EXPECT_EQ(V3d(m[3][0], m[3][1], m[3][2]), V3d(0, 0, 0)) << lines[i];
        const V3d up = TransformDirection(V3d(0, 1, 0), m);
        velkortest::ExpectNear({up.x, up.y, up.z}, {v.begin() + 9, v.end()}, 1e-12, lines[i]);
    }
    const V3d neckUp = TransformDirection(V3d(0, 1, 0), HumanoidJointTable()[4].restRotation);
    // A quarter turn made with the single-precision factor misses by about 1.8e-7. That shows in
    // full in a component that should vanish, but in z as half its square, about 1.6e-14, hence
    // the two tolerances.
    EXPECT_NEAR(neckUp.x, 0, 1e-6);
    EXPECT_NEAR(neckUp.y, 0, 1e-6);
    EXPECT_NEAR(neckUp.z, 1, 1e-12) << "the neck's rest rotation takes +y to +z";
}
