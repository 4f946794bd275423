/*
 * Keeps the description of an element file's tables: one ElemScheme row per table with its id
 * counter, one ParamScheme row per column. ReadSchemes merges the stored description into what the
 * application declared, then checks the counters against the ids in the rows, and should run
 * before NextIndex hands out ids for a loaded file. Columns found only in the file are kept apart
 * and written back by WriteSchemes. Removed elements are queued per scheme and their rows deleted
 * only by FlushRemovals, which goes back through the array to reach the tables owned by a removed
 * element.
 */
#include "framework/db/ZTElementScheme.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {

// These names are stored in files, so changing one would stop existing rows from being found.
// kMainId is a column of the element tables themselves, the others belong to the two scheme
// tables.
const ZTString kDataType("DataType");
const ZTString kElemType("ElemType");
const ZTString kFlag("Flag");
const ZTString kLabelName("LabelName");
const ZTString kLinkTable("LinkTable");
const ZTString kLockSpecified("LockSpecified");
const ZTString kLockType("LockType");
const ZTString kMainId("MainId");
const ZTString kMaxIndex("MaxIndex");
const ZTString kOwnerType("OwnerType");
const ZTString kTableName("TableName");

const ZTString kElemScheme("ElemScheme");
const ZTString kParamScheme("ParamScheme");
// The "<=" of a condition's operators.
constexpr int32_t kAtMost = 4;

// Compares the whole value, not single bits: a mask of two key bits gives -1, just like an element
// type that owns nothing.
int32_t SlotOf(uint32_t bit) {
    for (int32_t i = 0; i < 6; ++i)
        if (kOwnerKeyBits[i] == bit) return i;
    return -1;
}

} // namespace

// Adds to the conditions the table already has, so a caller can narrow by MainId first. Callers
// clear them afterwards if the table is used again.
void AddOwnerKeyConditions(ZTDBTable& table, uint32_t bits, const ZTElementOwnerIds& keys) {
    for (uint32_t bit : kOwnerKeyBits)
        if (bits & bit) table.AddCondition(ZTDBConditional(OwnerKeyColumn(bit), 0, ZTDBVariant(keys.Get(bit))));
}

// The names must stand in the order of kOwnerKeyBits, since SlotOf gives the index for both: the
// second bit there is stored as "LayerId".
const ZTString& OwnerKeyColumn(uint32_t bit) {
    static const ZTString kColumns[6] = {ZTString("CanvasId"), ZTString("LayerId"), ZTString("LayerObjectId"),
                                         ZTString("BankId"),   ZTString("ItemId"),  ZTString("TrackId")};
    static const ZTString kNone;
    const int32_t slot = SlotOf(bit);
    return slot < 0 ? kNone : kColumns[slot];
}

// For a bit without a slot the reference goes to a scratch value of this thread, zeroed on each
// call, so a write through it never reaches a real key.
uint32_t& ZTElementOwnerIds::At(uint32_t bit) {
    static thread_local uint32_t none;
    const int32_t slot = SlotOf(bit);
    none = 0;
    return slot < 0 ? none : ids[slot];
}

uint32_t ZTElementOwnerIds::Get(uint32_t bit) const {
    const int32_t slot = SlotOf(bit);
    return slot < 0 ? 0 : ids[slot];
}

// ---- ZTParameterScheme --------------------------------------------------------------------------------

ZTParameterScheme::ZTParameterScheme(const ZTString& label) : m_label(label) {}

ZTParameterScheme::ZTParameterScheme(const ZTString& label, int32_t dataType, int32_t flag, int32_t lockType,
                                     int32_t lockSpecified)
    : m_label(label), m_dataType(dataType), m_flag(uint32_t(flag)), m_lockType(lockType),
      m_lockSpecified(uint32_t(lockSpecified)) {}

// An owner key column. Recording its bit as the owner type lets a reader that does not declare the
// column still learn that it is a key; lock type 2 gives the widest mask.
ZTParameterScheme::ZTParameterScheme(uint32_t ownerBit)
    : m_label(OwnerKeyColumn(ownerBit)), m_dataType(1), m_ownerType(ownerBit), m_lockType(2) {}

ZTParameterScheme::ZTParameterScheme(const ZTString& label, const std::shared_ptr<ZTElementScheme>& linked,
                                     int32_t flag, int32_t lockType, int32_t lockSpecified, uint32_t ownerType)
    : m_label(label), m_dataType(1), m_flag(uint32_t(flag)), m_ownerType(ownerType), m_lockType(lockType),
      m_lockSpecified(uint32_t(lockSpecified)), m_linked(linked) {}

// GetValue only registers where a column goes, and ReadValues fills them all. ClearRequests comes
// first because the caller has already used this row to fetch the label.
void ZTParameterScheme::ReadFromRow(ZTDBTableRow& row) {
    row.ClearRequests();
    row.GetValue(kDataType, &m_dataType);
    row.GetValue(kFlag, &m_flag);
    row.GetValue(kOwnerType, &m_ownerType);
    row.GetValue(kLockType, &m_lockType);
    row.GetValue(kLockSpecified, &m_lockSpecified);
    row.GetValue(kLinkTable, &m_linkTable);
    row.ReadValues();
}

// Updates the row for this table and label, or adds one. The two key columns are set only on a new
// row, as a found row already matches them.
void ZTParameterScheme::Write(ZTDBTable& paramTable, const ZTString& tableName) const {
    ZTDBTableRow row;
    paramTable.SetCondition(ZTDBConditional(kTableName, 0, ZTDBVariant(tableName)));
    paramTable.AddCondition(ZTDBConditional(kLabelName, 0, ZTDBVariant(m_label)));
    const bool found = paramTable.FindFirstRow(row);
    // Cleared at once, because the same table object serves the next parameter.
    paramTable.ClearConditions();
    if (!found) {
        paramTable.AddRow(row);
        row.SetValue(kTableName, ZTDBVariant(tableName));
        row.SetValue(kLabelName, ZTDBVariant(m_label));
    }
    // A live linked scheme gives its table name itself; a parameter read from a file has only the
    // stored name, which is written back as it came.
    const auto linked = m_linked.lock();
    const ZTString linkTable = linked ? linked->GetTableName() : m_linkTable;
    row.SetValue(kDataType, ZTDBVariant(m_dataType));
    row.SetValue(kFlag, ZTDBVariant(m_flag));
    row.SetValue(kOwnerType, ZTDBVariant(m_ownerType));
    row.SetValue(kLockType, ZTDBVariant(m_lockType));
    row.SetValue(kLockSpecified, ZTDBVariant(m_lockSpecified));
    row.SetValue(kLinkTable, ZTDBVariant(linkTable));
    row.WriteValues();
}

// Type 4 joins both sources: specified 0x8 with base type 0x2 gives 0xA, and with base type 0
// gives 0x9. A lock type not listed here locks as widely as type 2, so an unfamiliar rule never
// locks less than a known one.
uint32_t ZTParameterScheme::GetLockMask(uint32_t baseType) const {
    switch (m_lockType) {
    case 0: return 0;
    case 1: return baseType ? baseType : 0x1;
    case 2: return 0x7FFFFFFF;
    case 3: return m_lockSpecified;
    case 4: return m_lockSpecified | (baseType ? baseType : 0x1);
    default: return 0x7FFFFFFF;
    }
}

// ---- ZTElementScheme ----------------------------------------------------------------------------------

ZTElementScheme::ZTElementScheme(const ZTString& tableName, uint32_t elementType,
                                 const std::shared_ptr<ZTElementSchemeArray>& array)
    : m_array(array), m_elementType(elementType), m_tableName(tableName) {}

void ZTElementScheme::AddParameter(const ZTString& label, int32_t dataType, int32_t flag, int32_t lockType,
                                   int32_t lockSpecified) {
    m_declared.push_back(std::make_shared<ZTParameterScheme>(label, dataType, flag, lockType, lockSpecified));
    m_changed = true;
}

void ZTElementScheme::AddLinkedParameter(const ZTString& label, const std::shared_ptr<ZTElementScheme>& linked,
                                         int32_t flag, int32_t lockType, int32_t lockSpecified,
                                         uint32_t ownerType) {
    m_declared.push_back(std::make_shared<ZTParameterScheme>(label, linked, flag, lockType, lockSpecified, ownerType));
    m_changed = true;
}

// Call once per scheme: the mask is replaced, but the key columns are appended to the declared
// ones on each call.
void ZTElementScheme::SetOwnerKeys(uint32_t bits) {
    m_ownerKeyBits = bits;
    for (uint32_t bit : kOwnerKeyBits)
        if (bits & bit) {
            m_declared.push_back(std::make_shared<ZTParameterScheme>(bit));
            m_changed = true;
        }
}

namespace {
// The ids the counter hands out: 0 is no link, and 2^32-1 the link to no row that a damaged link reads as.
constexpr int64_t kLargestElementId = int64_t(kDBDamagedLink) - 1;
// A counter this close to its end may run out within a session: the table's ids are read once with the
// largest, so that the unused ones below can be handed out then.
constexpr int64_t kIdsNearTheEnd = int64_t(1) << 20;
// Takes 64 bits so that a negative or oversized stored number is rejected before it is narrowed:
// 4294967294 passes, 4294967295 does not.
bool IsElementId(int64_t id) { return id >= 1 && id <= kLargestElementId; }
} // namespace

std::shared_ptr<ZTElementScheme> ZTElementScheme::Read(ZTDBTableRow& row, ZTElementSchemeArray& array) {
    ZTString name;
    uint32_t type = 0;
    int64_t maxIndex = 0;
    row.ClearRequests();
    row.GetValue(kTableName, &name);
    row.GetValue(kElemType, &type);
    row.GetValue(kMaxIndex, &maxIndex);
    row.ReadValues();
    // A row that names no table describes nothing that could be read or written.
    if (row.GetReadResult(kTableName) != 1 || name.GetLength() == 0) return nullptr;
    // A table already declared keeps its own element type; the stored type is used only when the
    // table is new to the array.
    auto scheme = array.FindOrAdd(name, type);
    // A stored count no id could have ended at takes no part: the table's own ids still do.
    scheme->m_maxIndex = row.GetReadResult(kMaxIndex) == 1 && IsElementId(maxIndex) ? uint32_t(maxIndex) : 0;
    return scheme;
}

// Takes the higher of the counter and the largest stored id, then steps past it: a counter of 5
// over rows reaching 9 gives 10. Once the counter is exhausted, gaps are used: with ids 1, 2 and 4
// held, the next calls give 3, then 5.
uint32_t ZTElementScheme::NextIndex() {
    m_maxIndex = std::max(m_maxIndex, m_largestRowId);
    if (m_maxIndex < kLargestElementId) return ++m_maxIndex;
    // The counter at its end (one stored id or counter there is enough): the lowest id that no row holds,
    // up to where the counter stood when the ids were read; past that it handed out every id itself.
    // A wrapped counter would hand out the ids of the first elements again.
    while (m_nextUnused != 0 && m_nextUnused <= m_unusedLimit) {
        // Both the candidate and m_usedAt only move forward, so all calls together walk the sorted
        // list once. Repeated ids in it are stepped over by the same loop.
        const uint32_t id = m_nextUnused++;
        while (m_usedAt < m_usedIds.size() && m_usedIds[m_usedAt] < id) ++m_usedAt;
        if (m_usedAt < m_usedIds.size() && m_usedIds[m_usedAt] == id) continue;
        return id;
    }
    throw ZTException(2, __FILE__, __LINE__, "no element id left in the table");
}

// Raises m_largestRowId to the highest usable MainId among the rows; m_maxIndex itself is left for
// NextIndex to raise. The full list of ids is read only when the higher of the two is at least
// 4293918718, so ordinary tables cost a single row.
void ZTElementScheme::ReadLargestRowId(ZTDB& db) {
    // A counter near its end over a table that holds no id (none stored, no id column, no table) has every
    // id below it free.
    const auto noIdHeld = [this] {
        const uint32_t top = std::max(m_maxIndex, m_largestRowId);
        if (top >= kLargestElementId - kIdsNearTheEnd) FreeBelow(top);
    };
    ZTDBTable table;
    if (!db.HasTable(m_tableName) || !db.OpenExistingTable(table, m_tableName)) return noIdHeld();
    std::vector<ZTDBColumnInfo> columns;
    table.GetColumns(columns);
    const bool hasMainId = std::any_of(columns.begin(), columns.end(),
                                       [](const ZTDBColumnInfo& c) { return c.name && ZTString::IsEqual(*c.name, kMainId); });
    if (!hasMainId) return noIdHeld();
    // A damaged id past the ids the counter hands out (or a text or blob, which sort after every number)
    // would end the counter at once: only the ids it can hand out take part.
    table.SetCondition(ZTDBConditional(kMainId, kAtMost, ZTDBVariant(kLargestElementId)));
    table.AddOrder(kMainId, 1);
    ZTDBTableRow row;
    if (!table.FindFirstRow(row)) return noIdHeld();
    int64_t largest = 0;
    row.ClearRequests();
    row.GetValue(kMainId, &largest);
    row.ReadValues();
    // The largest id at most the bound is negative only when no id of the table is one the counter gave.
    if (row.GetReadResult(kMainId) == 1 && IsElementId(largest))
        m_largestRowId = std::max(m_largestRowId, uint32_t(largest));
    const uint32_t top = std::max(m_maxIndex, m_largestRowId);
    if (top < kLargestElementId - kIdsNearTheEnd) return;
    ReadUsedIds(table, top);
}

// Starts with no id held, so every id from 1 to top can be handed out; ReadUsedIds then fills in
// the held ones.
void ZTElementScheme::FreeBelow(uint32_t top) {
    m_usedIds.clear();
    m_usedAt = 0;
    m_nextUnused = 1;
    m_unusedLimit = top;
}

void ZTElementScheme::ReadUsedIds(ZTDBTable& table, uint32_t top) {
    FreeBelow(top);
    table.SetCondition(ZTDBConditional(kMainId, kAtMost, ZTDBVariant(kLargestElementId)));
    ZTDBTableRow row;
    if (table.SelectRows(row)) {
        do {
            int64_t id = 0;
            row.ClearRequests();
            row.GetValue(kMainId, &id);
            row.ReadValues();
            if (row.GetReadResult(kMainId) == 1 && IsElementId(id)) m_usedIds.push_back(uint32_t(id));
        } while (table.NextRow(row));
    }
    // NextIndex depends on ascending order, whatever order the rows came in.
    std::sort(m_usedIds.begin(), m_usedIds.end());
}

// Keeps stored columns that nobody declared as unknown parameters, so that Write can put them
// back. Rows without a readable label, or with one already met, are skipped but still counted.
void ZTElementScheme::ReadParameters(ZTDBTable& paramTable) {
    const size_t declared = m_declared.size();
    paramTable.SetCondition(ZTDBConditional(kTableName, 0, ZTDBVariant(m_tableName)));
    ZTDBTableRow row;
    size_t rows = 0;
    // The labels declared or met so far, looked up once a row: a file of many rows is read in one pass.
    std::unordered_set<std::u16string_view> labels;
    for (const auto* list : {&m_declared, &m_unknown})
        for (const auto& p : *list) labels.insert(p->GetLabel().GetView());
    if (paramTable.SelectRows(row)) {
        do {
            ++rows;
            ZTString label;
            row.ClearRequests();
            row.GetValue(kLabelName, &label);
            row.ReadValues();
            if (row.GetReadResult(kLabelName) != 1 || labels.count(label.GetView())) continue;
            auto parameter = std::make_shared<ZTParameterScheme>(label);
            parameter->ReadFromRow(row);
            m_unknown.push_back(parameter);
            // The set holds views, so it must point into the label owned by the parameter; the
            // local label is gone at the end of this pass.
            labels.insert(parameter->GetLabel().GetView());
            // An undeclared key column takes part in row conditions from here on, so deletions
            // still tell apart equal ids under different owners.
            m_ownerKeyBits |= parameter->GetOwnerType();
        } while (paramTable.NextRow(row));
    }
    paramTable.ClearRowList();
    paramTable.ClearConditions();
    // The declared columns need no rewriting only if the file has exactly as many rows for this
    // table and nothing unknown. With 5 declared and 4 stored, the flag stays set and the next
    // Write adds the missing one.
    if (m_unknown.empty() && rows == declared) m_changed = false;
}

// A forced write puts out the declared columns but leaves m_changed alone, so a pending change
// still reaches the next ordinary write. Unknown columns and the table's own row are written every
// time, the latter because the counter moves.
void ZTElementScheme::Write(ZTDBTable& paramTable, ZTDBTable& elemTable, bool force) {
    if (m_changed || force) {
        for (const auto& p : m_declared) p->Write(paramTable, m_tableName);
        if (!force) m_changed = false;
    }
    for (const auto& p : m_unknown) p->Write(paramTable, m_tableName);
    ZTDBTableRow row;
    elemTable.SetCondition(ZTDBConditional(kTableName, 0, ZTDBVariant(m_tableName)));
    const bool found = elemTable.FindFirstRow(row);
    elemTable.ClearConditions();
    if (!found) {
        elemTable.AddRow(row);
        row.SetValue(kTableName, ZTDBVariant(m_tableName));
    }
    row.SetValue(kElemType, ZTDBVariant(m_elementType));
    row.SetValue(kMaxIndex, ZTDBVariant(m_maxIndex));
    row.WriteValues();
}

// Nothing is deleted yet; the owner keys are kept because the MainId alone may also occur under
// another owner.
void ZTElementScheme::AddRemoval(uint32_t mainId, const ZTElementOwnerIds& keys) {
    m_removals.push_back(Removal{keys, mainId});
}

// Takes back one queued entry with the same id and keys. After a flush that emptied the list there
// is nothing to find, and the call does nothing.
void ZTElementScheme::CancelRemoval(uint32_t mainId, const ZTElementOwnerIds& keys) {
    const Removal wanted{keys, mainId};
    auto it = std::find(m_removals.begin(), m_removals.end(), wanted);
    if (it != m_removals.end()) m_removals.erase(it);
}

// Drops the queued removals that agree with keys in every bit of keyBits. For canvas 3 and layer
// 7, an entry under canvas 3 and layer 8 stays.
void ZTElementScheme::ForgetRemovals(uint32_t keyBits, const ZTElementOwnerIds& keys) {
    std::erase_if(m_removals, [&](const Removal& r) {
        for (uint32_t bit : kOwnerKeyBits)
            if ((keyBits & bit) && r.keys.Get(bit) != keys.Get(bit)) return false;
        return true;
    });
}

// Deletes the rows owned by each removed element, then its own row. With keep the queue survives,
// so a later flush deletes the same rows again, in whichever database it is given.
void ZTElementScheme::FlushRemovals(ZTDB& db, bool keep) {
    if (m_removals.empty()) return;
    if (m_elementType != 0) {
        if (auto array = m_array.lock()) {
            for (const Removal& r : m_removals) {
                ZTElementOwnerIds keys = r.keys;
                // The removed element becomes an owner key for its children: layer 7 of canvas 3
                // turns into canvas 3, layer 7. An element type without a slot leaves the keys as
                // they are.
                if (SlotOf(m_elementType) >= 0) keys.At(m_elementType) = r.mainId;
                array->DeleteChildRows(db, m_elementType, keys);
            }
        }
    }
    if (db.HasTable(m_tableName)) {
        ZTDBTable table;
        db.OpenTable(table, m_tableName);
        for (const Removal& r : m_removals) {
            table.SetCondition(ZTDBConditional(kMainId, 0, ZTDBVariant(r.mainId)));
            AddOwnerKeyConditions(table, m_ownerKeyBits, r.keys);
            table.DeleteRows();
            table.ClearConditions();
        }
    }
    if (!keep) m_removals.clear();
}

// Deletes by all of this table's key bits. DeleteChildRows calls it only for tables that carry the
// owner's bit; without any key bit no condition would limit the deletion.
void ZTElementScheme::DeleteRowsOfOwner(ZTDB& db, const ZTElementOwnerIds& keys) {
    if (!db.HasTable(m_tableName)) return;
    ZTDBTable table;
    db.OpenTable(table, m_tableName);
    AddOwnerKeyConditions(table, m_ownerKeyBits, keys);
    table.DeleteRows();
    table.ClearConditions();
}

// ---- ZTElementSchemeArray -----------------------------------------------------------------------------

std::shared_ptr<ZTElementSchemeArray> ZTElementSchemeArray::Create() {
    std::shared_ptr<ZTElementSchemeArray> array(new ZTElementSchemeArray());
    // Must be set before any scheme is added: FindOrAdd passes it on, and a scheme without its
    // array skips the child rows when flushing.
    array->m_self = array;
    return array;
}

std::shared_ptr<ZTElementScheme> ZTElementSchemeArray::Find(const ZTString& tableName) const {
    for (const auto& s : m_schemes)
        if (ZTString::IsEqual(s->GetTableName(), tableName)) return s;
    return nullptr;
}

// An existing entry is returned unchanged, even if elementType differs from its own.
std::shared_ptr<ZTElementScheme> ZTElementSchemeArray::FindOrAdd(const ZTString& tableName, uint32_t elementType) {
    if (auto found = Find(tableName)) return found;
    m_schemes.push_back(std::make_shared<ZTElementScheme>(tableName, elementType, m_self.lock()));
    return m_schemes.back();
}

// Takes the scheme out of the list only; rows already stored for the table stay in the file.
void ZTElementSchemeArray::Remove(const ZTString& tableName) {
    for (auto it = m_schemes.begin(); it != m_schemes.end(); ++it)
        if (ZTString::IsEqual((*it)->GetTableName(), tableName)) {
            m_schemes.erase(it);
            return;
        }
}

// The second step covers every scheme in the list, so a declared table gets its ids checked even
// when the file stores no description of it.
void ZTElementSchemeArray::ReadSchemes(ZTDB& db) {
    ReadStoredSchemes(db);
    // The stored counters are trusted no further than the rows: a file that lost or lowered them would
    // otherwise give a new element the id of one it holds.
    for (const auto& s : m_schemes) s->ReadLargestRowId(db);
}

// Needs both scheme tables; if either cannot be opened, the declared schemes stand as they are.
void ZTElementSchemeArray::ReadStoredSchemes(ZTDB& db) {
    ZTDBTable elemTable, paramTable;
    if (!db.OpenExistingTable(elemTable, kElemScheme) || !db.OpenExistingTable(paramTable, kParamScheme)) return;
    ZTDBTableRow row;
    if (!elemTable.SelectRows(row)) return;
    do {
        if (auto scheme = ZTElementScheme::Read(row, *this)) scheme->ReadParameters(paramTable);
    } while (elemTable.NextRow(row));
    elemTable.ClearRowList();
}

void ZTElementSchemeArray::WriteSchemes(ZTDB& db, bool force) {
    ZTDBTable elemTable, paramTable;
    db.OpenTable(elemTable, kElemScheme);
    db.OpenTable(paramTable, kParamScheme);
    for (const auto& s : m_schemes) s->Write(paramTable, elemTable, force);
}

// Goes over a copy, which keeps each scheme alive and the loop valid should the list change during
// the database calls.
void ZTElementSchemeArray::FlushRemovals(ZTDB& db, bool keep) {
    for (const auto& s : std::vector<std::shared_ptr<ZTElementScheme>>(m_schemes)) s->FlushRemovals(db, keep);
}

// Each table that carries ownerBit is matched on all its own key bits, so keys must hold the
// ancestors' ids as well as the owner's.
void ZTElementSchemeArray::DeleteChildRows(ZTDB& db, uint32_t ownerBit, const ZTElementOwnerIds& keys) {
    for (const auto& s : std::vector<std::shared_ptr<ZTElementScheme>>(m_schemes))
        if (s->GetOwnerKeyBits() & ownerBit) s->DeleteRowsOfOwner(db, keys);
}

void ZTElementSchemeArray::ForgetRemovals(uint32_t keyBits, const ZTElementOwnerIds& keys) {
    for (const auto& s : m_schemes)
        if (s->GetOwnerKeyBits() & keyBits) s->ForgetRemovals(keyBits, keys);
}

} // namespace Zantor
