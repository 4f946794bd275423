#pragma once
// The folder registry of the material side: each folder is a text of the process-wide named-string table
// kept under an anonymous identifier of its own. The getters fail as GetNamedString does (ZTException 2
// for a key not registered yet, 1 without table).
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTString;

// The user's data folder + "Material" (+ "Install", + "Install2"), and + "Document".
extern ZTIdentifier MaterialFolder;
extern ZTIdentifier MaterialInstallFolder;
extern ZTIdentifier MaterialInstall2Folder;
extern ZTIdentifier DocumentFolder;
// The family's common "Material" folder + "Install"; empty when the common folder is unknown.
extern ZTIdentifier CommonInstallFolder;

void GetMaterialInstallFolder(ZTString& out);
void GetMaterialInstall2Folder(ZTString& out);

} // namespace Zantor
