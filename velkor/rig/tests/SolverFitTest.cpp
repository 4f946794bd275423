// The solver fit on real motion-capture poses: the BVH fixture's character in the humanoid convention,
// bound to the joint map, posed frame by frame from two captures (rotations python3 computes with
// transforms3d from the files' channels); the fit followed by the transfer writes every body joint's local
// matrix back, and the bones are recognised as holding the solved pose.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/physics/tests/BvhSkeleton.h"
#include "velkor/rig/AdditionalBoneHand.h"
#include "velkor/rig/SkeletonAvatar.h"
#include "velkor/rig/VKCAniconJointMap.h"
#include "velkor/rig/VKCAniconPose.h"
#include "velkor/rig/VKCAniconRoot.h"

using namespace Velkor;

namespace {

// The script writes 30 and 29 as literals, so this constant has to change together with them.
// Sample n reads frame n * (count - 1) // 29: for a capture of 100 frames, n = 1 gives 99 // 29 =
// 3 and n = 29 gives 99, the last one.
constexpr int kFrames = 30;

// For each file (one per input line) and each of 30 frames spread over the capture: "file frame joint w x
// y z" per rotated joint, and "file frame ROOT x y z" for the hips' offset from the first frame.
const char* const kPoseScript = R"PY(
import sys
from transforms3d.euler import euler2quat
for index, path in enumerate(l.strip() for l in sys.stdin):
    joints, stack, pending, lines = [], [], None, open(path).read().split("\n")
    k = 0
    while k < len(lines):
        w = lines[k].split()
        k += 1
        if not w: continue
        if w[0] in ("ROOT", "JOINT"): pending = w[1]
        elif w[0] == "End": pending = None
        elif w[0] == "{": stack.append(pending)
        elif w[0] == "}": stack.pop()
        elif w[0] == "CHANNELS" and stack and stack[-1]: joints.append((stack[-1], w[2:]))
        elif w[0] == "MOTION": break
    count = int(lines[k].split()[1]); k += 2
    frames = [[float(x) for x in lines[k + f].split()] for f in range(count)]
    for n in range(30):
        f = n * (count - 1) // 29
        values, at = frames[f], 0
        for name, channels in joints:
            rot = [(c[0].lower(), values[at + i]) for i, c in enumerate(channels) if c.endswith("rotation")]
            pos = [values[at + i] for i, c in enumerate(channels) if c.endswith("position")]
            at += len(channels)
            axes = "r" + "".join(a for a, _ in rot)
            q = euler2quat(*[v * 3.141592653589793 / 180 for _, v in rot], axes=axes)
            print(index, n, name, *[repr(float(x)) for x in q])
            if pos:
                first = frames[0][0:3]
                print(index, n, "ROOT", *[repr((pos[i] - first[i]) * 0.1) for i in range(3)])
)PY";

// Each capture's joints named by the humanoid bone they pose.
uint32_t BoneOf(int file, const std::string& joint) {
    // A joint missing from this table yields 0, which ReadFrames takes as "no bone" and drops.
    static const std::map<std::string, uint32_t> kBoxing = {
        {"Hips", 2002}, {"Ab", 2004}, {"Chest", 2005}, {"Neck", 2007}, {"Head", 2008}, {"LeftShoulder", 2013},
        {"LeftElbow", 2014}, {"LeftWrist", 2015}, {"RightShoulder", 2037}, {"RightElbow", 2038}, {"RightWrist", 2039},
        {"LeftHip", 2060}, {"LeftKnee", 2061}, {"LeftAnkle", 2062}, {"LeftToes", 2063}, {"RightHip", 2065},
        {"RightKnee", 2066}, {"RightAnkle", 2067}, {"RightToes", 2068}};
    // File 0 is the first path in ReadFrames, so swapping the two paths there would look up each
    // capture's joints in the wrong naming.
    if (file == 0) return bvhtest::HumanoidNumber(joint);
    const auto it = kBoxing.find(joint);
    return it == kBoxing.end() ? 0 : it->second;
}

// One sampled moment of a capture: rotations keyed by humanoid bone number, and a hip offset that
// stays zero if no ROOT line arrives.
struct Frame {
    std::map<uint32_t, Quatd> rotations;
    V3d root{0.0, 0.0, 0.0};
};

// Lines are gathered by their (file, frame) key, so their order in the output doesn't matter. The
// map then iterates all of file 0 before file 1, each in ascending frame order.
std::map<std::pair<int, int>, Frame> ReadFrames() {
    const auto lines = testkit::RunPython(kPoseScript, {"/usr/share/assimp/models/BVH/01_01.bvh",
                                                        "/usr/share/assimp/models/BVH/Boxing_Toes.bvh"});
    std::map<std::pair<int, int>, Frame> frames;
    for (const std::string& l : lines) {
        std::istringstream in(l);
        int file = 0, n = 0;
        std::string joint;
        in >> file >> n >> joint;
        // The entry is created before the joint name is looked at, so a frame counts towards the
        // size checked later even if none of its joints map to a bone.
        Frame& f = frames[{file, n}];
        if (joint == "ROOT") {
            in >> f.root.x >> f.root.y >> f.root.z;
        } else if (const uint32_t bone = BoneOf(file, joint)) {
            // The script prints w first, so the real part is read before the vector part; another
            // order would still parse but give wrong rotations.
            Quatd q;
            in >> q.r >> q.v.x >> q.v.y >> q.v.z;
            f.rotations[bone] = q;
        }
    }
    return frames;
}

// Each frame's rotations onto the character's bones, the hips moved by the root's offset.
void Pose(const std::shared_ptr<VKINode>& root, const Frame& frame, std::map<uint32_t, VKDLocation>& rest) {
    // Bones the frame doesn't name keep the pose of the frame before, as nothing here resets the
    // skeleton. Bones the skeleton lacks are skipped.
    for (const auto& [bone, q] : frame.rotations) {
        const auto b = FindBoneByRecord(root, GetHumanoidBoneNameById(bone));
        if (!b) continue;
        // The location is recorded only the first time a bone is posed, before it is overwritten.
        // Positions therefore start from the same rest in each frame: with the hips at x = 0 and
        // offsets of 1 and then 2, the second frame puts them at 2, not 3. The caller must pass
        // the same map for as long as it poses the same skeleton.
        if (!rest.count(bone)) rest.emplace(bone, b->GetLocation());
        V3d p = rest[bone].GetPosition();
        if (bone == 2002) p += frame.root;
        b->SetLocation(VKDLocation(p, q));
    }
}

} // namespace

// Poses the bones, snapshots their local matrices, fits the solver to them and lets the solver
// write them back. The fit and the transfer must cancel out, so any difference from the snapshot
// is an error in one of them.
TEST(VelkorRigSolverFit, RealPosesFitAndTransferBackUnchanged) {
    auto source = std::make_shared<VKC3DItem>();
    source->SetBoneRoot(bvhtest::BuildSkeleton(bvhtest::ReadJoints(), true));
    const auto deform = CreateDeformItem(source);
    ASSERT_TRUE(deform);
    // The hand and the pose get raw pointers to the solver. It is declared before `pose`, and
    // locals are destroyed in reverse order, so it outlives that pointer.
    auto solver = RySys::CreateAvatarSkeleton(false);
    RyGame::AdditionalBoneHand::Attach(std::make_unique<RyGame::AdditionalBoneHand>(solver.get()));
    solver->SetProportions(RySys::GetDefaultSkeletonProportions());
    solver->ResetPose(0.0f, 0.0f);
    auto item = std::make_shared<VKCAniconItem>(deform);
    auto pose = CreatePropertyRoot();
    pose->SetSolver(solver.get());
    ASSERT_TRUE(pose->AttachItem(item, 10.0f, 180.0f));
    pose->ApplySettings();
    solver->Evaluate(0.0f);
    VKCAniconJointMap map;
    // Bound once, ahead of the loop; every frame then reuses the same joints.
    ASSERT_TRUE(map.BindBodyJoints(*pose));

    const auto frames = ReadFrames();
    // Two captures of 30 frames make 60 keys. A script that fails or prints too little stops the
    // test here instead of leaving the loop with little to compare.
    ASSERT_EQ(frames.size(), size_t(2 * kFrames));

    // Shared by both captures, since they pose the same skeleton.
    std::map<uint32_t, VKDLocation> rest;
    int checked = 0;
    for (const auto& [key, frame] : frames) {
        Pose(deform->GetBoneRoot(), frame, rest);
        const std::string what = "file " + std::to_string(key.first) + " frame " + std::to_string(key.second);
        std::vector<M44d> before;
        // Joints without a bone still push a placeholder matrix, so that before[k] stays aligned
        // with BodyJoints()[k]. std::as_const makes sure that no non-const overload of GetLocation
        // is picked for a mere read.
        for (const auto& joint : map.BodyJoints())
            before.push_back(joint.bone ? std::as_const(*joint.bone).GetLocation().ToMatrix() : M44d());
        // The fit has to come first: it takes the pose from the bones into the skeleton, and the
        // transfer then overwrites the bones from that skeleton.
        map.FitSkeletonToBones(pose.get(), false);
        ASSERT_TRUE(map.ApplySkeletonPose(pose.get()));
        for (size_t k = 0; k < map.BodyJoints().size(); ++k) {
            const auto& joint = map.BodyJoints()[k];
            if (!joint.bone) continue;
            velkortest::ExpectNear(velkortest::MatrixFields(std::as_const(*joint.bone).GetLocation().ToMatrix()),
                                   velkortest::MatrixFields(before[k]), 1e-6, what + " joint " + std::to_string(k));
            ++checked;
        }
        // Asked only after the transfer, when the bones should hold exactly what the skeleton
        // solved.
        EXPECT_TRUE(map.IsSkeletonPoseApplied(pose.get())) << what;
    }
    // Holds one entry per distinct bone that was both named by a capture and found in the
    // skeleton, counted over the two captures together.
    EXPECT_GE(rest.size(), 18u) << "the captures pose the humanoid bones";
    // 2 * 30 * 20 = 1200 comparisons, an average of 20 bound joints per frame; without this, a map
    // with hardly any bones bound could pass.
    EXPECT_GE(checked, 2 * kFrames * 20);
}

// The same round trip through VKCAniconRoot, which needs only the deform item: no solver, pose or
// joint map is put together by hand here.
TEST(VelkorRigSolverFit, TheRootSolvesFromRealPosesAndWritesThemBack) {
    auto source = std::make_shared<VKC3DItem>();
    source->SetBoneRoot(bvhtest::BuildSkeleton(bvhtest::ReadJoints(), true));
    const auto deform = CreateDeformItem(source);
    VKCAniconRoot root;
    ASSERT_EQ(root.Initialize(deform), 1);
    const auto frames = ReadFrames();
    // Starts empty because this test builds a skeleton of its own.
    std::map<uint32_t, VKDLocation> rest;
    for (const auto& [key, frame] : frames) {
        Pose(deform->GetBoneRoot(), frame, rest);
        const std::string what = "file " + std::to_string(key.first) + " frame " + std::to_string(key.second);
        std::vector<M44d> before;
        for (const auto& joint : root.GetJointMap()->BodyJoints())
            before.push_back(joint.bone ? std::as_const(*joint.bone).GetLocation().ToMatrix() : M44d());
        // Solving reads the posed bones and the transfer writes them, so the snapshot above must
        // be taken before both.
        ASSERT_TRUE(root.SolveFromBones(1));
        ASSERT_EQ(root.TransferToBones(), 1);
        for (size_t k = 0; k < before.size(); ++k) {
            const auto& joint = root.GetJointMap()->BodyJoints()[k];
            if (!joint.bone) continue;
            velkortest::ExpectNear(velkortest::MatrixFields(std::as_const(*joint.bone).GetLocation().ToMatrix()),
                                   velkortest::MatrixFields(before[k]), 1e-6, what + " joint " + std::to_string(k));
        }
        EXPECT_EQ(root.BonesMatchSolver(), 1) << what;
    }
}
