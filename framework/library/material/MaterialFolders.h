#pragma once
// Where the material side keeps things: every folder is looked up by key, each key an anonymous identifier
// whose path is kept by the named-string table. The getters fail as GetNamedString does (ZTException 2 for a
// key not registered yet, 1 without table). Filled by the application as it starts.
#include <cstdint>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"

namespace Zantor {

class ZTString;
struct SRestoreRecovery;

// "Material" in the family's shared folder (+ "Install", + "Install\Delete"); empty when unknown.
extern ZTIdentifier CommonMaterialFolder;
extern ZTIdentifier CommonInstallFolder;
extern ZTIdentifier CommonInstallDeleteFolder;
// Under the default data folder, whichever data folder the user chose (DefaultDataFolder and
// MaterialDBFolder are the named-string table's).
extern ZTIdentifier PrintCoInfoFolder;
extern ZTIdentifier DocumentDBFolder;
extern ZTIdentifier PreferenceFolder;
// Under the data folder: "Material" and its sub-folders, "Document" and its update folder.
extern ZTIdentifier MaterialFolder;
extern ZTIdentifier MaterialInstallFolder;
extern ZTIdentifier MaterialInstall2Folder;
extern ZTIdentifier MaterialInstallDeleteFolder;
extern ZTIdentifier MaterialAliasFolder;
extern ZTIdentifier MaterialUpdateFolder;
extern ZTIdentifier MaterialUpdateCatalogFolder;
extern ZTIdentifier DocumentFolder;
extern ZTIdentifier DocumentUpdateFolder;
// documents\<family>\QuilvaneModule
extern ZTIdentifier ModuleFolder;

// Fills the registry: the flags, the common, default, database, preference and module folders, the
// configuration's defaults and the data folders. Failures outside the data folder propagate.
void InitUserFolders(const ZTString& dataFolderName, const ZTString& familyFolderName, int32_t writerFlag,
                     int32_t cloudFlag);
// The folder named by "CommonFolder.txt" two, then one level above the program file, else the documents
// folder; + family folder + name. Nothing is created.
void ResolveCommonDataFolder(ZTString& out, const ZTString& name);
void RegisterDatabaseFolders();
// Under the configured data folder, or the default one when none is configured.
void RegisterDataFolders();
// Each of the nine keys by itself: a folder that fails leaves its key empty and notes the failure.
void RegisterFoldersUnder(const ZTString& dataFolder);
// Beside the material folder while a backup is restored: the archive unpacked, the former folder set aside.
void GetMaterialRestoreFolders(ZTString& unpacked, ZTString& aside, const ZTString& materialFolder);
// What RecoverMaterialRestore put right: nothing was left; the library is as it was before the restore;
// the restore had put its library in place, and the former one went to the recycle bin; the former library
// stays set aside, as it cannot go back (something else stands in its place), and everything is kept.
enum : int32_t { kRestoreLeftNothing = 0, kRestoreUndone, kRestoreCompleted, kRestoreKeptAside };
// What a restore cut short left beside the material folder, as its record names it (MaterialRestoreRun.h),
// under the folder-tag store's lock the restore holds across its swap: one cut before the swap is undone
// (the set-aside library back, the unpacked folder removed), one cut after it finished (the archive's store
// made the live one, the catalog rebuilt once the application can, the former library recycled); without
// longSteps the removal and the recycle are left for SettleRecoveredRestore. Nothing without a record whose
// owner is gone.
int32_t RecoverMaterialRestore(const ZTString& materialFolder, bool longSteps = true) noexcept;
// Once the window is up: a restore cut short that this run's start put right (RegisterFoldersUnder), or
// whose set-aside library it could not put back, is told to the user in a notice, once. The unpacked
// folders and the former libraries that the start's registrations before its window (InitUserFolders,
// RecoverDataFolder, RefreshDataFoldersAfterMigration) left are swept and recycled first, behind a progress
// window (SettleRecoveredRestore); one whose step stops or fails is told by the start that finishes it. A
// restore past its swap is finished first too, its catalog rebuilt by the application's rebuild
// (SetMaterialRestoreRebuild).
void NoticeRecoveredRestore();
// The unpacked folder of a restore undone removed entry by entry behind a progress window shown after a few
// seconds; false when a close was asked part way, the rest (and the record naming it) left for the next start.
bool SweepRestoreUnpackedWithProgress(const ZTString& unpacked);
// The former library of a finished restore (or of one cut short) recycled behind a progress window shown
// after a few seconds (a recycle across disks copies it whole); false when a close was asked part way, the
// library then left whole where it was (and the record naming it) for the next start.
bool RecycleRestoreAsideWithProgress(const ZTString& aside);
// What a recovery without its long steps left of the restore at materialFolder (or what one that did not
// look found), done behind their progress windows (the two above), and what is then to be told of it: what
// was finished here; else, for one whose long step was left, nothing (it stopped or failed, and the next
// start tells once it is put right, or another process finished it and told); else what the recovery put
// right itself, whatever its record's place holds since. stopped, when given, says whether a close was
// asked part way.
int32_t SettleRecoveredRestore(const ZTString& materialFolder, const SRestoreRecovery& recovered,
                               bool* stopped = nullptr);
// The notice of what RecoverMaterialRestore answered for materialFolder; nothing for kRestoreLeftNothing.
void ShowRecoveredRestore(int32_t outcome, const ZTString& materialFolder);
// The warning that place, standing at one of a restore's own names, keeps every restore from running until it
// is moved; and the same for what FindRestoreWorkInTheWay finds beside materialFolder (true when it told).
void ShowRestoreWorkInTheWay(const ZTString& place);
bool TellRestoreWorkInTheWay(const ZTString& materialFolder);
// The warning that no restore can start while the last one, past its swap, waits for its catalog rebuild.
void ShowRestoreRebuildPending();
// After a data folder that could not be used: asks the user and, on yes, goes back to the default data
// folder, recycling both catalog database folders. 1 when it did; 0 without a failure, on no, when a sibling
// holds one of the catalogs' locks, or on any error.
int32_t RecoverDataFolder();
// The data folders registered again after a migration, by the start before its window is up.
void RefreshDataFoldersAfterMigration();

void GetMaterialFolder(ZTString& out);
void GetMaterialAliasFolder(ZTString& out);
void GetMaterialInstallFolder(ZTString& out);
void GetMaterialInstall2Folder(ZTString& out);
void GetMaterialCatalogPaths(ZTString& commonFolder, ZTString& materialFolder, ZTString& catalogPath,
                             ZTString& folderTagPath);
void GetDocumentCatalogPaths(ZTString& documentFolder, ZTString& catalogPath, ZTString& folderTagPath);
// The folder-tag stores in the two database folders.
void GetMaterialFolderTagPath(ZTString& out);
void GetDocumentFolderTagPath(ZTString& out);

// The process-wide values InitUserFolders sets.
int32_t GetConfigWriterFlag() noexcept;
void SetConfigWriterFlag(int32_t flag) noexcept;
bool HasDataFolderFailure() noexcept;
void GetFamilyFolderName(ZTString& out);

// Tests only: the program file whose folders are searched for "CommonFolder.txt" (empty: the real one).
void SetProgramFilePathForTests(const ZTString& path);
// Tests only: the process-wide values back to their state before InitUserFolders.
void ResetUserFolderStateForTests();

} // namespace Zantor
