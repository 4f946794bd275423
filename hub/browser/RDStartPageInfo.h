#pragma once
// The start page's questions about this machine: sibling versions, the service's notice, the last
// settings backup, the siblings' launch counts, the main window's counters, the cloud-sync switches and
// the recent documents. Each answer is a call of the page's "setX" function.
#include <cstdint>
#include <memory>

#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

// Each: 1 when handled (a command name and a live view), 0 otherwise.
uint32_t HandleGetSoftwareInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetLastEnvBackup(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetSoftwareCount(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetServerInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetCountInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetCloudSetting(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetProjectHistory(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
// "setConnectionState" with "1" while the service counts as reachable, "0" while it is marked offline.
uint32_t HandleGetConnectionState(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
// "setCloudUsage" with the storage capacity and use last stored in "Config.sqlite" (empty when none).
uint32_t HandleGetCloudUsage(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);

// Nothing for an empty view.
void SendServerInfo(const std::shared_ptr<ZTView>& view);
void SendCountInfo(const std::shared_ptr<ZTView>& view);
// withChange adds a fourth argument "1".
void SendCloudSetting(const std::shared_ptr<ZTView>& view, int32_t withChange);

} // namespace Zantor::Rhodane
