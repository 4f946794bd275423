#include "framework/graphics/ZTPiece.h"

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

std::shared_ptr<ZTPiece> MakePiece(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect) {
    return std::make_shared<ZTPiece>(image, rect);
}

// The scaled copy of a picture's rectangle. A rectangle that leaves its image is refused: its size comes
// from the package and would decide how large an image is made.
std::shared_ptr<ZTVOffscreen> StretchPicture(const std::shared_ptr<ZTVOffscreen>& source, const SRect& rect,
                                             int32_t width, int32_t height) {
    if (!source || rect.IsEmpty() || rect.left < 0 || rect.top < 0 || rect.right > source->GetWidth() ||
        rect.bottom > source->GetHeight() || width <= 0 || height <= 0)
        return nullptr;
    std::shared_ptr<ZTVOffscreen> scaled = ZTVOffscreen::Create();
    scaled->InitKind(width, height, source->GetChannelDepth(), source->GetChannelOrder());
    if (!StretchOffscreen(scaled, SRect{0, 0, width, height}, source, rect, 0)) return nullptr;
    return scaled;
}

std::shared_ptr<ZTVOffscreen> ReadResourceImage(ZTImportStream& stream, int64_t position, int32_t count,
                                                const ZTString& codec) {
    return ReadImageData(stream, position, count, codec, false, 0, false, 0, true, nullptr);
}

} // namespace

void GetResourcePiece(ZTPiece& out, uint32_t id, std::shared_ptr<ZTResource> package) {
    if (!package) throw ZTException(2, "", 0, "");
    out = *package->LoadPiece(id);
}

void InstallResourceImageServices() {
    SResourceImageServices services;
    services.readImage = &ReadResourceImage;
    services.makePiece = &MakePiece;
    services.stretchImage = &StretchPicture;
    SetResourceImageServices(services);
}

} // namespace Zantor
