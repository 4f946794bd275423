#pragma once
// The sign-in flow of the web service: the sign-in dialog filled with the saved login, the sign-in
// request, its alerts, the keep-the-login decision, the two account pages of the dialog, and the user's
// thumbnail afterwards; the token for callers that need one; and the page command that asks for it.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTEvent;
class ZTView;
}

namespace Zantor::Rhodane {

extern ZTIdentifier NotifyJumpAfterLogin;
extern ZTIdentifier NotifyLoginDone;

constexpr uint32_t kOtherAccountAlertId = 0x1F0006;
constexpr uint32_t kSignInFailedAlertId = 0x1F0007;
constexpr uint32_t kSignInFailedWithMessageAlertId = 0x1F0008;
constexpr uint32_t kRegisterPageId = 0x220002;
constexpr uint32_t kRemindPasswordPageId = 0x220003;
constexpr uint32_t kServiceUnreachableAlertId = 0x100DB;

// 1 signed in (also when offline or after one of the dialog's links, with no token then), 2 cancelled,
// 0 cancelled after an attempt that found the service offline. The jump flag says the page URL output
// holds the page to show next (the page URL after a sign-in, the cancel URL after a cancel).
int32_t RunLogin(int32_t& jump, ZTString& pageUrlOut, ZTString& token, const ZTString& pageUrl, const ZTString& cancelUrl);
// 1 only with a token: a held one (refreshed) or a new one after a successful sign-in; otherwise 0 or
// the sign-in's result 2. loginNeeded is set when the sign-in had to run.
int32_t EnsureAuthToken(int32_t& jump, ZTString& pageUrlOut, ZTString& token, int32_t& loginNeeded);
// Before a cloud command asks or starts anything: offline, tells the user that the service cannot be
// reached and answers true; else false.
bool TellWhenServiceUnreachable();
// The notification that a sign-in named the page to show next: the modal page window reads the sign-in's
// address parameter, the information area the jump address; both carry the page.
ZTEvent MakeJumpAfterLoginEvent(const ZTString& page);
// Page command "showLoginDialog".
uint32_t OnShowLoginDialog(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
// The session's user picture written to the path: as downloaded when its type is the path's extension,
// else re-encoded; never as GIF.
bool SaveUserThumbnail(const ZTString& path);

// Tests replace the dialog with a script of their own; an empty function restores the dialog.
using LoginDialogRunner =
    std::function<int32_t(ZTString& loginId, ZTString& password, int32_t& accepted, uint32_t& saveLogin, uint32_t option)>;
void SetLoginDialogRunnerForTesting(LoginDialogRunner runner);

} // namespace Zantor::Rhodane
