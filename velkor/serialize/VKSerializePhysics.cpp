/*
 * Saves and loads physics presets as table rows: rigid bodies and constraints grouped into items,
 * and skirts made of a net, face arrays and collisions. Composite presets store row references to
 * their parts, so AttachExporters or AttachImporters must fill the reference slots before MakeRow
 * or MakeObject uses them. On saving, MakeRow flattens an object into a row and WriteRow emits its
 * cells; on loading, ReadRow or ReadCell refills the row and MakeObject resolves it into an
 * object. In each table, Columns, WriteRow and ReadCell must agree on the cell order, which the
 * compiler does not check.
 */
#include "velkor/serialize/VKSerializePhysics.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "framework/foundation/ZTException.h"
#include "velkor/serialize/VKSerializeFinite.h"

namespace Velkor::serialize {

namespace {

VKDChunkColumn Single(const Zantor::ZTString& label, VKDValueKind kind) {
    return VKDChunkColumn(label, kShapeSingle, kind, kind);
}

VKDChunkColumn Array(const Zantor::ZTString& label, VKDValueKind kind) {
    return VKDChunkColumn(label, kShapeArray, kKindIndexArray, kind);
}

// Every cell of a row in column order, as the writer laid them out.
template <class Traits>
void ReadCells(VKIImportStream& stream, typename Traits::Row& row) {
    // Going through ReadCell leaves one column-to-field mapping for both whole-row and
    // single-column reading. Each call advances the stream, so no column may be skipped or taken
    // out of turn.
    for (size_t column = 0; column < Traits::Columns().size(); ++column) Traits::ReadCell(column, stream, row);
}

// One bit for each of the sixteen entries in a body's targetFlags bitset.
constexpr uint32_t kTargetFlagBits = 0xFFFF;

// A preset from a downloaded file is refused whole when a value it places or sizes by is no finite number
// (RequireFinite): taken, it would make a net and a skirt of NaN. The writers refuse the same values, so
// that a save never makes a file its reader refuses.

// A skirt's places and sizes stay within this many units: the cloth solver squares distances and sums
// forces of them, and a finite 1e21 overflows it to NaN within ten steps. No character comes near.
constexpr double kSkirtReach = 1e6;

// The finite test has to come first: a comparison with NaN is false, so NaN would slip through the
// limit test below. The limit itself is still accepted and the sign does not matter, so 1000000
// and -1000000 pass while -1000001 throws.
void RequireWithinSkirtReach(std::initializer_list<double> values) {
    RequireFinite(values);
    for (const double v : values)
        if (std::fabs(v) > kSkirtReach)
            throw Zantor::ZTException(1, __FILE__, __LINE__, "a skirt preset value beyond the cloth solver's reach");
}

// Limits each component on its own, not the length: (1e6, 1e6, 1e6) passes although it is about
// 1.73e6 long.
void RequireWithinSkirtReach(const V3d& v) { RequireWithinSkirtReach({v.x, v.y, v.z}); }

// The whole location goes through the finite test, but the reach applies to its position alone, as
// only that is a distance.
void RequireWithinSkirtReach(const VKDLocation& location) {
    RequireFinite(location);
    RequireWithinSkirtReach(location.GetPosition());
}

// Shared by rigid bodies, constraints and skirt collisions, whose rows all refer to names and
// locations by row number. The overload below does the same for importing.
void AttachNamesAndLocations(const std::shared_ptr<VKCExporterManager>& manager, VKDNameLocationRefs& refs) {
    AttachNameExporter(manager, refs.names);
    AttachLocationExporter(manager, refs.locations);
}

void AttachNamesAndLocations(const std::shared_ptr<VKCImporterManager>& manager, VKDNameLocationImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
    AttachLocationImporter(manager, refs.locations);
}

} // namespace

// ---- preset_bullet_rigidbody ----

using RigidBodyTraits = serialize_traits<VKDBulletPresetRigidBody>;

// The position in this list is the column number ReadCell switches on, from 0 for the name to 13
// for the node description. A column added or moved here needs the same change in WriteRow and in
// the cases of ReadCell. Name, node name and location are Int32 because the cells hold row
// references, not the values themselves.
const std::vector<VKDChunkColumn>& RigidBodyTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Single(kSerializeLabelName, kKindInt32),          Single(kSerializeLabelNodeName, kKindInt32),
        Single(kSerializeLabelShape, kKindUInt32),        Single(kSerializeLabelMoveMode, kKindUInt32),
        Single(kSerializeLabelSize, kKindVector3d),       Single(kSerializeLabelLocation, kKindInt32),
        Single(kSerializeLabelMass, kKindDouble),         Single(kSerializeLabelTranslateDamping, kKindDouble),
        Single(kSerializeLabelRotateDamping, kKindDouble), Single(kSerializeLabelRestitution, kKindDouble),
        Single(kSerializeLabelFriction, kKindDouble),     Single(kSerializeLabelGroupIndex, kKindUInt32),
        Single(kSerializeLabelTargetIndex, kKindUInt32),  Single(kSerializeLabelNodeDescription, kKindString)};
    return columns;
}

void RigidBodyTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.name);
    stream.WriteInt32(row.nodeName);
    stream.WriteUInt32(row.shape);
    stream.WriteUInt32(row.moveMode);
    stream.WriteVector3d(row.size);
    stream.WriteInt32(row.location);
    // Columns 6 to 10, in that order; swapping two of these doubles would still compile and read
    // back, but into the wrong fields.
    for (double value : {row.mass, row.translateDamping, row.rotateDamping, row.restitution, row.friction})
        stream.WriteDouble(value);
    stream.WriteUInt32(row.groupIndex);
    stream.WriteUInt32(row.targetIndex);
    stream.WriteString(row.nodeDescription);
}

void RigidBodyTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.name = stream.ReadInt32(); break;
    case 1: row.nodeName = stream.ReadInt32(); break;
    case 2: row.shape = stream.ReadUInt32(); break;
    case 3: row.moveMode = stream.ReadUInt32(); break;
    case 4: row.size = stream.ReadVector3d(); break;
    case 5: row.location = stream.ReadInt32(); break;
    case 6: row.mass = stream.ReadDouble(); break;
    case 7: row.translateDamping = stream.ReadDouble(); break;
    case 8: row.rotateDamping = stream.ReadDouble(); break;
    case 9: row.restitution = stream.ReadDouble(); break;
    case 10: row.friction = stream.ReadDouble(); break;
    case 11: row.groupIndex = stream.ReadUInt32(); break;
    case 12: row.targetIndex = stream.ReadUInt32(); break;
    // Takes column 13, and would take any higher number too; ReadCells stops at the size of
    // Columns, so it does not pass one.
    default: row.nodeDescription = stream.ReadString(); break;
    }
}

void RigidBodyTraits::ReadRow(VKIImportStream& stream, Row& row) { ReadCells<RigidBodyTraits>(stream, row); }

void RigidBodyTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNamesAndLocations(manager, refs);
}

void RigidBodyTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNamesAndLocations(manager, refs);
}

// All the checks run before the first Add, so a body that is refused here leaves no name or
// location rows behind in the exporters.
RigidBodyTraits::Row RigidBodyTraits::MakeRow(ExportRefs& refs, const VKDBulletPresetRigidBody& body) {
    RequireFinite(body.size);
    RequireFinite(body.GetLocation());
    RequireFinite({body.mass, body.translateDamping, body.rotateDamping, body.restitution, body.friction});
    Row row;
    row.name = refs.names->Add(body.name);
    row.nodeName = refs.names->Add(body.nodeName);
    row.shape = uint32_t(body.shape);
    row.moveMode = uint32_t(body.moveMode);
    row.size = body.size;
    row.location = refs.locations->Add(body.GetLocation());
    row.mass = body.mass;
    row.translateDamping = body.translateDamping;
    row.rotateDamping = body.rotateDamping;
    row.restitution = body.restitution;
    row.friction = body.friction;
    // Stored unsigned and cast back in MakeObject, so a negative index survives the round trip: -1
    // is written as 4294967295 and comes back as -1.
    row.groupIndex = uint32_t(body.groupIndex);
    // Packs the sixteen flags into the low bits, flag 0 lowest: flags 0 and 3 set give 1 + 8 = 9.
    row.targetIndex = uint32_t(body.targetFlags.to_ulong());
    row.nodeDescription = body.nodeDescription;
    return row;
}

void RigidBodyTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                 VKDBulletPresetRigidBody& out) {
    // Everything is done on a copy of the target, and the target is assigned only at the end. A
    // value that fails a check therefore throws with the target unchanged, even though some fields
    // of the copy are already filled by then.
    VKDBulletPresetRigidBody body = out;
    refs.names->GetObject(row.name, body.name);
    refs.names->GetObject(row.nodeName, body.nodeName);
    body.size = row.size;
    body.mass = row.mass;
    body.translateDamping = row.translateDamping;
    body.rotateDamping = row.rotateDamping;
    body.restitution = row.restitution;
    body.friction = row.friction;
    body.groupIndex = int32_t(row.groupIndex);
    body.nodeDescription = row.nodeDescription;
    VKDLocation location = body.GetLocation();
    refs.locations->GetObject(row.location, location);
    // The numbers are tested as read from the row, and the location after its reference has been
    // resolved, since the row holds only its row number.
    RequireFinite(row.size);
    RequireFinite({row.mass, row.translateDamping, row.rotateDamping, row.restitution, row.friction});
    RequireFinite(location);
    body.SetLocation(location);
    body.SetShape(int32_t(row.shape));
    body.SetMoveMode(int32_t(row.moveMode));
    // Drops bits above the sixteen flags that a file may carry: 0x10003 becomes 0x0003, which sets
    // flags 0 and 1.
    body.targetFlags = std::bitset<16>(row.targetIndex & kTargetFlagBits);
    out = std::move(body);
}

// ---- preset_bullet_constraint ----

using ConstraintTraits = serialize_traits<VKDBulletPresetConstraint>;

namespace {

// The six triples in column order.
V3d ConstraintTraits::Row::*const kConstraintTriples[] = {
    &ConstraintTraits::Row::translateLimitMin, &ConstraintTraits::Row::translateLimitMax,
    &ConstraintTraits::Row::rotateLimitMin,    &ConstraintTraits::Row::rotateLimitMax,
    &ConstraintTraits::Row::translateStiffness, &ConstraintTraits::Row::rotateStiffness};
// Runs parallel to kConstraintTriples: the same index must name the same quantity in the row and
// in the preset. All entries have the same member type, so a mismatch would compile and silently
// exchange limits or stiffnesses.
V3d VKDBulletPresetConstraint::*const kConstraintFields[] = {
    &VKDBulletPresetConstraint::translateLimitMin, &VKDBulletPresetConstraint::translateLimitMax,
    &VKDBulletPresetConstraint::rotateLimitMin,    &VKDBulletPresetConstraint::rotateLimitMax,
    &VKDBulletPresetConstraint::translateStiffness, &VKDBulletPresetConstraint::rotateStiffness};
// The reference cells come before the triples, so column 4 is triple 0 and column 9 is triple 5.
constexpr size_t kConstraintRefColumns = 4;

} // namespace

// Four row references, then six vectors in the order of kConstraintTriples, which WriteRow and
// ReadCell follow by index. Moving a vector column means moving its entry in that array and in
// kConstraintFields as well.
const std::vector<VKDChunkColumn>& ConstraintTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Single(kSerializeLabelName, kKindInt32),
        Single(kSerializeLabelMasterName, kKindInt32),
        Single(kSerializeLabelSlaveName, kKindInt32),
        Single(kSerializeLabelLocation, kKindInt32),
        Single(kSerializeLabelTranslateLimitMin, kKindVector3d),
        Single(kSerializeLabelTranslateLimitMax, kKindVector3d),
        Single(kSerializeLabelRotateLimitMin, kKindVector3d),
        Single(kSerializeLabelRotateLimitMax, kKindVector3d),
        Single(kSerializeLabelTranslateStiffness, kKindVector3d),
        Single(kSerializeLabelRotateStiffness, kKindVector3d)};
    return columns;
}

void ConstraintTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    for (int32_t ref : {row.name, row.master, row.slave, row.location}) stream.WriteInt32(ref);
    for (auto triple : kConstraintTriples) stream.WriteVector3d(row.*triple);
}

void ConstraintTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.name = stream.ReadInt32(); break;
    case 1: row.master = stream.ReadInt32(); break;
    case 2: row.slave = stream.ReadInt32(); break;
    case 3: row.location = stream.ReadInt32(); break;
    // The column must lie between 4 and 9 here, or the index leaves the array; ReadCells keeps to
    // that by counting up to the size of Columns.
    default: row.*kConstraintTriples[column - kConstraintRefColumns] = stream.ReadVector3d(); break;
    }
}

void ConstraintTraits::ReadRow(VKIImportStream& stream, Row& row) { ReadCells<ConstraintTraits>(stream, row); }

void ConstraintTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNamesAndLocations(manager, refs);
}

void ConstraintTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNamesAndLocations(manager, refs);
}

ConstraintTraits::Row ConstraintTraits::MakeRow(ExportRefs& refs, const VKDBulletPresetConstraint& constraint) {
    RequireFinite(constraint.GetLocation());
    Row row;
    row.name = refs.names->Add(constraint.name);
    // Body 0 is the master and body 1 the slave. MakeObject relies on the same assignment, and
    // changing one side alone would exchange the two bodies on loading.
    row.master = refs.names->Add(constraint.bodyNames[0]);
    row.slave = refs.names->Add(constraint.bodyNames[1]);
    row.location = refs.locations->Add(constraint.GetLocation());
    for (size_t i = 0; i < std::size(kConstraintTriples); ++i) {
        // Each triple is tested just before it is copied, through the two parallel arrays, so a
        // new triple added to both is checked without further code.
        RequireFinite(constraint.*kConstraintFields[i]);
        row.*kConstraintTriples[i] = constraint.*kConstraintFields[i];
    }
    return row;
}

void ConstraintTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                  VKDBulletPresetConstraint& out) {
    // A working copy, as for rigid bodies: the target changes only in the final move, after the
    // location and all six triples have passed.
    VKDBulletPresetConstraint constraint = out;
    refs.names->GetObject(row.name, constraint.name);
    refs.names->GetObject(row.master, constraint.bodyNames[0]);
    refs.names->GetObject(row.slave, constraint.bodyNames[1]);
    VKDLocation location = constraint.GetLocation();
    refs.locations->GetObject(row.location, location);
    RequireFinite(location);
    // Tests the row's triples in a pass of their own, so the copy receives its location and
    // vectors only once every value is known to be finite.
    for (size_t i = 0; i < std::size(kConstraintTriples); ++i) RequireFinite(row.*kConstraintTriples[i]);
    constraint.SetLocation(location);
    for (size_t i = 0; i < std::size(kConstraintTriples); ++i) constraint.*kConstraintFields[i] = row.*kConstraintTriples[i];
    out = std::move(constraint);
}

// ---- preset_bullet_item ----

using ItemTraits = serialize_traits<VKDBulletPresetItem>;

// Both cells are arrays of row references into the rigid body and constraint tables; an item has
// no values of its own.
const std::vector<VKDChunkColumn>& ItemTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Array(kSerializeLabelRigidBody, kKindInt32),
                                                        Array(kSerializeLabelConstraint, kKindInt32)};
    return columns;
}

void ItemTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    WriteInt32Vector(stream, row.rigidBodies);
    WriteInt32Vector(stream, row.constraints);
}

void ItemTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    // Column 0 is the rigid bodies and any other number the constraints, which is enough for a
    // table of two columns.
    ReadInt32Vector(stream, column == 0 ? row.rigidBodies : row.constraints);
}

void ItemTraits::ReadRow(VKIImportStream& stream, Row& row) { ReadCells<ItemTraits>(stream, row); }

// Attaches only the two tables the item refers to directly. Names and locations follow from there,
// since the rigid body and constraint traits attach those themselves.
void ItemTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachBulletPresetRigidBodyExporter(manager, refs.rigidBodies);
    AttachBulletPresetConstraintExporter(manager, refs.constraints);
}

void ItemTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachBulletPresetRigidBodyImporter(manager, refs.rigidBodies);
    AttachBulletPresetConstraintImporter(manager, refs.constraints);
}

// No value is tested here: the finite checks belong to the MakeRow of the rigid body and
// constraint tables, and an item only collects the references.
ItemTraits::Row ItemTraits::MakeRow(ExportRefs& refs, const VKDBulletPresetItem& item) {
    Row row;
    row.rigidBodies = AddRows(item.rigidBodies, *refs.rigidBodies);
    row.constraints = AddRows(item.constraints, *refs.constraints);
    return row;
}

// Both lists are resolved into locals before either is moved into the target, so an exception
// while resolving the constraints does not leave new bodies next to old constraints.
void ItemTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDBulletPresetItem& out) {
    std::vector<VKDBulletPresetRigidBody> bodies = ResolveRows(row.rigidBodies, *refs.rigidBodies);
    std::vector<VKDBulletPresetConstraint> constraints = ResolveRows(row.constraints, *refs.constraints);
    out.rigidBodies = std::move(bodies);
    out.constraints = std::move(constraints);
}

// ---- preset_skirtcollision ----

using CollisionTraits = serialize_traits<VKDSkirtPresetCollision>;

// The bone name and the location are row references, while radius and length are stored in the row
// directly.
const std::vector<VKDChunkColumn>& CollisionTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Single(kSerializeLabelBoneName, kKindInt32), Single(kSerializeLabelLocation, kKindInt32),
        Single(kSerializeLabelRadius, kKindDouble), Single(kSerializeLabelLength, kKindDouble)};
    return columns;
}

void CollisionTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.boneName);
    stream.WriteInt32(row.location);
    stream.WriteDouble(row.radius);
    stream.WriteDouble(row.length);
}

void CollisionTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.boneName = stream.ReadInt32(); break;
    case 1: row.location = stream.ReadInt32(); break;
    case 2: row.radius = stream.ReadDouble(); break;
    default: row.length = stream.ReadDouble(); break;
    }
}

void CollisionTraits::ReadRow(VKIImportStream& stream, Row& row) { ReadCells<CollisionTraits>(stream, row); }

void CollisionTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNamesAndLocations(manager, refs);
}

void CollisionTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNamesAndLocations(manager, refs);
}

// The location's position, the radius and the length must all stay within the skirt reach. They
// are tested before anything is added, so a refused collision adds no rows.
CollisionTraits::Row CollisionTraits::MakeRow(ExportRefs& refs, const VKDSkirtPresetCollision& collision) {
    RequireWithinSkirtReach(collision.GetLocation());
    RequireWithinSkirtReach({collision.radius, collision.length});
    // The row is filled by position, so these values must stay in the order of its fields: bone
    // name, location, radius, length. Inside braces they are also evaluated left to right, so the
    // name is added before the location.
    return Row{refs.names->Add(collision.boneName), refs.locations->Add(collision.GetLocation()), collision.radius,
               collision.length};
}

void CollisionTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                 VKDSkirtPresetCollision& out) {
    // Name and location start from defaults and not from the target's present values, unlike in
    // the rigid body and constraint tables. The target's fields are assigned only below the
    // checks, so a refused row leaves all four as they were.
    VKDName name;
    refs.names->GetObject(row.boneName, name);
    VKDLocation location;
    refs.locations->GetObject(row.location, location);
    RequireWithinSkirtReach(location);
    RequireWithinSkirtReach({row.radius, row.length});
    out.boneName = name;
    out.SetLocation(location);
    out.radius = row.radius;
    out.length = row.length;
}

// ---- preset_facearray ----

using FaceArrayTraits = serialize_traits<VKDSkirtPresetFaceArray>;

const std::vector<VKDChunkColumn>& FaceArrayTraits::Columns() {
    // The mesh name is a row reference, whereas the indices are plain numbers kept in the row
    // itself and not references to another table.
    static const std::vector<VKDChunkColumn> columns = {Single(kSerializeLabelBelongMeshName, kKindInt32),
                                                        Array(kSerializeLabelIndices, kKindUInt32)};
    return columns;
}

void FaceArrayTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.belongMeshName);
    WriteUInt32Vector(stream, row.indices);
}

void FaceArrayTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    if (column == 0)
        row.belongMeshName = stream.ReadInt32();
    else
        ReadUInt32Vector(stream, row.indices);
}

void FaceArrayTraits::ReadRow(VKIImportStream& stream, Row& row) { ReadCells<FaceArrayTraits>(stream, row); }

void FaceArrayTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNameExporter(manager, refs.names);
}

void FaceArrayTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
}

FaceArrayTraits::Row FaceArrayTraits::MakeRow(ExportRefs& refs, const VKDSkirtPresetFaceArray& faceArray) {
    // Filled by position as well: first the name's row number, then the indices.
    return Row{refs.names->Add(faceArray.belongMeshName), faceArray.GetIndices()};
}

void FaceArrayTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                 VKDSkirtPresetFaceArray& out) {
    // Resolved into a local first, so an exception from the name lookup leaves both the mesh name
    // and the indices of the target unchanged.
    VKDName name;
    refs.names->GetObject(row.belongMeshName, name);
    out.belongMeshName = name;
    out.SetIndices(row.indices);
}

// ---- preset_skirtnet ----

using NetTraits = serialize_traits<VKDSkirtPresetNet>;

// The grid is stored as one flat array of points without its dimensions. Its shape comes from the
// constants of the net class, so changing those would make stored points land in other places.
const std::vector<VKDChunkColumn>& NetTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Array(kSerializeLabelCoordinate, kKindVector3d),
                                                        Single(kSerializeLabelInitWorldLocation, kKindInt32)};
    return columns;
}

void NetTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    WritePlainArray(stream, row.coordinates);
    stream.WriteInt32(row.initWorldLocation);
}

void NetTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    if (column == 0)
        ReadPlainArray(stream, row.coordinates);
    else
        row.initWorldLocation = stream.ReadInt32();
}

void NetTraits::ReadRow(VKIImportStream& stream, Row& row) { ReadCells<NetTraits>(stream, row); }

void NetTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachLocationExporter(manager, refs.locations);
}

void NetTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachLocationImporter(manager, refs.locations);
}

NetTraits::Row NetTraits::MakeRow(ExportRefs& refs, const VKDSkirtPresetNet& net) {
    Row row;
    row.coordinates.reserve(VKDSkirtPresetNet::kPointCount);
    // Columns are the outer loop, so the points of one column lie next to each other and point (r,
    // column) gets index column * kRowCount + r. If kRowCount were 4, point (1, 2) would be number
    // 2 * 4 + 1 = 9. MakeObject inverts exactly this order.
    for (int32_t column = 0; column < VKDSkirtPresetNet::kColumnCount; ++column)
        for (int32_t r = 0; r < VKDSkirtPresetNet::kRowCount; ++r) row.coordinates.push_back(net.GetPoint(r, column));
    // Points and location are all tested before the location is added, so a net that is refused
    // leaves no location row behind.
    for (const V3d& point : row.coordinates) RequireWithinSkirtReach(point);
    RequireWithinSkirtReach(net.GetInitWorldLocation());
    row.initWorldLocation = refs.locations->Add(net.GetInitWorldLocation());
    return row;
}

// Builds a new net and assigns it whole at the end, so a value out of reach throws with the target
// unchanged and nothing of the old net is mixed into the new one.
void NetTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDSkirtPresetNet& out) {
    VKDSkirtPresetNet net;
    // The count comes from the file and may differ from the grid. Missing points keep the values
    // of a default net; surplus points are ignored and not tested either.
    const size_t points = std::min(row.coordinates.size(), size_t(VKDSkirtPresetNet::kPointCount));
    for (size_t i = 0; i < points; ++i) RequireWithinSkirtReach(row.coordinates[i]);
    for (size_t i = 0; i < points; ++i)
        net.SetPoint(int32_t(i % VKDSkirtPresetNet::kRowCount), int32_t(i / VKDSkirtPresetNet::kRowCount),
                     row.coordinates[i]);
    VKDLocation location;
    refs.locations->GetObject(row.initWorldLocation, location);
    RequireWithinSkirtReach(location);
    net.SetInitWorldLocation(location);
    out = net;
}

// ---- preset_skirt ----

using SkirtTraits = serialize_traits<VKDSkirtPreset>;

// One net reference, then two arrays of references, to face arrays and to collisions. The position
// in the collision array is the slot number, so its order carries meaning.
const std::vector<VKDChunkColumn>& SkirtTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Single(kSerializeLabelNet, kKindInt32),
                                                        Array(kSerializeLabelFaceArraySet, kKindInt32),
                                                        Array(kSerializeLabelCollisionArray, kKindInt32)};
    return columns;
}

void SkirtTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.net);
    WriteInt32Vector(stream, row.faceArrays);
    WriteInt32Vector(stream, row.collisions);
}

void SkirtTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    if (column == 0)
        row.net = stream.ReadInt32();
    else
        ReadInt32Vector(stream, column == 1 ? row.faceArrays : row.collisions);
}

void SkirtTraits::ReadRow(VKIImportStream& stream, Row& row) { ReadCells<SkirtTraits>(stream, row); }

// Attaches the three part tables; names and locations are attached by the traits of those parts,
// which is why the skirt needs no slots for them.
void SkirtTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachSkirtPresetNetExporter(manager, refs.nets);
    AttachSkirtPresetFaceArrayExporter(manager, refs.faceArrays);
    AttachSkirtPresetCollisionExporter(manager, refs.collisions);
}

void SkirtTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachSkirtPresetNetImporter(manager, refs.nets);
    AttachSkirtPresetFaceArrayImporter(manager, refs.faceArrays);
    AttachSkirtPresetCollisionImporter(manager, refs.collisions);
}

SkirtTraits::Row SkirtTraits::MakeRow(ExportRefs& refs, const VKDSkirtPreset& preset) {
    Row row;
    row.net = refs.nets->Add(preset.GetNet());
    row.faceArrays = AddRows(preset.GetFaceArrays(), *refs.faceArrays);
    // Every slot is written, including those still at their defaults. Leaving some out would shift
    // the later ones, as MakeObject takes the array position for the slot number.
    for (int32_t slot = 0; slot < VKDSkirtPreset::kCollisionCount; ++slot)
        row.collisions.push_back(refs.collisions->Add(preset.GetCollision(slot)));
    return row;
}

void SkirtTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDSkirtPreset& out) {
    // Starts from a default preset and not from the target, so slots the row does not cover end up
    // at their defaults instead of keeping old collisions. The target is replaced only once all
    // parts are resolved, and an exception from any of them leaves it alone.
    VKDSkirtPreset preset;
    VKDSkirtPresetNet net;
    refs.nets->GetObject(row.net, net);
    preset.SetNet(net);
    preset.SetFaceArrays(ResolveRows(row.faceArrays, *refs.faceArrays));
    // A file may list more or fewer collisions than there are slots: extra references are not
    // resolved at all, and missing ones leave their slots at the default.
    const size_t slots = std::min(row.collisions.size(), size_t(VKDSkirtPreset::kCollisionCount));
    for (size_t slot = 0; slot < slots; ++slot) {
        // Declared inside the loop so that each slot starts from a default collision and cannot
        // inherit values from the slot before it.
        VKDSkirtPresetCollision collision;
        refs.collisions->GetObject(row.collisions[slot], collision);
        preset.SetCollision(int32_t(slot), collision);
    }
    out = std::move(preset);
}

// ---- factories ----

VK_DEFINE_TABLE_FUNCTIONS(BulletPresetRigidBody, VKDBulletPresetRigidBody)
VK_DEFINE_TABLE_FUNCTIONS(BulletPresetConstraint, VKDBulletPresetConstraint)
VK_DEFINE_TABLE_FUNCTIONS(BulletPresetItem, VKDBulletPresetItem)
VK_DEFINE_TABLE_FUNCTIONS(SkirtPresetCollision, VKDSkirtPresetCollision)
VK_DEFINE_TABLE_FUNCTIONS(SkirtPresetFaceArray, VKDSkirtPresetFaceArray)
VK_DEFINE_TABLE_FUNCTIONS(SkirtPresetNet, VKDSkirtPresetNet)
VK_DEFINE_TABLE_FUNCTIONS(SkirtPreset, VKDSkirtPreset)

} // namespace Velkor::serialize
