// Storing 5,000 catalog materials (the record, its metadata row and its free words) in one unit of work,
// against INSERTs of the same columns prepared once on a raw connection. Prints ours / anchor.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchDatabaseFolder.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int32_t kRecords = 5000;

// One folder for both databases, made at the first call, so the two sides write to the same place.
BenchDatabaseFolder& Bench() {
    static BenchDatabaseFolder folder("qvmaterialbench");
    return folder;
}

// Gives a distinct, repeatable id for each index. Index 1 becomes
// 00000001-0000-4000-8000-000000001eef, since 7919 is 1eef in hexadecimal. The text is 36
// characters and fits the buffer; the largest index used, 9999, keeps the product well inside 32
// bits.
std::string Uuid(int32_t i) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%08x-0000-4000-8000-%012x", unsigned(i), unsigned(i * 7919));
    return buf;
}

// Returns the seconds taken to store the records through the framework's classes. The records, the
// metadata item and the words are all built before the clock starts, so only database work is
// timed.
double Ours(const std::string& host) {
    std::vector<ZTMaterialModifier> records;
    records.reserve(kRecords);
    for (int32_t i = 0; i < kRecords; ++i) {
        ZTMaterialModifier r(1);
        r.SetName(ZTString(("Tone " + std::to_string(i)).c_str()));
        r.SetPath(ZTString(("C:\\Materials\\pack" + std::to_string(i)).c_str()), 0);
        // Catalog ids use indices 0 to 4999 and material ids 5000 to 9999, so the two series never
        // share a value.
        r.SetCatalogIds(std::make_shared<ZTString>(Uuid(i).c_str()), uint32_t(i), 1,
                        std::make_shared<ZTString>(Uuid(i + kRecords).c_str()), uint32_t(i), 1, nullptr);
        r.SetCreateTime(SDateTime{2024, 1, 2, 3, 4, 5}, false);
        r.SetUpdateTime(SDateTime{2024, 1, 2, 3, 4, 5}, false);
        records.push_back(r);
    }
    ZTCatalogMaterialDBItem item;
    item.SetMaterialKind(std::make_shared<ZTString>("tone"));
    const std::vector<std::shared_ptr<ZTString>> words{std::make_shared<ZTString>("Tone"),
                                                       std::make_shared<ZTString>("dots")};
    const auto t0 = Clock::now();
    ZTDB db;
    db.Open(kDBKindSQLite, BenchDatabaseFolder::Framework(host), 0);
    for (auto& r : records) {
        // This has to come first: the word row and the metadata row are keyed by the record id
        // that r holds once it has been written.
        ZTMaterialModifierDB().WriteRecord(db, r);
        ZTMaterialInterpretDB().WriteRow(db, r.GetRecordId(), words);
        ZTCatalogMetaDBItemDB().WriteRow(db, r.GetRecordId(), item);
    }
    // Closing is inside the timing, so work left until the close is counted too.
    db.Close();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The anchor: the same three rows per record through SQLite directly. Its clock starts after the
// open call and stops before the close, but it covers creating the tables, preparing the
// statements and the commit.
double Raw(const std::string& host) {
    sqlite3* db = nullptr;
    sqlite3_open(host.c_str(), &db);
    const auto t0 = Clock::now();
    // The closing BEGIN puts all 15,000 inserts into one transaction. Without it SQLite would
    // commit after each insert, and the anchor would mostly measure those commits.
    sqlite3_exec(db,
                 "CREATE TABLE MaterialModifier(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, MaterialName TEXT, "
                 "NatMaterialName TEXT, CatalogUuid TEXT, CatalogContentId INTEGER, CatalogUserId INTEGER, "
                 "MaterialUuid TEXT, MaterialContentId INTEGER, MaterialUserId INTEGER, ParentUuid, CreateTime TEXT, "
                 "UpdateTime TEXT, PathType INTEGER, Path TEXT);"
                 "CREATE TABLE MaterialInterpret(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, ModifierID INTEGER, "
                 "FreeWord TEXT);"
                 "CREATE TABLE CatalogMetaData(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, ModifierID INTEGER, "
                 "CreateTool, MaterialKind TEXT, Lead, UseTool, ReadOnly INTEGER, Growth INTEGER, Uploadable INTEGER, "
                 "Antisocial INTEGER, Ideology INTEGER, Sexual INTEGER, Violence INTEGER, Gildo INTEGER, Gold INTEGER, "
                 "MaterialAlias INTEGER, Uploaded INTEGER, Downloaded INTEGER, Created INTEGER, InCatalog INTEGER, "
                 "DownloadNotYet INTEGER, Updated INTEGER, Editing INTEGER, CloudSyncError INTEGER);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    // Prepared once and run 5,000 times each, so the SQL is parsed three times in all rather than
    // once per row.
    sqlite3_stmt *modifier = nullptr, *interpret = nullptr, *meta = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO MaterialModifier(MaterialName, NatMaterialName, CatalogUuid, CatalogContentId, "
                       "CatalogUserId, MaterialUuid, MaterialContentId, MaterialUserId, ParentUuid, CreateTime, "
                       "UpdateTime, PathType, Path) VALUES(?,?,?,?,?,?,?,?,NULL,?,?,?,?);",
                       -1, &modifier, nullptr);
    // The words are a constant, joined by a tab, so only the record id is bound.
    sqlite3_prepare_v2(db, "INSERT INTO MaterialInterpret(ModifierID, FreeWord) VALUES(?, 'tone\tdots');", -1,
                       &interpret, nullptr);
    // All columns but the record id are constants here as well, so this statement also has a
    // single parameter.
    sqlite3_prepare_v2(db,
                       "INSERT INTO CatalogMetaData(ModifierID, CreateTool, MaterialKind, Lead, UseTool, ReadOnly, "
                       "Growth, Uploadable, Antisocial, Ideology, Sexual, Violence, Gildo, Gold, MaterialAlias, "
                       "Uploaded, Downloaded, Created, InCatalog, DownloadNotYet, Updated, Editing, CloudSyncError) "
                       "VALUES(?, NULL, 'tone', NULL, NULL, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0);",
                       -1, &meta, nullptr);
    for (int32_t i = 0; i < kRecords; ++i) {
        // Adding 100000000 and dropping the leading 1 pads the number to eight digits: 42 becomes
        // "tone 00000042". Padded this way, names sort as text in numeric order, with 9 before 10.
        const std::string name = "Tone " + std::to_string(i), natural = "tone " + std::to_string(100000000 + i).substr(1);
        const std::string cat = Uuid(i), mat = Uuid(i + kRecords), path = "C::Materials:pack" + std::to_string(i);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text. Parameter numbers start at
        // 1.
        sqlite3_bind_text(modifier, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(modifier, 2, natural.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(modifier, 3, cat.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(modifier, 4, i);
        sqlite3_bind_int64(modifier, 5, 1);
        sqlite3_bind_text(modifier, 6, mat.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(modifier, 7, i);
        sqlite3_bind_int64(modifier, 8, 1);
        // A literal lives as long as the program, so SQLITE_STATIC lets SQLite use it without
        // copying.
        sqlite3_bind_text(modifier, 9, "20240102030405", -1, SQLITE_STATIC);
        sqlite3_bind_text(modifier, 10, "20240102030405", -1, SQLITE_STATIC);
        sqlite3_bind_int64(modifier, 11, 0);
        sqlite3_bind_text(modifier, 12, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(modifier);
        // A statement that has been stepped must be reset before it can be bound and run again in
        // the next round.
        sqlite3_reset(modifier);
        // Read before the next insert, because each successful insert on the connection replaces
        // this value. Both dependent rows need the id of the modifier row.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        sqlite3_bind_int64(interpret, 1, id);
        sqlite3_step(interpret);
        sqlite3_reset(interpret);
        sqlite3_bind_int64(meta, 1, id);
        sqlite3_step(meta);
        sqlite3_reset(meta);
    }
    // The statements are finalized before the connection closes; sqlite3_close refuses to close
    // while any remain.
    sqlite3_finalize(modifier);
    sqlite3_finalize(interpret);
    sqlite3_finalize(meta);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    // Taken after the commit, so writing the transaction out is part of the anchor's time.
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    sqlite3_close(db);
    return s;
}

// Runs both sides twice in turn and keeps the faster time of each, which damps disturbance from
// the rest of the system. The large starting values only ensure that the first measurement
// replaces them.
void BM_StoreCatalogRecords(benchmark::State& state) {
    double ours = 1e9, anchor = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            ours = std::min(ours, Ours(Bench().Host("ours.cmdb")));
            anchor = std::min(anchor, Raw(Bench().Host("raw.cmdb")));
        }
        // Reports the best framework time in seconds as the iteration's time, as UseManualTime
        // requires. The anchor's runs therefore do not appear in it.
        state.SetIterationTime(ours);
    }
    // Above 1 the framework is slower: 0.30 s against 0.10 s gives 3.00.
    state.counters["vs_anchor"] = ours / anchor;
    std::printf("storing %d catalog records: %.3f s, raw prepared inserts %.3f s, ratio %.2fx\n", kRecords, ours, anchor,
                ours / anchor);
}
// A single iteration, because the body already does its own repeats.
BENCHMARK(BM_StoreCatalogRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
