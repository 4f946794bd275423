// The page's work folder (the description a detail page unpacked).
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "hub/infoarea/RDInfoAreaController.h"

namespace Zantor::Rhodane {

void RDInfoAreaController::ClearPageWorkFolder() {
    const ZTString folder = localPageFolder;
    localPageFolder.Clear();
    try {
        // Only a folder the area made in the temporary folder is removed.
        ZTString temporary;
        GetSpecialFolderPath(temporary, 5);
        if (!IsEmpty(folder) && PathExists(folder) && IsFolder(folder) && !ResolvesToSamePath(folder, temporary) &&
            IsPathInside(folder, temporary))
            ZTCatalogData::DeleteFolderTree(folder);
    } catch (...) {
        // A file that refuses deletion stays; the next page gets a folder of its own.
    }
}

} // namespace Zantor::Rhodane
