// The pose mapper and its bone-group pairs: set-up over real skeletons, poses carried both ways, the
// chain measures and frames against independent models, and the refusals.
#include <limits>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include <Imath/ImathMatrixAlgo.h>

#include "testkit/PythonOracle.h"
#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/mannequin/VKCNnbItemBones.h"
#include "velkor/mannequin/VKCPoseMapper.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"
#include "velkor/physics/tests/BvhSkeleton.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

using PairPtr = VKCNnbBoneGroupPair::Ptr;

// Takes the largest absolute difference over the nine entries, so one bound such as 1e-9 limits
// each entry on its own. It is not an angle between the two rotations.
double Distance(const M33d& a, const M33d& b) {
    double d = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) d = std::max(d, std::fabs(a[i][j] - b[i][j]));
    return d;
}

// Imath multiplies row vectors from the left, so the translation sits in row 3 and the rotation in
// the upper left block copied here.
M33d Upper33(const M44d& m) {
    M33d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
    return r;
}

// With row vectors a world rotation is local times parent world, so the local part is the world
// times the inverse of the parent's. The transpose serves as that inverse, which holds for pure
// rotations without scale. A bone without parent answers its world rotation.
M33d LocalRotation(const NnbBonePtr& bone) {
    const M33d w = bone->GetWorldRotation();
    const auto parent = bone->GetParent();
    return parent ? w * parent->GetWorldRotation().transposed() : w;
}

// The angle is in radians. The axis may have any length but zero, because it is normalized here.
Quatd AxisAngle(V3d axis, double angle) {
    Quatd q;
    q.setAxisAngle(axis.normalized(), angle);
    return q;
}

// Visits a pair before its children, depth first. An empty pair ends the walk, so an empty root
// visits nothing.
void ForEachPair(const PairPtr& pair, const std::function<void(const PairPtr&)>& visit) {
    if (!pair) return;
    visit(pair);
    for (const auto& child : pair->GetPairChildren()) ForEachPair(child, visit);
}

// Two skeletons, their bone trees and a mapper over them.
struct Mapped {
    // Turns texts into names for both skeletons and the pairs. Lookups through Src and Dst use the
    // same book, so they ask with the names the skeletons were built from.
    NameBook names;
    // Wherever a side is given as a number, 0 stands for the source and 1 for the destination. The
    // source is the Nnb skeleton and the destination the character's.
    std::shared_ptr<VKCNnbDeformBone> source, destination;
    NnbBonePtr srcTree, dstTree;
    // The order is fixed: skeletons and pairs first, then MakeInfo, then Setup. Each step reads
    // what the one before it stored.
    std::shared_ptr<VKIBoneGroupPair> pairs;
    std::shared_ptr<VKIBoneMappingInfo> info;
    std::shared_ptr<VKIPoseMapper> mapper;

    // Reaches the concrete class for getters the tests need. It dereferences the mapper, so it may
    // be called once Setup has created one.
    VKCPoseMapper& Mapper() const { return static_cast<VKCPoseMapper&>(*mapper); }
    // The rest matrices are taken from the skeletons at this moment. A test that wants distorted
    // rest matrices therefore edits the info after this call and before Setup.
    void MakeInfo() {
        info = VKCBoneMappingInfo::Create(pairs);
        info->SetSrcNameMatrices(RestList(source));
        info->SetDstNameMatrices(RestList(destination));
    }
    // Builds new trees and a new mapper on each call, so bones taken from earlier trees do not
    // belong to the new mapping. A test that must keep its trees calls Setup on the mapper itself.
    // The result is false where the mapper refuses the mapping, and the mapper stays reachable
    // even then.
    bool Setup() {
        srcTree = BuildSourceBoneTree(source);
        dstTree = BuildDestinationBoneTree(destination);
        mapper = CreatePoseMapper(info);
        return mapper->Setup(srcTree, dstTree);
    }
    // Searches the tree as it is now, so branches that fitting copied into the source tree are
    // found here too.
    NnbBonePtr Src(const std::string& t) { return VKCPoseMapper::FindCounterpart(srcTree, names(t)); }
    NnbBonePtr Dst(const std::string& t) { return VKCPoseMapper::FindCounterpart(dstTree, names(t)); }
};

// The 67-bone standard skeleton, each bone with a rest turn of its own.
std::shared_ptr<VKCNnbDeformBone> StandardSkeleton() {
    std::vector<VKDPresetNode> description;
    // The bounds are inclusive: 2068 - 2002 + 1 = 67 bones.
    for (uint32_t n = 2002; n <= 2068; ++n) {
        VKDPresetNode node;
        node.name = GetHumanoidBoneNameById(n);
        node.parentName = GetHumanoidBoneNameById(StandardBoneParent(n));
        // Offsets and turns vary with the number so that neighbouring bones differ. For 2003 the
        // offset is (0.01, 0.1, 0.04) and the turn 0.3 rad about (2, 1, 1). The constant 0.1 keeps
        // each bone from having no length and the constant 1.0 keeps the axis from being zero.
        // Multiples of 5 get no turn.
        node.SetLocation(VKDLocation(V3d(0.01 * (n % 7), 0.1, 0.02 * (n % 3)),
                                     AxisAngle(V3d(n % 3, 1.0, n % 2), 0.1 * (n % 5))));
        description.push_back(node);
    }
    return BuildNnbSkeleton(description);
}

std::string H(uint32_t n) { return Text(GetHumanoidBoneNameById(n)); }

// Hips, spine, legs, shoulders, arms and fingers, every name mapped onto itself.
std::shared_ptr<VKIBoneGroupPair> StandardPairs(NameBook& names) {
    // Uses one list for both sides, which is what lets the test look up a bone's twin by its own
    // name.
    const auto same = [&](std::vector<uint32_t> numbers) {
        std::vector<std::string> t;
        for (uint32_t n : numbers) t.push_back(H(n));
        return Pair(names, 0, t, t);
    };
    // A pair does not name the bone its chain starts from: that is the parent of the first name.
    // Three names thus make a chain of four bones and three segments.
    auto root = same({2002});
    auto hips = same({2003});
    root->AddChild(hips);
    auto spine = same({2005, 2006, 2007, 2008});
    hips->AddChild(spine);
    hips->AddChild(same({2061, 2062, 2063}));
    hips->AddChild(same({2066, 2067, 2068}));
    // Numbers run alike on both sides. For 2012 the shoulder pair names 2013, the arm pair 2014
    // and 2015, and the five finger pairs start at 2017, 2021, 2025, 2029 and 2033, with three
    // names each.
    for (uint32_t shoulder : {2012u, 2036u}) {
        auto s = same({shoulder + 1});
        auto arm = same({shoulder + 2, shoulder + 3});
        for (uint32_t finger = shoulder + 4; finger < shoulder + 24; finger += 4) arm->AddChild(same({finger + 1, finger + 2, finger + 3}));
        // The arm hangs under the shoulder pair and that under the spine, following the order in
        // which turns are inherited down the body.
        s->AddChild(arm);
        spine->AddChild(s);
    }
    return root;
}

} // namespace

// With equal skeletons the right answer is known without a model: the destination has to copy the
// source. First the rest pose must give the rest rotations and identity corrections, then random
// poses must come back bone by bone.
TEST(VelkorPoseMapper, EqualSkeletonsCarryRestAndRandomPosesExactly) {
    Mapped m;
    m.source = StandardSkeleton();
    m.destination = StandardSkeleton();
    m.pairs = StandardPairs(m.names);
    m.MakeInfo();
    ASSERT_TRUE(m.Setup());
    // The hips pair is recognised by its first bone, the one its chain starts from, and not by the
    // name listed in the pair.
    EXPECT_TRUE(IsHipsBoneName(m.Mapper().GetHipsPair()->GetBones(0).front()->GetName()));
    EXPECT_GT(m.Mapper().GetTolerance(), 0.0);

    // No bone has been turned yet, so this carries the rest pose.
    m.mapper->MapPoseToDestination();
    const auto& driven = m.Mapper().GetChainBones(1);
    size_t checked = 0;
    for (const auto& bone : driven) {
        // The tree root has no parent and is left out of the comparison here and in the loops
        // below.
        if (!bone->GetParent()) continue;
        M33d rest;
        ASSERT_TRUE(m.Mapper().GetRestRotation(bone->GetName(), rest, 1));
        const auto it = m.Mapper().GetDestinationRotations().find(bone);
        ASSERT_NE(it, m.Mapper().GetDestinationRotations().end());
        EXPECT_LT(Distance(it->second, rest), 1e-9) << Text(bone->GetName());
        ++checked;
    }
    // Shows that the loop above really compared bones. An empty or short list of driven bones
    // would otherwise pass unnoticed.
    EXPECT_GT(checked, 40u);
    ForEachPair(m.Mapper().GetGroupRoot(),
                [](const PairPtr& p) { EXPECT_LT(Distance(p->GetLastCorrection(), M33d()), 1e-9); });

    // The constant seed gives the same sequence of engine values on each run, so a failing pose
    // can be produced again.
    std::mt19937_64 engine(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int pose = 0; pose < 5; ++pose) {
        for (const auto& bone : m.Mapper().GetChainBones(0)) {
            if (!bone->GetParent()) continue;
            // Four numbers scaled to unit length make a rotation. Large turns are included on
            // purpose of the comparison, since equal skeletons must agree at any angle.
            Quatd q(uniform(engine), uniform(engine), uniform(engine), uniform(engine));
            bone->SetLocalRotation(q.normalized().toMatrix33());
        }
        m.mapper->MapPoseToDestination();
        for (const auto& bone : driven) {
            if (!bone->GetParent()) continue;
            const auto twin = VKCPoseMapper::FindCounterpart(m.srcTree, bone->GetName());
            // Compares local rotations rather than world ones, so an error is reported at the bone
            // that has it and not at its descendants as well.
            EXPECT_LT(Distance(LocalRotation(bone), LocalRotation(twin)), 1e-9) << Text(bone->GetName());
        }
    }
}

namespace {

// The capture's skeleton as the character and a humanoid of the same joints, other names and rest turns
// of its own as the Nnb skeleton.
struct BvhRig : Mapped {
    // The joints have to be listed with parents before children, because the constructor reads the
    // parent's name and world turn while handling the child.
    std::vector<bvhtest::Joint> joints;
    // Leads from a capture joint to the name its bone has in the Nnb skeleton. The pair lists
    // below are written in joint names and translated through it.
    std::map<std::string, std::string> sourceName;

    BvhRig() {
        joints = bvhtest::ReadJoints();
        // Rest turns are chosen in world space, and the local ones derived from them. This lets
        // the joint positions stay those of the capture whatever the turns are.
        std::map<std::string, Quatd> world;
        std::vector<VKDPresetNode> src, dst;
        for (size_t i = 0; i < joints.size(); ++i) {
            const auto& j = joints[i];
            const uint32_t n = bvhtest::HumanoidNumber(j.name);
            // A joint without a humanoid number gets its own name with a prefix, so it still
            // exists in the source but under a different name.
            sourceName[j.name] = n ? H(n) : "src_" + j.name;
            // The turn stays within 0.3 rad. The first joint, for example, turns by 0.3 * sin(1),
            // about 0.25 rad, around (1, 0, 2).
            const Quatd w = AxisAngle(V3d(1.0, double(i % 3), 2.0), 0.3 * std::sin(double(i) + 1.0));
            world[j.name] = w;
            const M33d parentWorld = j.parent.empty() ? M33d() : world[j.parent].toMatrix33();
            VKDPresetNode s;
            s.name = names(sourceName[j.name]);
            s.parentName = j.parent.empty() ? VKDName() : names(sourceName[j.parent]);
            const Quatd local = Imath::extractQuat(M44d(w.toMatrix33() * parentWorld.transposed(), V3d(0, 0, 0)));
            // The offset is known in world axes and must be stored in the parent's. Multiplying by
            // the transposed parent turn undoes that turn, so the source joints rest at the same
            // places as the character's.
            s.SetLocation(VKDLocation(j.offset * parentWorld.transposed(), local.normalized()));
            src.push_back(s);
            VKDPresetNode d;
            d.name = names(j.name);
            d.parentName = j.parent.empty() ? VKDName() : names(j.parent);
            // The character rests without turns, as the capture does. A recorded local rotation
            // can then be set on its bone unchanged.
            d.SetLocation(VKDLocation(j.offset, Quatd()));
            dst.push_back(d);
        }
        source = BuildNnbSkeleton(src);
        destination = BuildNnbSkeleton(dst);
        // The lists name capture joints, and the source side is looked up from them. A joint the
        // capture lacks throws at the lookup instead of making a wrong pair.
        const auto pair = [&](int32_t longFormat, std::vector<std::string> joints) {
            std::vector<std::string> s;
            for (const auto& j : joints) s.push_back(sourceName.at(j));
            return Pair(names, longFormat, s, joints);
        };
        pairs = pair(0, {"Hips"});
        auto hips = pair(0, {"LowerBack"});
        pairs->AddChild(hips);
        // The first argument 1 makes the first name the start of the chain itself. This chain
        // therefore begins at LowerBack, where the pair above ends, and does not turn the bone
        // above it a second time.
        auto trunk = pair(1, {"LowerBack", "Spine", "Spine1"});
        hips->AddChild(trunk);
        // Chains start and end at joints apart: a segment of no length has only a borrowed direction.
        trunk->AddChild(pair(0, {"Neck1", "Head"}));
        trunk->AddChild(pair(0, {"LeftArm", "LeftForeArm", "LeftHand"}));
        trunk->AddChild(pair(0, {"RightArm", "RightForeArm", "RightHand"}));
        hips->AddChild(pair(0, {"LeftUpLeg", "LeftLeg", "LeftFoot", "LeftToeBase"}));
        hips->AddChild(pair(0, {"RightUpLeg", "RightLeg", "RightFoot", "RightToeBase"}));
        // The constructor finishes the info, so a test has nothing left to call but Setup.
        MakeInfo();
    }
};

// Per recorded frame: each joint's local rotation (w x y z) and its world position, from numpy and scipy.
std::vector<std::string> BvhFrames(int count) {
    // An independent model of the capture. Frame f reads row f * 37 modulo the number of frames,
    // which spreads the samples over the recording. Rotations are multiplied in channel order, and
    // position channels are consumed but not used, so the root stays at its offset. numpy works
    // with column vectors and Imath with row vectors, but a quaternion means the same turn in
    // both, which is why rotations travel as quaternions.
    return testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "from scipy.spatial.transform import Rotation\n"
        "path, count = sys.stdin.readline().strip(), int(sys.stdin.readline())\n"
        "joints, stack, pending, lines = [], [], None, open(path).read().split('\\n')\n"
        "i = 0\n"
        "while i < len(lines):\n"
        "    w = lines[i].split(); i += 1\n"
        "    if not w: continue\n"
        "    if w[0] in ('ROOT', 'JOINT'): pending = w[1]\n"
        "    elif w[0] == 'End': pending = None\n"
        "    elif w[0] == '{': stack.append(pending)\n"
        "    elif w[0] == '}': stack.pop()\n"
        "    elif w[0] == 'OFFSET' and stack and stack[-1] is not None:\n"
        "        parents = [s for s in stack[:-1] if s is not None]\n"
        "        joints.append([stack[-1], parents[-1] if parents else None, np.array([float(x) for x in w[1:4]]), []])\n"
        "    elif w[0] == 'CHANNELS' and stack and stack[-1] is not None:\n"
        "        joints[-1][3] = w[2:]\n"
        "    elif w[0] == 'MOTION': break\n"
        "frames = int(lines[i].split()[1]); i += 2\n"
        "rows = [l.split() for l in lines[i:i + frames]]\n"
        "for f in range(count):\n"
        "    values = [float(x) for x in rows[(f * 37) % frames]]\n"
        "    k, world, pos, out = 0, {}, {}, []\n"
        "    for name, parent, offset, channels in joints:\n"
        "        r = np.eye(3)\n"
        "        for c in channels:\n"
        "            v = values[k]; k += 1\n"
        "            if c.endswith('rotation'):\n"
        "                r = r @ Rotation.from_euler(c[0].lower(), v, degrees=True).as_matrix()\n"
        "        pw = world[parent] if parent else np.eye(3)\n"
        "        pp = pos[parent] if parent else np.zeros(3)\n"
        "        world[name] = pw @ r\n"
        "        pos[name] = pp + pw @ offset\n"
        "        x, y, z, s = Rotation.from_matrix(r).as_quat()\n"
        "        out += [name, repr(s), repr(x), repr(y), repr(z)] + [repr(c) for c in pos[name]]\n"
        "    print(' '.join(out))\n",
        {bvhtest::kBvhPath, std::to_string(count)});
}

// The two maps are in different spaces: rotations are relative to the parent joint, positions are
// in the world. Both are keyed by joint name.
struct FramePose {
    std::map<std::string, Quatd> rotation;
    std::map<std::string, V3d> position;
};

FramePose ParseFrame(const std::string& line) {
    FramePose pose;
    std::istringstream in(line);
    std::string name;
    // Each round takes a name and seven numbers, the quaternion with its scalar part first as the
    // script prints it. The loop ends when no further name can be read.
    while (in >> name) {
        Quatd q;
        V3d p;
        in >> q.r >> q.v.x >> q.v.y >> q.v.z >> p.x >> p.y >> p.z;
        pose.rotation[name] = q;
        pose.position[name] = p;
    }
    return pose;
}

} // namespace

// The character takes a recorded pose, the pose goes to the Nnb skeleton and then back. Directions
// are checked after the first leg against the recorded positions, and local rotations after the
// second against the recorded ones.
TEST(VelkorPoseMapper, MotionCapturePoseCarriedToTheNnbSkeletonAndBack) {
    BvhRig rig;
    ASSERT_TRUE(rig.Setup());
    const auto frames = BvhFrames(30);
    // The loop below runs over the lines received, so a script that printed nothing would
    // otherwise leave the test with nothing to check.
    ASSERT_EQ(frames.size(), 30u);
    const auto& driven = rig.Mapper().GetChainBones(1);
    // A chain turns its bones except the last, which gives the final segment its end. The short
    // pairs name 1 + 1 + 2 + 3 + 3 + 4 + 4 = 18 bones and so have 18 segments; the trunk's three
    // names, starting at the first, add 2.
    EXPECT_EQ(driven.size(), 20u);
    for (size_t f = 0; f < frames.size(); ++f) {
        const FramePose pose = ParseFrame(frames[f]);
        ASSERT_EQ(pose.rotation.size(), rig.joints.size());
        // Sets the joints of the whole capture, also those outside the chains, because a joint
        // between two chains still turns what hangs below it.
        for (const auto& [name, q] : pose.rotation) rig.Dst(name)->SetLocalRotation(q.toMatrix33());
        ASSERT_TRUE(rig.mapper->MapPoseToSource(rig.srcTree));

        // Each Nnb chain points where the character's chain points.
        ForEachPair(rig.Mapper().GetGroupRoot(), [&](const PairPtr& p) {
            const auto& s = p->GetBones(0);
            const auto& d = p->GetBones(1);
            const std::string first = Text(d.front()->GetName()), last = Text(d.back()->GetName());
            // The first chain starts at the tree's own root, which is not a capture joint and has
            // no recorded position.
            if (!pose.position.count(first) || !pose.position.count(last)) return;
            const V3d want = pose.position.at(last) - pose.position.at(first);
            // A chain whose ends nearly meet has no usable direction, and normalizing it would
            // only compare rounding noise.
            if (want.length() < 1e-3) return;
            // The two sides differ in proportions, so only the direction from first to last bone
            // is compared.
            const V3d got = s.back()->GetWorldPosition() - s.front()->GetWorldPosition();
            EXPECT_LT((got.normalized() - want.normalized()).length(), 1e-6) << "frame " << f << " chain to " << last;
        });

        // Clears the recorded pose from the driven bones. Without it the return transfer could do
        // nothing and still match.
        for (const auto& bone : driven)
            if (bone->GetParent()) bone->SetLocalRotation(M33d());
        rig.mapper->MapPoseToDestination();
        EXPECT_EQ(rig.dstTree->GetWorldRotation(), M33d()) << "the character's root is never turned";
        for (const auto& bone : driven) {
            if (!bone->GetParent()) continue;
            const std::string name = Text(bone->GetName());
            EXPECT_LT(Distance(LocalRotation(bone), pose.rotation.at(name).toMatrix33()), 1e-6) << "frame " << f << " " << name;
        }
    }
}

namespace {

// A small humanoid: hips, a spine, a left leg; the character's leg has more and uneven segments, one of
// them of no length. Rows can be changed before the mapping is made.
struct ChainRig : Mapped {
    // Rows give name, parent and offset from the parent. No turns are given, so the rest rotations
    // are the identity and results can be worked out by hand.
    std::vector<BoneRow> srcRows{
        {"hips_bb_", "none", {0, 1, 0}},
        {"spine_bb_", "hips_bb_", {0, 0.25, 0}},
        {"leftupleg_bb_", "hips_bb_", {0.1, -0.05, 0}},
        {"leftleg_bb_", "leftupleg_bb_", {0, -0.5, 0}},
        {"leftfoot_bb_", "leftleg_bb_", {0, -0.3, 0.05}},
        {"lefttoebase_bb_", "leftfoot_bb_", {0, -0.02, 0.12}},
    };
    // KneeB has the same place as Knee and makes a segment of no length. With Shin and Ankle the
    // leg has five segments against three on the other side, so bones cannot be paired one to one.
    std::vector<BoneRow> dstRows{
        {"Pelvis", "none", {0, 1.1, 0}},
        {"Waist", "Pelvis", {0, 0.3, 0}},
        {"Thigh", "Pelvis", {0.12, -0.06, 0}},
        {"Knee", "Thigh", {0, -0.3, 0}},
        {"KneeB", "Knee", {0, 0, 0}},
        {"Shin", "KneeB", {0, -0.27, 0.02}},
        {"Ankle", "Shin", {0, -0.2, 0.03}},
        {"Toe", "Ankle", {0, -0.03, 0.1}},
    };
    // Neither list names the thigh, although both chains start there as the parent of the first
    // name.
    std::vector<std::string> legSrc{"leftleg_bb_", "leftfoot_bb_", "lefttoebase_bb_"};
    std::vector<std::string> legDst{"Knee", "KneeB", "Shin", "Ankle", "Toe"};
    // A test can put another first bone here to see the root pair refused or the hips not
    // recognised.
    std::vector<std::string> rootSrc{"hips_bb_"};
    bool withLeg = true;

    // Rows, name lists and the leg switch are read here, so changes to them must come before.
    // Changes to the rest matrices must come after, because the last step writes them anew.
    void Make() {
        source = BuildNnbSkeleton(Description(names, srcRows));
        destination = BuildNnbSkeleton(Description(names, dstRows));
        pairs = Pair(names, 0, rootSrc, {"Pelvis"});
        auto hips = Pair(names, 0, {"spine_bb_"}, {"Waist"});
        pairs->AddChild(hips);
        if (withLeg) hips->AddChild(Pair(names, 0, legSrc, legDst));
        MakeInfo();
    }
    // Goes from the root pair to its first child, the hips pair, and on to the first child of
    // that. It needs a created mapper and a rig made with its leg, since front() on an empty list
    // is undefined.
    PairPtr Leg() const { return Mapper().GetGroupRoot()->GetPairChildren().front()->GetPairChildren().front(); }
};

// Seventeen significant digits carry a double through text without loss, so both sides calculate
// with identical inputs.
std::string Numbers(const std::vector<double>& v) {
    std::ostringstream out;
    out.precision(17);
    for (double x : v) out << x << ' ';
    return out.str();
}

} // namespace

// Lengths, parameters, index tables and joint maps of one uneven pair of chains are compared with
// a model written separately in Python. Stretching comes last because it changes the source bones
// that the earlier checks measure.
TEST(VelkorPoseMapper, ChainMeasuresMatchAForwardSweepModel) {
    ChainRig rig;
    rig.Make();
    ASSERT_TRUE(rig.Setup());
    const auto leg = rig.Leg();
    // The tolerance is also the smallest length a segment can have. It replaces the zero length of
    // KneeB, so that the chain parameters keep rising and no weight divides by zero.
    const double eps = rig.Mapper().GetTolerance();
    // The height: the hips pair's spine and the leg's bones below the thigh, on the character.
    EXPECT_NEAR(rig.Mapper().GetSkeletonHeight(), (1.1 + 0.3) - (1.1 - 0.06 - 0.3 - 0.27 - 0.2 - 0.03), 1e-12);
    std::vector<double> srcLengths, dstLengths;
    for (const auto* rows : {&rig.srcRows, &rig.dstRows}) {
        auto& lengths = rows == &rig.srcRows ? srcLengths : dstLengths;
        // Rows 0 to 2 lead to the thigh and lie outside the chain. Row 3 holds the first offset
        // inside it, and the clamp repeats what the mapper does to short segments.
        for (size_t k = 3; k < rows->size(); ++k) lengths.push_back(std::max((*rows)[k].position.length(), eps));
    }
    const auto& s = leg->GetChain(0);
    const auto& d = leg->GetChain(1);
    ASSERT_EQ(s.lengths.size(), 3u);
    ASSERT_EQ(d.lengths.size(), 5u);
    for (size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(s.lengths[k], srcLengths[k]);
    for (size_t k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(d.lengths[k], dstLengths[k]);

    // Positions along a chain run from 0 to 1. The knee lies at 0.3 of 0.877, so its segment's
    // middle is near 0.171; the first source middle is near 0.270, which gives index 0 and weight
    // 0.171 / 0.270, about 0.63. For joints, the Ankle at 0.881 is nearest to the source foot at
    // 0.869, while the joint following it is the toe base at 1. Chain ends are paired with chain
    // ends.
    const auto lines = testkit::RunPython(
        "import numpy as np\n"
        "def params(l):\n"
        "    j = np.cumsum(l) / np.sum(l); j[-1] = 1.0\n"
        "    m = (np.concatenate([[0.0], j[:-1]]) + j) / 2\n"
        "    return j, m\n"
        "def index(m, other):\n"
        "    idx, wt, p = [], [], 0\n"
        "    for x in m:\n"
        "        while p < len(other) and other[p] < x: p += 1\n"
        "        a = other[p - 1] if p > 0 else 0.0\n"
        "        b = other[p] if p < len(other) else 1.0\n"
        "        idx.append(p); wt.append((x - a) / (b - a))\n"
        "    return idx, wt\n"
        "def joints(values, keys):\n"
        "    J = np.concatenate([[0.0], np.cumsum(values)]); J[1:-1] /= J[-1]; J[-1] = 1.0\n"
        "    D = np.concatenate([[0.0], np.cumsum(keys)]); D[1:-1] /= D[-1]; D[-1] = 1.0\n"
        "    Q = np.append((J[:-1] + J[1:]) / 2, 1.0)\n"
        "    near, follow, q, r = [0], [0], 0, 0\n"
        "    for k in range(1, len(D) - 1):\n"
        "        while Q[q] < D[k]: q += 1\n"
        "        while J[r] < D[k]: r += 1\n"
        "        near.append(q); follow.append(r)\n"
        "    near.append(len(J) - 1); follow.append(len(J) - 1)\n"
        "    return near, follow\n"
        "s = np.array([float(x) for x in input().split()])\n"
        "d = np.array([float(x) for x in input().split()])\n"
        "sj, sm = params(s); dj, dm = params(d)\n"
        "for v in (sj, sm, dj, dm): print(' '.join(repr(x) for x in v))\n"
        "for a, b in ((dm, sm), (sm, dm)):\n"
        "    i, w = index(a, b)\n"
        "    print(' '.join(str(x) for x in i)); print(' '.join(repr(x) for x in w))\n"
        "for v, k in ((s, d), (d, s)):\n"
        "    n, f = joints(v, k)\n"
        "    print(' '.join(str(x) for x in n)); print(' '.join(str(x) for x in f))\n",
        {Numbers(srcLengths), Numbers(dstLengths)});
    // Four lines of parameters, four of indices and weights, and four of joint maps. The reads
    // below pick them by position, so the script's print order matters.
    ASSERT_EQ(lines.size(), 12u);
    const auto read = [&](size_t line) {
        std::vector<double> v;
        std::istringstream in(lines[line]);
        for (double x; in >> x;) v.push_back(x);
        return v;
    };
    // An ASSERT inside this lambda leaves the lambda alone. Unequal sizes are thus reported for
    // one table, its elements are skipped, and the test goes on with the next.
    const auto near = [](const std::vector<double>& a, const std::vector<double>& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << what << " " << i;
    };
    near(s.jointParams, read(0), "source joints");
    near(s.midParams, read(1), "source middles");
    near(d.jointParams, read(2), "destination joints");
    near(d.midParams, read(3), "destination middles");
    // Indices are converted to doubles so that one comparison serves both kinds of table. Small
    // integers are exact in a double.
    near(std::vector<double>(d.toOtherIndex.begin(), d.toOtherIndex.end()), read(4), "destination indices");
    near(d.toOtherWeight, read(5), "destination weights");
    near(std::vector<double>(s.toOtherIndex.begin(), s.toOtherIndex.end()), read(6), "source indices");
    near(s.toOtherWeight, read(7), "source weights");
    // Joint maps: keys are destination bones (lines 8, 9) or source bones (10, 11), values by chain index.
    const auto indexOf = [](const std::vector<NnbBonePtr>& chain, const NnbBonePtr& bone) {
        return double(std::find(chain.begin(), chain.end(), bone) - chain.begin());
    };
    // Runs in the order of the script's output: destination bones as keys first, then source
    // bones.
    for (int keySide = 1; keySide >= 0; --keySide) {
        const auto& keys = leg->GetBones(keySide);
        const auto& values = leg->GetBones(1 - keySide);
        std::vector<double> nearest, following;
        for (const auto& key : keys) {
            nearest.push_back(indexOf(values, keySide == 1 ? rig.mapper->GetNearestSourceBone(key)
                                                            : rig.mapper->GetNearestDestinationBone(key)));
            following.push_back(indexOf(values, keySide == 1 ? rig.mapper->GetFollowingSourceBone(key)
                                                              : rig.mapper->GetFollowingDestinationBone(key)));
        }
        near(nearest, read(keySide == 1 ? 8 : 10), keySide == 1 ? "nearest source" : "nearest destination");
        near(following, read(keySide == 1 ? 9 : 11), keySide == 1 ? "following source" : "following destination");
    }

    // Stretching: each source chain takes its destination chain's length, segments in proportion.
    double srcSum = 0, dstSum = 0;
    for (double l : srcLengths) srcSum += l;
    for (double l : dstLengths) dstSum += l;
    // The factor is the destination sum over the source sum, here about 0.877 / 0.926 = 0.948, so
    // the first source segment goes from 0.5 to about 0.474. The same factor for the whole chain
    // keeps its proportions.
    ASSERT_TRUE(leg->ScaleChainLengths(rig.srcTree));
    for (size_t k = 3; k < rig.srcRows.size(); ++k) {
        const auto bone = rig.Src(rig.srcRows[k].name);
        EXPECT_NEAR(bone->GetLocalPosition().length(), rig.srcRows[k].position.length() * dstSum / srcSum, 1e-12);
    }
    // Read through the pair again, so the measures stored after the stretching are the ones held
    // against the lower limit.
    for (double l : leg->GetChain(0).lengths) EXPECT_GE(l, eps);
}

// All lines but the last given to the script hold two vectors, and the last describes a rest
// frame. The model builds the same rotations from axis and angle through scipy.
TEST(VelkorPoseMapper, ShortestArcsAndRestFramesAgainstScipy) {
    std::mt19937_64 engine(3);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<std::string> cases;
    std::vector<M33d> ours;
    for (int i = 0; i < 12; ++i) {
        const V3d a(uniform(engine), uniform(engine), uniform(engine)), b(uniform(engine), uniform(engine), uniform(engine));
        // The vectors go in with their random lengths, so this also shows that the arc depends on
        // direction alone.
        ours.push_back(ShortestArc(a, b));
        std::ostringstream line;
        line.precision(17);
        line << a.x << ' ' << a.y << ' ' << a.z << ' ' << b.x << ' ' << b.y << ' ' << b.z;
        cases.push_back(line.str());
    }
    // A rest frame: the leg of the chain rig, its group frame turning the first segment onto the chain.
    ChainRig rig;
    rig.Make();
    ASSERT_TRUE(rig.Setup());
    const auto leg = rig.Leg();
    // Only the source chain's frame is tested. The character's leg would bring in a segment of no
    // length, for which an arc has no axis.
    const auto& s = leg->GetChain(0);
    std::ostringstream frame;
    frame.precision(17);
    // The last line holds nine matrix entries row by row and then three numbers for each of the
    // three segments, 18 in all. The script cuts it at the ninth.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) frame << s.restMatrices[0][r][c] << ' ';
    for (const V3d& v : s.segments) frame << v.x << ' ' << v.y << ' ' << v.z << ' ';
    cases.push_back(frame.str());
    // The arc is transposed at the end because scipy's matrices act on column vectors. The group
    // frame is the first bone's rest matrix times the arc from the first segment to the sum of the
    // segments. Each segment's matrix is the arc from that sum to the segment, expressed in the
    // group frame.
    const auto lines = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "from scipy.spatial.transform import Rotation\n"
        "rows = [[float(x) for x in l.split()] for l in sys.stdin]\n"
        "def arc(a, b):\n"
        "    axis = np.cross(a, b)\n"
        "    angle = np.arctan2(np.linalg.norm(axis), np.dot(a, b))\n"
        "    return Rotation.from_rotvec(axis / np.linalg.norm(axis) * angle).as_matrix().T\n"
        "for r in rows[:-1]:\n"
        "    print(' '.join(repr(x) for x in arc(np.array(r[:3]), np.array(r[3:])).flatten()))\n"
        "r = rows[-1]\n"
        "a = np.array(r[:9]).reshape(3, 3)\n"
        "segs = np.array(r[9:]).reshape(-1, 3)\n"
        "chain = segs.sum(axis=0)\n"
        "frame = a @ arc(segs[0], chain)\n"
        "print(' '.join(repr(x) for x in frame.flatten()))\n"
        "for k in range(len(segs)):\n"
        "    x = frame @ arc(chain, segs[k])\n"
        "    print(' '.join(repr(v) for v in (x @ frame.T).flatten()))\n",
        cases);
    // Twelve arcs, one group frame and one matrix for each of three segments make 16 lines.
    ASSERT_EQ(lines.size(), 13u + s.segments.size());
    const auto matrix = [&](size_t line) {
        M33d m;
        std::istringstream in(lines[line]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) in >> m[r][c];
        return m;
    };
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_LT(Distance(ours[i], matrix(i)), 1e-9) << cases[i];
    EXPECT_LT(Distance(leg->GetSrcRestFrame(), matrix(12)), 1e-9);
    for (size_t k = 0; k < s.segments.size(); ++k) EXPECT_LT(Distance(s.segmentFromGroup[k], matrix(13 + k)), 1e-9) << k;
}

namespace {

// Hips, spine, left leg and a left shoulder whose length on each side is given; the Nnb shoulder is raised
// about z and the character's answer read back as an angle.
double CarriedShoulderAngle(double sourceLength, double destinationLength, double degrees) {
    Mapped m;
    // The length goes into the offset of the arm, the child of the shoulder bone. It changes the
    // shoulder's length and leaves the rest of the skeleton alike on both sides.
    const auto rows = [](double shoulder) {
        return std::vector<BoneRow>{
            {"hips_bb_", "none", {0, 1, 0}},
            {"spine_bb_", "hips_bb_", {0, 0.5, 0}},
            {"leftshoulder_bb_", "spine_bb_", {0.1, 0.2, 0}},
            {"leftarm_bb_", "leftshoulder_bb_", {shoulder, 0, 0}},
            {"leftupleg_bb_", "hips_bb_", {0.1, -0.1, 0}},
            {"leftleg_bb_", "leftupleg_bb_", {0, -0.5, 0}},
        };
    };
    m.source = BuildNnbSkeleton(Description(m.names, rows(sourceLength)));
    m.destination = BuildNnbSkeleton(Description(m.names, rows(destinationLength)));
    m.pairs = Pair(m.names, 0, {"hips_bb_"}, {"hips_bb_"});
    auto hips = Pair(m.names, 0, {"spine_bb_"}, {"spine_bb_"});
    m.pairs->AddChild(hips);
    // The leg takes no part in the measured angle. It is there because a mapping without trunk or
    // left leg has no height and is refused.
    hips->AddChild(Pair(m.names, 0, {"leftleg_bb_"}, {"leftleg_bb_"}));
    // Naming the arm makes the chain run from its parent, so the bone this pair turns is the
    // shoulder.
    hips->AddChild(Pair(m.names, 0, {"leftarm_bb_"}, {"leftarm_bb_"}));
    m.MakeInfo();
    // NAN fails a nearness check, so a refused mapping cannot be taken for an angle.
    if (!m.Setup()) return NAN;
    m.Src("leftshoulder_bb_")->SetLocalRotation(AxisAngle(V3d(0, 0, 1), degrees * M_PI / 180.0).toMatrix33());
    m.mapper->MapPoseToDestination();
    // With row vectors, row 0 is where the bone's x axis points. Its y and x parts give the angle
    // about z, which suits a turn made about that axis alone.
    const M33d w = m.Dst("leftshoulder_bb_")->GetWorldRotation();
    return std::atan2(w[0][1], w[0][0]) * 180.0 / M_PI;
}

} // namespace

// A shoulder of another length has to turn by another angle to reach correspondingly high. The
// tangent of the angle is multiplied by source length over destination length.
TEST(VelkorPoseMapper, ShoulderCorrectionKeepsTheTangentRatio) {
    // For a ratio of 2 at 30 degrees: tan 30 = 0.577, doubled 1.155, whose arc tangent is 49.1
    // degrees.
    const auto expected = [](double ratio, double degrees) {
        return std::atan(ratio * std::tan(degrees * M_PI / 180.0)) * 180.0 / M_PI;
    };
    // Expected angles are either corrected ones or the input itself where the correction is
    // skipped. At 0.05 degrees a ratio of 2 would give about 0.1, and at 90 degrees the tangent
    // has no finite value. The ratio is held between 0.2 and 5, so a ratio of 10 at 30 degrees
    // gives about 70.9.
    struct Case {
        const char* what;
        double sourceLength, destinationLength, degrees, want;
    } cases[] = {
        {"twice as long", 0.4, 0.2, 30.0, 49.106605350869096},
        {"half as long", 0.2, 0.4, 30.0, expected(0.5, 30.0)},
        {"equal", 0.3, 0.3, 40.0, 40.0},
        {"tiny turn skipped", 0.4, 0.2, 0.05, 0.05},
        {"right angle skipped", 0.4, 0.2, 90.0, 90.0},
        {"ratio 10 clamped to 5", 1.0, 0.1, 30.0, expected(5.0, 30.0)},
        {"ratio 1/10 clamped to 0.2", 0.1, 1.0, 30.0, expected(0.2, 30.0)},
    };
    for (const auto& c : cases) EXPECT_NEAR(CarriedShoulderAngle(c.sourceLength, c.destinationLength, c.degrees), c.want, 1e-6) << c.what;
    // Ties the helper to a plain number, so an error in its formula cannot cancel out in the
    // table.
    EXPECT_NEAR(expected(2.0, 30.0), 49.1066, 1e-4);
}

// One table of single changes to a rig that otherwise sets up. The rest of the test covers
// distortions small enough to pass, a mapping without height, and pairs whose mapper has gone.
TEST(VelkorPoseMapper, RefusalsAsOneTable) {
    // The label is more than a message: the loop below looks for words in it to decide when the
    // change is applied.
    struct Case {
        const char* what;
        std::function<void(ChainRig&)> change;
    } cases[] = {
        {"a bone the character lacks", [](ChainRig& r) { r.legDst[2] = "Nothing"; }},
        {"a rest matrix scaled by 1.02",
         [](ChainRig& r) {
             // The list is copied, changed and set back, so the info receives a complete new list.
             // Multiplying from the left distorts the bone's own axes and leaves its position
             // alone.
             auto rest = r.info->GetDstNameMatrices();
             for (auto& e : rest)
                 if (Text(e.name) == "Shin") e.matrix = M44d().scale(V3d(1.02, 1, 1)) * e.matrix;
             r.info->SetDstNameMatrices(rest);
         }},
        {"a rest matrix sheared by 0.02",
         [](ChainRig& r) {
             // The same steps on the source side, which shows that rest matrices are checked on
             // both.
             auto rest = r.info->GetSrcNameMatrices();
             for (auto& e : rest)
                 if (Text(e.name) == "leftfoot_bb_") e.matrix = M44d().shear(V3d(0.02, 0, 0)) * e.matrix;
             r.info->SetSrcNameMatrices(rest);
         }},
        {"an empty name list", [](ChainRig& r) { r.legSrc.clear(); }},
        {"a first named bone without parent", [](ChainRig& r) { r.rootSrc = {"root_group_"}; }},
        {"no hips pair",
         [](ChainRig& r) {
             for (auto* rows : {&r.srcRows})
                 for (auto& row : *rows) {
                     // The bone, the references to it as a parent and the pair's name list are
                     // changed together. The skeleton stays connected and the pair still finds its
                     // bone, so the missing hips name is what causes the refusal.
                     if (row.name == "hips_bb_") row.name = "pelvis_x";
                     if (row.parent == "hips_bb_") row.parent = "pelvis_x";
                 }
             r.rootSrc = {"pelvis_x"};
         }},
        {"no trunk or left-leg group: no height", [](ChainRig& r) { r.withLeg = false; }},
        {"a bone two chains rotate", [](ChainRig& r) { r.legDst = {"Waist"}; }},
    };
    {
        // Without this check an error in the rig itself would make all the refusals below pass for
        // the wrong reason.
        ChainRig base;
        base.Make();
        ASSERT_TRUE(base.Setup()) << "the unchanged rig";
    }
    for (const auto& c : cases) {
        ChainRig rig;
        // A label containing "rest matrix" marks a change to the info, which exists after Make.
        // The other changes alter rows or lists and have to come before Make reads them. A new
        // case needs a label that fits this.
        const bool afterInfo = std::string(c.what).find("rest matrix") != std::string::npos;
        if (!afterInfo) c.change(rig);
        rig.Make();
        if (afterInfo) c.change(rig);
        EXPECT_FALSE(rig.Setup()) << c.what;
    }
    // Scale and shear within the tolerance pass.
    for (const M44d& slight : {M44d().scale(V3d(1.005, 1, 1)), M44d().shear(V3d(0.005, 0, 0)), M44d().scale(V3d(0.995, 1, 1))}) {
        // Half a percent of scale or shear passes where the table's two percent is refused, so the
        // limit lies between them.
        ChainRig rig;
        rig.Make();
        auto rest = rig.info->GetDstNameMatrices();
        for (auto& e : rest)
            if (Text(e.name) == "Shin") e.matrix = slight * e.matrix;
        rig.info->SetDstNameMatrices(rest);
        EXPECT_TRUE(rig.Setup());
    }
    // The mapping without height: none at all before any chain is bound, zero over the hips pair alone.
    ChainRig bare;
    bare.withLeg = false;
    bare.Make();
    // This mapper is created but not set up, so its pairs have no chains and there is no bone
    // whose height could be taken.
    auto unbound = CreatePoseMapper(bare.info);
    EXPECT_FALSE(std::isfinite(static_cast<VKCPoseMapper&>(*unbound).MeasureSkeletonHeight(1)));
    // Setup is refused, yet the getters below can be read. The hips pair gives a single height,
    // and the span from highest to lowest is then zero.
    EXPECT_FALSE(bare.Setup());
    EXPECT_EQ(bare.Mapper().GetSkeletonHeight(), 0.0);
    EXPECT_EQ(bare.Mapper().GetTolerance(), 0.0);

    // An expired mapper: the pairs answer false and visit nothing.
    ChainRig rig;
    rig.Make();
    ASSERT_TRUE(rig.Setup());
    // The pair is fetched while the mapping is valid, because it is used below with its mapper
    // replaced.
    const auto leg = rig.Leg();
    {
        // The new mapper is owned by this block alone and is destroyed at its end. The pair does
        // not keep it alive, so the calls below find none.
        auto gone = std::make_shared<VKCPoseMapper>(*rig.info);
        leg->SetPoseMapper(gone);
    }
    EXPECT_FALSE(leg->BindChain(0));
    EXPECT_FALSE(leg->MeasureChain(0));
    EXPECT_FALSE(leg->ScaleChainLengths(rig.srcTree));
    // An empty tree root, and the wrong root for the reverse transfer.
    EXPECT_FALSE(rig.mapper->MapPoseToSource(nullptr));
    // Reverse transfer expects the root of the source tree. A bone from the character's tree is
    // refused instead of being posed.
    EXPECT_FALSE(rig.mapper->MapPoseToSource(rig.dstTree->GetChild(0)));
}

// Small queries on one rig that is set up once. The later blocks change the added bones, the rest
// list and the pose, so their order within the test matters.
TEST(VelkorPoseMapper, LookupsRestTablesAndAnchor) {
    ChainRig rig;
    rig.Make();
    ASSERT_TRUE(rig.Setup());
    auto& m = rig.Mapper();
    // Lookups: chain ends, the first and last pairing of a chain, empty for empty.
    EXPECT_TRUE(rig.mapper->IsDestinationChainEnd(rig.Dst("Thigh")));
    // Both ends count: the Thigh starts the leg chain without being named in the pair, and the Toe
    // finishes it. The Shin lies inside.
    EXPECT_TRUE(rig.mapper->IsDestinationChainEnd(rig.Dst("Toe")));
    EXPECT_FALSE(rig.mapper->IsDestinationChainEnd(rig.Dst("Shin")));
    // The ends of two chains are paired whatever their proportions, so these two answers follow
    // without any measuring.
    EXPECT_EQ(rig.mapper->GetNearestSourceBone(rig.Dst("Toe")), rig.Src("lefttoebase_bb_"));
    EXPECT_EQ(rig.mapper->GetNearestDestinationBone(rig.Src("leftupleg_bb_")), rig.Dst("Thigh"));
    EXPECT_EQ(rig.mapper->GetNearestSourceBone(nullptr), nullptr);
    EXPECT_EQ(rig.mapper->GetFollowingDestinationBone(nullptr), nullptr);
    EXPECT_TRUE(m.GetSourceLeaves().count(rig.Src("lefttoebase_bb_")));
    EXPECT_FALSE(m.GetSourceLeaves().count(rig.Src("leftfoot_bb_")));
    // An added bone answers through its copy both ways.
    const auto copy = rig.Src("spine_bb_");
    const auto extra = rig.Dst("Waist");
    m.AddAddedBone(extra, copy, true);
    EXPECT_TRUE(rig.mapper->IsAddedBone(extra));
    EXPECT_EQ(rig.mapper->GetNearestSourceBone(extra), rig.Src("spine_bb_"));
    EXPECT_EQ(rig.mapper->GetFollowingDestinationBone(copy), rig.Dst("Waist"));
    // Rest lookups: the first entry of a name wins; a text match is found when the identifier differs.
    M44d found;
    // This name is built from the text directly and not taken from the rig's book, so the match
    // has to be made by text.
    EXPECT_TRUE(m.GetRestMatrix(VKDName(Zantor::ZTString("Shin")), found, 1));
    EXPECT_EQ(found, Find(rig.destination, "Shin")->GetWorldLocation().ToMatrix());
    {
        // Two entries of one identifier: the first is kept.
        auto rest = rig.info->GetDstNameMatrices();
        // One entry goes to the back and one to the front, with the original between them.
        // Whichever rule the lookup followed, first, last or original, would show in the result.
        rest.push_back({rig.names("Shin"), M44d(7.0)});
        rest.insert(rest.begin(), {rig.names("Shin"), M44d().translate(V3d(4, 5, 6))});
        rig.info->SetDstNameMatrices(rest);
        // A second mapper is built because it must read the list after the change.
        const VKCPoseMapper twice(*rig.info);
        ASSERT_TRUE(twice.GetRestMatrix(rig.names("Shin"), found, 1));
        EXPECT_EQ(found, M44d().translate(V3d(4, 5, 6)));
    }
    // Fills the matrix with twos, a value that no rotation has, so a write by the failed lookup
    // would be seen.
    M33d untouched(2.0);
    EXPECT_FALSE(m.GetRestRotation(VKDName(Zantor::ZTString("Nowhere")), untouched, 1));
    EXPECT_EQ(untouched, M33d(2.0));
    // Registered bones are kept and cleared; the anchor mode kept.
    rig.mapper->RegisterBone(copy);
    EXPECT_EQ(m.GetRegisteredBones().size(), 1u);
    rig.mapper->ClearRegisteredBones();
    EXPECT_TRUE(m.GetRegisteredBones().empty());

    // The reverse transfer keeps the anchor in place: mode 0 the hips, mode 1 the spine.
    for (int32_t mode : {0, 1}) {
        // The mode is set before each transfer and selects the source bone that must not move
        // while the others do.
        rig.mapper->SetAnchorMode(mode);
        EXPECT_EQ(rig.mapper->GetAnchorMode(), mode);
        const auto anchor = mode == 1 ? rig.Src("spine_bb_") : rig.Src("hips_bb_");
        const V3d before = anchor->GetWorldPosition();
        // The angle is 0.4 rad in the first round and 1.4 in the second, so each round brings a
        // new pose and the source bones have a reason to move.
        rig.Dst("Pelvis")->SetLocalRotation(AxisAngle(V3d(1, 0, 0), 0.4 + mode).toMatrix33());
        ASSERT_TRUE(rig.mapper->MapPoseToSource(rig.srcTree));
        EXPECT_LT((anchor->GetWorldPosition() - before).length(), 1e-12) << mode;
    }
}

// Follows a point on a source bone to the matching place on the character. The matrix calls are
// then checked against the position and rotation found first, forwards and back.
TEST(VelkorPoseMapper, BoneTransformsThroughTheAttachmentOfAChain) {
    ChainRig rig;
    rig.Make();
    ASSERT_TRUE(rig.Setup());
    const auto foot = rig.names("leftfoot_bb_");
    // The starting values are no plausible result, so the checks below cannot pass on outputs that
    // were not written.
    V3d position(9, 9, 9);
    M33d rotation(3.0);
    ASSERT_TRUE(rig.mapper->ComputeBoneTransform(foot, 1.0, nullptr, position, rotation));
    // All rest rotations are the identity here, and the foot's joint lands on the character's leg.
    EXPECT_LT(Distance(rotation, M33d()), 1e-12);
    M44d in;
    // The angles must be set first, since setEulerAngles overwrites the whole matrix including the
    // translation row.
    in.setEulerAngles(V3d(0.2, -0.1, 0.4));
    in.translate(V3d(1, 2, 3));
    M44d out, back;
    ASSERT_TRUE(rig.mapper->ComputeBoneMatrix(foot, 1.0, in, nullptr, out, 1.0));
    // With row vectors the left factor acts first: the point goes through the given matrix and
    // then through the bone's transform. The rotation and position come from the call above.
    EXPECT_EQ(out, in * M44d(rotation, position));
    ASSERT_TRUE(rig.mapper->ComputeInverseBoneMatrix(foot, 1.0, back, out, 1.0));
    EXPECT_LT(Distance(Upper33(back), Upper33(in)), 1e-12);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[3][k], in[3][k], 1e-12);
    // The translation scale and the divisor.
    M44d scaled;
    // The scale applies to the translation row of the input before it is joined with the bone's
    // transform. The rotation is not scaled, as the hand-made matrix below shows.
    ASSERT_TRUE(rig.mapper->ComputeBoneMatrix(foot, 1.0, in, nullptr, scaled, 2.0));
    M44d doubled = in;
    for (int k = 0; k < 3; ++k) doubled[3][k] *= 2.0;
    EXPECT_EQ(scaled, doubled * M44d(rotation, position));
    // The divisor acts after the bone's transform has been taken off again, so an input
    // translation of (1, 2, 3) with a divisor of 4 comes back as a quarter of it.
    ASSERT_TRUE(rig.mapper->ComputeInverseBoneMatrix(foot, 1.0, back, out, 4.0));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[3][k], in[3][k] / 4.0, 1e-12);

    // Refusals leave the outputs alone.
    M44d untouched(5.0);
    EXPECT_FALSE(rig.mapper->ComputeBoneMatrix(VKDName(Zantor::ZTString("Nowhere")), 1.0, in, nullptr, untouched, 1.0));
    EXPECT_EQ(untouched, M44d(5.0));
    const auto leg = rig.Leg();
    // The pointer starts with a bone in it so that the two kinds of refusal can be told apart. The
    // last bone has no segment below it and leaves the target alone, whereas a point past the
    // chain's end clears it.
    NnbBonePtr target = rig.Dst("Toe");
    EXPECT_FALSE(leg->MapAttachment(rig.Src("lefttoebase_bb_"), V3d(0, 0, 0), target, position, rotation)) << "the last bone";
    EXPECT_EQ(target, rig.Dst("Toe"));
    EXPECT_FALSE(leg->MapAttachment(rig.Src("leftfoot_bb_"), V3d(0, -5, 50), target, position, rotation)) << "beyond the end";
    EXPECT_EQ(target, nullptr);
    EXPECT_FALSE(leg->MapAttachment(nullptr, V3d(0, 0, 0), target, position, rotation));
}

// A zero or non-finite divisor is refused: false, and the output left as it was instead of infinities or
// NaN.
TEST(VelkorPoseMapper, AZeroOrNonFiniteDivisorIsRefused) {
    ChainRig rig;
    rig.Make();
    ASSERT_TRUE(rig.Setup());
    const auto foot = rig.names("leftfoot_bb_");
    // NaN fails every comparison, so a test for zero alone would let it through. Infinity would
    // turn the translation into zeros without any sign of an error.
    for (const double divisor : {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        M44d out(5.0);
        EXPECT_FALSE(rig.mapper->ComputeInverseBoneMatrix(foot, 1.0, out, M44d(), divisor)) << divisor;
        EXPECT_EQ(out, M44d(5.0)) << divisor;
    }
    // A source bone of no length gives the point no place along the chain: no destination is found.
    const auto leg = rig.Leg();
    V3d position(9, 9, 9);
    M33d rotation(3.0);
    NnbBonePtr target = rig.Dst("Toe");
    // The offset is changed after Setup, when the chain has already been measured. The call still
    // refuses, so it goes by the bone's present length.
    rig.Src("lefttoebase_bb_")->SetLocalPosition(V3d(0, 0, 0));
    EXPECT_FALSE(leg->MapAttachment(rig.Src("leftfoot_bb_"), V3d(0, -0.01, 0.01), target, position, rotation));
    // The target is cleared, but position and rotation keep their starting values. A caller must
    // go by the returned flag or the target.
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(position, V3d(9, 9, 9));
    EXPECT_EQ(rotation, M33d(3.0));
}

// Trunk bones are turned with the hips although no chain below the hips drives them. The test
// lists them for a character with an additional branch beside its pelvis and then turns the hips.
TEST(VelkorPoseMapper, TrunkBonesLieBetweenTheRootAndTheHipsChains) {
    ChainRig rig;
    // The branch hangs directly under the tree's root, as a sibling of the Pelvis. It has two
    // bones so that a child without a pair of its own is covered too.
    rig.dstRows.push_back({"Prop", "root_group_", {1, 0, 0}});
    rig.dstRows.push_back({"PropTip", "Prop", {0, 1, 0}});
    rig.Make();
    ASSERT_TRUE(rig.Setup());
    rig.Mapper().CollectTrunkBones();
    std::vector<std::string> trunk;
    for (const auto& bone : rig.Mapper().GetTrunkBones()) trunk.push_back(Text(bone->GetName()));
    // The order is checked as well as the set. The Pelvis is missing because the root pair's chain
    // ends there, and the leg because it belongs to a pair of its own.
    EXPECT_EQ(trunk, (std::vector<std::string>{"Waist", "Prop", "PropTip"}));
    // A turn of the Nnb hips turns the trunk bones through the two rest poses.
    rig.Src("hips_bb_")->SetLocalRotation(AxisAngle(V3d(0, 1, 0), 0.5).toMatrix33());
    rig.mapper->MapPoseToDestination();
    // The rest rotations are the identity on both sides, so the turn arrives unchanged at the prop
    // and at the pelvis.
    EXPECT_LT(Distance(rig.Dst("Prop")->GetWorldRotation(), AxisAngle(V3d(0, 1, 0), 0.5).toMatrix33()), 1e-12);
    EXPECT_LT(Distance(rig.Dst("Pelvis")->GetWorldRotation(), AxisAngle(V3d(0, 1, 0), 0.5).toMatrix33()), 1e-12);
}

namespace {

// The mannequin's rest skeleton as the source; the character the same bones with other names, a quarter
// larger, its leg and shoulder roots moved apart, a two-bone tail under the hips and a prop under its
// root. Every pair maps the humanoid names onto the character's.
struct FitRig : Mapped {
    // Added to the scaled offset of the character's bone, in its parent's axes. Left and right get
    // different shifts, so both the distance between the two roots and their midpoint differ from
    // a merely scaled skeleton.
    std::map<uint32_t, V3d> moved{{2060, {1.0, 3.0, 0.5}}, {2065, {1.5, -2.0, -0.5}}, {2012, {0.5, 2.0, 1.0}},
                                  {2036, {0.25, -1.0, 0.5}}};
    // Applies to the character's offsets from the mannequin's rest pose, not to the tail and the
    // prop, whose offsets are absolute.
    double size = 1.25;
    // The left leg's pair starts at the hips and so serves as the hips pair.
    bool legFromHips = false;
    // A bone between the character's root and its hips, which no chain holds.
    bool mover = false;
    // These bones have no counterpart in the pairs, which makes them the branches that fitting has
    // to copy. The tail is about 10.2 long.
    V3d tail{2.0, 0.0, -10.0}, tailTip{0.0, 1.0, -8.0}, prop{30.0, 0.0, 0.0};

    // The prefix keeps the character's names apart from the humanoid ones, so a match by equal
    // name cannot stand in for a match through the pairs.
    static std::string C(uint32_t n) { return "c_" + H(n); }
    // Reads the settings above, so they must be set before it is called.
    void Make() {
        std::vector<VKDPresetNode> rest;
        VKCDessinDollItem::GetRestPoseNodes(rest);
        source = BuildNnbSkeleton(rest);
        std::vector<VKDPresetNode> character;
        for (uint32_t n = 2002; n <= 2069; ++n) {
            // These two bones are left out of the character, and no pair names them.
            if (n == 2010 || n == 2011) continue;
            const auto it = std::find_if(rest.begin(), rest.end(),
                                         [&](const VKDPresetNode& r) { return r.name.Equals(GetHumanoidBoneNameById(n)); });
            // Starts from a copy of the rest node, so the turn is kept and only names and position
            // change. The rest list must hold each number in the loop, because the search result
            // is used directly.
            VKDPresetNode node = *it;
            node.name = names(C(n));
            // The hips either hang from the mover or stand first under the tree's root. The mover
            // itself is added last, so the description may name a parent before that parent
            // appears.
            node.parentName = n == 2002 ? (mover ? names("Mover") : VKDName()) : names(C(StandardBoneParent(n)));
            VKDLocation at = node.GetLocation();
            // For the left upper leg this is 1.25 times the mannequin's offset plus (1, 3, 0.5).
            at.SetPosition(at.GetPosition() * size + (moved.count(n) ? moved.at(n) : V3d(0, 0, 0)));
            node.SetLocation(at);
            character.push_back(node);
        }
        const auto extra = [&](const std::string& name, const std::string& parent, const V3d& at) {
            VKDPresetNode node;
            node.name = names(name);
            node.parentName = parent.empty() ? VKDName() : names(parent);
            node.SetLocation(VKDLocation(at, AxisAngle(V3d(0, 1, 1), 0.3)));
            character.push_back(node);
        };
        extra("Tail", C(2002), tail);
        extra("TailTip", "Tail", tailTip);
        extra("Prop", "", prop);
        if (mover) extra("Mover", "", V3d(0, 0, 0));
        destination = BuildNnbSkeleton(character);
        const auto pair = [&](std::vector<uint32_t> numbers) {
            std::vector<std::string> s, d;
            for (uint32_t n : numbers) {
                s.push_back(H(n));
                d.push_back(C(n));
            }
            return Pair(names, 0, s, d);
        };
        pairs = pair({2002});
        // Naming the upper leg first makes the chain start at its parent, the hips, and so this
        // pair takes the place of the hips pair. The separate left leg pair is then left out
        // below, because its bones would be turned by two chains.
        auto hips = legFromHips ? pair({2060, 2061, 2062}) : pair({2003});
        pairs->AddChild(hips);
        auto spine = pair({2005, 2006, 2007, 2008});
        hips->AddChild(spine);
        if (!legFromHips) hips->AddChild(pair({2061, 2062, 2063}));
        hips->AddChild(pair({2066, 2067, 2068}));
        for (uint32_t shoulder : {2012u, 2036u}) {
            auto arm = pair({shoulder + 2, shoulder + 3});
            for (uint32_t finger = shoulder + 4; finger < shoulder + 24; finger += 4)
                arm->AddChild(pair({finger + 1, finger + 2, finger + 3}));
            auto s = pair({shoulder + 1});
            s->AddChild(arm);
            spine->AddChild(s);
        }
        MakeInfo();
    }
    // Keyed by name, so two bones of one name would show as one entry. Count exists to find such
    // doubles.
    std::map<std::string, V3d> LocalPositions() const {
        std::map<std::string, V3d> at;
        for (auto it = srcTree->BeginSubtree(); !(it == srcTree->EndSubtree()); ++it) at[Text((*it)->GetName())] = (*it)->GetLocalPosition();
        return at;
    }
    // Adds the comparison result as 0 or 1 for each bone of the source tree as it stands, copies
    // included.
    size_t Count(const std::string& text) const {
        size_t count = 0;
        for (auto it = srcTree->BeginSubtree(); !(it == srcTree->EndSubtree()); ++it) count += Text((*it)->GetName()) == text;
        return count;
    }
};

// The primary and secondary placements of every Nnb bone agree, but for the root and the hips, which
// alignment places in the world.
void ExpectPlacementsAgree(const std::shared_ptr<VKCNnbDeformBone>& root) {
    // Compares positions alone, to 1e-9. Fitting writes to the bones, and a placement that was
    // left behind would show here.
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it) {
        const auto bone = std::dynamic_pointer_cast<VKCNnbDeformBone>(*it);
        if (!bone->GetParent() || IsHipsBoneName(bone->GetName())) continue;
        const VKDLocation a = bone->GetPlacement()->GetLocation(), b = bone->GetSecondaryPlacement()->GetLocation();
        EXPECT_LT((a.GetPosition() - b.GetPosition()).length(), 1e-9) << Text(bone->GetName());
    }
}

} // namespace

// With the shifts cleared the character is exactly twice the mannequin apart from its extra
// branches, so each fitted offset can be predicted as twice the old one.
TEST(VelkorPoseMapper, FittingScalesToTheCharactersHeightAndAlignsTheHips) {
    FitRig rig;
    rig.moved.clear();
    rig.size = 2.0;
    rig.Make();
    ASSERT_TRUE(rig.Setup());
    EXPECT_NEAR(rig.Mapper().GetSkeletonHeight(), 2.0 * rig.Mapper().MeasureSkeletonHeight(0), 1e-9);
    const auto before = rig.LocalPositions();
    // Without chain fitting: scaling, copying and alignment alone.
    ASSERT_TRUE(rig.mapper->FitSourceSkeleton(rig.srcTree, 0));
    const auto after = rig.LocalPositions();
    // Walks the bones that existed before fitting, so branches copied in from the character are
    // not looked up in the old positions.
    for (const auto& [name, at] : before) {
        if (name == "root_group_") {
            // The root keeps its offset since it is not part of the body being scaled, and the
            // hips are left out because alignment moves them.
            EXPECT_EQ(after.at(name), at);
        } else if (name != "hips_bb_") {
            EXPECT_LT((after.at(name) - 2.0 * at).length(), 1e-9) << name;
        }
    }
    // The hips end stands where the character's does, the hips keep their turn and the root takes the
    // character root's.
    const auto hipsEnd = rig.Mapper().GetHipsPair()->GetBones(0).back();
    // World positions are compared, because the hips end is brought into place by moving the hips
    // and not by its own offset.
    EXPECT_LT((hipsEnd->GetWorldPosition() - rig.Dst(FitRig::C(2003))->GetWorldPosition()).length(), 1e-9);
    EXPECT_LT(Distance(rig.srcTree->GetWorldRotation(), rig.dstTree->GetWorldRotation()), 1e-12);
    M33d hipsRest;
    ASSERT_TRUE(rig.Mapper().GetRestRotation(rig.names("hips_bb_"), hipsRest, 0));
    // Compared with the rest rotation by name, which shows that giving the root a new turn did not
    // carry over to the hips.
    EXPECT_LT(Distance(rig.Src("hips_bb_")->GetWorldRotation(), hipsRest), 1e-12);
    ExpectPlacementsAgree(rig.source);
}

// Uses the shifted rig with chain fitting on. Uniform scaling cannot reach this character, so legs
// and shoulders have to be moved and chains stretched.
TEST(VelkorPoseMapper, FittingMovesLegAndShoulderRootsToTheCharactersSpacing) {
    FitRig rig;
    rig.Make();
    ASSERT_TRUE(rig.Setup());
    ASSERT_TRUE(rig.mapper->FitSourceSkeleton(rig.srcTree, 1));
    // Positions are taken relative to this point on each side, which removes the place of the
    // skeleton in the world from the comparison.
    const auto hipsEnd = [&](int side) { return rig.Mapper().GetHipsPair()->GetBones(side).back()->GetWorldPosition(); };
    for (const auto& [left, right] : {std::pair<uint32_t, uint32_t>{2060, 2065}, {2012, 2036}}) {
        const V3d s0 = rig.Src(H(left))->GetWorldPosition(), s1 = rig.Src(H(right))->GetWorldPosition();
        const V3d d0 = rig.Dst(FitRig::C(left))->GetWorldPosition(), d1 = rig.Dst(FitRig::C(right))->GetWorldPosition();
        // The distance between left and right is compared along x, while the midpoint below is
        // compared in all three directions.
        EXPECT_NEAR(s0.x - s1.x, d0.x - d1.x, 1e-9) << H(left);
        const V3d ms = (s0 + s1) / 2.0 - hipsEnd(0), md = (d0 + d1) / 2.0 - hipsEnd(1);
        EXPECT_LT((ms - md).length(), 1e-9) << H(left);
    }
    // Each chain takes the character's chain length.
    ForEachPair(rig.Mapper().GetGroupRoot(), [](const PairPtr& p) {
        double s = 0, d = 0;
        const auto& sb = p->GetBones(0);
        const auto& db = p->GetBones(1);
        // Starts at 1 because the first bone's own offset leads to the chain and is not a segment
        // of it.
        for (size_t k = 1; k < sb.size(); ++k) s += sb[k]->GetLocalPosition().length();
        for (size_t k = 1; k < db.size(); ++k) d += db[k]->GetLocalPosition().length();
        // Chains of a single segment are left out of the length check.
        if (sb.size() > 2) {
            EXPECT_NEAR(s, d, 1e-6) << Text(sb.back()->GetName());
        }
    });
    ExpectPlacementsAgree(rig.source);
}

// Fitting twice must not add the branches twice, and the second run has to recognise its own
// copies. Both runs are made with and without a bone that has no counterpart.
TEST(VelkorPoseMapper, FittingCopiesTheBranchesNoChainCoversOnce) {
    for (const bool mover : {false, true}) {
        FitRig rig;
        rig.mover = mover;
        rig.Make();
        ASSERT_TRUE(rig.Setup());
        // The prop's parent: the character's root, paired with the Nnb root, or a bone without counterpart.
        const auto propParent = rig.Dst("Prop")->GetParent();
        // Without the mover the root pair's chain starts at the character's root, which gives that
        // root a partner. With the mover between them the chain starts at the mover, and the root
        // the prop hangs from is in no chain.
        EXPECT_EQ(rig.mapper->GetNearestSourceBone(propParent) == nullptr, mover);
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(rig.mapper->FitSourceSkeleton(rig.srcTree, 1)) << run;
            for (const char* name : {"Tail", "TailTip", "Prop"}) EXPECT_EQ(rig.Count(name), 1u) << name << " run " << run;
            // Each copy under the bone the nearest map pairs with the original's parent, else under the Nnb
            // hips; the copies answer for the character's bones.
            const auto tail = rig.Src("Tail");
            // Later lines dereference this bone, so a missing copy ends the test here.
            ASSERT_TRUE(tail);
            EXPECT_EQ(tail->GetParent(), rig.mapper->GetNearestSourceBone(rig.Dst(FitRig::C(2002))));
            EXPECT_EQ(rig.Src("TailTip")->GetParent(), tail);
            // A parent without partner leaves the copy no matching place, and it goes under the
            // hips instead.
            EXPECT_EQ(rig.Src("Prop")->GetParent(), mover ? rig.Src("hips_bb_") : rig.mapper->GetNearestSourceBone(propParent));
            EXPECT_TRUE(rig.mapper->IsAddedBone(rig.Dst("Tail")));
            // The answer must be the copy itself, so the nearest map was extended with the added
            // bones.
            EXPECT_EQ(rig.mapper->GetNearestSourceBone(rig.Dst("TailTip")), rig.Src("TailTip"));
            // Offsets and turns carried over: the tail hangs off its parent as the character's does.
            const V3d want = rig.Dst("Tail")->GetWorldPosition() - rig.Dst(FitRig::C(2002))->GetWorldPosition();
            // The difference from the parent is used because the two parents need not stand at the
            // same place in the world.
            const V3d got = tail->GetWorldPosition() - tail->GetParent()->GetWorldPosition();
            EXPECT_LT((got - want).length(), 1e-9) << run;
            EXPECT_LT(Distance(rig.Src("TailTip")->GetWorldRotation(), rig.Dst("TailTip")->GetWorldRotation()), 1e-9);
        }
        ExpectPlacementsAgree(rig.source);
    }
}

// After a change to the character the copies must follow it without being added again.
TEST(VelkorPoseMapper, RefitUpdatesTheCopiedBranches) {
    FitRig rig;
    rig.Make();
    ASSERT_TRUE(rig.Setup());
    ASSERT_TRUE(rig.mapper->FitSourceSkeleton(rig.srcTree, 1));
    // Taken before the tail changes, as a reference for what refitting must keep.
    const V3d direction = rig.Src("Tail")->GetLocalPosition().normalized();
    // The character's tail grows; its tip moves.
    rig.Dst("Tail")->SetLocalPosition(rig.tail * 1.5);
    // The tip gets a new direction as well as a new length, unlike the tail, which is scaled by
    // 1.5 along its old line.
    rig.Dst("TailTip")->SetLocalPosition(V3d(0.5, -1.0, -6.0));
    // Calls the mapper with the existing trees. The rig's own Setup would build new ones and lose
    // the copies that are to be refitted.
    ASSERT_TRUE(rig.mapper->Setup(rig.srcTree, rig.dstTree));
    ASSERT_TRUE(rig.mapper->RefitSourceSkeleton(rig.srcTree, 1));
    EXPECT_EQ(rig.Count("Tail"), 1u);
    const V3d tail = rig.Src("Tail")->GetLocalPosition();
    // The first bone of a branch takes the character's length, about 15.3 here, and keeps its
    // direction. The tip below takes the whole offset.
    EXPECT_NEAR(tail.length(), rig.tail.length() * 1.5, 1e-9);
    EXPECT_LT((tail.normalized() - direction).length(), 1e-9);
    EXPECT_LT((rig.Src("TailTip")->GetLocalPosition() - V3d(0.5, -1.0, -6.0)).length(), 1e-12);
    ExpectPlacementsAgree(rig.source);
}

// The cases set up without complaint and are refused by the fitting step alone, for the first fit
// and the refit alike.
TEST(VelkorPoseMapper, FittingRefusals) {
    struct Case {
        const char* what;
        std::function<void(FitRig&)> change;
        // Handed on as the chain fitting switch; 0 fits without moving legs and shoulders or
        // stretching chains.
        int32_t fitChains;
    } cases[] = {
        {"no tree", [](FitRig& r) { r.srcTree = nullptr; }, 1},
        {"another root", [](FitRig& r) { r.srcTree = r.srcTree->GetChild(0); }, 1},
        // The upper leg inside its pair's chain rather than first.
        {"a pair name inside its chain", [](FitRig& r) { r.legFromHips = true; }, 1},
    };
    for (const auto& c : cases) {
        FitRig rig;
        // The word "pair" in a label marks a change that Make has to read. The others exchange the
        // tree that is passed in, which exists after Setup. A new case needs a label that fits
        // this.
        const bool beforeMaking = std::string(c.what).find("pair") != std::string::npos;
        if (beforeMaking) c.change(rig);
        rig.Make();
        ASSERT_TRUE(rig.Setup()) << c.what;
        if (!beforeMaking) c.change(rig);
        EXPECT_FALSE(rig.mapper->FitSourceSkeleton(rig.srcTree, c.fitChains)) << c.what;
        EXPECT_FALSE(rig.mapper->RefitSourceSkeleton(rig.srcTree, c.fitChains)) << c.what;
    }
    // The same pairs pass without chain fitting, which aligns no leg.
    FitRig rig;
    rig.legFromHips = true;
    rig.Make();
    ASSERT_TRUE(rig.Setup());
    EXPECT_TRUE(rig.mapper->FitSourceSkeleton(rig.srcTree, 0));
}

TEST(VelkorPoseMapper, SourceWithoutHeightIsLeftAsItWas) {
    // Covers an exact zero and a height that is not zero but useless: the character is 1.16 high,
    // so 1e-10 would ask for a scale of about 1e10.
    for (const double flat : {0.0, 1e-10}) {
        ChainRig rig;
        // Every source bone but the hips at one height.
        for (size_t k = 1; k < rig.srcRows.size(); ++k) rig.srcRows[k].position = V3d(0.1 * double(k), 0.0, 0.05);
        // Row 3 is the knee, so its y offset is the one difference in height the source leg can
        // have.
        rig.srcRows[3].position.y = flat;
        rig.Make();
        // Setup passes because the height it requires is the character's. The source's height
        // matters first in fitting.
        ASSERT_TRUE(rig.Setup());
        ASSERT_LT(rig.Mapper().MeasureSkeletonHeight(0), 1e-9);
        // Stored in walking order and compared in the same order below, which works because a
        // refused fit adds no bones.
        std::vector<V3d> before;
        for (auto it = rig.srcTree->BeginSubtree(); !(it == rig.srcTree->EndSubtree()); ++it) before.push_back((*it)->GetLocalPosition());
        EXPECT_FALSE(rig.mapper->FitSourceSkeleton(rig.srcTree, 1)) << flat;
        EXPECT_FALSE(rig.mapper->RefitSourceSkeleton(rig.srcTree, 0)) << flat;
        size_t i = 0;
        // Exact equality is meant: a refused call must not write an offset at all, not even a
        // nearly equal one.
        for (auto it = rig.srcTree->BeginSubtree(); !(it == rig.srcTree->EndSubtree()); ++it, ++i)
            EXPECT_EQ((*it)->GetLocalPosition(), before[i]) << flat << " " << Text((*it)->GetName());
    }
}
