// Links and command files that the family's other programs hand the hub: what is understood is kept as the
// pending request, acted on at once or, during start-up or a long library operation, at its end.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/settings/ZTQUILInterProcessDocumentCommandParameter.h"
#include "hub/app/RDApplication.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDTimeoutNotice.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor::Rhodane {

namespace {

enum : int32_t { kCommandName = 0, kLinkKind, kFirst, kSecond, kThird, kJumpAddress };

constexpr uint32_t kPrintGuideAddressId = 0x220031;
// The parts a download link may carry: a link of more is no request of ours.
constexpr size_t kMaxDownloadParts = 16;

std::function<void(const ZTString&)> g_keptRequestHook;

bool Contains(const ZTString& text, std::u16string_view part) { return text.GetView().find(part) != std::u16string_view::npos; }
bool StartsWith(const ZTString& text, std::u16string_view prefix) { return text.GetView().substr(0, prefix.size()) == prefix; }

bool IsDigits(const ZTString& text) {
    if (text.GetLength() == 0 || text.GetLength() > 18) return false;
    for (const char16_t c : text.GetView())
        if (c < u'0' || c > u'9') return false;
    return true;
}

// 8-4-4-4-12 hexadecimal digits.
bool IsUuidShaped(const ZTString& text) {
    const std::u16string_view v = text.GetView();
    if (v.size() != 36) return false;
    for (size_t i = 0; i < v.size(); ++i) {
        const char16_t c = v[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex) return false;
    }
    return true;
}

// A command file is read only from the family's command folder, as a regular file of this user: a path
// from outside, or a link placed there, is never read (the reader deletes what it reads there).
bool IsTrustedCommandFile(const ZTString& path) {
    if (!IsInCommandFolder(path)) return false;
    const std::string unixPath = w32c::ToUnixPath(path.GetView(), false);
    struct stat info {};
    return !unixPath.empty() && lstat(unixPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid();
}

// The jump address of a link: its scheme made "https", the first "/assets/" dropped.
ZTString JumpAddress(const ZTString& link) {
    std::u16string text(link.GetView());
    for (const std::u16string_view scheme : {u"quilvanes:", u"quilvane:"}) {
        if (text.compare(0, scheme.size(), scheme) == 0) {
            text.replace(0, scheme.size() - 1, u"https");
            break;
        }
    }
    const size_t assets = text.find(u"/assets/");
    if (assets != std::u16string::npos) text.replace(assets, 8, u"/");
    return ZTString(std::u16string_view(text));
}

// Only an https address whose host the token list admits opens in the information area; any other goes
// to the system's browser, when it is a web address at all.
void OpenJumpAddress(RDMainViewController* controller, const ZTString& address) {
    if (StartsWith(address, u"https://") && RDWebViewFilter::IsUrlAllowed(address)) {
        if (controller) controller->OpenUrlInInfoArea(address);
    } else if (IsWebUrl(address)) {
        OpenWebPage(address);
    }
}

} // namespace

int32_t RDApplication::OpenUrlOrCommandFile(const ZTString& text, int32_t atStart) {
    if (StartsWith(text, u"quilvane:") || StartsWith(text, u"quilvanes:")) return OpenLink(text, atStart);
    return OpenCommandFile(text, atStart);
}

bool ReadHubLink(SHubLink& out, const ZTString& text) {
    out = SHubLink();
    if (Contains(text, u"/materialdownload/")) out.kind = ZTString("materialdownload");
    else if (Contains(text, u"/materialuploadlist/")) out.kind = ZTString("materialuploadlist");
    else if (Contains(text, u"/quil_zel/") || Contains(text, u"/assets/")) out.kind = ZTString("jumpurl");
    const std::u16string_view kind = out.kind.GetView();
    if (kind == u"jumpurl") {
        out.jumpAddress = JumpAddress(text);
    } else if (kind == u"materialdownload") {
        const std::u16string_view v = text.GetView();
        const size_t at = v.find(u"/materialdownload/") + 18;
        ZTStringList parts;
        ZTString::Split(parts, ZTString(v.substr(at).data(), int32_t(v.size() - at)), ZTString("/"));
        if (parts.size() > kMaxDownloadParts) return false;
        for (const auto& part : parts) {
            ZTStringList fields;
            ZTString::Split(fields, *part, ZTString(","));
            // A content id of digits and a uuid-shaped text, as the service writes them; anything else is
            // no request of ours.
            if (fields.size() != 2 || !IsDigits(*fields[0]) || !IsUuidShaped(*fields[1])) return false;
            out.downloads.emplace_back(*fields[0], *fields[1]);
        }
    }
    return true;
}

int32_t RDApplication::OpenLink(const ZTString& text, int32_t atStart) {
    ZTString* const request = m_pendingRequest;
    SHubLink link;
    const bool understood = ReadHubLink(link, text);
    request[kCommandName] = ZTString("quilvane:");
    request[kLinkKind] = link.kind;
    const bool held = IsHoldingRequests() != 0;
    const bool now = !atStart && !IsWaiting() && !held;
    const std::u16string_view kind = link.kind.GetView();
    bool done = false;
    if (kind == u"jumpurl") {
        request[kJumpAddress] = link.jumpAddress;
        if (now) OpenJumpAddress(m_controller.get(), request[kJumpAddress]);
        done = now;
        ShowStartPageFlag = 0;
    } else if (kind == u"materialdownload") {
        // A download must not write into a library an operation is replacing or copying.
        done = m_controller != nullptr && !held;
        if (done) m_controller->StartMaterialDownload(link.downloads);
        else request[kFirst] = text;
    } else if (kind == u"materialuploadlist") {
        done = now && m_controller;
        if (done) m_controller->ShowMaterialUploadList();
        ShowStartPageFlag = 0;
    }
    // What was carried out is no longer pending: the end of start-up would carry it out again.
    if (done) ForgetPendingRequest();
    return understood ? 1 : 0;
}

int32_t RDApplication::OpenCommandFile(const ZTString& path, int32_t atStart) {
    if (!HasExtension(path, ZTString("qvlcommand")) || !IsTrustedCommandFile(path)) return 0;
    ZTQUILInterProcessDocumentCommandParameter command;
    try {
        if (!LoadCommandFile(command, path)) return 0;
    } catch (...) {
        return 0;
    }
    ZTString* const request = m_pendingRequest;
    const bool held = IsHoldingRequests() != 0;
    const bool now = !atStart && !IsWaiting() && !held;
    RDMainViewController* const c = m_controller.get();
    if (command.GetKind() == ZTQUILInterProcessDocumentCommandParameter::kHubCommand) {
        const ZTString& text = command.GetCommandText();
        request[kCommandName] = text;
        const std::u16string_view whole = text.GetView();
        if (whole == u"KindlePreviewTool") {
            if (now && c) c->ShowKindlePreviewerSettings();
            ShowStartPageFlag = 0;
            if (now && c) ForgetPendingRequest();
        } else if (whole == u"QUILPrintGuideURL") {
            ZTString address;
            GetResourceString(address, kPrintGuideAddressId, GetHubModule());
            if (IsWebUrl(address)) OpenWebPage(address);
            ForgetPendingRequest();
        } else if (whole == u"QUILMaterialOpen") {
            ShowStartPageFlag = 0;
            if (now && c) c->OpenMaterialStorePage(ZTString());
            if (now && c) ForgetPendingRequest();
        } else if (whole == u"PlugInStoreOpen") {
            ShowStartPageFlag = 0;
            if (now && c) c->OpenPlugInStore();
            if (now && c) ForgetPendingRequest();
        } else {
            ZTStringList fields;
            ZTString::Split(fields, text, ZTString(","));
            if (fields.size() < 2) return 0;
            request[kCommandName] = *fields[0];
            request[kFirst] = *fields[1];
            const std::u16string_view name = fields[0]->GetView();
            const ZTString& first = request[kFirst];
            if (Contains(text, u"URLOpen")) {
                ShowStartPageFlag = 0;
                if (now) {
                    OpenJumpAddress(c, first);
                    ForgetPendingRequest();
                }
                return 1;
            }
            if (name == u"PlugInError") {
                if (fields.size() >= 4) request[kSecond] = *fields[2], request[kThird] = *fields[3];
                else if (fields.size() == 3) request[kSecond] = *fields[2];
                else request[kSecond].Clear();
            }
            const bool known = name == u"KindleOpen" || name == u"FanzineOpen" || name == u"EPUBOpen" ||
                               name == u"PrintOpen" || name == u"PlugInNotFound" || name == u"QUILMaterialDetailOpen" ||
                               name == u"PlugInError";
            if (!known) return 1;
            ShowStartPageFlag = 0;
            if (!now || !c) return 1;
            if (name == u"KindleOpen") c->OpenKindleProject(first);
            else if (name == u"FanzineOpen") c->OpenFanzineProject(first);
            else if (name == u"EPUBOpen") c->OpenEpubProject(first);
            else if (name == u"PrintOpen") c->OpenPrintProject(first);
            else if (name == u"PlugInNotFound") c->ShowPlugInNotFound(first);
            else if (name == u"QUILMaterialDetailOpen") c->OpenMaterialStorePage(first);
            else c->ShowPlugInError(first, request[kSecond], request[kThird]);
            ForgetPendingRequest();
        }
        return 1;
    }
    if (command.GetKind() == ZTQUILInterProcessDocumentCommandParameter::kHubSync) {
        ZTStringList fields;
        ZTString::Split(fields, command.GetSyncText(), ZTString(","));
        if (fields.size() < 2) return 0;
        request[kCommandName] = *fields[0];
        request[kFirst] = *fields[1];
        const std::u16string_view name = fields[0]->GetView();
        if (name == u"CloudSyncUpload") {
            if (c && !held) {
                c->StartCloudSyncUpload(request[kFirst]);
                ForgetPendingRequest();
            }
        } else if (name == u"CloudSyncDownload") {
            int32_t flag = 0;
            if (fields.size() == 3) {
                request[kSecond] = *fields[2];
                flag = fields[2]->GetView() == u"1" ? 1 : 0;
            } else {
                request[kSecond].Clear();
            }
            if (!atStart && !held && c) {
                c->StartCloudSyncDownload(request[kFirst], flag);
                ForgetPendingRequest();
            }
        }
    }
    return 1;
}

void RDApplication::ForgetPendingRequest() {
    for (ZTString& field : m_pendingRequest) field.Clear();
}

int32_t RDApplication::IsHoldingRequests() const {
    return IsLibraryOperationRunning() || (m_startupFinished && !m_deferredRequests.empty()) ? 1 : 0;
}

int32_t RDApplication::TakeExternalRequest(const ZTString& text) {
    // Behind those still kept, in the order they came.
    if (m_startupFinished && !IsHoldingRequests()) return OpenUrlOrCommandFile(text, 0);
    const int32_t understood = OpenUrlOrCommandFile(text, 1);
    KeepPendingRequest();
    return understood;
}

void RDApplication::KeepPendingRequest() {
    // What was carried out at once left nothing pending.
    if (m_pendingRequest[kCommandName].GetLength() == 0) return;
    m_deferredRequests.emplace_back();
    std::copy(std::begin(m_pendingRequest), std::end(m_pendingRequest), m_deferredRequests.back().begin());
    ForgetPendingRequest();
}

void RDApplication::RunDeferredDownloads() {
    KeepPendingRequest();
    if (!m_controller) return;
    // By index: a download that waits may let another request join the list.
    for (size_t i = 0; i < m_deferredRequests.size(); ++i) {
        std::array<ZTString, 6>& request = m_deferredRequests[i];
        if (request[kCommandName].GetView() != u"CloudSyncDownload") continue;
        const ZTString folder = request[kFirst];
        const int32_t flag = request[kSecond].GetView() == u"1" ? 1 : 0;
        const ZTString name = request[kCommandName];
        request[kCommandName].Clear();
        if (g_keptRequestHook) g_keptRequestHook(name);
        m_controller->StartCloudSyncDownload(folder, flag);
    }
}

void RDApplication::RunDeferredRequests() {
    if (!m_controller) return;
    // Each carried out once, taken out of the list first: one that shows a page may let another request
    // come, which joins the list's end. An operation begun meanwhile keeps the rest for its end.
    try {
        while (!m_deferredRequests.empty() && !IsLibraryOperationRunning()) {
            const std::array<ZTString, 6> request = m_deferredRequests.front();
            m_deferredRequests.erase(m_deferredRequests.begin());
            RunDeferredRequest(request);
        }
    } catch (...) {
        // The failure is the caller's to report; the rest still run, on the queue's next turn.
        if (!m_quitting && !m_deferredRequests.empty() && !IsLibraryOperationRunning())
            StartKeyedTimer(kDeferredRequestsTimerKey, 0);
        throw;
    }
}

void SetKeptRequestHookForTesting(std::function<void(const ZTString& name)> hook) { g_keptRequestHook = std::move(hook); }

void RDApplication::RunDeferredRequest(const std::array<ZTString, 6>& request) {
    if (g_keptRequestHook) g_keptRequestHook(request[kCommandName]);
    RDMainViewController* const c = m_controller.get();
    const std::u16string_view name = request[kCommandName].GetView();
    const ZTString& first = request[kFirst];
    if (name == u"KindlePreviewTool") c->ShowKindlePreviewerSettings();
    else if (name == u"KindleOpen") c->OpenKindleProject(first);
    else if (name == u"FanzineOpen") c->OpenFanzineProject(first);
    else if (name == u"EPUBOpen") c->OpenEpubProject(first);
    else if (name == u"PrintOpen") c->OpenPrintProject(first);
    else if (name == u"PlugInNotFound") c->ShowPlugInNotFound(first);
    else if (name == u"PlugInError") c->ShowPlugInError(first, request[kSecond], request[kThird]);
    else if (name == u"QUILMaterialOpen") c->OpenMaterialStorePage(ZTString());
    else if (name == u"QUILMaterialDetailOpen") c->OpenMaterialStorePage(first);
    else if (name == u"PlugInStoreOpen") c->OpenPlugInStore();
    else if (name == u"URLOpen") OpenJumpAddress(c, first);
    // One kept after the early downloads started (while a request here waited) starts where it stands.
    else if (name == u"CloudSyncDownload") c->StartCloudSyncDownload(first, request[kSecond].GetView() == u"1" ? 1 : 0);
    else if (name == u"CloudSyncUpload") c->StartCloudSyncUpload(first);
    else if (name == u"quilvane:") {
        const std::u16string_view kind = request[kLinkKind].GetView();
        const ZTString& jump = request[kJumpAddress];
        if (kind == u"jumpurl") OpenJumpAddress(c, jump);
        else if (kind == u"materialuploadlist") c->ShowMaterialUploadList();
        else if (kind == u"materialdownload") {
            SHubLink link;
            ReadHubLink(link, first);
            c->StartMaterialDownload(link.downloads);
        }
    }
}

} // namespace Zantor::Rhodane
