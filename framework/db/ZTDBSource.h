#pragma once
// The abstract database source a ZTDB owns, and every piece of SQL text the layer writes: statements are
// built from fixed texts, quoted names and the WHERE terms, and values are always bound.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/db/ZTDBComplexConditional.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

// Row ids are SQLite's 64-bit ROWIDs.
constexpr int64_t kDBNoRow = int64_t(int32_t(0x80000000));
constexpr int32_t kDBLargeValueLimit = 0x100000;

// The read result of a cell its integer receiver cannot hold: text or bytes, a real past the receiver's
// range or not whole, an integer past its range. The receiver is left as it was (a link is told).
constexpr int32_t kDBReadNotHeld = -12;
// The read result of a column the table does not have (a file of an older writer): the receiver keeps its
// default.
constexpr int32_t kDBReadColumnUnknown = -10;

// Type codes: 0 none, 1 INTEGER, 2 REAL, 3 TEXT, 4 BLOB.
enum : int32_t { kDBTypeNone = 0, kDBTypeInteger = 1, kDBTypeReal = 2, kDBTypeText = 3, kDBTypeBlob = 4 };

struct ZTDBBindEntry {
    int32_t result = 0;  // 1 bound (and written), -1 failed
    const ZTString* table = nullptr;
    const ZTString* column = nullptr;
    int64_t rowId = kDBNoRow;
    const ZTDBVariant* value = nullptr;
    int32_t zeroBlobSize = 0;
};

using ZTDBReadCallback = void (*)(const ZTString& table, const ZTString& column, const std::shared_ptr<ZTString>& value,
                                  void* data);

struct ZTDBReadEntry {
    int32_t result = 0;  // 1 delivered, -11 NULL, -12 not held (kDBReadNotHeld), -1 failed, -10 column not known (kDBReadColumnUnknown)
    const ZTString* table = nullptr;
    const ZTString* column = nullptr;
    int64_t rowId = kDBNoRow;
    ZTDBRecvVariant* receiver = nullptr;
    int32_t* sizeOut = nullptr;
    ZTDBReadCallback callback = nullptr;
    void* callbackData = nullptr;
};

// A cell of a table's one-pass read: its type code (kDBType*; kDBTypeNone for NULL, -10 for a column the
// pass does not hold) with its integer or its text.
struct ZTDBSnapshotCell {
    int32_t type = kDBTypeNone;
    int64_t integer = 0;
    std::u16string_view text;
};

struct ZTDBStatementPiece {
    uint32_t kind = 0;  // 'altb', 'adcl', 'inrw'
    ZTString keyword;
    ZTString text;
};
// Pieces of one kind in a row are joined by ",", others by " keyword ".
ZTString JoinStatementPieces(const std::vector<ZTDBStatementPiece>& pieces);

struct ZTDBColumnInfo {
    std::shared_ptr<ZTString> name;
    int32_t type = 0;
};

struct ZTDBColumnRef {
    const ZTString* table = nullptr;  // null: unqualified
    const ZTString* column = nullptr;
};

using ZTDBJoinTerms = std::vector<std::shared_ptr<const ZTDBConditional>>;

struct ZTDBJoin {
    int32_t kind = 0;  // 0 inner, 1 left, 2 right
    std::shared_ptr<const ZTDBJoinTerms> terms;
};

struct SOrderInfo {
    SOrderInfo(const ZTString& table, const ZTString& column, const ZTString& caseValue, int32_t descending);
    ZTString table;
    ZTString column;
    std::shared_ptr<ZTString> caseValue;  // empty text: plain ordering
    ZTDBVariant caseBound;                // the case value as it is bound
    int32_t descending = 0;
};
using ZTDBOrderList = std::vector<std::shared_ptr<SOrderInfo>>;

struct SDBSQLiteExternalID {
    uint8_t bytes[40] = {};
};

class ZTDBBlobSource;

class ZTDBSource {
public:
    ZTDBSource();
    virtual ~ZTDBSource();
    ZTDBSource(const ZTDBSource&) = delete;
    ZTDBSource& operator=(const ZTDBSource&) = delete;

    virtual void Open(const ZTString& path, int32_t readOnly) = 0;
    virtual int32_t Close() = 0;
    virtual bool IsReadOnly() const = 0;
    virtual void CopyFrom(ZTDBSource& other);
    virtual void CopyTo(ZTDBSource& other);
    virtual void Execute(const ZTString& sql, std::vector<ZTDBBindEntry>* binds) = 0;
    virtual void ExecuteRead(const ZTString& sql, std::vector<ZTDBReadEntry>& reads,
                             std::vector<ZTDBBindEntry>* binds) = 0;
    virtual int32_t ExecuteScalar(const ZTString& sql, std::vector<ZTDBBindEntry>* binds) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void Vacuum() = 0;
    virtual bool GetPageUsage(double& usedRatio, int32_t& freePages, int32_t& totalPages) = 0;
    virtual void CreateTable(const ZTString& table);
    virtual void DropTable(const ZTString& table);
    virtual bool TableExists(const ZTString& table) = 0;
    virtual void CreateView(const ZTString& view, const ZTString& selectText, bool temporary);
    virtual void DropView(const ZTString& view);
    virtual int32_t CountRows(const ZTString& table, bool distinct, const ZTDBJoin* join,
                              const ZTDBComplexConditional* terms);
    virtual int32_t SelectRowIds(int64_t* ids, int32_t capacity, const ZTString& table, bool distinct,
                                 const ZTDBJoin* join, const ZTDBComplexConditional* terms,
                                 const ZTDBOrderList* order) = 0;
    virtual int32_t SelectAllRowIds(std::vector<int64_t>& ids, const ZTString& table, bool distinct,
                                    const ZTDBJoin* join, const ZTDBComplexConditional* terms,
                                    const ZTDBOrderList* order) = 0;
    // The rows SelectAllRowIds gives, in its order, in one statement: each row's columns of reads (of
    // their tables) go into their receivers, with their results, before each runs with the row's id; each
    // answering false ends the walk.
    virtual void SelectRowsReading(const ZTString& table, bool distinct, const ZTDBJoin* join,
                                   const ZTDBComplexConditional* terms, const ZTDBOrderList* order,
                                   std::vector<ZTDBReadEntry>& reads, const std::function<bool(int64_t)>& each) = 0;
    virtual int64_t LastInsertRowId() = 0;
    virtual bool IsKnownColumn(const ZTString& table, const ZTString& column) const;
    // IsKnownColumn of each (table, column) pair, into known; a list answered lately is answered again
    // without looking its names up (texts sharing their buffers are not even compared).
    void AreKnownColumns(const std::vector<std::pair<const ZTString*, const ZTString*>>& names,
                         std::vector<uint8_t>& known) const;
    // The row-id alias (SQLRowIdText's selector) that none of the table's known columns shadows.
    int32_t RowIdSelector(const ZTString& table) const;
    virtual int32_t ListColumns(std::vector<ZTDBColumnInfo>& out, const ZTString& table, const ZTDBJoin* join) = 0;
    virtual void MakeAlterTablePiece(ZTDBStatementPiece& piece, const ZTString& table);
    virtual void MakeAddColumnPiece(ZTDBStatementPiece& piece, const ZTString& column, int32_t type,
                                    bool zeroDefault);
    virtual void MakeInsertPiece(ZTDBStatementPiece& piece, const ZTString& table);
    virtual void AppendWhere(ZTString& sql, const ZTDBComplexConditional* terms);
    virtual void AppendBoundWhere(ZTString& sql, std::vector<ZTDBBindEntry>& binds,
                                  const ZTDBComplexConditional* terms);
    virtual void AppendDeleteFrom(ZTString& sql, const ZTString& table);
    virtual void AppendDropColumn(ZTString& sql, const ZTString& table, const ZTString& column);
    virtual void AppendSelect(ZTString& sql, bool distinct, const std::vector<ZTDBColumnRef>* columns,
                              const std::vector<const ZTString*>& tables);
    virtual void AppendUpdate(ZTString& sql, const ZTString& table, const std::vector<ZTDBColumnRef>& columns);
    virtual void AppendJoin(ZTString& sql, const ZTDBJoin& join);
    // CASE values are bound: their placeholders follow those already in binds.
    virtual void AppendOrderBy(ZTString& sql, const ZTDBOrderList& order, std::vector<ZTDBBindEntry>& binds);
    virtual void AppendLimit(ZTString& sql, int32_t n);
    virtual void AppendEnd(ZTString& sql);
    virtual void TypeName(ZTString& out, int32_t type);
    virtual int32_t TypeCode(const ZTString& name);
    virtual ZTDBBlobSource* CreateBlob();
    virtual void SetOption(int32_t option);

    void SetVFSName(const ZTString& name);
    ZTString GetVFSName() const { return m_vfsName; }
    bool UsesVFS() const { return m_useVFS != 0; }
    // Without a column, every column the table has.
    void RememberColumn(const ZTString& table, const ZTString* column);

    // The statement texts of single-row reads (kind 1) and updates (kind 2) of a table, by the row-id alias,
    // limit and column list they were made for: every row read or written with the same columns shares one
    // text, and so one prepared statement. A table forgotten forgets its texts.
    struct SRowStatement {
        int32_t kind = 0;
        int32_t selector = 0;
        int32_t limit = 0;
        std::vector<ZTString> columns;
        ZTString sql;
    };
    std::vector<SRowStatement>& RowStatements(const ZTString& table);

    // Nested scopes around reading or writing a whole file, which meanwhile changes only through this
    // source: each table's columns are listed once, and the named tables may be read in one ordered pass
    // that answers the reads of their single rows.
    void BeginRowSnapshots(const std::vector<ZTString>& tables);
    void EndRowSnapshots();
    bool InRowSnapshots() const { return m_snapshotDepth > 0; }
    bool IsSnapshotTable(const ZTString& table) const;
    // The table's columns were listed in the open scope: it exists.
    bool IsListedInScope(const ZTString& table) const;
    // True when the reads of the row (all of that table) were answered from its table's pass, results
    // included, as the statement would have answered them; false leaves them to a statement.
    virtual bool ReadSnapshotRow(const ZTString& table, int64_t rowId, std::vector<ZTDBReadEntry>& reads);
    // The named columns of every row of a table read in one pass in the open scope, row by row in row-id
    // order with each row's id; false (and no row) when the table has no current pass or a cell is one the
    // pass holds only as bytes or not at all. pass, when given, receives the pass's number, unique in the
    // process.
    virtual bool ReadSnapshotColumns(const ZTString& table, const std::vector<const ZTString*>& columns,
                                     const std::function<void(int64_t rowId, const ZTDBSnapshotCell* cells)>& each,
                                     uint64_t* pass);
    // The table's current pass is that one and nothing has changed through this source since it ran.
    virtual bool IsSnapshotPassCurrent(const ZTString& table, uint64_t pass);

protected:
    // What the open scope has learned of the file no longer holds (a rollback, a table dropped or altered).
    void InvalidateScope();
    virtual void DropRowSnapshots() {}
    // The FROM list: the table, then (with terms and no join) the tables the terms name; repeats that differ
    // only in letter case are left out.
    static std::vector<const ZTString*> TableList(const ZTString& table, const ZTDBJoin* join,
                                                  const ZTDBComplexConditional* terms, ZTDBTableNameSet& keep);
    static void AppendTableList(ZTString& sql, const std::vector<const ZTString*>& tables);

private:
    void ForgetTable(const ZTString& table);

    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
    };
    using ColumnSet = std::unordered_set<std::u16string, TextHash, std::equal_to<>>;
    struct KnownTable {
        ColumnSet columns;
        uint32_t aliasColumns = 0;  // a bit per SQLRowIdText selector whose name is a column here
        bool listedInScope = false;
        std::vector<SRowStatement> statements;  // the most recent first
    };
    // Columns by table, looked up without copying the names.
    std::unordered_map<std::u16string, KnownTable, TextHash, std::equal_to<>> m_knownColumns;
    mutable const std::pair<const std::u16string, KnownTable>* m_lastKnown = nullptr;
    // The lists AreKnownColumns answered lately, the most recent first, with the names they hold (keeping
    // their buffers) and the column generation they were answered in.
    struct KnownList {
        std::vector<ZTString> names;  // table, column, table, column, ...
        std::vector<uint8_t> known;
        uint64_t generation = 0;
    };
    mutable std::vector<KnownList> m_knownLists;
    uint64_t m_columnsGeneration = 0;  // moves whenever a table's known columns change
    int32_t m_useVFS = 0;
    ZTString m_vfsName;
    int32_t m_snapshotDepth = 0;
    ColumnSet m_snapshotTables;
};

} // namespace Zantor
