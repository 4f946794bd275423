#pragma once
// The start page's questions to the native side: sibling versions, the service notice, the last
// environment backup, sibling launch counts, the main window's counters, the cloud switches and the
// recent documents. Each handler answers with the page function named after it. What higher rooms own
// (counters, launch counts, recent documents) comes through sources they install.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

constexpr uint32_t kServerNoticeId = 0x220023;

// One recent document of the start page.
struct SStartPageDocument {
    ZTString name;
    ZTString thumbnailPath;
    ZTString uuid;
};

// The menu-area counter, the login area's two counters and the count of available updates.
using StartPageCountSource = std::function<void(int32_t counts[4])>;
// Entries "\"name\":\"count\"".
using LaunchCountSource = std::function<void(std::vector<ZTString>& entries)>;
// Writes the thumbnails for at most limit documents, then lists them.
using RecentDocumentSource = std::function<void(std::vector<SStartPageDocument>& documents, int32_t limit)>;
void SetStartPageCountSource(StartPageCountSource source);
void SetLaunchCountSource(LaunchCountSource source);
void SetRecentDocumentSource(RecentDocumentSource source);

uint32_t HandleGetSoftwareInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetLastEnvBackup(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetSoftwareCount(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetServerInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetCountInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetCloudSetting(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleGetProjectHistory(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);

void SendServerInfo(const std::shared_ptr<ZTView>& view);
void SendCountInfo(const std::shared_ptr<ZTView>& view);
// "1" or "0" for the global, backup and material switches; a set flag adds a fourth "1".
void SendCloudSetting(const std::shared_ptr<ZTView>& view, bool flag);

} // namespace Zantor::Rhodane
