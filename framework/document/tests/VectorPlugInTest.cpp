// The vector-layer and offscreen tables, called by slot position as a plug-in calls them: layers added to
// a folder and stored, the cursor over objects and points, strokes and balloons added, the object
// information record against Python's struct, point values, smoothing, and images locked and walked.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <functional>
#include <sstream>
#include <string>

#include "framework/document/brush/ZTBrushEffectorGraphData.h"
#include "framework/document/brush/ZTBrushPatternStyle.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerDraw.h"
#include "framework/document/parameters/ZTVectorPlugIn.h"
#include "framework/document/render/ZTOffscreenPlugIn.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/document/vector/ZTVectorBalloon.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorStroke.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;

namespace {

// A table is a block of pointer-sized slots; the plug-in knows only the positions.
template <class F>
F Slot(const void* table, int32_t position) {
    // The cast trusts the caller: F must match the entry's real signature, since neither the
    // compiler nor a run-time check compares them. Slot 0 is the one position read as a number
    // instead of a function.
    void* const* slots = static_cast<void* const*>(table);
    return reinterpret_cast<F>(slots[position]);
}

using Handle = void*;
using LayerEntry = Handle (*)(Handle, int32_t, const char16_t*, int32_t, int32_t, int32_t, int32_t);
using HandleOf = Handle (*)(Handle);
using Query = int32_t (*)(Handle);
using Release = void (*)(Handle);
using AddStroke = int32_t (*)(Handle, int32_t, int32_t, int32_t, int32_t, double, double, double, double, uint32_t,
                              uint32_t, uint32_t);
using AddBalloon = int32_t (*)(Handle, int32_t, int32_t, int32_t, int32_t, double, double, double, double, int32_t,
                               uint32_t, uint32_t, uint32_t, int32_t, uint32_t, uint32_t, uint32_t);
using Info = void (*)(Handle, void*);
using AppendPoint = int32_t (*)(Handle, double, double);
using Position = int32_t (*)(Handle, double*, double*);
using GetValue = double (*)(Handle);
using SetValue = int32_t (*)(Handle, double);
using Smooth = int32_t (*)(Handle, int32_t, int32_t);

// The values are slot positions, so inserting or renumbering one calls a different entry through
// the wrong signature. Positions 12, 21, 22, 26, 27, 33, 34, 38 and 44 have no name here; the
// tests that need them pass the number.
enum : int32_t {
    kAddVectorLayer = 1, kRelease = 2, kIsVectorLayer = 3, kCreateVectorHandle = 4, kRefreshLayer = 5,
    kCountStrokes = 6, kCountFills = 7, kGetPointCount = 8, kFirstStroke = 9, kLastStroke = 10, kFirstFill = 11,
    kFirstPoint = 13, kLastPoint = 14, kNextObject = 15, kPreviousObject = 16, kNextPoint = 17, kPreviousPoint = 18,
    kAddStroke = 19, kGetObjectInfo = 20, kUpdateObjectBounds = 23, kAppendPoint = 24, kGetPointPosition = 25,
    kGetPointValueA = 28, kSetPointValueA = 29, kGetPointValueB = 30, kSetPointValueB = 31, kSetPointValueBByCurve = 32,
    kGetPointValueD = 35, kSetPointValueD = 36, kGetPointFlag = 37, kSetPointTriple = 39, kAppendSegment = 40,
    kAddBalloonLayer = 41, kCountBalloons = 42, kFirstBalloon = 43, kAddBalloon = 45, kSmoothObjects = 46,
};

// Shared ground for the tests: a 300 by 200 canvas in a file, the table under test, and one handle
// on the root folder through which layers are added. Handles a test makes itself are released by
// that test.
class VectorPlugInTest : public LayerKindFileTest {
protected:
    VectorPlugInTest() : LayerKindFileTest("plugin.clip", 300, 200) {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterTextLayerUtility();
        RegisterBalloonLayerUtility(0);
    }
    // The base set-up has to run first, because the folder handle is built from the root and
    // canvas it provides.
    void SetUp() override {
        LayerKindFileTest::SetUp();
        table = GetVectorFunctionsForPlugIn();
        folder = new ZTWrapLayer(root, canvas);
    }
    // The folder handle goes back through the table's own release entry, not through delete, and
    // before the base class takes the canvas down.
    void TearDown() override {
        Slot<Release>(table, kRelease)(folder);
        LayerKindFileTest::TearDown();
    }
    // The count is in UTF-16 units and is passed separately, so the name needs no terminator:
    // u"lines" goes with 5, and a nameless layer is nullptr with 0. The default index of -1 adds
    // the layer after the existing ones, while 0 puts it in front.
    Handle AddLayer(int32_t position, const char16_t* name, int32_t units, int32_t index = -1) {
        return Slot<LayerEntry>(table, position)(folder, index, name, units, 0, 1, 1);
    }

    const SVectorFunctionsForPlugIn* table = nullptr;
    ZTWrapLayer* folder = nullptr;
};

// Writes two lowercase digits per byte, high half first, so 0x30 becomes "30" and 0xAB becomes
// "ab". That is the form Python's bytes.fromhex reads back.
std::string Hex(const void* data, size_t size) {
    static const char* const kDigits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t v = static_cast<const uint8_t*>(data)[i];
        s += {kDigits[v >> 4], kDigits[v & 15]};
    }
    return s;
}

// The format is little-endian without padding: four 32-bit integers and four doubles, 16 + 32 = 48
// bytes. unpack raises an error for any other length, so a record of the wrong size cannot pass as
// a shifted one. Each input line gives one output line, with doubles in repr form such as 1.0.
const char* const kStructScript = R"(import struct, sys
for line in sys.stdin:
    print(" ".join(repr(v) for v in struct.unpack("<iiiidddd", bytes.fromhex(line.strip()))))
)";

} // namespace

TEST_F(VectorPlugInTest, TheTablesHoldTheirSizesAndEveryEntry) {
    // Slot 0 holds the table's size in bytes, counting itself: one size slot and 46 entries, which
    // is 376 bytes with 8-byte pointers. Adding an entry means changing this number and the loop's
    // end together.
    EXPECT_EQ(47 * sizeof(void*), Slot<uintptr_t>(table, 0));
    for (int32_t i = 1; i <= 46; ++i) EXPECT_NE(nullptr, Slot<void*>(table, i)) << i;
    // Asking again gives the same table, so a plug-in may keep the pointer.
    EXPECT_EQ(table, GetVectorFunctionsForPlugIn());
    const void* offscreens = GetOffscreenFunctionsForPlugIn();
    // The same layout with 20 entries: 21 slots, or 168 bytes with 8-byte pointers.
    EXPECT_EQ(21 * sizeof(void*), Slot<uintptr_t>(offscreens, 0));
    for (int32_t i = 1; i <= 20; ++i) EXPECT_NE(nullptr, Slot<void*>(offscreens, i)) << i;
    // One release for every kind of handle.
    EXPECT_EQ(reinterpret_cast<void*>(&ReleaseWrapper), Slot<void*>(table, kRelease));
    // The constant is named for the vector table, but release sits at position 2 in both tables,
    // so it serves here too.
    EXPECT_EQ(reinterpret_cast<void*>(&ReleaseWrapper), Slot<void*>(offscreens, kRelease));
    // The vector factory puts the table into the layer table's vector entry.
    SLayerFunctionsForPlugIn layers;
    BuildLayerFunctionsForPlugIn(layers);
    EXPECT_EQ(static_cast<const void*>(table), layers.VectorFunctions);
    // Reads the same pointer by position as well as by field name. A field inserted ahead of
    // VectorFunctions would leave the check by name passing and fail this one.
    EXPECT_EQ(static_cast<const void*>(table), Slot<void*>(&layers, 38));
}

TEST_F(VectorPlugInTest, LayersAddedToAFolderAreStoredAsVectorLayers) {
    const char16_t name[] = u"lines";
    Handle vector = AddLayer(kAddVectorLayer, name, 5);
    ASSERT_NE(nullptr, vector);
    // Index 0 puts the balloon layer in front of the vector layer made before it, so folder order
    // and creation order differ from here on.
    Handle balloon = AddLayer(kAddBalloonLayer, u"talk", 4, 0);
    ASSERT_NE(nullptr, balloon);
    // A negative name length, a layer that is not a folder and a null folder give nothing.
    EXPECT_EQ(nullptr, AddLayer(kAddVectorLayer, name, -1));
    EXPECT_EQ(nullptr, Slot<LayerEntry>(table, kAddVectorLayer)(vector, -1, name, 5, 0, 1, 1));
    EXPECT_EQ(nullptr, Slot<LayerEntry>(table, kAddVectorLayer)(nullptr, -1, name, 5, 0, 1, 1));
    // Two layers were made and three calls refused; a count of 2 shows that the refusals left no
    // half-made layer behind.
    ASSERT_EQ(2, root->GetChildCount());
    auto first = root->GetChildAt(0), second = root->GetChildAt(1);
    EXPECT_TRUE(IsBalloonLayer(first, false));
    EXPECT_TRUE(IsNormalVectorLayer(second));
    EXPECT_EQ(300, second->GetRenderOffscreen()->GetWidth());
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(second), &DrawVectorObjectsOnThread);
    EXPECT_TRUE(GetCanvasBrushStyleManager(canvas));
    // A layer handle and a vector handle are separate objects. The second is made from the first,
    // carries the cursor over strokes and points, and needs its own release.
    Handle handle = Slot<HandleOf>(table, kCreateVectorHandle)(vector);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(1, Slot<Query>(table, kIsVectorLayer)(handle));
    EXPECT_EQ(1, Slot<Query>(table, kRefreshLayer)(handle));
    // After the handle come an integer, the curve type, flags, anti-alias level, width, opacity,
    // rotation, thickness and three 32-bit colour channels. The bit 0x10 within 0x30 gives the pen
    // its size graph, which is looked for again after the file is reopened.
    ASSERT_EQ(1, Slot<AddStroke>(table, kAddStroke)(handle, 0, 2, 0x30, 2, 3.0, 0.5, 0.0, 1.0, 0, 0, 0xFFFFFFFF));
    Slot<AppendPoint>(table, kAppendPoint)(handle, 10, 10);
    Slot<AppendPoint>(table, kAppendPoint)(handle, 100, 80);
    // Releasing the handles does not remove the layers. They belong to the canvas, and the save
    // that follows still writes both.
    for (Handle h : {handle, vector, balloon}) Slot<Release>(table, kRelease)(h);
    SaveCanvas(file, *project, canvas);
    // Rows come in MainId order, so 'lines' precedes 'talk' although it stands second in the
    // folder. The draw types 10 and 11 are the numbers for the vector and the balloon routine. The
    // last column is 1 where a list with data exists; the empty balloon layer matches no row, and
    // the subquery gives NULL.
    EXPECT_EQ("'lines',0,10,1,1\n'talk',1,11,1,NULL\n",
              Ask(".mode quote\nSELECT LayerName, VectorNormalType, DrawToRenderOffscreenType, "
                  "VectorNormalBalloonIndex IS NULL OR VectorNormalBalloonIndex = 0, "
                  "(SELECT length(VectorData) > 0 FROM VectorObjectList WHERE MainId = VectorNormalStrokeIndex) "
                  "FROM Layer WHERE LayerName != '' ORDER BY MainId;\n"));
    // The second column is NULL and prints as nothing after the bar, since no pattern style is in
    // use. With one present the same query prints 1|1.
    EXPECT_EQ("1|\n", Ask("SELECT BrushStyleManager > 0, BrushStyleReadProtect070 FROM Canvas;\n"));
    // The stroke's pen keeps its pressure and thickness curves in the file.
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    // Index 1 is the vector layer, because the balloon layer was inserted at 0 and the order
    // survives the file.
    auto manager = GetLayerVectorManager(ChildOf(opened.canvas, 1));
    ASSERT_TRUE(manager);
    ASSERT_EQ(1, manager->StrokeCount());
    auto style = manager->FirstStroke()->GetBrushStyle();
    ASSERT_TRUE(style);
    EXPECT_TRUE(style->sizeEffector.GetGraph1());
    EXPECT_TRUE(style->thicknessEffector.GetGraph2());
}

TEST_F(VectorPlugInTest, TheCursorWalksObjectsAndPoints) {
    Handle layer = AddLayer(kAddVectorLayer, nullptr, 0);
    Handle h = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    ASSERT_NE(nullptr, h);
    // The handle is the wrapper itself, so the test can look at the cursor's two pointers directly
    // besides going through the entries.
    auto* wrap = static_cast<ZTWrapVectorManager*>(h);
    // An empty layer: first answers 0 and clears the cursor; every object and point entry answers 0.
    EXPECT_EQ(0, Slot<Query>(table, kFirstStroke)(h));
    EXPECT_EQ(nullptr, wrap->currentObject);
    EXPECT_EQ(0, Slot<Query>(table, kCountStrokes)(h));
    // None of these entries may assume a current object. Each is called with the cursor on nothing
    // and has to answer 0 without following a null pointer.
    for (int32_t position : {kGetPointCount, kFirstPoint, kLastPoint, kNextObject, kPreviousObject, kNextPoint,
                             kPreviousPoint, kUpdateObjectBounds, kGetPointFlag})
        EXPECT_EQ(0, Slot<Query>(table, position)(h)) << position;
    EXPECT_EQ(0, Slot<AppendPoint>(table, kAppendPoint)(h, 1, 1));
    EXPECT_EQ(0.0, Slot<GetValue>(table, kGetPointValueA)(h));
    EXPECT_EQ(0, Slot<SetValue>(table, kSetPointValueA)(h, 3));
    // Starting from 7 shows that the entry writes its outputs even when it fails: x comes back as
    // 0 and not as the old value.
    double x = 7, y = 7;
    EXPECT_EQ(0, Slot<Position>(table, kGetPointPosition)(h, &x, &y));
    EXPECT_EQ(0.0, x);
    // Three strokes of two, three and one points.
    for (int32_t n : {2, 3, 1}) {
        // Adding a stroke moves the cursor onto it, which is why the points appended next land in
        // the new stroke without any selecting call.
        ASSERT_EQ(1, Slot<AddStroke>(table, kAddStroke)(h, 0, 0, 0, 1, 2.0, 1.0, 0.0, 1.0, 0, 0, 0));
        // The x value names the stroke and the y value the point. The three-point stroke holds
        // (30, 0), (30, 5) and (30, 10), so one position read later tells exactly where the cursor
        // stands.
        for (int32_t i = 0; i < n; ++i) Slot<AppendPoint>(table, kAppendPoint)(h, 10.0 * n, 5.0 * i);
    }
    EXPECT_EQ(3, Slot<Query>(table, kCountStrokes)(h));
    EXPECT_EQ(0, Slot<Query>(table, kCountFills)(h));
    EXPECT_EQ(0, Slot<Query>(table, kFirstFill)(h));
    ASSERT_EQ(1, Slot<Query>(table, kFirstStroke)(h));
    EXPECT_EQ(2, Slot<Query>(table, kGetPointCount)(h));
    ASSERT_EQ(1, Slot<Query>(table, kNextObject)(h));
    EXPECT_EQ(3, Slot<Query>(table, kGetPointCount)(h));
    // Moving to an object puts the point cursor on its first point. Two steps reach the third
    // point, and the next one answers 0.
    EXPECT_EQ(1, Slot<Query>(table, kNextPoint)(h));
    EXPECT_EQ(1, Slot<Query>(table, kNextPoint)(h));
    EXPECT_EQ(0, Slot<Query>(table, kNextPoint)(h));
    // The failed step left the cursor on the last point, (30, 10). Running past the points of an
    // object differs from running past the last object, which clears the cursor.
    ASSERT_EQ(1, Slot<Position>(table, kGetPointPosition)(h, &x, &y));
    EXPECT_EQ(30.0, x);
    EXPECT_EQ(10.0, y);
    EXPECT_EQ(1, Slot<Query>(table, kPreviousPoint)(h));
    EXPECT_EQ(1, Slot<Query>(table, kFirstPoint)(h));
    // The same holds at the front: stepping back from the first point fails.
    EXPECT_EQ(0, Slot<Query>(table, kPreviousPoint)(h));
    ASSERT_EQ(1, Slot<Query>(table, kLastStroke)(h));
    // The last object has no next: the cursor leaves the list.
    EXPECT_EQ(0, Slot<Query>(table, kNextObject)(h));
    EXPECT_EQ(nullptr, wrap->currentObject);
    EXPECT_EQ(nullptr, wrap->currentPoint);
    // Once the cursor has left the list it has to be set again by a first or last entry. Stepping
    // back from the last stroke then finds the one with three points.
    ASSERT_EQ(1, Slot<Query>(table, kLastStroke)(h));
    EXPECT_EQ(1, Slot<Query>(table, kPreviousObject)(h));
    EXPECT_EQ(3, Slot<Query>(table, kGetPointCount)(h));
    // A raster layer has no vector data; released handles are ignored by every entry.
    auto raster = AddRaster(canvas, root, "raster");
    auto* rasterHandle = new ZTWrapLayer(raster, canvas);
    // A null result means there is nothing to release for this call; the raster layer's own handle
    // still has to be released.
    EXPECT_EQ(nullptr, Slot<HandleOf>(table, kCreateVectorHandle)(rasterHandle));
    Slot<Release>(table, kRelease)(rasterHandle);
    Slot<Release>(table, kRelease)(h);
    // The handle is used again after its release on purpose. The entry has to recognise it as no
    // longer live and answer 0, and the second release below has to do nothing.
    EXPECT_EQ(0, Slot<Query>(table, kFirstStroke)(h));
    Slot<Release>(table, kRelease)(h);
    Slot<Release>(table, kRelease)(layer);
}

TEST_F(VectorPlugInTest, AddedStrokesTakeTheirKindFlagsAndPen) {
    Handle layer = AddLayer(kAddVectorLayer, nullptr, 0);
    Handle h = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    auto manager = GetLayerVectorManager(root->GetChildAt(0));
    // The expected flags are sums. Curve types 0 to 3 give 0x10, 0x20, 0x40 and 0x80, flag 0x1
    // gives 0x100, flag 0x2 gives 0x1000, and 0x2001 is common to these. Curve type 2 with flags
    // 0x12 is therefore 0x2001 + 0x40 + 0x1000 = 0x3041. The 0x10 does not show in the object's
    // flags because it concerns the pen.
    struct Case {
        int32_t curveType, flags, antiAlias;
        uint32_t objectFlags;
        int32_t level;
    } cases[] = {
        {0, 0, 1, 0x2011, 1},       {1, 0x1, 2, 0x2121, 2},      {2, 0x2 | 0x10, 3, 0x3041, 3},
        {3, 0x1 | 0x2, 7, 0x3181, 0}, {4, 0x3, 2, 0x1, 2},        {-1, 0x1, 0, 0x1, 0},
    };
    // Curve types 4 and -1 lie outside the known range: the stroke is still added, but it keeps
    // only 0x1 and loses even the bits its flags would have set. Anti-alias levels 1 to 3 pass
    // through, while 7 ends as 0.
    for (const Case& c : cases) {
        ASSERT_EQ(1, Slot<AddStroke>(table, kAddStroke)(h, 99, c.curveType, c.flags, c.antiAlias, 4.0, 0.25, 30.0, 0.5,
                                                         0x80000000u, 0, 0xFFFFFFFFu));
        const ZTVectorObject* o = static_cast<ZTWrapVectorManager*>(h)->currentObject;
        ASSERT_NE(nullptr, o);
        // The mask leaves the top byte of the flags out of the comparison.
        EXPECT_EQ(c.objectFlags, o->GetFlags() & 0xFFFFFF) << c.curveType;
        EXPECT_EQ(4.0, o->GetWidth());
        EXPECT_EQ(0.25, o->GetOpacity());
        EXPECT_EQ(0x80000000u, o->GetMainColor().GetRed());
        auto style = o->GetBrushStyle();
        ASSERT_TRUE(style);
        EXPECT_EQ(c.level, style->antiAlias);
        EXPECT_EQ(0.5, style->thicknessBase);
        EXPECT_EQ(30.0, style->rotationBase);
        // Flag 0x10 alone decides whether the pen has a size graph, whatever the curve type.
        EXPECT_EQ((c.flags & 0x10) != 0, bool(style->sizeEffector.GetGraph1())) << c.curveType;
    }
    // All six were added, the two with curve types out of range included.
    EXPECT_EQ(6, manager->StrokeCount());
    // A balloon layer's manager admits no strokes.
    Handle balloons = AddLayer(kAddBalloonLayer, nullptr, 0);
    Handle b = Slot<HandleOf>(table, kCreateVectorHandle)(balloons);
    // The handle itself is valid and belongs to a vector-type layer; the kind of its manager is
    // what makes the entry answer 0.
    EXPECT_EQ(0, Slot<AddStroke>(table, kAddStroke)(b, 0, 0, 0, 1, 1.0, 1.0, 0.0, 1.0, 0, 0, 0));
    for (Handle x : {h, layer, b, balloons}) Slot<Release>(table, kRelease)(x);
}

TEST_F(VectorPlugInTest, AddedBalloonsTakeTheirOutlineAndFill) {
    Handle layer = AddLayer(kAddBalloonLayer, nullptr, 0);
    Handle h = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    ASSERT_NE(nullptr, h);
    // The four rows cover every pairing of outline and fill, including a balloon with neither,
    // which is still added.
    struct Case {
        int32_t outline, fill, antiAlias;
    } cases[] = {{1, 1, 2}, {0, 1, 3}, {1, 0, 1}, {0, 0, 5}};
    for (const Case& c : cases) {
        // The colour triples are 1, 2, 3 and 4, 5, 6 so that a swapped channel or a swapped pair
        // shows. The first goes to the main colour and the second to the sub colour.
        ASSERT_EQ(1, Slot<AddBalloon>(table, kAddBalloon)(h, 0, 3, 0x1, c.antiAlias, 2.5, 0.75, 0.0, 1.0, c.outline, 1,
                                                           2, 3, c.fill, 4, 5, 6));
        auto* balloon = dynamic_cast<ZTVectorBalloon*>(static_cast<ZTWrapVectorManager*>(h)->currentObject);
        ASSERT_NE(nullptr, balloon);
        // Built like a stroke's flags: 0x80 for curve type 3, 0x100 for flag 0x1 and 0x2000 in
        // common. The low digit is 8 where a stroke has 1.
        EXPECT_EQ(0x2188u, balloon->GetFlags() & 0xFFFFFF);
        EXPECT_EQ(0x120u, balloon->balloonFlags & 0x120u);
        EXPECT_EQ(c.outline != 0, (balloon->balloonFlags & ZTVectorBalloon::kOutline) != 0);
        // The fill is stored inverted, as a bit that says there is none, so fill 0 sets it and
        // fill 1 leaves it clear.
        EXPECT_EQ(c.fill == 0, (balloon->balloonFlags & ZTVectorBalloon::kNoFill) != 0);
        EXPECT_EQ(1u, balloon->mainColor.GetRed());
        EXPECT_EQ(6u, balloon->subColor.GetBlue());
        // The brush style is present only together with an outline, so code that reads a balloon's
        // pen has to expect null.
        EXPECT_EQ(c.outline != 0, bool(balloon->GetBrushStyle()));
        if (c.fill) {
            auto style = balloon->GetFillStyle();
            ASSERT_TRUE(style);
            EXPECT_EQ(31, style->GetCompositeMode());
            // The requested level reaches the fill only when there is no outline. The row {0, 1,
            // 3} gives 3, while {1, 1, 2} gives 0 although 2 was asked for.
            EXPECT_EQ(c.outline ? 0 : c.antiAlias, style->GetAntiAlias());
            EXPECT_EQ(0u, style->GetStyleFlag() & 1u);
            EXPECT_EQ(0.75, balloon->opacity);
        }
    }
    EXPECT_EQ(4, Slot<Query>(table, kCountBalloons)(h));
    EXPECT_EQ(1, Slot<Query>(table, kFirstBalloon)(h));
    for (Handle x : {h, layer}) Slot<Release>(table, kRelease)(x);
}

TEST_F(VectorPlugInTest, TheObjectInformationRecordIsLittleEndianAndExact) {
    testkit::TempPrefix prefix;
    Handle layer = AddLayer(kAddVectorLayer, nullptr, 0);
    Handle h = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    std::vector<std::string> records;
    uint8_t info[48];
    // Filling the buffer with 0xAB first makes a field the entry fails to write come out as a
    // senseless number instead of a plausible zero.
    std::memset(info, 0xAB, sizeof info);
    // No current object: the defaults.
    Slot<Info>(table, kGetObjectInfo)(h, info);
    records.push_back(Hex(info, 48));
    // The four flags add up to 0x53, which is 83 in the decimal output. The values 6.5, 0.25, 45.0
    // and 0.75 are exact in binary, so their printed form is exact too.
    Slot<AddStroke>(table, kAddStroke)(h, 0, 2, 0x1 | 0x2 | 0x10 | 0x40, 3, 6.5, 0.25, 45.0, 0.75, 0, 0, 0);
    Slot<Info>(table, kGetObjectInfo)(h, info);
    records.push_back(Hex(info, 48));
    // An object without a brush style keeps the brush defaults.
    GetLayerVectorManager(root->GetChildAt(0))->FirstStroke()->SetBrushStyle(nullptr);
    Slot<Info>(table, kGetObjectInfo)(h, info);
    records.push_back(Hex(info, 48));
    const auto values = testkit::RunPython(kStructScript, records);
    ASSERT_EQ(3u, values.size());
    // The first field is the record's own size. The entry writes it itself, as the buffer held
    // only the filler. The rest are the defaults for a cursor on nothing: anti-alias 2, width,
    // opacity and thickness 1, rotation 0.
    EXPECT_EQ("48 0 0 2 1.0 1.0 0.0 1.0", values[0]);
    EXPECT_EQ("48 2 83 3 6.5 0.25 45.0 0.75", values[1]);
    // Shows where each value lives. Without the pen, flags 0x10 and 0x40 drop out and 83 becomes
    // 3, and anti-alias, rotation and thickness return to 2, 0.0 and 1.0. Curve type, width and
    // opacity stay because the object itself holds them.
    EXPECT_EQ("48 2 3 2 6.5 0.25 0.0 1.0", values[2]);
    for (Handle x : {h, layer}) Slot<Release>(table, kRelease)(x);
}

TEST_F(VectorPlugInTest, PointValuesPositionsAndSegments) {
    Handle layer = AddLayer(kAddVectorLayer, nullptr, 0);
    Handle h = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    Slot<AddStroke>(table, kAddStroke)(h, 0, 0, 0, 1, 2.0, 1.0, 0.0, 1.0, 0, 0, 0);
    // The seventh decimal is there to be lost: the position reads back rounded to six places,
    // 0.1234567 becoming 0.123457.
    ASSERT_EQ(1, Slot<AppendPoint>(table, kAppendPoint)(h, 0.1234567, 2));
    double x = 0, y = 0;
    Slot<Position>(table, kGetPointPosition)(h, &x, &y);
    EXPECT_EQ(0.123457, x);
    EXPECT_EQ(2.0, y);
    // Inputs beside the values expected back. The -0.5 lies below the range and gives the same
    // 0.65 as 1.0. An input just under 1 gives 0.999 - 0.35 * 0.998001, about 0.6497. That is
    // 0.0003 from 0.65, more than the tolerance of 0.0002, so the two results are told apart.
    const struct {
        double v, stored;
    } curve[] = {{0.0, 0.0}, {0.75, 0.4125}, {1.0, 0.65}, {-0.5, 0.65}, {0.999999, 0.999 - 0.35 * 0.999 * 0.999}};
    for (const auto& c : curve) {
        ASSERT_EQ(1, Slot<SetValue>(table, kSetPointValueBByCurve)(h, c.v));
        EXPECT_NEAR(c.stored, Slot<GetValue>(table, kGetPointValueB)(h), 2e-4) << c.v;
        // The point keeps its values as floats, so the double from the curve function has to be
        // narrowed before the two can be compared for equality.
        EXPECT_EQ(float(PointValueBFromCurve(c.v)), float(Slot<GetValue>(table, kGetPointValueB)(h)));
    }
    EXPECT_EQ(0.4125, PointValueBFromCurve(0.75));
    Slot<SetValue>(table, kSetPointValueA)(h, 0.5);
    Slot<SetValue>(table, kSetPointValueD)(h, 2.25);
    // This pointer to the first point is kept on purpose: it serves further down as the anchor
    // that makes a segment grow from the start.
    const ZTVectorCurve* point = static_cast<ZTWrapVectorManager*>(h)->currentPoint;
    EXPECT_EQ(0.5f, point->attributes[0]);
    EXPECT_EQ(2.25f, point->attributes[5]);
    // 2.25 is exact as a float, so it survives the round trip and can be compared without a
    // tolerance.
    EXPECT_EQ(2.25, Slot<GetValue>(table, kGetPointValueD)(h));
    // The arguments are a length and a direction, here the unit vector (0.6, 0.8). Setting them
    // also turns the point's flag on, as the next read shows.
    ASSERT_EQ(1, Slot<int32_t (*)(Handle, double, double, double)>(table, kSetPointTriple)(h, 3.0, 0.6, 0.8));
    EXPECT_EQ(1, Slot<Query>(table, kGetPointFlag)(h));
    EXPECT_EQ(0x3u, point->GetFlags() & 0x3u);
    EXPECT_EQ(3.0f, point->handleLength);
    // Segments grow the object at its end or its start; the cursor follows to that end.
    using Segment = int32_t (*)(Handle, double, double, double, double, const void*);
    // A segment brings two points, here (10, 2) and (20, 4), so one point becomes three. With a
    // null anchor they go to the end.
    ASSERT_EQ(1, Slot<Segment>(table, kAppendSegment)(h, 10, 2, 20, 4, nullptr));
    EXPECT_EQ(3, Slot<Query>(table, kGetPointCount)(h));
    Slot<Position>(table, kGetPointPosition)(h, &x, &y);
    EXPECT_EQ(20.0, x);
    // The anchor is the stroke's first point, so the two new points go in front of it. The count
    // rises from 3 to 5 and the cursor moves to the new start at x = -20.
    ASSERT_EQ(1, Slot<Segment>(table, kAppendSegment)(h, -10, 2, -20, 4, point));
    EXPECT_EQ(5, Slot<Query>(table, kGetPointCount)(h));
    Slot<Position>(table, kGetPointPosition)(h, &x, &y);
    EXPECT_EQ(-20.0, x);
    EXPECT_EQ(1, Slot<Query>(table, kUpdateObjectBounds)(h));
    for (Handle x2 : {h, layer}) Slot<Release>(table, kRelease)(x2);
}

// What the stored form cannot hold (a position, a control point or a handle that is not a finite number,
// or a handle too long for its float) is refused by the entries: the stroke stays as it was and the saved
// layer opens with it, rather than with a list the reader must leave out.
TEST_F(VectorPlugInTest, ValuesTheStoredFormRefusesAreRefusedByTheEntries) {
    Handle layer = AddLayer(kAddVectorLayer, u"lines", 5);
    Handle h = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    // A quadratic stroke of two points: its control point is the indexed handle 0.
    ASSERT_EQ(1, Slot<AddStroke>(table, kAddStroke)(h, 0, 1, 0, 1, 2.0, 1.0, 0.0, 1.0, 0, 0, 0));
    ASSERT_EQ(1, Slot<AppendPoint>(table, kAppendPoint)(h, 10, 10));
    ASSERT_EQ(1, Slot<AppendPoint>(table, kAppendPoint)(h, 50, 30));
    ASSERT_EQ(1, Slot<Query>(table, kFirstPoint)(h));
    using Triple = int32_t (*)(Handle, double, double, double);
    using SetIndexed = int32_t (*)(Handle, double, double, int32_t);
    using Segment = int32_t (*)(Handle, double, double, double, double, const void*);
    // The slot that sets a control point by index: x, y, then the index.
    constexpr int32_t kSetPointIndexed = 27;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each row makes one call that has to answer 0. The length 1e300 is finite as a double but
    // lies far above the largest float, about 3.4e38, so checking the double alone for being
    // finite would let it through as infinity.
    const struct {
        const char* what;
        std::function<int32_t()> call;
    } refused[] = {
        {"a direction x that is no number", [&] { return Slot<Triple>(table, kSetPointTriple)(h, 3.0, nan, 0.8); }},
        {"a direction y that is infinite", [&] { return Slot<Triple>(table, kSetPointTriple)(h, 3.0, 0.6, -inf); }},
        {"a length that is no number", [&] { return Slot<Triple>(table, kSetPointTriple)(h, nan, 0.6, 0.8); }},
        {"a length past the float range", [&] { return Slot<Triple>(table, kSetPointTriple)(h, 1e300, 0.6, 0.8); }},
        {"a point at no number", [&] { return Slot<AppendPoint>(table, kAppendPoint)(h, nan, 5); }},
        {"a point at infinity", [&] { return Slot<AppendPoint>(table, kAppendPoint)(h, 5, inf); }},
        {"a control point at no number", [&] { return Slot<SetIndexed>(table, kSetPointIndexed)(h, nan, 1, 0); }},
        {"a segment end at infinity", [&] { return Slot<Segment>(table, kAppendSegment)(h, 1, 2, inf, 4, nullptr); }},
        {"a stroke whose width is no number",
         [&] { return Slot<AddStroke>(table, kAddStroke)(h, 0, 1, 0, 1, nan, 1.0, 0.0, 1.0, 0, 0, 0); }},
        {"a stroke whose opacity is infinite",
         [&] { return Slot<AddStroke>(table, kAddStroke)(h, 0, 1, 0, 1, 2.0, inf, 0.0, 1.0, 0, 0, 0); }},
    };
    const ZTVectorObject* stroke = static_cast<ZTWrapVectorManager*>(h)->currentObject;
    // The text is taken before any of the calls and compared after each, so a call that answers 0
    // but has already changed part of the stroke is caught as well.
    const std::string before = vectortest::Describe(*stroke);
    for (const auto& c : refused) {
        // Sets the cursor anew before each case so that they do not depend on each other. It also
        // shows that the refused call before it, even one that adds a stroke, did not take the
        // current object away.
        ASSERT_EQ(1, Slot<Query>(table, kFirstPoint)(h));
        EXPECT_EQ(0, c.call()) << c.what;
        EXPECT_EQ(vectortest::Describe(*stroke), before) << c.what;
    }
    EXPECT_EQ(1, Slot<Query>(table, kCountStrokes)(h)) << "no stroke was added";
    Handle talk = AddLayer(kAddBalloonLayer, u"talk", 4);
    Handle balloons = Slot<HandleOf>(table, kCreateVectorHandle)(talk);
    // The same rule for the balloon entry: neither opacity may leave a balloon in the list, as the
    // count of 0 confirms.
    for (double opacity : {nan, inf})
        EXPECT_EQ(0, Slot<AddBalloon>(table, kAddBalloon)(balloons, 0, 0, 0, 1, 2.0, opacity, 0.0, 1.0, 1, 0, 0, 0, 1,
                                                          0, 0, 0));
    EXPECT_EQ(0, Slot<Query>(table, kCountBalloons)(balloons));
    for (Handle x : {balloons, talk}) Slot<Release>(table, kRelease)(x);
    // The same entries take finite values.
    ASSERT_EQ(1, Slot<Query>(table, kFirstPoint)(h));
    // Shows that the refusals came from the values and not from the handle or the cursor. The
    // length 3.0 set here is the one looked for after reopening.
    EXPECT_EQ(1, Slot<Triple>(table, kSetPointTriple)(h, 3.0, 0.6, 0.8));
    EXPECT_EQ(1, Slot<SetIndexed>(table, kSetPointIndexed)(h, 30, -20, 0));
    for (Handle x : {h, layer}) Slot<Release>(table, kRelease)(x);
    SaveCanvas(file, *project, canvas);
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto manager = GetLayerVectorManager(ChildOf(opened.canvas, 0));
    ASSERT_TRUE(manager);
    // Zero damaged lists means the reader took the stored list whole; the stroke, its two points
    // and the handle length are then checked one by one.
    EXPECT_EQ(manager->GetDamagedLists(), 0u);
    ASSERT_EQ(manager->StrokeCount(), 1);
    EXPECT_EQ(manager->FirstStroke()->GetCurveCount(), 2);
    EXPECT_EQ(manager->FirstStroke()->GetFirstCurve()->handleLength, 3.0f);
}

TEST_F(VectorPlugInTest, SmoothingThroughTheTableLeavesFewerPoints) {
    Handle layer = AddLayer(kAddVectorLayer, nullptr, 0);
    Handle h = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    Slot<AddStroke>(table, kAddStroke)(h, 0, 0, 0, 1, 2.0, 1.0, 0.0, 1.0, 0, 0, 0);
    // Forty points along an almost straight line: x runs from 0 to 78 while y only cycles through
    // 0, 0.01 and 0.02. Nearly all of them are redundant, so a result under ten points is a fair
    // demand.
    for (int32_t i = 0; i < 40; ++i) Slot<AppendPoint>(table, kAppendPoint)(h, 2.0 * i, 0.01 * (i % 3));
    Slot<Smooth>(table, kSmoothObjects)(h, 3, 0);
    // The cursor has to be set again, since the smoothed stroke is a new object and not the one
    // the points were appended to.
    ASSERT_EQ(1, Slot<Query>(table, kFirstStroke)(h));
    EXPECT_LT(Slot<Query>(table, kGetPointCount)(h), 10);
    auto manager = GetLayerVectorManager(root->GetChildAt(0));
    // The bits under 0xF0 hold the curve kind. The stroke was added with curve type 0 and comes
    // out of smoothing as a spline.
    EXPECT_EQ(ZTVectorObject::kSpline, manager->FirstStroke()->GetFlags() & 0xF0u);
    for (Handle x : {h, layer}) Slot<Release>(table, kRelease)(x);
}

// Smoothing replaces the layer's objects: every other handle on the layer loses its cursor, so its reads
// and writes answer the error value instead of touching removed objects.
TEST_F(VectorPlugInTest, SmoothingThroughOneHandleLeavesTheLayersOtherHandlesOnNothing) {
    Handle layer = AddLayer(kAddVectorLayer, nullptr, 0);
    Handle h = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    // Two handles share the first layer, and a third stands on a layer of its own. Each handle has
    // its own cursor, but the first two look at the same objects.
    Handle other = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    Handle second = AddLayer(kAddVectorLayer, nullptr, 1);
    Handle elsewhere = Slot<HandleOf>(table, kCreateVectorHandle)(second);
    for (Handle x : {h, elsewhere}) {
        Slot<AddStroke>(table, kAddStroke)(x, 0, 0, 0, 1, 2.0, 1.0, 0.0, 1.0, 0, 0, 0);
        for (int32_t i = 0; i < 40; ++i) Slot<AppendPoint>(table, kAppendPoint)(x, 2.0 * i, 0.01 * (i % 3));
    }
    // The second handle has no cursor of its own until here. It is placed on a real stroke and
    // point so that there is something to lose.
    ASSERT_EQ(1, Slot<Query>(table, kFirstStroke)(other));
    ASSERT_EQ(1, Slot<Query>(table, kLastPoint)(other));
    // This marks the last point appended on the other layer. Reading 0.25 back after the smoothing
    // shows that this cursor was neither cleared nor moved.
    ASSERT_EQ(1, Slot<SetValue>(table, kSetPointValueA)(elsewhere, 0.25));
    Slot<Smooth>(table, kSmoothObjects)(h, 3, 0);
    EXPECT_EQ(nullptr, static_cast<ZTWrapVectorManager*>(other)->currentObject);
    EXPECT_EQ(nullptr, static_cast<ZTWrapVectorManager*>(other)->currentPoint);
    EXPECT_EQ(0, Slot<SetValue>(table, kSetPointValueA)(other, 0.5)) << "a write to a removed point reports success";
    EXPECT_EQ(0.0, Slot<GetValue>(table, kGetPointValueA)(other));
    EXPECT_EQ(0.25, Slot<GetValue>(table, kGetPointValueA)(elsewhere)) << "another layer's handle keeps its cursor";
    ASSERT_EQ(1, Slot<Query>(table, kFirstStroke)(other)) << "set again, the cursor stands on the new objects";
    EXPECT_LT(Slot<Query>(table, kGetPointCount)(other), 10);
    for (Handle x : {h, other, elsewhere, layer, second}) Slot<Release>(table, kRelease)(x);
}

TEST_F(VectorPlugInTest, TheOffscreenTableMakesLocksAndWalksImages) {
    const void* t = GetOffscreenFunctionsForPlugIn();
    using Create = Handle (*)(int32_t, int32_t, int32_t, int32_t, int32_t);
    using Size = int32_t (*)(Handle, int32_t*, int32_t*);
    using Version = void (*)(Handle, int32_t*, int32_t*, int32_t*);
    using LockAll = int32_t (*)(Handle, int32_t);
    using LockRect = int32_t (*)(Handle, int32_t, int32_t, int32_t, int32_t, int32_t);
    using Next = int32_t (*)(Handle, SRect*);
    using Move = int32_t (*)(Handle, int32_t, int32_t);
    using Pointer = uint8_t* (*)(Handle);
    using Copy = int32_t (*)(Handle, int32_t, int32_t, int32_t, int32_t, Handle, int32_t, int32_t, int32_t);
    // Width and height come first. The third and fourth arguments, 1 and 33, are what slots 6 and
    // 5 answer below; the last is 1 for a one-bit image.
    Handle image = Slot<Create>(t, 1)(600, 300, 1, 33, 0);
    ASSERT_NE(nullptr, image);
    int32_t w = 0, hgt = 0, major = 0, minor = 9, patch = 9;
    // The size entry answers the height as its result and fills both outputs. The block size in
    // slot 7 works the same way and gives 256 by 256.
    EXPECT_EQ(300, Slot<Size>(t, 4)(image, &w, &hgt));
    EXPECT_EQ(600, w);
    EXPECT_EQ(33, Slot<Query>(t, 5)(image));
    EXPECT_EQ(1, Slot<Query>(t, 6)(image));
    EXPECT_EQ(256, Slot<Size>(t, 7)(image, &w, &hgt));
    EXPECT_EQ(256, w);
    // The version does not depend on an image, so a null handle is accepted. The three starting
    // values all differ from the expected 2, 1 and 0, so an output left unwritten would be
    // noticed.
    Slot<Version>(t, 8)(nullptr, &major, &minor, &patch);
    EXPECT_EQ(2, major);
    EXPECT_EQ(1, minor);
    EXPECT_EQ(0, patch);
    SRect block{0, 0, 0, 0};
    EXPECT_EQ(0, Slot<Next>(t, 13)(image, &block)) << "no walk on a fresh handle";
    // Locking a rectangle walks exactly the blocks that meet it, each cut to it.
    ASSERT_EQ(1, Slot<LockRect>(t, 10)(image, 250, 10, 520, 270, 1));
    std::vector<SRect> walked;
    while (Slot<Next>(t, 13)(image, &block)) walked.push_back(block);
    // The order counts too: left to right within a row of blocks, then the next row down. The
    // first piece is only 6 pixels wide, from 250 to the block edge at 256.
    const std::vector<SRect> expected = {{250, 10, 256, 256}, {256, 10, 512, 256}, {512, 10, 520, 256},
                                         {250, 256, 256, 270}, {256, 256, 512, 270}, {512, 256, 520, 270}};
    EXPECT_EQ(expected, walked);
    // Moves to one pixel; the two pointers fetched next, for alpha and for colour, refer to that
    // position.
    ASSERT_EQ(1, Slot<Move>(t, 14)(image, 300, 100));
    uint8_t* alpha = Slot<Pointer>(t, 15)(image);
    uint8_t* color = Slot<Pointer>(t, 16)(image);
    ASSERT_NE(nullptr, alpha);
    ASSERT_NE(nullptr, color);
    *alpha = 200;
    EXPECT_GT(Slot<Query>(t, 17)(image), 0);
    EXPECT_GT(Slot<Query>(t, 18)(image), 0);
    // x = 10 lies inside the image and in an allocated column of blocks, but left of 250. The
    // limit is the locked rectangle, not the image.
    EXPECT_EQ(0, Slot<Move>(t, 14)(image, 10, 100)) << "outside the locked rectangle";
    EXPECT_EQ(1, Slot<Query>(t, 11)(image));
    // Copy into a second image, read it back, then drop the empty blocks.
    Handle copy = Slot<Create>(t, 1)(600, 300, 1, 33, 0);
    EXPECT_EQ(1, Slot<Copy>(t, 19)(copy, 0, 0, 600, 300, image, 0, 0, 0));
    ASSERT_EQ(1, Slot<LockAll>(t, 9)(copy, 0));
    ASSERT_EQ(1, Slot<Move>(t, 14)(copy, 300, 100));
    // The single byte written into the first image arrives at the same position in the second,
    // which proves both the copy and its offsets.
    EXPECT_EQ(200, *Slot<Pointer>(t, 15)(copy));
    Slot<Query>(t, 11)(copy);
    EXPECT_EQ(1, Slot<Query>(t, 20)(copy));
    auto* wrapped = static_cast<ZTWrapOffscreen*>(copy);
    // The block holding (300, 100) has the one non-zero byte and is kept, while the block at (10,
    // 10) holds nothing and is dropped.
    EXPECT_TRUE(wrapped->GetOffscreen()->IsBlockAllocatedAt(300, 100));
    EXPECT_FALSE(wrapped->GetOffscreen()->IsBlockAllocatedAt(10, 10));
    // A one-bit image accepts orders 1 and 17 only.
    Handle bits = Slot<Create>(t, 1)(64, 64, 1, 17, 1);
    EXPECT_TRUE(static_cast<ZTWrapOffscreen*>(bits)->GetOffscreen()->IsOneBitPerChannel());
    Handle refused = Slot<Create>(t, 1)(64, 64, 1, 33, 1);
    // A refused format still gives a handle, one around an image of width 0. A caller therefore
    // cannot detect the refusal by testing for null, and the handle has to be released like the
    // others.
    ASSERT_NE(nullptr, refused);
    EXPECT_EQ(0, static_cast<ZTWrapOffscreen*>(refused)->GetOffscreen()->GetWidth());
    using Init = int32_t (*)(Handle, int32_t, int32_t, int32_t, int32_t, int32_t);
    // The same handle can be given a valid format afterwards: 32 by 16, with 2 and 17 read back as
    // before.
    EXPECT_EQ(1, Slot<Init>(t, 3)(refused, 32, 16, 2, 17, 0));
    EXPECT_EQ(16, Slot<Size>(t, 4)(refused, &w, &hgt));
    EXPECT_EQ(2, Slot<Query>(t, 6)(refused));
    for (Handle x : {image, copy, bits, refused}) Slot<Release>(t, 2)(x);
    // Releasing the image a second time and querying it afterwards both have to be harmless, as
    // does releasing null.
    Slot<Release>(t, 2)(image);
    EXPECT_EQ(0, Slot<Query>(t, 5)(image));
    Slot<Release>(t, 2)(nullptr);
}

TEST_F(VectorPlugInTest, TheFactoryKeepsTheCanvasBrushStylesThroughItsStateChanges) {
    Handle layer = AddLayer(kAddVectorLayer, nullptr, 0);
    Handle h = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    // Flag 0x10 gives the pen a size graph. Without it there would be no graph data whose release
    // could be observed.
    Slot<AddStroke>(table, kAddStroke)(h, 0, 0, 0x10, 1, 2.0, 1.0, 0.0, 1.0, 0, 0, 0);
    auto styles = GetCanvasBrushStyleManager(canvas);
    ASSERT_TRUE(styles);
    // The graph is kept in a local because its state is read again after the suspend call.
    auto graph = GetLayerVectorManager(root->GetChildAt(0))->FirstStroke()->GetBrushStyle()->sizeEffector.GetGraph1();
    ASSERT_TRUE(graph);
    ZTBalloonLayerUtility factory(0);
    styles->NotifyChanged();
    // The count has to be above zero before the reset, or the zero expected after it would prove
    // nothing.
    ASSERT_NE(0, styles->GetChangeCount());
    // The brush-style reset clears the manager's modified marks.
    factory.ResumeCanvasRuntimeData(canvas);
    EXPECT_EQ(0, styles->GetChangeCount());
    EXPECT_TRUE(factory.CompleteCanvasLoad(canvas, nullptr));
    // Unloading to level 1 releases the graph data; to level 2 also drops the manager from the canvas.
    EXPECT_FALSE(graph->IsDetached());
    // Suspending detaches the graph but leaves the manager on the canvas. Only the release call
    // after it removes the manager, so the two steps can be told apart.
    factory.SuspendCanvasRuntimeData(canvas);
    EXPECT_TRUE(graph->IsDetached());
    EXPECT_TRUE(GetCanvasBrushStyleManager(canvas));
    factory.ReleaseCanvasRuntimeData(canvas);
    EXPECT_FALSE(GetCanvasBrushStyleManager(canvas));
    // Without a manager each of them does nothing.
    factory.ResumeCanvasRuntimeData(canvas);
    factory.SuspendCanvasRuntimeData(canvas);
    // Completing a load still reports success when the canvas has no brush-style manager.
    EXPECT_TRUE(factory.CompleteCanvasLoad(canvas, nullptr));
    for (Handle x : {h, layer}) Slot<Release>(table, kRelease)(x);
}

TEST_F(VectorPlugInTest, DrawTypesInstallTheirRoutines) {
    ZTBalloonLayerUtility factory(0);
    const struct {
        int32_t type;
        LayerDrawToOffscreenHook routine;
    } cases[] = {{10, &DrawVectorObjectsOnThread}, {11, &BalloonDrawToRenderOffscreen}, {12, nullptr}, {0, nullptr}};
    for (const auto& c : cases) {
        auto layer = AddRaster(canvas, root, "kind");
        // The answer is 0 for the types without a routine as well, so the result does not tell
        // whether one was installed. Each case takes a fresh raster layer so that no earlier
        // routine can linger.
        EXPECT_EQ(0, factory.InstallDrawRoutine(layer, c.type));
        EXPECT_EQ(c.routine, GetLayerDrawToRenderOffscreen(layer)) << c.type;
    }
    // A new vector layer draws from its objects and holds an empty plain manager.
    auto made = CreateVectorLayer(canvas, 300, 200, SLayerColorType{}, 1, 300, 200, GetCanvasBrushStyleManager(canvas));
    ASSERT_TRUE(made);
    EXPECT_EQ(&DrawVectorObjectsOnThread, GetLayerDrawToRenderOffscreen(made));
    EXPECT_TRUE(IsNormalVectorLayer(made));
    EXPECT_FALSE(GetLayerVectorManager(made)->HasObjects());
    // Without a canvas there is no layer: the result is null.
    EXPECT_EQ(nullptr, CreateVectorLayer(nullptr, 300, 200, SLayerColorType{}, 1, 300, 200, {}));
}

TEST_F(VectorPlugInTest, ColoursBoundsControlHandlesAndTheRemainingEntries) {
    Handle layer = AddLayer(kAddVectorLayer, nullptr, 0);
    Handle h = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    using Color = void (*)(Handle, uint32_t*, uint32_t*, uint32_t*);
    using Bounds = void (*)(Handle, int32_t*, int32_t*, int32_t*, int32_t*);
    using GetIndexed = int32_t (*)(Handle, double*, double*, int32_t);
    using SetIndexed = int32_t (*)(Handle, double, double, int32_t);
    using SetFlag = int32_t (*)(Handle, int32_t);
    // Starting from 9 shows that both entries write zeros when there is no object, instead of
    // leaving the caller's values alone. Joining the values with a bitwise or lets one comparison
    // cover them all.
    uint32_t rgb[3] = {9, 9, 9};
    int32_t box[4] = {9, 9, 9, 9};
    // Without an object: zeros.
    Slot<Color>(table, 21)(h, &rgb[0], &rgb[1], &rgb[2]);
    Slot<Bounds>(table, 22)(h, &box[0], &box[1], &box[2], &box[3]);
    EXPECT_EQ(0u, rgb[0] | rgb[1] | rgb[2]);
    EXPECT_EQ(0, box[0] | box[1] | box[2] | box[3]);
    // A quadratic stroke: its control point is the indexed handle 0.
    ASSERT_EQ(1, Slot<AddStroke>(table, kAddStroke)(h, 0, 1, 0, 1, 2.0, 1.0, 0.0, 1.0, 0x10000000u, 0x20000000u,
                                                     0x30000000u));
    Slot<AppendPoint>(table, kAppendPoint)(h, 10, 10);
    Slot<AppendPoint>(table, kAppendPoint)(h, 50, 30);
    ASSERT_EQ(1, Slot<Query>(table, kFirstPoint)(h));
    // Slot 27 sets the control point and slot 26 reads it. It lies at y = -20, well above the two
    // end points at 10 and 30.
    EXPECT_EQ(1, Slot<SetIndexed>(table, 27)(h, 30, -20, 0));
    double x = 0, y = 0;
    EXPECT_EQ(1, Slot<GetIndexed>(table, 26)(h, &x, &y, 0));
    EXPECT_EQ(30.0, x);
    EXPECT_EQ(-20.0, y);
    EXPECT_EQ(0, Slot<GetIndexed>(table, 26)(h, &x, &y, 1)) << "a quadratic point has one handle";
    // The bounds are brought up to date after the control point has moved and before slot 22 reads
    // them.
    EXPECT_EQ(1, Slot<Query>(table, kUpdateObjectBounds)(h));
    Slot<Color>(table, 21)(h, &rgb[0], &rgb[1], &rgb[2]);
    EXPECT_EQ(0x10000000u, rgb[0]);
    EXPECT_EQ(0x20000000u, rgb[1]);
    EXPECT_EQ(0x30000000u, rgb[2]);
    Slot<Bounds>(table, 22)(h, &box[0], &box[1], &box[2], &box[3]);
    const SRect bounds = static_cast<ZTWrapVectorManager*>(h)->currentObject->GetBounds();
    EXPECT_EQ((SRect{box[0], box[1], box[2], box[3]}), bounds);
    // Between the y values 10, -20 and 30 the curve is y = 10 - 60t + 80t², lowest at t = 0.375
    // with -1.25. Bounds taken from the two end points alone would not go below zero here.
    EXPECT_LT(box[1], 0) << "the control point bends the line above y = 0";
    // Value C is attribute 4, the point's angle.
    EXPECT_EQ(1, Slot<SetValue>(table, 34)(h, 90.0));
    EXPECT_EQ(90.0, Slot<GetValue>(table, 33)(h));
    // The array counts from zero, so the fourth attribute is at index 3.
    EXPECT_EQ(90.0f, static_cast<ZTWrapVectorManager*>(h)->currentPoint->attributes[3]);
    EXPECT_EQ(1, Slot<SetFlag>(table, 38)(h, 1));
    EXPECT_EQ(1, Slot<Query>(table, kGetPointFlag)(h));
    EXPECT_EQ(1, Slot<SetFlag>(table, 38)(h, 0));
    EXPECT_EQ(0, Slot<Query>(table, kGetPointFlag)(h));
    // The last fill and the last balloon of a layer without them.
    EXPECT_EQ(0, Slot<Query>(table, 12)(h));
    EXPECT_EQ(0, Slot<Query>(table, 44)(h));
    EXPECT_EQ(nullptr, static_cast<ZTWrapVectorManager*>(h)->currentObject);
    // The offscreen table's block walk without a lock.
    const void* t = GetOffscreenFunctionsForPlugIn();
    using Create = Handle (*)(int32_t, int32_t, int32_t, int32_t, int32_t);
    using Begin = int32_t (*)(Handle, int32_t, int32_t, int32_t, int32_t);
    using Next = int32_t (*)(Handle, SRect*);
    Handle image = Slot<Create>(t, 1)(300, 300, 1, 1, 0);
    // Slot 12 starts a walk over a rectangle that slot 13 then steps through, the same stepping
    // entry that follows a lock. With 300 by 10 pixels there are two pieces, split at x = 256.
    ASSERT_EQ(1, Slot<Begin>(t, 12)(image, 0, 0, 300, 10));
    SRect block{0, 0, 0, 0};
    ASSERT_EQ(1, Slot<Next>(t, 13)(image, &block));
    EXPECT_EQ((SRect{0, 0, 256, 10}), block);
    ASSERT_EQ(1, Slot<Next>(t, 13)(image, &block));
    EXPECT_EQ((SRect{256, 0, 300, 10}), block);
    EXPECT_EQ(0, Slot<Next>(t, 13)(image, &block));
    for (Handle x2 : {h, layer}) Slot<Release>(table, kRelease)(x2);
    Slot<Release>(t, 2)(image);
}

TEST_F(VectorPlugInTest, ACanvasWithPatternStylesIsMarkedReadProtected) {
    // No vector layer is added in this test, so the canvas is given its manager explicitly.
    EnsureCanvasBrushStyleManager(canvas);
    auto styles = GetCanvasBrushStyleManager(canvas);
    auto pattern = ZTBrushPatternStyle::Create(nullptr);
    pattern->SetOrder(3, 0);
    // The manager lists its styles weakly; the one kept here stays listed through the save.
    auto listed = styles->FindOrAddPatternStyle(*pattern);
    ASSERT_TRUE(listed);
    ASSERT_TRUE(styles->HasPatternStyles());
    SaveCanvas(file, *project, canvas);
    // The second column is 1 here, where a canvas without pattern styles leaves it NULL.
    EXPECT_EQ("1|1\n", Ask("SELECT BrushStyleManager > 0, BrushStyleReadProtect070 FROM Canvas;\n"));
    // Opened again, the column is not read back; the manager comes back by its index.
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    EXPECT_TRUE(GetCanvasBrushStyleManager(opened.canvas));
}

TEST_F(VectorPlugInTest, ALayerBuiltThroughTheTableSavesOpensAndSavesTheSameBytes) {
    Handle layer = AddLayer(kAddVectorLayer, u"built", 5);
    Handle h = Slot<HandleOf>(table, kCreateVectorHandle)(layer);
    // The strokes differ in nearly everything that is stored: curve types 0, 1 and 2, widths 1.5,
    // 2.5 and 3.5, rotations 0, 10 and 20, and a red channel of 0, 0x40000000 and 0x80000000. A
    // value lost or swapped on the way through the file would change the bytes.
    for (int32_t k = 0; k < 3; ++k) {
        ASSERT_EQ(1, Slot<AddStroke>(table, kAddStroke)(h, 0, k, 0x10 | (k == 2 ? 0x1 : 0), 2, 1.5 + k, 0.8, 10.0 * k,
                                                         0.9, 0x40000000u * k, 0, 0));
        for (int32_t i = 0; i < 4; ++i) Slot<AppendPoint>(table, kAppendPoint)(h, 20.0 * i + k, 7.0 * (i % 2) + 30 * k);
        Slot<Query>(table, kUpdateObjectBounds)(h);
    }
    Slot<Smooth>(table, kSmoothObjects)(h, 1, 0);
    for (Handle x : {h, layer}) Slot<Release>(table, kRelease)(x);
    SaveCanvas(file, *project, canvas);
    const char* const kLists = "SELECT MainId, hex(VectorData) FROM VectorObjectList ORDER BY MainId;\n";
    const char* const kStyles = "SELECT * FROM BrushStyle ORDER BY MainId;\n";
    const std::string lists = Ask(kLists), styles = Ask(kStyles);
    // Two empty results would compare equal at the end, so the first one must be shown to hold
    // something.
    ASSERT_FALSE(lists.empty());
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto manager = GetLayerVectorManager(ChildOf(opened.canvas, 0));
        ASSERT_TRUE(manager);
        EXPECT_EQ(3, manager->StrokeCount());
        // Nothing was edited, but layer and canvas are both reported as changed before the second
        // save. The comparison is thus made after a save with changes pending.
        ChildOf(opened.canvas, 0)->NotifyChanged();
        opened.canvas->NotifyChanged();
        opened.Save();
        // The database is closed here, before the queries below read the same file again.
        ASSERT_TRUE(opened.db.Close());
    }
    // The lists are compared as hexadecimal text, byte for byte, together with their ids. Reading
    // and writing have to be exact inverses, with no rounding added by a second pass.
    EXPECT_EQ(lists, Ask(kLists));
    EXPECT_EQ(styles, Ask(kStyles));
    EXPECT_EQ("ok\n", Ask("PRAGMA integrity_check;\n"));
}
