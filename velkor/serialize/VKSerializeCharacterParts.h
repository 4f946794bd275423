#pragma once
// The tables of the facial kinds and of the parts a character is assembled from. Item tables
// ("catalog_expression", "catalog_expression_part", "catalog_feature_point", "catalog_face", "catalog_body",
// "catalog_hair", "catalog_accessory") give one row to each item object and one object to each row, so
// expressions, parts, feature points and bone mappings held twice stay shared; information tables
// ("catalog_info_...") hold one record a row. A record or item is handed over only once every reference of
// its row has resolved.
#include <array>
#include <memory>
#include <vector>

#include "velkor/core/VKICatalogCharacterPart.h"
#include "velkor/core/VKICatalogFacial.h"
#include "velkor/serialize/VKSerializeCatalog.h"
#include "velkor/serialize/VKSerializePhysics.h"

namespace Velkor {

using VKDCatalogExpressionPtr = boost::intrusive_ptr<VKICatalogExpression>;
using VKDCatalogExpressionPartPtr = boost::intrusive_ptr<VKICatalogExpressionPart>;
using VKDCatalogFeaturePointPtr = boost::intrusive_ptr<VKICatalogFeaturePoint>;
using VKDCatalogFacePartPtr = boost::intrusive_ptr<VKICatalogFacePart>;
using VKDCatalogBodyPartPtr = boost::intrusive_ptr<VKICatalogBodyPart>;
using VKDCatalogHairPartPtr = boost::intrusive_ptr<VKICatalogHairPart>;
using VKDCatalogAccessoryPtr = boost::intrusive_ptr<VKICatalogAccessory>;

namespace serialize {

// N row references, -1 until read.
template <size_t N>
struct VKDRefsRow {
    std::array<int32_t, N> refs;
    VKDRefsRow() { refs.fill(-1); }
};

template <bool Pointer, size_t N>
struct VKURefsTraits : VKUCatalogTraits<Pointer, VKDRefsRow<N>> {
    static void WriteRow(VKIExportStream& stream, const VKDRefsRow<N>& row) {
        for (int32_t ref : row.refs) stream.WriteInt32(ref);
    }
    static void ReadCell(size_t column, VKIImportStream& stream, VKDRefsRow<N>& row) {
        row.refs[column] = stream.ReadInt32();
    }
    static void ReadRow(VKIImportStream& stream, VKDRefsRow<N>& row) {
        for (int32_t& ref : row.refs) ref = stream.ReadInt32();
    }
};

// The common part's or catalog data's row, the bone name's row, the translation.
struct VKDFeaturePointRow {
    int32_t first = -1, referBoneName = -1;
    V3d translation{0.0, 0.0, 0.0};
};
void WriteFeaturePointRow(VKIExportStream& stream, const VKDFeaturePointRow& row);
void ReadFeaturePointCell(size_t column, VKIImportStream& stream, VKDFeaturePointRow& row);

template <bool Pointer>
struct VKUFeaturePointTraits : VKUCatalogTraits<Pointer, VKDFeaturePointRow> {
    static inline const Zantor::ZTString kSerializeLabelReferBoneName{"refer_bone_name"};
    static void WriteRow(VKIExportStream& stream, const VKDFeaturePointRow& row) { WriteFeaturePointRow(stream, row); }
    static void ReadCell(size_t column, VKIImportStream& stream, VKDFeaturePointRow& row) {
        ReadFeaturePointCell(column, stream, row);
    }
    static void ReadRow(VKIImportStream& stream, VKDFeaturePointRow& row) {
        for (size_t column = 0; column < 3; ++column) ReadFeaturePointCell(column, stream, row);
    }
};

// ---- information records ----

// "catalog_info_expression": common part, base texture.
template <>
struct serialize_traits<VKDCatalogInfoExpression> : VKURefsTraits<false, 2> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDTexturePtr>> textures;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDTexturePtr>> textures;
    };
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelBaseTexture{"base_texture"};
    VK_TABLE_TRAITS_COMMON("catalog_info_expression", VKDCatalogInfoExpression)
};

// "catalog_info_expression_part": common part, texture.
template <>
struct serialize_traits<VKDCatalogInfoExpressionPart> : VKURefsTraits<false, 2> {
    using ExportRefs = serialize_traits<VKDCatalogInfoExpression>::ExportRefs;
    using ImportRefs = serialize_traits<VKDCatalogInfoExpression>::ImportRefs;
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelTexture{"texture"};
    VK_TABLE_TRAITS_COMMON("catalog_info_expression_part", VKDCatalogInfoExpressionPart)
};

// "catalog_info_feature_point": common part, bone name, translate.
template <>
struct serialize_traits<VKDCatalogInfoFeaturePoint> : VKUFeaturePointTraits<false> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelTranslate{"translate"};
    VK_TABLE_TRAITS_COMMON("catalog_info_feature_point", VKDCatalogInfoFeaturePoint)
};

// "catalog_info_body": common part, is-integrated value, 3D item, bone mapping, skirt, rigid bodies. A
// bone mapping cell of -1 empties the record's pointer.
struct VKDBodyPartInfoRow {
    int32_t common = -1;
    uint32_t isIntegrated = 0;
    int32_t item = -1, boneMapping = -1, skirt = -1, bullet = -1;
};

template <>
struct serialize_traits<VKDCatalogInfoBodyPart> : VKUCatalogTraits<false, VKDBodyPartInfoRow> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDPreset3DItem>> items;
        std::shared_ptr<VKIExporterT<VKDBoneMappingInfoPtr>> boneMappings;
        std::shared_ptr<VKIExporterT<VKDSkirtPreset>> skirts;
        std::shared_ptr<VKIExporterT<VKDBulletPresetItem>> bullets;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDPreset3DItem>> items;
        std::shared_ptr<VKIImporterT<VKDBoneMappingInfoPtr>> boneMappings;
        std::shared_ptr<VKIImporterT<VKDSkirtPreset>> skirts;
        std::shared_ptr<VKIImporterT<VKDBulletPresetItem>> bullets;
    };
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelIsIntegrated{"is_integrated"};
    static inline const Zantor::ZTString kSerializeLabelItemData{"item_data"};
    static inline const Zantor::ZTString kSerializeLabelNnbInfo{"nnb_info"};
    static inline const Zantor::ZTString kSerializeLabelSkirt{"skirt"};
    static inline const Zantor::ZTString kSerializeLabelBullet{"bullet"};
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    VK_TABLE_TRAITS_COMMON("catalog_info_body", VKDCatalogInfoBodyPart)
};

// "catalog_info_face": common part, 3D item, expression material name, rigid bodies.
template <>
struct serialize_traits<VKDCatalogInfoFacePart> : VKURefsTraits<false, 4> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDPreset3DItem>> items;
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDBulletPresetItem>> bullets;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDPreset3DItem>> items;
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDBulletPresetItem>> bullets;
    };
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelItemData{"item_data"};
    static inline const Zantor::ZTString kSerializeLabelExpressionMaterialName{"expression_material_name"};
    static inline const Zantor::ZTString kSerializeLabelBullet{"bullet"};
    VK_TABLE_TRAITS_COMMON("catalog_info_face", VKDCatalogInfoFacePart)
};

// "catalog_info_hair": common part, 3D item, rigid bodies.
template <>
struct serialize_traits<VKDCatalogInfoHairPart> : VKURefsTraits<false, 3> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDPreset3DItem>> items;
        std::shared_ptr<VKIExporterT<VKDBulletPresetItem>> bullets;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDPreset3DItem>> items;
        std::shared_ptr<VKIImporterT<VKDBulletPresetItem>> bullets;
    };
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelItemData{"item_data"};
    static inline const Zantor::ZTString kSerializeLabelBullet{"bullet"};
    VK_TABLE_TRAITS_COMMON("catalog_info_hair", VKDCatalogInfoHairPart)
};

// "catalog_info_accessory": common part, 3D item, the bone it refers to, rigid bodies; the face part's
// row layout and steps.
template <>
struct serialize_traits<VKDCatalogInfoAccessory> : VKURefsTraits<false, 4> {
    using ExportRefs = serialize_traits<VKDCatalogInfoFacePart>::ExportRefs;
    using ImportRefs = serialize_traits<VKDCatalogInfoFacePart>::ImportRefs;
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelItemData{"item_data"};
    static inline const Zantor::ZTString kSerializeLabelReferBoneName{"refer_bone_name"};
    static inline const Zantor::ZTString kSerializeLabelBullet{"bullet"};
    VK_TABLE_TRAITS_COMMON("catalog_info_accessory", VKDCatalogInfoAccessory)
};

// ---- items ----

// "catalog_expression_part": catalog data, texture, kind name; the mouth kind's identifier makes a mouth
// part, anything else an eye part.
template <>
struct serialize_traits<VKDCatalogExpressionPartPtr> : VKURefsTraits<true, 3> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDTexturePtr>> textures;
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDTexturePtr>> textures;
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabelTexture{"texture"};
    static inline const Zantor::ZTString kSerializeLabelKind{"kind"};
    VK_TABLE_TRAITS_COMMON("catalog_expression_part", VKDCatalogExpressionPartPtr)
};

// "catalog_expression": catalog data, base texture, the eye parts then the mouth parts by row; each read
// part joins the group of its kind, once.
struct VKDExpressionRow {
    int32_t catalog = -1, baseTexture = -1;
    std::vector<int32_t> parts;
};

template <>
struct serialize_traits<VKDCatalogExpressionPtr> : VKUCatalogTraits<true, VKDExpressionRow> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDTexturePtr>> textures;
        std::shared_ptr<VKIExporterT<VKDCatalogExpressionPartPtr>> parts;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDTexturePtr>> textures;
        std::shared_ptr<VKIImporterT<VKDCatalogExpressionPartPtr>> parts;
    };
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabelBaseTexture{"base_texture"};
    static inline const Zantor::ZTString kSerializeLabelParts{"parts"};
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    VK_TABLE_TRAITS_COMMON("catalog_expression", VKDCatalogExpressionPtr)
};

// "catalog_feature_point": catalog data, bone name, translation.
template <>
struct serialize_traits<VKDCatalogFeaturePointPtr> : VKUFeaturePointTraits<true> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabelTranslation{"translation"};
    VK_TABLE_TRAITS_COMMON("catalog_feature_point", VKDCatalogFeaturePointPtr)
};

// "catalog_face": catalog data, 3D item, feature points and expressions by row, rigid bodies, expression
// material name.
struct VKDFacePartRow {
    int32_t catalog = -1, item = -1;
    std::vector<int32_t> featurePoints, expressions;
    int32_t bullet = -1, expressionMaterialName = -1;
};

template <>
struct serialize_traits<VKDCatalogFacePartPtr> : VKUCatalogTraits<true, VKDFacePartRow> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDPreset3DItem>> presets;
        std::shared_ptr<VKIExporterT<VKDCatalogFeaturePointPtr>> featurePoints;
        std::shared_ptr<VKIExporterT<VKDCatalogExpressionPtr>> expressions;
        std::shared_ptr<VKIExporterT<VKDBulletPresetItem>> bullets;
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDPreset3DItem>> presets;
        std::shared_ptr<VKIImporterT<VKDCatalogFeaturePointPtr>> featurePoints;
        std::shared_ptr<VKIImporterT<VKDCatalogExpressionPtr>> expressions;
        std::shared_ptr<VKIImporterT<VKDBulletPresetItem>> bullets;
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabelItem{"item"};
    static inline const Zantor::ZTString kSerializeLabelFeaturePointList{"feature_point_list"};
    static inline const Zantor::ZTString kSerializeLabelExpresesionList{"expression_list"};
    static inline const Zantor::ZTString kSerializeLabelBullet{"bullet"};
    static inline const Zantor::ZTString kSerializeLabelExpressionMaterialName{"expression_material_name"};
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    VK_TABLE_TRAITS_COMMON("catalog_face", VKDCatalogFacePartPtr)
};

// "catalog_body": catalog data, is-integrated value, 3D item, feature points by row, bone mapping (one row
// per object), skirt, rigid bodies.
struct VKDBodyPartRow {
    int32_t catalog = -1;
    uint32_t isIntegrated = 0;
    int32_t item = -1;
    std::vector<int32_t> featurePoints;
    int32_t boneMapping = -1, skirt = -1, bullet = -1;
};

template <>
struct serialize_traits<VKDCatalogBodyPartPtr> : VKUCatalogTraits<true, VKDBodyPartRow> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDPreset3DItem>> presets;
        std::shared_ptr<VKIExporterT<VKDCatalogFeaturePointPtr>> featurePoints;
        std::shared_ptr<VKIExporterT<VKDBoneMappingInfoPtr>> boneMappings;
        std::shared_ptr<VKIExporterT<VKDSkirtPreset>> skirts;
        std::shared_ptr<VKIExporterT<VKDBulletPresetItem>> bullets;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDPreset3DItem>> presets;
        std::shared_ptr<VKIImporterT<VKDCatalogFeaturePointPtr>> featurePoints;
        std::shared_ptr<VKIImporterT<VKDBoneMappingInfoPtr>> boneMappings;
        std::shared_ptr<VKIImporterT<VKDSkirtPreset>> skirts;
        std::shared_ptr<VKIImporterT<VKDBulletPresetItem>> bullets;
    };
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabelIsIntegrated{"is_integrated"};
    static inline const Zantor::ZTString kSerializeLabelItem{"item"};
    static inline const Zantor::ZTString kSerializeLabelFeaturePointList{"feature_point_list"};
    static inline const Zantor::ZTString kSerializeLabelBoneMappngInfo{"bone_mapping_info"};
    static inline const Zantor::ZTString kSerializeLabelSkirtSetting{"skirt_setting"};
    static inline const Zantor::ZTString kSerializeLabelBullet{"bullet"};
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    VK_TABLE_TRAITS_COMMON("catalog_body", VKDCatalogBodyPartPtr)
};

// "catalog_hair": catalog data, 3D item, rigid bodies.
template <>
struct serialize_traits<VKDCatalogHairPartPtr> : VKURefsTraits<true, 3> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDPreset3DItem>> presets;
        std::shared_ptr<VKIExporterT<VKDBulletPresetItem>> bullets;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDPreset3DItem>> presets;
        std::shared_ptr<VKIImporterT<VKDBulletPresetItem>> bullets;
    };
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabelItem{"item"};
    static inline const Zantor::ZTString kSerializeLabelBullet{"bullet"};
    VK_TABLE_TRAITS_COMMON("catalog_hair", VKDCatalogHairPartPtr)
};

// "catalog_accessory": catalog data, 3D item, the bone it refers to, rigid bodies.
template <>
struct serialize_traits<VKDCatalogAccessoryPtr> : VKURefsTraits<true, 4> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDPreset3DItem>> presets;
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDBulletPresetItem>> bullets;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDPreset3DItem>> presets;
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDBulletPresetItem>> bullets;
    };
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabelItem{"item"};
    static inline const Zantor::ZTString kSerializeLabelReferBoneName{"refer_bone_name"};
    static inline const Zantor::ZTString kSerializeLabelBullet{"bullet"};
    VK_TABLE_TRAITS_COMMON("catalog_accessory", VKDCatalogAccessoryPtr)
};


VK_DECLARE_TABLE_FUNCTIONS(ExpressionInfo, VKDCatalogInfoExpression)
VK_DECLARE_TABLE_FUNCTIONS(ExpressionPartInfo, VKDCatalogInfoExpressionPart)
VK_DECLARE_TABLE_FUNCTIONS(FeaturePointInfo, VKDCatalogInfoFeaturePoint)
VK_DECLARE_TABLE_FUNCTIONS(BodyPartInfo, VKDCatalogInfoBodyPart)
VK_DECLARE_TABLE_FUNCTIONS(FacePartInfo, VKDCatalogInfoFacePart)
VK_DECLARE_TABLE_FUNCTIONS(HairPartInfo, VKDCatalogInfoHairPart)
VK_DECLARE_TABLE_FUNCTIONS(AccessoryInfo, VKDCatalogInfoAccessory)
VK_DECLARE_TABLE_FUNCTIONS(ExpressionPart, VKDCatalogExpressionPartPtr)
VK_DECLARE_TABLE_FUNCTIONS(Expression, VKDCatalogExpressionPtr)
VK_DECLARE_TABLE_FUNCTIONS(FeaturePoint, VKDCatalogFeaturePointPtr)
VK_DECLARE_TABLE_FUNCTIONS(CatalogFacePart, VKDCatalogFacePartPtr)
VK_DECLARE_TABLE_FUNCTIONS(CatalogBodyPart, VKDCatalogBodyPartPtr)
VK_DECLARE_TABLE_FUNCTIONS(CatalogHairPart, VKDCatalogHairPartPtr)
VK_DECLARE_TABLE_FUNCTIONS(CatalogAccessory, VKDCatalogAccessoryPtr)

} // namespace serialize

} // namespace Velkor
