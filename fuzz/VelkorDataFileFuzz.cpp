// 3D data files of any bytes: the import with every importer built so far, then every row of every table
// built into its object (and every item into its nodes and meshes), must end in a framework exception or
// succeed; nothing else.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/foundation/ZTException.h"
#include "fuzz/FuzzKit.h"
#include "velkor/core/VKI3DItem.h"
#include "velkor/motion/N3DMotionData.h"
#include "velkor/serialize/VKCCatalog3DObject.h"
#include "velkor/serialize/VKCCatalogAlignment.h"
#include "velkor/serialize/VKCCatalogAngle.h"
#include "velkor/serialize/VKCCatalogBank.h"
#include "velkor/serialize/VKCCatalogCharacter.h"
#include "velkor/serialize/VKCCatalogCharacterPart.h"
#include "velkor/serialize/VKCCatalogFacial.h"
#include "velkor/serialize/VKCCatalogForm.h"
#include "velkor/serialize/VKCCatalogLayout.h"
#include "velkor/serialize/VKCCatalogMotion.h"
#include "velkor/serialize/VKCCatalogMovable.h"
#include "velkor/serialize/VKCCatalogPose.h"
#include "velkor/serialize/VKCCatalogSituation.h"
#include "velkor/serialize/VKCCatalogStage.h"
#include "velkor/serialize/VKSerializeBoneGroupPair.h"
#include "velkor/serialize/VKSerializeCharacterParts.h"
#include "velkor/serialize/VKSerializePhysics.h"
#include "velkor/serialize/VKSerializePose.h"
#include "velkor/serialize/VKSerializeStage.h"
#include "velkor/serialize/VKSerializeTypes.h"

using namespace Velkor;

namespace {

// Builds one object per row of T's table, in row order, so an object's index is its row number. A
// type whose importer is not a VKCImporterT of T gives an empty list. An exception from one row
// leaves the function and drops the objects built before it.
template <class T>
std::vector<T> BuildEveryRow(const std::shared_ptr<VKCImporterManager>& manager) {
    std::vector<T> objects;
    auto importer = std::dynamic_pointer_cast<VKCImporterT<T>>(serialize::GetOrCreateImporter<T>(manager));
    if (!importer) return objects;
    // Each row fills a new default-made object in place. The reference from emplace_back holds
    // only for this call, since the next one may move the vector's storage.
    for (size_t row = 0; row < importer->GetRows().size(); ++row) importer->GetObject(int32_t(row), objects.emplace_back());
    return objects;
}

void WriteSeed(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes) {
    if (FILE* file = std::fopen((folder + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// Gives the item's stream form, the one the fuzz entry hands to Import. Seeds without the
// "_record" ending come from here, except the bank, which has a Save of its own.
template <class Item>
std::vector<uint8_t> Whole(Item& item) {
    VKCBinaryExportStream out;
    item.SaveToStream(out);
    return out.TakeBytes();
}

// Gives the form that SaveToData writes, kept in the "_record" seeds beside the stream form of the
// same item. The bytes are copied out because the ZTData ends with this function.
template <class Item>
std::vector<uint8_t> Record(Item& item) {
    Zantor::ZTData data;
    item.SaveToData(data);
    return std::vector<uint8_t>(data.GetBytes(), data.GetBytes() + data.GetSize());
}

// Files of the catalog kinds and the physics presets, each with a little of every table it reaches.
void WriteSeeds(const std::string& folder) {
    // One bone name and one location serve all the seeds below, so the tables that refer to names
    // have a value in common.
    const VKDName bone(Zantor::ZTString("hips_bb_"));
    const VKDLocation moved(V3d(1, 2, 3), Quatd(1, 0, 0, 0));
    VKDBulletPresetItem bullet;
    // The first body gets a name and the second stays at its defaults, so the table holds a filled
    // row and a default one. The single constraint is left at its defaults too.
    bullet.rigidBodies.resize(2);
    bullet.rigidBodies[0].nodeName = bone;
    bullet.constraints.resize(1);
    VKDSkirtPreset skirt;
    VKDSkirtPresetFaceArray faces;
    faces.belongMeshName = bone;
    // One triangle over vertices 0, 1 and 2 is the smallest face list that is not empty.
    faces.SetIndices({0, 1, 2});
    skirt.SetFaceArrays({faces});
    VKDPresetMesh mesh;
    mesh.name = bone;
    mesh.GetVertexArray().SetPositions({Imath::V3f(0, 0, 0), Imath::V3f(1, 0, 0), Imath::V3f(0, 1, 0)});

    // The stage gets one item in each of its angle, form, layout and situation groups, so this one
    // file has rows in all of their tables. It stays in scope because the bank at the end takes it
    // again.
    auto stage = VKCCatalogStage::Create();
    stage->SetNodeData(std::vector<VKDPresetNode>(2));
    stage->GetAngles()->AddItem(VKCCatalogAngle::Create());
    auto form = VKCCatalogForm::Create();
    form->SetMeshData({mesh});
    stage->GetForms()->AddItem(form);
    auto layout = VKCCatalogLayout::Create();
    // The same bone appears in the location, scale and disable lists, so each of the three layout
    // tables has one row.
    layout->SetLocationData({{bone, moved}});
    layout->SetScaleData({{bone, V3d(1, 2, 3)}});
    layout->SetDisableData({bone});
    stage->GetLayouts()->AddItem(layout);
    auto situation = VKCCatalogSituation::Create();
    VKDPresetCharacterAlignment alignment;
    alignment.pose.emplace(bone, moved);
    situation->AddCharacterAlignment(alignment);
    stage->GetSituations()->AddItem(situation);
    WriteSeed(folder, "stage", Whole(*stage));
    WriteSeed(folder, "stage_record", Record(*stage));

    auto pose = VKCCatalogPose::Create();
    VKDPoseData data;
    data.SetHandPoseFlag(1);
    data.SetBoneLayout({{bone, moved}});
    pose->SetPoseData(data);
    WriteSeed(folder, "pose", Whole(*pose));

    auto body = VKCCatalogBodyPart::Create();
    body->SetBullet(bullet);
    body->SetSkirtSetting(skirt);
    // This feature point is shared: the face part below adds the same object to its own list, and
    // the character then reaches it by both ways.
    auto point = CreateCatalogFeaturePoint();
    point->SetReferBoneName(bone);
    body->GetFeaturePointList()->AddItem(point);
    WriteSeed(folder, "body_part", Whole(*body));
    WriteSeed(folder, "body_part_record", Record(*body));

    auto face = VKCCatalogFacePart::Create();
    // An expression keeps its parts in separate groups, so it gets one eye part and one mouth
    // part.
    auto expression = CreateCatalogExpression();
    expression->GetEyeGroup()->AddItem(CreateEyeExpressionPart());
    expression->GetMouthGroup()->AddItem(CreateMouthExpressionPart());
    face->GetExpressionList()->AddItem(expression);
    face->GetFeaturePointList()->AddItem(point);
    face->SetBullet(bullet);
    WriteSeed(folder, "face_part", Whole(*face));
    auto accessory = VKCCatalogAccessory::Create();
    accessory->SetBullet(bullet);
    WriteSeed(folder, "accessory", Whole(*accessory));

    auto motion = VKCCatalogMotion::Create();
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    auto clip = std::make_shared<Zantor::ZTMotionClip>(Zantor::ZTString("walk"));
    Zantor::STimeRange range;
    // The clip's timeline and source ranges are both 0 to 30, and both are set before the clip
    // joins the mixer.
    range.Set(0, 30);
    clip->SetTimelineRange(range);
    clip->SetSourceRange(range);
    mixer->AppendClip(clip);
    motion->SetActionMixer(mixer);
    WriteSeed(folder, "motion", Whole(*motion));
    WriteSeed(folder, "motion_record", Record(*motion));

    // The character is put together from the body, face, accessory, pose and motion already
    // written alone, so it must come after them. Only the hair part is made here, and it has no
    // seed of its own.
    auto character = VKCCatalogCharacter::Create();
    character->GetBodyPartGroup()->AddItem(body);
    character->GetFacePartGroup()->AddItem(face);
    character->GetHairPartGroup()->AddItem(VKCCatalogHairPart::Create());
    character->GetAccessoryGroup()->AddItem(accessory);
    character->GetPoseGroup()->AddItem(pose);
    character->GetMotionGroup()->AddItem(motion);
    VKDPresetCharacter preset;
    // The preset names its parts by id, not by pointer. Both ids belong to items added to the
    // character's groups above, so they can be found within the same file.
    preset.SetBodyID(body->GetUuid());
    preset.SetAccessoryIDs({accessory->GetUuid()});
    character->SetInitPreset(preset);
    WriteSeed(folder, "character", Whole(*character));
    WriteSeed(folder, "character_record", Record(*character));

    // The object reuses the stage's form and the character's motion. In the bank below, each of
    // these is therefore reached from two owners.
    auto object = VKCCatalog3DObject::Create();
    object->GetForms()->AddItem(form);
    object->GetAlignments()->AddItem(VKCCatalogAlignment::Create());
    object->GetMovables()->AddItem(VKCCatalogMovable::Create());
    object->GetMotions()->AddItem(motion);
    WriteSeed(folder, "object", Whole(*object));
    WriteSeed(folder, "object_record", Record(*object));

    // The bank takes one item of each of its three kinds and so draws in nearly everything built
    // above. It is saved through Save on its own stream, which is why Whole is not used.
    VKCCatalogBank bank;
    bank.AddCharacter(character);
    bank.Add3DObject(object);
    bank.AddStage(stage);
    VKCBinaryExportStream out;
    bank.Save(out);
    WriteSeed(folder, "bank", out.TakeBytes());
}

} // namespace

// With QV_FUZZ_WRITE_SEEDS set to a folder, the program only writes its seeds there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The codec goes in before the seeds are written, because several of them hold a motion, and
    // it stays for the inputs that follow.
    N3DMotionData::InstallCatalogCodec();
    fuzzkit::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

// The header as used here: the kind's 16 bytes at 8 to 23, the body's length at 28 to 31, its CRC
// at 32 to 35, and the body from 36 on. Length and CRC have their lowest byte first. Shorter
// inputs skip the steps they have no bytes for and still go to the import.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The kind the file claims and the right CRC of the body it claims, so that the fuzzer reaches past
    // the header: a mutated body would otherwise never pass the check.
    std::vector<uint8_t> file(data, data + size);
    VKDUuid kind;
    // The manager is created under the kind the file itself claims, so that the two agree. The 24
    // bytes asked for are the 8 before the id and its own 16.
    if (size >= 24) kind.FromBytes(data + 8);
    // An input too short for an id, or one whose id is nil, gets a generated one, so the manager
    // is not created with a nil kind.
    if (kind.IsNil()) kind.Generate();
    if (size >= 36) {
        // Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would not
        // fit an int. Bytes 10 01 00 00 in hex give 0x110, or 272.
        const uint64_t claimed = uint64_t(data[28]) | uint64_t(data[29]) << 8 | uint64_t(data[30]) << 16 |
                                 uint64_t(data[31]) << 24;
        // The claimed length may be larger than what follows the header, so it is cut to the bytes
        // present: a claim of 272 in a 100-byte input covers 64. With exactly 36 bytes the CRC is
        // that of an empty body.
        const uint32_t crc = serialize::ComputeCrc32(data + 36, size_t(std::min<uint64_t>(claimed, size - 36)));
        // The CRC goes into the copy, since the fuzzer's own input must not be changed. A CRC of
        // 0x11223344 is stored as 44 33 22 11.
        for (int i = 0; i < 4; ++i) file[size_t(32 + i)] = uint8_t(crc >> (8 * i));
    }
    // One try covers the import and all the tables, so the first framework exception ends the work
    // on this input, and a later table is reached only when everything before it was built.
    // Exceptions of other types are not caught here and end the run as a failure.
    try {
        auto manager = serialize::CreateImporterManager(VKDName(kind, Zantor::ZTString("fuzz")));
        // The importers must be there before Import runs, since the tables in the file are handed
        // to them.
        serialize::CreateAllImporters(manager);
        // The stream reads the patched copy, not the raw input, which still has its old CRC.
        VKCBinaryImportStream stream(file.data(), file.size());
        manager->Import(stream);
        // For most tables the objects are dropped at once; building them is the whole test.
        BuildEveryRow<VKDName>(manager);
        BuildEveryRow<VKDLocation>(manager);
        BuildEveryRow<VKDPresetCamera>(manager);
        // The pairs as one mapping's list: the file's parent indices build a tree, which goes back to a list.
        const auto pairs = BuildEveryRow<VKDPresetBoneGroupPair>(manager);
        // The new list is not compared with the first. The step asks only that whatever parent
        // indices the file holds end in a result or a framework exception.
        std::vector<VKDPresetBoneGroupPair> again;
        serialize::AppendGroupPairTree(serialize::BuildGroupPairTree(pairs), -1, again);
        // The scene presets; the item's rows reach the nodes, meshes, arrays, faces, materials, textures,
        // images, skins and shapes through their references, their own rows are built as well.
        BuildEveryRow<serialize::VKDOffscreenPtr>(manager);
        BuildEveryRow<serialize::VKDTextureImagePtr>(manager);
        BuildEveryRow<VKDSharedData<VKDIndexVector>>(manager);
        BuildEveryRow<VKDSharedData<VKDVec3fVector>>(manager);
        BuildEveryRow<VKDSharedData<VKDVec2fVector>>(manager);
        BuildEveryRow<VKDSharedData<VKDFaceVector>>(manager);
        BuildEveryRow<VKDSharedData<VKDWeightMap>>(manager);
        BuildEveryRow<VKDFaceData>(manager);
        BuildEveryRow<serialize::VKDTexturePtr>(manager);
        BuildEveryRow<serialize::VKDMaterialPtr>(manager);
        BuildEveryRow<VKDPresetVertexArray>(manager);
        BuildEveryRow<VKDPresetFaceArray>(manager);
        BuildEveryRow<VKDPresetMesh>(manager);
        BuildEveryRow<VKDPresetShape>(manager);
        BuildEveryRow<VKDPresetSkin>(manager);
        BuildEveryRow<VKDPresetNode>(manager);
        // All items are built before the first one is turned into a scene item, so a bad row ends
        // the input before any nodes or meshes are made. The returned list lives until the loop is
        // done.
        for (const auto& item : BuildEveryRow<VKDPreset3DItem>(manager)) Create3DItemFromPreset(item);
        BuildEveryRow<VKDPresetDisplacement>(manager);
        BuildEveryRow<VKDPresetCharacterAlignment>(manager);
        BuildEveryRow<VKDSaveDataMovableNode>(manager);
        BuildEveryRow<VKDPresetBoneMappingInfo>(manager);
        BuildEveryRow<serialize::VKDBoneMappingInfoPtr>(manager);
        // The physics presets; the items and skirts reach their parts, whose own rows are built as well.
        BuildEveryRow<VKDBulletPresetRigidBody>(manager);
        BuildEveryRow<VKDBulletPresetConstraint>(manager);
        BuildEveryRow<VKDBulletPresetItem>(manager);
        BuildEveryRow<VKDSkirtPresetCollision>(manager);
        BuildEveryRow<VKDSkirtPresetFaceArray>(manager);
        BuildEveryRow<VKDSkirtPresetNet>(manager);
        BuildEveryRow<VKDSkirtPreset>(manager);
        // The catalog: common item data goes into an item, the rest builds its own objects.
        BuildEveryRow<VKDCatalogInfoBase>(manager);
        // This importer fills an item that already exists, so BuildEveryRow, which makes its own
        // objects, does not fit. Each row gets a new angle as its target, which lives until the
        // call returns. If the cast fails, the table is passed over.
        if (auto items = std::dynamic_pointer_cast<VKCImporterT<VKICatalogItem>>(
                serialize::GetOrCreateImporter<VKICatalogItem>(manager)))
            for (size_t row = 0; row < items->GetRows().size(); ++row)
                items->GetObject(int32_t(row), *VKCCatalogAngle::Create());
        BuildEveryRow<VKDCatalogInfoAngle>(manager);
        BuildEveryRow<VKDCatalogInfoAlignment>(manager);
        BuildEveryRow<VKDCatalogInfoMovable>(manager);
        BuildEveryRow<VKDCatalogAnglePtr>(manager);
        BuildEveryRow<VKDCatalogAlignmentPtr>(manager);
        BuildEveryRow<VKDCatalogMovablePtr>(manager);
        BuildEveryRow<VKDCatalogInfoForm>(manager);
        BuildEveryRow<VKDCatalogInfoPose>(manager);
        BuildEveryRow<VKDCatalogInfoSituation>(manager);
        BuildEveryRow<VKDCatalogInfoLayout>(manager);
        BuildEveryRow<VKDCatalogInfoStage>(manager);
        BuildEveryRow<VKDCatalogFormPtr>(manager);
        BuildEveryRow<VKDCatalogPosePtr>(manager);
        BuildEveryRow<VKDCatalogSituationPtr>(manager);
        BuildEveryRow<VKDCatalogLayoutPtr>(manager);
        // A stage's rows reach the rows of its groups' tables as well.
        BuildEveryRow<VKDCatalogStagePtr>(manager);
        BuildEveryRow<VKDCatalogInfoExpression>(manager);
        BuildEveryRow<VKDCatalogInfoExpressionPart>(manager);
        BuildEveryRow<VKDCatalogInfoFeaturePoint>(manager);
        BuildEveryRow<VKDCatalogInfoBodyPart>(manager);
        BuildEveryRow<VKDCatalogInfoFacePart>(manager);
        BuildEveryRow<VKDCatalogInfoHairPart>(manager);
        BuildEveryRow<VKDCatalogInfoAccessory>(manager);
        BuildEveryRow<VKDCatalogExpressionPartPtr>(manager);
        BuildEveryRow<VKDCatalogExpressionPtr>(manager);
        BuildEveryRow<VKDCatalogFeaturePointPtr>(manager);
        BuildEveryRow<VKDCatalogHairPartPtr>(manager);
        BuildEveryRow<VKDCatalogAccessoryPtr>(manager);
        // The face and body parts reach their expressions, feature points and bone mappings.
        BuildEveryRow<VKDCatalogFacePartPtr>(manager);
        BuildEveryRow<VKDCatalogBodyPartPtr>(manager);
        BuildEveryRow<VKDPresetCharacter>(manager);
        // Motion cells go through the motion document reader.
        BuildEveryRow<VKDCatalogInfoMotion>(manager);
        BuildEveryRow<VKDCatalogMotionPtr>(manager);
        BuildEveryRow<VKDCatalogInfoCharacter>(manager);
        BuildEveryRow<VKDCatalogInfo3DObject>(manager);
        // The characters and 3D objects reach their groups' tables, the banks all three item tables.
        BuildEveryRow<VKDCatalogCharacterPtr>(manager);
        BuildEveryRow<VKDCatalog3DObjectPtr>(manager);
        // The banks come last because they reach the furthest: by now the tables they draw on have
        // been built on their own, so a failure in one of those shows up closer to its cause.
        BuildEveryRow<VKCCatalogBank>(manager);
    } catch (const Zantor::ZTException&) {
    }
    // Success and a framework exception both end here with 0; the input counts as handled either
    // way.
    return 0;
}
