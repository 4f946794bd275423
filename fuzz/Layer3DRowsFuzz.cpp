// A project with 3D layers whose manager, model-info and node rows, the model-info blobs among them, take
// values of any type from the input: opened, the working frustum and the camera's perspective updated,
// the view fitted and its frustum scaled, saved and opened again. Damage must end in a refused open or
// a scene read, never a crash or an undefined conversion.
// Input: edits of five bytes and a value (table, column, row, kind, value), the view's point and scales last.
#include <sqlite3.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "framework/document/3d/ZT3DManager.h"
#include "framework/document/3d/ZT3DModelInfo.h"
#include "framework/document/3d/ZT3DModelNodeInfo.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZT3DLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/tests/ProjectRoot.h"
#include "framework/foundation/ZTException.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ProjectFuzzKit.h"

using namespace Zantor;

namespace {

// Ready writes one well-formed project to g_base, and each run copies it over g_work, so no input
// sees the damage of the one before. Damage edits the copy straight through SQLite, past the
// project's own writers, and the framework then opens the same file. One Input serves the whole
// run: Damage takes its edits from the front and Exercise reads the view numbers from what is
// left. WriteSeeds encodes edits in the same byte layout, so it has to change together with
// Damage, kTables and kEdges.
std::string g_base, g_work;
// The same file as g_work, in the path form the framework calls take.
ZTString g_workPath;

// The scene: two 3D layers, one with two models carrying node infos and list blobs, one without models.
bool Ready() {
    const std::string folder = projectfuzz::MakeRoot("qvlayer3dfuzz-XXXXXX");
    if (folder.empty()) return false;
    g_base = folder + "/base.clip";
    g_work = folder + "/work.clip";
    g_workPath = projectfuzz::Framework(g_work);
    ZTProjectParameterManager::CreateGlobal();
    RegisterCommonParameterFactory(0);
    Register3DLayerUtility();
    projecttest::Project project;
    auto canvas = ZTCanvas::Create(project.root);
    canvas->Setup(SLength{300, 0}, SLength{200, 0}, 72.0, 1);
    auto root = canvas->GetLayerManager()->GetRoot();
    // The second pass makes no models, so its manager is saved with an empty model list.
    for (int32_t models : {2, 0}) {
        auto layer = ZTLayer::CreateWithColorType(canvas, 64, 64, SLayerColorType{}, 1, 300, 200);
        root->AppendChild(layer);
        auto manager = ZT3DManager::Create(layer, 0);
        manager->viewportWidth = 640;
        manager->viewportHeight = 480;
        manager->canvasRect[2] = 300.0;
        manager->canvasRect[3] = 200.0;
        const float frustum[6] = {1.0f, 100.0f, -0.5f, 0.5f, 0.4f, -0.4f};
        std::memcpy(manager->frustum, frustum, sizeof frustum);
        manager->cameraPosition[2] = 7.5f;
        manager->cameraRoll = 30;
        manager->cameraRollFloat = 30.0f;
        for (int32_t i = 0; i < models; ++i) {
            auto model = ZT3DModelInfo::Create(layer, 0);
            model->ModelNo = 100 + i;
            // The whole and the float scale differ by a quarter (41 and 41.25 for the second
            // model), so the two stored values can be told apart.
            model->Scale = 40 + i;
            model->ScaleFloat = 40.25f + float(i);
            model->PartsMovable = {1, 0, 1};
            model->PartsAc = {2, 3};
            for (const char* name : {"root", "root\\hip"}) {
                auto node = ZT3DModelNodeInfo::Create(layer, 0);
                node->NodeName = ZTString(name);
                node->transform.translation[0] = 1.5f;
                model->nodeInfos[node->NodeName] = node;
                model->nodeTransforms[node->NodeName] = node->transform;
                // The plain and the nnb maps get separate node objects under the same names; only
                // the plain one has its translation set.
                auto nnb = ZT3DModelNodeInfo::Create(layer, 0);
                nnb->NodeName = ZTString(name);
                model->nnbNodeInfos[nnb->NodeName] = nnb;
                model->nnbNodeTransforms[nnb->NodeName] = nnb->transform;
            }
            manager->models.push_back(model);
        }
        layer->SetParameter(LayerParam::k3DManager, manager);
    }
    ZTDB db;
    db.Open(kDBKindSQLite, projectfuzz::Framework(g_base), 0);
    // Removals, canvas and schemes go through the one open database in this order; Close comes
    // last, and its answer decides whether the runs have a base to copy.
    project.schemes->FlushRemovals(db, false);
    canvas->Save(db, false, false);
    project.schemes->WriteSchemes(db, false);
    return db.Close();
}

// Eight bytes, the first the highest.
uint64_t Word64(Input& in) {
    uint64_t v = 0;
    // Shifting before each OR keeps earlier bytes higher: 3F F0 and six zero bytes give
    // 0x3FF0000000000000, which Real turns into 1.0.
    for (int i = 0; i < 8; ++i) v = v << 8 | in.Take<uint8_t>();
    return v;
}

// Copies the bit pattern instead of converting the number, so NaNs, infinities and subnormals can
// all come out of the input.
double Real(Input& in) {
    const uint64_t bits = Word64(in);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Values that stored numbers meet at the edges of their types.
const double kEdges[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::nan(""), 3.6e17, -3.6e17, 2147483647.5, -2147483649.0, 4294967296.0, 1e308, -0.0,
                         1e-310, 3.4028235e38, 3.5e38};

// An edit's first byte modulo 7 is an index into this list, so reordering or inserting names
// changes what existing inputs and seeds mean.
const char* const kTables[] = {"Manager3D",          "ModelInfo3D", "ModelNodeInfo3D",
                               "ModelNnbNodeInfo3D", "ModelData3D", "Layer",
                               "Canvas"};
constexpr size_t kTableCount = sizeof kTables / sizeof kTables[0];

// Names come in table order. A table that does not exist gives no rows and so an empty list, which
// makes Damage skip the edit.
std::vector<std::string> Columns(sqlite3* db, const std::string& table) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT name FROM pragma_table_info('" + table + "')";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// Sets cells of the 3D tables of the work copy, through bound values.
void Damage(Input& in) {
    sqlite3* db = nullptr;
    // SQLite usually hands back a handle even when opening fails, and it has to be closed as well.
    if (sqlite3_open(g_work.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    // The names are read once up front, because the edits change cells and not the schema.
    std::vector<std::string> columns[kTableCount];
    for (size_t t = 0; t < kTableCount; ++t) columns[t] = Columns(db, kTables[t]);
    // At most 16 edits, each needing its four header bytes; what is left after the loop stays for
    // Exercise.
    for (int edit = 0; edit < 16 && in.n >= 4; ++edit) {
        const size_t t = in.Take<uint8_t>() % kTableCount;
        const uint8_t column = in.Take<uint8_t>(), row = in.Take<uint8_t>(), kind = in.Take<uint8_t>();
        if (columns[t].empty()) continue;
        const std::string& name = columns[t][column % columns[t].size()];
        // The ids stay as written. The header is spent here but no value has been taken, so the
        // next edit starts at the bytes that would have been this one's value.
        if (name == "_ZT_ID") continue;
        const std::string sql = std::string("UPDATE \"") + kTables[t] + "\" SET \"" + name + "\" = ?1 WHERE rowid = ?2";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            continue;
        }
        // The remainder picks null, a 64-bit integer, a signed byte, a raw double, an edge double,
        // text or a blob. Column affinity may still convert a bound number or text, but a blob is
        // stored as it is.
        switch (kind % 7) {
        case 0: sqlite3_bind_null(st, 1); break;
        case 1: sqlite3_bind_int64(st, 1, int64_t(Word64(in))); break;
        case 2: sqlite3_bind_int64(st, 1, int8_t(in.Take<uint8_t>())); break;
        case 3: sqlite3_bind_double(st, 1, Real(in)); break;
        case 4: sqlite3_bind_double(st, 1, kEdges[in.Take<uint8_t>() % (sizeof kEdges / sizeof kEdges[0])]); break;
        default: {
            // The length byte is cut to what is left, so in.p never passes the end: a length of
            // 200 with 30 bytes remaining binds 30.
            const size_t length = std::min<size_t>(in.Take<uint8_t>(), in.n);
            const void* bytes = in.p;
            in.p += length, in.n -= length;
            // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes. The text is bound raw
            // and need not be valid UTF-8.
            if (kind % 7 == 5) sqlite3_bind_text(st, 1, static_cast<const char*>(bytes), int(length), SQLITE_TRANSIENT);
            else sqlite3_bind_blob(st, 1, bytes, int(length), SQLITE_TRANSIENT);
        }
        }
        // Row ids 0 to 4; an id without a row makes the UPDATE change nothing, which is not an
        // error.
        sqlite3_bind_int64(st, 2, row % 5);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// The view steps a drawing and a resize take on each 3D layer of the tree.
void Exercise(const std::shared_ptr<ZTLayer>& layer, Input& in, int depth) {
    // The limit bounds the recursion whatever tree the damaged rows produce; layers at depths 0 to
    // 16 are visited.
    if (!layer || depth > 16) return;
    if (auto manager = GetLayer3DManager(layer)) {
        // Signed bytes times 16 give coordinates from -2048 to 2032. The view sizes below run from
        // 1 to 2041, never zero, and the scales from 0.25 to about 8.2.
        manager->UpdateWorkingFrustum(SPoint{int32_t(int8_t(in.Take<uint8_t>())) * 16, int32_t(int8_t(in.Take<uint8_t>())) * 16});
        manager->UpdateCameraPers();
        FitLayer3DViewToCanvas(layer, 1 + in.Take<uint8_t>() * 8, 1 + in.Take<uint8_t>() * 8);
        manager->ScaleFrustum(0.25 + in.Take<uint8_t>() / 32.0, 0.25 + in.Take<uint8_t>() / 32.0);
        std::shared_ptr<ZT3DModelInfo> current;
        manager->GetCurrentModel(current);
    }
    for (int32_t i = 0; i < layer->GetChildCount(); ++i) Exercise(layer->GetChildAt(i), in, depth + 1);
}

// Each cell of the written project that holds a blob, written by the project's writers, put into the same
// column of the other rows; and each table's cells set to the edge values one kind at a time.
void WriteSeeds(const std::string& folder) {
    if (!Ready()) return;
    sqlite3* db = nullptr;
    if (sqlite3_open(g_base.c_str(), &db) != SQLITE_OK) return;
    for (size_t t = 0; t < kTableCount; ++t) {
        const std::vector<std::string> columns = Columns(db, kTables[t]);
        for (size_t c = 0; c < columns.size(); ++c) {
            sqlite3_stmt* st = nullptr;
            // One blob per column, kept under 250 bytes because an edit holds its length in a
            // single byte.
            const std::string sql = "SELECT \"" + columns[c] + "\" FROM \"" + std::string(kTables[t]) +
                                    "\" WHERE typeof(\"" + columns[c] + "\") = 'blob' AND length(\"" + columns[c] +
                                    "\") < 250 LIMIT 1";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
                const auto* blob = static_cast<const char*>(sqlite3_column_blob(st, 0));
                const int length = sqlite3_column_bytes(st, 0);
                std::string seed;
                for (uint8_t row : {2, 3}) {
                    // Kind 6 is the blob case of Damage: for table 1, column 4 and a blob of 20
                    // bytes, the first edit starts with 1, 4, 2, 6, 20.
                    seed += char(t), seed += char(c), seed += char(row), seed += char(6), seed += char(length);
                    seed.append(blob, size_t(length));
                }
                std::ofstream(folder + "/blob-" + kTables[t] + "-" + columns[c], std::ios::binary) << seed;
            }
            sqlite3_finalize(st);
        }
        std::string edges;
        // Sixteen columns at most, as many as the edits Damage takes from one input. Kind 4 with c
        // % 13 walks the thirteen entries of kEdges, so column 13 starts again at infinity.
        for (size_t c = 0; c < columns.size() && c < 16; ++c)
            edges += char(t), edges += char(c), edges += char(1), edges += char(4), edges += char(c % 13);
        std::ofstream(folder + "/edges-" + kTables[t], std::ios::binary) << edges;
    }
    sqlite3_close(db);
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The project is built once per process; if that failed, each run returns at once.
    static const bool ready = Ready();
    if (!ready || size > 4096) return 0;
    std::error_code error;
    std::filesystem::copy_file(g_base, g_work, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return 0;
    Input in{data, size};
    Damage(in);
    // The lambda holds the input by reference, so bytes taken in one call are gone for the next.
    projectfuzz::OpenSaveReopen(g_workPath, [&in](const std::shared_ptr<ZTCanvas>& canvas) {
        Exercise(canvas->GetLayerManager()->GetRoot(), in, 0);
    });
    return 0;
}
