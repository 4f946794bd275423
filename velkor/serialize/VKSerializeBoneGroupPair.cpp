/*
 * Carries bone pair trees to and from a table with one row per pair. Going out,
 * AppendGroupPairTree flattens the tree, MakeRow swaps names for rows of the name table and
 * WriteRow puts out the cells; coming back, ReadCell, MakeObject and BuildGroupPairTree undo those
 * steps in turn. A record's parent is a position in the flat list, not a table row, and passes
 * through the table unchanged, so the order of the list has to survive the trip.
 */
#include "velkor/serialize/VKSerializeBoneGroupPair.h"

#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

using Traits = serialize_traits<VKDPresetBoneGroupPair>;

// The position of a column here is the index ReadCell switches on and the place of its cell in
// WriteRow; the three change together, along with the 4 in ReadRow.
const std::vector<VKDChunkColumn>& Traits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelIsLongFormat, kShapeSingle, kKindUInt32, kKindUInt32),
        VKDChunkColumn(kSerializeLabelSrcName, kShapeArray, kKindIndexArray, kKindInt32),
        VKDChunkColumn(kSerializeLabelDstName, kShapeArray, kKindIndexArray, kKindInt32),
        VKDChunkColumn(kSerializeLabelParent, kShapeSingle, kKindInt32, kKindInt32),
    };
    return columns;
}

void Traits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.isLongFormat);  // stored as unsigned: the same bytes
    WriteInt32Vector(stream, row.sourceNames);
    WriteInt32Vector(stream, row.destinationNames);
    stream.WriteInt32(row.parent);
}

// The default branch is column 3, the parent.
void Traits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.isLongFormat = stream.ReadInt32(); break;
    case 1: ReadInt32Vector(stream, row.sourceNames); break;
    case 2: ReadInt32Vector(stream, row.destinationNames); break;
    default: row.parent = stream.ReadInt32(); break;
    }
}

void Traits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 4; ++column) ReadCell(column, stream, row);
}

// MakeRow dereferences refs.names, so this has to run before it.
void Traits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNameExporter(manager, refs.names);
}

void Traits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
}

Traits::Row Traits::MakeRow(ExportRefs& refs, const VKDPresetBoneGroupPair& pair) {
    Row row;
    row.isLongFormat = pair.isLongFormat;
    for (const auto& name : pair.sourceNames) row.sourceNames.push_back(refs.names->Add(name));
    for (const auto& name : pair.destinationNames) row.destinationNames.push_back(refs.names->Add(name));
    row.parent = pair.parent;
    return row;
}

void Traits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetBoneGroupPair& out) {
    // A negative name row leaves a default name in its place; one past the name table throws.
    const auto names = [&](const std::vector<int32_t>& rows) {
        std::vector<VKDName> built;
        built.reserve(rows.size());
        for (int32_t k : rows) refs.names->GetObject(k, built.emplace_back());
        return built;
    };
    // Both name lists are resolved before out is touched, so a row past the name table throws and
    // leaves out as it was.
    auto sources = names(row.sourceNames);
    out.destinationNames = names(row.destinationNames);
    out.sourceNames = std::move(sources);
    out.isLongFormat = row.isLongFormat;
    out.parent = row.parent;
}

std::shared_ptr<VKIExporterT<VKDPresetBoneGroupPair>> GetOrCreateBoneGroupPairExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPresetBoneGroupPair>(manager);
}

std::shared_ptr<VKIImporterT<VKDPresetBoneGroupPair>> GetOrCreateBoneGroupPairImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPresetBoneGroupPair>(manager);
}

VKDPresetBoneGroupPair GroupPairToPreset(const VKIBoneGroupPair& pair, int32_t parent) {
    VKDPresetBoneGroupPair record;
    record.isLongFormat = pair.IsLongFormat();
    for (int32_t i = 0; i < pair.GetSrcNameCount(); ++i) record.sourceNames.push_back(pair.GetSrcName(i));
    for (int32_t i = 0; i < pair.GetDstNameCount(); ++i) record.destinationNames.push_back(pair.GetDstName(i));
    record.parent = parent;
    return record;
}

void AppendGroupPairTree(const std::shared_ptr<VKIBoneGroupPair>& pair, int32_t parent,
                         std::vector<VKDPresetBoneGroupPair>& list) {
    // Pre-order with a stack of its own: a deep tree must not exhaust the call stack.
    std::vector<std::pair<std::shared_ptr<VKIBoneGroupPair>, int32_t>> pending;
    if (pair) pending.emplace_back(pair, parent);
    while (!pending.empty()) {
        auto [node, parentIndex] = std::move(pending.back());
        pending.pop_back();
        list.push_back(GroupPairToPreset(*node, parentIndex));
        // Counted from the start of the list, so records already in it shift the indices; the
        // children pushed next carry this value as their parent.
        const auto index = int32_t(list.size() - 1);
        const auto children = node->GetChildren();
        // Pushed last to first, since the stack gives back the newest entry: the first child comes
        // out next, with its whole subtree ahead of its siblings. A root A with children B and D,
        // and C below B, gives A -1, B 0, C 1, D 0.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) pending.emplace_back(*it, index);
    }
}

namespace {

std::shared_ptr<VKCBoneGroupPair> MakeGroupPair(const VKDPresetBoneGroupPair& record) {
    auto pair = std::make_shared<VKCBoneGroupPair>();
    pair->SetLongFormat(record.isLongFormat);
    pair->SetSrcNames(record.sourceNames);
    pair->SetDstNames(record.destinationNames);
    return pair;
}

} // namespace

// Converts the one record by itself: its parent index is ignored and no children are attached.
std::shared_ptr<VKIBoneGroupPair> PresetToGroupPair(
    const VKDPresetBoneGroupPair& record) { return MakeGroupPair(record); }

std::shared_ptr<VKIBoneGroupPair> BuildGroupPairTree(const std::vector<VKDPresetBoneGroupPair>& list) {
    // A parent precedes its children, so no link can close a cycle: each is appended after the parent's
    // last child, kept here, in constant time.
    std::vector<std::shared_ptr<VKCBoneGroupPair>> made;
    std::vector<std::shared_ptr<VKIBoneGroupPair>> lastChild(list.size());
    made.reserve(list.size());
    for (size_t j = 0; j < list.size(); ++j) {
        // Made also for a record that will be left out, so that position j in made stays record j
        // and later parent indices still fit.
        made.push_back(MakeGroupPair(list[j]));
        const int32_t parent = list[j].parent;
        // The first record stops here whatever its parent says, as no index precedes 0. With
        // parents -1, 0, 1, 0 the record at 3 goes under pair 0, after pair 1, which lastChild[0]
        // holds by then.
        if (parent < 0 || size_t(parent) >= j) continue;
        made[size_t(parent)]->AppendDetachedChild(made.back(), lastChild[size_t(parent)]);
        lastChild[size_t(parent)] = made.back();
    }
    return made.empty() ? nullptr : made.front();
}

} // namespace Velkor::serialize
