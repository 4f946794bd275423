// The material catalog made anew from 2,000 packages (every package opened, its facts read, its rows and
// state flags written in one writable open, the new catalog moved over the old one), beside a loop that
// only opens each package's catalog and reads its facts (goal: at most 2x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaModel.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
namespace fs = std::filesystem;

namespace {

constexpr int kPackages = 2000;

ZTString Win(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

// The environment both benchmarks run in: a temporary prefix filled with packages, and the
// controller that rebuilds the catalog. The prefix is declared first, so it is destroyed after
// everything that may refer to files in it.
struct SLibrary {
    testkit::TempPrefix prefix;
    std::shared_ptr<RDInfoAreaModel> model;
    std::shared_ptr<RDInfoAreaController> controller;
    std::shared_ptr<ZTStringList> folders = std::make_shared<ZTStringList>();

    SLibrary() {
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        CreateNamedStrings();
        InitDBSourceRegistry();
        // SQLite is registered together with its file test before the first package is saved or
        // opened, so the kind is known by then.
        RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
        RegisterMemoryDBSource(CreateMemorySQLiteSource);
        CreateEventPool();
        const std::string programs = prefix.Path() + "/apps/Quilvane";
        fs::create_directories(programs);
        // Only the path is set; the folder exists but no program file is written.
        SetProgramFilePathForTests(Win(programs + "/quilvane.exe"));
        CreatePreferenceManager();
        InitUserFolders(ZTString("QuilvaneData"), ZTString("VANDREL"), 1, 1);
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        ZTString common, material, catalog, folderTags;
        GetMaterialCatalogPaths(common, material, catalog, folderTags);
        // Makes the folder that will hold the catalog. The catalog file itself is left to the
        // rebuild.
        fs::create_directories(fs::path(w32c::ToUnixPath(catalog.GetView(), true)).parent_path());
        const std::string root = w32c::ToUnixPath(material.GetView(), true);
        for (int i = 0; i < kPackages; ++i) {
            // Spreads the packages over 20 folders of 100: package 1234 goes to p12/m1234.
            const std::string dir = root + "/p" + std::to_string(i / 100) + "/m" + std::to_string(i);
            fs::create_directories(dir);
            ZTCatalogData d;
            // The sum always has 12 digits, just the length of the last group of a UUID: package 7
            // ends in 100000000007.
            const std::string uuid = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
            d.CreateCatalog(Win(dir), ZTString(uuid.c_str()), 0, ZTString(("Tone " + std::to_string(i)).c_str()),
                            ZTString("1.0.0"));
            // Each package gets one group with one item, so they all cost about the same to read.
            auto* group = d.AddGroup(nullptr, ZTString("Tone"), ZTString("image"), true);
            d.AddItem(group, ZTString("Tone"), ZTString("image"), true);
            // Stops the program, since a library with packages missing would give times for less
            // work than stated.
            if (!d.Save()) std::abort();
        }
        model = CreateInfoAreaModel();
        controller = std::make_shared<RDInfoAreaController>();
        controller->SetModel(model);
        // Runs after all packages are saved. The list serves the reading loop; the rebuild is not
        // handed it. The count check makes sure that the walk found each package exactly as often
        // as needed to reach 2,000.
        ZTMaterialManager::CollectPackageFolders(material, folders, 1);
        if (folders->size() != size_t(kPackages)) std::abort();
    }
};

// Built by whichever benchmark asks first. Both ask before their loop, so making 2,000 packages is
// not timed.
SLibrary& Library() {
    static SLibrary library;
    return library;
}

void BM_RebuildMaterialCatalog(benchmark::State& state) {
    SLibrary& library = Library();
    for (auto _ : state) {
        // A result of 1 is success. SkipWithError does not leave the loop by itself, so the break
        // is needed.
        if (library.controller->RebuildMaterialCatalog(nullptr, nullptr, false) != 1) {
            state.SkipWithError("the rebuild failed");
            break;
        }
    }
}
BENCHMARK(BM_RebuildMaterialCatalog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The anchor: opens each package's catalog and reads its facts, without writing anything.
void BM_ReadPackageFacts(benchmark::State& state) {
    SLibrary& library = Library();
    for (auto _ : state) {
        int64_t read = 0;
        for (const auto& folder : *library.folders) {
            ZTCatalogData catalog;
            SCatalogInfo info;
            // Open takes a pointer to a path that is not const, so it gets a copy and the shared
            // list stays as it is.
            ZTString path = *folder;
            // The order matters: a nonzero result means the catalog opened, info is then
            // initialised, and only after that is it filled. A failure at any step leaves the
            // package uncounted.
            if (catalog.Open(&path, 1, ZTString()) != 0 && InitCatalogInfo(info) &&
                catalog.ReadCatalogInfo(info, ZTString()))
                ++read;
        }
        // A time is accepted only if all 2,000 packages were read; a failed open would otherwise
        // make the anchor look faster.
        if (read != kPackages) {
            state.SkipWithError("a package could not be read");
            break;
        }
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadPackageFacts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

// The fixed iteration count and the real-time setting both become part of the reported names, so
// changing either at the registrations means changing this pair as well.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_RebuildMaterialCatalog/iterations:3/real_time",
                                     "BM_ReadPackageFacts/iterations:3/real_time"}});
}
