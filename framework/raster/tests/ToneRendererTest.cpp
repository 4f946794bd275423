// The tone renderer end to end: settings and their cache, the block loop at cached and other scales, and
// the pixel writers of every drawing kind on real tiled images.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "framework/raster/ZTOrderedDither.h"
#include "framework/raster/ZTToneRenderer.h"
#include "framework/raster/ZTToneShapes.h"
#include "framework/raster/ZTToneWriter.h"
#include "framework/raster/tests/ImageTestKit.h"

using namespace Zantor;

namespace {

class ToneRendererTest : public imagetest::ImageTest {};

// The defaults are the arguments of SetToneSettings in their order, so a test names just the
// values it is about. At 600 dots and 60 lines an inch the cell period is 10 pixels at scale 1,
// and most expected numbers below start from that.
struct Settings {
    int32_t densitySource = 1, displayMode = 1, screeningType = 1, followViewScale = 1;
    double resolution = 600.0;
    int32_t density = 30, multiplier = 256, useMultiplier = 0;
    double lineCount = 60.0;
    int32_t angle = 45, noiseSize = 100, noiseStretch = 0;
};

// The call is positional and many neighbours share the type int32_t, so two swapped fields would
// still compile. Keep the order in step with SetToneSettings.
void Apply(ZTToneRenderer& r, const Settings& s) {
    r.SetToneSettings(s.densitySource, s.displayMode, s.screeningType, s.followViewScale, s.resolution, s.density,
                      s.multiplier, s.useMultiplier, s.lineCount, s.angle, s.noiseSize, s.noiseStretch);
}

// Density from the source image.
Settings FromImage(int32_t displayMode, int32_t type, double lineCount) {
    // The fixed density keeps its default of 30 here. Angle, resolution and the noise values stay
    // at the defaults too, so tests pick the drawing kind through the display mode, type and line
    // count alone.
    Settings s;
    s.densitySource = 3;
    s.displayMode = displayMode;
    s.screeningType = type;
    s.lineCount = lineCount;
    return s;
}

// Alpha and first colour value of every pixel of rect, row by row; -1 where the block holds no data.
struct Plane {
    SRect rect{0, 0, 0, 0};
    std::vector<int64_t> alpha, colour;
    // The index is relative to the rectangle's own corner, not to the image. For a rectangle from
    // (10, 20) that is 20 wide, At(12, 21) reads element 1 * 20 + 2 = 22.
    int64_t At(int32_t x, int32_t y) const { return alpha[size_t((y - rect.top) * (rect.right - rect.left) + x - rect.left)]; }
};

Plane Read(ZTVOffscreen& image, const SRect& rect) {
    Plane p;
    p.rect = rect;
    // The lock takes 0 here and 1 in Fill, which writes. A failed lock is reported with EXPECT
    // because gtest's ASSERT macros return without a value and so cannot stand in a function that
    // returns a Plane.
    ZTVOffscreenAccessor a(&image);
    EXPECT_TRUE(a.Lock(0, rect));
    const int32_t c = image.GetChannelDepth();
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            // This call moves the accessor to the pixel, and the alpha and colour addresses below
            // take no coordinates but refer to it. It therefore has to come first for each pixel.
            if (!a.PixelAddress(x, y)) {
                p.alpha.push_back(-1);
                p.colour.push_back(-1);
                continue;
            }
            p.alpha.push_back(imagetest::Get(a.AlphaAddress(), c));
            // An image that holds alpha alone has no colour address and reads as -1. The cast
            // gives both arms of the choice a signed type, so that -1 stays below every stored
            // value.
            p.colour.push_back(a.ColorAddress() ? int64_t(imagetest::Get(a.ColorAddress(), c)) : -1);
        }
    return p;
}

// Every pixel of rect set to alpha and (for images with colour) every colour value to colour.
void Fill(ZTVOffscreen& image, const SRect& rect, uint32_t alpha, uint32_t colour) {
    ZTVOffscreenAccessor a(&image);
    // A fatal assertion leaves Fill only, and the calling test carries on. The failure is still
    // recorded against that test.
    ASSERT_TRUE(a.Lock(1, rect));
    const int32_t c = image.GetChannelDepth();
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            ASSERT_TRUE(a.PixelAddress(x, y));
            imagetest::Set(a.AlphaAddress(), c, alpha);
            // Colour values lie side by side, each c bytes wide. Without a colour address the loop
            // does not run, so the same helper serves images that hold only alpha.
            for (int32_t k = 0; a.ColorAddress() && k < a.GetChannelImageCount(); ++k)
                imagetest::Set(a.ColorAddress() + k * c, c, colour);
        }
}

// The settings drawn as ink alpha over a fresh image of order and depth, read back whole.
Plane DrawFresh(ZTToneRenderer& r, const Settings& s, int32_t order, int32_t bytes, int32_t width, int32_t height,
                double originX = 0.0, double originY = 0.0, int32_t dither = 0) {
    // The settings must be in the renderer before Render, which builds level 0 from them. The
    // caller passes its own renderer in order to look at GetWorkData(0) afterwards. Scale 1,
    // smooth output and output mode 2 are fixed here.
    Apply(r, s);
    auto image = imagetest::Make(order, bytes, width, height);
    r.Render(nullptr, image, SRect{0, 0, width, height}, 1.0, originX, originY, 0, 2, dither, nullptr);
    return Read(*image, SRect{0, 0, width, height});
}

std::map<int64_t, int32_t> Histogram(const std::vector<int64_t>& values) {
    // The map is ordered and has one entry for each distinct value, so its size tells two-level
    // output from soft edges, and begin() is the smallest value found.
    std::map<int64_t, int32_t> h;
    for (const int64_t v : values) ++h[v];
    return h;
}

} // namespace

TEST(ToneSettingsTest, SetterClampsTheRangedValues) {
    struct Case {
        Settings in;
        double lineCount;
        int32_t angle, density, multiplier, noiseSize, noiseStretch;
    };
    // Starts from the defaults and changes one or two fields. The other expected columns of each
    // case then hold plain defaults, which shows that clamping one value leaves its neighbours
    // alone.
    auto with = [](auto change) {
        Settings s;
        change(s);
        return s;
    };
    // Each pair of cases goes past the lower and the upper end of a range: 5 to 85 lines, 0 to 359
    // degrees, 0 to 100 percent, 0 to 256 for the multiplier. The angle is clamped and not
    // wrapped, so 400 becomes 359 rather than 40.
    const Case cases[] = {
        {with([](Settings& s) { s.lineCount = 3.0; }), 5.0, 45, 30, 256, 100, 0},
        {with([](Settings& s) { s.lineCount = 100.0; }), 85.0, 45, 30, 256, 100, 0},
        {with([](Settings& s) { s.angle = -10; }), 60.0, 0, 30, 256, 100, 0},
        {with([](Settings& s) { s.angle = 400; }), 60.0, 359, 30, 256, 100, 0},
        {with([](Settings& s) { s.density = 140; s.multiplier = 300; }), 60.0, 45, 100, 256, 100, 0},
        {with([](Settings& s) { s.density = -5; s.multiplier = -1; }), 60.0, 45, 0, 0, 100, 0},
        {with([](Settings& s) { s.noiseSize = 5; s.noiseStretch = 2000; }), 60.0, 45, 30, 256, 10, 1000},
        {with([](Settings& s) { s.noiseSize = 5000; s.noiseStretch = -3; }), 60.0, 45, 30, 256, 1000, 0},
    };
    for (const Case& c : cases) {
        ZTToneRenderer r;
        Apply(r, c.in);
        const ZTTone& t = r.GetTone();
        EXPECT_EQ(t.lineCount, c.lineCount);
        EXPECT_EQ(t.angle, c.angle);
        EXPECT_EQ(t.density, c.density);
        EXPECT_EQ(t.densityMultiplier, c.multiplier);
        EXPECT_EQ(t.noiseSize, c.noiseSize);
        EXPECT_EQ(t.noiseStretch, c.noiseStretch);
    }
    // Stored as given: the resolution too, up to the finest.
    ZTToneRenderer r;
    Settings s;
    // Neither value is clamped by the setter, so the drawing code has to cope with them.
    // ResolutionWithoutALatticeDrawsFlat shows what it makes of a negative resolution.
    s.resolution = -3.0;
    s.displayMode = 9;
    Apply(r, s);
    EXPECT_EQ(r.GetTone().resolution, -3.0);
    EXPECT_EQ(r.GetTone().displayMode, 9);
}

TEST_F(ToneRendererTest, OnlyChangedSettingsMakeTheCachesStale) {
    ZTToneRenderer r;
    Settings s;
    Apply(r, s);
    // The six scales, each half of the one before, leave the first six levels built. No draw here
    // uses level 6, so it keeps the dirty mark it had from the settings.
    auto image = imagetest::Make(1, 1, 64, 64);
    for (const double scale : {1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125})
        r.Render(nullptr, image, SRect{0, 0, 64, 64}, scale, 0, 0, 0, 2, 0, nullptr);
    for (int32_t level = 0; level < 6; ++level) EXPECT_FALSE(r.GetWorkData(level).dirty) << level;
    EXPECT_TRUE(r.GetWorkData(6).dirty);

    // Equal settings must not cost a rebuild, since a caller may pass them again before every
    // draw.
    Apply(r, s);
    for (int32_t level = 0; level < 6; ++level) EXPECT_FALSE(r.GetWorkData(level).dirty) << level;

    // One changed value is enough to mark all seven levels, also when the current screening type
    // is not noise and the value has no part in what is drawn.
    s.noiseStretch = 1;
    Apply(r, s);
    for (int32_t level = 0; level < 7; ++level) EXPECT_TRUE(r.GetWorkData(level).dirty) << level;

    // The multiplier counts as changed when it differs before clamping.
    r.Render(nullptr, image, SRect{0, 0, 64, 64}, 1.0, 0, 0, 0, 2, 0, nullptr);
    s.multiplier = 300;
    Apply(r, s);
    EXPECT_TRUE(r.GetWorkData(0).dirty);
    r.Render(nullptr, image, SRect{0, 0, 64, 64}, 1.0, 0, 0, 0, 2, 0, nullptr);
    // The incoming 300 is compared with the stored 256, so even a repeat of the same call counts
    // as a change. Each such call costs a rebuild at the next draw.
    Apply(r, s);
    EXPECT_TRUE(r.GetWorkData(0).dirty) << "300 differs from the stored 256";
}

TEST_F(ToneRendererTest, CacheRebuildsOnScaleAndBilevelButNotOnTheOrigin) {
    ZTToneRenderer r;
    Apply(r, Settings{});
    auto image = imagetest::Make(1, 1, 64, 64);
    const SRect area{0, 0, 64, 64};
    r.Render(nullptr, image, area, 1.0, 0, 0, 0, 2, 0, nullptr);
    EXPECT_EQ(r.GetWorkData(0).builtWith.originX, 0.0);
    // Only the origin differs from the draw before. The recorded origin still being 0 proves that
    // the level was used as it stood, because a rebuild would have stored 7.5.
    r.Render(nullptr, image, area, 1.0, 7.5, 3.0, 0, 2, 0, nullptr);
    EXPECT_EQ(r.GetWorkData(0).builtWith.originX, 0.0) << "the origin is applied while drawing";
    // Scales 1 and 2 share level 0, so a change between them has to rebuild it. The rebuild also
    // records the origin of that draw, which is why 7.5 appears only now.
    r.Render(nullptr, image, area, 2.0, 7.5, 3.0, 0, 2, 0, nullptr);
    EXPECT_EQ(r.GetWorkData(0).builtWith.scalePercent, 200.0);
    EXPECT_EQ(r.GetWorkData(0).builtWith.originX, 7.5);
    // Asking for two-level output at the same scale switches the mask from smooth to hard and so
    // needs another build. The argument 1 is kept in the record as 2.
    r.Render(nullptr, image, area, 2.0, 0, 0, 1, 2, 0, nullptr);
    EXPECT_EQ(r.GetWorkData(0).builtWith.bilevelOutput, 2);
    EXPECT_EQ(r.GetWorkData(0).drawKind, kToneHardMask);
    // Going back must rebuild again, or the hard mask left by the draw before would be used for
    // smooth output.
    r.Render(nullptr, image, area, 2.0, 0, 0, 0, 2, 0, nullptr);
    EXPECT_EQ(r.GetWorkData(0).drawKind, kToneSmoothMask);
}

TEST_F(ToneRendererTest, OddScaleDrawsThroughATemporaryBlock) {
    Settings s;
    s.density = 50;
    ZTToneRenderer r;
    Apply(r, s);
    auto image = imagetest::Make(1, 1, 300, 200);
    // Neither value is a possible result here, so the checks below prove that Render wrote the
    // vector.
    int32_t vector[2] = {-1, -1};
    // The scale 0.3 matches none of the cached levels. The loop below finds each of them still
    // dirty and with no drawing kind, so this draw has neither used nor disturbed the cache.
    r.Render(nullptr, image, SRect{0, 0, 300, 200}, 0.3, 0, 0, 1, 2, 0, vector);
    for (int32_t level = 0; level < 7; ++level) {
        EXPECT_TRUE(r.GetWorkData(level).dirty) << level;
        EXPECT_EQ(r.GetWorkData(level).drawKind, 0) << level;
    }
    // 600 dpi, 60 lines at 30 %: a period of 3 at 45 degrees is the vector (2, 2).
    EXPECT_EQ(vector[0], 2);
    EXPECT_EQ(vector[1], 2);
    const Plane p = Read(*image, SRect{0, 0, 300, 200});
    const auto h = Histogram(p.alpha);
    // The vector (2, 2) spans a cell of 2 * 2 + 2 * 2 = 8 pixels, and its pattern repeats every 4
    // pixels across and down. Both 300 and 200 are multiples of 4, so no cell is cut unevenly and
    // the count is exactly 30000.
    ASSERT_EQ(h.size(), 2u);
    // Four of the eight inside pixels of each cell are ink.
    EXPECT_EQ(h.at(255), 300 * 200 / 2);
}

TEST_F(ToneRendererTest, ScaleNotAboveZeroDrawsNothing) {
    ZTToneRenderer r;
    Settings s;
    s.screeningType = kToneNoiseType;
    Apply(r, s);
    // NaN compares false with everything, so a guard written as scale <= 0 would let it through.
    // Only a test for scale > 0 turns away all three values.
    for (const double scale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        auto image = imagetest::Make(1, 1, 64, 64);
        r.Render(nullptr, image, SRect{0, 0, 64, 64}, scale, 0, 0, 0, 2, 0, nullptr);
        // The image is new in each round. A block that was never allocated shows that the renderer
        // gave up before it touched the target, not that it wrote zeros.
        EXPECT_FALSE(image->IsBlockAllocated(0)) << scale;
    }
}

TEST_F(ToneRendererTest, ResolutionWithoutALatticeDrawsFlat) {
    for (const double resolution : {0.0, -600.0, std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity()}) {
        ZTToneRenderer r;
        Settings s;
        s.displayMode = 3;
        s.density = 50;
        // None of these values gives a usable cell period. The density must still show as an even
        // tint instead of leaving the area empty.
        s.resolution = resolution;
        const auto h = Histogram(DrawFresh(r, s, 1, 1, 40, 40).alpha);
        EXPECT_EQ(r.GetWorkData(0).drawKind, kToneFlat) << resolution;
        ASSERT_EQ(h.size(), 1u) << resolution;
        // Multiplication and division come before the shift: 50 * 65535 / 100 is 32767 in whole
        // numbers, and shifted down by 8 bits that gives 127 for an 8-bit image, not 128.
        EXPECT_EQ(h.begin()->first, 50 * 65535 / 100 >> 8);
    }
}

// A resolution of a billion dots an inch once made a tile too large to build, which drew nothing: taken as
// the finest now, it draws that one's dots and leaves the level clean. A tile past the largest is still
// refused where it is laid out.
TEST_F(ToneRendererTest, TableTooLargeToBuildDrawsNothingAndStaysDirty) {
    ZTToneRenderer r;
    Settings s;
    s.resolution = 1e9;
    s.lineCount = 5.0;
    Apply(r, s);
    auto image = imagetest::Make(1, 1, 64, 64);
    // The area starts at alpha 9 while the picture it is compared with starts fresh. Pixels that
    // the draw passed over would keep the 9 and show up as a difference.
    Fill(*image, SRect{0, 0, 64, 64}, 9, 0);
    r.Render(nullptr, image, SRect{0, 0, 64, 64}, 1.0, 0, 0, 0, 2, 0, nullptr);
    EXPECT_FALSE(r.GetWorkData(0).dirty);
    ZTToneRenderer finest;
    // Only the resolution changes. The 5 lines an inch stay, so both renderers work with the
    // largest cells that this resolution allows.
    s.resolution = kToneMostResolution;
    EXPECT_EQ(Read(*image, SRect{0, 0, 64, 64}).alpha, DrawFresh(finest, s, 1, 1, 64, 64).alpha);
    SToneCellLayout layout;
    // The tile is as wide as the two parts of the vector together, 8192 + 1. Its 67125249 pixels
    // are just over the limit of 67108864, so this is the first size past a tile of 8192 by 8192.
    EXPECT_FALSE(BuildToneCellLayout(8192, 1, layout)) << "8193 x 8193 pixels, past 2^26";
    EXPECT_TRUE(layout.mask.empty());
}

TEST_F(ToneRendererTest, BilevelOutputWritesOnlyZeroOrTheMaximum) {
    for (const int32_t bytes : {1, 2})
        for (const int32_t angle : {0, 30, 45})
            for (const int32_t density : {10, 45, 80}) {
                ZTToneRenderer r;
                Settings s;
                s.density = density;
                s.angle = angle;
                s.displayMode = 3;
                Apply(r, s);
                auto image = imagetest::Make(17, bytes, 100, 100);
                // A draw at a quarter scale goes first, and the draw at full size then covers the
                // same area. The values are read after both, so remains of the first would be
                // caught as well.
                r.Render(nullptr, image, SRect{0, 0, 100, 100}, 0.25, 0, 0, 1, 2, 0, nullptr);
                r.Render(nullptr, image, SRect{0, 0, 100, 100}, 1.0, 0, 0, 1, 2, 0, nullptr);
                const uint32_t max = bytes == 1 ? 255 : 65535;
                for (const auto& [value, count] : Histogram(Read(*image, SRect{0, 0, 100, 100}).alpha))
                    EXPECT_TRUE(value == 0 || value == max) << value << " x" << count;
            }
}

TEST_F(ToneRendererTest, SmoothMaskHasSoftEdgesAndTheDensityShare) {
    ZTToneRenderer r;
    Settings s;
    s.density = 35;
    // At 30 lines the period is 20 pixels, which leaves room for edge pixels between ink and
    // paper. The 16-bit target keeps their steps apart.
    s.lineCount = 30.0;
    const Plane p = DrawFresh(r, s, 1, 2, 256, 256);
    double sum = 0;
    for (const int64_t a : p.alpha) sum += double(a) / 65535.0;
    EXPECT_NEAR(sum / p.alpha.size(), 0.35, 0.02);
    // Two-level output would give two values. More than three means that at least two lie between
    // no ink and full ink.
    EXPECT_GT(Histogram(p.alpha).size(), 3u);
}

TEST_F(ToneRendererTest, FlatDitherInks127OfEvery256AtDensity50) {
    ZTToneRenderer r;
    Settings s;
    s.displayMode = 2;
    s.density = 50;
    const Plane p = DrawFresh(r, s, 33, 1, 64, 48, 1.0, 2.0, 1);
    int32_t ink = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            // The origin (1, 2) at 100 % moves the matrix with it.
            const bool want = OrderedDitherThreshold(x - 1, y - 2) < 127;
            EXPECT_EQ(p.At(x, y), want ? 255 : 0) << x << "," << y;
            ink += want;
        }
    // The 64 by 48 pixels hold 12 full rounds of the 256 thresholds. Shifting the matrix therefore
    // leaves the count alone: 12 * 127 = 1524.
    EXPECT_EQ(ink, 127 * 12);
}

TEST_F(ToneRendererTest, OutputModeTwoNeverWritesPaper) {
    // A grey source: the left half transparent (weight below 256), the right a ramp of greys.
    auto source = imagetest::Make(17, 1, 96, 64);
    Fill(*source, SRect{0, 0, 48, 64}, 0, 0);
    // Columns one pixel wide run from grey 0 at x = 48 to 47 * 5 = 235 at x = 95. The ramp never
    // reaches white, so some ink is due in this half.
    for (int32_t x = 48; x < 96; ++x) Fill(*source, SRect{x, 0, x + 1, 64}, 255, uint32_t((x - 48) * 5));
    struct Case {
        int32_t displayMode, dither, type;
        double lineCount;
    };
    // The line count decides between two ways of drawing image density: 60 lines give a period of
    // 10 and a threshold matrix, while 20 and 25 lines give periods of 30 and 24 and test each
    // spot directly.
    const Case cases[] = {{2, 0, 1, 60.0}, {2, 1, 1, 60.0}, {1, 0, 1, 60.0}, {1, 0, 1, 20.0},
                          {1, 0, 2, 20.0}, {1, 0, 6, 20.0}, {1, 0, 3, 25.0}, {1, 0, kToneNoiseType, 60.0}};
    std::set<int32_t> kinds;
    for (const Case& c : cases) {
        ZTToneRenderer r;
        Apply(r, FromImage(c.displayMode, c.type, c.lineCount));
        auto target = imagetest::Make(17, 1, 96, 64);
        // Alpha 7 with colour 77 marks pixels that were not written. Ink has colour 0, so a
        // written ink pixel cannot be mistaken for an untouched one.
        Fill(*target, SRect{0, 0, 96, 64}, 7, 77);
        r.Render(source, target, SRect{0, 0, 96, 64}, 1.0, 0, 0, 0, 2, c.dither, nullptr);
        kinds.insert(r.GetWorkData(0).drawKind);
        const Plane p = Read(*target, SRect{0, 0, 96, 64});
        int32_t inked = 0;
        for (size_t i = 0; i < p.alpha.size(); ++i) {
            const bool untouched = p.alpha[i] == 7 && p.colour[i] == 77;
            const int32_t x = int32_t(i % 96);
            // The matrix writes every pixel, but no ink where the source is transparent.
            if (x < 48 && r.GetWorkData(0).drawKind == kToneThresholds) {
                EXPECT_EQ(p.alpha[i], 0);
            } else if (x < 48) {
                EXPECT_TRUE(untouched) << "kind " << r.GetWorkData(0).drawKind;
            }
            // A pixel that was written must have the ink colour 0. Paper would show as 255, which
            // this output mode must leave out.
            if (!untouched) {
                EXPECT_EQ(p.colour[i], 0) << "kind " << r.GetWorkData(0).drawKind << " at " << i;
                inked += p.alpha[i] > 0;
            }
        }
        // Without this the test would also pass for a writer that draws nothing.
        EXPECT_GT(inked, 0) << "kind " << r.GetWorkData(0).drawKind;
    }
    // The case table reaches a kind only through its settings. If the choice of kind changes, this
    // check fails instead of letting a writer go untested.
    EXPECT_EQ(kinds, (std::set<int32_t>{kToneFlat, kToneThresholds, kToneSpot, kToneHardNoise}));
}

TEST_F(ToneRendererTest, ImageDensityWithoutSourceReadsNoInkAtFullWeight) {
    for (const int32_t bytes : {1, 2}) {
        ZTToneRenderer r;
        Settings s;
        s.densitySource = 3;
        Apply(r, s);
        const uint32_t max = bytes == 1 ? 255 : 65535;
        auto target = imagetest::Make(17, bytes, 40, 40);
        Fill(*target, SRect{0, 0, 40, 40}, 5, 5);
        // The source is null although the density is to come from an image. Every pixel then
        // counts as white at full weight, so output mode 2 replaces the 5 with alpha 0 over all 40
        // * 40 pixels.
        r.Render(nullptr, target, SRect{0, 0, 40, 40}, 1.0, 0, 0, 0, 2, 0, nullptr);
        ASSERT_EQ(r.GetWorkData(0).drawKind, kToneThresholds);
        Plane p = Read(*target, SRect{0, 0, 40, 40});
        EXPECT_EQ(Histogram(p.alpha), (std::map<int64_t, int32_t>{{0, 1600}}));
        // Output mode 1 over the same target writes that white as opaque paper, with alpha and
        // colour both at the maximum of the depth.
        r.Render(nullptr, target, SRect{0, 0, 40, 40}, 1.0, 0, 0, 0, 1, 0, nullptr);
        p = Read(*target, SRect{0, 0, 40, 40});
        EXPECT_EQ(Histogram(p.alpha), (std::map<int64_t, int32_t>{{max, 1600}}));
        EXPECT_EQ(Histogram(p.colour), (std::map<int64_t, int32_t>{{max, 1600}}));
    }
}

TEST_F(ToneRendererTest, ThresholdMatrixFollowsTheSourceDensity) {
    // A flat 25 % grey source gives a quarter of the samples as ink.
    auto source = imagetest::Make(17, 1, 128, 128);
    // Grey 191 is 64 steps below white, and 64 / 255 is about 0.251. Of 16384 pixels some 4112
    // should be ink, and the tolerance allows about 164 either way.
    Fill(*source, SRect{0, 0, 128, 128}, 255, 191);
    ZTToneRenderer r;
    Settings s;
    s.densitySource = 3;
    Apply(r, s);
    auto target = imagetest::Make(1, 1, 128, 128);
    int32_t vector[2] = {0, 0};
    r.Render(source, target, SRect{0, 0, 128, 128}, 1.0, 0, 0, 0, 2, 0, vector);
    // Period 10 at 45 degrees: the cell (7, 7) in a supercell of 2.
    EXPECT_EQ(vector[0], 14);
    EXPECT_EQ(vector[1], 14);
    const auto h = Histogram(Read(*target, SRect{0, 0, 128, 128}).alpha);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_NEAR(h.at(255) / double(128 * 128), (255 - 191) / 255.0, 0.01);
}

TEST_F(ToneRendererTest, FlatAndNoiseKindsLeaveTheCellVectorAlone) {
    for (const int32_t type : {1, kToneNoiseType}) {
        ZTToneRenderer r;
        Settings s;
        s.displayMode = 2;
        s.screeningType = type;
        Apply(r, s);
        auto target = imagetest::Make(1, 1, 16, 16);
        // Neither kind has cells to report. A caller must set the vector beforehand if it wants to
        // tell whether one came back.
        int32_t vector[2] = {-3, -4};
        r.Render(nullptr, target, SRect{0, 0, 16, 16}, 1.0, 0, 0, 0, 2, 0, vector);
        EXPECT_EQ(vector[0], -3);
        EXPECT_EQ(vector[1], -4);
    }
}

TEST_F(ToneRendererTest, NoiseInksItsShareAndTheExtremesAreFlat) {
    for (const int32_t display : {1, 2}) {
        for (const int32_t density : {0, 100, 50}) {
            ZTToneRenderer r;
            Settings s;
            s.displayMode = display;
            s.screeningType = kToneNoiseType;
            s.density = density;
            const Plane p = DrawFresh(r, s, 1, 1, 256, 256);
            const int32_t kind = r.GetWorkData(0).drawKind;
            EXPECT_EQ(kind, display == 2 ? kToneSmoothNoise : kToneHardNoise);
            const auto h = Histogram(p.alpha);
            if (density != 50) {
                // At 0 and 100 percent the grain must vanish completely: all 256 * 256 pixels hold
                // a single value, whichever of the two noise kinds draws them.
                EXPECT_EQ(h, (std::map<int64_t, int32_t>{{density == 0 ? 0 : 255, 65536}}));
                continue;
            }
            double sum = 0;
            for (const int64_t a : p.alpha) sum += a / 255.0;
            // The share of noise is met only roughly, so any mean from 0.35 to 0.65 passes. The
            // dot masks are held to much closer limits.
            EXPECT_NEAR(sum / 65536.0, 0.5, 0.15) << "kind " << kind;
            if (kind == kToneHardNoise) {
                EXPECT_EQ(h.size(), 2u);
            }
        }
    }
}

TEST(ToneNoiseTest, StretchFollowsTheAngle) {
    ZTTone tone;
    // The frequency of the default tone without stretch. The same tone is changed step by step
    // below, so each check also depends on the fields set before it.
    const double f = 40.0 / 255.0;
    tone.noiseStretch = 100;
    SToneNoiseFrequency q = ToneNoiseFrequencies(tone, 0, 1.0);
    // A stretch of 100 divides one axis by 11 and leaves the other at f. The second argument
    // decides which: 0 lowers fx, 100 lowers fy.
    EXPECT_DOUBLE_EQ(q.fx, f / 11.0);
    EXPECT_DOUBLE_EQ(q.fy, f);
    q = ToneNoiseFrequencies(tone, 100, 1.0);
    EXPECT_DOUBLE_EQ(q.fx, f);
    EXPECT_DOUBLE_EQ(q.fy, f / 11.0);
    tone.noiseStretch = 1000;
    // Full stretch meets a lower limit. Even a divisor of 101 would give about 0.00155, which is
    // below 0.002.
    EXPECT_DOUBLE_EQ(ToneNoiseFrequencies(tone, 0, 1.0).fx, 0.002);
    // A fine grain at a small view clamps both, and starts an octave and a half up.
    tone.noiseStretch = 0;
    tone.noiseSize = 10;
    q = ToneNoiseFrequencies(tone, 0, 0.25);
    // The limits are handed back as constants, so exact comparison holds here, while computed
    // values are compared with a few units of rounding.
    EXPECT_EQ(q.fx, 0.998);
    EXPECT_EQ(q.octave, 1.5);
    tone.resolution = 300.0;
    tone.noiseSize = 100;
    // Half the resolution at twice the view gives f again. The two offset each other, so the grain
    // keeps its size on the page.
    EXPECT_DOUBLE_EQ(ToneNoiseFrequencies(tone, 0, 2.0).fx, f);
}

TEST(ToneNoiseTest, GradientNoiseVanishesOnTheLatticeAndStaysInRange) {
    // Both start at the wrong end, so the first sample replaces them.
    double lowest = 1, highest = -1;
    for (int32_t i = -40; i < 40; ++i) {
        EXPECT_EQ(ToneGradientNoise(i, 3 * i), 0.0);
        for (int32_t k = 0; k < 40; ++k) {
            // Steps of 0.37 and 0.29 fall between lattice points. At whole coordinates the
            // gradient noise is 0 and the samples would say nothing about the range.
            const double v = ToneNoiseValue(i * 0.37, k * 0.29, 1.0);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    EXPECT_GE(lowest, 0.0);
    EXPECT_LE(highest, 1.0);
    // The values must also use the range. Noise squeezed around the middle would stay within 0 and
    // 1 but ink far too little or too much at densities away from 50.
    EXPECT_LT(lowest, 0.2);
    EXPECT_GT(highest, 0.8);
}

TEST(ToneWriterTest, WritePixelAndSourceDensity) {
    uint8_t alpha = 0, colour[4] = {1, 1, 1, 1};
    // The weight of 300 is above the maximum and has to be held at 255. Stored in a byte unchecked
    // it would wrap to 44.
    ToneWritePixel<uint8_t>(&alpha, colour, 3, 255, 255, 300);
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(colour[2], 255);
    EXPECT_EQ(colour[3], 1) << "the fourth byte of three colours stays";
    ToneWritePixel<uint8_t>(&alpha, nullptr, 0, 255, 255, 255);
    EXPECT_EQ(alpha, 0) << "paper on an alpha-only image is no ink";
    ToneWritePixel<uint8_t>(&alpha, nullptr, 0, 255, 51, 200);
    // Without colour the darkness itself goes into alpha, scaled by the weight: 204 * 200 / 255 =
    // 160.
    EXPECT_EQ(alpha, (255 - 51) * 200 / 255);

    struct Case {
        std::vector<uint16_t> values; // alpha, then colour
        int32_t flags, bytes, density, weight;
    };
    // Densities run to 4096 and weights to 65535 at either depth. Alpha alone is itself the
    // density, 128 giving 2056 at full weight. With colour, alpha becomes the weight: 51 gives 51
    // * 257 = 13107, a 16-bit 1000 stays as it is, and alpha 0 gives no density even over black.
    const Case cases[] = {
        {{128}, 0, 1, 128 * 4096 / 255, 65535},
        {{255, 0}, 0x10, 1, 4096, 65535},
        {{0, 0}, 0x10, 1, 0, 0},
        {{51, 255}, 0x10, 1, 0, 51 * 257},
        {{255, 255, 0, 0}, 0x20, 1, 4096 - 2416, 65535},
        {{255, 0, 0, 255}, 0x20, 1, 4096 - 448, 65535},
        {{1000, 65535, 65535, 65535}, 0x20, 2, 0, 1000},
        {{255, 0, 0, 255, 0}, 0x40, 1, 2416, 65535},
        {{255, 0, 0, 0, 255}, 0x40, 1, 0, 65535},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.values.size() * size_t(c.bytes));
        for (size_t i = 0; i < c.values.size(); ++i) imagetest::Set(bytes.data() + i * size_t(c.bytes), c.bytes, c.values[i]);
        // Alpha comes first and the colour values follow it directly. A sample with one value has
        // no colour, and the null pointer says so.
        const SToneSourceSample s = ToneSourceDensity(bytes.data(), c.values.size() > 1 ? bytes.data() + c.bytes : nullptr,
                                                      c.flags, c.bytes);
        EXPECT_EQ(s.density, c.density) << c.flags << " " << c.values[0];
        EXPECT_EQ(s.weight, c.weight) << c.flags << " " << c.values[0];
    }
}

// Walking the links row by row lands where locating every pixel on its own does, across block edges.
TEST_F(ToneRendererTest, MaskWalkAgreesWithLocatingEachPixel) {
    for (const int32_t angle : {0, 17, 45, 81, 130})
        for (const double originX : {0.0, 13.7, -40.2}) {
            ZTToneRenderer r;
            Settings s;
            s.angle = angle;
            s.density = 37;
            s.lineCount = 45.0;
            Apply(r, s);
            auto image = imagetest::Make(1, 1, 300, 280);
            r.Render(nullptr, image, SRect{0, 0, 300, 280}, 1.0, originX, 5.5, 1, 2, 0, nullptr);
            const ZTToneWorkData& w = r.GetWorkData(0);
            ASSERT_EQ(w.drawKind, kToneHardMask);
            const Plane p = Read(*image, SRect{0, 0, 300, 280});
            // The origin is rounded down, not towards zero: -40.2 becomes -41 and 13.7 becomes 13.
            // Cutting off the fraction would shift the mask by a pixel for negative origins.
            const int64_t ox = int64_t(std::floor(originX)), oy = 5;
            int32_t wrong = 0;
            for (int32_t y = 0; y < 280; ++y)
                for (int32_t x = 0; x < 300; ++x) {
                    const int32_t at = w.LocatePixel(x, y, ox, oy);
                    ASSERT_GE(at, 0);
                    // Coverage is stored the other way round from alpha, so ink at 255 stands for
                    // a coverage of 0. Mismatches are counted so that a shifted mask gives one
                    // message and not one for each of 84000 pixels.
                    wrong += p.At(x, y) != 255 - w.coverage[size_t(at)];
                }
            EXPECT_EQ(wrong, 0) << "angle " << angle << " origin " << originX;
        }
}

// Grey on white: under an opaque black source every kind writes ink, under an opaque white one paper, and
// both opaque; 16-bit targets take the full 16-bit values.
TEST_F(ToneRendererTest, OutputModeOneWritesInkAndPaperInsideTheCoverage) {
    auto source = imagetest::Make(17, 1, 64, 32);
    Fill(*source, SRect{0, 0, 32, 32}, 255, 0);
    Fill(*source, SRect{32, 0, 64, 32}, 255, 255);
    struct Case {
        int32_t displayMode, dither, type;
        double lineCount;
        int32_t kind;
    };
    const Case cases[] = {{2, 0, 1, 60.0, kToneFlat},       {2, 1, 1, 60.0, kToneFlat},
                          {1, 0, 1, 60.0, kToneThresholds}, {1, 0, 1, 20.0, kToneSpot},
                          {1, 0, 9, 20.0, kToneSpot},       {1, 0, kToneNoiseType, 60.0, kToneHardNoise}};
    for (const Case& c : cases) {
        ZTToneRenderer r;
        Apply(r, FromImage(c.displayMode, c.type, c.lineCount));
        // The target is fresh and deeper than its 8-bit source. Full alpha everywhere then proves
        // that each pixel was written, and 65535 that values were widened and not copied as 255.
        auto target = imagetest::Make(17, 2, 64, 32);
        r.Render(source, target, SRect{0, 0, 64, 32}, 1.0, 0, 0, 0, 1, c.dither, nullptr);
        // Makes sure that the settings led to the writer this case is meant for before its pixels
        // are judged.
        ASSERT_EQ(r.GetWorkData(0).drawKind, c.kind);
        const Plane p = Read(*target, SRect{0, 0, 64, 32});
        for (size_t i = 0; i < p.alpha.size(); ++i) {
            const bool black = i % 64 < 32;
            ASSERT_EQ(p.alpha[i], 65535) << "kind " << c.kind << " type " << c.type << " at " << i;
            ASSERT_EQ(p.colour[i], black ? 0 : 65535) << "kind " << c.kind << " type " << c.type << " at " << i;
        }
    }
}

// A resolution above the finest that documents are screened at draws as the finest (two-level, as the
// full-size export draws, and smooth): its cells would otherwise run to millions of pixels per block.
TEST_F(ToneRendererTest, AResolutionAboveTheFinestDrawsAsTheFinest) {
    for (const int32_t bilevel : {1, 0}) {
        // Each picture comes from a new renderer and image, so no cached level can make two
        // results equal. Returning the stored resolution as well shows that the setter has already
        // lowered it.
        const auto draw = [&](double resolution) {
            ZTToneRenderer r;
            Settings s;
            s.resolution = resolution;
            s.lineCount = 5.0;
            Apply(r, s);
            auto image = imagetest::Make(1, 1, 256, 256);
            r.Render(nullptr, image, SRect{0, 0, 256, 256}, 1.0, 0.0, 0.0, bilevel, 2, 0, nullptr);
            return std::pair{r.GetTone().resolution, Read(*image, SRect{0, 0, 256, 256}).alpha};
        };
        const auto finest = draw(kToneMostResolution), above = draw(kToneMostResolution * 4.0);
        EXPECT_EQ(above.first, kToneMostResolution) << bilevel;
        EXPECT_EQ(above.second, finest.second) << bilevel;
        // Shows that the equality above means something: a resolution that is really different
        // does change these 256 by 256 pixels.
        EXPECT_NE(draw(kToneMostResolution / 2.0).second, finest.second) << "a coarser resolution draws coarser cells";
    }
}
