// The two channel-name tests: a family prefix and at least four units, case-sensitive.
#include <gtest/gtest.h>

#include "velkor/rig/VKRigChannelNames.h"

using namespace Velkor;
using Zantor::ZTString;

// The length limit counts the prefix. "RY-" has three units and fails while "RY-a" has four and
// passes; "EXT-" already has four, so it passes with nothing after it. "RYX-a" is long enough but
// lacks the dash in third place.
TEST(VelkorRigChannelNames, PrefixAndLength) {
    struct Case {
        const char* name;
        bool rig;
        bool extra;
    } cases[] = {
        {"RY-t_hara-POS-X", true, false}, {"RY-", false, false}, {"RY-a", true, false},  {"ry-t_hara-POS-X", false, false},
        {"EXT-", false, true},            {"EXT-hair1-ROT-Y", false, true}, {"EXT", false, false},
        {"ext-a", false, false},          {"", false, false},    {"RYX-a", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRigChannelName(ZTString(c.name)), c.rig) << c.name;
        EXPECT_EQ(IsExtraChannelName(ZTString(c.name)), c.extra) << c.name;
    }
}

// Components 3 to 5 are rotation X to Z and 6 to 8 position X to Z, so POS-Y is 7. In the rows
// that only the extra parser accepts, the component is the one expected from that parser.
TEST(VelkorRigChannelNames, Parsing) {
    struct Case {
        const char* name;
        const char* bone; // nullptr: the rig parser refuses
        int32_t component;
        bool extra;       // the extra parser accepts
    } cases[] = {
        {"RY-t_hara-POS-X", "t_hara", 6, false}, {"RY-n_mune-ROT-Z", "n_mune", 5, false},
        {"RY-t_hara-POS-Y", "t_hara", 7, false}, {"RY-a-ROT-X", "a", 3, false},
        {"EXT-hair1-ROT-Y", nullptr, 4, true},   {"RY-t_hara-SCL-X", nullptr, 0, false},
        {"RY-t_hara-POS-W", nullptr, 0, false},  {"RY-t_hara-POS", nullptr, 0, false},
        {"RY-a-b-POS-X", "a-b", 6, false},        {"ry-t_hara-POS-X", nullptr, 0, false},
        {"RY-t_hara-pos-X", nullptr, 0, false},  {"RY--POS-X", "", 6, false},
        {"EXT-hair1-POS-X", nullptr, 6, true},   {"EXT-a-b-ROT-X", nullptr, 3, true},
    };
    for (const auto& c : cases) {
        // The marker text shows whether a refusing parser wrote to its output: the bone must still
        // read "untouched" afterwards.
        ZTString bone("untouched");
        int32_t component = -1;
        const bool rig = ParseRigChannelName(ZTString(c.name), bone, component);
        EXPECT_EQ(rig, c.bone != nullptr) << c.name;
        if (rig) {
            EXPECT_EQ(bone.GetView(), ZTString(c.bone).GetView()) << c.name;
            EXPECT_EQ(component, c.component) << c.name;
        } else {
            EXPECT_EQ(bone.GetView(), u"untouched") << c.name;
        }
        // The extra parser gets outputs of its own, so a component left by the rig parser cannot
        // satisfy its check.
        ZTString extraBone;
        int32_t extraComponent = -1;
        EXPECT_EQ(ParseExtraChannelName(ZTString(c.name), extraBone, extraComponent), c.extra) << c.name;
        if (c.extra) {
            EXPECT_EQ(extraComponent, c.component) << c.name;
        }
    }
    // The flag true selects ROT and false POS, and axis 2 is Z. Extra channels take no such flag,
    // as they are named for rotation.
    EXPECT_EQ(MakeRigChannelName(ZTString("t_te_r"), true, 2).GetView(), u"RY-t_te_r-ROT-Z");
    EXPECT_EQ(MakeExtraChannelName(ZTString("hair1"), 0).GetView(), u"EXT-hair1-ROT-X");
}

// A bone's own name, dashes and all, comes back from the channel name made of it.
TEST(VelkorRigChannelNames, DashedBoneNamesComeBack) {
    // The suffix has to be split off from the end. The bone "x-ROT-X" on axis 0 becomes
    // "EXT-x-ROT-X-ROT-X", and a split at the first "-ROT-" would return just "x". The empty bone
    // gives "EXT--ROT-X" and must come back empty.
    for (const char* bone : {"hair-1", "a-b-c", "-", "--", "hair-", "-1", "x-ROT-X", "", "hair1"})
        for (int32_t axis = 0; axis < 3; ++axis) {
            ZTString parsed("untouched");
            int32_t component = -1;
            ASSERT_TRUE(ParseExtraChannelName(MakeExtraChannelName(ZTString(bone), axis), parsed, component))
                << bone << " " << axis;
            EXPECT_EQ(parsed.GetView(), ZTString(bone).GetView()) << axis;
            EXPECT_EQ(component, kRigChannelRotationX + axis) << bone;
            // The same bone and axis now go through a position channel, so the component counts
            // from the position base instead of the rotation base.
            ASSERT_TRUE(ParseRigChannelName(MakeRigChannelName(ZTString(bone), false, axis), parsed, component))
                << bone << " " << axis;
            EXPECT_EQ(parsed.GetView(), ZTString(bone).GetView()) << axis;
            EXPECT_EQ(component, kRigChannelPositionX + axis) << bone;
        }
}
