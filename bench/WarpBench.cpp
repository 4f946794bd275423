// The warps of image-material layers beside raster's affine copy of the same size: a perspective warp
// (bilinear) and a mesh warp of a 2048 x 2048 8-bit image, each against AffineCopy of that image through
// a rotation (goal: at most 3 times its time), and the set-up of a 16 x 16 spline mesh (goal 50 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/canvas/ZTMeshWarp.h"
#include "framework/document/canvas/ZTPerspectiveWarp.h"
#include "framework/document/canvas/ZTTMSplineInfo.h"
#include "framework/raster/SVOffscreenStretchParam.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

namespace {

constexpr int32_t kEdge = 2048;

std::shared_ptr<ZTVOffscreen> Image(bool paint) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(kEdge, kEdge, 1);
    if (!paint) return image;
    ZTVOffscreenAccessor accessor(image.get());
    if (accessor.Lock(1, image->GetBounds()) != 1) return image;
    for (int32_t y = 0; y < kEdge; ++y)
        for (int32_t x = 0; x < kEdge; ++x)
            if (accessor.PixelAddress(x, y)) accessor.SetPixel(255, uint32_t(x & 255), uint32_t(y & 255), uint32_t((x ^ y) & 255));
    return image;
}

const std::shared_ptr<ZTVOffscreen>& Source() {
    static const auto source = Image(true);
    return source;
}

// A 16 x 16 mesh over the image, gently bent.
std::vector<SPointD> Mesh(int32_t n) {
    std::vector<SPointD> points;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            const double x = c * double(kEdge) / (n - 1), y = r * double(kEdge) / (n - 1);
            points.push_back(SPointD{x + 20 * std::sin(y / 300.0), y + 20 * std::cos(x / 300.0)});
        }
    return points;
}

void BM_AffineCopy(benchmark::State& state) {
    auto destination = Image(false);
    SVOffscreenAffineParam param;
    param.dst = destination;
    param.src = Source();
    param.srcRect = Source()->GetBounds();
    const double a = 0.2, c = std::cos(a), s = std::sin(a);
    const double m[6] = {c, -s, 300, s, c, -150};
    std::copy(m, m + 6, param.matrix);
    param.dstRect = destination->GetBounds();
    param.filter = 1;
    for (auto _ : state) benchmark::DoNotOptimize(ZTVOffscreen::AffineCopy(param));
}
BENCHMARK(BM_AffineCopy)->Unit(benchmark::kMillisecond);

void BM_PerspectiveWarp(benchmark::State& state) {
    auto destination = Image(false);
    const SPointD quads[8] = {{100, 60}, {1990, 10}, {2040, 2030}, {20, 1900}, {0, 0}, {kEdge, 0}, {kEdge, kEdge}, {0, kEdge}};
    for (auto _ : state)
        benchmark::DoNotOptimize(WarpPerspective(destination, Source(), Source()->GetBounds(), quads,
                                                 destination->GetBounds(), 1, 0));
}
BENCHMARK(BM_PerspectiveWarp)->Unit(benchmark::kMillisecond);

void BM_MeshWarp(benchmark::State& state) {
    auto destination = Image(false);
    const auto points = Mesh(16);
    ZTTMSplineInfo spline;
    for (auto _ : state)
        benchmark::DoNotOptimize(WarpMeshImage(spline, Source(), Source()->GetBounds(), destination, points,
                                               destination->GetBounds(), 16, 16, true));
}
BENCHMARK(BM_MeshWarp)->Unit(benchmark::kMillisecond);

void BM_MeshSetup(benchmark::State& state) {
    const auto points = Mesh(16);
    for (auto _ : state) {
        ZTTMSplineInfo spline;
        benchmark::DoNotOptimize(spline.Setup(16, 16, SRect{0, 0, kEdge, kEdge}, points, true));
    }
}
BENCHMARK(BM_MeshSetup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_PerspectiveWarp", "BM_AffineCopy"}, {"BM_MeshWarp", "BM_AffineCopy"}});
}
