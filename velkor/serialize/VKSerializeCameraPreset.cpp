/*
 * Stores a camera preset as a row of twelve plain cells, with no references to other tables.
 * CameraPresetToRow and RowToCameraPreset convert between the camera and the row, and both
 * directions pass through RequireFiniteCamera: MakeRow checks the finished row, RowToCameraPreset
 * checks before it touches its output. The column order is repeated in Columns, ReadCell and
 * WriteRow and has to be the same in all three.
 */
#include "velkor/serialize/VKSerializeTypes.h"

#include "velkor/serialize/VKSerializeFinite.h"

namespace Velkor::serialize {

using Traits = serialize_traits<VKDPresetCamera>;

// The helper gives both kinds of a column the same value, as these are all single cells. The list
// is built on the first call and shared afterwards.
const std::vector<VKDChunkColumn>& Traits::Columns() {
    const auto single = [](const Zantor::ZTString& label, int32_t kind) {
        return VKDChunkColumn(label, kShapeSingle, kind, kind);
    };
    static const std::vector<VKDChunkColumn> columns = {
        single(kSerializeLabelPosision, kKindVector3d),      single(kSerializeLabelRotation, kKindQuatd),
        single(kSerializeLabelTargetDistance, kKindDouble),  single(kSerializeLabelUpGuide, kKindVector3f),
        single(kSerializeLabelTwist, kKindDouble),           single(kSerializeLabelFrustumNear, kKindDouble),
        single(kSerializeLabelFrustumFar, kKindDouble),      single(kSerializeLabelFrustumLeft, kKindDouble),
        single(kSerializeLabelFrustumRight, kKindDouble),    single(kSerializeLabelFrustumBottom, kKindDouble),
        single(kSerializeLabelFrustumTop, kKindDouble),      single(kSerializeLabelIsOrthographic, kKindUInt32),
    };
    return columns;
}

// The cases follow Columns by position; the default is column 11, the orthographic flag.
void Traits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.position = stream.ReadVector3d(); break;
    case 1: row.rotation = stream.ReadQuatd(); break;
    case 2: row.targetDistance = stream.ReadDouble(); break;
    case 3: row.upGuide = stream.ReadVector3f(); break;
    case 4: row.twist = stream.ReadDouble(); break;
    case 5: row.nearPlane = stream.ReadDouble(); break;
    case 6: row.farPlane = stream.ReadDouble(); break;
    case 7: row.left = stream.ReadDouble(); break;
    case 8: row.right = stream.ReadDouble(); break;
    case 9: row.bottom = stream.ReadDouble(); break;
    case 10: row.top = stream.ReadDouble(); break;
    default: row.orthographic = stream.ReadUInt32(); break;
    }
}

void Traits::ReadRow(VKIImportStream& stream, Row& row) {
    // The 12 is the number of entries in Columns; a column added there has to be counted here too.
    for (size_t column = 0; column < 12; ++column) ReadCell(column, stream, row);
}

void Traits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteVector3d(row.position);
    stream.WriteQuatd(row.rotation);
    stream.WriteDouble(row.targetDistance);
    stream.WriteVector3f(row.upGuide);
    // These seven doubles are columns 4 to 10, in that order; moving one here would silently swap
    // values on reading, since the cells all have the same size and kind.
    for (double v : {row.twist, row.nearPlane, row.farPlane, row.left, row.right, row.bottom, row.top})
        stream.WriteDouble(v);
    stream.WriteUInt32(row.orthographic);
}

Traits::Row CameraPresetToRow(const VKDPresetCamera& camera) {
    Traits::Row row;
    row.position = camera.GetLocation().GetPosition();
    row.rotation = camera.GetLocation().GetRotation();
    row.targetDistance = camera.GetTargetDistance();
    const V3d& up = camera.GetUpGuide();
    // The up guide is stored in single precision, so it does not come back exactly: 0.1 returns as
    // about 0.10000000149. The position and rotation keep their doubles.
    row.upGuide = Imath::V3f(float(up.x), float(up.y), float(up.z));
    row.twist = camera.GetTwist();
    const Imath::Frustumd f = camera.GetFrustum();
    row.nearPlane = f.nearPlane();
    row.farPlane = f.farPlane();
    row.left = f.left();
    row.right = f.right();
    row.bottom = f.bottom();
    row.top = f.top();
    row.orthographic = f.orthographic() ? 1 : 0;
    return row;
}

namespace {

// A camera placed, aimed or framed by a value that is no finite number would show nothing: refused when
// read and when written.
void RequireFiniteCamera(const Traits::Row& row) {
    RequireFinite(row.position);
    // The up guide's floats are widened because an initializer list holds one type. The
    // orthographic flag is an integer and needs no such test.
    RequireFinite({row.rotation.r, row.rotation.v.x, row.rotation.v.y, row.rotation.v.z, row.targetDistance,
                   double(row.upGuide.x), double(row.upGuide.y), double(row.upGuide.z), row.twist, row.nearPlane,
                   row.farPlane, row.left, row.right, row.bottom, row.top});
    // Finite parts whose squares overflow (components from 1e154) place the camera at no distance and turn
    // its view by a matrix of infinities: the rotation is kept as stored, so it is refused instead.
    if (!std::isfinite(row.position.length2()) || !std::isfinite(row.rotation.r * row.rotation.r + (row.rotation.v ^ row.rotation.v)))
        throw Zantor::ZTException(kBadPreset, __FILE__, __LINE__, "a camera placed or turned past what a distance holds");
}

} // namespace

void RowToCameraPreset(const Traits::Row& row, VKDPresetCamera& out) {
    // Checked first, so a refused row leaves out unchanged.
    RequireFiniteCamera(row);
    VKDLocation location;
    location.SetPosition(row.position);
    location.SetRotation(row.rotation);  // a camera's rotation is kept as stored
    out.SetLocation(location);
    out.SetTargetDistance(row.targetDistance);
    // The floats widen back to doubles without further loss.
    out.SetUpGuide(V3d(row.upGuide.x, row.upGuide.y, row.upGuide.z));
    out.SetTwist(row.twist);
    // Imath's constructor takes top before bottom, while the row and the columns hold bottom
    // before top; passing them in column order would turn the view upside down. A flag other than
    // 0 counts as orthographic.
    out.SetFrustum(
        Imath::Frustumd(row.nearPlane, row.farPlane, row.left, row.right, row.top, row.bottom, row.orthographic != 0));
}

Traits::Row Traits::MakeRow(ExportRefs&, const VKDPresetCamera& camera) {
    Row row = CameraPresetToRow(camera);
    // Tested on the row, not the camera, so the up guide is judged as the floats that would be
    // stored. A throw here comes before the row is handed back for writing.
    RequireFiniteCamera(row);
    return row;
}

void Traits::MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDPresetCamera& out) {
    RowToCameraPreset(row, out);
}

std::shared_ptr<VKIExporterT<VKDPresetCamera>> GetOrCreateCameraPresetExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDPresetCamera>(manager);
}

std::shared_ptr<VKIImporterT<VKDPresetCamera>> GetOrCreateCameraPresetImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDPresetCamera>(manager);
}

void AttachCameraPresetExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                std::shared_ptr<VKIExporterT<VKDPresetCamera>>& slot) {
    AttachExporter(manager, slot);
}

void AttachCameraPresetImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                std::shared_ptr<VKIImporterT<VKDPresetCamera>>& slot) {
    AttachImporter(manager, slot);
}

} // namespace Velkor::serialize
