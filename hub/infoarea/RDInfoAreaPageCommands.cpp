// The dispatcher's branches of the page openers: the back buttons, the rebuild of the shown index page,
// the project pages opened from their pages, the material detail and edit pages, the document detail page,
// the tag merge and the e-book previewer; each answers the openers' refusals with the hub's alerts.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTResource.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr int32_t kProjectIndexKind = 7, kMaterialIndexKind = 2, kPreviewToolKind = 13, kFanzineWebKind = 9;
constexpr uint32_t kMaterialPageFailedAlert = 0x160001, kPackageInUseAlert = 0x160002,
                   kPackageEditedAlert = 0x160003, kPackageJobAlert = 0x160005, kTagMergeFailedAlert = 0x16003d,
                   kDocumentPageFailedAlert = 0x16005F, kDocumentDataMissingAlert = 0x160060,
                   kNoPreviewerQuestion = 0x160065, kSaveFailedAlert = 0x160008;
constexpr uint32_t kAnswerYes = 3;

// The alert of a material detail page's refusal; 0 for the answers that need none.
uint32_t MaterialDetailAlert(int32_t answer) {
    switch (answer) {
    case 0: return kMaterialPageFailedAlert;
    case 2: return kPackageInUseAlert;
    case 4: return kPackageJobAlert;
    case 5: return kPackageEditedAlert;
    default: return 0;
    }
}

} // namespace

bool RDInfoAreaController::HandlePageOpenerCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 0;
    if (id == kCmdBackMaterial) {
        GoBackFromMaterialPage();
        result = 1;
        return true;
    }
    if (id == kCmdMaterialDetailDetailMaterial) {
        // Leaving the detail page: a member of a catalog of catalogs returns to the material window, any
        // other material to the page it came from.
        result = 1;
        if (!workCatalog) return true;
        if (workCatalog->IsTypeCatalog() && !IsEmpty(workUuid)) {
            pageMode = 0;
            ResetWorkContext();
            ClearPageWorkFolder();
            ShowPageKind(kPageMaterials);
        } else {
            GoBackFromMaterialPage();
        }
        detailEntryFlag = 0;
        return true;
    }
    if (id == kCmdBackProject) {
        GoBackFromProjectPage();
        return true;
    }
    if (id == kCmdBackDataIndex) {
        // The shown index page is built again; on any other page nothing happens.
        if (pageMode == kProjectIndexKind)
            OpenProjectPage(kProjectIndexKind, 0, ZTString());
        else if (pageMode == kMaterialIndexKind)
            OpenMaterialIndexPage(kMaterialIndexKind);
        result = 1;
        return true;
    }
    if (id == kCmdViewKindlePreviewtool) {
        ZTString back;
        GetBackIdParameter(back, event);
        OpenProjectPage(kPreviewToolKind, 0, back);
        result = 1;
        return true;
    }
    if (id == kCmdViewFanzineWeb) {
        if (OpenProjectPage(kFanzineWebKind, 0, ZTString()) == 7) ShowHubAlert(kDocumentDataMissingAlert);
        return true;
    }
    if (id == kCmdEditProject) {
        // A project only in the cloud offers its download and stays on the index page.
        if (!EnsureDocumentDownloaded(workPath, ZTString(), ZTString())) {
            OpenProjectPage(kProjectIndexKind, 0, ZTString());
            return true;
        }
        const int32_t answer = OpenDocumentDetailPage();
        if (answer == 0) ShowHubAlert(kDocumentPageFailedAlert);
        else if (answer == 7) ShowHubAlert(kDocumentDataMissingAlert);
        result = 1;
        return true;
    }
    if (id == kCmdUpdateTagList) {
        if (!MergeServerTags()) ShowHubAlert(kTagMergeFailedAlert);
        return true;
    }
    if (id == kCmdOpenKindlePreview) {
        if (OpenKindlePreview() == 2 && AskHubQuestion(kNoPreviewerQuestion) == kAnswerYes)
            OpenProjectPage(kPreviewToolKind, 0, ZTString("kindleIndex"));
        return true;
    }
    if (id == kCmdGoMaterialDetail || id == kCmdMaterialIndexGoEdit) {
        const bool edit = id == kCmdMaterialIndexGoEdit;
        if (const uint32_t alert = MaterialDetailAlert(OpenMaterialDetailPage(edit ? 1 : 0))) {
            ShowHubAlert(alert);
            if (edit) OpenMaterialIndexPage(kMaterialIndexKind);
        }
        result = 1;
        return true;
    }
    if (id == kCmdMaterialDetailGoEdit) {
        // The read-only page holds no edits of its own; what it shows is checked first.
        if (CheckUploadForm()) {
            const int32_t answer = OpenMaterialDetailPage(1);
            if (answer != 1) ResetWorkContext();
            if (const uint32_t alert = MaterialDetailAlert(answer)) ShowHubAlert(alert);
        }
        result = 1;
        return true;
    }
    if (id == kCmdSaveMaterial) {
        result = 1;
        ZTString list;
        if (!GetCatalogListParameter(list, event) || !CheckUploadForm()) return true;
        const int32_t answer = CommitMaterialEdit(1, list, 1);
        if (answer != 1) {
            const uint32_t alert = answer == 0 ? kSaveFailedAlert
                                   : answer == 2 ? kPackageJobAlert
                                   : answer == 3 ? kPackageInUseAlert
                                   : answer == 4 ? kPackageEditedAlert
                                                 : 0;
            if (alert) ShowHubAlert(alert);
            return true;
        }
        ResetWorkContext();
        pageMode = 0;
        ShowPageKind(kPageMaterials);
        return true;
    }
    return false;
}

uint32_t RDInfoAreaController::AskHubQuestion(uint32_t id) {
    try {
        return ShowResourceAlert(id, 3, 3, 0, GetHubModule());
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
