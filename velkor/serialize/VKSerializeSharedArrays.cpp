#include "framework/foundation/ZTException.h"
#include "velkor/serialize/VKSerializeFactories.h"

namespace Velkor::serialize {

using UInt32Traits = serialize_traits<VKDSharedData<VKDIndexVector>>;
using Vector3Traits = serialize_traits<VKDSharedData<VKDVec3fVector>>;
using Vector2Traits = serialize_traits<VKDSharedData<VKDVec2fVector>>;
using WeightTraits = serialize_traits<VKDSharedData<VKDWeightMap>>;
using FaceTraits = serialize_traits<VKDFaceData>;
using FaceArrayTraits = serialize_traits<VKDSharedData<VKDFaceVector>>;

static_assert(sizeof(Imath::V3f) == 12 && sizeof(Imath::V2f) == 8);

const std::vector<VKDChunkColumn>& UInt32Traits::Columns() {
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
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelData, kShapeMap, kKindUInt32, kKindDouble)};
    return columns;
}

void WeightTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteUInt32(uint32_t(row.size()));
    for (const auto& [key, weight] : row) {
        stream.WriteUInt32(key);
        stream.WriteDouble(weight);
    }
}

void WeightTraits::ReadCell(size_t, VKIImportStream& stream, Row& row) {
    row.clear();
    const uint32_t count = ReadCount(stream, 12, sizeof(Row::value_type) + 32);
    for (uint32_t i = 0; i < count; ++i) {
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
    for (uint32_t i = 0; i < 4; ++i) row.index[i] = face.GetIndex(i);
    return row;
}

void FaceTraits::MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDFaceData& out) {
    out = VKDFaceData(row.index[0], row.index[1], row.index[2], row.index[3]);
}

const std::vector<VKDChunkColumn>& FaceArrayTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelData, kShapeArray, kKindIndexArray, kKindInt32)};
    return columns;
}

void FaceArrayTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachFaceDataExporter(manager, refs.faces);
}

void FaceArrayTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachFaceDataImporter(manager, refs.faces);
}

FaceArrayTraits::Row FaceArrayTraits::MakeRow(ExportRefs& refs, const VKDSharedData<VKDFaceVector>& data) {
    Row row;
    row.reserve(data->GetData().size());
    for (const auto& face : data->GetData()) row.push_back(refs.faces->Add(face));
    return row;
}

void FaceArrayTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                 VKDSharedData<VKDFaceVector>& out) {
    VKDFaceVector faces(row.size());
    for (size_t i = 0; i < row.size(); ++i) refs.faces->GetObject(row[i], faces[i]);
    out = GetSharedData(faces);
}

VELKOR_DEFINE_SERIALIZER_FACTORIES(UInt32Array, VKDSharedData<VKDIndexVector>)
VELKOR_DEFINE_SERIALIZER_FACTORIES(Vector3Array, VKDSharedData<VKDVec3fVector>)
VELKOR_DEFINE_SERIALIZER_FACTORIES(Vector2Array, VKDSharedData<VKDVec2fVector>)
VELKOR_DEFINE_SERIALIZER_FACTORIES(FaceDataArray, VKDSharedData<VKDFaceVector>)
VELKOR_DEFINE_SERIALIZER_FACTORIES(WeightInfoMap, VKDSharedData<VKDWeightMap>)
VELKOR_DEFINE_SERIALIZER_FACTORIES(FaceData, VKDFaceData)

} // namespace Velkor::serialize
