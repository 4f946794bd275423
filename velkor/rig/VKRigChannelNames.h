#pragma once
// Names of the rig's pose channels among a motion's named values: "RY-<node>-POS|ROT-<axis>" for rig
// nodes and "EXT-<bone>-ROT-<axis>" for extra bones.
#include "framework/foundation/ZTString.h"

namespace Velkor {

// At least four units, the first three "RY-" (case matters).
bool IsRigChannelName(const Zantor::ZTString& name);
// At least four units, the first four "EXT-".
bool IsExtraChannelName(const Zantor::ZTString& name);

} // namespace Velkor
