// The apply of an update package of 1,000 and of 100,000 add_item commands to a collection catalog (one
// model with one item), each run on a fresh copy of the catalog. The apply must stay linear in the
// commands: the ratio of the large run over the small one is goal 100x (time per command within 2x, so
// at most 200x). Beside it the apply of 500 and of 2,000 items that each bring a file, every file checked
// against the package's files and those taken before it: at most 5x for the 4x. And the apply of 500 files
// standing 3 and 12 folders deep, each beside one lstat of every level of the same files (the checks look
// at each level a few times: goal, the ratio to the walk alike at both depths).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/material/MaterialFolders.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }

struct Fixture {
    Fixture() {
        char root[] = "/tmp/updateapplybench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        SetUpTemporaryRoot(ZTString("{3A61C0E2-9B47-4D15-8F2E-71C4D09B5A36}"));
        for (auto [id, d] : {std::pair{&MaterialInstallFolder, "/Install"}, std::pair{&MaterialInstall2Folder, "/Install2"},
                             std::pair{&CommonInstallFolder, "/Common"}}) {
            fs::create_directories(prefix + "/drive_c" + d);
            SetNamedString(id->Get(), W(prefix + "/drive_c" + d));
        }
        SetCurrentCatalogVersion(ZTString("2.0.5"));
        base = prefix + "/drive_c/base";
        fs::create_directories(base + "/old");
        std::ofstream(base + "/old/body.dat") << "body";
        ZTCatalogData data;
        data.CreateCatalog(W(base), ZTString("catalog"), 1, ZTString("Catalog"), ZTString("2.0.2"));
        auto* top = data.AddGroup(nullptr, ZTString("Top"), ZTString("group"), false);
        top->uuid = ZTString("top");
        auto* old = data.AddGroup(top, ZTString("Old"), ZTString("character_v4"), false);
        old->uuid = ZTString("old");
        old->ServerId() = ZTString("101");
        auto* item = data.AddItem(old, ZTString("Body"), ZTString("character_v4"), false);
        item->uuid = ZTString("old-item");
        item->ServerId() = ZTString("102");
        auto* files = new Q4TCatalogFiles;
        files->entries[ZTString("f-old")].paths.push_back(ZTString(".\\old\\body.dat"));
        data.documents.GetArchive()->AddChild(files);
        auto* refs = new Q4TCatalogData;
        refs->fileRefs.push_back(ZTString("f-old"));
        item->AddChild(refs);
        if (!data.Save()) {
            std::fprintf(stderr, "the base catalog cannot be saved\n");
            abort();
        }
    }
    ~Fixture() { fs::remove_all(prefix); }

    // The unpacked update of n new items under "old", made once per size; with files, each item brings
    // one ("new\<i>\f<i>.dat", a hundred to a folder).
    const std::string& UpdateOf(int64_t n, bool withFiles = false, int depth = 0) {
        const int64_t key = withFiles ? -(n + 1000000 * depth) : n;
        auto found = updates.find(key);
        if (found != updates.end()) return found->second;
        const std::string folder = prefix + "/drive_c/update" + std::to_string(key);
        fs::create_directories(folder);
        Q4TCatalogFile update;
        update.EnsureCommands();
        auto* files = new Q4TCatalogFiles;
        update.GetCommands()->AddChild(files);
        for (int64_t i = 0; i < n; ++i) {
            const std::string id = std::to_string(i);
            auto* add = new Q4TCatalogAddItem;
            add->uuid = ZTString("old");
            auto* item = new Q4TCatalogItem;
            item->uuid = ZTString(("n" + id).c_str());
            item->type = ZTString("character_v4");
            if (withFiles) {
                std::string sub = "new/" + std::to_string(i / 100);
                for (int level = 0; level < depth; ++level) sub += "/d" + std::to_string(level);
                fs::create_directories(folder + "/" + sub);
                std::ofstream(folder + "/" + sub + "/f" + id + ".dat") << id;
                std::string relative = ".\\" + sub + "\\f" + id + ".dat";
                std::replace(relative.begin(), relative.end(), '/', '\\');
                files->entries[ZTString(("f" + id).c_str())].paths.push_back(ZTString(relative.c_str()));
                auto* refs = new Q4TCatalogData;
                refs->fileRefs.push_back(ZTString(("f" + id).c_str()));
                item->AddChild(refs);
            }
            add->AddChild(item);
            update.GetCommands()->AddChild(add);
        }
        if (!update.Save(update.GetCommands(), W(folder + "/update.xml"), false, true)) {
            std::fprintf(stderr, "the update cannot be saved\n");
            abort();
        }
        return updates[key] = folder;
    }

    std::string prefix, base;
    std::map<int64_t, std::string> updates;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void Apply(benchmark::State& state, bool withFiles, int depth = 0) {
    Fixture& f = Shared();
    const std::string& update = f.UpdateOf(state.range(0), withFiles, depth);
    const std::string copy = f.prefix + "/drive_c/copy";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(copy);
        fs::copy(f.base, copy, fs::copy_options::recursive);
        auto data = OpenCatalogData(W(copy), 0, ZTString());
        if (!data) state.SkipWithError("the copy does not open");
        auto folders = std::make_shared<ZTStringList>();
        int32_t stopped = 0;
        ZTString model;
        state.ResumeTiming();
        if (!data->ApplyUpdatePackage(stopped, folders, model, W(update), 7) || stopped)
            state.SkipWithError("the apply failed");
        benchmark::DoNotOptimize(folders->size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ApplyCommands(benchmark::State& state) { Apply(state, false); }
void BM_ApplyFiles(benchmark::State& state) { Apply(state, true); }
void BM_ApplyDeepFiles(benchmark::State& state) { Apply(state, true, int(state.range(1))); }

// One lstat of every level of each file of the same update, from the update's folder down.
void BM_LstatEveryLevel(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string& update = f.UpdateOf(state.range(0), true, int(state.range(1)));
    std::vector<std::vector<std::string>> levels;
    for (const auto& entry : fs::recursive_directory_iterator(update)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".dat") continue;
        std::vector<std::string> chain;
        for (fs::path at = entry.path(); at != fs::path(update); at = at.parent_path()) chain.push_back(at.string());
        levels.push_back(std::move(chain));
    }
    for (auto _ : state) {
        size_t seen = 0;
        struct stat st;
        for (const auto& chain : levels)
            for (const auto& path : chain) seen += lstat(path.c_str(), &st) == 0;
        benchmark::DoNotOptimize(seen);
    }
}

BENCHMARK(BM_ApplyCommands)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ApplyFiles)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ApplyDeepFiles)->Args({500, 3})->Args({500, 12})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LstatEveryLevel)->Args({500, 3})->Args({500, 12})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_ApplyCommands/100000/iterations:1", "BM_ApplyCommands/1000/iterations:1"},
                                                {"BM_ApplyFiles/2000/iterations:3", "BM_ApplyFiles/500/iterations:3"},
                                                {"BM_ApplyDeepFiles/500/3/iterations:3", "BM_LstatEveryLevel/500/3/iterations:3"},
                                                {"BM_ApplyDeepFiles/500/12/iterations:3", "BM_LstatEveryLevel/500/12/iterations:3"},
                                                {"BM_ApplyDeepFiles/500/12/iterations:3", "BM_ApplyDeepFiles/500/3/iterations:3"}});
}
