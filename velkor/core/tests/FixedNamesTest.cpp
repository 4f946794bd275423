// The fixed feature-point and mesh-root names against Python's uuid, the text lookups of the humanoid and
// feature-point names, and the motion channel table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "velkor/core/VKDHumanoidNames.h"

using namespace Velkor;
using Zantor::ZTString;

namespace {

std::string NameText(const ZTString& s) { return std::string(s.GetView().begin(), s.GetView().end()); }

} // namespace

// Python gives the expected bytes, so the byte order is checked by something other than this
// library. uuid.bytes follows the order of the text: 4986EFEE must be stored as 49 86 ef ee, and
// storing the first field with its low byte first would give ee ef 86 49 and fail.
TEST(VelkorFixedNames, IdentifiersMatchPythonUuidBytes) {
    struct Case {
        const VKDName& name;
        const char* text;
        const char* uuid;
    } cases[] = {
        {FeaturePointNames()[0], "mouth_fp_", "4986EFEE-460A-42AC-B79D-5C707D056B15"},
        {FeaturePointNames()[1], "lefteye_fp_", "56345E4A-F21C-418E-B289-C3320A17F099"},
        {FeaturePointNames()[2], "righteye_fp_", "6A3D976A-18E1-4623-B9C0-2A56660E2ED3"},
        {FeaturePointNames()[3], "leftear_fp_", "60DD03F3-B1F5-4DB5-BE6A-17C4D700A21B"},
        {FeaturePointNames()[4], "rightear_fp_", "1CD7FD29-424F-4664-BBC1-339E373F1B4C"},
        {FeaturePointNames()[5], "nose_fp_", "CC37646C-132B-4668-B7C8-029AE42B4F0C"},
        {FeaturePointNames()[6], "seatpoint_fp_", "D787EF22-7468-41A5-AB3D-FF110D4163CD"},
        {MeshRootGroupName(), "mesh_root_group_", "51d8d7ab-2cbe-4731-95de-a09689261b14"},
        {GetHumanoidBoneNameById(2001), "root_group_", "c896e30b-58df-4e50-b00a-e0061ab18e2e"},
        {GetHumanoidBoneNameById(2069), "righttoebase_end_bb_", "79A921F2-F19C-41AE-A9BB-B56D38606A15"},
    };
    std::vector<std::string> lines;
    for (const auto& c : cases) lines.push_back(c.uuid);
    const auto answers = testkit::RunPython(R"PY(
import sys, uuid
for line in sys.stdin:
    print(uuid.UUID(line.strip()).bytes.hex())
)PY",
                                            lines);
    // The loop pairs answers with cases by index, so a missing or extra line from Python has to
    // stop the test here.
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < answers.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(testkit::Hex(c.name.GetUuid().GetData(), 16), answers[i]) << c.text;
        EXPECT_EQ(NameText(c.name.GetText(0)), c.text);
        // Both text slots of a fixed name hold the same text.
        EXPECT_EQ(NameText(c.name.GetText(1)), c.text);
    }
}

TEST(VelkorFixedNames, HumanoidBoneNameByText) {
    const VKDName root = GetHumanoidBoneName(ZTString("root_group_"));
    EXPECT_TRUE(root.Equals(GetHumanoidBoneNameById(2001)));
    EXPECT_EQ(NameText(root.GetText(1)), "root_group_");
    // Exact text only: case and the trailing underscore matter, and unknown texts get fresh identifiers.
    for (const char* other : {"HIPS_BB_", "hips_bb", "tail_bb_"}) {
        // The same unknown text is looked up twice: if the lookup remembered it, the two names
        // would be equal.
        const VKDName a = GetHumanoidBoneName(ZTString(other)), b = GetHumanoidBoneName(ZTString(other));
        EXPECT_FALSE(IsHumanoidBoneName(a)) << other;
        EXPECT_TRUE(a.GetUuid().IsValid()) << other;
        EXPECT_FALSE(a.Equals(b)) << other;
        EXPECT_EQ(NameText(a.GetText(0)), other);
    }
    // Empty text is the exception among unknown texts: it gets a nil identifier and not a fresh
    // one.
    const VKDName empty = GetHumanoidBoneName(ZTString());
    EXPECT_TRUE(empty.GetUuid().IsNil());
    EXPECT_EQ(empty.GetText(0).GetLength(), 0);
    EXPECT_FALSE(IsHumanoidBoneName(empty));
    EXPECT_TRUE(IsHumanoidBoneName(GetHumanoidBoneName(ZTString("jaw_end_bb_"))));
}

TEST(VelkorFixedNames, HumanoidBoneNameByIdBounds) {
    // The known numbers run from 2001 to 2069. The cases take both ends, their neighbours 2000 and
    // 2070, and the extremes 0 and 0xFFFFFFFF, where an index made by subtracting 2001 in unsigned
    // arithmetic would be far out of range.
    struct Case {
        uint32_t number;
        const char* text;
    } cases[] = {{2001, "root_group_"}, {2002, "hips_bb_"}, {2069, "righttoebase_end_bb_"},
                 {2000, ""},            {2070, ""},         {0, ""},
                 {0xFFFFFFFFu, ""}};
    for (const auto& c : cases) {
        const VKDName& name = GetHumanoidBoneNameById(c.number);
        EXPECT_EQ(NameText(name.GetText(0)), c.text) << c.number;
        // An empty expected text stands for an unknown number, and just those have a nil
        // identifier.
        EXPECT_EQ(name.GetUuid().IsNil(), *c.text == 0) << c.number;
    }
    // Compares addresses: the function returns a reference, and unknown numbers share one lasting
    // empty name.
    EXPECT_EQ(&GetHumanoidBoneNameById(0), &GetHumanoidBoneNameById(0xFFFFFFFFu));
}

TEST(VelkorFixedNames, FeaturePointLookup) {
    const VKDName nose = GetFeaturePointName(ZTString("nose_fp_"));
    EXPECT_TRUE(nose.Equals(FeaturePointNames()[5]));
    // Without its "_fp_" ending the text is unknown, so each lookup gives a fresh name that keeps
    // the text but equals neither the other nor the real nose.
    const VKDName a = GetFeaturePointName(ZTString("nose")), b = GetFeaturePointName(ZTString("nose"));
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(a.Equals(nose));
    EXPECT_EQ(NameText(a.GetText(0)), "nose");
}

TEST(VelkorFixedNames, MotionChannelTable) {
    // Index 100 still answers "Count", the entry that closes the table, while -1 and 101 lie
    // outside and answer with an empty text.
    struct Case {
        int32_t index;
        const char* name;
    } cases[] = {{0, "t_hara"},           {7, "t_asi_r"},   {35, "SW_kubi"},        {36, "n_hara_a"},
                 {73, "ln_asi_r_c"},      {74, "chn_mune_len"}, {99, "chn_tuma_l_len"}, {100, "Count"},
                 {-1, ""},                {101, ""}};
    for (const auto& c : cases) EXPECT_EQ(NameText(GetMotionChannelName(c.index)), c.name) << c.index;
    // The way there and back also proves that the names are distinct: if two channels shared one,
    // the lookup would return the same index for both and one of them would fail.
    for (int32_t i = 0; i < kMotionChannelCount; ++i) EXPECT_EQ(FindMotionChannel(GetMotionChannelName(i)), i);
    // The closing entry has a name but is no channel, so the lookup by name must not find it.
    EXPECT_EQ(FindMotionChannel(ZTString("Count")), -1);
    EXPECT_EQ(FindMotionChannel(ZTString("T_HARA")), -1);
}
