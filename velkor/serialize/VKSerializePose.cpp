/*
 * Turns pose records and pose objects into rows of two tables and back. On export, MakeRow hands
 * the base record or catalog item, the bone names and the locations to the exporters in ExportRefs
 * and keeps the row numbers, and WritePoseRow puts the row on the stream. On import, ReadPoseCell
 * fills a row one column at a time and MakeObject resolves its numbers through ImportRefs. The
 * Attach methods have to fill those refs first, because MakeRow and MakeObject dereference them.
 * Both tables share one three-column layout and differ in the label and target of column 0.
 */
#include "velkor/serialize/VKSerializePose.h"

#include "velkor/serialize/VKCCatalogPose.h"

namespace Velkor::serialize {

namespace {

std::vector<VKDChunkColumn> PoseColumns(const VKDChunkColumn& first) {
    using Traits = VKUPoseTraits<true>;
    // Column numbers follow this order: 0 the reference, 1 the flag, 2 the map. WritePoseRow and
    // ReadPoseCell count on it, and ReadRow loops over exactly three columns, so a column added or
    // moved here has to change there too.
    return {first, VKDChunkColumn(Traits::kSerializeLabelIsHandPose, kShapeSingle, kKindUInt32, kKindUInt32),
            RefMap(Traits::kSerializeLabelBoneLayout)};
}

template <class Refs>
std::map<int32_t, int32_t> BoneLayoutRows(Refs& refs, const BoneLayout& layout) {
    return NamedRows(layout, *refs.names, [&refs](const VKDLocation& location) { return refs.locations->Add(location); });
}

} // namespace

void WritePoseRow(VKIExportStream& stream, const VKDPoseRow& row) {
    stream.WriteInt32(row.catalog);
    stream.WriteUInt32(row.handPose);
    WriteInt32Map(stream, row.boneLayout);
}

void ReadPoseCell(size_t column, VKIImportStream& stream, VKDPoseRow& row) {
    // Column 2 and anything above it lands in the bone layout, so a fourth column would need its
    // own branch ahead of the else.
    if (column == 0)
        row.catalog = stream.ReadInt32();
    else if (column == 1)
        row.handPose = stream.ReadUInt32();
    else
        ReadInt32Map(stream, row.boneLayout);
}

// ---- catalog_info_pose ----

using PoseInfoTraits = serialize_traits<VKDCatalogInfoPose>;

const std::vector<VKDChunkColumn>& PoseInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = PoseColumns(Ref(kSerializeLabelCommonInfo));
    return columns;
}

void PoseInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    AttachNameExporter(manager, refs.names);
    AttachLocationExporter(manager, refs.locations);
}

void PoseInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    AttachNameImporter(manager, refs.names);
    AttachLocationImporter(manager, refs.locations);
}

PoseInfoTraits::Row PoseInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoPose& info) {
    Row row;
    row.catalog = refs.bases->Add(info.base);
    row.handPose = info.poseData.GetHandPoseFlag();
    row.boneLayout = BoneLayoutRows(refs, info.poseData.GetBoneLayout());
    return row;
}

void PoseInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoPose& out) {
    // GetObject works on a copy of the base and the layout is resolved before out is written, so
    // an exception from either leaves the caller's record as it was.
    VKDCatalogInfoBase base = out.base;
    refs.bases->GetObject(row.catalog, base);
    const BoneLayout layout = ResolveNamedRows<BoneLayout>(row.boneLayout, *refs.names, *refs.locations);
    out.base = std::move(base);
    out.poseData.SetHandPoseFlag(row.handPose);
    out.poseData.SetBoneLayout(layout);
}

// ---- catalog_pose ----

using PoseTraits = serialize_traits<VKDCatalogPosePtr>;

const std::vector<VKDChunkColumn>& PoseTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = PoseColumns(Ref(kSerializeLabelCatalogData));
    return columns;
}

void PoseTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    AttachNameExporter(manager, refs.names);
    AttachLocationExporter(manager, refs.locations);
}

void PoseTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachNameImporter(manager, refs.names);
    AttachLocationImporter(manager, refs.locations);
}

PoseTraits::Row PoseTraits::MakeRow(ExportRefs& refs, const VKDCatalogPosePtr& pose) {
    const VKDPoseData& data = pose->GetPoseData();
    Row row;
    row.catalog = refs.items->Add(*pose);
    row.handPose = data.GetHandPoseFlag();
    row.boneLayout = BoneLayoutRows(refs, data.GetBoneLayout());
    return row;
}

void PoseTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogPosePtr& out) {
    VKDCatalogPosePtr pose = VKCCatalogPose::Create();
    GetStoredObject(*refs.items, row.catalog, *pose);
    // Starts from a fresh VKDPoseData, unlike the in-place setters of the information table, so
    // flag and layout are the two things the row contributes.
    VKDPoseData data;
    data.SetHandPoseFlag(row.handPose);
    data.SetBoneLayout(ResolveNamedRows<BoneLayout>(row.boneLayout, *refs.names, *refs.locations));
    pose->SetPoseData(data);
    out = pose;
}

// ---- factories ----

VK_DEFINE_TABLE_FUNCTIONS(PoseInfo, VKDCatalogInfoPose)
VK_DEFINE_TABLE_FUNCTIONS(CatalogPose, VKDCatalogPosePtr)

} // namespace Velkor::serialize
