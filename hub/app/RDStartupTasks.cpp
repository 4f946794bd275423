// The two background tasks of start-up and the end of start-up that runs when the second has returned.
#include "framework/app/ZTBackgroundTaskService.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/ui/view/ZTView.h"
#include "hub/app/RDApplication.h"
#include "hub/browser/RDPageServices.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDModuleSettings.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

bool IsEmptyText(const ZTString& s) { return s.GetLength() == 0; }

} // namespace

int32_t PostBackgroundTask(RDApplication* application, std::function<void(ZTEvent&)> work,
                           uint32_t (RDApplication::*completion)(ZTEvent&), const ZTEvent& event) {
    return PostBackgroundCall(
        std::move(work), [application, completion](ZTEvent& done) { return (application->*completion)(done); },
        event);
}

void RunSignInRefresh() {
    SPrefetchedLoginState state;
    ZTString token;
    GetAuthToken(token);
    if (RefreshAuthToken(token)) {
        ZTString userId, accountServiceUserId;
        GetSignedInUser(state.handle, userId, accountServiceUserId);
        state.signedIn = 1;
        if (IsModuleSwitchOn()) {
            state.signedIn = RequestPointBalances(state.firstPoints, state.secondPoints) ? 1 : 0;
            if (state.signedIn) {
                GetAuthToken(token);
                if (!FetchStorageUsage(state.capacity, state.use, token)) {
                    state.capacity.Clear();
                    state.use.Clear();
                }
            }
        }
    }
    SetPrefetchedLoginState(state);
}

ZTString RDApplication::GetWhiteListVersion() {
    std::lock_guard<std::mutex> hold(m_whiteListLock);
    return m_whiteListVersion;
}

void RDApplication::StartBackgroundTasks() {
    PostBackgroundTask(this, [](ZTEvent&) { RunSignInRefresh(); }, &RDApplication::OnSignInRefreshDone, ZTEvent());
}

uint32_t RDApplication::OnSignInRefreshDone(ZTEvent&) {
    if (m_controller) m_controller->RestoreLoginAreaState();
    PostBackgroundTask(this, [this](ZTEvent& e) { RunStartupConfiguration(e); }, &RDApplication::FinishStartup,
                       ZTEvent());
    return 1;
}

void RDApplication::RunStartupConfiguration(ZTEvent&) {
    // Each request gives up on its own when the service is offline or fails; the next step still runs.
    FetchServiceSettings();
    ZTString whiteList, whiteListName;
    GetNamedString(WebWhiteListFolderId, whiteList);
    RDModuleSettings::GetWebWhiteListFileName(whiteListName);
    AppendPath(whiteList, whiteListName);
    const ZTString version = GetWhiteListVersion();
    if (DownloadWebWhiteList(whiteList, IsEmptyText(version) ? ZTString("0") : version)) {
        ZTString read;
        ReadWebWhiteListVersion(read, whiteList);
        std::lock_guard<std::mutex> hold(m_whiteListLock);
        m_whiteListVersion = read;
    }
    FetchServerConfiguration();
}

uint32_t RDApplication::FinishStartup(ZTEvent&) {
    if (m_controller && !IsInfoPageShown()) m_controller->SelectPage(2);
    if (m_controller) m_controller->ShowNotificationCounts();
    StartConfigRefreshTimer();
    int32_t risk = 0, updates = 0, third = 0, notification = 0;
    GetCheckIntervals(risk, updates, third, notification);
    StartRiskCheckTimer(risk);
    StartUpdateCheckTimer(updates);
    StartNotificationTimer(notification);
    if (m_controller) {
        if (auto view = m_controller->GetView()) view->Invalidate();
    }
    m_startupFinished = 1;
    return 1;
}

} // namespace Zantor::Rhodane
