// The dispatcher's branch of the sibling and cloud operations: the data folder the common-settings page
// confirmed and the restore of the environment backup the page chose, each outcome told to the user.
#include "framework/app/ZTEvent.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/materials/RDMaterialLocationPage.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kRestoreQuestion = 0x1600B2;
constexpr const char* kEnvironmentContentType = "environment";

void Tell(uint32_t id) {
    if (id == 0) return;
    try {
        ShowResourceAlert(id, kAlertOk, 2, 0, GetHubModule());
    } catch (...) {
        // Without the hub's package there is nothing to say.
    }
}

uint32_t RestoreAlert(int32_t result) {
    switch (result) {
    case 1: return 0x1600AC;
    case 0: return 0x1600A2;
    case 2: return 0x1600A3;
    case 4: return 0x1600A6;
    case 5: return 0x1600A4;
    case 6: return 0x1600A5;
    default: return 0;
    }
}

} // namespace

bool RDInfoAreaController::HandleSiblingCloudCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 0;
    if (id == kCmdChangeCommonLocation) {
        ZTString path;
        if (pageView) GetMaterialLocationPath(pageView, path);
        if (path.GetLength() != 0) ChangeDataFolderPath(path);
        result = 1;
        return true;
    }
    if (id == kCmdRestoreEnv) {
        uint32_t answer = 0;
        try {
            answer = ShowResourceAlert(kRestoreQuestion, kAlertYesNo, 3, 0, GetHubModule());
        } catch (...) {
            answer = 0;
        }
        if ((answer & 0xFF) == kAlertResultYes) {
            ZTString contentId;
            GetBackupContentIdParameter(contentId, event);
            Tell(RestoreAlert(MigrateSiblingSettings(ZTString(kEnvironmentContentType), contentId)));
        }
        result = 1;
        return true;
    }
    return false;
}

} // namespace Zantor::Rhodane
