#pragma once
// The process-wide owner of the databases behind managed preference stores: per preference file one
// in-memory copy, loaded when the first store of the file opens and written back at the end, and one
// volatile database that is never saved. Beside it, the start-up and shut-down calls of the settings
// services.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;

class ZTPreferenceManager {
public:
    struct SManageInfo {
        ZTString path;
        std::shared_ptr<ZTDB> volatileDB;
        std::shared_ptr<ZTDB> copy;
        // Set by the first write through a store of the file; an untouched copy is not written back,
        // so a process that only read never replaces what others saved.
        bool changed = false;
    };

    ZTPreferenceManager();

    // Finds the entry of the path (letter case folded) or loads a new one; a failure adds no entry.
    void Register(std::shared_ptr<ZTDB>& volatileDB, std::shared_ptr<ZTDB>& copy, const ZTString& path);
    // Notes a write into a copy the manager handed out.
    void MarkChanged(const ZTDB* copy);
    // Writes every changed copy back over its file; a failing file stops no other, and the first
    // failure is rethrown once all were tried.
    void SaveAll();

private:
    friend void DestroyPreferenceManager();

    std::vector<std::shared_ptr<SManageInfo>> m_entries;
    int32_t m_load = 1;
    bool m_saved = false;
};

void CreatePreferenceManager();
// ZTException 1 when there is no manager.
void RegisterManagedPreference(std::shared_ptr<ZTDB>& volatileDB, std::shared_ptr<ZTDB>& copy,
                               const ZTString& path);
// Nothing when there is no manager.
void MarkManagedPreferenceChanged(const ZTDB* copy);
// Saves once (unless saved already), then frees the manager; a save failure propagates after the manager
// is gone.
void DestroyPreferenceManager();

void RegisterProcessLocks(const ZTString& familyFolder);
void ReleaseProcessLocks();
void InstallWindowPlacementCallbacks();
void ReleaseWindowPlacementCallbacks();

} // namespace Zantor
