// The thumbnail capture of a generated 200,000-triangle OBJ model at 240 x 240 on Mesa, beside loading the
// same file alone (the capture's own first step). The offscreen host exists throughout, as it does while
// the converter imports a batch of materials.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchRatioReporter.h"
#include "BenchSwapMemory.h"
#include "framework/document/3d/ZT3DOperation.h"
#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/raster/ZTVOffscreen.h"
#include "n3dcore/draw/N3DModelCapture.h"
#include "n3dcore/mesh/N3DObjectLayer.h"

using namespace N3DCore;

namespace {

constexpr int kGrid = 317;  // 2 * 316 * 316 triangles, about 200,000

// Set by WriteModel, which has to run before any benchmark asks for the path.
std::string g_file;

// Turns the host path into the drive form the core's loaders are given: /tmp/a/grid.obj becomes
// Z:\tmp\a\grid.obj.
Zantor::ZTString CorePath() {
    std::string text = "Z:" + g_file;
    for (char& c : text)
        if (c == '/') c = '\\';
    return N3DString(text).GetString();
}

// A rippled square in the xy plane.
void WriteModel(const std::string& folder) {
    g_file = folder + "/grid.obj";
    FILE* f = std::fopen(g_file.c_str(), "wb");
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            std::fprintf(f, "v %.4f %.4f %.4f\n", x * 0.01, y * 0.01, double((x * 7 + y * 13) % 17) * 0.002);
    for (int y = 0; y + 1 < kGrid; ++y)
        for (int x = 0; x + 1 < kGrid; ++x) {
            // OBJ counts vertices from 1, hence the + 1: the first cell is a = 1, b = 2, c = 318,
            // d = 319.
            const int a = y * kGrid + x + 1, b = a + 1, c = a + kGrid, d = c + 1;
            std::fprintf(f, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
        }
    std::fclose(f);
}

void BM_CaptureModelImage(benchmark::State& state) {
    const N3DCaptureOptions options;
    const Zantor::ZTString path = CorePath();
    for (auto _ : state) {
        auto image = CaptureModelImage(path, 240, 240, options);
        // A failed capture is reported as an error, so that its short time is not taken for a
        // result.
        if (!image) state.SkipWithError("the model was not captured");
    }
}

void BM_LoadModelFile(benchmark::State& state) {
    const Zantor::ZTString path = CorePath();
    for (auto _ : state) {
        // The layer is deleted at the end of each iteration, so the timing includes freeing it.
        std::unique_ptr<N3DObjectLayer> layer(LoadModelFile(path));
        if (!layer) state.SkipWithError("the model was not loaded");
    }
}

BENCHMARK(BM_CaptureModelImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModelFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Mesa reads these variables when it sets up its driver, so they come before the host is
    // created. The last argument overrides values already in the environment.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    BenchSwapMemory swap("ModelCaptureBench", int64_t(1) << 30, int64_t(1) << 32);
    WriteModel(swap.path);
    Zantor::Create3DOperationHost(Zantor::ZTString(), Zantor::MakeNullOperation());
    // Whether creation worked shows only here: without a host there is nothing to measure, and the
    // program ends with 1.
    if (!Zantor::Get3DOperationHost()) {
        std::fprintf(stderr, "no offscreen context\n");
        return 1;
    }
    const int result = RunBenchmarksWithRatios(argc, argv, {{"BM_CaptureModelImage", "BM_LoadModelFile"}});
    // The host is shut down only after the last benchmark, and the benchmarks' result is kept
    // across it as the exit code.
    Zantor::Shutdown3DOperationHost();
    return result;
}
