// The plug-in pages that the sibling applications' link commands open in the information area.
#include "framework/foundation/ZTResource.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kPlugInStorePageId = 0x220018;
constexpr uint32_t kPlugInPageId = 0x220019;
constexpr uint32_t kPlugInSeriesPageId = 0x22001a;
constexpr uint32_t kPlugInMissingAlertId = 0x100d0;
constexpr uint32_t kPlugInErrorCodeAlertId = 0x100d1;
constexpr uint32_t kPlugInSeriesErrorAlertId = 0x100d2;

// Identifiers are appended to the service's address unchanged, so only plain dotted names make a page.
bool IsPlainIdentifier(const ZTString& id) {
    const std::u16string_view text = id.GetView();
    if (text.find(u"..") != std::u16string_view::npos) return false;
    for (char16_t c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'_' || c == u'-';
        if (!plain) return false;
    }
    return true;
}

bool PlugInAddress(ZTString& out, uint32_t page, const ZTString& id) {
    if (!IsPlainIdentifier(id)) return false;
    BuildServiceUrl(out, page);
    if (out.GetLength() == 0) return false;
    out.Append(id);
    return true;
}

} // namespace

void RDInfoAreaController::ShowHubAlert(uint32_t id) {
    try {
        ShowResourceAlert(id, 1, 4, 0, GetHubModule());
    } catch (...) {
        // Without the hub's package there is nothing to say.
    }
}

void RDInfoAreaController::ShowPlugInPage(const ZTString& plugInId) {
    ZTString address;
    if (PlugInAddress(address, kPlugInPageId, plugInId)) ShowAddressInPageView(address);
}

void RDInfoAreaController::OpenPlugInStore() {
    ZTString address;
    BuildServiceUrl(address, kPlugInStorePageId);
    // Without the hub's package there is no address to show.
    if (address.GetLength() != 0) ShowAddressInPageView(address);
}

void RDInfoAreaController::HandlePlugInError(const ZTString& code, const ZTString& plugInId, const ZTString& seriesId) {
    ZTString series = seriesId;
    if (series.GetLength() == 0) {
        ZTStringList parts;
        ZTString::Split(parts, plugInId, ZTString("."));
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            if (i != 0) series.Append(ZTString("."));
            if (parts[i]) series.Append(*parts[i]);
        }
    }
    ZTString address;
    bool made = false;
    if (ZTString::IsEqual(code, ZTString("-101"))) {
        made = PlugInAddress(address, kPlugInPageId, plugInId);
    } else if (ZTString::IsEqual(code, ZTString("-205"))) {
        ShowHubAlert(kPlugInMissingAlertId);
        made = PlugInAddress(address, kPlugInSeriesPageId, series);
    } else if (seriesId.GetLength() == 0) {
        ZTString format, message;
        try {
            GetResourceString(format, kPlugInErrorCodeAlertId, GetHubModule());
            ZTString::Format(message, format, code);
            ShowAlert(message, ZTString(), 1, 4, 0);
        } catch (...) {
            // Without the hub's package there is nothing to say.
        }
        made = PlugInAddress(address, kPlugInPageId, plugInId);
    } else {
        ShowHubAlert(kPlugInSeriesErrorAlertId);
        made = PlugInAddress(address, kPlugInSeriesPageId, series);
    }
    if (made) ShowAddressInPageView(address);
}

} // namespace Zantor::Rhodane
