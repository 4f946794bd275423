// Opening a project of 1,000 layers without pixels to its full tree and saving every layer again, beside
// the plain SQLite select and update of the same rows; the same for 1,000 layers that carry the common
// parameters and two layer objects each; and the tree of 10,000 layers, timed per thousand layers, beside
// its own plain rows and beside the tree of 1,000 (a ratio near 1 is a cost that grows with the layers).
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchRatioReporter.h"
#include "framework/db/ZTDB.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerObject.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/tests/ProjectRoot.h"

using namespace Zantor;

namespace {

// Writes project files through the canvas classes, then times opening and saving them against bare
// SQLite statements on the same tables. Each fixture builds its file in its constructor and is
// held as a function-local static, so the benchmarks of one file share it and its building is
// never timed. The writing benchmarks roll their changes back at the end, which leaves the file as
// built for whichever benchmark runs next. Plain layers go through Timed, which reports manual
// times, while the layers with common parameters use the library's own clock.
constexpr int32_t kLayers = 1000;
constexpr int32_t kManyLayers = 10000;

struct Fixture {
    // Must stay the first member: members are initialised in declaration order, and folder reads
    // layers, host reads folder and path reads host.
    int32_t layers;
    BenchDatabaseFolder folder{layers == kLayers ? "qvprojectbench" : "qvprojectbench10k"};
    std::string host = folder.Host("layers.clip");
    ZTString path = BenchDatabaseFolder::Framework(host);

    // Builds a flat tree, with every layer a direct child of the root, and saves it with its
    // schemes into one database. The readers later start from that same file.
    explicit Fixture(int32_t count) : layers(count) {
        ZTProjectParameterManager::CreateGlobal();
        projecttest::Project project;
        auto canvas = ZTCanvas::Create(project.root);
        canvas->Setup(SLength{1000, 0}, SLength{1000, 0}, 72.0, 1);
        auto root = canvas->GetLayerManager()->GetRoot();
        for (int32_t i = 0; i < layers; ++i) {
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

// Built on the first call. The wrappers below pass the result as an argument, so this happens
// before the timed loop begins.
Fixture& Shared() {
    static Fixture fixture(kLayers);
    return fixture;
}

// Kept apart from Shared so that the larger file is written only when one of the 10k benchmarks
// really runs.
Fixture& SharedMany() {
    static Fixture fixture(kManyLayers);
    return fixture;
}

// The work of one iteration, reported per thousand layers when perThousand.
template <class Work>
void Timed(benchmark::State& state, int32_t layers, bool perThousand, Work work) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // For 10,000 layers that took 500 ms this reports 500 * 1000 / 10000 = 50 ms. The literal
        // 1000.0 keeps the division from being done in integers, where 1000 / 10000 would be 0.
        state.SetIterationTime(took.count() * (perThousand ? 1000.0 / layers : 1.0));
    }
}

// The timed work covers opening the database, reading the project and its canvas, closing, and
// also destroying the tree, since all of these are locals of the lambda. Only a fixture whose size
// differs from kLayers is scaled to a thousand layers.
void OpenTree(benchmark::State& state, Fixture& f) {
    Timed(state, f.layers, f.layers != kLayers, [&] {
        ZTDB db;
        db.Open(kDBKindSQLite, f.path, 1);
        projecttest::Project project(db);
        auto canvas = ZTCanvas::Open(db, project.root, project.Canvas(), 1, 3, false);
        // Without this check an open that failed or read too little would pass for a fast one. The
        // count leaves out the root, which has a row of its own in the table.
        if (!canvas || canvas->CountLayers() != f.layers) state.SkipWithError("tree not read");
        db.Close();
    });
}

// Opens, prepares and closes inside the timed work, because OpenTree also pays for opening its
// database on each pass.
void SelectRows(benchmark::State& state, Fixture& f) {
    Timed(state, f.layers, f.layers != kLayers, [&] {
        sqlite3* db = nullptr;
        // Read-only mode without the create flag makes a missing file an error instead of a new
        // empty database.
        sqlite3_open_v2(f.host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Layer", -1, &st, nullptr);
        int64_t sum = 0;
        // Asking each column for its byte count makes SQLite fetch it, and turn numbers into text
        // to measure them. The sum exists only to give the loop a result that must be computed.
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) sum += sqlite3_column_bytes(st, c);
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(st);
        sqlite3_close(db);
    });
}

// Opens the project once, outside the timing, and then saves the same tree on every pass, so only
// marking the layers and writing them is measured.
void SaveTree(benchmark::State& state, Fixture& f) {
    ZTDB db;
    db.Open(kDBKindSQLite, f.path, 0);
    projecttest::Project project(db);
    auto canvas = ZTCanvas::Open(db, project.root, project.Canvas(), 1, 3, false);
    if (!canvas) return state.SkipWithError("tree not read");
    auto root = canvas->GetLayerManager()->GetRoot();
    Timed(state, f.layers, f.layers != kLayers, [&] {
        // Every layer changed: all its columns are written again.
        for (int32_t i = 0; i < root->GetChildCount(); ++i) root->GetChildAt(i)->NotifyChanged();
        canvas->Save(db, false, false);
    });
    // Has to be set before Close, which then discards all the saves made in the loop. The shared
    // fixture file keeps its first contents.
    db.SetRollbackOnClose(true);
    db.Close();
}

// The raw partner of SaveTree: one statement prepared ahead of the timing and run for each row on
// each pass.
void UpdateRows(benchmark::State& state, Fixture& f) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.host.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One transaction spans all the passes, so no pass pays for a commit to disk, and the ROLLBACK
    // at the end can undo everything.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::string sql = "UPDATE Layer SET ";
    // LayerName has to stay first, because the loop below binds parameter 1 as text and all the
    // others as integers.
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
        // Parameters are numbered from 1, so the text starts "LayerName = ?1, LayerType = ?2"; n
        // ends as the number of columns.
        sql += std::string(n ? ", " : "") + c + " = ?" + std::to_string(n + 1);
        ++n;
    }
    // With the 30 columns above the row id becomes parameter ?31, the n + 1 that the loop binds.
    sql += " WHERE rowid = ?" + std::to_string(n + 1);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    Timed(state, f.layers, f.layers != kLayers, [&] {
        // One more than the layers, to take in the root's row: ids 1 to 1001 for 1,000 layers.
        // This counts on row ids without gaps, since an id that is not there updates nothing and
        // raises no error.
        for (int64_t row = 1; row <= f.layers + 1; ++row) {
            // SQLITE_STATIC tells SQLite not to copy the text, which is right for a literal that
            // lives as long as the program.
            sqlite3_bind_text(st, 1, "layer", -1, SQLITE_STATIC);
            for (int c = 2; c <= n; ++c) sqlite3_bind_int64(st, c, c);
            sqlite3_bind_int64(st, n + 1, row);
            sqlite3_step(st);
            // Reset makes the statement ready for the next row's bindings; binding to one that is
            // still in use fails.
            sqlite3_reset(st);
        }
    });
    sqlite3_finalize(st);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The wrappers tie each timed function to a fixture, as a registered benchmark receives nothing
// but the state. The function names are what main refers to.
void BM_OpenProjectTree(benchmark::State& state) { OpenTree(state, Shared()); }
void BM_SelectLayerRows(benchmark::State& state) { SelectRows(state, Shared()); }
void BM_SaveProjectTree(benchmark::State& state) { SaveTree(state, Shared()); }
void BM_UpdateLayerRows(benchmark::State& state) { UpdateRows(state, Shared()); }
void BM_OpenProjectTree10k(benchmark::State& state) { OpenTree(state, SharedMany()); }
void BM_SelectLayerRows10k(benchmark::State& state) { SelectRows(state, SharedMany()); }
void BM_SaveProjectTree10k(benchmark::State& state) { SaveTree(state, SharedMany()); }
void BM_UpdateLayerRows10k(benchmark::State& state) { UpdateRows(state, SharedMany()); }

// ---- layers with the common parameters and two objects each ----

struct CommonFixture {
    // As in Fixture, each member is initialised from the one above it, so their order must not
    // change. All three are ready before the constructor body uses path.
    BenchDatabaseFolder folder{"qvcommonbench"};
    std::string host = folder.Host("common.clip");
    ZTString path = BenchDatabaseFolder::Framework(host);

    CommonFixture() {
        ZTProjectParameterManager::CreateGlobal();
        // The check keeps the factory from being registered twice. It comes before the canvas and
        // layers are created and their common parameters set.
        if (!HasCommonParameterFactory()) RegisterCommonParameterFactory(0);
        projecttest::Project project;
        auto canvas = ZTCanvas::Create(project.root);
        canvas->Setup(SLength{1000, 0}, SLength{1000, 0}, 72.0, 1);
        canvas->SetParameterUInt(CanvasParam::kShowGrid, 1);
        canvas->SetParameter(CanvasParam::kGridDitch, SLength{5.0, 2});
        auto root = canvas->GetLayerManager()->GetRoot();
        for (int32_t i = 0; i < kLayers; ++i) {
            auto layer = ZTLayer::Create(canvas);
            layer->SetName(ZTString(("layer " + std::to_string(i)).c_str()));
            // The cast keeps the low eight bits, so colours repeat every 256 layers: layer 300
            // gets 300 - 256 = 44.
            SetLayerDrawColor(layer, ZTRGBColor(uint8_t(i), uint8_t(2), uint8_t(3)));
            SetLayerSubDrawColor(layer, ZTRGBColor(uint8_t(4), uint8_t(i), uint8_t(6)));
            SetLayerDrawColorEnable(layer, 1);
            // Alternates 0 and 1 from layer to layer, while the output attribute below cycles
            // through 0, 1 and 2.
            SetLayerReferLayer(layer, uint32_t(i & 1));
            SetLayerOutputAttribute(layer, uint32_t(i % 3));
            layer->SetParameterInt(LayerParam::kMaterialContentType, i);
            SetLayerColorType(layer, SLayerColorType{1, 1, 0});
            SetLayerPreviewColorType(layer, SPreviewRenderColorType{2, 1, 1, 1, 5, 6, 1, 0});
            SetLayerUsePreviewColorType(layer, 1);
            layer->SetParameter(LayerParam::kPreviewMaskColorType, SPreviewMaskColorType{1, 7});
            SetLayerUsePreviewMaskColorType(layer, 1);
            SetLayerEffectRangeType(layer, 1);
            // Sets the odd ids from 31 to 95, which is (95 - 31) / 2 + 1 = 33 parameters on each
            // layer.
            for (uint32_t id = 31; id <= 95; id += 2) layer->SetParameterInt(id, 1);
            SetLayerShowImageAreaColor(layer, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
            SetLayerDrawUpperMipmapEntry(layer, 2, tagDrawUpperMipmapInfo{1, 1});
            layer->SetParameter(LayerParam::kBankItemUuid, std::make_shared<ZTUuidSet>(ZTUuidSet{ZTUuid(), ZTUuid()}));
            auto objects = std::make_shared<ZTLayerObjectList>();
            for (int32_t k = 0; k < 2; ++k) {
                auto object = ZTLayerObject::Create(layer, nullptr, false);
                object->SetName(ZTString("object"));
                object->SetBankItemUuid(ZTUuid());
                objects->push_back(object);
            }
            layer->SetParameter(LayerParam::kLayerObjectList, objects);
            // Makes the last object the current one; back() is valid because the loop above has
            // just added two.
            layer->SetParameter(LayerParam::kCurrentLayerObjectUUID, objects->back()->GetObjectUuid());
            layer->SetParameterUInt(LayerParam::kEnableSelectLayerObject, 1);
            root->AppendChild(layer);
        }
        ZTDB db;
        db.Open(kDBKindSQLite, path, 0);
        canvas->Save(db, false, false);
        project.schemes->WriteSchemes(db, false);
        db.Close();
    }
};

CommonFixture& SharedCommon() {
    static CommonFixture fixture;
    return fixture;
}

// Needs no scaling, as this fixture has kLayers layers, and so uses the ordinary timing of the
// loop instead of Timed.
void BM_OpenCommonProject(benchmark::State& state) {
    auto& f = SharedCommon();
    for (auto _ : state) {
        ZTDB db;
        db.Open(kDBKindSQLite, f.path, 1);
        projecttest::Project project(db);
        auto canvas = ZTCanvas::Open(db, project.root, project.Canvas(), 1, 3, false);
        // Each step passes null on: without a canvas there is no root, and without a root or a
        // first child there is no object list. The test below then reports the failure instead of
        // following a null pointer.
        auto root = canvas ? canvas->GetLayerManager()->GetRoot() : nullptr;
        auto objects = root && root->GetChildCount() > 0 ? GetLayerObjectList(root->GetChildAt(0)) : nullptr;
        // Looks at the object list of the first layer only, as a sample that the objects were read
        // along with the layers.
        if (!canvas || canvas->CountLayers() != kLayers || !objects || objects->size() != 2)
            state.SkipWithError("tree not read");
        db.Close();
    }
}

// Reads a whole table by the same method as SelectRows, on a connection that the caller opens and
// closes.
void SelectAll(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) sum += sqlite3_column_bytes(st, c);
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(st);
}

void BM_SelectCommonRows(benchmark::State& state) {
    auto& f = SharedCommon();
    for (auto _ : state) {
        // The connection is opened anew on each pass, as BM_OpenCommonProject does with its
        // database.
        sqlite3* db = nullptr;
        sqlite3_open_v2(f.host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        SelectAll(db, "SELECT * FROM Layer");
        SelectAll(db, "SELECT * FROM LayerObject");
        sqlite3_close(db);
    }
}

void BM_SaveCommonProject(benchmark::State& state) {
    auto& f = SharedCommon();
    ZTDB db;
    db.Open(kDBKindSQLite, f.path, 0);
    projecttest::Project project(db);
    auto canvas = ZTCanvas::Open(db, project.root, project.Canvas(), 1, 3, false);
    if (!canvas) return state.SkipWithError("tree not read");
    auto root = canvas->GetLayerManager()->GetRoot();
    for (auto _ : state) {
        // Every layer and object changed: all their columns are written again.
        for (int32_t i = 0; i < root->GetChildCount(); ++i) {
            auto layer = root->GetChildAt(i);
            layer->NotifyChanged();
            // The list is used without a null check, which holds because the fixture gave every
            // layer a list of two objects.
            for (const auto& object : *GetLayerObjectList(layer)) object->NotifyChanged();
        }
        canvas->Save(db, false, false);
    }
    // As in SaveTree, set before Close so that the saved changes are dropped and the shared file
    // stays as it was.
    db.SetRollbackOnClose(true);
    db.Close();
}

// Every column but the row keys, bound as numbers or texts, for each row of the table.
void UpdateEveryColumn(sqlite3* db, const char* table) {
    std::vector<std::string> columns;
    sqlite3_stmt* st = nullptr;
    // The column names come from the table itself, so this one function serves both Layer and
    // LayerObject and follows any change of their columns.
    sqlite3_prepare_v2(db, (std::string("SELECT name FROM pragma_table_info('") + table + "')").c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Copied into a string at once, because the pointer from sqlite3_column_text is no longer
        // valid after the next step.
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // The key columns are left out, so rows keep their identity and their link to their canvas
        // and layer.
        if (name != "MainId" && name != "CanvasId" && name != "LayerId") columns.push_back(name);
    }
    // The handle is used again for the UPDATE below, so the first statement has to be released
    // here or it would be lost.
    sqlite3_finalize(st);
    std::string sql = std::string("UPDATE ") + table + " SET ";
    for (size_t n = 0; n < columns.size(); ++n) sql += (n ? ", " : "") + columns[n] + " = ?" + std::to_string(n + 1);
    sql += " WHERE rowid = ?" + std::to_string(columns.size() + 1);
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    // The row ids are gathered before the first update, so no SELECT is running over the table
    // while it changes. Unlike UpdateRows, this does not rely on ids without gaps.
    std::vector<int64_t> rows;
    sqlite3_stmt* ids = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT rowid FROM ") + table).c_str(), -1, &ids, nullptr);
    while (sqlite3_step(ids) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(ids, 0));
    sqlite3_finalize(ids);
    for (int64_t row : rows) {
        for (size_t n = 0; n < columns.size(); ++n) {
            // The name decides the kind of value: LayerName and LayerUuid get the text, while
            // LayerOpacity gets its position in the list as a number.
            const bool text = columns[n].find("Uuid") != std::string::npos || columns[n].find("UUID") != std::string::npos ||
                              columns[n].find("Name") != std::string::npos;
            if (text) sqlite3_bind_text(st, int(n + 1), "0123456789-0123-4567-89ab-0123456789", -1, SQLITE_STATIC);
            else sqlite3_bind_int64(st, int(n + 1), int64_t(n));
        }
        sqlite3_bind_int64(st, int(columns.size() + 1), row);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Here the column lookup, the gathering of row ids and the preparing of the statements are
// repeated on every pass and are part of the time; only the transaction lies outside.
void BM_UpdateCommonRows(benchmark::State& state) {
    auto& f = SharedCommon();
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.host.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (auto _ : state) {
        UpdateEveryColumn(db, "Layer");
        UpdateEveryColumn(db, "LayerObject");
    }
    // Undoes the updates of all passes, so later benchmarks find the common project unchanged.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

// UseManualTime is what makes the library take the value given to SetIterationTime; without it the
// scaling to a thousand layers would have no effect.
BENCHMARK(BM_OpenProjectTree)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SelectLayerRows)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SaveProjectTree)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_UpdateLayerRows)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OpenProjectTree10k)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SelectLayerRows10k)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SaveProjectTree10k)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_UpdateLayerRows10k)->Unit(benchmark::kMillisecond)->UseManualTime();
// Registered without manual time, so the names of these four carry no suffix in the list in main.
BENCHMARK(BM_OpenCommonProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectCommonRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCommonProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateCommonRows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Manually timed runs carry the suffix in their names.
    auto m = [](const char* name) { return std::string(name) + "/manual_time"; };
    // The fifth and sixth pairs set 10,000 layers against 1,000. This works only because Timed has
    // scaled the larger run: 500 ms becomes 50, and beside 50 ms for 1,000 layers that is a ratio
    // of 1.
    return RunBenchmarksWithRatios(argc, argv, {{m("BM_OpenProjectTree"), m("BM_SelectLayerRows")},
                                                {m("BM_SaveProjectTree"), m("BM_UpdateLayerRows")},
                                                {m("BM_OpenProjectTree10k"), m("BM_SelectLayerRows10k")},
                                                {m("BM_SaveProjectTree10k"), m("BM_UpdateLayerRows10k")},
                                                {m("BM_OpenProjectTree10k"), m("BM_OpenProjectTree")},
                                                {m("BM_SaveProjectTree10k"), m("BM_SaveProjectTree")},
                                                {"BM_OpenCommonProject", "BM_SelectCommonRows"},
                                                {"BM_SaveCommonProject", "BM_UpdateCommonRows"}});
}
