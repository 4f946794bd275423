/*
 * Runs the hub's life from start to quit: the application object connects itself to the
 * application's events, and nearly all of them, timers included, pass through OnApplicationEvent,
 * which tells them apart by kind and timer key. A start that throws is reported, leaves a failure
 * code and asks to quit. A quit goes in two steps: the request may be refused, and only an
 * accepted one saves the placement and stops the timers, after which the quit event may launch the
 * material installer. The destructor then releases the shared services in a fixed order and stores
 * the sign-in, which RestoreStoredSignIn reads back.
 */
#include "hub/app/RDApplication.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTBackgroundTaskService.h"
#include "framework/app/ZTApplicationOpenFileEventParameter.h"
#include "framework/app/ZTApplicationOpenURLEventParameter.h"
#include "framework/app/ZTApplicationQuitEventParameter.h"
#include "framework/app/ZTApplicationStartEventParameter.h"
#include "framework/app/ZTApplicationStateEventParameter.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTGlobalEventSignal.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTPowerEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/document/items/ZTFilePlugInManager.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/gl/ZTOpenGLSharedResource.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTDictionary.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTCommandShortcut.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTNotificationMarkers.h"
#include "framework/settings/ZTPlacementStore.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/platform/SPlatformWindow.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/materials/RDMaterialInstallerLaunch.h"
#include "hub/services/RDAppLaunch.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDDigest.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDSavedLogin.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"
#include "hub/materials/RDMaterialManagerModel.h"

namespace Zantor::Rhodane {

// Counts the open-URL events that brought at least one URL, not the URLs themselves.
int32_t HubOpenCount = 0;
// Cleared as soon as a quit request is handled, and not set again here when that request is
// refused.
int32_t ShowStartPageFlag = 1;

namespace {

// Set by the constructor and cleared by the destructor, so Get returns null outside the object's
// life.
RDApplication* g_application = nullptr;
// Stays 0 unless RunStartup throws, which sets it to 2.
int32_t g_startFailure = 0;

// The named notifications of the family and the markers they leave.
const char* const kNotificationNames[] = {
    "RefreshFolderTagMessage",      "RefreshMaterialListMessage",   "RefreshMaterialMessage",
    "RefreshDocumentMessage",       "ChangeDataFolderPathMessage",  "FinishSaveGulvaneMessage",
    "FinishFanzineDataOutputMessage", "FinishPlugInDownloadMessage"};

// A slot without text gives an empty string, not an error. This file reads slot 0 as the title and
// slot 7 as the version.
ZTString ModuleText(int32_t slot) {
    ZTModuleInfo info;
    GetResourceModuleInfo(info, GetHubModule());
    auto text = info.GetSlot(slot);
    return text ? *text : ZTString();
}

std::string Utf8(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    // The length is passed along, so the bytes need no terminating zero.
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

// On stderr always (no package may read); as an alert too when a display shows it.
void ReportStartFailure(const ZTString& what) {
    ZTString title;
    try {
        // Reading the title can itself fail when the start failed for want of resources; the fixed
        // name keeps the report readable.
        title = ModuleText(0);
    } catch (...) {
        title = ZTString("Quilvane");
    }
    std::fprintf(stderr, "%s cannot start: %s\n", Utf8(title).c_str(), Utf8(what).c_str());
    std::fflush(stderr);
    const char* display = std::getenv("DISPLAY");
    // An unset and an empty DISPLAY count the same: the line on stderr is then the whole report.
    if (!display || !*display) return;
    try {
        ShowResourceAlert(0x100d6, 1, 5, 0, GetHubModule(), title, what);
    } catch (...) {
    }
}

// Code 5 gives "error 5"; a file exception with the path C:\data\x gives "error 5 at C:\data\x".
ZTString DescribeFailure(const ZTException& e) {
    ZTString what;
    ZTString::Format(what, ZTString("error %d"), int32_t(e.GetCode()));
    if (const auto* file = dynamic_cast<const ZTFileException*>(&e)) {
        what.Append(ZTString(" at "));
        what.Append(file->GetPath());
    }
    return what;
}

} // namespace

// The identity text of every request: platform word, system version, product, version, machine digest.
ZTString BuildIdentityTextForStartup() {
    OSVERSIONINFOW version{};
    // GetVersionExW fails unless the structure's size is filled in before the call.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExW(&version);
    ZTString system, digest, text;
    ZTString::Format(system, ZTString("NT %d.%d"), int32_t(version.dwMajorVersion), int32_t(version.dwMinorVersion));
    GetMachineDigest(digest);
    // With system 10.0, version 2.1 and digest ab12 the text is Win64/NT 10.0/QUILVANE/2.1/ab12.
    ZTString::Format(text, ZTString("%s/%s/QUILVANE/%s/%s"), ZTString("Win64"), system, ModuleText(7), digest);
    return text;
}

// Takes over the sign-in of the last run, or signs out when any part of it does not fit. If the
// store cannot be opened, the function returns early and leaves the current token and user as they
// are.
void RestoreStoredSignIn() {
    std::shared_ptr<ZTPreference> store;
    try {
        store = OpenManagedPreferenceAt(PreferenceFolderId, ZTString("Config.sqlite"));
    } catch (...) {
        return;
    }
    if (!store) return;
    ZTString token, userId, version;
    const ZTString login("Login");
    // A read that throws skips the ones after it. The strings not yet read stay empty, and the
    // check below then treats the login as none.
    try {
        store->GetValue(login, ZTString("QuilUserId"), ZTDBRecvVariant(&userId));
        store->GetValue(login, ZTString("Version"), ZTDBRecvVariant(&version));
    } catch (...) {
    }
    // The token is kept only in protected form.
    LoadSessionToken(token);
    // A saved token the requests could not carry is no sign-in either.
    if (!ZTString::IsEqual(version, ModuleText(7)) || userId.GetLength() == 0 || !IsSendableAuthToken(token)) {
        token.Clear();
        userId.Clear();
    }
    SetAuthToken(token);
    SetUserId(userId);
}

// Writes what RestoreStoredSignIn checks: the user id, the version and, apart from them, the
// protected token. It needs the preference manager, so the destructor calls it before
// DestroyPreferenceManager. Failures are swallowed, as the hub is closing anyway.
void StoreSignInForNextStart() {
    try {
        if (auto store = OpenManagedPreferenceAt(PreferenceFolderId, ZTString("Config.sqlite"))) {
            ZTString userId, token;
            GetUserId(userId);
            GetAuthToken(token);
            // Without a stored token the user id is useless; written empty, it makes the next
            // start come up signed out.
            if (!StoreSessionToken(token)) userId.Clear();
            store->SetValue(ZTString("Login"), ZTString("QuilUserId"), ZTDBVariant(userId));
            const ZTString version = ModuleText(7);
            store->SetValue(ZTString("Login"), ZTString("Version"), ZTDBVariant(version));
        }
    } catch (...) {
    }
}

// The platform takes the module GUID text in braces.
ZTString ApplicationIdentity() {
    ZTString text("{");
    text.Append(ZTString(kHubModuleGuid));
    text.Append(ZTString("}"));
    return text;
}

RDApplication* RDApplication::Get() { return g_application; }

RDApplication::RDApplication(ExitCallback exitCallback)
    : ZTApplication(ApplicationIdentity(), 3, exitCallback), m_commands(0, 0, 1) {
    g_application = this;
    // The handlers capture this, so their connections must not outlive the object; the destructor
    // clears m_connections.
    auto handler = [this](ZTEvent& e) { return OnApplicationEvent(e); };
    for (uint32_t kind : {ApplicationStartEvent.Get(), OpenFilesEvent.Get(), OpenURLEvent.Get(), QuitRequestEvent.Get(),
                          QuitEvent.Get(), ApplicationStateEvent.Get()})
        m_connections.emplace_back(GetEventSender().ConnectKind(handler, kind));
    // Kept apart from m_connections because an accepted quit cuts it at once, before the object is
    // destroyed.
    ConnectUrlArgumentHandler(m_bootArguments, GetEventSender());
    m_connections.emplace_back(GetEventSender().ConnectKind(handler, PowerChangeEvent));
    auto command = [this](ZTEvent& e) { return HandleCommand(e); };
    for (uint32_t id : ApplicationCommandIds()) m_connections.emplace_back(m_commands.Connect(command, id));
    // Through the queue: a hub that ends after the operation never carries out what waited for it.
    SetLibraryOperationEndHandler([this] {
        // Requests wait while the start is unfinished, and are not taken up once a quit was
        // accepted. The delay of 0 runs them from a later timer event instead of inside the
        // operation that is just ending.
        if (m_startupFinished && !m_quitting && !m_deferredRequests.empty()) StartKeyedTimer(kDeferredRequestsTimerKey, 0);
    });
}

RDApplication::~RDApplication() {
    // The handler captures this, so it goes before anything it reads is torn down.
    SetLibraryOperationEndHandler(nullptr);
    // An exception leaving a destructor would end the process. One thrown here skips the releases
    // after it in the block, but the connections and g_application are still cleared below.
    try {
        // The material folder tags are stored while the catalog's manager is still held.
        RDMaterialManagerModel::Destroy();
        // No start-up task may outlive the services it uses.
        DestroyBackgroundTaskService();
        ReleaseWebViewGlobals();
        DestroyAppRegistry();
        ClearAppPreferenceLocation();
        // Must come before the next line, since it opens the store through the preference manager.
        StoreSignInForNextStart();
        DestroyPreferenceManager();
        DeleteMaterialParameterManager();
        ClearUserAgent();
        DestroyApplicationGrayout();
        DestroyProcessWindowRegistry();
        ZTProjectParameterManager::DestroyGlobal();
        ZTTemporaryVector::DestroyGlobal();
        DestroyImageProjectParameterManager();
        DestroyFilePlugInManager();
        DestroyLaunchNotice();
        DestroyGlobalEventSignal();
        // A quit that was not asked for (the start failed) leaves the manager installed.
        ReleaseRenderingManager();
        ZTOpenGLSharedResource::DestroyGlobal();
        CleanupCryptoLibrary();
    } catch (...) {
    }
    m_connections.clear();
    // The test keeps a pointer that another instance has set since.
    if (g_application == this) g_application = nullptr;
}

// The key comes back as the target of the timer event, by which OnApplicationEvent finds the work
// to do.
void RDApplication::StartKeyedTimer(uintptr_t key, int64_t milliseconds) {
    m_timer.Start(key, ZTTimeSecond(milliseconds), [this](ZTEvent& e) { return OnApplicationEvent(e); });
}
// Ten seconds after a power change. The handler stops this timer when it fires, so it leads to a
// single check for updates.
void RDApplication::StartPowerTimer() { StartKeyedTimer(kPowerTimerKey, 10000); }
// Widened before multiplying: 2147484 seconds are 2147484000 milliseconds, just past what 32 bits
// hold.
void RDApplication::StartUpdateCheckTimer(int32_t seconds) { StartKeyedTimer(kUpdateCheckTimerKey, int64_t(seconds) * 1000); }
void RDApplication::StartRiskCheckTimer(int32_t seconds) { StartKeyedTimer(kRiskCheckTimerKey, int64_t(seconds) * 1000); }
void RDApplication::StartNotificationTimer(int32_t seconds) { StartKeyedTimer(kNotificationTimerKey, int64_t(seconds) * 1000); }
// Every ten minutes until an accepted quit stops it; the handler does not stop it on firing.
void RDApplication::StartConfigRefreshTimer() { StartKeyedTimer(kConfigRefreshTimerKey, 600000); }

// Reads the intervals, fetches the settings and reads them again; a timer is touched only where
// its interval changed. If the risk interval goes from 3600 to 1800, the risk check runs at once
// and its timer starts over with 1800, while the others keep running undisturbed.
void RDApplication::RefreshCheckIntervals() {
    int32_t risk = 0, updates = 0, third = 0, notification = 0;
    GetCheckIntervals(risk, updates, third, notification);
    FetchServiceSettings();
    int32_t newRisk = 0, newUpdates = 0, newNotification = 0;
    GetCheckIntervals(newRisk, newUpdates, third, newNotification);
    if (newRisk != risk) {
        CheckSoftwareRisks(0);
        m_timer.Stop(kRiskCheckTimerKey);
        StartRiskCheckTimer(newRisk);
    }
    if (IsModuleSwitchOn() && newUpdates != updates) {
        FetchServiceSettings();
        if (m_controller) m_controller->CheckForUpdates();
        m_timer.Stop(kUpdateCheckTimerKey);
        StartUpdateCheckTimer(newUpdates);
    }
    if (newNotification != notification) {
        if (m_controller) m_controller->RefreshNotificationState(), m_controller->ShowNotificationCounts();
        m_timer.Stop(kNotificationTimerKey);
        StartNotificationTimer(newNotification);
    }
}

void RDApplication::CreateUserFolders() { BuildUserFolderTree(); }

void RDApplication::ConnectNotifications(uint32_t (*handler)(const ZTString& name), int32_t) {
    for (const char* name : kNotificationNames) {
        boost::signals2::connection connection;
        // The lambda holds just the function pointer and nothing of this object.
        ConnectFamilyMessage(connection, [handler](const ZTString& text) { handler(text); }, ZTString(name));
        m_notifications.push_back(connection);
    }
}

uint32_t OnNotificationMessage(const ZTString& name) {
    // The tag must be the one ReplayNotificationMarkers asks for, or the marker is not found when
    // the hub becomes active.
    WriteNotificationMarker(name, ZTString("RD"));
    return 1;
}

void RDApplication::ReplayNotificationMarkers() {
    // The markers are consumed before the controller is looked at, so those found without a
    // controller are not replayed later.
    const uint32_t bits = ConsumeNotificationMarkers(ZTString("RD"));
    if (!m_controller || !bits) return;
    RDMainViewController& c = *m_controller;
    // Bits add up: 0x21 reloads the material view and collections, then updates the material and
    // document controls. 0x8 leads to no refresh here.
    if (bits & 0x1) c.ReloadMaterialView(), c.ReloadMaterialCollections();
    if (bits & 0x2) c.UpdateMaterialControls(), c.ReloadMaterialCollections();
    if (bits & 0x4) c.UpdateMaterialControls(), c.ReloadMaterialCollections();
    if (bits & 0x10) c.UpdateDocumentControls();
    if (bits & 0x20) c.UpdateMaterialControls(), c.UpdateDocumentControls();
    if (bits & 0x40) c.ReloadMaterialCollections();
    if (bits & 0x80) c.RefreshMenuOutputCount(), c.UpdateDocumentControls();
}

// Answers 1 for start, open-files and power events and for a refused quit, and 0 for the rest,
// unknown kinds included.
uint32_t RDApplication::OnApplicationEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == ApplicationStartEvent) {
        try {
            RunStartup(event);
        } catch (const ZTException& e) {
            ReportStartFailure(DescribeFailure(e));
            g_startFailure = 2;
            // The exception ends here; the failure stays visible to the caller through
            // GetStartFailureCode.
            Quit();
        } catch (const std::exception& e) {
            ReportStartFailure(ZTString(e.what()));
            g_startFailure = 2;
            Quit();
        }
        // Also reached after a failed start, when there may be no window, hence both tests.
        if (m_mainWindow && m_mainWindow->GetPlatformWindow()) PublishMainWindow(m_mainWindow->GetPlatformWindow()->handle);
        return 1;
    }
    if (kind == OpenFilesEvent) {
        ZTApplicationOpenFileEventParameter files(event);
        for (int32_t i = 0; i < files.GetCount(); ++i) {
            ZTString path;
            files.GetString(i, path);
            TakeExternalRequest(path);
        }
        return 1;
    }
    if (kind == OpenURLEvent) {
        ZTApplicationOpenURLEventParameter urls(event);
        // Unlike the files above, where each path is taken, only the first URL of the event is
        // used.
        if (urls.GetCount() > 0) {
            ZTString url;
            urls.GetString(0, url);
            TakeExternalRequest(url);
            ++HubOpenCount;
        }
        return 0;
    }
    if (kind == QuitRequestEvent) return HandleQuitRequest(event);
    if (kind == QuitEvent) {
        // A confirmed material installation starts the installer once, as the hub closes.
        if (m_installAtQuit) {
            // Cleared before the launch, so a second quit event, even one arriving during the
            // alert, starts nothing.
            m_installAtQuit = 0;
            bool started = false;
            try {
                started = LaunchMaterialInstaller() == 1;
            } catch (const ZTException&) {
                // A folder it needs could not be made: nothing started, which the notice below says.
            }
            // The hub closes all the same; the user learns that nothing will be installed.
            if (!started) ShowResourceAlert(kInstallerFailedAlert, kAlertOk, kInstallerAlertIcon, 0, GetHubModule());
        }
        return 0;
    }
    if (kind == ApplicationStateEvent) {
        // Replayed when the hub becomes active; losing the active state does nothing.
        if (ZTApplicationStateEventParameter(event).GetActive()) ReplayNotificationMarkers();
        return 0;
    }
    // The main view is disabled while a modal mode lasts and enabled again at its end.
    if (kind == ModalBeginEvent || kind == ModalEndEvent) {
        if (m_controller)
            if (auto view = m_controller->GetView()) view->SetEnabled(kind == ModalEndEvent);
        return 0;
    }
    if (kind == PowerChangeEvent) {
        // The check for updates waits for the timer rather than running within the power event.
        StartPowerTimer();
        return 1;
    }
    if (ZTTimerEventParameter::IsTimerEvent(kind)) {
        const uintptr_t key = ZTTimerEventParameter(event).GetTarget();
        if (key == kPowerTimerKey) {
            m_timer.Stop(kPowerTimerKey);
            if (m_controller) m_controller->CheckForUpdates();
        } else if (key == kRiskCheckTimerKey) {
            CheckSoftwareRisks(0);
        } else if (key == kUpdateCheckTimerKey) {
            if (m_controller && IsModuleSwitchOn()) m_controller->CheckForUpdates();
        } else if (key == kNotificationTimerKey) {
            if (m_controller) m_controller->RefreshNotificationState(), m_controller->ShowNotificationCounts();
        } else if (key == kConfigRefreshTimerKey) {
            RefreshCheckIntervals();
        } else if (key == kDeferredRequestsTimerKey) {
            // Stopped before the requests run: stopping afterwards would also cancel a timer that
            // they start anew.
            m_timer.Stop(kDeferredRequestsTimerKey);
            RunDeferredRequests();
        }
        return 0;
    }
    if (kind == UpdaterLaunchedEvent) {
        Quit();
        return 0;
    }
    if (kind == WaitEvent) {
        uint32_t value = 0;
        // An event without the value leaves the dimming as it is.
        if (event.GetParameters().GetUIntValue(WaitValueKey, value) && m_controller) m_controller->SetDimmed(int32_t(value));
        return 0;
    }
    return 0;
}

// Decides whether the hub may quit. A refusal is written into the event and answered with 1;
// otherwise the hub is made ready to close and the answer is 0.
uint32_t RDApplication::HandleQuitRequest(ZTEvent& event) {
    const int32_t installAtQuit = m_installAtQuit;
    // Taken out while the user is asked, and put back only once the quit is accepted. A refused
    // quit thus drops the installation, and a later quit does not start it unasked.
    m_installAtQuit = 0;
    ShowStartPageFlag = 0;
    const bool forced = TakeForcedClose();
    // A forced close skips both questions but not the clean-up, which can still refuse. The order
    // counts: a no to the first question spares the second, and the clean-up runs only when nobody
    // has said no.
    if (m_controller && ((!forced && (!m_controller->ConfirmQuitCloudSettings() || !m_controller->ConfirmQuitCloudSync())) ||
                         !m_controller->CleanUpBeforeQuit())) {
        EndCloseFromOutside();
        ZTApplicationQuitEventParameter refusal(event);
        refusal.SetPermission(0);
        // The parameter object is separate from the event, so the refusal takes effect only once
        // written back.
        refusal.WriteTo(event);
        return 1;
    }
    // Without a loaded placement there is nothing of the user's to keep, and the stored one stays
    // untouched.
    if (m_placementLoaded) SavePlacement();
    m_installAtQuit = installAtQuit;
    // What waits for a library operation's end is dropped, as the operation stops for the quit.
    m_quitting = 1;
    // With m_quitting already set, the operation end handler cannot start the deferred requests
    // timer again after it is stopped here.
    for (uintptr_t key : {kConfigRefreshTimerKey, kRiskCheckTimerKey, kUpdateCheckTimerKey, kNotificationTimerKey,
                          kDeferredRequestsTimerKey})
        m_timer.Stop(key);
    m_bootArguments.disconnect();
    ReleaseRenderingManager();
    return 0;
}

// 0 after a start without exceptions, 2 after one that threw.
int32_t GetStartFailureCode() { return g_startFailure; }

} // namespace Zantor::Rhodane
