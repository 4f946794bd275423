// Refitting the Nnb skeleton to a character whose size or proportions changed: any sequence of changes
// that ends where it began leaves every Nnb bone where the first fit put it, a character bone that shares
// an Nnb bone's name has its own copy refitted, not the Nnb bone, and values that are no numbers, through
// every setter of the Nnb item and the mannequin and in the character's own bones, are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

#include "testkit/NonFiniteFloats.h"
#include "velkor/core/VKDFiniteParameters.h"
#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/mannequin/VKCPoseMapper.h"
#include "velkor/mannequin/tests/CaptureCharacter.h"
#include "velkor/rig/VKCAniconRoot.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

struct BonePlace {
    std::string name;
    V3d local;
    V3d world;
};

// Every Nnb bone in pre-order, with its local offset and its place relative to the Nnb root.
std::vector<BonePlace> Places(const std::shared_ptr<VKINode>& root) {
    std::vector<BonePlace> places;
    const V3d origin = WorldOf(root);
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it)
        places.push_back({Text((*it)->GetName()), (*it)->GetLocation().GetPosition(), WorldOf(*it) - origin});
    return places;
}

constexpr double kRounding = 1e-9;

// Within the given distance of the first fit; a message naming the first bone that moved and how far.
void ExpectSamePlaces(const std::vector<BonePlace>& want, const std::vector<BonePlace>& got, double within,
                      const std::string& after) {
    ASSERT_EQ(got.size(), want.size()) << after;
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].name, want[i].name) << after;
        const double local = (got[i].local - want[i].local).length();
        const double world = (got[i].world - want[i].world).length();
        ASSERT_LT(local, within) << want[i].name << " moved " << local << " from " << want[i].local << " to "
                                    << got[i].local << " after " << after;
        ASSERT_LT(world, within) << want[i].name << " stands " << world << " off after " << after;
    }
}

VKDUuid NewUuid() {
    VKDUuid uuid;
    uuid.Generate();
    return uuid;
}

} // namespace

TEST(VelkorNnbRefit, RefitsAtOneSizeAndSizesUndoneLeaveTheFirstFit) {
    Character c;
    ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
    const auto first = Places(c.nnb->GetNnbRoot());
    constexpr int kRefits = 64;
    for (int k = 1; k <= kRefits; ++k) {
        c.nnb->SetScale(1.0);
        ExpectSamePlaces(first, Places(c.nnb->GetNnbRoot()), kRounding, std::to_string(k) + " refits at one size");
    }
    // A size and its undoing, and a proportion and its undoing.
    for (const double size : {2.0, 0.25, 1.0}) c.nnb->SetScale(size);
    ExpectSamePlaces(first, Places(c.nnb->GetNnbRoot()), kRounding, "sizes 2, 0.25 and 1");
    c.nnb->SetBoneScales({{c.names("LeftLeg"), V3d(1.5, 1.5, 1.5)}, {c.names("Spine"), V3d(0.5, 0.5, 0.5)}});
    c.nnb->SetBoneScales({});
    ExpectSamePlaces(first, Places(c.nnb->GetNnbRoot()), kRounding, "bone scales set and cleared");
}

// A pose turns the bones the fit measures: a refit in a pose still gives the offsets the first fit gave,
// and a size and its undoing in a pose leave them so.
TEST(VelkorNnbRefit, RefitsInAPoseLeaveTheFirstFitsOffsets) {
    Character c;
    ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
    const auto root = c.nnb->GetNnbRoot();
    const auto first = Places(root);
    const std::pair<uint32_t, VKDEulerAngles> turns[] = {{2002, {0.3, -0.2, 0.1}}, {2060, {0.5, 0.2, 0.0}}, {2012, {0.0, 0.2, 0.7}}};
    for (const auto& [number, angles] : turns) {
        const auto bone = c.Nnb(number);
        VKDLocation at = bone->GetLocation();
        at.SetRotation(EulerXYZToQuat(angles) * at.GetRotation());
        bone->SetLocation(at);
    }
    c.nnb->Update();
    const auto offsets = [](const std::vector<BonePlace>& places) {
        std::vector<BonePlace> only = places;
        for (auto& place : only) place.world = V3d(0.0, 0.0, 0.0);
        return only;
    };
    const auto posed = Places(root);
    c.nnb->SetScale(1.0);
    ExpectSamePlaces(offsets(first), offsets(Places(root)), kRounding, "a refit in a pose");
    c.nnb->SetScale(2.0);
    c.nnb->SetScale(1.0);
    ExpectSamePlaces(offsets(first), offsets(Places(root)), kRounding, "size 2 and back in a pose");
    // The pose stays: every bone where the pose put it.
    ExpectSamePlaces(posed, Places(root), kRounding, "the pose after size 2 and back");
}

TEST(VelkorNnbRefit, SliderRoundTripsAndARigRebuildLeaveTheMannequinsFirstFit) {
    Character c;
    const auto doll = CreateDessinDollItem(c.BodyPart(NewUuid()));
    ASSERT_TRUE(doll);
    const auto root = doll->GetInnerItem()->GetNnbRoot();
    const auto first = Places(root);
    constexpr int kRoundTrips = 10;
    std::vector<BonePlace> once;
    for (int k = 1; k <= kRoundTrips; ++k) {
        const double was = doll->GetProportionParameter(0);
        doll->SetProportionParameter(0, was + 0.2);
        doll->SetProportionParameter(0, was);
        if (k == 1) once = Places(root);
        ExpectSamePlaces(once, Places(root), kRounding, std::to_string(k) + " slider round trips");
    }
    // The rig's pose turns the hips a little, and the leg and shoulder roots are aligned in world space.
    constexpr double kPosedAlignment = 1e-5;
    doll->RebuildAnicon();
    ExpectSamePlaces(first, Places(root), kPosedAlignment, "ten slider round trips and a rig rebuild");
}

// The character's own "head_end_bb_" under its head, alone or with a bone below it: copied into the Nnb
// skeleton beside the Nnb skeleton's own head end, and a refit sets the copies, never the Nnb bone.
TEST(VelkorNnbRefit, ACharacterBoneSharingAnNnbNameRefitsItsCopy) {
    const V3d end(0.0, 25.0, 1.0), tip(0.0, 3.0, 0.0);
    for (const bool withTip : {false, true}) {
        std::vector<Character::ExtraBone> extra{{"head_end_bb_", "Head", end}};
        if (withTip) extra.push_back({"HeadTip", "head_end_bb_", tip});
        const std::string what = withTip ? "with a tip" : "alone";
        Character c(extra);
        ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo())) << what;
        const auto root = c.nnb->GetNnbRoot();
        const auto first = Places(root);
        const auto ownEnd = c.Nnb(2009);
        ASSERT_TRUE(ownEnd);
        const V3d ownAt = ownEnd->GetLocation().GetPosition();
        // The copies: the bones named like the character's that are not the Nnb skeleton's own.
        std::vector<std::shared_ptr<VKINode>> copies;
        for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it)
            if (((*it)->GetName().Equals(ownEnd->GetName()) && *it != ownEnd) || (*it)->GetName().Equals(c.names("HeadTip")))
                copies.push_back(*it);
        ASSERT_EQ(copies.size(), extra.size()) << what;
        c.nnb->SetScale(1.0);
        ExpectSamePlaces(first, Places(root), kRounding, "a refit at one size " + what);
        // Twice the size: the Nnb head end scaled with the skeleton, the copies at the character's offsets.
        constexpr double kSize = 2.0;
        c.nnb->SetScale(kSize);
        EXPECT_LT((ownEnd->GetLocation().GetPosition() - kSize * ownAt).length(), 1e-9) << what;
        EXPECT_NEAR(copies[0]->GetLocation().GetPosition().length(), kSize * end.length(), 1e-9) << what;
        if (withTip) {
            EXPECT_LT((copies[1]->GetLocation().GetPosition() - kSize * tip).length(), 1e-9);
        }
        c.nnb->SetScale(1.0);
        ExpectSamePlaces(first, Places(root), kRounding, "size 2 and back " + what);
    }
}

namespace {

struct UnusableNumber {
    std::string what;
    double value;
};

// The kit's non-finite floats widened, and its unusable doubles.
std::vector<UnusableNumber> UnusableNumbers() {
    std::vector<UnusableNumber> numbers;
    for (const auto& row : testkit::NonFiniteFloats()) numbers.push_back({row.what, double(row.value)});
    for (const auto& row : testkit::UnusableDoubles()) numbers.push_back({row.what, row.value});
    return numbers;
}

// The first Nnb bone with a coordinate that is no number, or an empty text.
std::string FirstNonFinite(const std::shared_ptr<VKINode>& root) {
    for (const auto& place : Places(root))
        if (!IsFiniteVector(place.local) || !IsFiniteVector(place.world)) return place.name;
    return {};
}

} // namespace

// A setter given a value that is no number, or one the skeletons cannot be fitted after, keeps the value
// it had; the Nnb skeleton and the character stay finite, and the good value back gives the first fit.
TEST(VelkorNnbRefit, UnusableNumbersThroughTheNnbItemsSettersLeaveNothingBehind) {
    struct Setter {
        const char* what;
        std::function<void(VKCNnbItem&, const VKDName&, double)> set;
        std::function<void(VKCNnbItem&)> undo;
        std::function<bool(const VKCNnbItem&)> kept;
    };
    const Setter setters[] = {
        {"SetScale", [](VKCNnbItem& n, const VKDName&, double v) { n.SetScale(v); },
         [](VKCNnbItem& n) { n.SetScale(1.0); }, [](const VKCNnbItem& n) { return n.GetScale() == 1.0; }},
        {"SetBoneScales", [](VKCNnbItem& n, const VKDName& bone, double v) { n.SetBoneScales({{bone, V3d(v, 1.0, 1.0)}}); },
         [](VKCNnbItem& n) { n.SetBoneScales({}); }, [](const VKCNnbItem& n) { return n.GetBoneScales().empty(); }},
    };
    for (const auto& setter : setters) {
        for (const char* bone : {"LeftUpLeg", "Spine"}) {
            Character c;
            ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
            const auto root = c.nnb->GetNnbRoot();
            const auto first = Places(root);
            for (const auto& number : UnusableNumbers()) {
                const std::string what = std::string(setter.what) + " " + bone + " " + number.what;
                setter.set(*c.nnb, c.names(bone), number.value);
                // 1e300 is a number, but no bone length it makes can be measured: the refit fails, and
                // the change is taken back.
                EXPECT_TRUE(setter.kept(*c.nnb)) << what << ": taken";
                // A pose carried over after it reaches the character from what the refit left.
                c.nnb->Update();
                EXPECT_EQ(FirstNonFinite(root), "") << what;
                EXPECT_EQ(FirstNonFinite(c.item->GetRootBone()), "") << what << ": the character";
                setter.undo(*c.nnb);
                EXPECT_EQ(FirstNonFinite(root), "") << what << ", undone";
                ExpectSamePlaces(first, Places(root), kRounding, what + ", undone");
            }
        }
    }
}

TEST(VelkorNnbRefit, ACharacterWithAnUnusableBoneIsNotMapped) {
    for (const auto& number : UnusableNumbers()) {
        Character c({}, {{"LeftHand", V3d(number.value, 0.0, 0.0)}});
        EXPECT_FALSE(c.nnb->BuildMapping(c.MappingInfo())) << number.what;
        EXPECT_FALSE(c.nnb->IsMapped()) << number.what;
    }
}

// A bone no chain measures is copied into the Nnb skeleton all the same: one that is no number, or a
// bone below it, is refused as the chains' are.
TEST(VelkorNnbRefit, ACharacterWithAnUnusableBoneOutsideTheChainsIsNotMapped) {
    for (const auto& number : UnusableNumbers()) {
        Character c({{"Crown", "Head", V3d(0.0, number.value, 0.0)}, {"CrownTip", "Crown", V3d(0.0, 1.0, 0.0)}});
        EXPECT_FALSE(c.nnb->BuildMapping(c.MappingInfo())) << number.what;
        EXPECT_FALSE(c.nnb->IsMapped()) << number.what;
    }
}

TEST(VelkorNnbRefit, UnusableNumbersThroughTheMannequinsSettersAreRefused) {
    struct Setter {
        const char* what;
        std::function<void(VKCDessinDollItem&, double)> set;
        std::function<double(const VKCDessinDollItem&)> get;
    };
    const Setter setters[] = {
        {"SetScale", [](VKCDessinDollItem& d, double v) { d.SetScale(v); }, [](const VKCDessinDollItem& d) { return d.GetScale(); }},
        {"SetShapeParameter", [](VKCDessinDollItem& d, double v) { d.SetShapeParameter(0, v); },
         [](const VKCDessinDollItem& d) { return d.GetShapeParameter(0); }},
        {"SetProportionParameter", [](VKCDessinDollItem& d, double v) { d.SetProportionParameter(0, v); },
         [](const VKCDessinDollItem& d) { return d.GetProportionParameter(0); }},
        {"SetShapePoint", [](VKCDessinDollItem& d, double v) { d.SetShapePoint({0.5, v}); },
         [](const VKCDessinDollItem& d) { return d.GetShapePoint()[1]; }},
        {"SetProportionBlend", [](VKCDessinDollItem& d, double v) { d.SetProportionBlend(v); },
         [](const VKCDessinDollItem& d) { return d.GetProportionBlend(); }},
        {"SetShapeSettings",
         [](VKCDessinDollItem& d, double v) {
             auto shape = d.GetShapeSettings();
             shape.ProportionParameters[1] = v;
             d.SetShapeSettings(shape);
         },
         [](const VKCDessinDollItem& d) { return d.GetProportionParameter(1); }},
    };
    Character c;
    const auto doll = CreateDessinDollItem(c.BodyPart(NewUuid()));
    ASSERT_TRUE(doll);
    const auto root = doll->GetInnerItem()->GetNnbRoot();
    for (const auto& setter : setters) {
        const double was = setter.get(*doll);
        for (const auto& number : UnusableNumbers()) {
            const std::string what = std::string(setter.what) + " " + number.what;
            setter.set(*doll, number.value);
            if (!std::isfinite(number.value)) {
                EXPECT_EQ(setter.get(*doll), was) << what << ": taken";
            }
            EXPECT_EQ(FirstNonFinite(root), "") << what;
            setter.set(*doll, was);
            EXPECT_EQ(FirstNonFinite(root), "") << what << ", undone";
        }
    }
}

// A shape point is a number, but the shape parameters made from it may not be: such a point is refused,
// and every parameter stays a number.
TEST(VelkorNnbRefit, AShapePointWhoseParametersAreNoNumberIsRefused) {
    Character c;
    const auto doll = CreateDessinDollItem(c.BodyPart(NewUuid()));
    ASSERT_TRUE(doll);
    constexpr double kMost = std::numeric_limits<double>::max();
    const std::pair<std::string, std::function<void()>> changes[] = {
        {"a point far right", [&] { doll->SetShapePoint({kMost, 0.5}); }},
        {"a point far down", [&] { doll->SetShapePoint({0.5, -kMost}); }},
        {"a point far left and up", [&] { doll->SetShapePoint({-kMost, kMost}); }},
    };
    for (const auto& [what, change] : changes) {
        const auto was = doll->GetShapeSettings();
        change();
        const auto now = doll->GetShapeSettings();
        for (const double v : now.ShapeParameters) EXPECT_TRUE(std::isfinite(v)) << what << ": a shape parameter";
        for (const double v : now.ProportionParameters) EXPECT_TRUE(std::isfinite(v)) << what << ": a proportion";
        EXPECT_EQ(now.ShapePoint, was.ShapePoint) << what;
        EXPECT_EQ(now.ProportionBlend, was.ProportionBlend) << what;
        EXPECT_EQ(now.ShapeParameters, was.ShapeParameters) << what;
        EXPECT_EQ(now.ProportionParameters, was.ProportionParameters) << what;
    }
}

// A place or a turn that is no number, given to the Nnb item or to the mannequin, would reach every bone
// of both skeletons and stay in the hips: refused, and the skeletons stay finite and where they were.
TEST(VelkorNnbRefit, UnusableLocationsAreRefused) {
    const std::pair<const char*, std::function<void(VKI3DItem&, const VKDLocation&)>> setters[] = {
        {"SetLocation", [](VKI3DItem& item, const VKDLocation& at) { item.SetLocation(at); }},
        {"SetWorldLocation", [](VKI3DItem& item, const VKDLocation& at) { item.SetWorldLocation(at); }},
    };
    for (const auto& [what, set] : setters) {
        for (const bool doll : {false, true}) {
            Character c;
            const auto mannequin = doll ? CreateDessinDollItem(c.BodyPart(NewUuid())) : nullptr;
            if (!doll) {
                ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
            }
            const std::shared_ptr<VKCNnbItem> nnb = doll ? mannequin->GetInnerItem() : c.nnb;
            VKI3DItem& item = doll ? static_cast<VKI3DItem&>(*mannequin) : static_cast<VKI3DItem&>(*nnb);
            const auto root = nnb->GetNnbRoot();
            nnb->Update();
            const auto before = Places(root);
            const VKDLocation was = item.GetWorldLocation();
            for (const auto& number : UnusableNumbers()) {
                if (std::isfinite(number.value)) continue;
                const std::string where = std::string(what) + (doll ? " of the mannequin " : " ") + number.what;
                set(item, VKDLocation(V3d(number.value, 0.0, 0.0), Quatd(1.0, 0.0, 0.0, 0.0)));
                set(item, VKDLocation(V3d(0.0, 0.0, 0.0), Quatd(number.value, 0.0, 0.0, 1.0)));
                nnb->Update();
                EXPECT_EQ(FirstNonFinite(root), "") << where;
                EXPECT_EQ(FirstNonFinite(nnb->GetInnerItem()->GetBoneRoot()), "") << where << ": the character";
                EXPECT_LT((item.GetWorldLocation().GetPosition() - was.GetPosition()).length(), kRounding) << where;
                ExpectSamePlaces(before, Places(root), kRounding, where);
            }
        }
    }
}

// A refit gives what a first fit gives for the character's present shape: a bone scale that turns the
// offsets below it, set on a mapped character or before its mapping, leaves every Nnb bone alike, also
// the copies of the character's own bones.
TEST(VelkorNnbRefit, ARefitGivesTheFirstFitOfThePresentShape) {
    const std::vector<Character::ExtraBone> extra{{"Crown", "Head", V3d(3, 5, 1)}, {"CrownTip", "Crown", V3d(0, 2, 1)},
                                                  {"Thumb", "LeftHand", V3d(1, 1, 2)}};
    for (const char* bone : {"Neck1", "Head", "Spine", "LeftHand"}) {
        for (const V3d& scale : {V3d(2, 1, 1), V3d(1, 2, 1), V3d(1.5, 1.5, 1.5)}) {
            Character refitted(extra), fitted(extra);
            ASSERT_TRUE(refitted.nnb->BuildMapping(refitted.MappingInfo()));
            refitted.nnb->SetBoneScales({{refitted.names(bone), scale}});
            fitted.item->SetBoneScales({{fitted.names(bone), scale}});
            fitted.item->Update();
            ASSERT_TRUE(fitted.nnb->BuildMapping(fitted.MappingInfo()));
            std::ostringstream what;
            what << bone << " scaled " << scale;
            auto want = Places(fitted.nnb->GetNnbRoot()), got = Places(refitted.nnb->GetNnbRoot());
            for (auto* places : {&want, &got})
                for (auto& place : *places) place.world = V3d(0.0, 0.0, 0.0);
            ExpectSamePlaces(want, got, kRounding, what.str());
        }
    }
}

// A doll posed by a drag of each limb: its rig rebuilt (as a new shape or a load rebuilds it) finds the
// pose in the bones and keeps it.
TEST(VelkorNnbRefit, ARigRebuildKeepsADraggedPose) {
    // The solver works in single precision.
    constexpr double kSolverRounding = 1e-3;
    for (const char* handle : {"RightHand", "LeftHand", "RightFoot", "LeftFoot", "Center"}) {
        Character c;
        const auto doll = CreateDessinDollItem(c.BodyPart(NewUuid()));
        ASSERT_TRUE(doll);
        const auto root = doll->GetInnerItem()->GetNnbRoot();
        const auto rest = Places(root);
        auto* rig = dynamic_cast<VKCAniconRoot*>(doll->GetAniconRoot().get());
        ASSERT_TRUE(rig);
        const Zantor::ZTString name(handle);
        V3d p;
        rig->GetHandlePositionByName(p, name);
        // Toward the middle: within every limb's reach.
        ASSERT_TRUE(rig->SetHandlePositionByName(name, p + V3d(p.x > 0.0 ? -0.3 : 0.3, 1.0, 0.8)));
        ASSERT_TRUE(rig->UpdatePose(true));
        const auto posed = Places(root);
        double moved = 0.0;
        for (size_t i = 0; i < posed.size(); ++i) moved = std::max(moved, (posed[i].world - rest[i].world).length());
        ASSERT_GT(moved, 0.5) << handle << ": the drag posed the doll";
        doll->RebuildAnicon();
        ExpectSamePlaces(posed, Places(root), kSolverRounding, std::string("a drag of ") + handle + " and a rebuild");
    }
}
