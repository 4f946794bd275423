#pragma once
// The source over one SQLite connection, and the statement engine every statement runs through:
// prepare, bind, step with a row handler, move values above 1 MiB in pieces through incremental blob
// I/O. Prepared statements are kept per text and reset between runs.
#include <chrono>
#include <list>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/db/ZTDBSource.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Zantor {

class ZTDBSQLite;

struct ZTDBStatementContext {
    ZTDBSQLite* source = nullptr;
    sqlite3_stmt* statement = nullptr;
};

// Answers 1 to go on, 0 to stop without failure, -1 to stop with failure; row -1 comes once after the last.
using ZTDBRowHandler = int32_t (*)(ZTDBStatementContext& context, int32_t row, void* data);

struct ZTDBStatementRun {
    ZTDBRowHandler handler = nullptr;
    std::vector<ZTDBBindEntry>* binds = nullptr;
    void* data = nullptr;
};

class ZTDBSQLite : public ZTDBSource {
public:
    ZTDBSQLite();
    ~ZTDBSQLite() override;

    void Open(const ZTString& path, int32_t readOnly) override;
    int32_t Close() override;
    bool IsReadOnly() const override { return m_readOnly != 0; }
    void CopyFrom(ZTDBSource& other) override;
    void CopyTo(ZTDBSource& other) override;
    void Execute(const ZTString& sql, std::vector<ZTDBBindEntry>* binds) override;
    void ExecuteRead(const ZTString& sql, std::vector<ZTDBReadEntry>& reads,
                     std::vector<ZTDBBindEntry>* binds) override;
    int32_t ExecuteScalar(const ZTString& sql, std::vector<ZTDBBindEntry>* binds) override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    void Vacuum() override;
    bool GetPageUsage(double& usedRatio, int32_t& freePages, int32_t& totalPages) override;
    bool TableExists(const ZTString& table) override;
    int32_t SelectRowIds(int64_t* ids, int32_t capacity, const ZTString& table, bool distinct, const ZTDBJoin* join,
                         const ZTDBComplexConditional* terms, const ZTDBOrderList* order) override;
    int32_t SelectAllRowIds(std::vector<int64_t>& ids, const ZTString& table, bool distinct, const ZTDBJoin* join,
                            const ZTDBComplexConditional* terms, const ZTDBOrderList* order) override;
    void SelectRowsReading(const ZTString& table, bool distinct, const ZTDBJoin* join,
                           const ZTDBComplexConditional* terms, const ZTDBOrderList* order,
                           std::vector<ZTDBReadEntry>& reads, const std::function<bool(int64_t)>& each) override;
    int64_t LastInsertRowId() override;
    int32_t ListColumns(std::vector<ZTDBColumnInfo>& out, const ZTString& table, const ZTDBJoin* join) override;
    ZTDBBlobSource* CreateBlob() override;
    void SetOption(int32_t option) override { m_option = option; }
    bool ReadSnapshotRow(const ZTString& table, int64_t rowId, std::vector<ZTDBReadEntry>& reads) override;
    bool ReadSnapshotColumns(const ZTString& table, const std::vector<const ZTString*>& columns,
                             const std::function<void(int64_t rowId, const ZTDBSnapshotCell* cells)>& each, uint64_t* pass) override;
    bool IsSnapshotPassCurrent(const ZTString& table, uint64_t pass) override;

    // Hooks of the external chunk store; the plain source keeps every value in the database.
    virtual bool IsExternalReference(const ZTString& table, const ZTString& column, const void* bytes, int32_t length);
    virtual bool IsExternalColumn(const ZTString& table, const ZTString& column);
    virtual bool MakeExternalId(void* id, int32_t length);
    virtual bool StoreExternal(const void* id, int32_t idLength, const void* bytes, int32_t size);
    virtual bool LoadExternal(ZTData& out, const void* id, int32_t idLength);
    virtual bool DiscardExternal(const void* id, int32_t idLength);
    virtual void ListRemovedExternals(std::vector<SDBSQLiteExternalID>& out);
    virtual void ClearRemovedExternals();
    virtual void RemoveExternals(const std::vector<SDBSQLiteExternalID>& ids);

    void OpenWithFileSystem(const ZTString& path, const char* fileSystem, int32_t readOnly);
    static void Backup(ZTDBSQLite& destination, ZTDBSQLite& origin);
    const uint8_t* KeepExternalId(const void* id, int32_t length);
    bool IsInMemory() const { return m_inMemory != 0; }
    sqlite3* GetConnection() const { return m_connection; }

    // The engine. Answers 0 or an engine error code from preparing; step failures throw ZTDBException.
    int32_t RunStatement(const ZTString& sql, const ZTDBStatementRun* run);
    // Stream bytes read for binding stay in `keep` until the statement is reset (a list: they never move).
    int32_t BindAll(std::vector<ZTDBBindEntry>& binds, ZTDBStatementContext& context, std::list<ZTData>& keep);
    int32_t BindValue(const ZTString* column, int32_t index, ZTDBStatementContext& context, const ZTDBVariant& value,
                      const ZTString* table, std::list<ZTData>& keep);
    int32_t ReadColumn(const ZTString* column, ZTDBStatementContext& context, int32_t index,
                       ZTDBRecvVariant& receiver, const ZTString* table);
    void WriteLargeBlob(ZTDBBindEntry& entry, ZTDBStatementContext& context);
    void ReadLargeBlob(ZTDBStatementContext& context, ZTDBReadEntry& entry, int32_t index);

    // How long a locked database is waited for before the statement fails (process-wide; 10 s at start).
    static void SetBusyTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds GetBusyTimeout();

protected:
    void OpenConnection(const ZTString& path, const char* fileSystem, int32_t readOnly);
    void ResetIds();
    void DropRowSnapshots() override;

private:
    // "SELECT" the table's row id (then the columns of reads) "FROM" the tables with the join, terms,
    // order and a limit when not negative; the bound values go to binds.
    ZTString RowIdSelect(std::vector<ZTDBBindEntry>& binds, const ZTString& table, bool distinct, const ZTDBJoin* join,
                         const ZTDBComplexConditional* terms, const ZTDBOrderList* order,
                         const std::vector<ZTDBReadEntry>* reads, int32_t limit);
    // One value of a row: its storage class, and the form the receiver's class asks for.
    struct SCell {
        int32_t type = 0;
        int64_t integer = 0;
        double real = 0;
        const void* bytes = nullptr;
        int32_t size = 0;
    };
    int32_t DeliverCell(const SCell& cell, ZTDBRecvVariant& receiver, const ZTString* table, const ZTString* column);
    static int32_t DeliverInteger(const SCell& cell, ZTDBRecvVariant& receiver);
    struct TableSnapshot;
    // The table's pass, made now when there is none or the file changed since; null when the table is not
    // read by passes in the open scope.
    TableSnapshot* CurrentSnapshot(const ZTString& table);
    void BuildSnapshot(const ZTString& table, TableSnapshot& snapshot);

    struct CachedStatement {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };
    sqlite3_stmt* Acquire(const ZTString& sql, int32_t& rc, CachedStatement*& slot);
    void Release(sqlite3_stmt* statement, CachedStatement* slot, bool drop);
    void FinalizeCache();
    void RunText(const char* ascii);

    sqlite3* m_connection = nullptr;
    int32_t m_inMemory = 0;
    int32_t m_readOnly = 0;
    int32_t m_option = 0;
    // A busy wait gave up inside the unit of work: it can only be rolled back.
    bool m_rollbackOnly = false;
    std::vector<SDBSQLiteExternalID> m_pendingExternalIds;
    std::vector<std::shared_ptr<SDBSQLiteExternalID>> m_keptIdCopies;
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
    };
    std::unordered_map<std::u16string, CachedStatement, TextHash, std::equal_to<>> m_cache;
    // Texts found in the cache lately, each holding its buffer, with their entries.
    std::vector<std::pair<ZTString, CachedStatement*>> m_recentTexts;
    std::unordered_map<std::u16string, std::unique_ptr<TableSnapshot>, TextHash, std::equal_to<>> m_snapshots;
};

ZTDBSource* CreateSQLiteSource();
ZTDBSource* CreateMemorySQLiteSource();
bool IsSQLiteFile(const ZTString& path);

// Up to length bytes from the start of a file, read through SQLite's own file layer, so that reading a
// file that a connection of this process holds cannot drop that connection's locks. -1 when the path is
// missing, a folder or unreadable.
int32_t ReadDatabaseFileHeader(const ZTString& path, void* buffer, int32_t length);
// The host path of a framework path (":memory:" and "" pass unchanged); "" when it cannot name a file.
std::string DatabaseHostPath(const ZTString& path, bool forCreate);

// One statement on a raw connection with bound values; the row function answers 1 (next row), 0 (stop,
// success) or anything else (stop, failure). False for a missing connection or any engine failure.
bool RunSQLiteStatement(sqlite3* connection, const ZTString& sql, const std::vector<ZTDBVariant>& values,
                        const std::function<int32_t(sqlite3_stmt*)>& row);
bool ExecuteSQLiteStatement(sqlite3* connection, const ZTString& sql, const std::vector<ZTDBVariant>& values = {});

// Every connection of the layer: double-quoted strings off, defensive mode on, schema code untrusted,
// no extension loading.
void HardenSQLiteConnection(sqlite3* connection);

} // namespace Zantor
