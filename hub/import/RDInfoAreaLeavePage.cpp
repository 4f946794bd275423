// Leaving the cloud-setting page or an open project after the user agreed, a page's file download into
// the Downloads folder, and the book viewer on the open project's fanzine preview.
#include <vector>

#include "bookview/ZTBookViewerDialogBox.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/app/ZTNoticeWindow.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor::Rhodane {

namespace {

constexpr const char* kCloudSettingKey = "movecloudsettingconfirmation";
constexpr const char* kProjectKey = "savecatalogconfirmation";
constexpr uint32_t kWaitMessage = 0x160043;
// The longest file name a download takes, in UTF-16 units.
constexpr size_t kDownloadNameCap = 200;

// Asks the question with its check box: false when the user chose to stay; the check box stops later
// questions of the key.
bool AgreedToLeave(uint32_t question, const char* key) {
    uint32_t answer = 0;
    try {
        answer = ShowResourceAlert(question, kAlertYesNo, 3, kAlertOptionCheckBox, GetHubModule());
    } catch (...) {
        answer = 0;
    }
    if ((answer & 0xFF) != kAlertResultYes) return false;
    try {
        WriteAppPreferenceInt(ZTString(key), (answer & kAlertResultChecked) ? 0 : 1);
    } catch (...) {
        // The answer holds for this time.
    }
    return true;
}

// Whether the key asks; without a preference store there is no question to keep or switch off.
bool Asks(const char* key) {
    try {
        return ReadAppPreferenceUInt(ZTString(key)) != 0;
    } catch (...) {
        return false;
    }
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool DownloadFileName(ZTString& out, const ZTString& url);

void CloseWait(std::shared_ptr<ZTWindow>& wait) {
    if (!wait) return;
    try {
        wait->Close();
    } catch (...) {
    }
    wait.reset();
}

// A name the original system reads as something else than a file of that name in the folder: a device
// (in any case and with any extension), a name of dots only, or one that ends in a dot or a space, which
// that system drops.
bool NamesNoFileOfItsOwn(std::u16string_view name) {
    if (name.empty()) return false;
    return name.back() == u'.' || name.back() == u' ' || w32c::IsDeviceName(name);
}

} // namespace

bool RDInfoAreaController::DownloadFileNameOfUrl(ZTString& out, const ZTString& url) {
    out.Clear();
    try {
        return DownloadFileName(out, url);
    } catch (...) {
        out.Clear();
        return false;
    }
}

namespace {

bool DownloadFileName(ZTString& out, const ZTString& url) {
    const std::u16string_view whole = url.GetView();
    size_t schemeEnd = 0;
    for (const char16_t* scheme : {u"http://", u"https://"}) {
        const std::u16string_view s(scheme);
        if (whole.size() >= s.size() &&
            ZTString::IsEqual(ZTString(whole.substr(0, s.size())), ZTString(s), kStringFoldCase))
            schemeEnd = s.size();
    }
    if (schemeEnd == 0) return false;
    std::u16string_view rest = whole.substr(schemeEnd);
    rest = rest.substr(0, rest.find_first_of(u"?#"));
    const size_t slash = rest.find(u'/');
    // An address of the host alone names no file of its own.
    std::u16string_view segment = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash);
    segment = segment.substr(segment.empty() ? 0 : segment.rfind(u'/') + 1);
    // %XX once, as UTF-8 bytes.
    std::string bytes;
    for (size_t i = 0; i < segment.size(); ++i) {
        const char16_t c = segment[i];
        if (c == u'%' && i + 2 < segment.size() && HexDigit(segment[i + 1]) >= 0 && HexDigit(segment[i + 2]) >= 0) {
            bytes += char(HexDigit(segment[i + 1]) * 16 + HexDigit(segment[i + 2]));
            i += 2;
        } else if (c < 0x80) {
            bytes += char(c);
        } else {
            ZTData utf8;
            EncodeUTF8(utf8, &segment[i], 1 + (IsHighSurrogate(c) && i + 1 < segment.size() ? 1 : 0));
            if (IsHighSurrogate(c) && i + 1 < segment.size()) ++i;
            bytes.append(reinterpret_cast<const char*>(utf8.GetBytes()), size_t(utf8.GetSize()));
        }
    }
    ZTString name;
    try {
        UTF8ToString(name, bytes.data(), int32_t(bytes.size()));
    } catch (...) {
        return false;
    }
    const std::u16string_view units = name.GetView();
    if (units == u"." || units == u".." || NamesNoFileOfItsOwn(units)) return false;
    for (char16_t c : units)
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':') return false;
    if (units.empty()) {
        out = ZTString("download");
        return true;
    }
    if (units.size() > kDownloadNameCap || w32c::UnitsWithinHostBytes(units, w32c::kHostNameBytes) < units.size()) {
        // The extension stays when it is short; the title is cut, also so that the host's disks hold the
        // whole name, which they count in bytes.
        const size_t dot = units.rfind(u'.');
        const size_t keep = dot != std::u16string_view::npos && units.size() - dot <= 16 ? units.size() - dot : 0;
        ZTData extension;
        StringToUTF8(extension, ZTString(units.substr(units.size() - keep)));
        size_t titleLength = std::min(units.size() - keep, kDownloadNameCap - keep);
        titleLength = w32c::UnitsWithinHostBytes(units.substr(0, titleLength),
                                                 w32c::kHostNameBytes - size_t(extension.GetSize()));
        if (titleLength > 0 && IsHighSurrogate(units[titleLength - 1])) --titleLength;
        out = ZTString(std::u16string(units.substr(0, titleLength)) + std::u16string(units.substr(units.size() - keep)));
        return true;
    }
    out = name;
    return true;
}

// The page says whether a switch differs from what it was given; one that cannot say is taken to.
bool HoldsCloudSettingChanges(const std::shared_ptr<RDWebViewContainerView>& page) {
    ZTString state;
    if (!page || !CallPageFunction(page, state, ZTString("checkCloudSetting"), {})) return true;
    return state.GetView() == u"0";
}

} // namespace

int32_t RDInfoAreaController::ConfirmLeavePage(int32_t variant) {
    if (pageMode == 0) {
        ZTString last;
        if (!IsEmpty(shownPagePath)) GetFileName(last, shownPagePath);
        const bool cloudSetting = !IsEmpty(shownPagePath) && last.GetView() == u"cloud_setting.html";
        const uint32_t question =
            cloudSetting && HoldsCloudSettingChanges(pageView) ? (variant == 0 ? 0x160053 : 0x160054) : 0;
        if (question != 0 && Asks(kCloudSettingKey)) {
            if (!AgreedToLeave(question, kCloudSettingKey)) return 0;
            shownPagePath.Clear();
        }
        return 1;
    }
    uint32_t question = 0;
    if (pageMode == 1 || pageMode == 3 || pageMode == 6)
        question = variant == 0 ? 0x16004F : 0x160051;
    else if (pageMode == 4)
        question = variant == 0 ? 0x160050 : 0x160052;
    if (question != 0) {
        if (pageFlag == 0 && Asks(kProjectKey) && !AgreedToLeave(question, kProjectKey))
            return 0;
        pageMode = 0;
    }
    workCatalog.reset();
    workItem.reset();
    pageFlag = 0;
    return 1;
}

int32_t RDInfoAreaController::DownloadToDownloadsFolder(const ZTString& url) {
    const auto jobs = GetJobManagementController();
    if (!jobs) return 0;
    std::shared_ptr<ZTWindow> wait;
    try {
        try {
            ShowNoticeWindow(wait, GetHubModuleText(kWaitMessage), 400, 100);
        } catch (...) {
            // Without a window the download goes on unannounced.
        }
        ZTString name;
        if (!DownloadFileNameOfUrl(name, url)) {
            CloseWait(wait);
            return 0;
        }
        ZTString folder, target;
        GetSpecialFolderPath(folder, kSpecialFolderDownloads);
        target = folder;
        AppendPath(target, name);
        if (!IsPathInside(target, folder) || ResolvesToSamePath(target, folder)) {
            CloseWait(wait);
            return 0;
        }
        if (PathExists(target)) {
            ZTString title, extension, unique;
            GetFileTitle(title, name);
            GetExtension(extension, name);
            MakeUniquePath(unique, folder, title, extension);
            target = unique;
        }
        if (!jobs->CanAddFileJob(url)) {
            CloseWait(wait);
            return 3;
        }
        CloseWait(wait);
        return jobs->AddFileJob(target, url, 1, 1) ? 1 : 0;
    } catch (...) {
        CloseWait(wait);
        return 0;
    }
}

int32_t RDInfoAreaController::ShowFanzinePreview() {
    try {
        if (!workCatalog || IsEmpty(workPath) || !PathExists(workPath)) return 0;
        if (!workCatalog->IsVersionSupported(ZTString())) return 0;
        ZTString preview = workPath;
        for (const char* part : {"output", "fanzine", "preview", "BookViewerData.xml"}) AppendPath(preview, ZTString(part));
        BeginWait wait;
        ShowBookViewer(std::vector<ZTString>{preview}, 1);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
