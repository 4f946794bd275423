#include "framework/settings/ZTPreferenceManager.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPlacementStore.h"

namespace Zantor {

namespace {

std::unique_ptr<ZTPreferenceManager> g_preferenceManager;

std::string Utf8Of(const ZTString& text) {
    ZTData bytes;
    StringToUTF8(bytes, text);
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
}

bool IsDamageCode(int rc) { return (rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT; }

// Whether the file is there and not a database SQLite can read: not one at all, or one whose check
// fails. A file that is only locked, or missing, is not damaged.
bool IsDamagedDatabaseFile(const ZTString& path) {
    const std::string host = DatabaseHostPath(path, false);
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    bool damaged = IsDamageCode(rc);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(check);
            if (rc == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
                damaged = !text || std::string(text) != "ok";
            } else {
                damaged = IsDamageCode(rc);
            }
        } else {
            damaged = IsDamageCode(rc);
        }
        sqlite3_finalize(check);
    }
    sqlite3_close_v2(db);
    return damaged;
}

// The damaged file moved aside under a name with the time, so that nothing of it is lost.
ZTString MoveDamagedAside(const ZTString& path) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, ".damaged-%Y%m%d-%H%M%S", &local);
    ZTString aside = path;
    aside.Append(ZTString(stamp));
    RenameFile(aside, path);
    return aside;
}

// The file's tables in the copy. A damaged file is moved aside and the copy starts empty (the callers
// write their defaults), said once on stderr; any other failure carries the file's path.
void LoadCopy(std::shared_ptr<ZTDB>& copy, const ZTString& path) {
    try {
        ZTDB file;
        file.Open(kDBKindSQLite, path, 0);
        copy->CopyFrom(file);
        file.Close();
        // The copy takes damaged pages as they are: the file is checked before they are used.
        if (!IsDamagedDatabaseFile(path)) return;
    } catch (const ZTFileException&) {
        throw;
    } catch (const ZTException& e) {
        if (!IsDamagedDatabaseFile(path)) throw ZTFileException(e.GetCode(), __FILE__, __LINE__, "", path);
    }
    copy = std::make_shared<ZTDB>();
    copy->OpenInMemory();
    const ZTString aside = MoveDamagedAside(path);
    std::fprintf(stderr, "settings: %s is damaged; it was moved to %s and the settings start anew\n",
                 Utf8Of(path).c_str(), Utf8Of(aside).c_str());
    std::fflush(stderr);
}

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
            LoadCopy(made->copy, path);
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
