// Leaving the shown page and the page's work folder (the description a detail page unpacked). No page of
// the area asks before it is left yet.
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "hub/infoarea/RDInfoAreaController.h"

namespace Zantor::Rhodane {

bool RDInfoAreaController::ConfirmLeavePage() { return true; }

void RDInfoAreaController::ClearPageWorkFolder() {
    const ZTString folder = localPageFolder;
    localPageFolder.Clear();
    try {
        // Only a folder the area made in the temporary folder is removed.
        ZTString temporary;
        GetSpecialFolderPath(temporary, 5);
        if (!IsEmpty(folder) && PathExists(folder) && IsFolder(folder) && !IsSamePath(folder, temporary) &&
            IsPathInside(folder, temporary))
            ZTCatalogData::DeleteFolderTree(folder);
    } catch (...) {
        // A file that refuses deletion stays; the next page gets a folder of its own.
    }
}

} // namespace Zantor::Rhodane
