/*
 * Stores textures and materials as rows that refer to other tables by number. A texture row points
 * to a name and an image, a material row to a name and a list of textures, so saving a material
 * hands its textures to their exporter on the way and loading one asks for them back. The attach
 * functions must have filled the reference slots before rows are made or objects built from them.
 * A material's shading values are checked for being finite on both paths.
 */
#include "velkor/core/VKCTexture.h"
#include "velkor/serialize/VKSerializeFinite.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

using TextureTraits = serialize_traits<VKDTexturePtr>;
using MaterialTraits = serialize_traits<VKDMaterialPtr>;

// ReadCell's case numbers and WriteRow's calls follow this order. The wrap modes are an array
// cell, which carries a count before its values; the other cells are single.
const std::vector<VKDChunkColumn>& TextureTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelName, kShapeSingle, kKindInt32, kKindInt32),
        VKDChunkColumn(kSerializeLabelTextureOperation, kShapeSingle, kKindUInt32, kKindUInt32),
        VKDChunkColumn(kSerializeLabelWrapMode, kShapeArray, kKindIndexArray, kKindUInt32),
        VKDChunkColumn(kSerializeLabelImage, kShapeSingle, kKindInt32, kKindInt32),
    };
    return columns;
}

void TextureTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.name);
    stream.WriteUInt32(row.operation);
    // Count of the wrap array, matching the two values written after it; ReadCell reads this
    // number first.
    stream.WriteUInt32(2);
    stream.WriteUInt32(row.wrap[0]);
    stream.WriteUInt32(row.wrap[1]);
    stream.WriteInt32(row.image);
}

void TextureTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.name = stream.ReadInt32(); break;
    case 1: row.operation = stream.ReadUInt32(); break;
    case 2: {
        const uint32_t count = ReadCount(stream, 4);
        // Each stored mode is read even when the row has no place for it, so that the stream ends
        // up at the image cell. Modes 7, 8, 9 give a wrap of 7 and 8 with the 9 dropped; a count
        // of 1 leaves wrap[1] as the row had it.
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t mode = stream.ReadUInt32();
            if (i < 2) row.wrap[i] = mode;
        }
        break;
    }
    default: row.image = stream.ReadInt32(); break;
    }
}

void TextureTraits::ReadRow(VKIImportStream& stream, Row& row) {
    // The bound must equal the number of entries in Columns(): a column left out would stay unread
    // and shift whatever is read next.
    for (size_t column = 0; column < 4; ++column) ReadCell(column, stream, row);
}

void TextureTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNameExporter(manager, refs.names);
    AttachTextureImageExporter(manager, refs.images);
}

void TextureTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
    AttachTextureImageImporter(manager, refs.images);
}

// The row holds the numbers Add gives back, not the name or image themselves. The settings are
// cast to unsigned here and back to int32_t in MakeObject, so -1 is stored as 4294967295 and loads
// as -1 again.
TextureTraits::Row TextureTraits::MakeRow(ExportRefs& refs, const VKDTexturePtr& texture) {
    Row row;
    row.wrap[0] = uint32_t(texture->GetWrapMode(0));
    row.wrap[1] = uint32_t(texture->GetWrapMode(1));
    row.name = refs.names->Add(texture->GetName());
    row.operation = uint32_t(texture->GetTextureOperation());
    row.image = refs.images->Add(texture->GetImage());
    return row;
}

// The image is fetched before the texture is made, since the constructor takes it. out is assigned
// last, so an exception on the way leaves it as it was.
void TextureTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDTexturePtr& out) {
    VKDName name;
    refs.names->GetObject(row.name, name);
    VKDTextureImagePtr image;
    refs.images->GetObject(row.image, image);
    auto texture = std::make_shared<VKCTexture>(image);
    texture->SetName(name);
    texture->SetTextureOperation(int32_t(row.operation));
    texture->SetWrapMode(0, int32_t(row.wrap[0]));
    texture->SetWrapMode(1, int32_t(row.wrap[1]));
    out = texture;
}

// Seven single cells come first, then the texture list, whose positions are slot numbers.
const std::vector<VKDChunkColumn>& MaterialTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {
        VKDChunkColumn(kSerializeLabelName, kShapeSingle, kKindInt32, kKindInt32),
        VKDChunkColumn(kSerializeLabelAmbient, kShapeSingle, kKindVector3f, kKindVector3f),
        VKDChunkColumn(kSerializeLabelDiffuse, kShapeSingle, kKindVector3f, kKindVector3f),
        VKDChunkColumn(kSerializeLabelSpecular, kShapeSingle, kKindVector3f, kKindVector3f),
        VKDChunkColumn(kSerializeLabelEmission, kShapeSingle, kKindVector3f, kKindVector3f),
        VKDChunkColumn(kSerializeLabelOpacity, kShapeSingle, kKindFloat, kKindFloat),
        VKDChunkColumn(kSerializeLabelShininess, kShapeSingle, kKindFloat, kKindFloat),
        VKDChunkColumn(kSerializeLabelTexture, kShapeArray, kKindIndexArray, kKindInt32),
    };
    return columns;
}

void MaterialTraits::WriteRow(VKIExportStream& stream, const Row& row) {
    stream.WriteInt32(row.name);
    stream.WriteVector3f(row.ambient);
    stream.WriteVector3f(row.diffuse);
    stream.WriteVector3f(row.specular);
    stream.WriteVector3f(row.emission);
    stream.WriteFloat(row.opacity);
    stream.WriteFloat(row.shininess);
    WriteInt32Vector(stream, row.textures);
}

// The default branch takes the texture list; a new column needs its own case here as well as a
// higher bound in ReadRow.
void MaterialTraits::ReadCell(size_t column, VKIImportStream& stream, Row& row) {
    switch (column) {
    case 0: row.name = stream.ReadInt32(); break;
    case 1: row.ambient = stream.ReadVector3f(); break;
    case 2: row.diffuse = stream.ReadVector3f(); break;
    case 3: row.specular = stream.ReadVector3f(); break;
    case 4: row.emission = stream.ReadVector3f(); break;
    case 5: row.opacity = stream.ReadFloat(); break;
    case 6: row.shininess = stream.ReadFloat(); break;
    default: ReadInt32Vector(stream, row.textures); break;
    }
}

void MaterialTraits::ReadRow(VKIImportStream& stream, Row& row) {
    for (size_t column = 0; column < 8; ++column) ReadCell(column, stream, row);
}

void MaterialTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachNameExporter(manager, refs.names);
    AttachTextureExporter(manager, refs.textures);
}

void MaterialTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachNameImporter(manager, refs.names);
    AttachTextureImporter(manager, refs.textures);
}

namespace {

// A colour, opacity or shininess that is no number shades nothing.
void RequireFiniteShading(const MaterialTraits::Row& row) {
    // The test is for finite numbers alone: an opacity of 7 passes, a NaN or an infinity does not.
    for (const Imath::V3f& colour : {row.ambient, row.diffuse, row.specular, row.emission})
        RequireFinite(colour, kDamagedGeometry);
    RequireFinite({double(row.opacity), double(row.shininess)}, kDamagedGeometry);
}

} // namespace

MaterialTraits::Row MaterialTraits::MakeRow(ExportRefs& refs, const VKDMaterialPtr& material) {
    // Every slot is read up front and gets an entry in the row below, empty ones included, so that
    // the position in the stored list is the slot number.
    VKDTexturePtr textures[VKIMaterial::kTextureSlotCount];
    for (int32_t slot = 0; slot < VKIMaterial::kTextureSlotCount; ++slot) textures[slot] = material->GetTexture(slot);
    Row row;
    // Material name gets its row ahead of its texture names.
    row.name = refs.names->Add(material->GetName());
    row.ambient = material->GetAmbient();
    row.diffuse = material->GetDiffuse();
    row.specular = material->GetSpecular();
    row.emission = material->GetEmission();
    row.opacity = material->GetOpacity();
    row.shininess = material->GetShininess();
    // Checked before the textures are added, so that a refused material sends none of them to the
    // texture exporter.
    RequireFiniteShading(row);
    for (const auto& texture : textures) row.textures.push_back(refs.textures->Add(texture));
    return row;
}

void MaterialTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDMaterialPtr& out) {
    RequireFiniteShading(row);
    VKDName name;
    refs.names->GetObject(row.name, name);
    // One null entry per stored number; GetObject is given each in turn, keeping the stored order.
    std::vector<VKDTexturePtr> textures(row.textures.size());
    for (size_t i = 0; i < row.textures.size(); ++i) refs.textures->GetObject(row.textures[i], textures[i]);
    auto material = CreateMaterial();
    material->SetName(name);
    material->SetAmbient(row.ambient);
    material->SetDiffuse(row.diffuse);
    material->SetSpecular(row.specular);
    material->SetEmission(row.emission);
    material->SetOpacity(row.opacity);
    material->SetShininess(row.shininess);
    // Stops at the shorter of the two lengths: two stored textures set slots 0 and 1 and leave any
    // further slots as CreateMaterial made them, while entries past the last slot are fetched but
    // not used.
    for (int32_t slot = 0; slot < VKIMaterial::kTextureSlotCount && size_t(slot) < textures.size(); ++slot)
        material->SetTexture(slot, textures[size_t(slot)]);
    out = material;
}

std::shared_ptr<VKIExporterT<VKDTexturePtr>> GetOrCreateTextureExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDTexturePtr>(manager);
}

std::shared_ptr<VKIImporterT<VKDTexturePtr>> GetOrCreateTextureImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDTexturePtr>(manager);
}

// MaterialTraits::AttachExporters fills refs.textures through this, which is how a material's row
// comes to hold texture numbers.
void AttachTextureExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDTexturePtr>>& slot) {
    AttachExporter(manager, slot);
}

void AttachTextureImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDTexturePtr>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDMaterialPtr>> GetOrCreateMaterialExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDMaterialPtr>(manager);
}

std::shared_ptr<VKIImporterT<VKDMaterialPtr>> GetOrCreateMaterialImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDMaterialPtr>(manager);
}

void AttachMaterialExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDMaterialPtr>>& slot) {
    AttachExporter(manager, slot);
}

void AttachMaterialImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDMaterialPtr>>& slot) {
    AttachImporter(manager, slot);
}

} // namespace Velkor::serialize
