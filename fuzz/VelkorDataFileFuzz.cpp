// 3D data files of any bytes: the import with every importer built so far, then every row of every table
// built into its object (and every item into its nodes and meshes), must end in a framework exception or
// succeed; nothing else.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "velkor/core/VKI3DItem.h"
#include "velkor/serialize/VKCCatalogAngle.h"
#include "velkor/serialize/VKSerializeBoneGroupPair.h"
#include "velkor/serialize/VKSerializeCharacterParts.h"
#include "velkor/serialize/VKSerializePhysics.h"
#include "velkor/serialize/VKSerializePose.h"
#include "velkor/serialize/VKSerializeStage.h"
#include "velkor/serialize/VKSerializeTypes.h"

using namespace Velkor;

namespace {

template <class T>
std::vector<T> BuildEveryRow(const std::shared_ptr<VKCImporterManager>& manager) {
    std::vector<T> objects;
    auto importer = std::dynamic_pointer_cast<VKCImporterT<T>>(serialize::GetOrCreateImporter<T>(manager));
    if (!importer) return objects;
    for (size_t row = 0; row < importer->GetRows().size(); ++row) importer->GetObject(int32_t(row), objects.emplace_back());
    return objects;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The kind the file claims and the right CRC of the body it claims, so that the fuzzer reaches past
    // the header: a mutated body would otherwise never pass the check.
    std::vector<uint8_t> file(data, data + size);
    VKDUuid kind;
    if (size >= 24) kind.FromBytes(data + 8);
    if (kind.IsNil()) kind.Generate();
    if (size >= 36) {
        const uint64_t claimed = uint64_t(data[28]) | uint64_t(data[29]) << 8 | uint64_t(data[30]) << 16 |
                                 uint64_t(data[31]) << 24;
        const uint32_t crc = serialize::ComputeCrc32(data + 36, size_t(std::min<uint64_t>(claimed, size - 36)));
        for (int i = 0; i < 4; ++i) file[size_t(32 + i)] = uint8_t(crc >> (8 * i));
    }
    try {
        auto manager = serialize::CreateImporterManager(VKDName(kind, Zantor::ZTString("fuzz")));
        serialize::CreateAllImporters(manager);
        VKCBinaryImportStream stream(file.data(), file.size());
        manager->Import(stream);
        BuildEveryRow<VKDName>(manager);
        BuildEveryRow<VKDLocation>(manager);
        BuildEveryRow<VKDPresetCamera>(manager);
        // The pairs as one mapping's list: the file's parent indices build a tree, which goes back to a list.
        const auto pairs = BuildEveryRow<VKDPresetBoneGroupPair>(manager);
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
    } catch (const Zantor::ZTException&) {
    }
    return 0;
}
