// The thumbnail and description files of a catalog item, and the page thumbnail rendered from one.
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/raster/ZTVOffscreen.h"
#include "hub/infoarea/RDInfoAreaController.h"

namespace Zantor::Rhodane {

int32_t RDInfoAreaController::CollectItemFileRefs(ZTStringList& thumbnails, ZTStringList& descriptions,
                                                  const ZTCatalogData& catalog, const ZTString& uuid) {
    try {
        const Q4TCatalogElement* item =
            IsEmpty(uuid) ? static_cast<const Q4TCatalogElement*>(catalog.GetCatalogElement())
                          : catalog.FindElement(nullptr, uuid);
        if (!item) return 0;
        auto found = std::make_shared<ZTStringList>();
        if (!catalog.CollectFileRefs(found, item, 1)) return 0;
        thumbnails.insert(thumbnails.end(), found->begin(), found->end());
        found->clear();
        if (!catalog.CollectFileRefs(found, item, 2)) return 0;
        descriptions.insert(descriptions.end(), found->begin(), found->end());
        return 1;
    } catch (...) {
        return 0;
    }
}

bool RDInfoAreaController::ResolveItemFile(ZTString& out, const ZTString& reference, const ZTString& folder) {
    try {
        // A reference that leads out of the package counts as missing.
        ResolveRelativePathInside(out, reference, folder);
        return PathExists(out) && !IsFolder(out);
    } catch (...) {
        out.Clear();
        return false;
    }
}

int32_t RDInfoAreaController::WriteItemThumbnail(const ZTString& source, const ZTString& target, int32_t width,
                                                 int32_t height) {
    try {
        const auto image = ReadImageFileWithDefaults(source);
        if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return 0;
        auto scaled = ZTVOffscreen::Create();
        scaled->InitLike(width, height, *image);
        if (ZTVOffscreen::StretchCopyTo(scaled, SRect{0, 0, width, height}, image, image->GetBounds(), 0) != 1)
            return 0;
        return WriteImageFile(target, scaled, 33, 1, 72.0, false) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
