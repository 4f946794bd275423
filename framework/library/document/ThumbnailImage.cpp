#include "framework/library/document/ThumbnailImage.h"

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

int32_t SaveThumbnailImage(const ZTString& path, int32_t width, int32_t height,
                           const std::shared_ptr<ZTVOffscreen>& image) {
    if (!image) return 0;
    try {
        std::shared_ptr<ZTVOffscreen> picture = image;
        if (width >= 1 && height >= 1 && (width != image->GetWidth() || height != image->GetHeight())) {
            picture = ZTVOffscreen::Create();
            picture->InitLike(width, height, *image);
            const SRect target{0, 0, width, height};
            if (!ZTVOffscreen::StretchCopyRect(picture, target, image, image->GetBounds(), target, 0, 0, 0)) return 0;
        }
        return WriteImageFile(path, picture, 33, 1, 72.0, false) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t WriteThumbnailImage(const ZTString& path, int32_t width, int32_t height,
                            const std::shared_ptr<ZTVOffscreen>& image) {
    if (!image) return 0;
    try {
        std::shared_ptr<ZTVOffscreen> picture = image;
        if (width >= 1 && height >= 1 && (width != image->GetWidth() || height != image->GetHeight()))
            picture = ShrinkImageToBox(width, height, image, false);
        return picture && WriteImageFile(path, picture, 33, 1, 0.0, false) ? 1 : 0;
    } catch (...) {
        // A codec or file failure is a thumbnail not written.
        return 0;
    }
}

} // namespace Zantor
