#pragma once
// A temporary data root for the database benchmarks, with the plain SQLite source registered; removed at
// exit.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTString.h"
#include "win32compat/Windows.h"

struct BenchDatabaseFolder {
    std::string path;
    explicit BenchDatabaseFolder(const char* stem) {
        std::string name = std::string("/tmp/") + stem + "-XXXXXX";
        path = mkdtemp(name.data());
        setenv("QUILVANE_PREFIX", path.c_str(), 0);
        Zantor::InitDBSourceRegistry();
        Zantor::RegisterDBSourceKind(Zantor::kDBKindSQLite, Zantor::CreateSQLiteSource, Zantor::IsSQLiteFile);
    }
    ~BenchDatabaseFolder() { std::filesystem::remove_all(path); }
    // A fresh file's host path (an earlier one of that name is removed).
    std::string Host(const std::string& name) const {
        std::filesystem::remove(path + "/" + name);
        return path + "/" + name;
    }
    static Zantor::ZTString Framework(const std::string& host) {
        return Zantor::ZTString(std::u16string_view(w32c::ToWindowsPath(host)));
    }
};
