#pragma once
// "CatalogCloudUpdateList.dat" in the default data folder: the catalog ids whose changes the next cloud
// pass sends, UTF-8, one per CR LF-separated entry. No operation reports failure. One process-wide lock
// keeps concurrent callers from losing each other's changes.
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

int HasCatalogCloudUpdateList();
void DeleteCatalogCloudUpdateList();
// With deleteFlag the list is taken: entries added meanwhile start a new file and are never lost.
void ReadCatalogCloudUpdateList(std::vector<std::shared_ptr<ZTString>>& out, bool deleteFlag);
// Only while cloud sync is on (for materials, also material sync or the preference backup); an entry
// listed already, or one holding CR or LF, changes nothing.
void AddToCatalogCloudUpdateList(const ZTString& entry, bool materialFlag);
void RemoveFromCatalogCloudUpdateList(const ZTString& entry);

} // namespace Zantor
