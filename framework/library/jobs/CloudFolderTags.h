#pragma once
// A downloaded package folder put into the catalogs: its model registered or updated, and the folder tags
// its catalog names made to exist in the local folder-tag store first.
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct SCatalogInfo;
struct ZTCloudDownloadJobInfo;
class ZTCatalogData;
class ZTDocumentManager;
class ZTDocumentModel;
class ZTJobInfo;
class ZTMaterialManager;
class ZTMaterialModel;

// The model of the downloaded folder (empty on failure); created when a new catalog entry was made. When
// the cloud item now holds other content than the record's catalog information (read before the
// transfer) names, the record's material model is rewritten to the downloaded catalog's identity.
void RegisterDownloadedMaterial(std::shared_ptr<ZTMaterialModel>& model, bool& created,
                                const std::shared_ptr<ZTMaterialManager>& manager, const ZTJobInfo& job,
                                const std::shared_ptr<ZTCatalogData>& data, const SCatalogInfo& info);
// The same for a document folder, always found and updated or created.
void RegisterDownloadedDocument(std::shared_ptr<ZTDocumentModel>& model, bool& created,
                                const std::shared_ptr<ZTDocumentManager>& manager, const ZTString& folder,
                                const std::shared_ptr<ZTCatalogData>& data, const SCatalogInfo& info);

// Each entry of the catalog information's folder-tag list is made a path below the material root; an entry
// naming the root itself is emptied, one that cannot be made is dropped, and a list left with no entry gets
// the download folder tag. True when the list changed (the caller writes it back); storeChanged when a tag
// was made (the store is then saved and the family told).
bool ReconcileMaterialFolderTags(bool& storeChanged, const std::shared_ptr<ZTMaterialManager>& manager,
                                 SCatalogInfo& info);
// The same below the document root, without the fallback entry.
bool ReconcileDocumentFolderTags(bool& storeChanged, const std::shared_ptr<ZTDocumentManager>& manager,
                                 SCatalogInfo& info);

// A downloaded package's catalog opened for writing, its catalog information read: the first step of each
// registration. ZTException code 0 when a step fails.
std::shared_ptr<ZTCatalogData> OpenDownloadedCatalog(const ZTString& folder, SCatalogInfo& info);
// ReconcileMaterialFolderTags with a changed list written back and the catalog saved (ZTException code 0
// when that fails); a changed store sets the record's material-reload and folder-tag flags.
void ReconcileAndSaveMaterialFolderTags(ZTCloudDownloadJobInfo& record, const std::shared_ptr<ZTMaterialManager>& manager,
                                        ZTCatalogData& data, SCatalogInfo& info);

} // namespace Zantor
