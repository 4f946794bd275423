#pragma once
// What the hub keeps in the "Config.sqlite" store of the preference folder.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct SAppConfig {
    ZTString dataFolderPath;
    ZTString oldDataFolderPath;
    ZTString kindlePreviewerPath;
    uint32_t useCloudSync = 0;
    uint32_t useCloudSyncMaterial = 0;
    uint32_t useCloudSyncPrefBackup = 0;
    int32_t cloudSyncTermMin = 30;
    uint32_t aggregateUse = 1;
    ZTString aggregateUUID;
};

// A fresh record read from the store; where the store gives nothing, the defaults stay.
void LoadAppConfig(std::shared_ptr<SAppConfig>& out);
// The cloud keys are read only while the application offers the cloud features; otherwise 0, 0, 0, 30.
bool ReadAppConfig(const std::shared_ptr<SAppConfig>& record);
// Nothing unless this process is the configuration's writer: the file, then the preference manager's copy.
void WriteAppConfig(const std::shared_ptr<SAppConfig>& record);
// The record's values become the defaults reads fall back to in this process; they never reach the file.
void SeedAppConfigDefaults(const std::shared_ptr<SAppConfig>& record);
void CopyAppConfig(const std::shared_ptr<SAppConfig>& destination, const std::shared_ptr<SAppConfig>& source,
                   bool withFolderPaths);

} // namespace Zantor
