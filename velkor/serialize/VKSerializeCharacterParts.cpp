/*
 * Turns the body, face, hair, accessory, expression and feature point objects, and their
 * information records, into table rows and back. On export the attach step supplies the tables for
 * referenced values, MakeRow adds those values and keeps the row numbers it gets, and the row is
 * written in column order. On import the cells fill a row and MakeObject resolves its numbers
 * through the matching importers. Information records are updated in place, so a missing reference
 * usually keeps the old value; catalog objects are created new and handed out last. Column list,
 * writing and reading must agree on order.
 */
#include "velkor/serialize/VKSerializeCharacterParts.h"

#include "velkor/serialize/VKCCatalogCharacterPart.h"
#include "velkor/serialize/VKCCatalogFacial.h"
#include "velkor/serialize/VKSerializeFinite.h"

namespace Velkor::serialize {

namespace {

// The cell is unsigned, unlike the signed row numbers around it. The two isIntegrated columns use
// it, and they are written with WriteUInt32 and read with ReadUInt32 to match the kind declared
// here.
VKDChunkColumn UInt32Column(const Zantor::ZTString& label) {
    return VKDChunkColumn(label, kShapeSingle, kKindUInt32, kKindUInt32);
}

// The vector counts as one column, not three: both feature point tables describe it with a single
// entry, and ReadFeaturePointCell reads it whole as column 2.
VKDChunkColumn VectorColumn(const Zantor::ZTString& label) {
    return VKDChunkColumn(label, kShapeSingle, kKindVector3d, kKindVector3d);
}

// The facial records' common part and texture.
template <class Refs>
void AttachTextureRefs(const std::shared_ptr<VKCExporterManager>& manager, Refs& refs) {
    // Works for both facial records because their reference sets use the same two member names.
    // Both pointers have to be set before MakeRow runs, since it goes straight through them.
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    AttachTextureExporter(manager, refs.textures);
}

// The manager's type alone selects between this overload and the exporting one, so the records'
// two attach methods can call the same name. A reference set without bases or textures fails to
// compile.
template <class Refs>
void AttachTextureRefs(const std::shared_ptr<VKCImporterManager>& manager, Refs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    AttachTextureImporter(manager, refs.textures);
}

} // namespace

// The field first has a different meaning in each table: the common part's row in
// catalog_info_feature_point, the catalog data's row in catalog_feature_point. The order here is
// the one ReadFeaturePointCell expects.
void WriteFeaturePointRow(VKIExportStream& stream, const VKDFeaturePointRow& row) {
    stream.WriteInt32(row.first);
    stream.WriteInt32(row.referBoneName);
    WriteFiniteVector3d(stream, row.translation);
}

// Index 0 and 1 are tested and every other index reads the vector, so a fourth column would need
// its own branch before the else. A column that is never read leaves its field as the row was
// constructed.
void ReadFeaturePointCell(size_t column, VKIImportStream& stream, VKDFeaturePointRow& row) {
    if (column == 0)
        row.first = stream.ReadInt32();
    else if (column == 1)
        row.referBoneName = stream.ReadInt32();
    else
        row.translation = ReadFiniteVector3d(stream);
}

// ---- catalog_info_expression, catalog_info_expression_part ----

using ExpressionInfoTraits = serialize_traits<VKDCatalogInfoExpression>;

// The list is built on the first call and the same one is returned from then on, so the reference
// stays valid. The position of a label here is the index of its row number in row.refs.
const std::vector<VKDChunkColumn>& ExpressionInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo), Ref(kSerializeLabelBaseTexture)};
    return columns;
}

void ExpressionInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachTextureRefs(manager, refs);
}

void ExpressionInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachTextureRefs(manager, refs);
}

// Only row numbers go into the row; the common part and the texture themselves live in their own
// tables, reached through refs.
ExpressionInfoTraits::Row ExpressionInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoExpression& info) {
    Row row;
    // Calls inside braces run from left to right, so the common part is added before the texture,
    // and refs[0] and refs[1] line up with the two columns.
    row.refs = {refs.bases->Add(info.base), refs.textures->Add(info.baseTexture)};
    return row;
}

// Updates a record that may already hold values. With refs {4, -1}, for example, the common part
// comes from row 4 and baseTexture stays as it was, because the current member is passed as the
// fallback.
void ExpressionInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                      VKDCatalogInfoExpression& out) {
    // Both values are resolved into locals before the record is touched. If resolving the texture
    // throws, out still has its old common part and texture rather than a mixture.
    VKDCatalogInfoBase base = Resolved(*refs.bases, row.refs[0], out.base);
    VKDTexturePtr texture = Resolved(*refs.textures, row.refs[1], out.baseTexture);
    out.base = std::move(base);
    out.baseTexture = std::move(texture);
}

using ExpressionPartInfoTraits = serialize_traits<VKDCatalogInfoExpressionPart>;

// Same shape as the expression record's table, but the second column carries the label for
// texture, not base texture. A reader that goes by label therefore can't take one table for the
// other on that column.
const std::vector<VKDChunkColumn>& ExpressionPartInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo), Ref(kSerializeLabelTexture)};
    return columns;
}

void ExpressionPartInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachTextureRefs(manager, refs);
}

void ExpressionPartInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachTextureRefs(manager, refs);
}

// Index 0 holds the common part and index 1 the texture; MakeObject reads them back by the same
// two indices.
ExpressionPartInfoTraits::Row ExpressionPartInfoTraits::MakeRow(ExportRefs& refs,
                                                                const VKDCatalogInfoExpressionPart& info) {
    Row row;
    row.refs = {refs.bases->Add(info.base), refs.textures->Add(info.texture)};
    return row;
}

// Follows the expression record's steps: resolve both with the present members as fallbacks, then
// assign. A row number of -1 leaves the matching member unchanged.
void ExpressionPartInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                          VKDCatalogInfoExpressionPart& out) {
    VKDCatalogInfoBase base = Resolved(*refs.bases, row.refs[0], out.base);
    VKDTexturePtr texture = Resolved(*refs.textures, row.refs[1], out.texture);
    out.base = std::move(base);
    out.texture = std::move(texture);
}

// ---- catalog_info_feature_point ----

using FeaturePointInfoTraits = serialize_traits<VKDCatalogInfoFeaturePoint>;

// The third column uses the "translate" label, while the catalog table further down uses a
// separate translation label for the same field of the row. Changing one label doesn't change the
// other.
const std::vector<VKDChunkColumn>& FeaturePointInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo), Ref(kSerializeLabelReferBoneName),
                                                        VectorColumn(kSerializeLabelTranslate)};
    return columns;
}

// Takes a name table where the facial records take a texture table, so AttachTextureRefs can't be
// reused here.
void FeaturePointInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    AttachNameExporter(manager, refs.names);
}

void FeaturePointInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    AttachNameImporter(manager, refs.names);
}

// Brace initialization fills the fields by position: first, referBoneName, translation. Reordering
// the fields of the row type would change what each value means here. The vector is stored in the
// row itself and has no table of its own.
FeaturePointInfoTraits::Row FeaturePointInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoFeaturePoint& info) {
    return Row{refs.bases->Add(info.base), refs.names->Add(info.referBoneName), info.translate};
}

// A table read by label without "translate" keeps (0, 0, 0).
void FeaturePointInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                        VKDCatalogInfoFeaturePoint& out) {
    // The common part and the bone name fall back to what the record holds. The vector has no such
    // fallback: SetTranslate runs in every case with whatever the row contains.
    VKDCatalogInfoBase base = Resolved(*refs.bases, row.first, out.base);
    VKDName name = Resolved(*refs.names, row.referBoneName, out.referBoneName);
    out.base = std::move(base);
    out.SetReferBoneName(name);
    out.SetTranslate(row.translation);
}

// ---- catalog_info_body ----

using BodyPartInfoTraits = serialize_traits<VKDCatalogInfoBodyPart>;

// Six columns, of which only the second holds a plain number; the rest are row numbers in other
// tables. The indices 0 to 5 used by ReadCell follow this order.
const std::vector<VKDChunkColumn>& BodyPartInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelCommonInfo), UInt32Column(kSerializeLabelIsIntegrated), Ref(kSerializeLabelItemData),
        Ref(kSerializeLabelNnbInfo),    Ref(kSerializeLabelSkirt),                 Ref(kSerializeLabelBullet)};
    return columns;
}

// Writes all six cells by hand because the unsigned isIntegrated sits between the signed row
// numbers, so the row can't be treated as one uniform list of references.
void BodyPartInfoTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.common);
    stream.WriteUInt32(row.isIntegrated);
    // The order inside the braces is the order on the stream: columns 2, 3, 4 and 5. Swapping two
    // names still compiles, but ReadCell would then put each number in the other's field.
    for (int32_t ref : {row.item, row.boneMapping, row.skirt, row.bullet}) stream.WriteInt32(ref);
}

// Reads a single cell, so a caller can take the columns in any order the table gives them. Each
// case must use the same signedness as WriteRow.
void BodyPartInfoTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.common = stream.ReadInt32(); break;
    case 1: row.isIntegrated = stream.ReadUInt32(); break;
    case 2: row.item = stream.ReadInt32(); break;
    case 3: row.boneMapping = stream.ReadInt32(); break;
    case 4: row.skirt = stream.ReadInt32(); break;
    default: row.bullet = stream.ReadInt32(); break;
    }
}

// Reads a full row in the fixed order of WriteRow by running ReadCell over every index.
void BodyPartInfoTraits::ReadRow(VKIImportStream& stream, Row& row) {
    // The bound has to equal the number of columns. With 7, index 6 would reach the default case,
    // overwrite bullet and consume a cell belonging to whatever follows.
    for (size_t column = 0; column < 6; ++column) ReadCell(column, stream, row);
}

// One table for each of the five row number columns; isIntegrated needs none, as its value is in
// the row.
void BodyPartInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    Attach3DItemExporter(manager, refs.items);
    AttachBoneMappingInfoExporter(manager, refs.boneMappings);
    AttachSkirtPresetExporter(manager, refs.skirts);
    AttachBulletPresetItemExporter(manager, refs.bullets);
}

void BodyPartInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    Attach3DItemImporter(manager, refs.items);
    AttachBoneMappingInfoImporter(manager, refs.boneMappings);
    AttachSkirtPresetImporter(manager, refs.skirts);
    AttachBulletPresetItemImporter(manager, refs.bullets);
}

// Each Add both stores the value in its table and yields the number kept in the row, so the tables
// must be attached before this is called.
BodyPartInfoTraits::Row BodyPartInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoBodyPart& info) {
    Row row;
    row.common = refs.bases->Add(info.base);
    row.isIntegrated = info.isIntegrated;
    row.item = refs.items->Add(info.item);
    row.boneMapping = refs.boneMappings->Add(info.boneMappingInfo);
    row.skirt = refs.skirts->Add(info.skirt);
    row.bullet = refs.bullets->Add(info.bullet);
    return row;
}

// A bone mapping cell of -1 leaves the record without one; every other -1 keeps what the record held.
void BodyPartInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                    VKDCatalogInfoBodyPart& out) {
    // Everything is resolved before the first assignment, so an exception from any of the five
    // lookups leaves the record as it was.
    VKDCatalogInfoBase base = Resolved(*refs.bases, row.common, out.base);
    VKDPreset3DItem item = Resolved(*refs.items, row.item, out.item);
    VKDBoneMappingInfoPtr boneMapping = Resolved(*refs.boneMappings, row.boneMapping, VKDBoneMappingInfoPtr());
    VKDSkirtPreset skirt = Resolved(*refs.skirts, row.skirt, out.skirt);
    VKDBulletPresetItem bullet = Resolved(*refs.bullets, row.bullet, out.bullet);
    out.base = std::move(base);
    // A plain value has no "keep" marker as -1 is for row numbers, so the record's old setting is
    // replaced every time, even when the table had no such column and the row still has its
    // initial value.
    out.isIntegrated = row.isIntegrated;
    out.item = std::move(item);
    out.boneMappingInfo = std::move(boneMapping);
    out.skirt = std::move(skirt);
    out.bullet = std::move(bullet);
}

// ---- catalog_info_face, catalog_info_accessory, catalog_info_hair ----

namespace {

// The face part's and the accessory's records: one name beside their presets, the same steps.
template <class Traits>
void AttachNamedPartExporters(const std::shared_ptr<VKCExporterManager>& manager, typename Traits::ExportRefs& refs) {
    // Traits has to be named at the call: it appears only inside typename Traits::ExportRefs, from
    // which the compiler can't deduce it.
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    Attach3DItemExporter(manager, refs.items);
    AttachNameExporter(manager, refs.names);
    AttachBulletPresetItemExporter(manager, refs.bullets);
}

// Mirror of the exporting helper, with the same four tables. FillNamedPart dereferences all four,
// so none may be left out.
template <class Traits>
void AttachNamedPartImporters(const std::shared_ptr<VKCImporterManager>& manager, typename Traits::ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    Attach3DItemImporter(manager, refs.items);
    AttachNameImporter(manager, refs.names);
    AttachBulletPresetItemImporter(manager, refs.bullets);
}

// Builds the row for both record types. The name is passed separately because it is the one member
// they call differently: expressionMaterialName in the face record, referBoneName in the accessory
// record. Indices 0 to 3 are common part, item, name, bullet, and the Columns list of both tables
// must keep that order.
template <class Refs, class Record>
VKDRefsRow<4> NamedPartRow(Refs& refs, const Record& info, const VKDName& name) {
    VKDRefsRow<4> row;
    row.refs[0] = refs.bases->Add(info.base);
    row.refs[1] = refs.items->Add(info.item);
    row.refs[2] = refs.names->Add(name);
    row.refs[3] = refs.bullets->Add(info.bullet);
    return row;
}

// The pointer to member tells which name to read and write, so one body serves both records. It
// must designate the same member whose value was given to NamedPartRow, or the name would come
// back in another field.
template <class Refs, class Record>
void FillNamedPart(Refs& refs, const VKDRefsRow<4>& row, Record& out, VKDName Record::*name) {
    // Each present member is the fallback for its own lookup. A row of {2, -1, 5, -1} takes a new
    // common part and name and keeps the item and bullet. Assignment starts only after all four
    // lookups have succeeded.
    VKDCatalogInfoBase base = Resolved(*refs.bases, row.refs[0], out.base);
    VKDPreset3DItem item = Resolved(*refs.items, row.refs[1], out.item);
    VKDName resolvedName = Resolved(*refs.names, row.refs[2], out.*name);
    VKDBulletPresetItem bullet = Resolved(*refs.bullets, row.refs[3], out.bullet);
    out.base = std::move(base);
    out.item = std::move(item);
    out.*name = std::move(resolvedName);
    out.bullet = std::move(bullet);
}

} // namespace

using FacePartInfoTraits = serialize_traits<VKDCatalogInfoFacePart>;

// The name comes before the bullet here, as NamedPartRow needs. The catalog_face table has these
// two the other way round, so the indices of one can't be copied to the other.
const std::vector<VKDChunkColumn>& FacePartInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo), Ref(kSerializeLabelItemData),
                                                        Ref(kSerializeLabelExpressionMaterialName),
                                                        Ref(kSerializeLabelBullet)};
    return columns;
}

void FacePartInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNamedPartExporters<FacePartInfoTraits>(manager, refs);
}

void FacePartInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNamedPartImporters<FacePartInfoTraits>(manager, refs);
}

// Supplies the material name as the value for index 2; the other three members have the same names
// in both records and are found by the helper itself.
FacePartInfoTraits::Row FacePartInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoFacePart& info) {
    return NamedPartRow(refs, info, info.expressionMaterialName);
}

// Names the member that MakeRow exported, so the value at index 2 returns to where it came from.
void FacePartInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                    VKDCatalogInfoFacePart& out) {
    FillNamedPart(refs, row, out, &VKDCatalogInfoFacePart::expressionMaterialName);
}

using AccessoryInfoTraits = serialize_traits<VKDCatalogInfoAccessory>;

// Must stay parallel to the face record's list, with only the third label different, because both
// rows are filled and read by the same helpers.
const std::vector<VKDChunkColumn>& AccessoryInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo), Ref(kSerializeLabelItemData),
                                                        Ref(kSerializeLabelReferBoneName), Ref(kSerializeLabelBullet)};
    return columns;
}

void AccessoryInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNamedPartExporters<AccessoryInfoTraits>(manager, refs);
}

void AccessoryInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNamedPartImporters<AccessoryInfoTraits>(manager, refs);
}

// The bone name takes index 2, the place the face record gives to its material name.
AccessoryInfoTraits::Row AccessoryInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoAccessory& info) {
    return NamedPartRow(refs, info, info.referBoneName);
}

void AccessoryInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                     VKDCatalogInfoAccessory& out) {
    FillNamedPart(refs, row, out, &VKDCatalogInfoAccessory::referBoneName);
}

using HairPartInfoTraits = serialize_traits<VKDCatalogInfoHairPart>;

// There is no name column, so the bullet is at index 2, not 3 as in the face and accessory
// records. That is why this record doesn't use the shared helpers.
const std::vector<VKDChunkColumn>& HairPartInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo), Ref(kSerializeLabelItemData),
                                                        Ref(kSerializeLabelBullet)};
    return columns;
}

void HairPartInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    Attach3DItemExporter(manager, refs.items);
    AttachBulletPresetItemExporter(manager, refs.bullets);
}

void HairPartInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    Attach3DItemImporter(manager, refs.items);
    AttachBulletPresetItemImporter(manager, refs.bullets);
}

// The three Add calls run left to right and give the numbers for common part, item and bullet in
// column order.
HairPartInfoTraits::Row HairPartInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoHairPart& info) {
    Row row;
    row.refs = {refs.bases->Add(info.base), refs.items->Add(info.item), refs.bullets->Add(info.bullet)};
    return row;
}

// Keeps the record's own value for each row number of -1 and assigns only after the last lookup,
// like the other information records.
void HairPartInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                    VKDCatalogInfoHairPart& out) {
    VKDCatalogInfoBase base = Resolved(*refs.bases, row.refs[0], out.base);
    VKDPreset3DItem item = Resolved(*refs.items, row.refs[1], out.item);
    VKDBulletPresetItem bullet = Resolved(*refs.bullets, row.refs[2], out.bullet);
    out.base = std::move(base);
    out.item = std::move(item);
    out.bullet = std::move(bullet);
}

// ---- catalog_expression_part ----

using ExpressionPartTraits = serialize_traits<VKDCatalogExpressionPartPtr>;

// The kind is stored as a name in the third column. It is more than data: MakeObject needs it to
// decide which sort of part to create.
const std::vector<VKDChunkColumn>& ExpressionPartTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCatalogData), Ref(kSerializeLabelTexture),
                                                        Ref(kSerializeLabelKind)};
    return columns;
}

void ExpressionPartTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    AttachTextureExporter(manager, refs.textures);
    AttachNameExporter(manager, refs.names);
}

void ExpressionPartTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachTextureImporter(manager, refs.textures);
    AttachNameImporter(manager, refs.names);
}

// The pointer is dereferenced, so an empty one must not reach this point. The items table receives
// the part through its catalog item side, while the texture and kind are stored separately.
ExpressionPartTraits::Row ExpressionPartTraits::MakeRow(ExportRefs& refs, const VKDCatalogExpressionPartPtr& part) {
    Row row;
    row.refs = {refs.items->Add(*part), refs.textures->Add(part->GetTexture()), refs.names->Add(part->GetKindName())};
    return row;
}

// Builds a new part in a fixed order: kind first, then creation, then contents. Unlike the
// information records, it doesn't look at what out held before.
void ExpressionPartTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                      VKDCatalogExpressionPartPtr& out) {
    const VKDTexturePtr texture = Resolved(*refs.textures, row.refs[1], VKDTexturePtr());
    const VKDName kind = Resolved(*refs.names, row.refs[2], VKDName());
    // Kinds are compared by identifier, not by text. Only the mouth kind is tested; every other
    // result, including the default name used for a row number of -1, leads to an eye part.
    const bool mouth = kind.GetUuid().Equals(GetCatalogKindName(kCatalogKindExpressionMouth).GetUuid());
    VKDCatalogExpressionPartPtr part = mouth ? CreateMouthExpressionPart() : CreateEyeExpressionPart();
    // Fills the catalog data into the part just created, so the part has to exist first and the
    // kind can't be taken from this step.
    GetStoredObject(*refs.items, row.refs[0], *part);
    part->SetTexture(texture);
    // Assigned last, so out keeps its previous pointer if anything above throws.
    out = part;
}

// ---- catalog_expression ----

using ExpressionTraits = serialize_traits<VKDCatalogExpressionPtr>;

// One list column holds the parts of both groups. The table has no column saying where the eyes
// end; each part's own kind answers that on import.
const std::vector<VKDChunkColumn>& ExpressionTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCatalogData), Ref(kSerializeLabelBaseTexture),
                                                        RefList(kSerializeLabelParts)};
    return columns;
}

// The list comes last, after the two single row numbers, matching index 2 in ReadCell.
void ExpressionTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.catalog);
    stream.WriteInt32(row.baseTexture);
    WriteInt32Vector(stream, row.parts);
}

void ExpressionTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    if (column == 0)
        row.catalog = stream.ReadInt32();
    else if (column == 1)
        row.baseTexture = stream.ReadInt32();
    else
        ReadInt32Vector(stream, row.parts);
}

// Three is the number of columns. Any index above 1 reads the list, so a larger bound would read a
// second list from the stream.
void ExpressionTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 3; ++column) ReadCell(column, stream, row);
}

// The parts table has references of its own, to items, textures and names, so an expression
// reaches its part names through that table and needs no name table here.
void ExpressionTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    AttachTextureExporter(manager, refs.textures);
    AttachExpressionPartExporter(manager, refs.parts);
}

void ExpressionTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachTextureImporter(manager, refs.textures);
    AttachExpressionPartImporter(manager, refs.parts);
}

// Joins the two groups into one list before adding any rows. Eyes E1 and E2 with mouth M1 give the
// list E1, E2, M1, and row.parts holds their row numbers in that order.
ExpressionTraits::Row ExpressionTraits::MakeRow(ExportRefs& refs, const VKDCatalogExpressionPtr& expression) {
    // Not const, because the mouth parts are appended to this same list.
    auto parts = GroupItems(expression->GetEyeGroup());
    const auto mouths = GroupItems(expression->GetMouthGroup());
    parts.insert(parts.end(), mouths.begin(), mouths.end());
    Row row;
    row.catalog = refs.items->Add(*expression);
    row.baseTexture = refs.textures->Add(expression->GetBaseTexture());
    row.parts = AddRows(parts, *refs.parts);
    return row;
}

// Creates the expression, gives it its catalog data and texture, then sorts the parts back into
// its groups. A texture row of -1 gives an empty texture.
void ExpressionTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                  VKDCatalogExpressionPtr& out) {
    VKDCatalogExpressionPtr expression = CreateCatalogExpression();
    GetStoredObject(*refs.items, row.catalog, *expression);
    const VKDTexturePtr texture = Resolved(*refs.textures, row.baseTexture, VKDTexturePtr());
    // Resolved as a whole before the groups are touched, so a part that can't be resolved by
    // throwing stops the work while both groups are still as created.
    const auto parts = ResolveRows(row.parts, *refs.parts);
    expression->SetBaseTexture(texture);
    const auto eyes = expression->GetEyeGroup(), mouths = expression->GetMouthGroup();
    // The writer stores the eye group's parts, then the mouth group's: each part goes back to its group.
    for (const auto& part : parts) {
        // The pointer is tested before its kind is read. An empty entry, or a part of any kind but
        // the eye group's, therefore goes to the mouth group's call.
        const bool eye = part && part->GetKindName().GetUuid().Equals(eyes->GetKindName().GetUuid());
        // Parts are added one at a time because the target can change with each. A list E1, M1, E2
        // would still give the eyes E1, E2 and the mouth M1: sorting depends on kind, not on
        // position.
        AddToGroup(eye ? eyes : mouths, {part});
    }
    out = expression;
}

// ---- catalog_feature_point ----

using FeaturePointTraits = serialize_traits<VKDCatalogFeaturePointPtr>;

// Shares the row layout of the information table, with the catalog data in place of the common
// part in column 0 and a translation label of its own.
const std::vector<VKDChunkColumn>& FeaturePointTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCatalogData), Ref(kSerializeLabelReferBoneName),
                                                        VectorColumn(kSerializeLabelTranslation)};
    return columns;
}

void FeaturePointTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    AttachNameExporter(manager, refs.names);
}

void FeaturePointTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachNameImporter(manager, refs.names);
}

// The vector is copied into the row, while the catalog data and the bone name become row numbers.
// The point must not be empty, as it is dereferenced for the first Add.
FeaturePointTraits::Row FeaturePointTraits::MakeRow(ExportRefs& refs, const VKDCatalogFeaturePointPtr& point) {
    Row row;
    row.first = refs.items->Add(*point);
    row.referBoneName = refs.names->Add(point->GetReferBoneName());
    row.translation = point->GetTranslation();
    return row;
}

// A new point starts from nothing, so a bone name row of -1 gives a default name here, where the
// information record would keep its present one.
void FeaturePointTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                    VKDCatalogFeaturePointPtr& out) {
    VKDCatalogFeaturePointPtr point = CreateCatalogFeaturePoint();
    GetStoredObject(*refs.items, row.first, *point);
    point->SetReferBoneName(Resolved(*refs.names, row.referBoneName, VKDName()));
    point->SetTranslation(row.translation);
    out = point;
}

// ---- catalog_face ----

using FacePartTraits = serialize_traits<VKDCatalogFacePartPtr>;

// Columns 2 and 3 are lists, and the bullet comes before the material name. WriteRow and ReadCell
// both repeat this order by hand.
const std::vector<VKDChunkColumn>& FacePartTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelCatalogData),      Ref(kSerializeLabelItem),   RefList(kSerializeLabelFeaturePointList),
        RefList(kSerializeLabelExpresesionList), Ref(kSerializeLabelBullet), Ref(kSerializeLabelExpressionMaterialName)};
    return columns;
}

// The two lists can differ in length from row to row, so the bullet and name after them have no
// fixed position in the stream. They can be found only by reading both lists first.
void FacePartTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.catalog);
    stream.WriteInt32(row.item);
    WriteInt32Vector(stream, row.featurePoints);
    WriteInt32Vector(stream, row.expressions);
    stream.WriteInt32(row.bullet);
    stream.WriteInt32(row.expressionMaterialName);
}

// The two lists share one type, so exchanging cases 2 and 3 would compile and send feature point
// rows to the expression table.
void FacePartTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.catalog = stream.ReadInt32(); break;
    case 1: row.item = stream.ReadInt32(); break;
    case 2: ReadInt32Vector(stream, row.featurePoints); break;
    case 3: ReadInt32Vector(stream, row.expressions); break;
    case 4: row.bullet = stream.ReadInt32(); break;
    default: row.expressionMaterialName = stream.ReadInt32(); break;
    }
}

// Goes through all six indices in ascending order, which is needed to get past the two lists to
// the last two cells.
void FacePartTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 6; ++column) ReadCell(column, stream, row);
}

// The item preset table is called presets here, since items already means the catalog data table.
// In the information records, items is the preset table.
void FacePartTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    Attach3DItemExporter(manager, refs.presets);
    AttachFeaturePointExporter(manager, refs.featurePoints);
    AttachExpressionExporter(manager, refs.expressions);
    AttachBulletPresetItemExporter(manager, refs.bullets);
    AttachNameExporter(manager, refs.names);
}

void FacePartTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    Attach3DItemImporter(manager, refs.presets);
    AttachFeaturePointImporter(manager, refs.featurePoints);
    AttachExpressionImporter(manager, refs.expressions);
    AttachBulletPresetItemImporter(manager, refs.bullets);
    AttachNameImporter(manager, refs.names);
}

// Fetches the part's values and group contents first and adds rows afterwards, so an exception
// while reading the part leaves no rows behind from this call.
FacePartTraits::Row FacePartTraits::MakeRow(ExportRefs& refs, const VKDCatalogFacePartPtr& part) {
    const VKDPreset3DItem item = part->GetItem();
    const VKDName name = part->GetExpressionMaterialName();
    const VKDBulletPresetItem bullet = part->GetBullet();
    const auto featurePoints = GroupItems(part->GetFeaturePointList());
    const auto expressions = GroupItems(part->GetExpressionList());
    Row row;
    row.catalog = refs.items->Add(*part);
    row.item = refs.presets->Add(item);
    row.featurePoints = AddRows(featurePoints, *refs.featurePoints);
    row.expressions = AddRows(expressions, *refs.expressions);
    row.bullet = refs.bullets->Add(bullet);
    row.expressionMaterialName = refs.names->Add(name);
    return row;
}

// Creates a new part and resolves every reference before the setters run. Single references of -1
// become default values, as there is no earlier content to keep.
void FacePartTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogFacePartPtr& out) {
    VKDCatalogFacePartPtr part = VKCCatalogFacePart::Create();
    GetStoredObject(*refs.items, row.catalog, *part);
    const VKDPreset3DItem item = Resolved(*refs.presets, row.item, VKDPreset3DItem());
    const auto featurePoints = ResolveRows(row.featurePoints, *refs.featurePoints);
    const auto expressions = ResolveRows(row.expressions, *refs.expressions);
    const VKDBulletPresetItem bullet = Resolved(*refs.bullets, row.bullet, VKDBulletPresetItem());
    const VKDName name = Resolved(*refs.names, row.expressionMaterialName, VKDName());
    part->SetItem(item);
    part->SetExpressionMaterialName(name);
    part->SetBullet(bullet);
    // Groups are filled after the plain setters, with the members in the order of the stored
    // lists. Both lists were fully resolved above, so no lookup happens between the two groups.
    AddToGroup(part->GetFeaturePointList(), featurePoints);
    AddToGroup(part->GetExpressionList(), expressions);
    out = part;
}

// ---- catalog_body ----

using BodyPartTraits = serialize_traits<VKDCatalogBodyPartPtr>;

// The feature point list at index 3 moves the bone mapping, skirt and bullet to 4, 5 and 6, one
// further than in the body's information table.
const std::vector<VKDChunkColumn>& BodyPartTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelCatalogData),       UInt32Column(kSerializeLabelIsIntegrated),
        Ref(kSerializeLabelItem),              RefList(kSerializeLabelFeaturePointList),
        Ref(kSerializeLabelBoneMappngInfo),    Ref(kSerializeLabelSkirtSetting),
        Ref(kSerializeLabelBullet)};
    return columns;
}

// The list stands in the middle of the row, so the loop over row numbers can cover only the last
// three cells; the item has to be written before the list.
void BodyPartTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.catalog);
    stream.WriteUInt32(row.isIntegrated);
    stream.WriteInt32(row.item);
    WriteInt32Vector(stream, row.featurePoints);
    for (int32_t ref : {row.boneMapping, row.skirt, row.bullet}) stream.WriteInt32(ref);
}

// Its indices aren't those of the information record's ReadCell: 3 is the feature point list here
// and the bone mapping there.
void BodyPartTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.catalog = stream.ReadInt32(); break;
    case 1: row.isIntegrated = stream.ReadUInt32(); break;
    case 2: row.item = stream.ReadInt32(); break;
    case 3: ReadInt32Vector(stream, row.featurePoints); break;
    case 4: row.boneMapping = stream.ReadInt32(); break;
    case 5: row.skirt = stream.ReadInt32(); break;
    default: row.bullet = stream.ReadInt32(); break;
    }
}

// Seven cells, one more than the information record because of the list. An index of 7 or above
// would read into bullet again.
void BodyPartTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 7; ++column) ReadCell(column, stream, row);
}

// Six tables for seven columns: isIntegrated is held in the row itself.
void BodyPartTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    Attach3DItemExporter(manager, refs.presets);
    AttachFeaturePointExporter(manager, refs.featurePoints);
    AttachBoneMappingInfoExporter(manager, refs.boneMappings);
    AttachSkirtPresetExporter(manager, refs.skirts);
    AttachBulletPresetItemExporter(manager, refs.bullets);
}

void BodyPartTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    Attach3DItemImporter(manager, refs.presets);
    AttachFeaturePointImporter(manager, refs.featurePoints);
    AttachBoneMappingInfoImporter(manager, refs.boneMappings);
    AttachSkirtPresetImporter(manager, refs.skirts);
    AttachBulletPresetItemImporter(manager, refs.bullets);
}

// Works like the face part's version, but isIntegrated is copied as a number and the bone mapping
// is handed straight from its getter to Add.
BodyPartTraits::Row BodyPartTraits::MakeRow(ExportRefs& refs, const VKDCatalogBodyPartPtr& part) {
    const VKDPreset3DItem item = part->GetItem();
    const VKDSkirtPreset skirt = part->GetSkirtSetting();
    const VKDBulletPresetItem bullet = part->GetBullet();
    const auto featurePoints = GroupItems(part->GetFeaturePointList());
    Row row;
    row.catalog = refs.items->Add(*part);
    row.isIntegrated = part->GetIsIntegrated();
    row.item = refs.presets->Add(item);
    row.featurePoints = AddRows(featurePoints, *refs.featurePoints);
    row.boneMapping = refs.boneMappings->Add(part->GetBoneMappingInfo());
    row.skirt = refs.skirts->Add(skirt);
    row.bullet = refs.bullets->Add(bullet);
    return row;
}

// Builds the part from a row in three stages: catalog data, all lookups, then the setters and the
// feature points.
void BodyPartTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogBodyPartPtr& out) {
    VKDCatalogBodyPartPtr part = VKCCatalogBodyPart::Create();
    GetStoredObject(*refs.items, row.catalog, *part);
    const VKDPreset3DItem item = Resolved(*refs.presets, row.item, VKDPreset3DItem());
    const auto featurePoints = ResolveRows(row.featurePoints, *refs.featurePoints);
    // A row of -1 gives an empty pointer, meaning a part without a bone mapping. The information
    // record treats this column the same way; the skirt and bullet below differ from it, as they
    // get default values instead of keeping old ones.
    const VKDBoneMappingInfoPtr boneMapping = Resolved(*refs.boneMappings, row.boneMapping, VKDBoneMappingInfoPtr());
    const VKDSkirtPreset skirt = Resolved(*refs.skirts, row.skirt, VKDSkirtPreset());
    const VKDBulletPresetItem bullet = Resolved(*refs.bullets, row.bullet, VKDBulletPresetItem());
    part->SetItem(item);
    part->SetIsIntegrated(row.isIntegrated);
    part->SetBoneMappingInfo(boneMapping);
    part->SetSkirtSetting(skirt);
    part->SetBullet(bullet);
    AddToGroup(part->GetFeaturePointList(), featurePoints);
    // Until this point the new part is known only here. If an earlier step throws, it is released
    // and out is unchanged.
    out = part;
}

// ---- catalog_hair, catalog_accessory ----

using HairPartTraits = serialize_traits<VKDCatalogHairPartPtr>;

// Three row numbers and no lists or plain values, so the row is a simple array and needs no
// reading or writing code of its own here.
const std::vector<VKDChunkColumn>& HairPartTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCatalogData), Ref(kSerializeLabelItem),
                                                        Ref(kSerializeLabelBullet)};
    return columns;
}

void HairPartTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    Attach3DItemExporter(manager, refs.presets);
    AttachBulletPresetItemExporter(manager, refs.bullets);
}

void HairPartTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    Attach3DItemImporter(manager, refs.presets);
    AttachBulletPresetItemImporter(manager, refs.bullets);
}

// The part is added through its catalog data, the item and bullet through their preset tables.
// Index 0, 1 and 2 follow the column list.
HairPartTraits::Row HairPartTraits::MakeRow(ExportRefs& refs, const VKDCatalogHairPartPtr& part) {
    const VKDPreset3DItem item = part->GetItem();
    const VKDBulletPresetItem bullet = part->GetBullet();
    Row row;
    row.refs = {refs.items->Add(*part), refs.presets->Add(item), refs.bullets->Add(bullet)};
    return row;
}

// The smallest of the part builders: catalog data goes in first, then the item and bullet once
// both are resolved. For refs {3, -1, 0} the part gets the data of row 3, a default item and
// bullet row 0.
void HairPartTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogHairPartPtr& out) {
    VKDCatalogHairPartPtr part = VKCCatalogHairPart::Create();
    GetStoredObject(*refs.items, row.refs[0], *part);
    const VKDPreset3DItem item = Resolved(*refs.presets, row.refs[1], VKDPreset3DItem());
    const VKDBulletPresetItem bullet = Resolved(*refs.bullets, row.refs[2], VKDBulletPresetItem());
    part->SetItem(item);
    part->SetBullet(bullet);
    out = part;
}

using AccessoryTraits = serialize_traits<VKDCatalogAccessoryPtr>;

// The bone name is at index 2 and the bullet at 3, the same order as the accessory's information
// table.
const std::vector<VKDChunkColumn>& AccessoryTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCatalogData), Ref(kSerializeLabelItem),
                                                        Ref(kSerializeLabelReferBoneName), Ref(kSerializeLabelBullet)};
    return columns;
}

void AccessoryTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    Attach3DItemExporter(manager, refs.presets);
    AttachNameExporter(manager, refs.names);
    AttachBulletPresetItemExporter(manager, refs.bullets);
}

void AccessoryTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    Attach3DItemImporter(manager, refs.presets);
    AttachNameImporter(manager, refs.names);
    AttachBulletPresetItemImporter(manager, refs.bullets);
}

// Reads the three values from the accessory before the first Add. The braces then add them in
// column order, with the accessory's own catalog data at index 0.
AccessoryTraits::Row AccessoryTraits::MakeRow(ExportRefs& refs, const VKDCatalogAccessoryPtr& accessory) {
    const VKDPreset3DItem item = accessory->GetItem();
    const VKDName name = accessory->GetReferBoneName();
    const VKDBulletPresetItem bullet = accessory->GetBullet();
    Row row;
    row.refs = {refs.items->Add(*accessory), refs.presets->Add(item), refs.names->Add(name), refs.bullets->Add(bullet)};
    return row;
}

// Fills a new accessory and replaces out at the end. The index given to each lookup must match the
// column list, since all four cells are plain row numbers and a wrong one isn't caught by the
// compiler.
void AccessoryTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogAccessoryPtr& out) {
    VKDCatalogAccessoryPtr accessory = VKCCatalogAccessory::Create();
    GetStoredObject(*refs.items, row.refs[0], *accessory);
    // The fallbacks are default values, not members of out, so nothing from an accessory that out
    // pointed to earlier is carried into the new one.
    const VKDPreset3DItem item = Resolved(*refs.presets, row.refs[1], VKDPreset3DItem());
    const VKDName name = Resolved(*refs.names, row.refs[2], VKDName());
    const VKDBulletPresetItem bullet = Resolved(*refs.bullets, row.refs[3], VKDBulletPresetItem());
    accessory->SetItem(item);
    accessory->SetReferBoneName(name);
    accessory->SetBullet(bullet);
    out = accessory;
}

// ---- factories ----

VK_DEFINE_TABLE_FUNCTIONS(ExpressionInfo, VKDCatalogInfoExpression)
VK_DEFINE_TABLE_FUNCTIONS(ExpressionPartInfo, VKDCatalogInfoExpressionPart)
VK_DEFINE_TABLE_FUNCTIONS(FeaturePointInfo, VKDCatalogInfoFeaturePoint)
VK_DEFINE_TABLE_FUNCTIONS(BodyPartInfo, VKDCatalogInfoBodyPart)
VK_DEFINE_TABLE_FUNCTIONS(FacePartInfo, VKDCatalogInfoFacePart)
VK_DEFINE_TABLE_FUNCTIONS(HairPartInfo, VKDCatalogInfoHairPart)
VK_DEFINE_TABLE_FUNCTIONS(AccessoryInfo, VKDCatalogInfoAccessory)
VK_DEFINE_TABLE_FUNCTIONS(ExpressionPart, VKDCatalogExpressionPartPtr)
VK_DEFINE_TABLE_FUNCTIONS(Expression, VKDCatalogExpressionPtr)
VK_DEFINE_TABLE_FUNCTIONS(FeaturePoint, VKDCatalogFeaturePointPtr)
VK_DEFINE_TABLE_FUNCTIONS(CatalogFacePart, VKDCatalogFacePartPtr)
VK_DEFINE_TABLE_FUNCTIONS(CatalogBodyPart, VKDCatalogBodyPartPtr)
VK_DEFINE_TABLE_FUNCTIONS(CatalogHairPart, VKDCatalogHairPartPtr)
VK_DEFINE_TABLE_FUNCTIONS(CatalogAccessory, VKDCatalogAccessoryPtr)

} // namespace Velkor::serialize
