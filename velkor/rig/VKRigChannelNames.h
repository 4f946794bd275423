#pragma once
// Names of the rig's pose channels among a motion's named values: "RY-<node>-POS|ROT-<axis>" for rig
// nodes, "EXT-<bone>-ROT-<axis>" for extra bones and the humanoid bone name alone for a bone's quaternion;
// and the capture of a rig's current pose as such values.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "framework/document/animation/ZTNamedValue.h"
#include "framework/foundation/ZTString.h"
#include "velkor/core/VKDName.h"

namespace Velkor {

class VKIAniconRoot;
class VKINode;

// Channel components: 3 to 5 rotation x, y, z (degrees), 6 to 8 position x, y, z.
inline constexpr int32_t kRigChannelRotationX = 3;
inline constexpr int32_t kRigChannelPositionX = 6;

// Group bits of a capture: 0x1 to 0x20000 one rig row each (the seven lowest also select quaternion
// groups), the finger and other extra bones, the quaternion switch, the length rows.
enum RigChannelGroup : uint32_t {
    kRigChannelRightFingers = 0x40000,
    kRigChannelLeftFingers = 0x80000,
    kRigChannelOtherBones = 0x100000,
    kRigChannelQuaternions = 0x200000,
    kRigChannelLengths = 0x400000,
    kRigChannelEverything = 0x7FFFFF,
};

// At least four units, the first three "RY-" (case matters).
bool IsRigChannelName(const Zantor::ZTString& name);
// At least four units, the first four "EXT-".
bool IsExtraChannelName(const Zantor::ZTString& name);
// The family word, "-", the node or bone name (dashes and all), "-", "POS" or "ROT", "-", "X", "Y" or "Z".
// The component is 3 to 8; on failure the outputs are untouched.
bool ParseRigChannelName(const Zantor::ZTString& name, Zantor::ZTString& boneName, int32_t& component);
bool ParseExtraChannelName(const Zantor::ZTString& name, Zantor::ZTString& boneName, int32_t& component);
// "RY-<node>-<POS|ROT>-<X|Y|Z>" and "EXT-<bone>-ROT-<X|Y|Z>" for axis 0 to 2.
Zantor::ZTString MakeRigChannelName(const Zantor::ZTString& node, bool rotation, int32_t axis);
Zantor::ZTString MakeExtraChannelName(const Zantor::ZTString& bone, int32_t axis);

// The rig's current pose in the groups the flags select; empty without a rig. A name already present
// keeps its first value.
std::shared_ptr<Zantor::ZTNamedValueMap> CaptureRigChannels(uint32_t flags, const VKIAniconRoot* rig);
// Names carried by more than one bone of the tree under top, top included (two unnamed bones share the
// empty name). A channel names one bone: a pose neither takes nor gives a bone of such a name, so that no
// bone is turned to another's rotation.
std::unordered_set<std::u16string> FindSharedBoneNames(const std::shared_ptr<VKINode>& top);
// The extra-bone rotations of the bone and its descendants (excluded bones skipped, their children not;
// bones whose name is shared under it skipped).
void CaptureExtraBoneRotations(Zantor::ZTNamedValueMap& map, const std::shared_ptr<VKINode>& bone, uint32_t flags);
// One quaternion per name the rig holds as a humanoid joint.
void CaptureBoneQuaternions(Zantor::ZTNamedValueMap& map, const VKIAniconRoot& rig, const VKDName* names,
                            int32_t count);
std::shared_ptr<Zantor::ZTNamedQuatValue> FindBoneQuaternion(const Zantor::ZTString& name, const VKIAniconRoot& rig);

} // namespace Velkor
