/*
 * The builders draw their random values from the Content passed in, so the order of calls shapes
 * the data: equal fixtures need the same seed and the same sequence of draws. Mixer and Settings
 * feed Motion, and the caller hands the finished motion or form to Character, Object3D or Stage,
 * which group it with items they make themselves. The save and load helpers go through streams in
 * memory. Those that load into a new target also check, when a ZTException comes out, that the
 * target is unchanged, and then pass the exception on.
 */
#pragma once
// What the motion, character, 3D object and bank tests share: mixers with clips, values and curves, the
// items of every kind that characters, 3D objects and stages group, and the motion library's codec.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTAnimationBase.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/document/animation/ZTMotionData.h"
#include "framework/document/animation/ZTNamedValue.h"
#include "velkor/motion/N3DMotionData.h"
#include "velkor/serialize/VKCCatalog3DObject.h"
#include "velkor/serialize/VKCCatalogAlignment.h"
#include "velkor/serialize/VKCCatalogAngle.h"
#include "velkor/serialize/VKCCatalogBank.h"
#include "velkor/serialize/VKCCatalogCharacter.h"
#include "velkor/serialize/VKCCatalogCharacterPart.h"
#include "velkor/serialize/VKCCatalogForm.h"
#include "velkor/serialize/VKCCatalogMotion.h"
#include "velkor/serialize/VKCCatalogMovable.h"
#include "velkor/serialize/VKCCatalogPose.h"
#include "velkor/serialize/VKCCatalogStage.h"
#include "velkor/serialize/tests/VelkorCatalogTestKit.h"

namespace velkorbank {

using namespace Velkor;
using namespace Velkor::serialize;
using namespace velkorcatalog;
using Zantor::ZTString;

// The motion library makes and reads the cells' documents.
class CodecInstalled : public ::testing::Test {
protected:
    // Runs before each test body, so a test built on this fixture can encode and decode motions
    // from its first line.
    void SetUp() override { N3DMotionData::InstallCatalogCodec(); }
};

// Clips one after another, each with a curve over a named value and a transition.
inline std::shared_ptr<Zantor::ZTActionMixer> Mixer(Content& content, size_t clips, size_t keys = 4) {
    // Zero clips give an empty mixer, and zero keys give curves without keys; the division by keys
    // below is then never reached.
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    double start = 0;
    for (size_t c = 0; c < clips; ++c) {
        auto clip = std::make_shared<Zantor::ZTMotionClip>(ZTString(("clip" + std::to_string(c)).c_str()));
        // A whole number from 10 to 30, so no clip is ever empty.
        const double length = 10 + double(content.Count(20));
        Zantor::STimeRange range;
        range.Set(start, start + length);
        clip->SetTimelineRange(range);
        // The source range has the same length as the timeline range but counts from zero,
        // whatever the clip's place on the timeline.
        range.Set(0, length);
        clip->SetSourceRange(range);
        clip->SetTransition(std::make_shared<Zantor::ZTStandardMotionTransition>());
        const ZTString name(("value" + std::to_string(c)).c_str());
        (*clip->GetMotionData()->GetNamedValues())[name] = std::make_shared<Zantor::ZTNamedDoubleValue>(name, content.Value());
        auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
        // The curve bears the name under which the value was stored above; that shared name is
        // what ties the two together.
        curve->SetName(name);
        std::vector<Zantor::ZTFCurveKey> fkeys(keys);
        for (size_t k = 0; k < keys; ++k) {
            // Keys are spread evenly from zero and stop one step short of the end: a length of 20
            // with 4 keys gives 0, 5, 10 and 15.
            fkeys[k].time = double(k) * length / double(keys);
            fkeys[k].value = content.Value();
        }
        curve->SetKeys(fkeys);
        clip->GetMotionData()->GetAnimationList()->AddAnimation(curve);
        if (c == 0) {
            // The clip files its corrections under the tag "pc".
            auto tag = std::make_shared<Zantor::ZTNamedIntValue>(ZTString("PoseCorrection"), 0);
            // This text is also the key of the correction map in Settings, so the two must change
            // together.
            tag->SetTag(ZTString("pc"));
            (*clip->GetMotionData()->GetNamedValues())[tag->GetName()] = tag;
        }
        mixer->AppendClip(clip);
        // Leaves a gap of one between clips: if the first covers 0 to 15, the second starts at 16.
        start += length + 1;
    }
    return mixer;
}

// Corrections under the tag "pc" and a bone length, as a character's motions carry them.
inline VKDPoseCorrectionData Settings(Content& content) {
    VKDPoseCorrectionData settings;
    VKDPoseCorrectionInfo info;
    info.SetName(ZTString("c1"));
    VKDMovePartInfo part;
    part.partKind = 3;
    // Exact in binary, like the values from Content, so storing it as float or double does not
    // change it.
    part.weight = 0.5;
    info.AddMovePart(part);
    auto map = std::make_shared<VKDPoseCorrectionInfoTable>();
    (*map)[ZTString("pc")] = std::make_shared<VKDPoseCorrectionInfoList>(VKDPoseCorrectionInfoList{info});
    settings.SetCorrectionInfoMap(map);
    VKDAttachInfo attach;
    // A multiple of 1/8 from -125 to 125, so zero and negative ratios occur too.
    attach.SetRatio(content.Value());
    settings.SetAttachInfo(attach);
    return settings;
}

inline boost::intrusive_ptr<VKCCatalogMotion> Motion(Content& content, size_t clips) {
    auto motion = VKCCatalogMotion::Create();
    content.Common(*motion);
    // With zero clips the motion keeps no mixer from here, which differs from holding an empty
    // one; the correction settings are set either way.
    if (clips) motion->SetActionMixer(Mixer(content, clips));
    motion->SetCorrectionSettings(Settings(content));
    return motion;
}

// What the motion's document holds, as the document it writes again.
inline Bytes DocumentOf(const VKICatalogMotion& motion) {
    // Encoding the mixer and settings afresh lets two motions be compared by their bytes instead
    // of field by field.
    return ToBytes(EncodeMotionCell(motion.GetActionMixer(), motion.GetCorrectionSettings()));
}

// Hands back the same object it filled, so an item can be created, filled and added to a group in
// one expression.
template <class Item>
boost::intrusive_ptr<Item> Named(Content& content, boost::intrusive_ptr<Item> item) {
    content.Common(*item);
    return item;
}

inline VKDPreset3DItem Item3D(Content& content) {
    VKDPreset3DItem item;
    item.SetMeshes({content.Mesh()});
    return item;
}

// The groups get one item each, except for two accessories, so one group has more than a single
// entry. The motion is added as given, and the caller can still compare its own pointer with what
// is loaded later.
inline boost::intrusive_ptr<VKCCatalogCharacter> Character(Content& content, const VKDCatalogMotionPtr& motion) {
    auto character = Named(content, VKCCatalogCharacter::Create());
    auto body = Named(content, VKCCatalogBodyPart::Create());
    body->SetIsIntegrated(7);
    body->SetItem(Item3D(content));
    character->GetBodyPartGroup()->AddItem(body);
    character->GetFacePartGroup()->AddItem(Named(content, VKCCatalogFacePart::Create()));
    auto hair = Named(content, VKCCatalogHairPart::Create());
    hair->SetItem(Item3D(content));
    character->GetHairPartGroup()->AddItem(hair);
    character->GetAccessoryGroup()->AddItem(Named(content, VKCCatalogAccessory::Create()));
    character->GetAccessoryGroup()->AddItem(Named(content, VKCCatalogAccessory::Create()));
    auto pose = Named(content, VKCCatalogPose::Create());
    VKDPoseData data;
    data.SetHandPoseFlag(1);
    // Elements of a braced list are evaluated left to right, so these four calls always draw in
    // the order name, location, name, location.
    data.SetBoneLayout({{content.Name(), content.Location()}, {content.Name(), content.Location()}});
    pose->SetPoseData(data);
    character->GetPoseGroup()->AddItem(pose);
    character->GetMotionGroup()->AddItem(motion);
    // Has the highest and lowest of 32 bits set: cutting it to 16 bits would leave 1, and widening
    // it as a signed number would fill the upper half with ones.
    character->SetDefaultLightEnable(0x80000001u);
    VKDPresetCharacter preset;
    // Body and hair refer to the parts added above, so this must follow Named, which gives them
    // their identifiers.
    preset.SetBodyID(body->GetUuid());
    preset.SetHairID(hair->GetUuid());
    // Fresh identifiers, not those of the two accessories in the group, so these references point
    // at nothing in this character.
    preset.SetAccessoryIDs({content.Uuid(), content.Uuid()});
    character->SetInitPreset(preset);
    return character;
}

// Makes its own form with a mesh of its own, apart from the mesh of the object's item; only the
// motion comes from the caller.
inline boost::intrusive_ptr<VKCCatalog3DObject> Object3D(Content& content, const VKDCatalogMotionPtr& motion) {
    auto object = Named(content, VKCCatalog3DObject::Create());
    object->Set3DItem(Item3D(content));
    auto form = Named(content, VKCCatalogForm::Create());
    form->SetMeshData({content.Mesh()});
    object->GetForms()->AddItem(form);
    auto alignment = Named(content, VKCCatalogAlignment::Create());
    alignment->SetObjectLocation(content.Location());
    object->GetAlignments()->AddItem(alignment);
    object->GetMovables()->AddItem(Named(content, VKCCatalogMovable::Create()));
    object->GetMotions()->AddItem(motion);
    return object;
}

// Takes the form from outside, so a test can pass one that it also uses or checks elsewhere.
inline VKDCatalogStagePtr Stage(Content& content, const VKDCatalogFormPtr& form) {
    auto stage = Named(content, VKCCatalogStage::Create());
    stage->SetNodeData({content.Node()});
    stage->GetAngles()->AddItem(Named(content, VKCCatalogAngle::Create()));
    stage->GetForms()->AddItem(form);
    return stage;
}

template <class Group>
size_t CountOf(const Group& group) {
    // The cast gives an unsigned count, which compares with size_t values without a signedness
    // warning.
    return size_t(group->GetCount());
}

inline Bytes SaveBank(const VKCCatalogBank& bank) {
    VKCBinaryExportStream out;
    // A failed expectation is recorded but does not stop the test, so the bytes are returned even
    // then.
    EXPECT_TRUE(bank.Save(out));
    return out.TakeBytes();
}

inline void LoadBank(VKCCatalogBank& bank, const Bytes& bytes) {
    // The stream reads from the caller's bytes, which outlive it here. Exceptions from Load pass
    // through, and LoadsBank relies on that.
    VKCBinaryImportStream in(bytes.data(), bytes.size());
    bank.Load(in);
}

// A new item of the kind loaded whole from bytes, answering its next save; one that throws is left as new.
template <class Item>
inline Bytes LoadsWholeInto(const Bytes& bytes) {
    auto target = Item::Create();
    // Taken from this very object, so an identifier it received on creation is the same in both
    // saves and cannot upset the comparison.
    const Bytes before = SaveWhole(*target);
    try {
        LoadWhole(*target, bytes);
    } catch (const Zantor::ZTException&) {
        EXPECT_EQ(SaveWhole(*target), before);
        // Rethrows the original exception, so a caller such as CodeOf can still read its code.
        throw;
    }
    return SaveWhole(*target);
}

// A new bank loaded from bytes, answering its next save; one that throws is left empty.
inline Bytes LoadsBank(const Bytes& bytes) {
    VKCCatalogBank loaded;
    try {
        LoadBank(loaded, bytes);
    } catch (const Zantor::ZTException&) {
        // The bank is judged by its three lists being empty, not by comparing saves as for a
        // single item.
        EXPECT_TRUE(loaded.GetCharacters().empty() && loaded.Get3DObjects().empty() && loaded.GetStages().empty());
        throw;
    }
    return SaveBank(loaded);
}

} // namespace velkorbank
