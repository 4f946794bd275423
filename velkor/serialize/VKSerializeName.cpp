/*
 * Stores each name as a map of two texts plus a UUID, and rebuilds it on loading, where names
 * already known to the import context take precedence over the stored second text. WriteRow,
 * ReadRow and ReadCell must keep the order given by Columns: text map first, UUID second.
 */
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

using Traits = serialize_traits<VKDName>;

const std::vector<VKDChunkColumn>& Traits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelString, kShapeMap, kKindUInt32, kKindString),
        VKDChunkColumn(kSerializeLabelUuid, kShapeSingle, kKindUuid, kKindUuid),
    };
    return columns;
}

void Traits::WriteRow(VKIExportStream& stream, const Row& row) {
    WriteTextMap(stream, row.texts);
    stream.WriteUuid(row.uuid);
}

void Traits::ReadRow(VKIImportStream& stream, Row& row) {
    ReadTextMap(stream, row.texts);
    row.uuid = stream.ReadUuid();
}

void Traits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    if (column == 0)
        ReadTextMap(stream, row.texts);
    else
        row.uuid = stream.ReadUuid();
}

Traits::Row Traits::MakeRow(ExportRefs&, const VKDName& name) {
    Row row;
    // Both keys are written even when a text is empty; MakeObject looks the texts up by these same
    // numbers.
    row.texts = {{0, name.GetText(0)}, {1, name.GetText(1)}};
    row.uuid = name.GetUuid();
    return row;
}

void Traits::MakeObject(const VKDImporterContext& context, ImportRefs&, const Row& row, VKDName& out) {
    // A nil UUID stands for the default name, so texts stored in such a row are ignored.
    if (row.uuid.IsNil()) {
        out = VKDName();
        return;
    }
    out = VKDName(row.uuid, FindText(row.texts, 0));
    // Text 0 comes from the row in either case, but text 1 comes from the context when it lists
    // the UUID. A row with "A" and "B" whose UUID is known as "C" yields "A" and "C"; without a
    // context map or an entry it yields "A" and "B".
    if (context.names) {
        const auto known = context.names->find(row.uuid);
        if (known != context.names->end()) {
            out.SetText1(known->second);
            return;
        }
    }
    out.SetText1(FindText(row.texts, 1));
}

std::shared_ptr<VKIExporterT<VKDName>> GetOrCreateNameExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDName>(manager);
}

std::shared_ptr<VKIImporterT<VKDName>> GetOrCreateNameImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDName>(manager);
}

void AttachNameExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDName>>& slot) {
    AttachExporter(manager, slot);
}

void AttachNameImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDName>>& slot) {
    AttachImporter(manager, slot);
}

} // namespace Velkor::serialize
