#pragma once
// Objects a skeleton runs after its pose pass that add nodes of their own to it (the hands' fingers).
#include <vector>

#include "velkor/rig/Skeleton.h"

namespace Velkor::RySys {

class AdditionalBone : public RyObj, public SkeletonAttachment {
public:
    virtual Zantor::ZTString GetKindName() const = 0;
    // The nodes the object made, in the order it made them; the skeleton owns them.
    virtual const std::vector<SkeletonNode*>& GetNodes() const = 0;
    // The first of GetNodes whose name equals the text, or null.
    SkeletonNode* FindNode(const N3DString& name) const;
};

// acos(u . v) in degrees for unit vectors: 0 at a dot product of 1 or more, a half turn at -1 or less.
double AngleBetweenDegrees(const V3d& u, const V3d& v);

} // namespace Velkor::RySys
