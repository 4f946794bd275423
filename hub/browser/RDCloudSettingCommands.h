#pragma once
// The cloud settings page's commands: store the three synchronisation switches, or leave the page after
// offering to store what it has not saved. Turning a switch on needs a signed-in user and the
// controller's confirmation; no switch changes while a sibling application runs.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

extern ZTIdentifier NotifyConfirmCloudSync;
extern ZTIdentifier NotifyCloudMaterialSyncOn;
extern ZTIdentifier NotifyCloudSyncOff;
extern ZTIdentifier NotifyCloudPrefBackupOn;
extern ZTIdentifier NotifyCloudSyncOn;

constexpr uint32_t kSiblingRunningAlertId = 0x1F000C;
constexpr uint32_t kCloudSettingChangedAlertId = 0x1F000B;
constexpr uint32_t kUnsavedCloudSettingAlertId = 0x100BF;

uint32_t OnSaveCloudSetting(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnBackCloud(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
// 1 when it finished or stopped after resetting the page; 0 when the configuration could not be loaded.
int32_t ApplyCloudSetting(const std::shared_ptr<ZTView>& container, const ZTString& global, const ZTString& env,
                          const ZTString& material);

} // namespace Zantor::Rhodane
