#pragma once
// The process-wide owner of the databases behind managed preference stores: per preference file one
// in-memory copy, loaded when the first store of the file opens and written back at the end, and one
// volatile database that is never saved. Beside it, the start-up and shut-down calls of the settings
// services.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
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
        // What this process wrote through the stores of the file: at the end only these go into the file
        // as it is then, so that what other programs saved meanwhile stays. An untouched copy writes
        // nothing.
        std::set<std::pair<std::string, std::string>> changedKeys;  // category, key (UTF-8)
        std::set<std::string> changedCategories;                   // written or removed whole
        bool IsChanged() const { return !changedKeys.empty() || !changedCategories.empty(); }
    };

    ZTPreferenceManager();

    // Finds the entry of the path (letter case folded) or loads a new one; a failure adds no entry.
    void Register(std::shared_ptr<ZTDB>& volatileDB, std::shared_ptr<ZTDB>& copy, const ZTString& path);
    // Notes a write of one key into a copy the manager handed out.
    void MarkChanged(const ZTDB* copy, const ZTString& category, const ZTString& key);
    // Notes a category of a copy written or removed as a whole.
    void MarkCategoryChanged(const ZTDB* copy, const ZTString& category);
    // Writes what changed in each copy into its file as the file is now, in one unit; a failing file stops
    // no other, and the first failure is rethrown once all were tried.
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
void MarkManagedPreferenceChanged(const ZTDB* copy, const ZTString& category, const ZTString& key);
void MarkManagedCategoryChanged(const ZTDB* copy, const ZTString& category);
// Saves once (unless saved already), then frees the manager; a save failure propagates after the manager
// is gone.
void DestroyPreferenceManager();

void RegisterProcessLocks(const ZTString& familyFolder);
void ReleaseProcessLocks();
void InstallWindowPlacementCallbacks();
void ReleaseWindowPlacementCallbacks();

} // namespace Zantor
