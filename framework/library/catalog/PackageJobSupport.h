#pragma once
// What the background jobs need of a package folder beside its catalog: the folder tags of its members
// kept across a replacement of the catalog files, and a package archive unpacked into a folder.
#include <cstdint>
#include <map>

#include "framework/foundation/ZTString.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

class ZTCatalogData;

// Item uuid -> the item's folder tags joined with ",".
using ZTFolderTagsByItem = std::map<ZTString, ZTString, ZTStringOrder>;

// Per item uuid, the folder tags of the item joined by ","; the package's own under its root facts' uuid.
// 1 (also for a plain package), 0 when an item's facts cannot be read.
int32_t SaveFolderTagsByItem(ZTFolderTagsByItem& out, ZTCatalogData& catalog);
// Every entry of the archive into the folder (made when missing), none outside it; 1 on success, 0 for a
// missing or damaged archive.
int32_t ExtractPackageArchive(const ZTString& archivePath, const ZTString& folder);

} // namespace Zantor
