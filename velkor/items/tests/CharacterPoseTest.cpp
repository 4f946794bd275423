// A character item's pose taken and given back through its rig.
#include <gtest/gtest.h>

#include <memory>
#include <functional>
#include <limits>
#include <span>

#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/document/animation/ZTMotionData.h"
#include "velkor/items/VKCCharacterItem.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKDAnimationTransform.h"
#include "velkor/mannequin/tests/MotionRigTestKit.h"
#include "velkor/physics/tests/BvhSkeleton.h"
#include "velkor/rig/VKCAniconRoot.h"

using namespace Velkor;

namespace {

// The local matrices of both "ln_asi" chains: links a and b unturned, link c turned by last.
void ExpectFootChains(const VKIAniconRoot& rig, const M44d& last) {
    for (const char* side : {"r", "l"})
        for (const char* link : {"a", "b", "c"}) {
            const std::string name = std::string("ln_asi_") + side + "_" + link;
            const auto* node = rig.FindNode(Zantor::ZTString(name.c_str()));
            ASSERT_TRUE(node) << name;
            M44d local;
            rig.GetNodeLocalMatrix(node, local);
            EXPECT_LE(motionrigtest::MaxDifference(local, *link == 'c' ? last : M44d()), 1e-12) << name;
        }
}

} // namespace

TEST(VelkorCharacterItemPose, APoseTakenComesBack) {
    auto source = std::make_shared<VKC3DItem>();
    source->SetBoneRoot(bvhtest::BuildSkeleton(bvhtest::ReadJoints(), true));
    VKCCharacterItem item(CreateDeformItem(source));
    ASSERT_TRUE(item.GetRig());
    auto& rig = dynamic_cast<VKCAniconRoot&>(*item.GetRig());
    ExpectFootChains(rig, M44d());
    motionrigtest::PoseFromFrame(rig, motionrigtest::BvhFrame(300));
    const VKDCharacterPose pose = item.GetPose();
    ASSERT_EQ(pose.GetMixer()->GetClips().size(), 1u);
    // The nodes a pose carries: the targets, the chain heads and the nodes turned by their angles.
    std::vector<int32_t> turned(std::begin(motionrigtest::kChainNodes), std::end(motionrigtest::kChainNodes));
    turned.insert(turned.end(), std::begin(motionrigtest::kAngleNodes), std::end(motionrigtest::kAngleNodes));
    std::vector<M44d> placed, taken;
    for (int32_t node : motionrigtest::kTargetNodes) placed.push_back(motionrigtest::Local(rig, node));
    for (int32_t node : turned) taken.push_back(motionrigtest::Local(rig, node));
    // Another pose, then the taken one given back.
    motionrigtest::PoseFromFrame(rig, motionrigtest::BvhFrame(900));
    item.SetPose(pose);
    size_t i = 0;
    for (int32_t node : motionrigtest::kTargetNodes)
        EXPECT_LE(motionrigtest::MaxDifference(motionrigtest::Local(rig, node), placed[i++]), 1e-9) << node;
    // The getter's handle pass stores rotations as degrees by 57.29578f and the rig turns them back by
    // 0.01745329f: each angle comes back scaled by 1 - 1.03e-7, a few 1e-7 on the matrix entries.
    for (size_t k = 0; k < turned.size(); ++k)
        EXPECT_LE(motionrigtest::MaxDifference(motionrigtest::Local(rig, turned[k]), taken[k]), 1e-6) << turned[k];
    // The foot chains are not among the captured channels: the clip carries their table rest angles and
    // playing collapses each chain onto its last node, the whole turn of (90, -90, 0) degrees there, while
    // binding the rig to the bones had left them unturned.
    ExpectFootChains(rig, motionrigtest::Euler(Imath::V3d(90.0, -90.0, 0.0)));
    // Without a rig: an empty pose, and setting one changes nothing.
    VKCCharacterItem plain(nullptr);
    EXPECT_TRUE(plain.GetPose().GetMixer()->GetClips().empty());
    plain.SetPose(pose);
}

// A pose taken from a standing character and given straight back moves none of its bones.
TEST(VelkorCharacterItemPose, AStandingPoseGivenBackMovesNoBone) {
    auto source = std::make_shared<VKC3DItem>();
    source->SetBoneRoot(velkortest::StandingSkeleton());
    VKCCharacterItem item(CreateDeformItem(source));
    ASSERT_TRUE(item.GetRig());
    const auto& rig = dynamic_cast<VKCAniconRoot&>(*item.GetRig());
    std::vector<std::pair<std::shared_ptr<VKINode>, V3d>> bones;
    VisitBones(rig.GetRootBone(), [&](const std::shared_ptr<VKINode>& b) {
        bones.emplace_back(b, std::as_const(*b).GetWorldLocation().GetPosition());
        return true;
    });
    ASSERT_EQ(bones.size(), testkit::StandingBones().size());
    item.SetPose(item.GetPose());
    // The solver works in single precision.
    for (size_t i = 0; i < bones.size(); ++i)
        EXPECT_LT((std::as_const(*bones[i].first).GetWorldLocation().GetPosition() - bones[i].second).length(), 1e-3)
            << "bone " << i << " in tree order";
}

// The same for a character standing moved and turned, and for one whose hand was dragged first.
TEST(VelkorCharacterItemPose, APoseGivenBackMovesNoBoneWhereverTheCharacterStands) {
    const M44d places[] = {M44d(), RySys::MatrixFromEulerDegrees(0, 70, 0) * RySys::TranslationMatrix(V3d(40, 0, 12)),
                           RySys::MatrixFromEulerDegrees(20, 70, -30)};
    for (size_t k = 0; k < std::size(places); ++k)
        for (int drag = 0; drag < 2; ++drag) {
            auto source = std::make_shared<VKC3DItem>();
            source->SetBoneRoot(velkortest::StandingSkeleton());
            const auto character = CreateDeformItem(source);
            character->SetWorldLocation(VKDLocation(places[k]));
            VKCCharacterItem item(character);
            ASSERT_TRUE(item.GetRig());
            auto& rig = dynamic_cast<VKCAniconRoot&>(*item.GetRig());
            V3d placed;
            places[k].multVecMatrix(testkit::StandingBones()[32].head, placed);
            const auto hand = FindBoneByRecord(rig.GetRootBone(), GetHumanoidBoneNameById(2039));
            ASSERT_TRUE(hand);
            ASSERT_LT((std::as_const(*hand).GetWorldLocation().GetPosition() - placed).length(), 1e-9)
                << "place " << k << ": the right hand does not stand where the place puts it";
            if (drag) {
                const Zantor::ZTString hand = N3DCore::N3DString("RightHand").GetString();
                V3d p;
                rig.GetHandlePositionByName(p, hand);
                // In the character's own frame: a reach the arm has wherever the character stands.
                V3d by;
                places[k].multDirMatrix(V3d(1, -1.5, 1), by);
                ASSERT_TRUE(rig.SetHandlePositionByName(hand, p + by));
                ASSERT_TRUE(rig.UpdatePose(true));
            }
            std::vector<std::pair<std::shared_ptr<VKINode>, V3d>> bones;
            VisitBones(rig.GetRootBone(), [&](const std::shared_ptr<VKINode>& b) {
                bones.emplace_back(b, std::as_const(*b).GetWorldLocation().GetPosition());
                return true;
            });
            item.SetPose(item.GetPose());
            for (size_t i = 0; i < bones.size(); ++i)
                EXPECT_LT((std::as_const(*bones[i].first).GetWorldLocation().GetPosition() - bones[i].second).length(),
                          1e-3)
                    << "place " << k << (drag ? ", dragged" : "") << ": bone " << i << " in tree order";
        }
}

namespace {

using velkortest::EulerTurn;

// The character's own copy of each extra bone, found by its parent and its name.
std::vector<std::shared_ptr<VKINode>> FindExtraBones(const std::shared_ptr<VKINode>& root,
                                                     size_t count = testkit::StandingExtraBones().size()) {
    std::vector<std::shared_ptr<VKINode>> found;
    for (const testkit::StandingExtraBone& e : std::span(testkit::StandingExtraBones()).first(count)) {
        const auto parent = FindBoneByRecord(root, GetHumanoidBoneNameById(e.parent));
        std::shared_ptr<VKINode> bone;
        for (auto c = parent ? parent->GetFirstChild() : nullptr; c && !bone; c = c->GetNextSibling())
            if (c->GetName().GetText(0).GetView() == Zantor::ZTString(e.name).GetView()) bone = c;
        EXPECT_TRUE(bone) << "\"" << e.name << "\" under " << e.parent;
        found.push_back(bone);
    }
    return found;
}

// A character item over the standing skeleton with the first count extra bones hung on it.
std::unique_ptr<VKCCharacterItem> ItemWithExtraBones(size_t count = testkit::StandingExtraBones().size()) {
    auto source = std::make_shared<VKC3DItem>();
    const auto skeleton = velkortest::StandingSkeleton();
    velkortest::HangStandingExtraBones(skeleton, count);
    source->SetBoneRoot(skeleton);
    return std::make_unique<VKCCharacterItem>(CreateDeformItem(source));
}

// In degrees: the solver places the body's bones in single precision.
constexpr double kTurnTolerance = 0.01;

double Apart(const Imath::Quatd& a, const Imath::Quatd& b) { return velkortest::DegreesApart(a, b); }

} // namespace

// A pose copy of a character whose extra bones have dashed, shared and empty names: given straight back it
// turns no bone, and a bone of its own name turned since comes back to its captured rotation.
TEST(VelkorCharacterItemPose, APoseCopyRestoresEveryExtraBone) {
    const auto owned = ItemWithExtraBones();
    VKCCharacterItem& item = *owned;
    ASSERT_TRUE(item.GetRig());
    const auto& rig = dynamic_cast<VKCAniconRoot&>(*item.GetRig());
    const auto extra = FindExtraBones(rig.GetRootBone());
    for (const auto& bone : extra) ASSERT_TRUE(bone);
    std::vector<std::pair<std::shared_ptr<VKINode>, VKDLocation>> bones;
    VisitBones(rig.GetRootBone(), [&](const std::shared_ptr<VKINode>& b) {
        bones.emplace_back(b, std::as_const(*b).GetWorldLocation());
        return true;
    });
    const auto expectKept = [&](const char* what) {
        for (size_t i = 0; i < bones.size(); ++i) {
            const VKDLocation now = std::as_const(*bones[i].first).GetWorldLocation();
            EXPECT_LT((now.GetPosition() - bones[i].second.GetPosition()).length(), 1e-3)
                << what << ": bone " << i << " in tree order moved";
            EXPECT_LT(Apart(now.GetRotation(), bones[i].second.GetRotation()), kTurnTolerance)
                << what << ": bone " << i << " in tree order turned";
        }
    };
    const VKDCharacterPose pose = item.GetPose();
    item.SetPose(pose);
    expectKept("given straight back");
    for (size_t i = 0; i < 2; ++i) {
        VKDLocation l = extra[i]->GetLocation();
        l.SetRotation(EulerTurn(V3d(50, -20, 5)));
        extra[i]->SetLocation(l);
    }
    item.SetPose(pose);
    for (size_t i = 0; i < extra.size(); ++i)
        EXPECT_LT(Apart(extra[i]->GetLocation().GetRotation(), EulerTurn(testkit::StandingExtraBones()[i].degrees)), kTurnTolerance)
            << "\"" << testkit::StandingExtraBones()[i].name << "\" under " << testkit::StandingExtraBones()[i].parent << " is "
            << Apart(extra[i]->GetLocation().GetRotation(), EulerTurn(testkit::StandingExtraBones()[i].degrees))
            << " degrees from its captured rotation";
    expectKept("turned, then given back");
}

// A pose taken where "tail" names one bone, given to a character where it names two: neither tail turns
// to the other character's tail; the bones of names of their own take the pose.
TEST(VelkorCharacterItemPose, APoseNamingABoneTwoBonesCarryTurnsNeither) {
    constexpr size_t kOneTail = 3;
    const auto one = ItemWithExtraBones(kOneTail);
    ASSERT_TRUE(one->GetRig());
    const auto oneExtra = FindExtraBones(one->GetRig()->GetRootBone(), kOneTail);
    const Imath::Quatd elsewhere = EulerTurn(V3d(0, 0, 70));
    for (const auto& bone : oneExtra) {
        ASSERT_TRUE(bone);
        VKDLocation l = bone->GetLocation();
        l.SetRotation(elsewhere);
        bone->SetLocation(l);
    }
    const VKDCharacterPose pose = one->GetPose();
    const auto item = ItemWithExtraBones();
    ASSERT_TRUE(item->GetRig());
    const auto extra = FindExtraBones(item->GetRig()->GetRootBone());
    for (const auto& bone : extra) ASSERT_TRUE(bone);
    item->SetPose(pose);
    for (size_t i = 0; i < extra.size(); ++i) {
        const bool shared = i >= 2;
        const Imath::Quatd expected = shared ? EulerTurn(testkit::StandingExtraBones()[i].degrees) : elsewhere;
        EXPECT_LT(Apart(extra[i]->GetLocation().GetRotation(), expected), kTurnTolerance)
            << "\"" << testkit::StandingExtraBones()[i].name << "\" under " << testkit::StandingExtraBones()[i].parent << " is "
            << Apart(extra[i]->GetLocation().GetRotation(), expected) << " degrees from "
            << (shared ? "its own rotation" : "the pose's");
    }
}

// A character item made over a character already posed, on every row of the standing skeleton's table: the
// first pose round moves no bone, and a drag of the right hand moves no bone outside the right arm (the
// bent left knee stays).
TEST(VelkorCharacterItemPose, AnItemOverAPosedCharacterKeepsThePose) {
    for (const testkit::StandingRow& row : testkit::StandingRows()) {
        testkit::StandingRow posedRow = row;
        posedRow.posed = true;
        const auto deform = velkortest::StandingCharacter(posedRow);
        VKCCharacterItem item(deform);
        ASSERT_TRUE(item.GetRig()) << row.what;
        auto& rig = dynamic_cast<VKCAniconRoot&>(*item.GetRig());
        std::vector<std::pair<std::shared_ptr<VKINode>, V3d>> posed;
        VisitBones(rig.GetRootBone(), [&](const std::shared_ptr<VKINode>& b) {
            posed.emplace_back(b, std::as_const(*b).GetWorldLocation().GetPosition());
            return true;
        });
        const auto farthest = [&](const std::function<bool(const VKINode&)>& skip) {
            double most = 0.0;
            for (const auto& [b, at] : posed)
                if (!skip(*b)) most = std::max(most, (std::as_const(*b).GetWorldLocation().GetPosition() - at).length());
            return most;
        };
        item.SetPose(item.GetPose());
        EXPECT_LT(farthest([](const VKINode&) { return false; }), 1e-3) << row.what << ": the first pose round";
        const Zantor::ZTString hand = N3DCore::N3DString("RightHand").GetString();
        V3d p;
        rig.GetHandlePositionByName(p, hand);
        ASSERT_TRUE(rig.SetHandlePositionByName(hand, p + V3d(0.5, -0.5, 0.5)));
        ASSERT_TRUE(rig.UpdatePose(true));
        const auto rightArm = FindBoneByRecord(rig.GetRootBone(), GetHumanoidBoneNameById(2037));
        ASSERT_TRUE(rightArm);
        const auto underRightArm = [&](const VKINode& b) {
            for (const VKINode* n = &b; n; n = n->GetParent().get())
                if (n == rightArm.get()) return true;
            return false;
        };
        EXPECT_LT(farthest(underRightArm), 1e-3) << row.what << ": a drag of the right hand";
    }
}

namespace {

using velkortest::kLimbEnds;
using velkortest::LimbEnd;

using velkortest::FarthestChange;
using velkortest::WorldPlaces;

} // namespace

// Every row of the standing skeleton's table through the character item: a pose given straight back, a
// drag of each limb and a rebuild of the item over the posed character. No bone the user did not move
// moves, and every drag ends at its handle.
TEST(VelkorCharacterItemPose, EveryRowKeepsItsPoseAndEndsEachDragAtItsHandle) {
    constexpr double kPlace = 1e-3;
    // A drag ends at its handle within this share of the limb's length.
    constexpr double kEndShare = 1e-4;
    for (const testkit::StandingRow& row : testkit::StandingRows()) {
        {
            const auto deform = velkortest::StandingCharacter(row);
            VKCCharacterItem item(deform);
            ASSERT_TRUE(item.GetRig()) << row.what;
            const auto places = WorldPlaces(item.GetRig()->GetRootBone());
            item.SetPose(item.GetPose());
            const auto [moved, turned] = FarthestChange(places);
            EXPECT_LT(moved, kPlace) << row.what << ": a pose given straight back";
            EXPECT_LT(turned, kTurnTolerance) << row.what << ": a pose given straight back";
        }
        for (const LimbEnd& limb : kLimbEnds) {
            const auto deform = velkortest::StandingCharacter(row);
            VKCCharacterItem item(deform);
            ASSERT_TRUE(item.GetRig()) << row.what;
            auto& rig = dynamic_cast<VKCAniconRoot&>(*item.GetRig());
            const auto places = WorldPlaces(rig.GetRootBone());
            const Zantor::ZTString handle = N3DCore::N3DString(limb.handle).GetString();
            V3d p;
            rig.GetHandlePositionByName(p, handle);
            // Toward the middle and up a little: within reach of every limb of the table.
            const V3d target = p + V3d(p.x > 0.0 ? -0.4 : 0.4, 0.4, 0.3);
            ASSERT_TRUE(rig.SetHandlePositionByName(handle, target));
            ASSERT_TRUE(rig.UpdatePose(true));
            const auto end = FindBoneByRecord(rig.GetRootBone(), GetHumanoidBoneNameById(limb.bone));
            const auto upper = FindBoneByRecord(rig.GetRootBone(), GetHumanoidBoneNameById(limb.upper));
            ASSERT_TRUE(end && upper) << limb.handle;
            const double off = (std::as_const(*end).GetWorldLocation().GetPosition() - target).length();
            EXPECT_LT(off, kEndShare * velkortest::LimbLength(rig.GetRootBone(), limb))
                << row.what << ": a drag of " << limb.handle << " ends " << off << " off";
            const auto [moved, turned] = FarthestChange(places, upper.get());
            EXPECT_LT(moved, kPlace) << row.what << ": a drag of " << limb.handle << " moved another bone";
            EXPECT_LT(turned, kTurnTolerance) << row.what << ": a drag of " << limb.handle << " turned another bone";
            // The item rebuilt over the posed character, and its pose given straight back.
            const auto posed = WorldPlaces(rig.GetRootBone());
            VKCCharacterItem rebuilt(deform);
            ASSERT_TRUE(rebuilt.GetRig()) << row.what;
            rebuilt.SetPose(rebuilt.GetPose());
            const auto [rebuiltMoved, rebuiltTurned] = FarthestChange(posed);
            EXPECT_LT(rebuiltMoved, kPlace) << row.what << ": " << limb.handle << " dragged, then a rebuild";
            EXPECT_LT(rebuiltTurned, kTurnTolerance) << row.what << ": " << limb.handle << " dragged, then a rebuild";
        }
    }
}

// A pose taken from one item after a drag of each limb and given to a second item of the same character
// stands every bone where the first left it, on every row of the standing skeleton's table.
TEST(VelkorCharacterItemPose, EveryRowsPoseGivenToASecondItemStandsItsBones) {
    constexpr double kPlace = 1e-3;
    for (const testkit::StandingRow& row : testkit::StandingRows()) {
        for (const LimbEnd& limb : kLimbEnds) {
            VKCCharacterItem first(velkortest::StandingCharacter(row));
            ASSERT_TRUE(first.GetRig()) << row.what;
            auto& rig = dynamic_cast<VKCAniconRoot&>(*first.GetRig());
            const Zantor::ZTString handle = N3DCore::N3DString(limb.handle).GetString();
            V3d p;
            rig.GetHandlePositionByName(p, handle);
            ASSERT_TRUE(rig.SetHandlePositionByName(handle, p + V3d(p.x > 0.0 ? -0.4 : 0.4, 0.4, 0.3)));
            ASSERT_TRUE(rig.UpdatePose(true));
            VKCCharacterItem second(velkortest::StandingCharacter(row));
            ASSERT_TRUE(second.GetRig()) << row.what;
            second.SetPose(first.GetPose());
            const auto want = WorldPlaces(first.GetRig()->GetRootBone());
            const auto got = WorldPlaces(second.GetRig()->GetRootBone());
            ASSERT_EQ(got.size(), want.size()) << row.what;
            double moved = 0.0, turned = 0.0;
            for (size_t i = 0; i < got.size(); ++i) {
                moved = std::max(moved, (got[i].second.GetPosition() - want[i].second.GetPosition()).length());
                turned = std::max(turned, Apart(got[i].second.GetRotation(), want[i].second.GetRotation()));
            }
            EXPECT_LT(moved, kPlace) << row.what << ", " << limb.handle << " dragged: a bone stands " << moved
                                     << " from the first item's";
            EXPECT_LT(turned, kTurnTolerance) << row.what << ", " << limb.handle << " dragged: a bone turned " << turned
                                              << " degrees from the first item's";
        }
    }
}

// A pose whose extra bones carry a turn that is not finite leaves those bones as they were, on every row of
// the standing skeleton's table: no bone ends at NaN.
TEST(VelkorCharacterItemPose, APoseWithNonFiniteExtraBoneTurnsMovesNoBone) {
    for (const testkit::StandingRow& row : testkit::StandingRows()) {
        for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            VKCCharacterItem item(velkortest::StandingCharacter(row));
            ASSERT_TRUE(item.GetRig()) << row.what;
            VKDCharacterPose pose = item.GetPose();
            ASSERT_EQ(pose.GetMixer()->GetClips().size(), 1u) << row.what;
            auto* motion = dynamic_cast<VKCCharacterMotion*>(
                pose.GetMixer()->GetClips()[0]->GetMotionData()->GetExtension().get());
            ASSERT_TRUE(motion) << row.what;
            ASSERT_FALSE(motion->GetExtensions().empty()) << row.what;
            // The first rotation channel of every extra bone.
            for (auto& [bone, transform] : motion->GetExtensions()) transform->SetValue(3, bad);
            const auto places = WorldPlaces(item.GetRig()->GetRootBone());
            item.SetPose(pose);
            int nonFinite = 0;
            for (const auto& [b, was] : places) {
                const VKDLocation now = std::as_const(*b).GetWorldLocation();
                const V3d p = now.GetPosition();
                const Imath::Quatd q = now.GetRotation();
                if (!std::isfinite(p.x + p.y + p.z + q.r + q.v.x + q.v.y + q.v.z)) ++nonFinite;
            }
            EXPECT_EQ(nonFinite, 0) << row.what << ", " << bad << ": bones not finite";
            const auto [moved, turned] = FarthestChange(places);
            EXPECT_LT(moved, 1e-3) << row.what << ", " << bad;
            EXPECT_LT(turned, kTurnTolerance) << row.what << ", " << bad;
        }
    }
}

// Taking the pose between a drag past the limb's reach and the pose update that puts it into the bones
// leaves that update answering that the limb did not reach.
TEST(VelkorCharacterItemPose, APoseTakenAfterADragOutOfReachLeavesTheUpdateAnsweringFalse) {
    for (const testkit::StandingRow& row : testkit::StandingRows())
        for (const LimbEnd& limb : kLimbEnds) {
            VKCCharacterItem item(velkortest::StandingCharacter(row));
            ASSERT_TRUE(item.GetRig()) << row.what;
            auto& rig = dynamic_cast<VKCAniconRoot&>(*item.GetRig());
            const Zantor::ZTString handle = N3DCore::N3DString(limb.handle).GetString();
            V3d p;
            rig.GetHandlePositionByName(p, handle);
            ASSERT_TRUE(rig.SetHandlePositionByName(handle, p + V3d(0, 1000, 0)));
            item.GetPose();
            EXPECT_FALSE(rig.UpdatePose(true)) << row.what << ": " << limb.handle << " dragged out of reach";
        }
}
