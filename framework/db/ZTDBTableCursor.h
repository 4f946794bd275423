#pragma once
// The working object behind a table or row handle: the table, its source, WHERE terms, join, order,
// options and the queue of column reads and writes that run together as one statement.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/db/ZTDBSource.h"

namespace Zantor {

struct ZTDBRequest {
    int32_t kind = 0;    // 1 read, 2 write
    int32_t result = 0;  // after a run: 1, -1, -11, or -10 for a column not known
    ZTString table;
    ZTString column;
    std::optional<ZTDBVariant> value;
    std::optional<ZTDBRecvVariant> receiver;
    int32_t zeroBlobSize = 0;
    int32_t* sizeOut = nullptr;
    ZTDBReadCallback callback = nullptr;
    void* callbackData = nullptr;
};

class ZTDBTableCursor {
public:
    ZTDBTableCursor(ZTDBSource* source, const ZTString& table);
    // A row cursor positioned on the row: keeps the options and the join, not the terms or the order.
    ZTDBTableCursor(const ZTDBTableCursor& table, int64_t rowId);
    ~ZTDBTableCursor();
    // Makes this a row cursor of the table positioned on the row, as the row constructor does, reusing
    // its storage.
    void Reposition(const ZTDBTableCursor& table, int64_t rowId);
    ZTDBTableCursor& operator=(const ZTDBTableCursor&) = delete;

    void SetRowId(int64_t id);
    void SetTerm(const ZTDBConditional& term);
    void AddTerm(const ZTDBConditional& term);
    void SetGroup(const ZTDBComplexConditional& group);
    void AddGroup(const ZTDBComplexConditional& group);
    void ClearTerms() { m_terms.reset(); }
    bool HasTerms() const { return m_terms != nullptr; }
    void SetJoin(const ZTDBJoinTerms& terms);
    void AddOrder(const ZTString& table, const ZTString& column, int32_t descending);
    void AddCaseOrder(const ZTString& table, const ZTString& column, const ZTString& value, int32_t descending);
    void SetDistinct(int32_t on) { m_distinct = on; }
    void SetZeroDefault(int32_t on) { m_zeroDefault = on; }

    int32_t CountRows();
    int32_t SelectRowIds(int64_t* ids, int32_t capacity);
    bool SelectFirstRowId(int64_t& id);
    int32_t GetColumns(std::vector<ZTDBColumnInfo>& out);
    int64_t LastInsertRowId();
    bool InsertRow();
    bool DeleteRows();
    bool DeleteRowById(int64_t id);

    void QueueRead(const ZTString& column, const ZTDBRecvVariant& receiver);
    void QueueWrite(const ZTString& column, const ZTDBVariant& value);
    void QueueReadCallback(const ZTString& table, const ZTString& column, ZTDBReadCallback callback, void* data);
    int32_t GetReadResult(const ZTString& table, const ZTString& column) const;
    void ClearRequests();
    void Reset();
    bool RunRequests(bool reads);
    // The rows of this table cursor (its terms, join, order and distinct option) in one statement, with
    // the reads queued on row: each row's values reach row's receivers and results, and row takes its
    // id, before each runs; false from each ends the walk.
    void ReadEachRow(ZTDBTableCursor& row, const std::function<bool()>& each);

    ZTDBSource* GetSource() const { return m_source; }
    const ZTString& GetTable() const { return m_table; }
    int64_t GetRowId() const { return m_rowId; }

private:
    void RunReads();
    void RunWrites();
    // " WHERE " with the rowTerm and the caller's terms as a group, and their bind entries.
    void AppendRowWhere(ZTString& sql, std::vector<ZTDBBindEntry>& binds) const;
    // A column added since may have taken the row-id alias the row term names: name one still free.
    void RefreshRowTerm();
    // A kept statement text of the plain row, with the row's bind entry.
    void ReuseRowStatement(ZTString& sql, const ZTString& kept, std::vector<ZTDBBindEntry>& binds) const;
    // The source's text of a plain row statement of this kind over these columns, if one was kept.
    template <class Columns>
    const ZTString* FindRowStatement(int32_t kind, const Columns& columns, size_t count) const;
    void KeepRowStatement(int32_t kind, std::vector<ZTString> columns, const ZTString& sql) const;
    // The first request whose column shares the text's buffer, or the request count.
    size_t FindByBuffer(const ZTString& column) const;
    void EnsureTerms();
    // Whether a column was queued twice, found for the requests queued so far.
    void NoteRepeats() const;

    ZTDBSource* m_source;
    ZTString m_table;
    std::optional<ZTDBJoin> m_join;
    std::shared_ptr<ZTDBComplexConditional> m_terms;
    std::optional<ZTDBConditional> m_rowTerm;
    int32_t m_rowSelector = 0;  // the alias m_rowTerm names
    int32_t m_limit = 0;
    int64_t m_rowId = kDBNoRow;
    int32_t m_distinct = 0;
    int32_t m_zeroDefault = 0;
    ZTDBOrderList m_order;
    std::vector<ZTDBRequest> m_requests;
    mutable size_t m_resultHint = 0;  // where GetReadResult's next search starts
    // The first request of each column text buffer, by the buffer's address (index + 1, 0 free), made for
    // a long list of requests when a result is first asked for; m_slotsFor is the count it was made for.
    mutable std::vector<uint32_t> m_bufferSlots;
    mutable size_t m_slotsFor = 0;
    // A bit per hash of the column names queued, and whether a column was queued twice.
    mutable uint64_t m_queuedColumns[16] = {};
    mutable bool m_mayRepeat = false;
    mutable size_t m_repeatsFor = 0;  // the request count m_mayRepeat was found for
    ZTString m_insertSQL;  // made at the first insert
};

} // namespace Zantor
