#include "hub/browser/RDSignIn.h"

#include <memory>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "framework/net/SignInState.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDLoginDialog.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDImageRoutines.h"
#include "hub/services/RDSavedLogin.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDTextUtilities.h"
#include "hub/services/RDTimeoutNotice.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

ZTIdentifier NotifyJumpAfterLogin;
ZTIdentifier NotifyLoginDone;

namespace {

constexpr int32_t kThumbnailTimeoutSeconds = 6;

LoginDialogRunner& Runner() {
    static LoginDialogRunner runner;
    return runner;
}

int32_t ShowDialog(ZTString& loginId, ZTString& password, int32_t& accepted, uint32_t& keep) {
    if (Runner()) return Runner()(loginId, password, accepted, keep, 1);
    return RunLoginDialog(loginId, password, accepted, keep, 1);
}

void OpenAccountPage(uint32_t id) {
    ZTString url;
    BuildServiceUrl(url, id);
    OpenWebPage(url);
}

// Written beside the target and moved into its place, so that a failed write leaves the old picture.
bool WriteBytes(const ZTString& path, const ZTData& bytes) {
    try {
        ZTTemporaryFilePath target(path);
        if (target.GetWritePath().GetLength() == 0) return false;
        {
            ZTFileStream file(target.GetWritePath(), ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
            file.SetSize(0);
            file.Write(bytes.GetBytes(), bytes.GetSize());
        }
        target.Commit();
        return true;
    } catch (const ZTException&) {
        // The picture stays as it was; the caller shows the default one.
        return false;
    }
}

std::shared_ptr<ZTVOffscreen> Decode(const ZTData& body, const char* type) {
    try {
        auto stream = std::make_shared<ZTDataStream>();
        stream->Write(body.GetBytes(), body.GetSize());
        stream->Seek(0);
        ZTImportStream in(stream);
        if (ZTString(type).GetView() == u"gif") return ReadGifImage(in, 0, body.GetSize(), 33, true, 1, true, 0, nullptr);
        return ReadImageDataWithDefaults(in, 0, body.GetSize(), ZTString(type));
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void SetLoginDialogRunnerForTesting(LoginDialogRunner runner) { Runner() = std::move(runner); }

ZTEvent MakeJumpAfterLoginEvent(const ZTString& page) {
    ZTEvent event;
    event.GetParameters().SetStringValue(ParamLoginUrl, page);
    SetJumpUrlParameter(event, page);
    return event;
}

int32_t RunLogin(int32_t& jump, ZTString& pageUrlOut, ZTString& token, const ZTString& pageUrl, const ZTString& cancelUrl) {
    jump = 0;
    if (IsOffline()) return 1;
    int32_t result = 2;
    ZTString loginId, password;
    uint32_t keep = 1;
    LoadSavedLogin(loginId, password, keep);
    if (keep == 0) {
        loginId.Clear();
        password.Clear();
    }
    const ZTString previous = loginId;
    int32_t accepted = 0;
    int32_t answer = ShowDialog(loginId, password, accepted, keep);
    while (answer == 1) {
        if (previous.GetLength() != 0 && !ZTString::IsEqual(previous, loginId, kStringFoldCase))
            ShowResourceAlert(kOtherAccountAlertId, 1, 4, 0, GetHubModule());
        result = LoginWithPassword(token, loginId, password);
        if (result == 1) {
            StoreSavedLogin(loginId, password, keep != 0);
            password.Clear();
            // A thumbnail that cannot be fetched or written leaves the old one; the sign-in stands.
            try {
                ZTString thumbnail;
                GetUserThumbnailPath(thumbnail);
                SaveUserThumbnail(thumbnail);
            } catch (...) {
            }
            if (pageUrl.GetLength() != 0) {
                pageUrlOut = pageUrl;
                jump = 1;
            }
            return result;
        }
        password.Clear();
        ZTString message;
        GetLastErrorDescription(message);
        if (message.GetLength() != 0) {
            ShowResourceAlert(kSignInFailedWithMessageAlertId, 1, 5, 0, GetHubModule(), message);
            SetLastErrorDescription(ZTString());
        } else {
            ShowResourceAlert(kSignInFailedAlertId, 1, 5, 0, GetHubModule());
        }
        answer = ShowDialog(loginId, password, accepted, keep);
    }
    password.Clear();
    if (answer == 3 || answer == 4) {
        OpenAccountPage(answer == 3 ? kRegisterPageId : kRemindPasswordPageId);
        return 1;
    }
    if (cancelUrl.GetLength() != 0) {
        pageUrlOut = cancelUrl;
        jump = 1;
    }
    return result;
}

int32_t EnsureAuthToken(int32_t& jump, ZTString& pageUrlOut, ZTString& token, int32_t& loginNeeded) {
    jump = 0;
    loginNeeded = 0;
    ZTString held;
    GetAuthToken(held);
    if (held.GetLength() != 0 && RefreshAuthToken(held) && held.GetLength() != 0) {
        token = held;
        return 1;
    }
    loginNeeded = 1;
    ZTString fresh;
    const int32_t result = RunLogin(jump, pageUrlOut, fresh, ZTString(), ZTString());
    // Offline and the dialog's links answer 1 without a sign-in: only a token counts here.
    if (result == 1 && fresh.GetLength() == 0) return 0;
    if (result == 1) token = fresh;
    return result;
}

bool TellWhenServiceUnreachable() {
    if (!IsOffline()) return false;
    ShowResourceAlert(kServiceUnreachableAlertId, kAlertOk, 2, 0, GetHubModule());
    return true;
}

uint32_t OnShowLoginDialog(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    ZTString rawUrl, rawCancel, url, cancelUrl;
    if (!FindPageParameter(rawUrl, parameters, ZTString("url"))) return 0;
    FindPageParameter(rawCancel, parameters, ZTString("cancelUrl"));
    if (!PercentDecode(url, rawUrl) || !PercentDecode(cancelUrl, rawCancel)) return 0;
    int32_t jump = 0;
    ZTString next, token;
    const int32_t result = RunLogin(jump, next, token, url, cancelUrl);
    if (!container) return 1;
    if (jump != 0 && next.GetLength() != 0) {
        ZTEvent event = MakeJumpAfterLoginEvent(next);
        container->NotifyWith(NotifyJumpAfterLogin.Get(), event);
    } else {
        ZTEvent event;
        SetPageCodeParameter(event, kStartPageCode);
        container->NotifyWith(NotifyGoPage.Get(), event);
    }
    if (result != 2) {
        ZTEvent event;
        container->NotifyWith(NotifyLoginDone.Get(), event);
    }
    return 1;
}

bool SaveUserThumbnail(const ZTString& path) {
    if (path.GetLength() == 0 || HasExtension(path, ZTString("gif"))) return false;
    ZTString url;
    GetUserPicture(url);
    if (url.GetLength() == 0) return false;
    ZTData body;
    int32_t code = 0;
    {
        const ZTReplyLimitScope picture(kPictureReplyLimit);
        if (!SendHTTPRequest(url, ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, kThumbnailTimeoutSeconds, body,
                             code) ||
            body.GetSize() == 0)
            return false;
    }
    ZTString extension;
    try {
        GetExtension(extension, path);
    } catch (...) {
        extension.Clear();
    }
    for (const char* type : {"jpg", "gif", "png"}) {
        const auto image = Decode(body, type);
        if (!image) continue;
        if (ZTString::IsEqual(extension, ZTString(type), kStringFoldCase)) return WriteBytes(path, body);
        try {
            return WriteImageFile(path, image, 33, 1, 72.0, false);
        } catch (...) {
            return false;
        }
    }
    return false;
}

} // namespace Zantor::Rhodane
