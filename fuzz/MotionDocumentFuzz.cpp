// Motion documents, any bytes: reading the binary tree form ends in true, false or a framework exception,
// and a tree that was read writes out (unless a text holds an unpaired surrogate) and reads back; loading
// them into a mixer, in either form, ends in true, false or a framework exception too. With
// QV_FUZZ_WRITE_SEEDS set to a folder, the program only writes its seeds there: documents of the writer
// retagged "bin ", so that the CRC does not stop the fuzzer, and small documents of the older XML form;
// some of either kind carry an arrangement other than the identity, which loading bakes into the motion.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/FuzzKit.h"
#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKChannelMotionClip.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/motion/N3DMotionData.h"
#include "velkor/motion/VKCXmlTreeBinary.h"

using namespace Velkor;
using Zantor::ZTString;

namespace {

// Each input goes two ways, each over its own stream: LoadIntoMixer runs the full loader into a
// fresh mixer, then the binary tree reader takes the same bytes for a write and a second read. The
// seed side works in the other direction, building mixers in memory, saving them through
// N3DMotionData and altering the saved bytes. WriteArrangedSeed also edits the saved tree before
// writing it, and the XML seeds are literal text.
std::shared_ptr<Zantor::ZTDataStream> StreamOver(const uint8_t* data, size_t size) {
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    if (size) stream->Write(data, int32_t(size));
    stream->Seek(0);
    return stream;
}

void WriteSeed(const std::string& folder, const char* name, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
               const std::shared_ptr<VKDPoseCorrectionConfig>& config) {
    // The config is optional: the general seed passes null and the actor seed a filled one.
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    N3DMotionData::Save(stream, mixer, nullptr, config, ZTString("2.0.0"));
    std::string bytes(reinterpret_cast<const char*>(stream->GetBytes()), size_t(stream->GetSize()));
    // The space replaces the last character of the tag, which turns it into "bin "; the rest of
    // the document stays as Save wrote it.
    bytes[11] = ' ';
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

// The writer's document of the mixer with its "Arrange" set to the rotation and translation.
void WriteArrangedSeed(const std::string& folder, const char* name, const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                       const Imath::V3f& rotation, const Imath::V3f& translation) {
    // The arrangement is set in the saved document and not in the mixer, so one mixer can serve
    // several arranged seeds.
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    N3DMotionData::Save(stream, mixer, nullptr, nullptr, ZTString("2.0.0"));
    stream->Seek(0);
    VKCXmlTreeBinary tree;
    // If the saved document does not read back, no file is written for this seed.
    if (!tree.Read(stream, VKCXmlTreeBinary::Signature)) return;
    // "Arrange" is looked for exactly two levels below the root, and all nodes of that name there
    // are changed.
    for (const auto& section : tree.root->children)
        for (const auto& child : section->children)
            if (child->name.GetView() == u"Arrange")
                for (const auto& part : child->children) {
                    // The values are overwritten in place, so a part that the document does not
                    // hold is not added.
                    if (part->name.GetView() == u"Rotation") part->value->float3Value = rotation;
                    if (part->name.GetView() == u"Translation") part->value->float3Value = translation;
                }
    auto again = std::make_shared<Zantor::ZTDataStream>();
    tree.Write(again, VKCXmlTreeBinary::Signature);
    std::string bytes(reinterpret_cast<const char*>(again->GetBytes()), size_t(again->GetSize()));
    bytes[11] = ' ';
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

// Two character clips with keyed targets and turns, as a capture makes them.
std::shared_ptr<Zantor::ZTActionMixer> CharacterMixer() {
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    // The clips cover 0 to 20 and 20 to 40, so they meet without overlapping.
    for (double start : {0.0, 20.0}) {
        auto values = std::make_shared<Zantor::ZTNamedValueMap>();
        values->Add(std::make_shared<Zantor::ZTNamedDoubleValue>(ZTString("RY-t_hara-POS-Y"), 9.0));
        values->Add(std::make_shared<Zantor::ZTNamedDoubleValue>(ZTString("EXT-hair1-ROT-X"), 5.0));
        Zantor::STimeRange range;
        range.Set(start, start + 20);
        const auto clip = CreateChannelMotionClip(mixer, ZTString("c"), range, values);
        // The cast gives null for an extension of another type, and the loop below uses the result
        // directly, so the clip has to carry a character motion.
        auto* motion = dynamic_cast<VKCCharacterMotion*>(clip->GetMotionData()->GetExtension().get());
        // The channel runs through 6, 7, 8, 3 and 4 over the five names: the three t_ slots get 6
        // to 8 and the two n_ slots 3 and 4.
        int32_t channel = 6;
        for (const char* name : {"t_hara", "t_mune", "t_te_r", "n_hara_a", "n_asi_l_a"}) {
            auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
            // The first key keeps its default values. Both clips get the same key times, although
            // the second clip starts at 20.
            Zantor::ZTFCurveKey a, b, c;
            b.time = 10;
            b.value = 3;
            c.time = 20;
            c.value = -2;
            c.interpolation = 3;
            c.leftSlope = 0.5;
            curve->SetKeys(std::vector<Zantor::ZTFCurveKey>{a, b, c});
            // The slot is used without a null check, so each name in the list has to be one that
            // the character motion holds.
            motion->FindSlotByName(ZTString(name))->SetCurve(channel, curve);
            channel = channel == 8 ? 3 : channel + 1;
        }
    }
    return mixer;
}

void WriteSeeds(const std::string& folder) {
    // The general clip carries no character extension: it covers the standard transition, a named
    // vector, a tagged curve key and additional data.
    auto general = std::make_shared<Zantor::ZTActionMixer>();
    auto clip = std::make_shared<Zantor::ZTMotionClip>(ZTString("walk"));
    clip->SetTransition(std::make_shared<Zantor::ZTStandardMotionTransition>());
    auto value = std::make_shared<Zantor::ZTNamedVector3Value>(ZTString("p"), 1, 2, 3);
    (*clip->GetMotionData()->GetNamedValues())[ZTString("p")] = value;
    auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
    // The curve has the same name as the vector value added above, and the axis picks one of its
    // components.
    curve->SetName(ZTString("p"));
    curve->SetAxis(1);
    Zantor::ZTFCurveKey a, b;
    b.time = 10;
    b.interpolation = 2;
    b.tag = ZTString("t");
    curve->SetKeys(std::vector<Zantor::ZTFCurveKey>{a, b});
    clip->GetMotionData()->GetAnimationList()->AddAnimation(curve);
    clip->GetAdditionalData()[ZTString("k")] = ZTString("v");
    general->AppendClip(clip);
    WriteSeed(folder, "general", general, nullptr);

    auto actor = std::make_shared<Zantor::ZTActionMixer>();
    auto pose = std::make_shared<Zantor::ZTMotionClip>(ZTString("pose"));
    pose->SetTransition(std::make_shared<VKDCharacterTransition>());
    // One transform makes up the whole motion here, unlike CharacterMixer, whose motions come from
    // CreateChannelMotionClip.
    auto hips = std::make_shared<VKDAnimationTransform>(ZTString("t_hara"), -1, 0, 0,
                                                        VKDAnimationTransform::Values{1, 1, 1, 5, 0, 0, 0, 1, 0});
    auto quat = std::make_shared<Zantor::ZTAnimationQuat>();
    quat->AddKey(0, 1, 0, 0, 0);
    // Channel 3 takes a quaternion curve here, while CharacterMixer puts a scalar curve on the
    // same number.
    hips->SetCurve(3, quat);
    pose->GetMotionData()->SetExtension(std::make_shared<VKCCharacterMotion>(VKCCharacterMotion::Transforms{hips}));
    actor->AppendClip(pose);
    auto config = std::make_shared<VKDPoseCorrectionConfig>();
    // Bone and feature point names come from the library's own tables, so the seed holds names the
    // loader can look up.
    config->SetBoneLength(GetHumanoidBoneNameById(2002), 1, 2, 3);
    VKDAttachInfo attach;
    attach.boneName = GetHumanoidBoneNameById(2015);
    config->SetAttachInfo(attach);
    VKDFeaturePointInfo point;
    point.name = FeaturePointNames()[0];
    config->SetFeaturePoints({point});
    WriteSeed(folder, "actor", actor, config);

    // Many attributes are left out, such as Value on some keys and X and Z on a Rotation, so the
    // loader meets absent values as well as given ones.
    std::ofstream(folder + "/xml-clip") << R"(<dorudidurizidaz><Version-Information><Version>1</Version>
</Version-Information><Actor Version="1.0.0"><Arrange><Rotation X="0" Y="180" Z="0"/></Arrange>
<ActionNodeClip><TimeClip><Start>0</Start><End>9</End></TimeClip><TimeInfo><Rate>30</Rate></TimeInfo>
<AnimInfo><Param Name="a" Value="1" Tag="t"/><Fcurve Type="a"><Fcurve-Key Value="1" Tag="x" Eye="e">0</Fcurve-Key>
</Fcurve></AnimInfo><BodyRotationDif><QuatKeys Type="q"><Quat-Key W="1">2</Quat-Key></QuatKeys></BodyRotationDif>
<CorrectionInfoList Name="c"><PointOfInterestNames><PointOfInterest Name="head_bb_"/></PointOfInterestNames>
<MovePartInfoList><MovePartInfo PartKind="1" Weight="0.5" IsAssistPart="True"/></MovePartInfoList>
</CorrectionInfoList><Node Name="t_hara"><Rotation Y="9"/><Fcurve Type="Rotation" Axis="X">
<Fcurve-Key>1</Fcurve-Key></Fcurve></Node><Face><FaceParam><Fcurve><Fcurve-Key>1</Fcurve-Key></Fcurve>
</FaceParam></Face></ActionNodeClip></Actor></dorudidurizidaz>)";
    // The same two clips are saved under two arrangements: a turn about Y alone with a shift along
    // X, and a tilt about all three axes.
    const auto characters = CharacterMixer();
    WriteArrangedSeed(folder, "arranged-turned", characters, Imath::V3f(0, 90, 0), Imath::V3f(10, 0, 0));
    WriteArrangedSeed(folder, "arranged-tilted", characters, Imath::V3f(30, -45, 170), Imath::V3f(0, 5, -2));
    // The arrangement meets a keyed translation, a keyed rotation and a node with a fixed
    // rotation, so loading has both curves and plain values to bake it into.
    std::ofstream(folder + "/xml-arranged") << R"(<dorudidurizidaz><Actor><Arrange><Rotation X="10" Y="90" Z="0"/>
<Translation X="10" Y="0" Z="0"/></Arrange><ActionNodeClip><TimeClip><Start>0</Start><End>12</End></TimeClip>
<MotionClip><Start>0</Start><End>12</End></MotionClip><Node Name="t_hara"><Translation X="1" Y="9" Z="2"/>
<Fcurve Type="Translation" Axis="Z"><Fcurve-Key Value="1">0</Fcurve-Key><Fcurve-Key Value="4">12</Fcurve-Key></Fcurve>
</Node><Node Name="n_hara_a"><Fcurve Type="Rotation" Axis="Y"><Fcurve-Key Value="0">0</Fcurve-Key>
<Fcurve-Key Value="40">6</Fcurve-Key></Fcurve></Node><Node Name="c_kosi"><Rotation Y="90"/></Node></ActionNodeClip>
</Actor></dorudidurizidaz>)";
    // This document has a correction config and no clip. Its Offset lists sixteen numbers, a 4 by
    // 4 identity matrix with 1, 2, 3 in the last row.
    std::ofstream(folder + "/xml-config") << R"(<dorudidurizidaz><Actor><MotionCorrectionConfig>
<BoneLengthInfo><BoneLength Name="hips_bb_" X="1" Y="2" Z="3"/></BoneLengthInfo><AttachInfo>
<AttachBone>head_bb_</AttachBone><Offset>1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1</Offset><Ratio>0.5</Ratio></AttachInfo>
<FeaturePointInfoList><FeaturePoint FpName="nose_fp_" BoneName="head_bb_" X="1"/></FeaturePointInfoList>
</MotionCorrectionConfig></Actor></dorudidurizidaz>)";
}

void LoadIntoMixer(const uint8_t* data, size_t size) {
    // The mixer and both correction objects are new for each input, so nothing loaded earlier can
    // affect the result.
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    try {
        // The answer is dropped because true and false are both allowed; an exception outside the
        // framework's type is not caught and stops the fuzzer.
        N3DMotionData::Load(StreamOver(data, size), mixer, std::make_shared<VKDPoseCorrectionInfoTable>(),
                            std::make_shared<VKDPoseCorrectionConfig>());
    } catch (const Zantor::ZTException&) {
        // Binary trees cut after their frame checks end here, by design.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzkit::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader goes first, since the tree check below returns early for input that is not a
    // readable binary tree, the XML form included.
    LoadIntoMixer(data, size);
    VKCXmlTreeBinary tree;
    try {
        if (!tree.Read(StreamOver(data, size), VKCXmlTreeBinary::Signature)) return 0;
    } catch (const Zantor::ZTException&) {
        return 0;
    }
    auto again = std::make_shared<Zantor::ZTDataStream>();
    try {
        tree.Write(again, VKCXmlTreeBinary::Signature);
    } catch (const Zantor::ZTException& e) {
        // A text holding a lone surrogate half cannot be written back.
        if (e.GetCode() == 1) return 0;
        // Any other code means that a tree which was just read could not be written, so it is
        // passed on and ends the run as a crash.
        throw;
    }
    VKCXmlTreeBinary back;
    // Success of the second read is the whole check; the two trees are not compared node by node.
    if (!back.Read(again, VKCXmlTreeBinary::Signature)) std::abort();
    return 0;
}
