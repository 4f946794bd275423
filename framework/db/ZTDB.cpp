#include "framework/db/ZTDB.h"

#include <map>
#include <string>
#include <mutex>

#include "framework/db/ZTDBSQLText.h"
#include "framework/db/ZTDBSource.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {

struct Registry {
    std::map<uint32_t, std::pair<ZTDBSourceFactory, ZTDBSourceDetector>> factories;
    ZTDBSourceFactory memoryFactory;
};

// Filled at start-up and read afterwards; the lock only keeps a late registration from racing a reader.
std::mutex g_registryLock;
Registry* g_registry = nullptr;

Registry& RequiredRegistry() {
    if (!g_registry) throw ZTException(1, "", 0, "");
    return *g_registry;
}

[[noreturn]] void Fail() { throw ZTDBException(0, "", 0, ""); }

} // namespace

void InitDBSourceRegistry() {
    std::lock_guard<std::mutex> guard(g_registryLock);
    if (!g_registry) g_registry = new Registry();
}

void DestroyDBSourceRegistry() {
    std::lock_guard<std::mutex> guard(g_registryLock);
    delete g_registry;
    g_registry = nullptr;
}

bool RegisterDBSourceKind(uint32_t kind, const ZTDBSourceFactory& create, const ZTDBSourceDetector& detect) {
    std::lock_guard<std::mutex> guard(g_registryLock);
    return RequiredRegistry().factories.emplace(kind, std::make_pair(create, detect)).second;
}

bool RegisterMemoryDBSource(const ZTDBSourceFactory& create) {
    std::lock_guard<std::mutex> guard(g_registryLock);
    Registry& r = RequiredRegistry();
    if (r.memoryFactory) return false;
    r.memoryFactory = create;
    return true;
}

ZTDBSource* CreateDBSource(uint32_t kind) {
    ZTDBSourceFactory create;
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        Registry& r = RequiredRegistry();
        auto it = r.factories.find(kind);
        if (it == r.factories.end()) return nullptr;
        create = it->second.first;
    }
    return create ? create() : nullptr;
}

ZTDBSource* CreateMemoryDBSource() {
    ZTDBSourceFactory create;
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        create = RequiredRegistry().memoryFactory;
    }
    return create ? create() : nullptr;
}

uint32_t DetectDBKind(const ZTString& path) {
    std::vector<std::pair<uint32_t, ZTDBSourceDetector>> detectors;
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        for (const auto& [kind, functions] : RequiredRegistry().factories) detectors.emplace_back(kind, functions.second);
    }
    for (const auto& [kind, detect] : detectors) {
        try {
            if (detect && detect(path)) return kind;
        } catch (...) {
        }
    }
    return 0;
}

ZTDB::ZTDB() = default;

ZTDB::~ZTDB() {
    if (!m_detached) Close();
}

ZTDBSource* ZTDB::Required() const {
    if (!m_source) Fail();
    return m_source;
}

void ZTDB::Open(uint32_t kind, const ZTString& path, int32_t readOnly) {
    if (m_source) Fail();
    if (kind == kDBKindSQLite && readOnly) {
        if (const uint32_t detected = DetectDBKind(path)) kind = detected;
    }
    m_source = CreateDBSource(kind);
    if (!m_source) Fail();
    if (m_useVFS) m_source->SetVFSName(m_vfsName);
    m_source->Open(path, readOnly);
    m_path = path;
    if (!m_source->IsReadOnly()) BeginTransaction();
}

void ZTDB::OpenInMemory() {
    if (m_source) Fail();
    m_source = CreateMemoryDBSource();
    if (!m_source) Fail();
    m_path = ZTString();
}

void ZTDB::BeginTransaction() {
    ZTDBSource* s = Required();
    if (m_path.GetLength() == 0) return;
    s->Begin();
}

void ZTDB::EndTransaction() {
    ZTDBSource* s = Required();
    if (m_path.GetLength() == 0) return;
    if (m_rollbackOnClose) {
        s->Rollback();
    } else {
        s->Commit();
    }
}

namespace {

// The savepoint names are made of a fixed text and the token alone.
ZTString NestedStatement(const char* verb, int64_t token) {
    ZTString sql;
    AppendSQLText(sql, verb);
    AppendSQLText(sql, " qv_nested_");
    AppendSQLText(sql, std::to_string(token).c_str());
    AppendSQLText(sql, ";");
    return sql;
}

constexpr int64_t kNoNestedUnit = 0;

} // namespace

int64_t ZTDB::BeginNested() {
    ZTDBSource* s = Required();
    if (m_path.GetLength() == 0 || s->IsReadOnly()) return kNoNestedUnit;
    const int64_t token = ++m_nestedSerial;
    s->Execute(NestedStatement("SAVEPOINT", token), nullptr);
    return token;
}

void ZTDB::ReleaseNested(int64_t token) {
    if (token == kNoNestedUnit) return;
    Required()->Execute(NestedStatement("RELEASE", token), nullptr);
}

void ZTDB::RollbackNested(int64_t token) {
    if (token == kNoNestedUnit) return;
    ZTDBSource* s = Required();
    try {
        s->Execute(NestedStatement("ROLLBACK TO", token), nullptr);
        s->Execute(NestedStatement("RELEASE", token), nullptr);
    } catch (const ZTException&) {
        // The savepoint is gone with the unit around it: what the unit still holds cannot be vouched for.
        m_rollbackOnClose = 1;
    }
}

bool ZTDB::Close() {
    if (!m_source) return true;
    bool ok = true;
    try {
        if (!m_source->IsReadOnly()) {
            EndTransaction();
            if (m_rollbackOnClose && m_path.GetLength() > 0) ok = false;
        }
        if (m_vacuumOnClose) {
            if (m_path.GetLength() > 0) m_source->Vacuum();
            m_vacuumOnClose = 0;
        }
    } catch (...) {
        ok = false;
    }
    try {
        if (m_source->Close() != 0) ok = false;
    } catch (...) {
        ok = false;
    }
    try {
        delete m_source;
    } catch (...) {
        ok = false;
    }
    m_source = nullptr;
    return ok;
}

void ZTDB::CopyFrom(ZTDB& other) {
    if (!m_source) throw ZTException(3, "", 0, "");
    if (!other.m_source) throw ZTException(2, "", 0, "");
    m_source->CopyFrom(*other.m_source);
}

void ZTDB::CopyTo(ZTDB& other) {
    if (!m_source) throw ZTException(3, "", 0, "");
    if (!other.m_source) throw ZTException(2, "", 0, "");
    m_source->CopyTo(*other.m_source);
}

void ZTDB::OpenTable(ZTDBTable& table, const ZTString& name) {
    ZTDBSource* s = Required();
    table.Bind(s, name);
    if (!s->IsReadOnly()) s->CreateTable(name);
}

bool ZTDB::OpenExistingTable(ZTDBTable& table, const ZTString& name) {
    ZTDBSource* s = Required();
    if (!s->IsListedInScope(name) && !s->TableExists(name)) return false;
    table.Bind(s, name);
    return true;
}

void ZTDB::OpenTableWithJoin(ZTDBTable& table, const ZTString& name,
                             const std::vector<std::shared_ptr<const ZTDBConditional>>& terms) {
    ZTDBSource* s = Required();
    table.Bind(s, name);
    table.SetJoin(terms);
}

void ZTDB::DropTable(const ZTString& name) { Required()->DropTable(name); }

bool ZTDB::HasTable(const ZTString& name) { return Required()->TableExists(name); }

ZTDBRowSnapshotScope::ZTDBRowSnapshotScope(ZTDB& db, const std::vector<ZTString>& tables)
    : m_db(db), m_source(db.GetSource()) {
    if (m_source) m_source->BeginRowSnapshots(tables);
}

ZTDBRowSnapshotScope::~ZTDBRowSnapshotScope() {
    // A database closed inside the scope took its source, and the scope's state, with it.
    if (m_source && m_db.GetSource() == m_source) m_source->EndRowSnapshots();
}

} // namespace Zantor
