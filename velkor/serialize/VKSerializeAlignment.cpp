/*
 * Stores displacements, character alignments and movable nodes as table rows. A displacement is a
 * location row plus a pivot kept in the row; an alignment is a location row plus a map from name
 * rows to location rows; a movable node is a map from finite double keys to displacement rows.
 * MakeRow adds the parts to their own tables and keeps the numbers, and MakeObject looks them up
 * again. Movable nodes therefore depend on displacements, which depend on locations. Refs must be
 * attached before either method runs.
 */
#include <algorithm>
#include <cmath>

#include "framework/foundation/ZTException.h"
#include "velkor/serialize/VKSerializeFinite.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

using DisplacementTraits = serialize_traits<VKDPresetDisplacement>;
using AlignmentTraits = serialize_traits<VKDPresetCharacterAlignment>;
using MovableNodeTraits = serialize_traits<VKDSaveDataMovableNode>;

// The location comes first and the pose map second, the same order ReadLocationPoseRow and
// ReadLocationPoseCell expect.
void WriteLocationPoseRow(VKIExportStream& stream, const VKDLocationPoseRow& row) {
    stream.WriteInt32(row.location);
    WriteInt32Map(stream, row.pose);
}

void ReadLocationPoseRow(VKIImportStream& stream, VKDLocationPoseRow& row) {
    row.location = stream.ReadInt32();
    ReadInt32Map(stream, row.pose);
}

const std::vector<VKDChunkColumn>& DisplacementTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelLocation, kShapeSingle, kKindInt32, kKindInt32),
        VKDChunkColumn(kSerializeLabelRotationPivot, kShapeSingle, kKindVector3d, kKindVector3d)};
    return columns;
}

// The pivot goes through the finite variant on writing, and through its counterpart in ReadCell,
// so the same rule holds in both directions.
void DisplacementTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.location);
    WriteFiniteVector3d(stream, row.pivot);
}

void DisplacementTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    if (column == 0)
        row.location = stream.ReadInt32();
    else
        row.pivot = ReadFiniteVector3d(stream);
}

void DisplacementTraits::ReadRow(VKIImportStream& stream, Row& row) {
    ReadCell(0, stream, row);
    ReadCell(1, stream, row);
}

void DisplacementTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachLocationExporter(manager, refs.locations);
}

void DisplacementTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachLocationImporter(manager, refs.locations);
}

DisplacementTraits::Row DisplacementTraits::MakeRow(ExportRefs& refs, const VKDPresetDisplacement& displacement) {
    // The braces fill Row by member order, location row first and pivot second. Reordering the
    // members of Row would break this line.
    return Row{refs.locations->Add(displacement.GetLocation()), displacement.GetRotationPivot()};
}

void DisplacementTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                    VKDPresetDisplacement& out) {
    // Starts from a default location and not from the one in out, unlike the node table. The
    // lookup comes before both setters, so a throw there leaves out unchanged.
    VKDLocation location;
    refs.locations->GetObject(row.location, location);
    out.SetLocation(location);
    out.SetRotationPivot(row.pivot);
}

// In the pose map the key is a row of the name table and the value a row of the location table.
const std::vector<VKDChunkColumn>& AlignmentTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelLocation, kShapeSingle, kKindInt32, kKindInt32),
        VKDChunkColumn(kSerializeLabelPose, kShapeMap, kKindInt32, kKindInt32)};
    return columns;
}

// Reads one column of the row on its own, where ReadLocationPoseRow reads both in sequence. Any
// column other than 0 is taken as the pose.
void ReadLocationPoseCell(size_t column, VKIImportStream& stream, VKDLocationPoseRow& row) {
    if (column == 0)
        row.location = stream.ReadInt32();
    else
        ReadInt32Map(stream, row.pose);
}

void AlignmentTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    ReadLocationPoseCell(column, stream, row);
}

void AlignmentTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachLocationExporter(manager, refs.locations);
    AttachNameExporter(manager, refs.names);
}

void AlignmentTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachLocationImporter(manager, refs.locations);
    AttachNameImporter(manager, refs.names);
}

AlignmentTraits::Row AlignmentTraits::MakeRow(ExportRefs& refs, const VKDPresetCharacterAlignment& alignment) {
    Row row;
    row.location = refs.locations->Add(alignment.location);
    // Holds pointers to the map's own entries, which avoids copying names and locations. They stay
    // valid because the pose is not changed while this runs.
    std::vector<const std::pair<const VKDName, VKDLocation>*> bones;
    bones.reserve(alignment.pose.size());
    for (const auto& entry : alignment.pose) bones.push_back(&entry);
    // Sorting by name fixes the order of the Add calls below, so the row numbers do not depend on
    // the order in which the pose map is walked.
    std::sort(bones.begin(), bones.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* bone : bones) {
        // The location is added in a statement of its own because C++ does not fix the order in
        // which function arguments are evaluated. If both tables start empty and number their rows
        // from 0, an alignment with bones A and B takes location 0 for itself, then 1 and 2 for
        // the bones, and the pose becomes {0: 1, 1: 2}.
        const int32_t location = refs.locations->Add(bone->second);
        row.pose.emplace(refs.names->Add(bone->first), location);
    }
    return row;
}

void AlignmentTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                 VKDPresetCharacterAlignment& out) {
    VKDLocation location;
    refs.locations->GetObject(row.location, location);
    // The pose is built aside and moved in after the last lookup, so a name or location that
    // throws leaves the alignment as it was. The old pose is replaced, not merged.
    decltype(out.pose) pose;
    for (const auto& [nameRow, locationRow] : row.pose) {
        VKDName name;
        refs.names->GetObject(nameRow, name);
        VKDLocation bone;
        refs.locations->GetObject(locationRow, bone);
        // If two name rows resolve to equal names, emplace keeps the first and ignores the later
        // one.
        pose.emplace(name, bone);
    }
    out.location = location;
    out.pose = std::move(pose);
}

// The whole row is a single map column, so the keys are stored directly as doubles and only the
// displacements are references.
const std::vector<VKDChunkColumn>& MovableNodeTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelDisplacement, kShapeMap, kKindDouble, kKindInt32)};
    return columns;
}

// Writes the entry count and then key and row number pairs in ascending key order. Three entries
// take 4 + 3 * 12 = 40 bytes.
void MovableNodeTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteUInt32(uint32_t(row.size()));
    for (const auto& [key, displacement] : row) {
        stream.WriteDouble(key);
        stream.WriteInt32(displacement);
    }
}

// The column index is unused, as the table has just one column. The row is cleared first so that a
// reused row does not keep earlier entries.
void MovableNodeTraits::ReadCell(size_t, VKIImportStream& stream, Row& row) {
    row.clear();
    // The 12 is the stored size of one entry, an 8-byte key and a 4-byte row number, and must
    // follow any change to WriteRow.
    const uint32_t count = ReadCount(stream, 12, sizeof(Row::value_type) + 32);
    for (uint32_t i = 0; i < count; ++i) {
        const double key = stream.ReadDouble();
        const int32_t displacement = stream.ReadInt32();
        // A NaN key has no place in an ordered map, and a key at infinity is no place along the way.
        if (!std::isfinite(key)) throw Zantor::ZTException(kDamagedGeometry, __FILE__, __LINE__, "a key that is no finite number");
        // Keys written by WriteRow arrive in ascending order, so the end is the right hint and
        // each insert is cheap. Keys in another order still land in their place, and a repeated
        // key keeps its first entry.
        row.emplace_hint(row.end(), key, displacement);
    }
}

void MovableNodeTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachPresetDisplacementExporter(manager, refs.displacements);
}

void MovableNodeTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachPresetDisplacementImporter(manager, refs.displacements);
}

MovableNodeTraits::Row MovableNodeTraits::MakeRow(ExportRefs& refs, const VKDSaveDataMovableNode& node) {
    // A separate pass checks every key before anything is added. With keys 0.0, 0.5 and infinity,
    // the third is refused while the displacement table is still untouched; a single loop would
    // already have added two.
    for (const auto& entry : node.GetDisplacements()) RequireFinite({entry.first}, kDamagedGeometry);
    Row row;
    for (const auto& [key, displacement] : node.GetDisplacements())
        row.emplace_hint(row.end(), key, refs.displacements->Add(displacement));
    return row;
}

void MovableNodeTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                   VKDSaveDataMovableNode& out) {
    out.Clear();
    for (const auto& [key, displacementRow] : row) {
        // A new displacement for each entry, so nothing carries over from the entry before it.
        VKDPresetDisplacement displacement;
        refs.displacements->GetObject(displacementRow, displacement);
        out.Insert(key, displacement);
    }
}

std::shared_ptr<VKIExporterT<VKDPresetDisplacement>> GetOrCreatePresetDisplacementExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPresetDisplacement>(manager);
}

std::shared_ptr<VKIImporterT<VKDPresetDisplacement>> GetOrCreatePresetDisplacementImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPresetDisplacement>(manager);
}

// MovableNodeTraits::AttachExporters uses this to fill refs.displacements.
void AttachPresetDisplacementExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetDisplacement>>& slot) {
    AttachExporter(manager, slot);
}

void AttachPresetDisplacementImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetDisplacement>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDPresetCharacterAlignment>> GetOrCreatePresetCharacterAlignmentExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPresetCharacterAlignment>(manager);
}

std::shared_ptr<VKIImporterT<VKDPresetCharacterAlignment>> GetOrCreatePresetCharacterAlignmentImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPresetCharacterAlignment>(manager);
}

void AttachPresetCharacterAlignmentExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                            std::shared_ptr<VKIExporterT<VKDPresetCharacterAlignment>>& slot) {
    AttachExporter(manager, slot);
}

void AttachPresetCharacterAlignmentImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                            std::shared_ptr<VKIImporterT<VKDPresetCharacterAlignment>>& slot) {
    AttachImporter(manager, slot);
}

// As with the other types here, the manager is passed straight on and the type argument alone
// selects the table.
std::shared_ptr<VKIExporterT<VKDSaveDataMovableNode>> GetOrCreateMovableNodeExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDSaveDataMovableNode>(manager);
}

std::shared_ptr<VKIImporterT<VKDSaveDataMovableNode>> GetOrCreateMovableNodeImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDSaveDataMovableNode>(manager);
}

void AttachMovableNodeExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDSaveDataMovableNode>>& slot) {
    AttachExporter(manager, slot);
}

void AttachMovableNodeImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDSaveDataMovableNode>>& slot) {
    AttachImporter(manager, slot);
}

} // namespace Velkor::serialize
