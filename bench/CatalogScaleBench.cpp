// How the catalog's costs grow with its size: a search that makes the model of every entry, and a tag
// written to and removed from one entry, each on catalogs of 1,000 and 20,000 materials, beside plain
// SQLite doing the same rows. Prints each one's time per entry; a cost per entry that grows with the
// catalog is a scan or a comparison with every entry. The search's ratio over plain SQLite's is its cost
// per entry against the rows alone, goal at most 5x on 1,000 materials: each entry still asks whether its
// package folder exists, a look-up that grows with the folder on 20,000; resolving paths on disk per
// entry took it past 10x.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchCatalogScale.h"
#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/settings/ZTPreferenceManager.h"

using namespace Zantor;

namespace {

constexpr int kSmall = kSmallCatalog, kLarge = kLargeCatalog;
// Tag writes per pass, spread over the catalog.
constexpr int kWrites = 200;

// entries materials, each in its own package folder, with two of 50 tags.
void WriteCatalog(const std::string& host, int entries) {
    sqlite3* db = nullptr;
    sqlite3_open(host.c_str(), &db);
    const std::string n = CatalogRowNumbers(entries);
    ExecCatalogSql(db, "BEGIN;"
             "CREATE TABLE MaterialModifier(_ZT_ID INTEGER PRIMARY KEY, MaterialName TEXT, NatMaterialName TEXT, "
             "CatalogUuid TEXT, CatalogContentId INTEGER, CatalogUserId INTEGER, MaterialUuid TEXT, "
             "MaterialContentId INTEGER, MaterialUserId INTEGER, ParentUuid TEXT, CreateTime TEXT, UpdateTime TEXT, "
             "PathType INTEGER, Path TEXT);"
             "CREATE TABLE CatalogMetaData(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, MaterialAlias INTEGER, "
             "InCatalog INTEGER, MaterialKind TEXT);"
             "CREATE TABLE Tag(_ZT_ID INTEGER PRIMARY KEY, Title TEXT);"
             "CREATE TABLE TableTagElementMap(_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);");
    ExecCatalogSql(db, n + "INSERT INTO MaterialModifier SELECT i, 'Entry ' || i, 'entry ' || i, 'c' || i, i, 1, 'u' || i, i, "
                 "1, NULL, '20240102030405', '20240102030405', 0, '.:s" + std::to_string(entries) + ":p' || i FROM n;");
    ExecCatalogSql(db, n + "INSERT INTO CatalogMetaData(ModifierID, MaterialAlias, InCatalog, MaterialKind) SELECT i, 0, 0, "
                 "'tone' FROM n;");
    ExecCatalogSql(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
             "INSERT INTO Tag SELECT i, 'tag' || i FROM n;");
    ExecCatalogSql(db, n + "INSERT INTO TableTagElementMap(TagId, ElementId) SELECT 1 + i % 50, i FROM n UNION ALL "
                 "SELECT 1 + (i * 7) % 50, i FROM n;");
    ExecCatalogSql(db, "COMMIT;");
    sqlite3_close(db);
}

struct SCatalog {
    std::string host;
    std::shared_ptr<ZTMaterialManager> manager;
};

struct SCatalogs {
    BenchDatabaseFolder folder{"qvcatalogscale"};
    std::map<int, SCatalog> bySize;
    SCatalogs() {
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        RegisterProcessLocks(ZTString("VANDREL"));
        for (int size : {kSmall, kLarge}) {
            SCatalog& c = bySize[size];
            c.host = folder.Host("Catalog" + std::to_string(size) + ".cmdb");
            WriteCatalog(c.host, size);
            // The package folders the rows name, below the material folder: a model is made only for a folder
            // that exists there.
            const std::string packages = folder.path + "/Materials";
            SetNamedString(MaterialFolder.Get(), BenchDatabaseFolder::Framework(packages));
            const std::string sized = packages + "/s" + std::to_string(size);
            for (int i = 1; i <= size; ++i) std::filesystem::create_directories(sized + "/p" + std::to_string(i));
            c.manager = std::make_shared<ZTMaterialManager>(
                1, BenchDatabaseFolder::Framework(c.host),
                BenchDatabaseFolder::Framework(folder.path + "/m" + std::to_string(size) + ".mfta"), ZTString(),
                BenchDatabaseFolder::Framework(packages));
            c.manager->Initialize();
            // The first writable open indexes the tag tables, as the hub's first write does.
            c.manager->OpenWritable();
            c.manager->CloseWritable();
        }
    }
};

SCatalog& Catalog(int size) {
    static SCatalogs catalogs;
    return catalogs.bySize.at(size);
}

// Every entry's record read and its model made (the second and later passes find the models made before).
void BM_Search(benchmark::State& state) {
    const int size = int(state.range(0));
    const auto& manager = Catalog(size).manager;
    int64_t made = 0;
    for (auto _ : state) {
        manager->OpenReadOnly();
        ZTMaterialEnumerator e(manager);
        e.SetAttribute(ZTMaterialSetAttribute());
        made = 0;
        for (;;) {
            auto record = std::make_shared<ZTMaterialModifier>(1);
            if (!e.Next(*record, false)) break;
            if (manager->MakeModel(record, 0)) ++made;
        }
        manager->CloseReadOnly();
    }
    if (made != size) state.SkipWithError("not every entry");
    PerEntry(state, size);
}

void BM_SearchRaw(benchmark::State& state) {
    const int size = int(state.range(0));
    const std::string& host = Catalog(size).host;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT m.* FROM MaterialModifier m JOIN CatalogMetaData c ON c.ModifierID = m._ZT_ID",
                           -1, &s, nullptr);
        int64_t bytes = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                sqlite3_column_text16(s, c);
                bytes += sqlite3_column_bytes16(s, c);
            }
        sqlite3_finalize(s);
        sqlite3_close(db);
        benchmark::DoNotOptimize(bytes);
    }
    PerEntry(state, size);
}

// A tag written to an entry and every tag of another removed, kWrites times in one writable open.
void BM_TagWrite(benchmark::State& state) {
    const int size = int(state.range(0));
    const auto& manager = Catalog(size).manager;
    const ZTString title("benchtag");
    for (auto _ : state) {
        manager->OpenWritable();
        ZTDB& db = manager->GetWritableConnection();
        for (int k = 0; k < kWrites; ++k) {
            const int32_t element = 1 + (k * 97) % size;
            AddElementToTag(db, title, element);
            RemoveElementFromAllTags(db, element);
        }
        // Rolled back: each pass starts from the same catalog.
        db.SetRollbackOnClose(true);
        manager->CloseWritable();
    }
    PerEntry(state, kWrites);
}

void BM_TagWriteRaw(benchmark::State& state) {
    const int size = int(state.range(0));
    const std::string& host = Catalog(size).host;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(host.c_str(), &db);
        ExecCatalogSql(db, "BEGIN;");
        sqlite3_stmt *find = nullptr, *add = nullptr, *mapped = nullptr, *remove = nullptr;
        sqlite3_prepare_v2(db, "SELECT _ZT_ID FROM Tag WHERE Title = 'benchtag'", -1, &find, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO TableTagElementMap(TagId, ElementId) VALUES(51, ?)", -1, &add, nullptr);
        sqlite3_prepare_v2(db, "SELECT TagId FROM TableTagElementMap WHERE ElementId = ?", -1, &mapped, nullptr);
        sqlite3_prepare_v2(db, "DELETE FROM TableTagElementMap WHERE ElementId = ?", -1, &remove, nullptr);
        for (int k = 0; k < kWrites; ++k) {
            const int element = 1 + (k * 97) % size;
            sqlite3_step(find);
            sqlite3_reset(find);
            for (sqlite3_stmt* s : {add, mapped, remove}) {
                sqlite3_bind_int(s, 1, element);
                while (sqlite3_step(s) == SQLITE_ROW) {
                }
                sqlite3_reset(s);
            }
        }
        for (sqlite3_stmt* s : {find, add, mapped, remove}) sqlite3_finalize(s);
        ExecCatalogSql(db, "ROLLBACK;");
        sqlite3_close(db);
    }
    PerEntry(state, kWrites);
}

// A stored record found by its identity, as each registration and removal finds its row, kWrites times.
void BM_FindRecord(benchmark::State& state) {
    const int size = int(state.range(0));
    const auto& manager = Catalog(size).manager;
    int found = 0;
    for (auto _ : state) {
        manager->OpenReadOnly();
        ZTMaterialModifierDB store;
        found = 0;
        for (int k = 0; k < kWrites; ++k) {
            const int i = 1 + (k * 97) % size;
            const std::string n = std::to_string(i);
            ZTMaterialModifier record(1);
            record.SetPath(ZTString((".\\s" + std::to_string(size) + "\\p" + n).c_str()), 0);
            SMaterialCatalogIds ids;
            ids.catalogUuid = std::make_shared<ZTString>(("c" + n).c_str());
            ids.catalogContentId = uint32_t(i);
            ids.materialUuid = std::make_shared<ZTString>(("u" + n).c_str());
            ids.materialContentId = uint32_t(i);
            record.SetCatalogIds(ids);
            found += store.FindRecord(manager->GetOpenConnection(), record);
        }
        manager->CloseReadOnly();
    }
    if (found != kWrites) state.SkipWithError("not every record found");
    PerEntry(state, kWrites);
}

void BM_FindRecordRaw(benchmark::State& state) {
    const int size = int(state.range(0));
    const std::string& host = Catalog(size).host;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(host.c_str(), &db);
        sqlite3_stmt* find = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM MaterialModifier WHERE Path = ? AND PathType = 0 AND CatalogUuid = ? "
                               "AND CatalogContentId = ? AND MaterialUuid = ? AND MaterialContentId = ?", -1, &find,
                           nullptr);
        for (int k = 0; k < kWrites; ++k) {
            const int i = 1 + (k * 97) % size;
            const std::string n = std::to_string(i), path = ".:s" + std::to_string(size) + ":p" + n, c = "c" + n,
                              u = "u" + n;
            sqlite3_bind_text(find, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(find, 2, c.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(find, 3, i);
            sqlite3_bind_text(find, 4, u.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(find, 5, i);
            while (sqlite3_step(find) == SQLITE_ROW) {
            }
            sqlite3_reset(find);
        }
        sqlite3_finalize(find);
        sqlite3_close(db);
    }
    PerEntry(state, kWrites);
}

BENCHMARK(BM_Search)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchRaw)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagWrite)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagWriteRaw)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRecord)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRecordRaw)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_Search/1000", "BM_SearchRaw/1000"},
                                    {"BM_Search/20000", "BM_SearchRaw/20000"},
                                    {"BM_TagWrite/1000", "BM_TagWriteRaw/1000"},
                                    {"BM_TagWrite/20000", "BM_TagWriteRaw/20000"},
                                    {"BM_TagWrite/20000", "BM_TagWrite/1000"},
                                    {"BM_FindRecord/1000", "BM_FindRecordRaw/1000"},
                                    {"BM_FindRecord/20000", "BM_FindRecordRaw/20000"},
                                    {"BM_FindRecord/20000", "BM_FindRecord/1000"}});
}
