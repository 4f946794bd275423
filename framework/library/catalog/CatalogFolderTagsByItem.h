#pragma once
// The folder tags of a package's items by item uuid, kept while a download or update rewrites the items.
#include <cstdint>
#include <map>

#include "framework/foundation/ZTString.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

class ZTCatalogData;

// Item uuid -> the item's folder tags joined with ",".
using ZTFolderTagsByItem = std::map<ZTString, ZTString, ZTStringOrder>;

// For a catalog of catalogs, each item folder's folder tags under its uuid; 1 (also for a plain package,
// which adds nothing), 0 when an item's catalog information cannot be read (the map keeps what was read).
int32_t SaveFolderTagsByItem(ZTFolderTagsByItem& out, ZTCatalogData& catalog);
// The folder tags of the catalog information of the member (empty: the package itself) joined with ",";
// false when the information cannot be read.
bool ReadJoinedFolderTags(ZTString& out, ZTString& uuid, ZTCatalogData& catalog, const ZTString& member);

} // namespace Zantor
