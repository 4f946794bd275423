#pragma once
// What kind of thing a type text or a file of a package folder is.
#include "framework/foundation/ZTString.h"

namespace Zantor {

// The base type of a versioned material type ("character_v4" -> "character"); any other text itself.
void GetBaseMaterialType(ZTString& out, const ZTString& type);
// Documents of the family's applications, by extension (case folded).
bool IsDocumentExtension(const ZTString& path);
// The documents the cloud upload accepts.
bool IsUploadDocumentExtension(const ZTString& path);
// The mime text of the files table for the path's extension.
ZTString GetFileMimeType(const ZTString& path);
// The catalog's own files that travel with a package: "catalog.zip", "info.zip", anything in a
// "zeldata" folder, and the item's thumbnail in the item folder's "thumbnail" folder.
bool IsCatalogTransferFile(const ZTString& path, const ZTString& itemFolder);
// The same, and any of the four thumbnail names in a "thumbnail" folder.
bool IsCatalogOrThumbnailFile(const ZTString& path, const ZTString& itemFolder);

} // namespace Zantor
