/*
 * Stores places, each a position and a rotation, as two-cell rows and turns them back into
 * locations. Reading a row only fetches the numbers; the checks run when a location is made into a
 * row and when a row is made into a location. Saving keeps the rotation as given, and loading
 * brings it to unit length.
 */
#include "velkor/serialize/VKSerializeFinite.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

using Traits = serialize_traits<VKDLocation>;

// The order here is the order WriteRow writes in and the meaning of ReadCell's column number, so
// all of them change together.
const std::vector<VKDChunkColumn>& Traits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelPosition, kShapeSingle, kKindVector3d, kKindVector3d),
        VKDChunkColumn(kSerializeLabelRotation, kShapeSingle, kKindQuatd, kKindQuatd),
    };
    return columns;
}

void Traits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteVector3d(row.position);
    stream.WriteQuatd(row.rotation);
}

void Traits::ReadRow(VKIImportStream& stream, Row& row) {
    row.position = stream.ReadVector3d();
    row.rotation = stream.ReadQuatd();
}

void Traits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    if (column == 0)
        row.position = stream.ReadVector3d();
    else
        row.rotation = stream.ReadQuatd();
}

// Every record's place and turn goes through this table: one that is no number is refused here, at the
// save and at the load, whatever holds it.
Traits::Row Traits::MakeRow(ExportRefs&, const VKDLocation& location) {
    RequireFinitePlace(location.GetPosition());
    RequireFinite(location.GetRotation(), kDamagedGeometry);
    return Row{location.GetPosition(), location.GetRotation()};
}

// Both checks run before the first setter, so a refused row leaves out untouched. A rotation of
// (2, 0, 0, 0) comes out as (1, 0, 0, 0), and a position of (1e200, 0, 0) is refused because its
// squared length overflows.
void RowToLocation(const Traits::Row& row, VKDLocation& out) {
    RequireFinitePlace(row.position);
    const Quatd rotation = NormalisedRotation(row.rotation);
    out.SetPosition(row.position);
    out.SetRotation(rotation);
}

void Traits::MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDLocation& out) {
    RowToLocation(row, out);
}

std::shared_ptr<VKIExporterT<VKDLocation>> GetOrCreateLocationExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDLocation>(manager);
}

std::shared_ptr<VKIImporterT<VKDLocation>> GetOrCreateLocationImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDLocation>(manager);
}

void AttachLocationExporter(const std::shared_ptr<VKCExporterManager>& manager,
                            std::shared_ptr<VKIExporterT<VKDLocation>>& slot) {
    AttachExporter(manager, slot);
}

void AttachLocationImporter(const std::shared_ptr<VKCImporterManager>& manager,
                            std::shared_ptr<VKIImporterT<VKDLocation>>& slot) {
    AttachImporter(manager, slot);
}

} // namespace Velkor::serialize
