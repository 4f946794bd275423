#pragma once
// Motion documents: a mixer's actions with their placement, blends, named values, curves, pose
// corrections and, for characters, bone channels and the correction configuration, stored as an element
// tree in its binary form.
#include <map>
#include <memory>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "framework/document/animation/ZTAnimationBase.h"
#include "framework/foundation/ZTString.h"
#include "velkor/core/VKDPoseCorrectionConfig.h"
#include "velkor/mannequin/VKDAnimationTransform.h"
#include "velkor/motion/VKCXmlTreeBinary.h"

namespace Zantor {
class ZTActionMixer;
class ZTFCurve;
class ZTMotionClip;
class ZTMotionData;
class ZTStandardMotionTransition;
class ZTStream;
struct SMotionOffsetTransform;
} // namespace Zantor

namespace Velkor {

class SAXElement;
struct SSAXMotionTarget;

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

    // What one load gathers besides the motion objects: the document's arrangement, the offset that moves
    // its times behind the mixer's last action, the rate of each motion, and the actions it made.
    struct ReadContext {
        // A document without an arrangement is placed by the identity, whose stored rotation is a half turn.
        Imath::V3f arrangeRotation{0.0f, 180.0f, 0.0f};
        Imath::V3f arrangeTranslation{0.0f, 0.0f, 0.0f};
        double timeOffset = 0.0;
        bool firstStartPending = true;
        std::map<const Zantor::ZTMotionData*, double> rates;
        std::vector<std::shared_ptr<Zantor::ZTMotionClip>> madeActions;
    };

    // Either form; false without a mixer. A binary tree that passes its frame
    // checks but is cut or malformed throws ZTException with the three objects unchanged.
    static bool Load(const std::shared_ptr<Zantor::ZTStream>& stream, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                     const VKDPoseCorrectionInfoMap& corrections,
                     const std::shared_ptr<VKDPoseCorrectionConfig>& configuration);
    static bool ReadDocument(ReadContext& context, const std::shared_ptr<Zantor::ZTStream>& stream,
                             const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                             const VKDPoseCorrectionInfoMap& corrections,
                             const std::shared_ptr<VKDPoseCorrectionConfig>& configuration);
    static void ReadSection(ReadContext& context, const Node& section, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                            const VKDPoseCorrectionInfoMap& corrections,
                            const std::shared_ptr<VKDPoseCorrectionConfig>& configuration, bool isActor);
    static void ReadArrange(ReadContext& context, const Node& element);
    static std::shared_ptr<Zantor::ZTMotionClip> ReadActionNodeClip(ReadContext& context, const Node& element,
                                                                    const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                                                    const VKDPoseCorrectionInfoMap& corrections,
                                                                    bool isActor);
    static void ReadTimeClip(ReadContext& context, const Node& element, Zantor::ZTMotionClip& action);
    static void ReadMotionClip(const Node& element, Zantor::ZTMotionClip& action);
    static void ReadMotionBlend(const Node& element, Zantor::ZTMotionClip& action);
    static void ReadOffsetTransform(const Node& element, Zantor::SMotionOffsetTransform& transform);
    static void ReadTimeInfo(ReadContext& context, const Node& element, const Zantor::ZTMotionData& motion);
    static void ReadAdditionalData(const Node& element, Zantor::ZTMotionClip& action);

    static void ReadAnimInfo(const Node& element, const std::shared_ptr<Zantor::ZTMotionData>& motion);
    static void ReadFCurveKeys(const Node& element, Zantor::ZTAnimationFCurve& curve);
    static void ReadQuatKeys(const Node& element, std::vector<Zantor::ZTQuatKey>& keys);
    static std::shared_ptr<VKDAnimationTransform> ReadNode(const Node& element);

    static void ReadCorrectionInfoList(const Node& element, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                       const std::shared_ptr<Zantor::ZTMotionClip>& action,
                                       const VKDPoseCorrectionInfoMap& corrections);
    static void ReadCorrectionConfig(const Node& element, const std::shared_ptr<VKDPoseCorrectionConfig>& configuration);
    static void ReadBoneLengthInfo(const Node& element, VKDPoseCorrectionConfig& configuration);
    static void ReadAttachInfo(const Node& element, VKDPoseCorrectionConfig& configuration);
    static void ReadFeaturePointInfoList(const Node& element, VKDPoseCorrectionConfig& configuration);
    // The 66 bones a "BoneLengthInfo" without names measures, in its order.
    static std::vector<Zantor::ZTString> GetDefaultBoneLengthNames();

    // The older XML form from the stream's position to its end; false for a document it cannot read (what
    // was read before the failure stays).
    static bool LoadFromMemory(const std::shared_ptr<Zantor::ZTStream>& stream,
                               const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                               const VKDPoseCorrectionInfoMap& corrections,
                               const std::shared_ptr<VKDPoseCorrectionConfig>& configuration);
    static bool ParseXml(const void* bytes, size_t count, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                         const VKDPoseCorrectionInfoMap& corrections,
                         const std::shared_ptr<VKDPoseCorrectionConfig>& configuration);

    // The section readers of the XML form: at every end tag, the chain of open elements (document element
    // first, the ending element last) and the index of the reader's own element in it. False ends the parse.
    using Chain = std::vector<std::shared_ptr<SAXElement>>;
    static bool DispatchXmlSection(const Chain& chain, SSAXMotionTarget& target, const Zantor::ZTString& text);
    static bool ReadXmlArrange(const Chain& chain, size_t at, SSAXMotionTarget& target);
    static bool ReadClips(const Chain& chain, size_t at, SSAXMotionTarget& target, const Zantor::ZTString& text);
    static bool ReadXmlCorrectionConfig(const Chain& chain, size_t at, SSAXMotionTarget& target,
                                        const Zantor::ZTString& text);
    static bool ReadXmlNode(const Chain& chain, size_t at, SSAXMotionTarget& target, const Zantor::ZTString& text);
    static bool ReadXmlNodeFCurve(const Chain& chain, size_t at, SSAXMotionTarget& target,
                                  VKDAnimationTransform& transform, const Zantor::ZTString& text);
    static bool ReadXmlAnimFCurve(const Chain& chain, size_t at, SSAXMotionTarget& target,
                                  Zantor::ZTMotionData& motion, const Zantor::ZTString& text);
    static bool ReadXmlFace(const Chain& chain, size_t at, SSAXMotionTarget& target, Zantor::ZTMotionData& motion,
                            const Zantor::ZTString& text);
    static bool ReadXmlFaceFCurve(const Chain& chain, size_t at, SSAXMotionTarget& target,
                                  Zantor::ZTMotionData& motion, const Zantor::ZTString& text);
    static bool ReadXmlQuatKeys(const Chain& chain, size_t at, SSAXMotionTarget& target, Zantor::ZTMotionData& motion,
                                const Zantor::ZTString& text);
    static bool ReadXmlQuatKey(const SAXElement& key, std::vector<Zantor::ZTQuatKey>& keys, const Zantor::ZTString& text);
    static bool ReadXmlFCurveKey(const Zantor::ZTString& text, std::vector<Zantor::ZTFCurveKey>& keys,
                                 const SAXElement& key);
    static bool ReadXmlPointsOfInterest(const Chain& chain, size_t at, VKDPoseCorrectionInfo& record);
    static bool ReadXmlMovePartInfos(const Chain& chain, size_t at, VKDPoseCorrectionInfo& record);

    // Rates every action the load made (60 when the document gave none), sorts and aligns the mixer's clips
    // and, for an arrangement built from the rotation (degrees) and translation that is not the identity,
    // bakes it into their character motions. True; false, with the actions taken back out of the mixer, for
    // an arrangement that is no finite number or asks more frames baked than one load may bake.
    static bool FinishLoadedActions(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                    const std::vector<std::shared_ptr<Zantor::ZTMotionClip>>& actions,
                                    const std::map<const Zantor::ZTMotionData*, double>& rates,
                                    const Imath::V3d& rotation, const Imath::V3d& translation);
    static Imath::M44d BuildArrangeMatrix(const Imath::V3d& rotation, const Imath::V3d& translation);
    // Within 1e-9 of the identity in every element.
    static bool IsIdentityArrangement(const Imath::M44d& arrangement);

    // Of the last document read on this thread; "1.0.0" before any. The version is the actor version.
    static Zantor::ZTString GetDocumentVersion();
    static Zantor::ZTString GetActorVersion();
    static Zantor::ZTString GetVersion();
    static void SetDocumentVersion(const Zantor::ZTString& version);
    static void SetActorVersion(const Zantor::ZTString& version);

    // Makes Save, Load, the version of this thread's last load and the clip alignment the framework's
    // motion-document hook (at start-up). The document form holds one mixer: a second one is neither written nor read.
    static void InstallDocumentHook();
    // Makes Save and Load the codec of the catalog's motion cells (also done by InstallDocumentHook).
    static void InstallCatalogCodec();

    // The software version documents carry, "2.0.0".
    static Zantor::ZTString GetSoftwareVersion();
    // Closer than 1e-6 in single precision.
    static bool IsSamePoint(const Imath::V3f& a, const Imath::V3f& b);
};

} // namespace Velkor
