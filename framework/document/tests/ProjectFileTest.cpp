// Projects written to files, checked with the sqlite3 tool, changed with it and opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTCanvasPreview.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceServices.h"
#include "testkit/ColorProfiles.h"
#include "testkit/IccTemporaryFolder.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;
using testkit::Sqlite3;

namespace {

// Writes a small project to a file, damages or extends that file with the sqlite3 tool, opens it
// again, and compares the tree in memory and the rows on disk with what they should be.
// WriteSample makes the common starting file and notes the layers' ids, and Ask and Id turn those
// into SQL statements and expected links. The order matters in the tests that save: a layer or
// canvas has to be reported with NotifyChanged for its edits to count, and the database has to be
// closed before the tool reads or writes the file.
class ProjectFileTest : public ProjectTest {
protected:
    // Root: F (A bottom, B top), C. Written to "p.clip".
    void WriteSample() {
        Project project;
        auto canvas = NewCanvas(project, 300, 200);
        auto root = canvas->GetLayerManager()->GetRoot();
        auto f = AddFolder(canvas, root, "F");
        auto a = AddRaster(canvas, f, "A");
        AddRaster(canvas, f, "B");
        AddRaster(canvas, root, "C");
        // A gets values that are easy to lose on the way: a negative offset, and a colour whose
        // three channels differ. The 8-bit channels are stored in 32 bits by repeating the byte,
        // so 255 becomes 4294967295 and 128 becomes 2155905152.
        a->SetOffset(-5, 7);
        a->SetPaletteColor(ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(128)));
        bool changed = false;
        canvas->GetLayerManager()->SetCurrentLayer(a, true, changed);
        // Taken before the save: the ids are given out in memory, and the file keeps the same
        // ones. The order is that of Id's argument, 0 for the root to 4 for C; child 1 of F is B,
        // and child 1 of the root is C.
        ids = {root->GetMainId(), f->GetMainId(), a->GetMainId(), f->GetChildAt(1)->GetMainId(), root->GetChildAt(1)->GetMainId()};
        SaveCanvas(file, project, canvas);
    }
    std::string Ask(const std::string& sql) { return Sqlite3(file.host, sql); }
    std::string Id(int32_t i) const { return std::to_string(ids[size_t(i)]); }

    DBFile file = FileInRoot("p.clip");
    std::vector<uint32_t> ids;  // root, F, A, B, C
};

// Writes one extra column of its own for layer parameter 5000.
class ValueFactory : public ZTProjectParameterFactory {
public:
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override {
        scheme->AddParameter(S("TestValue"), 1, 0, 0, 0);
    }
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row, int32_t, bool) override {
        int32_t v = 0;
        // Three outcomes: a value is written, a removed parameter is written as NULL, and a layer
        // that has neither leaves the column out of the write. The last one keeps apart "never
        // known here" and "taken away on purpose".
        if (layer->GetParameterInt(5000, v)) row->SetValue(S("TestValue"), ZTDBVariant(v));
        else if (layer->IsParameterRemoved(5000)) row->SetValue(S("TestValue"), ZTDBVariant());
        row->WriteValues();
    }
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row, std::shared_ptr<void>) override {
        int32_t v = 0;
        // Only names the place for the value; ReadValues then fills it in. So v has to stay in
        // scope until that call, and the result is asked for afterwards.
        row->GetValue(S("TestValue"), &v);
        row->ReadValues();
        // Other results than 1 leave the layer without the parameter, so a NULL column does not
        // turn into a stored 0.
        if (row->GetReadResult(S("TestValue")) == 1) layer->SetParameterInt(5000, v);
    }
};

} // namespace

TEST_F(ProjectFileTest, WrittenProjectReadsBackAndPassesTheTool) {
    WriteSample();
    EXPECT_EQ(Ask("PRAGMA integrity_check;\n"), "ok\n");
    // The declared columns in their order, each with its type.
    EXPECT_EQ(Ask("SELECT group_concat(name || ':' || type, ' ') FROM pragma_table_info('Layer') WHERE name LIKE 'Layer%';\n"),
              "LayerName:TEXT LayerType:INTEGER LayerLock:INTEGER LayerClip:INTEGER LayerMasking:INTEGER "
              "LayerOffsetX:INTEGER LayerOffsetY:INTEGER LayerRenderOffscrOffsetX:INTEGER LayerRenderOffscrOffsetY:INTEGER "
              "LayerMaskOffsetX:INTEGER LayerMaskOffsetY:INTEGER LayerMaskOffscrOffsetX:INTEGER "
              "LayerMaskOffscrOffsetY:INTEGER LayerOpacity:INTEGER LayerComposite:INTEGER LayerUsePaletteColor:INTEGER "
              "LayerNoticeablePaletteColor:INTEGER LayerPaletteRed:INTEGER LayerPaletteGreen:INTEGER "
              "LayerPaletteBlue:INTEGER LayerFolder:INTEGER LayerVisibility:INTEGER LayerSelect:INTEGER "
              "LayerNextIndex:INTEGER LayerFirstChildIndex:INTEGER LayerUuid:TEXT LayerRenderMipmap:INTEGER "
              "LayerLayerMaskMipmap:INTEGER LayerRenderThumbnail:INTEGER LayerLayerMaskThumbnail:INTEGER\n");
    // The columns for profiles, intents and library types are filtered out of this list. Three
    // names end in a bare colon because those columns are declared without a type.
    EXPECT_EQ(Ask("SELECT group_concat(name || ':' || type, ' ') FROM pragma_table_info('Canvas') WHERE name LIKE 'Canvas%' "
                  "AND name NOT LIKE '%Profile%' AND name NOT LIKE '%Intent' AND name NOT LIKE '%LibraryType';\n"),
              "CanvasUnit:INTEGER CanvasWidth:REAL CanvasHeight:REAL CanvasResolution:REAL CanvasChannelBytes:INTEGER "
              "CanvasDefaultChannelOrder:INTEGER CanvasRootFolder:INTEGER CanvasCurrentLayer:INTEGER "
              "CanvasDoSimulateColor:INTEGER CanvasUseColorAdjustment: CanvasColorAdjustmentToneCurve: "
              "CanvasColorAdjustmentLevel: CanvasDefaultColorTypeIndex:INTEGER CanvasDefaultColorBlackChecked:INTEGER "
              "CanvasDefaultColorWhiteChecked:INTEGER CanvasDefaultToneLine:REAL CanvasDoublePage:INTEGER\n");
    // The tree through its links, pre-order, children bottom first.
    EXPECT_EQ(Ask("SELECT LayerName, LayerFirstChildIndex, LayerNextIndex FROM Layer ORDER BY rowid;\n"),
              "|" + Id(1) + "|0\nF|" + Id(2) + "|" + Id(4) + "\nA|0|" + Id(3) + "\nB|0|0\nC|0|0\n");
    EXPECT_EQ(Ask("SELECT CanvasRootFolder, CanvasCurrentLayer, CanvasWidth, CanvasResolution FROM Canvas;\n"),
              Id(0) + "|" + Id(2) + "|300.0|72.0\n");
    // The palette channels are the full-scale form of 255, 0 and 128: the byte 0x80 repeated is
    // 0x80808080, or 2155905152.
    EXPECT_EQ(Ask("SELECT LayerPaletteRed, LayerPaletteGreen, LayerPaletteBlue, LayerOffsetX, LayerOffsetY, LayerType "
                  "FROM Layer WHERE LayerName = 'A';\n"),
              "4294967295|0|2155905152|-5|7|1\n");
    // Every linked row exists.
    EXPECT_EQ(Ask("SELECT count(*) FROM Layer WHERE LayerRenderMipmap != 0 AND LayerRenderMipmap NOT IN "
                  "(SELECT MainId FROM Mipmap);\n"),
              "0\n");
    EXPECT_EQ(Ask("SELECT count(*) FROM Layer WHERE LayerRenderThumbnail != 0 AND LayerRenderThumbnail NOT IN (SELECT MainId FROM LayerThumbnail);\n"),
              "0\n");

    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto root = opened.canvas->GetLayerManager()->GetRoot();
    // A folder's name comes after its children's: A and B, then F, then C. The root comes last,
    // with its empty name.
    EXPECT_EQ(WalkNames(root), "ABFC^");
    auto a = root->GetChildAt(0)->GetChildAt(0);
    EXPECT_EQ(a->GetOffset(), (SPoint{-5, 7}));
    EXPECT_EQ(a->GetPaletteColor(), ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(128)));
    EXPECT_EQ(opened.canvas->GetLayerManager()->GetCurrentLayer(), a);
    ASSERT_TRUE(a->GetRenderOffscreen());
    EXPECT_EQ(a->GetRenderOffscreen()->GetWidth(), 64);
    EXPECT_TRUE(a->GetRenderThumbnail());
    EXPECT_EQ(opened.canvas->GetWidthInPixels(), 300);
    // Reading a complete row does not count as a change, otherwise a mere open would make the next
    // save write the layer.
    EXPECT_EQ(a->GetChangeCount(), 0u);
}

TEST_F(ProjectFileTest, LoadLevelsUnloadAndCopies) {
    WriteSample();
    {
        // The load levels build on each other: level 1 has the canvas values alone, level 2 adds
        // the canvas's mipmap, and level 3 adds the layer tree.
        OpenedProject level1(file, 1);
        ASSERT_TRUE(level1.canvas);
        EXPECT_FALSE(level1.canvas->GetLayerManager());
        EXPECT_FALSE(level1.canvas->GetMipmap());
        EXPECT_TRUE(level1.canvas->Load(level1.db, 1, false));  // already there: nothing read
        ASSERT_TRUE(level1.canvas->Load(level1.db, 3, false));
        EXPECT_EQ(level1.canvas->GetLoadLevel(), 3);
        // The root is not counted: F, A, B and C make 4.
        EXPECT_EQ(level1.canvas->CountLayers(), 4);
        auto composite = level1.canvas->GetMipmap();
        // Going down to level 2 drops the tree but keeps the very same mipmap object, which the
        // pointer comparison shows; it is not read a second time.
        level1.canvas->Unload(2);
        EXPECT_EQ(level1.canvas->GetMipmap(), composite);
        EXPECT_FALSE(level1.canvas->GetLayerManager());
        level1.canvas->Unload(0);
        EXPECT_FALSE(level1.canvas->GetMipmap());
    }
    {
        OpenedProject level2(file, 2);
        ASSERT_TRUE(level2.canvas);
        EXPECT_TRUE(level2.canvas->GetMipmap());
        EXPECT_FALSE(level2.canvas->GetLayerManager());
        // Levels 1 and 2 write neither the root nor the current layer.
        level2.db.Close();
        // 77 and 78 serve as marks. A save at a lower level that wrote these two links from memory
        // would replace them.
        Ask("UPDATE Canvas SET CanvasRootFolder = 77, CanvasCurrentLayer = 78;\n");
    }
    {
        OpenedProject level1(file, 1);
        // Reports the canvas as changed so that the save really writes its row; without it, the
        // marks could survive simply because nothing was written.
        level1.canvas->NotifyChanged();
        level1.Save();
    }
    EXPECT_EQ(Ask("SELECT CanvasRootFolder, CanvasCurrentLayer FROM Canvas;\n"), "77|78\n");
    // Puts the real links back, because the copies below open this file at level 3 and need its
    // root.
    Ask("UPDATE Canvas SET CanvasRootFolder = " + Id(0) + ", CanvasCurrentLayer = " + Id(2) + ";\n");

    // Copies into a new file, with and without reduced levels.
    for (bool withMipmaps : {false, true}) {
        SCOPED_TRACE(withMipmaps);
        const DBFile copyFile = FileInRoot(withMipmaps ? "copy2.clip" : "copy1.clip");
        OpenedProject source(file, 3);
        ASSERT_TRUE(source.canvas);
        Project target;
        auto copy = ZTCanvas::Duplicate(source.canvas, target.root, withMipmaps);
        EXPECT_EQ(WalkNames(copy->GetLayerManager()->GetRoot()), "ABFC^");
        auto a = copy->GetLayerManager()->GetRoot()->GetChildAt(0)->GetChildAt(0);
        // The copy's current layer is its own A, found in the copied tree, and not the layer of
        // the source.
        EXPECT_EQ(copy->GetLayerManager()->GetCurrentLayer(), a);
        // With reduced levels the copied layer has 3 levels, without them just the full-size one.
        EXPECT_EQ(a->GetRenderMipmap()->GetLevelCount(), withMipmaps ? 3 : 1);
        SaveCanvas(copyFile, target, copy);
        // The list starts with a comma because the root, the first row, has an empty name.
        EXPECT_EQ(Sqlite3(copyFile.host, "SELECT group_concat(LayerName, ',') FROM Layer;\n"), ",F,A,B,C\n");
        EXPECT_EQ(Sqlite3(copyFile.host, "PRAGMA integrity_check;\n"), "ok\n");
    }
}

TEST_F(ProjectFileTest, UnchangedRowsKeepTheirColumnsAndUnknownColumnsSurvive) {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ValueFactory>());
    WriteSample();
    // A column this version does not know, named to break any statement that would not quote it.
    Ask("ALTER TABLE Layer ADD COLUMN \"a\"\"b; DROP TABLE Layer\" INTEGER;\n"
        "ALTER TABLE Layer ADD COLUMN TestValue INTEGER;\n"
        "UPDATE Layer SET \"a\"\"b; DROP TABLE Layer\" = 41, LayerName = 'cli' WHERE LayerName = 'B';\n"
        "UPDATE Layer SET TestValue = 9 WHERE LayerName = 'A';\n"
        "INSERT INTO ParamScheme(TableName, LabelName, DataType, Flag, OwnerType, LockType, LockSpecified, LinkTable) "
        "VALUES('Layer', 'a\"b; DROP TABLE Layer', 1, 0, 0, 0, 0, '');\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto f = opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(0);
        auto a = f->GetChildAt(0), b = f->GetChildAt(1);
        int32_t v = 0;
        EXPECT_TRUE(a->GetParameterInt(5000, v));
        EXPECT_EQ(v, 9);
        // A removed parameter has to reach the file as NULL. The expected row for A ends in an
        // empty TestValue, where the 9 was before.
        a->RemoveParameter(5000);
        // A new layer makes the tree change; B itself stays unchanged.
        auto d = ZTLayer::CreateWithColorType(opened.canvas, 8, 8, SLayerColorType{}, 1, 300, 200);
        d->SetName(S("D"));
        d->SetParameterInt(5000, 3);
        ASSERT_TRUE(f->AppendChild(d));
        // D is new and is reported, so it gets a row of its own with TestValue 3, after the rows
        // that were there before.
        d->NotifyChanged();
        // Not followed by a NotifyChanged on B. Its visibility still reaches the row, since it is
        // written along with the tree, while the name cli and the unknown 41 stay: the row is
        // expected as cli, 0, 41.
        b->SetVisible(false);
        opened.Save();
    }
    EXPECT_EQ(Ask("PRAGMA integrity_check;\n"), "ok\n");
    EXPECT_EQ(Ask("SELECT LayerName, LayerVisibility, \"a\"\"b; DROP TABLE Layer\", TestValue FROM Layer ORDER BY rowid;\n"),
              "|1||\nF|1||\nA|1||\ncli|0|41|\nC|1||\nD|1||3\n");
    {
        // Once more, changing B: the unknown value is written back with it.
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto b = opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(0)->GetChildAt(1);
        EXPECT_EQ(dbtest::Narrow(b->GetName()), "cli");
        b->SetName(S("B2"));
        // This time B is reported, so its whole row is written. The 41 has to come through that
        // write too, although no code here knows the column.
        b->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask("SELECT LayerName, \"a\"\"b; DROP TABLE Layer\" FROM Layer WHERE LayerName = 'B2';\n"), "B2|41\n");
}

TEST_F(ProjectFileTest, FixturesMadeWithTheTool) {
    WriteSample();
    Ask("ALTER TABLE Layer ADD COLUMN Extra TEXT;\n"
        "UPDATE Layer SET LayerUuid = NULL, LayerOpacity = NULL, Extra = 'x' WHERE LayerName = 'C';\n"
        "UPDATE Layer SET LayerType = 3, LayerFolder = 1 WHERE LayerName = 'B';\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto root = opened.canvas->GetLayerManager()->GetRoot();
        auto b = root->GetChildAt(0)->GetChildAt(1);
        auto c = root->GetChildAt(1);
        // The stored type 3 has the bits 1 and 2 set, but the row is also marked as a folder;
        // asked for all its flags, the layer answers with 2 alone.
        EXPECT_EQ(b->TestTypeFlags(0xFFFFFFFF), 2u);
        // A NULL opacity reads as full opacity, 256, and the save then writes that number into the
        // row.
        EXPECT_EQ(c->GetOpacity(), 256);
        EXPECT_EQ(c->GetChangeCount(), 1u);  // a layer without a UUID gets one written
        opened.Save();
    }
    // 36 is the length of a UUID in text form, 32 digits and 4 hyphens. The column Extra has no
    // entry in ParamScheme here, and its value still survives the write.
    EXPECT_EQ(Ask("SELECT length(LayerUuid), LayerOpacity, Extra FROM Layer WHERE LayerName = 'C';\n"), "36|256|x\n");
}

// The layers in tree order, each folder's children in brackets.
std::string TreeText(const std::shared_ptr<ZTLayer>& folder) {
    // Recursive, so the depth of nesting shows in the text: the sample gives "F(A B) C". A folder
    // without children prints like a plain layer, which is why a folder cut off from its children
    // appears as a bare F.
    std::string out;
    for (int32_t i = 0; i < folder->GetChildCount(); ++i) {
        const auto& child = folder->GetChildAt(i);
        out += (i ? " " : "") + dbtest::Narrow(child->GetName());
        if (child->GetChildCount()) out += "(" + TreeText(child) + ")";
    }
    return out;
}

TEST_F(ProjectFileTest, ABrokenTreeOpensTheLayersItReachesAndKeepsTheRest) {
    WriteSample();
    // Each case damages one thing and says what an open should make of it. The expected tree is
    // the one the open reaches, and the two queries watch that later saves leave both the damaged
    // link and the rows out of reach as they are.
    const struct {
        const char* what;
        std::string damage;
        const char* tree;
        // The layer whose chain stopped, the stored link that stopped it, and the rows not reached.
        int32_t teller;
        // The link can belong to another layer than the one that tells. With B's row deleted, it
        // is A's next link that leads nowhere, yet the id reported is F's (index 1), because F is
        // the folder whose children are cut short.
        std::string link;
        // A condition for the WHERE clause. The value 0 is true for no row, so in the cases that
        // lose nothing both sides of the comparison are empty.
        std::string unreached;
    } cases[] = {
        {"a sibling link back", "UPDATE Layer SET LayerNextIndex = " + Id(2) + " WHERE LayerName = 'B';\n",
         "F(A B) C", 1, "SELECT LayerNextIndex FROM Layer WHERE LayerName = 'B';\n", "0"},
        {"a child link up", "UPDATE Layer SET LayerFirstChildIndex = " + Id(1) + " WHERE LayerName = 'A';\n",
         "F(A B) C", 2, "SELECT LayerFirstChildIndex FROM Layer WHERE LayerName = 'A';\n", "0"},
        {"a missing child row", "DELETE FROM Layer WHERE LayerName = 'B';\n", "F(A) C", 1,
         "SELECT LayerNextIndex FROM Layer WHERE LayerName = 'A';\n", "0"},
        {"a link to no row", "UPDATE Layer SET LayerNextIndex = 999999 WHERE LayerName = 'F';\n", "F(A B)", 0,
         "SELECT LayerNextIndex FROM Layer WHERE LayerName = 'F';\n", "LayerName = 'C'"},
        {"a child id changed", "UPDATE Layer SET MainId = 999999 WHERE LayerName = 'A';\n", "F C", 1,
         "SELECT LayerFirstChildIndex FROM Layer WHERE LayerName = 'F';\n", "LayerName IN ('A', 'B')"},
        {"a sibling link to itself", "UPDATE Layer SET LayerNextIndex = " + Id(3) + " WHERE LayerName = 'B';\n",
         "F(A B) C", 1, "SELECT LayerNextIndex FROM Layer WHERE LayerName = 'B';\n", "0"},
        {"a folder's child link to itself", "UPDATE Layer SET LayerFirstChildIndex = " + Id(1) + " WHERE LayerName = 'F';\n",
         "F C", 1, "SELECT LayerFirstChildIndex FROM Layer WHERE LayerName = 'F';\n", "LayerName IN ('A', 'B')"},
        {"a folder's child link to the root", "UPDATE Layer SET LayerFirstChildIndex = " + Id(0) +
         " WHERE LayerName = 'F';\n", "F C", 1, "SELECT LayerFirstChildIndex FROM Layer WHERE LayerName = 'F';\n",
         "LayerName IN ('A', 'B')"},
        {"the root's child link to itself", "UPDATE Layer SET LayerFirstChildIndex = " + Id(0) + " WHERE MainId = " +
         Id(0) + ";\n", "", 0, "SELECT LayerFirstChildIndex FROM Layer WHERE MainId = " + Id(0) + ";\n",
         "LayerName IN ('F', 'A', 'B', 'C')"},
        // The folder's own next link is the second link to C: the stored one stays F's.
        {"a second link to a row", "UPDATE Layer SET LayerNextIndex = " + Id(4) + " WHERE LayerName = 'B';\n",
         "F(A B C)", 0, "SELECT LayerNextIndex FROM Layer WHERE LayerName = 'F';\n", "0"},
        {"a sibling link into another folder", "UPDATE Layer SET LayerFirstChildIndex = " + Id(2) + " WHERE MainId = " +
         Id(0) + ";\n", "A B", 0, "SELECT LayerFirstChildIndex FROM Layer WHERE MainId = " + Id(0) + ";\n",
         "LayerName IN ('F', 'C')"},
        {"a root that is an inner folder", "UPDATE Canvas SET CanvasRootFolder = " + Id(1) + ";\n", "A B", 1,
         "SELECT LayerNextIndex FROM Layer WHERE LayerName = 'F';\n", "LayerName = 'C' OR MainId = " + Id(0)},
    };
    const std::string pristine = testkit::CurrentPrefix() + "/pristine.clip";
    std::filesystem::copy_file(file.host, pristine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, so the damages do not pile up and the ids in the SQL
        // texts stay right.
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        Ask(c.damage);
        // Read after the damage and before the first open: the aim is to keep the damaged state,
        // not the original one.
        const std::string link = Ask(c.link), rows = std::string("SELECT * FROM Layer WHERE ") + c.unreached + ";\n";
        const std::string unreached = Ask(rows);
        // Opened, every layer written again; then a new layer on top.
        for (int32_t round = 0; round < 3; ++round) {
            // What the last round's save wrote, read once its file is closed.
            if (round > 0) {
                EXPECT_EQ(Ask("PRAGMA integrity_check;\n"), "ok\n");
                // A layer added after the last one moves the kept link onto itself.
                if (round == 1) {
                    // Asked after round 0 alone. Round 1 appends D, and where the damaged link is
                    // the one that has to lead to D, it is rightly rewritten.
                    EXPECT_EQ(Ask(c.link), link) << "the link the open could not follow is kept";
                }
                EXPECT_EQ(Ask(rows), unreached) << "the rows not reached are kept, round " << round;
            }
            // The object lives for one round, so its file is closed before the checks at the top
            // of the next round use the tool.
            OpenedProject opened(file, 3);
            ASSERT_TRUE(opened.canvas) << "round " << round;
            auto root = opened.canvas->GetLayerManager()->GetRoot();
            const std::string tree = c.tree;
            // The layers reached stay the same in rounds 0 and 1, and round 2 finds D behind them:
            // "F(A B) C" becomes "F(A B) C D". Where the tree was empty, D stands alone without
            // the space.
            EXPECT_EQ(TreeText(root), round < 2 ? tree : tree.empty() ? "D" : tree + " D") << "round " << round;
            const auto& told = opened.canvas->GetUnreadParts();
            EXPECT_EQ(told.size(), 1u) << "every open tells, round " << round;
            // Stops the rounds of this case before told[0] is used, since the EXPECT above goes on
            // after a failure and the list could be empty.
            if (told.size() != 1) break;
            EXPECT_EQ(told[0].part, ZTUnreadPart::kLayers);
            EXPECT_EQ(told[0].layerId, ids[size_t(c.teller)]);
            if (round == 2) break;
            ZTLayerIterator it = opened.canvas->GetLayerManager()->GetLayerIterator();
            // Reports each layer reached as changed, so the save rewrites their rows. That is the
            // hard test for the kept links: a save that skipped the rows would keep them without
            // effort.
            for (std::shared_ptr<ZTLayer> layer; it.Next(layer);) layer->NotifyChanged();
            if (round == 1) {
                auto d = ZTLayer::CreateWithColorType(opened.canvas, 8, 8, SLayerColorType{}, 1, 300, 200);
                d->SetName(S("D"));
                ASSERT_TRUE(root->AppendChild(d));
            }
            opened.canvas->NotifyChanged();
            opened.Save();
        }
    }
    LeaveProjectsNotWhole("it breaks the tree by hand, and the open keeps every link as stored");
}

// A row that cannot be read, reached first through a damaged link of one layer, leaves the link another layer
// holds to it as stored: only the damaged link's owner is cut short.
TEST_F(ProjectFileTest, AnUnreadableRowReachedTwiceLeavesEachLinkToItAsStored) {
    {
        Project project;
        auto canvas = NewCanvas(project, 300, 200);
        auto root = canvas->GetLayerManager()->GetRoot();
        AddRaster(canvas, root, "E");
        auto f = AddFolder(canvas, root, "F");
        AddRaster(canvas, f, "A");
        AddRaster(canvas, f, "B");
        SaveCanvas(file, project, canvas);
    }
    // E, a plain layer, now has a child link to B, and B's CanvasId no longer fits the canvas, so
    // its row cannot be read. E comes before F in the tree, so the open meets B through the
    // damaged link first and through A's proper next link second.
    Ask("UPDATE Layer SET LayerFirstChildIndex = (SELECT MainId FROM Layer WHERE LayerName = 'B') "
        "WHERE LayerName = 'E';\nUPDATE Layer SET CanvasId = 777 WHERE LayerName = 'B';\n");
    const std::string links = "SELECT LayerName, LayerFirstChildIndex, LayerNextIndex FROM Layer ORDER BY LayerName;\n";
    const std::string rowB = "SELECT * FROM Layer WHERE LayerName = 'B';\n";
    const std::string stored = Ask(links), storedB = Ask(rowB);
    for (int32_t round = 0; round < 2; ++round) {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto root = opened.canvas->GetLayerManager()->GetRoot();
        EXPECT_EQ(TreeText(root), "E F(A)");
        // One report for each layer whose chain stops at B: E through its child link, and F behind
        // A.
        EXPECT_EQ(opened.canvas->GetUnreadParts().size(), 2u);
        ZTLayerIterator it = opened.canvas->GetLayerManager()->GetLayerIterator();
        for (std::shared_ptr<ZTLayer> layer; it.Next(layer);) layer->NotifyChanged();
        opened.canvas->NotifyChanged();
        opened.Save();
        // The second save starts from what the first left in memory, so it shows that the kept
        // links are not used up by being written once.
        opened.Save();
        opened.db.Close();
        EXPECT_EQ(Ask(links), stored) << "round " << round;
        EXPECT_EQ(Ask(rowB), storedB) << "round " << round;
    }
    LeaveProjectsNotWhole("it makes a row unreadable by hand, and the open keeps both links to it as stored");
}

TEST_F(ProjectFileTest, CanvasValuesAndALostRootFailTheOpen) {
    WriteSample();
    // The value cases break one column of the canvas row each. A width of 3e9 is finite but past
    // 2147483647, the largest 32-bit signed number, and SQLite reads 1e999 as infinity.
    const struct {
        const char* what;
        std::string damage;
        ZTCanvasOpenFailure failure;
    } cases[] = {
        {"resolution 0", "UPDATE Canvas SET CanvasResolution = 0;\n", ZTCanvasOpenFailure::kCanvasValues},
        {"resolution infinite", "UPDATE Canvas SET CanvasResolution = 1e999;\n", ZTCanvasOpenFailure::kCanvasValues},
        {"negative width", "UPDATE Canvas SET CanvasWidth = -1;\n", ZTCanvasOpenFailure::kCanvasValues},
        {"width past 32-bit pixels", "UPDATE Canvas SET CanvasWidth = 3e9;\n", ZTCanvasOpenFailure::kCanvasValues},
        {"height infinite", "UPDATE Canvas SET CanvasHeight = 1e999;\n", ZTCanvasOpenFailure::kCanvasValues},
        {"three channel bytes", "UPDATE Canvas SET CanvasChannelBytes = 3;\n", ZTCanvasOpenFailure::kCanvasValues},
        {"resolution as text", "UPDATE Canvas SET CanvasResolution = 'fine';\n", ZTCanvasOpenFailure::kCanvasValues},
        {"resolution NULL", "UPDATE Canvas SET CanvasResolution = NULL;\n", ZTCanvasOpenFailure::kCanvasValues},
        {"unit as a blob", "UPDATE Canvas SET CanvasUnit = X'03';\n", ZTCanvasOpenFailure::kCanvasValues},
        {"the root row missing", "DELETE FROM Layer WHERE MainId = " + Id(0) + ";\n", ZTCanvasOpenFailure::kRootLayer},
        {"the root link to no row", "UPDATE Canvas SET CanvasRootFolder = 999999;\n", ZTCanvasOpenFailure::kRootLayer},
        {"no canvas row", "DELETE FROM Canvas;\n", ZTCanvasOpenFailure::kNoCanvas},
    };
    const std::string pristine = testkit::CurrentPrefix() + "/pristine.clip";
    auto restore = [&] { std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing); };
    std::filesystem::copy_file(file.host, pristine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        Ask(c.damage);
        // Opened at level 1 mainly for its database and project; whether its canvas came up is not
        // asked here. The open under test is the one below, at level 3, which also has to find the
        // root.
        OpenedProject opened(file, 1);
        // Starts at kNone, a value that no case expects, so a failure that the open does not
        // report shows up.
        ZTCanvasOpenFailure failure = ZTCanvasOpenFailure::kNone;
        EXPECT_FALSE(ZTCanvas::Open(opened.db, opened.project->root, opened.project->Canvas(), 1, 3, false, &failure));
        EXPECT_EQ(failure, c.failure);
    }
    // A failing load keeps the level the canvas had, and says why.
    restore();
    Ask("DELETE FROM Layer WHERE MainId = " + Id(0) + ";\n");
    // Level 1 opens although the root's row is gone, because the tree is not read until level 3.
    OpenedProject opened(file, 1);
    ASSERT_TRUE(opened.canvas);
    EXPECT_FALSE(opened.canvas->Load(opened.db, 3, false));
    EXPECT_EQ(opened.canvas->GetLoadFailure(), ZTCanvasOpenFailure::kRootLayer);
    // The failed load leaves the canvas as it was before: still at level 1, with no partly built
    // tree.
    EXPECT_EQ(opened.canvas->GetLoadLevel(), 1);
    EXPECT_FALSE(opened.canvas->GetLayerManager());
    LeaveProjectsNotWhole("it damages the canvas row and its root by hand, and the open refuses the file");
}

TEST_F(ProjectFileTest, AnUnchangedCanvasKeepsItsTreeRowsAndProfileColumnsPassThrough) {
    // The colour settings fall back on the framework's default profiles for what the row lacks.
    SetResourceLanguage(+[]() -> int32_t { return 3; });
    InstallResourceServices();
    ZTResourceManager::Create();
    // Cleans up on each way out, including an ASSERT that returns early. Declared before the
    // display profile and the opened projects, it is destroyed after them, so the resources
    // outlast what may use them.
    struct Resources {
        ~Resources() {
            DestroyResourceManager();
            SetResourceLanguage(nullptr);
        }
    } resources;
    testkit::ColorFolder();
    testkit::ScopedDisplayProfile display{u""};
    testkit::RegisterIccTemporaryFolder();
    WriteSample();
    // Columns of a file written with profiles.
    Ask("UPDATE Canvas SET CanvasSrcProfileName = 'display', CanvasSrcProfile = x'0102', CanvasRenderingIntent = 3;\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        // Changed in memory without a report: an unchanged canvas does not write its tree.
        opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(1)->SetVisible(false);
        opened.Save();
    }
    // Neither the layer nor the canvas was reported, so the save leaves the tree alone and C stays
    // visible in the file.
    EXPECT_EQ(Ask("SELECT LayerVisibility FROM Layer WHERE LayerName = 'C';\n"), "1\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto display = opened.canvas->GetColorManagement();
        ASSERT_TRUE(display);
        // The intent comes from the row even though the two stored profile bytes cannot be a
        // profile: an ICC header alone takes 128 bytes.
        EXPECT_EQ(display->GetRenderingIntent(), 3);
        // Makes the save write the canvas row, unlike the block before. Without it, the profile
        // columns would stay the same merely because they were not touched.
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    // The stored name and bytes are written back as they were read, not renamed after the temporary file.
    EXPECT_EQ(Ask("SELECT substr(CanvasSrcProfileName, 1, 15), hex(CanvasSrcProfile), CanvasRenderingIntent FROM Canvas;\n"),
              "display|0102|3\n");
}

TEST_F(ProjectFileTest, OpeningAndSavingWithoutAnEditLeavesTheFileAsItWas) {
    WriteSample();
    // The highest index given out for each table. An open or save that drew a new id would raise
    // one of them, even if it wrote no row.
    const std::string counters = Ask("SELECT group_concat(TableName || '=' || MaxIndex, ' ') FROM ElemScheme;\n");
    // Three levels with three cycles each work on the same file without restoring it, so a change
    // that shows only at a second or third save is caught as well.
    for (int32_t level = 1; level <= 3; ++level) {
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE("level " + std::to_string(level) + ", cycle " + std::to_string(cycle));
            std::string before;
            {
                // The stream has its own block so that the file is closed again before the project
                // opens it. Binary mode keeps the bytes as they are, without line-end conversion.
                std::ifstream in(file.host, std::ios::binary);
                before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            {
                OpenedProject opened(file, level);
                ASSERT_TRUE(opened.canvas);
                opened.Save();
            }
            std::string after;
            {
                std::ifstream in(file.host, std::ios::binary);
                after.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            EXPECT_EQ(Ask("SELECT group_concat(TableName || '=' || MaxIndex, ' ') FROM ElemScheme;\n"), counters);
            // Compares whole files, so even a rewritten row with equal values could show.
            // EXPECT_TRUE prints the message on failure, where EXPECT_EQ would print both files.
            EXPECT_TRUE(after == before) << "the file's bytes changed";
        }
    }
}

TEST_F(ProjectFileTest, ALayerIdTakenByAnotherRowIsDamageNeverASecondLayer) {
    {
        Project project;
        auto canvas = NewCanvas(project, 300, 200);
        auto root = canvas->GetLayerManager()->GetRoot();
        AddRaster(canvas, root, "A");
        auto f = AddFolder(canvas, root, "F");
        AddRaster(canvas, f, "B");
        AddRaster(canvas, f, "C");
        AddRaster(canvas, root, "D");
        SaveCanvas(file, project, canvas);
    }
    const std::string pristine = testkit::CurrentPrefix() + "/pristine.clip";
    std::filesystem::copy_file(file.host, pristine);
    const char* const names[] = {"A", "F", "B", "C", "D"};
    // In quote mode the tool prints values as SQL literals, so NULL, an empty text and a blob look
    // different. In the default mode NULL and an empty text are both blank.
    const std::string rows = ".mode quote\nSELECT * FROM Layer ORDER BY rowid;\n";
    // Goes through each ordered pair of different layers, 5 * 4 = 20, since it can matter which of
    // the two rows the open meets first and whether either is the folder F.
    for (const char* damaged : names)
        for (const char* taken : names) {
            if (damaged == taken) continue;
            SCOPED_TRACE(std::string(damaged) + " takes the id of " + taken);
            std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
            // Now two rows carry the same MainId and the damaged layer's old id has no row, so
            // links to the old id lead nowhere and links to the taken id could mean either row.
            Ask(std::string("UPDATE Layer SET MainId = (SELECT MainId FROM Layer WHERE LayerName = '") + taken +
                "') WHERE LayerName = '" + damaged + "';\n");
            const std::string stored = Ask(rows);
            for (int32_t round = 0; round < 2; ++round) {
                OpenedProject opened(file, 3);
                ASSERT_TRUE(opened.canvas);
                auto root = opened.canvas->GetLayerManager()->GetRoot();
                const std::string tree = TreeText(root);
                // The names are single letters that occur once in the tree, so a plain search
                // shows whether the damaged layer was read in place of the one whose id it took.
                EXPECT_EQ(tree.find(damaged), std::string::npos) << tree;
                EXPECT_FALSE(opened.canvas->GetUnreadParts().empty());
                ZTLayerIterator it = opened.canvas->GetLayerManager()->GetLayerIterator();
                for (std::shared_ptr<ZTLayer> layer; it.Next(layer);) layer->NotifyChanged();
                opened.canvas->NotifyChanged();
                opened.Save();
                opened.db.Close();
                // The rows are compared in full after the layers reached were all reported and
                // saved, so neither the damaged row nor the one with the same id may change. The
                // second round repeats this on the saved file.
                EXPECT_EQ(Ask(rows), stored) << "round " << round << ", tree " << tree;
            }
        }
    // A copy of a row (the same uuid and links) names the same layer: it reads once, and nothing is told.
    std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
    // The three statements go in one call because a temporary table lasts only as long as the
    // tool's connection. Clearing _ZT_ID keeps the inserted copy from repeating B's value; the
    // rest of the row, its MainId included, stays the same.
    Ask("CREATE TEMP TABLE copied AS SELECT * FROM Layer WHERE LayerName = 'B';\nUPDATE copied SET _ZT_ID = NULL;\n"
        "INSERT INTO Layer SELECT * FROM copied;\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    // The tree is whole, with B in it once: a second row with the same id is damage only when it
    // describes a different layer.
    EXPECT_EQ(TreeText(opened.canvas->GetLayerManager()->GetRoot()), "A F(B C) D");
    EXPECT_TRUE(opened.canvas->GetUnreadParts().empty());
}
