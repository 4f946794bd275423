/*
 * Stores images as byte arrays and builds them again, both for offscreen images and for the
 * texture images that wrap them. A save runs the image through a memory stream and keeps the
 * resulting bytes as the row; a load feeds the bytes back through a memory stream. An empty array
 * stands for no image in both directions, so a texture image without a picture needs no special
 * mark.
 */
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/raster/ZTVOffscreen.h"
#include "velkor/core/VKIFlyweightDataT.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

std::vector<uint8_t> WriteOffscreenData(const VKDOffscreenPtr& image) {
    if (!image) return {};
    auto memory = std::make_shared<Zantor::ZTDataStream>();
    {
        // The bytes are taken out only after the export stream has flushed and gone out of scope;
        // swapping sooner could leave its buffered tail behind.
        Zantor::ZTExportStream out(memory);
        image->WriteToStream(out);
        out.Flush();
    }
    Zantor::ZTData bytes;
    memory->SwapData(bytes);
    return std::vector<uint8_t>(bytes.GetBytes(), bytes.GetBytes() + bytes.GetSize());
}

// Null comes back both for an empty array and for bytes that ReadFromStream rejects, so callers
// must expect it.
VKDOffscreenPtr ReadOffscreenData(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    Zantor::ZTData data(bytes.data(), int32_t(bytes.size()));
    auto memory = std::make_shared<Zantor::ZTDataStream>();
    memory->SwapData(data);
    Zantor::ZTImportStream in(memory);
    auto image = Zantor::ZTVOffscreen::Create();
    // A half-read image is no image.
    if (!image->ReadFromStream(in)) return nullptr;
    return image;
}

using TextureImageTraits = serialize_traits<VKDTextureImagePtr>;

TextureImageTraits::Row TextureImageTraits::MakeRow(ExportRefs&, const VKDTextureImagePtr& image) {
    // HasImage is asked first, so CopyImage runs only when there is a picture; the image pointer
    // itself must not be null.
    return image->HasImage() ? WriteOffscreenData(image->CopyImage()) : Row();
}

void TextureImageTraits::MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDTextureImagePtr& out) {
    // A null from ReadOffscreenData is passed on to GetSharedData like any other result.
    out = GetSharedData(ReadOffscreenData(row));
}

std::shared_ptr<VKIExporterT<VKDOffscreenPtr>> GetOrCreateOffscreenExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDOffscreenPtr>(manager);
}

std::shared_ptr<VKIImporterT<VKDOffscreenPtr>> GetOrCreateOffscreenImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDOffscreenPtr>(manager);
}

void AttachOffscreenExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDOffscreenPtr>>& slot) {
    AttachExporter(manager, slot);
}

void AttachOffscreenImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDOffscreenPtr>>& slot) {
    AttachImporter(manager, slot);
}

std::shared_ptr<VKIExporterT<VKDTextureImagePtr>> GetOrCreateTextureImageExporter(
    const std::shared_ptr<VKCExporterManager>& manager) {
    return GetOrCreateExporter<VKDTextureImagePtr>(manager);
}

std::shared_ptr<VKIImporterT<VKDTextureImagePtr>> GetOrCreateTextureImageImporter(
    const std::shared_ptr<VKCImporterManager>& manager) {
    return GetOrCreateImporter<VKDTextureImagePtr>(manager);
}

void AttachTextureImageExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDTextureImagePtr>>& slot) {
    AttachExporter(manager, slot);
}

void AttachTextureImageImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDTextureImagePtr>>& slot) {
    AttachImporter(manager, slot);
}

} // namespace Velkor::serialize
