// Where strokes are walked and cut: a cubic sampled in 255 steps beside a plain loop of Bernstein
// evaluations at the same parameters, and the crossings of two S-curves by subdivision beside 64-chord
// samplings of both with every chord pair intersected.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTPlaneGeometry.h"
#include "framework/document/vector/ZTCurveIntersect.h"
#include "framework/document/vector/ZTCurveMath.h"

using namespace Zantor;

namespace {

// The curves below are fixed inputs, so each measured function and its plain counterpart work on
// the same geometry. One pair turns kCurve into points, the other counts where kFirst and kSecond
// meet. Results pass through DoNotOptimize to keep the work from being dropped, and counters are
// set once after the timed loop. main then pairs the benchmarks by name.
const SPointD kCurve[4] = {{0, 0}, {120, 260}, {300, -140}, {420, 90}};
// Two S-curves crossing three times.
const SPointD kFirst[4] = {{0, 0}, {120, 20}, {-20, 80}, {100, 100}};
// This is kFirst mirrored about y = 50, so both curves have the same x at equal t and pass through
// (50, 50) at t = 0.5.
const SPointD kSecond[4] = {{0, 100}, {120, 80}, {-20, 20}, {100, 0}};

void BM_CubicBezierSample(benchmark::State& state) {
    SPointD points[kCurveSampleCapacity];
    for (auto _ : state) {
        const int32_t n = CubicBezierSample(kCurve[0], kCurve[1], kCurve[2], kCurve[3], 0.01, 0.0, 1.0, points);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = CubicBezierSample(kCurve[0], kCurve[1], kCurve[2], kCurve[3], 0.01, 0.0, 1.0, points);
}
BENCHMARK(BM_CubicBezierSample);

void BM_BernsteinLoop(benchmark::State& state) {
    SPointD points[kCurveSampleCapacity];
    for (auto _ : state) {
        benchmark::DoNotOptimize(kCurve);
        const SPointD &p0 = kCurve[0], &p1 = kCurve[1], &p2 = kCurve[2], &p3 = kCurve[3];
        const double dt = 1.0 / 255;
        double t = 0;
        for (int32_t i = 0; i < 256; ++i, t += dt) {
            // Adding dt 255 times gathers rounding error, so the last parameter is pinned to 1.
            // Then s is 0, w3 is 1 and the last point is exactly p3, (420, 90).
            const double tt = i == 255 ? 1.0 : t, s = 1 - tt;
            const double w0 = s * s * s, w1 = 3 * tt * s * s, w2 = 3 * tt * tt * s, w3 = tt * tt * tt;
            points[i] = SPointD{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
        }
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_BernsteinLoop);

void BM_IntersectCubicBeziers(benchmark::State& state) {
    ZTCurveCrossingList crossings;
    for (auto _ : state) {
        // Emptied on each pass, so the size read after the loop is that of one pass.
        crossings.clear();
        IntersectCubicBeziers(kFirst[0], kFirst[1], kFirst[2], kFirst[3], kSecond[0], kSecond[1], kSecond[2], kSecond[3],
                              crossings);
        benchmark::DoNotOptimize(crossings.data());
    }
    state.counters["crossings"] = double(crossings.size());
}
BENCHMARK(BM_IntersectCubicBeziers);

void BM_ChordPairs(benchmark::State& state) {
    constexpr int32_t kChords = 64;
    std::vector<SPointD> points;
    size_t found = 0;
    for (auto _ : state) {
        // 64 chords need 65 end points, hence the inclusive loop below.
        SPointD a[kChords + 1], b[kChords + 1];
        for (int32_t i = 0; i <= kChords; ++i) {
            const double t = double(i) / kChords;
            a[i] = CubicBezierPoint(kFirst[0], kFirst[1], kFirst[2], kFirst[3], t);
            b[i] = CubicBezierPoint(kSecond[0], kSecond[1], kSecond[2], kSecond[3], t);
        }
        found = 0;
        // This makes 64 x 64 = 4,096 pair tests. The crossing at (50, 50) falls on sample 32 of
        // both curves, where neighbouring chords share an end, so the count there depends on how
        // IntersectSegments treats end points.
        for (int32_t i = 0; i < kChords; ++i)
            for (int32_t j = 0; j < kChords; ++j) found += size_t(IntersectSegments(a[i], a[i + 1], b[j], b[j + 1], points));
        benchmark::DoNotOptimize(found);
    }
    state.counters["crossings"] = double(found);
}
BENCHMARK(BM_ChordPairs);

} // namespace

int main(int argc, char** argv) {
    // The names are plain strings, so renaming a benchmark function means changing its entry here
    // by hand.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_CubicBezierSample", "BM_BernsteinLoop"}, {"BM_IntersectCubicBeziers", "BM_ChordPairs"}});
}
