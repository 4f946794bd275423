// The information area's command dispatcher and its navigation, sign-in and page-address branches.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/foundation/ZTResource.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "framework/app/ZTNamedString.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/browser/RDWebDialog.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/infoarea/RDInfoAreaView.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDTimeoutNotice.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

constexpr const char16_t* kStartPageFileName = u"start_index.html";
// The service addresses a sign-in's page address is compared with.
constexpr uint32_t kUploadServiceString = 0x220005;
constexpr uint32_t kUploadServiceSecondString = 0x220006;
// The kinds of a material's own pages, from its detail page to its growth's: the document and project
// pages come after them.
constexpr int32_t kFirstMaterialPageKind = 1, kLastMaterialPageKind = 5;

bool IsMaterialPageKind(int32_t kind) { return kind >= kFirstMaterialPageKind && kind <= kLastMaterialPageKind; }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = char16_t(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

// An http or https address with a host, without spaces or control characters.
bool IsParsedWebAddress(const ZTString& url) {
    if (!IsWebUrl(url)) return false;
    const std::u16string_view text = url.GetView();
    const size_t start = text.find(u"://") + 3;
    const size_t hostEnd = text.find_first_of(u"/?#", start);
    const std::u16string_view authority = text.substr(start, hostEnd == std::u16string_view::npos ? text.npos : hostEnd - start);
    if (authority.empty() || authority.front() == u':' || authority.front() == u'@') return false;
    for (char16_t c : text)
        if (c <= u' ' || c == 0x7F || c == u'\\') return false;
    return true;
}

} // namespace

uint32_t RDInfoAreaController::HandleCommand(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent.Get()) return 0;
    const uint32_t id = uint32_t(GetSenderId(event));
    if (id == 0) return 0;
    uint32_t result = 0;
    if (HandleNavigationCommand(id, event, result)) return result;
    if (HandleDocumentCommand(id, event, result)) return result;
    if (HandlePageOpenerCommand(id, event, result)) return result;
    if (HandleMaterialPageCommand(id, event, result)) return result;
    if (HandleContentDownloadCommand(id, event, result)) return result;
    if (HandleMaterialWindowCommand(id, event, result)) return result;
    if (id == DeleteMaterialCommand || id == DeleteMaterialsCommand) return uint32_t(DeleteMaterials(event, id));
    if (HandleCloudCommand(id, event, result)) return result;
    if (HandleSiblingCloudCommand(id, event, result)) return result;
    if (HandleProjectOutputCommand(id, event, result)) return result;
    if (HandleFamilyAppCommand(id, event, result)) return result;
    if (HandleAdminDownloadCommand(id, event, result)) return result;
    // An id without a branch is not the area's.
    return 0;
}

bool RDInfoAreaController::ShowAddressInPageView(const ZTString& address) {
    // Every way to a service page ends the work of the page it replaces: that page's sign-in, download or
    // upload would act on the left material otherwise.
    if (!EndPageWorkForAddress()) return false;
    ReplacePageView(GetView());
    if (!pageView) return true;
    OpenUrlInWebView(pageView, address);
    ShowOnlyView(pageView, true);
    return true;
}

bool RDInfoAreaController::EndPageWorkForAddress() {
    if (pageMode == 0 && !workCatalog && !workItem && IsEmpty(workPath)) return true;
    if (ConfirmLeavePage(0) == 0) return false;
    LeaveWork();
    return true;
}

std::shared_ptr<ZTCatalogData> RDInfoAreaController::HeldCatalogOfContent(int32_t contentId, bool newest) const {
    const auto& held = newest && workItem ? workItem : workCatalog;
    if (!held || contentId == 0) return nullptr;
    const auto* element = held->GetCatalogElement();
    int32_t own = 0;
    if (!element || !ParsePageContentId(element->contentId, own) || own != contentId) return nullptr;
    return held;
}

bool RDInfoAreaController::IsCallingPageTrusted(const ZTEvent& event) const {
    ZTString origin;
    if (auto sender = GetSenderView(event)) {
        std::weak_ptr<ZTView> browser;
        if (GetViewLinkedView(browser, sender, PropBrowserView))
            if (auto board = browser.lock()) board->SendBoardCommand(origin, ZTString("origin"));
    }
    // No address (no board, the engine gone or past its limit) is no trusted page: the page last
    // recorded may not be the one that called.
    return origin.GetLength() != 0 && IsTrustedPageOrigin(origin);
}

bool RDInfoAreaController::HandleNavigationCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 0;
    ZTString text;
    if (id == kCmdCloudSettingLogin) {
        if (!GetLoginUrlParameter(text, event)) {
            result = 1;
            return true;
        }
        if (IsNavigationAllowed(text)) ShowAddressInPageView(text);
        return true;
    }
    if (id == kCmdLoginCompleted) {
        PostEvent(ZTEvent(kEventLoginChanged));
        return true;
    }
    if (id == kCmdJumpToUrl) {
        if (!GetJumpUrlParameter(text, event)) return true;
        // From the current material's own page, the upload service's address (not its second page) gives
        // way to that material's upload-setting page; any other page's sign-in goes where it names. A page
        // shown with no material page's kind is none of the material's, even while a work is held.
        ZTString upload, second;
        BuildServiceUrl(upload, kUploadServiceString);
        BuildServiceUrl(second, kUploadServiceSecondString);
        const auto sender = GetSenderView(event);
        if (workCatalog && IsMaterialPageKind(pageMode) && pageView && sender == pageView &&
            upload.GetLength() != 0 && Contains(text, upload) && (second.GetLength() == 0 || !Contains(text, second))) {
            OpenMaterialUploadSettingPage();
            return true;
        }
        if (IsNavigationAllowed(text)) ShowAddressInPageView(text);
        return true;
    }
    if (id == kCmdSetActiveMenu || id == kCmdGoStartPage) {
        int32_t code = -1;
        if (!GetPageCodeParameter(code, event)) return true;
        if (id == kCmdSetActiveMenu)
            PostCodeEvent(code);
        else
            PostCodeEvent2(code);
        result = 1;
        return true;
    }
    if (id == kCmdGoCloudEnv) {
        // The cloud settings page goes back to the local cloud page, which no service list names.
        if (GetOpenUrlParameter(text, event) && (IsNavigationAllowed(text) || IsPageFolderFileUrl(text)))
            ShowAddressInPageView(text);
        result = 1;
        return true;
    }
    if (id == kCmdGoLocalHtml) {
        result = 1;
        if (!GetLocalHtmlParameter(text, event)) return true;
        if (EqualsNoCase(text.GetView(), kStartPageFileName)) {
            ShowPageKind(kPageStart);
            return true;
        }
        if (!IsLocalPageName(text)) return true;
        ZTString path, slashed;
        try {
            GetNamedString(InstallHtmlFolderId, path);
        } catch (...) {
            return true;
        }
        AppendPath(path, text);
        if (!PathExists(path) || IsFolder(path)) return true;
        BackslashesToSlashes(slashed, path);
        // A local page takes the material page's place as a service page does, and ends its work too.
        if (!ShowAddressInPageView(MakeFileUrl(slashed)) || !pageView) return true;
        // As any local page shown, so that leaving it asks about the changes it holds.
        shownPagePath = path;
        return true;
    }
    if (id == kCmdModalView) {
        if (!GetModalUrlParameter(text, event)) {
            result = 1;
            return true;
        }
        if (!IsNavigationAllowed(text)) return true;
        // A modal page that cannot be shown leaves the area as it is.
        try {
            ShowWebDialog(text, GetView());
        } catch (...) {
        }
        return true;
    }
    if (id == kCmdCloseModalView) return true;
    if (id == kCmdLocalPageLoaded) {
        PostEvent(ZTEvent(kEventPageLoaded));
        if (event.GetParameters().GetStringValue(ParamPageUrl, text)) pendingPageUrl = text;
        return true;
    }
    if (id == kCmdWebPageLoaded || id == kCmdOpenUrl) {
        // The calling page is judged before its own address is recorded.
        const bool trusted = id == kCmdOpenUrl && IsCallingPageTrusted(event);
        int32_t flag = 0;
        if (event.GetParameters().GetIntValue(ParamInPageView, flag)) openUrlInPageView = flag;
        if (event.GetParameters().GetStringValue(ParamPageUrl, text)) pendingPageUrl = text;
        if (id == kCmdWebPageLoaded) return true;
        const ZTString address = pendingPageUrl;
        if (openUrlInPageView == 0) {
            if (trusted && IsParsedWebAddress(address) && IsNavigationAllowed(address)) OpenWebPage(address);
            return true;
        }
        if (IsNavigationAllowed(address) && EndPageWorkForAddress()) {
            if (!pageView) ReplacePageView(GetView());
            if (pageView) {
                OpenUrlInWebView(pageView, address);
                ShowOnlyView(pageView, true);
            }
        }
        openUrlInPageView = 0;
        return true;
    }
    return false;
}

} // namespace Zantor::Rhodane
