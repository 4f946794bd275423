// Vector and balloon layers' parameters: their stored object lists and the canvas's brush-style manager
// saved into a project file, looked at with the sqlite3 tool, opened, saved again and copied.
#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerDraw.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/document/tests/LayerKindTestKit.h"

using namespace projecttest;

namespace {

using Bytes = std::vector<uint8_t>;

// One object record without points: the fixed part, then the kind data at kindOffset (a later writer may
// leave bytes of its own before it). Unedited lists keep these bytes as they are.
Bytes Record(uint32_t flags, const Bytes& kind, uint32_t kindOffset = 72) {
    // The fixed part is six words (24 bytes), ten words (40 bytes) and one 8-byte number, 72 bytes
    // in big-endian order. A kindOffset below 72 is not allowed for: the resize further down would
    // then cut the fixed part instead of padding it.
    Bytes b;
    auto word = [&b](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    };
    // The first word is the size of the whole record, the second the start of its kind data.
    // kStrokes has 16 bytes of kind data and begins with 88 and 72; kFills has 4 bytes at offset
    // 80 and begins with 84 and 80.
    word(kindOffset + uint32_t(kind.size()));
    word(kindOffset);
    for (int i = 0; i < 3; ++i) word(0);
    word(flags);
    for (uint32_t v : {1u, 2u, 30u, 40u, 0u, 0u, 0u, ~0u, ~0u, ~0u}) word(v);
    for (uint8_t v : {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}) b.push_back(v);
    // Pads up to the kind data with a value other than zero, so that a list rebuilt without these
    // bytes would differ. kFills gets 8 of them, kEarlierFills 4, a record with the default offset
    // none.
    b.resize(kindOffset, 0xEE);
    b.insert(b.end(), kind.begin(), kind.end());
    return b;
}
// Upper-case digits match what SQLite's hex() returns, so the result can be compared with the
// tool's output as text.
std::string Hex(const Bytes& b) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : b) s += {kDigits[v >> 4], kDigits[v & 15]};
    return s;
}
// A stroke without style (id 0, width 2, seed 7), a balloon and a fill whose kind data lies at offset 80.
const Bytes kStrokes = Record(0x1, {0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
const Bytes kBalloons = Record(0x108, {0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9});
const Bytes kFills = Record(0x102, {0, 0, 0, 0}, 80);
// Differs from kFills in size, offset and padding, so a test can tell a list read from the stream
// column from the one WriteSample stored as a row.
const Bytes kEarlierFills = Record(0x102, {0, 0, 0, 0}, 76);

std::shared_ptr<ZTData> Data(const Bytes& b) { return std::make_shared<ZTData>(b.data(), int32_t(b.size())); }
Bytes Of(const ZTData& d) { return Bytes(d.GetBytes(), d.GetBytes() + d.GetSize()); }

// The streams are handed over by position: stroke, fill, balloon. A null argument leaves its place
// empty, and the tests then see a null GetList for that kind.
void GiveLists(const std::shared_ptr<ZTVectorManager>& manager, const Bytes* stroke, const Bytes* fill,
               const Bytes* balloon) {
    const std::shared_ptr<ZTData> streams[3] = {stroke ? Data(*stroke) : nullptr, fill ? Data(*fill) : nullptr,
                                                balloon ? Data(*balloon) : nullptr};
    manager->ReadListsFromData(streams);
}

class BalloonLayerParametersTest : public LayerKindFileTest {
protected:
    BalloonLayerParametersTest() : LayerKindFileTest("balloon.clip") {}
    // The text kind is registered too because a balloon layer also carries a text manager: the
    // sample stores a text through it, and the copy test expects it to be copied.
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterTextLayerUtility();
        RegisterBalloonLayerUtility(0);
    }

    // "balloon" (strokes and balloons, one text), "vector" (fills only), "gone" (lost its vector data).
    void WriteSample() {
        // Has to come first: the balloon layer and the vector managers below are handed the
        // canvas's brush-style manager when they are created.
        EnsureCanvasBrushStyleManager(canvas);
        auto balloon = CreateBalloonLayer(canvas, 200, 100, SLayerColorType{}, 1, 200, 100,
                                          GetCanvasBrushStyleManager(canvas));
        balloon->SetName(S("balloon"));
        // A failed ASSERT here leaves only this helper; the calling test goes on with whatever
        // file there is, so look at the first failure reported.
        ASSERT_TRUE(root->AppendChild(balloon));
        GiveLists(GetLayerVectorManager(balloon), &kStrokes, nullptr, &kBalloons);
        GetTextLayerManager(balloon)->SetTextBytes(Data(Bytes{'h', 'i'}), 0);
        // The order of the layers matters: the tests reach them by position, ChildOf 0 to 3 being
        // balloon, vector, gone and plain.
        auto vector = AddRaster(canvas, root, "vector");
        auto manager = std::make_shared<ZTVectorManager>(vector, GetCanvasBrushStyleManager(canvas), 0);
        GiveLists(manager, nullptr, &kFills, nullptr);
        SetLayerVectorManager(vector, manager);
        auto gone = AddRaster(canvas, root, "gone");
        SetLayerVectorManager(gone, std::make_shared<ZTVectorManager>(gone, GetCanvasBrushStyleManager(canvas), 0));
        // Removed before the first save, so this layer ends with NULL columns like "plain" and
        // adds no list row. The sample therefore stores three lists: two for the balloon layer,
        // one for "vector".
        gone->RemoveParameter(LayerParam::kVectorData);
        AddRaster(canvas, root, "plain");
        SaveCanvas(file, *project, canvas);
    }
};


// Expected output of kLayerQuery in quote mode. A list missing beside a present one has index 0,
// so 'vector' shows NULL for its stroke bytes and 1 for the comparison with 0. A layer without
// vector data has a NULL index, and that comparison gives NULL too.
std::string Rows(const char* balloonKind) {
    return std::string("'balloon',") + balloonKind + ",'" + Hex(kStrokes) + "',NULL,'" + Hex(kBalloons) +
           "',0,11,1\n'vector',0,NULL,'" + Hex(kFills) +
           "',NULL,1,NULL,NULL\n"
           "'gone',NULL,NULL,NULL,NULL,NULL,NULL,NULL\n"
           "'plain',NULL,NULL,NULL,NULL,NULL,NULL,NULL\n";
}

// The subselects follow the stored indices to the list rows, so a wrong link shows up as well as
// wrong bytes. Index 0 and a NULL index both yield NULL there; the sixth column tells them apart.
const char* const kLayerQuery =
    ".mode quote\nSELECT LayerName, VectorNormalType, "
    "(SELECT hex(VectorData) FROM VectorObjectList WHERE MainId = VectorNormalStrokeIndex), "
    "(SELECT hex(VectorData) FROM VectorObjectList WHERE MainId = VectorNormalFillIndex), "
    "(SELECT hex(VectorData) FROM VectorObjectList WHERE MainId = VectorNormalBalloonIndex), "
    "VectorNormalStrokeIndex = 0, DrawToRenderOffscreenType, TextLayerType "
    "FROM Layer WHERE LayerName != '' ORDER BY MainId;\n";

} // namespace

TEST_F(BalloonLayerParametersTest, ListsAndTheBrushStyleManagerGoIntoTheFileAndComeBack) {
    WriteSample();
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM ParamScheme WHERE LabelName LIKE 'VectorNormal%' OR LabelName LIKE 'BrushStyle%';\n"),
              "9\n");
    EXPECT_EQ(Ask(kLayerQuery), Rows("1"));
    // IN gives 1 when the canvas's value is the MainId of an existing manager row, which checks
    // the link without fixing the id.
    EXPECT_EQ(Ask(".mode quote\nSELECT BrushStyleManager IN (SELECT MainId FROM BrushStyleManager), "
                  "BrushStyleReadProtect070 FROM Canvas;\n"),
              "1,NULL\n");
    // Taken with the ids, so that the comparison after the second save also notices equal bytes
    // stored under new rows.
    const std::string lists = Ask("SELECT MainId, hex(VectorData) FROM VectorObjectList ORDER BY MainId;\n");

    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    ASSERT_TRUE(GetCanvasBrushStyleManager(opened.canvas));
    auto balloon = ChildOf(opened.canvas, 0);
    auto manager = GetLayerVectorManager(balloon);
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->GetKind(), 1);
    // lock() turns the manager's weak pointer into a shared one; the comparison shows that it is
    // the very object the opened canvas holds, not a second one made for the layer.
    EXPECT_EQ(manager->GetBrushStyleManager().lock(), GetCanvasBrushStyleManager(opened.canvas));
    ASSERT_TRUE(manager->GetList(ZTVectorManager::kStroke) && manager->GetList(ZTVectorManager::kBalloon));
    EXPECT_FALSE(manager->GetList(ZTVectorManager::kFill));
    EXPECT_EQ(Of(manager->GetList(ZTVectorManager::kBalloon)->GetVectorData()), kBalloons);
    // The stored draw type comes back as a function pointer: 11 in the balloon's row gives this
    // function, the NULL of 'vector' a null pointer below.
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(balloon), &BalloonDrawToRenderOffscreen);
    EXPECT_EQ(balloon->GetUpdateState(), 2);
    EXPECT_TRUE(IsBalloonLayer(balloon, true));
    EXPECT_EQ(IsTextLayerTypeOne(balloon), 1);
    auto vector = ChildOf(opened.canvas, 1);
    ASSERT_TRUE(GetLayerVectorManager(vector));
    EXPECT_EQ(GetLayerVectorManager(vector)->GetKind(), 0);
    EXPECT_FALSE(IsBalloonLayer(vector, false));
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(vector), nullptr);
    EXPECT_FALSE(IsVectorLayer(ChildOf(opened.canvas, 2)));
    EXPECT_FALSE(IsVectorLayer(ChildOf(opened.canvas, 3)));

    // Saved again as a whole: the lists keep their rows and bytes.
    for (int32_t i = 0; i < 4; ++i) ChildOf(opened.canvas, i)->NotifyChanged();
    opened.canvas->NotifyChanged();
    opened.Save();
    // Closes the project's own connection before the sqlite3 tool queries the file again.
    ASSERT_TRUE(opened.db.Close());
    EXPECT_EQ(Ask("SELECT MainId, hex(VectorData) FROM VectorObjectList ORDER BY MainId;\n"), lists);
    EXPECT_EQ(Ask(kLayerQuery), Rows("1"));
    EXPECT_EQ(Ask("PRAGMA integrity_check;\n"), "ok\n");
}

// A damaged list value makes that list empty: the project opens with every other layer and list as saved,
// and the damaged bytes stay in the file as they were.
TEST_F(BalloonLayerParametersTest, ADamagedListOpensEmptyAndTheRestOfTheProjectOpens) {
    WriteSample();
    // Read as the first two words of a record, these eight bytes give a size of 1 and kind data at
    // 2, both below the 72 bytes of the fixed part.
    const std::string damaged = "x'0000000100000002'";
    // The lowest MainId is the balloon layer's stroke list; the checks below rely on that when
    // they expect the stroke bit alone.
    Ask("UPDATE VectorObjectList SET VectorData = " + damaged + " WHERE MainId = (SELECT MIN(MainId) FROM VectorObjectList);\n");
    const std::string lists = Ask("SELECT MainId, hex(VectorData) FROM VectorObjectList ORDER BY MainId;\n");
    // Held by pointer because the project is made inside ASSERT_NO_THROW but must outlive that
    // statement, and because reset() can then end it before the tool reads the file.
    std::unique_ptr<OpenedProject> opened;
    ASSERT_NO_THROW(opened = std::make_unique<OpenedProject>(file, 3));
    ASSERT_TRUE(opened->canvas);
    auto balloon = GetLayerVectorManager(ChildOf(opened->canvas, 0));
    ASSERT_TRUE(balloon);
    // One bit per list kind. Equality with the stroke bit also shows that the fill list, which
    // this layer simply lacks, is not counted as damaged.
    EXPECT_EQ(balloon->GetDamagedLists(), 1u << ZTVectorManager::kStroke) << "the damaged list is told";
    EXPECT_FALSE(balloon->GetList(ZTVectorManager::kStroke));
    EXPECT_TRUE(balloon->GetList(ZTVectorManager::kBalloon));
    EXPECT_EQ(Of(balloon->GetList(ZTVectorManager::kBalloon)->GetVectorData()), kBalloons);
    auto vector = GetLayerVectorManager(ChildOf(opened->canvas, 1));
    ASSERT_TRUE(vector && vector->GetList(ZTVectorManager::kFill));
    EXPECT_EQ(Of(vector->GetList(ZTVectorManager::kFill)->GetVectorData()), kFills);
    opened->Save();
    opened.reset();
    EXPECT_EQ(Ask("SELECT MainId, hex(VectorData) FROM VectorObjectList ORDER BY MainId;\n"), lists);
}

// A damaged list stays linked from its layer through edits and saves: the open says which layer's vector
// data it left out, the layer takes no object of that list, and its row keeps the stored bytes.
TEST_F(BalloonLayerParametersTest, ADamagedListKeepsItsRowLinkedThroughEditsAndSaves) {
    WriteSample();
    const std::string kFillRow = "(SELECT VectorNormalFillIndex FROM Layer WHERE LayerName = 'vector')";
    Ask("UPDATE VectorObjectList SET VectorData = x'0000000100000002' WHERE MainId = " + kFillRow + ";\n");
    const std::string kLink = ".mode quote\nSELECT VectorNormalFillIndex, (SELECT hex(VectorData) FROM VectorObjectList "
                              "WHERE MainId = VectorNormalFillIndex) FROM Layer WHERE LayerName = 'vector';\n";
    const std::string link = Ask(kLink);
    // The output looks like 7,'0000000100000002', so the quoted bytes start one place after the
    // first comma: 2 is 1 + 1. If neither were found, the left side would be npos and the right
    // side 0, and the check would still fail.
    ASSERT_EQ(link.find("'0000000100000002'"), link.find(',') + 1) << link;
    // Round 1 opens what round 0 saved, so the damage has to be reported again and the stroke
    // added in round 0 has to be there.
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto layer = ChildOf(opened.canvas, 1);
        auto manager = GetLayerVectorManager(layer);
        ASSERT_TRUE(manager);
        const auto& unread = opened.canvas->GetUnreadParts();
        ASSERT_EQ(unread.size(), 1u);
        EXPECT_EQ(unread[0].layerId, layer->GetMainId());
        EXPECT_EQ(unread[0].part, ZTUnreadPart::kVectorData);
        EXPECT_EQ(manager->NewFill(0), nullptr) << "a new fill would take the damaged list's place";
        EXPECT_EQ(manager->StrokeCount(), round) << "the strokes drawn before";
        ASSERT_TRUE(manager->NewStroke(0)) << "the other lists take objects";
        layer->NotifyChanged();
        opened.Save();
        ASSERT_TRUE(opened.db.Close());
        EXPECT_EQ(Ask(kLink), link);
    }
    // The sample's three rows plus one: the strokes of both rounds share a single new list.
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM VectorObjectList;\n"), "4\n") << "the balloon layer's two, a fill, a stroke";
    EXPECT_EQ(Ask("PRAGMA integrity_check;\n"), "ok\n");
}

// With the three indices of 'vector' set to NULL, the added column is the one place its fill can
// come from. 'plain' gets a vector type but no list, and 'gone' a draw type but no vector type, to
// show that the two are read independently.
TEST_F(BalloonLayerParametersTest, TheEarlierStreamFormReadsAndTheRowsWithoutListsReadNoData) {
    WriteSample();
    // A file of the earlier writer has the stream columns; this writer never makes them.
    Ask("ALTER TABLE Layer ADD COLUMN VectorNormalFill BLOB;\n"
        "UPDATE Layer SET VectorNormalStrokeIndex = NULL, VectorNormalFillIndex = NULL, VectorNormalBalloonIndex = NULL, "
        "VectorNormalFill = X'" + Hex(kEarlierFills) + "' WHERE LayerName = 'vector';\n"
        "UPDATE Layer SET VectorNormalType = 0, DrawToRenderOffscreenType = 12 WHERE LayerName = 'plain';\n"
        "UPDATE Layer SET DrawToRenderOffscreenType = 10 WHERE LayerName = 'gone';\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto vector = GetLayerVectorManager(ChildOf(opened.canvas, 1));
        ASSERT_TRUE(vector);
        ASSERT_TRUE(vector->GetList(ZTVectorManager::kFill));
        EXPECT_EQ(Of(vector->GetList(ZTVectorManager::kFill)->GetVectorData()), kEarlierFills);
        EXPECT_FALSE(vector->GetList(ZTVectorManager::kStroke));
        auto plain = ChildOf(opened.canvas, 3);
        EXPECT_FALSE(IsVectorLayer(plain)) << "a kind without lists gives no vector data";
        EXPECT_EQ(GetLayerDrawToRenderOffscreen(plain), nullptr);
        EXPECT_EQ(GetLayerDrawToRenderOffscreen(ChildOf(opened.canvas, 2)), &DrawVectorObjectsOnThread)
            << "draw type 10 draws the layer's objects";
        // Marked as changed so that the save writes the layer; the fill moves into a list row,
        // while the column keeps the bytes put there above.
        ChildOf(opened.canvas, 1)->NotifyChanged();
        opened.Save();
    }
    // Written back in the index form; the earlier column is never written.
    EXPECT_EQ(Ask(".mode quote\nSELECT (SELECT hex(VectorData) FROM VectorObjectList WHERE MainId = VectorNormalFillIndex), "
                  "hex(VectorNormalFill) FROM Layer WHERE LayerName = 'vector';\n"),
              "'" + Hex(kEarlierFills) + "','" + Hex(kEarlierFills) + "'\n");
}

TEST_F(BalloonLayerParametersTest, PresentWritesRemovedWritesNullAbsentLeavesTheColumns) {
    WriteSample();
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto balloon = ChildOf(opened.canvas, 0);
        // Remove leaves a mark that the parameter was taken away, and ClearRemoved wipes it. With
        // neither value nor mark the balloon layer's columns are left alone; 'vector' keeps its
        // mark and gets NULL.
        balloon->Parameters().Remove(LayerParam::kVectorData);
        balloon->Parameters().ClearRemoved();
        ChildOf(opened.canvas, 1)->RemoveParameter(LayerParam::kVectorData);
        for (int32_t i = 0; i < 4; ++i) ChildOf(opened.canvas, i)->NotifyChanged();
        opened.canvas->RemoveParameter(CanvasParam::kBrushStyleManager);
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask(".mode quote\nSELECT LayerName, VectorNormalType, VectorNormalFillIndex, VectorNormalBalloonIndex > 0 "
                  "FROM Layer WHERE LayerName IN ('balloon', 'vector') ORDER BY MainId;\n"
                  "SELECT BrushStyleManager FROM Canvas;\n"),
              "'balloon',1,0,1\n"
              "'vector',NULL,NULL,NULL\n"
              "NULL\n");
}

TEST_F(BalloonLayerParametersTest, CopiesMakeListsOfTheirOwnAndRemoveWhatTheSourceLacks) {
    EnsureCanvasBrushStyleManager(canvas);
    auto styles = GetCanvasBrushStyleManager(canvas);
    auto source = CreateBalloonLayer(canvas, 200, 100, SLayerColorType{}, 1, 200, 100, styles);
    ASSERT_TRUE(root->AppendChild(source));
    EXPECT_TRUE(IsBalloonLayer(source, false));
    EXPECT_FALSE(IsBalloonLayer(source, true)) << "no list yet";
    GiveLists(GetLayerVectorManager(source), &kStrokes, &kFills, nullptr);
    auto copy = AddRaster(canvas, root, "copy");
    // The target comes first and the source second, so this copies from source into copy.
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, source));
    auto copied = GetLayerVectorManager(copy);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->GetKind(), 1);
    EXPECT_EQ(copied->GetBrushStyleManager().lock(), styles);
    auto list = copied->GetList(ZTVectorManager::kFill);
    ASSERT_TRUE(list);
    // The copied list is an object with its own id and parent but equal bytes. The brush styles
    // are shared instead, both layers being on one canvas.
    EXPECT_NE(list, GetLayerVectorManager(source)->GetList(ZTVectorManager::kFill));
    EXPECT_NE(list->GetMainId(), GetLayerVectorManager(source)->GetList(ZTVectorManager::kFill)->GetMainId());
    EXPECT_EQ(Of(list->GetVectorData()), kFills);
    EXPECT_EQ(list->GetParent(), copy);
    EXPECT_TRUE(IsTextLayer(copy)) << "the text kind copies the balloon's texts";

    // Only a balloon layer with some text stops drawing its texts.
    SuppressBalloonTextDrawing(source);
    EXPECT_FALSE(source->HasParameter(LayerParam::kBalloonValue)) << "every text is empty";
    // The layer starts with one empty text at index 0. The appended one is index 1 and receives
    // the 'x', so one text with content among several is enough.
    GetTextLayerManager(source)->AppendTextObject();
    GetTextLayerManager(source)->SetTextBytes(Data(Bytes{'x'}), 1);
    SuppressBalloonTextDrawing(source);
    uint32_t suppressed = 0;
    EXPECT_TRUE(source->GetParameterUInt(LayerParam::kBalloonValue, suppressed) && suppressed == 1);
    auto text = AddRaster(canvas, root, "text");
    text->SetParameter(LayerParam::kTextLayerManager, std::make_shared<ZTTextLayerManager>(0, 0, 1, 1));
    GetTextLayerManager(text)->SetTextBytes(Data(Bytes{'x'}), 0);
    SuppressBalloonTextDrawing(text);
    EXPECT_FALSE(text->HasParameter(LayerParam::kBalloonValue)) << "not a balloon layer";

    auto plain = AddRaster(canvas, root, "plain");
    // By default a copy from a layer without vector data leaves the target's in place. With
    // SetRemoveAbsent(1) the same copy removes it and marks it as removed.
    ZTProjectParameterManager::BroadcastCopyLayerParameters(std::make_shared<ZTLayerCopyParameterInfo>(copy, plain));
    EXPECT_TRUE(IsVectorLayer(copy));
    auto remove = std::make_shared<ZTLayerCopyParameterInfo>(copy, plain);
    remove->SetRemoveAbsent(1);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(remove);
    EXPECT_FALSE(IsVectorLayer(copy));
    EXPECT_TRUE(copy->IsParameterRemoved(LayerParam::kVectorData));

    // A canvas made from this one gets a brush-style manager of its own; a complete release lets it go.
    auto other = NewCanvas(*project, 10, 10);
    ZTProjectParameterManager::BroadcastCopyCanvasParameters(other, canvas, true);
    ASSERT_TRUE(GetCanvasBrushStyleManager(other));
    EXPECT_NE(GetCanvasBrushStyleManager(other), styles);
    ZTProjectParameterManager::BroadcastCopyCanvasParameters(other, NewCanvas(*project, 10, 10), true);
    EXPECT_TRUE(other->IsParameterRemoved(CanvasParam::kBrushStyleManager));
    ZTProjectParameterManager::BroadcastReleaseCanvasRuntimeData(canvas);
    EXPECT_FALSE(GetCanvasBrushStyleManager(canvas));
}

TEST_F(BalloonLayerParametersTest, ACopyThatRemovesTheVectorDataDropsItsListsFromTheFile) {
    WriteSample();
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM VectorObjectList;\n"), "3\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        // The target is the balloon layer, the source 'plain'. The save then deletes the stroke
        // and balloon rows, 3 - 2 = 1, and clears the columns.
        auto remove = std::make_shared<ZTLayerCopyParameterInfo>(ChildOf(opened.canvas, 0), ChildOf(opened.canvas, 3));
        remove->SetRemoveAbsent(1);
        ZTProjectParameterManager::BroadcastCopyLayerParameters(remove);
        ChildOf(opened.canvas, 0)->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM VectorObjectList;\n"), "1\n") << "only the fill list of 'vector' is left";
    EXPECT_EQ(Ask(".mode quote\nSELECT VectorNormalType, VectorNormalStrokeIndex FROM Layer WHERE LayerName = 'balloon';\n"),
              "NULL,NULL\n");
}

TEST_F(BalloonLayerParametersTest, ACanvasOnlyPartlyLoadedKeepsItsBrushStyleColumn) {
    WriteSample();
    const std::string before = Ask("SELECT BrushStyleManager FROM Canvas;\n");
    {
        OpenedProject opened(file, 2);
        ASSERT_TRUE(opened.canvas);
        EXPECT_FALSE(GetCanvasBrushStyleManager(opened.canvas)) << "a partial open reads no manager";
        // After a full open the same removal writes NULL. Here the manager was not loaded, so its
        // absence says nothing about the file, and clearing the column would lose the link to the
        // stored styles.
        opened.canvas->RemoveParameter(CanvasParam::kBrushStyleManager);
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask("SELECT BrushStyleManager FROM Canvas;\n"), before);
    // Without a brush-style manager on the canvas, a vector layer is read without its vector data.
    Ask("UPDATE Canvas SET BrushStyleManager = NULL;\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    EXPECT_FALSE(IsVectorLayer(ChildOf(opened.canvas, 1)));
    // The draw function has a column of its own and does not depend on the brush-style manager.
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(ChildOf(opened.canvas, 0)), &BalloonDrawToRenderOffscreen);
}
