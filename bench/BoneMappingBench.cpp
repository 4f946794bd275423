// The bone mapping's costs against their anchors: building the Nnb bone tree manager for a 67-bone
// standard skeleton onto 60-, 200- and 500-bone characters against one pre-order walk of both skeletons
// filling a hash map by identifier; a segment attachment carried to the character against one Imath 4x4
// inverse and two products; a pose carried by the pose mapper onto those characters and back against one
// forward-kinematics pass over the character computing every bone's world rotation; an Nnb item's mapping
// over those characters (its skeleton built, fitted and paired) against building the Nnb bone tree
// manager for the same two skeletons.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKCDeformItem.h"
#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/mannequin/VKCNnbBoneTreeManager.h"
#include "velkor/mannequin/VKCNnbDeformBone.h"
#include "velkor/mannequin/VKCNnbItem.h"
#include "velkor/mannequin/VKCNnbItemBones.h"
#include "velkor/mannequin/VKCPoseMapper.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"

using namespace Velkor;

namespace {

using Zantor::ZTString;

const VKDName& Humanoid(uint32_t number) { return GetHumanoidBoneNameById(number); }

uint32_t ParentOf(uint32_t n) { return mannequintest::StandardBoneParent(n); }

// Numbers 2002 to 2068 give the 67 bones. The remainders vary the offsets from bone to bone
// without random numbers: 2002 gets (0, 0.1, 0.02) and 2003 gets (0.01, 0.1, 0.04). Rotations are
// all identity, so the rest pose differs from the character's in bone offsets only.
std::shared_ptr<VKCNnbDeformBone> StandardSkeleton() {
    std::vector<VKDPresetNode> description;
    for (uint32_t n = 2002; n <= 2068; ++n) {
        VKDPresetNode node;
        node.name = Humanoid(n);
        node.parentName = Humanoid(ParentOf(n));
        node.SetLocation(VKDLocation(V3d(0.01 * (n % 7), 0.1, 0.02 * (n % 3)), Quatd(1, 0, 0, 0)));
        description.push_back(node);
    }
    return BuildNnbSkeleton(description);
}

struct Character {
    std::shared_ptr<VKCNnbDeformBone> root;
    // Standard bone number and the character's bone made for it, in rising order of number.
    // Skipped bones and hair have no entry.
    std::vector<std::pair<uint32_t, std::shared_ptr<VKCNnbDeformBone>>> standardTwins;
};

// The character's own names for the standard body, its fingers down to the third joint, and hair chains
// of extra bones up to the asked count.
Character MakeCharacter(int count) {
    Character c;
    c.root = VKCNnbDeformBone::Create();
    c.root->SetName(VKDName(ZTString("CharacterRoot")));
    // Character bones by standard number. The entry for 2001 makes standard bones with that parent
    // hang from the character's own root.
    std::unordered_map<uint32_t, std::shared_ptr<VKCNnbDeformBone>> made{{2001, c.root}};
    int bones = 1;
    for (uint32_t n = 2002; n <= 2068; ++n) {
        // These bones are left out of the character, and a bone whose parent has not been made is
        // dropped below as well. The walk therefore relies on parents having lower numbers than
        // their children.
        if (n == 2003 || n == 2009 || n == 2010 || n == 2011 || n == 2064 || n == 2068) continue;
        // Each hand has five fingers of four numbers, and remainder 3 is the last number of a
        // finger: 2019 is dropped while 2016, 2017 and 2018 stay.
        if ((n >= 2016 && n <= 2035 && (n - 2016) % 4 == 3) || (n >= 2040 && n <= 2059 && (n - 2040) % 4 == 3)) continue;
        const auto parent = made.find(ParentOf(n));
        if (parent == made.end()) continue;
        auto bone = parent->second->CreateChildBone();
        bone->SetName(VKDName(ZTString(("C_" + std::to_string(n)).c_str())));
        bone->SetLocalLocationBoth(VKDLocation(V3d(0.012 * (n % 5), 0.11, 0.01 * (n % 4)), Quatd(1, 0, 0, 0)));
        made.emplace(n, bone);
        c.standardTwins.emplace_back(n, bone);
        ++bones;
    }
    // The at() call throws if bone 2008 was not made, so it must stay out of the skip list above.
    auto head = made.at(2008);
    // Strands of up to ten bones hang from the head until the total, root included, reaches count.
    // At most 51 standard bones remain after the skips, so a count of 60 leaves at least 8 for
    // hair. A count already reached by the body adds none, and the character then has more bones
    // than asked.
    for (int strand = 0; bones < count; ++strand) {
        auto at = head;
        for (int k = 0; k < 10 && bones < count; ++k, ++bones) {
            at = at->CreateChildBone();
            at->SetName(VKDName(ZTString(("Hair_" + std::to_string(strand) + "_" + std::to_string(k)).c_str())));
            at->SetLocalLocationBoth(VKDLocation(V3d(0.01, -0.05, 0.01 * strand), Quatd(1, 0, 0, 0)));
        }
    }
    return c;
}

// Names with world matrices as they stand at the time of the call. It has to run before a skeleton
// is posed, or the pose would be taken for the rest position.
std::vector<VKDNameMatrix> RestList(const std::shared_ptr<VKINode>& root) {
    std::vector<VKDNameMatrix> list;
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it)
        list.push_back({(*it)->GetName(), (*it)->GetWorldLocation().ToMatrix()});
    return list;
}

// The two skeletons and the mapping between them; info refers to bones by name, so it fits only
// skeletons with these names.
struct Setup {
    std::shared_ptr<VKCNnbDeformBone> source;
    Character character;
    std::shared_ptr<VKIBoneMappingInfo> info;
};

// The spine as the root group, arms, fingers and legs below it.
// A pair of standard bones and their twins in the character.
std::shared_ptr<VKIBoneGroupPair> TwinPair(const Character& character, int32_t longFormat, const std::vector<uint32_t>& numbers) {
    auto p = VKCBoneGroupPair::Create();
    p->SetLongFormat(longFormat);
    std::vector<VKDName> src, dst;
    for (uint32_t n : numbers) {
        // A number without a twin adds a source name but no destination name, which would leave
        // the lists unequal in length. The set-ups here therefore ask for none of the numbers that
        // MakeCharacter skips.
        src.push_back(Humanoid(n));
        for (const auto& [number, bone] : character.standardTwins)
            if (number == n) dst.push_back(bone->GetName());
    }
    p->SetSrcNames(src);
    p->SetDstNames(dst);
    return p;
}

Setup MakeSetup(int characterBones) {
    Setup s{StandardSkeleton(), MakeCharacter(characterBones), nullptr};
    const auto pair = [&](int32_t longFormat, std::vector<uint32_t> numbers) { return TwinPair(s.character, longFormat, numbers); };
    auto root = pair(1, {2002, 2004, 2005, 2006, 2007, 2008});
    // Each arm is a chain of four bones followed by five fingers. For 2012 the chain is 2012 to
    // 2015 and the fingers start at 2016, 2020, 2024, 2028 and 2032, each giving its first three
    // joints, the ones the character also has.
    for (uint32_t arm : {2012u, 2036u}) {
        auto a = pair(0, {arm, arm + 1, arm + 2, arm + 3});
        for (uint32_t finger = arm + 4; finger < arm + 24; finger += 4) a->AddChild(pair(0, {finger, finger + 1, finger + 2}));
        root->AddChild(a);
    }
    // Both leg groups start at 2002, which is also the first bone of the root group, so that bone
    // appears in three groups.
    root->AddChild(pair(1, {2002, 2060, 2061, 2062, 2063}));
    root->AddChild(pair(1, {2002, 2065, 2066, 2067}));
    s.info = VKCBoneMappingInfo::Create(root);
    s.info->SetSrcNameMatrices(RestList(s.source));
    s.info->SetDstNameMatrices(RestList(s.character.root));
    return s;
}

void BM_BuildNnbBoneTreeManager(benchmark::State& state) {
    const Setup s = MakeSetup(int(state.range(0)));
    // Taken from the last build and reported as a counter, so that a change in how many bones are
    // mapped shows beside the time.
    size_t mapped = 0;
    for (auto _ : state) {
        VKCNnbBoneTreeManager manager(s.info, s.source, s.character.root);
        mapped = manager.GetNearestSourceMap().size();
        benchmark::DoNotOptimize(mapped);
    }
    state.counters["mapped"] = double(mapped);
}
BENCHMARK(BM_BuildNnbBoneTreeManager)->Arg(60)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

// The anchor for building the manager: it visits the same two skeletons and fills a new map each
// time, so allocating and freeing the map are part of its cost as they are of the manager's. The
// two skeletons use different names, so character bones do not collide with standard ones.
void BM_WalkBothSkeletonsIntoHashMap(benchmark::State& state) {
    const Setup s = MakeSetup(int(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<VKDName, std::shared_ptr<VKINode>, VKDNameHash> byName;
        for (const std::shared_ptr<VKINode>& root : {std::shared_ptr<VKINode>(s.source), std::shared_ptr<VKINode>(s.character.root)})
            for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it) byName.emplace((*it)->GetName(), *it);
        benchmark::DoNotOptimize(byName.size());
    }
}
BENCHMARK(BM_WalkBothSkeletonsIntoHashMap)->Arg(60)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_MapAttachInfo(benchmark::State& state) {
    const Setup s = MakeSetup(500);
    const VKCNnbBoneTreeManager manager(s.info, s.source, s.character.root);
    VKDAttachInfo in;
    in.boneName = Humanoid(2014);  // the left forearm: the arm's chain
    in.SetRatio(0.5);
    in.SetOffsetPosition(V3d(0.01, 0.02, 0.03));
    // The four numbers have a squared length of 0.95, so they must be normalised to be a rotation.
    in.SetOffsetRotation(Quatd(0.9, 0.1, 0.3, 0.2).normalized());
    VKDAttachInfo out;
    for (auto _ : state) {
        out = static_cast<const VKIBoneTreeManager&>(manager).MapAttachInfo(in);
        benchmark::DoNotOptimize(out);
    }
    // Tested once after the loop, which keeps the check out of the measured time; the input is the
    // same in each iteration.
    if (!out.IsValid()) state.SkipWithError("the attachment was not carried");
}
BENCHMARK(BM_MapAttachInfo);

void BM_ImathInverseAndTwoProducts(benchmark::State& state) {
    M44d a, b, k;
    a.setEulerAngles(V3d(0.1, 0.2, 0.3));
    a.translate(V3d(1, 2, 3));
    b.setEulerAngles(V3d(-0.2, 0.4, 0.1));
    b.translate(V3d(-1, 0.5, 2));
    k.setEulerAngles(V3d(0.3, -0.1, 0.2));
    for (auto _ : state) {
        // Marking a and b as possibly changed makes the compiler compute the inverse and the
        // products anew in each iteration instead of once before the loop.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        const M44d f = (k * a) * b.gjInverse();
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_ImathInverseAndTwoProducts);

// The pose mapper's pairs: the root from the skeleton's root to the hips, the hips pair, the spine under
// it with the arms and fingers, and the legs.
struct MapperSetup {
    Setup s;
    // Null when Setup refused the trees; the benchmarks that use the mapper test for this and skip
    // with an error.
    std::shared_ptr<VKIPoseMapper> mapper;
    std::shared_ptr<VKINnbBoneNode> sourceTree, destinationTree;
    std::shared_ptr<VKIBoneMappingInfo> info;
};

// Builds on MakeSetup's skeletons but groups the bones anew, with no bone in more than one group.
// It also poses the source tree, so whoever needs the rest pose must use the matrices in info.
MapperSetup MakeMapperSetup(int characterBones) {
    MapperSetup m{MakeSetup(characterBones), nullptr, nullptr, nullptr, nullptr};
    const auto pair = [&](std::vector<uint32_t> numbers) { return TwinPair(m.s.character, 0, numbers); };
    auto root = pair({2002});
    auto hips = pair({2004});
    root->AddChild(hips);
    auto spine = pair({2005, 2006, 2007, 2008});
    hips->AddChild(spine);
    for (uint32_t shoulder : {2012u, 2036u}) {
        // The shoulder itself is left out, as is the first joint of each finger: for shoulder 2012
        // the arm is 2013 to 2015 and its first finger group is 2017 and 2018.
        auto arm = pair({shoulder + 1, shoulder + 2, shoulder + 3});
        for (uint32_t finger = shoulder + 4; finger < shoulder + 24; finger += 4) arm->AddChild(pair({finger + 1, finger + 2}));
        spine->AddChild(arm);
    }
    hips->AddChild(pair({2061, 2062, 2063}));
    hips->AddChild(pair({2066, 2067}));
    auto info = VKCBoneMappingInfo::Create(root);
    // These matrices were read by MakeSetup before any bone was turned, so they still describe the
    // rest pose after the rotations below are set.
    info->SetSrcNameMatrices(m.s.info->GetSrcNameMatrices());
    info->SetDstNameMatrices(m.s.info->GetDstNameMatrices());
    m.sourceTree = BuildSourceBoneTree(m.s.source);
    m.destinationTree = BuildDestinationBoneTree(m.s.character.root);
    m.info = info;
    m.mapper = CreatePoseMapper(info);
    // Set up while the source tree is still at rest; the rotations come afterwards.
    if (!m.mapper->Setup(m.sourceTree, m.destinationTree)) m.mapper.reset();
    // A pose of its own on every source bone below the hips.
    std::mt19937_64 engine(5);
    std::uniform_real_distribution<double> turn(-0.4, 0.4);
    for (auto it = m.sourceTree->BeginSubtree(); !(it == m.sourceTree->EndSubtree()); ++it) {
        // The root of the tree has no parent and keeps its rotation.
        if (!(*it)->GetParent()) continue;
        Quatd q;
        // The y part of 1 keeps the axis from being zero, so it can always be normalised. Angles
        // stay within 0.4 radians, about 23 degrees, either way.
        q.setAxisAngle(V3d(turn(engine), 1.0, turn(engine)).normalized(), turn(engine));
        (*it)->SetLocalRotation(q.toMatrix33());
    }
    return m;
}

void BM_MapPoseToDestination(benchmark::State& state) {
    const MapperSetup m = MakeMapperSetup(int(state.range(0)));
    if (!m.mapper) {
        state.SkipWithError("set-up failed");
        return;
    }
    // The pose is not changed between iterations, so this is the cost of carrying one fixed pose
    // again and again.
    for (auto _ : state) m.mapper->MapPoseToDestination();
}
BENCHMARK(BM_MapPoseToDestination)->Arg(60)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_MapPoseToSource(benchmark::State& state) {
    const MapperSetup m = MakeMapperSetup(int(state.range(0)));
    if (!m.mapper) {
        state.SkipWithError("set-up failed");
        return;
    }
    bool ok = true;
    // The call stands to the left of && so that it still runs after a failure. The other way
    // round, one failure would turn the remaining iterations into empty ones and give a false
    // time.
    for (auto _ : state) ok = m.mapper->MapPoseToSource(m.sourceTree) && ok;
    if (!ok) state.SkipWithError("the pose was not carried");
}
BENCHMARK(BM_MapPoseToSource)->Arg(60)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

// Every bone's world rotation from the local ones, parents first, over the character's bones.
void BM_ForwardKinematicsPass(benchmark::State& state) {
    const MapperSetup m = MakeMapperSetup(int(state.range(0)));
    // Both vectors live outside the loop and keep their capacity, so after the first iteration the
    // pass is mostly matrix work and not allocation.
    std::vector<std::pair<std::shared_ptr<VKINode>, M33d>> stack;
    std::vector<M33d> world;
    for (auto _ : state) {
        world.clear();
        stack.assign(1, {m.s.character.root, M33d()});
        while (!stack.empty()) {
            // The entry is moved out before pop_back destroys it, and before the pushes below can
            // reallocate the stack.
            auto [bone, parentWorld] = std::move(stack.back());
            stack.pop_back();
            // Imath multiplies row vectors from the left, so the local rotation comes first and
            // the parent's second. A parent is popped before its children are pushed, so its world
            // rotation is ready for them.
            const M33d w = bone->GetLocation().GetRotationMatrix() * parentWorld;
            world.push_back(w);
            for (const auto& child : bone->GetChildren()) stack.emplace_back(child, w);
        }
        benchmark::DoNotOptimize(world.data());
    }
    state.counters["bones"] = double(world.size());
}
BENCHMARK(BM_ForwardKinematicsPass)->Arg(60)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

// The character as a deformable item, and the mapping of the mannequin's rest skeleton onto it.
struct NnbItemSetup {
    // The mapping's destination; its bones are copied from the synthetic character by name, parent
    // name and local location.
    std::shared_ptr<VKCDeformItem> item;
    std::shared_ptr<VKCNnbDeformBone> mannequin;
    std::shared_ptr<VKIBoneMappingInfo> info;
};

NnbItemSetup MakeNnbItemSetup(int characterBones) {
    // Only the character and the group pairs are taken from here. The pose that was set on the
    // source tree plays no part, since the mannequin replaces that skeleton.
    const MapperSetup m = MakeMapperSetup(characterBones);
    NnbItemSetup n;
    VKDPreset3DItem preset;
    std::vector<VKDPresetNode> nodes;
    for (auto it = m.s.character.root->BeginSubtree(); !(it == m.s.character.root->EndSubtree()); ++it) {
        VKDPresetNode node;
        node.name = (*it)->GetName();
        // The root has no parent and so is given no parent name here.
        if (const auto parent = (*it)->GetParent()) node.parentName = parent->GetName();
        node.SetLocation((*it)->GetLocation());
        nodes.push_back(node);
    }
    preset.SetBoneNodes(nodes);
    n.item = std::dynamic_pointer_cast<VKCDeformItem>(CreateDeformItem(Create3DItemFromPreset(preset)));
    std::vector<VKDPresetNode> rest;
    VKCDessinDollItem::GetRestPoseNodes(rest);
    n.mannequin = BuildNnbSkeleton(rest);
    // The group tree is shared with the mapper's set-up, but the info is new because its matrices
    // must describe the mannequin and the item's own bones.
    n.info = VKCBoneMappingInfo::Create(m.info->GetRootGroupPair());
    n.info->SetSrcNameMatrices(RestList(n.mannequin));
    n.info->SetDstNameMatrices(RestList(n.item->GetRootBone()));
    return n;
}

void BM_NnbItemBuildMapping(benchmark::State& state) {
    const NnbItemSetup n = MakeNnbItemSetup(int(state.range(0)));
    // Made once outside the loop; BuildMapping is then repeated on the same object, so creating
    // the item is not measured.
    const auto nnb = CreateNnbItem(n.item);
    bool ok = true;
    // As in BM_MapPoseToSource, the call comes first so that a failure does not stop the later
    // ones.
    for (auto _ : state) ok = nnb->BuildMapping(n.info) && ok;
    if (!ok) state.SkipWithError("the mapping was not built");
}
BENCHMARK(BM_NnbItemBuildMapping)->Arg(60)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

// The anchor for BM_NnbItemBuildMapping: the same info, mannequin and character, but with both
// skeletons already made, so the ratio shows what building and fitting the skeleton adds.
void BM_BuildNnbItemBoneTreeManager(benchmark::State& state) {
    const NnbItemSetup n = MakeNnbItemSetup(int(state.range(0)));
    for (auto _ : state) {
        VKCNnbBoneTreeManager manager(n.info, n.mannequin, n.item->GetRootBone());
        benchmark::DoNotOptimize(manager.GetNearestSourceMap().size());
    }
}
BENCHMARK(BM_BuildNnbItemBoneTreeManager)->Arg(60)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Each pair is a benchmark and its anchor. The names must match the registered ones together
    // with their argument; the two registered without an argument carry no suffix.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_BuildNnbBoneTreeManager/60", "BM_WalkBothSkeletonsIntoHashMap/60"},
                                    {"BM_BuildNnbBoneTreeManager/200", "BM_WalkBothSkeletonsIntoHashMap/200"},
                                    {"BM_BuildNnbBoneTreeManager/500", "BM_WalkBothSkeletonsIntoHashMap/500"},
                                    {"BM_MapAttachInfo", "BM_ImathInverseAndTwoProducts"},
                                    {"BM_MapPoseToDestination/60", "BM_ForwardKinematicsPass/60"},
                                    {"BM_MapPoseToDestination/200", "BM_ForwardKinematicsPass/200"},
                                    {"BM_MapPoseToDestination/500", "BM_ForwardKinematicsPass/500"},
                                    {"BM_MapPoseToSource/60", "BM_ForwardKinematicsPass/60"},
                                    {"BM_MapPoseToSource/200", "BM_ForwardKinematicsPass/200"},
                                    {"BM_MapPoseToSource/500", "BM_ForwardKinematicsPass/500"},
                                    {"BM_NnbItemBuildMapping/60", "BM_BuildNnbItemBoneTreeManager/60"},
                                    {"BM_NnbItemBuildMapping/200", "BM_BuildNnbItemBoneTreeManager/200"},
                                    {"BM_NnbItemBuildMapping/500", "BM_BuildNnbItemBoneTreeManager/500"}});
}
