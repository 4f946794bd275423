// The canvas renderer against models of its view: a straight copy at full size, numpy's quarter turns and
// mirrors, Pillow's box reduction, the checkerboard and the pasteboard; the view conversions and the
// helpers' tables; a two-byte canvas drawn at every zoom; a failing layer failing the drawing.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/document/canvas/ZTPrecompositeListener.h"
#include "framework/document/render/SRectMapHook.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/render/ZTRender.h"
#include "framework/document/render/ZTRenderVOffscreen.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTLayerEffectUtility.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/ImagePlanes.h"

using namespace projecttest;

namespace {

// The tests build small canvases from computed patterns, draw them through ZTRender into memory
// and compare the resulting RGBA planes with a model, with a second drawing or with the same tree
// at another channel depth. A drawing takes the canvas first, then the view transform, then
// PrepareView for a target, then Draw. Canvas builders end by updating the root's mipmaps and
// invalidating its levels, so the first drawing has to composite the tree. Where two depths are
// compared, both trees come from the same seeds, which leaves the depth as their only difference.
constexpr int32_t kW = 300, kH = 200;

// Stands for a target with more device pixels than units. Only the scale matters to the rectangle
// conversions tested with it, so nothing is drawn through it.
class ScaledContext : public ZTVOffscreenGraphicContext {
public:
    explicit ScaledContext(double scale) : m_scale(scale) {}
    double GetScale() const override { return m_scale; }

private:
    double m_scale;
};

// Counts the notices sent while composites are made, which lets a test tell a rendered view from a
// reused one. The `enabled` flag of the base class is set by the test before use.
class CountingListener : public ZTPrecompositeListener {
public:
    void Notify(int32_t, int32_t, int32_t, int32_t, int32_t, double) override { ++notices; }
    int32_t notices = 0;
};

class CanvasRendererTest : public ProjectTest {
protected:
    // Makes a canvas with one painted layer. The pattern depends on the seed, the position and the
    // channel, so calls that differ only in `bytes` give the same picture at two depths; when
    // `opaque` is set the background cannot show through.
    std::shared_ptr<ZTCanvas> PatternCanvas(int32_t bytes, bool opaque, uint32_t seed = 7, int32_t width = kW,
                                            int32_t height = kH) {
        auto canvas = ZTCanvas::Create(project.root);
        canvas->Setup(SLength{double(width), 0}, SLength{double(height), 0}, 72.0, bytes);
        auto layer = ZTLayer::CreateWithColorType(canvas, width, height, SLayerColorType{}, bytes, width, height);
        EXPECT_TRUE(canvas->GetLayerManager()->GetRoot()->AppendChild(layer));
        rendertest::Paint(*layer->GetRenderOffscreen(), [&](int32_t x, int32_t y, int32_t c) {
            return rendertest::PatternValue(seed, x, y, c, opaque);
        });
        // The levels are brought up to date first and marked invalid afterwards, so the root's
        // composite is made by the drawing under test and not taken over from here.
        canvas->GetLayerManager()->GetRoot()->UpdateMipmapsToQuarter(SRect{0, 0, width, height}, false);
        canvas->GetLayerManager()->GetRoot()->GetRenderMipmap()->InvalidateLevels(false);
        return canvas;
    }
    // A layer over the canvas's others in bands of alpha 0, 85, 170 and 255.
    static std::shared_ptr<ZTLayer> BandedLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t bytes, uint32_t seed) {
        const int32_t width = canvas->GetWidthInPixels(), height = canvas->GetHeightInPixels();
        auto layer = ZTLayer::CreateWithColorType(canvas, width, height, SLayerColorType{}, bytes, width, height);
        EXPECT_TRUE(canvas->GetLayerManager()->GetRoot()->AppendChild(layer));
        rendertest::Paint(*layer->GetRenderOffscreen(), [seed](int32_t x, int32_t y, int32_t c) {
            // Channel 0 is alpha. The bands are 30 wide and 20 high and the seed shifts them: at
            // the corner seed 11 gives 11 % 4 = 3, alpha 255, and seed 13 gives 1, alpha 85.
            // Layers with different seeds thus overlap in many pairs of coverage.
            if (c == 0) return uint32_t((x / 30 + y / 20 + seed) % 4) * 85u;
            return rendertest::PatternValue(seed, x, y, c, false);
        });
        return layer;
    }
    // A mask of every alpha in diagonal ramps, inset by (left, top) and as much at the far sides.
    static void RampMask(const std::shared_ptr<ZTCanvas>& canvas, const std::shared_ptr<ZTLayer>& layer, int32_t bytes,
                         int32_t left, int32_t top, bool masking) {
        auto mask = ZTVOffscreen::CreateElement(layer);
        // The inset is taken off twice, once for each side: with (20, 20) a 300 by 200 canvas gets
        // a mask of 260 by 160. Outside it lies a border that the mask does not cover, so the
        // masking bit has something to decide.
        mask->InitAlpha(canvas->GetWidthInPixels() - 2 * left, canvas->GetHeightInPixels() - 2 * top, bytes);
        // The ramp starts again at 256: the pixel (100, 100) has 300 % 256 = 44.
        rendertest::Paint(*mask, [](int32_t x, int32_t y, int32_t) { return uint32_t((x + 2 * y) % 256); });
        layer->SetMaskOffscreen(mask, true);
        layer->SetMaskOffscreenOffset(left, top);
        layer->SetMasking(masking);
    }
    // The largest difference of two views' samples; a pixel clear in both has no colour to compare.
    static int32_t WorstDifference(const testkit::Plane& a, const testkit::Plane& b) {
        int32_t w = 0;
        // Samples lie four to a pixel with alpha last, so `i | 3` is the alpha of the pixel that
        // sample i belongs to. Alpha itself is compared everywhere, and colour as soon as one of
        // the two views is not clear. Both planes must have the same size, since b is read by a's
        // index.
        for (size_t i = 0; i < a.bytes.size(); ++i)
            if (i % 4 == 3 || a.bytes[i | 3] != 0 || b.bytes[i | 3] != 0)
                w = std::max(w, std::abs(int32_t(a.bytes[i]) - b.bytes[i]));
        return w;
    }
    static testkit::Plane DrawView(ZTRender& render, bool* drawn = nullptr) { return rendertest::DrawView(render, drawn); }
    // The canvas at full size without the background.
    static testkit::Plane BareView(const std::shared_ptr<ZTCanvas>& canvas) {
        ZTRender render;
        // The checkerboard would fill the clear parts and hide differences in alpha, so
        // comparisons of two trees are made without it.
        render.SetShowBackground(0);
        render.SetCanvas(canvas);
        render.SetViewTransform(100, 0, 0, 0);
        return DrawView(render);
    }
    static testkit::Plane LayerPlane(const std::shared_ptr<ZTCanvas>& canvas) {
        // Child 0 is the patterned layer of PatternCanvas; layers appended later do not change
        // what this returns.
        auto image = canvas->GetLayerManager()->GetRoot()->GetChildAt(0)->GetRenderOffscreen();
        return rendertest::PlaneOf(*image, image->GetBounds());
    }

    Project project;
};

} // namespace

TEST_F(CanvasRendererTest, HelpersFollowTheirTables) {
    // Kind 0 answers 0 at both scales. Kind 1 answers 1 at 1.0 and 0.75 but 3 at 2.0 and at 0.5,
    // so a mild reduction is treated differently from a strong one. Kind 3 answers 1 at full size
    // and above and 3 below it.
    struct Choice {
        int32_t kind;
        double scale;
        int32_t want;
    } choices[] = {{0, 2.0, 0}, {0, 0.3, 0}, {1, 2.0, 3}, {1, 1.0, 1}, {1, 0.75, 1}, {1, 0.5, 3}, {2, 0.75, 3},
                   {3, 2.0, 1}, {3, 0.75, 3}, {3, 1.0, 1}, {2, 0.25, 3}};
    for (const auto& c : choices)
        EXPECT_EQ(ZTRender::ChooseResampling(c.kind, c.scale), c.want) << c.kind << " at " << c.scale;
    // The six numbers are two rows of three: x' = m0 x + m1 y + m2, and the same for y'. The
    // quarter turn maps (x, y) to (-y, x), so a 10 by 20 rectangle lands on x from -20 to 0 and y
    // from 0 to 10, with its edges put back in order.
    const double identity[6] = {1, 0, 0, 0, 1, 0}, quarter[6] = {0, -1, 0, 1, 0, 0};
    EXPECT_EQ(TransformRectBounds(identity, SRectD{1, 2, 3, 4}), (SRectD{1, 2, 3, 4}));
    EXPECT_EQ(TransformRectBounds(quarter, SRectD{0, 0, 10, 20}), (SRectD{-20, 0, 0, 10}));
    // With mode 0 a width a hair under 2.5 gives 3, where plain rounding would give 2, so a small
    // error in the matrix does not lose a pixel; negative widths go away from zero in the same
    // way. Mode 1 counts the pixels touched: 0.5 to 2.2 touches pixels 0, 1 and 2.
    EXPECT_EQ(RectSizeRounded(SRectD{0, 0, 2.49999999, 1}, 0), std::make_pair(3, 1));
    EXPECT_EQ(RectSizeRounded(SRectD{0, 0, -2.5, 1}, 0).first, -3);
    EXPECT_EQ(RectSizeRounded(SRectD{0.5, 0, 2.2, 1}, 1), std::make_pair(3, 1));
    EXPECT_EQ(GetDrawWorkerLimit(), 0);
    EXPECT_EQ(GetRenderSwitch(), 0);
    SRenderColorSet colors;
    const SRenderBackground b = ZTRender::MakeColorQuads(colors, 1, 0);
    EXPECT_EQ(std::vector<int>(b.checkerColor[1], b.checkerColor[1] + 4), (std::vector<int>{204, 204, 204, 0}));
    EXPECT_EQ(std::vector<int>(b.fillColor, b.fillColor + 4), (std::vector<int>{200, 200, 200, 0}));
    // A shift of 4 means squares of 1 << 4 = 16 pixels, the size that the checkerboard test
    // measures in a drawn view.
    EXPECT_EQ(b.checkerShift, 4);
    EXPECT_EQ(b.checkerFlag, 1);
    EXPECT_EQ(b.fillFlag, 0);
}

TEST_F(CanvasRendererTest, RectangleStepsOfBlockPasses) {
    // Right and bottom edges are exclusive: rectangles that share the edge x = 10 join into one
    // but do not meet. A rectangle without width, such as 500 to 500, adds nothing to a union
    // however high it is.
    struct Case {
        SRect a, b, unionWant, meetWant;
        bool joined, meets;
    } cases[] = {
        {{0, 0, 10, 10}, {20, 5, 30, 8}, {0, 0, 30, 10}, {0, 0, 0, 0}, true, false},
        {{500, 500, 500, 900}, {1, 2, 3, 4}, {1, 2, 3, 4}, {0, 0, 0, 0}, true, false},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 20, 10}, {0, 0, 0, 0}, true, false},
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {0, 0, 20, 20}, {5, 5, 10, 10}, true, true},
    };
    for (const auto& c : cases) {
        // The results start from values no case expects, so a function that returned without
        // writing would be noticed. When there is no overlap the result has to be set to zeros,
        // not left alone.
        SRect u{7, 7, 7, 7}, m{7, 7, 7, 7};
        EXPECT_EQ(UnionRects(c.a, c.b, u), c.joined);
        EXPECT_EQ(u, c.unionWant);
        EXPECT_EQ(IntersectRects(c.a, c.b, m), c.meets);
        EXPECT_EQ(m, c.meetWant);
    }
    // With two empty rectangles the union returns false and leaves the output as it was, unlike
    // the intersection, which clears it.
    SRect kept{1, 2, 3, 4};
    EXPECT_FALSE(UnionRects(SRect{5, 5, 5, 5}, SRect{0, 0, 0, 9}, kept));
    EXPECT_EQ(kept, (SRect{1, 2, 3, 4}));
    // The output may be the same object as an input, so the edges must not be read again after
    // they have been overwritten.
    SRect same{0, 0, 10, 10};
    EXPECT_TRUE(IntersectRects(same, SRect{4, 2, 30, 8}, same));
    EXPECT_EQ(same, (SRect{4, 2, 10, 8}));
    // A hook without a function passes the rectangle through unchanged.
    SRectMapHook plain;
    SRect mapped;
    plain.Map(1, 2, 3, 4, mapped);
    EXPECT_EQ(mapped, (SRect{1, 2, 3, 4}));
    int32_t shift = 100;
    // The lambda captures nothing, so the distance reaches it through the data pointer, which must
    // stay valid as long as the hook is used. Both x edges move by 100 and the size is kept.
    SRectMapHook hook{[](SRect r, SRect& out, void* data) {
                          r.Offset(*static_cast<int32_t*>(data), 0);
                          out = r;
                      },
                      &shift};
    hook.Map(1, 2, 3, 4, mapped);
    EXPECT_EQ(mapped, (SRect{101, 2, 103, 4}));
}

TEST_F(CanvasRendererTest, FullSizeViewCopiesTheLevelExactly) {
    // The layer is opaque because the background is left on here; any clear pixel would show the
    // checkerboard and differ from the layer.
    auto canvas = PatternCanvas(1, true);
    ZTRender render;
    render.SetCanvas(canvas);
    render.SetViewTransform(100, 0, 0, 0);
    EXPECT_EQ(render.GetLevel(), 0);
    EXPECT_EQ(render.GetViewSize(), std::make_pair(kW, kH));
    const double* m = render.GetLevelToViewMatrix();
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{1, 0, 0, 0, 1, 0}));
    bool drawn = false;
    const auto view = DrawView(render, &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(view.bytes == LayerPlane(canvas).bytes);
}

TEST_F(CanvasRendererTest, TurnsMirrorsAndReductionsMatchNumpyAndPillow) {
    auto canvas = PatternCanvas(1, true);
    testkit::WritePlane("layer", LayerPlane(canvas));
    // The turn and the mirror only move pixels and must match exactly; a reduction averages them,
    // so a difference of 2 is let through for rounding. The turn also swaps the sides, which the
    // script checks by comparing shapes before values.
    struct View {
        const char* name;
        double zoom, angle;
        int32_t mirror, maxLevel, interpolation;
        const char* model;
        int32_t tolerance;
    } views[] = {
        {"turn", 100, 90, 0, -1, 1, "np.rot90(a, -1)", 0},
        {"mirror", 100, 0, 1, -1, 1, "a[:, ::-1]", 0},
        {"half", 50, 0, 0, 0, 1, "np.asarray(Image.fromarray(a).resize((a.shape[1] // 2, a.shape[0] // 2), Image.BOX))", 2},
    };
    std::vector<std::string> lines;
    for (const auto& v : views) {
        ZTRender render;
        // A limit of 0 keeps the halved view on the full-size level, so the whole reduction is
        // left to the resampling, as the residual scale of 0.5 confirms. Otherwise a stored half
        // level could answer and the kernel would go untested.
        render.SetMaxLevel(v.maxLevel);
        render.SetInterpolation(v.interpolation);
        render.SetCanvas(canvas);
        render.SetViewTransform(v.zoom, v.angle, v.mirror, 0);
        if (std::string(v.name) == "half") {
            EXPECT_EQ(render.GetLevel(), 0);
            EXPECT_DOUBLE_EQ(render.GetResidualScale(), 0.5);
        }
        testkit::WritePlane(v.name, DrawView(render));
        // The script splits each line at the bars and evaluates the middle part, so a model must
        // not contain a bar itself. It prints one line for each view even when the shapes differ.
        lines.push_back(std::string(v.name) + "|" + v.model + "|" + std::to_string(v.tolerance));
    }
    const auto answers = testkit::RunPythonWithPlanes(
        "import sys\nimport numpy as np\nfrom PIL import Image\n"
        "a = load_plane('layer')\n"
        "for line in sys.stdin:\n"
        "    name, model, tol = line.strip().split('|')\n"
        "    want = eval(model)\n"
        "    got = load_plane(name)\n"
        "    if want.shape != got.shape:\n"
        "        print(name, 'shape', want.shape, got.shape); continue\n"
        "    d = np.abs(want.astype(int) - got.astype(int)).max()\n"
        "    print(name, 'ok' if d <= int(tol) else 'differs by %d' % d)\n",
        lines);
    // Has to hold before the loop, which uses the answer's index to find the view's name.
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], std::string(views[i].name) + " ok");
}

TEST_F(CanvasRendererTest, CheckerboardAndPasteboardAroundTheImage) {
    auto canvas = ZTCanvas::Create(project.root);
    canvas->Setup(SLength{double(kW), 0}, SLength{double(kH), 0}, 72.0, 1);
    ZTRender render;
    render.SetCanvas(canvas);
    render.SetViewTransform(100, 0, 0, 0);
    // A transparent canvas shows 16-pixel squares of 255 and 204 anchored at the view's corner.
    const auto view = DrawView(render);
    for (int32_t y = 0; y < kH; y += 7)
        for (int32_t x = 0; x < kW; x += 5) {
            // The square's column and row are added and an odd sum is the darker one: (16, 0)
            // gives 1 and 204, (16, 16) gives 2 and 255.
            const uint8_t want = ((x >> 4) + (y >> 4)) % 2 ? 204 : 255;
            const uint8_t* p = view.At(y, x);
            ASSERT_TRUE(p[0] == want && p[1] == want && p[2] == want && p[3] == 255)
                << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
        }
    // A target wider than the image: the image in its middle, the pasteboard around it.
    rendertest::ContextOver over(kW + 40, kH + 20);
    const auto& target = over.image;
    const SRenderTarget t = over.Target();
    render.PrepareView(t, t.area, 0, 0);
    ASSERT_TRUE(render.Draw(t, t.area));
    const auto drawn = rendertest::PlaneOf(*target, target->GetBounds());
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {19, 50}, {kW + 39, kH + 19}, {100, 5}}) {
        const uint8_t* p = drawn.At(y, x);
        EXPECT_TRUE(p[0] == 200 && p[1] == 200 && p[2] == 200) << x << "," << y << ": " << int(p[0]) << " " << int(p[3]);
    }
    const uint8_t* inside = drawn.At(10, 20);  // view (0, 0)
    EXPECT_EQ(inside[0], 255);
    const uint8_t* second = drawn.At(10, 36);  // view (16, 0)
    EXPECT_EQ(second[0], 204);
    // With the background off the view keeps the canvas's transparency.
    ZTRender bare;
    bare.SetShowBackground(0);
    bare.SetCanvas(canvas);
    bare.SetViewTransform(100, 0, 0, 0);
    EXPECT_EQ(DrawView(bare).At(3, 3)[3], 0);
}

TEST_F(CanvasRendererTest, ContextScaleSnapsTheViewRectangle) {
    auto canvas = PatternCanvas(1, true);
    ZTRender render;
    render.SetCanvas(canvas);
    render.SetViewTransform(100, 0, 0, 0);
    ScaledContext context(2.0);
    // Target (0, 0, 150, 100) at scale 2 covers the view exactly: offset 0.
    const SRenderTarget t{&context, SRect{0, 0, 150, 100}};
    // Halved by the scale, the view of 300 by 200 fits the target's 150 by 100 exactly, so
    // centring leaves nothing over.
    EXPECT_EQ(render.GetTargetOffset(t, SRect{0, 0, kW, kH}, 0, 0), (SPoint{0, 0}));
    EXPECT_EQ(render.TargetRectToView(t, SRect{10, 20, 30, 41}), (SRect{20, 40, 60, 82}));
    // Odd view edges snap down to even ones; right and bottom move by as much.
    render.SetScroll(1, -1);
    // The scroll is subtracted after scaling: left 20 - 1 = 19 and top 40 + 1 = 41.
    EXPECT_EQ(render.TargetRectToView(t, SRect{10, 20, 30, 41}), (SRect{19, 41, 59, 83}));
    // Left and top go down from 19 and 41 to 18 and 40 while right and bottom go up from 59 and 83
    // to 60 and 84, so the result still covers all that was asked for, in whole target units.
    EXPECT_EQ(render.TargetRectToViewBounded(t, SRect{10, 20, 30, 41}), (SRect{18, 40, 60, 84}));
    // A rectangle wholly outside the view becomes the empty one at the origin and does not keep
    // its negative edges.
    EXPECT_EQ(render.TargetRectToViewBounded(t, SRect{-500, -500, -400, -400}), (SRect{0, 0, 0, 0}));
}

TEST_F(CanvasRendererTest, DrawingTwiceRendersOnce) {
    auto canvas = PatternCanvas(1, true);
    auto listener = std::make_shared<CountingListener>();
    listener->enabled = 1;
    // Set before the first drawing, so that the notices of the first composite are counted.
    canvas->SetPrecompositeListener(listener);
    ZTRender render;
    render.SetCanvas(canvas);
    render.SetViewTransform(50, 0, 0, 0);
    const auto [w, h] = render.GetViewSize();
    rendertest::ContextOver over(w, h);
    const auto& target = over.image;
    const SRenderTarget t = over.Target();
    render.PrepareView(t, t.area, 0, 0);
    ASSERT_TRUE(render.Draw(t, t.area));
    const int32_t first = listener->notices;
    // Without this the equal counts below would also hold for a listener that is never called.
    EXPECT_GT(first, 0);
    const auto once = rendertest::PlaneOf(*target, target->GetBounds());
    ASSERT_TRUE(render.Draw(t, t.area));
    EXPECT_EQ(listener->notices, first);
    EXPECT_TRUE(rendertest::PlaneOf(*target, target->GetBounds()).bytes == once.bytes);
}

TEST_F(CanvasRendererTest, TwoByteCanvasIsDrawnAtEveryZoom) {
    // Seen failing first: the resampling kernels took only one-byte levels and the view came out blank.
    auto wide = PatternCanvas(2, true);
    auto narrow = PatternCanvas(1, true);
    // The views go from a straight copy through a halving and a quarter turn to a reduction with a
    // slanted angle, so that different ways of resampling meet two-byte levels.
    struct View {
        double zoom, angle;
    } views[] = {{100, 0}, {50, 0}, {100, 90}, {25, 15}};
    for (const auto& v : views) {
        SCOPED_TRACE(std::to_string(v.zoom) + " at " + std::to_string(v.angle));
        ZTRender a, b;
        a.SetInterpolation(1);
        b.SetInterpolation(1);
        a.SetCanvas(wide);
        b.SetCanvas(narrow);
        a.SetViewTransform(v.zoom, v.angle, 0, 0);
        b.SetViewTransform(v.zoom, v.angle, 0, 0);
        bool drawn = false;
        const auto got = DrawView(a, &drawn);
        // Checked on its own because a failed drawing should be reported as such and not only as a
        // difference in pixels.
        EXPECT_TRUE(drawn);
        const auto want = DrawView(b);
        ASSERT_EQ(got.bytes.size(), want.bytes.size());
        int32_t worst = 0;
        for (size_t i = 0; i < got.bytes.size(); ++i) worst = std::max(worst, std::abs(int32_t(got.bytes[i]) - want.bytes[i]));
        // One step is allowed because the two depths round at different points on the way to the
        // one-byte view.
        EXPECT_LE(worst, 1);
    }
}

// One tree at one and two bytes a channel: an opaque base and a half-covered layer over it by each mode,
// at full and partial opacity, plain, through a mask of the canvas's depth (with and without the masking
// bit) and clipped onto a half-covered layer of the same mode. The two views agree within 2 (a clear pixel
// has no colour to compare).
TEST_F(CanvasRendererTest, TwoByteAndOneByteViewsOfOneTreeAgree) {
    enum Kind { kPlain, kMasked, kMaskedInside, kClipped };
    // Layers are appended from the bottom up, so the clip base has to come before the layer that
    // is clipped to it. The clip composites are updated once the clipping bit is set, and the
    // root's levels are invalidated last, when the tree is complete.
    const auto build = [&](int32_t bytes, int32_t mode, int32_t opacity, Kind kind) {
        auto canvas = PatternCanvas(bytes, true);
        auto root = canvas->GetLayerManager()->GetRoot();
        if (kind == kClipped) BandedLayer(canvas, bytes, 13)->SetComposite(mode);
        auto layer = BandedLayer(canvas, bytes, 11);
        layer->SetComposite(mode);
        layer->SetOpacity(opacity);
        // Both masked kinds get the same mask; they differ only in the masking bit, which is
        // passed as false for the second.
        if (kind == kMasked || kind == kMaskedInside) RampMask(canvas, layer, bytes, 20, 20, kind == kMasked);
        if (kind == kClipped) {
            layer->SetClipping(true);
            canvas->GetLayerManager()->UpdateClipComposites(kW, kH, bytes);
        }
        root->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, false);
        root->GetRenderMipmap()->InvalidateLevels(false);
        return BareView(canvas);
    };
    // A fill of its own colour (no blocks: its initial colour alone) over the base, at both depths.
    for (int32_t mode : {0, 2}) {
        SCOPED_TRACE("fill of mode " + std::to_string(mode));
        testkit::Plane views[2];
        for (int32_t bytes : {1, 2}) {
            auto canvas = PatternCanvas(bytes, true);
            // The fill is created with one byte a channel on both canvases, so the two-byte view
            // also has to blend a source of the other depth.
            auto fill = ZTLayer::CreateWithColorType(canvas, kW, kH, SLayerColorType{}, 1, kW, kH);
            ZTVInitColorData red;
            red.DoInitialize = 1;
            red.AlphaValue = 0xFFFFFFFFu;
            red.ImageValues = {0, 0, 0xFFFFFFFFu, 0};
            // The colour is set on every level and not just the base, since a reduced view would
            // read a level of its own.
            for (int32_t level = 0; level < fill->GetRenderMipmap()->GetLevelCount(); ++level)
                fill->GetRenderMipmap()->GetLevel(level)->SetInitColor(red);
            fill->SetOpacity(128);
            fill->SetComposite(mode);
            EXPECT_TRUE(canvas->GetLayerManager()->GetRoot()->AppendChild(fill));
            views[bytes - 1] = BareView(canvas);
        }
        EXPECT_LE(WorstDifference(views[0], views[1]), 2);
        // Two views that both left the fill out would agree perfectly; a changed sample shows that
        // it took part.
        EXPECT_NE(views[0].At(10, 10)[1], LayerPlane(PatternCanvas(1, true)).At(10, 10)[1]) << "the fill is drawn";
    }
    for (int32_t mode = 0; mode <= 37; ++mode)
        for (Kind kind : {kPlain, kMasked, kMaskedInside, kClipped})
            for (int32_t opacity : {256, 160}) {
                // Full opacity is tried for the plain layers only. That leaves five pairs of views
                // for each of the 38 modes, 190 in all, which keeps the running time within
                // reason.
                if (kind != kPlain && opacity != 160) continue;
                SCOPED_TRACE("mode " + std::to_string(mode) + " kind " + std::to_string(kind) + " opacity " +
                             std::to_string(opacity));
                EXPECT_LE(WorstDifference(build(2, mode, opacity, kind), build(1, mode, opacity, kind)), 2);
            }
}

// Under each mode, a clip-group base at partial opacity (unmasked over an opaque canvas, masked over a
// part-transparent one) holding layers the two-byte blend draws (multiply through a mask, normal, behind),
// over a masked multiply layer, at one and two bytes a channel: the two views agree within 2. A blend that
// magnifies steps (colour burn, hard mix) reads what the layers beneath made, so those must end as at one
// byte to the last step.
TEST_F(CanvasRendererTest, TwoByteAndOneByteViewsOfClipGroupsAgreeUnderEveryMode) {
    // Smaller than the other canvases because each pair here draws two trees of six layers, for 38
    // modes and two kinds of ground.
    constexpr int32_t width = 272, height = 48;
    const auto build = [&](int32_t bytes, int32_t mode, bool opaque) {
        auto canvas = PatternCanvas(bytes, opaque, 7, width, height);
        auto beneath = BandedLayer(canvas, bytes, 5);
        beneath->SetComposite(2);
        beneath->SetOpacity(160);
        RampMask(canvas, beneath, bytes, 12, 4, true);
        auto base = BandedLayer(canvas, bytes, 13);
        base->SetComposite(mode);
        // Over the opaque canvas the base is fairly strong at 160 of 256; over the
        // part-transparent one it drops to 60 and is masked too, so the group has very little
        // coverage and rounding errors weigh more.
        base->SetOpacity(opaque ? 160 : 60);
        if (!opaque) RampMask(canvas, base, bytes, 20, 8, true);
        // The clipped layers follow each other directly above the base and take seeds 11, 12 and
        // 13, so their bands of alpha are shifted against each other.
        const struct {
            int32_t mode, opacity;
            bool masked;
        } clipped[] = {{2, 160, true}, {0, 100, false}, {29, 160, false}};
        uint32_t seed = 11;
        for (const auto& c : clipped) {
            auto layer = BandedLayer(canvas, bytes, seed++);
            layer->SetComposite(c.mode);
            layer->SetOpacity(c.opacity);
            if (c.masked) RampMask(canvas, layer, bytes, 16, 6, true);
            layer->SetClipping(true);
        }
        // Called once after the whole group is in place, since the group's composite depends on
        // which layers carry the clipping bit.
        canvas->GetLayerManager()->UpdateClipComposites(width, height, bytes);
        auto root = canvas->GetLayerManager()->GetRoot();
        root->UpdateMipmapsToQuarter(SRect{0, 0, width, height}, false);
        root->GetRenderMipmap()->InvalidateLevels(false);
        return BareView(canvas);
    };
    for (int32_t mode = 0; mode <= 37; ++mode)
        for (bool opaque : {true, false}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + (opaque ? " over an opaque canvas" : " over a part-transparent one"));
            EXPECT_LE(WorstDifference(build(2, mode, opaque), build(1, mode, opaque)), 2);
        }
}

// A layer with each effect (a solid edge, a watercolour edge, a tone, the texture map) over the base, at one
// and two bytes a channel: the two views agree within 2.
TEST_F(CanvasRendererTest, TwoByteAndOneByteViewsOfALayerWithEffectsAgree) {
    enum Effect { kSolidEdge, kWaterEdge, kTone, kTexture, kLine };
    const auto build = [&](int32_t bytes, Effect effect) {
        auto canvas = PatternCanvas(bytes, true);
        auto layer = ZTLayer::CreateWithColorType(canvas, kW, kH, SLayerColorType{}, bytes, kW, kH);
        EXPECT_TRUE(canvas->GetLayerManager()->GetRoot()->AppendChild(layer));
        // The shape keeps well clear of the canvas's sides, so an edge effect has room around it.
        // Its left part is opaque and its right part has alpha 160, so effects meet both kinds of
        // coverage. Colours change only every 8 pixels, which gives flat tiles with borders
        // between them.
        rendertest::Paint(*layer->GetRenderOffscreen(), [](int32_t x, int32_t y, int32_t c) {
            const bool inside = x > 60 && x < 240 && y > 50 && y < 150;
            if (c == 0) return inside ? (x < 150 ? 255u : 160u) : 0u;
            return rendertest::PatternValue(5, x / 8, y / 8, c, false);
        });
        // Must come before the next line, which dereferences the layer's effect information.
        EXPECT_TRUE(AttachLayerEffect(layer));
        ZTLayerEffectInfo& info = *GetLayerEffectInfo(layer);
        if (effect == kSolidEdge || effect == kWaterEdge) {
            SetLayerEdgeEnabled(layer, 1);
            info.SetEdgeWidth(4.0);
            info.SetEdgeColor(ZTRGBColor(uint8_t(20), uint8_t(200), uint8_t(90)));
            info.waterEdge = effect == kWaterEdge ? 1 : 0;
        } else if (effect == kTone) {
            SetLayerToneEnabled(layer, 1, 72.0);
        } else if (effect == kLine) {
            info.lineEnabled = 1;
            // The line effect works from a cache, which is filled here after the flag is set and
            // before the layer is drawn.
            UpdateLayerLineCache(layer);
        } else {
            info.SetTextureEnabled(1);
            info.SetTextureStrength(60);
        }
        auto root = canvas->GetLayerManager()->GetRoot();
        root->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, false);
        root->GetRenderMipmap()->InvalidateLevels(false);
        return BareView(canvas);
    };
    const auto base = LayerPlane(PatternCanvas(1, true));
    for (Effect effect : {kSolidEdge, kWaterEdge, kTone, kTexture, kLine}) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        const auto narrow = build(1, effect), wide = build(2, effect);
        int32_t worst = 0, changed = 0;
        // Every sample is compared, colour under clear pixels included, because the opaque base
        // leaves no pixel of either view clear.
        for (size_t i = 0; i < narrow.bytes.size(); ++i) {
            worst = std::max(worst, std::abs(int32_t(narrow.bytes[i]) - wide.bytes[i]));
            changed += narrow.bytes[i] != base.bytes[i];
        }
        EXPECT_LE(worst, 2);
        // The shape covers 179 by 99 pixels, so a layer that is drawn changes far more samples
        // than this; a missing one would change none and make the agreement worthless.
        EXPECT_GT(changed, 1000) << "the layer is drawn";
    }
}

namespace {

// Stands in for a layer's own drawing and always throws, which lets the test follow a failure from
// a layer out to the result of Draw.
void FailingDraw(std::shared_ptr<ZTLayer>, SRect, std::shared_ptr<ZTProgress>) {
    throw std::runtime_error("the layer cannot draw");
}

} // namespace

TEST_F(CanvasRendererTest, ALayerThatFailsFailsTheDrawingAndLeavesTheViewPending) {
    // Seen failing first: the failure was dropped, the stale level resampled and the view marked valid.
    auto canvas = PatternCanvas(1, true);
    auto layer = canvas->GetLayerManager()->GetRoot()->GetChildAt(0);
    // With the bit cleared and the function installed, marking the whole area updated gives the
    // layer something to redraw, so the drawing below has to run into the exception.
    layer->SetTypeFlags(LayerBits::kTypeRenderOwn, false);
    SetLayerDrawToRenderOffscreen(layer, &FailingDraw, 1);
    layer->GetRenderOffscreen()->MarkRectUpdated(0, 0, kW, kH);
    ZTRender render;
    render.SetCanvas(canvas);
    render.SetViewTransform(100, 0, 0, 0);
    // Starts as true, so the false expected below must have been reported by the drawing.
    bool drawn = true;
    DrawView(render, &drawn);
    EXPECT_FALSE(drawn);
    // A view marked valid here would be shown again from its old pixels and the failed area would
    // not be retried.
    EXPECT_FALSE(render.GetViewOffscreen()->IsAreaValid(SRect{0, 0, kW, kH}));
    // Once the layer draws again, the next drawing completes.
    SetLayerDrawToRenderOffscreen(layer, nullptr, 0);
    // Nothing marks the area updated again and the same renderer is used, so this drawing has to
    // pick up what the failure left pending.
    layer->SetTypeFlags(LayerBits::kTypeRenderOwn, true);
    DrawView(render, &drawn);
    EXPECT_TRUE(drawn);
}

TEST_F(CanvasRendererTest, ViewsAreTheSameWithOneTwoAndEightWorkers) {
    // The pattern is not opaque, so blending with the background is part of what must not depend
    // on how the work is split.
    auto canvas = PatternCanvas(1, false, 11);
    std::vector<testkit::Plane> planes;
    for (int32_t workers : {1, 2, 8}) {
        ZTParallelLoop::SetWorkerCount(workers);
        // A fresh composite each time.
        canvas->GetLayerManager()->GetRoot()->GetRenderMipmap()->InvalidateLevels(false);
        ZTRender render;
        render.SetInterpolation(1);
        render.SetCanvas(canvas);
        // A scale of 75 % with a turn of 30 degrees makes the view go through resampling, where a
        // pixel near the border of one worker's share needs neighbours from another's.
        render.SetViewTransform(75, 30, 0, 1);
        planes.push_back(DrawView(render));
    }
    // The count is set for the whole process, so it is put back here; tests that run later would
    // otherwise keep using eight workers.
    ZTParallelLoop::SetWorkerCount(0);
    EXPECT_TRUE(planes[0].bytes == planes[1].bytes);
    EXPECT_TRUE(planes[0].bytes == planes[2].bytes);
}

TEST_F(CanvasRendererTest, WithoutACompositeNothingIsSetOrDrawn) {
    auto canvas = PatternCanvas(1, true);
    // Unloading takes the composite away while the canvas object stays, so the renderer is given a
    // canvas that is not null but has nothing to draw from.
    canvas->Unload(1);
    ZTRender render;
    render.SetCanvas(canvas);
    render.SetViewTransform(100, 90, 0, 0);
    EXPECT_FALSE(render.GetViewOffscreen());
    // The transform asked for a turn of 90 degrees, yet no view is made and the level stays at 0.
    EXPECT_EQ(render.GetLevel(), 0);
    rendertest::ContextOver over(10, 10);
    EXPECT_FALSE(render.Draw(over.Target(), SRect{0, 0, 10, 10}));
    // A refused drawing must not touch its target either: not even the first block has been
    // allocated.
    EXPECT_FALSE(over.image->IsBlockAllocated(0));
}
