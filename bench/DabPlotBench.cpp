// Dab plotting, which every render of a vector layer waits on: generated and tip dabs into a 16-bit
// stroke mask beside cairo filling the same circles into an A8 surface, a stroke of 1,000 dabs, strokes
// alternating two hardness values, the polygon fill beside cairo's even-odd fill, and the per-dab
// evaluators of a brush style beside the same arithmetic written inline.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/brush/SStrokePoint.h"
#include "framework/document/brush/ZTBrushBlur.h"
#include "framework/document/brush/ZTBrushColorAverage.h"
#include "framework/document/brush/ZTBrushHardnessEffect.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushPlot.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTDrawBrushTexture.h"
#include "framework/document/brush/ZTDrawVectorFill.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace {

using namespace Zantor;

// Draws the same shapes through the brush code and through cairo onto square targets of this side,
// and runs the style evaluators beside a handwritten equivalent. Targets, tips, styles and points
// are built before the timed loops. The drawing loops don't clear their target, so later
// iterations draw over earlier ones. main pairs the runs that have a counterpart, while the tip,
// stroke and alternating-hardness runs report times alone.
constexpr int32_t kSide = 1024;

// Members are initialised in the order they are declared, so plot must stay below the four effects
// it is built from. The constructor then attaches the mask as the only target before it sets the
// stroke parameters and the colour.
struct Unit {
    std::shared_ptr<ZTBrushHardnessEffect> hardness = std::make_shared<ZTBrushHardnessEffect>(10);
    std::shared_ptr<ZTBrushColorAverage> average = std::make_shared<ZTBrushColorAverage>();
    std::shared_ptr<ZTDrawBrushTexture> texture = std::make_shared<ZTDrawBrushTexture>();
    std::shared_ptr<ZTBrushBlur> blur = std::make_shared<ZTBrushBlur>();
    ZTBrushPlot plot{hardness, average, texture, blur, nullptr};
    std::shared_ptr<ZTVOffscreen> mask = ZTVOffscreen::Create();

    explicit Unit(double hardnessValue) {
        // The last argument is 2 for the 16-bit mask; MakeTip passes 1 and writes single bytes.
        mask->InitAlpha(kSide, kSide, 2);
        plot.SetTargets(nullptr, mask, nullptr, nullptr, 0, 0);
        const ZTRGBColor black(uint8_t(0), uint8_t(0), uint8_t(0));
        plot.SetStrokeParameters(hardnessValue, black, 0, ZTBrushPlot::kMask, 0, 0, 0, 1);
        plot.SetColor(black, ZTChannel(uint8_t(255)), 0);
    }
};

// The centres of the dabs of one iteration: spread so that dabs overlap a little, as in a stroke.
double CentreX(int32_t i, double r) { return 300.37 + std::fmod(i * (r * 0.7 + 1.3), 420.0); }
// The height repeats every seven dabs, from 400.61 to 419.21. With x between 300.37 and 720.37,
// even a dab of radius 200 stays inside the 1024 square.
double CentreY(int32_t i) { return 400.61 + (i % 7) * 3.1; }

// At radius 10 the centres are 8.3 apart, so 16 dabs span 124.5. At radius 200 the step is 141.3,
// and the fourth dab already wraps round: 423.9 becomes 3.9 past the start.
constexpr int32_t kDabs = 16;

// Argument 0: radius; 1: 0 hard, 1 soft, 2 anti-aliased.
void BM_PlotDab(benchmark::State& state) {
    const double r = double(state.range(0));
    const int32_t kind = int32_t(state.range(1));
    // Only kind 1 lowers the hardness. Kinds 0 and 2 both use 1.0 and differ in the anti-aliasing
    // argument given to PlotDab.
    Unit unit(kind == 1 ? 0.5 : 1.0);
    const SRect all{0, 0, kSide, kSide};
    for (auto _ : state) {
        for (int32_t i = 0; i < kDabs; ++i)
            unit.plot.PlotDab(CentreX(i, r), CentreY(i), all, r, kind == 2 ? 2 : 0, 1.0, 0, 0, 0.9, 0.8, 0);
        // Makes the compiler treat the mask's memory as read, so the plotted pixels can't be left
        // unwritten.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDabs);
}

void BM_CairoCircle(benchmark::State& state) {
    const double r = double(state.range(0));
    const int32_t kind = int32_t(state.range(1));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    // The soft kind has no setting of its own here: kinds 0 and 1 both fill without anti-aliasing.
    cairo_set_antialias(cr, kind == 2 ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // The alpha equals the product of the 0.9 and 0.8 that BM_PlotDab passes, 0.72.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.72);
    for (auto _ : state) {
        for (int32_t i = 0; i < kDabs; ++i) {
            // Leaves no current point, so cairo_arc doesn't draw a line from an earlier position
            // to the start of the circle.
            cairo_new_path(cr);
            cairo_arc(cr, CentreX(i, r), CentreY(i), r, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDabs);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Builds a 64 x 64 tip of one byte per pixel, whose values vary from pixel to pixel and are the
// same on every call. At x = 10, y = 20 the sum is 70 + 260 = 330, and its low byte is 74. The
// pixels are unlocked before the tip is given the image.
std::shared_ptr<ZTBrushPatternImage> MakeTip() {
    auto pixels = ZTVOffscreen::Create();
    pixels->InitAlpha(64, 64, 1);
    ZTVOffscreenAccessor a(pixels.get());
    a.LockAll(1);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            a.PixelAddress(x, y);
            *a.AlphaAddress() = uint8_t((x * 7 + y * 13) & 0xFF);
        }
    a.Unlock();
    auto tip = ZTBrushPatternImage::Create(nullptr);
    tip->SetImage(pixels);
    return tip;
}

// Argument 0: size; 1: angle.
void BM_PlotTipDab(benchmark::State& state) {
    const double size = double(state.range(0));
    const double angle = double(state.range(1));
    Unit unit(1.0);
    // Made once outside the timed loop, so its creation isn't part of the time per dab.
    auto tip = MakeTip();
    const SRect all{0, 0, kSide, kSide};
    for (auto _ : state) {
        for (int32_t i = 0; i < kDabs; ++i)
            unit.plot.PlotTipDab(CentreX(i, size), CentreY(i), all, size, tip, 0, 1.0, angle, 0, 0, 0.9, 0.8, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDabs);
}

// A stroke of 1,000 soft dabs of radius 20 at the spacing the style gives (interval 0.08 x 2.25).
void BM_Stroke1000(benchmark::State& state) {
    Unit unit(0.5);
    const SRect all{0, 0, kSide, kSide};
    for (auto _ : state) {
        // x runs from 100.3 to 819.58 and y swings between 220.4 and 380.4, so with radius 20 the
        // whole stroke stays inside the mask.
        for (int32_t i = 0; i < 1000; ++i)
            unit.plot.PlotDab(100.3 + i * 0.72, 300.4 + 80 * std::sin(i * 0.01), all, 20, 2, 1.0, 0, 0, 1, 0.6, 0);
        benchmark::ClobberMemory();
    }
}

// 1,000 strokes of four dabs each, the hardness alternating between two values: each stroke sets its
// hardness (the table of a changed hardness is rebuilt).
void BM_AlternatingHardness(benchmark::State& state) {
    Unit unit(0.5);
    const SRect all{0, 0, kSide, kSide};
    const ZTRGBColor black(uint8_t(0), uint8_t(0), uint8_t(0));
    for (auto _ : state) {
        for (int32_t s = 0; s < 1000; ++s) {
            // Even strokes take 0.7 and odd ones 0.3. As the last stroke is odd and the next
            // iteration starts with an even one, the value changes there too.
            unit.plot.SetStrokeParameters(s % 2 ? 0.3 : 0.7, black, 0, ZTBrushPlot::kMask, 0, 0, 0, 1);
            for (int32_t i = 0; i < 4; ++i) unit.plot.PlotDab(200.5 + i * 3, 200.5 + s % 50, all, 6, 2, 1, 0, 0, 1, 1, 0);
        }
        benchmark::ClobberMemory();
    }
}

// The seed is fixed, so BM_VectorFill and BM_CairoFill get the same 10,000 points. The different
// multiples of the angle and the varying radius make the outline cross itself many times, which is
// what the even-odd rule has to resolve.
std::vector<SPointD> Polygon() {
    std::vector<SPointD> points;
    uint32_t seed = 77;
    for (int32_t i = 0; i < 10000; ++i) {
        const double a = i * 2 * M_PI / 10000;
        const double r = 200 + 150 * NextRandom(&seed);
        points.push_back({512 + r * std::cos(a * 7), 500 + r * std::sin(a * 3)});
    }
    return points;
}

// Argument: anti-aliasing.
void BM_VectorFill(benchmark::State& state) {
    auto mask = ZTVOffscreen::Create();
    mask->InitAlpha(kSide, kSide, 2);
    ZTDrawVectorFill fill;
    fill.SetTarget(mask, SRect{0, 0, kSide, kSide});
    fill.SetAntiAlias(int32_t(state.range(0)));
    // The polygon is handed over once, before timing, so an iteration measures Fill alone.
    fill.SetPolygon(Polygon());
    for (auto _ : state) {
        fill.Fill();
        benchmark::ClobberMemory();
    }
}

void BM_CairoFill(benchmark::State& state) {
    const auto points = Polygon();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, state.range(0) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // cairo's default is the winding rule, which would fill other parts of a self-crossing
    // outline.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (auto _ : state) {
        // cairo_fill clears the path, so all points are added again in each iteration and count
        // towards its time.
        cairo_new_path(cr);
        cairo_move_to(cr, points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// A pen style: size through one falling input, anti-aliasing 2, a flattened tip turned by the pen.
std::shared_ptr<ZTBrushStyle> PenStyle() {
    // BM_EvaluatorsInline repeats some of these settings as constants: the minimum 0.2, the
    // thickness 0.5 and the base rotation 30. A change here must be made there too, or the two no
    // longer compute the same thing.
    auto style = ZTBrushStyle::Create(nullptr);
    style->sizeEffector.SetFlags(0x41);
    style->sizeEffector.SetMinimum(2, 0.2f);
    style->thicknessEffector.SetFlags(1);
    style->thicknessBase = 0.5;
    style->rotationEffector = 0x11;
    style->rotationBase = 30;
    return style;
}

// Fills only the two inputs that vary, and the other values keep their defaults. Point 100 gets
// 15/17 in values[2] and 100 in values[3].
std::vector<SStrokePoint> Points() {
    std::vector<SStrokePoint> points(256);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].values[2] = (i % 17) / 17.0;
        points[i].values[3] = double(i % 360);
    }
    return points;
}

void BM_Evaluators(benchmark::State& state) {
    const auto style = PenStyle();
    const auto points = Points();
    double sum = 0;
    for (auto _ : state) {
        for (const auto& p : points) {
            sum += style->GetDabSize(p, 12.0);
            sum += style->GetDabExtent(p, 12.0, 0);
            const SPointD o = style->GetEdgeOffset(p, 12.0, 0.6, 0.8, 0);
            sum += o.x + o.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

// The same arithmetic for this one style, written out.
void BM_EvaluatorsInline(benchmark::State& state) {
    const auto points = Points();
    // Kept as a float, as in PenStyle, so the arithmetic below starts from the same rounded 0.2.
    const float m = 0.2f;
    double sum = 0;
    for (auto _ : state) {
        for (const auto& p : points) {
            // The size falls as values[2] rises. Before the factor values[5], an input of 0 gives
            // 12 and an input of 16/17 gives about 2.96.
            double w = 12.0 * (m + (1.0 - p.values[2]) * (1.0 - m)) * p.values[5];
            sum += w < 0.1 ? 0.1 : w;
            double q = 12.0 * (m + (1.0 - p.values[2]) * (1.0 - m)) * p.values[5];
            // The extent has a floor of 1, while the size above has a floor of 0.1.
            if (q < 1.0) q = 1.0;
            // Takes off a quarter of the size, but at most 0.625: 12 becomes 11.375 and 1 becomes
            // 0.75.
            const double e = q - 0.25 * std::min(2.5, q);
            sum += e;
            // The edge offset measures the reach again.
            double q2 = 12.0 * (m + (1.0 - p.values[2]) * (1.0 - m)) * p.values[5];
            if (q2 < 1.0) q2 = 1.0;
            const double e2 = q2 - 0.25 * std::min(2.5, q2);
            // The sum runs from 30 to 389, so it can pass a full turn; 380 means the same
            // direction as 20.
            double a = 30 + p.values[3];
            NormalizeDegrees(a);
            if (a >= 360) a -= 360;
            double S, C;
            SinCosFromTable(a, S, C);
            const double dx = 0.6, dy = 0.8, t = 0.5;
            // Expresses the stroke direction in the tip's own axes, with the part across it scaled
            // by the thickness t.
            const double T = C * dx + S * dy, V = t * (C * dy - S * dx);
            // Scales the result onto an ellipse with half-axes t * e2 and e2. The point (mm, u) is
            // the one farthest along the stroke's normal (dy, -dx). With a = 0 and e2 = 11.375, T
            // is 0.6, V is 0.4, k about 15.77, and the point about (3.15, -9.46).
            const double k = e2 / std::sqrt(V * V + T * T);
            const double mm = t * k * V, u = -k * T;
            // Turns the point back by the tip's angle and adds both coordinates, as BM_Evaluators
            // does with o.x + o.y.
            sum += (mm * C - u * S) + (mm * S + u * C);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

} // namespace

// Both dab benchmarks take the same twelve pairs of radius and kind, so every PlotDab run has a
// cairo run to compare with. main spells out the same values and must follow any change.
#define QV_DAB_ARGS ->Args({2, 0})->Args({10, 0})->Args({50, 0})->Args({200, 0})->Args({2, 1})->Args({10, 1})->Args({50, 1})->Args({200, 1})->Args({2, 2})->Args({10, 2})->Args({50, 2})->Args({200, 2})
BENCHMARK(BM_PlotDab) QV_DAB_ARGS;
BENCHMARK(BM_CairoCircle) QV_DAB_ARGS;
BENCHMARK(BM_PlotTipDab)->Args({10, 0})->Args({50, 0})->Args({50, 30});
BENCHMARK(BM_Stroke1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlternatingHardness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Evaluators);
BENCHMARK(BM_EvaluatorsInline);

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    // Builds names such as BM_PlotDab/10/1, the benchmark followed by its arguments in order.
    for (const char* r : {"2", "10", "50", "200"})
        for (const char* k : {"0", "1", "2"})
            pairs.push_back({std::string("BM_PlotDab/") + r + "/" + k, std::string("BM_CairoCircle/") + r + "/" + k});
    pairs.push_back({"BM_VectorFill/0", "BM_CairoFill/0"});
    pairs.push_back({"BM_VectorFill/1", "BM_CairoFill/1"});
    pairs.push_back({"BM_Evaluators", "BM_EvaluatorsInline"});
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
