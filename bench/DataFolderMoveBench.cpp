// The data folder's tree copy (one reused 1 MiB buffer, a progress refreshed at most every 100 ms, a
// final pass for times and attributes) beside "cp -a" of the same tree: 20,000 small files in 200
// folders and four files of 16 MiB (goal: at most 1.25x); and the move's check for entries the folder
// listings cannot show beside the listing walk and the copy. Each run copies into a folder of its own, as
// a move's target is new: a tree of 20,000 files removed just before a run would have the file system
// pass over its freed entries while allocating, the more so the longer a copy lasts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/app/ZTThread.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaMaintenance.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 200, kFilesPerFolder = 100, kSmallSize = 700;
constexpr int kLargeFiles = 4;
constexpr size_t kLargeSize = size_t(16) << 20;

struct STree {
    testkit::TempPrefix prefix;
    std::string source, target;
    STree() {
        // The progress window's events need the event pool and a message window to be posted to.
        ZTIdentifierRegistry::Create();
        CreateEventPool();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"DataFolderMoveBench";
        RegisterClassW(&wc);
        SetApplicationMessageWindow(CreateWindowExW(0, u"DataFolderMoveBench", u"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                    nullptr, nullptr, nullptr));
        ZTProgressWindow::Create();
        source = testkit::CurrentPrefix() + "/drive_c/tree/src";
        target = testkit::CurrentPrefix() + "/drive_c/tree/dst";
        const std::string small(kSmallSize, 's');
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = source + "/f" + std::to_string(f);
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i)
                std::ofstream(folder + "/file" + std::to_string(i) + ".dat", std::ios::binary) << small;
        }
        std::vector<char> large(kLargeSize);
        for (size_t i = 0; i < large.size(); ++i) large[i] = char(i * 131);
        for (int i = 0; i < kLargeFiles; ++i)
            std::ofstream(source + "/large" + std::to_string(i) + ".bin", std::ios::binary).write(large.data(), long(large.size()));
    }
    ZTString Win(const std::string& path) const {
        return ZTString(std::u16string_view(w32c::ToWindowsPath(path)));
    }
    // A target no run used before.
    std::string FreshTarget() { return target + std::to_string(++targets); }
    int targets = 0;
};

STree& Tree() {
    static STree tree;
    return tree;
}

void BM_CopyFolderTree(benchmark::State& state) {
    STree& tree = Tree();
    auto controller = std::make_shared<RDInfoAreaController>();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string target = tree.FreshTarget();
        state.ResumeTiming();
        if (controller->CopyFolderTree(tree.Win(target), tree.Win(tree.source)) != 1) {
            state.SkipWithError("the copy failed");
            break;
        }
    }
}
BENCHMARK(BM_CopyFolderTree)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The move's check for entries the copy cannot carry, over the same tree: beside the listing walk that
// collects the copy's entries and beside the copy itself.
void BM_CountUncarriedEntries(benchmark::State& state) {
    STree& tree = Tree();
    const ZTString source = tree.Win(tree.source);
    for (auto _ : state) {
        if (w32c::FindUncarriedEntries(source.GetView(), w32c::kCarryWhole).count != 0) {
            state.SkipWithError("the tree holds no such entry");
            break;
        }
    }
}
BENCHMARK(BM_CountUncarriedEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The record of the tree the move takes before its copy, so that the quit gives up only what was carried.
void BM_RecordTree(benchmark::State& state) {
    STree& tree = Tree();
    const ZTString source = tree.Win(tree.source);
    for (auto _ : state) {
        const w32c::TreeRecord record = w32c::RecordTree(source.GetView());
        if (record.empty()) {
            state.SkipWithError("the tree was not recorded");
            break;
        }
        benchmark::DoNotOptimize(record.size());
    }
}
BENCHMARK(BM_RecordTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CollectCopyEntries(benchmark::State& state) {
    STree& tree = Tree();
    auto controller = std::make_shared<RDInfoAreaController>();
    const ZTString source = tree.Win(tree.source);
    for (auto _ : state) {
        std::vector<SCopyEntry> entries;
        int64_t total = 0;
        if (controller->CollectCopyEntries(entries, total, source) != 1) {
            state.SkipWithError("the walk failed");
            break;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_CollectCopyEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpArchive(benchmark::State& state) {
    STree& tree = Tree();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string command = "cp -a '" + tree.source + "' '" + tree.FreshTarget() + "'";
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
    }
}
BENCHMARK(BM_CpArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    const std::string copy = "BM_CopyFolderTree/iterations:3/real_time", check = "BM_CountUncarriedEntries/real_time";
    return RunBenchmarksWithRatios(argc, argv,
                                   {{copy, "BM_CpArchive/iterations:3/real_time"},
                                    {check, "BM_CollectCopyEntries/real_time"},
                                    {check, copy},
                                    {"BM_RecordTree/real_time", copy}});
}
