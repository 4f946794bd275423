#pragma once
// A skeleton of 24 nodes in the fixed foreign bone order, as another component supplies it: the rig takes
// its pose and its proportions. The nodes carry world matrices, local matrices and bone lengths as the
// rig's own nodes do; the skeleton also keeps an axis matrix that turns its offsets into the rig's axes,
// and a correction for each ankle.
#include <cstdint>

#include "velkor/rig/Skeleton.h"

namespace Velkor {

class VKIMqSkeleton {
public:
    static constexpr int32_t kNodeCount = 24;
    // The node order, with the standard bone each stands for.
    enum Node : int32_t {
        kProto = 0,
        kCenter = 1,          // "センター"
        kRightLegIk = 2,      // "右足ＩＫ"
        kLeftLegIk = 3,       // "左足ＩＫ"
        kRightToeIk = 4,      // "右つま先ＩＫ"
        kLeftToeIk = 5,       // "左つま先ＩＫ"
        kLowerBody = 6,       // "下半身"
        kUpperBody = 7,       // "上半身"
        kNeck = 8,            // "首"
        kHead = 9,            // "頭"
        kRightShoulder = 10,  // "右肩"
        kRightArm = 11,       // "右腕"
        kRightElbow = 12,     // "右ひじ"
        kRightWrist = 13,     // "右手首"
        kLeftShoulder = 14,   // "左肩"
        kLeftArm = 15,        // "左腕"
        kLeftElbow = 16,      // "左ひじ"
        kLeftWrist = 17,      // "左手首"
        kRightLeg = 18,       // "右足"
        kRightKnee = 19,      // "右ひざ"
        kRightAnkle = 20,     // "右足首"
        kLeftLeg = 21,        // "左足"
        kLeftKnee = 22,       // "左ひざ"
        kLeftAnkle = 23,      // "左足首"
    };

    virtual ~VKIMqSkeleton() = default;
    // Its nodes in the order above.
    virtual const RySys::Skeleton& GetSkeleton() const = 0;
    virtual RySys::M44d GetAxisMatrix() const = 0;
    // The ankle node's world matrix after the skeleton's correction for that ankle, translation zero.
    virtual RySys::M44d GetRightAnkleRotation() const = 0;
    virtual RySys::M44d GetLeftAnkleRotation() const = 0;
};

namespace RySys {

// Measures the foreign skeleton's bones and offsets and gives them to the rig as proportion values 0 to 27
// and its body proportions; values 11, 18 to 20 and 24 to 27 keep theirs. A nonzero mirror flag takes the
// foreign skeleton's x axis as the rig's. Nothing happens without all 24 nodes.
void TransferForeignProportions(const VKIMqSkeleton& foreign, RySkeleton& rig, uint8_t mirrorFlag);

} // namespace RySys

} // namespace Velkor
