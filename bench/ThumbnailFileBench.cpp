// A list thumbnail made from a package's picture file: a picture of the stored thumbnail's size beside ones of
// 4096 x 3072 and 8192 x 6144 pixels (four times as many), which the lists refuse from their headers. Each large
// run over the small one should stay near 1x.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/raster/ZTVOffscreen.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace {

const ZTString& PictureFile(int32_t width, int32_t height) {
    static const std::string root = [] {
        char dir[] = "/tmp/thumbnailfilebench-XXXXXX";
        if (!mkdtemp(dir)) abort();
        setenv("QUILVANE_PREFIX", dir, 1);
        return std::string(dir);
    }();
    static auto* made = new std::map<int64_t, ZTString>;
    ZTString& path = (*made)[int64_t(width) << 32 | height];
    if (path.GetLength() == 0) {
        auto image = ZTVOffscreen::Create();
        image->InitColor(width, height, 1);
        const uint32_t alpha = 0xFFFFFFFFu;
        ZTVOffscreen::FillRect(image.get(), SRect{0, 0, width, height / 2}, SVColorValue{0x80000000u, 0, 0}, &alpha);
        path = ZTString(std::u16string_view(
            w32c::ToWindowsPath(root + "/p" + std::to_string(width) + "x" + std::to_string(height) + ".png")));
        if (!WriteImageFile(path, image, 33, 1, 72.0, true)) abort();
    }
    return path;
}

void BM_ListThumbnail(benchmark::State& state) {
    const ZTString& path = PictureFile(int32_t(state.range(0)), int32_t(state.range(1)));
    const SCatalogToneSettings plain{};
    for (auto _ : state) benchmark::DoNotOptimize(MakeTonedPreview(path, plain, 64, 64, false, 0));
}
BENCHMARK(BM_ListThumbnail)->Args({300, 200})->Args({4096, 3072})->Args({8192, 6144})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ListThumbnail/4096/3072", "BM_ListThumbnail/300/200"},
                                    {"BM_ListThumbnail/8192/6144", "BM_ListThumbnail/4096/3072"}});
}
