// The three-way merge of a folder-tag store with one folder of n sub-folders, nothing changed on either
// side (each store write and edit merges so), and with n added on both sides, at n and 4n; beside it a plain copy of the same forest, whose own
// ratio shows what the machine's memory makes of 4n for work that is linear.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/tags/FolderTagTreeMerge.h"

using namespace Zantor;

namespace {

std::shared_ptr<SFolderTagTreeDBItem> Folder(const std::string& title, uint32_t id) {
    auto node = std::make_shared<SFolderTagTreeDBItem>();
    node->Title = std::make_shared<ZTString>(title.c_str());
    node->IsEditable = 1;
    std::vector<uint8_t> bytes(16, 0);
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = uint8_t(id >> (8 * i));
    bytes[15] = 1;
    node->Uuid = std::make_shared<ZTUuid>(bytes.data(), 16);
    return node;
}

ZTFolderTagDBTrees Forest(int32_t n) {
    auto top = Folder("Folder", 0);
    for (int32_t i = 0; i < n; ++i) top->children.push_back(Folder("Sub " + std::to_string(i), uint32_t(i + 1)));
    return {top};
}

void BM_FolderTagMerge(benchmark::State& state) {
    const auto n = int32_t(state.range(0));
    const ZTFolderTagDBTrees base = Forest(n), ours = Forest(n), theirs = Forest(n);
    for (auto _ : state) {
        bool changed = false;
        benchmark::DoNotOptimize(MergeFolderTagDBForests(base, ours, theirs, changed));
    }
}
BENCHMARK(BM_FolderTagMerge)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Both sides added n folders under one parent of n (each a fresh identifier, the same titles on both
// sides, so each of theirs is matched with one of ours), and theirs alone added n more beside them.
void BM_FolderTagMergeAdded(benchmark::State& state) {
    const auto n = int32_t(state.range(0));
    const ZTFolderTagDBTrees base = Forest(n);
    ZTFolderTagDBTrees ours = Forest(n), theirs = Forest(n);
    for (int32_t i = 0; i < n; ++i) {
        ours[0]->children.push_back(Folder("New " + std::to_string(i), uint32_t(0x1000000 + i)));
        theirs[0]->children.push_back(Folder("new " + std::to_string(i), uint32_t(0x2000000 + i)));
        theirs[0]->children.push_back(Folder("Theirs " + std::to_string(i), uint32_t(0x3000000 + i)));
    }
    for (auto _ : state) {
        bool changed = false;
        benchmark::DoNotOptimize(MergeFolderTagDBForests(base, ours, theirs, changed));
    }
}
BENCHMARK(BM_FolderTagMergeAdded)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

ZTFolderTagDBTrees Copy(const ZTFolderTagDBTrees& nodes) {
    ZTFolderTagDBTrees out;
    for (const auto& from : nodes) {
        auto node = std::make_shared<SFolderTagTreeDBItem>(*from);
        node->Title = std::make_shared<ZTString>(*from->Title);
        node->Uuid = std::make_shared<ZTUuid>(*from->Uuid);
        node->children = Copy(from->children);
        out.push_back(std::move(node));
    }
    return out;
}

void BM_FolderTagCopy(benchmark::State& state) {
    const ZTFolderTagDBTrees forest = Forest(int32_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Copy(forest));
}
BENCHMARK(BM_FolderTagCopy)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_FolderTagMerge/8000", "BM_FolderTagMerge/2000"},
                                                {"BM_FolderTagMergeAdded/8000", "BM_FolderTagMergeAdded/2000"},
                                                {"BM_FolderTagCopy/8000", "BM_FolderTagCopy/2000"}});
}
