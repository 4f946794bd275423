#pragma once
// A preference store: named settings in a database file, one table per category whose first row holds
// one column per key. A managed store works on the preference manager's in-memory copy of the file; an
// unmanaged one on its own connection to the file.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;
class ZTDBTableRow;

class ZTPreference {
public:
    ZTPreference();
    ~ZTPreference();
    ZTPreference(const ZTPreference&) = delete;
    ZTPreference& operator=(const ZTPreference&) = delete;

    std::shared_ptr<ZTDB> GetWorkingDatabase() const;
    // ZTException 3 without an open working database.
    bool HasCategory(const ZTString& category);
    void OpenCategoryTable(ZTDBTable& table, const ZTString& category);
    void RemoveCategory(const ZTString& category);
    std::shared_ptr<ZTDBTableRow> GetCategoryRow(const ZTString& category);
    std::shared_ptr<ZTDBTableRow> GetVolatileCategoryRow(const ZTString& category);

    // False when not delivered (then the volatile database is tried); ZTException 3 without a row.
    bool GetValue(const ZTString& category, const ZTString& key, ZTDBRecvVariant receiver);
    bool SetValue(const ZTString& category, const ZTString& key, ZTDBVariant value);
    // Into the volatile database: seen by reads of a key the file does not hold, never saved.
    void SetVolatileValue(const ZTString& category, const ZTString& key, ZTDBVariant value);

private:
    friend std::shared_ptr<ZTPreference> OpenManagedPreferenceWith(const ZTString& path, int32_t readOnly);
    friend std::shared_ptr<ZTPreference> OpenPreference(const ZTString& path);

    struct SRowEntry {
        std::shared_ptr<ZTString> category;
        std::shared_ptr<ZTDBTableRow> row;
    };
    using RowCache = std::vector<SRowEntry>;

    ZTDB& OpenWorking();
    std::shared_ptr<ZTDBTableRow> FindRow(RowCache& cache, ZTDB* db, const ZTString& category);
    void NoteChange(const ZTString& category, const ZTString& key);
    void NoteCategoryChange(const ZTString& category);

    std::shared_ptr<ZTDB> m_own;
    std::shared_ptr<ZTDB> m_volatile;
    std::shared_ptr<ZTDB> m_copy;
    RowCache m_rows;
    RowCache m_volatileRows;
};

// ZTException 1 without a preference manager.
std::shared_ptr<ZTPreference> OpenManagedPreference(const ZTString& path);
std::shared_ptr<ZTPreference> OpenManagedPreferenceReadOnly(const ZTString& path);
std::shared_ptr<ZTPreference> OpenPreference(const ZTString& path);
// The folder is the named string of the id (ZTException 2 without one, 1 when empty).
std::shared_ptr<ZTPreference> OpenManagedPreferenceAt(uint32_t folderId, const ZTString& fileName);
std::shared_ptr<ZTPreference> OpenManagedPreferenceReadOnlyAt(uint32_t folderId, const ZTString& fileName);
std::shared_ptr<ZTPreference> OpenPreferenceAt(uint32_t folderId, const ZTString& fileName);

// The application's one preference location; the functions below throw ZTException 1 without it.
void SetAppPreferenceLocation(uint32_t folderId, const ZTString& fileName, const ZTString& category);
void ClearAppPreferenceLocation();
void WriteAppPreferenceInt(const ZTString& key, uint32_t value);
// 1 when the key cannot be read.
uint32_t ReadAppPreferenceUInt(const ZTString& key);
void RemoveAppPreferenceCategory();

} // namespace Zantor
