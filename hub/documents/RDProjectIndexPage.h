#pragma once
// The project index page's native side: the project's name, time, thumbnail and document type, one
// start-up flag per sibling application, the cloud state, and the buttons that lead to the output pages.
// It keeps the project pages' pattern (stored values, ready flag, replay on initialisation).
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

extern ZTIdentifier ProjectIndexReadyKey, ProjectIndexNameKey, ProjectIndexTimeKey, ProjectIndexThumbnailKey,
    ProjectIndexDocumentTypeKey, ProjectIndexDocumentTypeFlagKey, ProjectIndexStartupVelmoraKey,
    ProjectIndexStartupVelmoraRcKey, ProjectIndexStartupBriselKey, ProjectIndexStartupGulvaneKey,
    ProjectIndexStartupOstraneKey, ProjectIndexCloudStatusKey, ProjectIndexCloudStampKey;
extern ZTIdentifier EditProjectId, ViewFanzineId, ViewKindleId, ViewEpubId, ViewPrintId, OpenSaveFolderId, GoVelmoraId,
    GoVelmoraRcId, GoBriselId, GoGulvaneId, GoOstraneId, CloudDataId, GoCloudDownloadUserId, CloudSyncId;
// The request (1 on, 0 off) of CloudSyncId's event, and the state its receiver leaves there.
extern ZTIdentifier CloudSyncRequestKey, CloudSyncResultKey;

void RegisterProjectIndexPage(const std::shared_ptr<ZTView>& view);
uint32_t OnProjectIndexPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call);

void SetProjectIndexPageReady(const std::shared_ptr<ZTView>& view, uint32_t value);
// 0 when absent or without a view.
uint32_t IsProjectIndexPageReady(const std::shared_ptr<ZTView>& view);

void SetProjectIndexPageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time);
void SetProjectIndexPageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path);
void SetProjectIndexPageDocumentType(const std::shared_ptr<ZTView>& view, const ZTString& type, const ZTString& flag);
// "startupApplication" with the sibling's word, only for a nonzero value.
void SetProjectIndexPageStartupVelmora(const std::shared_ptr<ZTView>& view, uint32_t value);
void SetProjectIndexPageStartupVelmoraRc(const std::shared_ptr<ZTView>& view, uint32_t value);
void SetProjectIndexPageStartupBrisel(const std::shared_ptr<ZTView>& view, uint32_t value);
void SetProjectIndexPageStartupGulvane(const std::shared_ptr<ZTView>& view, uint32_t value);
void SetProjectIndexPageStartupOstrane(const std::shared_ptr<ZTView>& view, uint32_t value);
// Codes 0-3 send "off", "still", "husk" or "full" before the time; any other code the time alone.
void SetProjectIndexPageCloudStatus(const std::shared_ptr<ZTView>& view, int32_t code, const ZTString& time);

// Each out value cleared when absent.
void GetProjectIndexProject(const std::shared_ptr<ZTView>& view, ZTString& name, ZTString& time);
void GetProjectIndexThumbnailPath(const std::shared_ptr<ZTView>& view, ZTString& path);
// Both cleared when either is absent.
void GetProjectIndexDocumentType(const std::shared_ptr<ZTView>& view, ZTString& type, ZTString& flag);
// Code 0 and an empty text when absent.
void GetProjectIndexCloudStatus(const std::shared_ptr<ZTView>& view, int32_t& code, ZTString& time);
// Out 0 when the value is absent; the result tells whether it was found.
bool GetProjectIndexStartupVelmora(const std::shared_ptr<ZTView>& view, uint32_t& out);
bool GetProjectIndexStartupVelmoraRc(const std::shared_ptr<ZTView>& view, uint32_t& out);
bool GetProjectIndexStartupBrisel(const std::shared_ptr<ZTView>& view, uint32_t& out);
bool GetProjectIndexStartupGulvane(const std::shared_ptr<ZTView>& view, uint32_t& out);
bool GetProjectIndexStartupOstrane(const std::shared_ptr<ZTView>& view, uint32_t& out);

} // namespace Zantor::Rhodane
