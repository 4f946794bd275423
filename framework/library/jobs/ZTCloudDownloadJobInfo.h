#pragma once
// The kind record of the cloud downloads of one content or of all (kinds 6 and 7) and of the downloads of
// the preinstalled materials (kinds 12 and 13). Plain data, owned by its job record.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/net/CloudContentInfo.h"

namespace Zantor {

class ZTDocumentModel;
class ZTMaterialModel;

using ZTJobPathList = std::vector<std::shared_ptr<ZTString>>;

struct ZTCloudDownloadJobInfo {
    ZTCloudDownloadJobInfo();
    ~ZTCloudDownloadJobInfo();

    ZTString currentFolder;
    ZTString token;
    // The one content of the even kinds; empty selects the odd kind.
    ZTString target;
    ZTString followUp;
    ZTString followUpArgument;
    int32_t listingFinished = 0;
    int32_t contentTypeFlags[3] = {0, 0, 0};  // "content", "tamvoro", "tdv"; all 0: "material"
    int32_t listingOffset = 0;
    int32_t indexInPage = 0;
    // The listing pages fetched so far and the contents they named, so that a service that repeats its
    // pages cannot keep the listing going.
    int32_t listingPages = 0;
    // Every totals request of the preparation answered: only then does their sum cap the pages.
    int32_t totalsKnown = 1;
    std::set<std::u16string> listedContents;
    ZTJobPathList newMaterialFolders;
    ZTJobPathList newDocumentFolders;
    std::vector<int32_t> newMaterialFlags;
    std::vector<int32_t> newDocumentFlags;
    ZTJobPathList updatedMaterialFolders;
    std::vector<int32_t> updatedMaterialFlags;
    ZTJobPathList updatedDocumentFolders;
    ZTJobPathList materialConflicts;
    ZTJobPathList documentConflicts;
    int32_t localCopyFound = 0;
    int32_t mode1 = 0;
    int32_t mode2 = 0;
    int32_t mode3 = 0;
    int32_t mode3Copy = 0;
    int32_t downloadAll = 0;
    int32_t changedOnly = 0;
    // Reload materials, reload folder tags, reload documents, send the change event.
    int32_t changeFlags[4] = {0, 0, 0, 0};
    int32_t passHandled = 0;
    int32_t errorFlag = 0;
    // The service files of the job that could not be placed in their package (their keys, the first few
    // joined by ", "): the job's end names them.
    ZTString passedOverFile;
    int32_t passedOverCount = 0;
    // The first item of a preinstall job that could not be handled (its name).
    ZTString failedItem;
    int32_t installedFlags[3] = {0, 0, 0};
    ZTString revision;
    int32_t downloadNeeded = 0;
    std::shared_ptr<ZTJobPathList> downloadedFiles;
    std::vector<std::shared_ptr<ZTMaterialModel>> addedMaterials;
    std::vector<std::shared_ptr<ZTMaterialModel>> changedMaterials;
    std::vector<std::shared_ptr<ZTDocumentModel>> addedDocuments;
    std::vector<std::shared_ptr<ZTDocumentModel>> changedDocuments;
    SCatalogInfo catalogInfo;
    std::shared_ptr<ZTMaterialModel> currentMaterialModel;
    ZTJobPathList itemFolders;
    std::vector<std::shared_ptr<ZTMaterialModel>> models;
    std::shared_ptr<std::map<ZTString, ZTString, ZTStringOrder>> itemMap;
    std::vector<SCloudContentInfo> listingPage;
    int32_t catalogChanged = 0;
    int32_t keepMode = 0;
    // The add operation's switches: no cloud placeholders, update whatever the revisions say.
    int32_t noPlaceholder = 0;
    int32_t force = 0;
    // A local record: listed, never started.
    int32_t local = 0;
    // The pass's content and what the local lookup found of it.
    SCloudContentInfo currentContent;
    int32_t placeholderCopy = 0;
    int32_t aliasCopy = 0;
    // The document data folder of a new document content, and its main data file.
    ZTString documentDataFolder;
    ZTString mainDataPath;
};

} // namespace Zantor
