// Layers re-created in another canvas for a layer material: the new layer's images, the copy of pixels
// and masks against a numpy model of the copy, trimming to a selection area, placing subtrees, and the
// tone handed over to the material.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/canvas/ZTSelectArea.h"
#include "framework/document/material/LayerMaterialBounds.h"
#include "framework/document/material/LayerMaterialCanvas.h"
#include "framework/document/material/LayerTransfer.h"
#include "framework/document/material/LayerTreeTransfer.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTLayerEffectUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/vector/ZTVectorFill.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/document/vector/ZTVectorStroke.h"
#include "framework/document/vector/ZTVectorCurve.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/library/material/MaterialToneParameters.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/ImagePlanes.h"

using namespace projecttest;

namespace {

// Each test builds layers on a 300 x 200 source canvas, passes them to a transfer call and reads
// back the layer that results, usually one made for the 200 x 150 canvas of a second project. The
// two canvases differ in both dimensions, so an image sized after the wrong one shows up. Expected
// pixels come from small numpy models that read planes written by the test, or from comparing
// matching rectangles of source and copy. Expected positions are worked out from layer offset plus
// image offset, which together give an image's origin on its canvas.
constexpr int32_t kSourceWidth = 300, kSourceHeight = 200;
constexpr int32_t kTargetWidth = 200, kTargetHeight = 150;

// Four numbers parted by single spaces, in the order left, top, right, bottom. The text serves
// both as a readable value in comparisons and as input to the copy model, which splits its lines
// at spaces, so the order and the separator must stay.
std::string Rect(const SRect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// The same form as the pair of numbers the copy model prints, so a move can be compared with the
// model's output as text.
std::string Point(const SPoint& p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// Colour and alpha of a seeded pattern inside the rectangle (alpha never 0 there), nothing outside.
void PaintPattern(ZTVOffscreen& image, const SRect& inside, uint32_t seed) {
    // Coordinates are those of the image, not of the canvas the layer lies on.
    rendertest::Paint(image, [&](int32_t x, int32_t y, int32_t channel) -> uint32_t {
        if (!inside.ContainsPoint(SPoint{x, y})) return 0;
        const uint32_t v = rendertest::PatternValue(seed, x, y, channel, false);
        // Channel 0 is the alpha here. 1 + v % 255 maps 0 to 1, 254 to 255 and 255 to 1 again, so
        // the alpha stays within 1 to 255. The bounds of the content are therefore exactly the
        // painted rectangle, which the tests of bounds and overhang rely on.
        return channel == 0 ? 1 + v % 255 : v;
    });
}

// Counts differing pixels, not channels, and gives -1 for planes of different size, so a
// comparison with 0 checks the size as well. With colourWhereOpaque set, colours are compared only
// where the alpha is not 0.
int32_t CountDifferences(const testkit::Plane& a, const testkit::Plane& b, bool colourWhereOpaque) {
    if (a.width != b.width || a.height != b.height) return -1;
    int32_t wrong = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            const uint8_t *p = a.At(y, x), *q = b.At(y, x);
            // A pixel whose alpha differs is counted here and skips the colour check, so it counts
            // once. Past this point both alphas are equal, which is why testing p's alone is
            // enough below.
            if (p[3] != q[3]) ++wrong;
            else if ((!colourWhereOpaque || p[3] != 0) && (p[0] != q[0] || p[1] != q[1] || p[2] != q[2])) ++wrong;
        }
    return wrong;
}

// Holds a source and a target canvas in two separate projects, so that a transfer crosses from one
// project to another as well as from one canvas to another. Layers made by Raster belong to the
// source; Placement describes where they go on the target.
class LayerTransferTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The registry is created only when there is none yet, and the factories are registered
        // before the projects and canvases are made, so these exist only once the parameter
        // support is in place.
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
        RegisterCommonParameterFactory(0);
        RegisterResizableLayerUtility();
        RegisterMonochromeFillLayerUtility();
        RegisterMaskLayerUtility(0);
        ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTVectorLayerUtility>(0));
        sourceProject = std::make_unique<Project>();
        targetProject = std::make_unique<Project>();
        source = NewCanvas(*sourceProject, kSourceWidth, kSourceHeight);
        target = NewCanvas(*targetProject, kTargetWidth, kTargetHeight);
    }
    void TearDown() override {
        // Taken down in the reverse of the order of use: the canvases are let go before the
        // projects they were made in, and the registry goes after both.
        source.reset();
        target.reset();
        sourceProject.reset();
        targetProject.reset();
        ZTIdentifierRegistry::Destroy();
        ProjectTest::TearDown();
    }
    // A raster layer of the source canvas whose 120 x 90 image lies at (20, 14).
    std::shared_ptr<ZTLayer> Raster(const SRect& painted, uint32_t seed) {
        // The painted rectangle is in the image's own coordinates. The place on the canvas is
        // split between the two offsets, 15 + 5 = 20 across and 10 + 4 = 14 down, so a transfer
        // that took only one of them into account would land elsewhere.
        auto layer = AddRaster(source, source->GetLayerManager()->GetRoot(), "S", 120, 90);
        layer->SetOffset(15, 10);
        layer->SetRenderOffscreenOffset(5, 4);
        PaintPattern(*layer->GetRenderOffscreen(), painted, seed);
        return layer;
    }
    // Asks for the corner of rect, given on the source canvas, to land at (x, y) of the target.
    // Children come along by default; a test that wants the layer alone clears recursive on the
    // result, and one that wants trimming sets an area.
    SLayerPlacement Placement(const SRect& rect, int32_t x, int32_t y) {
        SLayerPlacement p;
        p.target = target;
        p.rect = rect;
        p.x = x;
        p.y = y;
        p.recursive = true;
        return p;
    }

    std::unique_ptr<Project> sourceProject, targetProject;
    std::shared_ptr<ZTCanvas> source, target;
};

// The source is a fully painted 120 x 90 image, yet the copy must be 200 x 150 and hold no pixels:
// duplicating carries over the properties and prepares an image, and copying the pixels is a
// separate call.
TEST_F(LayerTransferTest, ADuplicateHasEmptyImagesOfTheTargetSizeInItsColourType) {
    struct Case {
        // The two-colour cases differ only in the last member of the colour type, yet expect
        // different channel orders, 17 and 1. Both are one bit per channel, so checking the depth
        // alone would not tell them apart.
        const char* name;
        SLayerColorType color;
        bool oneBit;
        int32_t order;
    } const cases[] = {
        {"two colours, black and white", SLayerColorType{2, 1, 1}, true, 17},
        {"two colours, black only", SLayerColorType{2, 1, 0}, true, 1},
        {"colour", SLayerColorType{0, 1, 1}, false, 33},
    };
    for (const auto& c : cases) {
        auto s = Raster(SRect{0, 0, 120, 90}, 1);
        s->SetName(S("named"));
        s->SetOpacity(100);
        s->SetLayerColorType(c.color);
        auto copy = DuplicateLayer(target, s, false, nullptr, nullptr);
        ASSERT_TRUE(copy) << c.name;
        // The duplicate comes back detached; putting it into a layer tree is left to the caller.
        EXPECT_FALSE(copy->GetParent()) << c.name;
        EXPECT_EQ(dbtest::Narrow(copy->GetName()), "named");
        EXPECT_EQ(copy->GetOpacity(), 100);
        auto image = copy->GetRenderOffscreen();
        ASSERT_TRUE(image) << c.name;
        EXPECT_NE(image, s->GetRenderOffscreen());
        EXPECT_EQ(image->GetWidth(), kTargetWidth) << c.name;
        EXPECT_EQ(image->GetHeight(), kTargetHeight) << c.name;
        EXPECT_EQ(image->IsOneBitPerChannel(), c.oneBit) << c.name;
        EXPECT_EQ(image->GetChannelOrder(), c.order) << c.name;
        // GetDataBounds gives false for an image that holds no data. The rectangle is only there
        // to satisfy the call and is not read.
        SRect data;
        EXPECT_FALSE(image->GetDataBounds(data)) << "no pixels are copied: " << c.name;
        EXPECT_EQ(copy->GetEffectiveColorType().index, c.color.index) << c.name;
        EXPECT_FALSE(copy->GetMaskOffscreen()) << c.name;
    }
}

// The numpy model of a copy of the source's render image into the destination's: the destination
// image it gives and the move of its offset.
const char* const kCopyModel = R"PY(
import numpy as np
src = load_plane("source")
def cut(dst, dx, dy, w, h, s, sx, sy):
    # The rectangles cut to both images; negative positions shift both sides.
    if dx < 0: sx -= dx; w += dx; dx = 0
    if dy < 0: sy -= dy; h += dy; dy = 0
    if sx < 0: dx -= sx; w += sx; sx = 0
    if sy < 0: dy -= sy; h += sy; sy = 0
    w = min(w, dst.shape[1] - dx, s.shape[1] - sx)
    h = min(h, dst.shape[0] - dy, s.shape[0] - sy)
    if w > 0 and h > 0: dst[dy:dy+h, dx:dx+w] = s[sy:sy+h, sx:sx+w]
for n, line in enumerate(iter(input, "end")):
    mode, ox, oy, l, t, r, b, x, y, dw, dh = line.split()
    ox, oy, l, t, r, b, x, y, dw, dh = map(int, (ox, oy, l, t, r, b, x, y, dw, dh))
    L, T, R, B = l - ox, t - oy, r - ox, b - oy
    move = (0, 0)
    if mode == "rect":
        dst = np.zeros((dh, dw, 4), np.uint8)
        cut(dst, x, y, R - L, B - T, src, L, T)
    else:
        ys, xs = np.nonzero(src[:, :, 3])
        bl, bt, br, bb = (xs.min(), ys.min(), xs.max() + 1, ys.max() + 1) if len(xs) else (L, T, R, B)
        if bl >= L and bt >= T and br <= R and bb <= B:
            bl, bt, br, bb = L, T, R, B
        elif (bl, bt, br, bb) != (L, T, R, B):
            dw, dh = br - bl, bb - bt
        dst = np.zeros((dh, dw, 4), np.uint8)
        cut(dst, x, y, br - bl, bb - bt, src, bl, bt)
        move = (bl - L, bt - T)
    save_plane("want%d" % n, dst)
    print(move[0], move[1])
)PY";

// The source image lies at (20, 14), so the third case's rectangle (50, 40, 100, 80) is (30, 26,
// 80, 66) in it. The content (10, 10, 110, 85) overhangs, so the model makes a 100 x 75 image and
// a move of (-20, -16). In the fourth, the rectangle starts at (-20, -14) of the image: the
// missing strip shifts the destination from (10, 12) to (30, 26) and leaves 40 x 26 pixels to
// copy.
TEST_F(LayerTransferTest, CopiedImagesMatchTheModelOfTheCopy) {
    struct Case {
        const char* name;
        SRect painted;  // in the source image
        SRect rect;     // on the source canvas
        int32_t x, y;
        bool rectOnly;
    } const cases[] = {
        {"the rectangle only", SRect{0, 0, 120, 90}, SRect{30, 24, 90, 74}, 3, 5, true},
        {"content inside the rectangle: the whole rectangle", SRect{20, 15, 60, 50}, SRect{30, 24, 100, 80}, 0, 0, false},
        {"content overhanging: the content, offset by the overhang", SRect{10, 10, 110, 85}, SRect{50, 40, 100, 80}, 0, 0,
         false},
        {"the rectangle cut by the source's edge", SRect{0, 0, 120, 90}, SRect{0, 0, 60, 40}, 10, 12, true},
    };
    // The copies are kept until the model has run once for all the cases; the lists share one
    // index, that of the case.
    std::vector<std::shared_ptr<ZTLayer>> copies;
    std::vector<std::string> lines;
    std::vector<SPoint> before;
    int n = 0;
    for (const auto& c : cases) {
        auto s = Raster(c.painted, uint32_t(++n));
        if (n == 1) testkit::WritePlane("source", rendertest::PlaneOf(*s->GetRenderOffscreen(), SRect{0, 0, 120, 90}));
        auto d = DuplicateLayer(target, s, false, nullptr, nullptr);
        // Both offsets are set to zero before the copy, so that whatever the offset shows
        // afterwards is the overhang the copy moved it by.
        d->SetOffset(0, 0);
        d->SetRenderOffscreenOffset(0, 0);
        // The model prints only a move, so the offset before the copy is kept and subtracted
        // later.
        before.push_back(d->GetRenderOffscreenOffset());
        CopyLayerImage(d, c.x, c.y, s, c.rect, false, false, c.rectOnly);
        copies.push_back(d);
        const SPoint o = s->GetRenderOffscreenOrigin();
        // The fields follow the order in which the model unpacks them: mode, source origin,
        // rectangle, destination point, destination size. Changing one side means changing the
        // other.
        lines.push_back(std::string(c.rectOnly ? "rect" : "bounds") + " " + Point(o) + " " + Rect(c.rect) + " " +
                        std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(kTargetWidth) + " " +
                        std::to_string(kTargetHeight));
        // Each case paints its own source; the model reads the one of the case.
        testkit::WritePlane("source" + std::to_string(n), rendertest::PlaneOf(*s->GetRenderOffscreen(), SRect{0, 0, 120, 90}));
    }
    // The model is written for a single source and is adapted here by text: the load before the
    // loop is taken out and one is put inside it. Both search texts must match the model's
    // exactly, including the four spaces of indent; if one is not found, replace gets npos as its
    // position and throws.
    std::string script = kCopyModel;
    // One source plane per case.
    const std::string from = "src = load_plane(\"source\")\n";
    script.replace(script.find(from), from.size(), "");
    const std::string loop = "    mode, ox";
    // Python counts the lines from 0 while the planes written above are numbered from 1, hence n +
    // 1. The results keep the count from 0, so case i is read from "want" followed by i.
    script.replace(script.find(loop), 0, "    src = load_plane(\"source%d\" % (n + 1))\n");
    // The model reads lines until it meets this word; without it the loop would ask for input
    // beyond the last case.
    lines.push_back("end");
    const auto moves = testkit::RunPythonWithPlanes(script, lines);
    // One printed line for each case. It has to hold before the loop, which indexes moves by case.
    ASSERT_EQ(moves.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto want = testkit::ReadPlane("want" + std::to_string(i));
        auto image = copies[i]->GetRenderOffscreen();
        ASSERT_TRUE(image) << c.name;
        // Colours are compared even where the alpha is 0, so the part of the image outside the
        // copied rectangle has to be all zero as in the model. The size counts too: the
        // overhanging case must give 100 x 75 and not the target's size.
        EXPECT_EQ(CountDifferences(rendertest::PlaneOf(*image, image->GetBounds()), want, false), 0) << c.name;
        const SPoint off = copies[i]->GetRenderOffscreenOffset();
        EXPECT_EQ(Point(SPoint{off.x - before[i].x, off.y - before[i].y}), moves[i]) << c.name;
    }
}

// Covers two calls on one destination. Copying from a source that has no mask must keep the very
// mask object the destination has, neither clearing nor replacing it; a whole copy then replaces
// the render image.
TEST_F(LayerTransferTest, ASourceWithoutMaskLeavesTheDestinationsMaskAlone) {
    auto s = Raster(SRect{0, 0, 10, 10}, 3);
    auto d = DuplicateLayer(target, s, false, nullptr, nullptr);
    auto mask = rendertest::MakeImage(kTargetWidth, kTargetHeight, 1, 1);
    d->SetMaskOffscreen(mask, true);
    CopyLayerImage(d, 0, 0, s, SRect{0, 0, 50, 50}, false, true, false);
    EXPECT_EQ(d->GetMaskOffscreen(), mask);
    // A whole copy of the render image is a new image of the source's size at the source's place.
    CopyLayerImage(d, 4, 6, s, SRect{0, 0, 50, 50}, true, false, false);
    ASSERT_TRUE(d->GetRenderOffscreen());
    EXPECT_NE(d->GetRenderOffscreen(), s->GetRenderOffscreen());
    // The whole 120 x 90 image comes over although the rectangle is only 50 x 50. The source
    // origin (20, 14) moved by (4, 6) gives (24, 20).
    EXPECT_EQ(d->GetRenderOffscreen()->GetWidth(), 120);
    EXPECT_EQ(Point(d->GetRenderOffscreenOrigin()), "24 20");
}

// Trimming as a model: pixels the area does not reach become zero, and those it reaches keep their
// colour and get alpha v * a // 255, rounded down. For v = 200 and a = 128 that is 25600 // 255 =
// 100. The planes are widened to 64 bits first because such a product does not fit in 8. The input
// line gives the area's corner in the image's coordinates.
const char* const kTrimModel = R"PY(
import numpy as np
img = load_plane("image").astype(np.int64)
area = load_plane("area").astype(np.int64)[:, :, 3]
ax, ay = map(int, input().split())
out = np.zeros_like(img)
h, w = area.shape
H, W = img.shape[:2]
x0, y0, x1, y1 = max(ax, 0), max(ay, 0), min(ax + w, W), min(ay + h, H)
a = area[y0 - ay:y1 - ay, x0 - ax:x1 - ax]
v = img[y0:y1, x0:x1, 3]
out[y0:y1, x0:x1, :3] = img[y0:y1, x0:x1, :3]
out[y0:y1, x0:x1, 3] = np.where(a == 255, v, v * a // 255)
save_plane("trimmed", out.astype(np.uint8))
print("ok")
)PY";

// The expected result is computed from planes written before the trim, since TrimLayerToArea
// changes the layer's own image.
TEST_F(LayerTransferTest, TrimmingScalesAlphaByTheAreaInIntegers) {
    auto layer = Raster(SRect{0, 0, 120, 90}, 7);
    auto area = rendertest::MakeImage(70, 50, 1, 1);
    // Three kinds of coverage in one area: the first ten columns are full, the top five rows of
    // the rest are empty, and what remains takes patterned values in between. Together they
    // exercise keeping, removing and scaling.
    rendertest::Paint(*area, [](int32_t x, int32_t y, int32_t channel) -> uint32_t {
        if (channel != 0) return 0;
        if (x < 10) return 255;
        if (y < 5) return 0;
        return rendertest::PatternValue(11, x, y, 0, false);
    });
    // Read before the trim; afterwards the same image holds the result and the original is gone.
    const auto image = rendertest::PlaneOf(*layer->GetRenderOffscreen(), SRect{0, 0, 120, 90});
    testkit::WritePlane("image", image);
    testkit::WritePlane("area", rendertest::PlaneOf(*area, area->GetBounds()));
    // The area lies at (35, 30) on the canvas, (15, 16) of the image.
    TrimLayerToArea(layer, area, 35, 30, SRect{0, 0, 70, 50}, kSourceWidth, kSourceHeight);
    const auto done = testkit::RunPythonWithPlanes(kTrimModel, {"15 16"});
    ASSERT_EQ(done, std::vector<std::string>{"ok"});
    const auto got = rendertest::PlaneOf(*layer->GetRenderOffscreen(), SRect{0, 0, 120, 90});
    // Colour is ignored where the alpha is 0: the model keeps the colour of a pixel whose alpha
    // was scaled down to nothing, and the trimmed image is not held to that.
    EXPECT_EQ(CountDifferences(got, testkit::ReadPlane("trimmed"), true), 0);

    // An area that covers nothing leaves no blocks.
    auto nothing = rendertest::MakeImage(70, 50, 1, 1);
    // The trimmed layer is used again with an area on which nothing was painted. The check asks
    // that no data is held at all, which is more than having every alpha at 0.
    TrimLayerToArea(layer, nothing, 35, 30, SRect{0, 0, 70, 50}, kSourceWidth, kSourceHeight);
    SRect data;
    EXPECT_FALSE(layer->GetRenderOffscreen()->GetDataBounds(data));
}

// The area covers (40, 20) to (80, 60). One stroke lies inside it, one runs across it at y = 40
// from x = 10 to 110, and one lies below it at y = 100. The first must stay, the second be cut and
// the third go, which leaves two.
TEST_F(LayerTransferTest, AVectorLayerHasTheObjectsOutsideTheAreaCut) {
    auto layer = AddRaster(source, source->GetLayerManager()->GetRoot(), "v", 40, 40);
    layer->SetTypeFlags(LayerBits::kTypeRenderOwn, false);
    layer->SetOffset(10, 5);
    auto vectors = std::make_shared<ZTVectorManager>(layer, std::weak_ptr<ZTBrushStyleManager>(), 0);
    SetLayerVectorManager(layer, vectors);
    const auto stroke = [&](SPointD a, SPointD b) {
        ZTVectorStroke* s = vectors->NewStroke(0);
        // Nine evenly spaced points. On the crossing stroke they are 12.5 apart, at 10, 22.5, 35,
        // 47.5 and so on, so the area's edges at 40 and 80 fall between points and not on them.
        for (int32_t i = 0; i <= 8; ++i) s->AppendCurve()->SetPosition(a.x + (b.x - a.x) * i / 8, a.y + (b.y - a.y) * i / 8);
        SRect changed{0, 0, 0, 0};
        s->UpdateBounds(changed);
        return s;
    };
    // The pointer is kept to check identity after the trim: the untouched stroke must be the same
    // object, still first in the list, and the cut piece is reached through its link.
    ZTVectorStroke* inside = stroke({50, 30}, {70, 50});
    stroke({10, 40}, {110, 40});
    stroke({0, 100}, {120, 100});
    auto area = rendertest::MakeImage(128, 128, 1, 1);
    const ZTChannel full(uint8_t(255));
    ZTVOffscreen::FillRect(area.get(), SRect{40, 20, 80, 60}, ZTRGBColor(), &full);
    // The area at the layer's offset: it lies over the objects' own coordinates.
    TrimLayerToArea(layer, area, 10, 5, SRect{40, 20, 80, 60}, kSourceWidth, kSourceHeight);
    ASSERT_EQ(vectors->StrokeCount(), 2) << "the stroke outside is gone";
    EXPECT_EQ(vectors->FirstStroke(), inside) << "an object inside stays as it was";
    ZTVectorObject* piece = inside->GetNextLink();
    ASSERT_TRUE(piece);
    // Both ends of the piece may be up to one unit beyond the edges at 40 and 80. Only x is
    // checked, as the stroke runs level at y = 40, well between the area's top and bottom.
    for (const SPointD& p : {piece->GetFirstCurve()->GetPoint(), piece->GetLastCurve()->GetPoint()}) {
        EXPECT_GE(p.x, 39.0);
        EXPECT_LE(p.x, 81.0);
    }
    EXPECT_FALSE(layer->GetMaskOffscreen()) << "a vector layer gets no mask";
}

// A fill cannot be split as a stroke is: one the area's edge crosses is kept whole, wherever its outline
// starts, and the layer gets the area as its mask so nothing of it shows outside; a fill wholly outside
// goes, one wholly inside stays.
TEST_F(LayerTransferTest, AVectorLayerKeepsAFillTheAreaCrossesWholeAndMasksIt) {
    // The same outline is tried from two starting corners, since a trim that judged a fill by its
    // first point would treat them differently.
    for (const bool startsInside : {true, false}) {
        SCOPED_TRACE(startsInside ? "outline starting inside" : "outline starting outside");
        auto layer = AddRaster(source, source->GetLayerManager()->GetRoot(), "f", 40, 40);
        layer->SetTypeFlags(LayerBits::kTypeRenderOwn, false);
        auto vectors = std::make_shared<ZTVectorManager>(layer, std::weak_ptr<ZTBrushStyleManager>(), 0);
        SetLayerVectorManager(layer, vectors);
        const auto fill = [&](std::vector<SPointD> corners) {
            ZTVectorFill* f = vectors->NewFill(ZTVectorObject::kClosed);
            for (const SPointD& p : corners) f->AppendCurve()->SetPosition(p.x, p.y);
            SRect changed{0, 0, 0, 0};
            f->UpdateBounds(changed);
            return f;
        };
        std::vector<SPointD> crossing{{50, 30}, {100, 30}, {100, 50}, {50, 50}};
        // Rotating by one corner makes the outline start at (100, 30), right of the area's edge at
        // 80, in place of (50, 30), which is inside. The shape and its direction stay the same.
        if (!startsInside) std::rotate(crossing.begin(), crossing.begin() + 1, crossing.end());
        ZTVectorFill* across = fill(crossing);
        ZTVectorFill* within = fill({{45, 25}, {55, 25}, {55, 35}});
        fill({{0, 100}, {20, 100}, {20, 120}});
        auto area = rendertest::MakeImage(128, 128, 1, 1);
        const ZTChannel full(uint8_t(255));
        ZTVOffscreen::FillRect(area.get(), SRect{40, 20, 80, 60}, ZTRGBColor(), &full);
        TrimLayerToArea(layer, area, 0, 0, SRect{40, 20, 80, 60}, kSourceWidth, kSourceHeight);
        ASSERT_EQ(vectors->FillCount(), 2) << "only the fill outside goes";
        EXPECT_EQ(vectors->FirstFill(), across);
        // Checks identity and order together: the crossing fill is first and the inner one follows
        // it directly, so removing the third has not disturbed the links.
        EXPECT_EQ(across->GetNextLink(), within);
        std::vector<SPointD> kept;
        for (const ZTVectorCurve* p = across->GetFirstCurve(); p; p = p->GetNextLink()) kept.push_back(p->GetPoint());
        // The corners are compared as a sequence, so the outline must also keep its starting
        // corner.
        EXPECT_EQ(kept, crossing) << "the crossing fill keeps its outline";
        auto mask = layer->GetMaskOffscreen();
        ASSERT_TRUE(mask) << "the part outside the area is masked";
        SRect content{0, 0, 0, 0};
        // The bounds must be those of the filled part, (40, 20) to (80, 60), and not of the whole
        // 128 x 128 area image.
        ASSERT_TRUE(mask->GetAlphaBounds(content, nullptr));
        EXPECT_EQ(Point(SPoint{content.left, content.top}) + " " + Point(SPoint{content.right, content.bottom}),
                  "40 20 80 60");
    }
}

TEST_F(LayerTransferTest, ALayerWithoutPixelsOfItsOwnGetsTheAreaAsItsMask) {
    auto layer = AddRaster(source, source->GetLayerManager()->GetRoot(), "M", 40, 40);
    layer->SetTypeFlags(LayerBits::kTypeRenderOwn, false);
    layer->SetOffset(3, 4);
    // Switched on beforehand so that the check further down shows the trim itself switching it
    // off.
    layer->SetMasking(true);
    auto area = rendertest::MakeImage(30, 20, 1, 1);
    const ZTChannel full(uint8_t(255));
    ZTVOffscreen::FillRect(area.get(), SRect{0, 0, 10, 10}, ZTRGBColor(), &full);
    TrimLayerToArea(layer, area, 20, 30, SRect{0, 0, 30, 20}, kSourceWidth, kSourceHeight);
    auto mask = layer->GetMaskOffscreen();
    ASSERT_TRUE(mask);
    // The layer gets an image of its own. Sharing the area's would let a later change to the mask
    // alter the selection.
    EXPECT_NE(mask, area);
    EXPECT_FALSE(layer->IsMasking());
    EXPECT_TRUE(layer->GetSelectBits() & 0x100);
    // The area's position less the layer's: 20 - 3 = 17 and 30 - 4 = 26.
    EXPECT_EQ(Point(layer->GetMaskOffset()), "17 26");
    // Fitted to the canvas: the area's content stays where the area lay.
    EXPECT_EQ(layer->GetMaskOffscreen()->GetWidth(), kSourceWidth);
    SRect content{0, 0, 0, 0};
    ASSERT_TRUE(layer->GetMaskOffscreen()->GetAlphaBounds(content, nullptr));
    // Fitting the 30 x 20 area to the canvas gives a larger image with a corner of its own, so the
    // content is moved by the mask's origin before it is compared. On the canvas it is the area's
    // filled 10 x 10 square at (20, 30).
    const SPoint at = layer->GetMaskOffscreenOrigin();
    content.Offset(at.x, at.y);
    EXPECT_EQ(Rect(content), "20 30 30 40");
}

// A layer far out on the canvas: the offsets that a whole copy and a trim work out from its origin are summed
// in 64 bits and held at the 32-bit range's edge, where the image lies off every canvas.
TEST_F(LayerTransferTest, AFarLayersOffsetsAreHeldAtTheRangesEdge) {
    // In the render cases the source's image offset (5, 4) is added as well. "Render past the top"
    // has its origin at kMax - 5, and moving by 100 passes the range, so it is held at kMax, while
    // y is 7 + 4 = 11. In the last case the destination's mask origin is kMax + 9, and 15 - (kMax
    // + 9) is exactly kMin + 7. Holding that origin at kMax first would give kMin + 16, so only
    // the final result may be held.
    constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    struct Case {
        const char* name;
        bool mask;
        SPoint sourceOffset, destinationOffset, destinationMaskOffset;
        int32_t x;
        SPoint want;  // the destination's render or mask offscreen offset
    } const cases[] = {
        {"render past the top", false, {kMax - 10, 7}, {0, 0}, {0, 0}, 100, {kMax, 11}},
        {"render past the bottom", false, {kMin + 10, 0}, {50, 0}, {0, 0}, -100, {kMin, 4}},
        {"mask past the bottom", true, {kMin + 10, 0}, {0, 0}, {0, 0}, -100, {kMin, 0}},
        {"mask past the top", true, {kMax - 10, 3}, {-20, 0}, {0, 0}, 0, {kMax, 3}},
        // The destination's own mask origin summed past the range.
        {"the destination's mask origin", true, {15, 10}, {kMax - 1, 0}, {10, 0}, 0, {kMin + 7, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = Raster(SRect{0, 0, 10, 10}, 5);
        s->SetOffset(c.sourceOffset.x, c.sourceOffset.y);
        // The mask is given no offset of its own, so its origin is the layer's offset, without the
        // (5, 4) of the render image. That is why the mask cases expect y values equal to the
        // layer's.
        if (c.mask) s->SetMaskOffscreen(rendertest::MakeImage(40, 40, 1, 1), true);
        auto d = DuplicateLayer(target, s, false, nullptr, nullptr);
        ASSERT_TRUE(d);
        d->SetOffset(c.destinationOffset.x, c.destinationOffset.y);
        d->SetMaskOffset(c.destinationMaskOffset.x, c.destinationMaskOffset.y);
        if (c.mask) {
            CopyLayerMask(d, c.x, 0, s, SRect{0, 0, 50, 50}, true, false);
            EXPECT_EQ(Point(d->GetMaskOffscreenOffset()), Point(c.want));
        } else {
            CopyLayerImage(d, c.x, 0, s, SRect{0, 0, 50, 50}, true, false, false);
            EXPECT_EQ(Point(d->GetRenderOffscreenOffset()), Point(c.want));
        }
    }
    // The content overhanging the rectangle of a source far out: the overhang it is moved by is held too.
    {
        auto s = Raster(SRect{20, 20, 40, 40}, 6);
        s->SetOffset(kMax - 10, 10);
        auto d = DuplicateLayer(target, s, false, nullptr, nullptr);
        ASSERT_TRUE(d);
        d->SetOffset(0, 0);
        d->SetRenderOffscreenOffset(0, 0);
        CopyLayerImage(d, 0, 0, s, SRect{0, 0, 50, 50}, false, false, false);
        // The source origin is (kMax - 5, 14), so the rectangle's corner lies at (5 - kMax, -14)
        // of the image. The content starts at (20, 20), an overhang of kMax + 15 across, held at
        // kMax, and 20 + 14 = 34 down.
        EXPECT_EQ(Point(d->GetRenderOffscreenOffset()), Point(SPoint{kMax, 34}));
    }
    // A raster layer far from the area it is trimmed to loses all its pixels.
    {
        auto layer = Raster(SRect{0, 0, 120, 90}, 8);
        // The image's origin becomes kMin + 15, so the area at 35 lies 2^31 + 20 to the right of
        // it, more than 32 bits hold. A wrapped difference would put the area on the wrong side of
        // the image.
        layer->SetOffset(kMin + 10, 10);
        auto area = rendertest::MakeImage(70, 50, 1, 1);
        const ZTChannel full(uint8_t(255));
        ZTVOffscreen::FillRect(area.get(), SRect{0, 0, 70, 50}, ZTRGBColor(), &full);
        TrimLayerToArea(layer, area, 35, 30, SRect{0, 0, 70, 50}, kSourceWidth, kSourceHeight);
        SRect data;
        EXPECT_FALSE(layer->GetRenderOffscreen()->GetDataBounds(data));
    }
    // A vector layer far from an area that covers nothing: every object lies outside it and goes.
    {
        auto layer = AddRaster(source, source->GetLayerManager()->GetRoot(), "v", 40, 40);
        layer->SetTypeFlags(LayerBits::kTypeRenderOwn, false);
        // With the area at x = 10 the distance to the layer is 10 - (kMin + 10) = 2^31, one more
        // than the largest 32-bit value.
        layer->SetOffset(kMin + 10, 5);
        auto vectors = std::make_shared<ZTVectorManager>(layer, std::weak_ptr<ZTBrushStyleManager>(), 0);
        SetLayerVectorManager(layer, vectors);
        ZTVectorStroke* stroke = vectors->NewStroke(0);
        for (int32_t i = 0; i <= 8; ++i) stroke->AppendCurve()->SetPosition(50 + 2.5 * i, 30 + 2.5 * i);
        SRect changed{0, 0, 0, 0};
        stroke->UpdateBounds(changed);
        auto area = rendertest::MakeImage(128, 128, 1, 1);
        TrimLayerToArea(layer, area, 10, 5, SRect{40, 20, 80, 60}, kSourceWidth, kSourceHeight);
        EXPECT_EQ(vectors->StrokeCount(), 0);
    }
    // A layer without pixels of its own, trimmed to an area far from it, gets a mask offset at the edge (and
    // a mask that lies on the canvas).
    for (const int32_t offset : {kMin + 5, kMax - 5}) {
        auto layer = AddRaster(source, source->GetLayerManager()->GetRoot(), "M", 40, 40);
        layer->SetTypeFlags(LayerBits::kTypeRenderOwn, false);
        layer->SetRenderOffscreen(nullptr, false);
        layer->SetOffset(offset, 4);
        auto area = rendertest::MakeImage(30, 20, 1, 1);
        TrimLayerToArea(layer, area, offset < 0 ? 100 : -100, 30, SRect{0, 0, 30, 20}, kSourceWidth, kSourceHeight);
        EXPECT_EQ(Point(layer->GetMaskOffset()), Point(SPoint{offset < 0 ? kMax : kMin, 26})) << offset;
    }
}

TEST_F(LayerTransferTest, PlacingMovesTheRectanglesCornerOntoTheTargetPoint) {
    auto layer = AddRaster(source, source->GetLayerManager()->GetRoot(), "P", kSourceWidth, kSourceHeight);
    PaintPattern(*layer->GetRenderOffscreen(), SRect{10, 20, 20, 30}, 5);
    // The rectangle reaches below the 200 rows of the source canvas. Only its corner sets the
    // move; the layer's content is the 10 x 10 square that starts at that very corner.
    auto placed = PlaceMaterialLayer(Placement(SRect{10, 20, 110, 220}, 0, 0), layer, false);
    ASSERT_TRUE(placed);
    SRect bounds{0, 0, 0, 0};
    ComputeLayerBounds(bounds, placed, kTargetWidth, kTargetHeight, false);
    EXPECT_EQ(Rect(bounds), "0 0 10 10") << "a translation of (-10, -20)";
    const auto want = rendertest::PlaneOf(*layer->GetRenderOffscreen(), SRect{10, 20, 20, 30});
    const SPoint at = placed->GetRenderOffscreenOrigin();
    // PlaneOf takes image coordinates, so the image's origin is subtracted from the canvas square
    // (0, 0) to (10, 10). This keeps the check independent of how the copy splits its place
    // between image and offsets.
    const auto got = rendertest::PlaneOf(*placed->GetRenderOffscreen(), SRect{-at.x, -at.y, 10 - at.x, 10 - at.y});
    EXPECT_EQ(CountDifferences(got, want, false), 0);

    // To (30, 40) instead.
    auto moved = PlaceMaterialLayer(Placement(SRect{10, 20, 110, 220}, 30, 40), layer, false);
    bounds = SRect{0, 0, 0, 0};
    ComputeLayerBounds(bounds, moved, kTargetWidth, kTargetHeight, false);
    EXPECT_EQ(Rect(bounds), "30 40 40 50");
}

// At its scale of 2 the 100 x 60 picture takes 200 x 120, which would still fit on the 200 x 150
// target. Placing with fit brings it to 1.0 all the same, so full size is the upper limit and not
// merely the room on the canvas.
TEST_F(LayerTransferTest, AnImageMaterialPlacedWithFitEndsCentredAtMostAtFullSize) {
    auto layer = AddRaster(source, source->GetLayerManager()->GetRoot(), "I", 10, 10);
    auto record = ZTResizableImageInfo::Create(0, 100, 60, 50.0, 40.0);
    record->SetScale(2.0, 2.0);
    layer->SetParameter(LayerParam::kResizableImage, record);
    SRect r{0, 0, 0, 0};
    ComputeLayerBounds(r, layer, kSourceWidth, kSourceHeight, false);
    auto placed = PlaceMaterialLayer(Placement(r, 0, 0), layer, true);
    ASSERT_TRUE(placed);
    auto info = GetLayerResizableImageInfo(placed);
    ASSERT_TRUE(info);
    // The placed layer must have its own record, since fitting rewrites scale and position. With a
    // shared record the source layer would change as well.
    ASSERT_NE(info, record);
    EXPECT_EQ(info->ScaleX, 1.0);
    EXPECT_EQ(info->ScaleY, 1.0);
    const SRect placedBounds = info->GetBounds();
    // Centred on the 200 x 150 canvas, to the pixel the integer source rectangle allows.
    EXPECT_NEAR((placedBounds.left + placedBounds.right) * 0.5, 100.0, 1.0) << Rect(placedBounds);
    EXPECT_NEAR((placedBounds.top + placedBounds.bottom) * 0.5, 75.0, 1.0) << Rect(placedBounds);
    // 100 pixels at full size, with a pixel on either side for rounding the bounds to whole
    // numbers.
    EXPECT_LE(placedBounds.right - placedBounds.left, 102) << "at 100 %";
    EXPECT_EQ(record->ScaleX, 2.0) << "the source is left alone";
    EXPECT_EQ(Point(placed->GetOffset()), "0 0");
    // Without fit it is placed like any layer: not centred.
    auto plain = PlaceMaterialLayer(Placement(r, 0, 0), layer, false);
    EXPECT_NE(Rect(GetLayerResizableImageInfo(plain)->GetBounds()), Rect(placedBounds));
}

TEST_F(LayerTransferTest, AFolderPlacedRecursivelyKeepsItsChildrenInOrder) {
    auto root = source->GetLayerManager()->GetRoot();
    auto folder = AddFolder(source, root, "F");
    for (const char* name : {"a", "b", "c"}) AddRaster(source, folder, name, 20, 20);
    auto placed = PlaceMaterialLayer(Placement(SRect{0, 0, 100, 100}, 0, 0), folder, false);
    ASSERT_TRUE(placed);
    // WalkNames lists children before their folder, so "abcF" shows both that all three came along
    // and that their order was kept.
    EXPECT_EQ(WalkNames(placed), "abcF");
    ASSERT_EQ(placed->GetChildCount(), 3);
    EXPECT_EQ(dbtest::Narrow(placed->GetChildAt(0)->GetName()), "a");
    EXPECT_EQ(dbtest::Narrow(placed->GetChildAt(2)->GetName()), "c");
    auto structure = CopyLayerTree(Placement(SRect{0, 0, 100, 100}, 0, 0), folder);
    ASSERT_TRUE(structure);
    EXPECT_EQ(WalkNames(structure), "abcF");
    // The same folder without recursion gives the folder alone, with no children.
    auto flat = Placement(SRect{0, 0, 100, 100}, 0, 0);
    flat.recursive = false;
    EXPECT_EQ(PlaceMaterialLayer(flat, folder, false)->GetChildCount(), 0);
    // Comic story layers are skipped.
    auto story = AddRaster(source, root, "s", 20, 20);
    // This parameter is what marks the layer as a comic story layer. Both calls answer with null,
    // so a caller has to be ready for no layer at all.
    story->SetParameterInt(LayerParam::kComicStoryInfoType, 1);
    EXPECT_FALSE(PlaceMaterialLayer(flat, story, false));
    EXPECT_FALSE(CopyLayerTree(flat, story));
}

// The area is created for the target canvas, where the placed layer ends up. The pattern covers
// 100 x 100 and the area 20 x 30 from the same corner, so the bounds left are those of the area.
TEST_F(LayerTransferTest, PlacingWithAnAreaTrimsThePlacedLayer) {
    auto layer = AddRaster(source, source->GetLayerManager()->GetRoot(), "T", kSourceWidth, kSourceHeight);
    PaintPattern(*layer->GetRenderOffscreen(), SRect{0, 0, 100, 100}, 9);
    auto area = ZTSelectArea::Create(target);
    ASSERT_TRUE(area && area->GetLayer());
    auto image = area->GetLayer()->GetRenderOffscreen();
    ASSERT_TRUE(image);
    const ZTChannel full(uint8_t(255));
    ZTVOffscreen::FillRect(image.get(), SRect{0, 0, 20, 30}, ZTRGBColor(), &full);
    auto p = Placement(SRect{0, 0, 100, 100}, 0, 0);
    p.area = area;
    auto placed = PlaceMaterialLayer(p, layer, false);
    ASSERT_TRUE(placed);
    SRect bounds{0, 0, 0, 0};
    ComputeLayerBounds(bounds, placed, kTargetWidth, kTargetHeight, false);
    EXPECT_EQ(Rect(bounds), "0 0 20 30");
}

TEST_F(LayerTransferTest, AVectorFolderBringsItsMaskAndFrameLinesFromTheRectangle) {
    auto folder = AddFolder(source, source->GetLayerManager()->GetRoot(), "V");
    constexpr int32_t kVectorFolderType = 14, kFrameKind = 3;
    folder->SetParameterInt(LayerParam::kSpecialRenderType, kVectorFolderType);
    SetLayerVectorManager(folder, std::make_shared<ZTVectorManager>(folder, std::weak_ptr<ZTBrushStyleManager>(), kFrameKind));
    auto mask = rendertest::MakeImage(kSourceWidth, kSourceHeight, 1, 1);
    // The mask's content reaches ten pixels beyond the placed rectangle on each side. That makes
    // the rectangle fully patterned and leaves source pixels just outside it that must not be
    // copied.
    PaintPattern(*mask, SRect{30, 20, 150, 120}, 21);
    folder->SetMaskOffscreen(mask, true);
    auto lines = ZTMipmap::Create(folder);
    auto base = ZTVOffscreen::CreateElement(lines);
    // The base image is initialised and painted before ResetToBase hands it to the mipmap, so the
    // frame lines are complete when the folder receives them.
    base->InitColor(kSourceWidth, kSourceHeight, 1);
    PaintPattern(*base, SRect{0, 0, kSourceWidth, kSourceHeight}, 22);
    lines->ResetToBase(base);
    folder->SetParameter(LayerParam::kMaskMipmap, lines);
    // Confirms that the type and the vector manager set above together make a vector folder;
    // otherwise the placement would test an ordinary one.
    ASSERT_TRUE(IsVectorFolder(folder, false));
    const SRect r{40, 30, 140, 110};
    auto placed = PlaceMaterialLayer(Placement(r, 5, 7), folder, false);
    ASSERT_TRUE(placed);
    ASSERT_TRUE(placed->GetMaskOffscreen());
    EXPECT_EQ(Point(placed->GetMaskOffscreenOrigin()), "0 0") << "the mask image lies at the canvas origin";
    // The 100 x 80 rectangle as it lies on the target. As the mask's origin is (0, 0), canvas and
    // image coordinates are the same here.
    const SRect at{5, 7, 5 + 100, 7 + 80};
    EXPECT_EQ(CountDifferences(rendertest::PlaneOf(*placed->GetMaskOffscreen(), at), rendertest::PlaneOf(*mask, r), false), 0);
    // The source's mask is painted at the matching place, x = 39, so an alpha of 0 shows that the
    // copy stops at the rectangle's edge.
    EXPECT_EQ(rendertest::ReadPixel(*placed->GetMaskOffscreen(), 4, 7).alpha, 0u) << "nothing left of the point";
    auto placedLines = GetComicFrameLineMipmap(placed);
    ASSERT_TRUE(placedLines && placedLines->GetBaseLevel());
    // The frame lines must be a new mipmap of the placed folder's own, not the source's shared
    // between two projects.
    ASSERT_NE(placedLines, lines);
    auto placedBase = placedLines->GetBaseLevel();
    // Frame lines and mask are placed alike, in images of equal width and with the same rectangle
    // at the same place.
    EXPECT_EQ(placedBase->GetWidth(), placed->GetMaskOffscreen()->GetWidth());
    EXPECT_EQ(CountDifferences(rendertest::PlaneOf(*placedBase, at), rendertest::PlaneOf(*base, r), false), 0);
}

// The copy of the structure has no pixels to show. If the source's mask holds data, the copy loses
// both its masking and its initial fill value; if the mask is empty, it keeps both, as the fill
// value alone then says everything about the mask.
TEST_F(LayerTransferTest, TheStructureOfAMaskingLayerDropsItsMaskingWhenTheSourceMaskHoldsData) {
    struct Case {
        const char* name;
        bool data;
        bool masking;
    } const cases[] = {{"a mask with data", true, false}, {"an empty mask", false, true}};
    for (const auto& c : cases) {
        auto layer = AddRaster(source, source->GetLayerManager()->GetRoot(), "m", 40, 40);
        auto mask = rendertest::MakeImage(40, 40, 1, 1);
        ZTVInitColorData opaque;
        opaque.DoInitialize = 1;
        opaque.AlphaValue = 0xFFFFFFFF;
        mask->SetInitColor(opaque);
        const ZTChannel half(uint8_t(128));
        // The only difference between the two cases. The half value also differs from the mask's
        // full initial value, so it is real content.
        if (c.data) ZTVOffscreen::FillRect(mask.get(), SRect{0, 0, 4, 4}, ZTRGBColor(), &half);
        layer->SetMaskOffscreen(mask, true);
        layer->SetMasking(true);
        auto copy = CopyLayerTree(Placement(SRect{0, 0, 40, 40}, 0, 0), layer);
        ASSERT_TRUE(copy && copy->GetMaskOffscreen()) << c.name;
        EXPECT_EQ(copy->IsMasking(), c.masking) << c.name;
        EXPECT_EQ(copy->GetMaskOffscreen()->GetInitColor().DoInitialize, c.masking ? 1 : 0) << c.name;
        SRect data;
        EXPECT_FALSE(copy->GetMaskOffscreen()->GetDataBounds(data)) << "no pixels: " << c.name;
    }
}

// Adds the layer effect support that the tone settings need, on top of the canvases and factories
// of the base fixture.
class ToneHandOverTest : public LayerTransferTest {
protected:
    void SetUp() override {
        LayerTransferTest::SetUp();
        RegisterLayerEffectUtility(0, 0);
    }
    std::shared_ptr<ZTMaterial> NewMaterial() { return CreateMaterial(file.path, 0, 120); }
    // Puts all eight tone settings of the material into one line, so that a single comparison
    // shows which of them is off.
    static std::string Tone(const std::shared_ptr<ZTMaterial>& m) {
        char text[160];
        std::snprintf(text, sizeof text, "%u %.1f %d %d %d %d %d %d", GetUseTone(m), GetToneLine(m), GetToneDensityType(m),
                      GetToneDensity(m), GetToneAngle(m), GetToneNoiseSize(m), GetToneNoiseDW(m), GetToneScreeningType(m));
        return text;
    }
    DBFile file = FileInRoot("tone.layer");
};

TEST_F(ToneHandOverTest, TheToneOfOneLayerGoesToTheMaterial) {
    // The values differ from each other and from the material's defaults, so a setting left out or
    // written to the wrong place changes the text.
    const auto effect = [](const std::shared_ptr<ZTLayer>& layer, int32_t on) {
        auto e = std::make_shared<ZTLayerEffectInfo>();
        e->SetToneEnabled(on, 600.0);
        e->SetToneLine(65.0);
        e->SetToneAreaKind(1);
        e->SetToneDensity(40);
        e->SetToneAngle(30);
        e->SetToneSettingA(50);
        e->SetToneSettingB(20);
        e->SetToneDotKind(3);
        layer->SetParameterLayerEffectInfo(LayerParam::kLayerEffect, e);
    };
    auto root = source->GetLayerManager()->GetRoot();
    auto toned = AddRaster(source, root, "t");
    effect(toned, 1);
    auto off = AddRaster(source, root, "o");
    effect(off, 0);
    auto fill = NewMonochromeFillLayer(source, kSourceWidth, kSourceHeight, kSourceWidth, kSourceHeight);
    SetMonochromeFillColor(fill, ZTRGBColor(uint8_t(100), uint8_t(150), uint8_t(200)));
    auto tonedFill = NewMonochromeFillLayer(source, kSourceWidth, kSourceHeight, kSourceWidth, kSourceHeight);
    effect(tonedFill, 1);
    // A tone that is off leaves the material at its defaults, even though the effect holds other
    // values, and so do two layers, even if both are toned. A fill has density type 2 where a
    // raster layer has the effect's 1. The density from a fill's colour is cut down to a whole
    // number: 44.79 gives 44, not 45.
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<ZTLayer>> layers;
        const char* tone;
    } const cases[] = {
        {"tone on", {toned}, "1 65.0 1 40 30 50 20 3"},
        {"tone on, a fill", {tonedFill}, "1 65.0 2 40 30 50 20 3"},
        {"tone off", {off}, "0 60.0 0 20 45 10 0 1"},
        // 100 - 100 x (0.298912 x 100 + 0.586611 x 150 + 0.114478 x 200) / 255 = 44.79
        {"a fill without effect: its colour's density", {fill}, "0 60.0 2 44 45 10 0 1"},
        {"two layers: the defaults", {toned, tonedFill}, "0 60.0 0 20 45 10 0 1"},
    };
    for (const auto& c : cases) {
        // A new material for each case, so that settings written by one cannot pass for the next
        // one's defaults.
        auto material = NewMaterial();
        ASSERT_TRUE(material);
        CopyLayerToneToMaterial(c.layers, material);
        EXPECT_EQ(Tone(material), c.tone) << c.name;
    }
}

TEST_F(ToneHandOverTest, TheSingleLayersToneIsSwitchedOffOnTheMaterialCanvas) {
    auto root = source->GetLayerManager()->GetRoot();
    auto toned = AddRaster(source, root, "t");
    auto e = std::make_shared<ZTLayerEffectInfo>();
    e->SetToneEnabled(1, 600.0);
    toned->SetParameterLayerEffectInfo(LayerParam::kLayerEffect, e);
    auto placed = PlaceMaterialLayer(Placement(SRect{0, 0, 64, 64}, 0, 0), toned, false);
    ASSERT_TRUE(placed);
    // The copy has to be put into the target's tree first: ClearSingleLayerTone receives the
    // source layers and the target canvas, not the copy, so it can only find it there.
    target->GetLayerManager()->GetRoot()->AppendChild(placed);
    // Starts at a value that is neither on nor off, so a query that wrote nothing would be
    // noticed.
    int32_t tone = -1;
    ASSERT_TRUE(GetLayerToneEnabled(placed, tone));
    ASSERT_EQ(tone, 1) << "the copy carries the tone";
    // The number of entries decides, even when the same layer is listed twice.
    ClearSingleLayerTone({toned, toned}, target);
    ASSERT_TRUE(GetLayerToneEnabled(placed, tone));
    EXPECT_EQ(tone, 1) << "two layers: nothing";
    ClearSingleLayerTone({toned}, target);
    ASSERT_TRUE(GetLayerToneEnabled(placed, tone));
    EXPECT_EQ(tone, 0);
    double value = 0.0;
    GetLayerToneResolution(placed, value);
    // Only the switch is turned off; the resolution stays, so switching the tone on again finds it
    // as it was.
    EXPECT_EQ(value, 600.0) << "the value is kept";
}

} // namespace

// A vector folder whose mask image ends inside the placed rectangle: where the folder lies beyond its mask's
// image its placed mask shows when the folder is masking (drawn unmasked there) and hides when not.
TEST_F(LayerTransferTest, AVectorFoldersMaskBeyondItsImageIsPlacedAsTheFolderDrawsThere) {
    for (const bool masking : {true, false}) {
        SCOPED_TRACE(masking ? "masking" : "not masking");
        auto folder = AddFolder(source, source->GetLayerManager()->GetRoot(), "V");
        constexpr int32_t kVectorFolderType = 14, kFrameKind = 3;
        folder->SetParameterInt(LayerParam::kSpecialRenderType, kVectorFolderType);
        SetLayerVectorManager(
            folder, std::make_shared<ZTVectorManager>(folder, std::weak_ptr<ZTBrushStyleManager>(), kFrameKind));
        // The 60 x 50 mask meets the placed rectangle only in the 20 x 20 square from (40, 30) to
        // (60, 50). The rest of the rectangle has no mask pixels to copy and has to be filled by
        // the rule for masking.
        auto mask = rendertest::MakeImage(60, 50, 1, 1);
        PaintPattern(*mask, SRect{0, 0, 60, 50}, 21);
        folder->SetMaskOffscreen(mask, true);
        folder->SetMasking(masking);
        ASSERT_TRUE(IsVectorFolder(folder, false));
        const SRect r{40, 30, 140, 110};
        auto placed = PlaceMaterialLayer(Placement(r, 5, 7), folder, false);
        ASSERT_TRUE(placed && placed->GetMaskOffscreen());
        EXPECT_EQ(Point(placed->GetMaskOffscreenOrigin()), "0 0");
        // The mask's own pixels, source (40, 30) to (60, 50), at (5, 7).
        int32_t differing = 0;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                differing += rendertest::ReadPixel(*placed->GetMaskOffscreen(), 5 + x, 7 + y).alpha !=
                             rendertest::ReadPixel(*mask, 40 + x, 30 + y).alpha;
        EXPECT_EQ(differing, 0);
        // Source (100, 80) lies beyond the mask's image; placed at (65, 57).
        EXPECT_EQ(rendertest::ReadPixel(*placed->GetMaskOffscreen(), 65, 57).alpha, masking ? 255u : 0u);
        // The last pixel of the placed rectangle, source (139, 109), so the fill must reach its
        // far corner.
        EXPECT_EQ(rendertest::ReadPixel(*placed->GetMaskOffscreen(), 104, 86).alpha, masking ? 255u : 0u);
    }
}

// A masking folder whose mask shows part of the placed rectangle and reaches beyond it: the placed folder shows
// what its mask shows there and hides what it hides, its mask's image covering the rectangle (a masking layer
// shows unmasked beyond its mask's image).
TEST_F(LayerTransferTest, AMaskingFoldersMaskIsPlacedShowingAndHidingAsItsSource) {
    auto folder = AddFolder(source, source->GetLayerManager()->GetRoot(), "F");
    AddRaster(source, folder, "a", kSourceWidth, kSourceHeight);
    auto mask = rendertest::MakeImage(kSourceWidth, kSourceHeight, 1, 1);
    const ZTChannel none(uint8_t(0)), full(uint8_t(255));
    // Zero is written explicitly over the whole mask before the visible square. For a masking
    // layer a block that is not held counts as shown, so leaving the rest unpainted would not hide
    // it.
    ZTVOffscreen::FillRect(mask.get(), SRect{0, 0, kSourceWidth, kSourceHeight}, ZTRGBColor(), &none);
    ZTVOffscreen::FillRect(mask.get(), SRect{0, 0, 50, 50}, ZTRGBColor(), &full);
    folder->SetMaskOffscreen(mask, true);
    folder->SetMasking(true);
    // The rectangle cuts through the visible square: of its 75 columns the first 25 are shown and
    // the other 50 hidden. The mask also reaches past it on the left, which checks that the copy
    // begins at the right column.
    const SRect r{25, 0, 100, 50};
    auto placed = PlaceMaterialLayer(Placement(r, 0, 0), folder, false);
    ASSERT_TRUE(placed && placed->GetMaskOffscreen() && placed->IsMasking());
    const auto placedMask = placed->GetMaskOffscreen();
    const SPoint o = placed->GetMaskOffscreenOrigin();
    // What a masking layer's mask shows at (x, y) of its image: beyond the image, or in a block it does not
    // hold, everything.
    const auto shown = [](ZTVOffscreen& image, int32_t x, int32_t y) {
        const auto p = rendertest::ReadPixel(image, x, y);
        return p.present ? p.alpha : 255u;
    };
    // One row is compared across the full width. Column x of the target is r.left + x in the
    // source, and the row is 25 in both because the rectangle starts at the top and is placed at
    // the top.
    int32_t differing = 0;
    for (int32_t x = 0; x < r.right - r.left; ++x)
        differing += shown(*placedMask, x - o.x, 25 - o.y) != shown(*mask, r.left + x, 25);
    EXPECT_EQ(differing, 0) << "of " << r.right - r.left;
}
