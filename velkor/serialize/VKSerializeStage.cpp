/*
 * Converts forms, situations, layouts and stages to table rows and back, each in two variants: an
 * information record held by value and a catalog object held by pointer. MakeRow passes the parts
 * of an object to the exporters in ExportRefs and stores the resulting row numbers; the Write
 * functions put a row on the stream and the Read functions take it back one column at a time.
 * MakeObject then resolves the numbers through ImportRefs and assigns its result last. The refs
 * must be attached before either conversion. The column lists, the writers and the readers have to
 * agree on column order.
 */
#include "velkor/serialize/VKSerializeStage.h"

#include "velkor/serialize/VKCCatalogForm.h"
#include "velkor/serialize/VKCCatalogLayout.h"
#include "velkor/serialize/VKCCatalogSituation.h"
#include "velkor/serialize/VKCCatalogStage.h"
#include "velkor/serialize/VKSerializeFinite.h"

namespace Velkor::serialize {

namespace {

// One uuid per row, stored by value instead of as a row number, so reading it back needs no
// importer.
VKDChunkColumn UuidColumn(const Zantor::ZTString& label) {
    return VKDChunkColumn(label, kShapeSingle, kKindUuid, kKindUuid);
}

// Keys are name row numbers and the scales are stored in place, unlike the location maps, whose
// values are row numbers as well.
VKDChunkColumn ScaleMap(const Zantor::ZTString& label) {
    return VKDChunkColumn(label, kShapeMap, kKindInt32, kKindVector3d);
}

// Name row -> three doubles, ascending by row; of a repeated key the first entry stays.
void WriteNameVectorMap(VKIExportStream& stream, const std::map<int32_t, V3d>& entries) {
    // An empty map is written as a bare count of 0, which the reader turns back into an empty map.
    stream.WriteUInt32(uint32_t(entries.size()));
    for (const auto& [key, value] : entries) {
        stream.WriteInt32(key);
        WriteFiniteVector3d(stream, value);
    }
}

void ReadNameVectorMap(VKIImportStream& stream, std::map<int32_t, V3d>& entries) {
    // Drops what a reused row still holds; emplace keeps existing entries, so without this an old
    // scale would hide the stored one.
    entries.clear();
    // Each stored entry takes 28 bytes: 4 for the key and 24 for three 8-byte doubles. Keep this
    // in step with what WriteNameVectorMap puts out.
    const uint32_t count = ReadCount(stream, 4 + 24, sizeof(std::map<int32_t, V3d>::value_type) + 32);
    for (uint32_t i = 0; i < count; ++i) {
        // The key gets its own statement so that it is read before the vector; as two arguments of
        // one call the order would be unspecified.
        const int32_t key = stream.ReadInt32();
        // The vector is read before emplace runs, so the stream moves past the value of a repeated
        // key even though that value is dropped. The next entry therefore still starts in the
        // right place.
        entries.emplace(key, ReadFiniteVector3d(stream));
    }
}

// The location and scale maps and the disabled names of a layout, by name rows.
template <class Refs>
void FillLayoutRow(Refs& refs, const VKDNodeLocations& locations, const VKDNodeScales& scales,
                   const std::vector<VKDName>& disabled, VKDLayoutRow& row) {
    // Locations, scales and disabled names all use the one names exporter, so their numbers refer
    // to the same table. The refs type is a template parameter so that both layout tables can call
    // this; it needs just the members names and locations.
    row.locations = NamedRows(locations, *refs.names, [&refs](const VKDLocation& l) { return refs.locations->Add(l); });
    // Scales have no table of their own, so the callback returns the vector itself where the line
    // above returns a row number.
    row.scales = NamedRows(scales, *refs.names, [](const V3d& scale) { return scale; });
    row.disabled = NameRows(disabled, *refs.names);
}

// Holds the three resolved parts of a layout until all of them are ready, so that callers can
// finish resolving before they change their target.
struct VKDLayoutData {
    VKDNodeLocations locations;
    VKDNodeScales scales;
    std::vector<VKDName> disabled;
};

template <class Refs>
VKDLayoutData ResolveLayoutRow(Refs& refs, const VKDLayoutRow& row) {
    VKDLayoutData data;
    // Mirrors FillLayoutRow: locations need both importers, while scales and disabled names need
    // names alone. An exception from any of the three leaves the caller without a half-filled
    // result.
    data.locations = ResolveNamedRows<VKDNodeLocations>(row.locations, *refs.names, *refs.locations);
    data.scales = ResolveNamedValues<VKDNodeScales>(row.scales, *refs.names);
    data.disabled = ResolveNameList(row.disabled, *refs.names);
    return data;
}

} // namespace

// Shared by the form and stage information tables and the form table, which all have a single
// reference followed by a list of references.
void WriteRefListRow(VKIExportStream& stream, const VKDRefListRow& row) {
    stream.WriteInt32(row.first);
    WriteInt32Vector(stream, row.list);
}

void ReadRefListCell(size_t column, VKIImportStream& stream, VKDRefListRow& row) {
    // Column 0 is the reference and any other number reads the list, so the caller has to keep to
    // the two declared columns.
    if (column == 0)
        row.first = stream.ReadInt32();
    else
        ReadInt32Vector(stream, row.list);
}

void WriteSituationRow(VKIExportStream& stream, const VKDSituationRow& row) {
    // The order is that of the columns: reference, angle, form, layout, alignments. The three
    // uuids look alike in the stream, so swapping two here would go unnoticed on reading and mix
    // up the ids.
    stream.WriteInt32(row.catalog);
    stream.WriteUuid(row.angleId);
    stream.WriteUuid(row.formId);
    stream.WriteUuid(row.layoutId);
    WriteInt32Vector(stream, row.characterAlignments);
}

void ReadSituationCell(size_t column, VKIImportStream& stream, VKDSituationRow& row) {
    switch (column) {
    case 0: row.catalog = stream.ReadInt32(); break;
    case 1: row.angleId = stream.ReadUuid(); break;
    case 2: row.formId = stream.ReadUuid(); break;
    case 3: row.layoutId = stream.ReadUuid(); break;
    // Column 4 is the alignment list; higher numbers would end up here too, so a new column needs
    // a case of its own.
    default: ReadInt32Vector(stream, row.characterAlignments); break;
    }
}

void WriteLayoutRow(VKIExportStream& stream, const VKDLayoutRow& row) {
    // The row reference comes first, then locations, scales and disabled names, which are the
    // columns 0 to 3 that ReadLayoutCell tells apart.
    stream.WriteInt32(row.catalog);
    WriteInt32Map(stream, row.locations);
    WriteNameVectorMap(stream, row.scales);
    WriteInt32Vector(stream, row.disabled);
}

void ReadLayoutCell(size_t column, VKIImportStream& stream, VKDLayoutRow& row) {
    switch (column) {
    case 0: row.catalog = stream.ReadInt32(); break;
    case 1: ReadInt32Map(stream, row.locations); break;
    case 2: ReadNameVectorMap(stream, row.scales); break;
    // Column 3, the disabled names. Their order is that of the stored list, since they are kept as
    // a vector and not as a map.
    default: ReadInt32Vector(stream, row.disabled); break;
    }
}

namespace {

// Member pointers to the six lists in column order, used for both writing and reading so the two
// cannot drift apart. The order must also match StageTraits::Columns, where the node list is
// column 1 and the situation list column 6.
std::vector<int32_t> VKDStageRow::*const kStageLists[] = {&VKDStageRow::nodes,    &VKDStageRow::angles,
                                                          &VKDStageRow::forms,    &VKDStageRow::movables,
                                                          &VKDStageRow::layouts, &VKDStageRow::situations};

} // namespace

void WriteStageRow(VKIExportStream& stream, const VKDStageRow& row) {
    stream.WriteInt32(row.catalog);
    for (auto list : kStageLists) WriteInt32Vector(stream, row.*list);
}

void ReadStageCell(size_t column, VKIImportStream& stream, VKDStageRow& row) {
    // Column 0 is not a list, hence the shift by one: column 4 reads kStageLists[3], the movables.
    // The column must lie between 0 and 6, as there is no entry for a larger number.
    if (column == 0)
        row.catalog = stream.ReadInt32();
    else
        ReadInt32Vector(stream, row.*kStageLists[column - 1]);
}

// ---- catalog_info_form ----

using FormInfoTraits = serialize_traits<VKDCatalogInfoForm>;

const std::vector<VKDChunkColumn>& FormInfoTraits::Columns() {
    // Two columns, in the order in which WriteRefListRow puts out first and list.
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo), RefList(kSerializeLabelMeshData)};
    return columns;
}

void FormInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    AttachMeshExporter(manager, refs.meshes);
}

void FormInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    AttachMeshImporter(manager, refs.meshes);
}

FormInfoTraits::Row FormInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoForm& info) {
    Row row;
    // The base goes to its own table and this row keeps its number; the meshes follow as one
    // number each.
    row.first = refs.bases->Add(info.base);
    row.list = AddRows(info.meshData, *refs.meshes);
    return row;
}

void FormInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoForm& out) {
    // Starts from the caller's base, so anything GetObject does not set keeps its value. Base and
    // meshes are both complete before out is changed, and the moves at the end merely hand them
    // over.
    VKDCatalogInfoBase base = out.base;
    refs.bases->GetObject(row.first, base);
    std::vector<VKDPresetMesh> meshes = ResolveRows(row.list, *refs.meshes);
    out.base = std::move(base);
    out.meshData = std::move(meshes);
}

// ---- catalog_form ----

using FormTraits = serialize_traits<VKDCatalogFormPtr>;

const std::vector<VKDChunkColumn>& FormTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCatalogData), RefList(kSerializeLabelMeshData)};
    return columns;
}

void FormTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    AttachMeshExporter(manager, refs.meshes);
}

void FormTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachMeshImporter(manager, refs.meshes);
}

FormTraits::Row FormTraits::MakeRow(ExportRefs& refs, const VKDCatalogFormPtr& form) {
    Row row;
    // The pointer is dereferenced, so the form must not be null. The item exporter takes the
    // object through its catalog item interface; the mesh data is added separately below.
    row.first = refs.items->Add(*form);
    row.list = AddRows(form->GetMeshData(), *refs.meshes);
    return row;
}

void FormTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogFormPtr& out) {
    VKDCatalogFormPtr form = VKCCatalogForm::Create();
    // Fills the catalog item part of the new form in place, which is why the object has to be
    // created before anything is read.
    GetStoredObject(*refs.items, row.first, *form);
    form->SetMeshData(ResolveRows(row.list, *refs.meshes));
    // Until this line the form is known to this method alone, so an exception while resolving
    // meshes leaves out unchanged.
    out = form;
}

// ---- catalog_info_situation ----

using SituationInfoTraits = serialize_traits<VKDCatalogInfoSituation>;

const std::vector<VKDChunkColumn>& SituationInfoTraits::Columns() {
    // Five columns, matching cases 0 to 4 of ReadSituationCell. The catalog table below repeats
    // them with another label for the first one.
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelCommonInfo), UuidColumn(kSerializeLabelAngleID), UuidColumn(kSerializeLabelFormID),
        UuidColumn(kSerializeLabelLayoutID), RefList(kSerializeLabelCharacterAlignment)};
    return columns;
}

void SituationInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    AttachPresetCharacterAlignmentExporter(manager, refs.alignments);
}

void SituationInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    AttachPresetCharacterAlignmentImporter(manager, refs.alignments);
}

SituationInfoTraits::Row SituationInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoSituation& info) {
    Row row;
    row.catalog = refs.bases->Add(info.base);
    // Angle, form and layout are copied as ids and not added to any table here, so a situation can
    // be written without exporters for them.
    row.angleId = info.angleId;
    row.formId = info.formId;
    row.layoutId = info.layoutId;
    row.characterAlignments = AddRows(info.characterAlignments, *refs.alignments);
    return row;
}

void SituationInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                     VKDCatalogInfoSituation& out) {
    VKDCatalogInfoBase base = out.base;
    refs.bases->GetObject(row.catalog, base);
    // Alignments are resolved ahead of the first change to out, together with the base; the id
    // setters run afterwards because they need no lookup.
    std::vector<VKDPresetCharacterAlignment> alignments = ResolveRows(row.characterAlignments, *refs.alignments);
    out.base = std::move(base);
    out.SetAngleId(row.angleId);
    out.SetFormId(row.formId);
    out.SetLayoutId(row.layoutId);
    out.characterAlignments = std::move(alignments);
}

// ---- catalog_situation ----

using SituationTraits = serialize_traits<VKDCatalogSituationPtr>;

const std::vector<VKDChunkColumn>& SituationTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelCatalogData), UuidColumn(kSerializeLabelAngleID), UuidColumn(kSerializeLabelFormID),
        UuidColumn(kSerializeLabelLayoutID), RefList(kSerializeLabelCharacterAlignment)};
    return columns;
}

void SituationTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    AttachPresetCharacterAlignmentExporter(manager, refs.alignments);
}

void SituationTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachPresetCharacterAlignmentImporter(manager, refs.alignments);
}

SituationTraits::Row SituationTraits::MakeRow(ExportRefs& refs, const VKDCatalogSituationPtr& situation) {
    Row row;
    // Everything is read from the situation before the first Add, so an exception from one of its
    // getters comes before this method has added anything to a table.
    row.angleId = situation->GetAngleID();
    row.formId = situation->GetFormID();
    row.layoutId = situation->GetLayoutID();
    std::vector<VKDPresetCharacterAlignment> alignments;
    // The situation gives access to its alignments by count and index, so they are gathered into a
    // vector first, which is the form AddRows works on. A count of 0 leaves the list empty.
    for (int32_t i = 0; i < situation->GetCharacterAlignmentCount(); ++i)
        alignments.push_back(situation->GetCharacterAlignment(i));
    row.catalog = refs.items->Add(*situation);
    row.characterAlignments = AddRows(alignments, *refs.alignments);
    return row;
}

void SituationTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                 VKDCatalogSituationPtr& out) {
    VKDCatalogSituationPtr situation = VKCCatalogSituation::Create();
    GetStoredObject(*refs.items, row.catalog, *situation);
    const std::vector<VKDPresetCharacterAlignment> alignments = ResolveRows(row.characterAlignments, *refs.alignments);
    // The ids are set as stored; this method does not check that an angle, form or layout with
    // that id exists.
    situation->SetAngleID(row.angleId);
    situation->SetFormID(row.formId);
    situation->SetLayoutID(row.layoutId);
    // Added one by one in the order of the row's list, which is the index order that MakeRow used.
    for (const auto& alignment : alignments) situation->AddCharacterAlignment(alignment);
    out = situation;
}

// ---- catalog_info_layout ----

using LayoutInfoTraits = serialize_traits<VKDCatalogInfoLayout>;

const std::vector<VKDChunkColumn>& LayoutInfoTraits::Columns() {
    // Same shapes and order as the catalog layout table, but with labels of its own for all four
    // columns, so the two lists cannot be swapped for each other.
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo), RefMap(kSerializeLabelLocation),
                                                        ScaleMap(kSerializeLabelScale),
                                                        RefList(kSerializeLabelDisabledNodeName)};
    return columns;
}

void LayoutInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    // One names exporter serves the location keys, the scale keys and the disabled names.
    AttachNameExporter(manager, refs.names);
    AttachLocationExporter(manager, refs.locations);
}

void LayoutInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    AttachNameImporter(manager, refs.names);
    AttachLocationImporter(manager, refs.locations);
}

LayoutInfoTraits::Row LayoutInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoLayout& info) {
    Row row;
    row.catalog = refs.bases->Add(info.base);
    FillLayoutRow(refs, info.locations, info.scales, info.disabledNodeNames, row);
    return row;
}

void LayoutInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                  VKDCatalogInfoLayout& out) {
    // Base and layout data are both resolved into locals first. A name or location that makes a
    // lookup throw therefore leaves the caller's record untouched.
    VKDCatalogInfoBase base = out.base;
    refs.bases->GetObject(row.catalog, base);
    VKDLayoutData data = ResolveLayoutRow(refs, row);
    out.base = std::move(base);
    out.locations = std::move(data.locations);
    out.scales = std::move(data.scales);
    out.disabledNodeNames = std::move(data.disabled);
}

// ---- catalog_layout ----

using LayoutTraits = serialize_traits<VKDCatalogLayoutPtr>;

const std::vector<VKDChunkColumn>& LayoutTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCatalogData),
                                                        RefMap(kSerializeLabelLocationData),
                                                        ScaleMap(kSerializeLabelScaleData), RefList(kSerializeLabelDisableData)};
    return columns;
}

void LayoutTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    AttachNameExporter(manager, refs.names);
    AttachLocationExporter(manager, refs.locations);
}

void LayoutTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachNameImporter(manager, refs.names);
    AttachLocationImporter(manager, refs.locations);
}

LayoutTraits::Row LayoutTraits::MakeRow(ExportRefs& refs, const VKDCatalogLayoutPtr& layout) {
    Row row;
    row.catalog = refs.items->Add(*layout);
    // Hands the object's data to the same helper the information table uses, so the two row forms
    // stay alike.
    FillLayoutRow(refs, layout->GetLocationData(), layout->GetScaleData(), layout->GetDisableData(), row);
    return row;
}

void LayoutTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogLayoutPtr& out) {
    VKDCatalogLayoutPtr layout = VKCCatalogLayout::Create();
    GetStoredObject(*refs.items, row.catalog, *layout);
    // Const here, where the information table moves the parts out, because the setters below are
    // given the data as it stands.
    const VKDLayoutData data = ResolveLayoutRow(refs, row);
    layout->SetLocationData(data.locations);
    layout->SetScaleData(data.scales);
    layout->SetDisableData(data.disabled);
    out = layout;
}

// ---- catalog_info_stage ----

using StageInfoTraits = serialize_traits<VKDCatalogInfoStage>;

const std::vector<VKDChunkColumn>& StageInfoTraits::Columns() {
    // Uses the two-column reference and list row, not VKDStageRow; an information record carries
    // nodes but none of the grouped items.
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo), RefList(kSerializeLabelNodeData)};
    return columns;
}

void StageInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    AttachNodeExporter(manager, refs.nodes);
}

void StageInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    AttachNodeImporter(manager, refs.nodes);
}

StageInfoTraits::Row StageInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoStage& info) {
    Row row;
    row.first = refs.bases->Add(info.base);
    // One number per node, in the order of nodeData, and MakeObject rebuilds the vector from the
    // list in that order.
    row.list = AddRows(info.nodeData, *refs.nodes);
    return row;
}

void StageInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoStage& out) {
    VKDCatalogInfoBase base = out.base;
    refs.bases->GetObject(row.first, base);
    std::vector<VKDPresetNode> nodes = ResolveRows(row.list, *refs.nodes);
    out.base = std::move(base);
    out.nodeData = std::move(nodes);
}

// ---- catalog_stage ----

using StageTraits = serialize_traits<VKDCatalogStagePtr>;

const std::vector<VKDChunkColumn>& StageTraits::Columns() {
    // The first two columns are the item and its nodes; the other five must follow the order of
    // kStageLists, since all six lists have the same shape and a mismatch would read one kind of
    // item as another.
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelCatalogData), RefList(kSerializeLabelNodeData), RefList(kSerializeLabelAngle),
        RefList(kSerializeLabelForm),    RefList(kSerializeLabelMovable),  RefList(kSerializeLabelLayout),
        RefList(kSerializeLabelSituation)};
    return columns;
}

void StageTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    // A stage refers to the most tables: the item, the nodes and five kinds of catalog object.
    // Each slot is used by MakeRow even if the stage has no items of that kind.
    AttachCatalogItemExporter(manager, refs.items);
    AttachNodeExporter(manager, refs.nodes);
    AttachCatalogAngleExporter(manager, refs.angles);
    AttachCatalogFormExporter(manager, refs.forms);
    AttachCatalogMovableExporter(manager, refs.movables);
    AttachCatalogLayoutExporter(manager, refs.layouts);
    AttachCatalogSituationExporter(manager, refs.situations);
}

void StageTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachNodeImporter(manager, refs.nodes);
    AttachCatalogAngleImporter(manager, refs.angles);
    AttachCatalogFormImporter(manager, refs.forms);
    AttachCatalogMovableImporter(manager, refs.movables);
    AttachCatalogLayoutImporter(manager, refs.layouts);
    AttachCatalogSituationImporter(manager, refs.situations);
}

StageTraits::Row StageTraits::MakeRow(ExportRefs& refs, const VKDCatalogStagePtr& stage) {
    // The five groups are turned into lists before the first Add, so an exception while reading a
    // group comes before this stage has added any row. Node data needs no such step and goes
    // straight to AddRows.
    const auto angles = GroupItems(stage->GetAngles());
    const auto forms = GroupItems(stage->GetForms());
    const auto movables = GroupItems(stage->GetMovables());
    const auto layouts = GroupItems(stage->GetLayouts());
    const auto situations = GroupItems(stage->GetSituations());
    Row row;
    row.catalog = refs.items->Add(*stage);
    row.nodes = AddRows(stage->GetNodeData(), *refs.nodes);
    // Adding an item here goes through its own table, so a form's meshes or a layout's names are
    // stored there and this row keeps just the item's number.
    row.angles = AddRows(angles, *refs.angles);
    row.forms = AddRows(forms, *refs.forms);
    row.movables = AddRows(movables, *refs.movables);
    row.layouts = AddRows(layouts, *refs.layouts);
    row.situations = AddRows(situations, *refs.situations);
    return row;
}

void StageTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogStagePtr& out) {
    VKDCatalogStagePtr stage = VKCCatalogStage::Create();
    GetStoredObject(*refs.items, row.catalog, *stage);
    const std::vector<VKDPresetNode> nodes = ResolveRows(row.nodes, *refs.nodes);
    // Each list is resolved through the importer of its own kind; the same number in two lists,
    // say 3 in angles and 3 in forms, means rows of different tables.
    const auto angles = ResolveRows(row.angles, *refs.angles);
    const auto forms = ResolveRows(row.forms, *refs.forms);
    const auto movables = ResolveRows(row.movables, *refs.movables);
    const auto layouts = ResolveRows(row.layouts, *refs.layouts);
    const auto situations = ResolveRows(row.situations, *refs.situations);
    stage->SetNodeData(nodes);
    // The groups belong to the stage and are filled through its getters, so this has to come after
    // Create. All lookups are done by now, and out receives the stage once every group is filled.
    AddToGroup(stage->GetAngles(), angles);
    AddToGroup(stage->GetForms(), forms);
    AddToGroup(stage->GetMovables(), movables);
    AddToGroup(stage->GetLayouts(), layouts);
    AddToGroup(stage->GetSituations(), situations);
    out = stage;
}

// ---- factories ----

VK_DEFINE_TABLE_FUNCTIONS(FormInfo, VKDCatalogInfoForm)
VK_DEFINE_TABLE_FUNCTIONS(CatalogForm, VKDCatalogFormPtr)
VK_DEFINE_TABLE_FUNCTIONS(SituationInfo, VKDCatalogInfoSituation)
VK_DEFINE_TABLE_FUNCTIONS(CatalogSituation, VKDCatalogSituationPtr)
VK_DEFINE_TABLE_FUNCTIONS(LayoutInfo, VKDCatalogInfoLayout)
VK_DEFINE_TABLE_FUNCTIONS(CatalogLayout, VKDCatalogLayoutPtr)
VK_DEFINE_TABLE_FUNCTIONS(CatalogInfoStage, VKDCatalogInfoStage)
VK_DEFINE_TABLE_FUNCTIONS(CatalogStage, VKDCatalogStagePtr)

} // namespace Velkor::serialize
