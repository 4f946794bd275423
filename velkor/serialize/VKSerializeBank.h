#pragma once
// The bank's table "catalog_bank": one row per bank given, listing its characters, 3D objects and stages
// by their rows in the item tables, each list in ascending identifier order.
#include <array>
#include <memory>
#include <vector>

#include "velkor/serialize/VKSerialize3DObject.h"
#include "velkor/serialize/VKSerializeCharacter.h"
#include "velkor/serialize/VKSerializeStage.h"

namespace Velkor {

class VKCCatalogBank;

namespace serialize {

// The rows of the characters, the 3D objects and the stages.
struct VKDBankRow {
    static constexpr size_t kListCount = 3;
    std::array<std::vector<int32_t>, kListCount> lists;
};
void WriteBankRow(VKIExportStream& stream, const VKDBankRow& row);
void ReadBankCell(size_t column, VKIImportStream& stream, VKDBankRow& row);

template <>
struct serialize_traits<VKCCatalogBank> : VKURowTraits<false, VKDBankRow, WriteBankRow, ReadBankCell, 3> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogCharacterPtr>> characters;
        std::shared_ptr<VKIExporterT<VKDCatalog3DObjectPtr>> objects;
        std::shared_ptr<VKIExporterT<VKDCatalogStagePtr>> stages;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogCharacterPtr>> characters;
        std::shared_ptr<VKIImporterT<VKDCatalog3DObjectPtr>> objects;
        std::shared_ptr<VKIImporterT<VKDCatalogStagePtr>> stages;
    };
    static inline const Zantor::ZTString kSerializeLabelCharacter{"character"};
    static inline const Zantor::ZTString kSerializeLabel3DObject{"object"};
    static inline const Zantor::ZTString kSerializeLabelStage{"stage"};
    // Every list is resolved before the bank takes anything; the bank keeps what it held, also where a
    // loaded item has the identifier of one of its own.
    VK_TABLE_TRAITS_COMMON("catalog_bank", VKCCatalogBank)
};

VK_DECLARE_TABLE_FUNCTIONS(CatalogBank, VKCCatalogBank)

} // namespace serialize

} // namespace Velkor
