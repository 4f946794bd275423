// Comic frame folders made through the plug-in layer table, saved, looked at with the sqlite3 tool, opened
// again and drawn from the hooks their rows name; the hooks each stored type number brings back; a folder
// whose frame-line row is gone; and the frame line's pixels across saves.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTMaskLayerDraw.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/BrushDrawTestKit.h"
#include "framework/document/tests/ComicFrameTestKit.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/document/vector/ZTVectorBalloon.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/ImagePlanes.h"

using namespace projecttest;

namespace {

using CreateEntry = ZTWrapLayer* (*)(ZTWrapLayer*, int32_t, const char16_t*, int32_t, int32_t, int32_t);
using ApplyEntry = int32_t (*)(ZTWrapLayer*);

// Whole-number corners, so the shape covers exactly columns 20 to 119 and rows 10 to 69, which is
// 6000 pixels with no partly covered one. The order of the corners matters: the Python check takes
// left and top from the first point, right from the second and bottom from the third.
const std::vector<SPointD> kRectangle = {{20, 10}, {120, 10}, {120, 70}, {20, 70}};
// Corners at quarter and eighth fractions of a pixel, so no corner falls on a pixel border in both
// directions and the edges cut through pixels. The whole shape lies inside the 512 by 256 canvas.
const std::vector<SPointD> kPolygon = {{150.25, 20.5}, {300.75, 60.25}, {260.5, 200.75}, {170.125, 150.5}};

// Fixture for the tests below. Frames are made by calling the function pointers of the plug-in
// table, as a plug-in would, and each wrapper that comes back is a raw pointer the fixture owns.
// Every test gets a new table and an empty list of wrappers, because gtest builds a new fixture
// object per test.
class ComicFrameFolderTest : public LayerKindFileTest {
protected:
    ComicFrameFolderTest() : LayerKindFileTest("frames.clip", 512, 256) {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterBalloonLayerUtility(0);
        RegisterMaskLayerUtility(0);
        RegisterRulerLayerUtility();
    }
    void SetUp() override {
        LayerKindFileTest::SetUp();
        ZTTemporaryVector::CreateGlobal();
        BuildLayerFunctionsForPlugIn(table);
    }
    // Undoes SetUp in reverse. The wrappers were built on shared pointers to layers and the
    // canvas, so they go first, while the global vector and whatever the base class tears down
    // still exist.
    void TearDown() override {
        for (auto* handle : handles) delete handle;
        ZTTemporaryVector::DestroyGlobal();
        LayerKindFileTest::TearDown();
    }
    // Takes ownership of a wrapper until TearDown. Null passes through unrecorded, so a create
    // call that may refuse can be wrapped directly and its result tested afterwards. Keeping the
    // same pointer twice would delete it twice.
    ZTWrapLayer* Keep(ZTWrapLayer* handle) {
        if (handle) handles.push_back(handle);
        return handle;
    }
    ZTWrapLayer* Handle(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTCanvas>& owner) {
        return Keep(new ZTWrapLayer(layer, owner));
    }
    // A frame folder at the end of the root with one frame shape.
    std::shared_ptr<ZTLayer> AddFrame(const char16_t* name, const std::vector<SPointD>& points, int32_t antiAlias = 0) {
        // The cast hides the signature from the compiler. If the create entry changes its
        // parameters, CreateEntry must change with it, or the call goes through a wrong function
        // type without any build error.
        auto create = reinterpret_cast<CreateEntry>(table.MaskLayerEntries[0]);
        // Index -1 appends after the last child. The name goes as a pointer and a length in UTF-16
        // units, so u"rect" passes 4, without its terminator.
        auto* handle = Keep(create(Handle(root, canvas), -1, name, int32_t(std::u16string_view(name).size()), 0, 0));
        EXPECT_TRUE(handle);
        // The EXPECT above only records the failure, and gtest's ASSERT macros can't be used in a
        // function that returns a value, so a null handle needs its own way out before it is
        // dereferenced.
        if (!handle) return nullptr;
        auto layer = handle->GetLayer();
        comicframetest::AddFrameShape(layer, GetCanvasBrushStyleManager(canvas), points, antiAlias);
        return layer;
    }
    // The restored hook draws the whole mask again.
    static void Redraw(const std::shared_ptr<ZTLayer>& frame) {
        auto mask = frame->GetMaskOffscreen();
        mask->MarkAllUpdated();
        // The hook is taken from the layer and not called by name, so on a reopened frame this
        // runs whatever the open put there. A failing ASSERT leaves only Redraw, not the test that
        // called it; the pixel checks after the call still run.
        const auto draw = GetLayerDrawToMaskOffscreen(frame);
        ASSERT_TRUE(draw);
        draw(frame, mask->GetBounds(), nullptr);
    }

    // Value-initialised, so an entry that the build function doesn't fill stays null and can be
    // tested for.
    SLayerFunctionsForPlugIn table{};
    std::vector<ZTWrapLayer*> handles;
};

// Puts a space before every coordinate, so the result can be appended straight to "name kind". The
// stream prints six significant digits, which is just enough for 170.125. A coordinate such as
// 1170.125 would be rounded, and Python would then draw another shape than the frame has.
std::string Points(const std::vector<SPointD>& points) {
    std::ostringstream out;
    for (const auto& p : points) out << " " << p.x << " " << p.y;
    return out.str();
}

// Each line: name kind points; each answer: name, pixels that differ, pixels set. A rectangle against numpy;
// a hard polygon against cairo's fill without antialiasing, less the pixels whose centre lies on an edge
// (within 1/64: either answer is right there); an antialiased one against cairo's antialiased fill away
// from its edge (more than a pixel), and its partly covered pixels found only within a pixel of that edge.
const char* const kFrameOracle = R"PY(
import sys
import numpy as np
import cairo
def on_edge(W, H, v):
    ys, xs = np.mgrid[0:H, 0:W] + 0.5
    near = np.zeros((H, W), bool)
    n = len(v) // 2
    for i in range(n):
        x0, y0, x1, y1 = v[2 * i], v[2 * i + 1], v[(2 * i + 2) % len(v)], v[(2 * i + 3) % len(v)]
        dx, dy = x1 - x0, y1 - y0
        t = np.clip(((xs - x0) * dx + (ys - y0) * dy) / (dx * dx + dy * dy), 0, 1)
        near |= np.hypot(xs - x0 - t * dx, ys - y0 - t * dy) < 1.0 / 64
    return near
for text in sys.stdin:
    f = text.split()
    name, kind, v = f[0], f[1], list(map(float, f[2:]))
    img = load_plane(name)[:, :, 0].astype(int)
    H, W = img.shape
    if kind == 'rect':
        model = np.zeros((H, W), int)
        model[int(v[1]):int(v[5]), int(v[0]):int(v[2])] = 255
        print(name, int((model != img).sum()), int((img > 0).sum()))
        continue
    surface = cairo.ImageSurface(cairo.FORMAT_A8, W, H)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_NONE if kind == 'poly' else cairo.ANTIALIAS_GRAY)
    ctx.move_to(v[0], v[1])
    for i in range(2, len(v), 2):
        ctx.line_to(v[i], v[i + 1])
    ctx.close_path()
    ctx.fill()
    surface.flush()
    model = np.frombuffer(bytes(surface.get_data()), np.uint8).reshape(H, surface.get_stride())[:, :W].astype(int)
    if kind == 'poly':
        print(name, int(((model != img) & ~on_edge(W, H, v)).sum()), int((img > 0).sum()))
        continue
    edge = (model > 0) & (model < 255)
    grown = edge.copy()
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            grown |= np.roll(np.roll(edge, dy, 0), dx, 1)
    ours = (img > 0) & (img < 255)
    print(name, int(((abs(model - img) > 1) & ~grown).sum() + (ours & ~grown).sum()), int((img > 0).sum()))
)PY";

} // namespace

// Checks the two halves of the restoring separately: first the type numbers in the saved rows,
// read without the framework, then the functions found on the reopened layers and the pixels those
// functions draw.
TEST_F(ComicFrameFolderTest, SavedReopenedAndDrawnFromTheirRestoredHooks) {
    // The order of these four calls is used twice below: as the row order of the query, which
    // sorts by MainId, and as the child indexes 0 to 3 after the reopen.
    AddFrame(u"rect", kRectangle);
    AddFrame(u"poly", kPolygon);
    // The 1 antialiases only the fill. The outline brush that AddFrameShape makes stays hard.
    AddFrame(u"aa", kPolygon, 1);
    AddRaster(canvas, root, "plain");
    SaveCanvas(file, *project, canvas);

    // Quote mode prints text in quotes and a missing value as NULL, so NULL can't pass for 0. The
    // IN test answers 1 only if the frame line's id names an existing Mipmap row, and NULL for the
    // plain layer, whose column is NULL.
    EXPECT_EQ(Ask(".mode quote\nSELECT LayerName, ComicFrameLineMipmap IN (SELECT MainId FROM Mipmap), "
                  "ComicFrameColorTypeIndex, ComicFrameColorTypeBlackChecked, ComicFrameColorTypeWhiteChecked, "
                  "DrawToMaskOffscreenType, DrawToMaskMipmapType, SpecialRenderType, MoveOffsetAndExpandType, "
                  "FixOffsetAndExpandType, MaskBoundForLayerMoveType, RulerRange FROM Layer WHERE LayerName != '' "
                  "ORDER BY MainId;\n"),
              "'rect',1,0,1,1,21,10,14,40,40,40,0\n"
              "'poly',1,0,1,1,21,10,14,40,40,40,0\n"
              "'aa',1,0,1,1,21,10,14,40,40,40,0\n"
              "'plain',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL\n");

    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    std::vector<std::string> lines;
    const char* const names[3] = {"rect", "poly", "aa"};
    for (int32_t i = 0; i < 3; ++i) {
        auto frame = ChildOf(opened.canvas, i);
        ASSERT_TRUE(IsComicFrameFolder(frame, true)) << i;
        // A function's address can't be kept in a file. The row holds 21, 10 and 14 for these
        // three hooks, and the open has to turn each number back into the function compared here.
        EXPECT_EQ(GetLayerDrawToMaskOffscreen(frame), &ComicFrameFolderDrawToMaskOffscreen);
        EXPECT_EQ(GetLayerDrawToMaskMipmap(frame), &ComicFrameFolderDrawToMaskMipmap);
        EXPECT_EQ(GetLayerSpecialRender(frame), &ComicFrameFolderSpecialRender);
        EXPECT_TRUE(frame->TestAttributeFlags(0x40) && (frame->GetMaskingBits() & 0x40));
        EXPECT_EQ(frame->GetIntOrZero(LayerParam::kRulerValue), 0);
        // Must come before the plane is written, so that the pixels compared are the ones the
        // restored hook has just drawn and not the ones loaded from the file.
        Redraw(frame);
        const std::string name = names[i];
        testkit::WritePlane(name, brushdrawtest::AlphaPlane(*frame->GetMaskOffscreen()));
        // The frame's name is sent twice, as the name of the plane and as the kind that picks the
        // comparison. The first line reads "rect rect 20 10 120 10 120 70 20 70". Any name other
        // than rect or poly is compared as antialiased.
        lines.push_back(name + " " + name + Points(i == 0 ? kRectangle : kPolygon));
        SRect line{0, 0, 0, 0};
        EXPECT_TRUE(GetComicFrameLineMipmap(frame)->GetBaseLevel()->GetDataBounds(line)) << "the outline is drawn too";
    }
    EXPECT_FALSE(IsComicFrameFolder(ChildOf(opened.canvas, 3), false));
    const auto results = testkit::RunPythonWithPlanes(kFrameOracle, lines);
    // The loop below runs over the answers, so without this count a script that printed nothing
    // would check nothing and pass.
    ASSERT_EQ(results.size(), 3u);
    for (const auto& r : results) {
        std::istringstream in(r);
        std::string name;
        // An answer that ends after the name leaves the -1 in place and fails the first check. The
        // count of set pixels rules out a blank mask: the rectangle has 6000, and the polygon's
        // area is about 16750.
        int32_t differing = -1, set = 0;
        in >> name >> differing >> set;
        EXPECT_EQ(differing, 0) << r;
        EXPECT_GT(set, 1000) << r;
    }
}

// The layers here are plain rasters with one type parameter each, not frame folders. It shows that
// the stored number alone brings the hook back, whatever else the layer has or lacks.
TEST_F(ComicFrameFolderTest, EachStoredTypeNumberBringsBackItsHook) {
    struct Row {
        const char* name;
        uint32_t column;
        int32_t type;
    };
    // The position in this table is the child index used by at() below: r30 is 0, s10 to s14 are 4
    // to 8, and m21r7 is 12. Add new rows at the end, or every index after them shifts.
    const Row rows[] = {{"r30", LayerParam::kDrawToRenderOffscreenType, 30}, {"m20", LayerParam::kDrawToMaskOffscreenType, 20},
                        {"m21", LayerParam::kDrawToMaskOffscreenType, 21},   {"mm10", LayerParam::kDrawToMaskMipmapType, 10},
                        {"s10", LayerParam::kSpecialRenderType, 10},         {"s11", LayerParam::kSpecialRenderType, 11},
                        {"s12", LayerParam::kSpecialRenderType, 12},         {"s13", LayerParam::kSpecialRenderType, 13},
                        {"s14", LayerParam::kSpecialRenderType, 14},         {"mv40", LayerParam::kMoveOffsetAndExpandType, 40},
                        {"fx40", LayerParam::kFixOffsetAndExpandType, 40},   {"mb40", LayerParam::kMaskBoundForLayerMoveType, 40},
                        {"m21r7", LayerParam::kDrawToMaskOffscreenType, 21}};
    for (const auto& row : rows) {
        auto layer = AddRaster(canvas, root, row.name);
        layer->SetParameterInt(row.column, row.type);
        // The same type number as m21 but with a range of its own. The pair shows that the 0 given
        // to a mask of type 21 is a default, which must not replace a stored 7.
        if (std::string(row.name) == "m21r7") SetLayerRulerRange(layer, 7);
    }
    SaveCanvas(file, *project, canvas);
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    ZTMaskLayerUtility mask(0);
    auto at = [&](int32_t i) { return ChildOf(opened.canvas, i); };
    EXPECT_EQ(GetLayerDrawToRenderOffscreen(at(0)), &ComicFrameDrawToRenderOffscreen);
    EXPECT_EQ(GetLayerDrawToMaskOffscreen(at(1)), &ComicFrameDrawToMaskOffscreen);
    EXPECT_FALSE(at(1)->HasParameter(LayerParam::kRulerValue)) << "only a frame folder's mask gets a range";
    EXPECT_EQ(GetLayerDrawToMaskOffscreen(at(2)), &ComicFrameFolderDrawToMaskOffscreen);
    EXPECT_EQ(at(2)->GetIntOrZero(LayerParam::kRulerValue), 0);
    int32_t range = 0;
    EXPECT_TRUE(at(12)->GetParameterInt(LayerParam::kRulerValue, range) && range == 7) << "the stored range stays";
    EXPECT_EQ(GetLayerDrawToMaskMipmap(at(3)), &ComicFrameFolderDrawToMaskMipmap);
    // Entry i belongs to type 10 + i. Type 13 is expected to bring back no special-render hook at
    // all, hence the null in fourth place.
    const LayerSpecialRenderHook special[] = {&CutBelowSpecialRender, &KeepBelowSpecialRender, &ComicFrameSpecialRender,
                                              nullptr, &ComicFrameFolderSpecialRender};
    // Only types 10 and 11, the cut-below and keep-below hooks, make a layer not drawable. For i =
    // 3 the layer is at(7), named s13: it has no hook and still counts as drawable.
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(GetLayerSpecialRender(at(4 + i)), special[i]) << rows[4 + i].name;
        EXPECT_EQ(mask.IsLayerDrawable(at(4 + i)), i >= 2) << rows[4 + i].name;
    }
    EXPECT_EQ(GetLayerFixOffsetAndExpand(at(10)), &ComicFrameFolderFixOffsetAndExpand);
    LayerMoveOffsetHook move = nullptr;
    LayerBoundForMoveHook bound = nullptr;
    EXPECT_TRUE(at(9)->GetParameter(LayerParam::kMoveOffsetAndExpand, move) && move == &ComicFrameFolderMoveOffsetAndExpand);
    EXPECT_TRUE(at(11)->GetParameter(LayerParam::kMaskBoundForLayerMove, bound) &&
                bound == &ComicFrameFolderMaskBoundForLayerMove);
}

TEST_F(ComicFrameFolderTest, AFolderWhoseFrameLineRowIsGoneOpensAndDrawsItsFrameAgain) {
    AddFrame(u"frame", kRectangle);
    SaveCanvas(file, *project, canvas);
    // Only the Mipmap row goes. The layer's own row still holds the id, so the open meets a link
    // that finds nothing, which is another case than a layer that never had a frame line.
    Ask("DELETE FROM Mipmap WHERE MainId = (SELECT ComicFrameLineMipmap FROM Layer WHERE LayerName = 'frame');\n");
    ASSERT_EQ(Ask("SELECT COUNT(*) FROM Mipmap WHERE MainId = (SELECT ComicFrameLineMipmap FROM Layer "
                  "WHERE LayerName = 'frame');\n"),
              "0\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto frame = ChildOf(opened.canvas, 0);
    ASSERT_TRUE(IsComicFrameFolder(frame, true));
    auto line = GetComicFrameLineMipmap(frame);
    ASSERT_TRUE(line && line->GetBaseLevel()) << "an empty frame line in its place";
    // The replacement has to be as wide as the mask, since the redraw below puts the outline into
    // it.
    EXPECT_EQ(line->GetBaseLevel()->GetWidth(), frame->GetMaskOffscreen()->GetWidth());
    Redraw(frame);
    SRect drawn{0, 0, 0, 0};
    ASSERT_TRUE(frame->GetMaskOffscreen()->GetDataBounds(drawn));
    // The point lies well inside the rectangle, which spans 20 to 120 across and 10 to 70 down, so
    // a hard fill must give it full coverage.
    EXPECT_EQ(brushdrawtest::AlphaPlane(*frame->GetMaskOffscreen()).At(40, 60)[0], 255);
    EXPECT_TRUE(line->GetBaseLevel()->GetDataBounds(drawn));
}

TEST_F(ComicFrameFolderTest, AReopenedFolderKeepsItsFrameLinePixelsAcrossSaves) {
    auto frame = AddFrame(u"frame", kPolygon);
    AddRaster(canvas, root, "other");
    // Adding the shape doesn't draw it. The redraw fills the frame line, and the count below makes
    // sure that the later comparisons aren't between two blank images.
    Redraw(frame);
    const auto before = brushdrawtest::AlphaPlane(*GetComicFrameLineMipmap(frame)->GetBaseLevel());
    int32_t set = 0;
    for (uint8_t v : before.bytes) set += v != 0;
    ASSERT_GT(set, 100);
    SaveCanvas(file, *project, canvas);
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto line = GetComicFrameLineMipmap(ChildOf(opened.canvas, 0));
        ASSERT_TRUE(line);
        EXPECT_EQ(brushdrawtest::AlphaPlane(*line->GetBaseLevel()).bytes, before.bytes);
        auto other = ChildOf(opened.canvas, 1);
        // Only the neighbouring layer is edited. The frame is neither changed nor redrawn before
        // the second save, so its line pixels must come through that save as they were loaded.
        other->SetName(S("edited"));
        other->NotifyChanged();
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    OpenedProject again(file, 3);
    ASSERT_TRUE(again.canvas);
    // Proves that the second save reached the file. Without it, the pixel check below could be
    // reading the first save again.
    ASSERT_EQ(dbtest::Narrow(ChildOf(again.canvas, 1)->GetName()), "edited");
    auto line = GetComicFrameLineMipmap(ChildOf(again.canvas, 0));
    ASSERT_TRUE(line);
    EXPECT_EQ(brushdrawtest::AlphaPlane(*line->GetBaseLevel()).bytes, before.bytes) << "after an edit elsewhere";
}

// Calls the create and apply entries directly, with both accepted and refused arguments.
TEST_F(ComicFrameFolderTest, TheMaskEntriesOfThePlugInTable) {
    ASSERT_TRUE(table.MaskLayerEntries[0] && table.MaskLayerEntries[1]);
    auto create = reinterpret_cast<CreateEntry>(table.MaskLayerEntries[0]);
    auto apply = reinterpret_cast<ApplyEntry>(table.MaskLayerEntries[1]);
    // Added first, so that the appended folder lands at index 1. It serves later as a parent that
    // can't take children and as a layer that can't be applied.
    auto plain = AddRaster(canvas, root, "plain");
    // The trailing 1, 2 differ from the 0, 0 that AddFrame passes. Those frames are stored with
    // colour type index 0; this one must come out with index 2 and a frame line of one bit per
    // channel.
    auto* appended = Keep(create(Handle(root, canvas), -1, u"F", 1, 1, 2));
    ASSERT_TRUE(appended);
    auto folder = appended->GetLayer();
    EXPECT_EQ(root->GetChildAt(1), folder);
    EXPECT_EQ(dbtest::Narrow(folder->GetName()), "F");
    EXPECT_TRUE(folder->GetFolderBits() & 0x10);
    SLayerColorType type;
    ASSERT_TRUE(GetComicFrameColorType(folder, &type));
    EXPECT_EQ(type, (SLayerColorType{2, 1, 1}));
    EXPECT_TRUE(GetComicFrameLineMipmap(folder)->GetBaseLevel()->IsOneBitPerChannel());
    EXPECT_EQ(folder->GetMaskOffscreen()->GetWidth(), 512);
    EXPECT_FALSE(folder->TestVisibilityBit2());
    EXPECT_TRUE(folder->TestSelectBit9());
    // Index 0 inserts before the existing children, giving the order new folder, plain, F. A null
    // name of length 0 asks for the default name, which is compared with that of a freshly created
    // layer and so isn't spelled out here.
    auto* first = Keep(create(Handle(root, canvas), 0, nullptr, 0, 0, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(root->GetChildAt(0), first->GetLayer());
    EXPECT_EQ(dbtest::Narrow(first->GetLayer()->GetName()), dbtest::Narrow(ZTLayer::Create(canvas)->GetName())) << "the default name";
    EXPECT_FALSE(create(Handle(plain, canvas), -1, u"x", 1, 0, 0)) << "not a folder";
    EXPECT_FALSE(create(Handle(root, canvas), 9, u"x", 1, 0, 0)) << "beyond the children";
    // Plain, F and the folder inserted at 0. The two refused calls must not have left a child
    // behind.
    EXPECT_EQ(root->GetChildCount(), 3);

    // Applying marks the mask's levels stale, to be reduced again.
    auto mask = folder->GetMaskMipmap();
    RebuildMipmapLevels(mask, folder->GetMaskOffscreen()->GetBounds(), true);
    ASSERT_GT(mask->GetLevelCount(), 1);
    // The rectangle is half of 512 by 256 each way, so it covers all of level 1. Marking it clean
    // first is what makes the effect of apply visible: block 0 must have lost its clean mark
    // afterwards.
    mask->GetLevel(1)->MarkRectClean(0, 0, 256, 128);
    EXPECT_EQ(apply(appended), 1);
    EXPECT_FALSE(mask->GetLevel(1)->IsBlockClean(0));
    EXPECT_EQ(apply(Handle(plain, canvas)), 0);
}

// The shape's bounds on the canvas of a frame whose mask lies far out end at the 32-bit range's edge.
TEST_F(ComicFrameFolderTest, TheBoundsOfAFarFrameEndAtTheRangesEdge) {
    // With no offset the bounds are {17, 7, 124, 74}. An x offset of kMax - 50 moves the left to
    // kMax - 33, but the right would be kMax + 74 and must stop at kMax instead of wrapping to a
    // negative number. The second case does the same downwards, and the third is an ordinary shift
    // by -10 and 3.
    constexpr int32_t kMax = INT32_MAX;
    struct Case {
        SPoint maskOffset;
        SRect want;
    } const cases[] = {{{kMax - 50, 0}, {kMax - 33, 7, kMax, 74}}, {{0, kMax - 30}, {17, kMax - 23, 124, kMax}},
                       {{-10, 3}, {7, 10, 114, 77}}};
    for (const auto& c : cases) {
        auto frame = AddFrame(u"frame", kRectangle);
        frame->SetMaskOffset(c.maskOffset.x, c.maskOffset.y);
        EXPECT_EQ(GetComicFrameBalloonBounds(frame), c.want) << c.maskOffset.x << "," << c.maskOffset.y;
    }
}

TEST_F(ComicFrameFolderTest, ColourTypesAndBoundsOfAFrame) {
    auto frame = AddFrame(u"frame", kRectangle);
    // The shape's own bounds, its three-pixel outline included.
    EXPECT_EQ(GetComicFrameBalloonBounds(frame), (SRect{17, 7, 124, 74}));
    ASSERT_TRUE(GetComicFrameBalloon(frame));
    EXPECT_FALSE(GetComicFrameBalloon(AddRaster(canvas, root, "plain")));
    // Without parameter 1110 the frame line's image tells: 1 bit with grey layout is {2, 1, 1}.
    frame->RemoveParameter(LayerParam::kMaskColorType);
    // The frame line's image is set up anew in place, so the folder sees each new kind at once.
    // The 64 by 64 size plays no part in the answer.
    auto base = GetComicFrameLineMipmap(frame)->GetBaseLevel();
    base->InitBinary(64, 64, 17);
    SLayerColorType type;
    ASSERT_TRUE(GetComicFrameColorType(frame, &type));
    EXPECT_EQ(type, (SLayerColorType{2, 1, 1}));
    // The variable still holds {2, 1, 1} from the call before, so {1, 1, 0} can only come from a
    // fresh answer.
    base->InitKind(64, 64, 1, 1);
    ASSERT_TRUE(GetComicFrameColorType(frame, &type));
    EXPECT_EQ(type, (SLayerColorType{1, 1, 0}));
    EXPECT_FALSE(GetComicFrameColorType(nullptr, &type));
    SPreviewRenderColorType preview;
    EXPECT_FALSE(GetComicFramePreviewColorType(frame, &preview));
    EXPECT_EQ(GetComicFrameUsePreviewColorType(nullptr), 0u);
    SetComicFrameUsePreviewColorType(frame, 1);
    EXPECT_EQ(GetComicFrameUsePreviewColorType(frame), 1u);
}

// A frame line whose level chain links back to its first level, past its count: every open tells it, and a
// save of the project writes the link and the count back as stored.
TEST_F(ComicFrameFolderTest, AFrameLineWhoseLevelsLinkBackIsToldAtEveryOpenAndKept) {
    AddFrame(u"frame", kRectangle);
    AddRaster(canvas, root, "other");
    SaveCanvas(file, *project, canvas);
    const std::string base = "(SELECT BaseMipmapInfo FROM Mipmap WHERE MainId = (SELECT ComicFrameLineMipmap FROM "
                             "Layer WHERE LayerName = 'frame'))";
    // The first level's row now names itself as the next one, so a reader that simply followed the
    // links would never reach an end.
    Ask("UPDATE MipmapInfo SET NextIndex = MainId WHERE MainId = " + base + ";\n");
    const std::string stored = "SELECT m.MipmapCount, i.NextIndex = i.MainId FROM Mipmap m JOIN MipmapInfo i ON "
                               "i.MainId = m.BaseMipmapInfo WHERE m.MainId = (SELECT ComicFrameLineMipmap FROM Layer "
                               "WHERE LayerName = 'frame');\n";
    const std::string before = Ask(stored);
    // The answer has the form "count|1". Cutting at the bar skips the count, whatever it is, and
    // checks that the update really made the loop.
    ASSERT_EQ(before.substr(before.find('|')), "|1\n");
    // Counts only the reports about an image of the first child, so the checks for exactly 1 also
    // fail if one open reports the same frame line twice.
    const auto told = [](const std::shared_ptr<ZTCanvas>& c) {
        int32_t n = 0;
        for (const auto& part : c->GetUnreadParts())
            n += part.part == ZTUnreadPart::kLayerImage && part.layerId == ChildOf(c, 0)->GetMainId();
        return n;
    };
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        EXPECT_EQ(told(opened.canvas), 1);
        auto other = ChildOf(opened.canvas, 1);
        other->SetName(S("edited"));
        other->NotifyChanged();
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    // The save after an edit elsewhere must neither mend the loop nor lower the count to the
    // levels that could be read.
    EXPECT_EQ(Ask(stored), before);
    OpenedProject again(file, 3);
    ASSERT_TRUE(again.canvas);
    EXPECT_EQ(told(again.canvas), 1);
}
