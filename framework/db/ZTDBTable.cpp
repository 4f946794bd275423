/*
 * Forwards the calls of a table handle and a row handle to the cursors that do the work. The table
 * handle gets its cursor once, in Bind; a row handle gets its own from Attach, made from the
 * table's cursor and one row id. Row calls go in two steps: values are queued by column name, then
 * ReadValues or WriteValues runs the whole queue, and results can be asked for until the queue is
 * cleared. A call that needs a cursor throws while there is none.
 */
#include "framework/db/ZTDBTable.h"

#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
[[noreturn]] void Fail() { throw ZTDBException(0, "", 0, ""); }
} // namespace

ZTDBTable::ZTDBTable() = default;
ZTDBTable::~ZTDBTable() = default;

ZTDBTableCursor& ZTDBTable::Checked() const {
    if (!m_cursor) Fail();
    return *m_cursor;
}

void ZTDBTable::Bind(ZTDBSource* source, const ZTString& name) {
    if (m_cursor) Fail();
    m_cursor = std::make_unique<ZTDBTableCursor>(source, name);
    // Without a column name this makes the source learn every column of the table, which the
    // cursor's checks for known columns depend on.
    source->RememberColumn(name, nullptr);
}

void ZTDBTable::SetJoin(const ZTDBJoinTerms& terms) { Checked().SetJoin(terms); }
void ZTDBTable::SetCondition(const ZTDBConditional& term) { Checked().SetTerm(term); }
void ZTDBTable::AddCondition(const ZTDBConditional& term) { Checked().AddTerm(term); }
void ZTDBTable::SetConditionGroup(const ZTDBComplexConditional& group) { Checked().SetGroup(group); }
void ZTDBTable::AddConditionGroup(const ZTDBComplexConditional& group) { Checked().AddGroup(group); }
void ZTDBTable::ClearConditions() { Checked().ClearTerms(); }
void ZTDBTable::AddOrder(const ZTString& table, const ZTString& column, int32_t descending) {
    Checked().AddOrder(table, column, descending);
}
void ZTDBTable::AddOrder(const ZTString& column, int32_t descending) { Checked().AddOrder(ZTString(), column, descending); }
void ZTDBTable::AddCaseOrder(const ZTString& table, const ZTString& column, const ZTString& value, int32_t descending) {
    Checked().AddCaseOrder(table, column, value, descending);
}
void ZTDBTable::SetDistinct(int32_t on) { Checked().SetDistinct(on); }
void ZTDBTable::SetZeroDefault(int32_t on) { Checked().SetZeroDefault(on); }

int32_t ZTDBTable::CountRows() { return Checked().CountRows(); }

bool ZTDBTable::FindFirstRow(ZTDBTableRow& row) {
    ZTDBTableCursor& c = Checked();
    // One statement: the first row's id, or none.
    int64_t id = kDBNoRow;
    if (!c.SelectFirstRowId(id)) return false;
    row.Attach(c, id);
    return true;
}

bool ZTDBTable::AddRow(ZTDBTableRow& row) {
    ZTDBTableCursor& c = Checked();
    // The cursor refuses to insert while it has a join or conditions, and the row handle then
    // stays as it was.
    if (!c.InsertRow()) return false;
    row.Attach(c, c.LastInsertRowId());
    return true;
}

void ZTDBTable::AttachRow(ZTDBTableRow& row, int64_t rowId) { row.Attach(Checked(), rowId); }

bool ZTDBTable::SelectRows(ZTDBTableRow& row) {
    ZTDBTableCursor& c = Checked();
    // A list from an earlier selection must be dropped with ClearRowList first, even when NextRow
    // has already reached its end.
    if (m_rowList) Fail();
    const int32_t n = c.CountRows();
    if (n <= 0) return false;
    m_rowList = std::make_unique<RowIdList>();
    m_rowList->ids.resize(size_t(n));
    // The count only sizes the buffer; the number of ids really delivered is what bounds the walk.
    m_rowList->size = c.SelectRowIds(m_rowList->ids.data(), n);
    m_rowList->position = 0;
    if (m_rowList->size > 0) {
        row.Attach(c, m_rowList->ids[0]);
        return true;
    }
    m_rowList.reset();
    return false;
}

bool ZTDBTable::NextRow(ZTDBTableRow& row) {
    if (!m_rowList) Fail();
    // At the end the position is parked on the size, so further calls keep answering false. With
    // ids 4, 7 and 9, SelectRows attaches 4, two calls attach 7 and 9, and the third sets position
    // 3.
    if (m_rowList->position + 1 >= m_rowList->size) {
        m_rowList->position = m_rowList->size;
        return false;
    }
    ++m_rowList->position;
    row.Attach(Checked(), m_rowList->ids[size_t(m_rowList->position)]);
    return true;
}

void ZTDBTable::ClearRowList() { m_rowList.reset(); }

int32_t ZTDBTable::GetRowIds(std::vector<int64_t>& ids) {
    ZTDBTableCursor& c = Checked();
    const int32_t n = c.CountRows();
    if (n <= 0) {
        ids.clear();
        // An empty selection is told as -1, not as 0.
        return -1;
    }
    ids.resize(size_t(n));
    const int32_t m = c.SelectRowIds(ids.data(), n);
    if (m >= 0) ids.resize(size_t(m));
    return m;
}

int32_t ZTDBTable::GetColumns(std::vector<ZTDBColumnInfo>& out) { return Checked().GetColumns(out); }
bool ZTDBTable::DeleteRowById(int64_t rowId) { return Checked().DeleteRowById(rowId); }
bool ZTDBTable::DeleteRows() { return Checked().DeleteRows(); }

void ZTDBTable::AddReadCallback(const ZTString& table, const ZTString& column, ZTDBReadCallback callback, void* data) {
    Checked().QueueReadCallback(table, column, callback, data);
}

bool ZTDBTable::ReadValues() { return Checked().RunRequests(true); }

void ZTDBTable::ReadEachRow(ZTDBTableRow& row, const std::function<bool()>& each) {
    ZTDBTableCursor& rowCursor = row.Checked();
    Checked().ReadEachRow(rowCursor, [&] {
        // The handle keeps its own copy of the row id, so it must follow the cursor before the
        // callback looks at it.
        row.m_rowId = rowCursor.GetRowId();
        return each();
    });
}

ZTDBTableRow::ZTDBTableRow() = default;
ZTDBTableRow::~ZTDBTableRow() = default;

ZTDBTableCursor& ZTDBTableRow::Checked() const {
    if (!m_cursor) Fail();
    return *m_cursor;
}

void ZTDBTableRow::Attach(const ZTDBTableCursor& cursor, int64_t rowId) {
    // An existing cursor is reused, which drops its queued requests. A row's own cursor cannot be
    // repositioned from itself, as resetting it would lose the join still to be copied; a new one
    // is built before the old one goes.
    if (m_cursor && m_cursor.get() != &cursor) {
        m_cursor->Reposition(cursor, rowId);
    } else {
        m_cursor = std::make_unique<ZTDBTableCursor>(cursor, rowId);
    }
    m_rowId = rowId;
}

void ZTDBTableRow::GetValue(const ZTString& column, ZTDBRecvVariant receiver) { Checked().QueueRead(column, receiver); }
void ZTDBTableRow::SetValue(const ZTString& column, ZTDBVariant value) { Checked().QueueWrite(column, value); }
bool ZTDBTableRow::ReadValues() { return Checked().RunRequests(true); }
bool ZTDBTableRow::WriteValues() { return Checked().RunRequests(false); }
int32_t ZTDBTableRow::GetReadResult(const ZTString& column) const {
    const ZTDBTableCursor& c = Checked();
    // Gives 0 for a column that was not queued.
    return c.GetReadResult(c.GetTable(), column);
}
void ZTDBTableRow::ClearRequests() { Checked().ClearRequests(); }

} // namespace Zantor
