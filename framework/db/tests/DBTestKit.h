#pragma once
// Shared set-up of the database tests: the source registry with the plain and in-memory SQLite kinds,
// file paths in the test's data root, and readers of what a file holds through the sqlite3 tool.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <string>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"

namespace dbtest {

using namespace Zantor;

inline ZTString S(const char* ascii) { return ZTString(ascii); }

// A text value that keeps its string alive (a borrowed temporary would dangle until the run).
inline ZTDBVariant TextValue(const char* ascii) { return ZTDBVariant(std::make_shared<ZTString>(ascii)); }

inline std::string Narrow(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

inline ZTString Wide(const std::string& utf8) {
    ZTString s;
    UTF8ToString(s, utf8.data(), int32_t(utf8.size()));
    return s;
}

// Bytes of a given size from a seed.
inline ZTData Pattern(int32_t size, uint32_t seed) {
    ZTData d;
    uint8_t* p = d.SetSize(size);
    for (int32_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        p[i] = uint8_t(seed >> 16);
    }
    return d;
}

inline bool Same(const ZTData& a, const ZTData& b) {
    return a.GetSize() == b.GetSize() && std::memcmp(a.GetBytes(), b.GetBytes(), size_t(a.GetSize())) == 0;
}

// A file of the test's data root, as the host path and as the framework (drive) path.
struct DBFile {
    std::string host;
    ZTString path;
};

inline DBFile FileInRoot(const std::string& name) {
    DBFile f;
    f.host = testkit::CurrentPrefix() + "/" + name;
    f.path = ZTString(std::u16string_view(w32c::ToWindowsPath(f.host)));
    return f;
}

inline void RegisterPlainSources() {
    InitDBSourceRegistry();
    RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
    RegisterMemoryDBSource(CreateMemorySQLiteSource);
}

class DBTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterPlainSources(); }
    void TearDown() override { DestroyDBSourceRegistry(); }
};

// A second connection of a database file holding a read transaction, as another program reading it
// would: a commit of this process cannot take the file while it lasts.
class ReadingSibling {
public:
    explicit ReadingSibling(const std::string& host) {
        sqlite3_open_v2(host.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        m_reading = sqlite3_exec(m_db, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr) ==
                    SQLITE_OK;
    }
    ~ReadingSibling() { sqlite3_close_v2(m_db); }
    ReadingSibling(const ReadingSibling&) = delete;
    ReadingSibling& operator=(const ReadingSibling&) = delete;
    bool IsReading() const { return m_reading; }
    void Stop() { sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
    bool m_reading = false;
};

// Busy waits of connections opened meanwhile end at once, so that a refused commit is seen without
// waiting on the clock.
class NoBusyWait {
public:
    NoBusyWait() : m_kept(ZTDBSQLite::GetBusyTimeout()) { ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0)); }
    ~NoBusyWait() { ZTDBSQLite::SetBusyTimeout(m_kept); }
    NoBusyWait(const NoBusyWait&) = delete;
    NoBusyWait& operator=(const NoBusyWait&) = delete;

private:
    std::chrono::milliseconds m_kept;
};

template <class F>
int CodeOfDBException(F f) {
    try {
        f();
    } catch (const ZTDBException& e) {
        return e.GetCode();
    } catch (...) {
        return -2;
    }
    return -1;
}

} // namespace dbtest
