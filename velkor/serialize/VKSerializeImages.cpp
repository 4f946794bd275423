#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/raster/ZTVOffscreen.h"
#include "velkor/core/VKIFlyweightDataT.h"
#include "velkor/serialize/VKSerializeFactories.h"

namespace Velkor::serialize {

std::vector<uint8_t> WriteOffscreenData(const VKDOffscreenPtr& image) {
    if (!image) return {};
    auto memory = std::make_shared<Zantor::ZTDataStream>();
    {
        Zantor::ZTExportStream out(memory);
        image->WriteToStream(out);
        out.Flush();
    }
    Zantor::ZTData bytes;
    memory->SwapData(bytes);
    return std::vector<uint8_t>(bytes.GetBytes(), bytes.GetBytes() + bytes.GetSize());
}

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
    return image->HasImage() ? WriteOffscreenData(image->CopyImage()) : Row();
}

void TextureImageTraits::MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDTextureImagePtr& out) {
    out = GetSharedData(ReadOffscreenData(row));
}

VELKOR_DEFINE_SERIALIZER_FACTORIES(Offscreen, VKDOffscreenPtr)
VELKOR_DEFINE_SERIALIZER_FACTORIES(TextureImage, VKDTextureImagePtr)

} // namespace Velkor::serialize
