#pragma once
// Motion documents: a mixer's actions with their placement, blends, named values, curves, pose
// corrections and, for characters, bone channels and the correction configuration, stored as an element
// tree in its binary form.
#include <memory>
#include <vector>

#include <Imath/ImathVec.h>

#include "framework/document/animation/ZTAnimationBase.h"
#include "framework/foundation/ZTString.h"
#include "velkor/core/VKDPoseCorrectionConfig.h"
#include "velkor/motion/VKCXmlTreeBinary.h"

namespace Zantor {
class ZTActionMixer;
class ZTFCurve;
class ZTStream;
} // namespace Zantor

namespace Velkor {

class N3DMotionData {
public:
    using Node = VKCXmlTreeBinary::Node;

    // False (nothing written) when there is no mixer. Correction table and configuration may be
    // empty; the version text goes into the section's "Version" attribute.
    static bool Save(const std::shared_ptr<Zantor::ZTStream>& stream, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                     const VKDPoseCorrectionInfoMap& corrections,
                     const std::shared_ptr<VKDPoseCorrectionConfig>& configuration, const Zantor::ZTString& version);

    // One "ActionNodeClip" per action.
    static void WriteClips(Node& parent, const Zantor::ZTActionMixer& mixer, const VKDPoseCorrectionInfoMap& corrections);
    static void WriteCorrectionConfig(Node& parent, const std::shared_ptr<VKDPoseCorrectionConfig>& configuration);
    // An "FCurve" or "QuatKeys"; nothing for another kind, no curve or no keys.
    static void WriteAnimation(Node& parent, Zantor::ZTAnimationBase* animation, const Zantor::ZTString& type,
                               const Zantor::ZTString& axis);
    static void WriteFCurve(Node& parent, const std::shared_ptr<Zantor::ZTFCurve>& keys, const Zantor::ZTString& type,
                            const Zantor::ZTString& axis);
    static void WriteQuatKeys(Node& parent, const std::vector<Zantor::ZTQuatKey>& keys, const Zantor::ZTString& type,
                              const Zantor::ZTString& axis);

    // The software version documents carry, "2.0.0".
    static Zantor::ZTString GetSoftwareVersion();
    // Closer than 1e-6 in single precision.
    static bool IsSamePoint(const Imath::V3f& a, const Imath::V3f& b);
};

} // namespace Velkor
