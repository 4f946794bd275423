#pragma once
// Fixed bone names of the stock humanoid skeleton: "root_group_" and the 68 "_bb_" bones, numbered
// 2001 to 2069, compared by identifier.
#include <array>
#include <cstdint>
#include <vector>

#include "velkor/core/VKDName.h"

namespace Velkor {

constexpr size_t kHumanoidBoneNameCount = 69;
constexpr uint32_t kFirstHumanoidBoneNumber = 2001;

// Numbers of the names other code of this library refers to.
enum HumanoidBoneNumber : uint32_t {
    kRootGroupBone = 2001,
    kHipsBone = 2002,
    kHipsEndBone = 2003,
    kSpineBone = 2004,
    kLeftShoulderBone = 2012,
    kRightShoulderBone = 2036,
    kHeadEndBone = 2009,
    kJawBone = 2010,
    kJawEndBone = 2011,
    kLeftHandThumb4Bone = 2019,
    kLeftHandIndex4Bone = 2023,
    kLeftHandMiddle4Bone = 2027,
    kLeftHandRing4Bone = 2031,
    kLeftHandPinky4Bone = 2035,
    kRightHandThumb4Bone = 2043,
    kRightHandIndex4Bone = 2047,
    kRightHandMiddle4Bone = 2051,
    kRightHandRing4Bone = 2055,
    kRightHandPinky4Bone = 2059,
    kLeftToeBaseEndBone = 2064,
    kRightToeBaseEndBone = 2069,
};

// All 69 in number order (index = number - 2001).
const std::array<VKDName, kHumanoidBoneNameCount>& HumanoidBoneNames();
// The name of that number; a nil name outside 2001 to 2069.
const VKDName& GetHumanoidBoneNameById(uint32_t number);
// True when the identifier is among the 69; texts are ignored.
bool IsHumanoidBoneName(const VKDName& name);
// "hips_bb_"; "leftshoulder_bb_" or "rightshoulder_bb_". By identifier.
bool IsHipsBoneName(const VKDName& name);
bool IsShoulderBoneName(const VKDName& name);
// The jaw, the end bones and the fourth finger joints: humanoid bones a pose does not drive.
bool IsPoseExcludedBoneName(const VKDName& name);
// The 52 posable humanoid bones in number order: all but "root_group_" and the excluded ones.
const std::vector<VKDName>& PosableHumanoidBoneNames();
// The constant with an exactly matching slot-0 text; otherwise a fresh name built from the text.
VKDName GetHumanoidBoneName(const Zantor::ZTString& text);

// A name of exactly "__SkeletonRoot" and three decimal digits, which rest lists give a skeleton's root.
bool IsGeneratedRootName(const Zantor::ZTString& text);

// The seven face and body feature points, in lookup order.
constexpr size_t kFeaturePointNameCount = 7;
const std::array<VKDName, kFeaturePointNameCount>& FeaturePointNames();
// First feature point with a matching slot-0 text; otherwise a fresh name built from the text.
VKDName GetFeaturePointName(const Zantor::ZTString& text);
// "mesh_root_group_": the root group of a stage's mesh nodes.
const VKDName& MeshRootGroupName();

// The drawing mannequin's motion channels 0 to 99, then "Count" at 100.
constexpr int32_t kMotionChannelCount = 100;
const std::array<Zantor::ZTString, kMotionChannelCount + 1>& MotionChannelNames();
// Entry index; an empty text outside 0 to 100.
Zantor::ZTString GetMotionChannelName(int32_t index);
// The channel (0 to 99) of that exact name; -1 for any other, "Count" included.
int32_t FindMotionChannel(const Zantor::ZTString& name);

} // namespace Velkor
