// The page openers of the package in the work context: the checks every opener makes before it replaces
// the page, and the pages that need nothing more.
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

constexpr int32_t kPreviewToolKind = 13;
constexpr int32_t kPreviewToolPageIndex = 4;

} // namespace

void RDInfoAreaController::OpenLocalPageFile(const ZTString& path) {
    ZTString slashed;
    BackslashesToSlashes(slashed, path);
    OpenLocalFileInWebView(pageView, slashed);
}

int32_t RDInfoAreaController::OpenProjectPage(int32_t kind, int32_t keepPrevious, const ZTString& backTarget) {
    (void)keepPrevious;
    try {
        const auto progress = ZTProgress::Create(3, false);
        const ZTString path = workPath, uuid = workUuid;
        if (kind != kPreviewToolKind) {
            if (!workCatalog) return 0;
            const auto documents = GetDocumentManageModel();
            const auto manager = documents ? documents->GetManager() : nullptr;
            if (!manager || !PathExists(path) || !workCatalog->IsVersionSupported(ZTString())) return 0;
            SCatalogInfo info;
            if (!InitCatalogInfo(info) || !workCatalog->ReadCatalogInfo(info, uuid)) return 0;
            auto entry = manager->FindModel(path, uuid);
            if (!entry) entry = manager->FindOrCreateModel(path, uuid, true, false);
            if (!entry) return 0;
            ZTString data;
            workCatalog->GetMainDataPath(data);
            if (!HasCloudHuskMarker(path) && !PathExists(data)) return 7;
            // The item thumbnail every other project page shows is not rendered here yet.
            return 0;
        }
        ReplacePageView(GetView());
        RegisterProjectKindlePreviewToolPage(pageView);
        SetProjectKindlePreviewToolPageBack(pageView, backTarget);
        previewBackTarget = backTarget;
        ZTString page;
        GetProjectPagePath(page, kPreviewToolPageIndex);
        OpenLocalPageFile(page);
        ShowOnlyView(pageView, true);
        pageMode = kind;
        return 1;
    } catch (...) {
        return 0;
    }
}

// The page shows the material's thumbnail, which is not rendered here yet: the page stays as it is.
int32_t RDInfoAreaController::OpenMaterialIndexPage(int32_t) { return 0; }

} // namespace Zantor::Rhodane
