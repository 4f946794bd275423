// Tables and rows against the same statements prepared once on the SQLite C API: 100k row inserts
// (insert of the key, then one update of the columns) and 100k row reads; and 16 and 256 MiB values
// written in 1 MiB pieces against one sqlite3_bind_blob and one sqlite3_blob_write. Each benchmark runs
// its anchor in the same iteration and reports ours / anchor as the counter "vs_anchor".
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchDatabaseFolder.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTData.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using Clock = std::chrono::steady_clock;

namespace {

// Times the framework's tables against the same work on the C API, with database files taken from
// one shared folder. Each benchmark measures both sides with its own clock, reports the
// framework's time as the iteration time and puts the ratio in a counter, where less than 1 means
// the framework was faster. The select benchmark fills its file through OurInsert and relies on
// the row ids running from 1 to this count.
constexpr int32_t kRows = 100000;

// The folder is created on the first call and shared by all benchmarks. Host gives the path the C
// API opens, and Framework turns such a path into the one ZTDB takes.
BenchDatabaseFolder& Bench() {
    static BenchDatabaseFolder folder("qvdbbench");
    return folder;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Opens the database and creates the table for the raw side. RawInsert starts its clock after this
// call, so neither step is in its time.
sqlite3* RawOpen(const std::string& host) {
    sqlite3* db = nullptr;
    sqlite3_open(host.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE \"T\"(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, \"A\" INTEGER, \"B\" TEXT)", nullptr,
                 nullptr, nullptr);
    return db;
}

const ZTString kA("A"), kB("B"), kT("T");
const ZTString kText("a row of text of moderate length");

// AddRow comes first, so that the row exists when WriteValues stores the two columns set on it.
// The clock runs from before Open until after Close, so work left until closing is counted too.
double OurInsert(const ZTString& path) {
    const auto t0 = Clock::now();
    ZTDB db;
    db.Open(kDBKindSQLite, path, 0);
    ZTDBTable t;
    db.OpenTable(t, kT);
    ZTDBTableRow row;
    for (int32_t i = 0; i < kRows; ++i) {
        t.AddRow(row);
        row.SetValue(kA, ZTDBVariant(i));
        row.SetValue(kB, ZTDBVariant(kText));
        row.WriteValues();
    }
    db.Close();
    return Seconds(t0, Clock::now());
}

double RawInsert(const std::string& host) {
    sqlite3* db = RawOpen(host);
    const auto t0 = Clock::now();
    // One transaction spans all rows. Without it SQLite would commit each of the 200,000
    // statements by itself, and the time would be mostly that of the commits.
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr, *update = nullptr;
    // The parameter is never bound and therefore stays NULL, for which SQLite picks the next key
    // itself.
    sqlite3_prepare_v2(db, "INSERT INTO \"T\"(_ZT_ID) VALUES(?);", -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "UPDATE \"T\" SET \"A\" = ?, \"B\" = ? WHERE ROWID = ?;", -1, &update, nullptr);
    for (int32_t i = 0; i < kRows; ++i) {
        sqlite3_step(insert);
        sqlite3_reset(insert);
        // Read right after the insert, as the update needs the key SQLite has just given out.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        sqlite3_bind_int64(update, 1, i);
        // The length is in bytes, two per UTF-16 unit: 32 characters make 64 bytes. SQLITE_STATIC
        // means SQLite keeps no copy, which works because kText outlives the statement.
        sqlite3_bind_text16(update, 2, kText.GetBuffer(), kText.GetLength() * 2, SQLITE_STATIC);
        sqlite3_bind_int64(update, 3, id);
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    // Statements are finalized before the connection closes, since sqlite3_close refuses to close
    // while one is still open.
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    const double s = Seconds(t0, Clock::now());
    sqlite3_close(db);
    return s;
}

// The machine's disk makes single commits noisy: each side runs three times, alternating, and the best
// time of each counts.
void BM_Insert100k(benchmark::State& state) {
    // Starts far above any real time, so the first round replaces both values.
    double ours = 1e9, anchor = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            const std::string a = Bench().Host("ours.db"), b = Bench().Host("raw.db");
            ours = std::min(ours, OurInsert(Bench().Framework(a)));
            anchor = std::min(anchor, RawInsert(b));
        }
        state.SetIterationTime(ours);
    }
    state.counters["vs_anchor"] = ours / anchor;
}
// The body runs both sides, so the time has to come from SetIterationTime; the library's own timer
// would add them together.
BENCHMARK(BM_Insert100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Select100k(benchmark::State& state) {
    const std::string host = Bench().Host("select.db");
    // Fills the file before any timing. Both sides then read this same file.
    OurInsert(Bench().Framework(host));
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        int64_t sumOurs = 0, sumRaw = 0;
        auto t0 = Clock::now();
        {
            // The inner scope destroys the row, the table and then the database before the clock
            // is read, so closing is part of the measured time.
            ZTDB db;
            db.Open(kDBKindSQLite, Bench().Framework(host), 1);
            ZTDBTable t;
            db.OpenExistingTable(t, kT);
            ZTDBTableRow row;
            int32_t a = 0;
            ZTString b;
            for (int32_t id = 1; id <= kRows; ++id) {
                t.AttachRow(row, id);
                // GetValue takes the addresses first, and ReadValues then fetches the row; a and b
                // are only used after that.
                row.GetValue(kA, &a);
                row.GetValue(kB, &b);
                row.ReadValues();
                // The total is about 5,003,150,000, the numbers 0 to 99,999 plus 32 characters per
                // row, which needs 64 bits.
                sumOurs += a + b.GetLength();
            }
        }
        const double o = Seconds(t0, Clock::now());
        t0 = Clock::now();
        sqlite3* db = nullptr;
        sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT \"A\", \"B\" FROM \"T\" WHERE ROWID = ? LIMIT 1;", -1, &select, nullptr);
        ZTString b;
        for (int32_t id = 1; id <= kRows; ++id) {
            sqlite3_bind_int64(select, 1, id);
            if (sqlite3_step(select) == SQLITE_ROW) {
                const int32_t a = sqlite3_column_int(select, 0);
                // SQLite's pointer is valid only until the statement is reset or stepped again, so
                // b is filled and used before the reset below. The byte count is halved to give
                // UTF-16 units.
                b.Assign(static_cast<const char16_t*>(sqlite3_column_text16(select, 1)), sqlite3_column_bytes16(select, 1) / 2);
                sumRaw += a + b.GetLength();
            }
            sqlite3_reset(select);
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        anchor += Seconds(t0, Clock::now());
        ours += o;
        state.SetIterationTime(o);
        // Equal sums show that both sides read the same data; otherwise the ratio would compare
        // different work.
        if (sumOurs != sumRaw) state.SkipWithError("results differ");
    }
    state.counters["vs_anchor"] = ours / anchor;
}
BENCHMARK(BM_Select100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One value of range(0) MiB written and read back; anchors: one bind of the whole value, and a zero blob
// filled by one incremental write.
void BM_LargeValue(benchmark::State& state) {
    // The argument is in MiB: 16 gives 16,777,216 bytes and 256 gives 268,435,456, which still
    // fits 32 bits.
    const int32_t size = int32_t(state.range(0)) << 20;
    ZTData value;
    uint8_t* p = value.SetSize(size);
    for (int32_t i = 0; i < size; ++i) p[i] = uint8_t(i * 13 + (i >> 12));
    double ours = 0, bind = 0, blob = 0;
    for (auto _ : state) {
        const std::string a = Bench().Host("large-ours.db"), b = Bench().Host("large-raw.db");
        auto t0 = Clock::now();
        {
            ZTDB db;
            db.Open(kDBKindSQLite, Bench().Framework(a), 0);
            ZTDBTable t;
            db.OpenTable(t, kT);
            ZTDBTableRow row;
            t.AddRow(row);
            row.SetValue(kB, ZTDBVariant(value));
            row.WriteValues();
            db.Close();
        }
        const double o = Seconds(t0, Clock::now());
        sqlite3* db = nullptr;
        sqlite3_open(b.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE T(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, B BLOB)", nullptr, nullptr, nullptr);
        t0 = Clock::now();
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO T(B) VALUES(?);", -1, &insert, nullptr);
        // SQLite reads straight from the value's bytes, so they must stay unchanged until the step
        // is done.
        sqlite3_bind_blob(insert, 1, value.GetBytes(), size, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        bind += Seconds(t0, Clock::now());
        t0 = Clock::now();
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO T(B) VALUES(?);", -1, &insert, nullptr);
        // Reserves the full size as zeros first, because an incremental write can overwrite a blob
        // but not make it longer.
        sqlite3_bind_zeroblob(insert, 1, size);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
        sqlite3_blob* handle = nullptr;
        // The 1 opens the blob for writing. The row id is that of the row just inserted, the
        // second in this file, after the one the bind wrote.
        sqlite3_blob_open(db, "main", "T", "B", sqlite3_last_insert_rowid(db), 1, &handle);
        sqlite3_blob_write(handle, value.GetBytes(), size, 0);
        // The handle is closed before COMMIT, so no write is still pending on it when the
        // transaction ends.
        sqlite3_blob_close(handle);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        blob += Seconds(t0, Clock::now());
        sqlite3_close(db);
        ours += o;
        state.SetIterationTime(o);
    }
    // All three totals cover the same iterations, so the ratios hold for any number of them.
    state.counters["vs_bind_blob"] = ours / bind;
    state.counters["vs_blob_write"] = ours / blob;
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_LargeValue)->Arg(16)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
