// Opening a project of 1,000 layers without pixels to its full tree and saving every layer again, beside
// the plain SQLite select and update of the same rows.
#include <sqlite3.h>

#include <string>

#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchRatioReporter.h"
#include "framework/db/ZTDB.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/tests/ProjectRoot.h"

using namespace Zantor;

namespace {

constexpr int32_t kLayers = 1000;

struct Fixture {
    BenchDatabaseFolder folder{"qvprojectbench"};
    std::string host = folder.Host("layers.clip");
    ZTString path = BenchDatabaseFolder::Framework(host);

    Fixture() {
        ZTProjectParameterManager::CreateGlobal();
        projecttest::Project project;
        auto canvas = ZTCanvas::Create(project.root);
        canvas->Setup(SLength{1000, 0}, SLength{1000, 0}, 72.0, 1);
        auto root = canvas->GetLayerManager()->GetRoot();
        for (int32_t i = 0; i < kLayers; ++i) {
            auto layer = ZTLayer::Create(canvas);
            layer->SetName(ZTString(("layer " + std::to_string(i)).c_str()));
            root->AppendChild(layer);
        }
        ZTDB db;
        db.Open(kDBKindSQLite, path, 0);
        canvas->Save(db, false, false);
        project.schemes->WriteSchemes(db, false);
        db.Close();
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_OpenProjectTree(benchmark::State& state) {
    auto& f = Shared();
    for (auto _ : state) {
        ZTDB db;
        db.Open(kDBKindSQLite, f.path, 1);
        projecttest::Project project(db);
        auto canvas = ZTCanvas::Open(db, project.root, project.Canvas(), 1, 3, false);
        if (!canvas || canvas->CountLayers() != kLayers) state.SkipWithError("tree not read");
        db.Close();
    }
}

void BM_SelectLayerRows(benchmark::State& state) {
    auto& f = Shared();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(f.host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Layer", -1, &st, nullptr);
        int64_t sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) sum += sqlite3_column_bytes(st, c);
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}

void BM_SaveProjectTree(benchmark::State& state) {
    auto& f = Shared();
    ZTDB db;
    db.Open(kDBKindSQLite, f.path, 0);
    projecttest::Project project(db);
    auto canvas = ZTCanvas::Open(db, project.root, project.Canvas(), 1, 3, false);
    if (!canvas) return state.SkipWithError("tree not read");
    auto root = canvas->GetLayerManager()->GetRoot();
    for (auto _ : state) {
        // Every layer changed: all its columns are written again.
        for (int32_t i = 0; i < root->GetChildCount(); ++i) root->GetChildAt(i)->NotifyChanged();
        canvas->Save(db, false, false);
    }
    db.SetRollbackOnClose(true);
    db.Close();
}

void BM_UpdateLayerRows(benchmark::State& state) {
    auto& f = Shared();
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.host.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::string sql = "UPDATE Layer SET ";
    const char* const columns[] = {"LayerName", "LayerType", "LayerLock", "LayerClip", "LayerMasking", "LayerOffsetX",
                                   "LayerOffsetY", "LayerRenderOffscrOffsetX", "LayerRenderOffscrOffsetY",
                                   "LayerMaskOffsetX", "LayerMaskOffsetY", "LayerMaskOffscrOffsetX",
                                   "LayerMaskOffscrOffsetY", "LayerOpacity", "LayerComposite", "LayerUsePaletteColor",
                                   "LayerNoticeablePaletteColor", "LayerPaletteRed", "LayerPaletteGreen",
                                   "LayerPaletteBlue", "LayerFolder", "LayerVisibility", "LayerSelect",
                                   "LayerNextIndex", "LayerFirstChildIndex", "LayerUuid", "LayerRenderMipmap",
                                   "LayerLayerMaskMipmap", "LayerRenderThumbnail", "LayerLayerMaskThumbnail"};
    int n = 0;
    for (const char* c : columns) {
        sql += std::string(n ? ", " : "") + c + " = ?" + std::to_string(n + 1);
        ++n;
    }
    sql += " WHERE rowid = ?" + std::to_string(n + 1);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    for (auto _ : state) {
        for (int64_t row = 1; row <= kLayers + 1; ++row) {
            sqlite3_bind_text(st, 1, "layer", -1, SQLITE_STATIC);
            for (int c = 2; c <= n; ++c) sqlite3_bind_int64(st, c, c);
            sqlite3_bind_int64(st, n + 1, row);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(BM_OpenProjectTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectLayerRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProjectTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateLayerRows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_OpenProjectTree", "BM_SelectLayerRows"},
                                                {"BM_SaveProjectTree", "BM_UpdateLayerRows"}});
}
