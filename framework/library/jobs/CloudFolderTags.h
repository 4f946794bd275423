#pragma once
// The folder tags a downloaded catalog names, made to exist in the local folder-tag store before the
// package is registered.
#include <memory>

namespace Zantor {

struct SCatalogInfo;
class ZTMaterialManager;
class ZTDocumentManager;

// Each entry of the catalog information's folder-tag list is made a path below the material root; an entry
// naming the root itself is emptied, one that cannot be made is dropped, and a list left with no entry gets
// the download folder tag. True when the list changed (the caller writes it back); storeChanged when a tag
// was made (the store is then saved and the family told).
bool ReconcileMaterialFolderTags(bool& storeChanged, const std::shared_ptr<ZTMaterialManager>& manager,
                                 SCatalogInfo& info);
// The same below the document root, without the fallback entry.
bool ReconcileDocumentFolderTags(bool& storeChanged, const std::shared_ptr<ZTDocumentManager>& manager,
                                 SCatalogInfo& info);

} // namespace Zantor
