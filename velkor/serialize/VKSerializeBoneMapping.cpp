/*
 * Stores bone mappings in two linked tables: a mapping row holds just the row of its preset, and a
 * preset row holds its pair rows and two maps from name row to matrix. MappingTraits converts
 * between the live mapping and the plain preset with BoneMappingInfoToPreset and
 * PresetToBoneMappingInfo, while PresetTraits converts between the preset and row numbers.
 * Name-keyed matrices are visited in identifier order on the way out and on the way back, so the
 * result does not hang on the map's own iteration order. The exporters and importers in refs have
 * to be attached before rows or objects are made.
 */
#include <algorithm>

#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/serialize/VKSerializeBoneGroupPair.h"
#include "velkor/serialize/VKSerializeFinite.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

using PresetTraits = serialize_traits<VKDPresetBoneMappingInfo>;
using MappingTraits = serialize_traits<VKDBoneMappingInfoPtr>;

namespace {

// The entries of a name-keyed map in identifier order.
std::vector<const VKDNameMatrixMap::value_type*> InNameOrder(const VKDNameMatrixMap& map) {
    // Pointers into the map, so that sorting moves no matrices; they hold only while the map lives
    // and is not changed.
    std::vector<const VKDNameMatrixMap::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    return entries;
}

std::vector<VKDNameMatrix> ToList(const VKDNameMatrixMap& map) {
    std::vector<VKDNameMatrix> list;
    list.reserve(map.size());
    for (const auto* entry : InNameOrder(map)) list.push_back(VKDNameMatrix{entry->first, entry->second});
    return list;
}

} // namespace

// A count, then key and matrix per entry, in ascending key order because std::map iterates that
// way. An empty map is written as a count of 0.
void WriteNameMatrixMap(VKIExportStream& stream, const std::map<int32_t, M44d>& entries) {
    stream.WriteUInt32(uint32_t(entries.size()));
    for (const auto& [key, matrix] : entries) {
        stream.WriteInt32(key);
        WriteFiniteMatrix44d(stream, matrix);
    }
}

void ReadNameMatrixMap(VKIImportStream& stream, std::map<int32_t, M44d>& entries) {
    entries.clear();
    // A stored entry takes 132 bytes: 4 for the key and 16 doubles of 8 bytes for the matrix. This
    // has to follow the layout in WriteNameMatrixMap.
    const uint32_t count = ReadCount(stream, 4 + 128, sizeof(M44d) + 48);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t key = stream.ReadInt32();
        const M44d matrix = ReadFiniteMatrix44d(stream);
        // The end hint makes insertion constant-time for ascending keys, the order the writer
        // uses. Keys in another order still land correctly, and of two equal keys the first read
        // stays, the second having been consumed from the stream all the same.
        entries.emplace_hint(entries.end(), key, matrix);
    }
}

const std::vector<VKDChunkColumn>& PresetTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelIsBoneGroupPair, kShapeArray, kKindIndexArray, kKindInt32),
        VKDChunkColumn(kSerializeLabelSrcNameMatrix, kShapeMap, kKindInt32, kKindMatrix44d),
        VKDChunkColumn(kSerializeLabelDstNameMatrix, kShapeMap, kKindInt32, kKindMatrix44d)};
    return columns;
}

void PresetTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    WriteInt32Vector(stream, row.pairs);
    WriteNameMatrixMap(stream, row.sourceMatrices);
    WriteNameMatrixMap(stream, row.destinationMatrices);
}

void PresetTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    // Column 1 is the source map and column 2 the destination map, as in Columns and WriteRow;
    // both share one cell format.
    if (column == 0)
        ReadInt32Vector(stream, row.pairs);
    else
        ReadNameMatrixMap(stream, column == 1 ? row.sourceMatrices : row.destinationMatrices);
}

void PresetTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 3; ++column) ReadCell(column, stream, row);
}

void PresetTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    refs.pairs = GetOrCreateBoneGroupPairExporter(manager);
    AttachNameExporter(manager, refs.names);
}

void PresetTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    refs.pairs = GetOrCreateBoneGroupPairImporter(manager);
    AttachNameImporter(manager, refs.names);
}

// The order of row.pairs must stay that of preset.pairs: a pair's parent is its position in this
// list, not its row in the pair table.
PresetTraits::Row PresetTraits::MakeRow(ExportRefs& refs, const VKDPresetBoneMappingInfo& preset) {
    Row row;
    row.pairs.reserve(preset.pairs.size());
    for (const auto& pair : preset.pairs) row.pairs.push_back(refs.pairs->Add(pair));
    // Names enter the name table in identifier order; the row's map is then keyed by the row
    // numbers that Add returns.
    for (const auto* entry : InNameOrder(preset.sourceMatrices))
        row.sourceMatrices.emplace(refs.names->Add(entry->first), entry->second);
    for (const auto* entry : InNameOrder(preset.destinationMatrices))
        row.destinationMatrices.emplace(refs.names->Add(entry->first), entry->second);
    return row;
}

void PresetTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                              VKDPresetBoneMappingInfo& out) {
    out.pairs.clear();
    out.pairs.reserve(row.pairs.size());
    // The list gets one element per stored row, in order, so the parent positions inside the
    // records still point at the right pairs.
    for (int32_t pair : row.pairs) refs.pairs->GetObject(pair, out.pairs.emplace_back());
    const auto fill = [&](const std::map<int32_t, M44d>& stored, VKDNameMatrixMap& map) {
        map.clear();
        // Runs in ascending name row. Where two rows give the same name, as two negative rows both
        // give the default one, emplace keeps the matrix of the lower row.
        for (const auto& [nameRow, matrix] : stored) {
            VKDName name;
            refs.names->GetObject(nameRow, name);
            map.emplace(name, matrix);
        }
    };
    fill(row.sourceMatrices, out.sourceMatrices);
    fill(row.destinationMatrices, out.destinationMatrices);
}

const std::vector<VKDChunkColumn>& MappingTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelPreset, kShapeSingle, kKindInt32, kKindInt32)};
    return columns;
}

void MappingTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachPresetBoneMappingInfoExporter(manager, refs.presets);
}

void MappingTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachPresetBoneMappingInfoImporter(manager, refs.presets);
}

// The live mapping is flattened to a preset first and stored through the preset table. An empty
// pointer becomes an empty preset, which still gets added.
MappingTraits::Row MappingTraits::MakeRow(ExportRefs& refs, const VKDBoneMappingInfoPtr& info) {
    VKDPresetBoneMappingInfo preset;
    BoneMappingInfoToPreset(info, preset);
    return Row{refs.presets->Add(preset)};
}

// Goes the same way back: the preset is read from its table, then built into a new mapping. The
// result is empty when PresetToBoneMappingInfo returns null.
void MappingTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                               VKDBoneMappingInfoPtr& out) {
    VKDPresetBoneMappingInfo preset;
    refs.presets->GetObject(row.preset, preset);
    out = PresetToBoneMappingInfo(preset);
}

void BoneMappingInfoToPreset(const VKDBoneMappingInfoPtr& info, VKDPresetBoneMappingInfo& out) {
    // Cleared before the null test, so an empty pointer gives an empty preset rather than what out
    // held before. AppendGroupPairTree also needs pairs empty, as it numbers parents from the
    // start of the list.
    out.pairs.clear();
    out.sourceMatrices.clear();
    out.destinationMatrices.clear();
    if (!info) return;
    // Of several entries with one name the first is kept, since emplace does not overwrite.
    for (const auto& entry : info->GetSrcNameMatrices()) out.sourceMatrices.emplace(entry.name, entry.matrix);
    for (const auto& entry : info->GetDstNameMatrices()) out.destinationMatrices.emplace(entry.name, entry.matrix);
    if (const auto root = info->GetRootGroupPair()) AppendGroupPairTree(root, -1, out.pairs);
}

VKDBoneMappingInfoPtr PresetToBoneMappingInfo(const VKDPresetBoneMappingInfo& preset) {
    // Without pairs the tree is a null root; what Create makes of its root decides whether there
    // is a mapping at all, and the matrices are set only if there is.
    auto info = VKCBoneMappingInfo::Create(BuildGroupPairTree(preset.pairs));
    if (!info) return nullptr;
    info->SetSrcNameMatrices(ToList(preset.sourceMatrices));
    info->SetDstNameMatrices(ToList(preset.destinationMatrices));
    return info;
}

std::shared_ptr<VKIExporterT<VKDPresetBoneMappingInfo>> GetOrCreatePresetBoneMappingInfoExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPresetBoneMappingInfo>(manager);
}

std::shared_ptr<VKIImporterT<VKDPresetBoneMappingInfo>> GetOrCreatePresetBoneMappingInfoImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPresetBoneMappingInfo>(manager);
}

void AttachPresetBoneMappingInfoExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetBoneMappingInfo>>& slot) {
    AttachExporter(manager, slot);
}

void AttachPresetBoneMappingInfoImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetBoneMappingInfo>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDBoneMappingInfoPtr>> GetOrCreateBoneMappingInfoExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDBoneMappingInfoPtr>(manager);
}

std::shared_ptr<VKIImporterT<VKDBoneMappingInfoPtr>> GetOrCreateBoneMappingInfoImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDBoneMappingInfoPtr>(manager);
}

void AttachBoneMappingInfoExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDBoneMappingInfoPtr>>& slot) {
    AttachExporter(manager, slot);
}

void AttachBoneMappingInfoImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDBoneMappingInfoPtr>>& slot) {
    AttachImporter(manager, slot);
}

} // namespace Velkor::serialize
