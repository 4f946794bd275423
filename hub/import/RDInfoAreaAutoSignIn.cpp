// The information area's sign-in at start: the kept token when it is still good, else the saved login;
// the login area then gets the balances and the storage figures of the signed-in user.
#include "framework/foundation/ZTException.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDSavedLogin.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

// The sign-in's answers that count as signed in.
bool IsAcceptedSignIn(int32_t answer) { return answer == 1 || answer == 3; }

} // namespace

int32_t RDInfoAreaController::AutoSignIn() {
    try {
        return RunAutoSignIn();
    } catch (const ZTException&) {
        return 0;  // the login area keeps showing the signed-out state
    }
}

int32_t RDInfoAreaController::RunAutoSignIn() {
    if (!IsModuleSwitchOn()) return 0;
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (const ZTException&) {
        config.reset();  // no configuration: no automatic sign-in
    }
    if (!config) return 0;
    startLoginResult = 2;
    if (!config->useCloudSync) return 0;
    startLoggedIn = 1;
    ZTString token;
    GetAuthToken(token);
    if (token.GetLength() != 0 && RefreshAuthToken(token) == 1) {
        startKeepFlag = 0;
        return 1;
    }
    startLoggedIn = 0;
    startKeepFlag = 1;
    ZTString name, password;
    uint32_t saved = 1;
    LoadSavedLogin(name, password, saved);
    startKeepFlag = saved != 0 ? 1 : 0;
    if (saved == 0 || name.GetLength() == 0 || password.GetLength() == 0) return 0;
    startLoginResult = LoginWithPassword(token, name, password);
    if (!IsAcceptedSignIn(startLoginResult)) return 0;
    startLoggedIn = 1;
    SPrefetchedLoginState texts;
    ZTString userId, accountUserId;
    GetSignedInUser(texts.handle, userId, accountUserId);
    if (IsModuleSwitchOn()) {
        if (RequestPointBalances(texts.firstPoints, texts.secondPoints, token) == 0) {
            startLoggedIn = 0;
            texts.firstPoints.Clear();
            texts.secondPoints.Clear();
        }
        if (startLoggedIn != 0) FetchStorageUsage(texts.capacity, texts.use, token);
    }
    texts.signedIn = startLoggedIn;
    SetPrefetchedLoginState(texts);
    return 1;
}

} // namespace Zantor::Rhodane
