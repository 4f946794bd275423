// The information area's side of signing out and of the main window's page notices.
#include "framework/net/SignInState.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDPageServices.h"
#include "hub/browser/RDStartPageInfo.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDSavedLogin.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

void RDInfoAreaController::SignOut(int32_t reason) {
    ++m_signOuts;
    ZTString token;
    GetAuthToken(token);
    // The service is told, but the secrets go whatever it answers: kept offline, they would sign the
    // next start in again after the user signed out.
    ::Zantor::SignOut(token);
    SetAuthToken(ZTString());
    ClearSignedInUser();
    ClearSavedSecrets();
    const bool always = m_noticeAllOnSignOut != 0 || reason == 2 || reason == 3 || (reason >= 9 && reason <= 17);
    if (always || (m_address.GetLength() != 0 && RDWebViewFilter::IsUrlAllowed(m_address)))
        NotifyPageAfterLogout(pageView);
    ZTEvent signedOut(SignedOutEvent.Get());
    GetEventSender().Send(signedOut);
}

void RDInfoAreaController::SendServerAndCounts(int32_t pageState, int32_t withServer) {
    if (pageState == 2) {
        ZTString boot, start;
        if (!GetBootPageUrl(boot) || !GetStartPageUrl(start) || !ZTString::IsEqual(boot, start, kStringFoldCase)) return;
    } else if (pageState != 3) {
        return;
    }
    if (withServer) SendServerInfo(pageView);
    SendCountInfo(pageView);
}

void RDInfoAreaController::NotifyModal(int32_t opened) {
    if (opened) NotifyPageInModal(pageView);
    else NotifyPageOutModal(pageView);
}

void RDInfoAreaController::GoBack() { GoBackInWebView(pageView); }
void RDInfoAreaController::GoForward() { GoForwardInWebView(pageView); }

} // namespace Zantor::Rhodane
