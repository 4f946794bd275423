#pragma once
// A downloaded document made into a document package: its "data" and "thumbnail" folders, the thumbnail
// copied in, and a new packed catalog that names the content and refers to the downloaded files where
// they lie. Registering the package in the document catalog is left to the caller.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCatalogData;
class ZTDocumentManager;

// Nothing for an empty file list; otherwise MakeDocumentPackage, every failure swallowed.
int32_t PackageDownloadedDocument(const std::shared_ptr<ZTDocumentManager>& manager, const ZTString& packageFolder,
                                  const ZTStringList& files, const ZTString& thumbnailSource, const ZTString& title,
                                  const ZTString& archiveVersion, int32_t kindCode,
                                  const std::shared_ptr<ZTStringList>& tags, const ZTString& folderTag,
                                  const std::shared_ptr<ZTStringList>& systemTags, int32_t uploadable);

// The folders, the thumbnail copy and the catalog; a throw deletes the thumbnail copy again. Null in
// every case.
std::shared_ptr<ZTCatalogData> MakeDocumentPackage(const std::shared_ptr<ZTDocumentManager>& manager,
                                                   const ZTString& packageFolder, const ZTStringList& files,
                                                   const ZTString& thumbnailSource, const ZTString& title,
                                                   const ZTString& archiveVersion, int32_t kindCode,
                                                   const std::shared_ptr<ZTStringList>& tags,
                                                   const ZTString& folderTag,
                                                   const std::shared_ptr<ZTStringList>& systemTags,
                                                   int32_t uploadable);

// Writes and saves the package's catalog: data references relative to the first file's folder, which
// becomes the document folder, thumbnail references relative to the package folder. A catalog that a
// step fails to build is not saved. Null in every case.
std::shared_ptr<ZTCatalogData> WriteDocumentPackageCatalog(
    const ZTString& packageFolder, const ZTStringList& files, const ZTStringList& thumbnails,
    const std::shared_ptr<ZTStringList>& tags, const ZTStringList& folderTags,
    const std::shared_ptr<ZTStringList>& systemTags, const ZTString& catalogUuid, const ZTString& title,
    const ZTString& groupType, const ZTString& kindName, const ZTString& archiveVersion, int32_t uploadable);

} // namespace Zantor
