// The thumbnail and description files of a catalog item, the page thumbnail drawn from one with its tone, the
// import of a user-chosen archive into the material root and the progress of a page's file download.
#include <memory>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/ImportIntoFolder.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/lists/FolderTagOperationSupport.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/ImportFolderTags.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/import/RDMaterialTagImport.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kImportFilter = 0x10087, kImportTitle = 0x16006F, kImportMessage = 0x160070;
constexpr uint32_t kDownloadMessage = 0x160068;

// The one page download's state.
struct SPageDownload {
    std::shared_ptr<ZTProgress> progress;
    std::shared_ptr<ZTWindow> wait;
    int32_t cancelled = 0;
};
SPageDownload& PageDownload() {
    static SPageDownload state;
    return state;
}

} // namespace

int32_t RDInfoAreaController::CollectItemFileRefs(ZTStringList& thumbnails, ZTStringList& descriptions,
                                                  const ZTCatalogData& catalog, const ZTString& uuid) {
    try {
        const Q4TCatalogElement* item =
            IsEmpty(uuid) && catalog.IsTypeCatalog()
                ? static_cast<const Q4TCatalogElement*>(catalog.GetCatalogElement())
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

int32_t RDInfoAreaController::WriteItemThumbnail(const ZTString& target, const ZTString& source,
                                                 const SCatalogToneSettings& tone, int32_t kind) {
    try {
        const SCatalogToneSettings settings = tone;
        // The source is read whole before anything is written, so that it may be the target.
        const auto image = MakeTonedPreview(source, settings, kItemThumbnailSize, kItemThumbnailSize, kind != 0,
                                            settings.isChangeThumbnail);
        if (!image) return 0;
        return WriteImageFile(target, image, 0x21, 1, 0.0, true) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void RDInfoAreaController::ImportIntoMaterialRoot() {
    try {
        ZTString source;
        int32_t filterIndex = 0;
        if (!RunOpenFileDialog(source, filterIndex, ZTString(), GetHubModuleText(kImportFilter), ZTString(), 0,
                               GetHubModuleText(kImportTitle)))
            return;
        // What other programs hand over (a restore, a reset) waits: the progress serves the queue meanwhile.
        const LibraryOperation operation;
        const auto busy = ZTProgress::Create(3, false);
        const auto progress = ZTProgress::Create(1, true);
        ProgressSetMessage(progress, GetHubModuleText(kImportMessage));
        ZTString root;
        GetNamedString(MaterialFolder.Get(), root);
        if (IsEmpty(root)) return;
        const auto model = GetMaterialManageModel();
        const auto manager = model ? model->GetManager() : nullptr;
        // The tags an earlier import brought and could not store go in first; a new store must not take the
        // name while they wait there.
        if (SettleLeftTagImport(root, manager) == kTagImportNotStored) return InformFolderTagsNotStored();
        std::unique_ptr<RDMaterialTagImport> made;
        try {
            made = std::make_unique<RDMaterialTagImport>(root);
        } catch (const ZTFileException&) {
            return ShowTagImportInTheWay(root);
        }
        RDMaterialTagImport& import = *made;
        int32_t unpacked = 0;
        try {
            unpacked = ImportIntoFolder(source, root, progress);
        } catch (const ZTException&) {
            import.Abandon();
            throw;
        }
        if (unpacked != 1) return import.Abandon();
        // The brought tags stay in their file, named by the record, rather than go unstored.
        if (import.Merge(manager) == kTagImportNotStored) InformFolderTagsNotStored();
    } catch (...) {
        // What the import finished stays; what it left unfinished its record names for the next start.
    }
}

void RDInfoAreaController::SettleLeftFolderTagImport() {
    ZTString standing;
    SettleFolderTagImportBeforeMove(standing);
}

bool RDInfoAreaController::SettleFolderTagImportBeforeMove(ZTString& standing) {
    ZTString root;
    GetNamedString(MaterialFolder.Get(), root);
    if (IsEmpty(root)) return true;
    const auto model = GetMaterialManageModel();
    const int32_t outcome = SettleLeftTagImport(root, model ? model->GetManager() : nullptr);
    ShowSettledTagImport(outcome, root);
    if (outcome != kTagImportNotStored) return true;
    GetTagImportRecordPath(standing, root);
    return false;
}

int32_t ReportDownloadProgress(uint32_t kind, int32_t a, int32_t b, int32_t c, int32_t d) {
    SPageDownload& state = PageDownload();
    auto wide = [](int32_t low, int32_t high) { return int64_t((uint64_t(uint32_t(high)) << 32) | uint32_t(low)); };
    switch (kind) {
    case 1:
        if (state.progress) break;
        state.progress = ZTProgress::Create(1, true);
        state.cancelled = 0;
        ProgressSetMessage(state.progress, GetHubModuleText(kDownloadMessage));
        ProgressUpdate(state.progress);
        break;
    case 5:
        if (state.wait) {
            try {
                state.wait->Close();
            } catch (...) {
            }
            state.wait.reset();
        }
        if (state.progress) ProgressSetRange(state.progress, wide(c, d));
        break;
    case 6:
        if (!state.progress) break;
        ProgressSetPosition(state.progress, wide(a, b));
        ProgressUpdate(state.progress);
        if (ProgressIsCancelled(state.progress)) {
            state.cancelled = 1;
            return 0;
        }
        break;
    case 8: state.progress.reset(); break;
    default: break;
    }
    return 1;
}

void SetDownloadWaitWindow(const std::shared_ptr<ZTWindow>& wait) { PageDownload().wait = wait; }
int32_t IsDownloadCancelled() { return PageDownload().cancelled; }
bool HasDownloadProgress() { return PageDownload().progress != nullptr; }

} // namespace Zantor::Rhodane
