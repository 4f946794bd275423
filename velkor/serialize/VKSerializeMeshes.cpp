/*
 * Stores the mesh side of a model: vertex and face arrays, meshes, shapes and skins. The rows
 * mostly hold numbers of rows in other tables, which the attach functions connect beforehand, so a
 * mesh reaches its name, location, arrays and materials through them. Shapes and skins refer to
 * their mesh by name instead. Saving checks array lengths and finite values while making a row,
 * and loading repeats those checks before the target object is changed, throwing kDamagedGeometry
 * when they fail.
 */
#include "framework/foundation/ZTException.h"
#include "velkor/serialize/VKSerializeFinite.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

using VertexArrayTraits = serialize_traits<VKDPresetVertexArray>;
using FaceArrayPresetTraits = serialize_traits<VKDPresetFaceArray>;
using MeshTraits = serialize_traits<VKDPresetMesh>;
using ShapeTraits = serialize_traits<VKDPresetShape>;
using SkinTraits = serialize_traits<VKDPresetSkin>;

namespace {

// A cell holding one number: the row, in another table, of the thing it refers to.
VKDChunkColumn RowColumn(const Zantor::ZTString& label) {
    return VKDChunkColumn(label, kShapeSingle, kKindInt32, kKindInt32);
}

// A cell holding a list of such row numbers, as a mesh has for its materials.
VKDChunkColumn RowsColumn(const Zantor::ZTString& label) {
    return VKDChunkColumn(label, kShapeArray, kKindIndexArray, kKindInt32);
}

} // namespace

// The first two cells both number rows of the Vector3 table; the texture coordinates and the next
// links use the Vector2 and UInt32 tables.
const std::vector<VKDChunkColumn>& VertexArrayTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        RowColumn(kSerializeLabelCoordinate), RowColumn(kSerializeLabelNormal), RowColumn(kSerializeLabelUV),
        RowColumn(kSerializeLabelNextLinkIndex)};
    return columns;
}

// One Vector3 exporter serves positions and normals alike, so their numbers belong to one series
// and must not be taken as two.
void VertexArrayTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachVector3ArrayExporter(manager, refs.vector3);
    AttachVector2ArrayExporter(manager, refs.vector2);
    AttachUInt32ArrayExporter(manager, refs.uint32);
}

void VertexArrayTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachVector3ArrayImporter(manager, refs.vector3);
    AttachVector2ArrayImporter(manager, refs.vector2);
    AttachUInt32ArrayImporter(manager, refs.uint32);
}

namespace {

// A missing holder counts as length zero, the same as an empty array; the checks below read zero
// as absent.
size_t SizeOf(const auto& holder) { return holder ? holder->GetData().size() : 0; }

// Normals and texture coordinates are read per vertex, material indices per face: an array of another
// length is another mesh's (a link moved to another row), and would shade or map by the wrong vectors.
void RequireOnePerElement(size_t elements, std::initializer_list<size_t> counts) {
    // Zero passes, as the array is then absent. With 8 vertices, counts of 8 and 0 pass and a
    // count of 4 throws; with no vertices, even one normal throws.
    for (const size_t count : counts)
        if (count != 0 && count != elements)
            throw Zantor::ZTException(kDamagedGeometry, __FILE__, __LINE__, "a per-element array of another length");
}

void RequirePerVertex(size_t vertices, size_t normals, size_t uvs) { RequireOnePerElement(vertices, {normals, uvs}); }

} // namespace

VertexArrayTraits::Row VertexArrayTraits::MakeRow(ExportRefs& refs, const VKDPresetVertexArray& vertices) {
    // Checked before the first Add, so a mismatched set sends none of its arrays to the exporters.
    RequirePerVertex(SizeOf(vertices.GetPositionHolder()), SizeOf(vertices.GetNormalHolder()),
                     SizeOf(vertices.GetUVHolder()));
    Row row;
    row.coordinate = refs.vector3->Add(vertices.GetPositionHolder());
    row.normal = refs.vector3->Add(vertices.GetNormalHolder());
    row.uv = refs.vector2->Add(vertices.GetUVHolder());
    row.nextLinkIndex = refs.uint32->Add(vertices.GetNextLinkHolder());
    return row;
}

void VertexArrayTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                   VKDPresetVertexArray& out) {
    // Each local starts from the holder out already has, and the setters at the end run only once
    // the lengths agree, so an exception leaves these holders in place. Setting each one as it is
    // read could leave new positions beside old normals.
    auto positions = out.GetPositionHolder();
    refs.vector3->GetObject(row.coordinate, positions);
    auto normals = out.GetNormalHolder();
    refs.vector3->GetObject(row.normal, normals);
    auto uvs = out.GetUVHolder();
    refs.vector2->GetObject(row.uv, uvs);
    auto links = out.GetNextLinkHolder();
    refs.uint32->GetObject(row.nextLinkIndex, links);
    // This must come after all three arrays are read: a row can pair arrays that are each well
    // formed but belong to different meshes.
    RequirePerVertex(SizeOf(positions), SizeOf(normals), SizeOf(uvs));
    out.SetPositionHolder(positions);
    out.SetNormalHolder(normals);
    out.SetUVHolder(uvs);
    out.SetNextLinkHolder(links);
}

// Faces and their material indices are separate arrays tied only by position, which is why their
// lengths are compared on both paths.
const std::vector<VKDChunkColumn>& FaceArrayPresetTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {RowColumn(kSerializeLabelFaceData),
                                                        RowColumn(kSerializeLabelMaterialIndex)};
    return columns;
}

void FaceArrayPresetTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachFaceDataArrayExporter(manager, refs.faces);
    AttachUInt32ArrayExporter(manager, refs.uint32);
}

void FaceArrayPresetTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachFaceDataArrayImporter(manager, refs.faces);
    AttachUInt32ArrayImporter(manager, refs.uint32);
}

FaceArrayPresetTraits::Row FaceArrayPresetTraits::MakeRow(ExportRefs& refs, const VKDPresetFaceArray& faces) {
    // Twelve faces need twelve material indices or none at all.
    RequireOnePerElement(SizeOf(faces.GetFaceHolder()), {SizeOf(faces.GetMaterialIndexHolder())});
    Row row;
    row.faceData = refs.faces->Add(faces.GetFaceHolder());
    row.materialIndex = refs.uint32->Add(faces.GetMaterialIndexHolder());
    return row;
}

void FaceArrayPresetTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                       VKDPresetFaceArray& out) {
    // Same scheme as the vertex arrays: read into locals, compare, then set, so a refusal keeps
    // the holders out had.
    auto faces = out.GetFaceHolder();
    refs.faces->GetObject(row.faceData, faces);
    auto materials = out.GetMaterialIndexHolder();
    refs.uint32->GetObject(row.materialIndex, materials);
    RequireOnePerElement(SizeOf(faces), {SizeOf(materials)});
    out.SetFaceHolder(faces);
    out.SetMaterialIndexHolder(materials);
}

// Five single cells come first and the material list last; WriteRow and ReadCell both count on
// that split.
const std::vector<VKDChunkColumn>& MeshTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        RowColumn(kSerializeLabelName),        RowColumn(kSerializeLabelNodeName),
        RowColumn(kSerializeLabelLocation),    RowColumn(kSerializeLabelVertexArray),
        RowColumn(kSerializeLabelFaceArray),   RowsColumn(kSerializeLabelMaterialData)};
    return columns;
}

void MeshTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    // The braced list is walked from left to right, so it must name the cells in the order of
    // Columns().
    for (int32_t cell : {row.name, row.nodeName, row.location, row.vertexArray, row.faceArray}) stream.WriteInt32(cell);
    WriteInt32Vector(stream, row.materials);
}

void MeshTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    // The array turns a column number into the field it fills: column 3 is vertexArray. A new
    // single cell goes in here, in WriteRow's list and in Columns(), and raises the 5 below and
    // the 6 in ReadRow.
    int32_t* cells[] = {&row.name, &row.nodeName, &row.location, &row.vertexArray, &row.faceArray};
    if (column < 5)
        *cells[column] = stream.ReadInt32();
    else
        ReadInt32Vector(stream, row.materials);
}

void MeshTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 6; ++column) ReadCell(column, stream, row);
}

void MeshTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNameExporter(manager, refs.names);
    AttachLocationExporter(manager, refs.locations);
    AttachVertexArrayExporter(manager, refs.vertexArrays);
    AttachFaceArrayExporter(manager, refs.faceArrays);
    AttachMaterialExporter(manager, refs.materials);
}

void MeshTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
    AttachLocationImporter(manager, refs.locations);
    AttachVertexArrayImporter(manager, refs.vertexArrays);
    AttachFaceArrayImporter(manager, refs.faceArrays);
    AttachMaterialImporter(manager, refs.materials);
}

MeshTraits::Row MeshTraits::MakeRow(ExportRefs& refs, const VKDPresetMesh& mesh) {
    Row row;
    row.name = refs.names->Add(mesh.name);
    row.nodeName = refs.names->Add(mesh.nodeName);
    row.location = refs.locations->Add(mesh.GetLocation());
    row.vertexArray = refs.vertexArrays->Add(mesh.GetVertexArray());
    row.faceArray = refs.faceArrays->Add(mesh.GetFaceArray());
    // Materials keep the mesh's order, and one used twice gets two entries in the list, so
    // positions stay the same after a load.
    for (const auto& material : mesh.GetMaterials()) row.materials.push_back(refs.materials->Add(material));
    return row;
}

void MeshTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetMesh& out) {
    // Every part read aside first: a part refused (a face array of another length, a place that is no
    // number) leaves the mesh as it was.
    VKDPresetMesh mesh = out;
    refs.names->GetObject(row.name, mesh.name);
    refs.names->GetObject(row.nodeName, mesh.nodeName);
    // The location is copied out and set again, whereas the vertex and face arrays below are
    // filled in place within the working copy.
    VKDLocation location = mesh.GetLocation();
    refs.locations->GetObject(row.location, location);
    mesh.SetLocation(location);
    refs.vertexArrays->GetObject(row.vertexArray, mesh.GetVertexArray());
    refs.faceArrays->GetObject(row.faceArray, mesh.GetFaceArray());
    // The list is built anew to the stored length and replaces the old one whole, so materials the
    // mesh had before are not mixed in.
    std::vector<VKDMaterialPtr> materials(row.materials.size());
    for (size_t i = 0; i < row.materials.size(); ++i) refs.materials->GetObject(row.materials[i], materials[i]);
    mesh.GetMaterials() = std::move(materials);
    // The only write to out, made after every part has been read.
    out = std::move(mesh);
}

// The last three cells are parallel arrays: entry i of each describes the same vertex.
const std::vector<VKDChunkColumn>& ShapeTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        RowColumn(kSerializeLabelName), RowColumn(kSerializeLabelMeshName),
        VKDChunkColumn(kSerializeLabelDeformIndex, kShapeArray, kKindIndexArray, kKindUInt32),
        VKDChunkColumn(kSerializeLabelDeformCoordinate, kShapeArray, kKindIndexArray, kKindVector3f),
        VKDChunkColumn(kSerializeLabelDeformNormal, kShapeArray, kKindIndexArray, kKindVector3f)};
    return columns;
}

// Unlike a mesh's arrays, the deforms are written into the row itself and not as numbers of rows
// in a shared table.
void ShapeTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.name);
    stream.WriteInt32(row.meshName);
    WritePlainArray(stream, row.indices);
    WritePlainArray(stream, row.coordinates);
    WritePlainArray(stream, row.normals);
}

void ShapeTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.name = stream.ReadInt32(); break;
    case 1: row.meshName = stream.ReadInt32(); break;
    case 2: ReadPlainArray(stream, row.indices); break;
    case 3: ReadPlainArray(stream, row.coordinates); break;
    default: ReadPlainArray(stream, row.normals); break;
    }
}

void ShapeTraits::ReadRow(VKIImportStream& stream, Row& row) {
    // Takes the five cells of Columns() in turn; the arrays vary in length, so skipping one would
    // start the next read at the wrong place.
    for (size_t column = 0; column < 5; ++column) ReadCell(column, stream, row);
}

// Only names are attached: the mesh is referred to by its name, so no mesh exporter is needed to
// save a shape.
void ShapeTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNameExporter(manager, refs.names);
}

void ShapeTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
}

ShapeTraits::Row ShapeTraits::MakeRow(ExportRefs& refs, const VKDPresetShape& shape) {
    // A pass of its own over the deltas, so that a value that is not finite throws before either
    // name is added.
    for (const auto& [index, delta] : shape.deltas) {
        RequireFinite(delta.first, kDamagedGeometry);
        RequireFinite(delta.second, kDamagedGeometry);
    }
    Row row;
    row.indices.reserve(shape.deltas.size());
    row.coordinates.reserve(shape.deltas.size());
    row.normals.reserve(shape.deltas.size());
    // Splits each delta over the three arrays at the same position: if vertex 5 comes first, its
    // index, coordinate and normal become entry 0 of each. MakeObject pairs them up again by that
    // position.
    for (const auto& [index, delta] : shape.deltas) {
        row.indices.push_back(index);
        row.coordinates.push_back(delta.first);
        row.normals.push_back(delta.second);
    }
    row.name = refs.names->Add(shape.name);
    row.meshName = refs.names->Add(shape.meshName);
    return row;
}

void ShapeTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetShape& out) {
    // Parallel arrays that disagree cannot be paired, and a deform that is no number moves a vertex
    // nowhere: the row is refused, the shape left as it was.
    if (row.coordinates.size() != row.indices.size() || row.normals.size() != row.indices.size())
        throw Zantor::ZTException(kDamagedGeometry, __FILE__, __LINE__, "deform arrays of different lengths");
    RequireFiniteElements(row.coordinates);
    RequireFiniteElements(row.normals);
    // From here out is changed in place, which is why the length and value checks come first.
    refs.names->GetObject(row.name, out.name);
    refs.names->GetObject(row.meshName, out.meshName);
    // Adds to the deltas out already holds; nothing is cleared first.
    for (size_t i = 0; i < row.indices.size(); ++i)
        out.deltas.emplace(row.indices[i], std::make_pair(row.coordinates[i], row.normals[i]));
}

// Bone and mesh are referred to by name, the weights by a row of the weight table, while the bind
// matrix is held in the row itself.
const std::vector<VKDChunkColumn>& SkinTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        RowColumn(kSerializeLabelBoneName), RowColumn(kSerializeLabelMeshName), RowColumn(kSerializeLabelWeightInfo),
        VKDChunkColumn(kSerializeLabelBindMatrix, kShapeSingle, kKindMatrix44d, kKindMatrix44d)};
    return columns;
}

void SkinTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.boneName);
    stream.WriteInt32(row.meshName);
    stream.WriteInt32(row.weightInfo);
    stream.WriteMatrix44d(row.bindMatrix);
}

void SkinTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.boneName = stream.ReadInt32(); break;
    case 1: row.meshName = stream.ReadInt32(); break;
    case 2: row.weightInfo = stream.ReadInt32(); break;
    default: row.bindMatrix = stream.ReadMatrix44d(); break;
    }
}

void SkinTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 4; ++column) ReadCell(column, stream, row);
}

void SkinTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNameExporter(manager, refs.names);
    AttachWeightInfoMapExporter(manager, refs.weights);
}

void SkinTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
    AttachWeightInfoMapImporter(manager, refs.weights);
}

SkinTraits::Row SkinTraits::MakeRow(ExportRefs& refs, const VKDPresetSkin& skin) {
    Row row;
    row.boneName = refs.names->Add(skin.boneName);
    row.meshName = refs.names->Add(skin.meshName);
    // The weight map is handed over as its holder, so the skin row keeps only a number for it.
    row.weightInfo = refs.weights->Add(skin.GetWeightHolder());
    RequireFinite(skin.GetBindMatrix(), kDamagedGeometry);
    row.bindMatrix = skin.GetBindMatrix();
    return row;
}

void SkinTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetSkin& out) {
    RequireFinite(row.bindMatrix, kDamagedGeometry);
    // The weights read before the names are: weights refused leave the skin as it was.
    auto weights = out.GetWeightHolder();
    refs.weights->GetObject(row.weightInfo, weights);
    // The names are read into copies and moved over at the end along with the weights and matrix,
    // so an exception on the second name does not leave the first one changed.
    VKDName boneName = out.boneName, meshName = out.meshName;
    refs.names->GetObject(row.boneName, boneName);
    refs.names->GetObject(row.meshName, meshName);
    out.boneName = std::move(boneName);
    out.meshName = std::move(meshName);
    out.SetWeightHolder(weights);
    out.SetBindMatrix(row.bindMatrix);
}

// From here on each function only names the type for a shared template; what is particular to a
// type lies in its traits above.
std::shared_ptr<VKIExporterT<VKDPresetVertexArray>> GetOrCreateVertexArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPresetVertexArray>(manager);
}

std::shared_ptr<VKIImporterT<VKDPresetVertexArray>> GetOrCreateVertexArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPresetVertexArray>(manager);
}

// MeshTraits::AttachExporters passes refs.vertexArrays as the slot, and the numbers that
// exporter's Add returns fill the vertexArray cell of a mesh row.
void AttachVertexArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetVertexArray>>& slot) {
    AttachExporter(manager, slot);
}

void AttachVertexArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetVertexArray>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDPresetFaceArray>> GetOrCreateFaceArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPresetFaceArray>(manager);
}

std::shared_ptr<VKIImporterT<VKDPresetFaceArray>> GetOrCreateFaceArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPresetFaceArray>(manager);
}

void AttachFaceArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetFaceArray>>& slot) {
    AttachExporter(manager, slot);
}

// Called with refs.faceArrays by MeshTraits::AttachImporters, and MeshTraits::MakeObject then
// reads its face array through that slot.
void AttachFaceArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetFaceArray>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDPresetMesh>> GetOrCreateMeshExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPresetMesh>(manager);
}

std::shared_ptr<VKIImporterT<VKDPresetMesh>> GetOrCreateMeshImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPresetMesh>(manager);
}

void AttachMeshExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetMesh>>& slot) {
    AttachExporter(manager, slot);
}

void AttachMeshImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetMesh>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDPresetShape>> GetOrCreateShapeExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPresetShape>(manager);
}

std::shared_ptr<VKIImporterT<VKDPresetShape>> GetOrCreateShapeImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPresetShape>(manager);
}

// No row type in this file keeps a slot for shapes, nor for meshes or skins; none of the three is
// referred to by number here.
void AttachShapeExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetShape>>& slot) {
    AttachExporter(manager, slot);
}

void AttachShapeImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetShape>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDPresetSkin>> GetOrCreateSkinExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPresetSkin>(manager);
}

std::shared_ptr<VKIImporterT<VKDPresetSkin>> GetOrCreateSkinImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPresetSkin>(manager);
}

void AttachSkinExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetSkin>>& slot) {
    AttachExporter(manager, slot);
}

void AttachSkinImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetSkin>>& slot) {
    AttachImporter(manager, slot);
}

} // namespace Velkor::serialize
