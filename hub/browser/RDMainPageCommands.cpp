#include "hub/browser/RDMainPageCommands.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "framework/app/ZTEvent.h"
#include "framework/net/SignInState.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDDetailPageCommands.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDTextUtilities.h"

namespace Zantor::Rhodane {

ZTIdentifier NotifyOpenUrl;
ZTIdentifier NotifyDownloadMaterial;
ZTIdentifier NotifyMyDownload;
ZTIdentifier NotifyDownloadCharacter;
ZTIdentifier NotifyDownloadCatalogItem;
ZTIdentifier NotifyGetLocalItem;
ZTIdentifier NotifyEditMaterial;
ZTIdentifier NotifyUpdate;
ZTIdentifier NotifyModalView;
ZTIdentifier NotifyCloseModalAndJump;
ZTIdentifier NotifySetActiveMenu;
ZTIdentifier NotifyGoPage;
ZTIdentifier NotifyGoCloudEnv;
ZTIdentifier NotifyGoLocalHtml;
ZTIdentifier NotifyAdminDownload;
ZTIdentifier NotifyViewKindlePreviewtool;
ZTIdentifier NotifyBackAddition;
ZTIdentifier NotifyDownloadCloudData;
ZTIdentifier NotifyRestoreEnv;
ZTIdentifier NotifyDoProjectFile;

namespace {

using Texts = std::initializer_list<std::pair<const ZTIdentifier*, ZTString>>;

bool HasName(const PageCallParameters& parameters) {
    ZTString name;
    return GetPageCommandName(name, parameters);
}

bool Read(ZTString& out, const PageCallParameters& parameters, const char* key) {
    return FindPageParameter(out, parameters, ZTString(key));
}

ZTString Optional(const PageCallParameters& parameters, const char* key) {
    ZTString value;
    Read(value, parameters, key);
    return value;
}

ZTString Decoded(const PageCallParameters& parameters, const char* key) {
    ZTString decoded;
    PercentDecode(decoded, Optional(parameters, key));
    return decoded;
}

void Send(const std::shared_ptr<ZTView>& container, const ZTIdentifier& sender, Texts texts) {
    ZTEvent event;
    for (const auto& [key, value] : texts) event.GetParameters().SetStringValue(*key, value);
    container->NotifyWith(sender.Get(), event);
}

// The download commands read no command name; the others start with its check.
uint32_t Download(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters,
                  const ZTIdentifier& sender, bool withType) {
    ZTString contentId, type;
    if (!Read(contentId, parameters, "contentId")) return 0;
    if (withType && !Read(type, parameters, "ptype")) return 0;
    if (!container) return 0;
    if (withType)
        Send(container, sender, {{&ParamContentId, contentId}, {&ParamPType, type}, {&ParamUuid, Optional(parameters, "uuid")}});
    else
        Send(container, sender, {{&ParamContentId, contentId}, {&ParamUuid, Optional(parameters, "uuid")}});
    return 1;
}

// Missing and unreadable counts count 0; a negative one is refused by the pull, never read as none (an
// empty list asks for the whole content).
uint64_t PageCount(const PageCallParameters& parameters, const char* key) {
    ZTString text;
    if (!Read(text, parameters, key)) return 0;
    return ReadPagePullCount(text);
}

uint32_t WithName(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters,
                  const ZTIdentifier& sender, const char* key, const ZTIdentifier& param, bool decode) {
    if (!HasName(parameters) || !container) return 0;
    Send(container, sender, {{&param, decode ? Decoded(parameters, key) : Optional(parameters, key)}});
    return 1;
}

int32_t g_projectFileBusy = 0;

} // namespace

bool IsAdmittedDownloadUrl(const ZTString& url) {
    return url.GetView().substr(0, 8) == u"https://" && RDWebViewFilter::IsUrlAllowed(url);
}

// The name of a file directly in the local page folder: ".html" in any letter case after ASCII letters,
// digits, "_", "-" and "." ("START_INDEX.HTML" and "a-b.html" as the pages write them), never "..".
bool IsLocalPageName(const ZTString& name) {
    const std::u16string_view text = name.GetView();
    constexpr std::u16string_view suffix = u".html";
    if (text.size() <= suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char16_t c = text[text.size() - suffix.size() + i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != suffix[i]) return false;
    }
    if (text.find(u"..") != std::u16string_view::npos) return false;
    return std::all_of(text.begin(), text.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'-' || c == u'.';
    });
}

uint32_t OnOpenUrl(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!HasName(parameters) || !container) return 0;
    const ZTString url = Decoded(parameters, "url");
    const bool browser = Optional(parameters, "view").GetView() == u"browser";
    // The system's browser is given web addresses only.
    if (browser && !IsWebUrl(url)) return 0;
    ZTEvent event;
    event.GetParameters().SetStringValue(ParamPageUrl, url);
    event.GetParameters().SetIntValue(ParamInPageView, browser ? 0 : 1);
    container->NotifyWith(NotifyOpenUrl.Get(), event);
    return 1;
}

uint32_t OnDownloadMaterial(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return Download(container, parameters, NotifyDownloadMaterial, true);
}

uint32_t OnMyDownload(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return Download(container, parameters, NotifyMyDownload, false);
}

uint32_t OnDownloadCharacter(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return Download(container, parameters, NotifyDownloadCharacter, true);
}

uint32_t OnDownloadCatalogItem(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    ZTString contentId, type;
    if (!Read(contentId, parameters, "contentId") || !Read(type, parameters, "ptype") || !container) return 0;
    const ZTString uuid = Optional(parameters, "uuid");
    ZTString list;
    if (!PullPageTexts(list, container, "getDownloadUuids", PageCount(parameters, "cnt"))) return 1;
    Send(container, NotifyDownloadCatalogItem,
         {{&ParamContentId, contentId}, {&ParamPType, type}, {&ParamUuid, uuid}, {&ParamUuidList, list}});
    return 1;
}

uint32_t OnGetLocalItem(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    ZTString contentId, uuid, materialUuid, callback;
    if (!HasName(parameters) || !Read(contentId, parameters, "contentId") || !Read(uuid, parameters, "uuid") ||
        !Read(materialUuid, parameters, "materialUuid") || !container)
        return 0;
    if (!GetPageCallbackName(callback, parameters)) return 0;
    // A notification nobody answers (a page outside the area) gives an empty answer, not the last query's.
    ClearPageAnswers();
    Send(container, NotifyGetLocalItem, {{&ParamContentId, contentId}, {&ParamUuid, uuid}, {&ParamMaterialUuid, materialUuid}});
    ZTString answer, ignored;
    GetPageAnswerText(answer);
    CallPageFunction(container, ignored, callback, {std::make_shared<ZTString>(answer)});
    return 1;
}

uint32_t OnEditMaterial(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    ZTString contentId, uuid;
    if (!HasName(parameters) || !Read(contentId, parameters, "contentId") || !Read(uuid, parameters, "uuid") || !container)
        return 0;
    Send(container, NotifyEditMaterial, {{&ParamContentId, contentId}, {&ParamUuid, uuid}, {&ParamCall, Optional(parameters, "call")}});
    return 1;
}

uint32_t OnModalView(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return WithName(container, parameters, NotifyModalView, "url", ParamModalUrl, true);
}

uint32_t OnCloseModalAndJump(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return WithName(container, parameters, NotifyCloseModalAndJump, "url", ParamJumpUrl, true);
}

uint32_t OnInstallUpdate(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!HasName(parameters) || !container) return 0;
    const ZTString url = Decoded(parameters, "url");
    if (!IsAdmittedDownloadUrl(url)) return 0;
    Send(container, NotifyUpdate,
         {{&ParamUpdateUrl, url}, {&ParamApp, Optional(parameters, "app")}, {&ParamVersion, Optional(parameters, "ver")}});
    return 1;
}

uint32_t OnDownloadUpdate(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!HasName(parameters) || !container) return 0;
    const ZTString url = Decoded(parameters, "url");
    if (!IsAdmittedDownloadUrl(url)) return 0;
    Send(container, NotifyUpdate, {{&ParamUpdateUrl, url}, {&ParamApp, ZTString()}, {&ParamVersion, ZTString()}});
    return 1;
}

uint32_t OnViewKindlePreviewtool(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return WithName(container, parameters, NotifyViewKindlePreviewtool, "backId", ParamBackId, false);
}

uint32_t OnBackAddition(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return WithName(container, parameters, NotifyBackAddition, "backId", ParamBackId, false);
}

uint32_t OnGoStartPage(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!HasName(parameters) || !container) return 0;
    ZTEvent event;
    SetPageCodeParameter(event, kStartPageCode);
    container->NotifyWith(NotifyGoPage.Get(), event);
    return 1;
}

uint32_t OnRetryPage(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!HasName(parameters) || !container) return 0;
    std::weak_ptr<ZTView> weak;
    ZTString failed;
    if (GetViewLinkedView(weak, container, PropBrowserView))
        if (auto browser = weak.lock(); browser && GetViewString(browser, PropFailedUrl, failed) && failed.GetLength() != 0) {
            OpenUrlInWebView(container, failed);
            return 1;
        }
    // The offline mark keeps every request from being sent: a retry lifts it and asks the service again.
    const int32_t wasOffline = IsOffline();
    SetOffline(0);
    ZTString start;
    if (GetStartPageUrl(start)) {
        Send(container, NotifyGoLocalHtml, {{&ParamLocalHtml, ZTString(kServiceStartPageName)}});
        return 1;
    }
    SetOffline(wasOffline);
    ZTString ignored;
    CallPageFunction(container, ignored, ZTString("retryFailed"), {});
    return 1;
}

uint32_t OnDownloadCloudData(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return WithName(container, parameters, NotifyDownloadCloudData, "contentid", ParamBackupContentId, false);
}

uint32_t OnGoCloudEnv(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!HasName(parameters) || !container) return 0;
    ZTString url;
    BuildServiceUrl(url, kCloudEnvPageId);
    Send(container, NotifyGoCloudEnv, {{&ParamOpenUrl, url}});
    return 1;
}

uint32_t OnRestoreEnv(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return WithName(container, parameters, NotifyRestoreEnv, "contentid", ParamBackupContentId, false);
}

uint32_t OnGoLocalHtml(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!HasName(parameters) || !container) return 0;
    const ZTString name = Optional(parameters, "html");
    if (!IsLocalPageName(name)) return 0;
    Send(container, NotifyGoLocalHtml, {{&ParamLocalHtml, name}});
    return 1;
}

uint32_t OnAdminDownload(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!HasName(parameters) || !container) return 0;
    const ZTString url = Decoded(parameters, "url");
    if (!IsAdmittedDownloadUrl(url)) return 0;
    Send(container, NotifyAdminDownload, {{&ParamUpdateUrl, url}, {&ParamMaterialUuid, Optional(parameters, "uuid")}});
    return 1;
}

uint32_t OnDoProjectFile(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!HasName(parameters) || !container) return 0;
    if (g_projectFileBusy != 0) return 1;
    g_projectFileBusy = 1;
    try {
        Send(container, NotifyDoProjectFile, {{&ParamProjectUuid, Optional(parameters, "uuid")}});
    } catch (...) {
        g_projectFileBusy = 0;
        throw;
    }
    g_projectFileBusy = 0;
    return 1;
}

uint32_t OnSetActiveMenu(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!HasName(parameters) || !container) return 0;
    const ZTString menu = Optional(parameters, "menu");
    static const std::pair<const char*, int32_t> kMenus[] = {
        {"material", 13}, {"myUpload", -1}, {"myDounload", -1}, {"addition", 15}, {"ask", 16}, {"profile", 17}, {"none", 0}};
    for (const auto& [word, code] : kMenus) {
        if (!ZTString::IsEqual(menu, ZTString(word), kStringFoldCase)) continue;
        if (code >= 0) {
            ZTEvent event;
            SetPageCodeParameter(event, code);
            container->NotifyWith(NotifySetActiveMenu.Get(), event);
        }
        break;
    }
    return 0;
}

} // namespace Zantor::Rhodane
