/*
 * Defines the tables for shared arrays of indices, float vectors and faces, for shared weight maps
 * and for single faces. Each table has one column, which is why the ReadCell methods ignore the
 * column number. Index, vector and weight rows hold their values directly, while a face array row
 * holds row numbers of the face table, so its refs must be attached before MakeRow or MakeObject
 * runs. The functions at the end are typed entry points to the generic exporter and importer
 * templates: the GetOrCreate forms return a pointer, the Attach forms work on a slot the caller
 * owns.
 */
#include "framework/foundation/ZTException.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

using UInt32Traits = serialize_traits<VKDSharedData<VKDIndexVector>>;
using Vector3Traits = serialize_traits<VKDSharedData<VKDVec3fVector>>;
using Vector2Traits = serialize_traits<VKDSharedData<VKDVec2fVector>>;
using WeightTraits = serialize_traits<VKDSharedData<VKDWeightMap>>;
using FaceTraits = serialize_traits<VKDFaceData>;
using FaceArrayTraits = serialize_traits<VKDSharedData<VKDFaceVector>>;

// Pins the vectors to three and two 4-byte floats with no padding. A build where Imath lays them
// out differently stops here instead of producing arrays with another element size.
static_assert(sizeof(Imath::V3f) == 12 && sizeof(Imath::V2f) == 8);

// The aliases name explicit specializations, so these member definitions take no template<>
// prefix; adding one would not compile.
const std::vector<VKDChunkColumn>& UInt32Traits::Columns() {
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // after the call and callers need no copy.
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelData, kShapeArray, kKindIndexArray, kKindUInt32)};
    return columns;
}
void UInt32Traits::WriteRow(VKIExportStream& stream, const Row& row) { WritePlainArray(stream, row); }
void UInt32Traits::ReadCell(size_t, VKIImportStream& stream, Row& row) { ReadPlainArray(stream, row); }

const std::vector<VKDChunkColumn>& Vector3Traits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelData, kShapeArray, kKindIndexArray, kKindVector3f)};
    return columns;
}
void Vector3Traits::WriteRow(VKIExportStream& stream, const Row& row) { WritePlainArray(stream, row); }
void Vector3Traits::ReadCell(size_t, VKIImportStream& stream, Row& row) { ReadPlainArray(stream, row); }

const std::vector<VKDChunkColumn>& Vector2Traits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelData, kShapeArray, kKindIndexArray, kKindVector2f)};
    return columns;
}
void Vector2Traits::WriteRow(VKIExportStream& stream, const Row& row) { WritePlainArray(stream, row); }
void Vector2Traits::ReadCell(size_t, VKIImportStream& stream, Row& row) { ReadPlainArray(stream, row); }

const std::vector<VKDChunkColumn>& WeightTraits::Columns() {
    // The one map-shaped column here: the key kind comes first, then the value kind, matching the
    // order in which WriteRow puts out each pair.
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelData, kShapeMap, kKindUInt32, kKindDouble)};
    return columns;
}

void WeightTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    // The count goes first because ReadCell has no end mark to look for. A map of {3: 0.25, 7:
    // 0.75} becomes 2, 3, 0.25, 7, 0.75, which is 4 + 2 * 12 = 28 bytes.
    stream.WriteUInt32(uint32_t(row.size()));
    for (const auto& [key, weight] : row) {
        stream.WriteUInt32(key);
        stream.WriteDouble(weight);
    }
}

void WeightTraits::ReadCell(size_t, VKIImportStream& stream, Row& row) {
    // Needed when a row object is reused: emplace_hint does not overwrite, so an old entry would
    // win over the stored one with the same key.
    row.clear();
    // An entry takes 12 bytes in the stream, 4 for the key and 8 for the double. That figure has
    // to change together with the two reads in the loop.
    const uint32_t count = ReadCount(stream, 12, sizeof(Row::value_type) + 32);
    for (uint32_t i = 0; i < count; ++i) {
        // Key and weight are read in separate statements because C++ does not fix the order in
        // which function arguments are evaluated; reading both inside the emplace call could swap
        // them.
        const uint32_t key = stream.ReadUInt32();
        const double weight = stream.ReadDouble();
        row.emplace_hint(row.end(), key, weight);  // ascending as written: constant time; else the first stays
    }
}

const std::vector<VKDChunkColumn>& FaceTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelVertexIndex, kShapeArray, kKindIndexArray, kKindUInt32)};
    return columns;
}

void FaceTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    // Faces use the same count-then-values form as the other array columns, although the count is
    // constant. A face 0, 1, 2, 3 is stored as 4, 0, 1, 2, 3.
    stream.WriteUInt32(4);
    for (uint32_t index : row.index) stream.WriteUInt32(index);
}

void FaceTraits::ReadCell(size_t, VKIImportStream& stream, Row& row) {
    // A face has room for four indices, no more and no fewer.
    if (stream.ReadUInt32() != 4) throw Zantor::ZTException(100, "", 0, "");
    for (uint32_t& index : row.index) index = stream.ReadUInt32();
}

FaceTraits::Row FaceTraits::MakeRow(ExportRefs&, const VKDFaceData& face) {
    Row row;
    // Index positions are kept as they are, and MakeObject passes them back in the same order, so
    // the vertex order of the face survives a round trip.
    for (uint32_t i = 0; i < 4; ++i) row.index[i] = face.GetIndex(i);
    return row;
}

void FaceTraits::MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDFaceData& out) {
    // Replaces the whole face; nothing of the previous value of out is kept, and no refs are
    // needed since the row holds the indices themselves.
    out = VKDFaceData(row.index[0], row.index[1], row.index[2], row.index[3]);
}

const std::vector<VKDChunkColumn>& FaceArrayTraits::Columns() {
    // The element kind is the signed Int32, not UInt32 as for plain indices, because the values
    // are row numbers returned by the face exporter.
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelData, kShapeArray, kKindIndexArray, kKindInt32)};
    return columns;
}

void FaceArrayTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    // Fills the slot that MakeRow dereferences for every face, so it has to run before the first
    // row is made.
    AttachFaceDataExporter(manager, refs.faces);
}

void FaceArrayTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachFaceDataImporter(manager, refs.faces);
}

FaceArrayTraits::Row FaceArrayTraits::MakeRow(ExportRefs& refs, const VKDSharedData<VKDFaceVector>& data) {
    Row row;
    row.reserve(data->GetData().size());
    // One number is stored per face, in array order, so the row is as long as the array even if a
    // number repeats. An empty array gives an empty row.
    for (const auto& face : data->GetData()) row.push_back(refs.faces->Add(face));
    return row;
}

void FaceArrayTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                 VKDSharedData<VKDFaceVector>& out) {
    // All faces are created up front so that GetObject can fill each in place. A row of {5, 2, 5}
    // gives three faces, the first and third both read from face row 5.
    VKDFaceVector faces(row.size());
    for (size_t i = 0; i < row.size(); ++i) refs.faces->GetObject(row[i], faces[i]);
    // Assigned after the loop, so an exception while a face is being resolved leaves out with its
    // earlier value.
    out = GetSharedData(faces);
}

// A plain function with the row type fixed, so callers can ask for this table without spelling out
// the template. The vector, face and weight tables below follow the same pattern.
std::shared_ptr<VKIExporterT<VKDSharedData<VKDIndexVector>>> GetOrCreateUInt32ArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDSharedData<VKDIndexVector>>(manager);
}

std::shared_ptr<VKIImporterT<VKDSharedData<VKDIndexVector>>> GetOrCreateUInt32ArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDSharedData<VKDIndexVector>>(manager);
}

// The slot is a non-const reference because it is typically a member of another table's refs, as
// refs.faces is for the face array table; its type selects the table that AttachExporter works
// with.
void AttachUInt32ArrayExporter(const std::shared_ptr<VKCExporterManager>& manager,
                               std::shared_ptr<VKIExporterT<VKDSharedData<VKDIndexVector>>>& slot) {
    AttachExporter(manager, slot);
}

void AttachUInt32ArrayImporter(const std::shared_ptr<VKCImporterManager>& manager,
                               std::shared_ptr<VKIImporterT<VKDSharedData<VKDIndexVector>>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDSharedData<VKDVec3fVector>>> GetOrCreateVector3ArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDSharedData<VKDVec3fVector>>(manager);
}

std::shared_ptr<VKIImporterT<VKDSharedData<VKDVec3fVector>>> GetOrCreateVector3ArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDSharedData<VKDVec3fVector>>(manager);
}

void AttachVector3ArrayExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                std::shared_ptr<VKIExporterT<VKDSharedData<VKDVec3fVector>>>& slot) {
    AttachExporter(manager, slot);
}

void AttachVector3ArrayImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                std::shared_ptr<VKIImporterT<VKDSharedData<VKDVec3fVector>>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDSharedData<VKDVec2fVector>>> GetOrCreateVector2ArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDSharedData<VKDVec2fVector>>(manager);
}

std::shared_ptr<VKIImporterT<VKDSharedData<VKDVec2fVector>>> GetOrCreateVector2ArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDSharedData<VKDVec2fVector>>(manager);
}

void AttachVector2ArrayExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                std::shared_ptr<VKIExporterT<VKDSharedData<VKDVec2fVector>>>& slot) {
    AttachExporter(manager, slot);
}

void AttachVector2ArrayImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                std::shared_ptr<VKIImporterT<VKDSharedData<VKDVec2fVector>>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDSharedData<VKDFaceVector>>> GetOrCreateFaceDataArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDSharedData<VKDFaceVector>>(manager);
}

std::shared_ptr<VKIImporterT<VKDSharedData<VKDFaceVector>>> GetOrCreateFaceDataArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDSharedData<VKDFaceVector>>(manager);
}

void AttachFaceDataArrayExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                 std::shared_ptr<VKIExporterT<VKDSharedData<VKDFaceVector>>>& slot) {
    AttachExporter(manager, slot);
}

void AttachFaceDataArrayImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                 std::shared_ptr<VKIImporterT<VKDSharedData<VKDFaceVector>>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDSharedData<VKDWeightMap>>> GetOrCreateWeightInfoMapExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDSharedData<VKDWeightMap>>(manager);
}

std::shared_ptr<VKIImporterT<VKDSharedData<VKDWeightMap>>> GetOrCreateWeightInfoMapImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDSharedData<VKDWeightMap>>(manager);
}

void AttachWeightInfoMapExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                 std::shared_ptr<VKIExporterT<VKDSharedData<VKDWeightMap>>>& slot) {
    AttachExporter(manager, slot);
}

void AttachWeightInfoMapImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                 std::shared_ptr<VKIImporterT<VKDSharedData<VKDWeightMap>>>& slot) {
    AttachImporter(manager, slot);
}

// Serves single faces, as opposed to the face array functions above; the array table depends on
// this one for its elements.
std::shared_ptr<VKIExporterT<VKDFaceData>> GetOrCreateFaceDataExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDFaceData>(manager);
}

std::shared_ptr<VKIImporterT<VKDFaceData>> GetOrCreateFaceDataImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDFaceData>(manager);
}

void AttachFaceDataExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDFaceData>>& slot) {
    AttachExporter(manager, slot);
}

// Called by the face array table's AttachImporters, which makes the stored row numbers resolvable
// in its MakeObject.
void AttachFaceDataImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDFaceData>>& slot) {
    AttachImporter(manager, slot);
}

} // namespace Velkor::serialize
