#include "velkor/serialize/VKSerializeCharacter.h"

namespace Velkor::serialize {

using PresetCharacterTraits = serialize_traits<VKDPresetCharacter>;

namespace {

constexpr uint64_t kUuidBytes = 16;

} // namespace

const std::vector<VKDChunkColumn>& PresetCharacterTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelBodyID, kShapeSingle, kKindUuid, kKindUuid),
        VKDChunkColumn(kSerializeLabelFaceID, kShapeSingle, kKindUuid, kKindUuid),
        VKDChunkColumn(kSerializeLabelHairID, kShapeSingle, kKindUuid, kKindUuid),
        VKDChunkColumn(kSerializeLabelAccessoryID, kShapeDataArray, kKindIndexArray, kKindUuid)};
    return columns;
}

void PresetCharacterTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteUuid(row.GetBodyID());
    stream.WriteUuid(row.GetFaceID());
    stream.WriteUuid(row.GetHairID());
    stream.WriteUInt32(uint32_t(row.GetAccessoryIDs().size()));
    for (const VKDUuid& id : row.GetAccessoryIDs()) stream.WriteUuid(id);
}

void PresetCharacterTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.SetBodyID(stream.ReadUuid()); break;
    case 1: row.SetFaceID(stream.ReadUuid()); break;
    case 2: row.SetHairID(stream.ReadUuid()); break;
    default: {
        VKDUuidSet ids;
        const uint32_t count = ReadCount(stream, kUuidBytes, sizeof(VKDUuid) + 32);
        for (uint32_t i = 0; i < count; ++i) ids.insert(stream.ReadUuid());
        row.SetAccessoryIDs(ids);
        break;
    }
    }
}

void PresetCharacterTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 4; ++column) ReadCell(column, stream, row);
}

void PresetCharacterTraits::MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDPresetCharacter& out) {
    out.SetBodyID(row.GetBodyID());
    out.SetFaceID(row.GetFaceID());
    out.SetHairID(row.GetHairID());
    out.SetAccessoryIDs(row.GetAccessoryIDs());
}

VK_DEFINE_TABLE_FUNCTIONS(PresetCharacter, VKDPresetCharacter)

} // namespace Velkor::serialize
