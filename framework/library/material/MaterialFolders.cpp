#include "framework/library/material/MaterialFolders.h"

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

ZTIdentifier MaterialFolder;
ZTIdentifier MaterialInstallFolder;
ZTIdentifier MaterialInstall2Folder;
ZTIdentifier DocumentFolder;
ZTIdentifier CommonInstallFolder;

void GetMaterialInstallFolder(ZTString& out) { GetNamedString(MaterialInstallFolder.Get(), out); }

void GetMaterialInstall2Folder(ZTString& out) { GetNamedString(MaterialInstall2Folder.Get(), out); }

} // namespace Zantor
