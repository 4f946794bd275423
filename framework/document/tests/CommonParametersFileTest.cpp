// The common layer and canvas parameters in project files: a round trip of every one, what one change
// rewrites, files the sqlite3 tool shaped (older draft marks, long bank-item texts, damaged object chains,
// values no layer set) and damaged files that must be refused untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTLayerObject.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;
using testkit::Sqlite3;

namespace {

std::string Text(const ZTUuid& uuid) {
    ZTString t;
    uuid.ToString(t);
    return dbtest::Narrow(t);
}

// A newline at the end gives no extra empty line, so the number of lines equals the number of
// rows, as long as no value holds a line break.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Fixture whose tests mostly start from the file WriteFull makes, then look at it or reshape it
// with the sqlite3 tool and open it again. Layers are found by name, because a reopened project
// has new layer objects.
class CommonParametersFileTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        RegisterCommonParameterFactory(0);
    }
    std::string Ask(const std::string& sql) { return Sqlite3(file.host, sql); }
    // Sorted by rowid, so that line i of two dumps is the same row as long as no row was added or
    // removed.
    std::string Dump() {
        return Ask(".mode quote\nSELECT * FROM Layer ORDER BY rowid;\nSELECT * FROM LayerObject ORDER BY rowid;\n"
                   "SELECT * FROM Canvas;\n");
    }

    // Root: F (A, B), C. A carries every common parameter and three objects; F and C a few; the canvas its grid.
    void WriteFull() {
        Project project;
        auto canvas = NewCanvas(project, 300, 200);
        auto root = canvas->GetLayerManager()->GetRoot();
        auto f = AddFolder(canvas, root, "F");
        auto a = AddRaster(canvas, f, "A");
        AddRaster(canvas, f, "B");
        auto c = AddRaster(canvas, root, "C");
        // Colour bytes are spread over 32 bits by repeating them: 10 becomes 0x0A0A0A0A, which is
        // the 168430090 the column check expects.
        SetLayerDrawColor(a, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
        SetLayerSubDrawColor(a, ZTRGBColor(uint8_t(200), uint8_t(100), uint8_t(0)));
        SetLayerDrawColorEnable(a, 1);
        SetLayerReferLayer(a, 1);
        SetLayerOutputAttribute(a, 3);
        a->SetParameterInt(LayerParam::kMaterialContentType, -4);
        SetLayerColorType(a, SLayerColorType{1, 1, 0});
        SetLayerPreviewColorType(a, SPreviewRenderColorType{2, 1, 0, 0, 0x40000000u, 0x30000000u, 0, 0});
        // Has a side effect the later checks count on: it creates entry 0 of the upper-mipmap map,
        // which the columns name Monochrome.
        SetLayerUsePreviewColorType(a, 1);  // makes upper-mipmap key 0 {1, 1}
        a->SetParameter(LayerParam::kPreviewMaskColorType, SPreviewMaskColorType{1, 0x20000000u});
        SetLayerUsePreviewMaskColorType(a, 2);
        SetLayerEffectRangeType(a, 1);
        int32_t kind = 100;
        // Numbers the ids in the order listed, 100 to 117, so each column gets a value of its own
        // and a mix-up between two columns shows. The third id ends up in SpecialRenderType as 102
        // and the last in DrawRenderThumbnailType as 117.
        for (uint32_t id : {31, 35, 33, 51, 53, 71, 81, 83, 85, 87, 89, 61, 63, 65, 67, 91, 93, 95})
            a->SetParameterInt(id, kind++);
        SetLayerShowImageArea(a, 1);  // the colour comes with it
        // Each entry is a flag followed by an index. Key 2 goes to the Edge columns and key 3 to
        // the Tone columns. Key 1, Line, is left out on purpose of the check that its column stays
        // NULL.
        SetLayerDrawUpperMipmapEntry(a, 2, tagDrawUpperMipmapInfo{1, -1});
        SetLayerDrawUpperMipmapEntry(a, 3, tagDrawUpperMipmapInfo{0, 2});
        a->SetParameter(LayerParam::kBankItemUuid, std::make_shared<ZTUuidSet>(ZTUuidSet{bankA, bankB}));
        auto objects = std::make_shared<ZTLayerObjectList>();
        for (const char* name : {"o1", "o2", "o3"}) {
            auto object = ZTLayerObject::Create(a, nullptr, false);
            object->SetName(S(name));
            objects->push_back(object);
        }
        (*objects)[1]->SetBankItemUuid(bankA);
        (*objects)[2]->SetLock(1);
        a->SetParameter(LayerParam::kLayerObjectList, objects);
        a->SetParameter(LayerParam::kCurrentLayerObjectUUID, (*objects)[1]->GetObjectUuid());
        a->SetParameterUInt(LayerParam::kEnableSelectLayerObject, 1);
        // The ids are kept as text in the fixture, since the project and its objects are gone when
        // this function returns and the tests compare against the file.
        objectUuids.clear();
        for (const auto& o : *objects) objectUuids.push_back(Text(*o->GetObjectUuid()));
        // An empty list and an empty set.
        c->SetParameter(LayerParam::kLayerObjectList, std::make_shared<ZTLayerObjectList>());
        c->SetParameter(LayerParam::kBankItemUuid, std::make_shared<ZTUuidSet>());
        // A value other than 0 or 1, to show that the column keeps the number and doesn't reduce
        // it to a yes or no.
        f->SetParameterUInt(LayerParam::kDrawColorEnable, 5);

        canvas->SetParameterUInt(CanvasParam::kShowGrid, 1);
        canvas->SetParameter(CanvasParam::kGridDitch, SLength{2.5, 2});
        canvas->SetParameterInt(CanvasParam::kGridDivide, 4);
        canvas->SetParameterInt(CanvasParam::kGridOriginType, 1);
        canvas->SetParameter(CanvasParam::kGridOriginX, SLength{1.25, 1});
        canvas->SetParameter(CanvasParam::kGridOriginY, SLength{-3.0, 0});
        canvas->SetParameterInt(CanvasParam::kShowToneArea, 0);
        canvas->SetParameterUInt(CanvasParam::kShowToneAreaWithImage, 1);
        canvas->SetParameter(CanvasParam::kBankItemUuid, std::make_shared<ZTUuidSet>(ZTUuidSet{bankB}));
        SaveCanvas(file, project, canvas);
    }
    // Walks the layers inside folders too and returns the first match, or null if no layer has the
    // name. The names in these files are unique. After a rename the old name finds nothing.
    std::shared_ptr<ZTLayer> Named(const std::shared_ptr<ZTCanvas>& canvas, const char* name) {
        ZTLayerIterator it = canvas->GetLayerManager()->GetLayerIterator();
        std::shared_ptr<ZTLayer> layer;
        while (it.Next(layer))
            if (dbtest::Narrow(layer->GetName()) == name) return layer;
        return nullptr;
    }

    DBFile file = FileInRoot("common.clip");
    ZTUuid bankA, bankB;
    // In list order, so index 1 is o2, the current object. Empty until WriteFull has run.
    std::vector<std::string> objectUuids;
};

} // namespace

TEST_F(CommonParametersFileTest, EveryCommonParameterRoundTripsAndTheToolSeesItsColumns) {
    WriteFull();
    EXPECT_EQ(Ask("PRAGMA integrity_check;\n"), "ok\n");
    // The numbers follow from WriteFull: 805306368 is the alpha threshold 0x30000000, 536870912 is
    // the mask threshold 0x20000000, and 3621246935 is green 215 repeated in four bytes. The
    // length 72 is two UUID texts of 36 characters written one after the other, with nothing
    // between them.
    EXPECT_EQ(Ask("SELECT DrawColorMainRed, DrawColorMainGreen, DrawColorSubRed, DrawColorEnable, ReferLayer, "
                  "DraftLayer IS NULL, OutputAttribute, MaterialContentType, LayerColorTypeIndex, "
                  "LayerColorTypeWhiteChecked, PreviewColorTypeIndex, PreviewColorTypeThresholdAlpha, "
                  "UsePreviewColorType, PreviewMaskThreshold, UsePreviewMaskColorType, EffectRangeType, "
                  "SpecialRenderType, DrawRenderThumbnailType, ShowImageAreaColorGreen, "
                  "DrawUpperMipmapForMonochromeIndex, DrawUpperMipmapForMonochromeUse, DrawUpperMipmapForLineIndex IS NULL, "
                  "DrawUpperMipmapForEdgeIndex, DrawUpperMipmapForToneFlag, length(BankItemUuid), "
                  "EnableSelectLayerObject, CurrentLayerObjectUUID FROM Layer WHERE LayerName = 'A';\n"),
              "168430090|336860180|3368601800|1|1|1|3|-4|1|0|2|805306368|1|536870912|2|1|102|117|3621246935|1|1|1|"
              "-1|0|72|1|" + objectUuids[1] + "\n");
    // Objects in list order, each naming the next.
    EXPECT_EQ(Ask("SELECT ObjectName, ObjectNext = ifnull((SELECT MainId FROM LayerObject n WHERE n.rowid = o.rowid + 1), 0), "
                  "BankItemUuid IS NOT NULL, ObjectLock FROM LayerObject o ORDER BY rowid;\n"),
              "o1|1|0|0\no2|1|1|0\no3|1|0|1\n");
    // The layer's column must hold the id of o1. Together with the next-links checked above, this
    // makes the whole chain reachable from the layer's row.
    EXPECT_EQ(Ask("SELECT FirstLayerObject = (SELECT MainId FROM LayerObject WHERE ObjectName = 'o1') FROM Layer "
                  "WHERE LayerName = 'A';\n"),
              "1\n");
    // The empty list writes 0, the empty set NULL; what no layer set stays out of the row.
    EXPECT_EQ(Ask("SELECT FirstLayerObject, BankItemUuid IS NULL, ReferLayer IS NULL, DraftLayer IS NULL, UsePreviewColorType IS NULL "
                  "FROM Layer WHERE LayerName = 'C';\n"),
              "0|1|1|1|1\n");
    EXPECT_EQ(Ask("SELECT ShowGrid, GridDitch, GridDitchUnit, GridDivide, GridOriginType, GridOriginX, GridOriginXUnit, "
                  "GridOriginY, ShowToneArea, ShowToneAreaWithImage, BankItemUuid FROM Canvas;\n"),
              "1|2.5|2|4|1|1.25|1|-3.0|0|1|" + Text(bankB) + "\n");
    EXPECT_EQ(Ask("SELECT LinkTable FROM ParamScheme WHERE LabelName = 'FirstLayerObject';\n"), "LayerObject\n");

    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto a = Named(opened.canvas, "A");
    ASSERT_TRUE(a);
    ZTRGBColor color;
    EXPECT_TRUE(GetLayerDrawColor(a, color));
    EXPECT_EQ(color, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
    EXPECT_TRUE(GetLayerSubDrawColor(a, color));
    EXPECT_EQ(color, ZTRGBColor(uint8_t(200), uint8_t(100), uint8_t(0)));
    EXPECT_EQ(GetLayerDrawColorEnable(a), 1u);
    EXPECT_EQ(GetLayerReferLayer(a), 1u);
    EXPECT_TRUE(IsLayerOutputAttribute(a, 3));
    EXPECT_EQ(a->GetIntOrZero(LayerParam::kMaterialContentType), -4);
    SLayerColorType type;
    EXPECT_TRUE(GetLayerColorType(a, type));
    EXPECT_EQ(type, (SLayerColorType{1, 1, 0}));
    SPreviewRenderColorType preview;
    EXPECT_TRUE(GetLayerPreviewColorType(a, preview));
    EXPECT_EQ(preview, (SPreviewRenderColorType{2, 1, 0, 0, 0x40000000u, 0x30000000u, 0, 0}));
    EXPECT_EQ(GetLayerUsePreviewColorType(a), 1u);
    SPreviewMaskColorType mask;
    EXPECT_TRUE(GetLayerPreviewMaskColorType(a, mask));
    EXPECT_EQ(mask, (SPreviewMaskColorType{1, 0x20000000u}));
    EXPECT_EQ(GetLayerUsePreviewMaskColorType(a), 2u);
    int32_t range = 0;
    EXPECT_TRUE(GetLayerEffectRangeType(a, range));
    EXPECT_EQ(range, 1);
    // Kinds are written, but only a layer kind's own factory reads them back.
    EXPECT_FALSE(a->HasParameter(LayerParam::kSpecialRenderType));
    EXPECT_FALSE(a->HasParameter(LayerParam::kShowImageArea));
    EXPECT_TRUE(GetLayerShowImageAreaColor(a, color));
    EXPECT_EQ(color, ZTRGBColor(uint8_t(118), uint8_t(215), uint8_t(241)));
    // Entry 0 was never set directly; it comes from switching the preview colour type on. The -1
    // shows that a negative index survives the column.
    EXPECT_EQ(GetLayerDrawUpperMipmapInfo(a), (ZTDrawUpperMipmapMap{{0, {1, 1}}, {2, {1, -1}}, {3, {0, 2}}}));
    EXPECT_TRUE(IsLayerDrawUpperMipmapInUse(a));
    std::shared_ptr<ZTUuidSet> bank;
    ASSERT_TRUE(a->GetParameter(LayerParam::kBankItemUuid, bank));
    EXPECT_EQ(*bank, (ZTUuidSet{bankA, bankB}));
    auto objects = GetLayerObjectList(a);
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Text(*(*objects)[i]->GetObjectUuid()), objectUuids[i]);
    EXPECT_EQ((*objects)[1]->GetBankItemUuid(), std::optional<ZTUuid>(bankA));
    EXPECT_EQ((*objects)[2]->GetLock(), 1u);
    std::optional<ZTUuid> current;
    ASSERT_TRUE(a->GetParameter(LayerParam::kCurrentLayerObjectUUID, current));
    EXPECT_EQ(Text(*current), objectUuids[1]);
    EXPECT_EQ(a->GetUIntOrZero(LayerParam::kEnableSelectLayerObject), 1u);
    auto c = Named(opened.canvas, "C");
    // An empty list and an empty set come back differently. The list was written as 0, which is
    // told apart from NULL and gives an empty list, while the set was written as NULL and leaves
    // no parameter.
    auto empty = GetLayerObjectList(c);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(c->HasParameter(LayerParam::kBankItemUuid));
    EXPECT_EQ(Named(opened.canvas, "F")->GetUIntOrZero(LayerParam::kDrawColorEnable), 5u);
    auto& canvas = opened.canvas;
    SLength length;
    // Folds value and unit into one number: 2.5 * 10 + 2 = 27. A missing parameter gives -1, so
    // one comparison covers presence, value and unit.
    EXPECT_EQ(canvas->GetParameter(CanvasParam::kGridDitch, length) ? length.value * 10 + length.unit : -1, 27);
    EXPECT_TRUE(canvas->GetParameter(CanvasParam::kGridOriginY, length));
    EXPECT_EQ(length.value, -3.0);
    int32_t divide = 0;
    EXPECT_TRUE(canvas->GetParameterInt(CanvasParam::kGridDivide, divide));
    EXPECT_EQ(divide, 4);
    EXPECT_EQ(GetCanvasShowToneAreaWithImage(canvas), 1u);
    ASSERT_TRUE(canvas->GetParameter(CanvasParam::kBankItemUuid, bank));
    EXPECT_EQ(*bank, ZTUuidSet{bankB});
}

// Compares dumps line by line, so a save that rewrote a neighbour's row with other values, or
// added or dropped a row, would show as well as the wanted change.
TEST_F(CommonParametersFileTest, OneChangedParameterRewritesOneRowOnly) {
    WriteFull();
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        opened.Save();  // a save without a change keeps every row
    }
    // Taken after a save without changes, so the difference found below is the work of the next
    // save alone.
    const std::string before = Dump();
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto b = Named(opened.canvas, "B");
        SetLayerReferLayer(b, 1);
        b->NotifyChanged();
        opened.Save();
    }
    const std::string after = Dump();
    const auto x = Lines(before), y = Lines(after);
    // Equal counts come first: the loop indexes both lists with one counter, and an added row
    // would shift every line after it.
    ASSERT_EQ(x.size(), y.size());
    std::vector<size_t> differing;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i]) differing.push_back(i);
    ASSERT_EQ(differing.size(), 1u) << after;
    // Quote mode puts text in single quotes, so searching for B with its quotes finds the name and
    // not a letter B inside some longer value.
    EXPECT_NE(y[differing[0]].find("'B'"), std::string::npos);
    EXPECT_EQ(Ask("SELECT ReferLayer FROM Layer WHERE LayerName = 'B';\n"), "1\n");

    // A removal writes NULL, and the value does not come back.
    {
        OpenedProject opened(file, 3);
        auto a = Named(opened.canvas, "A");
        // Setting 0 removes the parameter instead of storing a 0, which is why the column is
        // expected to be NULL and the reopened layer to lack the parameter.
        SetLayerReferLayer(a, 0);
        ClearLayerDraft(a);  // 3 is left alone
        a->RemoveParameter(LayerParam::kDrawUpperMipmapInfo);
        a->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask("SELECT ReferLayer IS NULL, OutputAttribute, DrawUpperMipmapForEdgeIndex IS NULL, "
                  "DrawUpperMipmapForMonochromeUse IS NULL FROM Layer WHERE LayerName = 'A';\n"),
              "1|3|1|1\n");
    OpenedProject opened(file, 3);
    auto a = Named(opened.canvas, "A");
    EXPECT_FALSE(a->HasParameter(LayerParam::kReferLayer));
    // Only the monochrome entry, which the load rebuilds from the preview colour type in force.
    EXPECT_EQ(GetLayerDrawUpperMipmapInfo(a), (ZTDrawUpperMipmapMap{{0, {1, 1}}}));
}

// Follows one file through two steps: columns that don't exist yet are added when a layer first
// needs them, and a draft mark found only in the older column moves to the newer one.
TEST_F(CommonParametersFileTest, UndeclaredColumnsAreAddedOnTheirFirstWrite) {
    {
        Project project;
        auto canvas = NewCanvas(project, 50, 50);
        AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "A");
        SaveCanvas(file, project, canvas);
    }
    // A fresh file has neither the output attribute nor the upper-mipmap columns.
    EXPECT_EQ(Ask("SELECT count(*) FROM pragma_table_info('Layer') WHERE name = 'OutputAttribute' OR name LIKE "
                  "'DrawUpperMipmapFor%';\n"),
              "0\n");
    // Puts the mark where only the older column has it. The table has no OutputAttribute column at
    // this point, so the open can't find the draft state anywhere else.
    Ask("UPDATE Layer SET DraftLayer = 1 WHERE LayerName = 'A';\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto a = Named(opened.canvas, "A");
        EXPECT_TRUE(IsLayerDraft(a));  // from the older column alone
        SetLayerDrawUpperMipmapEntry(a, 1, tagDrawUpperMipmapInfo{1, 2});
        a->NotifyChanged();
        opened.Save();
    }
    // The draft mark is now 1 in OutputAttribute and gone from DraftLayer. Only the Line entry was
    // set, yet the query can name the Tone column: sqlite would reject an unknown column, so the
    // write must have added it along with the others.
    EXPECT_EQ(Ask("SELECT OutputAttribute, DraftLayer IS NULL, DrawUpperMipmapForLineIndex, DrawUpperMipmapForLineFlag, "
                  "DrawUpperMipmapForToneFlag IS NULL FROM Layer WHERE LayerName = 'A';\n"),
              "1|1|2|1|1\n");
    // The saved copy reads its own columns back.
    OpenedProject opened(file, 3);
    auto a = Named(opened.canvas, "A");
    EXPECT_TRUE(IsLayerDraft(a));
    EXPECT_EQ(GetLayerDrawUpperMipmapInfo(a), (ZTDrawUpperMipmapMap{{1, {1, 2}}}));
}

TEST_F(CommonParametersFileTest, RowsShapedWithTheToolLoadByTheirRules) {
    WriteFull();
    // Two UUIDs from Python's uuid module in their usual text, and the framework's form of their bytes (dashes
    // after bytes 4, 6, 8 and 10).
    const auto made = testkit::RunPython(
        "import sys, uuid\n"
        "for line in sys.stdin:\n"
        "    for x in line.split():\n"
        "        u = uuid.UUID(int=int(x))\n"
        "        h = u.hex\n"
        "        print(str(u), '-'.join([h[:10], h[10:14], h[14:18], h[18:22], h[22:]]))\n",
        {"340282366920938463463374607431768211455 1234567890123456789012345678901234"});
    ASSERT_EQ(made.size(), 2u);
    // Each printed line is 36 characters, a space and 36 more, so the second form starts at 37.
    // The framework's form has as many dashes, only in other places: 10, 4, 4, 4 and 10 hex
    // digits.
    const std::string usualHigh = made[0].substr(0, 36), usualLow = made[1].substr(0, 36);
    const std::string high = made[0].substr(37), low = made[1].substr(37);
    // One update per rule. B gets the larger UUID first plus eight characters too short to be a
    // third. F, a folder, gets a full preview colour type. C gets one with a column left out, a
    // colour with only its red, and a first object that names no row. The last update makes o3
    // point back to o1.
    Ask("UPDATE Layer SET BankItemUuid = '" + usualHigh + usualLow + "abcdefgh', DraftLayer = 1, SpecialRenderType = 55 "
        "WHERE LayerName = 'B';\n"
        "UPDATE Layer SET PreviewColorTypeIndex = 1, PreviewColorTypeBlackChecked = 1, PreviewColorTypeWhiteChecked = 1, "
        "PreviewColorTypeColorToAlpha = 1, PreviewColorTypeApplyOpacity = 1, PreviewColorTypeThresholdImage = 5, "
        "PreviewColorTypeThresholdAlpha = 6, UsePreviewColorType = 1 WHERE LayerName = 'F';\n"
        "UPDATE Layer SET DrawColorMainRed = 7, PreviewColorTypeIndex = 1, PreviewColorTypeBlackChecked = 1, "
        "PreviewColorTypeWhiteChecked = 0, PreviewColorTypeApplyOpacity = 1, PreviewColorTypeThresholdImage = 5, "
        "PreviewColorTypeThresholdAlpha = 6, FirstLayerObject = 999 WHERE LayerName = 'C';\n"
        "UPDATE LayerObject SET ObjectNext = (SELECT MainId FROM LayerObject WHERE ObjectName = 'o1') "
        "WHERE ObjectName = 'o3';\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto b = Named(opened.canvas, "B");
        std::shared_ptr<ZTUuidSet> bank;
        ASSERT_TRUE(b->GetParameter(LayerParam::kBankItemUuid, bank));
        ASSERT_EQ(bank->size(), 2u);
        // The set sorts by bytes, so the UUID that came second in the column is now first. The
        // leftover eight characters gave no third entry.
        EXPECT_EQ(Text(*bank->begin()), low);
        EXPECT_EQ(Text(*bank->rbegin()), high);
        EXPECT_TRUE(IsLayerDraft(b));  // the file has the column, NULL for B
        // A folder never takes a preview colour type from the file; C takes one without its colour-to-alpha column.
        EXPECT_FALSE(Named(opened.canvas, "F")->HasParameter(LayerParam::kPreviewColorType));
        EXPECT_FALSE(Named(opened.canvas, "F")->HasParameter(LayerParam::kUsePreviewColorType));
        auto c = Named(opened.canvas, "C");
        SPreviewRenderColorType preview;
        ASSERT_TRUE(GetLayerPreviewColorType(c, preview));
        EXPECT_EQ(preview, (SPreviewRenderColorType{1, 1, 0, 1, 5, 6, 1, 0}));
        ZTRGBColor color;
        ASSERT_TRUE(GetLayerDrawColor(c, color));
        // The raw column value comes back unscaled: 7 stays 7 in the 32-bit channel. Green, whose
        // column was left NULL, reads as 0.
        EXPECT_EQ(color.GetRed(), 7u);
        EXPECT_EQ(color.GetGreen(), 0u);
        // A first object naming no row gives an empty list; a chain back to its start stops there.
        ASSERT_TRUE(GetLayerObjectList(c));
        EXPECT_TRUE(GetLayerObjectList(c)->empty());
        // The chain o1, o2, o3, o1 gives each object once and ends where it would meet o1 again.
        EXPECT_EQ(GetLayerObjectList(Named(opened.canvas, "A"))->size(), 3u);
        // Only B is marked. Its row is rewritten from memory, which is what sorts the UUIDs and
        // moves the draft mark.
        b->NotifyChanged();
        opened.Save();
    }
    // The set is written in byte order, which is the order of the texts; a value no layer set stays.
    EXPECT_EQ(Ask("SELECT BankItemUuid, OutputAttribute, DraftLayer IS NULL, SpecialRenderType FROM Layer WHERE LayerName = 'B';\n"),
              low + high + "|1|1|55\n");
    LeaveProjectsNotWhole("its rows are shaped by hand with an object link to no row and a chain that loops, which the open keeps as stored");
}

// An object row that its chain's link no longer finds (its keys damaged): the objects before it open, the
// open says the layer's objects were left out, and a save of the edited layer writes the links back as stored.
TEST_F(CommonParametersFileTest, AnObjectLinkThatFindsNoRowIsKeptAndTold) {
    WriteFull();
    const std::string pristine = FileInRoot("common-pristine.clip").host;
    // Each case damages the file in a different way, so each starts from a copy of the undamaged
    // one instead of adding to the damage before it.
    std::filesystem::copy_file(file.host, pristine);
    // Reads the layer's first link and each object's id, owner and next-link. quote() keeps the
    // type visible, so the text 'abc' and a number can't be mistaken for each other.
    const char* const kLinks = "SELECT (SELECT FirstLayerObject FROM Layer WHERE LayerName = 'A'), "
                               "(SELECT group_concat(quote(MainId) || quote(LayerId) || quote(ObjectNext), ' ') FROM "
                               "LayerObject);\n";
    // The second value is how many objects can still be read before the broken link. Losing o2
    // leaves o1, so 1. Losing o3 leaves two. Losing o1, by its id or by its canvas, leaves none,
    // although o2 and o3 are whole.
    const struct {
        const char* damage;
        size_t read;
    } cases[] = {{"MainId = 999999 WHERE ObjectName = 'o2'", 1},
                 {"MainId = 'abc' WHERE ObjectName = 'o1'", 0},
                 {"LayerId = -1 WHERE ObjectName = 'o3'", 2},
                 {"CanvasId = 9223372036854775807 WHERE ObjectName = 'o1'", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        Ask(std::string("UPDATE LayerObject SET ") + c.damage + ";\n");
        // Read after the damage: the save has to keep the links of the damaged file, not those of
        // the undamaged one.
        const std::string links = Ask(kLinks);
        {
            OpenedProject opened(file, 3);
            ASSERT_TRUE(opened.canvas);
            auto a = Named(opened.canvas, "A");
            ASSERT_TRUE(GetLayerObjectList(a));
            EXPECT_EQ(GetLayerObjectList(a)->size(), c.read);
            const auto& unread = opened.canvas->GetUnreadParts();
            // One report for the layer, however many objects are missing behind the break.
            ASSERT_EQ(unread.size(), 1u);
            EXPECT_EQ(unread[0].layerId, a->GetMainId());
            EXPECT_EQ(unread[0].part, ZTUnreadPart::kLayerObjects);
            // Edits the very layer whose chain is broken, so its row is written again. That is the
            // risky case: the list in memory is shorter than the stored chain, and writing links
            // from it would cut the rest off for good.
            a->SetParameterUInt(LayerParam::kEnableSelectLayerObject, 0);
            a->NotifyChanged();
            opened.Save();
        }
        EXPECT_EQ(Ask(kLinks), links);
        // Shows that the save did write the layer's row, so the unchanged links above aren't
        // simply the result of nothing having been saved.
        EXPECT_EQ(Ask("SELECT EnableSelectLayerObject FROM Layer WHERE LayerName = 'A';\n"), "0\n");
    }
}

TEST_F(CommonParametersFileTest, ADamagedProjectIsRefusedAndLeftAsItWas) {
    WriteFull();
    const auto size = std::filesystem::file_size(file.host);
    std::string whole;
    {
        std::ifstream in(file.host, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cut = FileInRoot("cut.clip").host, garbage = FileInRoot("garbage.clip").host;
    // Half of the bytes, so the header is whole but part of the file it describes is missing.
    std::ofstream(cut, std::ios::binary) << whole.substr(0, size / 2);
    std::string spoiled = whole;
    // The second page of 4096 bytes: the first page beyond the header.
    for (size_t i = 4096; i < 8192 && i < spoiled.size(); ++i) spoiled[i] = char((i * 131) ^ 0x5A);
    std::ofstream(garbage, std::ios::binary) << spoiled;
    // Prints one hash for each file and then the sorted listing of the folder of the last one. The
    // listing would show a journal or any other new file left by the refused open, which the
    // hashes alone would miss.
    const std::string script =
        "import hashlib, os, sys\n"
        "for line in sys.stdin:\n"
        "    print(hashlib.sha256(open(line.strip(), 'rb').read()).hexdigest())\n"
        "print(' '.join(sorted(os.listdir(os.path.dirname(line.strip())))))\n";
    const auto before = testkit::RunPython(script, {cut, garbage});
    // Two hashes and the listing. If the script failed before the opens and again after them, two
    // empty answers would compare equal, so the count is checked first.
    ASSERT_EQ(before.size(), 3u);
    for (const std::string& host : {cut, garbage}) {
        const ZTString path(std::u16string_view(w32c::ToWindowsPath(host)));
        // The database layer's failure, not a canvas half read.
        bool refused = false;
        // It doesn't matter which of these calls notices the damage, only that a ZTDBException
        // comes out. An exception of another type isn't caught here and fails the test.
        try {
            ZTDB db;
            db.Open(kDBKindSQLite, path, 1);
            Project project(db);
            (void)ZTCanvas::Open(db, project.root, project.Canvas(), 1, 3, false);
            db.Close();
        } catch (const ZTDBException&) {
            refused = true;
        }
        EXPECT_TRUE(refused) << host;
    }
    EXPECT_EQ(testkit::RunPython(script, {cut, garbage}), before);
}

TEST_F(CommonParametersFileTest, GridColumnsByLoadLevelAndPartialRows) {
    WriteFull();
    {
        // At level 2 the canvas neither reads nor writes its grid.
        OpenedProject level2(file, 2);
        ASSERT_TRUE(level2.canvas);
        EXPECT_FALSE(level2.canvas->HasParameter(CanvasParam::kShowGrid));
        // Set in memory only. The canvas was loaded at level 2, so the save must pass over the
        // grid columns, and the file still has 1 where a write would have left 9.
        level2.canvas->SetParameterUInt(CanvasParam::kShowGrid, 9);
        level2.canvas->NotifyChanged();
        level2.Save();
    }
    EXPECT_EQ(Ask("SELECT ShowGrid, GridDivide FROM Canvas;\n"), "1|4\n");
    {
        // Down to level 2 and up again: the grid comes from the file, not from memory.
        OpenedProject opened(file, 3);
        // This 8 is never saved. Unloading to level 2 must drop it, and loading level 3 again must
        // bring the file's 4; an 8 there would mean that the old value had stayed in memory.
        opened.canvas->SetParameterInt(CanvasParam::kGridDivide, 8);
        opened.canvas->Unload(2);
        EXPECT_FALSE(opened.canvas->HasParameter(CanvasParam::kGridDivide));
        EXPECT_EQ(GetCanvasShowToneAreaWithImage(opened.canvas), 1u);  // the tone switches stay
        ASSERT_TRUE(opened.canvas->Load(opened.db, 3, false));
        int32_t divide = 0;
        EXPECT_TRUE(opened.canvas->GetParameterInt(CanvasParam::kGridDivide, divide));
        EXPECT_EQ(divide, 4);
        // A duplicate has the grid and a bank-item set of its own.
        auto copy = ZTCanvas::Duplicate(opened.canvas, opened.project->root, false);
        std::shared_ptr<ZTUuidSet> mine, theirs;
        ASSERT_TRUE(copy->GetParameter(CanvasParam::kBankItemUuid, mine));
        ASSERT_TRUE(opened.canvas->GetParameter(CanvasParam::kBankItemUuid, theirs));
        // Different pointers with equal contents: if the copy shared the set, adding an id to one
        // canvas would change the other too.
        EXPECT_NE(mine, theirs);
        EXPECT_EQ(*mine, *theirs);
        SLength ditch;
        EXPECT_TRUE(copy->GetParameter(CanvasParam::kGridDitch, ditch));
        EXPECT_EQ(ditch.value, 2.5);
    }
    Ask("UPDATE Canvas SET GridDitchUnit = NULL, GridOriginX = NULL, GridDivide = NULL;\n");
    OpenedProject opened(file, 3);
    // Starts from values found nowhere in the file. A unit of 0 afterwards shows that the load
    // sets the unit to 0 for a NULL column, rather than leaving the 9 as it was.
    SLength length{9.0, 9};
    ASSERT_TRUE(opened.canvas->GetParameter(CanvasParam::kGridDitch, length));
    EXPECT_EQ(length.value, 2.5);
    EXPECT_EQ(length.unit, 0);
    EXPECT_FALSE(opened.canvas->HasParameter(CanvasParam::kGridOriginX));  // its unit alone is no length
    EXPECT_FALSE(opened.canvas->HasParameter(CanvasParam::kGridDivide));
}

namespace {

// The file of WriteFull with a folder G in F holding D, which carries common parameters and two objects.
class CommonParametersNestedFileTest : public CommonParametersFileTest {
protected:
    // Builds on the saved file through an ordinary open and save, so the new layers get their ids
    // next to rows that already exist.
    void WriteNested() {
        WriteFull();
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto g = AddFolder(opened.canvas, Named(opened.canvas, "F"), "G");
        auto d = AddRaster(opened.canvas, g, "D", 16, 16);
        SetLayerDrawColor(d, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
        SetLayerReferLayer(d, 1);
        auto objects = std::make_shared<ZTLayerObjectList>();
        for (const char* name : {"d1", "d2"}) {
            auto object = ZTLayerObject::Create(d, nullptr, false);
            object->SetName(S(name));
            objects->push_back(object);
        }
        d->SetParameter(LayerParam::kLayerObjectList, objects);
        d->SetParameter(LayerParam::kCurrentLayerObjectUUID, objects->front()->GetObjectUuid());
        g->SetParameterUInt(LayerParam::kDrawColorEnable, 1);
        d->NotifyChanged();
        opened.Save();
    }
    // Every table of the file with every row, as the tool writes them out.
    std::string Everything() { return Ask(".dump\n"); }
    // Objects carry a changed mark of their own, so marking their layer isn't enough to have their
    // rows written. Layers without an object list are passed over.
    void MarkEverythingChanged(const std::shared_ptr<ZTCanvas>& canvas) {
        ZTLayerIterator it = canvas->GetLayerManager()->GetLayerIterator();
        std::shared_ptr<ZTLayer> layer;
        while (it.Next(layer)) {
            layer->NotifyChanged();
            if (auto list = GetLayerObjectList(layer))
                for (const auto& object : *list) object->NotifyChanged();
        }
    }
};

// Throws from its layer write for the layer named C, after the rows of the layers before it were written.
class FailingFactory : public ZTProjectParameterFactory {
public:
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow*, int32_t, bool) override {
        if (dbtest::Narrow(layer->GetName()) == "C") throw ZTDBException(0, "", 0, "");
    }
};

} // namespace

TEST_F(CommonParametersNestedFileTest, SavedOpenedAndSavedAgainKeepsEveryRowOfEveryTable) {
    WriteNested();
    const std::string written = Everything();
    ASSERT_NE(written.find("'d2'"), std::string::npos);
    // Both passes work on the same file and compare with the first dump. The second one writes
    // every layer and object again from memory, which must reuse the existing ids and rows: new
    // rows or reordered links would show in the dump.
    for (bool changeAll : {false, true}) {
        {
            OpenedProject opened(file, 3);
            ASSERT_TRUE(opened.canvas);
            // A, B, C, D, F and G. The root isn't counted.
            ASSERT_EQ(opened.canvas->CountLayers(), 6);
            if (changeAll) MarkEverythingChanged(opened.canvas);
            opened.Save();
        }
        EXPECT_EQ(Everything(), written) << (changeAll ? "every layer and object changed" : "nothing changed");
    }
}

TEST_F(CommonParametersNestedFileTest, ALayerWhoseOwnAndCommonColumnsChangeIsWrittenAndReadBack) {
    WriteNested();
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto d = Named(opened.canvas, "D");
        d->SetName(S("D2"));
        d->SetOpacity(77);
        SetLayerDrawColor(d, ZTRGBColor(uint8_t(9), uint8_t(8), uint8_t(7)));
        SetLayerReferLayer(d, 0);
        auto objects = GetLayerObjectList(d);
        ASSERT_TRUE(objects && objects->size() == 2u);
        (*objects)[1]->SetName(S("d2x"));
        (*objects)[1]->NotifyChanged();
        // This is the layer's own list, not a copy, so erasing here changes the layer at once. The
        // second object is edited first, since it moves to index 0 with the erase.
        objects->erase(objects->begin());
        d->NotifyChanged();
        opened.Save();
    }
    // The mask takes one byte of the repeated pattern, so 9 is compared instead of 0x09090909. The
    // last column checks that the layer's first link has moved from the erased object to the
    // remaining one.
    EXPECT_EQ(Ask("SELECT LayerName, LayerOpacity, DrawColorMainRed & 255, ifnull(ReferLayer, 0), "
                  "FirstLayerObject = (SELECT MainId FROM LayerObject WHERE ObjectName = 'd2x') FROM Layer "
                  "WHERE LayerName LIKE 'D%';\n"),
              "D2|77|9|0|1\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto d = Named(opened.canvas, "D2");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetOpacity(), 77);
    ZTRGBColor color;
    ASSERT_TRUE(d->GetParameterColor(LayerParam::kDrawColorMain, color));
    EXPECT_EQ(color.GetRed(), ZTRGBColor(uint8_t(9), uint8_t(8), uint8_t(7)).GetRed());
    EXPECT_EQ(color.GetBlue(), ZTRGBColor(uint8_t(9), uint8_t(8), uint8_t(7)).GetBlue());
    EXPECT_EQ(d->GetUIntOrZero(LayerParam::kReferLayer), 0u);
    auto objects = GetLayerObjectList(d);
    ASSERT_TRUE(objects && objects->size() == 1u);
    EXPECT_EQ(dbtest::Narrow((*objects)[0]->GetName()), "d2x");
    // The layers around it kept what they had.
    EXPECT_EQ(Named(opened.canvas, "A")->GetUIntOrZero(LayerParam::kReferLayer), 1u);
    EXPECT_EQ(GetLayerObjectList(Named(opened.canvas, "A"))->size(), 3u);
    LeaveProjectsNotWhole("it takes an object out of the list by hand, without marking it removed, so its row stays reached by no link");
}

TEST_F(CommonParametersNestedFileTest, ASaveFailingMidwayLeavesTheFileAsItWas) {
    WriteNested();
    const std::string written = Everything();
    // Registered only now, because WriteNested saves twice and each of those saves would already
    // throw at C.
    ZTProjectParameterManager::RegisterFactory(std::make_shared<FailingFactory>());
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        // Marks everything, so the save has rows to write before it reaches C. The edits to A and
        // D give some of those rows new values, and any that stayed in the file would show in the
        // dump.
        MarkEverythingChanged(opened.canvas);
        for (const char* name : {"A", "D"}) SetLayerReferLayer(Named(opened.canvas, name), 0);
        Named(opened.canvas, "D")->SetName(S("renamed"));
        EXPECT_THROW(opened.canvas->Save(opened.db, false, false), ZTDBException);
        // Must be set before Close. The rows written ahead of the failure are still pending, and
        // closing with a rollback is what discards them.
        opened.db.SetRollbackOnClose(true);
        opened.db.Close();
    }
    EXPECT_EQ(Everything(), written);
}
