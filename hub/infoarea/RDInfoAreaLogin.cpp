// Signing in from the information area: the check before a command that needs the web service, and the
// main window's login button.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/SignInState.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDSignIn.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDSavedLogin.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kFamilyWindowOpenAlert = 0x1600AD;

// The stored login keeps no password.
bool PasswordNotSaved() {
    ZTString loginId, password;
    uint32_t saved = 1;
    LoadSavedLogin(loginId, password, saved);
    password.Clear();
    return saved == 0;
}

// Without the window registry no window of the family can be told apart: none counts as open.
bool IsFamilyWindowOpen() {
    try {
        return IsAnyFamilyWindowAlive();
    } catch (const ZTException&) {
        return false;
    }
}

// The hub's local pages and the start page, which a sign-in refreshes through their page script.
bool IsLocalPageCode(int32_t code) { return code == 0 || code == 3 || (code >= 10 && code <= 17); }

} // namespace

bool RDInfoAreaController::EnsureSignedIn(ZTString& token) {
    ZTString address;
    int32_t jumped = 0;
    return EnsureLoggedIn(token, address, jumped) == 1 && jumped == 0 && !IsEmpty(token);
}

int32_t RDInfoAreaController::EnsureLoggedIn(ZTString& token, ZTString& pageAddress, int32_t& jumpFlag) {
    try {
        ResetAuthTokenTime();
        jumpFlag = 0;
        pageAddress.Clear();
        int32_t loginNeeded = 0;
        if (EnsureAuthToken(jumpFlag, pageAddress, token, loginNeeded) == 1) {
            if (loginNeeded) PostEvent(ZTEvent(kEventLoginChanged));
            return 1;
        }
        if (jumpFlag == 0) return 0;
        // The sign-in page takes the place of the page that asked, whose work ends with it unasked.
        pageMode = 0;
        ResetWorkContext();
        ClearPageWorkFolder();
        if (IsNavigationAllowed(pageAddress)) ShowAddressInPageView(pageAddress);
        return 1;
    } catch (...) {
        return 0;
    }
}

void RDInfoAreaController::Login(int32_t pageCode) {
    try {
        RunLogin(pageCode);
    } catch (...) {
        // A failure inside leaves the page and the jobs as they are.
    }
}

void RDInfoAreaController::RunLogin(int32_t pageCode) {
    ZTString token, address;
    int32_t jump = 0;
    const int32_t result = Rhodane::RunLogin(jump, address, token, ZTString(), ZTString());
    if (jump != 0) {
        if (IsNavigationAllowed(address)) ShowAddressInPageView(address);
        return;
    }
    if (result == 0) return;
    const ZTString recorded = pendingPageUrl;
    if (pageMode != 0 || IsLocalPageCode(pageCode)) {
        if (pageView) NotifyPageAfterLogin(pageView);
    } else if (recorded.GetLength() != 0 && RDWebViewFilter::IsUrlAllowed(recorded) && IsNavigationAllowed(recorded) &&
               pageView) {
        OpenUrlInWebView(pageView, recorded);
        ShowOnlyView(pageView, true);
    }
    PostEvent(ZTEvent(kEventLoginChanged));
    if (!IsModuleSwitchOn()) return;
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (...) {
        return;
    }
    if (!config || !config->useCloudSync) return;
    auto jobs = GetJobManagementController();
    if (config->useCloudSyncPrefBackup) {
        if (!jobs) return;
        // Without a saved password the start's quiet backup cannot sign in: this sign-in makes it up.
        if (PasswordNotSaved()) {
            if (IsFamilyWindowOpen()) {
                try {
                    ShowResourceAlert(kFamilyWindowOpenAlert, kAlertOk, 1, 0, GetHubModule());
                } catch (...) {
                }
                return;
            }
            jobs->AddEnvironmentBackupJob();
        }
    }
    if (!jobs) return;
    jobs->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0);
    jobs->AddCloudUploadJob(ZTString(), 0);
}

} // namespace Zantor::Rhodane
