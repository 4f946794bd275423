#pragma once
// The sibling applications' environment settings as backup and restore see them: which setting kinds take
// part, which only move between equal platforms, the preference database's name in a backup, where each
// sibling keeps its data, the files a backup collects, and the once-a-day bookkeeping in "Config.sqlite".
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// Sibling indexes: 0 the painting, 1 the animation, 2 the modelling application; any other takes part in
// nothing.
bool IsBackedUpSettingKind(const ZTString& kind, int32_t index);
// runningPlatform and backupPlatform are "win" or "mac".
bool CanRestoreSettingKind(const ZTString& kind, const ZTString& runningPlatform, const ZTString& backupPlatform,
                           int32_t index);
// The "Preference" kind's database takes its platform's name in a backup; anything else is left.
void MapPreferenceFileForPlatform(ZTString& path, const ZTString& kind, const ZTString& platform, int32_t index);

// Nothing is created.
void GetSiblingSettingsRoot(ZTString& out);
void GetSiblingAppDataFolder(ZTString& out, int32_t index);
void GetSiblingPlacementFolder(ZTString& out, int32_t index);
void GetSiblingCacheFolder(ZTString& out, int32_t index);

using RDPathList = std::vector<std::shared_ptr<ZTString>>;
// Every non-hidden file below an existing folder, in listing order, subfolders where they are met.
void CollectFiles(RDPathList& list, const ZTString& folder);
// folder receives the sibling's settings folder; failures end the collection with what it has.
void CollectSiblingSettingFiles(RDPathList& list, ZTString& folder, int32_t index);
void CollectSiblingPlacementFiles(RDPathList& list, int32_t index);

// True when no backup was recorded yet today (the day's first record then writes both keys).
bool IsNewSettingsBackupDay();
void RecordSettingsBackupTime();
// Back to the state a process starts with (tests).
void ResetSettingsBackupDayForTests();

} // namespace Zantor::Rhodane
