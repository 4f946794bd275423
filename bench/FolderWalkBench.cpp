// Walks over many folders or folder tags beside their plain forms, at two sizes each:
// - a disk folder of 4,000 and 32,000 empty sub-folders imported into the folder tags, beside the plain walk
//   of the same folder asking the same questions of each entry (goal: the import grows at most 2x the
//   walk's growth);
// - the orphan folder-tag search over 1,000 and 16,000 stored titles against a tree of as many folders,
//   half of the titles orphaned (goal: linear, per title within 1.2x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "hub/materials/RDOrphanFolderTags.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

struct SFolders {
    BenchDatabaseFolder folder{"qvfolderwalk"};
    std::map<int64_t, std::string> disks;

    SFolders() {
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        RegisterProcessLocks(ZTString("VANDREL"));
    }

    // A folder of count empty sub-folders, made once per size.
    ZTString Disk(int64_t count) {
        auto& made = disks[count];
        if (made.empty()) {
            made = folder.path + "/disk" + std::to_string(count);
            for (int64_t i = 0; i < count; ++i) fs::create_directories(made + "/Folder " + std::to_string(i));
        }
        return BenchDatabaseFolder::Framework(made);
    }
};

SFolders& Folders() {
    static SFolders folders;
    return folders;
}

void BM_DiskFolderImport(benchmark::State& state) {
    const ZTString disk = Folders().Disk(state.range(0));
    for (auto _ : state) {
        auto parent = NewUserFolderTagDBItem(ZTString("Parent"));
        if (!AddFolderTagsFromDiskFolder(parent, disk, nullptr, false, true) ||
            parent->children.size() != size_t(state.range(0)))
            state.SkipWithError("the import made another tree");
        benchmark::DoNotOptimize(parent->children.size());
    }
}

// The import's own questions of each entry, nothing kept.
void BM_DiskFolderWalk(benchmark::State& state) {
    const ZTString disk = Folders().Disk(state.range(0));
    for (auto _ : state) {
        size_t folders = 0;
        ZTFilePathEnumerator entries(disk);
        for (ZTString path; entries.Next(path);) {
            if (IsLinkPath(path)) continue;
            ZTString name;
            GetFileName(name, path);
            if (IsFolder(path) && !IsFileHidden(path)) ++folders;
        }
        if (folders != size_t(state.range(0))) state.SkipWithError("the walk saw another folder");
        benchmark::DoNotOptimize(folders);
    }
}

// A catalog of count folder-tag rows and a tree of count folders; every other row's title names a folder.
struct SOrphans {
    std::shared_ptr<ZTMaterialManager> manager;
    explicit SOrphans(int64_t count) {
        SFolders& folders = Folders();
        const std::string stem = "orphans" + std::to_string(count);
        fs::create_directories(folders.folder.path + "/" + stem);
        manager = std::make_shared<ZTMaterialManager>(
            1, BenchDatabaseFolder::Framework(folders.folder.Host(stem + ".cmdb")),
            BenchDatabaseFolder::Framework(folders.folder.path + "/" + stem + "/MaterialFolderTag.mfta"), ZTString(),
            BenchDatabaseFolder::Framework(folders.folder.path + "/" + stem));
        manager->Initialize();
        if (!manager->OpenWritable()) std::abort();
        for (int64_t i = 0; i < count; ++i)
            AddElementToFolderTag(manager->GetWritableConnection(), ZTString(("Top:Title " + std::to_string(i)).c_str()),
                                  int32_t(i + 1));
        if (manager->CloseWritable() != 1) std::abort();
        ZTFolderTagTrees roots;
        auto top = std::make_shared<SFolderTagTreeItem>();
        top->title = std::make_shared<ZTString>("Top");
        for (int64_t i = 0; i < count; ++i) {
            auto item = std::make_shared<SFolderTagTreeItem>();
            item->title = std::make_shared<ZTString>(("TITLE " + std::to_string(i * 2)).c_str());
            top->children.push_back(item);
        }
        roots.push_back(top);
        manager->SetFolderTagTree(roots);
    }
};

void BM_OrphanFind(benchmark::State& state) {
    static std::map<int64_t, std::unique_ptr<SOrphans>> catalogs;
    auto& catalog = catalogs[state.range(0)];
    if (!catalog) catalog = std::make_unique<SOrphans>(state.range(0));
    for (auto _ : state) {
        const ZTStringList orphans = Rhodane::FindOrphanMaterialFolderTags(catalog->manager);
        if (orphans.size() != size_t(state.range(0) / 2)) state.SkipWithError("another count of orphans");
        benchmark::DoNotOptimize(orphans.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DiskFolderImport)->Arg(4000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DiskFolderWalk)->Arg(4000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OrphanFind)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_DiskFolderImport/32000/iterations:2", "BM_DiskFolderImport/4000/iterations:2"},
         {"BM_DiskFolderWalk/32000/iterations:2", "BM_DiskFolderWalk/4000/iterations:2"},
         {"BM_DiskFolderImport/32000/iterations:2", "BM_DiskFolderWalk/32000/iterations:2"},
         {"BM_OrphanFind/16000/iterations:2", "BM_OrphanFind/1000/iterations:2"}});
}
