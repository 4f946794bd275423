/*
 * Keeps which tags belong to which elements in the catalog, as three independent sets of two
 * tables: one row per tag title, and one row per pair of tag and element, where the tag is named
 * by its title row's id. The free functions build a title object and a map object over the same
 * database for each call and carry ids from one to the other. Tables bind on demand: an add
 * creates a missing table, while a lookup or delete treats it as empty. No transaction is opened
 * here, so an operation of several steps is atomic only within the caller's unit.
 */
#include "framework/library/tags/ZTTagTables.h"

#include <limits>
#include <utility>
#include <vector>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/db/ZTDBSource.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {

const ZTString kTitle("Title");
const ZTString kTagId("TagId");
const ZTString kElementId("ElementId");

// Each title table goes with the map table named after it. Row ids are unique only within one
// title table, so an id found in one set means nothing in another.
const ZTString kTagTable("Tag");
const ZTString kTagMapTable("TableTagElementMap");
const ZTString kSystemTagTable("SystemTag");
const ZTString kSystemTagMapTable("TableSystemTagElementMap");
const ZTString kFolderTagTable("FolderTag");
const ZTString kFolderTagMapTable("TableFolderTagElementMap");

// Raised when the catalog adds no row, or when a row id does not fit the 32-bit ids that the map
// tables store.
[[noreturn]] void RowRefused() { throw ZTException(101, "", 0, ""); }

// A delete the catalog refused leaves rows that name what the caller's unit removes: the unit fails instead.
void Deleted(bool done) {
    if (!done) throw ZTException(101, __FILE__, __LINE__, "the catalog refused to delete a tag row");
}

// Answers whether the table can be used. With create false a missing table gives false and stays
// unbound, so the next call looks for it again and finds it once another object has made it.
bool BindTable(ZTDB& db, ZTDBTable& table, const ZTString& name, bool create) {
    if (table.IsBound()) return true;
    if (create) {
        db.OpenTable(table, name);
        return true;
    }
    return db.OpenExistingTable(table, name);
}

// Clears the table's conditions when the lookup ends, also by an exception.
class SConditionsScope {
public:
    explicit SConditionsScope(ZTDBTable& table) : m_table(table) {}
    // Conditions stay on the table object after a query, so without this the next search or delete
    // through the same object would still be narrowed by them.
    ~SConditionsScope() { m_table.ClearConditions(); }
    SConditionsScope(const SConditionsScope&) = delete;
    SConditionsScope& operator=(const SConditionsScope&) = delete;

private:
    ZTDBTable& m_table;
};

// Both columns of a pair, equal. The tag's term is written "+TagId" so that SQLite takes the element's
// index, whose rows are few: with both columns plain it may take the tag's and read every row of the tag,
// as many as the catalog's elements.
void SetPairCondition(ZTDBTable& table, const STagElementPair& pair) {
    // The values must follow the order of the question marks, the element first, although the pair
    // itself lists the tag first.
    static const ZTString kPairTerms("\"ElementId\" = ? AND +\"TagId\" = ?");
    table.SetCondition(ZTDBConditional(kPairTerms, {ZTDBVariant(pair.elementId), ZTDBVariant(pair.tagId)}));
}

// Decides whether a constructor may create its table; with no source or a read-only one, it binds
// only a table that already exists.
bool IsWritable(ZTDB& db) { return db.GetSource() && !db.GetSource()->IsReadOnly(); }

} // namespace

// The check comes before the cast, and out is left untouched on failure.
bool NarrowToInt32(int64_t value, int32_t& out) {
    if (value < int64_t(std::numeric_limits<int32_t>::min()) || value > int64_t(std::numeric_limits<int32_t>::max()))
        return false;
    out = int32_t(value);
    return true;
}

// Answers false, with out unchanged, when the column delivers no value or one that is not a whole
// 32-bit number.
bool ReadRowInt32(ZTDBTable& table, int64_t rowId, const ZTString& column, int32_t& out) {
    ZTDBTableRow row;
    table.AttachRow(row, rowId);
    // Read as a number, so that a fraction, which SQL compares equal to no id, names no row here either: an
    // integer read would take it toward zero. Every 32-bit value is exact in a double.
    double number = 0.0;
    row.GetValue(column, &number);
    row.ReadValues();
    const bool delivered = row.GetReadResult(column) == 1;
    row.ClearRequests();
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    // It must precede the cast below, since converting a double outside the range of int64_t is
    // undefined.
    if (!delivered || !(number >= double(std::numeric_limits<int32_t>::min()) &&
                        number <= double(std::numeric_limits<int32_t>::max())))
        return false;
    const int64_t whole = int64_t(number);
    // The cast cuts the fraction off, so comparing back exposes it: 2.5 becomes 2, which differs
    // and is refused, while 2.0 passes as 2.
    return double(whole) == number && NarrowToInt32(whole, out);
}

int32_t TagTableId(int64_t rowId) {
    // Stricter than NarrowToInt32 by one value: the lowest 32-bit number is refused as an id too.
    if (rowId <= int64_t(std::numeric_limits<int32_t>::min()) || rowId > int64_t(std::numeric_limits<int32_t>::max()))
        RowRefused();
    return int32_t(rowId);
}

ZTTagTitleDB::ZTTagTitleDB(ZTDB& db, const ZTString& tableName) : m_db(db), m_name(tableName) { Bind(IsWritable(db)); }

ZTTagTitleDB::~ZTTagTitleDB() = default;

bool ZTTagTitleDB::Bind(bool create) { return BindTable(m_db, m_table, m_name, create); }

// Gives the id of the first matching row, or kNoTagId when the table or the title is missing. If
// several rows match, the others are not reported; DeleteTagsByTitle handles them all.
int32_t ZTTagTitleDB::FindTagId(const ZTString& title) {
    if (!Bind(false)) return kNoTagId;
    ZTDBTableRow row;
    bool found = false;
    {
        SConditionsScope scope(m_table);
        m_table.SetCondition(ZTDBConditional(kTitle, 0, ZTDBVariant(title)));
        found = m_table.FindFirstRow(row);
    }
    return found ? TagTableId(row.GetRowId()) : kNoTagId;
}

// The id is checked before the title is written, so a row with an unusable id never receives one.
// If any step throws, outId stays unwritten. The result is always 0.
int32_t ZTTagTitleDB::FindOrAddTag(int32_t* outId, const ZTString& title) {
    int32_t id = FindTagId(title);
    if (id == kNoTagId) {
        Bind(true);
        ZTDBTableRow row;
        if (!m_table.AddRow(row)) RowRefused();
        id = TagTableId(row.GetRowId());
        WriteTitle(row, title);
    }
    if (outId) *outId = id;
    return 0;
}

void ZTTagTitleDB::WriteTitle(ZTDBTableRow& row, const ZTString& title) {
    row.SetValue(kTitle, title);
    try {
        row.WriteValues();
    } catch (...) {
        // The row belongs to the caller, so the pending value is dropped on failure as well and
        // cannot go out with a later write.
        row.ClearRequests();
        throw;
    }
    row.ClearRequests();
}

bool ZTTagTitleDB::ReadTitle(ZTString& out, ZTDBTableRow& row) {
    ZTString title;
    row.GetValue(kTitle, &title);
    try {
        row.ReadValues();
    } catch (...) {
        // The pending request points at the local title, so it must be cleared before this
        // function is left, by an exception too.
        row.ClearRequests();
        throw;
    }
    const bool delivered = row.GetReadResult(kTitle) == 1;
    row.ClearRequests();
    // Without a delivered value the caller's string keeps what it held.
    if (delivered) out = title;
    return delivered;
}

bool ZTTagTitleDB::ReadTitle(int32_t id, ZTString& out) {
    if (!Bind(false)) return false;
    ZTDBTableRow row;
    m_table.AttachRow(row, id);
    return ReadTitle(out, row);
}

// Removes the title row only. Mappings that name the id stay until RemoveElement or RemoveTag
// takes them.
void ZTTagTitleDB::DeleteTag(int32_t id) {
    if (Bind(false)) Deleted(m_table.DeleteRowById(id));
}

void ZTTagTitleDB::DeleteTagsByTitle(std::vector<int32_t>& out, const ZTString& title) {
    out.clear();
    if (!Bind(false)) return;
    std::vector<int64_t> rows;
    {
        SConditionsScope scope(m_table);
        m_table.SetCondition(ZTDBConditional(kTitle, 0, ZTDBVariant(title)));
        m_table.GetRowIds(rows);
    }
    // The ids are gathered in full before the first delete, so the search never runs over rows
    // that are being removed. An exception midway leaves in out just the ids already deleted.
    for (int64_t rowId : rows) {
        const int32_t id = TagTableId(rowId);
        Deleted(m_table.DeleteRowById(id));
        out.push_back(id);
    }
}

ZTTagMapDB::ZTTagMapDB(ZTDB& db, const ZTString& tableName) : m_db(db), m_name(tableName) { Bind(IsWritable(db)); }

ZTTagMapDB::~ZTTagMapDB() = default;

bool ZTTagMapDB::Bind(bool create) { return BindTable(m_db, m_table, m_name, create); }

// Adding a pair that is already there changes nothing and gives the existing row's id, so repeated
// calls do not pile up rows. The result is always 0.
int32_t ZTTagMapDB::AddMapping(int32_t* outRowId, const STagElementPair& pair) {
    Bind(true);
    ZTDBTableRow row;
    bool found = false;
    {
        SConditionsScope scope(m_table);
        SetPairCondition(m_table, pair);
        found = m_table.FindFirstRow(row);
    }
    if (!found) {
        if (!m_table.AddRow(row)) RowRefused();
        // Called for its check alone: an id beyond 32 bits throws before the pair is written.
        TagTableId(row.GetRowId());
        row.SetValue(kTagId, pair.tagId);
        row.SetValue(kElementId, pair.elementId);
        row.WriteValues();
        row.ClearRequests();
    }
    if (outRowId) *outRowId = TagTableId(row.GetRowId());
    return 0;
}

void ZTTagMapDB::RemoveMapping(int32_t tagId, int32_t elementId) {
    if (!Bind(false)) return;
    SConditionsScope scope(m_table);
    SetPairCondition(m_table, STagElementPair{tagId, elementId});
    // DeleteRows takes its limits from the table's conditions, so the pair condition must be set
    // before it and the scope must last until it returns.
    Deleted(m_table.DeleteRows());
}

void ZTTagMapDB::DeleteWhere(const ZTString& column, int32_t value) {
    if (!Bind(false)) return;
    SConditionsScope scope(m_table);
    m_table.SetCondition(ZTDBConditional(column, 0, ZTDBVariant(value)));
    Deleted(m_table.DeleteRows());
}

void ZTTagMapDB::RemoveElement(int32_t elementId) { DeleteWhere(kElementId, elementId); }

void ZTTagMapDB::RemoveTag(int32_t tagId) { DeleteWhere(kTagId, tagId); }

// Serves both directions: the rows are chosen by one column and the other is read from each. For
// element 7, a row with TagId 3 gives the pair {3, 7}; for tag 3 the same row gives the same pair.
void ZTTagMapDB::Select(ZTTagElementPairs& out, int32_t value, bool byElement) {
    out.clear();
    if (!Bind(false)) return;
    const ZTString& column = byElement ? kElementId : kTagId;
    const ZTString& wanted = byElement ? kTagId : kElementId;
    std::vector<int64_t> rows;
    {
        SConditionsScope scope(m_table);
        m_table.SetCondition(ZTDBConditional(column, 0, ZTDBVariant(value)));
        m_table.GetRowIds(rows);
    }
    for (int64_t rowId : rows) {
        int32_t other = 0;
        // A row whose other column holds no whole 32-bit number is left out, so the result can be
        // shorter than the list of rows.
        if (!ReadRowInt32(m_table, rowId, wanted, other)) continue;
        out.push_back(byElement ? STagElementPair{other, value} : STagElementPair{value, other});
    }
}

void ZTTagMapDB::GetTagsOfElement(ZTTagElementPairs& out, int32_t elementId) { Select(out, elementId, true); }

void ZTTagMapDB::GetElementsOfTag(ZTTagElementPairs& out, int32_t tagId) { Select(out, tagId, false); }

// Stops at the first row found, which is enough to tell whether a tag is still in use.
bool ZTTagMapDB::IsTagMapped(int32_t tagId) {
    if (!Bind(false)) return false;
    SConditionsScope scope(m_table);
    m_table.SetCondition(ZTDBConditional(kTagId, 0, ZTDBVariant(tagId)));
    ZTDBTableRow row;
    return m_table.FindFirstRow(row);
}

ZTTagDB::ZTTagDB(ZTDB& db) : ZTTagItemDB(db, kTagTable) {}
ZTSystemTagDB::ZTSystemTagDB(ZTDB& db) : ZTTagItemDB(db, kSystemTagTable) {}
ZTFolderTagDB::ZTFolderTagDB(ZTDB& db) : ZTTagItemDB(db, kFolderTagTable) {}

// Builds, for Tag and Title, an index named TagByTitle. The name does not reflect caseBlind, so
// once the index exists a call with the other setting leaves it as it is.
void IndexTableColumn(ZTDB& db, const ZTString& table, const ZTString& column, bool caseBlind) {
    ZTDBSource* source = db.GetSource();
    if (!source || !source->TableExists(table)) return;
    ZTString sql("CREATE INDEX IF NOT EXISTS \"");
    sql.Append(table);
    sql.Append(ZTString("By"));
    sql.Append(column);
    sql.Append(ZTString("\" ON \""));
    sql.Append(table);
    sql.Append(ZTString("\"(\""));
    sql.Append(column);
    sql.Append(ZTString(caseBlind ? "\" COLLATE NOCASE);" : "\");"));
    try {
        source->Execute(sql, nullptr);
    } catch (const ZTException&) {
        // A column that no row has written yet does not exist: a later open indexes it.
    }
}

namespace {

// Adds the column to the table as the first write of a value of that class adds it, unless it is there.
void MakeColumn(ZTDBSource& source, const ZTString& table, const ZTString& column, int32_t valueClass) {
    if (source.IsKnownColumn(table, column)) return;
    std::vector<ZTDBStatementPiece> pieces(2);
    source.MakeAlterTablePiece(pieces[0], table);
    source.MakeAddColumnPiece(pieces[1], column, valueClass, false);
    ZTString sql = JoinStatementPieces(pieces);
    source.AppendEnd(sql);
    source.Execute(sql, nullptr);
    // Recorded only after the statement has run, so a failed one does not leave the column marked
    // as known.
    source.RememberColumn(table, &column);
}

} // namespace

void EnsureTagTables(ZTDB& db) {
    ZTDBSource* source = db.GetSource();
    if (!source || source->IsReadOnly()) return;
    // The value classes come from sample variants, of which only the type counts, so the columns
    // are declared just as a real id or title would declare them.
    const int32_t idClass = ZTDBVariant(int32_t(0)).GetValueClass();
    const ZTString noTitle;
    const int32_t titleClass = ZTDBVariant(noTitle).GetValueClass();
    const std::pair<const ZTString*, const ZTString*> kinds[] = {
        {&kTagTable, &kTagMapTable}, {&kSystemTagTable, &kSystemTagMapTable}, {&kFolderTagTable, &kFolderTagMapTable}};
    // For each kind, the columns come before the indexes, because an index on a column that does
    // not exist yet fails and IndexTableColumn swallows that. The map gets two indexes: ElementId
    // serves the pair lookup and the searches by element, TagId those by tag, such as IsTagMapped.
    for (const auto& [titles, map] : kinds) {
        ZTDBTable titleTable, mapTable;
        db.OpenTable(titleTable, *titles);
        MakeColumn(*source, *titles, kTitle, titleClass);
        IndexTableColumn(db, *titles, kTitle);
        db.OpenTable(mapTable, *map);
        // In the order the store's first mapping writes them.
        MakeColumn(*source, *map, kTagId, idClass);
        MakeColumn(*source, *map, kElementId, idClass);
        IndexTableColumn(db, *map, kElementId);
        IndexTableColumn(db, *map, kTagId);
    }
}

ZTTagElementMapDB::ZTTagElementMapDB(ZTDB& db) : ZTTagMapDB(db, kTagMapTable) {}
ZTSystemTagElementMapDB::ZTSystemTagElementMapDB(ZTDB& db) : ZTTagMapDB(db, kSystemTagMapTable) {}
ZTFolderTagElementMapDB::ZTFolderTagElementMapDB(ZTDB& db) : ZTTagMapDB(db, kFolderTagMapTable) {}

// The title goes first because the mapping needs its id, whether found or new.
void AddElementToTagTables(ZTTagTitleDB& tags, ZTTagMapDB& map, const ZTString& title, int32_t elementId) {
    int32_t tagId = kNoTagId;
    tags.FindOrAddTag(&tagId, title);
    map.AddMapping(nullptr, STagElementPair{tagId, elementId});
}

// Also deletes the tags this leaves without elements. If element 7 has tags 3 and 5 and element 8
// has tag 5, removing 7 deletes tag 3 and keeps tag 5.
void RemoveElementFromAllTagTables(ZTTagTitleDB& tags, ZTTagMapDB& map, int32_t elementId) {
    ZTTagElementPairs pairs;
    map.GetTagsOfElement(pairs, elementId);
    if (pairs.empty()) return;
    // The tags must be read before this and tested after it: the rows that name them go here, and
    // until then the element's own mapping would make each tag look used.
    map.RemoveElement(elementId);
    for (const STagElementPair& pair : pairs)
        if (!map.IsTagMapped(pair.tagId)) tags.DeleteTag(pair.tagId);
}

void AddElementToTag(ZTDB& db, const ZTString& title, int32_t elementId) {
    ZTTagDB tags(db);
    ZTTagElementMapDB map(db);
    AddElementToTagTables(tags, map, title, elementId);
}

void RemoveElementFromAllTags(ZTDB& db, int32_t elementId) {
    ZTTagDB tags(db);
    ZTTagElementMapDB map(db);
    RemoveElementFromAllTagTables(tags, map, elementId);
}

int32_t GetTagsOfElement(ZTDB& db, std::vector<std::shared_ptr<ZTTagCloudItem>>& out, int32_t elementId) {
    ZTTagDB tags(db);
    ZTTagElementMapDB map(db);
    return ReadTagItemsOfElement(tags, map, out, elementId);
}

void AddElementToFolderTag(ZTDB& db, const ZTString& title, int32_t elementId) {
    ZTFolderTagDB tags(db);
    ZTFolderTagElementMapDB map(db);
    AddElementToTagTables(tags, map, title, elementId);
}

// Takes away one mapping and keeps the folder tag even when no element is left in it, unlike
// RemoveElementFromAllFolderTags.
void RemoveElementFromFolderTag(ZTDB& db, const ZTString& title, int32_t elementId) {
    const int32_t tagId = ZTFolderTagDB(db).FindTagId(title);
    // The marker matches no mapping row.
    ZTFolderTagElementMapDB(db).RemoveMapping(tagId, elementId);
}

void DeleteFolderTag(ZTDB& db, const ZTString& title) {
    std::vector<int32_t> ids;
    // The ids come out of this delete because the title can no longer lead to them afterwards.
    // Each is then cleared from the map, so several rows with the same title are all covered.
    ZTFolderTagDB(db).DeleteTagsByTitle(ids, title);
    if (ids.empty()) return;
    ZTFolderTagElementMapDB map(db);
    for (int32_t id : ids) map.RemoveTag(id);
}

void RemoveElementFromAllFolderTags(ZTDB& db, int32_t elementId) {
    ZTFolderTagDB tags(db);
    ZTFolderTagElementMapDB map(db);
    RemoveElementFromAllTagTables(tags, map, elementId);
}

int32_t GetFolderTagsOfElement(ZTDB& db, std::vector<std::shared_ptr<ZTFolderTagCloudItem>>& out, int32_t elementId) {
    ZTFolderTagDB tags(db);
    ZTFolderTagElementMapDB map(db);
    return ReadTagItemsOfElement(tags, map, out, elementId);
}

} // namespace Zantor
