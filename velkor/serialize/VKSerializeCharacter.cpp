/*
 * Converts preset characters, character infos and whole characters to and from table rows. A
 * preset row holds its UUIDs directly, while the other two hold int32 references: MakeRow gets
 * them by adding nested objects to other tables' exporters, and MakeObject resolves them through
 * the matching importers. The Attach functions set up those exporters and importers, so they have
 * to run first. For each type, the column list, the row writer and the cell reader describe the
 * same cells in the same order, and a change to one needs the same change in the others.
 */
#include "velkor/serialize/VKSerializeCharacter.h"

#include "velkor/serialize/VKCCatalogCharacter.h"

namespace Velkor::serialize {

using PresetCharacterTraits = serialize_traits<VKDPresetCharacter>;

namespace {

constexpr uint64_t kUuidBytes = 16;

VKDChunkColumn UInt32Column(const Zantor::ZTString& label) {
    return VKDChunkColumn(label, kShapeSingle, kKindUInt32, kKindUInt32);
}

} // namespace

// An entry's position here is the column number that ReadCell switches on. The list is built on
// the first call and shared afterwards, so the returned reference stays valid.
const std::vector<VKDChunkColumn>& PresetCharacterTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelBodyID, kShapeSingle, kKindUuid, kKindUuid),
        VKDChunkColumn(kSerializeLabelFaceID, kShapeSingle, kKindUuid, kKindUuid),
        VKDChunkColumn(kSerializeLabelHairID, kShapeSingle, kKindUuid, kKindUuid),
        VKDChunkColumn(kSerializeLabelAccessoryID, kShapeDataArray, kKindIndexArray, kKindUuid)};
    return columns;
}

// The accessory cell has variable length, so its count goes first to tell ReadCell how many ids
// follow. Without accessories the cell is just a zero count.
void PresetCharacterTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteUuid(row.GetBodyID());
    stream.WriteUuid(row.GetFaceID());
    stream.WriteUuid(row.GetHairID());
    stream.WriteUInt32(uint32_t(row.GetAccessoryIDs().size()));
    for (const VKDUuid& id : row.GetAccessoryIDs()) stream.WriteUuid(id);
}

// Reads a single cell, so the caller decides the column order. Everything from column 3 up lands
// in the accessory branch, so a new column needs its own case before it.
void PresetCharacterTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.SetBodyID(stream.ReadUuid()); break;
    case 1: row.SetFaceID(stream.ReadUuid()); break;
    case 2: row.SetHairID(stream.ReadUuid()); break;
    default: {
        VKDUuidSet ids;
        // With 16 stream bytes an id, a count of 3 needs 48 bytes left. The set is filled
        // completely before the row receives it.
        const uint32_t count = ReadCount(stream, kUuidBytes, sizeof(VKDUuid) + 32);
        for (uint32_t i = 0; i < count; ++i) ids.insert(stream.ReadUuid());
        row.SetAccessoryIDs(ids);
        break;
    }
    }
}

// Follows the order in which WriteRow emits the cells. The bound of 4 must match the length of
// Columns; otherwise the next row would begin in the middle of this one.
void PresetCharacterTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 4; ++column) ReadCell(column, stream, row);
}

// Only ids are copied and no other table is consulted, which is why the context and the references
// go unused.
void PresetCharacterTraits::MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDPresetCharacter& out) {
    out.SetBodyID(row.GetBodyID());
    out.SetFaceID(row.GetFaceID());
    out.SetHairID(row.GetHairID());
    out.SetAccessoryIDs(row.GetAccessoryIDs());
}

// ---- catalog_info_character ----

void WriteCharacterInfoRow(VKIExportStream& stream, const VKDCharacterInfoRow& row) {
    // Three cells of 4 bytes make every row 12 bytes long, in the order of
    // CharacterInfoTraits::Columns.
    stream.WriteInt32(row.common);
    stream.WriteUInt32(row.defaultLightEnable);
    stream.WriteInt32(row.initPreset);
}

// The column number is the position in CharacterInfoTraits::Columns, and any number above 1 is
// read as the preset reference.
void ReadCharacterInfoCell(size_t column, VKIImportStream& stream, VKDCharacterInfoRow& row) {
    switch (column) {
    case 0: row.common = stream.ReadInt32(); break;
    case 1: row.defaultLightEnable = stream.ReadUInt32(); break;
    default: row.initPreset = stream.ReadInt32(); break;
    }
}

using CharacterInfoTraits = serialize_traits<VKDCatalogInfoCharacter>;

const std::vector<VKDChunkColumn>& CharacterInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo),
                                                        UInt32Column(kSerializeLabelDefaultLightEnable),
                                                        Ref(kSerializeLabelInitPreset)};
    return columns;
}

void CharacterInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
    AttachPresetCharacterExporter(manager, refs.presets);
}

void CharacterInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
    AttachPresetCharacterImporter(manager, refs.presets);
}

// The base and the preset go into their own tables, and the row keeps just what Add returns for
// each. Only the light setting is stored in the row by value.
CharacterInfoTraits::Row CharacterInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoCharacter& info) {
    Row row;
    row.common = refs.bases->Add(info.base);
    row.defaultLightEnable = info.defaultLightEnable;
    row.initPreset = refs.presets->Add(info.initPreset);
    return row;
}

void CharacterInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                                     VKDCatalogInfoCharacter& out) {
    // The base is loaded into a copy, and the preset is resolved with the current one passed as
    // fallback, before out is touched. If either lookup throws, out still holds its old values.
    VKDCatalogInfoBase base = out.base;
    refs.bases->GetObject(row.common, base);
    const VKDPresetCharacter preset = Resolved(*refs.presets, row.initPreset, out.initPreset);
    out.base = std::move(base);
    out.defaultLightEnable = row.defaultLightEnable;
    out.SetInitPreset(preset);
}

// ---- catalog_character ----

void WriteCharacterRow(VKIExportStream& stream, const VKDCharacterRow& row) {
    // Each group is a count followed by its references, so rows vary in length: a group of three
    // takes 16 bytes, an empty one 4.
    stream.WriteInt32(row.catalog);
    for (const auto& group : row.groups) WriteInt32Vector(stream, group);
    stream.WriteInt32(row.initPreset);
    stream.WriteUInt32(row.defaultLightEnable);
}

void ReadCharacterCell(size_t column, VKIImportStream& stream, VKDCharacterRow& row) {
    // The group lists sit between the catalog reference and the preset. With the six lists in
    // Columns this is 7: columns 1 to 6 fill groups 0 to 5, column 7 is the preset and column 8
    // the light setting.
    constexpr size_t kPresetColumn = 1 + VKDCharacterRow::kGroupCount;
    if (column == 0)
        row.catalog = stream.ReadInt32();
    else if (column < kPresetColumn)
        ReadInt32Vector(stream, row.groups[column - 1]);
    else if (column == kPresetColumn)
        row.initPreset = stream.ReadInt32();
    else
        row.defaultLightEnable = stream.ReadUInt32();
}

using CharacterTraits = serialize_traits<VKDCatalogCharacterPtr>;

// The order of the six lists fixes the group numbers, body parts being 0 and motions 5. MakeRow
// and MakeObject use these numbers as literals, so moving a list here means renumbering it in
// both.
const std::vector<VKDChunkColumn>& CharacterTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        Ref(kSerializeLabelCatalogData), RefList(kSerializeLabelBodyPart),  RefList(kSerializeLabelFacePart),
        RefList(kSerializeLabelHairPart), RefList(kSerializeLabelAccessory), RefList(kSerializeLabelPose),
        RefList(kSerializeLabelMotion),   Ref(kSerializeLabelInitPreset),
        UInt32Column(kSerializeLabelDefaultLightEnable)};
    return columns;
}

// Sets the eight exporters that MakeRow dereferences without a check, so a new reference column
// needs its exporter attached here as well.
void CharacterTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
    AttachCatalogBodyPartExporter(manager, refs.bodyParts);
    AttachCatalogFacePartExporter(manager, refs.faceParts);
    AttachCatalogHairPartExporter(manager, refs.hairParts);
    AttachCatalogAccessoryExporter(manager, refs.accessories);
    AttachCatalogPoseExporter(manager, refs.poses);
    AttachCatalogMotionExporter(manager, refs.motions);
    AttachPresetCharacterExporter(manager, refs.presets);
}

// Mirrors AttachExporters: each table that MakeRow adds to has an importer here for MakeObject to
// read from.
void CharacterTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
    AttachCatalogBodyPartImporter(manager, refs.bodyParts);
    AttachCatalogFacePartImporter(manager, refs.faceParts);
    AttachCatalogHairPartImporter(manager, refs.hairParts);
    AttachCatalogAccessoryImporter(manager, refs.accessories);
    AttachCatalogPoseImporter(manager, refs.poses);
    AttachCatalogMotionImporter(manager, refs.motions);
    AttachPresetCharacterImporter(manager, refs.presets);
}

// The character must not be null. Its six groups are turned into item lists before the first Add,
// so all of them are collected before any table is changed.
CharacterTraits::Row CharacterTraits::MakeRow(ExportRefs& refs, const VKDCatalogCharacterPtr& character) {
    const auto bodyParts = GroupItems(character->GetBodyPartGroup());
    const auto faceParts = GroupItems(character->GetFacePartGroup());
    const auto hairParts = GroupItems(character->GetHairPartGroup());
    const auto accessories = GroupItems(character->GetAccessoryGroup());
    const auto poses = GroupItems(character->GetPoseGroup());
    const auto motions = GroupItems(character->GetMotionGroup());
    Row row;
    // The character itself is passed as the catalog item, so its item data goes to the items table
    // and this row keeps the reference.
    row.catalog = refs.items->Add(*character);
    row.groups[0] = AddRows(bodyParts, *refs.bodyParts);
    row.groups[1] = AddRows(faceParts, *refs.faceParts);
    row.groups[2] = AddRows(hairParts, *refs.hairParts);
    row.groups[3] = AddRows(accessories, *refs.accessories);
    row.groups[4] = AddRows(poses, *refs.poses);
    row.groups[5] = AddRows(motions, *refs.motions);
    row.initPreset = refs.presets->Add(character->GetInitPreset());
    row.defaultLightEnable = character->GetDefaultLightEnable();
    return row;
}

// Builds a new character and assigns it to out last, so an exception on the way leaves out
// unchanged. Every reference is resolved before the first part is added to a group.
void CharacterTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogCharacterPtr& out) {
    VKDCatalogCharacterPtr character = VKCCatalogCharacter::Create();
    GetStoredObject(*refs.items, row.catalog, *character);
    // Unlike the character info, which falls back on the preset already in its target, a new
    // character gets a default-constructed one as the fallback.
    const VKDPresetCharacter preset = Resolved(*refs.presets, row.initPreset, VKDPresetCharacter());
    const auto bodyParts = ResolveRows(row.groups[0], *refs.bodyParts);
    const auto faceParts = ResolveRows(row.groups[1], *refs.faceParts);
    const auto hairParts = ResolveRows(row.groups[2], *refs.hairParts);
    const auto accessories = ResolveRows(row.groups[3], *refs.accessories);
    const auto poses = ResolveRows(row.groups[4], *refs.poses);
    const auto motions = ResolveRows(row.groups[5], *refs.motions);
    character->SetInitPreset(preset);
    character->SetDefaultLightEnable(row.defaultLightEnable);
    // The resolved lists go into the groups the new character already owns, in the same pairing of
    // group and number that MakeRow used.
    AddToGroup(character->GetBodyPartGroup(), bodyParts);
    AddToGroup(character->GetFacePartGroup(), faceParts);
    AddToGroup(character->GetHairPartGroup(), hairParts);
    AddToGroup(character->GetAccessoryGroup(), accessories);
    AddToGroup(character->GetPoseGroup(), poses);
    AddToGroup(character->GetMotionGroup(), motions);
    out = character;
}

VK_DEFINE_TABLE_FUNCTIONS(PresetCharacter, VKDPresetCharacter)
VK_DEFINE_TABLE_FUNCTIONS(CatalogInfoCharacter, VKDCatalogInfoCharacter)
VK_DEFINE_TABLE_FUNCTIONS(CatalogCharacter, VKDCatalogCharacterPtr)

} // namespace Velkor::serialize
