#pragma once
// The per-user folder tree of the hub and the family: every folder is registered once at start-up in the
// named-string table under its identifier and found only through it; the local pages that the embedded
// browser shows, a per-user page folder overriding the installed one.
#include <cstdint>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

extern ZTIdentifier CacheFolderId;
extern ZTIdentifier UserPreferenceFolderId;
extern ZTIdentifier InstallHtmlFolderId;
extern ZTIdentifier InstallImageFolderId;
extern ZTIdentifier PlacementFolderId;
extern ZTIdentifier PreferenceFolderId;
extern ZTIdentifier DontShowMessageFolderId;
extern ZTIdentifier MaterialSettingsFolderId;
extern ZTIdentifier DocumentSettingsFolderId;
extern ZTIdentifier HtmlFolderId;
extern ZTIdentifier NotificationFolderId;
extern ZTIdentifier WebWhiteListFolderId;
extern ZTIdentifier VelmoraSettingsFolderId;
extern ZTIdentifier BriselSettingsFolderId;
extern ZTIdentifier OstraneSettingsFolderId;

// U (the hub's per-user folder) and D (the family's shared data folder) of the module record.
void GetUserFolder(ZTString& out);
void GetDataFolder(ZTString& out);

void GetCacheFolder(ZTString& out);
void GetPreferenceFolder(ZTString& out);
void GetPlacementFolder(ZTString& out);
void GetIccTemporaryFolder(ZTString& out);
void GetInstallSettingsFolder(ZTString& out);
// flag set: the older installation's folder; 0: U (respectively D).
void GetLegacyUserFolder(ZTString& out, int32_t flag);
void GetLegacyDataFolder(ZTString& out, int32_t flag);

// Builds the tree in its order, copying an older installation's U and D once; a file standing where a
// folder belongs throws ZTFileException code 200.
void BuildUserFolderTree();

// Page paths: the page in the local page folder, else in the installed one.
void GetMaterialPagePath(ZTString& out, int32_t edit);
void GetMaterialGrowthPagePath(ZTString& out);
void GetProjectEditPagePath(ZTString& out);
void GetStartOutputPagePath(ZTString& out, int32_t kind);
void GetMaterialIndexPagePath(ZTString& out, int32_t folderOnly);
void GetProjectPagePath(ZTString& out, int32_t kind);
void GetProjectHeaderPagePath(ZTString& out, int32_t kind);
void GetLocalHtmlPath(ZTString& out, const ZTString& name);
void GetUserThumbnailPath(ZTString& out);

} // namespace Zantor::Rhodane
