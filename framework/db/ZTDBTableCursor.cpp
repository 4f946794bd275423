/*
 * Turns the state of one table or one row into SQL statements and runs them on the source. A table
 * cursor works on the rows its conditions choose, while a row cursor carries a term on the row id
 * and a limit of one. Reads and writes are queued as requests, and RunRequests sends them as one
 * SELECT or one UPDATE, then copies each outcome back into its request for GetReadResult.
 * Statement texts of plain row access are kept in the source and shared by cursors, and lookups
 * over the queue are cached by its length, so the queue may only grow until ClearRequests.
 */
#include "framework/db/ZTDBTableCursor.h"

#include "framework/db/ZTDBSQLText.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
[[noreturn]] void Fail() { throw ZTDBException(0, "", 0, ""); }

// Names handed over again mostly share one buffer: equal without comparing their units.
bool SameName(const ZTString& a, const ZTString& b) {
    // Equal buffers count only together with equal lengths. Letter case matters here, unlike in
    // the comparison of table names in RunReads.
    return a.GetLength() == b.GetLength() && (a.GetBuffer() == b.GetBuffer() || a.GetView() == b.GetView());
}

// The requests of a row, reserved at the first: a record and its parameters queue a few dozen.
constexpr size_t kRequestsReserved = 80;

// Lists of columns whose repeats were looked for lately on this thread, the most recent first: the rows of
// one kind queue the same list again and again. A kept name shares the buffer of the text queued: most
// compare by address.
struct SNotedColumns {
    // The names in the order they were queued; the same names in another order make another list.
    std::vector<ZTString> columns;
    bool mayRepeat = false;
};
// One set of lists per thread, shared by its cursors without a lock.
thread_local std::vector<SNotedColumns> t_notedColumns;

} // namespace

ZTDBTableCursor::ZTDBTableCursor(ZTDBSource* source, const ZTString& table) : m_source(source), m_table(table) {}

// A row cursor takes over the join and the options but neither the conditions nor the order, since
// the row id alone picks the row.
ZTDBTableCursor::ZTDBTableCursor(const ZTDBTableCursor& table, int64_t rowId)
    : m_source(table.m_source), m_table(table.m_table), m_join(table.m_join), m_limit(1),
      m_distinct(table.m_distinct), m_zeroDefault(table.m_zeroDefault) {
    SetRowId(rowId);
}

ZTDBTableCursor::~ZTDBTableCursor() { Reset(); }

void ZTDBTableCursor::Reposition(const ZTDBTableCursor& table, int64_t rowId) {
    // Brings a used cursor to the state the row constructor gives, while the request vector keeps
    // its capacity. The table passed in must be another cursor, because this reset would clear its
    // join before it is copied.
    Reset();
    m_order.clear();
    m_source = table.m_source;
    m_table = table.m_table;
    m_join = table.m_join;
    m_limit = 1;
    m_distinct = table.m_distinct;
    m_zeroDefault = table.m_zeroDefault;
    // The kept insert text names the previous table.
    m_insertSQL = ZTString();
    SetRowId(rowId);
}

void ZTDBTableCursor::SetRowId(int64_t id) {
    m_rowId = id;
    // The alias is chosen for this table, because a real column of the same name would hide the
    // row id behind its own values.
    m_rowSelector = m_source->RowIdSelector(m_table);
    if (m_join) {
        // With a join more than one table has row ids, so the term must name its table.
        m_rowTerm.emplace(m_table, m_rowSelector, 0, ZTDBVariant(id));
    } else {
        m_rowTerm.emplace(m_rowSelector, 0, ZTDBVariant(id));
    }
}

void ZTDBTableCursor::RefreshRowTerm() {
    // Columns learned since the row was attached can shadow the alias in use. Once a table gains a
    // column called rowid, for instance, that name means the column, and the term has to be
    // rebuilt with another alias.
    if (!m_rowTerm || m_source->RowIdSelector(m_table) == m_rowSelector) return;
    SetRowId(m_rowId);
}

void ZTDBTableCursor::EnsureTerms() {
    // The pointer stays null until a condition is given; InsertRow and the short paths for plain
    // rows test it to see that there are none.
    if (!m_terms) m_terms = std::make_shared<ZTDBComplexConditional>();
}

void ZTDBTableCursor::SetTerm(const ZTDBConditional& term) {
    EnsureTerms();
    m_terms->SetTerm(term);
}
void ZTDBTableCursor::AddTerm(const ZTDBConditional& term) {
    EnsureTerms();
    m_terms->And(term);
}
void ZTDBTableCursor::SetGroup(const ZTDBComplexConditional& group) {
    EnsureTerms();
    m_terms->SetGroup(group);
}
void ZTDBTableCursor::AddGroup(const ZTDBComplexConditional& group) {
    EnsureTerms();
    m_terms->AndGroup(group);
}

void ZTDBTableCursor::SetJoin(const ZTDBJoinTerms& terms) {
    // The terms are copied once into a constant list, which row cursors made from this one then
    // share.
    m_join = ZTDBJoin{0, std::make_shared<const ZTDBJoinTerms>(terms)};
}

void ZTDBTableCursor::AddOrder(const ZTString& table, const ZTString& column, int32_t descending) {
    m_order.push_back(std::make_shared<SOrderInfo>(table, column, ZTString(), descending));
}

void ZTDBTableCursor::AddCaseOrder(const ZTString& table, const ZTString& column, const ZTString& value,
                                   int32_t descending) {
    m_order.push_back(std::make_shared<SOrderInfo>(table, column, value, descending));
}

int32_t ZTDBTableCursor::CountRows() {
    // The order is left out, as it cannot change a count.
    return m_source->CountRows(m_table, m_distinct != 0, m_join ? &*m_join : nullptr, m_terms.get());
}

int32_t ZTDBTableCursor::SelectRowIds(int64_t* ids, int32_t capacity) {
    return m_source->SelectRowIds(ids, capacity, m_table, m_distinct != 0, m_join ? &*m_join : nullptr, m_terms.get(),
                                  &m_order);
}

// With room for one id, anything but 1 means that no row was found or the selection failed.
bool ZTDBTableCursor::SelectFirstRowId(int64_t& id) { return SelectRowIds(&id, 1) == 1; }

int32_t ZTDBTableCursor::GetColumns(std::vector<ZTDBColumnInfo>& out) {
    return m_source->ListColumns(out, m_table, m_join ? &*m_join : nullptr);
}

int64_t ZTDBTableCursor::LastInsertRowId() { return m_source->LastInsertRowId(); }

bool ZTDBTableCursor::InsertRow() {
    // A new row cannot be made to satisfy conditions or a join, so the insert is refused instead
    // of ignoring them.
    if (m_join || m_terms) return false;
    if (m_insertSQL.GetLength() == 0) {
        std::vector<ZTDBStatementPiece> pieces(1);
        m_source->MakeInsertPiece(pieces[0], m_table);
        m_insertSQL = JoinStatementPieces(pieces);
        m_source->AppendEnd(m_insertSQL);
    }
    // An exception from the source passes on to the caller here, while the two delete methods turn
    // theirs into false.
    m_source->Execute(m_insertSQL, nullptr);
    return true;
}

bool ZTDBTableCursor::DeleteRows() {
    try {
        ZTString sql;
        m_source->AppendDeleteFrom(sql, m_table);
        if (m_join) m_source->AppendJoin(sql, *m_join);
        std::vector<ZTDBBindEntry> binds;
        m_source->AppendBoundWhere(sql, binds, m_terms.get());
        m_source->AppendEnd(sql);
        m_source->Execute(sql, &binds);
        // True says that the statement ran, not that it removed a row; order and limit play no
        // part in it.
        return true;
    } catch (...) {
        return false;
    }
}

bool ZTDBTableCursor::DeleteRowById(int64_t id) {
    try {
        ZTDBComplexConditional where;
        // Looked up anew, because a table cursor has no row term and so no alias chosen by
        // SetRowId.
        const int32_t selector = m_source->RowIdSelector(m_table);
        if (m_join) {
            where.And(ZTDBConditional(m_table, selector, 0, ZTDBVariant(id)));
        } else {
            where.And(ZTDBConditional(selector, 0, ZTDBVariant(id)));
        }
        // The row must also meet the conditions. With a condition that Kind is 2, deleting id 7
        // whose Kind is 3 removes nothing and still returns true.
        if (m_terms) where.AndGroup(*m_terms);
        ZTString sql;
        m_source->AppendDeleteFrom(sql, m_table);
        if (m_join) m_source->AppendJoin(sql, *m_join);
        std::vector<ZTDBBindEntry> binds;
        m_source->AppendBoundWhere(sql, binds, &where);
        m_source->AppendEnd(sql);
        m_source->Execute(sql, &binds);
        return true;
    } catch (...) {
        return false;
    }
}

void ZTDBTableCursor::QueueRead(const ZTString& column, const ZTDBRecvVariant& receiver) {
    if (m_requests.empty()) m_requests.reserve(kRequestsReserved);
    // Growing the vector can move earlier requests, so pointers into them are taken only when the
    // queue is run.
    ZTDBRequest& r = m_requests.emplace_back();
    r.kind = 1;
    r.table = m_table;
    r.column = column;
    r.receiver.emplace(receiver);
}

void ZTDBTableCursor::QueueWrite(const ZTString& column, const ZTDBVariant& value) {
    if (m_requests.empty()) m_requests.reserve(kRequestsReserved);
    ZTDBRequest& r = m_requests.emplace_back();
    // Kind 2 is a write and kind 1 a read; a queue holding both is rejected by RunRequests.
    r.kind = 2;
    r.table = m_table;
    r.column = column;
    r.value.emplace(value);
}

void ZTDBTableCursor::QueueReadCallback(const ZTString& table, const ZTString& column, ZTDBReadCallback callback,
                                        void* data) {
    // The request names its own table, which may differ from the cursor's, and has no receiver:
    // the callback is to get the value.
    ZTDBRequest r;
    r.kind = 1;
    r.table = table;
    r.column = column;
    r.callback = callback;
    r.callbackData = data;
    m_requests.push_back(std::move(r));
}

int32_t ZTDBTableCursor::GetReadResult(const ZTString& table, const ZTString& column) const {
    // Results are mostly asked for in the order the requests were queued: the search starts after the
    // last one found and goes round once, so the first request of a column still answers.
    const size_t count = m_requests.size();
    // A hint left past the last request starts the search over at the front.
    const size_t start = m_resultHint < count ? m_resultHint : 0;
    // The length identifies the queue, since requests are only appended until ClearRequests sets
    // the noted length back to 0.
    if (m_repeatsFor != count) NoteRepeats();
    // Names asked for are mostly the very texts queued: a long list finds their buffers by address.
    constexpr size_t kShortList = 16;
    if (count > kShortList) {
        const size_t at = FindByBuffer(column);
        // A miss here is not final: the same name may have been queued from another buffer, so the
        // search by text below still runs.
        if (at < count && SameName(m_requests[at].table, table)) {
            // An earlier request may hold the same text in a different buffer, which the address
            // lookup cannot see.
            for (size_t j = 0; m_mayRepeat && j < at; ++j)
                if (SameName(m_requests[j].column, column) && SameName(m_requests[j].table, table))
                    return m_requests[j].result;
            m_resultHint = at + 1;
            return m_requests[at].result;
        }
    }
    for (size_t n = 0; n < count; ++n) {
        // Wraps round once: with 5 requests and a start of 3 the order is 3, 4, 0, 1, 2.
        const size_t i = start + n < count ? start + n : start + n - count;
        const ZTDBRequest& r = m_requests[i];
        if (!SameName(r.column, column) || !SameName(r.table, table)) continue;
        // A column queued twice answers with its first request, as a search from the start finds it.
        for (size_t j = 0; m_mayRepeat && j < i; ++j)
            if (SameName(m_requests[j].column, column) && SameName(m_requests[j].table, table))
                return m_requests[j].result;
        m_resultHint = i + 1;
        return r.result;
    }
    return 0;
}

size_t ZTDBTableCursor::FindByBuffer(const ZTString& column) const {
    // A hash table over buffer addresses with linear probing. Slots hold the request's index plus
    // one, so that 0 can mean empty. The queue must not be empty, because for a length of 0 no
    // table is built; the caller comes here only with more than 16 requests.
    const size_t count = m_requests.size();
    auto slotOf = [](const char16_t* buffer, size_t mask) {
        // The low three address bits tell little, so they are dropped, and the slot is taken from
        // the upper bits of the 64-bit product, where the multiplication mixes best.
        return size_t((uintptr_t(buffer) >> 3) * 0x9E3779B97F4A7C15ull >> 40) & mask;
    };
    if (m_slotsFor != count) {
        // The size is a power of two, as the mask requires, and at least twice the count, so there
        // is always an empty slot to end a probe. For 80 requests it grows from 64 through 128 to
        // 256.
        size_t size = 64;
        while (size < count * 2) size *= 2;
        m_bufferSlots.assign(size, 0);
        for (size_t i = 0; i < count; ++i) {
            const char16_t* buffer = m_requests[i].column.GetBuffer();
            size_t slot = slotOf(buffer, size - 1);
            // The first request of a buffer keeps its slot.
            while (m_bufferSlots[slot] != 0 && m_requests[m_bufferSlots[slot] - 1].column.GetBuffer() != buffer)
                slot = (slot + 1) & (size - 1);
            if (m_bufferSlots[slot] == 0) m_bufferSlots[slot] = uint32_t(i + 1);
        }
        m_slotsFor = count;
    }
    const size_t mask = m_bufferSlots.size() - 1;
    for (size_t slot = slotOf(column.GetBuffer(), mask); m_bufferSlots[slot] != 0; slot = (slot + 1) & mask) {
        const size_t i = m_bufferSlots[slot] - 1;
        const ZTString& queued = m_requests[i].column;
        // The same buffer with another length is a different name; the answer is then "not found",
        // and the caller compares texts.
        if (queued.GetBuffer() == column.GetBuffer()) return queued.GetLength() == column.GetLength() ? i : count;
    }
    return count;
}

void ZTDBTableCursor::ClearRequests() {
    // Every cache keyed by the queue's length goes back to 0 with the queue. Otherwise 20 new
    // requests would be looked up in the slots built for the 20 before them.
    m_slotsFor = 0;
    m_requests.clear();
    m_repeatsFor = 0;
    m_mayRepeat = false;
    m_resultHint = 0;
}

void ZTDBTableCursor::NoteRepeats() const {
    // Made when a result is first asked for: rows only written never need it.
    const size_t count = m_requests.size();
    // A list with the same names in the same order has the same repeats, so an earlier answer is
    // taken over without hashing.
    for (size_t n = 0; n < t_notedColumns.size(); ++n) {
        const SNotedColumns& noted = t_notedColumns[n];
        if (noted.columns.size() != count) continue;
        size_t i = 0;
        while (i < count && SameName(noted.columns[i], m_requests[i].column)) ++i;
        if (i < count) continue;
        m_mayRepeat = noted.mayRepeat;
        m_repeatsFor = count;
        // The list found trades places with the first, so the next row of its kind meets it at
        // once.
        if (n > 0) std::swap(t_notedColumns[n], t_notedColumns[0]);
        return;
    }
    for (uint64_t& word : m_queuedColumns) word = 0;
    // Only column names are looked at, so one column name queued for two tables also counts as a
    // repeat. That costs extra comparisons but no wrong answer, as GetReadResult checks the table
    // too.
    m_mayRepeat = false;
    for (size_t i = 0; i < m_requests.size() && !m_mayRepeat; ++i) {
        const ZTString& column = m_requests[i].column;
        // Every unit of the name counts: names of one length that differ in a middle unit are common.
        const char16_t* units = column.GetBuffer();
        uint32_t mixed = 2166136261u;
        for (int32_t k = 0; k < column.GetLength(); ++k) mixed = (mixed ^ units[k]) * 16777619u;
        // Ten bits choose one of 1024 flags: hash 200 is bit 8 of word 3. A clear flag proves the
        // name new, while a set one may be a collision.
        const uint32_t hash = (mixed ^ (mixed >> 15)) & 1023u;
        uint64_t& word = m_queuedColumns[hash >> 6];
        const uint64_t bit = uint64_t(1) << (hash & 63);
        // A name met before by its hash only: the requests before it say whether it was queued already.
        if (word & bit)
            for (size_t j = 0; j < i && !m_mayRepeat; ++j) m_mayRepeat = SameName(m_requests[j].column, column);
        word |= bit;
    }
    m_repeatsFor = count;
    constexpr size_t kNotedLists = 8;
    SNotedColumns noted;
    noted.columns.reserve(count);
    for (const ZTDBRequest& r : m_requests) noted.columns.push_back(r.column);
    noted.mayRepeat = m_mayRepeat;
    // The list at the back makes room, and the new one goes to the front.
    if (t_notedColumns.size() >= kNotedLists) t_notedColumns.pop_back();
    t_notedColumns.insert(t_notedColumns.begin(), std::move(noted));
}

void ZTDBTableCursor::Reset() {
    // The order and the options are not touched here; Reposition sets those itself.
    ClearRequests();
    m_join.reset();
    m_terms.reset();
    m_rowTerm.reset();
}

void ZTDBTableCursor::AppendRowWhere(ZTString& sql, std::vector<ZTDBBindEntry>& binds) const {
    if (m_rowTerm && !m_terms) {
        // The common case of a row's statement, written without building a list.
        AppendSQLText(sql, " WHERE ");
        m_rowTerm->ToSQL(sql, true);
        ZTDBBindEntry e;
        // The entry points at the value inside the row term, so the term must not be rebuilt
        // before the statement has run.
        e.value = m_rowTerm->GetValue();
        binds.push_back(e);
        return;
    }
    // With neither a row nor conditions no WHERE is written, and the statement covers the whole
    // table.
    if (!m_rowTerm && !m_terms) return;
    ZTDBComplexConditional where;
    if (m_rowTerm) where.And(*m_rowTerm);
    if (m_terms) where.AndGroup(*m_terms);
    m_source->AppendBoundWhere(sql, binds, &where);
}

// Finds a text made for the same kind, alias, limit and columns in the same order; columns(k)
// gives the name at position k. The pointer leads into the source's list and holds only until that
// list changes.
template <class Columns>
const ZTString* ZTDBTableCursor::FindRowStatement(int32_t kind, const Columns& columns, size_t count) const {
    auto& kept = m_source->RowStatements(m_table);
    // An UPDATE is written without a limit, so its entries are kept under 0.
    const int32_t limit = kind == 1 ? m_limit : 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const ZTDBSource::SRowStatement& statement = kept[i];
        if (statement.kind != kind || statement.selector != m_rowSelector || statement.limit != limit ||
            statement.columns.size() != count)
            continue;
        bool same = true;
        for (size_t k = 0; same && k < count; ++k) same = SameName(statement.columns[k], columns(k));
        if (!same) continue;
        if (i > 0) std::swap(kept[i], kept[0]);
        return &kept[0].sql;
    }
    return nullptr;
}

void ZTDBTableCursor::KeepRowStatement(int32_t kind, std::vector<ZTString> columns, const ZTString& sql) const {
    // A few column lists a table: the record and the parameter columns of each element kind.
    constexpr size_t kKept = 16;
    auto& kept = m_source->RowStatements(m_table);
    ZTDBSource::SRowStatement statement{kind, m_rowSelector, kind == 1 ? m_limit : 0, std::move(columns), sql};
    // Callers come here only after FindRowStatement found nothing, so no text is kept twice;
    // beyond 16 the last one is dropped.
    if (kept.size() >= kKept) kept.pop_back();
    kept.insert(kept.begin(), std::move(statement));
}

void ZTDBTableCursor::ReuseRowStatement(ZTString& sql, const ZTString& kept, std::vector<ZTDBBindEntry>& binds) const {
    sql = kept;
    ZTDBBindEntry e;
    // The row id is bound last, as its placeholder stands in the WHERE at the end: an update of
    // two columns of row 7 binds the two values and then 7.
    e.value = m_rowTerm->GetValue();
    binds.push_back(e);
}

bool ZTDBTableCursor::RunRequests(bool reads) {
    // An empty queue is answered with false, and no statement runs.
    if (m_requests.empty()) return false;
    const int32_t kind = reads ? 1 : 2;
    for (const auto& r : m_requests)
        if (r.kind != kind) Fail();
    try {
        if (reads) {
            RunReads();
        } else {
            RunWrites();
        }
    } catch (...) {
        // Whatever was thrown reaches the caller as one plain database exception. Results already
        // copied back stay in the requests.
        Fail();
    }
    // False does not mean that nothing was done. A single NULL cell, with result -11, makes the
    // answer false although the other columns were delivered, so callers ask for the result of
    // each column.
    for (const auto& r : m_requests)
        if (r.result != 1) return false;
    return true;
}

namespace {

ZTDBReadEntry ReadEntryOf(ZTDBRequest& r, int64_t rowId) {
    // The entry points into the request, so the queue must neither grow nor be cleared until the
    // statement is done.
    ZTDBReadEntry e;
    e.table = &r.table;
    e.column = &r.column;
    e.rowId = rowId;
    e.receiver = r.receiver ? &*r.receiver : nullptr;
    e.sizeOut = r.sizeOut;
    e.callback = r.callback;
    e.callbackData = r.callbackData;
    return e;
}

} // namespace

void ZTDBTableCursor::RunReads() {
    std::vector<ZTDBReadEntry> reads;
    std::vector<size_t> owners;
    // Done first, because both the search for a kept text and the WHERE depend on the alias.
    RefreshRowTerm();
    reads.reserve(m_requests.size());
    owners.reserve(m_requests.size());
    // Used up before anything below can read again on this thread.
    thread_local std::vector<std::pair<const ZTString*, const ZTString*>> names;
    thread_local std::vector<uint8_t> known;
    names.clear();
    for (const ZTDBRequest& r : m_requests) names.emplace_back(&r.table, &r.column);
    m_source->AreKnownColumns(names, known);
    for (size_t i = 0; i < m_requests.size(); ++i) {
        ZTDBRequest& r = m_requests[i];
        if (!known[i]) {
            // The column is left out of the SELECT, where an unknown name would fail the whole
            // statement.
            r.result = kDBReadColumnUnknown;
            continue;
        }
        reads.push_back(ReadEntryOf(r, m_rowId));
        // Links each read to its request. If the second of three columns is unknown, owners holds
        // 0 and 2, and the second request keeps its -10.
        owners.push_back(i);
    }
    if (reads.empty()) return;
    // With only the row term in play, the text depends on nothing but alias, limit and columns,
    // and has a single value to bind. This is what allows it to be shared.
    const bool plainRow = m_rowTerm && !m_terms && !m_join && m_order.empty();
    struct CopyBack {
        std::vector<ZTDBRequest>& requests;
        std::vector<ZTDBReadEntry>& reads;
        std::vector<size_t>& owners;
        // As a destructor this runs on each way out: after an answer from the pass, after the
        // statement, and when the statement throws. It is declared after the vectors it refers to,
        // so it runs before they are destroyed.
        ~CopyBack() {
            for (size_t k = 0; k < owners.size(); ++k) requests[owners[k]].result = reads[k].result;
        }
    } copyBack{m_requests, reads, owners};
    // A row of a table read in one pass for the open scope is answered from that pass.
    if (plainRow && m_source->IsSnapshotTable(m_table) && m_source->ReadSnapshotRow(m_table, m_rowId, reads)) return;
    // Holds the names that the table list points to, so it has to live until the text is written.
    ZTDBTableNameSet keep;
    std::vector<const ZTString*> tables{&m_table};
    if (m_terms && !m_join) {
        // A table that only the conditions mention must still appear in FROM; with a join, the
        // list stays at the cursor's own table.
        m_terms->CollectTables(keep);
        for (const auto& name : keep.names) {
            bool seen = false;
            for (const ZTString* t : tables) seen = seen || ZTString::IsEqual(*t, *name, kStringFoldCase);
            if (!seen) tables.push_back(name.get());
        }
    }
    // Rows read with the same columns share the text made for the first of them.
    const ZTString* kept =
        plainRow ? FindRowStatement(1, [&](size_t k) -> const ZTString& { return *reads[k].column; }, reads.size())
                 : nullptr;
    ZTString sql;
    std::vector<ZTDBBindEntry> binds;
    if (kept) {
        ReuseRowStatement(sql, *kept, binds);
    } else {
        std::vector<ZTDBColumnRef> columns;
        columns.reserve(owners.size());
        // The columns follow the order of reads, so that result column k belongs to entry k. They
        // are qualified only under a join, where two tables can share a column name.
        for (size_t i : owners) columns.push_back(ZTDBColumnRef{m_join ? &m_requests[i].table : nullptr, &m_requests[i].column});
        // A read by row id does not ask for distinct rows.
        m_source->AppendSelect(sql, m_rowTerm ? false : m_distinct != 0, &columns, tables);
        if (m_join) m_source->AppendJoin(sql, *m_join);
        AppendRowWhere(sql, binds);
        if (!m_order.empty()) m_source->AppendOrderBy(sql, m_order, binds);
        if (m_limit > 0) m_source->AppendLimit(sql, m_limit);
        m_source->AppendEnd(sql);
        if (plainRow) {
            std::vector<ZTString> names;
            names.reserve(reads.size());
            for (const ZTDBReadEntry& e : reads) names.push_back(*e.column);
            KeepRowStatement(1, std::move(names), sql);
        }
    }
    m_source->ExecuteRead(sql, reads, &binds);
}

// This cursor gives the conditions and the order, the other one the queued reads. The entries
// point into the row's requests during the whole walk, so the callback must not queue or clear
// requests on that row.
void ZTDBTableCursor::ReadEachRow(ZTDBTableCursor& row, const std::function<bool()>& each) {
    std::vector<ZTDBReadEntry> reads;
    std::vector<size_t> owners;
    reads.reserve(row.m_requests.size());
    for (size_t i = 0; i < row.m_requests.size(); ++i) {
        ZTDBRequest& r = row.m_requests[i];
        if (r.kind != 1) Fail();
        if (!m_source->IsKnownColumn(r.table, r.column)) {
            r.result = kDBReadColumnUnknown;
            continue;
        }
        // The row is not known in advance; its id arrives with each step of the walk.
        reads.push_back(ReadEntryOf(r, kDBNoRow));
        owners.push_back(i);
    }
    // Runs even when no queued column is known: the callback then still gets every row id.
    m_source->SelectRowsReading(m_table, m_distinct != 0, m_join ? &*m_join : nullptr, m_terms.get(), &m_order, reads,
                                [&](int64_t id) {
                                    // Copied before the callback, so that it can already ask for
                                    // the results of its row.
                                    for (size_t k = 0; k < owners.size(); ++k)
                                        row.m_requests[owners[k]].result = reads[k].result;
                                    row.m_rowId = id;
                                    return each();
                                });
}

void ZTDBTableCursor::RunWrites() {
    // Rows written with the same columns share the text made for the first of them, whose columns the
    // table already has.
    const bool plainRow = m_rowTerm && !m_terms && !m_join;
    RefreshRowTerm();
    const ZTString* kept =
        plainRow ? FindRowStatement(2, [&](size_t k) -> const ZTString& { return m_requests[k].column; },
                                    m_requests.size())
                 : nullptr;
    if (!kept) {
        for (const auto& r : m_requests) {
            if (m_source->IsKnownColumn(r.table, r.column)) continue;
            std::vector<ZTDBStatementPiece> pieces(2);
            m_source->MakeAlterTablePiece(pieces[0], m_table);
            // The new column takes its type from the first value written to it; a request without
            // a value makes it a BLOB.
            m_source->MakeAddColumnPiece(pieces[1], r.column, r.value ? r.value->GetValueClass() : 4,
                                         m_zeroDefault != 0);
            ZTString sql = JoinStatementPieces(pieces);
            m_source->AppendEnd(sql);
            m_source->Execute(sql, nullptr);
            // Noted at once, so that a column queued twice in the same write is added only once.
            m_source->RememberColumn(r.table, &r.column);
        }
        // One of the columns just added may carry the name of the alias in use.
        RefreshRowTerm();
    }
    std::vector<ZTDBColumnRef> columns;
    std::vector<ZTDBBindEntry> binds;
    binds.reserve(m_requests.size() + 1);
    // Entry k belongs to request k; the row id is appended after all of them.
    for (const auto& r : m_requests) {
        ZTDBBindEntry e;
        e.table = &r.table;
        e.column = &r.column;
        e.rowId = m_rowId;
        e.value = r.value ? &*r.value : nullptr;
        e.zeroBlobSize = r.zeroBlobSize;
        binds.push_back(e);
    }
    ZTString sql;
    if (kept) {
        ReuseRowStatement(sql, *kept, binds);
    } else {
        columns.reserve(m_requests.size());
        // The SET list of an UPDATE takes bare column names, without a table.
        for (const auto& r : m_requests) columns.push_back(ZTDBColumnRef{nullptr, &r.column});
        m_source->AppendUpdate(sql, m_table, columns);
        AppendRowWhere(sql, binds);
        m_source->AppendEnd(sql);
        if (plainRow) {
            std::vector<ZTString> names;
            names.reserve(m_requests.size());
            for (const auto& r : m_requests) names.push_back(r.column);
            KeepRowStatement(2, std::move(names), sql);
        }
    }
    struct CopyBack {
        std::vector<ZTDBRequest>& requests;
        std::vector<ZTDBBindEntry>& binds;
        ~CopyBack() {
            // Counts the requests, not the entries, and so skips the row id bound at the end. It
            // also runs when the statement throws.
            for (size_t k = 0; k < requests.size(); ++k) requests[k].result = binds[k].result;
        }
    } copyBack{m_requests, binds};
    m_source->Execute(sql, &binds);
}

} // namespace Zantor
