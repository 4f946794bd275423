#pragma once
// A process-wide table of texts kept under identifier ids (folder paths of the hub and the catalogs).
#include <cstdint>

#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTString;

// The folder of temporary colour files (extracted profiles, colour translation tables), registered by the
// application at start-up.
extern const ZTIdentifier IccTemporaryFolderId;

// Creates the table unless it exists.
void CreateNamedStrings();
// Tests only: they run many data roots in one process; drops the table and its texts.
void ForgetNamedStringsForTests();
// Replaces an earlier text of the id; ZTException code 1 without table.
void SetNamedString(uint32_t id, const ZTString& text);
// ZTException code 2 for an id without entry, code 1 without table.
void GetNamedString(uint32_t id, ZTString& out);

// The anonymous identifier under which the table keeps the user-data root (documents\parent\name).
extern ZTIdentifier UserDataRootIdentifier;
// The registrar that the framework's start-up gives SetUserDataRoot: stores the folder under that
// identifier, creating the table when missing.
void RegisterUserDataRoot(const ZTString& folder);

// The folders of the material catalog's database files and of the application's own data, registered
// while the application sets up its per-user folders.
extern ZTIdentifier MaterialDBFolder;
extern ZTIdentifier DefaultDataFolder;

// The anonymous identifier of the folder where the family's applications leave command files.
extern ZTIdentifier CommandFolderIdentifier;
// Registers documents\parent\name under that identifier; nothing when parent is empty.
void SetCommandFolder(const ZTString& name, const ZTString& parent);

} // namespace Zantor
