// The Nnb item: a motion-capture character wrapped, mapped and fitted, posed through the humanoid
// skeleton with its anchor held; an unmapped item as a plain wrapper; mapping failures, rebuilds,
// re-parenting and placement changes nested inside each other's signals.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <sstream>

#include <boost/signals2/signal.hpp>

#include "testkit/PythonOracle.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKIPlacement.h"
#include "velkor/core/tests/DeformTestKit.h"
#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/mannequin/VKCNnbItem.h"
#include "velkor/mannequin/tests/CaptureCharacter.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"
#include "velkor/physics/tests/BvhSkeleton.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

// Runs the work on a thread of its own and gives up on the whole program when it does not end in time, so
// that a deadlock or an endless nesting of signals fails with a message instead of hanging the suite.
template <class F>
void WithinLimit(F work) {
    // The launch policy is forced to a new thread. A deferred task would not start before get(),
    // and wait_for would report it as deferred, which is not ready and would end the program at
    // once.
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "placement signals did not settle within 60 s\n");
        // The destructor of a future from std::async waits for its thread, so returning or
        // throwing here would hang on the very work that is stuck. _Exit leaves without running
        // destructors.
        std::_Exit(3);
    }
    // An exception thrown by the work is rethrown here, in the test's own thread.
    done.get();
}

// A location turned by an angle in radians. The axis may have any length except zero, since it is
// normalised first.
VKDLocation Turned(const V3d& at, const V3d& axis, double angle) {
    Quatd q;
    q.setAxisAngle(axis.normalized(), angle);
    return VKDLocation(at, q);
}

// At rest, from the capture's joints: the height of the lower back, the lengths of the limbs and the
// distance between the upper legs.
std::map<std::string, double> RestMeasures() {
    // One line per joint: name, parent, and the three parts of the offset. Python splits at white
    // space, so a name must not contain any.
    std::vector<std::string> joints;
    for (const auto& j : bvhtest::ReadJoints()) {
        std::ostringstream line;
        // Seventeen digits are enough for a double to be read back as the same value.
        line.precision(17);
        // A joint without a parent gets "-", which keeps the offset in columns 2 to 4 for the
        // script.
        line << j.name << ' ' << (j.parent.empty() ? "-" : j.parent) << ' ' << j.offset.x << ' ' << j.offset.y << ' ' << j.offset.z;
        joints.push_back(line.str());
    }
    // At rest nothing is turned, so a joint's world position is the sum of the offsets up to the
    // root, and a limb's length is the sum of the distances between neighbouring joints. The
    // script reads all joints before it measures, so their order does not matter.
    const auto lines = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "offset, parent = {}, {}\n"
        "for line in sys.stdin:\n"
        "    w = line.split()\n"
        "    offset[w[0]] = np.array([float(x) for x in w[2:5]])\n"
        "    parent[w[0]] = None if w[1] == '-' else w[1]\n"
        "def world(j):\n"
        "    return offset[j] + (world(parent[j]) if parent[j] else 0)\n"
        "def chain(js):\n"
        "    return sum(np.linalg.norm(world(b) - world(a)) for a, b in zip(js, js[1:]))\n"
        "print('lowerback_y', repr(world('LowerBack')[1]))\n"
        "print('leftleg', repr(chain(['LeftUpLeg', 'LeftLeg', 'LeftFoot', 'LeftToeBase'])))\n"
        "print('rightleg', repr(chain(['RightUpLeg', 'RightLeg', 'RightFoot', 'RightToeBase'])))\n"
        "print('leftarm', repr(chain(['LeftShoulder', 'LeftArm', 'LeftForeArm', 'LeftHand'])))\n"
        "print('legspan', repr(world('LeftUpLeg')[0] - world('RightUpLeg')[0]))\n",
        joints);
    // If the script prints nothing the map is empty and at() would throw, so a caller should look
    // at the size first.
    std::map<std::string, double> measures;
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string key;
        double value = 0.0;
        in >> key >> value;
        measures[key] = value;
    }
    return measures;
}

} // namespace

// The expected lengths are computed from the capture by the script, not by the mapping code, so
// both would have to err alike to agree.
TEST(VelkorNnbItem, MappedCharacterTakesTheCapturesProportions) {
    Character c;
    int changes = 0;
    const auto connection = c.nnb->ConnectChanged([&] { ++changes; });
    ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
    // One successful build tells the listeners once, however many steps it takes inside.
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(c.nnb->IsMapped());
    const auto m = RestMeasures();
    ASSERT_EQ(m.size(), 5u);
    // The Nnb spine, and with it the hips, on the capture's lower back.
    EXPECT_LT((WorldOf(c.Nnb(2004)) - WorldOf(c.Joint("LowerBack"))).length(), 1e-9);
    // Besides the spine itself, bone 2002 has to stand at the height of the lower back.
    EXPECT_NEAR(WorldOf(c.Nnb(2002)).y, m.at("lowerback_y"), 1e-9);
    // Four bones give three segments, the same three the script adds up between the upper leg and
    // the toe base.
    EXPECT_NEAR(Character::ChainLength(std::vector<std::shared_ptr<VKINode>>{c.Nnb(2060), c.Nnb(2061), c.Nnb(2062), c.Nnb(2063)}),
                m.at("leftleg"), 1e-6);
    EXPECT_NEAR(Character::ChainLength(std::vector<std::shared_ptr<VKINode>>{c.Nnb(2065), c.Nnb(2066), c.Nnb(2067), c.Nnb(2068)}),
                m.at("rightleg"), 1e-6);
    EXPECT_NEAR(Character::ChainLength(std::vector<std::shared_ptr<VKINode>>{c.Nnb(2012), c.Nnb(2013), c.Nnb(2014), c.Nnb(2015)}),
                m.at("leftarm"), 1e-6);
    // The difference is signed, left minus right, so legs mapped to the wrong sides would fail
    // here even at the right distance.
    EXPECT_NEAR(WorldOf(c.Nnb(2060)).x - WorldOf(c.Nnb(2065)).x, m.at("legspan"), 1e-9);
    // The mapped item shows the humanoid skeleton and its root placement; bone names still resolve on
    // the capture's skeleton.
    EXPECT_EQ(c.nnb->GetBoneRoot(), c.nnb->GetNnbRoot());
    // Once mapped, callers that move the item move its root placement, and the inner item follows
    // through the constraint.
    EXPECT_EQ(c.nnb->GetPlacement(), c.nnb->GetRootPlacement());
    EXPECT_EQ(c.nnb->GetRigidRoot(), nullptr);
    EXPECT_EQ(c.nnb->GetBoneRootNode(), c.item->GetBoneRootNode());
    // The mapped item has a bone tree manager of its own, because it shows a different skeleton
    // from the inner item.
    EXPECT_NE(c.nnb->GetBoneTreeManager(), c.item->GetBoneTreeManager());
    EXPECT_TRUE(c.nnb->GetBoneTreeManager());
    EXPECT_TRUE(c.nnb->GetConstraint());
    EXPECT_EQ(c.nnb->GetSpineCounterpart() != nullptr, true);
}

namespace {

// Visits a pair before its children, depth first. An empty pair is skipped, so an empty group root
// visits nothing.
void ForEachPair(const VKCNnbBoneGroupPair::Ptr& pair, const std::function<void(const VKCNnbBoneGroupPair::Ptr&)>& visit) {
    if (!pair) return;
    visit(pair);
    for (const auto& child : pair->GetPairChildren()) ForEachPair(child, visit);
}

// The unit vector from a chain's first bone to its last in world space. It ignores the chain's
// length, which lets chains of different proportions be compared by their turn. The chain must
// have at least one bone.
V3d ChainDirection(const VKCNnbBoneGroupPair::Ptr& pair, int side) {
    const auto& bones = pair->GetBones(side);
    return (bones.back()->GetWorldPosition() - bones.front()->GetWorldPosition()).normalized();
}

// Multiplies q onto the bone's present local rotation and keeps its position. Repeated calls
// therefore add up instead of setting the same pose again.
void SetNnbRotation(Character& c, uint32_t number, const Quatd& q) {
    const auto bone = c.Nnb(number);
    VKDLocation at = bone->GetLocation();
    at.SetRotation(q * at.GetRotation());
    bone->SetLocation(at);
}

} // namespace

TEST(VelkorNnbItem, PoseEditHoldsTheAnchorWhileTheCharacterFollows) {
    Character c;
    ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
    auto& mapper = static_cast<VKCPoseMapper&>(*c.nnb->GetPoseMapper());
    // The name "Nowhere" matches no bone and is passed over. Of the two toe bases the lower one
    // becomes the anchor, and at equal height the left one, which is named first.
    c.nnb->BeginPoseEdit({c.names("Nowhere"), c.names("LeftToeBase"), c.names("RightToeBase")});
    // The constraint is off during the edit; it would otherwise tie the inner item to the root
    // placement while the anchor has to be held.
    EXPECT_FALSE(c.nnb->GetConstraint());
    const auto left = c.Joint("LeftToeBase"), right = c.Joint("RightToeBase");
    ASSERT_EQ(c.nnb->GetAnchorBone(), WorldOf(right).y < WorldOf(left).y ? right : left);
    const auto anchor = c.nnb->GetAnchorBone();
    // The position is taken once, before the first step, so a small drift per step would add up
    // and be noticed.
    const V3d held = WorldOf(anchor);
    const Quatd bend = EulerXYZToQuat({0.1, 0.2, 0.5});
    // Rest directions for each side, keyed by the address of the pair. The keys hold only while
    // the mapper keeps the same pairs, so the mapping must not be rebuilt in between.
    std::map<VKCNnbBoneGroupPair*, V3d> rest[2];
    ForEachPair(mapper.GetGroupRoot(), [&](const VKCNnbBoneGroupPair::Ptr& p) {
        for (int side : {0, 1}) rest[side][p.get()] = ChainDirection(p, side);
    });
    // Each step bends the same five bones further from where the last step left them, and the
    // anchor must hold every time.
    for (int step = 1; step <= 3; ++step) {
        for (uint32_t n : {2002u, 2005u, 2013u, 2061u, 2066u}) SetNnbRotation(c, n, bend);
        c.nnb->ApplyPoseEdit();
        EXPECT_LT((WorldOf(anchor) - held).length(), 1e-9) << "step " << step;
        // The turns are compared after the first bend alone; the later steps check the anchor.
        if (step > 1) continue;
        // Each of the character's chains turns from rest about as far as its Nnb chain: the chains differ
        // in their proportions and are resampled onto each other.
        int moved = 0;
        ForEachPair(mapper.GetGroupRoot(), [&](const VKCNnbBoneGroupPair::Ptr& p) {
            double turned[2];
            // Rounding can push the dot product of two unit vectors just above 1, where acos gives
            // NaN, so it is capped.
            for (int side : {0, 1}) turned[side] = std::acos(std::min(1.0, ChainDirection(p, side).dot(rest[side][p.get()])));
            // The allowance grows with the turn: a chain turned by 0.5 may differ by 0.15 * 0.5 +
            // 0.001 = 0.076. The small constant covers chains that hardly turn.
            EXPECT_NEAR(turned[1], turned[0], 0.15 * turned[0] + 1e-3) << Text(p->GetBones(0).back()->GetName());
            // Counts the Nnb chains that turned by more than 0.1 radians.
            moved += turned[0] > 0.1;
        });
        // Without this count the comparison above would also pass if nothing had moved at all.
        EXPECT_GE(moved, 5);
    }
    // Ending the edit brings the constraint back and lets go of the anchor.
    c.nnb->EndPoseEdit();
    EXPECT_TRUE(c.nnb->GetConstraint());
    EXPECT_FALSE(c.nnb->GetAnchorBone());
    // The root placement back on the inner item: the constraint holds the two together.
    const VKDLocation root = c.nnb->GetWorldLocation(), inner = c.item->GetWorldLocation();
    EXPECT_LT((root.GetPosition() - inner.GetPosition()).length(), 1e-9);
    // With the constraint back, a move of the outer item must carry the inner item to the same
    // place.
    c.nnb->SetWorldLocation(Turned(V3d(5, 0, 2), V3d(0, 1, 0), 0.4));
    EXPECT_LT((c.item->GetWorldLocation().GetPosition() - V3d(5, 0, 2)).length(), 1e-9);
}

// Two ways to begin without a named bone that exists: an empty list and a list whose one name is
// unknown. Both must end with the inner spine on the Nnb spine.
TEST(VelkorNnbItem, WithoutAnchorTheInnerSpineFollowsTheNnbSpine) {
    for (const bool named : {false, true}) {
        Character c;
        ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
        ASSERT_TRUE(c.nnb->GetSpineCounterpart());
        c.nnb->BeginPoseEdit(named ? std::vector<VKDName>{c.names("Nowhere")} : std::vector<VKDName>{});
        // An empty list makes the spine's counterpart the anchor, while a name that is not found
        // leaves no anchor.
        EXPECT_EQ(c.nnb->GetAnchorBone(), named ? nullptr : c.nnb->GetSpineCounterpart());
        SetNnbRotation(c, 2002, EulerXYZToQuat({0.3, -0.2, 0.1}));
        // The bone is also shifted by (3, -2, 1), so the character has to be carried along and not
        // just turned.
        c.Nnb(2002)->SetWorldLocation(Turned(WorldOf(c.Nnb(2002)) + V3d(3, -2, 1), V3d(1, 0, 0), 0.2));
        c.nnb->ApplyPoseEdit();
        // The two spines must meet again although the Nnb skeleton was moved as a whole.
        EXPECT_LT((WorldOf(c.nnb->GetSpineCounterpart()) - WorldOf(c.Nnb(kSpineBone))).length(), 1e-9) << named;
        c.nnb->EndPoseEdit();
    }
}

// Scales are changed after the mapping is built, and BuildMapping is not called again: the setters
// have to refit the Nnb skeleton themselves.
TEST(VelkorNnbItem, ScaleAndBoneScalesRefitTheSkeleton) {
    Character c;
    ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
    const auto m = RestMeasures();
    // Measured anew at each call, so it shows the skeleton as last fitted.
    const auto leg = [&] {
        return Character::ChainLength(std::vector<std::shared_ptr<VKINode>>{c.Nnb(2060), c.Nnb(2061), c.Nnb(2062), c.Nnb(2063)});
    };
    c.nnb->SetScale(2.0);
    EXPECT_EQ(c.nnb->GetScale(), 2.0);
    // The scale is handed on to the inner item, and the skeleton is fitted to the larger
    // character.
    EXPECT_EQ(c.item->GetScale(), 2.0);
    EXPECT_NEAR(leg(), 2.0 * m.at("leftleg"), 1e-6);
    // The refit must also put the two spines back on each other.
    EXPECT_LT((WorldOf(c.nnb->GetSpineCounterpart()) - WorldOf(c.Nnb(kSpineBone))).length(), 1e-9);
    EXPECT_TRUE(c.nnb->GetConstraint());
    // A scale is absolute: after 2.0, setting 1.0 gives the first length again and not a multiple
    // of the last one.
    c.nnb->SetScale(1.0);
    EXPECT_NEAR(leg(), m.at("leftleg"), 1e-6);
    // Longer shins on the character: the Nnb leg takes their length.
    c.nnb->SetBoneScales({{c.names("LeftLeg"), V3d(1.5, 1.5, 1.5)}});
    EXPECT_EQ(c.nnb->GetBoneScales().size(), 1u);
    // The expected length is read from the character's own joints, because scaling one bone does
    // not scale the whole leg by 1.5.
    const double longer = Character::ChainLength(
        std::vector<std::shared_ptr<VKINode>>{c.Joint("LeftUpLeg"), c.Joint("LeftLeg"), c.Joint("LeftFoot"), c.Joint("LeftToeBase")});
    // Makes sure the bone scale reached the character; otherwise the next comparison would hold
    // with nothing changed.
    EXPECT_GT(longer, m.at("leftleg") + 1e-3);
    EXPECT_NEAR(leg(), longer, 1e-6);
}

namespace {

// An inner item that answers every query with an object of its own and records the calls it gets.
class RecordingItem final : public VKIDeformItem {
public:
    // The manager is made from the bone root, so the bone root has to exist first.
    RecordingItem() {
        rigidRoot = std::make_shared<VKCNodeT<1>>(VKDPresetNode());
        VKDPresetNode bone;
        bone.name = VKDName(Zantor::ZTString("bone"));
        boneRoot = std::make_shared<VKCNodeT<0>>(bone);
        manager = CreateBoneTreeManager(boneRoot);
    }
    // Mutable because the const getters record their calls too.
    mutable std::vector<std::string> calls;

    // Not recorded, since the wrapper answers with a kind of its own.
    VKDName GetKindName() const override { return kind; }
    VKDName GetName() const override { return Call("GetName", name); }
    VKDUuid GetUuid() const override { return Call("GetUuid", uuid); }
    int32_t GetDerivedModelKind() const override { return Call("GetDerivedModelKind", 7); }
    // The const and the plain overload record different texts, so a test can tell which one the
    // wrapper used.
    std::shared_ptr<const VKIPlacement> GetPlacement() const override { return Call("GetPlacement const", placement); }
    std::shared_ptr<VKIPlacement> GetPlacement() override { return Call("GetPlacement", placement); }
    VKDLocation GetWorldLocation() const override { return Call("GetWorldLocation", world); }
    VKDLocation GetLocation() const override { return Call("GetLocation", local); }
    // Call returns the value it is given, so one expression both records the call and stores the
    // location.
    void SetWorldLocation(const VKDLocation& location) override { world = Call("SetWorldLocation", location); }
    void SetLocation(const VKDLocation& location) override { local = Call("SetLocation", location); }
    std::shared_ptr<const VKINode> GetRigidRoot() const override { return Call("GetRigidRoot const", rigidRoot); }
    std::shared_ptr<VKINode> GetRigidRoot() override { return Call("GetRigidRoot", rigidRoot); }
    std::shared_ptr<const VKINode> GetBoneRoot() const override { return Call("GetBoneRoot const", boneRoot); }
    std::shared_ptr<VKINode> GetBoneRoot() override { return Call("GetBoneRoot", boneRoot); }
    std::shared_ptr<VKINode> GetBoneRootNode() const override { return Call("GetBoneRootNode", boneRoot); }
    std::shared_ptr<const VKIBoneTreeManager> GetBoneTreeManager() const override { return Call("GetBoneTreeManager const", manager); }
    std::shared_ptr<VKIBoneTreeManager> GetBoneTreeManager() override { return Call("GetBoneTreeManager", manager); }
    // The lists have sizes 2 to 6 and hold empty pointers. The sizes alone tell them apart, so an
    // answer taken from the wrong getter would show.
    std::vector<std::shared_ptr<const VKIMesh>> GetMeshes() const override { return Call("GetMeshes const", std::vector<std::shared_ptr<const VKIMesh>>(2)); }
    std::vector<std::shared_ptr<VKIMesh>> GetMeshes() override { return Call("GetMeshes", std::vector<std::shared_ptr<VKIMesh>>(3)); }
    std::vector<std::shared_ptr<VKISkin>> GetSkins() const override { return Call("GetSkins", std::vector<std::shared_ptr<VKISkin>>(4)); }
    std::vector<std::shared_ptr<VKIShape>> GetShapes() const override { return Call("GetShapes", std::vector<std::shared_ptr<VKIShape>>(5)); }
    std::vector<std::shared_ptr<VKIMaterial>> GetMaterials() const override { return Call("GetMaterials", std::vector<std::shared_ptr<VKIMaterial>>(6)); }
    // There is nothing to answer, so the 0 is thrown away and just the call is recorded.
    void Update() override { Call("Update", 0); }
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override { return Call("ConnectChanged", changed.connect(slot)); }
    double GetScale() const override { return Call("GetScale", scale); }
    void SetScale(double s) override { scale = Call("SetScale", s); }
    VKDBoneScaleMap GetBoneScales() const override { return Call("GetBoneScales", boneScales); }
    void SetBoneScales(const VKDBoneScaleMap& scales) override { boneScales = Call("SetBoneScales", scales); }
    VKDShapeWeightMap GetShapeWeights() const override { return Call("GetShapeWeights", weights); }
    void SetShapeWeights(const VKDShapeWeightMap& w) override { weights = Call("SetShapeWeights", w); }
    VKDItemFilterList GetItemFilters() const override { return Call("GetItemFilters", filters); }
    void SetItemFilters(const VKDItemFilterList& f) override { filters = Call("SetItemFilters", f); }

    VKDName kind{Zantor::ZTString("recording")}, name{Zantor::ZTString("inner")};
    VKDUuid uuid = VKDName(Zantor::ZTString("id")).GetUuid();
    std::shared_ptr<VKIPlacement> placement = CreatePlacement();
    // World and local location differ, so a wrapper that mixed them up would be caught.
    VKDLocation world = Turned(V3d(1, 2, 3), V3d(0, 0, 1), 0.5), local = Turned(V3d(-1, 0, 4), V3d(1, 0, 0), 0.2);
    std::shared_ptr<VKINode> rigidRoot, boneRoot;
    std::shared_ptr<VKIBoneTreeManager> manager;
    double scale = 1.5;
    VKDBoneScaleMap boneScales{{VKDName(Zantor::ZTString("arm")), V3d(2, 2, 2)}};
    VKDShapeWeightMap weights{{VKDName(Zantor::ZTString("smile")), 0.25}};
    VKDItemFilterList filters{std::make_shared<velkortest::CountingItemFilter>()};
    boost::signals2::signal<void()> changed;

private:
    template <class T>
    T Call(const char* what, T answer) const {
        // Records the name before answering, and returns the answer by value unchanged.
        calls.push_back(what);
        return answer;
    }
};

} // namespace

// Before any mapping the wrapper has to hand calls to the inner item and return its answers. The
// exceptions are the kind, reading the filters and the change signal.
TEST(VelkorNnbItem, UnmappedItemPassesEverySlotOn) {
    EXPECT_EQ(CreateNnbItem(nullptr), nullptr);
    const auto inner = std::make_shared<RecordingItem>();
    const auto nnb = CreateNnbItem(inner);
    ASSERT_TRUE(nnb);
    // A const view of the same item, needed to reach the const overloads.
    const std::shared_ptr<const VKCNnbItem> view = nnb;
    EXPECT_FALSE(nnb->IsMapped());
    EXPECT_EQ(Text(nnb->GetKindName()), "nnb_item");
    EXPECT_TRUE(nnb->GetKindName().Equals(NnbItemKindName()));
    EXPECT_FALSE(nnb->GetKindName().Equals(DeformItemKindName()));
    // Each slot names the call expected on the inner item and a check of the value that comes
    // back. The getters come before the setters, because the setters overwrite the values that the
    // getters compare with.
    struct Slot {
        const char* call;
        std::function<bool()> same;
    } slots[] = {
        {"GetName", [&] { return nnb->GetName().Equals(inner->name) && Text(nnb->GetName()) == "inner"; }},
        {"GetUuid", [&] { return nnb->GetUuid().Equals(inner->uuid); }},
        {"GetDerivedModelKind", [&] { return nnb->GetDerivedModelKind() == 7; }},
        {"GetPlacement", [&] { return view->GetPlacement() == inner->placement; }},
        {"GetPlacement", [&] { return nnb->GetPlacement() == inner->placement; }},
        {"GetWorldLocation", [&] { return nnb->GetWorldLocation() == inner->world; }},
        {"GetLocation", [&] { return nnb->GetLocation() == inner->local; }},
        {"GetRigidRoot", [&] { return view->GetRigidRoot() == inner->rigidRoot; }},
        {"GetRigidRoot", [&] { return nnb->GetRigidRoot() == inner->rigidRoot; }},
        {"GetBoneRoot", [&] { return nnb->GetBoneRoot() == inner->boneRoot; }},
        {"GetBoneRootNode", [&] { return nnb->GetBoneRootNode() == inner->boneRoot; }},
        {"GetBoneTreeManager", [&] { return nnb->GetBoneTreeManager() == inner->manager; }},
        {"GetMeshes const", [&] { return view->GetMeshes().size() == 2; }},
        {"GetMeshes", [&] { return nnb->GetMeshes().size() == 3; }},
        {"GetSkins", [&] { return nnb->GetSkins().size() == 4; }},
        {"GetShapes", [&] { return nnb->GetShapes().size() == 5; }},
        {"GetMaterials", [&] { return nnb->GetMaterials().size() == 6; }},
        {"GetScale", [&] { return nnb->GetScale() == 1.5; }},
        {"GetBoneScales", [&] { return nnb->GetBoneScales().size() == 1; }},
        {"GetShapeWeights", [&] { return nnb->GetShapeWeights().size() == 1; }},
        {"Update", [&] { nnb->Update(); return true; }},
        {"SetLocation", [&] { nnb->SetLocation(VKDLocation(V3d(7, 7, 7), Quatd())); return inner->local.GetPosition() == V3d(7, 7, 7); }},
        {"SetWorldLocation", [&] { nnb->SetWorldLocation(VKDLocation(V3d(8, 8, 8), Quatd())); return inner->world.GetPosition() == V3d(8, 8, 8); }},
        {"SetScale", [&] { nnb->SetScale(3.0); return inner->scale == 3.0; }},
        {"SetBoneScales", [&] { nnb->SetBoneScales({}); return inner->boneScales.empty(); }},
        {"SetShapeWeights", [&] { nnb->SetShapeWeights({}); return inner->weights.empty(); }},
        {"SetItemFilters", [&] { nnb->SetItemFilters({}); return inner->filters.empty(); }},
    };
    for (const auto& slot : slots) {
        // Cleared for each slot, so a call recorded by an earlier one cannot satisfy this one.
        inner->calls.clear();
        EXPECT_TRUE(slot.same()) << slot.call;
        // The text must match exactly. The const GetPlacement of the wrapper is expected to use
        // the inner item's plain overload, while GetMeshes keeps const and plain apart.
        EXPECT_NE(std::find(inner->calls.begin(), inner->calls.end(), std::string(slot.call)), inner->calls.end()) << slot.call;
    }
    // The filters stay the inner item's; the change signal is the item's own.
    inner->filters = {std::make_shared<velkortest::CountingItemFilter>()};
    // The inner item has a filter again, yet the wrapper answers with an empty list.
    EXPECT_TRUE(nnb->GetItemFilters().empty());
    inner->calls.clear();
    int told = 0;
    const auto connection = nnb->ConnectChanged([&] { ++told; });
    // Connecting to the wrapper does not connect to the inner item.
    EXPECT_TRUE(inner->calls.empty());
    // Fires the inner item's own signal, which must not reach the wrapper's listener.
    inner->changed();
    EXPECT_EQ(told, 0);
    // Mapping without information fails and tells nobody.
    EXPECT_FALSE(nnb->BuildMapping(nullptr));
    EXPECT_FALSE(nnb->IsMapped());
    EXPECT_EQ(told, 0);
    EXPECT_EQ(nnb->GetBoneMappingInfo(), nullptr);
}

// Starts from a working mapping, so that the failure has something to take away.
TEST(VelkorNnbItem, FailedMappingLeavesTheItemUnmapped) {
    Character c;
    const auto info = c.MappingInfo();
    ASSERT_TRUE(c.nnb->BuildMapping(info));
    EXPECT_EQ(c.nnb->GetBoneMappingInfo(), info);
    int told = 0;
    const auto connection = c.nnb->ConnectChanged([&] { ++told; });
    // Pairs naming a joint the capture lacks: set-up fails, the earlier mapping is gone.
    auto broken = VKCBoneMappingInfo::Create(Pair(c.names, 0, {"hips_bb_"}, {"NoSuchJoint"}));
    // The matrices come from the good information, which leaves the unknown joint as the one thing
    // wrong.
    broken->SetSrcNameMatrices(info->GetSrcNameMatrices());
    broken->SetDstNameMatrices(info->GetDstNameMatrices());
    EXPECT_FALSE(c.nnb->BuildMapping(broken));
    // A failed build tells nobody, although the item's answers have changed.
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(c.nnb->IsMapped());
    EXPECT_EQ(c.nnb->GetBoneMappingInfo(), nullptr);
    // The bone root and the placement are the inner item's again, as they were before the first
    // mapping.
    EXPECT_EQ(c.nnb->GetBoneRoot(), c.item->GetBoneRoot());
    EXPECT_EQ(c.nnb->GetPlacement(), c.item->GetPlacement());
    EXPECT_FALSE(c.nnb->GetConstraint());
    // And built again, told once.
    EXPECT_TRUE(c.nnb->BuildMapping(info));
    // The count covers the failed build as well, so 1 means that just the success was told.
    EXPECT_EQ(told, 1);
}

// The constraint needs a placement on the inner item. Without one the mapping still succeeds and
// the item works unconstrained.
TEST(VelkorNnbItem, InnerItemWithoutPlacementIsMappedWithoutConstraint) {
    Character c;
    const auto inner = std::make_shared<RecordingItem>();
    inner->placement = nullptr;
    // A real skeleton is lent to the recording item, so the capture's joints can be found.
    inner->boneRoot = c.item->GetRootBone();
    const auto nnb = CreateNnbItem(inner);
    ASSERT_TRUE(nnb->BuildMapping(c.MappingInfo()));
    EXPECT_TRUE(nnb->IsMapped());
    EXPECT_FALSE(nnb->GetConstraint());
    // The root placement takes its parent from the inner placement, and here there is none to take
    // it from.
    EXPECT_EQ(nnb->GetRootPlacement()->GetParent(), nullptr);
    // Updating and a whole pose edit must run through without a constraint, and ending the edit
    // must not make one.
    nnb->Update();
    nnb->BeginPoseEdit({});
    nnb->ApplyPoseEdit();
    nnb->EndPoseEdit();
    EXPECT_FALSE(nnb->GetConstraint());
}

TEST(VelkorNnbItem, RootPlacementCarriesTheInnerItemAndARebuiltMappingTheNewRoot) {
    Character c;
    const auto first = CreatePlacement(), second = CreatePlacement();
    first->SetLocation(VKDLocation(V3d(10, 0, 0), Quatd()));
    second->SetLocation(Turned(V3d(0, 5, 0), V3d(0, 1, 0), 1.0));
    // The parent is set before the mapping, so the new root placement has to take it over.
    c.item->GetPlacement()->SetParent(first);
    ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
    const auto root = c.nnb->GetRootPlacement();
    EXPECT_EQ(root->GetParent(), first);
    // Re-parenting the item re-parents the inner item; a move under the same parent leaves the parent.
    const auto innerPlacement = c.item->GetPlacement();
    ASSERT_TRUE(c.nnb->GetPlacement()->SetParent(second));
    EXPECT_EQ(innerPlacement->GetParent(), second);
    // This move goes through the local location under the second parent, so both world positions
    // include that parent's turn and offset.
    c.nnb->SetLocation(VKDLocation(V3d(1, 2, 3), Quatd()));
    EXPECT_EQ(innerPlacement->GetParent(), second);
    EXPECT_LT((c.item->GetWorldLocation().GetPosition() - c.nnb->GetWorldLocation().GetPosition()).length(), 1e-9);

    // A second mapping: the constraint follows the new root placement, not the old one.
    ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
    const auto rebuilt = c.nnb->GetRootPlacement();
    // A rebuilt mapping makes a new root placement, so a pointer kept from before no longer moves
    // the item.
    ASSERT_NE(rebuilt, root);
    EXPECT_EQ(c.nnb->GetConstraint()->GetReference(), rebuilt);
    const V3d before = c.item->GetWorldLocation().GetPosition();
    // Moves the old root far away. The inner item must stay, which shows that the former
    // constraint no longer acts.
    root->SetWorldLocation(VKDLocation(V3d(-40, 0, 0), Quatd()));
    EXPECT_LT((c.item->GetWorldLocation().GetPosition() - before).length(), 1e-9);
    // The new root has to carry the inner item in its place.
    c.nnb->SetWorldLocation(Turned(V3d(3, 1, -2), V3d(0, 0, 1), 0.3));
    EXPECT_LT((c.item->GetWorldLocation().GetPosition() - V3d(3, 1, -2)).length(), 1e-9);
}

TEST(VelkorNnbItem, PlacementChangesNestedInsideSignalsSettle) {
    WithinLimit([] {
        // The character is made inside the work, so its set-up runs under the time limit as well.
        Character c;
        const auto parent = CreatePlacement(), other = CreatePlacement();
        c.item->GetPlacement()->SetParent(parent);
        ASSERT_TRUE(c.nnb->BuildMapping(c.MappingInfo()));
        // Inside a change of the inner item's parent: the root placement moves and changes parent.
        int nested = 0;
        const auto connection = parent->ConnectChanged([&] {
            // Counted before the changes below, which may themselves set off further signals. Odd
            // calls move the item to the other parent and even calls move it back, so the parent
            // changes while its signal is being handled.
            ++nested;
            c.nnb->SetWorldLocation(Turned(V3d(double(nested), 2, 0), V3d(0, 1, 0), 0.1 * nested));
            c.nnb->GetPlacement()->SetParent(nested % 2 ? other : parent);
        });
        // Four moves of the parent, to z = 1, 2, 3 and 4, each from outside the handler.
        for (int i = 0; i < 4; ++i) parent->SetLocation(VKDLocation(V3d(0, 0, double(i + 1)), Quatd()));
        // Just a lower bound: how often the handler runs depends on how the signals nest.
        EXPECT_GE(nested, 1);
        // Whichever parent came last, the inner item and the root placement must agree on it and
        // on where they stand.
        EXPECT_EQ(c.item->GetPlacement()->GetParent(), c.nnb->GetPlacement()->GetParent());
        EXPECT_LT((c.item->GetWorldLocation().GetPosition() - c.nnb->GetWorldLocation().GetPosition()).length(), 1e-9);
    });
}

// Heights are compared in world space: a is at 1, b and c are both at 1 - 2 = -1, and d is at -2.
// The bone "far" has a height that is not a number.
TEST(VelkorNnbItem, LowestBoneAmongTheNamed) {
    NameBook names;
    const auto root = BuildNnbSkeleton(Description(names, {
        {"a", "none", {0, 1, 0}},
        {"b", "a", {0, -2, 0}},
        {"c", "a", {1, -2, 0}},
        {"d", "a", {0, -3, 0}},
        {"far", "a", {0, std::numeric_limits<double>::quiet_NaN(), 0}},
    }));
    // Turns the texts into names in the order given, since the order decides between equals. A
    // null result becomes "-", which no bone here is called.
    const auto find = [&](std::vector<std::string> texts) {
        std::vector<VKDName> list;
        for (const auto& t : texts) list.push_back(names(t));
        const auto bone = VKCNnbItem::FindLowestBone(root, list);
        return bone ? Text(bone->GetName()) : std::string("-");
    };
    EXPECT_EQ(find({"a", "b", "c"}), "b");
    EXPECT_EQ(find({"c", "b"}), "c") << "the first named of equals";
    EXPECT_EQ(find({"a", "d", "b"}), "d");
    // "far" is named first on purpose: if it were taken as the start, no later height could
    // compare as lower and "a" would be lost.
    EXPECT_EQ(find({"far", "a"}), "a") << "NaN is never taken";
    // Names that match no bone give the same empty result as an empty list.
    EXPECT_EQ(find({"none", "nowhere"}), "-");
    EXPECT_EQ(find({}), "-");
}
