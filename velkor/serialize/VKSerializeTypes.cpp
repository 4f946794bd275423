/*
 * Gathers the stored types in two lists: one of their table labels and one of the calls that set
 * up their importers. Neither function keeps state; the labels are returned in a new vector and
 * the importers belong to the manager passed in. A new stored type needs an entry in the first
 * list, and a call in the second unless an importer made there already reaches it through its
 * references.
 */
#include "velkor/serialize/VKSerializeTypes.h"

#include "velkor/serialize/VKSerialize3DObject.h"
#include "velkor/serialize/VKSerializeBank.h"
#include "velkor/serialize/VKSerializeCatalog.h"
#include "velkor/serialize/VKSerializeCharacter.h"
#include "velkor/serialize/VKSerializeCharacterParts.h"
#include "velkor/serialize/VKSerializeMotion.h"
#include "velkor/serialize/VKSerializePhysics.h"
#include "velkor/serialize/VKSerializePose.h"
#include "velkor/serialize/VKSerializeStage.h"

namespace Velkor::serialize {

// Copies the text of one traits specialisation after another into a vector the caller may sort or
// compare as it likes. The labels are constructed at start-up, so the function is not for use in
// the initialiser of another global.
std::vector<Zantor::ZTString> GetStoredTypeLabels() {
    // The shared arrays need entries of their own although they have the column label "data" in
    // common, since their type labels differ, as in "flyweight_data_vector3_array" and
    // "flyweight_data_vector2_array". A type missing from this list is not covered by a uniqueness
    // check made on it.
    return {serialize_traits<VKDName>::TypeLabel(), serialize_traits<VKDLocation>::TypeLabel(),
            serialize_traits<VKDPresetCamera>::TypeLabel(), serialize_traits<VKDPresetBoneGroupPair>::TypeLabel(),
            serialize_traits<VKDOffscreenPtr>::TypeLabel(), serialize_traits<VKDTextureImagePtr>::TypeLabel(),
            serialize_traits<VKDSharedData<VKDIndexVector>>::TypeLabel(),
            serialize_traits<VKDSharedData<VKDVec3fVector>>::TypeLabel(),
            serialize_traits<VKDSharedData<VKDVec2fVector>>::TypeLabel(),
            serialize_traits<VKDSharedData<VKDFaceVector>>::TypeLabel(),
            serialize_traits<VKDSharedData<VKDWeightMap>>::TypeLabel(), serialize_traits<VKDFaceData>::TypeLabel(),
            serialize_traits<VKDTexturePtr>::TypeLabel(), serialize_traits<VKDMaterialPtr>::TypeLabel(),
            serialize_traits<VKDPresetVertexArray>::TypeLabel(), serialize_traits<VKDPresetFaceArray>::TypeLabel(),
            serialize_traits<VKDPresetMesh>::TypeLabel(), serialize_traits<VKDPresetShape>::TypeLabel(),
            serialize_traits<VKDPresetSkin>::TypeLabel(), serialize_traits<VKDPresetNode>::TypeLabel(),
            serialize_traits<VKDPreset3DItem>::TypeLabel(), serialize_traits<VKDPresetDisplacement>::TypeLabel(),
            serialize_traits<VKDPresetCharacterAlignment>::TypeLabel(),
            serialize_traits<VKDSaveDataMovableNode>::TypeLabel(),
            serialize_traits<VKDPresetBoneMappingInfo>::TypeLabel(),
            serialize_traits<VKDBoneMappingInfoPtr>::TypeLabel(),
            serialize_traits<VKDCatalogInfoBase>::TypeLabel(), serialize_traits<VKICatalogItem>::TypeLabel(),
            serialize_traits<VKDCatalogInfoAngle>::TypeLabel(), serialize_traits<VKDCatalogInfoAlignment>::TypeLabel(),
            serialize_traits<VKDCatalogInfoMovable>::TypeLabel(), serialize_traits<VKDCatalogAnglePtr>::TypeLabel(),
            serialize_traits<VKDCatalogAlignmentPtr>::TypeLabel(), serialize_traits<VKDCatalogMovablePtr>::TypeLabel(),
            serialize_traits<VKDCatalogInfoForm>::TypeLabel(), serialize_traits<VKDCatalogFormPtr>::TypeLabel(),
            serialize_traits<VKDCatalogInfoPose>::TypeLabel(), serialize_traits<VKDCatalogPosePtr>::TypeLabel(),
            serialize_traits<VKDCatalogInfoSituation>::TypeLabel(),
            serialize_traits<VKDCatalogSituationPtr>::TypeLabel(), serialize_traits<VKDCatalogInfoLayout>::TypeLabel(),
            serialize_traits<VKDCatalogLayoutPtr>::TypeLabel(), serialize_traits<VKDCatalogInfoStage>::TypeLabel(),
            serialize_traits<VKDCatalogStagePtr>::TypeLabel(),
            serialize_traits<VKDBulletPresetRigidBody>::TypeLabel(),
            serialize_traits<VKDBulletPresetConstraint>::TypeLabel(),
            serialize_traits<VKDBulletPresetItem>::TypeLabel(), serialize_traits<VKDSkirtPresetCollision>::TypeLabel(),
            serialize_traits<VKDSkirtPresetFaceArray>::TypeLabel(), serialize_traits<VKDSkirtPresetNet>::TypeLabel(),
            serialize_traits<VKDSkirtPreset>::TypeLabel(), serialize_traits<VKDCatalogInfoExpression>::TypeLabel(),
            serialize_traits<VKDCatalogInfoExpressionPart>::TypeLabel(),
            serialize_traits<VKDCatalogInfoFeaturePoint>::TypeLabel(),
            serialize_traits<VKDCatalogInfoBodyPart>::TypeLabel(), serialize_traits<VKDCatalogInfoFacePart>::TypeLabel(),
            serialize_traits<VKDCatalogInfoHairPart>::TypeLabel(), serialize_traits<VKDCatalogInfoAccessory>::TypeLabel(),
            serialize_traits<VKDCatalogExpressionPartPtr>::TypeLabel(),
            serialize_traits<VKDCatalogExpressionPtr>::TypeLabel(),
            serialize_traits<VKDCatalogFeaturePointPtr>::TypeLabel(),
            serialize_traits<VKDCatalogFacePartPtr>::TypeLabel(), serialize_traits<VKDCatalogBodyPartPtr>::TypeLabel(),
            serialize_traits<VKDCatalogHairPartPtr>::TypeLabel(), serialize_traits<VKDCatalogAccessoryPtr>::TypeLabel(),
            serialize_traits<VKDPresetCharacter>::TypeLabel(), serialize_traits<VKDCatalogInfoMotion>::TypeLabel(),
            serialize_traits<VKDCatalogMotionPtr>::TypeLabel(), serialize_traits<VKDCatalogInfoCharacter>::TypeLabel(),
            serialize_traits<VKDCatalogCharacterPtr>::TypeLabel(),
            serialize_traits<VKDCatalogInfo3DObject>::TypeLabel(),
            serialize_traits<VKDCatalog3DObjectPtr>::TypeLabel(), serialize_traits<VKCCatalogBank>::TypeLabel()};
}

// The calls fetch an importer the manager already has, so a table reached along two paths, such as
// "name", ends up with one importer and one set of rows.
void CreateAllImporters(const std::shared_ptr<VKCImporterManager>& manager) {
    // Names and locations are referred to by many of the tables below, among them meshes, nodes
    // and character alignments.
    GetOrCreateNameImporter(manager);
    GetOrCreateLocationImporter(manager);
    // Camera presets and offscreens are asked for directly because none of the tables in
    // VKSerializeTypes.h refers to them, so no call below for one of those tables would bring them
    // in.
    GetOrCreateCameraPresetImporter(manager);
    // The bone mappings further down refer to this table too and then find the importer made here.
    GetOrCreateBoneGroupPairImporter(manager);
    GetOrCreateOffscreenImporter(manager);
    // The item's importer reaches the images, shared arrays, faces, textures, materials, meshes, shapes,
    // skins and nodes.
    GetOrCreate3DItemImporter(manager);
    // Refers to names and locations, which the first two calls have set up.
    GetOrCreatePresetCharacterAlignmentImporter(manager);
    // The movable node's references name the "preset_displacement" table, which has no call of its
    // own here.
    GetOrCreateMovableNodeImporter(manager);
    // Leads to "preset_bonemappinginfo" and from there to the bone group pairs and names.
    GetOrCreateBoneMappingInfoImporter(manager);
    // The item's importer reaches the bodies and constraints, the skirt's the nets, face arrays and collisions.
    GetOrCreateBulletPresetItemImporter(manager);
    GetOrCreateSkirtPresetImporter(manager);
    GetOrCreatePresetCharacterImporter(manager);
    // The catalog tables rest on the preset tables above, for example forms on meshes and
    // situations on character alignments.
    CreateCatalogImporters(manager);
}

} // namespace Velkor::serialize
