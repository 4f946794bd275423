// Thumbnails of 500 material files asked at 64 x 64 with nothing cached, beside reading each stored
// picture, decoding it and scaling it by hand.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchRatioReporter.h"
#include "framework/db/ZTDBTable.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

constexpr int kMaterials = 500;

// The material files are made once and shared by both benchmarks. The folder is declared first, so
// it is destroyed last, after the paths.
struct Fixture {
    BenchDatabaseFolder folder{"material-bench"};
    std::vector<ZTString> paths;
    Fixture() {
        InitializeSwapMemory();
        CreateMaterialParameterManager();
        RegisterFileMaterialUtility();
        for (int i = 0; i < kMaterials; ++i) {
            const ZTString path = BenchDatabaseFolder::Framework(folder.Host("m" + std::to_string(i) + ".mat"));
            auto m = CreateMaterial(path, 0, 0);
            m->Save();
            auto image = ZTVOffscreen::Create();
            image->InitColor(300, 200, 1);
            const uint32_t alpha = 0xFFFFFFFFu;
            // The left edge and the first colour component vary with i. The component wraps after
            // 256 materials, but i and i + 256 have different left edges, so no two fills are
            // given the same values.
            ZTVOffscreen::FillRect(image.get(), SRect{i % 50, 0, 300, 200},
                                   SVColorValue{uint32_t(i) * 0x01000000u, 0x80000000u, 0x40000000u}, &alpha);
            // No Save follows, so this call itself has to put the picture into the file, where the
            // other benchmark selects it.
            m->SetThumbnailImage(image);
            paths.push_back(path);
        }
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_MaterialThumbnails(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        // New material objects are opened in each iteration, with the clock stopped, so a
        // thumbnail kept by an object of an earlier round cannot be reused and opening is not
        // counted.
        std::vector<std::shared_ptr<ZTMaterial>> materials;
        for (const auto& path : f.paths) materials.push_back(OpenMaterial(path, 1));
        state.ResumeTiming();
        for (const auto& m : materials) benchmark::DoNotOptimize(m->GetThumbnailImage(64, 64));
    }
}
BENCHMARK(BM_MaterialThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor does the steps by hand for each file: open, select the picture, close, decode, scale.
// Unlike the thumbnail benchmark, it counts the opening.
void BM_SelectDecodeScale(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        for (const auto& path : f.paths) {
            ZTDB db;
            db.Open(kMaterialDBKind, path, 0);
            ZTDBTable table;
            db.OpenTable(table, ZTString("MaterialThumbnail"));
            ZTDBTableRow row;
            auto bytes = std::make_shared<ZTData>();
            if (table.FindFirstRow(row)) {
                row.GetValue(ZTString("ThumbnailImage"), bytes);
                row.ReadValues();
            }
            // The database is closed before decoding, which works only from bytes.
            db.Close();
            auto image = DecodeImage(bytes, ZTString("png"));
            auto scaled = ZTVOffscreen::Create();
            scaled->InitLike(64, 64, *image);
            // Fits 300 x 200 into 64 x 64 with its proportions kept: 64 * 200 / 300 is 42 rounded
            // down, and (64 - 42) / 2 leaves 11 rows above, hence 11 to 53.
            const SRect box{0, 11, 64, 53};
            ZTVOffscreen::StretchCopyRect(scaled, box, image, image->GetBounds(), box, 0, 0, 0);
            benchmark::DoNotOptimize(scaled);
        }
    }
}
BENCHMARK(BM_SelectDecodeScale)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// UseRealTime adds "/real_time" to the reported names, so the pair must include it.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_MaterialThumbnails/real_time", "BM_SelectDecodeScale/real_time"}});
}
