#pragma once
// The hub's application object: its start-up on the application's start event, the event and command
// handlers, the main window's placement, the keyed timers and the ordered shutdown.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/app/ZTApplication.h"
#include "hub/services/RDModuleSettings.h"
#include "win32compat/Windows.h"

namespace Zantor {
class ZTController;
class ZTWindow;
}

namespace Zantor::Rhodane {

class RDMainViewController;
class RDWebViewFilter;

extern int32_t HubOpenCount;
extern int32_t ShowStartPageFlag;

constexpr uintptr_t kPowerTimerKey = 1001, kUpdateCheckTimerKey = 1002, kRiskCheckTimerKey = 1003,
                    kConfigRefreshTimerKey = 1004, kNotificationTimerKey = 1005,
                    kDeferredRequestsTimerKey = 1006;

class RDApplication : public ZTApplication, public RDModuleSettings {
public:
    explicit RDApplication(ExitCallback exitCallback);
    ~RDApplication() override;

    uint32_t HandleCommand(ZTEvent& event);
    uint32_t OnApplicationEvent(ZTEvent& event);

    void LoadPlacement();
    void SavePlacement();
    int32_t RestorePlacement(const ZTData& bytes);
    int32_t BuildPlacement(ZTData& out);
    void ResetLayout();
    void ResetWindowFrame();

    void StartPowerTimer();
    void StartUpdateCheckTimer(int32_t seconds);
    void StartRiskCheckTimer(int32_t seconds);
    void StartNotificationTimer(int32_t seconds);
    void StartConfigRefreshTimer();

    void CreateUserFolders();
    void ConnectNotifications(uint32_t (*handler)(const ZTString& name), int32_t value);
    // The sign-in refresh, then the service's configuration, then the end of start-up on the UI thread.
    void StartBackgroundTasks();
    uint32_t OnSignInRefreshDone(ZTEvent& event);
    void RunStartupConfiguration(ZTEvent& event);
    uint32_t FinishStartup(ZTEvent& event);
    // Fetches the risk entries newer than the stored list's date and stores them; shows the notice for the
    // first one that applies to the hub (all stored ones when forced).
    void CheckSoftwareRisks(int32_t force);
    // The risk list (fetched and stored only, when refreshing the cache), then the siblings' update state.
    void RefreshInstalledSoftwareState(int32_t refreshRiskCache, int32_t fetchRisks);
    // A "quilvane:"/"quilvanes:" link or a command file of the family: 1 when understood. While start-up
    // runs (atStart 1) the deferred requests are only kept for its end.
    int32_t OpenUrlOrCommandFile(const ZTString& text, int32_t atStart);
    // A link or command file handed to the hub: carried out at once after start-up; before its end, or while
    // a library operation runs, kept after those that came before it, for the end of start-up or of the
    // operation to carry out in that order.
    int32_t TakeExternalRequest(const ZTString& text);
    // What the last link or command file left: command name, link kind, three arguments, jump address.
    const ZTString& GetPendingRequest(int32_t index) const { return m_pendingRequest[index]; }
    void SetMainViewController(const std::shared_ptr<RDMainViewController>& controller) { m_controller = controller; }

    // 1 once the user agreed to install the materials when the hub has closed.
    int32_t GetInstallAtQuit() const noexcept { return m_installAtQuit; }
    const std::shared_ptr<ZTWindow>& GetMainWindow() const noexcept { return m_mainWindow; }
    const std::shared_ptr<RDMainViewController>& GetMainViewController() const noexcept { return m_controller; }
    // The timer keys running now, in the order they first started.
    const std::vector<uintptr_t>& GetTimerKeys() const noexcept { return m_timer.GetTargets(); }
    int32_t IsPlacementLoaded() const noexcept { return m_placementLoaded; }
    // 1 once the end of start-up ran.
    int32_t IsStartupFinished() const noexcept { return m_startupFinished; }
    ZTString GetWhiteListVersion();

    // The application of the process, or null.
    static RDApplication* Get();

private:
    int32_t RunStartup(ZTEvent& event);
    void ReplayNotificationMarkers();
    uint32_t HandleQuitRequest(ZTEvent& event);
    // The execute of the application command at this place of the command table.
    void RunCommand(std::ptrdiff_t index);
    void StartKeyedTimer(uintptr_t key, int64_t milliseconds);
    // Fetches the interval configuration again and restarts the checks whose interval changed.
    void RefreshCheckIntervals();
    // 1 while what is handed over must wait: a library operation runs, or after start-up requests kept
    // for an operation's end have not all run yet.
    int32_t IsHoldingRequests() const;
    int32_t OpenLink(const ZTString& text, int32_t atStart);
    int32_t OpenCommandFile(const ZTString& path, int32_t atStart);
    // The kept requests at the end of start-up: the early cloud downloads, then the rest in order.
    void RunDeferredDownloads();
    void RunDeferredRequests();
    void RunDeferredRequest(const std::array<ZTString, 6>& request);
    // Clears every field of the pending request.
    void ForgetPendingRequest();
    // The pending request, when one is left, joins the end of the kept ones.
    void KeepPendingRequest();

    std::shared_ptr<ZTWindow> m_mainWindow;
    ZTCommandDispatcher m_commands;
    std::shared_ptr<RDMainViewController> m_controller;
    int32_t m_placementLoaded = 0;
    ZTTimer m_timer;
    int32_t m_installAtQuit = 0;
    ZTString m_pendingRequest[6];
    // What start-up kept of the requests handed over before its end, in the order they came.
    std::vector<std::array<ZTString, 6>> m_deferredRequests;
    boost::signals2::connection m_bootArguments;
    // Written by start-up and the configuration task's worker.
    std::mutex m_whiteListLock;
    ZTString m_whiteListVersion;
    std::vector<std::shared_ptr<RDWebViewFilter>> m_whiteList;
    int32_t m_startupFinished = 0;
    // 1 once a quit was granted.
    int32_t m_quitting = 0;
    std::vector<boost::signals2::scoped_connection> m_connections;
    std::vector<boost::signals2::connection> m_notifications;
    // The saved login, read before the configuration task and dropped once it has signed in.
    ZTString m_savedLoginId;
    ZTString m_savedPassword;
};

// What a "quilvane:" link asks: its kind ("materialdownload", "materialuploadlist", "jumpurl" or none),
// the https address of a jump, the downloads read before any part that is not ours.
struct SHubLink {
    ZTString kind;
    ZTString jumpAddress;
    std::vector<std::pair<ZTString, ZTString>> downloads;
};
// False when a download part is not a content id of digits and a uuid-shaped text, or the link carries
// more than 16 parts (then no part is taken).
bool ReadHubLink(SHubLink& out, const ZTString& text);

// Worker side of the account refresh: the saved login signs in again when the token no longer holds,
// then the balances and storage usage are fetched for the login area to show.
void RefreshAccountState(const ZTString& loginId, const ZTString& password);
// The settings backup of the day, when the configuration asks for one.
void StartDailySettingsBackup(const std::shared_ptr<RDMainViewController>& controller);

// The application's named commands, in the order they are connected.
std::vector<uint32_t> ApplicationCommandIds();

// Hands the work to a worker of the background task service and the completion to the UI thread once
// the work returned; the service's answer.
int32_t PostBackgroundTask(RDApplication* application, std::function<void(ZTEvent&)> work,
                           uint32_t (RDApplication::*completion)(ZTEvent&), const ZTEvent& event);
// The first start-up task (a worker thread): refreshes the session and publishes the login summary.
void RunSignInRefresh();

// Start-up steps: the identity text of every request, and the stored sign-in.
ZTString BuildIdentityTextForStartup();
// The application's identity towards the platform: the module GUID text in braces.
ZTString ApplicationIdentity();
void RestoreStoredSignIn();
// Keeps the signed-in user's token and id for the next start; a token that cannot be stored keeps no id,
// so that an earlier user's stored token never goes with this user's id.
void StoreSignInForNextStart();

// The process entry and its parts.
int RunProgram(const std::vector<ZTString>& languageHints);
int32_t RunApplication();
int32_t InitializeApplication();
void FinishApplication();
uint32_t OnNotificationMessage(const ZTString& name);

// A start-up failure other than the family's shared resources leaves the run with this code.
int32_t GetStartFailureCode();

// Asks the running hub to close as its close box does (from any thread; signal handlers use it). With
// noOneToAsk (the display went away) the quit asks nothing, as after a second close from outside.
void RequestCloseFromOutside(bool noOneToAsk = false);
// Whether a close was asked from outside (a signal) during this run.
bool WasCloseRequested();
// Whether a second close from outside came while the first one's quit questions were up; the quit then
// asks nothing and leaves unsaved page changes, as at a session end. Answers once.
bool TakeForcedClose();
// The user refused the quit: a later close from outside asks again.
void EndCloseFromOutside();
// The main window's handle for those requests; a request made before is carried out at once.
void PublishMainWindow(HWND window);

// Tests: runs before each kept request is carried out, with its command name; empty for none.
void SetKeptRequestHookForTesting(std::function<void(const ZTString& name)> hook);

} // namespace Zantor::Rhodane
