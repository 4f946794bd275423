// Reading a file's element schemes: one table described by n parameter rows, all unknown to the reader
// (a file of a later version), at n and 4n.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchRatioReporter.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTElementScheme.h"

using namespace Zantor;

namespace {

// Writes a scheme table with n parameter rows to a SQLite file once, then times opening the file,
// reading the schemes back and closing it. The folder is a static shared by both sizes, which use
// separate file names.
BenchDatabaseFolder& Bench() {
    static BenchDatabaseFolder folder("qvschemebench");
    return folder;
}

void BM_ReadUnknownParameters(benchmark::State& state) {
    const auto n = size_t(state.range(0));
    const std::string host = Bench().Host("schemes" + std::to_string(n) + ".db");
    {
        // This block runs before the timing loop, so writing is not measured.
        auto array = ZTElementSchemeArray::Create();
        auto layer = array->FindOrAdd(ZTString("Layer"), kOwnerLayer);
        for (size_t i = 0; i < n; ++i) layer->AddParameter(ZTString(("Column" + std::to_string(i)).c_str()), 1, 0, 0, 0);
        ZTDB db;
        db.Open(kDBKindSQLite, BenchDatabaseFolder::Framework(host), 0);
        array->WriteSchemes(db, true);
        db.Close();
    }
    for (auto _ : state) {
        // A new array each iteration keeps rows from an earlier read out of the count below.
        auto array = ZTElementSchemeArray::Create();
        ZTDB db;
        db.Open(kDBKindSQLite, BenchDatabaseFolder::Framework(host), 1);
        array->ReadSchemes(db);
        const auto layer = array->Find(ZTString("Layer"));
        if (!layer || layer->GetUnknownParameters().size() != n) state.SkipWithError("rows not read");
        db.Close();
    }
}
BENCHMARK(BM_ReadUnknownParameters)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Four times the rows should take about 4 times as long if reading is linear, about 16 if
    // quadratic.
    return RunBenchmarksWithRatios(argc, argv, {{"BM_ReadUnknownParameters/16000", "BM_ReadUnknownParameters/4000"}});
}
