// The two channel-name tests: a family prefix and at least four units, case-sensitive.
#include <gtest/gtest.h>

#include "velkor/rig/VKRigChannelNames.h"

using namespace Velkor;
using Zantor::ZTString;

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
