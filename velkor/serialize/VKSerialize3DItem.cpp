/*
 * Turns preset nodes and 3D items into flat table rows and back. On export, MakeRow hands names,
 * locations, nodes, meshes, skins and shapes to the exporters of their own tables and keeps the
 * row numbers they return, and WriteRow puts the row on the stream. On import, ReadRow or ReadCell
 * fills a row, and MakeObject looks the numbers up and sets the object. The Attach methods must
 * fill refs first, because MakeRow and MakeObject dereference them. Columns, WriteRow and ReadCell
 * share one column order and have to change together.
 */
#include "velkor/serialize/VKSerializeFinite.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

using NodeTraits = serialize_traits<VKDPresetNode>;
using ItemTraits = serialize_traits<VKDPreset3DItem>;

// Built once, on the first call, and returned by reference from then on. A column's position here
// is the index ReadCell switches on. The location is held as a row number of another table, while
// the scale is stored in the row itself.
const std::vector<VKDChunkColumn>& NodeTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelName, kShapeSingle, kKindInt32, kKindInt32),
        VKDChunkColumn(kSerializeLabelParentName, kShapeSingle, kKindInt32, kKindInt32),
        VKDChunkColumn(kSerializeLabelLocation, kShapeSingle, kKindInt32, kKindInt32),
        VKDChunkColumn(kSerializeLabelScale, kShapeSingle, kKindVector3d, kKindVector3d)};
    return columns;
}

void NodeTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.name);
    stream.WriteInt32(row.parentName);
    stream.WriteInt32(row.location);
    stream.WriteVector3d(row.scale);
}

// The index is the position in Columns(). The default branch takes column 3, the scale, so a
// column added later needs its own case before it.
void NodeTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.name = stream.ReadInt32(); break;
    case 1: row.parentName = stream.ReadInt32(); break;
    case 2: row.location = stream.ReadInt32(); break;
    default: row.scale = stream.ReadVector3d(); break;
    }
}

// Reads the cells back to back, in the order WriteRow wrote them. The 4 has to match the number of
// entries in Columns().
void NodeTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 4; ++column) ReadCell(column, stream, row);
}

void NodeTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNameExporter(manager, refs.names);
    AttachLocationExporter(manager, refs.locations);
}

void NodeTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
    AttachLocationImporter(manager, refs.locations);
}

// The scale is checked before the first Add, so a node refused for its scale leaves no name or
// location behind in the other tables.
NodeTraits::Row NodeTraits::MakeRow(ExportRefs& refs, const VKDPresetNode& node) {
    RequireFinite(node.GetScale(), kDamagedGeometry);
    Row row;
    row.name = refs.names->Add(node.name);
    // The parent is recorded by name, in the same name table as the node's own name, and not as a
    // row of the node table. Nodes can therefore be exported in any order.
    row.parentName = refs.names->Add(node.parentName);
    row.location = refs.locations->Add(node.GetLocation());
    row.scale = node.GetScale();
    return row;
}

void NodeTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetNode& out) {
    RequireFinite(row.scale, kDamagedGeometry);  // a node sized by no number draws nothing
    // The place read before the names are: a place refused leaves the node as it was.
    VKDLocation location = out.GetLocation();
    refs.locations->GetObject(row.location, location);
    // Both names start from the node's present values, so a lookup that leaves its target
    // untouched keeps the old name. The node itself is first changed after the last lookup.
    VKDName name = out.name, parentName = out.parentName;
    refs.names->GetObject(row.name, name);
    refs.names->GetObject(row.parentName, parentName);
    out.name = std::move(name);
    out.parentName = std::move(parentName);
    out.SetLocation(location);
    out.SetScale(row.scale);
}

const std::vector<VKDChunkColumn>& ItemTraits::Columns() {
    // The five list columns differ only in their label, so one helper gives them the same shape
    // and kinds.
    const auto rows = [](const Zantor::ZTString& label) {
        return VKDChunkColumn(label, kShapeArray, kKindIndexArray, kKindInt32);
    };
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelName, kShapeSingle, kKindInt32, kKindInt32),
        VKDChunkColumn(kSerializeLabelUuid, kShapeSingle, kKindUuid, kKindUuid),
        rows(kSerializeLabelRigidNode),
        rows(kSerializeLabelMesh),
        rows(kSerializeLabelBoneNode),
        rows(kSerializeLabelSkin),
        rows(kSerializeLabelShape),
        VKDChunkColumn(kSerializeLabelDerivedModelKind, kShapeSingle, kKindUInt32, kKindUInt32)};
    return columns;
}

void ItemTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.name);
    stream.WriteUuid(row.uuid);
    // The order of this list must match columns 2 to 6 in Columns() and the array in ReadCell.
    // Swapping two entries here would load one part's rows as another's, with no type error, as
    // all five are int32 vectors.
    for (const auto* list : {&row.rigidNodes, &row.meshes, &row.boneNodes, &row.skins, &row.shapes})
        WriteInt32Vector(stream, *list);
    stream.WriteUInt32(row.derivedModelKind);
}

void ItemTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    // Columns 2 to 6 map to this array by subtracting 2: column 4 gives lists[2], the bone nodes.
    // Column 7 falls through to the derived model kind.
    std::vector<int32_t>* lists[] = {&row.rigidNodes, &row.meshes, &row.boneNodes, &row.skins, &row.shapes};
    if (column == 0)
        row.name = stream.ReadInt32();
    else if (column == 1)
        row.uuid = stream.ReadUuid();
    else if (column < 7)
        ReadInt32Vector(stream, *lists[column - 2]);
    else
        row.derivedModelKind = stream.ReadUInt32();
}

void ItemTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 8; ++column) ReadCell(column, stream, row);
}

// One node exporter serves both the rigid nodes and the bone nodes, so the two lists hold row
// numbers of the same table.
void ItemTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNameExporter(manager, refs.names);
    AttachNodeExporter(manager, refs.nodes);
    AttachMeshExporter(manager, refs.meshes);
    AttachSkinExporter(manager, refs.skins);
    AttachShapeExporter(manager, refs.shapes);
}

void ItemTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
    AttachNodeImporter(manager, refs.nodes);
    AttachMeshImporter(manager, refs.meshes);
    AttachSkinImporter(manager, refs.skins);
    AttachShapeImporter(manager, refs.shapes);
}

namespace {

// Returns one row number per element in list order, so rows[i] belongs to list[i]. An empty list
// gives an empty result.
template <class T>
std::vector<int32_t> AddAll(VKIExporterT<T>& exporter, const std::vector<T>& list) {
    std::vector<int32_t> rows;
    rows.reserve(list.size());
    for (const auto& element : list) rows.push_back(exporter.Add(element));
    return rows;
}

template <class T>
std::vector<T> GetAll(VKIImporterT<T>& importer, const std::vector<int32_t>& rows) {
    std::vector<T> list;
    list.reserve(rows.size());
    // Each element is default-constructed in place and then filled through the reference
    // emplace_back returns. If a lookup throws, the half-built list is dropped with this frame and
    // the caller's item is not touched.
    for (int32_t row : rows) importer.GetObject(row, list.emplace_back());
    return list;
}

} // namespace

ItemTraits::Row ItemTraits::MakeRow(ExportRefs& refs, const VKDPreset3DItem& item) {
    Row row;
    row.name = refs.names->Add(item.name);
    row.uuid = item.GetUuid();
    row.rigidNodes = AddAll(*refs.nodes, item.GetRigidNodes());
    row.meshes = AddAll(*refs.meshes, item.GetMeshes());
    row.boneNodes = AddAll(*refs.nodes, item.GetBoneNodes());
    row.skins = AddAll(*refs.skins, item.GetSkins());
    row.shapes = AddAll(*refs.shapes, item.GetShapes());
    // Stored unsigned and cast back to int32_t in MakeObject, so a negative kind survives the
    // trip: -1 is written as 4294967295 and read back as -1.
    row.derivedModelKind = uint32_t(item.derivedModelKind);
    return row;
}

void ItemTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPreset3DItem& out) {
    // Every part read aside first: a part refused (a mesh, node, skin or shape) leaves the item as it was.
    VKDName name = out.name;
    refs.names->GetObject(row.name, name);
    auto rigidNodes = GetAll(*refs.nodes, row.rigidNodes);
    auto meshes = GetAll(*refs.meshes, row.meshes);
    auto boneNodes = GetAll(*refs.nodes, row.boneNodes);
    auto skins = GetAll(*refs.skins, row.skins);
    auto shapes = GetAll(*refs.shapes, row.shapes);
    // From here on the item changes. Any new lookup belongs above this line, or a refused part
    // could leave the item half updated.
    out.name = std::move(name);
    out.SetUuid(row.uuid);
    out.SetRigidNodes(rigidNodes);
    out.SetMeshes(meshes);
    out.SetBoneNodes(boneNodes);
    out.SetSkins(skins);
    out.SetShapes(shapes);
    out.derivedModelKind = int32_t(row.derivedModelKind);
}

// The template is instantiated here for nodes, so callers need only this function's declaration.
// The functions below do the same for the other directions and for 3D items.
std::shared_ptr<VKIExporterT<VKDPresetNode>> GetOrCreateNodeExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPresetNode>(manager);
}

std::shared_ptr<VKIImporterT<VKDPresetNode>> GetOrCreateNodeImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPresetNode>(manager);
}

// Fills the caller's slot in place. ItemTraits::AttachExporters passes refs.nodes here.
void AttachNodeExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetNode>>& slot) {
    AttachExporter(manager, slot);
}

void AttachNodeImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetNode>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDPreset3DItem>> GetOrCreate3DItemExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPreset3DItem>(manager);
}

std::shared_ptr<VKIImporterT<VKDPreset3DItem>> GetOrCreate3DItemImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPreset3DItem>(manager);
}

// The 3D object tables use this to reach the item table, both for catalog objects and for their
// information records.
void Attach3DItemExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPreset3DItem>>& slot) {
    AttachExporter(manager, slot);
}

void Attach3DItemImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPreset3DItem>>& slot) {
    AttachImporter(manager, slot);
}

} // namespace Velkor::serialize
