#pragma once
// Where windows were and whether they were shown, per window key, in a small database file of the
// application, opened on first use and kept open for the rest of the run.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;
class ZTDBTableRow;

class ZTPlacementStore {
public:
    explicit ZTPlacementStore(std::shared_ptr<ZTDB> db);

    // False when the key has no row or the read failed.
    bool GetPlacement(const ZTString& key, SRect& out);
    void SetPlacement(const ZTString& key, const SRect& rect);
    bool GetVisible(const ZTString& key, int32_t& out);
    void SetVisible(const ZTString& key, int32_t visible);
    void Remove(const ZTString& key);

private:
    bool FindRow(ZTDBTable& table, ZTDBTableRow& row, const ZTString& key, bool add);

    std::shared_ptr<ZTDB> m_db;
};

// The folder's identifier (its path in the named-string table) and the file name; the database opens on
// the first OpenPlacementStore.
void SetUpPlacementStore(uint32_t folderId, const ZTString& fileName);
// ZTException 3 without set-up, 2 for an unregistered folder identifier, 1 for an empty folder path.
std::shared_ptr<ZTPlacementStore> OpenPlacementStore();
void ReleasePlacementStore();

// The store's entries for the window layer: 0 (false) when no store can be opened.
bool PlacementHasRecord(const ZTString& key);
int32_t PlacementForget(const ZTString& key);
int32_t PlacementSaveFrame(const ZTString& key, const SRect& rect);
bool PlacementLoadFrame(SRect& rect, const ZTString& key);
int32_t PlacementSaveVisible(const ZTString& key, int32_t visible);
bool PlacementLoadVisible(int32_t& visible, const ZTString& key);

} // namespace Zantor
