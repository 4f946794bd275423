#pragma once
// Shared helpers of the settings tests: paths between the framework's drive form and the host's, small
// file writers, and the database sources the stores open files through.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

namespace settingstest {

using namespace Zantor;

inline std::string Host(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }
inline ZTString Drive(const std::string& host) { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }
inline std::string Narrow(const ZTString& s) {
    std::string out;
    for (char16_t c : s.GetView()) out += c < 0x80 ? char(c) : '?';
    return out;
}

inline ZTString InRoot(const std::string& relative) { return Drive(testkit::CurrentPrefix() + "/" + relative); }

inline void WriteHostFile(const std::string& host, const std::string& bytes) {
    std::ofstream(host, std::ios::binary) << bytes;
}
inline std::string ReadHostFile(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
inline bool HostExists(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0;
}

template <class F>
int CodeOf(F f) {
    try {
        f();
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return -1;
}

// The identifier registry and the named-string table the folder identifiers need; both live on for the
// rest of the test program, as in an application.
inline void NeedNamedStrings() {
    ZTIdentifierRegistry::Create();
    CreateNamedStrings();
}

// The plain and in-memory SQLite kinds, registered for one test.
class WithDatabaseSources {
public:
    WithDatabaseSources() {
        InitDBSourceRegistry();
        RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
        RegisterMemoryDBSource(CreateMemorySQLiteSource);
    }
    ~WithDatabaseSources() { DestroyDBSourceRegistry(); }
};

} // namespace settingstest
