// Layer materials: a canvas with its layer tree and item bank stored in the material file itself, read
// back partially and fully, written back from a partial read, copied and unloaded; and the questions a
// material's canvas answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionDocumentHook.h"
#include "framework/document/animation/ZTTimeLine.h"
#include "framework/document/items/ZTCanvas3DModelBank.h"
#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/material/LayerMaterialCanvas.h"
#include "framework/document/material/ZTLayerMaterialUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTStream.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/library/material/MaterialToneParameters.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/PythonOracle.h"
#include "testkit/StoredValues.h"

using namespace projecttest;
using testkit::Sqlite3;

namespace {

// Fixture for materials stored in a file. MakeMaterial builds one with known contents; the tests
// save it, look at or damage its rows with the sqlite3 tool, and open it again. Load level 1 gives
// the canvas record and the switches, level 3 adds the layer tree and the item bank.
class LayerMaterialTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // A registry may be left from elsewhere, so one is created only when missing. TearDown
        // destroys it either way, so the next SetUp starts with a new one.
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
        RegisterCommonParameterFactory(0);
        CreateMaterialParameterManager();
        RegisterLayerMaterialUtility();
        RegisterFileMaterialUtility();
        std::filesystem::create_directories(std::filesystem::path(file.host).parent_path());
    }
    void TearDown() override {
        DeleteMaterialParameterManager();
        ZTIdentifierRegistry::Destroy();
        ProjectTest::TearDown();
    }
    // The query runs in the sqlite3 tool on the file itself, so it sees what was stored and not
    // what a material holds in memory.
    std::string Ask(const std::string& sql) { return Sqlite3(file.host, sql); }
    // What the whole open of the file tells: "layer:part;" for each part told.
    std::string ToldParts() {
        // Opens the file afresh at each call, so the answer reflects damage done since the last
        // one. A canvas that was not opened gives its own text and cannot be taken for one with
        // nothing to tell.
        auto full = OpenMaterial(file.path, 3);
        auto canvas = GetLayerMaterialCanvas(full);
        if (!canvas) return std::string("no canvas");
        std::string parts;
        for (const auto& p : canvas->GetUnreadParts())
            parts += std::to_string(p.layerId) + ":" + std::to_string(int32_t(p.part)) + ";";
        return parts;
    }

    // A 120 x 80 canvas: folder "group" holding "inner", then "top"; fit 1, root-folder switch 1.
    std::shared_ptr<ZTMaterial> MakeMaterial() {
        auto material = CreateMaterial(file.path, 2, 120);
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot stand in
        // a function that returns one.
        EXPECT_TRUE(material);
        auto canvas = ZTCanvas::Create(material);
        canvas->Setup(SLength{120.0, 0}, SLength{80.0, 0}, 350.0, 1);
        auto root = canvas->GetLayerManager() ? canvas->GetLayerManager()->GetRoot() : nullptr;
        // When Setup has left no layer tree, the canvas is set up from a blank image instead, and
        // the root has to be fetched again from the new tree.
        if (!root) {
            canvas->SetupFromImage(BlankImage(), 0, 350.0, S("base"), false);
            root = canvas->GetLayerManager()->GetRoot();
        }
        // The order gives the indexes the tests rely on: among the layers added here "group" comes
        // before "top", which stays the root's last child, and "inner" is the child of "group".
        auto group = AddFolder(canvas, root, "group");
        AddRaster(canvas, group, "inner", 40, 30);
        AddRaster(canvas, root, "top", 20, 20);
        material->SetCanvasParameter(kLayerMaterialCanvas, canvas);
        material->SetCanvasItemBankParameter(kLayerMaterialItemBank, ZTCanvasItemBank::Create(material, 0));
        // The fit and the switch are 1 because 0 is what they read when reset; a value lost on the
        // way to the file or back therefore shows.
        material->SetIntParameter(kLayerMaterialFit, 1);
        material->SetUIntParameter(kLayerMaterialRemoveRootFolder, 1);
        // The defaults go in first, so they cannot replace the density of 42 that the tests look
        // for.
        SetDefaultToneParameters(material);
        SetToneDensity(material, 42);
        return material;
    }
    // Has the canvas size of 120 x 80, so it can also serve as a folder's render image or mask
    // image.
    static std::shared_ptr<ZTVOffscreen> BlankImage() {
        auto image = ZTVOffscreen::Create();
        image->InitColor(120, 80, 1);
        return image;
    }
    static std::string Names(const std::shared_ptr<ZTCanvas>& canvas) {
        return canvas && canvas->GetLayerManager() ? WalkNames(canvas->GetLayerManager()->GetRoot()) : "";
    }

    // file.path is what the material functions take; file.host is the same file as the standard
    // library and the sqlite3 tool name it.
    DBFile file = FileInRoot("materials/pieces.layer");
};

// A model bank whose writer refuses the models it holds.
class RefusingModelBank : public ZTCanvas3DModelBank, public std::enable_shared_from_this<RefusingModelBank> {
public:
    // shared_from_this works only on an object already owned by a shared_ptr, so the bank has to
    // be made with make_shared, as the refusing factory does.
    std::shared_ptr<ZTElement> GetSelf() override { return shared_from_this(); }
    bool Write(ZTDB&, bool, const std::shared_ptr<ZTProgress>&) override { return false; }
    void SyncLoaders() override {}
};

// The links are compared with the rows they should name, so the expected text does not depend on
// the numbers given to the rows. Each table must hold a single row for this to work.
const char* const kRowQuery =
    "SELECT Canvas = (SELECT MainId FROM Canvas), ItemBank = (SELECT MainId FROM CanvasItemBank), LayerFit, "
    "MaterialRemoveRootFolder FROM Material;\n";

} // namespace

TEST_F(LayerMaterialTest, AMaterialMadeFromACanvasIsStoredAndReadBack) {
    auto material = MakeMaterial();
    // The names are taken from the material in memory, so the later comparisons cover every layer
    // of the tree and not just the three added by name.
    const std::string names = Names(GetLayerMaterialCanvas(material));
    material->Save();
    EXPECT_EQ(Ask(kRowQuery), "1|1|1|1\n");
    // Three layers by name, four parameters registered as columns of the Material table, and the
    // tone density.
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM Layer WHERE LayerName IN ('group', 'inner', 'top');\n"
                  "SELECT COUNT(*) FROM ParamScheme WHERE TableName = 'Material' AND LabelName IN "
                  "('Canvas', 'ItemBank', 'LayerFit', 'MaterialRemoveRootFolder');\n"
                  "SELECT MaterialToneDensity FROM Material;\n"),
              "3\n4\n42\n");

    auto full = OpenMaterial(file.path, 3);
    ASSERT_TRUE(full);
    auto canvas = GetLayerMaterialCanvas(full);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->GetLoadLevel(), 3);
    EXPECT_EQ(canvas->GetWidthInPixels(), 120);
    EXPECT_EQ(Names(canvas), names);
    EXPECT_TRUE(GetLayerMaterialItemBank(full));
    EXPECT_EQ(GetLayerMaterialFit(full), 1);
    uint32_t removeRoot = 0;
    // Reading the parameter directly checks that it is present as well as its value.
    EXPECT_TRUE(full->GetUIntParameter(kLayerMaterialRemoveRootFolder, removeRoot) && removeRoot == 1);
    EXPECT_EQ(GetToneDensity(full), 42);
    auto top = GetLayerMaterialTopLayer(full);
    ASSERT_TRUE(top);
    // The top layer is a direct child of the root, however deep the layer that led to it lies.
    EXPECT_EQ(top->GetParent(), canvas->GetLayerManager()->GetRoot());

    // A partial read keeps the canvas at its record; raising the material completes the same canvas.
    auto partial = OpenMaterial(file.path, 1);
    ASSERT_TRUE(partial);
    auto light = GetLayerMaterialCanvas(partial);
    ASSERT_TRUE(light);
    EXPECT_EQ(light->GetLoadLevel(), 1);
    EXPECT_FALSE(light->GetLayerManager());
    EXPECT_FALSE(GetLayerMaterialItemBank(partial));
    EXPECT_EQ(GetLayerMaterialFit(partial), 1);
    EXPECT_FALSE(GetLayerMaterialTopLayer(partial));
    ASSERT_TRUE(partial->Load(3));
    // Raising the level must fill in the canvas object already handed out. A new object would
    // leave holders of the old one, here light, with a canvas that has no layers.
    EXPECT_EQ(GetLayerMaterialCanvas(partial), light);
    EXPECT_EQ(light->GetLoadLevel(), 3);
    EXPECT_EQ(Names(light), names);
    EXPECT_TRUE(GetLayerMaterialItemBank(partial));

    // Unloading drops the tree and the item bank; the canvas stays as its record.
    partial->Unload(1);
    EXPECT_EQ(light->GetLoadLevel(), 1);
    EXPECT_FALSE(light->GetLayerManager());
    EXPECT_FALSE(GetLayerMaterialItemBank(partial));
    EXPECT_TRUE(partial->IsParameterReset(kLayerMaterialItemBank));
    EXPECT_EQ(GetLayerMaterialCanvas(partial), light);
}

// An item bank read in part, by a link of its chain or the material's link to it that names no row, reaches
// the open: the canvas tells of it. The undamaged material tells nothing.
// A part the material's writers refuse fails the save, which stores nothing of the material.
TEST_F(LayerMaterialTest, APartThatCannotBeWrittenFailsTheSaveAndStoresNothing) {
    struct SRefusal {
        const char* what;
        // Makes the material hold the refused part.
        std::function<void(const std::shared_ptr<ZTMaterial>&)> arrange;
        // A piece of text that the exception of the failed save must contain, so that the failure
        // is known to come from the arranged part.
        const char* told;
    };
    const SRefusal rows[] = {
        {"a 3D model its bank cannot write",
         [](const std::shared_ptr<ZTMaterial>& material) {
             // The factory is installed before the item bank is asked for its model bank, so that
             // the refusing bank is the one it gets. Asking for it is what puts the refused part
             // into the material.
             SCanvas3DModelBankFactory refusing;
             refusing.create = [](const std::shared_ptr<ZTCanvasItemBank>&) -> std::shared_ptr<ZTCanvas3DModelBank> {
                 return std::make_shared<RefusingModelBank>();
             };
             InstallCanvas3DModelBankFactory(refusing);
             ASSERT_TRUE(GetLayerMaterialItemBank(material)->GetModelBank());
         },
         "3D model"},
        {"a track whose motion document cannot be saved",
         [](const std::shared_ptr<ZTMaterial>& material) {
             // The first function, which saves a motion document, answers false; loading and the
             // version answer normally. The track added below gives the save a motion document to
             // write.
             ZTMotionDocumentHook::Install(
                 [](const std::shared_ptr<ZTStream>&, const std::shared_ptr<ZTActionMixer>&,
                    const std::shared_ptr<ZTActionMixer>&, const ZTString&) { return false; },
                 [](const std::shared_ptr<ZTStream>&, const std::shared_ptr<ZTActionMixer>&,
                    const std::shared_ptr<ZTActionMixer>&) { return true; },
                 [] { return ZTString("2.0.0"); });
             auto timeLine = ZTTimeLine::Create(material);
             timeLine->SetStorageLevel(ZTTimeLine::kLevelWhole);
             auto track = ZTTrack::Create(material->GetSchemes()->Find(S("Track")), timeLine);
             track->SetLayer(GetLayerMaterialTopLayer(material));
             timeLine->GetTracks().push_back(track);
             material->SetTimeLineParameter(kLayerMaterialTimeLine, timeLine);
         },
         "time line"},
    };
    for (const SRefusal& row : rows) {
        // Each row starts without a file, so the tables looked for at the end can only come from
        // this row's save.
        std::filesystem::remove(file.host);
        auto material = MakeMaterial();
        row.arrange(material);
        // Stays empty when Save does not throw, and the search for row.told then fails with that
        // empty answer in the message.
        std::string told;
        try {
            material->Save();
        } catch (const ZTException& e) {
            told = e.what();
        }
        // The factory and the hook are shared by the whole process, so they are taken out before
        // the results are checked and the next material is made.
        InstallCanvas3DModelBankFactory({});
        ZTMotionDocumentHook::Install(nullptr, nullptr, nullptr);
        EXPECT_NE(told.find(row.told), std::string::npos) << row.what << ": the save answered \"" << told << "\"";
        // Rolled back whole: no material row, canvas or bank stands for a material with a part missing.
        EXPECT_EQ(Ask("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('Material', 'Canvas', 'CanvasItemBank');\n"),
                  "0\n")
            << row.what;
    }
}

TEST_F(LayerMaterialTest, AnItemBankReadInPartIsToldByTheOpenedCanvas) {
    MakeMaterial()->Save();
    // An untouched copy is kept beside the file and put back before each damage, so the cases do
    // not add up.
    const std::string pristine = file.host + ".pristine";
    std::filesystem::copy_file(file.host, pristine);
    EXPECT_EQ(ToldParts(), "");
    // What the canvas tells about its item bank carries layer id 0, as the bank belongs to no
    // layer.
    const std::string kItems = "0:" + std::to_string(int32_t(ZTUnreadPart::kCanvasItems)) + ";";
    for (const char* value : testkit::StoredLinkDamages()) {
        SCOPED_TRACE(value);
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        // The value is pasted in as SQL text, so the list can hold literals of any type, not just
        // numbers.
        Ask(std::string("UPDATE CanvasItemBank SET BankRootItemMainIndex = ") + value + ";\n");
        EXPECT_EQ(ToldParts(), kItems) << "the bank's first item link";
    }
    for (const char* value : testkit::StoredNonIntegers()) {
        if (std::string(value) == "NULL") continue;  // a material without a bank
        SCOPED_TRACE(value);
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        // Breaks the link one step earlier, from the material to the bank. The report is the same
        // as for a broken link inside the bank.
        Ask(std::string("UPDATE Material SET ItemBank = ") + value + ";\n");
        EXPECT_EQ(ToldParts(), kItems) << "the material's link to its bank";
    }
}

// A time line whose label chain the open could not follow (a link back to a label read, a link to no row) is
// told by the opened canvas; the undamaged one tells nothing.
TEST_F(LayerMaterialTest, ATimeLineReadInPartIsToldByTheOpenedCanvas) {
    auto material = MakeMaterial();
    auto timeLine = ZTTimeLine::Create(material);
    timeLine->SetStorageLevel(ZTTimeLine::kLevelWhole);
    // Two labels are the least that make a chain: a points to b, and b ends it.
    for (const char* name : {"a", "b"}) {
        auto label = ZTTimeLineLabel::Create(timeLine);
        label->SetName(S(name));
        timeLine->GetLabels().push_back(label);
    }
    material->SetTimeLineParameter(kLayerMaterialTimeLine, timeLine);
    material->Save();
    // The material in memory is let go before its file is copied and changed from outside.
    material.reset();
    const std::string pristine = file.host + ".pristine";
    std::filesystem::copy_file(file.host, pristine);
    EXPECT_EQ(ToldParts(), "");
    const std::string kTimeLine = "0:" + std::to_string(int32_t(ZTUnreadPart::kTimeLine)) + ";";
    // The first damage points b back to a, a loop that would never end if it were followed
    // blindly. The second points a to a row that does not exist, so b cannot be reached. Both are
    // told as the same unread part.
    for (const char* damage : {"UPDATE TimeLineLabel SET LabelNextIndex = (SELECT MainId FROM TimeLineLabel WHERE "
                               "LabelName = 'a') WHERE LabelName = 'b';\n",
                               "UPDATE TimeLineLabel SET LabelNextIndex = 999999 WHERE LabelName = 'a';\n"}) {
        SCOPED_TRACE(damage);
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        Ask(damage);
        EXPECT_EQ(ToldParts(), kTimeLine);
    }
}

// A damaged layer below the root costs the layers behind it only; a canvas whose root cannot be found is not
// opened, and the material says why.
TEST_F(LayerMaterialTest, AMaterialSaysWhyItsCanvasWasNotOpened) {
    MakeMaterial()->Save();
    const std::string pristine = file.host + ".pristine";
    std::filesystem::copy_file(file.host, pristine);
    // Names lists children before their folder, so the whole tree reads inner, group, top and last
    // the unnamed root as "^". Giving the row of "inner" another MainId breaks the link to it and
    // loses that layer alone. Without the root's row, or with channel bytes of 3, there is no
    // canvas to name layers of.
    const struct {
        const char* damage;
        const char* names;
        ZTCanvasOpenFailure failure;
    } cases[] = {
        {"", "innergrouptop^", ZTCanvasOpenFailure::kNone},
        {"UPDATE Layer SET MainId = 999999 WHERE LayerName = 'inner';\n", "grouptop^", ZTCanvasOpenFailure::kNone},
        {"DELETE FROM Layer WHERE MainId = (SELECT CanvasRootFolder FROM Canvas);\n", "",
         ZTCanvasOpenFailure::kRootLayer},
        {"UPDATE Canvas SET CanvasChannelBytes = 3;\n", "", ZTCanvasOpenFailure::kCanvasValues},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        // A row without damage opens the file as it was saved, which shows what the damaged ones
        // are measured against.
        if (*c.damage) Ask(c.damage);
        auto full = OpenMaterial(file.path, 3);
        // The material itself opens in every case. The reason for a missing canvas is kept on the
        // material, as there is no canvas to ask.
        ASSERT_TRUE(full);
        EXPECT_EQ(Names(GetLayerMaterialCanvas(full)), c.names);
        EXPECT_EQ(GetLayerMaterialOpenFailure(full), c.failure);
    }
}

TEST_F(LayerMaterialTest, TheTimeLineTravelsWithTheCanvas) {
    // A motion document of one byte stands in for the character library's.
    ZTMotionDocumentHook::Install(
        [](const std::shared_ptr<ZTStream>& s, const std::shared_ptr<ZTActionMixer>&, const std::shared_ptr<ZTActionMixer>&,
           const ZTString&) {
            s->Write("m", 1);
            return true;
        },
        [](const std::shared_ptr<ZTStream>&, const std::shared_ptr<ZTActionMixer>&, const std::shared_ptr<ZTActionMixer>&) {
            return true;
        },
        [] { return ZTString("2.0.0"); });
    // A failed ASSERT leaves the test early. The destructor still runs then, so the hooks do not
    // reach the next test.
    struct Uninstall {
        ~Uninstall() { ZTMotionDocumentHook::Install(nullptr, nullptr, nullptr); }
    } uninstall;
    auto material = MakeMaterial();
    auto timeLine = ZTTimeLine::Create(material);
    timeLine->SetStorageLevel(ZTTimeLine::kLevelWhole);
    timeLine->SetName(S("walk"));
    auto track = ZTTrack::Create(material->GetSchemes()->Find(S("Track")), timeLine);
    // Bound to the top layer of the material in memory; after reading, the track must be bound to
    // the matching layer of the newly read tree instead.
    track->SetLayer(GetLayerMaterialTopLayer(material));
    timeLine->GetTracks().push_back(track);
    auto label = ZTTimeLineLabel::Create(timeLine);
    label->SetName(S("start"));
    timeLine->GetLabels().push_back(label);
    material->SetTimeLineParameter(kLayerMaterialTimeLine, timeLine);
    material->Save();
    // Marked as changed so that the second save writes again. The time line and its track must
    // then replace their rows and not add to them, which the two counts of 1 confirm.
    material->MarkChanged();
    material->Save();
    // Six columns: the material's link to the time line, its name, its link to the first track,
    // the number of tracks, the label names and the number of time lines.
    const char* const query = "SELECT TimeLine = (SELECT MainId FROM TimeLine), (SELECT TimeLineName FROM TimeLine), "
                              "(SELECT FirstTrack = (SELECT MainId FROM Track) FROM TimeLine), "
                              "(SELECT count(*) FROM Track), (SELECT group_concat(LabelName) FROM TimeLineLabel), "
                              "(SELECT count(*) FROM TimeLine) FROM Material;\n";
    EXPECT_EQ(Ask(query), "1|walk|1|1|start|1\n") << "saved twice, the time line has one row";

    auto full = OpenMaterial(file.path, 3);
    ASSERT_TRUE(full);
    auto read = GetLayerMaterialTimeLine(full);
    ASSERT_TRUE(read);
    EXPECT_EQ(dbtest::Narrow(read->GetName()), "walk");
    ASSERT_EQ(read->GetTracks().size(), 1u);
    EXPECT_EQ(read->GetTracks()[0]->GetLayer(), GetLayerMaterialTopLayer(full)) << "bound to the read layer tree";
    ASSERT_EQ(read->GetLabels().size(), 1u);

    // A partial read has the time line too, without tracks (no layer tree to bind them to).
    auto partial = OpenMaterial(file.path, 1);
    ASSERT_TRUE(partial);
    ASSERT_TRUE(GetLayerMaterialTimeLine(partial));
    EXPECT_TRUE(GetLayerMaterialTimeLine(partial)->GetTracks().empty());
    // The time line held here has no tracks in memory. Writing it out would lose the stored one,
    // so saving after a change of the fit must leave its rows alone, and the same query must give
    // the same answer.
    partial->SetIntParameter(kLayerMaterialFit, 7);
    partial->MarkChanged();
    partial->Save();
    EXPECT_EQ(Ask(query), "1|walk|1|1|start|1\n") << "a partial read written back leaves the time line's rows";
    ASSERT_TRUE(partial->Load(3));
    ASSERT_TRUE(GetLayerMaterialTimeLine(partial));
    EXPECT_EQ(GetLayerMaterialTimeLine(partial)->GetTracks().size(), 1u) << "raising the material reads it again";

    // A copy gets neither the item bank nor the time line.
    DBFile other = FileInRoot("materials/copy.layer");
    auto destination = CreateMaterial(other.path, 2, 120);
    ASSERT_TRUE(destination);
    // The destination comes first. The source is the fully read material, so the missing time line
    // is due to the copying and not to a partial source.
    ZTLayerMaterialUtility().CopyParameters(destination, full);
    EXPECT_FALSE(GetLayerMaterialTimeLine(destination));
}

TEST_F(LayerMaterialTest, APartialReadWrittenBackRewritesOnlyItsSwitches) {
    MakeMaterial()->Save();
    // Remembers the layers' row ids and the whole canvas row. The ids would reveal layers deleted
    // and stored anew even where their number stays the same.
    const std::string before = Ask("SELECT COUNT(*), group_concat(_ZT_ID) FROM Layer;\nSELECT * FROM Canvas;\n");
    {
        // The inner scope closes the partly read material before the file is opened again.
        auto partial = OpenMaterial(file.path, 1);
        ASSERT_TRUE(partial);
        partial->SetIntParameter(kLayerMaterialFit, 5);
        partial->MarkChanged();
        partial->Save();
    }
    // Only the fit has moved, from 1 to 5. The links to the canvas and the bank hold although
    // level 1 had not loaded the bank.
    EXPECT_EQ(Ask(kRowQuery), "1|1|5|1\n");
    EXPECT_EQ(Ask("SELECT COUNT(*), group_concat(_ZT_ID) FROM Layer;\nSELECT * FROM Canvas;\n"), before);
    {
        // Removing the canvas stores a 0 link and leaves the item bank's.
        auto partial = OpenMaterial(file.path, 1);
        ASSERT_TRUE(partial);
        // Resetting a parameter is a change to store, unlike a part that was simply not read. The
        // canvas link becomes 0 and so does the fit, while the bank, which was not loaded and not
        // reset, keeps its link.
        partial->ResetParameter(kLayerMaterialCanvas);
        partial->ResetParameter(kLayerMaterialFit);
        partial->MarkChanged();
        partial->Save();
    }
    EXPECT_EQ(Ask("SELECT Canvas, ItemBank = (SELECT MainId FROM CanvasItemBank), LayerFit FROM Material;\n"),
              "0|1|0\n");
    auto none = OpenMaterial(file.path, 3);
    ASSERT_TRUE(none);
    EXPECT_FALSE(GetLayerMaterialCanvas(none)) << "no canvas has MainId 0";
    EXPECT_EQ(GetLayerMaterialFit(none), 0);
}

TEST_F(LayerMaterialTest, AFileMaterialPassesThroughWithBothSwitchesAtZero) {
    const std::string image = (std::filesystem::path(file.host).parent_path() / "dot.png").string();
    {
        std::FILE* f = std::fopen(image.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("not an image, kept as bytes", f);
        std::fclose(f);
    }
    // The same file as the one just written, now named by the path that CreateFileMaterial takes.
    DBFile imageFile = FileInRoot("materials/dot.png");
    auto material = CreateFileMaterial(file.path, imageFile.path, 100);
    ASSERT_TRUE(material);
    material->Save();
    auto read = OpenMaterial(file.path, 3);
    ASSERT_TRUE(read);
    EXPECT_FALSE(GetLayerMaterialCanvas(read));
    // The starting values -1 and 9 differ from the expected 0, so a parameter left unset cannot
    // pass.
    int32_t fit = -1;
    uint32_t removeRoot = 9;
    EXPECT_TRUE(read->GetIntParameter(kLayerMaterialFit, fit) && fit == 0);
    EXPECT_TRUE(read->GetUIntParameter(kLayerMaterialRemoveRootFolder, removeRoot) && removeRoot == 0);
    // The material is stored a second time after being read back, to show that a round trip adds
    // no canvas column either.
    read->MarkChanged();
    read->Save();
    // No canvas was ever linked: the file has no such column.
    EXPECT_EQ(Ask(".mode quote\nSELECT LayerFit, MaterialRemoveRootFolder FROM Material;\n"
                  "SELECT COUNT(*) FROM pragma_table_info('Material') WHERE name = 'Canvas';\n"),
              "0,0\n0\n");
}

TEST_F(LayerMaterialTest, ACopyHasANewCanvasWithItsCompositeRenderedAndNoItemBank) {
    auto source = MakeMaterial();
    // The top layer red and opaque: every level of the copy's composite shows it at its corner.
    auto sourceRoot = GetLayerMaterialCanvas(source)->GetLayerManager()->GetRoot();
    auto top = sourceRoot->GetChildAt(sourceRoot->GetChildCount() - 1);
    const uint32_t opaque = 0xFFFFFFFF;
    // The colour has 32 bits per channel, red first, while the corner is read back further down in
    // 8 bits with blue first. Full red is thus 255 in c[2] and 0 in c[0].
    ZTVOffscreen::FillRect(top->GetRenderOffscreen().get(), SRect{0, 0, 20, 20}, SVColorValue{0xFFFFFFFF, 0, 0}, &opaque);
    // The square was painted straight into the layer's image, so the source's composite is brought
    // up to date over the whole canvas before copying.
    GetLayerMaterialCanvas(source)->GetLayerManager()->GetRoot()->UpdateMipmapsToQuarter(SRect{0, 0, 120, 80}, false);
    DBFile other = FileInRoot("materials/copy.layer");
    auto destination = CreateMaterial(other.path, 2, 120);
    ASSERT_TRUE(destination);
    ZTLayerMaterialUtility utility;
    utility.CopyParameters(destination, source);
    auto copy = GetLayerMaterialCanvas(destination);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, GetLayerMaterialCanvas(source));
    // The copied canvas belongs to the destination; sharing the source's canvas would tie the two
    // materials together.
    EXPECT_EQ(copy->GetParent(), destination);
    EXPECT_EQ(Names(copy), Names(GetLayerMaterialCanvas(source)));
    auto mipmap = copy->GetMipmap();
    ASSERT_TRUE(mipmap);
    ASSERT_GT(mipmap->GetLevelCount(), 1);
    for (int32_t level = 0; level < mipmap->GetLevelCount(); ++level) {
        auto image = mipmap->GetLevel(level);
        ASSERT_TRUE(image) << level;
        // Every level, not just the base one, must already be rendered, with no block left waiting
        // for an update.
        EXPECT_TRUE(image->IsRectClean(0, 0, image->GetWidth(), image->GetHeight())) << level;
        // The corner lies inside the red square at reduced sizes too: 20 x 20 pixels become 10 x
        // 10 at half and 5 x 5 at a quarter.
        const auto corner = rendertest::ReadPixel(*image, 0, 0);
        EXPECT_EQ(corner.alpha, 255u) << level;
        EXPECT_EQ(corner.c[2], 255u) << level;
        EXPECT_EQ(corner.c[0], 0u) << level;
    }
    EXPECT_FALSE(GetLayerMaterialItemBank(destination));
    EXPECT_EQ(GetLayerMaterialFit(destination), 1);
    EXPECT_EQ(GetToneDensity(destination), 42);
    destination->Save();
    // The copy had no item bank to store, so its Material table does not even have the column.
    EXPECT_EQ(Sqlite3(other.host, "SELECT COUNT(*) FROM Layer WHERE LayerName IN ('group', 'inner', 'top');\n"
                                  "SELECT Canvas = (SELECT MainId FROM Canvas) FROM Material;\n"
                                  "SELECT COUNT(*) FROM pragma_table_info('Material') WHERE name = 'ItemBank';\n"),
              "3\n1\n0\n");
}

TEST_F(LayerMaterialTest, TheTopLayerIsTheRootsChildAboveTheFirstUnmarkedLayer) {
    auto material = MakeMaterial();
    auto canvas = GetLayerMaterialCanvas(material);
    auto root = canvas->GetLayerManager()->GetRoot();
    ZTLayerIterator walk(root);
    std::shared_ptr<ZTLayer> layer, first;
    while (walk.Next(layer))
        if (!first) first = layer;
    ASSERT_TRUE(first);
    // Climbs until the parent is the root, which has no parent itself. A walk that starts at
    // "inner" thus ends at "group", since the parent of "group" is the root.
    auto expected = first;
    while (expected->GetParent() && expected->GetParent()->GetParent()) expected = expected->GetParent();
    EXPECT_EQ(FindCanvasTopLayer(canvas), expected);
    // Marked layers are passed over; with every layer marked there is none.
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        root->GetChildAt(i)->SetTypeFlags(0x100, true);
        for (int32_t j = 0; j < root->GetChildAt(i)->GetChildCount(); ++j)
            root->GetChildAt(i)->GetChildAt(j)->SetTypeFlags(0x100, true);
    }
    auto top = root->GetChildAt(root->GetChildCount() - 1);
    // With "top" as the one unmarked layer below the root, and already a child of the root, the
    // answer is that layer itself.
    top->SetTypeFlags(0x100, false);
    EXPECT_EQ(FindCanvasTopLayer(canvas), top);
    top->SetTypeFlags(0x100, true);
    // The root is marked as well before no layer is expected, so that no unmarked layer is left
    // anywhere in the tree.
    root->SetTypeFlags(0x100, true);
    EXPECT_FALSE(FindCanvasTopLayer(canvas));
    EXPECT_FALSE(FindCanvasTopLayer(nullptr));
}

TEST_F(LayerMaterialTest, PreparingForStoreDropsReducedLevelsAndTouchesFolderImages) {
    auto material = MakeMaterial();
    auto canvas = GetLayerMaterialCanvas(material);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto group = root->GetChildAt(0);
    auto inner = group->GetChildAt(0);
    // Gives the folder a render image of its own, so that there is something to mark for writing.
    group->SetRenderOffscreen(BlankImage(), true);
    // Reduced levels are built for a folder and for a plain layer, and their presence is checked,
    // since otherwise a single level at the end would prove nothing.
    group->UpdateMipmapsToQuarter(SRect{0, 0, 120, 80}, false);
    inner->UpdateMipmapsToQuarter(SRect{0, 0, 40, 30}, false);
    ASSERT_TRUE(group->GetRenderMipmap() && inner->GetRenderMipmap());
    ASSERT_GT(group->GetRenderMipmap()->GetLevelCount(), 1);
    ASSERT_GT(inner->GetRenderMipmap()->GetLevelCount(), 1);
    // Both images are held from before the call, so the checks look at the very objects that
    // PrepareCanvasForStore found.
    auto folderImage = group->GetRenderOffscreen();
    auto layerImage = inner->GetRenderOffscreen();
    ASSERT_TRUE(folderImage && layerImage);
    // As read from a file: up to date, nothing changed since.
    for (const auto& image : {folderImage, layerImage}) {
        // With all blocks clean and the change counts at zero, any changed block seen afterwards
        // comes from PrepareCanvasForStore.
        image->MarkRectClean(0, 0, image->GetWidth(), image->GetHeight());
        image->ResetChangeCounts();
    }
    PrepareCanvasForStore(canvas);
    EXPECT_TRUE(folderImage->HasChangedBlocks()) << "a folder's render image is written whole";
    EXPECT_FALSE(layerImage->HasChangedBlocks()) << "a plain layer's is not touched";
    // Only the base level goes into the file.
    EXPECT_EQ(group->GetRenderMipmap()->GetLevelCount(), 1);
    EXPECT_EQ(inner->GetRenderMipmap()->GetLevelCount(), 1);
}

TEST_F(LayerMaterialTest, AVectorFolderHasItsMaskImageWrittenWholeToo) {
    auto material = MakeMaterial();
    auto canvas = GetLayerMaterialCanvas(material);
    auto group = canvas->GetLayerManager()->GetRoot()->GetChildAt(0);
    ASSERT_TRUE(group->IsFolder());
    group->SetMaskOffscreen(BlankImage(), true);
    auto mask = group->GetMaskOffscreen();
    ASSERT_TRUE(mask);
    // Puts the mask image back to an unchanged state, prepares the canvas and tells whether the
    // mask was marked as changed. Resetting at each call keeps one kind's result from carrying
    // over to the next.
    auto prepare = [&] {
        mask->MarkRectClean(0, 0, mask->GetWidth(), mask->GetHeight());
        mask->ResetChangeCounts();
        PrepareCanvasForStore(canvas);
        return mask->HasChangedBlocks();
    };
    EXPECT_FALSE(prepare()) << "a plain folder with a mask image keeps it as it is";
    EXPECT_FALSE(IsVectorFolder(group, false));

    // Render type 14 and vector data of the mask kind make a vector folder; other kinds do not.
    constexpr int32_t kVectorFolderType = 14;
    // The render type stays set through all the cases, so kinds 0 and 1 show that it is not enough
    // without the right vector data.
    group->SetParameterInt(LayerParam::kSpecialRenderType, kVectorFolderType);
    const struct {
        int32_t kind;
        bool vectorFolder;
    } cases[] = {{0, false}, {1, false}, {3, true}};
    for (const auto& c : cases) {
        // An empty weak pointer stands for the brush style manager, so the vector data is made
        // without any styles.
        auto manager = std::make_shared<ZTVectorManager>(group, std::weak_ptr<ZTBrushStyleManager>(), c.kind);
        SetLayerVectorManager(group, manager);
        EXPECT_EQ(IsVectorFolder(group, false), c.vectorFolder) << "kind " << c.kind;
        // With true the question also requires an object in the vector data. It is answered with
        // no while the data is empty and with yes once a balloon has been added.
        EXPECT_FALSE(IsVectorFolder(group, true)) << "no object yet";
        // The mask is marked for writing as soon as the folder is a vector folder, even before it
        // holds an object.
        EXPECT_EQ(prepare(), c.vectorFolder) << "kind " << c.kind;
        if (c.vectorFolder) {
            ASSERT_TRUE(manager->NewBalloon(0));
            EXPECT_TRUE(IsVectorFolder(group, true));
        }
    }
    // The vector data of kind 3 from the last case is still in place, so the changed render type
    // alone makes the answer no.
    group->SetParameterInt(LayerParam::kSpecialRenderType, 0);
    EXPECT_FALSE(IsVectorFolder(group, false)) << "another render type";
    EXPECT_FALSE(IsVectorFolder(nullptr, false));
}
