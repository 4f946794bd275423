/*
 * Stores catalog objects and their information records as rows that hold only row numbers of other
 * tables. Exporting adds each part to its own table and keeps the number returned; importing
 * resolves the numbers into local values and changes the output last. An object row has two single
 * references followed by four lists, and that order is shared by Columns, WriteObjectRow,
 * ReadObjectCell and the group indexes in MakeRow and MakeObject. The Attach methods have to run
 * before rows are made or resolved.
 */
#include "velkor/serialize/VKSerialize3DObject.h"

#include "velkor/serialize/VKCCatalog3DObject.h"

namespace Velkor::serialize {

// ---- catalog_info_3d_object ----

using ObjectInfoTraits = serialize_traits<VKDCatalogInfo3DObject>;

// The position here is the index into Row::refs: 0 is the common part and 1 the 3D item, as
// MakeRow and MakeObject use them.
const std::vector<VKDChunkColumn>& ObjectInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo), Ref(kSerializeLabelItemData)};
    return columns;
}

void ObjectInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    Attach3DItemExporter(manager, refs.items);
}

void ObjectInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    Attach3DItemImporter(manager, refs.items);
}

ObjectInfoTraits::Row ObjectInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfo3DObject& info) {
    Row row;
    row.refs[0] = refs.bases->Add(info.base);
    row.refs[1] = refs.items->Add(info.item);
    return row;
}

void ObjectInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfo3DObject& out) {
    // The present base is the starting value, and the present item is handed to Resolved as its
    // fallback. Both are worked on as copies, so a throw in either lookup leaves the record
    // unchanged.
    VKDCatalogInfoBase base = out.base;
    refs.bases->GetObject(row.refs[0], base);
    VKDPreset3DItem item = Resolved(*refs.items, row.refs[1], out.item);
    out.base = std::move(base);
    out.item = std::move(item);
}

// ---- catalog_object ----

void WriteObjectRow(VKIExportStream& stream, const VKDObjectRow& row) {
    stream.WriteInt32(row.catalog);
    stream.WriteInt32(row.item);
    // Groups go out in array order as columns 2 to 5, with no group number written, so the
    // position alone tells the reader which group it has.
    for (const auto& group : row.groups) WriteInt32Vector(stream, group);
}

// List columns are shifted by the two single ones: column 3 fills groups[1], the alignments. The
// column must stay below 6, as groups has four entries.
void ReadObjectCell(size_t column, VKIImportStream& stream, VKDObjectRow& row) {
    if (column == 0)
        row.catalog = stream.ReadInt32();
    else if (column == 1)
        row.item = stream.ReadInt32();
    else
        ReadInt32Vector(stream, row.groups[column - 2]);
}

using ObjectTraits = serialize_traits<VKDCatalog3DObjectPtr>;

const std::vector<VKDChunkColumn>& ObjectTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCatalogData), Ref(kSerializeLabel3DItem),
                                                        RefList(kSerializeLabelForm),    RefList(kSerializeLabelLayout),
                                                        RefList(kSerializeLabelMovable), RefList(kSerializeLabelMotion)};
    return columns;
}

// Here refs.items is the catalog item table and refs.presets the 3D item table, while in
// ObjectInfoTraits refs.items means the 3D items.
void ObjectTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    Attach3DItemExporter(manager, refs.presets);
    AttachCatalogFormExporter(manager, refs.forms);
    AttachCatalogAlignmentExporter(manager, refs.alignments);
    AttachCatalogMovableExporter(manager, refs.movables);
    AttachCatalogMotionExporter(manager, refs.motions);
}

void ObjectTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    Attach3DItemImporter(manager, refs.presets);
    AttachCatalogFormImporter(manager, refs.forms);
    AttachCatalogAlignmentImporter(manager, refs.alignments);
    AttachCatalogMovableImporter(manager, refs.movables);
    AttachCatalogMotionImporter(manager, refs.motions);
}

ObjectTraits::Row ObjectTraits::MakeRow(ExportRefs& refs, const VKDCatalog3DObjectPtr& object) {
    // The item and the four groups are collected before the first Add, so a failure while reading
    // the object adds nothing to the other tables. The object must not be null.
    const VKDPreset3DItem item = object->Get3DItem();
    const auto forms = GroupItems(object->GetForms());
    const auto alignments = GroupItems(object->GetAlignments());
    const auto movables = GroupItems(object->GetMovables());
    const auto motions = GroupItems(object->GetMotions());
    Row row;
    row.catalog = refs.items->Add(*object);
    row.item = refs.presets->Add(item);
    row.groups[0] = AddRows(forms, *refs.forms);
    row.groups[1] = AddRows(alignments, *refs.alignments);
    row.groups[2] = AddRows(movables, *refs.movables);
    row.groups[3] = AddRows(motions, *refs.motions);
    return row;
}

void ObjectTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalog3DObjectPtr& out) {
    VKDCatalog3DObjectPtr object = VKCCatalog3DObject::Create();
    GetStoredObject(*refs.items, row.catalog, *object);
    // The fallback is an empty item, since a newly created object has no earlier item worth
    // keeping.
    const VKDPreset3DItem item = Resolved(*refs.presets, row.item, VKDPreset3DItem());
    const auto forms = ResolveRows(row.groups[0], *refs.forms);
    const auto alignments = ResolveRows(row.groups[1], *refs.alignments);
    const auto movables = ResolveRows(row.groups[2], *refs.movables);
    const auto motions = ResolveRows(row.groups[3], *refs.motions);
    // All rows are resolved by now, so the new object is filled in one go. The caller's pointer is
    // replaced only at the end, and until then it still refers to its earlier object.
    object->Set3DItem(item);
    AddToGroup(object->GetForms(), forms);
    AddToGroup(object->GetAlignments(), alignments);
    AddToGroup(object->GetMovables(), movables);
    AddToGroup(object->GetMotions(), motions);
    out = object;
}

// ---- factories ----

VK_DEFINE_TABLE_FUNCTIONS(CatalogInfo3DObject, VKDCatalogInfo3DObject)
VK_DEFINE_TABLE_FUNCTIONS(Catalog3DObject, VKDCatalog3DObjectPtr)

} // namespace Velkor::serialize
