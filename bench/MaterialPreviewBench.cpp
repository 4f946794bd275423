// Previews of 500 catalog materials at 96 x 96 without tone, each built cold from its package's
// thumbnail, beside reading the same picture files and scaling each into the same box; the ratio is the
// previews' time over the plain read and scale.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/raster/ZTVOffscreen.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

// Times catalog previews against a plain read and scale of the same picture files. The fixture
// writes the packages into a temporary tree once, on first use, and keeps two lists in step: entry
// m of the folders and entry m of the pictures belong to the same package. The preview benchmark
// works from the folders, the anchor from the pictures. Both count their successes and report an
// error when the count is not 500, so that missing work does not pass as speed.
constexpr int kMaterials = 500;
constexpr int32_t kSize = 96;

ZTString Win(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

struct Fixture {
    Fixture() {
        // mkdtemp replaces the six X's in place, so the name has to be a writable array and not a
        // pointer to a literal.
        char root[] = "/tmp/materialpreviewbench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        // Set ahead of the framework calls and path conversions below, so that they run with the
        // new root in the environment.
        setenv("QUILVANE_PREFIX", root, 1);
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        SetUpTemporaryRoot(ZTString("QVMaterialPreviewBench"));
        SetNamedString(MaterialFolder.Get(), Win(prefix + "/drive_c/Material"));
        SetNamedString(MaterialInstallFolder.Get(), Win(prefix + "/drive_c/Material/Install"));
        SetNamedString(MaterialInstall2Folder.Get(), Win(prefix + "/drive_c/Material/Install2"));
        auto picture = ZTVOffscreen::Create();
        picture->InitColor(300, 200, 1);
        const uint32_t alpha = 0xFFFFFFFFu;
        // The two halves meet at x = 150 and together cover the whole 300 x 200 picture.
        ZTVOffscreen::FillRect(picture.get(), SRect{0, 0, 150, 200}, SVColorValue{0x80000000u, 0x40000000u, 0x20000000u},
                               &alpha);
        ZTVOffscreen::FillRect(picture.get(), SRect{150, 0, 300, 200}, SVColorValue{0x10000000u, 0xF0000000u, 0u},
                               &alpha);
        for (int m = 0; m < kMaterials; ++m) {
            const std::string dir = prefix + "/drive_c/Material/p" + std::to_string(m);
            // Makes the package folder and its parents as well, before the catalog is created in
            // it.
            fs::create_directories(dir + "/thumbnail");
            ZTCatalogData data;
            const std::string uuid = "p" + std::to_string(m);
            if (!data.CreateCatalog(Win(dir), ZTString(uuid.c_str()), 0, ZTString("Cat"), ZTString("2.0.2"))) abort();
            auto* group = data.AddGroup(nullptr, ZTString("G"), ZTString("material"), false);
            data.AddItem(group, ZTString("I"), ZTString("tone"), false);
            auto refs = std::make_shared<ZTStringList>();
            // The path is relative to the package folder. The file itself is written further down,
            // after the catalog has been saved, and has to land at this same place.
            refs->push_back(std::make_shared<ZTString>(".\\thumbnail\\t.png"));
            if (!data.AddFileRefs(nullptr, 1, refs, 0) || !data.Save()) abort();
            const ZTString png = Win(dir + "/thumbnail/t.png");
            if (!WriteImageFile(png, picture, 33, 1, 72.0, false)) abort();
            folders.push_back(Win(dir));
            pictures.push_back(png);
        }
    }
    // The fixture is a static, so this runs at process exit and removes the tree with all its
    // packages.
    ~Fixture() { fs::remove_all(prefix); }

    // A Unix path, unlike the two lists below, which hold Windows paths for the framework.
    std::string prefix;
    std::vector<ZTString> folders, pictures;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_CatalogMaterialPreviews(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::shared_ptr<ZTCatalogMaterial>> materials;
        // The materials are made anew in each iteration, with the clock stopped, so a preview held
        // by an object of the iteration before cannot be used again.
        for (const ZTString& folder : f.folders) materials.push_back(MakeCatalogMaterial(folder, ZTString(), 1));
        state.ResumeTiming();
        int built = 0;
        // The condition groups as (m && preview) ? 1 : 0, so a missing material and a missing
        // preview both count as 0.
        for (const auto& m : materials) built += m && m->GetPreview(kSize, kSize) ? 1 : 0;
        benchmark::DoNotOptimize(built);
        state.PauseTiming();
        materials.clear();
        // The clock has to run again before the iteration ends, because the benchmark loop stops
        // it itself when it finishes.
        state.ResumeTiming();
        if (built != kMaterials) {
            state.SkipWithError(("previews built: " + std::to_string(built)).c_str());
            break;
        }
    }
}

void BM_ReadAndScalePictures(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int built = 0;
        for (const ZTString& path : f.pictures) {
            auto source = ReadImageFileWithDefaults(path);
            if (!source) continue;
            auto box = ZTVOffscreen::Create();
            box->InitLike(kSize, kSize, *source);
            // Fits the picture to the width of the box: 96 * 200 / 300 = 64, so the target runs
            // from row 16 to row 80, with 16 rows free above and below. The multiplication comes
            // first because 200 / 300 would be 0 in integers. The picture must not be higher than
            // wide, or h would exceed the box.
            const int32_t h = kSize * source->GetHeight() / source->GetWidth();
            const SRect target{0, (kSize - h) / 2, kSize, (kSize - h) / 2 + h};
            built += ZTVOffscreen::StretchCopyRect(box, target, source, source->GetBounds(), target, 0, 0, 0);
        }
        if (built != kMaterials) state.SkipWithError("a picture was not scaled");
        benchmark::DoNotOptimize(built);
    }
}

BENCHMARK(BM_CatalogMaterialPreviews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndScalePictures)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_CatalogMaterialPreviews", "BM_ReadAndScalePictures"}});
}
