#pragma once
// What the background jobs need of a package folder beside its catalog: the folder tags of its members
// kept across a replacement of the catalog files, and a package archive unpacked into a folder.
#include <cstdint>
#include <map>

#include "framework/foundation/ZTString.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

class ZTCatalogData;

// Item uuid -> the item's folder tags joined with "," (JoinFolderTags).
using ZTFolderTagsByItem = std::map<ZTString, ZTString, ZTStringOrder>;

// The tags joined with ",", each backslash and comma of a tag escaped by a backslash and an empty tag
// written as a backslash and "e", so that every tag text comes back whole; tags without a comma or a
// backslash give the plain join. Null entries are left out.
ZTString JoinFolderTags(const ZTStringList& tags);
// The tags of a joined text: split at each unescaped ","; a plain join (no escapes) reads as before.
void SplitFolderTags(ZTStringList& out, const ZTString& joined);

// Per item uuid, the folder tags of the item joined by JoinFolderTags; the package's own under its root facts' uuid.
// 1 (also for a plain package), 0 when an item's facts cannot be read.
int32_t SaveFolderTagsByItem(ZTFolderTagsByItem& out, ZTCatalogData& catalog);
// Every entry of the archive into the folder (made when missing), none outside it; 1 on success, 0 for a
// missing or damaged archive.
int32_t ExtractPackageArchive(const ZTString& archivePath, const ZTString& folder);

} // namespace Zantor
