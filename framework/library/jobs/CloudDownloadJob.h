#pragma once
// The cloud download of one content (kind 6) or of every content of the signed-in user (kind 7): a
// preparation run (sign-in, settings, totals), then one pass per content that downloads a new content into
// a fresh package folder, each file whole through a side file, or updates an existing package through a
// stage beside it, and a completion per pass that registers the result and starts the next pass.
//
// The catalog lookups and registrations belong to the material and document catalogs; the job reaches
// them through the services below, which the program fills at start-up (tests fill their own).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/ZTCatalogConnections.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

class ZTJobInfo;

// Posted to the controller after a single document download that asks for a follow-up: five texts.
extern ZTIdentifier DownloadFollowUpEvent;
extern ZTIdentifier FollowUpFolderKey;
extern ZTIdentifier FollowUpDataPathKey;
extern ZTIdentifier FollowUpNameKey;
extern ZTIdentifier FollowUpWordKey;
extern ZTIdentifier FollowUpArgumentKey;

struct SCloudLocalCopy {
    ZTString folder;
    int32_t alias = 0;
};

struct SCloudDownloadServices {
    // The first catalog entry with the content's key as catalog uuid: materials by alias 1, 101, 201, 0,
    // 100, 200 (InCatalog 0), documents by 1, 101, 201; its folder resolved against its root. A catalog
    // that could not be read answers kUnread, and the content is left to a later pass.
    std::function<CatalogLookup(SCloudLocalCopy& out, const SCloudContentInfo& content, bool document)> findLocalCopy;
    // A document package around downloaded data ("tamvoro" kind code 150 "2.0.9", "tdv" 151 "2.1.0").
    std::function<bool(const ZTString& folder, const SCloudContentInfo& content, const ZTString& dataPath,
                       const ZTString& otherPath)>
        packageDocument;
    // Registers one pass's outputs in the catalogs (new, updated and conflicting packages, placeholders,
    // folder tags) and fills the record's model lists and change flags; throws when a catalog step fails.
    std::function<void(ZTJobInfo& job)> registerPass;
    // The item folder tags of a catalog of catalogs by uuid, kept across an update; false when an item's
    // catalog cannot be read.
    std::function<bool(std::map<ZTString, ZTString, ZTStringOrder>& out, const ZTString& packageFolder)>
        saveFolderTagsByItem;
    SJobCatalogPublisher publisher;
    // Whether a window of the family's applications is alive (an open document is then not updated).
    std::function<bool()> isAnyFamilyWindowAlive;
};
void SetCloudDownloadServices(const SCloudDownloadServices& services);
SCloudDownloadServices GetCloudDownloadServices();

// Puts the starters of kinds 6 and 7 into the controller's table.
void InstallCloudDownloadStarters();

// The phases, as the starters bind them.
void CloudDownloadPrepareBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t CloudDownloadPrepareDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
void CloudDownloadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t CloudDownloadJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);

} // namespace Zantor
