/*
 * Keeps one database row per window key, holding the window's frame and its shown state, and
 * offers it to the window layer as plain functions. SetUpPlacementStore must run first: it records
 * the location and makes an unopened ZTDB in g_placement. OpenPlacementStore opens that database
 * when it finds it closed and wraps it in a ZTPlacementStore, so the stores share one connection.
 * The Placement functions at the end go through PlacementStoreOrNone, which turns a failed opening
 * into 0 or false. ReleasePlacementStore ends the use until the next set-up.
 */
#include "framework/settings/ZTPlacementStore.h"

#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"

namespace Zantor {

namespace {

constexpr int32_t kPlacementEqual = 0;

// A non-null db means set-up has run, and fileName is then set too. The path is not looked up
// before the database is opened.
struct SPlacementFile {
    uint32_t folderId = 0;
    std::shared_ptr<ZTString> fileName;
    std::shared_ptr<ZTDB> db;
};
SPlacementFile g_placement;

const ZTString kPlacementTable("Placement");
const ZTString kPlacementKey("Key");
const ZTString kPlacementX("XPos");
const ZTString kPlacementY("YPos");
const ZTString kPlacementWidth("Width");
const ZTString kPlacementHeight("Height");
const ZTString kPlacementVisible("Visible");

std::shared_ptr<ZTPlacementStore> PlacementStoreOrNone() {
    try {
        return OpenPlacementStore();
    } catch (const ZTException&) {
        return nullptr;
    }
}

} // namespace

ZTPlacementStore::ZTPlacementStore(std::shared_ptr<ZTDB> db) : m_db(std::move(db)) {}

// Opens the table and leaves row on the key's row. With add set, a missing row is appended, still
// without its key, so the caller has to write kPlacementKey itself.
bool ZTPlacementStore::FindRow(ZTDBTable& table, ZTDBTableRow& row, const ZTString& key, bool add) {
    m_db->OpenTable(table, kPlacementTable);
    table.SetCondition(ZTDBConditional(kPlacementKey, kPlacementEqual, ZTDBVariant(key)));
    if (table.FindFirstRow(row)) return true;
    if (!add) return false;
    // A table with a condition adds no rows.
    table.ClearConditions();
    return table.AddRow(row);
}

bool ZTPlacementStore::GetPlacement(const ZTString& key, SRect& out) {
    ZTDBTable table;
    ZTDBTableRow row;
    if (!FindRow(table, row, key, false)) return false;
    // Read at full width: a 32-bit read would take a value past the signed plane as the same bits, another place.
    int64_t x = 0, y = 0, w = 0, h = 0;
    row.GetValue(kPlacementX, &x);
    row.GetValue(kPlacementY, &y);
    row.GetValue(kPlacementWidth, &w);
    row.GetValue(kPlacementHeight, &h);
    if (!row.ReadValues()) return false;
    // Each of the four columns must have been delivered: the zeros set above would otherwise pass
    // for a stored position.
    for (const ZTString* column : {&kPlacementX, &kPlacementY, &kPlacementWidth, &kPlacementHeight})
        if (row.GetReadResult(*column) != 1) return false;
    // A negative size, or one that takes an edge past the 32-bit plane, is no place a window had.
    for (const int64_t v : {x, y, w, h})
        if (v != HeldCoordinate(v)) return false;
    // Both terms have passed the check above, so the 64-bit sum cannot overflow. For x =
    // 2147483000 and w = 1000 the right edge is 2147484000, above 2147483647, and the record is
    // refused.
    const int64_t right = x + w, bottom = y + h;
    if (w < 0 || h < 0 || right != HeldCoordinate(right) || bottom != HeldCoordinate(bottom)) return false;
    out = SRect{int32_t(x), int32_t(y), int32_t(right), int32_t(bottom)};
    return true;
}

// The row holds a corner and a size, not two corners: {100, 50, 900, 650} is stored as 100, 50,
// 800, 600, and GetPlacement adds the size back.
void ZTPlacementStore::SetPlacement(const ZTString& key, const SRect& rect) {
    ZTDBTable table;
    ZTDBTableRow row;
    if (!FindRow(table, row, key, true)) return;
    // A row just added has no key yet; without this the next FindRow would miss it and add
    // another.
    row.SetValue(kPlacementKey, ZTDBVariant(key));
    row.SetValue(kPlacementX, ZTDBVariant(rect.left));
    row.SetValue(kPlacementY, ZTDBVariant(rect.top));
    // Subtracted in 64 bits, since two valid edges can lie further apart than 32 bits hold: from
    // -2000000000 to 2000000000 is 4000000000.
    row.SetValue(kPlacementWidth, ZTDBVariant(HeldCoordinate(int64_t(rect.right) - rect.left)));
    row.SetValue(kPlacementHeight, ZTDBVariant(HeldCoordinate(int64_t(rect.bottom) - rect.top)));
    row.WriteValues();
}

// Leaves out untouched when it answers false, so a caller's default survives.
bool ZTPlacementStore::GetVisible(const ZTString& key, int32_t& out) {
    ZTDBTable table;
    ZTDBTableRow row;
    if (!FindRow(table, row, key, false)) return false;
    int32_t visible = 0;
    row.GetValue(kPlacementVisible, &visible);
    if (!row.ReadValues() || row.GetReadResult(kPlacementVisible) != 1) return false;
    out = visible;
    return true;
}

void ZTPlacementStore::SetVisible(const ZTString& key, int32_t visible) {
    ZTDBTable table;
    ZTDBTableRow row;
    if (!FindRow(table, row, key, true)) return;
    row.SetValue(kPlacementKey, ZTDBVariant(key));
    row.SetValue(kPlacementVisible, ZTDBVariant(visible));
    row.WriteValues();
}

// Frame and shown state share the row, so both are forgotten together; a key without a row is left
// alone.
void ZTPlacementStore::Remove(const ZTString& key) {
    ZTDBTable table;
    ZTDBTableRow row;
    if (FindRow(table, row, key, false)) table.DeleteRowById(row.GetRowId());
}

// A second set-up replaces the database object; stores handed out earlier keep the former one
// alive through their own pointer.
void SetUpPlacementStore(uint32_t folderId, const ZTString& fileName) {
    g_placement.folderId = folderId;
    g_placement.fileName = std::make_shared<ZTString>(fileName);
    g_placement.db = std::make_shared<ZTDB>();
}

std::shared_ptr<ZTPlacementStore> OpenPlacementStore() {
    if (!g_placement.db) throw ZTException(3, "", 0, "");
    if (!g_placement.db->IsOpen()) {
        ZTString path;
        GetNamedString(g_placement.folderId, path);
        if (path.GetLength() == 0) throw ZTException(1, "", 0, "");
        AppendPath(path, *g_placement.fileName);
        g_placement.db->Open(kDBKindSQLite, path, 0);
    }
    return std::make_shared<ZTPlacementStore>(g_placement.db);
}

// Afterwards OpenPlacementStore throws 3, so the Placement functions answer 0 or false.
void ReleasePlacementStore() {
    g_placement.fileName.reset();
    g_placement.db.reset();
}

// Either half is enough: a key for which just the shown state was saved counts as recorded.
bool PlacementHasRecord(const ZTString& key) {
    auto store = PlacementStoreOrNone();
    if (!store) return false;
    SRect rect{};
    int32_t visible = 0;
    return store->GetPlacement(key, rect) || store->GetVisible(key, visible);
}

// The 1 says that the store could be opened, not that the key had a row.
int32_t PlacementForget(const ZTString& key) {
    auto store = PlacementStoreOrNone();
    if (!store) return 0;
    store->Remove(key);
    return 1;
}

int32_t PlacementSaveFrame(const ZTString& key, const SRect& rect) {
    auto store = PlacementStoreOrNone();
    if (!store) return 0;
    store->SetPlacement(key, rect);
    return 1;
}

bool PlacementLoadFrame(SRect& rect, const ZTString& key) {
    auto store = PlacementStoreOrNone();
    return store && store->GetPlacement(key, rect);
}

int32_t PlacementSaveVisible(const ZTString& key, int32_t visible) {
    auto store = PlacementStoreOrNone();
    if (!store) return 0;
    store->SetVisible(key, visible);
    return 1;
}

bool PlacementLoadVisible(int32_t& visible, const ZTString& key) {
    auto store = PlacementStoreOrNone();
    return store && store->GetVisible(key, visible);
}

} // namespace Zantor
