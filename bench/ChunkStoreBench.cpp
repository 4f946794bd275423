// The chunk store against plain files, each benchmark running its anchor in the same iteration and
// reporting ours / anchor as counters:
// - one external value of 1 KiB to 64 MiB saved in a new document and loaded back, against writing the
//   same bytes to a file (flushed to disk, as a saved document is) and reading them back;
// - closing a 1 GiB document after a change, against copying the file (flushed to disk);
// - queries on a document read in place ('SQCR'), against the same queries on its database as a plain
//   file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/db/ZTChunkFile.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLiteChunkRead.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using Clock = std::chrono::steady_clock;

namespace {

// Times saves, closes and queries of chunk documents and, in the same loop pass, the same work
// done through plain POSIX or SQLite calls. Bench() builds one temporary folder on first use, and
// the benchmarks keep their files in it. Host() hands out a path there, and Framework() turns that
// path into the form ZTDB opens. Steady-clock stamps bracket both sides: ours alone goes to
// SetIterationTime, while the sums of both become the ratio counters. Host() deletes whatever
// already has the name, so it must be called before the file is made and its result kept.
struct Folder {
    std::string path;
    Folder() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/qvchunkbench-XXXXXX";
        path = mkdtemp(name);
        // The final 0 keeps a value already set in the environment. The variable is in place
        // before the two setup calls below run.
        setenv("QUILVANE_PREFIX", path.c_str(), 0);
        RegisterDatabaseSources();
        SetUpTemporaryRoot(ZTString("QVChunkBench"));
    }
    ~Folder() {
        // Released while the folder still exists; remove_all then deletes what is left in it.
        ReleaseTemporaryRoot();
        std::filesystem::remove_all(path);
    }
    std::string Host(const std::string& name) const {
        std::filesystem::remove(path + "/" + name);
        return path + "/" + name;
    }
    ZTString Framework(const std::string& host) const { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }
};

// The static is built on the first call, so no folder is made until a benchmark asks for one, and
// its destructor clears the folder at normal exit.
Folder& Bench() {
    static Folder folder;
    return folder;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Fills the value with a fixed pattern that shifts by one every 4 KiB: byte 1 is 13, byte 20 is
// 260 - 256 = 4, and byte 4096 is 1 where byte 0 is 0. The size goes through int32_t and so must
// stay below 2 GiB; the largest used here is 64 MiB.
ZTData Bytes(int64_t size) {
    ZTData value;
    uint8_t* p = value.SetSize(int32_t(size));
    for (int64_t i = 0; i < size; ++i) p[i] = uint8_t(i * 13 + (i >> 12));
    return value;
}

const ZTString kTable("Offscreen"), kColumn("BlockData");

// write may take fewer bytes than asked, so the loop goes on from done. The fsync is part of the
// measured cost.
void PlainWrite(const std::string& host, const void* bytes, size_t size) {
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, static_cast<const uint8_t*>(bytes) + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    fsync(fd);
    close(fd);
}

// The caller passes an empty vector, so growing it here counts towards the plain read.
void PlainRead(const std::string& host, std::vector<uint8_t>& out, size_t size) {
    out.resize(size);
    const int fd = open(host.c_str(), O_RDONLY);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, out.data() + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
}

void BM_StoreAndLoad(benchmark::State& state) {
    const int64_t size = state.range(0);
    const ZTData value = Bytes(size);
    double store = 0, load = 0, write = 0, read = 0;
    for (auto _ : state) {
        // Old files are deleted before the clock starts.
        const std::string doc = Bench().Host("value.quil"), plain = Bench().Host("value.bin");
        auto t0 = Clock::now();
        {
            ZTDB db;
            db.Open(kDBKindChunk, Bench().Framework(doc), 0);
            ZTDBTable t;
            db.OpenTable(t, kTable);
            ZTDBTableRow row;
            t.AddRow(row);
            row.SetValue(kColumn, ZTDBVariant(value));
            row.WriteValues();
            // The close lies inside the timed span, as the fsync does in PlainWrite. The enclosing
            // block also ends the row, table and database before t1 is taken.
            db.Close();
        }
        auto t1 = Clock::now();
        ZTData back;
        {
            ZTDB db;
            db.Open(kDBKindChunk, Bench().Framework(doc), 1);
            ZTDBTable t;
            db.OpenExistingTable(t, kTable);
            ZTDBTableRow row;
            // Row 1 is the single row added to the fresh document above.
            t.AttachRow(row, 1);
            row.GetValue(kColumn, &back);
            row.ReadValues();
        }
        auto t2 = Clock::now();
        const double ours = Seconds(t0, t2);
        store += Seconds(t0, t1);
        load += Seconds(t1, t2);
        // Runs after t2, so the check adds nothing to the load time.
        if (back.GetSize() != value.GetSize()) state.SkipWithError("value not read back");
        std::vector<uint8_t> plainBack;
        t0 = Clock::now();
        PlainWrite(plain, value.GetBytes(), size_t(size));
        t1 = Clock::now();
        PlainRead(plain, plainBack, size_t(size));
        t2 = Clock::now();
        write += Seconds(t0, t1);
        read += Seconds(t1, t2);
        state.SetIterationTime(ours);
    }
    // Ratios of summed seconds: 0.03 s of storing against 0.02 s of writing gives 1.5, and below 1
    // the chunk store is the faster side.
    state.counters["store_vs_write"] = store / write;
    state.counters["load_vs_read"] = load / read;
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
// Manual time is needed because the loop body also runs the plain-file side, which wall time would
// include.
BENCHMARK(BM_StoreAndLoad)
    ->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Arg(64 << 20)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Copies in pieces of up to 1 MiB until read returns 0 at the end of the file, then flushes before
// closing.
void CopyFlushed(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n <= 0) break;
        if (write(out, buffer.data(), size_t(n)) != n) break;
    }
    fsync(out);
    close(in);
    close(out);
}

// A document of 1 GiB in 16 values of 64 MiB: one more small row, then the close that writes it whole.
void BM_CloseOf1GiB(benchmark::State& state) {
    const std::string doc = Bench().Host("large.quil");
    {
        // Lives in the inner block, so these 64 MiB are freed before anything is timed. 16 x 2^26
        // bytes make the 2^30 counted per iteration below.
        const ZTData value = Bytes(64 << 20);
        ZTDB db;
        db.Open(kDBKindChunk, Bench().Framework(doc), 0);
        ZTDBTable t;
        db.OpenTable(t, kTable);
        for (int i = 0; i < 16; ++i) {
            ZTDBTableRow row;
            t.AddRow(row);
            row.SetValue(kColumn, ZTDBVariant(value));
            row.WriteValues();
        }
        db.Close();
    }
    double ours = 0, copy = 0;
    for (auto _ : state) {
        ZTDB db;
        db.Open(kDBKindChunk, Bench().Framework(doc), 0);
        ZTDBTable t;
        db.OpenTable(t, ZTString("Note"));
        ZTDBTableRow row;
        t.AddRow(row);
        // Opening the document and adding the row stay outside the span, leaving the close alone
        // to be measured.
        const auto t0 = Clock::now();
        db.Close();
        const auto t1 = Clock::now();
        const std::string copied = Bench().Host("large.copy");
        CopyFlushed(doc, copied);
        const auto t2 = Clock::now();
        // Deleted after t2, so that removing the copy is not charged to it.
        std::filesystem::remove(copied);
        ours += Seconds(t0, t1);
        copy += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters["vs_copy"] = ours / copy;
    state.SetBytesProcessed(int64_t(state.iterations()) << 30);
    std::filesystem::remove(doc);
}
BENCHMARK(BM_CloseOf1GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Returns the seconds taken to prepare and run all three queries, and adds a figure for each row
// to checksum so that the caller can compare two databases.
double RunQueries(sqlite3* c, int64_t& checksum) {
    static const char* const kQueries[] = {
        "SELECT A, B FROM Plain ORDER BY B;",
        "SELECT A % 97, count(*), max(B) FROM Plain GROUP BY A % 97;",
        "SELECT B FROM Plain WHERE rowid = ?;",
    };
    const auto t0 = Clock::now();
    for (const char* sql : kQueries) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(c, sql, -1, &s, nullptr);
        // Only the rowid query has a parameter. It runs for 1 to 20000, the rowids the filled
        // table holds; the other two run once.
        const int lookups = sqlite3_bind_parameter_count(s) ? 20000 : 1;
        for (int i = 1; i <= lookups; ++i) {
            if (lookups > 1) sqlite3_bind_int(s, 1, i);
            while (sqlite3_step(s) == SQLITE_ROW) checksum += sqlite3_column_bytes(s, 1) + sqlite3_column_int(s, 0);
            // A statement that has been stepped must be reset before sqlite3_bind_int accepts the
            // next rowid.
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }
    return Seconds(t0, Clock::now());
}

void BM_QueriesInPlace(benchmark::State& state) {
    const std::string doc = Bench().Host("queries.quil"), plain = Bench().Host("queries.sqlite");
    {
        ZTDB db;
        db.Open(kDBKindChunk, Bench().Framework(doc), 0);
        db.GetSource()->Execute(ZTString("CREATE TABLE Plain(A INTEGER, B TEXT);"), nullptr);
        // A takes scattered, distinct values: i = 1, 2, 3 gives 7919, 15838 and 23757 - 20011 =
        // 3746. B is 48 random hex digits, so filling a second database this way would give other
        // contents; the plain file is therefore cut from this document.
        db.GetSource()->Execute(ZTString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                         "INSERT INTO Plain SELECT (i * 7919) % 20011, hex(randomblob(24)) FROM n;"),
                                nullptr);
        db.Close();
    }
    // The database chunk cut out as a plain file.
    {
        auto file = std::make_shared<ZTFileStream>(Bench().Framework(doc), ZTFileHandle::kOpenExisting,
                                                   ZTFileHandle::kRead, 0);
        ZTImportStream in(file);
        SChunkContainerHeader header;
        int64_t start = 0, length = 0;
        if (!ReadChunkContainerHeader(in, header) || !FindDatabaseChunk(in, header, start, length)) {
            state.SkipWithError("no database chunk");
            return;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        // The header and chunk search have moved the stream, so it is set back to where the
        // database begins.
        in.Seek(start);
        in.ReadBytes(bytes.data(), int32_t(length));
        PlainWrite(plain, bytes.data(), bytes.size());
    }
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        int64_t sumOurs = 0, sumPlain = 0;
        ZTDBSQLiteChunkRead source;
        source.Open(Bench().Framework(doc), 1);
        // RunQueries keeps its own time, so opening either database is not counted.
        const double o = RunQueries(source.GetConnection(), sumOurs);
        sqlite3* c = nullptr;
        sqlite3_open_v2(plain.c_str(), &c, SQLITE_OPEN_READONLY, nullptr);
        anchor += RunQueries(c, sumPlain);
        sqlite3_close(c);
        ours += o;
        state.SetIterationTime(o);
        // Equal sums of zero would mean that neither side returned anything, so zero is rejected
        // as well.
        if (sumOurs != sumPlain || sumOurs == 0) state.SkipWithError("results differ");
    }
    state.counters["vs_plain_file"] = ours / anchor;
}
BENCHMARK(BM_QueriesInPlace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
