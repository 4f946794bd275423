// A project written by the engine, in which a row of a chain's table is given the MainId (and layer) of
// another, different row that a link names: the link cannot tell which of the two it names, so it is damage.
// Each case is opened, every layer marked changed, saved and opened again: it must tell and read the models as
// where the link names no row, and every row but the one given the id must be as the same edit of the
// undamaged file left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/3d/ZT3DManager.h"
#include "framework/document/3d/ZT3DModelInfo.h"
#include "framework/document/brush/ZTBrushFixedSpray.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushPatternStyle.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/canvas/ZTLayerObject.h"
#include "framework/document/parameters/ZT3DLayerUtility.h"
#include "framework/document/tests/EveryLayerKindTestKit.h"
#include "framework/document/vector/ZTSpecialRulerManager.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorStroke.h"

using namespace projecttest;

namespace {

class SharedRowIdTest : public EveryLayerKindFileTest {
protected:
    SharedRowIdTest()
        : EveryLayerKindFileTest("shared.clip"), pristine(FileInRoot("shared-pristine.clip")),
          undamaged(FileInRoot("shared-undamaged.clip")) {}
    void RegisterKinds() override {
        EveryLayerKindFileTest::RegisterKinds();
        Register3DLayerUtility();
    }
    // Chains of more than one row each: objects and reduced levels on the raster layer, two strokes whose
    // styles share a pattern, guides and vanishing points on the ruler layer, three 3D models.
    void AddChains() {
        auto raster = ChildOf(canvas, 0);
        raster->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, true);
        auto objects = std::make_shared<ZTLayerObjectList>();
        for (int32_t i = 0; i < 3; ++i) objects->push_back(ZTLayerObject::Create(raster, nullptr, false));
        raster->SetParameter(LayerParam::kLayerObjectList, objects);
        auto vector = GetLayerVectorManager(ChildOf(canvas, root->GetChildCount() - 2));
        auto styles = GetCanvasBrushStyleManager(canvas);
        ASSERT_TRUE(vector && styles);
        for (int32_t i = 0; i < 2; ++i) {
            auto* stroke = vector->NewStroke(0);
            ASSERT_TRUE(stroke);
            auto style = ZTBrushStyle::Create(canvas);
            auto pattern = ZTBrushPatternStyle::Create(canvas);
            pattern->SetImages({ZTBrushPatternImage::Create(canvas), ZTBrushPatternImage::Create(canvas)});
            style->patternStyle = styles->FindOrAddPatternStyle(*pattern);
            auto spray = ZTBrushFixedSpray::Create(canvas);
            spray->SetPoints({{0.5, 0.25 * (i + 1)}});
            style->sprayFlag = 3;
            style->fixedSpray = styles->FindOrAddFixedSpray(*spray);
            stroke->SetBrushStyle(styles->FindOrAddBrushStyle(*style));
        }
        // A second vector layer and a second ruler layer, each with a list of its own.
        auto more = CreateVectorLayer(canvas, kW, kH, SLayerColorType{}, 1, kW, kH, styles);
        ASSERT_NO_FATAL_FAILURE(Append(more, "second vector"));
        ASSERT_TRUE(GetLayerVectorManager(more) && GetLayerVectorManager(more)->NewStroke(0));
        auto second = AddRaster(canvas, root, "second ruler", kW, kH);
        auto guides = ZTSpecialRulerManager::Create(second);
        guides->Append(kRulerKindGuide, ZTSpecialRuler::Create<ZTRulerGuide>(second));
        second->SetParameter(LayerParam::kSpecialRuler, guides);
        auto ruler = ChildOf(canvas, 2);
        auto specials = ZTSpecialRulerManager::Create(ruler);
        for (int32_t i = 0; i < 3; ++i) {
            auto guide = ZTSpecialRuler::Create<ZTRulerGuide>(ruler);
            guide->centerX = 10.0 * (i + 1);
            specials->Append(kRulerKindGuide, guide);
        }
        for (int32_t p = 0; p < 2; ++p) {
            auto perspective = ZTSpecialRuler::Create<ZTRulerPerspective>(ruler);
            for (int32_t i = 0; i < 3; ++i) {
                perspective->vanishPoints.push_back(ZTSpecialRuler::Create<ZTRulerVanishPoint>(ruler));
                perspective->vanishPoints.back()->x = 100.0 * (i + 1) + p;
            }
            specials->Append(kRulerKindPerspective, perspective);
        }
        ruler->SetParameter(LayerParam::kSpecialRuler, specials);
        for (int32_t n : {3, 1}) {
            auto scene = AddRaster(canvas, root, n == 3 ? "scene" : "second scene", kW, kH);
            auto models = ZT3DManager::Create(scene, 0);
            for (int32_t i = 0; i < n; ++i) {
                models->models.push_back(ZT3DModelInfo::Create(scene, 0));
                models->models.back()->ModelNo = 100 * n + i;
            }
            scene->SetParameter(LayerParam::k3DManager, models);
        }
    }
    // Every row of every table but the schemes' counters, led by its table, and the sqlite3 statement that
    // gives them.
    std::set<std::string> Rows(const DBFile& db) {
        if (dump.empty()) {
            std::istringstream names(Ask("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                         "'sqlite_%' AND name != 'ElemScheme' ORDER BY name;\n"));
            std::string sql;
            for (std::string name; std::getline(names, name);)
                sql += "SELECT 'SELECT ''" + name + "|'' || ' || (SELECT group_concat('quote(\"' || name || '\")', "
                       "' || '','' || ') FROM pragma_table_info('" + name + "')) || ' FROM \"" + name + "\";';\n";
            dump = Ask(sql);
        }
        std::set<std::string> rows;
        std::istringstream in(testkit::Sqlite3(db.host, dump));
        for (std::string line; std::getline(in, line);) rows.insert(line);
        return rows;
    }
    // Opens, marks every layer changed, saves and opens again: why it failed, if it did; in *told, the layer
    // and part of each thing the open told of; in *read, the models and the strokes' brushes each layer read.
    std::string OpenEditSaveOpen(std::set<std::string>* told = nullptr, std::string* read = nullptr) {
        {
            OpenedProject opened(file, 3);
            if (!opened.canvas) return "refused";
            if (told)
                for (const auto& p : opened.canvas->GetUnreadParts())
                    told->insert(std::to_string(p.layerId) + ":" + std::to_string(int64_t(p.part)));
            ZTLayerIterator it = opened.canvas->GetLayerManager()->GetLayerIterator();
            for (std::shared_ptr<ZTLayer> layer; it.Next(layer);) {
                std::shared_ptr<ZT3DManager> models;
                if (read && layer->GetParameter(LayerParam::k3DManager, models) && models) {
                    *read += std::to_string(layer->GetMainId()) + ":";
                    for (const auto& m : models->models) *read += (m ? std::to_string(m->ModelNo) : "-") + ",";
                    *read += ";";
                }
                // Each stroke's brush: the pattern images and spray points it reads.
                auto strokes = read ? GetLayerVectorManager(layer) : nullptr;
                for (ZTVectorObject* o = strokes ? strokes->FirstStroke() : nullptr; o; o = o->GetNextLink()) {
                    const auto style = o->GetBrushStyle();
                    *read += "s";
                    if (style && style->patternStyle) *read += "p" + std::to_string(style->patternStyle->GetImages().size());
                    if (style && style->fixedSpray)
                        for (const auto& p : style->fixedSpray->GetPoints()) *read += "f" + std::to_string(p.y);
                    *read += ",";
                }
                layer->NotifyChanged();
            }
            opened.Save();
        }
        OpenedProject again(file, 3);
        return again.canvas ? "" : "refused after the save";
    }

    DBFile pristine, undamaged;
    std::string dump;
};

struct SharedIdCase {
    const char* table;
    // The row given the id, and the row a link names (found first and after it in the table).
    const char* taker;
    const char* linked;
    // Tables drawn afresh from what the damaged link leaves unread.
    std::vector<const char*> renewed = {};
};

} // namespace

TEST_F(SharedRowIdTest, AnIdTwoDifferentRowsHoldIsADamagedLinkInEveryChain) {
    BuildEveryKind();
    ASSERT_NO_FATAL_FAILURE(AddChains());
    SaveCanvas(file, *project, canvas);
    canvas.reset();
    root.reset();
    std::filesystem::copy_file(file.host, pristine.host);
    // The sample tells of parts of its own; a damaged link must tell of one more.
    std::set<std::string> toldUndamaged;
    ASSERT_EQ(OpenEditSaveOpen(&toldUndamaged), "");
    std::filesystem::copy_file(file.host, undamaged.host);
    const auto expected = Rows(undamaged);
    // A later row of the table takes the id (and layer) of its first row, which a link names.
    const char* const kFirst = "rowid = (SELECT min(rowid) FROM %t)";
    const char* const kSecond = "rowid = (SELECT min(rowid) FROM %t WHERE rowid > (SELECT min(rowid) FROM %t))";
    const char* const kLast = "rowid = (SELECT max(rowid) FROM %t)";
    // The raster layer's levels (the root's composite is drawn afresh whatever its damage).
#define RASTER_ROWS "FROM %t WHERE LayerId = (SELECT MainId FROM Layer WHERE LayerName = 'raster')"
    const char* const kRasterFirst = "rowid = (SELECT min(rowid) " RASTER_ROWS ")";
    const char* const kRasterSecond = "rowid = (SELECT min(rowid) " RASTER_ROWS " AND rowid > (SELECT min(rowid) " RASTER_ROWS "))";
    // A layer's picture left unread: its thumbnails and the composites drawn from it are drawn afresh.
    const std::vector<const char*> kDrawn = {"Offscreen", "LayerThumbnail", "CanvasPreview"};
    const std::vector<SharedIdCase> cases = {
        {"LayerObject", kSecond, kFirst},      {"LayerObject", kLast, kFirst},
        {"ModelInfo3D", kSecond, kFirst},      {"ModelInfo3D", kLast, kFirst},
        {"Manager3D", kLast, kFirst},          {"BrushStyle", kLast, kFirst},
        {"BrushPatternStyle", kLast, kFirst},  {"BrushPatternImage", kSecond, kFirst},
        {"BrushPatternImage", kLast, kFirst},  {"BrushFixedSpray", kLast, kFirst},
        {"VectorObjectList", kLast, kFirst},   {"SpecialRulerManager", kLast, kFirst},
        {"RulerGuide", kSecond, kFirst},       {"RulerGuide", kLast, kFirst},
        {"RulerPerspective", kLast, kFirst},   {"RulerVanishPoint", kSecond, kFirst},
        {"RulerVanishPoint", kLast, kFirst},   {"Mipmap", kLast, kRasterFirst, kDrawn},
        {"MipmapInfo", kRasterSecond, kRasterFirst, kDrawn}, {"MipmapInfo", kLast, kRasterFirst, kDrawn},
    };
    const auto in = [](std::string text, const char* table) {
        for (size_t at; (at = text.find("%t")) != std::string::npos;) text.replace(at, 2, table);
        return text;
    };
    for (const auto& c : cases) {
        const std::string t = c.table, taker = in(c.taker, c.table), linked = in(c.linked, c.table);
        SCOPED_TRACE(t + ": " + taker + " takes the id of " + linked);
        std::filesystem::copy_file(pristine.host, file.host, std::filesystem::copy_options::overwrite_existing);
        std::istringstream lines(Ask("SELECT rowid FROM " + t + " WHERE " + taker + ";\nSELECT rowid FROM " + t +
                                     " WHERE " + linked + ";\nSELECT max(rowid) + 1 FROM " + t +
                                     ";\nSELECT count(*) FROM pragma_table_info('" + t + "') WHERE name = 'LayerId';\n"));
        std::string takerRow, linkedRow, moved, layered;
        for (auto* line : {&takerRow, &linkedRow, &moved, &layered}) std::getline(lines, *line);
        ASSERT_FALSE(takerRow.empty() || linkedRow.empty() || takerRow == linkedRow) << takerRow << " " << linkedRow;
        // The row given the id (of the same layer) is the one a search finds first: the linked row moves last.
        const std::string keys = layered == "1" ? "MainId, LayerId" : "MainId";
        // As the open must read it: the two rows' MainIds held by no row and linked by none.
        Ask("UPDATE " + t + " SET MainId = 999999 WHERE rowid = " + linkedRow + ";\nUPDATE " + t +
            " SET MainId = 999998 WHERE rowid = " + takerRow + ";\n");
        std::set<std::string> toldUnlinked;
        std::string readUnlinked;
        ASSERT_EQ(OpenEditSaveOpen(&toldUnlinked, &readUnlinked), "");
        std::filesystem::copy_file(pristine.host, file.host, std::filesystem::copy_options::overwrite_existing);
        Ask("UPDATE " + t + " SET (" + keys + ") = (SELECT " + keys + " FROM " + t + " WHERE rowid = " + linkedRow +
            ") WHERE rowid = " + takerRow + ";\nUPDATE " + t + " SET rowid = " + moved + " WHERE rowid = " + linkedRow +
            ";\n");
        std::set<std::string> told;
        std::string read;
        ASSERT_EQ(OpenEditSaveOpen(&told, &read), "");
        EXPECT_EQ(read, readUnlinked) << "the models and brushes read as where the link names no row";
        EXPECT_EQ(told, toldUnlinked) << "told as where the link names no row";
        EXPECT_FALSE(std::includes(toldUndamaged.begin(), toldUndamaged.end(), told.begin(), told.end()))
            << "the open tells of the damaged link (" << told.size() << " told, " << toldUndamaged.size()
            << " in the undamaged file)";
        auto got = Rows(file), want = expected;
        // The row given the id is the damage itself.
        const std::string own = t + "|" + takerRow + ",", movedRow = t + "|" + moved + ",";
        const auto left = [&](const std::string& row) {
            return row.rfind(own, 0) == 0 || std::any_of(c.renewed.begin(), c.renewed.end(), [&](const char* r) {
                       return row.rfind(std::string(r) + "|", 0) == 0;
                   });
        };
        for (auto* rows : {&got, &want})
            for (auto it = rows->begin(); it != rows->end();) it = left(*it) ? rows->erase(it) : std::next(it);
        std::set<std::string> renamed;
        for (const auto& row : got)
            renamed.insert(row.rfind(movedRow, 0) == 0 ? t + "|" + linkedRow + "," + row.substr(movedRow.size()) : row);
        got.swap(renamed);
        std::vector<std::string> missing, extra;
        std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
        std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
        EXPECT_TRUE(missing.empty() && extra.empty())
            << missing.size() << " rows lost or changed, first: " << (missing.empty() ? "" : missing[0].substr(0, 300))
            << "\n" << extra.size() << " rows new, first: " << (extra.empty() ? "" : extra[0].substr(0, 300));
    }
}

namespace {

class DeepCanvasVectorTest : public EveryLayerKindFileTest {
protected:
    DeepCanvasVectorTest() : EveryLayerKindFileTest("deep-vector.clip") {}
};

} // namespace

// On a canvas of two bytes a channel, a vector and a balloon layer with a stroke keep their one-byte picture
// through a save and an open, so that strokes drawn after the open show as before it.
TEST_F(DeepCanvasVectorTest, VectorLayersOfADeepCanvasKeepTheirOneBytePictureThroughASave) {
    for (const int32_t bytes : {1, 2}) {
        SCOPED_TRACE(bytes);
        std::remove(file.host.c_str());
        canvas = NewCanvas(*project, kW, kH, bytes);
        root = canvas->GetLayerManager()->GetRoot();
        EnsureCanvasBrushStyleManager(canvas);
        auto styles = GetCanvasBrushStyleManager(canvas);
        auto vector = CreateVectorLayer(canvas, kW, kH, SLayerColorType{}, bytes, kW, kH, styles);
        ASSERT_NO_FATAL_FAILURE(Append(vector, "vector"));
        ASSERT_TRUE(GetLayerVectorManager(vector)->NewStroke(0));
        auto balloon = CreateBalloonLayer(canvas, kW, kH, SLayerColorType{}, bytes, kW, kH, styles);
        ASSERT_NO_FATAL_FAILURE(Append(balloon, "balloon"));
        ASSERT_NO_FATAL_FAILURE(SaveCanvas(file, *project, canvas));
        ZTCanvasOpenFailure why = ZTCanvasOpenFailure::kNone;
        {
            ZTDB db;
            db.Open(kDBKindSQLite, file.path, 0);
            Project again(db);
            ZTCanvas::Open(db, again.root, again.Canvas(), canvas->GetMainId(), 3, false, &why);
            db.Close();
        }
        EXPECT_EQ(int32_t(why), 0);
        OpenedProject opened(file, 3, canvas->GetMainId());
        ASSERT_TRUE(opened.canvas);
        EXPECT_EQ(opened.canvas->GetChannelBytes(), bytes);
        for (int32_t i = 0; i < 2; ++i) {
            auto layer = ChildOf(opened.canvas, i);
            ASSERT_TRUE(layer && layer->GetRenderOffscreen());
            EXPECT_EQ(layer->GetRenderOffscreen()->GetChannelDepth(), 1) << i;
        }
    }
}
