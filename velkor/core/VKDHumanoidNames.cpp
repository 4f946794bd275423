/*
 * Holds the fixed names of humanoid bones, feature points, the mesh root group and motion
 * channels, and answers lookups by number, text or identifier. Constant tables of plain strings
 * are turned into name objects on the first call that needs them, and later calls share the same
 * objects. Bone numbers map to table positions by subtracting 2001, so the order of the rows is
 * part of the contract. Questions about a name compare identifiers, while lookups from text
 * compare the text and fall back to a new name. The posable list and the exclusion test both draw
 * on one list of excluded numbers.
 */
#include "velkor/core/VKDHumanoidNames.h"

#include <algorithm>
#include <string_view>

namespace Velkor {

namespace {

// The raw form of a name, kept as literals so that the tables can be constexpr; MakeFixedName
// makes the real object. The identifier comes first here and the text second.
struct FixedName {
    const char* uuid;
    const char* text;
};

// Numbers 2001 to 2069 in order; these identifiers are shared by files, catalogs and sibling apps.
constexpr FixedName kHumanoidBoneNames[kHumanoidBoneNameCount] = {
    {"c896e30b-58df-4e50-b00a-e0061ab18e2e", "root_group_"},  // 2001
    {"90939b41-9095-48a7-8b8a-87cdaa9b424d", "hips_bb_"},  // 2002
    {"eabaa5a6-5ea3-4b60-a68b-5cb22d1eb7ab", "hips_end_bb_"},  // 2003
    {"0e9524f4-7847-4b97-baf2-6242afef17c8", "spine_bb_"},  // 2004
    {"9c090261-de0a-443b-accc-11c7ad43e58f", "spine1_bb_"},  // 2005
    {"22e76c8e-a745-49af-97eb-03eab1b0f5c1", "spine2_bb_"},  // 2006
    {"eff9953a-a088-4ba0-8d0d-d1faca59be70", "neck_bb_"},  // 2007
    {"975045ec-299e-4f20-a2f6-e90134508812", "head_bb_"},  // 2008
    {"ec5c04e0-a93f-48c5-a26f-51c5ed33c503", "head_end_bb_"},  // 2009
    {"937254d7-acfc-40db-b886-e7ba52343fc5", "jaw_bb_"},  // 2010
    {"0e3f0442-aa79-4cfc-bd99-426ddf93ca51", "jaw_end_bb_"},  // 2011
    {"b0ad1b32-794b-4849-8ea3-562ad0167271", "leftshoulder_bb_"},  // 2012
    {"ecfd2a53-79ba-434d-bc1b-4bec797ad134", "leftarm_bb_"},  // 2013
    {"abcc1ba9-6485-496a-9706-56763da96fcb", "leftforearm_bb_"},  // 2014
    {"0abb2111-aaf6-49aa-aca0-9bab5cf69963", "lefthand_bb_"},  // 2015
    {"f6171ea7-682a-4731-a2c4-5dbe27603c27", "lefthandthumb1_bb_"},  // 2016
    {"159cfa53-ee78-453a-b555-5a46366fe034", "lefthandthumb2_bb_"},  // 2017
    {"b1bcdde0-bf98-4dfb-8c15-a7b54a3df151", "lefthandthumb3_bb_"},  // 2018
    {"eb41fd55-ad75-4f0c-b0dd-d53a39e8165a", "lefthandthumb4_bb_"},  // 2019
    {"bf7a7c57-d93a-4df4-912d-1cfebac5c327", "lefthandindex1_bb_"},  // 2020
    {"c2b656b6-ade4-4579-9e61-7eb8fa713e60", "lefthandindex2_bb_"},  // 2021
    {"c4987ba0-ee91-430a-954a-86970f648f32", "lefthandindex3_bb_"},  // 2022
    {"b6f0daf2-02ed-4828-b78c-640fac9edad0", "lefthandindex4_bb_"},  // 2023
    {"552a03f3-0242-46b9-b1f9-085a35b9265b", "lefthandmiddle1_bb_"},  // 2024
    {"f7030314-0b63-4d6b-bc82-879dee9b7c90", "lefthandmiddle2_bb_"},  // 2025
    {"b291650c-288c-44c3-98fb-ee62a7e7510c", "lefthandmiddle3_bb_"},  // 2026
    {"2223cef5-f9c1-4b33-8574-49f30e08f1c7", "lefthandmiddle4_bb_"},  // 2027
    {"7a7a276f-440b-4d19-88f0-08f0c66e9744", "lefthandring1_bb_"},  // 2028
    {"6b6cb54b-00be-48ba-b38f-dd388db012b2", "lefthandring2_bb_"},  // 2029
    {"51540b7c-666d-4803-8a06-2518757fd4f0", "lefthandring3_bb_"},  // 2030
    {"bf2244ba-4b16-4f05-b43f-df5d4d1ae107", "lefthandring4_bb_"},  // 2031
    {"64b13112-1239-4a49-bac0-2fcb229dc61c", "lefthandpinky1_bb_"},  // 2032
    {"abf210eb-84d1-49a7-aba1-e86d47158b01", "lefthandpinky2_bb_"},  // 2033
    {"412b4e63-426c-4e6a-af2f-ad96529be5b0", "lefthandpinky3_bb_"},  // 2034
    {"dd996b07-bde0-4c5f-a5f1-645178a1af4c", "lefthandpinky4_bb_"},  // 2035
    {"b0f785a9-fcbb-4ac8-95dd-30f27dd554f1", "rightshoulder_bb_"},  // 2036
    {"f785f89c-4877-44ae-9774-913851c66245", "rightarm_bb_"},  // 2037
    {"52477580-e8ac-42c3-86e0-70dc9307a7e5", "rightforearm_bb_"},  // 2038
    {"6756103f-099d-4333-a741-75eda4c55a90", "righthand_bb_"},  // 2039
    {"55b98080-87c5-412b-994d-abff06d913c4", "righthandthumb1_bb_"},  // 2040
    {"4c7cc961-8b91-440b-9e2c-53a3b861b779", "righthandthumb2_bb_"},  // 2041
    {"21545887-4f90-4a48-a5d6-60d833817e9b", "righthandthumb3_bb_"},  // 2042
    {"38278d77-35bc-41d9-b070-1edc9479ef0c", "righthandthumb4_bb_"},  // 2043
    {"9e805b75-cdfb-48ea-9af2-de71890ce4e3", "righthandindex1_bb_"},  // 2044
    {"9d3b56e7-6abc-4226-946f-66be81f07758", "righthandindex2_bb_"},  // 2045
    {"d76b5117-9764-4469-b5dc-00bb896b87b5", "righthandindex3_bb_"},  // 2046
    {"78547661-51d7-4758-86fe-84ca0a59e194", "righthandindex4_bb_"},  // 2047
    {"5edf3be2-1c18-4cdf-990b-2cdbdb2651cc", "righthandmiddle1_bb_"},  // 2048
    {"24e03dbd-5f2e-42ff-82b8-32ce2fdbfb82", "righthandmiddle2_bb_"},  // 2049
    {"eb793b63-bafc-42e9-8b67-9b17d508fbf3", "righthandmiddle3_bb_"},  // 2050
    {"ae3e11b0-8af5-4f9b-b254-dd26b0fae509", "righthandmiddle4_bb_"},  // 2051
    {"3172c122-9d2e-4e2e-8514-60f46a83a07e", "righthandring1_bb_"},  // 2052
    {"a0603542-0789-4f46-8d63-51669bed030e", "righthandring2_bb_"},  // 2053
    {"3fc7dbae-2290-467b-a459-a725973d2957", "righthandring3_bb_"},  // 2054
    {"8a627075-ebf3-4575-9df0-3157a596720e", "righthandring4_bb_"},  // 2055
    {"38ef1279-eb59-43d3-903e-3e50eecb9ed3", "righthandpinky1_bb_"},  // 2056
    {"8f6f7927-07b9-48a1-b629-e3a884372311", "righthandpinky2_bb_"},  // 2057
    {"ca8b1278-0f49-4d9d-8380-15ef0f279614", "righthandpinky3_bb_"},  // 2058
    {"a475bf2e-5705-4b78-8c98-4d03eefecdf4", "righthandpinky4_bb_"},  // 2059
    {"eb989ca2-afbc-4a8f-8028-93bd33c9f56f", "leftupleg_bb_"},  // 2060
    {"a59fb879-5229-44d4-81fd-4ebc161b0ab5", "leftleg_bb_"},  // 2061
    {"ba6deb5a-f3cd-47fa-a72f-abb3cc29d9c8", "leftfoot_bb_"},  // 2062
    {"50abd2fe-6634-4235-888c-4d7fbab2fc1c", "lefttoebase_bb_"},  // 2063
    {"e03d5927-e991-47fc-96b8-6d5a1caa788b", "lefttoebase_end_bb_"},  // 2064
    {"ca56c864-8094-4252-8521-b08f3b3e8949", "rightupleg_bb_"},  // 2065
    {"d5278d31-ebc1-479e-a986-7e40331f2d52", "rightleg_bb_"},  // 2066
    {"84a39b3a-9738-4b0d-b800-26c6e2ad1d89", "rightfoot_bb_"},  // 2067
    {"fdde87aa-a4e5-438e-a92c-9bfb71bc8de8", "righttoebase_bb_"},  // 2068
    {"79A921F2-F19C-41AE-A9BB-B56D38606A15", "righttoebase_end_bb_"},  // 2069
};

// Both parts are given, so a fixed name has the same identifier in every run, which the
// comparisons by identifier below depend on.
VKDName MakeFixedName(const FixedName& fixed) {
    return VKDName(VKDUuid(Zantor::ZTString(fixed.uuid)), Zantor::ZTString(fixed.text));
}

// N is deduced from the table, so the result has exactly one name per row and keeps the row order.
template <size_t N>
std::array<VKDName, N> MakeFixedNames(const FixedName (&fixed)[N]) {
    std::array<VKDName, N> built;
    for (size_t i = 0; i < N; ++i) built[i] = MakeFixedName(fixed[i]);
    return built;
}

} // namespace

// The table is built during the first call, and the language makes other threads arriving
// meanwhile wait for it to finish. The reference stays valid until the program's statics are
// destroyed.
const std::array<VKDName, kHumanoidBoneNameCount>& HumanoidBoneNames() {
    static const std::array<VKDName, kHumanoidBoneNameCount> names = MakeFixedNames(kHumanoidBoneNames);
    return names;
}

const VKDName& GetHumanoidBoneNameById(uint32_t number) {
    static const VKDName empty;
    // The subtraction is unsigned, so one comparison covers both ends: 2001 gives 0 and 2069 gives
    // 68, while 2000 wraps to 4294967295 and fails the test below like 2070, which gives 69.
    const uint32_t index = number - kFirstHumanoidBoneNumber;
    return index < kHumanoidBoneNameCount ? HumanoidBoneNames()[index] : empty;
}

namespace {

// Sixteen numbers, read by both IsPoseExcludedBoneName and PosableHumanoidBoneNames, so a change
// here moves a bone in both answers at once. Each must lie within 2001 to 2069, or its lookup
// would yield the nil name and the test would compare against that.
constexpr std::array<uint32_t, 16> kPoseExcluded = {
    kHipsEndBone,         kHeadEndBone,         kJawBone,              kJawEndBone,
    kLeftHandThumb4Bone,  kLeftHandIndex4Bone,  kLeftHandMiddle4Bone,  kLeftHandRing4Bone,
    kLeftHandPinky4Bone,  kRightHandThumb4Bone, kRightHandIndex4Bone,  kRightHandMiddle4Bone,
    kRightHandRing4Bone,  kRightHandPinky4Bone, kLeftToeBaseEndBone,   kRightToeBaseEndBone,
};

} // namespace

// False does not mean posable: "root_group_" is not in the list, and neither is a name from
// outside the skeleton, yet both are absent from PosableHumanoidBoneNames.
bool IsPoseExcludedBoneName(const VKDName& name) {
    return std::any_of(kPoseExcluded.begin(), kPoseExcluded.end(),
                       [&](uint32_t n) { return GetHumanoidBoneNameById(n).Equals(name); });
}

const std::vector<VKDName>& PosableHumanoidBoneNames() {
    static const std::vector<VKDName> names = [] {
        std::vector<VKDName> posable;
        // Starting at 2002 leaves out "root_group_" without listing it as excluded. The loop
        // visits 2002 to 2069, which is 68 numbers, and dropping the 16 excluded ones leaves 52.
        // The position in this list is therefore not number minus 2001: "spine_bb_", number 2004,
        // is at index 1 because 2003 is skipped.
        for (uint32_t n = kHipsBone; n < kFirstHumanoidBoneNumber + kHumanoidBoneNameCount; ++n)
            if (std::find(kPoseExcluded.begin(), kPoseExcluded.end(), n) == kPoseExcluded.end())
                posable.push_back(GetHumanoidBoneNameById(n));
        return posable;
    }();
    return names;
}

// Walks the whole table for a name that is not in it, at most 69 comparisons. "root_group_" counts
// as a humanoid bone here, though a feature point or the mesh root group does not.
bool IsHumanoidBoneName(const VKDName& name) {
    const auto& names = HumanoidBoneNames();
    return std::any_of(names.begin(), names.end(), [&](const VKDName& n) { return n.Equals(name); });
}

bool IsHipsBoneName(const VKDName& name) { return name.Equals(GetHumanoidBoneNameById(kHipsBone)); }

// Takes numbers 2012 and 2036 from the table, so either side matches; the upper arm bones that
// follow them do not.
bool IsShoulderBoneName(const VKDName& name) {
    return name.Equals(GetHumanoidBoneNameById(kLeftShoulderBone)) || name.Equals(GetHumanoidBoneNameById(kRightShoulderBone));
}

// Returns by value because the fallback is a new object with no table entry to refer to. A match
// brings the fixed identifier along, which is what lets a bone known only by its text pass the
// identifier tests above.
VKDName GetHumanoidBoneName(const Zantor::ZTString& text) {
    for (const VKDName& name : HumanoidBoneNames())
        if (Zantor::ZTString::IsEqual(name.GetText(0), text, 0)) return name;
    // Unknown text is not an error, so a caller who must tell the two cases apart has to test the
    // result, for example with IsHumanoidBoneName.
    return VKDName(text);
}

namespace {

// The order is the index order of FeaturePointNames, from "mouth_fp_" at 0 to "seatpoint_fp_" at
// 6.
constexpr FixedName kFeaturePointNames[kFeaturePointNameCount] = {
    {"4986EFEE-460A-42AC-B79D-5C707D056B15", "mouth_fp_"},
    {"56345E4A-F21C-418E-B289-C3320A17F099", "lefteye_fp_"},
    {"6A3D976A-18E1-4623-B9C0-2A56660E2ED3", "righteye_fp_"},
    {"60DD03F3-B1F5-4DB5-BE6A-17C4D700A21B", "leftear_fp_"},
    {"1CD7FD29-424F-4664-BBC1-339E373F1B4C", "rightear_fp_"},
    {"CC37646C-132B-4668-B7C8-029AE42B4F0C", "nose_fp_"},
    {"D787EF22-7468-41A5-AB3D-FF110D4163CD", "seatpoint_fp_"},
};

// The position is the channel number: "t_hara" is 0, "chn_tuma_l_len" is 99, and the closing
// "Count" sits at 100, which is why the array has one entry more than there are channels.
// Inserting a name in the middle would renumber all channels after it.
constexpr const char* kMotionChannelNames[kMotionChannelCount + 1] = {
    "t_hara", "t_kubi", "t_eye", "t_mune", "t_te_l", "t_te_r", "t_asi_l", "t_asi_r", "dir_kao", "upv_kao",
    "t_hiji_r", "t_hiji_l", "t_hiza_r", "t_hiza_l", "TY_L", "TY_R", "G_ground_r", "G_ground_l", "t_sako_l",
    "t_sako_r", "t_mata_l", "t_mata_r", "t_sebo", "t_m_sebo", "SW_sebo", "SW_hiji_r", "SW_hiji_l", "SW_hiza_r",
    "SW_hiza_l", "SW_t_sako_r", "SW_t_sako_l", "SW_te_r", "SW_te_l", "SW_asi_r", "SW_asi_l", "SW_kubi",
    "n_hara_a", "n_hara_b", "n_hara_c", "n_hara_d", "y_ang", "n_asi_l_a", "n_asi_l_b", "n_asi_l_c",
    "n_asi_r_a", "n_asi_r_b", "n_asi_r_c", "gn_te_l_a", "gn_te_l_b", "gn_te_l_c", "gn_te_r_a", "gn_te_r_b",
    "gn_te_r_c", "kubi_rot", "n_kubi", "n_mune", "c_mune", "n_kosi_a", "n_kosi_b", "c_kosi", "c_momo_r",
    "c_momo_l", "n_te_l_a", "n_te_l_b", "n_te_r_a", "n_te_r_b", "n_hiji_l", "n_hiji_r", "ln_asi_l_a",
    "ln_asi_l_b", "ln_asi_l_c", "ln_asi_r_a", "ln_asi_r_b", "ln_asi_r_c", "chn_mune_len", "ofs_u_hiji_r_a_len",
    "ofs_sako_r_len", "chn_sako_r_len", "chn_kata_r_len", "chn_te_r_len", "ofs_u_hiji_l_a_len", "ofs_sako_l_len",
    "chn_sako_l_len", "chn_kata_l_len", "chn_te_l_len", "chn_kubi_d_len", "chn_kao_d_len", "chn_kosi_len",
    "ofs_u_hiza_r_a_len", "ofs_mata_r_len", "chn_mata_r_len", "chn_momo_r_len", "chn_kaka_r_len",
    "chn_tuma_r_len", "ofs_u_hiza_l_a_len", "ofs_mata_l_len", "chn_mata_l_len", "chn_momo_l_len",
    "chn_kaka_l_len", "chn_tuma_l_len", "Count",
};

} // namespace

const std::array<VKDName, kFeaturePointNameCount>& FeaturePointNames() {
    static const std::array<VKDName, kFeaturePointNameCount> names = MakeFixedNames(kFeaturePointNames);
    return names;
}

// Works like GetHumanoidBoneName but searches the feature points alone, so the text of a bone such
// as "jaw_bb_" takes the fallback here.
VKDName GetFeaturePointName(const Zantor::ZTString& text) {
    for (const VKDName& name : FeaturePointNames())
        if (Zantor::ZTString::IsEqual(name.GetText(0), text, 0)) return name;
    return VKDName(text);
}

// Kept apart from the bone table with an identifier of its own, so it has no bone number and is
// not the skeleton's "root_group_".
const VKDName& MeshRootGroupName() {
    static const VKDName name = MakeFixedName({"51d8d7ab-2cbe-4731-95de-a09689261b14", "mesh_root_group_"});
    return name;
}

// Channels have only a text and no identifier, so these are plain strings and are matched by text.
const std::array<Zantor::ZTString, kMotionChannelCount + 1>& MotionChannelNames() {
    static const std::array<Zantor::ZTString, kMotionChannelCount + 1> names = [] {
        std::array<Zantor::ZTString, kMotionChannelCount + 1> built;
        for (size_t i = 0; i < built.size(); ++i) built[i] = Zantor::ZTString(kMotionChannelNames[i]);
        return built;
    }();
    return names;
}

Zantor::ZTString GetMotionChannelName(int32_t index) {
    // The upper bound is inclusive on purpose: index 100 is a real entry and returns "Count",
    // while 101 and negative values return the empty text. The sign must be tested before the
    // cast, which would turn -1 into a huge index.
    if (index < 0 || index > kMotionChannelCount) return Zantor::ZTString();
    return MotionChannelNames()[size_t(index)];
}

int32_t FindMotionChannel(const Zantor::ZTString& name) {
    const auto& names = MotionChannelNames();
    // Stops before entry 100, so "Count" is not taken for a channel even though
    // GetMotionChannelName can return it.
    for (int32_t i = 0; i < kMotionChannelCount; ++i)
        if (Zantor::ZTString::IsEqual(names[size_t(i)], name, 0)) return i;
    return -1;
}

bool IsGeneratedRootName(const Zantor::ZTString& text) {
    // Seventeen UTF-16 units that are all ASCII are exactly the seventeen UTF-8 bytes asked for.
    static constexpr std::u16string_view kPrefix = u"__SkeletonRoot";
    const auto v = text.GetView();
    // The prefix has 14 units, so the length must be 17. This test runs first, so the digit loop
    // below sees exactly three units: "__SkeletonRoot007" goes on to it, while "__SkeletonRoot7"
    // with 15 units is rejected here.
    if (v.size() != kPrefix.size() + 3 || v.substr(0, kPrefix.size()) != kPrefix) return false;
    // Compares against the range '0' to '9' directly, so digits of other scripts, such as
    // full-width ones, are refused regardless of locale.
    for (size_t i = kPrefix.size(); i < v.size(); ++i)
        if (v[i] < u'0' || v[i] > u'9') return false;
    return true;
}

} // namespace Velkor
