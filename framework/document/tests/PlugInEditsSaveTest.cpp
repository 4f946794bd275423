// Edits that a plug-in makes through the layer tables on an opened project reach the file: a project with
// a vector layer, a gradation fill, an adjustment layer and an image-material layer is saved, opened,
// edited through each table, saved again and opened once more; the edited column is compared with the
// sqlite3 tool and the edit is read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTFilterLayerPlugIn.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTGradationFillPlugIn.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableImagePlugIn.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/parameters/ZTVectorPlugIn.h"
#include "framework/document/render/ZTAdjustmentSettings.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace projecttest;

namespace {

// Carries plug-in edits through a round trip: each test saves a project, opens it at level 3,
// wraps a layer in a handle, changes it, saves, closes the database and checks the layer that a
// fresh open brings back. Two of the tests also compare stored columns from before and after the
// edit. These four indices tie the steps together, since they number both the layers as
// BuildAndSave creates them and the children that ChildOf fetches after an open.
constexpr int32_t kVectorLayer = 0, kFillLayer = 1, kAdjustmentLayer = 2, kImageLayer = 3;
// CreateAdjustmentLayer gets this kind, and the threshold case later needs SetThreshold to answer
// 1 on that layer and its settings to read back as SAdjustmentThreshold, so the kind and that case
// have to change together.
constexpr int32_t kThresholdKind = 8;

class PlugInEditsSaveTest : public LayerKindFileTest {
protected:
    PlugInEditsSaveTest() : LayerKindFileTest("plugin-edits.clip", 200, 100) {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterBalloonLayerUtility(0);
        RegisterGradationFillLayerUtility();
        RegisterFilterLayerUtility(0);
        RegisterResizableLayerUtility();
    }

    // The four layers in this order, the vector layer with one stroke of two points.
    void BuildAndSave() {
        auto* folder = new ZTWrapLayer(root, canvas);
        // A braced list is evaluated from left to right, and each call adds its layer behind the
        // ones before it, so made[i] ends up as child i of the root. Reordering these calls
        // without the index constants would send the later edits to the wrong layer.
        ZTWrapLayer* made[4] = {
            GetVectorFunctionsForPlugIn()->AddVectorLayer(folder, -1, u"lines", 5, 0, 1, 1),
            GetGradationFillFunctions()->CreateGradationFillLayer(folder, -1, u"sky", 3),
            GetFilterFunctions()->CreateAdjustmentLayer(folder, -1, kThresholdKind, u"cut", 3),
            nullptr};
        auto* image = new ZTWrapOffscreen(rendertest::MakeImage(40, 30, 1, 33));
        // Fills the slot left null in the list above, because this call needs the image wrapper
        // first. It is also the fourth creation, which makes the layer child 3.
        made[kImageLayer] = GetResizableImageFunctions()->CreateResizableImageLayer(folder, -1, image, 10, 10, 50, 40, 0);
        for (auto* h : made) ASSERT_TRUE(h);
        auto* vectors = GetVectorFunctionsForPlugIn();
        auto* handle = vectors->CreateVectorHandle(made[kVectorLayer]);
        ASSERT_TRUE(handle);
        // The new stroke becomes the one the handle works on, which is why the two AppendPoint
        // calls name no stroke. They leave it with two points, the base for the count of 3 after
        // the edit.
        ASSERT_EQ(1, vectors->AddStroke(handle, 0, 0, 0, 2, 2.0, 1.0, 0.0, 1.0, 0, 0, 0));
        vectors->AppendPoint(handle, 10, 10);
        vectors->AppendPoint(handle, 90, 60);
        // The wrappers are given back through ReleaseWrapper, not delete. Releasing them leaves
        // the layers in the canvas, so the save below still finds all four.
        ReleaseWrapper(handle);
        for (auto* h : made) ReleaseWrapper(h);
        ReleaseWrapper(image);
        ReleaseWrapper(folder);
        SaveCanvas(file, *project, canvas);
    }

    // The stored column of the layer (a linked list's stream for the vector layer), as hex.
    std::string Stored(const char* column) {
        // Vector data does not sit in the layer's own row: the row holds VectorNormalStrokeIndex,
        // and the bytes are in the VectorObjectList row with that MainId. The other columns are
        // found by being non-NULL, which picks one row as long as a single layer of the project
        // fills that column.
        const std::string from = std::string(column) == "VectorData"
                                     ? "VectorObjectList WHERE MainId = (SELECT VectorNormalStrokeIndex FROM Layer "
                                       "WHERE LayerName = 'lines')"
                                     : "Layer WHERE " + std::string(column) + " IS NOT NULL";
        // As hex, a blob with zero bytes or unprintable ones survives the tool's text output, so
        // two states of the column can be compared as strings.
        return Ask("SELECT hex(" + std::string(column) + ") FROM " + from + ";\n");
    }
};

// One edit and the check that belongs to it. The layer is a child index, used for both the edited
// and the reopened canvas, and the column has to be one that Stored can find. Both functions
// return void because the ASSERT macros inside them need that; a failing ASSERT leaves the lambda
// and not the test, so the steps after it still run.
struct EditCase {
    const char* what;
    int32_t layer;
    const char* column;
    std::function<void(ZTWrapLayer*)> edit;
    std::function<void(const std::shared_ptr<ZTLayer>&)> check;
};

} // namespace

TEST_F(PlugInEditsSaveTest, EditsThroughTheTablesOfAnOpenedProjectAreSaved) {
    BuildAndSave();
    const EditCase cases[] = {
        {"a point added to a stroke", kVectorLayer, "VectorData",
         [](ZTWrapLayer* layer) {
             auto* t = GetVectorFunctionsForPlugIn();
             auto* h = t->CreateVectorHandle(layer);
             ASSERT_TRUE(h);
             // Puts the handle on the stroke that the next call extends; the answer 1 says that
             // there is one. The stroke was saved with 2 points, so one more gives the 3 that the
             // check counts.
             ASSERT_EQ(1, t->FirstStroke(h));
             ASSERT_EQ(1, t->AppendPoint(h, 150, 20));
             ReleaseWrapper(h);
         },
         [](const std::shared_ptr<ZTLayer>& layer) {
             auto manager = GetLayerVectorManager(layer);
             ASSERT_TRUE(manager && manager->FirstStroke());
             EXPECT_EQ(3, manager->FirstStroke()->GetCurveCount());
         }},
        {"a fill colour", kFillLayer, "GradationFillInfo",
         [](ZTWrapLayer* layer) {
             auto* t = GetGradationFillFunctions();
             auto* fill = t->GetGradationFill(layer);
             ASSERT_TRUE(fill);
             // The channels are passed as full-scale 32-bit values: 0xFFFFFFFF comes back as 255
             // from GetRed8, and 0 stays 0.
             t->SetSingleColor(fill, 0xFFFFFFFF, 0, 0);
             ReleaseWrapper(fill);
         },
         [](const std::shared_ptr<ZTLayer>& layer) {
             auto info = GetGradationFillInfo(layer);
             ASSERT_TRUE(info);
             EXPECT_EQ(255u, info->GetColor().GetRed8());
             EXPECT_EQ(0u, info->GetColor().GetGreen8());
         }},
        {"a threshold", kAdjustmentLayer, "FilterLayerInfo",
         [](ZTWrapLayer* layer) { ASSERT_EQ(1, GetFilterFunctions()->SetThreshold(layer, 40)); },
         [](const std::shared_ptr<ZTLayer>& layer) {
             SAdjustmentThreshold settings;
             auto info = GetFilterLayerInfo(layer);
             ASSERT_TRUE(info && info->GetSettings(settings) == 1);
             EXPECT_EQ(40, settings.threshold);
         }},
        {"an image's scale", kImageLayer, "ResizableImageInfo",
         [](ZTWrapLayer* layer) {
             auto* t = GetResizableImageFunctions();
             auto* placed = t->ResizableImageFromLayer(layer);
             ASSERT_TRUE(placed);
             t->SetScaleAndAngle(placed, 0.5, 0.5, 0);
             ReleaseWrapper(placed);
         },
         [](const std::shared_ptr<ZTLayer>& layer) {
             auto info = GetLayerResizableImageInfo(layer);
             ASSERT_TRUE(info);
             // 0.5 is a power of two and so exact as a double, which lets the stored scale be
             // compared without a tolerance.
             EXPECT_EQ(0.5, info->ScaleX);
         }},
    };
    // The cases share one file and do not restore it, so each starts from what the case before
    // saved. That works because each edits a layer of its own and reads the old column right
    // before its own edit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Stored(c.column);
        ASSERT_FALSE(before.empty());
        {
            // The block ends the editing session before the file is looked at: the database is
            // closed, and the project object is gone, so neither the tool nor the second open can
            // see anything that lives in memory alone.
            OpenedProject opened(file, 3);
            ASSERT_TRUE(opened.canvas);
            auto* handle = new ZTWrapLayer(ChildOf(opened.canvas, c.layer), opened.canvas);
            c.edit(handle);
            ReleaseWrapper(handle);
            opened.Save();
            ASSERT_TRUE(opened.db.Close());
        }
        // Proves just that the column's bytes changed; whether they hold the right value is for
        // the check on the reopened layer.
        EXPECT_NE(before, Stored(c.column));
        EXPECT_EQ("ok\n", Ask("PRAGMA integrity_check;\n"));
        OpenedProject reopened(file, 3);
        ASSERT_TRUE(reopened.canvas);
        c.check(ChildOf(reopened.canvas, c.layer));
    }
}

// The layer table's own setters on an opened project: opacity, composite, clipping, lock and palette colour
// reach the layer's row and come back.
TEST_F(PlugInEditsSaveTest, EditsThroughTheLayerTableOfAnOpenedProjectAreSaved) {
    BuildAndSave();
    const char* const kColumns = "SELECT LayerOpacity, LayerComposite, LayerClip, LayerLock, LayerUsePaletteColor, "
                                 "LayerPaletteRed FROM Layer WHERE LayerName = 'lines';\n";
    const std::string before = Ask(kColumns);
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        SLayerFunctionsForPlugIn layers{};
        BuildLayerFunctionsForPlugIn(layers);
        auto* handle = new ZTWrapLayer(ChildOf(opened.canvas, kVectorLayer), opened.canvas);
        layers.SetOpacity(handle, 0.5);
        layers.SetComposite(handle, 3);
        layers.SetClipping(handle, 1);
        layers.SetLockFlags(handle, 1);
        layers.SetPaletteColor(handle, 200, 20, 30);
        ReleaseWrapper(handle);
        opened.Save();
        ASSERT_TRUE(opened.db.Close());
    }
    // The six columns are compared as one string, so a change in any one of them is enough here.
    // The checks on the reopened layer are what test the values one by one.
    EXPECT_NE(Ask(kColumns), before);
    OpenedProject reopened(file, 3);
    ASSERT_TRUE(reopened.canvas);
    auto layer = ChildOf(reopened.canvas, kVectorLayer);
    // Opacity is kept in 256ths: 0.5 * 256 = 128.
    EXPECT_EQ(layer->GetOpacity(), 128);
    EXPECT_EQ(layer->GetComposite(), 3);
    EXPECT_TRUE(layer->IsClipping());
    EXPECT_TRUE(layer->HasOwnLock());
    // Of the calls above, SetPaletteColor is the one that concerns this flag, so choosing a colour
    // has to switch its use on as well.
    EXPECT_EQ(layer->GetUsePaletteColor(), 1u);
    EXPECT_EQ(layer->GetPaletteColor().GetRed8(), 200u);
}

// Every entry of the layer table that changes a layer of an opened project: the change reaches the file
// and comes back at the next open.
TEST_F(PlugInEditsSaveTest, EveryChangingEntryOfTheLayerTableReachesTheFile) {
    BuildAndSave();
    SLayerFunctionsForPlugIn layers{};
    BuildLayerFunctionsForPlugIn(layers);
    // The last two arguments of SetOffset select the target: the first of them the layer (0) or
    // its mask (1), the second the position of the whole (0) or of its image (1). The four offset
    // cases go through the four combinations, each with its own numbers, so a value that lands in
    // the wrong pair does not pass. The lambdas hold the table by reference, so it has to be
    // declared before them.
    const struct {
        const char* what;
        std::function<void(ZTWrapLayer*)> edit;
        std::function<void(const std::shared_ptr<ZTLayer>&)> check;
    } cases[] = {
        {"the layer's offset", [&](ZTWrapLayer* h) { layers.SetOffset(h, 30, 20, 0, 0); },
         [](const std::shared_ptr<ZTLayer>& l) { EXPECT_EQ(l->GetOffset(), (SPoint{30, 20})); }},
        {"the image's offset", [&](ZTWrapLayer* h) { layers.SetOffset(h, 7, 5, 0, 1); },
         [](const std::shared_ptr<ZTLayer>& l) { EXPECT_EQ(l->GetRenderOffscreenOffset(), (SPoint{7, 5})); }},
        {"a new mask", [&](ZTWrapLayer* h) { layers.CreateMask(h, 200, 100, 1); },
         [](const std::shared_ptr<ZTLayer>& l) {
             ASSERT_TRUE(l->GetMaskOffscreen());
             EXPECT_EQ(l->GetMaskOffscreen()->GetWidth(), 200);
         }},
        {"the mask's offset",
         [&](ZTWrapLayer* h) {
             // The mask has to be made again, because the loop puts the untouched project back
             // before each case and the mask of the case before is gone with it.
             layers.CreateMask(h, 200, 100, 1);
             layers.SetOffset(h, 11, 9, 1, 0);
         },
         [](const std::shared_ptr<ZTLayer>& l) { EXPECT_EQ(l->GetMaskOffset(), (SPoint{11, 9})); }},
        {"the mask image's offset",
         [&](ZTWrapLayer* h) {
             layers.CreateMask(h, 200, 100, 1);
             layers.SetOffset(h, 3, 4, 1, 1);
         },
         [](const std::shared_ptr<ZTLayer>& l) { EXPECT_EQ(l->GetMaskOffscreenOffset(), (SPoint{3, 4})); }},
    };
    const std::string pristine = FileInRoot("plugin-edits-pristine.clip").host;
    std::filesystem::copy_file(file.host, pristine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without overwrite_existing, copy_file refuses a target that exists. Starting from the
        // same bytes keeps the cases independent, which matters because they all edit the image
        // layer.
        std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
        {
            OpenedProject opened(file, 3);
            ASSERT_TRUE(opened.canvas);
            auto* handle = new ZTWrapLayer(ChildOf(opened.canvas, kImageLayer), opened.canvas);
            c.edit(handle);
            ReleaseWrapper(handle);
            opened.Save();
            ASSERT_TRUE(opened.db.Close());
        }
        EXPECT_EQ("ok\n", Ask("PRAGMA integrity_check;\n"));
        OpenedProject reopened(file, 3);
        ASSERT_TRUE(reopened.canvas);
        c.check(ChildOf(reopened.canvas, kImageLayer));
    }
}

// Pixels a plug-in draws into a layer of an opened project, followed by the table's after-edit entry, reach
// the file.
TEST_F(PlugInEditsSaveTest, PixelsDrawnAndUpdatedThroughTheTableAreSaved) {
    // This test does not call BuildAndSave, so the painted layer is the root's first child and is
    // fetched below with index 0.
    AddRaster(canvas, root, "paint", 200, 100);
    SaveCanvas(file, *project, canvas);
    SLayerFunctionsForPlugIn layers{};
    BuildLayerFunctionsForPlugIn(layers);
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto layer = ChildOf(opened.canvas, 0);
        // Channel index 1 gets 200 and the others 255. The check at the end looks for the 200 in
        // c[2] and for 255 in alpha, so one value that differs also shows that the channels kept
        // their places.
        rendertest::Paint(*layer->GetRenderOffscreen(), [](int32_t, int32_t, int32_t c) { return c == 1 ? 200u : 255u; });
        auto* handle = new ZTWrapLayer(layer, opened.canvas);
        // Paint works on the offscreen directly and not through the table, so this is the call
        // that reports the new pixels to the layer. It has to follow the drawing and come before
        // the save.
        layers.UpdateAfterEdit(handle);
        ReleaseWrapper(handle);
        opened.Save();
        ASSERT_TRUE(opened.db.Close());
    }
    OpenedProject reopened(file, 3);
    ASSERT_TRUE(reopened.canvas);
    auto layer = ChildOf(reopened.canvas, 0);
    auto image = layer->GetRenderOffscreen();
    ASSERT_TRUE(image);
    const auto pixel = rendertest::ReadPixel(*image, 4, 4);
    EXPECT_TRUE(pixel.present && pixel.alpha == 255u && pixel.c[2] == 200u) << "the drawn pixel";
}
