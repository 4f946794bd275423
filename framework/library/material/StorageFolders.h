#pragma once
// Fresh storage folders for new materials and documents (a random place two levels deep, or the place the
// cloud assigned), the downloaded update files of the material update folders, and two small status files.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// The material folder + the cloud's location when it is two plain folder names joined by "/", else + a
// drawn location. Nothing is created or tested.
void PickMaterialFolder(ZTString& out, const ZTString& location);
// One plain folder name: no separator, drive or stream mark, no character a folder name cannot hold, nothing
// that climbs.
bool IsPlainPackageFolderName(const ZTString& name);
// A folder named name made by this call at a drawn place of the material folder where nothing of that name
// stood (the drawn levels made as needed), so that a failure may recycle it whole; false when name is not
// one plain folder name or every draw was taken. Failures to make the drawn levels propagate.
bool MakeFreeMaterialPackageFolder(ZTString& out, const ZTString& name);
void PickDocumentFolder(ZTString& out);
void PickDocumentDownloadPath(ZTString& out, const ZTString& name);
// The update files of one package name (the file, "<name>_catalog.xml", "<name>_info.xml"), or every file
// of the folder for an empty name; a name that is not one plain folder name deletes nothing. Deletion
// failures propagate.
void DeleteMaterialUpdateFiles(const ZTString& name);
void DeleteMaterialUpdateCatalogFiles(const ZTString& name);
// Every catalog cache file of the packages under the material folder, so that the next opening reads the
// catalogs themselves. Deletion failures propagate.
void DeleteCatalogCacheFiles();
// 0: no status file; 1: it holds exactly "1"; 2: anything else.
int GetUuidSubstitutionState();
void MarkUuidSubstitutionRun();
// The big-endian value at the start of "CatalogDocumentOutput.dat"; 0 for a missing or short file.
uint32_t ReadDocumentOutputValue();

} // namespace Zantor
