#pragma once
// The character tables: the preset a character starts with ("preset_character": three part identifiers
// and the accessory identifiers, copied, never resolved), the whole character ("catalog_character": its
// six groups by row, one row per character) and its information record ("catalog_info_character").
#include <array>
#include <memory>
#include <vector>

#include "velkor/core/VKDPresetCharacter.h"
#include "velkor/core/VKICatalogCharacter.h"
#include "velkor/serialize/VKSerializeCharacterParts.h"
#include "velkor/serialize/VKSerializeMotion.h"
#include "velkor/serialize/VKSerializePose.h"
#include "velkor/serialize/VKSerializeStage.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor {

using VKDCatalogCharacterPtr = boost::intrusive_ptr<VKICatalogCharacter>;

namespace serialize {

template <>
struct serialize_traits<VKDPresetCharacter> : VKULeafTraits<serialize_traits<VKDPresetCharacter>> {
    using Row = VKDPresetCharacter;
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_character"};
    static inline const Zantor::ZTString kSerializeLabelBodyID{"body_id"};
    static inline const Zantor::ZTString kSerializeLabelFaceID{"face_id"};
    static inline const Zantor::ZTString kSerializeLabelHairID{"hair_id"};
    static inline const Zantor::ZTString kSerializeLabelAccessoryID{"accessory_id"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    // The accessory cell's identifiers join the set one by one: a repeated one is kept once.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static Row MakeRow(ExportRefs&, const VKDPresetCharacter& preset) { return preset; }
    static void MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDPresetCharacter& out);
};

// Catalog data, the rows of the six groups (body, face and hair parts, accessories, poses, motions), the
// initial preset's row, the default-light value.
struct VKDCharacterRow {
    static constexpr size_t kGroupCount = 6;
    int32_t catalog = -1;
    std::array<std::vector<int32_t>, kGroupCount> groups;
    int32_t initPreset = -1;
    uint32_t defaultLightEnable = 0;
};
using CharacterRow = VKDCharacterRow;
void WriteCharacterRow(VKIExportStream& stream, const VKDCharacterRow& row);
void ReadCharacterCell(size_t column, VKIImportStream& stream, VKDCharacterRow& row);

// Common part, default-light value, initial preset (the light before the preset, unlike the item table).
struct VKDCharacterInfoRow {
    int32_t common = -1;
    uint32_t defaultLightEnable = 0;
    int32_t initPreset = -1;
};
using CharacterInfoRow = VKDCharacterInfoRow;
void WriteCharacterInfoRow(VKIExportStream& stream, const VKDCharacterInfoRow& row);
void ReadCharacterInfoCell(size_t column, VKIImportStream& stream, VKDCharacterInfoRow& row);

template <>
struct serialize_traits<VKDCatalogInfoCharacter>
    : VKURowTraits<false, VKDCharacterInfoRow, WriteCharacterInfoRow, ReadCharacterInfoCell, 3> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDPresetCharacter>> presets;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDPresetCharacter>> presets;
    };
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelDefaultLightEnable{"default_light_enable"};
    static inline const Zantor::ZTString kSerializeLabelInitPreset{"init_preset"};
    // A row of -1 keeps that part of the record; the light value is always set.
    VK_TABLE_TRAITS_COMMON("catalog_info_character", VKDCatalogInfoCharacter)
};

template <>
struct serialize_traits<VKDCatalogCharacterPtr>
    : VKURowTraits<true, VKDCharacterRow, WriteCharacterRow, ReadCharacterCell, 9> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDCatalogBodyPartPtr>> bodyParts;
        std::shared_ptr<VKIExporterT<VKDCatalogFacePartPtr>> faceParts;
        std::shared_ptr<VKIExporterT<VKDCatalogHairPartPtr>> hairParts;
        std::shared_ptr<VKIExporterT<VKDCatalogAccessoryPtr>> accessories;
        std::shared_ptr<VKIExporterT<VKDCatalogPosePtr>> poses;
        std::shared_ptr<VKIExporterT<VKDCatalogMotionPtr>> motions;
        std::shared_ptr<VKIExporterT<VKDPresetCharacter>> presets;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDCatalogBodyPartPtr>> bodyParts;
        std::shared_ptr<VKIImporterT<VKDCatalogFacePartPtr>> faceParts;
        std::shared_ptr<VKIImporterT<VKDCatalogHairPartPtr>> hairParts;
        std::shared_ptr<VKIImporterT<VKDCatalogAccessoryPtr>> accessories;
        std::shared_ptr<VKIImporterT<VKDCatalogPosePtr>> poses;
        std::shared_ptr<VKIImporterT<VKDCatalogMotionPtr>> motions;
        std::shared_ptr<VKIImporterT<VKDPresetCharacter>> presets;
    };
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabelBodyPart{"body_part"};
    static inline const Zantor::ZTString kSerializeLabelFacePart{"face_part"};
    static inline const Zantor::ZTString kSerializeLabelHairPart{"hair_part"};
    static inline const Zantor::ZTString kSerializeLabelAccessory{"accessory"};
    static inline const Zantor::ZTString kSerializeLabelPose{"pose"};
    static inline const Zantor::ZTString kSerializeLabelMotion{"motion"};
    static inline const Zantor::ZTString& kSerializeLabelInitPreset =
        serialize_traits<VKDCatalogInfoCharacter>::kSerializeLabelInitPreset;
    static inline const Zantor::ZTString& kSerializeLabelDefaultLightEnable =
        serialize_traits<VKDCatalogInfoCharacter>::kSerializeLabelDefaultLightEnable;
    // A new character takes nothing until every row it names has been built; a group refuses an empty
    // entry and an item it holds already.
    VK_TABLE_TRAITS_COMMON("catalog_character", VKDCatalogCharacterPtr)
};

VK_DECLARE_TABLE_FUNCTIONS(PresetCharacter, VKDPresetCharacter)
VK_DECLARE_TABLE_FUNCTIONS(CatalogInfoCharacter, VKDCatalogInfoCharacter)
VK_DECLARE_TABLE_FUNCTIONS(CatalogCharacter, VKDCatalogCharacterPtr)

} // namespace serialize

} // namespace Velkor
