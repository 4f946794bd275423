#pragma once
// What the streaming reader of the older XML motion documents keeps while it parses: the open elements with
// their attributes (UTF-8 texts), the text helpers its section readers share, and the state of one parse.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTAnimationBase.h"
#include "framework/foundation/ZTString.h"
#include "velkor/core/VKDPoseCorrectionConfig.h"
#include "velkor/mannequin/VKDAnimationTransform.h"

namespace Velkor {

struct SAXAttribute {
    std::string name;
    std::string value;
};

class SAXElement {
public:
    explicit SAXElement(std::string elementName) : name(std::move(elementName)) {}

    // The first attribute of exactly that name, decoded as UTF-8 (else by detection); false leaves out.
    bool GetAttribute(const char* attributeName, Zantor::ZTString& out) const;
    // Decimal texts only: an exponent, a sign "+" or a letter reads as a missing attribute.
    bool GetAttributeAsDouble(const char* attributeName, double& out) const;
    // Truncated toward zero.
    bool GetAttributeAsInt(const char* attributeName, int32_t& out) const;
    // True when the attribute exists; the flag is set only by the exact text "True".
    bool GetAttributeAsBool(const char* attributeName, bool& out) const;
    void AddAttribute(std::string attributeName, std::string attributeValue);

    std::string name;
    std::vector<std::shared_ptr<SAXAttribute>> attributes;
};

using SAXElementChain = std::vector<std::shared_ptr<SAXElement>>;

// A decimal text's value; 0.0 if it is not a valid number.
double ParseDouble(const Zantor::ZTString& text);
// A decimal text truncated toward zero; false leaves out.
bool ParseInteger(const Zantor::ZTString& text, int32_t& out);
// Row by row from the identity; further numbers wrap around, an unreadable one ends the reading. The count
// of numbers read goes to numbersRead when given.
std::array<double, 16> ParseMatrix44(const Zantor::ZTString& text, size_t* numbersRead = nullptr);

// One parse: the caller's objects, the action and records being read, and what the document's sections
// leave for the finishing steps.
struct SSAXMotionTarget {
    std::shared_ptr<Zantor::ZTActionMixer> mixer;
    VKDPoseCorrectionInfoMap corrections;
    std::shared_ptr<VKDPoseCorrectionConfig> config;
    std::shared_ptr<Zantor::ZTMotionClip> currentAction;
    std::vector<std::shared_ptr<VKDAnimationTransform>> boneTransforms;
    // The current action's bone records by name: a later "Node" of a name adds to the earlier record.
    std::unordered_map<std::u16string, std::shared_ptr<VKDAnimationTransform>> boneByName;
    std::shared_ptr<std::vector<Zantor::ZTFCurveKey>> pendingKeys;
    Zantor::ZTAnimationQuat* currentQuatCurve = nullptr;
    // Its keys as read, put in time order once at the section's end.
    std::vector<Zantor::ZTQuatKey> pendingQuatKeys;
    bool mixerWasEmpty = true;
    double timeOffset = 0.0;
    // Without an arrangement the identity, whose stored rotation is a half turn.
    std::array<double, 3> arrangeRotation{0.0, 180.0, 0.0};
    std::array<double, 3> arrangeTranslation{0.0, 0.0, 0.0};
    bool actorSeen = false;
    bool correctionStarted = false;
    std::map<const Zantor::ZTMotionData*, double> rates;
    // The "Actor" element whose version was taken, so that its end tags need not take it again.
    const SAXElement* versionedActor = nullptr;
    // The "Node" element being read and its record, so that its end tags need not search again.
    const SAXElement* nodeElement = nullptr;
    std::shared_ptr<VKDAnimationTransform> nodeRecord;
    // The "MotionCorrectionConfig" element being read, and its attach record and the feature points it adds
    // until its end tag gives them to the configuration.
    const SAXElement* configElement = nullptr;
    VKDAttachInfo attach;
    VKDFeaturePointInfoList featurePoints;
    // Only these are rated and arranged at the end; the mixer's earlier actions stay as they were.
    std::vector<std::shared_ptr<Zantor::ZTMotionClip>> madeActions;
};

} // namespace Velkor
