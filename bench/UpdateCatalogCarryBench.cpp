// The user's folder tags and unsent entries carried into an update's stage before its commit, once per
// updated package of a preinstalled-material or material update: the fetched catalog documents with the
// package's own hub data made a catalog in the stage, the entries written, all of it staged. Its anchor is
// what the registration did for the same tags after the commit: the package's catalog opened and the tags
// written back. Packages of 8 and 200 items.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "bench/BenchPackageRoot.h"
#include "bench/BenchRatioReporter.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

BenchPackageRoot& SharedRoot() {
    static BenchPackageRoot root("/tmp/updatecarrybench-XXXXXX", "{7B3E1F08-52C6-4A9D-B1E4-6C08D2F7A193}");
    return root;
}

ZTString W(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An installed package of items, its folder tags set (its hub data), and the service's packed documents
// of the same catalog.
struct SPackage {
    std::string folder, fetchedCatalog, fetchedInfo;
    std::shared_ptr<ZTCatalogData> installed;
    ZTFolderTagsByItem saved;
};

const SPackage& Package(int items) {
    static std::map<int, SPackage> made;
    auto found = made.find(items);
    if (found != made.end()) return found->second;
    SPackage p;
    p.folder = SharedRoot().path + "/drive_c/pkg" + std::to_string(items);
    fs::create_directories(p.folder);
    {
        ZTCatalogData d;
        d.CreateCatalog(W(p.folder), ZTString("catalog"), 0, ZTString("Catalog"), ZTString("2.0.2"));
        Q4TCatalogGroup* group = d.AddGroup(nullptr, ZTString("Group"), ZTString("material"), true);
        for (int i = 0; i < items; ++i) d.AddItem(group, ZTString("Item"), ZTString("material"), true);
        if (!d.SavePacked()) abort();
    }
    p.fetchedCatalog = Bytes(p.folder + "/catalog.zip");
    p.fetchedInfo = Bytes(p.folder + "/info.zip");
    {
        ZTCatalogData d;
        const ZTString f = W(p.folder);
        SCatalogInfo info;
        if (d.Open(&f, 1, ZTString()) != 1 || !InitCatalogInfo(info) || d.ReadCatalogInfo(info, ZTString()) != 1) abort();
        info.folderTags = std::make_shared<ZTStringList>();
        info.folderTags->push_back(std::make_shared<ZTString>(u"Materials:Mine"));
        if (d.WriteCatalogInfo(info, ZTString()) != 1 || !d.Save()) abort();
    }
    p.installed = OpenCatalogData(W(p.folder), 0, ZTString());
    if (!p.installed || SaveFolderTagsByItem(p.saved, *p.installed) != 1) abort();
    return made.emplace(items, std::move(p)).first->second;
}

void BM_CarryIntoStage(benchmark::State& state) {
    const SPackage& p = Package(int(state.range(0)));
    const ZTString folder = W(p.folder);
    for (auto _ : state) {
        state.PauseTiming();
        auto stage = std::make_unique<ZTPackageUpdateStage>(folder);
        std::vector<SStagedFile> documents;
        for (const auto& [name, bytes] : {std::pair{"catalog.zip", &p.fetchedCatalog}, std::pair{"info.zip", &p.fetchedInfo}}) {
            SStagedFile file{JoinedPath(folder, {name}), ZTString()};
            if (!stage->Prepare(file.staged, file.final)) abort();
            std::ofstream(w32c::ToUnixPath(file.staged.GetView(), true), std::ios::binary) << *bytes;
            documents.push_back(file);
        }
        const ZTString scratch = JoinedPath(stage->GetFolder(), {"catalog"});
        CreateFolder(scratch);
        state.ResumeTiming();
        if (!CarryUserEntriesIntoStage(*stage, folder, scratch, documents, *p.installed, p.saved))
            state.SkipWithError("the carry failed");
        state.PauseTiming();
        stage.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CarryIntoStage)->Arg(8)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_TagsWrittenAfterTheCommit(benchmark::State& state) {
    const SPackage& p = Package(int(state.range(0)));
    const ZTString folder = W(p.folder);
    for (auto _ : state) {
        ZTCatalogData d;
        SCatalogInfo info;
        if (d.Open(&folder, 1, ZTString()) != 1 || !InitCatalogInfo(info) || d.ReadCatalogInfo(info, ZTString()) != 1 ||
            !RestoreFolderTags(d, info, p.saved))
            state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_TagsWrittenAfterTheCommit)->Arg(8)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_CarryIntoStage/8", "BM_TagsWrittenAfterTheCommit/8"},
                                    {"BM_CarryIntoStage/200", "BM_TagsWrittenAfterTheCommit/200"}});
}
