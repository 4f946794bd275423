// Page switching of the information area: the page kinds, how each one's address is made, and the order
// of the switching steps.
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/documents/RDDocumentController.h"
#include "hub/documents/RDDocumentFeatureController.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kUnchangedServicePageId = 0x220032;
constexpr uint32_t kFrameworkServicePageId = 0x5A0008;

// The service page of a kind given by a hub module string (through the service address builder).
uint32_t ServicePageString(int32_t kind) {
    switch (kind) {
    case 9: return 0x22001D;
    case 15: return 0x22001B;
    case 16: return 0x22001E;
    case 17: return 0x22001F;
    default: return 0;
    }
}

const char* LocalPageName(int32_t kind) {
    switch (kind) {
    case 1: return "online.html";
    case 6: return "start_cloud_index.html";
    case 7: return "cloud_setting.html";
    case 10: return "start_velmora_index.html";
    case 11: return "start_brisel_index.html";
    case 12: return "start_ostrane_index.html";
    case 18: return "start_kindle_index.html";
    case 19: return "start_epub_index.html";
    case 20: return "start_fanzine_index.html";
    case 21: return "start_pixiv_index.html";
    default: return nullptr;
    }
}

bool NeedsModuleSwitch(int32_t kind) {
    switch (kind) {
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 14: case 15: case 18: case 19: case 20: case 21:
        return true;
    default:
        return false;
    }
}

// Raising the flag stops a sibling application's command from switching the area to its own page.
bool RaisesShownFlagFirst(int32_t kind) { return kind == 8 || kind == 9 || kind == 15; }
bool RaisesShownFlagAfterLocal(int32_t kind) { return kind != 1 && kind != 2 && kind != 3; }

} // namespace

void RDInfoAreaController::ShowPage(int32_t kind, const ZTString& address) {
    m_shownKind = kind;
    shownPagePath.Clear();
    try {
        SwitchPage(kind, address);
    } catch (...) {
        // A page that cannot be made leaves the area as it was.
    }
}

void RDInfoAreaController::SwitchPage(int32_t kind, const ZTString& address) {
    if (address.GetLength() != 0 && IsWebUrl(address) && IsOffline() != 0) {
        // Offline a service address could only stay loading: the notice says why, and Try again asks again.
        ShowLocalPage(kind, ZTString("offline.html"));
        return;
    }
    if (address.GetLength() != 0) {
        const bool reuse = pageView && IsShowBarUrl(address) && pageView->IsVisible() &&
                           IsWebViewNavigationBarShown(pageView);
        if (!reuse) ReplacePageView(GetView());
        if (!pageView) return;
        OpenUrlInWebView(pageView, address);
        ShowOnlyView(pageView, true);
        pageMode = 0;
        return;
    }
    if (kind == kPageDocuments || kind == kPageMaterials) {
        const auto& controller = kind == kPageDocuments ? documentController : materialController;
        if (controller)
            if (auto view = controller->GetView()) {
                ShowOnlyView(view, true);
                RefreshShownWindow(kind);
            }
        pageMode = 0;
        pendingPageUrl.Clear();
        SetInfoPageShown();
        return;
    }
    if (NeedsModuleSwitch(kind) && !IsModuleSwitchOn()) return;
    if (kind == kPageBoot || kind == kPageStart) {
        ZTString url;
        if (kind == kPageBoot ? GetBootPageUrl(url) : GetStartPageUrl(url))
            ShowServiceAddress(kind, url);
        else
            ShowLocalPage(kind, ZTString("offline.html"));
        return;
    }
    if (const char* name = LocalPageName(kind)) {
        ShowLocalPage(kind, ZTString(name));
        return;
    }
    ZTString url;
    if (kind == 8) {
        try {
            GetResourceString(url, kUnchangedServicePageId, GetHubModule());
        } catch (...) {
            url.Clear();
        }
    } else if (kind == 13) {
        ZTString addressTemplate;
        try {
            GetResourceString(addressTemplate, kFrameworkServicePageId, GetFrameworkResource());
        } catch (...) {
            addressTemplate.Clear();
        }
        if (addressTemplate.GetLength() == 0 || !FormatServiceURL(url, addressTemplate)) url.Clear();
    } else if (const uint32_t id = ServicePageString(kind)) {
        BuildServiceUrl(url, id);
    } else if (kind != kPageBlankView) {
        return;
    }
    if (kind != kPageBlankView && (url.GetLength() == 0 || IsOffline() != 0)) {
        // A service page that cannot be reached shows the offline notice, whose Try again asks again.
        ShowLocalPage(kind, ZTString("offline.html"));
        return;
    }
    ShowServiceAddress(kind, url);
}

void RDInfoAreaController::RefreshShownWindow(int32_t kind) {
    if (kind == kPageMaterials) {
        if (auto feature = GetMaterialFeatureController(materialController)) feature->UpdateControlStates();
        return;
    }
    const auto feature = GetDocumentFeatureController(documentController);
    if (!feature) return;
    feature->UpdateControlStates();
    // A header page shown for a project flow gives way to the browsing panes.
    if (GetDocumentDisplayMode(feature) != 0) SetDocumentDisplayMode(feature, 0);
}

void RDInfoAreaController::ShowServiceAddress(int32_t kind, const ZTString& address) {
    if (RaisesShownFlagFirst(kind)) SetInfoPageShown();
    ReplacePageView(GetView());
    if (pageView) {
        if (address.GetLength() != 0) OpenUrlInWebView(pageView, address);
        ShowOnlyView(pageView, true);
    }
    pageMode = 0;
    if (kind == 13) SetInfoPageShown();
}

void RDInfoAreaController::ShowLocalPage(int32_t kind, const ZTString& name) {
    ZTString path;
    try {
        GetLocalHtmlPath(path, name);
    } catch (...) {
        // Without the page folders there is no local page to show.
        return;
    }
    ZTString url;
    BackslashesToSlashes(url, MakeFileUrl(path));
    ReplacePageView(GetView());
    if (pageView) {
        OpenUrlInWebView(pageView, url);
        ShowOnlyView(pageView, true);
    }
    shownPagePath = path;
    pageMode = 0;
    if (RaisesShownFlagAfterLocal(kind)) SetInfoPageShown();
}

int32_t RDInfoAreaController::ShowPageKind(int32_t kind) {
    if (!ConfirmLeavePage(0)) return 0;
    const auto left = pageView;
    ShowPage(kind, ZTString());
    // A page shown in a fresh page view takes the left page's place and ends all of its work, as an address
    // does; a window shown beside it, or a page that cannot be shown, leaves the work as it is.
    if (pageView != left) LeaveWork();
    ClearPageWorkFolder();
    return 1;
}

void RDInfoAreaController::OnOpenAddress(const ZTString& address) {
    // The address takes the material page's place as any service page does, and ends all of its work.
    if (ConfirmLeavePage(0) && EndPageWorkForAddress()) ShowPage(-1, address);
}

int32_t RDInfoAreaController::OnShowServicePage15() {
    if (!ShowPageKind(kPageServiceList)) return 0;
    PostCodeEvent(kPageServiceList);
    return 1;
}

} // namespace Zantor::Rhodane
