// The capture of a rig's pose as named channel values: which rows each group bit selects, the values of
// rig nodes, extra bones and bone quaternions, and what a capture leaves out.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include <Imath/ImathEuler.h>

#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/rig/VKCAniconRoot.h"
#include "velkor/rig/VKRigChannelNames.h"

using namespace Velkor;
using Zantor::ZTString;

namespace {

// Collects the names as a set, so two captures compare by which names they hold and not by order.
// Each view is copied into its own string, so the set does not point into the map.
std::set<std::u16string> Names(const Zantor::ZTNamedValueMap& map) {
    std::set<std::u16string> names;
    for (const auto& [name, value] : map) names.insert(std::u16string(name.GetView()));
    return names;
}

// A missing name and a value of another kind both give NaN. NaN fails the equality and near checks
// as well as isfinite, so an absent channel cannot pass as a zero.
double DoubleOf(const Zantor::ZTNamedValueMap& map, const char* name) {
    const auto v = map.Find(ZTString(name));
    return v && v->AsDoubleValue() ? v->AsDoubleValue()->GetValue() : NAN;
}

std::shared_ptr<VKINode> Bone(const VKDName& name, const Imath::Quatd& rotation = Imath::Quatd()) {
    VKDPresetNode preset;
    preset.name = name;
    preset.SetLocation(VKDLocation(Imath::V3d(0, 1, 0), rotation));
    return std::make_shared<VKCNodeT<0>>(preset);
}

// The name comes from the humanoid name lookup, unlike a bone such as hair1, whose name is built
// directly from text. The capture's group bits tell the two sorts apart.
std::shared_ptr<VKINode> Named(const char* text, const Imath::Quatd& rotation = Imath::Quatd()) {
    return Bone(GetHumanoidBoneName(ZTString(text)), rotation);
}

} // namespace

TEST(VelkorRigChannelCapture, RowsOfEveryGroup) {
    // Without a rig the answer is a null map, not an empty one.
    EXPECT_EQ(CaptureRigChannels(kRigChannelEverything, nullptr), nullptr);
    VKCAniconRoot rig;
    ASSERT_EQ(rig.BuildDefaultRig(), 1);
    // Known node positions and angles, so that each value can be told from its neighbours.
    rig.SetNodeLocalMatrix(rig.GetNode(1), Imath::M44d().setTranslation(Imath::V3d(1.5, 2.5, 3.5)));
    rig.SetNodeAnglesDegrees(rig.GetNode(37), Imath::V3d(10, 20, 30));
    rig.SetNodeAnglesDegrees(rig.GetNode(66), Imath::V3d(0, 0, 45));
    const auto all = CaptureRigChannels(kRigChannelEverything, &rig);
    ASSERT_NE(all, nullptr);
    // No bone tree: 42 rows of three values and the 22 joint quaternions.
    EXPECT_EQ(all->GetCount(), 42u * 3 + 22);
    // The translation was (1.5, 2.5, 3.5), so X must give 1.5 and Z 3.5; a swapped axis would show
    // at once.
    EXPECT_EQ(DoubleOf(*all, "RY-t_hara-POS-X"), 1.5);
    EXPECT_EQ(DoubleOf(*all, "RY-t_hara-POS-Z"), 3.5);
    EXPECT_NEAR(DoubleOf(*all, "RY-n_hara_a-ROT-X"), 10, 1e-4);
    EXPECT_NEAR(DoubleOf(*all, "RY-n_hara_a-ROT-Y"), 20, 1e-4);
    EXPECT_NEAR(DoubleOf(*all, "RY-n_hiji_r-ROT-Z"), 45, 1e-4);
    // The expected length is read from the rig itself, so no figure of the default rig is fixed
    // here. Translation sits in the last matrix row, hence [3][0] for X.
    Imath::M44d length;
    rig.GetNodeLocalMatrix(rig.GetNode(136), length);
    EXPECT_EQ(DoubleOf(*all, "RY-chn_mune_len-POS-X"), length[3][0]);
    // These values are not pinned. A finite result still proves that the name exists and holds a
    // double, because DoubleOf turns everything else into NaN.
    for (const char* name : {"RY-t_sako_r-POS-Y", "RY-t_sako_l-POS-Z", "RY-chn_tuma_l_len-POS-X", "RY-c_momo_l-ROT-Y",
                             "RY-kubi_rot-ROT-Z", "RY-t_kubi-POS-X"})
        EXPECT_TRUE(std::isfinite(DoubleOf(*all, name))) << name;
    // The quaternion is written w first, so this is the identity, expected even though node angles
    // were set above.
    const auto hips = all->Find(ZTString("hips_bb_"));
    ASSERT_TRUE(hips && hips->AsQuatValue());
    EXPECT_EQ(hips->AsQuatValue()->GetQuat(), Imath::Quatd(1, 0, 0, 0));

    // The count is the number of entries in the whole map, and present is one name it must
    // contain. A null present marks a selection that gives an empty map.
    struct Case {
        uint32_t flags;
        size_t count;
        const char* present;
    } cases[] = {
        {0x2, 3, "RY-t_mune-POS-X"},     // a group bit alone adds its row, no quaternion
        {0x200000, 0, nullptr},          // the quaternion switch alone adds nothing
        {0x200002, 3 + 4, "spine2_bb_"}, // the torso quaternions
        {0x200040, 3 + 2, "head_bb_"},
        {0x80, 3, "RY-n_hara_a-ROT-Z"},
        {0x400000, 24 * 3, "RY-t_sako_l-POS-X"},
        {0x40000, 0, nullptr}, // extra bones without a bone tree
    };
    for (const Case& c : cases) {
        // The result is used without a null check: with a rig given, even flags that select
        // nothing must return a map, which is then empty. For 0x200002 the count is one row of
        // three values plus four quaternions, 7 in all.
        const auto map = CaptureRigChannels(c.flags, &rig);
        EXPECT_EQ(map->GetCount(), c.count) << std::hex << c.flags;
        if (c.present) {
            EXPECT_NE(map->Find(ZTString(c.present)), nullptr) << c.present;
        }
    }
}

TEST(VelkorRigChannelCapture, ExtraBones) {
    // A quarter turn about X tells degrees from radians clearly: 90 against about 1.57.
    const Imath::Quatd quarterX = Imath::Eulerd(Imath::V3d(M_PI / 2, 0, 0)).toQuat();
    auto root = Named("hips_bb_");
    auto spine = Named("spine_bb_");
    root->AddChild(spine);
    spine->AddChild(Named("righthandindex1_bb_", quarterX));
    spine->AddChild(Named("lefthandring2_bb_"));
    auto hair = Bone(VKDName(ZTString("hair1")), quarterX);
    spine->AddChild(hair);
    auto generated = Bone(VKDName(ZTString("__SkeletonRoot001")));
    spine->AddChild(generated);
    generated->AddChild(Bone(VKDName(ZTString("ribbon"))));
    struct Case {
        uint32_t flags;
        std::set<std::u16string> bones;
    } cases[] = {
        {kRigChannelRightFingers, {u"righthandindex1_bb_"}},
        {kRigChannelLeftFingers, {u"lefthandring2_bb_"}},
        // Excluded bones and the generated root give nothing; what hangs below them still counts.
        {kRigChannelOtherBones, {u"hair1", u"ribbon"}},
        {kRigChannelOtherBones | kRigChannelRightFingers, {u"hair1", u"ribbon", u"righthandindex1_bb_"}},
    };
    // A fresh map for each case keeps names from adding up between cases. Each expected bone
    // expands to three rotation names, so hair1 and ribbon give six, and with the right index
    // finger nine. The hips and spine are in no expected set.
    for (const Case& c : cases) {
        Zantor::ZTNamedValueMap map;
        CaptureExtraBoneRotations(map, root, c.flags);
        std::set<std::u16string> expected;
        for (const auto& bone : c.bones)
            for (const char16_t* axis : {u"X", u"Y", u"Z"}) expected.insert(u"EXT-" + bone + u"-ROT-" + axis);
        EXPECT_EQ(Names(map), expected) << std::hex << c.flags;
    }
    Zantor::ZTNamedValueMap map;
    CaptureExtraBoneRotations(map, root, kRigChannelOtherBones);
    // Degrees, not radians.
    EXPECT_NEAR(DoubleOf(map, "EXT-hair1-ROT-X"), 90.0, 1e-9);
    EXPECT_NEAR(DoubleOf(map, "EXT-hair1-ROT-Y"), 0.0, 1e-9);
    // The first value under a name stays.
    map.Add(std::make_shared<Zantor::ZTNamedDoubleValue>(ZTString("EXT-ribbon-ROT-X"), 7.0));
    // Ribbon has no rotation, so the first capture stored 0. Neither the 7.0 added under the same
    // name nor this second capture may replace what Find returns.
    CaptureExtraBoneRotations(map, root, kRigChannelOtherBones);
    EXPECT_EQ(DoubleOf(map, "EXT-ribbon-ROT-X"), 0.0);
}

TEST(VelkorRigChannelCapture, BoneQuaternions) {
    VKCAniconRoot rig;
    ASSERT_EQ(rig.BuildDefaultRig(), 1);
    EXPECT_EQ(FindBoneQuaternion(ZTString("hair1"), rig), nullptr);
    const auto q = FindBoneQuaternion(ZTString("lefthand_bb_"), rig);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetName().GetView(), u"lefthand_bb_");
    // Only the first of the two names is a rig joint. The other must be left out of the map,
    // matching the null that FindBoneQuaternion gives for it.
    const VKDName names[] = {GetHumanoidBoneName(ZTString("neck_bb_")), VKDName(ZTString("hair1"))};
    Zantor::ZTNamedValueMap map;
    CaptureBoneQuaternions(map, rig, names, 2);
    EXPECT_EQ(Names(map), (std::set<std::u16string>{u"neck_bb_"}));
}
