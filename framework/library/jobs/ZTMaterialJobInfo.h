#pragma once
// The kind record of the material download and install job (kind 0) and of the material and fanzine
// uploads (kinds 1 and 2): what the job list, the row buttons and the clean-up read of it. Plain data; the
// caller's texts (a token among them) are never logged, shown or written, and go with the job's data.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "framework/library/catalog/SCatalogInfo.h"

namespace Zantor {

class ZTCatalogData;
class ZTMaterialModel;
class ZTPackageUpdateStage;

struct ZTMaterialJobInfo {
    ZTString authToken;
    // "0" for a package never published.
    ZTString contentId;
    ZTString updateNumber;
    ZTString updateItem;
    ZTString folderName;
    // Items chosen for download, "," separated, each a uuid inside one leading and one trailing unit.
    ZTString selection;
    ZTString uploadField;
    int32_t updateFlag = 0;
    // Set when the update number is not empty: the job applies an update package.
    int32_t updatePackageFlag = 0;
    int32_t ownPackageFlag = 0;
    int32_t sharedEditFlag = 0;
    ZTString packageFolder;
    // 1 once a new download made packageFolder itself: a failure before any of it is registered takes it whole.
    int32_t madeFolder = 0;
    std::shared_ptr<ZTCatalogData> catalog;
    std::shared_ptr<ZTCatalogData> previousCatalog;
    int64_t itemCounter = 0;
    std::map<ZTString, ZTString, ZTStringOrder> savedFolderTags;
    std::vector<std::shared_ptr<ZTMaterialModel>> addedModels;
    std::vector<std::shared_ptr<ZTMaterialModel>> updatedModels;
    // Relative to the package folder.
    std::shared_ptr<std::vector<std::shared_ptr<ZTString>>> filePaths;
    std::shared_ptr<std::vector<std::shared_ptr<ZTString>>> fileIds;
    std::vector<std::shared_ptr<ZTString>> changedItems;
    std::vector<std::shared_ptr<ZTString>> packageFolders;
    int32_t folderTagsChanged = 0;
    std::shared_ptr<ZTMaterialModel> materialModel;
    SCatalogInfo packageFacts;
    SCatalogInfo folderFacts;
    std::vector<std::shared_ptr<ZTString>> formFieldNames;
    std::vector<std::shared_ptr<ZTString>> formFieldValues;
    std::map<ZTString, ZTString, ZTStringOrder> fileParts;
    ZTString archivePath;
    ZTString workFolder;
    ZTString updateTarget;
    // What the caller keeps with the job; no step reads them.
    ZTString storedText;
    // The fanzine upload's second and third caller texts, carried for the upload call only.
    ZTString callerTexts[2];
    int32_t storedNumbers[3] = {0, 0, 0};
    // An update's catalog, info and files, fetched beside the package and moved in after the last file.
    std::shared_ptr<ZTPackageUpdateStage> stage;
    // The owner id of the installed package before an update.
    int32_t installedOwnerId = 0;
};

} // namespace Zantor
