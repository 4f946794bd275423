/*
 * Each helper shields a deletion run from one kind of trouble: opening and window creation report
 * failure as null, and the closing box lists what stayed behind.
 */
#include "framework/library/lists/SetDeletionSupport.h"

#include "framework/library/lists/ListResources.h"
#include "framework/ui/app/ZTAlertWindow.h"

namespace Zantor::setdeletion {

std::shared_ptr<ZTCatalogData> OpenPackageAt(const ZTString& path) {
    auto data = std::make_shared<ZTCatalogData>();
    try {
        // Open wants the address of a modifiable string, so the const path is copied first.
        ZTString copy(path);
        if (data->Open(&copy, 1, ZTString()) != 1) return nullptr;
    } catch (...) {
        // An exception while opening counts the same as a refused package.
        return nullptr;
    }
    return data;
}

std::shared_ptr<ZTProgress> StartDeletionProgress(uint32_t messageId, int64_t count) {
    auto progress = ZTProgress::Create(1, true);
    if (!progress) return nullptr;
    ProgressSetMessage(progress, GetListText(messageId));
    ProgressSetCancellable(progress, false);
    ProgressSetRange(progress, count);
    return progress;
}

void TellNotRemoved(uint32_t messageId, const ZTString& names) {
    constexpr int32_t kInfoAlert = 1;
    constexpr int32_t kInfoButtons = 4;
    ZTString text = GetListText(messageId);
    // Without names the box shows the message alone, with no trailing blank lines.
    if (names.GetLength()) {
        text.Append(ZTString(u"\r\n\r\n"));
        text.Append(names);
    }
    ShowAlert(text, ZTString(), kInfoAlert, kInfoButtons, 0);
}

} // namespace Zantor::setdeletion
