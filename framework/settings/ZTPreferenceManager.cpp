#include "framework/settings/ZTPreferenceManager.h"

#include <exception>

#include "framework/db/ZTDB.h"
#include "framework/foundation/ZTException.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPlacementStore.h"

namespace Zantor {

namespace {

std::unique_ptr<ZTPreferenceManager> g_preferenceManager;

} // namespace

ZTPreferenceManager::ZTPreferenceManager() = default;

void ZTPreferenceManager::Register(std::shared_ptr<ZTDB>& volatileDB, std::shared_ptr<ZTDB>& copy,
                                   const ZTString& path) {
    volatileDB.reset();
    copy.reset();
    std::shared_ptr<SManageInfo> entry;
    for (const auto& e : m_entries) {
        if (ZTString::IsEqual(e->path, path, kStringFoldCase)) {
            entry = e;
            break;
        }
    }
    if (!entry) {
        auto made = std::make_shared<SManageInfo>();
        made->path = path;
        made->volatileDB = std::make_shared<ZTDB>();
        made->volatileDB->OpenInMemory();
        if (m_load) {
            made->copy = std::make_shared<ZTDB>();
            made->copy->OpenInMemory();
            ZTDB file;
            file.Open(kDBKindSQLite, path, 0);
            made->copy->CopyFrom(file);
            file.Close();
        }
        m_entries.push_back(made);
        entry = made;
    }
    if (entry->volatileDB && entry->volatileDB->IsOpen()) volatileDB = entry->volatileDB;
    if (entry->copy && entry->copy->IsOpen()) copy = entry->copy;
}

void ZTPreferenceManager::MarkChanged(const ZTDB* copy) {
    for (const auto& e : m_entries)
        if (e->copy.get() == copy) e->changed = true;
}

void ZTPreferenceManager::SaveAll() {
    std::exception_ptr first;
    for (const auto& e : m_entries) {
        if (!e->copy || !e->copy->IsOpen() || !e->changed) continue;
        try {
            ZTDB file;
            file.Open(kDBKindSQLite, e->path, 0);
            e->copy->CopyTo(file);
            file.Close();
            e->changed = false;
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

void CreatePreferenceManager() {
    if (!g_preferenceManager) g_preferenceManager = std::make_unique<ZTPreferenceManager>();
}

void RegisterManagedPreference(std::shared_ptr<ZTDB>& volatileDB, std::shared_ptr<ZTDB>& copy,
                               const ZTString& path) {
    if (!g_preferenceManager) throw ZTException(1, "", 0, "");
    g_preferenceManager->Register(volatileDB, copy, path);
}

void MarkManagedPreferenceChanged(const ZTDB* copy) {
    if (g_preferenceManager) g_preferenceManager->MarkChanged(copy);
}

void DestroyPreferenceManager() {
    if (!g_preferenceManager) return;
    std::unique_ptr<ZTPreferenceManager> manager = std::move(g_preferenceManager);
    if (manager->m_saved) return;
    manager->m_saved = true;
    manager->SaveAll();
}

void RegisterProcessLocks(const ZTString& familyFolder) {
    PrepareInterProcessFolder(familyFolder);
    static const char* const kKeys[] = {
        "ReadDBProcessLock",      "InstallAliasDBProcessLock", "ReadDBProcessLockD",         "ChangeDataFolderPathProcessLock",
        "ReadFolderDBProcessLock", "ReadFolderDBProcessLockD", "TranslationCashDBProcessLock",
    };
    for (int i = 0; i < int(std::size(kKeys)); ++i) RegisterInterProcessLockName(i, ZTString(kKeys[i]));
}

void ReleaseProcessLocks() { ShutdownInterProcess(); }

void InstallWindowPlacementCallbacks() {
    Legacy::InstallPlacementHooks(
        PlacementHasRecord, [](const ZTString& key) { PlacementForget(key); }, PlacementSaveFrame,
        [](const ZTString& key, SRect& rect) { return PlacementLoadFrame(rect, key); }, PlacementSaveVisible,
        [](const ZTString& key, int32_t& visible) { return PlacementLoadVisible(visible, key); });
}

void ReleaseWindowPlacementCallbacks() { Legacy::RemovePlacementHooks(); }

} // namespace Zantor
