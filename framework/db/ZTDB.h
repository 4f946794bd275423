#pragma once
// The handle through which every database is opened: it owns one source, chosen by a four-character kind
// from the process's registry of source factories. A writable database is one unit of work: Open begins
// a transaction and Close commits it; a nested unit inside it is a savepoint that is kept or undone alone.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDBConditional;
class ZTDBSource;
class ZTDBTable;

constexpr uint32_t kDBKindSQLite = 0x53514C74;       // 'SQLt'
constexpr uint32_t kDBKindChunk = 0x53514368;        // 'SQCh'
constexpr uint32_t kDBKindChunkRead = 0x53514352;    // 'SQCR'

class ZTDB {
public:
    ZTDB();
    virtual ~ZTDB();
    ZTDB(const ZTDB&) = delete;
    ZTDB& operator=(const ZTDB&) = delete;

    void Open(uint32_t kind, const ZTString& path, int32_t readOnly);
    void OpenInMemory();
    // True when the unit of work was committed (or there was none); false when it was rolled back,
    // whether asked for with SetRollbackOnClose or because the commit failed.
    bool Close();
    bool IsOpen() const { return m_source != nullptr; }
    void BeginTransaction();
    void EndTransaction();
    // A nested unit inside the open unit of work; its token goes to exactly one of the two ends. A
    // rollback that cannot be made (the engine dropped the whole unit) leaves the unit to roll back on
    // close. A database without units (in memory, read-only) makes none.
    int64_t BeginNested();
    void ReleaseNested(int64_t token);
    void RollbackNested(int64_t token);
    void CopyFrom(ZTDB& other);
    void CopyTo(ZTDB& other);

    void OpenTable(ZTDBTable& table, const ZTString& name);
    bool OpenExistingTable(ZTDBTable& table, const ZTString& name);
    void OpenTableWithJoin(ZTDBTable& table, const ZTString& name,
                           const std::vector<std::shared_ptr<const ZTDBConditional>>& terms);
    void DropTable(const ZTString& name);
    bool HasTable(const ZTString& name);
    int32_t TableExists(const ZTString& name) { return HasTable(name) ? 1 : 0; }

    ZTDBSource* GetSource() const { return m_source; }
    const ZTString& GetPath() const { return m_path; }
    void SetDetached(bool on) { m_detached = on ? 1 : 0; }
    void SetRollbackOnClose(bool on) { m_rollbackOnClose = on ? 1 : 0; }
    void SetVacuumOnClose(bool on) { m_vacuumOnClose = on ? 1 : 0; }
    void SetVFSName(const ZTString& name) {
        m_vfsName = name;
        m_useVFS = 1;
    }

private:
    ZTDBSource* Required() const;

    ZTDBSource* m_source = nullptr;
    int32_t m_detached = 0;
    int32_t m_rollbackOnClose = 0;
    int32_t m_vacuumOnClose = 0;
    int64_t m_nestedSerial = 0;
    ZTString m_path;
    ZTString m_vfsName;
    int32_t m_useVFS = 0;
};

// Opened around reading or writing a whole file on one thread, while the file changes only through this
// database: its tables' columns are listed once, and the tables named are read in one ordered pass that
// answers the reads of their rows (ZTDBSource::BeginRowSnapshots).
class ZTDBRowSnapshotScope {
public:
    ZTDBRowSnapshotScope(ZTDB& db, const std::vector<ZTString>& tables);
    ~ZTDBRowSnapshotScope();
    ZTDBRowSnapshotScope(const ZTDBRowSnapshotScope&) = delete;
    ZTDBRowSnapshotScope& operator=(const ZTDBRowSnapshotScope&) = delete;

private:
    ZTDB& m_db;
    ZTDBSource* m_source;
};

using ZTDBSourceFactory = std::function<ZTDBSource*()>;
using ZTDBSourceDetector = std::function<bool(const ZTString& path)>;

void InitDBSourceRegistry();
void DestroyDBSourceRegistry();
// The functions below throw ZTException code 1 while there is no registry.
bool RegisterDBSourceKind(uint32_t kind, const ZTDBSourceFactory& create, const ZTDBSourceDetector& detect);
bool RegisterMemoryDBSource(const ZTDBSourceFactory& create);
ZTDBSource* CreateDBSource(uint32_t kind);
ZTDBSource* CreateMemoryDBSource();
uint32_t DetectDBKind(const ZTString& path);

} // namespace Zantor
