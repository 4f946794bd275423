/*
 * Stores the catalog's angles, alignments and movables, each both as a plain information record
 * and as a live catalog item. MakeRow puts shared parts such as names, cameras, locations and
 * thumbnails into tables of their own and keeps their row numbers; MakeObject resolves those
 * numbers again. The information records point at a common base row and the live items at a common
 * item row, which hold the name and comment for all kinds. The attach functions have to fill refs
 * before either conversion runs, and the factories at the end give other code access to the
 * tables.
 */
#include "velkor/serialize/VKSerializeCatalog.h"

#include "velkor/serialize/VKCCatalogAlignment.h"
#include "velkor/serialize/VKCCatalogAngle.h"
#include "velkor/serialize/VKCCatalogMovable.h"
#include "velkor/serialize/VKSerializeBank.h"
#include "velkor/serialize/VKSerializeCharacterParts.h"
#include "velkor/serialize/VKSerializePose.h"
#include "velkor/serialize/VKSerializeStage.h"

namespace Velkor::serialize {

// The layout shared by rows made of two references and a list: the two numbers first, then the
// list. ReadRefRefListCell reads the cells back in the same order.
void WriteRefRefListRow(VKIExportStream& stream, const VKDRefRefListRow& row) {
    stream.WriteInt32(row.first);
    stream.WriteInt32(row.second);
    WriteInt32Vector(stream, row.list);
}

// Column 0 is first, 1 is second and any other index is taken as the list, so the caller has to
// keep to three columns.
void ReadRefRefListCell(size_t column, VKIImportStream& stream, VKDRefRefListRow& row) {
    if (column == 0)
        row.first = stream.ReadInt32();
    else if (column == 1)
        row.second = stream.ReadInt32();
    else
        ReadInt32Vector(stream, row.list);
}

// Differs from the list row in its last cell alone, which is a map from one row number to another,
// such as name row to location row.
void WriteRefRefMapRow(VKIExportStream& stream, const VKDRefRefMapRow& row) {
    stream.WriteInt32(row.first);
    stream.WriteInt32(row.second);
    WriteInt32Map(stream, row.map);
}

// The two references are read as in the list row; the third column has to go through ReadInt32Map
// to match what WriteRefRefMapRow put out.
void ReadRefRefMapCell(size_t column, VKIImportStream& stream, VKDRefRefMapRow& row) {
    if (column == 0)
        row.first = stream.ReadInt32();
    else if (column == 1)
        row.second = stream.ReadInt32();
    else
        ReadInt32Map(stream, row.map);
}

// ---- catalog_info_base ----

using BaseTraits = serialize_traits<VKDCatalogInfoBase>;

// The name is a reference into the name table, while the comment is stored in the row itself as a
// string.
const std::vector<VKDChunkColumn>& BaseTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelName), VKDChunkColumn(kSerializeLabelComment, kShapeSingle, kKindString, kKindString)};
    return columns;
}

void BaseTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.name);
    stream.WriteString(row.comment);
}

void BaseTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    if (column == 0)
        row.name = stream.ReadInt32();
    else
        row.comment = stream.ReadString();
}

// Cell 0 before cell 1, the order WriteRow uses; the cells carry no marks in these functions that
// would tell them apart.
void BaseTraits::ReadRow(VKIImportStream& stream, Row& row) {
    ReadCell(0, stream, row);
    ReadCell(1, stream, row);
}

// Names are the one shared table a base row needs, since its comment is kept inline.
void BaseTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNameExporter(manager, refs.names);
}

void BaseTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
}

// Add returns the row of the name, and that number is what the base row stores.
BaseTraits::Row BaseTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoBase& info) {
    return Row{refs.names->Add(info.name), info.comment};
}

void BaseTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoBase& out) {
    // Starts from the name out already has, so that name stays where GetObject leaves its target
    // alone, as it does for a negative name row. Working on a copy also keeps out intact if the
    // lookup throws.
    VKDName name = out.name;
    refs.names->GetObject(row.name, name);
    out.name = name;
    out.comment = row.comment;
}

// ---- catalog_catalog_info ----

using ItemTraits = serialize_traits<VKICatalogItem>;

// The common data of a live catalog item: unlike the base record it also has an identifier and a
// reference to a thumbnail.
const std::vector<VKDChunkColumn>& ItemTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelName), VKDChunkColumn(kSerializeLabelUuid, kShapeSingle, kKindUuid, kKindUuid),
        VKDChunkColumn(kSerializeLabelComment, kShapeSingle, kKindString, kKindString), Ref(kSerializeLabelThumbnail)};
    return columns;
}

// The order is name, identifier, comment, thumbnail; ReadCell numbers them 0 to 3 in the same way.
void ItemTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.name);
    stream.WriteUuid(row.uuid);
    stream.WriteString(row.comment);
    stream.WriteInt32(row.thumbnail);
}

// The default branch is column 3, the thumbnail's row.
void ItemTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.name = stream.ReadInt32(); break;
    case 1: row.uuid = stream.ReadUuid(); break;
    case 2: row.comment = stream.ReadString(); break;
    default: row.thumbnail = stream.ReadInt32(); break;
    }
}

void ItemTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 4; ++column) ReadCell(column, stream, row);
}

// An item needs two other tables, names and offscreens, and MakeRow dereferences both exporters.
void ItemTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNameExporter(manager, refs.names);
    AttachOffscreenExporter(manager, refs.thumbnails);
}

void ItemTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
    AttachOffscreenImporter(manager, refs.thumbnails);
}

// Takes the item by its interface, so the angle, alignment and movable tables can all pass their
// own objects and share this one table. What belongs to one kind alone is not stored here.
ItemTraits::Row ItemTraits::MakeRow(ExportRefs& refs, const VKICatalogItem& item) {
    Row row;
    row.name = refs.names->Add(item.GetName());
    row.uuid = item.GetUuid();
    row.comment = item.GetComment();
    // The image goes into the offscreen table and the row keeps just its number.
    row.thumbnail = refs.thumbnails->Add(item.GetThumbnail());
    return row;
}

// Fills an item that the caller has already created, since the interface alone does not say which
// kind to make. The three live kinds create their object first and then hand it in.
void ItemTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKICatalogItem& item) {
    VKDName name;
    refs.names->GetObject(row.name, name);
    VKDOffscreenPtr thumbnail;
    refs.thumbnails->GetObject(row.thumbnail, thumbnail);
    // The setters start after both lookups, so a name or thumbnail row that throws leaves the item
    // as it was.
    item.SetName(name);
    item.SetUuid(row.uuid);
    item.SetComment(row.comment);
    item.SetThumbnail(thumbnail);
}

// ---- catalog_info_angle ----

using AngleInfoTraits = serialize_traits<VKDCatalogInfoAngle>;

// Two references and a list of name rows, one for each hidden node. The list has a label constant
// of its own, different from the one catalog_angle uses.
const std::vector<VKDChunkColumn>& AngleInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelCommonInfo), Ref(kSerializeLabelCamera), RefList(kSerializeLabelInVisibleNodeName)};
    return columns;
}

// Reads the three cells in column order; the bound has to equal the number of entries in Columns.
void AngleInfoTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 3; ++column) ReadCell(column, stream, row);
}

// Three tables are needed: the base records, the cameras and the names of the hidden nodes. The
// base table attaches the names for its own use separately.
void AngleInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    AttachCameraPresetExporter(manager, refs.cameras);
    AttachNameExporter(manager, refs.names);
}

void AngleInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    AttachCameraPresetImporter(manager, refs.cameras);
    AttachNameImporter(manager, refs.names);
}

AngleInfoTraits::Row AngleInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoAngle& info) {
    // A copy, because info is const and the caller's camera must not change. MakeObject applies
    // the same call after reading, so a camera passes through it in both directions.
    VKDPresetCamera camera = info.camera;
    camera.MakePerspective();
    Row row;
    // In this row, first is the base row, second the camera row and list the name rows; MakeObject
    // has to read them with the same meaning, as the field names do not tell.
    row.first = refs.bases->Add(info.base);
    row.second = refs.cameras->Add(camera);
    row.list = NameRows(info.invisibleNodes, *refs.names);
    return row;
}

void AngleInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoAngle& out) {
    // The base and the camera start from what out holds, so a part that its importer leaves alone
    // keeps its present value instead of falling back to a default.
    VKDCatalogInfoBase base = out.base;
    refs.bases->GetObject(row.first, base);
    VKDPresetCamera camera = out.camera;
    refs.cameras->GetObject(row.second, camera);
    // The name set is built afresh from the row, so an empty list clears the hidden nodes out had
    // before.
    VKDNameSet names = ResolveNames(row.list, *refs.names);
    camera.MakePerspective();
    // Assigned after all three lookups are done; if one throws, out still holds its old record in
    // full.
    out.base = std::move(base);
    out.camera = camera;
    out.invisibleNodes = std::move(names);
}

// ---- catalog_info_alignment ----

using AlignmentInfoTraits = serialize_traits<VKDCatalogInfoAlignment>;

// The third column is a map here: node name row to the row of that node's location.
const std::vector<VKDChunkColumn>& AlignmentInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelCommonInfo), Ref(kSerializeLabelLocation), RefMap(kSerializeLabelNodeLayout)};
    return columns;
}

void AlignmentInfoTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 3; ++column) ReadCell(column, stream, row);
}

// One location exporter serves both the record's own location and those of its nodes.
void AlignmentInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    AttachLocationExporter(manager, refs.locations);
    AttachNameExporter(manager, refs.names);
}

void AlignmentInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    AttachLocationImporter(manager, refs.locations);
    AttachNameImporter(manager, refs.names);
}

// For example, a location stored at row 4 and one node whose name is at row 7 and location at row
// 5 give second = 4 and a map holding 7 to 5.
AlignmentInfoTraits::Row AlignmentInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoAlignment& info) {
    Row row;
    row.first = refs.bases->Add(info.base);
    row.second = refs.locations->Add(info.location);
    // The callback adds a node's location and returns its row, which becomes the value in the map;
    // NamedRows deals with the names through the exporter passed beside it.
    row.map = NamedRows(info.nodeLayout, *refs.names,
                        [&refs](const VKDLocation& location) { return refs.locations->Add(location); });
    return row;
}

void AlignmentInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                     VKDCatalogInfoAlignment& out) {
    VKDCatalogInfoBase base = out.base;
    refs.bases->GetObject(row.first, base);
    // Like the base, the location starts from out's present value; the node layout does not and is
    // replaced as a whole.
    VKDLocation location = out.location;
    refs.locations->GetObject(row.second, location);
    // Both sides of the map are row numbers, so two importers are needed: names for the keys,
    // locations for the values.
    VKDNodeLayout layout = ResolveNamedRows<VKDNodeLayout>(row.map, *refs.names, *refs.locations);
    // Nothing is written to out before this point, so the base, location and layout change
    // together or not at all.
    out.base = std::move(base);
    out.location = location;
    out.nodeLayout = std::move(layout);
}

// ---- catalog_info_movable ----

using MovableInfoTraits = serialize_traits<VKDCatalogInfoMovable>;

// Two columns: the base reference and a map from name row to movable node row. There is no second
// single reference as in the angle and alignment records.
const std::vector<VKDChunkColumn>& MovableInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo),
                                                        RefMap(kSerializeLabelMovableData)};
    return columns;
}

// The node table holds the movable data itself; the map in the row just links names to it.
void MovableInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    AttachNameExporter(manager, refs.names);
    AttachMovableNodeExporter(manager, refs.nodes);
}

void MovableInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    AttachNameImporter(manager, refs.names);
    AttachMovableNodeImporter(manager, refs.nodes);
}

MovableInfoTraits::Row MovableInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoMovable& info) {
    Row row;
    // The row type's field names do not fit this table: location holds the base row, and pose
    // holds the map of movable nodes. MakeObject reads them in that sense.
    row.location = refs.bases->Add(info.base);
    row.pose = NamedRows(info.movableData, *refs.names,
                         [&refs](const VKDSaveDataMovableNode& node) { return refs.nodes->Add(node); });
    return row;
}

// Keeps to the pattern of the other information records: the base begins as a copy of out's, the
// map is resolved into a local, and out is changed last.
void MovableInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                   VKDCatalogInfoMovable& out) {
    VKDCatalogInfoBase base = out.base;
    refs.bases->GetObject(row.location, base);
    VKDMovableData data = ResolveNamedRows<VKDMovableData>(row.pose, *refs.names, *refs.nodes);
    out.base = std::move(base);
    out.movableData = std::move(data);
}

// ---- catalog_angle ----

using AngleTraits = serialize_traits<VKDCatalogAnglePtr>;

// The live counterpart of the angle information: its first reference goes to the item table with
// identifier and thumbnail, not to the base records.
const std::vector<VKDChunkColumn>& AngleTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelCatalogData), Ref(kSerializeLabelCamera), RefList(kSerializeLabelInvisibleNode)};
    return columns;
}

void AngleTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 3; ++column) ReadCell(column, stream, row);
}

// The items table replaces the bases table of the information record; cameras and names are used
// in the same way as there.
void AngleTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    AttachCameraPresetExporter(manager, refs.cameras);
    AttachNameExporter(manager, refs.names);
}

void AngleTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachCameraPresetImporter(manager, refs.cameras);
    AttachNameImporter(manager, refs.names);
}

// The pointer is dereferenced at once, so it must not be empty.
AngleTraits::Row AngleTraits::MakeRow(ExportRefs& refs, const VKDCatalogAnglePtr& angle) {
    VKDPresetCamera camera = angle->GetCamera();
    camera.MakePerspective();
    Row row;
    // Passes the angle as a catalog item, so its name, identifier, comment and thumbnail land in
    // the common item table and the row keeps one number for them.
    row.first = refs.items->Add(*angle);
    row.second = refs.cameras->Add(camera);
    row.list = NameRows(angle->GetInvisibleNodes(), *refs.names);
    return row;
}

void AngleTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogAnglePtr& out) {
    // A new angle for each row, held locally until it is complete; out receives it in the last
    // step, so a failed lookup leaves out pointing at what it had.
    VKDCatalogAnglePtr angle = VKCCatalogAngle::Create();
    // The item importer writes the common data straight into the new angle through the interface.
    GetStoredObject(*refs.items, row.first, *angle);
    VKDPresetCamera camera;
    refs.cameras->GetObject(row.second, camera);
    // Sized in advance so that entry i belongs to list entry i. A negative row leaves a default
    // name in its place.
    std::vector<VKDName> names(row.list.size());
    for (size_t i = 0; i < row.list.size(); ++i) refs.names->GetObject(row.list[i], names[i]);
    camera.MakePerspective();
    angle->SetCamera(camera);
    // The list names the hidden nodes, so each is switched off one by one; nodes not listed keep
    // the visibility a new angle starts with. A name listed twice just repeats the call.
    for (const VKDName& name : names) angle->SetNodeVisible(name, false);
    out = angle;
}

// ---- catalog_alignment ----

using AlignmentTraits = serialize_traits<VKDCatalogAlignmentPtr>;

// Has the same shape as the alignment information, but with an item reference in front and a label
// constant of its own for the object's location.
const std::vector<VKDChunkColumn>& AlignmentTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelCatalogData), Ref(kSerializeLabelObjectLocation), RefMap(kSerializeLabelNodeLayout)};
    return columns;
}

void AlignmentTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 3; ++column) ReadCell(column, stream, row);
}

// Locations serve two purposes again, the object's placement and the node layout, through one
// exporter.
void AlignmentTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    AttachLocationExporter(manager, refs.locations);
    AttachNameExporter(manager, refs.names);
}

void AlignmentTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachLocationImporter(manager, refs.locations);
    AttachNameImporter(manager, refs.names);
}

AlignmentTraits::Row AlignmentTraits::MakeRow(ExportRefs& refs, const VKDCatalogAlignmentPtr& alignment) {
    // Location and layout are taken from the alignment as local values, which stay in place while
    // their parts are added to the tables.
    const VKDLocation location = alignment->GetObjectLocation();
    const VKDNodeLayout layout = alignment->GetNodeLayout();
    Row row;
    // As with the angles, the common part goes to the item table and this row keeps its number in
    // first.
    row.first = refs.items->Add(*alignment);
    row.second = refs.locations->Add(location);
    row.map = NamedRows(layout, *refs.names, [&refs](const VKDLocation& l) { return refs.locations->Add(l); });
    return row;
}

void AlignmentTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                 VKDCatalogAlignmentPtr& out) {
    // Built apart from out, as in the angle table, so that a row that cannot be resolved never
    // yields a half-filled alignment to the caller.
    VKDCatalogAlignmentPtr alignment = VKCCatalogAlignment::Create();
    GetStoredObject(*refs.items, row.first, *alignment);
    // Starts from a default location, unlike the information record, which starts from the value
    // in out: a new alignment has no earlier state to keep.
    VKDLocation location;
    refs.locations->GetObject(row.second, location);
    const VKDNodeLayout layout = ResolveNamedRows<VKDNodeLayout>(row.map, *refs.names, *refs.locations);
    // The object's own location and the layout are set once every reference has been resolved.
    alignment->SetObjectLocation(location);
    alignment->SetNodeLayout(layout);
    out = alignment;
}

// ---- catalog_movable ----

using MovableTraits = serialize_traits<VKDCatalogMovablePtr>;

// An item reference and a map from name row to movable node row; the map is labelled as the preset
// here, not as movable data.
const std::vector<VKDChunkColumn>& MovableTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCatalogData), RefMap(kSerializeLabelPreset)};
    return columns;
}

// The same name and node tables are used as in the movable information, with items in place of the
// bases.
void MovableTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    AttachNameExporter(manager, refs.names);
    AttachMovableNodeExporter(manager, refs.nodes);
}

void MovableTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachNameImporter(manager, refs.names);
    AttachMovableNodeImporter(manager, refs.nodes);
}

MovableTraits::Row MovableTraits::MakeRow(ExportRefs& refs, const VKDCatalogMovablePtr& movable) {
    // The preset is held in a local so that it outlives the NamedRows call that walks it.
    const VKDMovableData preset = movable->GetPreset();
    Row row;
    // Here location is the item's row and pose the map of nodes, the same reuse of field names as
    // in the movable information row.
    row.location = refs.items->Add(*movable);
    row.pose = NamedRows(preset, *refs.names, [&refs](const VKDSaveDataMovableNode& n) { return refs.nodes->Add(n); });
    return row;
}

void MovableTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogMovablePtr& out) {
    VKDCatalogMovablePtr movable = VKCCatalogMovable::Create();
    GetStoredObject(*refs.items, row.location, *movable);
    // Yields a complete preset before SetPreset is called; a name or node row that throws ends the
    // call with out unchanged.
    const VKDMovableData preset = ResolveNamedRows<VKDMovableData>(row.pose, *refs.names, *refs.nodes);
    movable->SetPreset(preset);
    out = movable;
}

// ---- factories ----

std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> CreateCatalogInfoBaseExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    // The six factories of a kind forward to three templates, one exporter and one importer for
    // each, and differ between kinds in the type argument alone. A new kind needs all six if it is
    // to be used like the rest.
    return CreateExporter<VKDCatalogInfoBase>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> CreateCatalogInfoBaseImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return CreateImporter<VKDCatalogInfoBase>(manager);
}

std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> GetOrCreateCatalogInfoBaseExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDCatalogInfoBase>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> GetOrCreateCatalogInfoBaseImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDCatalogInfoBase>(manager);
}

void AttachCatalogInfoBaseExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>>& slot) {
    // Returns nothing: the exporter reaches the caller through slot, which is a reference to the
    // caller's own pointer. The attach functions above use this form to fill their refs.
    AttachExporter(manager, slot);
}

void AttachCatalogInfoBaseImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKICatalogItem>> CreateCatalogItemExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    // These work on the interface type, so one item table serves the angles, alignments and
    // movables together.
    return CreateExporter<VKICatalogItem>(manager);
}

std::shared_ptr<VKIImporterT<VKICatalogItem>> CreateCatalogItemImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return CreateImporter<VKICatalogItem>(manager);
}

std::shared_ptr<VKIExporterT<VKICatalogItem>> GetOrCreateCatalogItemExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKICatalogItem>(manager);
}

std::shared_ptr<VKIImporterT<VKICatalogItem>> GetOrCreateCatalogItemImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKICatalogItem>(manager);
}

void AttachCatalogItemExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKICatalogItem>>& slot) {
    // Called by the exporters of the three live kinds, whose MakeRow then adds its object through
    // this slot.
    AttachExporter(manager, slot);
}

void AttachCatalogItemImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKICatalogItem>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDCatalogInfoAngle>> CreateAngleInfoExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    // From here the information records: they are stored by value, so their exporters take the
    // struct itself and not a pointer.
    return CreateExporter<VKDCatalogInfoAngle>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogInfoAngle>> CreateAngleInfoImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return CreateImporter<VKDCatalogInfoAngle>(manager);
}

std::shared_ptr<VKIExporterT<VKDCatalogInfoAngle>> GetOrCreateAngleInfoExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDCatalogInfoAngle>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogInfoAngle>> GetOrCreateAngleInfoImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDCatalogInfoAngle>(manager);
}

void AttachAngleInfoExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogInfoAngle>>& slot) {
    AttachExporter(manager, slot);
}

void AttachAngleInfoImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogInfoAngle>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDCatalogInfoAlignment>> CreateAlignmentInfoExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    // The alignment information's tables lead on to the bases, locations and names, attached when
    // its traits are.
    return CreateExporter<VKDCatalogInfoAlignment>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogInfoAlignment>> CreateAlignmentInfoImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return CreateImporter<VKDCatalogInfoAlignment>(manager);
}

std::shared_ptr<VKIExporterT<VKDCatalogInfoAlignment>> GetOrCreateAlignmentInfoExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDCatalogInfoAlignment>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogInfoAlignment>> GetOrCreateAlignmentInfoImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDCatalogInfoAlignment>(manager);
}

void AttachAlignmentInfoExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogInfoAlignment>>& slot) {
    AttachExporter(manager, slot);
}

void AttachAlignmentInfoImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogInfoAlignment>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDCatalogInfoMovable>> CreateMovableInfoExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    // The movable information leads on to the movable node table besides bases and names.
    return CreateExporter<VKDCatalogInfoMovable>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogInfoMovable>> CreateMovableInfoImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return CreateImporter<VKDCatalogInfoMovable>(manager);
}

std::shared_ptr<VKIExporterT<VKDCatalogInfoMovable>> GetOrCreateMovableInfoExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDCatalogInfoMovable>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogInfoMovable>> GetOrCreateMovableInfoImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDCatalogInfoMovable>(manager);
}

void AttachMovableInfoExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogInfoMovable>>& slot) {
    AttachExporter(manager, slot);
}

void AttachMovableInfoImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogInfoMovable>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDCatalogAnglePtr>> CreateCatalogAngleExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    // From here the live items, stored through their shared pointers; these are the types that
    // have a new object created for them on reading.
    return CreateExporter<VKDCatalogAnglePtr>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogAnglePtr>> CreateCatalogAngleImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return CreateImporter<VKDCatalogAnglePtr>(manager);
}

std::shared_ptr<VKIExporterT<VKDCatalogAnglePtr>> GetOrCreateCatalogAngleExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDCatalogAnglePtr>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogAnglePtr>> GetOrCreateCatalogAngleImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDCatalogAnglePtr>(manager);
}

void AttachCatalogAngleExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogAnglePtr>>& slot) {
    AttachExporter(manager, slot);
}

void AttachCatalogAngleImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogAnglePtr>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDCatalogAlignmentPtr>> CreateCatalogAlignmentExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    // Kept apart from the alignment information's exporter by its type argument, the pointer type,
    // although both rows have the same shape.
    return CreateExporter<VKDCatalogAlignmentPtr>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogAlignmentPtr>> CreateCatalogAlignmentImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return CreateImporter<VKDCatalogAlignmentPtr>(manager);
}

std::shared_ptr<VKIExporterT<VKDCatalogAlignmentPtr>> GetOrCreateCatalogAlignmentExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDCatalogAlignmentPtr>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogAlignmentPtr>> GetOrCreateCatalogAlignmentImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDCatalogAlignmentPtr>(manager);
}

void AttachCatalogAlignmentExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogAlignmentPtr>>& slot) {
    AttachExporter(manager, slot);
}

void AttachCatalogAlignmentImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogAlignmentPtr>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDCatalogMovablePtr>> CreateCatalogMovableExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    // The last of the live kinds; its importer pulls in the item, name and movable node importers.
    return CreateExporter<VKDCatalogMovablePtr>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogMovablePtr>> CreateCatalogMovableImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return CreateImporter<VKDCatalogMovablePtr>(manager);
}

std::shared_ptr<VKIExporterT<VKDCatalogMovablePtr>> GetOrCreateCatalogMovableExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDCatalogMovablePtr>(manager);
}

std::shared_ptr<VKIImporterT<VKDCatalogMovablePtr>> GetOrCreateCatalogMovableImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDCatalogMovablePtr>(manager);
}

void AttachCatalogMovableExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogMovablePtr>>& slot) {
    AttachExporter(manager, slot);
}

void AttachCatalogMovableImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogMovablePtr>>& slot) {
    AttachImporter(manager, slot);
}

// Sets up the importers for the whole catalog in one manager. The returned pointers are dropped,
// so the calls count for what they leave in the manager. Some kinds are also reached through
// others, as the comments below tell, and the get-or-create form allows for that overlap.
void CreateCatalogImporters(const std::shared_ptr<VKCImporterManager>& manager) {
    // The item tables reach the common data, the information bases and the records' own tables.
    GetOrCreateCatalogAngleImporter(manager);
    GetOrCreateCatalogAlignmentImporter(manager);
    GetOrCreateCatalogMovableImporter(manager);
    // The information records need calls of their own: the live items refer to the item table and
    // never to these records.
    GetOrCreateAngleInfoImporter(manager);
    GetOrCreateAlignmentInfoImporter(manager);
    GetOrCreateMovableInfoImporter(manager);
    // The stage's importer reaches the forms, layouts and situations besides the kinds above.
    GetOrCreateCatalogStageImporter(manager);
    // The pose and the information records that go with the stage group, each asked for by name.
    GetOrCreateCatalogPoseImporter(manager);
    GetOrCreateFormInfoImporter(manager);
    GetOrCreatePoseInfoImporter(manager);
    GetOrCreateSituationInfoImporter(manager);
    GetOrCreateLayoutInfoImporter(manager);
    GetOrCreateCatalogInfoStageImporter(manager);
    // The face and body parts reach the expressions, their parts and the feature points.
    GetOrCreateCatalogFacePartImporter(manager);
    // The remaining parts of a character, as live items.
    GetOrCreateCatalogBodyPartImporter(manager);
    GetOrCreateCatalogHairPartImporter(manager);
    GetOrCreateCatalogAccessoryImporter(manager);
    // The information records of the expressions, feature points and parts, after the live items
    // of the same group.
    GetOrCreateExpressionInfoImporter(manager);
    GetOrCreateExpressionPartInfoImporter(manager);
    GetOrCreateFeaturePointInfoImporter(manager);
    GetOrCreateBodyPartInfoImporter(manager);
    GetOrCreateFacePartInfoImporter(manager);
    GetOrCreateHairPartInfoImporter(manager);
    GetOrCreateAccessoryInfoImporter(manager);
    // The bank's importer reaches the characters, 3D objects and motions besides the kinds above.
    GetOrCreateCatalogBankImporter(manager);
    // The information records of motions, characters and 3D objects close the list; a kind added
    // to the catalog has to be entered in this function as well to be set up with the rest.
    GetOrCreateCatalogInfoMotionImporter(manager);
    GetOrCreateCatalogInfoCharacterImporter(manager);
    GetOrCreateCatalogInfo3DObjectImporter(manager);
}

} // namespace Velkor::serialize
