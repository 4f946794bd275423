#pragma once
// The pose tables: "catalog_pose" (one row per pose) and its information record "catalog_info_pose".
// Both store the hand-pose flag as it is and the bone layout as name rows to location rows, in
// identifier order; the name the pose data carries is not stored.
#include <map>
#include <memory>
#include <vector>

#include "velkor/core/VKICatalogPose.h"
#include "velkor/serialize/VKSerializeCatalog.h"

namespace Velkor {

using VKDCatalogPosePtr = boost::intrusive_ptr<VKICatalogPose>;

namespace serialize {

// A row reference, the flag, name row -> location row.
struct VKDPoseRow {
    int32_t catalog = -1;
    uint32_t handPose = 0;
    std::map<int32_t, int32_t> boneLayout;
};
void WritePoseRow(VKIExportStream& stream, const VKDPoseRow& row);
void ReadPoseCell(size_t column, VKIImportStream& stream, VKDPoseRow& row);

template <bool Pointer>
struct VKUPoseTraits : VKUCatalogTraits<Pointer, VKDPoseRow> {
    static inline const Zantor::ZTString kSerializeLabelIsHandPose{"is_hand_pose"};
    static inline const Zantor::ZTString kSerializeLabelBoneLayout{"bone_layout"};
    static void WriteRow(VKIExportStream& stream, const VKDPoseRow& row) { WritePoseRow(stream, row); }
    static void ReadCell(size_t column, VKIImportStream& stream, VKDPoseRow& row) { ReadPoseCell(column, stream, row); }
    static void ReadRow(VKIImportStream& stream, VKDPoseRow& row) {
        for (size_t column = 0; column < 3; ++column) ReadPoseCell(column, stream, row);
    }
};

// "catalog_info_pose": common part, flag, bone layout.
template <>
struct serialize_traits<VKDCatalogInfoPose> : VKUPoseTraits<false> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDLocation>> locations;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDLocation>> locations;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_info_pose"};
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDCatalogInfoPose& info);
    // The pose data's name stays as the record held it; nothing changes unless every row resolves.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoPose& out);
};

// "catalog_pose": catalog data, flag, bone layout; one row per pose.
template <>
struct serialize_traits<VKDCatalogPosePtr> : VKUPoseTraits<true> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDLocation>> locations;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDLocation>> locations;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_pose"};
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDCatalogPosePtr& pose);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogPosePtr& out);
};

VK_DECLARE_TABLE_FUNCTIONS(PoseInfo, VKDCatalogInfoPose)
VK_DECLARE_TABLE_FUNCTIONS(CatalogPose, VKDCatalogPosePtr)

} // namespace serialize

} // namespace Velkor
