// Managed preference stores against SQLite alone: a key read and a key write on the shared in-memory copy
// against the same SELECT and UPDATE prepared once on a raw in-memory connection; and loading plus saving
// a 16 MiB preference file through the manager against two sqlite3_backup_step copies.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchRatioReporter.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTPreferenceManager.h"

using namespace Zantor;

namespace {

// Sets the preference manager's cost beside direct SQLite calls doing the same job, in three pairs
// that main compares by name. The managed runs create the manager, open a store, use it, then
// release the store before destroying the manager. Their files lie in one folder that is made on
// first use, together with the registration of the in-memory source, so Bench() has to run before
// a managed store is opened. The large file is built once and shared by both benchmarks of its
// pair.
BenchDatabaseFolder& Bench() {
    static BenchDatabaseFolder folder("qvprefbench");
    // The static initializer runs the registration on the first call only, however many benchmarks
    // come through here.
    static bool memory = RegisterMemoryDBSource(CreateMemorySQLiteSource);
    (void)memory;
    return folder;
}

// These name the table and the column that the SQL in RawMemory and BigFile creates, so a change
// here has to be made there too.
const ZTString kCategory("General"), kKey("Counter");

void BM_ManagedGetValue(benchmark::State& state) {
    auto& bench = Bench();
    CreatePreferenceManager();
    auto store = OpenManagedPreference(BenchDatabaseFolder::Framework(bench.Host("get.sqlite")));
    // Seeds the key before timing, with the same 7 that RawMemory inserts, so both sides read an
    // existing integer.
    store->SetValue(kCategory, kKey, ZTDBVariant(int32_t(7)));
    int32_t value = 0;
    for (auto _ : state) {
        store->GetValue(kCategory, kKey, ZTDBRecvVariant(&value));
        benchmark::DoNotOptimize(value);
    }
    // The store goes before the manager it was opened through; both steps fall outside the timed
    // loop.
    store.reset();
    DestroyPreferenceManager();
}

void BM_ManagedSetValue(benchmark::State& state) {
    auto& bench = Bench();
    CreatePreferenceManager();
    auto store = OpenManagedPreference(BenchDatabaseFolder::Framework(bench.Host("set.sqlite")));
    int32_t i = 0;
    // Counting up gives each pass a value different from the one before it.
    for (auto _ : state) store->SetValue(kCategory, kKey, ZTDBVariant(++i));
    store.reset();
    DestroyPreferenceManager();
}

// The caller owns the connection and must close it, which also discards the database. The single
// inserted row gets _ZT_ID 1, the id that both raw benchmarks bind.
sqlite3* RawMemory() {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE \"General\"(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, \"Counter\" INTEGER);"
                     "INSERT INTO \"General\"(\"Counter\") VALUES (7);",
                 nullptr, nullptr, nullptr);
    return db;
}

void BM_RawSelect(benchmark::State& state) {
    sqlite3* db = RawMemory();
    sqlite3_stmt* s = nullptr;
    // Prepared once outside the loop, so parsing and planning the SQL are not part of the measured
    // time.
    sqlite3_prepare_v2(db, "SELECT \"Counter\" FROM \"General\" WHERE _ZT_ID = ?", -1, &s, nullptr);
    for (auto _ : state) {
        sqlite3_bind_int64(s, 1, 1);
        sqlite3_step(s);
        benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
        // A statement that has been stepped must be reset before it can be bound again; without
        // this the next bind would be refused.
        sqlite3_reset(s);
    }
    // Finalizing comes first because sqlite3_close refuses to close a connection that still has
    // open statements.
    sqlite3_finalize(s);
    sqlite3_close(db);
}

void BM_RawUpdate(benchmark::State& state) {
    sqlite3* db = RawMemory();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "UPDATE \"General\" SET \"Counter\" = ? WHERE _ZT_ID = ?", -1, &s, nullptr);
    int32_t i = 0;
    for (auto _ : state) {
        sqlite3_bind_int(s, 1, ++i);
        sqlite3_bind_int64(s, 2, 1);
        // No transaction is open, so each step commits on its own.
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// A preference file of 16 MiB: one category whose row carries a large value.
std::string BigFile() {
    static std::string host;
    // The static path is empty only on the first call, so later calls reuse the file with whatever
    // counter value the earlier runs saved.
    if (host.empty()) {
        host = Bench().Host("big.sqlite");
        sqlite3* db = nullptr;
        sqlite3_open(host.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE \"General\"(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, \"Blob\" BLOB, \"Counter\" INTEGER);"
                         "INSERT INTO \"General\"(\"Blob\", \"Counter\") VALUES (randomblob(16777216), 0);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    return host;
}

void BM_ManagedLoadAndSave16MiB(benchmark::State& state) {
    const ZTString path = BenchDatabaseFolder::Framework(BigFile());
    int32_t i = 0;
    // The manager is created and destroyed inside the loop, so loading the file and saving it on
    // the way out are both timed.
    for (auto _ : state) {
        CreatePreferenceManager();
        auto store = OpenManagedPreference(path);
        store->SetValue(kCategory, kKey, ZTDBVariant(++i));
        store.reset();
        DestroyPreferenceManager();
    }
}

void Backup(sqlite3* to, sqlite3* from) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    // A page count of -1 copies the whole database in a single step, replacing what the
    // destination held.
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
}

void BM_BackupLoadAndSave16MiB(benchmark::State& state) {
    const std::string host = BigFile();
    int32_t i = 0;
    for (auto _ : state) {
        sqlite3 *file = nullptr, *memory = nullptr;
        sqlite3_open(host.c_str(), &file);
        sqlite3_open(":memory:", &memory);
        Backup(memory, file);
        sqlite3_close(file);
        // No WHERE clause is needed, as the table holds one row.
        const std::string update = "UPDATE \"General\" SET \"Counter\" = " + std::to_string(++i);
        sqlite3_exec(memory, update.c_str(), nullptr, nullptr, nullptr);
        sqlite3_open(host.c_str(), &file);
        Backup(file, memory);
        sqlite3_close(file);
        sqlite3_close(memory);
    }
}

} // namespace

BENCHMARK(BM_ManagedGetValue);
BENCHMARK(BM_RawSelect);
BENCHMARK(BM_ManagedSetValue);
BENCHMARK(BM_RawUpdate);
BENCHMARK(BM_ManagedLoadAndSave16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackupLoadAndSave16MiB)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ManagedGetValue", "BM_RawSelect"},
                                    {"BM_ManagedSetValue", "BM_RawUpdate"},
                                    {"BM_ManagedLoadAndSave16MiB", "BM_BackupLoadAndSave16MiB"}});
}
