#pragma once
// The environment backup upload (kind 9): the settings files of the family's applications sent to the web
// service as one content of type "environment", and the oldest such contents beyond 30 deleted. Phase 1
// signs in and takes the configuration's snapshot; phase 2 asks the controller's listener which files
// belong to the backup, sends them and prunes. No backup runs while an application of the family does.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTJobInfo;

// Questions to the listener, answered inside the send on the job's thread.
extern ZTIdentifier kEnvBackupMachineIdEvent;      // answer: kEnvBackupTextParam
extern ZTIdentifier kEnvBackupSettingsFilesEvent;  // kEnvBackupAppIndexParam, kEnvBackupPathListParam
extern ZTIdentifier kEnvBackupPlacementFilesEvent;  // the same two; answer: kEnvBackupRootFolderParam
// A notice after a completed backup.
extern ZTIdentifier kEnvBackupFinishedEvent;
extern ZTIdentifier kEnvBackupTextParam;        // ZTString
extern ZTIdentifier kEnvBackupAppIndexParam;    // int32_t: 0, 1 or 2
extern ZTIdentifier kEnvBackupPathListParam;    // ZTStringList*, through ZTEvent::SetPathListPointer
extern ZTIdentifier kEnvBackupRootFolderParam;  // ZTString

// Puts the starters of kind 9 into the controller's table.
void InstallEnvBackupStarters();

void EnvironmentBackupPrepareBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t EnvironmentBackupPrepareDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
void EnvironmentBackupJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t EnvironmentBackupJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);

} // namespace Zantor
