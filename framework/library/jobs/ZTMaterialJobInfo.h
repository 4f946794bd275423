#pragma once
// The kind record of the material download and install job (kind 0) and of the material and fanzine
// uploads (kinds 1 and 2): what the job list, the row buttons and the clean-up read of it. Plain data.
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

struct ZTMaterialJobInfo {
    ZTString authToken;
    // "0" for a package never published.
    ZTString contentId;
    ZTString updateNumber;
    ZTString folderName;
    int32_t updateFlag = 0;
    // Set when the update number is not empty: the job applies an update package.
    int32_t updatePackageFlag = 0;
    ZTString packageFolder;
    std::shared_ptr<ZTCatalogData> catalog;
    std::shared_ptr<ZTCatalogData> previousCatalog;
    std::map<ZTString, ZTString, ZTStringOrder> savedFolderTags;
    std::vector<std::shared_ptr<ZTMaterialModel>> addedModels;
    std::vector<std::shared_ptr<ZTMaterialModel>> updatedModels;
    // Relative to the package folder.
    std::shared_ptr<std::vector<std::shared_ptr<ZTString>>> filePaths;
    std::shared_ptr<std::vector<std::shared_ptr<ZTString>>> fileIds;
    std::vector<std::shared_ptr<ZTString>> changedItems;
    std::vector<std::shared_ptr<ZTString>> packageFolders;
    std::shared_ptr<ZTMaterialModel> materialModel;
    SCatalogInfo packageFacts;
    SCatalogInfo folderFacts;
    std::vector<std::shared_ptr<ZTString>> formFieldNames;
    std::vector<std::shared_ptr<ZTString>> formFieldValues;
    std::map<ZTString, ZTString, ZTStringOrder> fileParts;
    ZTString archivePath;
    ZTString workFolder;
};

} // namespace Zantor
