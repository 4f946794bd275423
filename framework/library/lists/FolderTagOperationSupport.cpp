#include "framework/library/lists/FolderTagOperationSupport.h"

#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/lists/ListResources.h"
#include "framework/ui/app/ZTAlertWindow.h"

namespace Zantor {

namespace {
constexpr int32_t kInfoAlert = 1;
constexpr int32_t kInfoButtons = 4;
constexpr int32_t kProgressMode = 1;
} // namespace

void InformFolderTagUser(uint32_t message) {
    ShowAlert(GetListText(message), ZTString(), kInfoAlert, kInfoButtons, 0);
}

std::shared_ptr<ZTProgress> OpenFolderTagProgress(uint32_t message, int64_t range) {
    auto progress = ZTProgress::Create(kProgressMode, true);
    if (progress) {
        ProgressSetMessage(progress, GetListText(message));
        ProgressSetRange(progress, range);
    }
    return progress;
}

void AdvanceFolderTagProgress(const std::shared_ptr<ZTProgress>& progress) {
    if (progress) ProgressSetPosition(progress, ProgressGetPosition(progress) + 1);
}

} // namespace Zantor
