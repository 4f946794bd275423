// Opening the brush records of a layer: reading a manager of 2,000 brush styles with their effector curves
// and fixed sprays, beside the plain SQLite select of the same rows.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchRatioReporter.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTElement.h"
#include "framework/document/brush/ZTBrushEffectorGraphData.h"
#include "framework/document/brush/ZTBrushFixedSpray.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/tests/ProjectRoot.h"

using namespace Zantor;

namespace {

constexpr int32_t kStyles = 2000;


// The scheme array and owner element that a manager needs, for writing and reading alike. The
// array is declared first because the owner's initializer already uses it.
struct Schemes {
    std::shared_ptr<ZTElementSchemeArray> array = ZTElementSchemeArray::Create();
    std::shared_ptr<projecttest::RootElement> owner =
        projecttest::RootElement::Make(array->FindOrAdd(ZTString("Canvas"), kOwnerCanvas));
    Schemes() { ZTBrushStyleManager::DeclareTable(*array); }
};

// Writes the database once and closes it, so both benchmarks read the same finished file. The
// members build on each other in declaration order: folder, then host path, then framework path.
struct Fixture {
    BenchDatabaseFolder folder{"qvbrushbench"};
    std::string host = folder.Host("brushes.clip");
    ZTString path = BenchDatabaseFolder::Framework(host);
    // Kept from the written manager, since ReadRecord looks the record up by this id.
    uint32_t managerId = 0;

    Fixture() {
        Schemes schemes;
        auto manager = ZTBrushStyleManager::Create(schemes.owner);
        // Holds the styles the manager handed back, so they stay alive until the records are
        // written.
        std::vector<std::shared_ptr<ZTBrushStyle>> held;
        // The index goes into the hardness, the curve and the spray, so no two styles are equal
        // and the find-or-add calls have no duplicates to merge. For i = 1999 the hardness is
        // 0.0005 and the curve's middle point is at 0.6999.
        for (int32_t i = 0; i < kStyles; ++i) {
            auto style = ZTBrushStyle::Create(nullptr);
            style->hardness = 1.0 / (i + 1);
            auto curve = ZTBrushEffectorGraphData::Create(nullptr);
            const SPointD points[] = {{0, 0}, {0.5, 0.5 + i * 1e-4}, {1, 1}};
            curve->SetPoints(points, 3);
            style->sizeEffector.SetFlags(1);
            style->sizeEffector.SetCurve1(0.25f, curve, *manager);
            style->flowEffector.SetFlags(0x181);
            style->sprayFlag = 3;
            auto spray = ZTBrushFixedSpray::Create(nullptr);
            spray->SetPoints({{0.1 * i, 0.2}, {0.3, -0.4}, {0.5, 0.6}, {-0.7, 0.8}});
            style->fixedSpray = manager->FindOrAddFixedSpray(*spray);
            held.push_back(manager->FindOrAddBrushStyle(*style));
        }
        managerId = manager->GetMainId();
        ZTDB db;
        db.Open(kDBKindSQLite, path, 0);
        manager->WriteRecord(db, false);
        // The schemes must be in the file too, because the reading side calls ReadSchemes before
        // it asks for the manager.
        schemes.array->WriteSchemes(db, false);
        db.Close();
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Opening, reading the schemes and closing are timed along with the records, just as the SQLite
// side times its own open and close.
void BM_ReadBrushManager(benchmark::State& state) {
    auto& f = Shared();
    for (auto _ : state) {
        // Opened as a document is for editing: one unit of work, so the reads share one lock.
        ZTDB db;
        db.Open(kDBKindSQLite, f.path, 0);
        db.SetRollbackOnClose(true);
        Schemes schemes;
        schemes.array->ReadSchemes(db);
        auto manager = ZTBrushStyleManager::ReadRecord(db, schemes.owner, f.managerId);
        // Comparing the count with kStyles turns a partial read into an error instead of a
        // flatteringly short time.
        if (!manager || manager->BrushStyles().list.size() != size_t(kStyles)) state.SkipWithError("styles not read");
        db.Close();
    }
}

void BM_SelectBrushRows(benchmark::State& state) {
    auto& f = Shared();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(f.host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        int64_t sum = 0;
        // Whole tables can be selected without a filter, as the fixture stores a single manager in
        // the file.
        for (const char* sql : {"SELECT * FROM BrushStyleManager", "SELECT * FROM BrushEffectorGraphData",
                                "SELECT * FROM BrushFixedSpray", "SELECT * FROM BrushStyle"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            // Asking for the byte length touches every column of each row. For numeric columns
            // SQLite converts the value to text first, so that conversion is part of the baseline.
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c) sum += sqlite3_column_bytes(st, c);
            sqlite3_finalize(st);
        }
        // Using the sum keeps the compiler from treating the column reads as dead code.
        benchmark::DoNotOptimize(sum);
        sqlite3_close(db);
    }
}

} // namespace

BENCHMARK(BM_ReadBrushManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectBrushRows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The first name is measured against the second. With no arguments or fixed iterations
    // registered, the names are the bare function names.
    return RunBenchmarksWithRatios(argc, argv, {{"BM_ReadBrushManager", "BM_SelectBrushRows"}});
}
