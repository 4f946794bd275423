#pragma once
// A package's cloud data as one flat record: the web-service client fills the same record from a content
// listing, so local and service data compare field by field.
#include "framework/net/CloudContentInfo.h"

namespace Zantor {

using SCatalogCloudInfo = SCloudContentInfo;
using SCatalogCloudFile = SCloudFileInfo;

// Empties the texts from name to thumbnailUrl, owner to updatedAt and dataVersion to basePath; size,
// permit and lock 0, husk 1; the files too when withFiles. The first text, enable and ownerHistory stay.
void ClearCloudInfo(SCatalogCloudInfo& record, bool withFiles);
// Everything from name to enable and ownerHistory; files when withFiles. The first text stays.
void CopyCloudInfo(SCatalogCloudInfo& target, const SCatalogCloudInfo& source, bool withFiles);
// Forgets the server's stamps of every file (serverDate, versionId); unless keepLocal, also hash,
// localDate and size. Paths stay.
void ClearCloudFileStamps(SCatalogCloudInfo& record, bool keepLocal);

} // namespace Zantor
