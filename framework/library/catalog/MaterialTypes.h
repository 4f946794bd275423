#pragma once
// Classifying material type texts and package folder files.
#include "framework/foundation/ZTString.h"

namespace Zantor {

// The base type of a versioned material type ("character_v4" -> "character"); any other text itself.
void GetBaseMaterialType(ZTString& out, const ZTString& type);
// The content subtype "upload/post" sends for a catalog type: its base type, so that every version of one
// kind of material is one subtype on the service.
void GetCloudContentSubType(ZTString& out, const ZTString& catalogType);
// Documents of the family's applications, by extension (case folded).
bool IsDocumentExtension(const ZTString& path);
// The documents the cloud upload accepts.
bool IsUploadDocumentExtension(const ZTString& path);
// The mime text of the files table for the path's extension.
ZTString GetFileMimeType(const ZTString& path);
// True for files the catalog itself carries along: "catalog.zip", "info.zip", anything under "zeldata",
// and the item thumbnail inside the item folder's "thumbnail" folder.
bool IsCatalogTransferFile(const ZTString& path, const ZTString& itemFolder);
// The same, and any of the four thumbnail names in a "thumbnail" folder.
bool IsCatalogOrThumbnailFile(const ZTString& path, const ZTString& itemFolder);

} // namespace Zantor
