// The plug-in function tables: their layout and the entries the factories add, the entries on their own
// (opacity rounding, set-up refusals, failures answered, handle release), and a real plug-in module that
// builds a project through the three tables, saved and read by the sqlite3 tool and opened again.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTCropFrame.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTPlugInServices.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/platform/ZTModule.h"
#include "framework/platform/tests/LibraryTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/SqliteTool.h"
#include "testkit/plugins/ProjectPlugInCall.h"

using namespace projecttest;
using testkit::Sqlite3;

namespace {

using SPlugInCall = testkit::SProjectPlugInCall;

// Builds the canvas, layer and service tables anew for each test, after the factories that add
// entries to them are registered, and calls the entries as a plug-in would, through handles. The
// first tests need no file: they look at the tables' layout, the rounding, the refusals and the
// handling of stale handles. The last one hands the three tables to a loaded module, then checks
// what it left in memory, in the file and in a reopened project. Handles made with new or returned
// by an entry end in ReleaseWrapper, while those on the stack end with their scope.
class PlugInTablesTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // Both factories have to be there before the tables are built: a canvas table built
        // without the crop frame's factory has null in its two crop frame entries, as the layout
        // test shows.
        RegisterCommonParameterFactory(0);
        RegisterFrameLineUtility();
        BuildCanvasFunctionsForPlugIn(canvasTable);
        BuildLayerFunctionsForPlugIn(layerTable);
        BuildServiceFunctionsForPlugIn(serviceTable);
    }
    std::string Ask(const std::string& sql) { return Sqlite3(file.host, sql); }

    SCanvasFunctionsForPlugIn canvasTable;
    SLayerFunctionsForPlugIn layerTable;
    SServiceFunctionsForPlugIn serviceTable;
    DBFile file = FileInRoot("plugin.clip");
};

TEST_F(PlugInTablesTest, TablesHoldTheirSizeTheModelsEntriesAndTheFactoriesOnes) {
    // The size counts its own slot as one pointer: 11 is the size and 10 entries, 22 the size and
    // 21, 44 the size and 43. With 8-byte pointers the canvas table gives 88.
    EXPECT_EQ(canvasTable.size, 11 * sizeof(void*));
    EXPECT_EQ(serviceTable.size, 22 * sizeof(void*));
    EXPECT_EQ(layerTable.size, 44 * sizeof(void*));
    // Seen as an array of pointers, slot 0 is the size, so the loops start at 1. This reading
    // holds only while the tables consist of pointer-wide members without gaps.
    void* const* canvasSlots = reinterpret_cast<void* const*>(&canvasTable);
    for (int32_t i = 1; i <= 10; ++i) EXPECT_NE(canvasSlots[i], nullptr) << i;
    void* const* serviceSlots = reinterpret_cast<void* const*>(&serviceTable);
    for (int32_t i = 1; i <= 21; ++i) EXPECT_NE(serviceSlots[i], nullptr) << i;
    void* const* layerSlots = reinterpret_cast<void* const*>(&layerTable);
    for (int32_t i = 1; i <= 29; ++i) EXPECT_NE(layerSlots[i], nullptr) << i;
    // Slots 30 to 43 are part of the table's size but have no function: 29 filled entries and 14
    // empty ones make up the 43. A caller has to test such an entry for null before using it.
    for (int32_t i = 30; i <= 43; ++i) EXPECT_EQ(layerSlots[i], nullptr) << i;
    EXPECT_EQ(reinterpret_cast<void*>(layerTable.ReleaseWrapper), reinterpret_cast<void*>(&ReleaseWrapper));

    // Without the crop frame's factory its two canvas entries stay empty.
    ZTProjectParameterManager::DestroyGlobal();
    // The new manager starts without the factories that SetUp registered. The fixture's own tables
    // are already filled and keep their entries, so the comparison of sizes at the end still has
    // something to go by.
    ZTProjectParameterManager::CreateGlobal();
    // Declared without an initializer, so the two nulls expected below have to be written by the
    // build function itself.
    SCanvasFunctionsForPlugIn bare;
    BuildCanvasFunctionsForPlugIn(bare);
    EXPECT_EQ(bare.SetCropFrame, nullptr);
    EXPECT_EQ(bare.SetCropFrameShow, nullptr);
    EXPECT_NE(bare.Setup, nullptr);

    // The process's tables are built once and stay where they are.
    EXPECT_EQ(GetCanvasFunctionsForPlugIn(), GetCanvasFunctionsForPlugIn());
    EXPECT_EQ(GetLayerFunctionsForPlugIn(), GetLayerFunctionsForPlugIn());
    EXPECT_EQ(GetServiceFunctionsForPlugIn()->size, serviceTable.size);
}

TEST_F(PlugInTablesTest, OpacityIsStoredIn256thsRoundedAwayFromZero) {
    Project project;
    auto canvas = NewCanvas(project, 40, 30);
    auto layer = AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "A");
    // This handle lives on the stack and ends with the test, so it is not passed to
    // ReleaseWrapper.
    ZTWrapLayer handle(layer, canvas);
    // The stored value is the opacity times 256, rounded with halves going up: 0.001953125 * 256
    // is exactly 0.5 and becomes 1, 0.0019 * 256 = 0.4864 becomes 0, and 0.99805 * 256 = 255.5008
    // becomes 256.
    const struct {
        double opacity;
        int32_t stored;
    } cases[] = {{0.5, 128}, {1.0, 256}, {0.0, 0}, {0.25, 64}, {0.001953125, 1}, {0.0019, 0}, {0.99805, 256}};
    for (const auto& c : cases) {
        layerTable.SetOpacity(&handle, c.opacity);
        EXPECT_EQ(layer->GetOpacity(), c.stored) << c.opacity;
    }
    layer->SetOpacity(256);
    EXPECT_EQ(layerTable.GetOpacity(&handle), 1.0);
    // NaN has no rounded value, so the entry leaves the opacity alone; the 256 set directly above
    // is still there.
    layerTable.SetOpacity(&handle, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(layer->GetOpacity(), 256);
}

TEST_F(PlugInTablesTest, SetupRefusesWhatAStoredCanvasCouldNeverHold) {
    Project project;
    auto canvas = ZTCanvas::Create(project.root);
    ZTWrapCanvas handle(canvas);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Square sizes of whole blocks: the larger one's colour image passes the byte bound at two bytes a channel
    // only, the smaller one's at neither depth.
    constexpr double kPastTwoBytes = 256.0 * 1296, kWithinTwoBytes = 256.0 * 1295;
    const SLength past{kPastTwoBytes, 0}, within{kWithinTwoBytes, 0};
    // Tests the bound on its own first. A side of 331776 pixels passes with one byte a channel and
    // fails with two, so the last refused row below fails for its byte size and not for its width,
    // height or resolution.
    EXPECT_TRUE(ZTCanvas::IsReadableSetup(past, past, 72, 1));
    EXPECT_FALSE(ZTCanvas::IsReadableSetup(past, past, 72, 2));
    EXPECT_TRUE(ZTCanvas::IsReadableSetup(within, within, 72, 2));
    const struct {
        double width, height, resolution;
        int32_t channelBytes;
    } refused[] = {{100, 100, 0.0, 1},  {100, 100, -72, 1}, {100, 100, nan, 1}, {100, 100, inf, 1},
                   {nan, 100, 72, 1},   {100, -1, 72, 1},   {100, 100, 72, 0},  {100, 100, 72, 4},
                   {1e12, 100, 72, 1}, {kPastTwoBytes, kPastTwoBytes, 72, 2}};
    for (const auto& r : refused) {
        EXPECT_EQ(canvasTable.Setup(&handle, r.width, r.height, 0, r.resolution, r.channelBytes), 0)
            << r.width << " " << r.height << " " << r.resolution << " " << r.channelBytes;
        // A refused Setup leaves the canvas without a layer manager, as it was after Create. That
        // is why one canvas can serve all the rows and still be set up after them.
        EXPECT_EQ(canvas->GetLayerManager(), nullptr);
    }
    // Unit 9 is not known and is taken as unit 0, pixels. The width of 2 therefore stays 2 pixels,
    // whatever the resolution of 100.
    EXPECT_EQ(canvasTable.Setup(&handle, 2, 1, 9, 100.0, 2), 1);
    EXPECT_EQ(canvas->GetWidth().unit, 0);
    EXPECT_EQ(canvas->GetWidthInPixels(), 2);
    EXPECT_EQ(canvas->GetChannelBytes(), 2);
    // A canvas can be set up once: the second call answers 0 and the width of 2 stays.
    EXPECT_EQ(canvasTable.Setup(&handle, 5, 5, 0, 72.0, 1), 0);
    EXPECT_EQ(canvas->GetWidthInPixels(), 2);
}

TEST_F(PlugInTablesTest, ReleasedAndUnknownHandlesAreIgnoredAndNullsAnswered) {
    Project project;
    auto canvas = NewCanvas(project, 40, 30);
    auto* root = new ZTWrapLayer(canvas->GetLayerManager()->GetRoot(), canvas);
    ZTWrapLayer* child = layerTable.CreateLayer(root, -1, u"A", 1, 0, 0, 0, 1, 1);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(ZTPlugInHandle::IsLive(child));
    ReleaseWrapper(child);
    EXPECT_FALSE(ZTPlugInHandle::IsLive(child));
    ReleaseWrapper(child);  // a second release: nothing (the sanitizer run would see a double free)
    int32_t local = 0;
    // The address of a plain integer shows that the release first asks whether the pointer is a
    // live handle, before it touches what the pointer leads to.
    ReleaseWrapper(&local);  // never a handle
    EXPECT_EQ(layerTable.GetChildCount(child), 0);
    EXPECT_EQ(layerTable.GetChildAt(nullptr, 0), nullptr);
    EXPECT_EQ(layerTable.GetRenderOffscreen(nullptr), nullptr);
    EXPECT_EQ(canvasTable.GetRootFolder(nullptr), nullptr);
    EXPECT_EQ(canvasTable.GetResolution(nullptr), 0.0);
    // The child's handle was released above, yet the layer still counts: a handle's end does not
    // remove its layer from the tree.
    EXPECT_EQ(layerTable.GetChildCount(root), 1);

    // A layer handle outlives its canvas: creation answers null, the edit update falls back.
    ZTWrapLayer* kept = layerTable.GetChildAt(root, 0);
    ASSERT_NE(kept, nullptr);
    // The handles do not keep the canvas alive, but they do keep their layers usable. The entries
    // that need a canvas therefore have to find it gone: CreateLayer answers null and CreateMask
    // makes no mask, while UpdateAfterEdit just has to return.
    canvas.reset();
    EXPECT_EQ(layerTable.CreateLayer(root, -1, u"B", 1, 0, 0, 0, 1, 1), nullptr);
    layerTable.UpdateAfterEdit(kept);
    layerTable.CreateMask(kept, 4, 4, 1);
    EXPECT_EQ(layerTable.GetMaskOffscreen(kept), nullptr);
    ReleaseWrapper(kept);
    ReleaseWrapper(root);
}

TEST_F(PlugInTablesTest, AFilePlugInBuildsAProjectThroughTheThreeTables) {
    auto module = std::make_shared<ZTModule>(pt::InProgramFolder(u"QvTestProjectPlugIn.dll"));
    auto build = w32c::ProcAs<int32_t (*)(const SPlugInCall*)>(module->FindExport(ZTString("qvproject_build")));
    ASSERT_NE(build, nullptr);

    Project project;
    auto canvas = ZTCanvas::Create(project.root);
    auto* canvasHandle = new ZTWrapCanvas(canvas);
    ZTPlugInFileFilterList filters;
    ZTManagementGroupList groups;
    std::shared_ptr<ZTProgress> progress;
    {
        // The plug-in writes its row into the same file that SaveCanvas writes later, so this
        // database is opened and closed in a block of its own. The row has to exist before the
        // call, since the plug-in gets a pointer to it.
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        ZTDBTable table;
        db.OpenTable(table, S("PlugInValues"));
        ZTDBTableRow row;
        ASSERT_TRUE(table.AddRow(row));
        const SPlugInCall call{&canvasTable, &layerTable, &serviceTable, canvasHandle, &row, &filters, &groups, &progress};
        EXPECT_EQ(build(&call), 0) << "the first failed check's line in the plug-in";
        ASSERT_TRUE(db.Close());
    }
    EXPECT_EQ(canvasHandle->GetModifiedFlag(), 1u);
    ReleaseWrapper(canvasHandle);

    // Registrations.
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[0], nullptr);
    EXPECT_EQ(filters[2], nullptr);
    ASSERT_TRUE(filters[1] && filters[3]);
    EXPECT_EQ(dbtest::Narrow(filters[1]->name), "Other");
    EXPECT_EQ(dbtest::Narrow(filters[3]->name), "Test files");
    ASSERT_EQ(filters[3]->extensions.size(), 2u);
    EXPECT_EQ(dbtest::Narrow(*filters[3]->extensions[1]), "qvx");
    EXPECT_EQ(filters[3]->values, std::vector<int32_t>{7});
    EXPECT_EQ(filters[3]->setting, 2);
    EXPECT_EQ(filters[1]->setting, 0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(dbtest::Narrow(groups[0]->name), "Group");
    ASSERT_EQ(groups[0]->items.size(), 2u);
    EXPECT_EQ(dbtest::Narrow(*groups[0]->items[0]), "first");

    // The crop frame: pixels, a spread (the handle was marked) with its merged bleed, hidden.
    auto frame = GetCanvasCropFrame(canvas);
    ASSERT_NE(frame, nullptr);
    // The flags add up to 21: 4 + 1 + 16.
    EXPECT_EQ(frame->GetOptionFlags(), 4u | 1u | 0x10u);
    EXPECT_EQ(frame->GetUnit(), 0);
    EXPECT_EQ(frame->GetSettings().width.value, 180.0);
    EXPECT_EQ(frame->GetMergeDitch().value, 3.0);
    EXPECT_EQ(IsCanvasCropFrameShown(canvas), 0u);

    // The plug-in's row values, its odd column name kept as a name.
    EXPECT_EQ(Ask("SELECT \"Odd\"\"; DROP TABLE Canvas; --\", Scale, Title, length(Empty), hex(Bytes) FROM PlugInValues;"),
              "81985529216486895|2.5|Plug\xc3\xa9|0|0001FEFF\n");

    // The project as saved (the palette red as its full-scale 32-bit value).
    SaveCanvas(file, project, canvas);
    EXPECT_EQ(Ask("SELECT CanvasWidth, CanvasResolution, CanvasChannelBytes, CropFrameShow FROM Canvas;"),
              "200.0|144.0|1|0\n");
    // The empty first name is the root's. Ink's opacity of 128 is 0.5 in 256ths, and its red of
    // 168430090 is 0x0A0A0A0A, the 8-bit value 10 repeated in the four bytes. LayerMasking and
    // LayerSelect are masked to one bit each, so other bits in them do not matter here.
    EXPECT_EQ(Ask("SELECT LayerName, LayerOpacity, LayerClip, LayerComposite, LayerOffsetX, LayerOffsetY, "
                  "LayerUsePaletteColor, LayerPaletteRed, LayerLock, LayerVisibility, LayerMasking & 1, "
                  "LayerSelect & 256 FROM Layer ORDER BY LayerName;"),
              "|256|0|0|0|0|0|0|0|1|0|0\n"
              "Ink|128|0|0|0|0|1|168430090|0|1|0|0\n"
              "Pages|256|0|0|0|0|0|0|0|1|0|0\n"
              "Sketch|256|0|0|0|0|0|0|48|0|0|0\n"
              "Tone|256|1|2|3|-4|0|0|0|3|1|256\n");

    OpenedProject reopened(file, 3);
    ASSERT_NE(reopened.canvas, nullptr);
    auto root = reopened.canvas->GetLayerManager()->GetRoot();
    EXPECT_EQ(WalkNames(root), "InkSketchTonePages^");
    // Child 1 of the root is Pages, and its child 1 is Tone, above Sketch. Tone is also the layer
    // whose selection bit 256 was set in the file, and the reopened canvas has it as the current
    // layer.
    auto tone = root->GetChildAt(1)->GetChildAt(1);
    ASSERT_NE(tone->GetMaskOffscreen(), nullptr);
    EXPECT_EQ(tone->GetMaskOffscreen()->GetWidth(), 50);
    EXPECT_EQ(tone->GetRenderOffscreen()->GetWidth(), 50);
    EXPECT_EQ(reopened.canvas->GetLayerManager()->GetCurrentLayer(), tone);
}

} // namespace
