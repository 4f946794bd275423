#include "hub/services/RDActivityCounters.h"

namespace Zantor::Rhodane {

namespace {
int32_t g_materialUpdates = 0;
int32_t g_cloudDownloads = 0;
} // namespace

int32_t GetMaterialUpdateCount() { return g_materialUpdates; }
void SetMaterialUpdateCount(int32_t count) { g_materialUpdates = count; }
int32_t GetCloudDownloadCount() { return g_cloudDownloads; }
void SetCloudDownloadCount(int32_t count) { g_cloudDownloads = count; }

} // namespace Zantor::Rhodane
