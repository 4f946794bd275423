#pragma once
// File work on package folders: moving catalog files, scratch copies, packing a file into a catalog
// container and unpacking it, and the test for paths under the material install folders.
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTBriefFolder;

// folder\"catalog.zip" or folder\"catalog.xml" exists (file or folder).
bool HasCatalogFile(const ZTString& folder);
// Copies each of "catalog.zip", "catalog.xml", "info.zip", "info.xml" and "cloud.xml" that stands as a
// file; false when neither form of the catalog was copied. Copy failures reach the caller.
bool CopyCatalogFiles(const ZTString& destinationFolder, const ZTString& sourceFolder);
// Copies folder\name under the same name into a fresh folder of scratch; out receives the copy's path.
// False, nothing left behind, on any failure.
bool CopyToTemporaryFolder(ZTString& out, const ZTString& folder, const ZTString& name, ZTBriefFolder& scratch);
// The same in the calling thread's own scratch folder, which lives as long as the thread.
bool CopyToTemporaryFolder(ZTString& out, const ZTString& folder, const ZTString& name);
// The file becomes a catalog container of its content; false leaves it as it was.
bool PackFileInPlace(const ZTString& path);
// The container's content replaces destination; false leaves destination as it was.
bool UnpackFileTo(const ZTString& destination, const ZTString& containerPath);
// "catalog.zip" and "info.zip" (exactly so) become the same folder's ".xml" names.
void ZipNameToXmlName(ZTString& path);
// The install folder's text stands in path, case folded, ending at a separator or at the path's end.
bool IsInMaterialInstallFolder(const ZTString& path);
bool IsInMaterialInstall2Folder(const ZTString& path);
// A component of path below the material folder is "Alias" (case folded): the path is an alias copy or lies
// in one. The word elsewhere (a package's name, the data folder's own path) does not count.
bool IsInMaterialAliasFolder(const ZTString& path);

// The folders from base (made first when missing) down to folder, one at a time; false when base or a
// component on the way is a link or no folder, or a folder cannot be made.
bool MakeFoldersBelow(const ZTString& folder, const ZTString& base);

// Deletes the listed paths that are files, last first; folders stay, and a file that refuses stays too.
void DeleteCreatedFiles(const std::shared_ptr<ZTStringList>& created);

} // namespace Zantor
