// The dispatcher's branches of the page openers: the back buttons of the project pages, the rebuild of the
// shown index page, the project pages opened from their pages, the document detail page and the e-book
// previewer; each answers the openers' refusals with the hub's alerts.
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
constexpr uint32_t kDocumentPageFailedAlert = 0x16005F, kDocumentDataMissingAlert = 0x160060,
                   kNoPreviewerQuestion = 0x160065;
constexpr uint32_t kAnswerYes = 3;

} // namespace

bool RDInfoAreaController::HandlePageOpenerCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 0;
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
    if (id == kCmdOpenKindlePreview) {
        if (OpenKindlePreview() == 2 && AskHubQuestion(kNoPreviewerQuestion) == kAnswerYes)
            OpenProjectPage(kPreviewToolKind, 0, ZTString("kindleIndex"));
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
