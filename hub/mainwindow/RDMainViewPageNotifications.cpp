// The page commands that the hub's and the service's pages raise on the main view: the pages of the menu
// they ask for, the sibling applications they start and the notification counts they refresh.
#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageNotifications.h"
#include "hub/browser/RDWebDialog.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/mainwindow/RDMenuArea.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kAnnouncementPageId = 0x220032;

// Holds a pointer to the identifier rather than its value, so the table does not depend on the
// order in which the globals of different files are set up; Get() is called when an event arrives.
struct SPageRequest {
    const ZTIdentifier* sender;
    int32_t page;
};
// One row serves both functions below: it puts the sender in the list and gives the handler its
// page. The menu area pairs pages 13 and 14 with entry kinds 1 and 2.
const SPageRequest kPageRequests[] = {{&SelectMenuDocumentListNotification, 4},
                                      {&SelectMenuContentListNotification, 5},
                                      {&SelectMenuMaterialSearchNotification, 13},
                                      {&SelectMenuLicenseMaterialNotification, 14}};

struct SSiblingRequest {
    const ZTIdentifier* sender;
    const char* appId;
};
const SSiblingRequest kSiblingRequests[] = {{&SelectMenuVelmoraNotification, "velmora15"},
                                            {&SelectMenuBriselNotification, "brisel15"},
                                            {&SelectMenuGulvaneNotification, "gulvane15"},
                                            {&SelectMenuOstraneNotification, "ostrane15"}};

} // namespace

// Returns six senders named here and then those of the two tables, 6 + 4 + 4 = 14 pointers. A
// sender handled outside the tables has to be added here by hand.
std::vector<const ZTIdentifier*> MainViewPageNotificationSenders() {
    std::vector<const ZTIdentifier*> senders{&SelectMenuAnnouncementNotification, &RefreshProfileNotification,
                                             &InitializeNewContentNotification, &SelectMenuNewContentNotification,
                                             &SelectMenuUserEditNotification, &BackNewContentNotification};
    for (const auto& request : kPageRequests) senders.push_back(request.sender);
    for (const auto& request : kSiblingRequests) senders.push_back(request.sender);
    return senders;
}

// The result is 1 for the profile refresh alone. Page and sibling requests return 0 even when they
// were carried out, so 0 does not mean that the event was unknown.
uint32_t RDMainViewController::HandlePageNotification(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent) return 0;
    const uint64_t sender = GetSenderId(event);
    for (const auto& request : kPageRequests)
        if (sender == request.sender->Get()) {
            SelectPage(request.page);
            return 0;
        }
    for (const auto& request : kSiblingRequests)
        if (sender == request.sender->Get()) {
            // LaunchSibling may still start nothing, for example when its risk dialog is closed
            // without "ok"; its answer is not used here.
            ZTString path;
            const ZTString appId(request.appId);
            // A sibling that is not installed, or whose program is gone, is not started.
            if (GetAppPath(path, appId) && PathExists(path))
                LaunchSibling(appId, path, 1, ZTString("sw_info"), ZTString("software"));
            return 0;
        }
    if (sender == SelectMenuAnnouncementNotification.Get()) {
        // With the module switch off the request is taken and nothing opens.
        if (IsModuleSwitchOn()) ShowWebDialog(GetHubModuleText(kAnnouncementPageId), GetView());
        return 0;
    }
    if (sender == RefreshProfileNotification.Get()) {
        // The state is refreshed first so that the counts shown next come from it.
        RefreshNotificationState();
        ShowNotificationCounts();
        return 1;
    }
    return 0;
}

} // namespace Zantor::Rhodane
