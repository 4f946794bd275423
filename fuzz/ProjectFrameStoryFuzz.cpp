// A small project whose crop-frame and comic-story columns (of the Canvas row and of each Layer row, the
// layer's crop-frame record included) come from the input: integers, reals, texts, blobs or nulls in any
// column, then opened, saved and opened again. Damage must end in defaults or a refused open, never a crash.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/parameters/ZTComicStoryInfoUtility.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/tests/ProjectRoot.h"
#include "fuzz/ProjectFuzzKit.h"
#include "framework/foundation/ZTException.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

std::string g_base, g_work;
ZTString g_workPath;

using projectfuzz::Framework;

bool Ready() {
    const std::string folder = projectfuzz::MakeRoot("qvframestoryfuzz-XXXXXX");
    if (folder.empty()) return false;
    g_base = folder + "/base.clip";
    g_work = folder + "/work.clip";
    g_workPath = Framework(g_work);
    ZTProjectParameterManager::CreateGlobal();
    RegisterCommonParameterFactory(0);
    RegisterFrameLineUtility();
    RegisterComicStoryInfoUtility();
    // A canvas with its crop frame, and two layers, one of them with a frame of its own.
    projecttest::Project project;
    auto canvas = ZTCanvas::Create(project.root);
    canvas->Setup(SLength{300, 0}, SLength{200, 0}, 72.0, 1);
    SCropFrameSettings settings;
    settings.width = SLength{200, 0};
    settings.height = SLength{150, 0};
    settings.ditch = SLength{3, 2};
    auto frame = CreateCanvasCropFrame(canvas, settings, 0);
    auto root = canvas->GetLayerManager()->GetRoot();
    for (int32_t i = 0; i < 2; ++i) {
        auto layer = ZTLayer::CreateWithColorType(canvas, 40, 30, SLayerColorType{}, 1, 300, 200);
        root->AppendChild(layer);
        if (i == 0 && frame) layer->SetParameter(LayerParam::kCropFrame, frame);
    }
    ZTDB db;
    db.Open(kDBKindSQLite, Framework(g_base), 0);
    canvas->Save(db, false, false);
    project.schemes->WriteSchemes(db, false);
    return db.Close();
}

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | (at < size ? data[at++] : 0);
        return v;
    }
    std::string Bytes(size_t n) {
        std::string out;
        while (n-- && at < size) out += char(data[at++]);
        return out;
    }
};

// The file's own columns of a table whose names start with one of the prefixes.
std::vector<std::string> Columns(sqlite3* db, const char* table) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    const std::string sql = std::string("PRAGMA table_info(\"") + table + "\")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (name.rfind("CropFrame", 0) == 0 || name.rfind("Comic", 0) == 0) out.push_back(name);
    }
    sqlite3_finalize(st);
    return out;
}

// One value of the input's choosing bound to the statement's first parameter.
void BindValue(sqlite3_stmt* st, Input& in) {
    const uint32_t kind = in.Word();
    switch (kind % 6) {
    case 0: sqlite3_bind_null(st, 1); break;
    case 1: sqlite3_bind_int64(st, 1, int32_t(in.Word())); break;
    case 2: sqlite3_bind_int64(st, 1, int64_t(in.Word()) << 32 | in.Word()); break;
    case 3: {
        const uint64_t bits = uint64_t(in.Word()) << 32 | in.Word();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        sqlite3_bind_double(st, 1, d);
        break;
    }
    case 4: {
        const std::string text = in.Bytes(kind >> 8 & 0x3FF);
        sqlite3_bind_text(st, 1, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const std::string blob = in.Bytes(kind >> 8 & 0x3FF);
        sqlite3_bind_blob(st, 1, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// Writes the input into the chosen columns through bound values; the names are the file's own, quoted.
void Damage(Input& in) {
    sqlite3* db = nullptr;
    if (sqlite3_open(g_work.c_str(), &db) != SQLITE_OK) return;
    for (const char* table : {"Canvas", "Layer"}) {
        const auto columns = Columns(db, table);
        if (columns.empty()) continue;
        for (int32_t n = int32_t(in.Word() % 12); n > 0 && in.More(); --n) {
            const std::string& column = columns[in.Word() % columns.size()];
            const std::string sql = std::string("UPDATE \"") + table + "\" SET \"" + column + "\" = ?1 WHERE rowid = ?2";
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
            BindValue(st, in);
            sqlite3_bind_int64(st, 2, 1 + in.Word() % 3);
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size > 16384) return 0;
    std::filesystem::copy_file(g_base, g_work, std::filesystem::copy_options::overwrite_existing);
    Input in{data, size};
    Damage(in);
    projectfuzz::OpenSaveReopen(g_workPath);
    return 0;
}
