#pragma once
// A handle of one table of an open ZTDB: terms, order and options, and the row operations; and the row
// handle that reads and writes columns by name through queued requests.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/db/ZTDBTableCursor.h"

namespace Zantor {

class ZTDBTableRow;

class ZTDBTable {
public:
    ZTDBTable();
    ~ZTDBTable();
    ZTDBTable(const ZTDBTable&) = delete;
    ZTDBTable& operator=(const ZTDBTable&) = delete;

    void Bind(ZTDBSource* source, const ZTString& name);
    bool IsBound() const { return m_cursor != nullptr; }
    void SetJoin(const ZTDBJoinTerms& terms);
    void SetCondition(const ZTDBConditional& term);
    void AddCondition(const ZTDBConditional& term);
    void SetConditionGroup(const ZTDBComplexConditional& group);
    void AddConditionGroup(const ZTDBComplexConditional& group);
    void ClearConditions();
    void AddOrder(const ZTString& table, const ZTString& column, int32_t descending);
    void AddOrder(const ZTString& column, int32_t descending);
    void AddCaseOrder(const ZTString& table, const ZTString& column, const ZTString& value, int32_t descending);
    void SetDistinct(int32_t on);
    void SetZeroDefault(int32_t on);

    int32_t CountRows();
    bool FindFirstRow(ZTDBTableRow& row);
    bool AddRow(ZTDBTableRow& row);
    void AttachRow(ZTDBTableRow& row, int64_t rowId);
    bool SelectRows(ZTDBTableRow& row);
    bool NextRow(ZTDBTableRow& row);
    void ClearRowList();
    int32_t GetRowIds(std::vector<int64_t>& ids);
    int32_t GetColumns(std::vector<ZTDBColumnInfo>& out);
    bool DeleteRowById(int64_t rowId);
    bool DeleteRows();
    void AddReadCallback(const ZTString& table, const ZTString& column, ZTDBReadCallback callback, void* data);
    bool ReadValues();
    // The table's rows (its terms and order) in one statement with the columns queued on row, which
    // must be attached to this table: each runs with row on the row read, its values and results;
    // false from each ends the walk.
    void ReadEachRow(ZTDBTableRow& row, const std::function<bool()>& each);

    ZTDBTableCursor* GetCursor() const { return m_cursor.get(); }

private:
    ZTDBTableCursor& Checked() const;

    struct RowIdList {
        std::vector<int64_t> ids;
        int32_t size = 0;
        int32_t position = 0;
    };
    std::unique_ptr<ZTDBTableCursor> m_cursor;
    std::unique_ptr<RowIdList> m_rowList;
};

class ZTDBTableRow {
public:
    ZTDBTableRow();
    ~ZTDBTableRow();
    ZTDBTableRow(const ZTDBTableRow&) = delete;
    ZTDBTableRow& operator=(const ZTDBTableRow&) = delete;

    bool IsAttached() const { return m_cursor != nullptr; }
    void Attach(const ZTDBTableCursor& cursor, int64_t rowId);
    void GetValue(const ZTString& column, ZTDBRecvVariant receiver);
    void SetValue(const ZTString& column, ZTDBVariant value);
    bool ReadValues();
    bool WriteValues();
    int32_t GetReadResult(const ZTString& column) const;
    void ClearRequests();
    int64_t GetRowId() const { return m_rowId; }

private:
    friend class ZTDBTable;
    ZTDBTableCursor& Checked() const;

    std::unique_ptr<ZTDBTableCursor> m_cursor;
    int64_t m_rowId = kDBNoRow;
};

} // namespace Zantor
