// The two background tasks of start-up and the end of start-up that runs when the second has returned.
#include <algorithm>
#include <exception>
#include <functional>

#include "framework/app/ZTBackgroundTaskService.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/ui/view/ZTView.h"
#include "hub/app/RDApplication.h"
#include "hub/browser/RDPageServices.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "hub/documents/RDSiblingSettings.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDInstalledSoftware.h"
#include "hub/services/RDModuleSettings.h"
#include "hub/services/RDSavedLogin.h"
#include "hub/services/RDServiceRequests.h"
#include "hub/services/RDSoftwareRisks.h"
#include "hub/services/RDTextUtilities.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

bool IsEmptyText(const ZTString& s) { return s.GetLength() == 0; }

const char* const kHubApplicationId = "quilvane15";

bool AnyShown(const SSoftwareRiskList& risks) {
    for (const auto& risk : risks)
        if (risk && risk->riskLevel != 0) return true;
    return false;
}

// Steps 1 and 2 of the risk check: the entries newer than the stored list's date, stored.
SSoftwareRiskList FetchNewSoftwareRisks() {
    ZTString date;
    GetSoftwareRiskListDate(date);
    ZTString newDate = date;
    SSoftwareRiskList entries;
    if (RequestSoftwareRisks(newDate, entries, date) && !entries.empty()) SaveSoftwareRisks(entries, newDate);
    return entries;
}

// The stored print-service file, replaced only by a new document from the service.
void RefreshPrintServiceInfo() {
    ZTString path;
    GetNamedString(PrintCoInfoFolder, path);
    if (IsEmptyText(path)) return;
    AppendPath(path, ZTString("PrintCoInfo.xml"));
    ZTString version;
    ReadXmlDocumentVersion(version, path);
    if (IsEmptyText(version)) version = ZTString("100");
    ZTTemporaryFilePath download(path);
    if (IsEmptyText(download.GetWritePath())) return;
    if (RequestPrintCompanyInfo(version, download.GetWritePath()) == 2) download.Commit();
}

} // namespace

int32_t PostBackgroundTask(RDApplication* application, std::function<void(ZTEvent&)> work,
                           uint32_t (RDApplication::*completion)(ZTEvent&), const ZTEvent& event) {
    return PostBackgroundCall(
        std::move(work), [application, completion](ZTEvent& done) { return (application->*completion)(done); },
        event);
}

namespace {

// The login area's values for a token that holds (signedIn) or none.
void PrefetchLoginState(bool signedIn) {
    SPrefetchedLoginState state;
    ZTString token;
    if (signedIn) {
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

} // namespace

void RunSignInRefresh() {
    ZTString token;
    GetAuthToken(token);
    PrefetchLoginState(RefreshAuthToken(token) != 0);
}

void RefreshAccountState(const ZTString& loginId, const ZTString& password) {
    ZTString token;
    GetAuthToken(token);
    bool signedIn = token.GetLength() != 0 && RefreshAuthToken(token) != 0;
    // A renewal cut by the quit is no refusal: the sign-in held stays for the next start.
    if (!signedIn && !IsBackgroundTaskStopping() && loginId.GetLength() != 0 && password.GetLength() != 0)
        signedIn = LoginWithPassword(token, loginId, password) == 1;
    PrefetchLoginState(signedIn);
}

void StartDailySettingsBackup(const std::shared_ptr<RDMainViewController>& controller) {
    if (!controller) return;
    std::shared_ptr<SAppConfig> config = std::make_shared<SAppConfig>();
    try {
        if (!ReadAppConfig(config)) return;
    } catch (...) {
        return;
    }
    if (config->useCloudSyncPrefBackup != 0 && IsNewSettingsBackupDay()) controller->BackUpEnvironmentToCloud(1);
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
    // The saved login is read here, on the UI thread that owns the stores; the worker only signs in.
    uint32_t saved = 0;
    m_savedLoginId.Clear();
    m_savedPassword.Clear();
    try {
        LoadSavedLogin(m_savedLoginId, m_savedPassword, saved);
    } catch (...) {
        m_savedLoginId.Clear();
        m_savedPassword.Clear();
    }
    PostBackgroundTask(this, [this](ZTEvent& e) { RunStartupConfiguration(e); }, &RDApplication::FinishStartup,
                       ZTEvent());
    return 1;
}

void RDApplication::CheckSoftwareRisks(int32_t force) {
    const SSoftwareRiskList entries = FetchNewSoftwareRisks();
    if (force || !entries.empty()) {
        SSoftwareRiskList matches;
        if (force) FindHubSoftwareRisks(matches, ZTString(kHubApplicationId));
        else FindSoftwareRisks(matches, entries, ZTString(kHubApplicationId));
        if (AnyShown(matches) && m_controller) m_controller->ShowSoftwareRiskNotice();
    }
    SetRiskCheckRun(1);
}

void RDApplication::RefreshInstalledSoftwareState(int32_t refreshRiskCache, int32_t fetchRisks) {
    if (fetchRisks) {
        if (refreshRiskCache) FetchNewSoftwareRisks();
        else CheckSoftwareRisks(1);
    }
    if (!IsModuleSwitchOn()) return;
    SServerSendSoftwareList siblings;
    try {
        BuildInstalledSoftwareList(siblings);
    } catch (...) {
        siblings.clear();
    }
    int32_t before[4] = {};
    GetSiblingNoticeFlags(before[0], before[1], before[2], before[3]);
    int32_t updates = 0, flags[4] = {};
    if (!RequestSiblingUpdates(updates, flags[0], flags[1], flags[2], flags[3], siblings)) return;
    SetSiblingUpdateCount(updates);
    SetSiblingNoticeFlags(flags[0], flags[1], flags[2], flags[3]);
    if (!refreshRiskCache && !std::equal(flags, flags + 4, before) && m_controller)
        if (auto view = m_controller->GetView()) view->Invalidate();
}

void RDApplication::RunStartupConfiguration(ZTEvent&) {
    // Each request gives up on its own when the service is offline or fails; the next step still runs.
    // Nothing here touches a view: the worker only fetches and stores, the end of start-up shows.
    // A quit waits for this worker: it cuts the request in flight, and no step runs after it.
    const ZTString password = m_savedPassword;
    m_savedPassword.Clear();
    ZTString whiteList;
    const std::function<void()> steps[] = {
        [&] { RefreshAccountState(m_savedLoginId, password); },
        [&] { RefreshInstalledSoftwareState(1, 1); },
        [] { FetchServiceSettings(); },
        [] {
            if (IsSecondModuleSwitchOn()) RefreshPrintServiceInfo();
        },
        [&] {
            ZTString whiteListName;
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
        },
        [&] {
            RDWebViewFilterList entries;
            LoadWebWhiteList(entries, whiteList);
            std::lock_guard<std::mutex> hold(m_whiteListLock);
            m_whiteList = std::move(entries);
        },
        [] { FetchServerConfiguration(); },
        [&] {
            if (m_controller) m_controller->RefreshNotificationState();
        },
    };
    for (const auto& step : steps) {
        if (IsBackgroundTaskStopping()) return;
        step();
    }
}

uint32_t RDApplication::FinishStartup(ZTEvent&) {
    {
        std::lock_guard<std::mutex> hold(m_whiteListLock);
        if (!m_whiteList.empty()) SetWebViewFilters(m_whiteList);
    }
    if (m_controller && !IsInfoPageShown()) m_controller->SelectPage(2);
    if (m_controller) {
        m_controller->RestoreLoginAreaState();
        m_controller->ShowNotificationCounts();
    }
    // A kept request that fails does not cut start-up short: the requests after it would be kept for
    // ever. The first failure is reported once start-up has ended.
    std::exception_ptr failed;
    const auto runKept = [&failed](const std::function<void()>& run) {
        try {
            run();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    };
    // A library operation that served the queue into here keeps every request for its end.
    if (IsLibraryOperationRunning()) KeepPendingRequest();
    else runKept([this] { RunDeferredDownloads(); });
    if (m_controller) m_controller->StartCloudSync();
    // A package without the switch counts as off: the end of start-up must still run whole.
    bool moduleSwitch = false;
    try {
        moduleSwitch = IsModuleSwitchOn();
    } catch (...) {
    }
    if (moduleSwitch) StartDailySettingsBackup(m_controller);
    if (ShowStartPageFlag == 1 && moduleSwitch && m_controller) m_controller->UpdateStartPageCounts(1);
    StartConfigRefreshTimer();
    int32_t risk = 0, updates = 0, third = 0, notification = 0;
    GetCheckIntervals(risk, updates, third, notification);
    StartRiskCheckTimer(risk);
    StartUpdateCheckTimer(updates);
    StartNotificationTimer(notification);
    if (m_controller) {
        SSoftwareRiskList matches;
        FindHubSoftwareRisks(matches, ZTString(kHubApplicationId));
        if (AnyShown(matches) || IsOffline()) m_controller->ShowSoftwareRiskNotice();
    }
    runKept([this] { RunDeferredRequests(); });
    if (m_controller) {
        if (auto view = m_controller->GetView()) view->Invalidate();
    }
    m_startupFinished = 1;
    if (failed) std::rethrow_exception(failed);
    return 1;
}

} // namespace Zantor::Rhodane
