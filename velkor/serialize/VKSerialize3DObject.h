#pragma once
// The 3D object tables: "catalog_object" (catalog data, 3D item, and its forms, alignments, movables and
// motions by row; one row per object) and its information record "catalog_info_3d_object". The
// alignments are stored under the label "layout", as rows of the alignment table.
#include <array>
#include <memory>
#include <vector>

#include "velkor/core/VKICatalog3DObject.h"
#include "velkor/serialize/VKSerializeCharacterParts.h"
#include "velkor/serialize/VKSerializeMotion.h"
#include "velkor/serialize/VKSerializeStage.h"

namespace Velkor {

using VKDCatalog3DObjectPtr = boost::intrusive_ptr<VKICatalog3DObject>;

namespace serialize {

// Catalog data, 3D item, then the rows of the four groups (forms, alignments, movables, motions).
struct VKDObjectRow {
    static constexpr size_t kGroupCount = 4;
    int32_t catalog = -1;
    int32_t item = -1;
    std::array<std::vector<int32_t>, kGroupCount> groups;
};
using ObjectRow = VKDObjectRow;
using ObjectInfoRow = VKDRefsRow<2>;
void WriteObjectRow(VKIExportStream& stream, const VKDObjectRow& row);
void ReadObjectCell(size_t column, VKIImportStream& stream, VKDObjectRow& row);

// "catalog_info_3d_object": common part, 3D item.
template <>
struct serialize_traits<VKDCatalogInfo3DObject> : VKURefsTraits<false, 2> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDPreset3DItem>> items;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDPreset3DItem>> items;
    };
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelItemData{"item_data"};
    // A row of -1 keeps that part of the record; nothing changes unless both rows resolve.
    VK_TABLE_TRAITS_COMMON("catalog_info_3d_object", VKDCatalogInfo3DObject)
};

template <>
struct serialize_traits<VKDCatalog3DObjectPtr> : VKURowTraits<true, VKDObjectRow, WriteObjectRow, ReadObjectCell, 6> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDPreset3DItem>> presets;
        std::shared_ptr<VKIExporterT<VKDCatalogFormPtr>> forms;
        std::shared_ptr<VKIExporterT<VKDCatalogAlignmentPtr>> alignments;
        std::shared_ptr<VKIExporterT<VKDCatalogMovablePtr>> movables;
        std::shared_ptr<VKIExporterT<VKDCatalogMotionPtr>> motions;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDPreset3DItem>> presets;
        std::shared_ptr<VKIImporterT<VKDCatalogFormPtr>> forms;
        std::shared_ptr<VKIImporterT<VKDCatalogAlignmentPtr>> alignments;
        std::shared_ptr<VKIImporterT<VKDCatalogMovablePtr>> movables;
        std::shared_ptr<VKIImporterT<VKDCatalogMotionPtr>> motions;
    };
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabel3DItem{"item"};
    static inline const Zantor::ZTString kSerializeLabelForm{"form"};
    static inline const Zantor::ZTString kSerializeLabelLayout{"layout"};
    static inline const Zantor::ZTString kSerializeLabelMovable{"movable"};
    static inline const Zantor::ZTString kSerializeLabelMotion{"motion"};
    // A new object takes nothing until every row it names has been built.
    VK_TABLE_TRAITS_COMMON("catalog_object", VKDCatalog3DObjectPtr)
};

VK_DECLARE_TABLE_FUNCTIONS(CatalogInfo3DObject, VKDCatalogInfo3DObject)
VK_DECLARE_TABLE_FUNCTIONS(Catalog3DObject, VKDCatalog3DObjectPtr)

} // namespace serialize

} // namespace Velkor
