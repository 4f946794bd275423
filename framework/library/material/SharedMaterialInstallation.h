#pragma once
// The material packages an installer put into the family's common folder for every user of the computer:
// the regular run that brings one user's catalog in line with it (new groups copied in and registered,
// vanished groups and the packages of the delete lists withdrawn), and the forced run that copies every
// shared package again. Both run on the calling thread.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct SCatalogInfo;
class ZTMaterialManager;
class ZTMaterialModifier;
class ZTProgress;

struct SSharedInstallArguments {
    // Nothing happens without one.
    std::shared_ptr<ZTMaterialManager> manager;
    // Only groups whose names contain it (letter case folded); empty for every group.
    ZTString filter;
    // 1 when the hub moved an earlier product's common folder over during this start.
    int32_t migrated = 0;
    std::shared_ptr<ZTProgress> progress;
};

// What the regular run found of an earlier one cut short, by that run's record: nothing; a step it undid
// (a copy cut part way recycled, a group folder without its marker removed); a step it finished (a whole
// copy registered, a group folder given its marker). The group stays pending and is made whole by the run.
enum : int32_t { kSharedInstallLeftNothing = 0, kSharedInstallUndone, kSharedInstallFinished };

// The whole run, under the exclusive side of "InstallAliasDBProcessLock" (nothing at all when it is not
// had within 10 seconds). A package that cannot be read or copied is left out and the run goes on; a stop
// asked through the progress ends it between packages, the rest left for the next run. Each group folder
// made and each package copied is written first in the run's record beside the material folder, which the
// next run reads before anything else. Answers what it found of an earlier run cut short; reinstallRecovered,
// when given, receives what it found of a forced reinstallation cut short (RecoverSharedReinstallWorkIn).
int32_t InstallSharedMaterials(SSharedInstallArguments arguments, int32_t* reinstallRecovered = nullptr);

// The catalog row of a shared package with the alias code, by the package's catalog and material uuids;
// empty when the catalog was read and holds none. ZTException when the catalog could not be read (a sibling
// holding its lock): no caller may take that for a package the user does not have.
std::shared_ptr<ZTMaterialModifier> FindSharedPackageRow(const std::shared_ptr<ZTMaterialManager>& manager,
                                                         const SCatalogInfo& info, int32_t alias);

// Where a new copy of the package named name goes in group: that name when nothing stands there; else, as
// an entry no record names is not the runs' (a user's file, folder or link, or its case twin), the first free
// short name of the runs' own beside it, whatever the package's name. Empty when none is free.
ZTString FreeSharedCopyPlace(const ZTString& group, const ZTString& name);

// The limit of the wait of both runs for "InstallAliasDBProcessLock".
inline constexpr double kSharedInstallLockSeconds = 10.0;

// Beside the material folder the install folder lies in (its parent's parent), where no walk of the
// library looks: the place of the runs' records and work folders, by their short names.
ZTString SharedInstallSidePath(const ZTString& installFolder, const ZTString& name);
// A folder renamed on its volume; ZTException 1 when the system refuses.
void MoveSharedFolder(const ZTString& from, const ZTString& to);
// What a forced reinstallation of the install folder's packages cut short left, as its record (beside the
// material folder) names it: a replacement cut before its rows were begun is undone (the new copy goes,
// the parked copies back to their places), one cut after that is finished (the rows written again in the
// manager's catalog where they are not known to stand, the parked copies recycled); the record and the work
// folder then go. Nothing without a record whose owner is gone. Answers kSharedInstallUndone or
// kSharedInstallFinished for the replacement it put right, kSharedInstallLeftNothing when none was in hand
// (or a parked copy could not go back yet: the record stays). ZTException when the rows cannot be written:
// the record stays for a later start, nothing to tell.
int32_t RecoverSharedReinstallWorkIn(const ZTString& installFolder, const std::shared_ptr<ZTMaterialManager>& manager);

// The alert shown before a run that has work to do.
inline constexpr uint32_t kSharedInstallNoticeText = 0x390001;
// The notices of a run cut short that the next run put right: the step it was in undone, or finished; the
// same of a forced reinstallation.
inline constexpr uint32_t kSharedInstallUndoneText = 0x390008, kSharedInstallFinishedText = 0x390009;
inline constexpr uint32_t kSharedReinstallUndoneText = 0x39000A, kSharedReinstallFinishedText = 0x39000B;

// Once the run is over and its progress window gone: what a run answered of an earlier regular run and of an
// earlier forced reinstallation cut short, told to the user in one notice, both when both were put right;
// nothing for kSharedInstallLeftNothing.
void ShowRecoveredSharedInstall(int32_t recovered, int32_t reinstallRecovered = kSharedInstallLeftNothing);

} // namespace Zantor
