// Signing in from the information area: the check before a command that needs the web service, and the
// main window's login button.
#include "framework/app/ZTEvent.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/SignInState.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

// The hub's local pages and the start page, which a sign-in refreshes through their page script.
bool IsLocalPageCode(int32_t code) { return code == 0 || code == 3 || (code >= 10 && code <= 17); }

} // namespace

int32_t RDInfoAreaController::RunSignIn(ZTString& token, ZTString& pageAddress, int32_t& jumpFlag) {
    // The sign-in dialog comes with the sign-in flow; until then the account the process remembers signs
    // in, as the area's sign-in at start does.
    jumpFlag = 0;
    pageAddress.Clear();
    ZTString name, password;
    GetSignInAccountName(name);
    GetSignInPassword(password);
    if (name.GetLength() == 0 || password.GetLength() == 0) return 2;
    const int32_t result = LoginWithPassword(token, name, password);
    return result == 1 ? 1 : result == 0 ? 0 : 2;
}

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
        ZTString held;
        GetAuthToken(held);
        if (held.GetLength() != 0 && RefreshAuthToken(held) == 1) {
            token = held;
            return 1;
        }
        if (RunSignIn(token, pageAddress, jumpFlag) == 1) {
            PostEvent(ZTEvent(kEventLoginChanged));
            return 1;
        }
        if (jumpFlag == 0) return 0;
        if (IsNavigationAllowed(pageAddress)) ShowAddressInPageView(pageAddress);
        pageMode = 0;
        ResetWorkContext();
        ClearPageWorkFolder();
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
    const int32_t result = RunSignIn(token, address, jump);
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
    // The preference backup's upload and the cloud upload of all items follow once the job list offers
    // them.
    if (config->useCloudSyncPrefBackup && !jobs) return;
    if (jobs) jobs->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0);
}

} // namespace Zantor::Rhodane
