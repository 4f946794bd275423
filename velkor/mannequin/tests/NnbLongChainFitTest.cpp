// Fitting a mapping with one long chain moves every bone of it: each bone high on the chain hears of the
// fit a few times, not once for every bone below it, so that the fit costs the chain's length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/mannequin/VKCNnbItemBones.h"
#include "velkor/mannequin/VKCPoseMapper.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

// Hips, legs and arms on both sides, and between hips and arms a spine of the given length, the
// character's half as long again per bone as the Nnb skeleton's.
std::vector<BoneRow> Skeleton(const std::vector<std::string>& names, int length, double step, std::vector<std::string>& chain) {
    std::vector<BoneRow> rows{{names[0], "", V3d(0, 0, 0)},         {names[1], names[0], V3d(0, 1, 0)},
                              {names[2], names[1], V3d(0.1, 0, 0)}, {names[3], names[2], V3d(0, -0.5, 0)},
                              {names[4], names[1], V3d(-0.1, 0, 0)}, {names[5], names[4], V3d(0, -0.5, 0)}};
    chain = {names[6]};
    rows.push_back({names[6], names[1], V3d(0, step, 0)});
    for (int k = 1; k < length; ++k) {
        chain.push_back(names[6] + std::to_string(k));
        rows.push_back({chain.back(), chain[k - 1], V3d(0, step, 0)});
    }
    for (int side = 0; side < 2; ++side) {
        const double x = side == 0 ? 0.1 : -0.1;
        rows.push_back({names[7 + 2 * side], chain.back(), V3d(x, 0, 0)});
        rows.push_back({names[8 + 2 * side], names[7 + 2 * side], V3d(2 * x, 0, 0)});
    }
    return rows;
}

} // namespace

TEST(VelkorNnbLongChainFit, TheTopOfALongChainHearsOfTheFitAFewTimes) {
    constexpr int kLength = 1000;
    NameBook names;
    std::vector<std::string> srcChain, dstChain;
    const auto source = Bones(names, Skeleton({"root_group_", "hips_bb_", "leftupleg_bb_", "leftleg_bb_", "rightupleg_bb_",
                                               "rightleg_bb_", "spine_bb_", "leftshoulder_bb_", "leftarm_bb_",
                                               "rightshoulder_bb_", "rightarm_bb_"},
                                              kLength, 0.01, srcChain));
    const auto destination = Bones(names, Skeleton({"Root", "Hips", "LThigh", "LShin", "RThigh", "RShin", "Spine", "LShoulder",
                                                    "LArm", "RShoulder", "RArm"},
                                                   kLength, 0.015, dstChain));
    const auto root = Pair(names, 0, {"hips_bb_"}, {"Hips"}), spine = Pair(names, 0, srcChain, dstChain);
    root->AddChild(spine);
    const std::pair<const char*, const char*> legs[] = {{"leftleg_bb_", "LShin"}, {"rightleg_bb_", "RShin"}},
                                              arms[] = {{"leftarm_bb_", "LArm"}, {"rightarm_bb_", "RArm"}};
    for (const auto& [nnb, character] : legs) root->AddChild(Pair(names, 0, {nnb}, {character}));
    for (const auto& [nnb, character] : arms) spine->AddChild(Pair(names, 0, {nnb}, {character}));
    auto info = VKCBoneMappingInfo::Create(root);
    info->SetSrcNameMatrices(RestList(source));
    info->SetDstNameMatrices(RestList(destination));
    const auto srcTree = BuildSourceBoneTree(source), dstTree = BuildDestinationBoneTree(destination);
    const auto mapper = CreatePoseMapper(info);
    ASSERT_TRUE(mapper->Setup(srcTree, dstTree));
    const auto arm = std::dynamic_pointer_cast<VKCNnbDeformBone>(Find(source, "leftarm_bb_"));
    ASSERT_TRUE(arm);
    int told = 0;
    const auto counting = arm->GetPlacement()->ConnectChanged([&] { ++told; });
    ASSERT_TRUE(mapper->FitSourceSkeleton(srcTree, 1));
    EXPECT_LT(told, 10) << "fit";
    told = 0;
    ASSERT_TRUE(mapper->Setup(srcTree, dstTree));
    ASSERT_TRUE(mapper->RefitSourceSkeleton(srcTree, 1));
    EXPECT_LT(told, 10) << "refit";
    // The fit reached the top: the Nnb spine stretched towards the character's.
    const auto height = [&](const char* bone) { return Find(source, bone)->GetWorldLocation().GetPosition().y; };
    EXPECT_GT(height("leftshoulder_bb_") - height("hips_bb_"), 0.014 * kLength);
}
