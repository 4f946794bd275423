// Bone and pair trees as deep as they are long and as wide: every walk that a built character, a mapper's
// set-up or a frame runs goes through a chain of 100,000 and a fan of 50,000 and reaches every node.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKCNnbDeformBone.h"
#include "velkor/mannequin/VKCNnbItemBones.h"
#include "velkor/mannequin/VKCPoseMapper.h"
#include "velkor/physics/VKCCharacterBoneChecker.h"
#include "velkor/rig/VKRigChannelNames.h"

using namespace Velkor;
using Zantor::ZTString;

namespace {

// A walk that called itself once per level would need 100,000 nested calls on the chain.
constexpr int kDeep = 100000;
constexpr int kWide = 50000;

enum class Shape { kChain, kFan };

const char* ShapeName(Shape shape) { return shape == Shape::kChain ? "chain" : "fan"; }
int CountOf(Shape shape) { return shape == Shape::kChain ? kDeep : kWide; }

VKDName Named(const std::string& text) { return VKDName(ZTString(text.c_str())); }

// A chain is linked from its leaf up and a fan by putting each child first: both link in constant time
// whatever the tree code, so only the walk under test can be slow or deep. Name gives node i's name.
template <class Node>
std::shared_ptr<Node> Build(Shape shape, int count, const std::function<std::shared_ptr<Node>(int)>& make) {
    // Count must be at least 1: a chain of 0 gives back null, while a fan still makes its root.
    // For count 3 the chain makes node 2, hangs it under node 1, hangs that under node 0 and
    // returns node 0.
    if (shape == Shape::kChain) {
        std::shared_ptr<Node> below;
        for (int i = count - 1; i >= 0; --i) {
            auto node = make(i);
            if (below) node->AddChild(below);
            below = node;
        }
        return below;
    }
    auto root = make(0);
    // Counting down while inserting at the front leaves the children in number order: for count 3,
    // node 2 goes in first and node 1 lands before it. So the first child is node 1 and the last
    // is node count - 1, as in the chain, and the tests rely on both.
    for (int i = count - 1; i >= 1; --i) root->InsertChild(0, make(i));
    return root;
}

// Node 0 takes the fixed humanoid name 2002 and never asks the name function; only nodes 1 and up
// do. Every bone has the same offset and no rotation.
std::shared_ptr<VKINode> Bones(Shape shape, const std::function<std::string(int)>& name) {
    return Build<VKINode>(shape, CountOf(shape), [&](int i) -> std::shared_ptr<VKINode> {
        VKDPresetNode preset;
        preset.name = i == 0 ? GetHumanoidBoneNameById(2002) : Named(name(i));
        preset.SetLocation(VKDLocation(V3d(0.0, 1.0, 0.0), Imath::Quatd()));
        return std::make_shared<VKCBoneNode>(preset);
    });
}

std::string Numbered(int i) { return "extra" + std::to_string(i); }

// The count includes the root itself, so a tree from Build must give exactly the count it was
// built with.
template <class Node>
int NodeCount(const std::shared_ptr<Node>& root) {
    int count = 0;
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it) ++count;
    return count;
}

// Counts links rather than nodes and follows first children only: a chain of n gives n - 1, a fan
// gives 1. A deeper branch under a later sibling would not show, so the tests pair it with
// NodeCount.
template <class Node>
int Depth(const std::shared_ptr<Node>& root) {
    int depth = 0;
    for (auto node = root->GetFirstChild(); node; node = node->GetFirstChild()) ++depth;
    return depth;
}

// The last node in walk order, or the root when it stands alone. For both shapes this is node
// count - 1: the leaf of the chain, the last child of the fan.
std::shared_ptr<VKINode> Last(const std::shared_ptr<VKINode>& root) {
    std::shared_ptr<VKINode> last = root;
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it) last = *it;
    return last;
}

const Shape kShapes[] = {Shape::kChain, Shape::kFan};

} // namespace

TEST(VelkorDeepBoneTree, CharacterCheckMatchesTheSameShapeInSmall) {
    for (const Shape shape : kShapes) {
        const auto root = Bones(shape, Numbered);
        // Hips and unchecked bones only: what a three-bone tree of the same shape answers.
        auto small = Build<VKINode>(shape, 3, [](int i) -> std::shared_ptr<VKINode> {
            VKDPresetNode preset;
            preset.name = i == 0 ? GetHumanoidBoneNameById(2002) : Named(Numbered(i));
            return std::make_shared<VKCBoneNode>(preset);
        });
        // The expected answer is taken from the small tree, not written down, so this fails only
        // when size changes the result and not when the checker's answer for such trees changes as
        // a whole.
        EXPECT_EQ(CreateCharacterBoneChecker(root)->Check(), CreateCharacterBoneChecker(small)->Check()) << ShapeName(shape);
    }
}

TEST(VelkorDeepBoneTree, ExtraBoneRotationsReachEveryBone) {
    for (const Shape shape : kShapes) {
        const auto root = Bones(shape, Numbered);
        Zantor::ZTNamedValueMap map;
        CaptureExtraBoneRotations(map, root, kRigChannelOtherBones);
        // Three channels for each bone but node 0, whose name is a humanoid one: 299,997 for the
        // chain and 149,997 for the fan.
        EXPECT_EQ(map.GetCount(), size_t(3 * (CountOf(shape) - 1))) << ShapeName(shape) << ": every bone but the hips";
        // The total does not tell which bones it came from, so a channel of the very last bone is
        // looked up as well.
        EXPECT_NE(map.Find(MakeExtraChannelName(ZTString(Numbered(CountOf(shape) - 1).c_str()), 2)), nullptr);
    }
}

// Each bone of its own name: the records of the first and the last bone reach both.
TEST(VelkorDeepBoneTree, ExtensionRotationsTurnEveryNamedBone) {
    // The records differ in name only, so the bones they turn must end with the same rotation.
    const auto record = [](const std::string& name) {
        return std::make_shared<VKDAnimationTransform>(ZTString(name.c_str()), -1, 1, 0,
                                                       VKDAnimationTransform::Values{1, 1, 1, 0, 90, 0, 0, 0, 0});
    };
    for (const Shape shape : kShapes) {
        const VKCCharacterMotion motion({record(Numbered(1)), record(Numbered(CountOf(shape) - 1))});
        // Both records must be found by name first; otherwise an unturned bone below could not be
        // put down to the walk.
        ASSERT_NE(motion.FindExtension(ZTString(Numbered(1).c_str())), nullptr);
        ASSERT_NE(motion.FindExtension(ZTString(Numbered(CountOf(shape) - 1).c_str())), nullptr);
        const std::shared_ptr<VKINode> root = Build<VKCNnbDeformBone>(shape, CountOf(shape), [](int i) {
            auto bone = VKCNnbDeformBone::Create();
            // Here the root is "extra0", for which there is no record, and the bones between the
            // first and the last have none either.
            bone->SetName(Named(Numbered(i)));
            return bone;
        });
        motion.ApplyExtensionRotations(root, 0.0, 1.0);
        const auto last = Last(root);
        const Imath::Quatd turned = last->GetLocation().GetRotation();
        // A quarter turn about y has a quaternion y part of sin 45 degrees, about 0.707, while an
        // unturned bone has 0; 0.5 separates the two whatever the rounding.
        EXPECT_GT(std::abs(turned.v.y), 0.5) << ShapeName(shape) << ": the last bone was not turned";
        EXPECT_EQ(root->GetFirstChild()->GetLocation().GetRotation(), turned) << ShapeName(shape);
    }
}

TEST(VelkorDeepBoneTree, ItemBoneTreesKeepTheShape) {
    for (const Shape shape : kShapes) {
        // The two builders take different node types, so each gets a tree of its own. Count and
        // depth together pin the shape: 100,000 nodes at depth 99,999, or 50,000 at depth 1.
        const auto destination = BuildDestinationBoneTree(Bones(shape, Numbered));
        ASSERT_NE(destination, nullptr);
        EXPECT_EQ(NodeCount(destination), CountOf(shape)) << ShapeName(shape);
        EXPECT_EQ(Depth(destination), shape == Shape::kChain ? kDeep - 1 : 1) << ShapeName(shape);

        const auto skeleton = Build<VKCNnbDeformBone>(shape, CountOf(shape), [](int i) {
            auto bone = VKCNnbDeformBone::Create();
            bone->SetName(Named(Numbered(i)));
            return bone;
        });
        const auto source = BuildSourceBoneTree(skeleton);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(NodeCount(source), CountOf(shape)) << ShapeName(shape);
        EXPECT_EQ(Depth(source), shape == Shape::kChain ? kDeep - 1 : 1) << ShapeName(shape);
    }
}

TEST(VelkorDeepBoneTree, PairTreeBuildsAndEveryPairWalkReachesTheEnd) {
    for (const Shape shape : kShapes) {
        // The pairs carry no names, so the index is ignored and every node is alike.
        const auto presets = Build<VKIBoneGroupPair>(shape, CountOf(shape), [](int) { return VKCBoneGroupPair::Create(); });
        const auto mapper = std::static_pointer_cast<VKCPoseMapper>(CreatePoseMapper(VKCBoneMappingInfo::Create(presets)));
        const auto root = mapper->GetGroupRoot();
        ASSERT_NE(root, nullptr) << ShapeName(shape);
        EXPECT_EQ(NodeCount(root), CountOf(shape)) << ShapeName(shape);
        EXPECT_EQ(Depth(root), shape == Shape::kChain ? kDeep - 1 : 1) << ShapeName(shape);

        // Pairs without chains: each walk visits every pair and finds nothing to refuse.
        root->SetPoseMapper(mapper);
        EXPECT_TRUE(root->MeasureChain(VKCNnbBoneGroupPair::kSource)) << ShapeName(shape);
        // The calls from here on run on the same pair tree, one after another, once it has its
        // mapper and its source chains are measured.
        root->IndexDstSegments();
        root->IndexSrcSegments();
        EXPECT_TRUE(root->PrepareFrames()) << ShapeName(shape);
        NnbBoneMap nearest, following;
        EXPECT_TRUE(root->MatchDstJoints(nearest, following)) << ShapeName(shape);
        EXPECT_TRUE(root->HasUniqueBones()) << ShapeName(shape);
        NnbBoneSet bones;
        root->CollectBones(bones, VKCNnbBoneGroupPair::kSource);
        EXPECT_TRUE(bones.empty());
        // A name that no pair holds makes the search go through the whole tree before it can
        // answer null.
        EXPECT_EQ(root->FindPairByBoneName(Named("none"), VKCNnbBoneGroupPair::kSource), nullptr);
        // The bone tree is the deep chain for both shapes, so the fan of pairs is also scaled
        // against a tree of 100,000 levels.
        const auto tree = BuildDestinationBoneTree(Bones(Shape::kChain, Numbered));
        EXPECT_TRUE(root->ScaleChainLengths(tree)) << ShapeName(shape);
        root->TransferToDst();
        // The mapper reached the last pair.
        auto last = root;
        for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it)
            last = std::static_pointer_cast<VKCNnbBoneGroupPair>(*it);
        EXPECT_TRUE(last->MeasureChain(VKCNnbBoneGroupPair::kDestination)) << ShapeName(shape);
    }
}
