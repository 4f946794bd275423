// A small project whose tree links, layer bit words, mipmap counts, Canvas values, common layer parameters
// and layer-object chain come from the input: opened to its full tree, saved and opened again. Damage must
// end in a refused open, never a crash or a walk without end.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/FuzzKit.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerObject.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/tests/ProjectRoot.h"
#include "fuzz/ProjectFuzzKit.h"
#include "testkit/LayeredProjectChecker.h"
#include "framework/foundation/ZTException.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

std::string g_base, g_work;
ZTString g_basePath, g_workPath;

using projectfuzz::Framework;

bool Ready() {
    const std::string folder = projectfuzz::MakeRoot("qvprojectfuzz-XXXXXX");
    if (folder.empty()) return false;
    g_base = folder + "/base.clip";
    g_work = folder + "/work.clip";
    g_basePath = Framework(g_base);
    g_workPath = Framework(g_work);
    ZTProjectParameterManager::CreateGlobal();
    RegisterCommonParameterFactory(0);
    // Root: F (A, B), C, with reduced levels on A; A carries common parameters and three objects.
    projecttest::Project project;
    auto canvas = ZTCanvas::Create(project.root);
    canvas->Setup(SLength{300, 0}, SLength{200, 0}, 72.0, 1);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto group = ZTLayer::CreateWithOffscreen(canvas, 0, 0, 1, 300, 200);
    root->AppendChild(group);
    for (int32_t i = 0; i < 3; ++i) {
        auto layer = ZTLayer::CreateWithColorType(canvas, 40, 30, SLayerColorType{}, 1, 300, 200);
        (i < 2 ? group : root)->AppendChild(layer);
        if (i == 0) layer->UpdateMipmapsToQuarter(SRect{0, 0, 40, 30}, true);
        if (i != 0) continue;
        SetLayerOutputAttribute(layer, 1);
        SetLayerPreviewColorType(layer, SPreviewRenderColorType{2, 1, 1, 1, 5, 6, 1, 0});
        SetLayerUsePreviewColorType(layer, 1);
        SetLayerDrawUpperMipmapEntry(layer, 2, tagDrawUpperMipmapInfo{1, 1});
        layer->SetParameter(LayerParam::kBankItemUuid, std::make_shared<ZTUuidSet>(ZTUuidSet{ZTUuid()}));
        auto objects = std::make_shared<ZTLayerObjectList>();
        for (int32_t k = 0; k < 3; ++k) objects->push_back(ZTLayerObject::Create(layer, nullptr, false));
        (*objects)[0]->SetBankItemUuid(ZTUuid());
        layer->SetParameter(LayerParam::kLayerObjectList, objects);
        layer->SetParameter(LayerParam::kCurrentLayerObjectUUID, (*objects)[1]->GetObjectUuid());
    }
    ZTDB db;
    db.Open(kDBKindSQLite, g_basePath, 0);
    canvas->Save(db, false, false);
    project.schemes->WriteSchemes(db, false);
    return db.Close();
}

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | (at < size ? data[at++] : 0);
        return v;
    }
    double Real() {
        uint64_t bits = uint64_t(Word()) << 32 | Word();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
};

// Applies the input to the work copy through plain SQL with bound values.
void Damage(Input& in) {
    sqlite3* db = nullptr;
    if (sqlite3_open(g_work.c_str(), &db) != SQLITE_OK) return;
    sqlite3_stmt* st = nullptr;
    const char* layerSql =
        "UPDATE Layer SET LayerNextIndex = ?1, LayerFirstChildIndex = ?2, LayerType = ?3, LayerFolder = ?4, "
        "LayerSelect = ?5, LayerVisibility = ?6, LayerRenderMipmap = ?7 WHERE rowid = ?8";
    sqlite3_prepare_v2(db, layerSql, -1, &st, nullptr);
    for (int64_t row = 1; row <= 5; ++row) {
        const uint32_t pick = in.Word();
        // Small values name the file's own rows; the others reach anywhere.
        auto link = [&](uint32_t v) { return (pick & 0x80000000u) ? v : v % 8; };
        sqlite3_bind_int64(st, 1, link(in.Word()));
        sqlite3_bind_int64(st, 2, link(in.Word()));
        for (int c = 3; c <= 6; ++c) sqlite3_bind_int64(st, c, in.Word());
        sqlite3_bind_int64(st, 7, (pick & 1) ? link(in.Word()) : 0);
        sqlite3_bind_int64(st, 8, row);
        if ((pick & 0x6) != 0) sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db,
                       "UPDATE Canvas SET CanvasUnit = ?1, CanvasWidth = ?2, CanvasHeight = ?3, CanvasResolution = ?4, "
                       "CanvasChannelBytes = ?5, CanvasRootFolder = ?6, CanvasCurrentLayer = ?7",
                       -1, &st, nullptr);
    const uint32_t pick = in.Word();
    sqlite3_bind_int64(st, 1, in.Word() % 10);
    sqlite3_bind_double(st, 2, (pick & 1) ? in.Real() : double(in.Word() % 5000));
    sqlite3_bind_double(st, 3, (pick & 2) ? in.Real() : double(in.Word() % 5000));
    sqlite3_bind_double(st, 4, (pick & 4) ? in.Real() : double(in.Word() % 1200));
    sqlite3_bind_int64(st, 5, in.Word() % 4);
    sqlite3_bind_int64(st, 6, in.Word() % 8);
    sqlite3_bind_int64(st, 7, in.Word() % 8);
    if (pick & 8) sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "UPDATE Mipmap SET MipmapCount = ?1; UPDATE MipmapInfo SET NextIndex = ?2", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, int32_t(in.Word()));
    if (pick & 16) sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "UPDATE MipmapInfo SET NextIndex = ?1 WHERE rowid = ?2", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, in.Word() % 8);
    sqlite3_bind_int64(st, 2, in.Word() % 4);
    if (pick & 32) sqlite3_step(st);
    sqlite3_finalize(st);
    // The common columns: integers into every one, texts of the input's bytes into the UUID columns.
    const char* const commonSql =
        "UPDATE Layer SET DrawColorMainRed = ?1, DrawColorEnable = ?2, DraftLayer = ?3, OutputAttribute = ?4, "
        "LayerColorTypeIndex = ?5, PreviewColorTypeIndex = ?6, PreviewColorTypeThresholdAlpha = ?7, "
        "UsePreviewColorType = ?8, PreviewMaskBinarize = ?9, UsePreviewMaskColorType = ?10, EffectRangeType = ?11, "
        "DrawUpperMipmapForMonochromeIndex = ?12, DrawUpperMipmapForMonochromeUse = ?13, "
        "DrawUpperMipmapForEdgeIndex = ?14, FirstLayerObject = ?15, BankItemUuid = ?16, "
        "CurrentLayerObjectUUID = ?17 WHERE rowid = ?18";
    sqlite3_prepare_v2(db, commonSql, -1, &st, nullptr);
    for (int64_t row = 1; row <= 5; ++row) {
        const uint32_t which = in.Word();
        if (!(which & 1)) continue;
        for (int c = 1; c <= 14; ++c) {
            if (which & (1u << (c % 31))) sqlite3_bind_null(st, c);
            else sqlite3_bind_int64(st, c, int32_t(in.Word()));
        }
        sqlite3_bind_int64(st, 15, (which & 0x80000000u) ? int64_t(in.Word()) : int64_t(in.Word() % 8));
        const size_t length = in.Word() % 120;
        std::string text;
        for (size_t k = 0; k < length; ++k) text += char(0x20 + in.Word() % 0x5F);
        sqlite3_bind_text(st, 16, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 17, text.c_str(), int(std::min<size_t>(text.size(), 36)), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 18, row);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // The object chain: its links, the keys that tie each row to a layer, and its flags.
    sqlite3_prepare_v2(db, "UPDATE LayerObject SET ObjectNext = ?1, LayerId = ?2, ObjectUuid = ?3 WHERE rowid = ?4", -1,
                       &st, nullptr);
    for (int64_t row = 1; row <= 3; ++row) {
        const uint32_t which = in.Word();
        if (!(which & 1)) continue;
        sqlite3_bind_int64(st, 1, (which & 2) ? int64_t(in.Word()) : int64_t(in.Word() % 12));
        sqlite3_bind_int64(st, 2, in.Word() % 8);
        const std::string uuid(size_t(in.Word() % 40), char('0' + in.Word() % 10));
        sqlite3_bind_text(st, 3, uuid.c_str(), int(uuid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 4, row);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Whether the checker finds a layer link of the file that names nothing, reaches a row again or leaves one
// unreached: what an open must refuse or tell. An object chain's findings name their layer too, and are
// told as another part.
bool LayerLinksDamaged(const std::string& path) {
    for (const std::string& finding : testkit::CheckLayeredProject(path))
        if (finding.find("link to layer ") != std::string::npos || finding.find(" of canvas ") != std::string::npos ||
            finding.find(": no root folder") != std::string::npos)
            return true;
    return false;
}

bool ToldLayers(const std::shared_ptr<ZTCanvas>& canvas) {
    for (const SUnreadLayerPart& part : canvas->GetUnreadParts())
        if (part.part == ZTUnreadPart::kLayers) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready) return 0;
    std::filesystem::copy_file(g_base, g_work, std::filesystem::copy_options::overwrite_existing);
    Input in{data, size};
    Damage(in);
    // What the open read is either refused, told, or whole; a save of a whole tree leaves it whole.
    const bool damaged = LayerLinksDamaged(g_work);
    projectfuzz::OpenSaveReopen(g_workPath, [damaged](const std::shared_ptr<ZTCanvas>& canvas) {
        if (damaged && !ToldLayers(canvas)) __builtin_trap();
    });
    if (!damaged && LayerLinksDamaged(g_work)) __builtin_trap();
    return 0;
}
