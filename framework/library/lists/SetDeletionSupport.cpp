#include "framework/library/lists/SetDeletionSupport.h"

#include "framework/library/lists/ListResources.h"

namespace Zantor::setdeletion {

std::shared_ptr<ZTCatalogData> OpenPackageAt(const ZTString& path) {
    auto data = std::make_shared<ZTCatalogData>();
    try {
        ZTString copy(path);
        if (data->Open(&copy, 1, ZTString()) != 1) return nullptr;
    } catch (...) {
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

} // namespace Zantor::setdeletion
