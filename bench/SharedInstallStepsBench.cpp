// The record writes the start's shared install adds to each package it brings in (the step making the copy's
// folder, the copy's step, the registration's step and the idle state, each on disk before it returns),
// beside the anchor of a bare copy of one small package's files into its group folder (nothing flushed), less
// than what each package already cost; the ratio is the writes' time over the copy's.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTOperationRecord.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

ZTString Win(const std::string& host) { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }

struct Fixture {
    Fixture() {
        char root[] = "/tmp/sharedinstallstepsbench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        InitializeXml();
        SetUpTemporaryRoot(ZTString("QVSharedInstallStepsBench"));
        package = prefix + "/drive_c/common/Tones/pk01";
        copy = prefix + "/drive_c/data/Material/Install/Tones/pk01";
        fs::create_directories(package);
        fs::create_directories(prefix + "/drive_c/data/Material/Install/Tones");
        group = Win(prefix + "/drive_c/data/Material/Install/Tones");
        record = Win(prefix + "/drive_c/data/MaterialInstall.record");
        ZTCatalogData made;
        if (!made.CreateCatalog(Win(package), ZTString("pk01"), 0, ZTString("Cat pk01"), ZTString("2.0.2"))) abort();
        auto* folder = made.AddGroup(nullptr, ZTString("Group"), ZTString("material"), false);
        auto* item = made.AddItem(folder, ZTString("Item"), ZTString("tone"), false);
        std::ofstream(package + "/data.bin") << std::string(4096, 'x');
        auto refs = std::make_shared<ZTStringList>();
        refs->push_back(std::make_shared<ZTString>(".\\data.bin"));
        if (made.AddFileRefs(item, 0, refs, 0) != 1 || !made.Save()) abort();
        copyPath = ZTOperationRecord::PathText(Win(copy));
    }
    ~Fixture() { fs::remove_all(prefix); }
    std::string prefix, package, copy, copyPath;
    ZTString group, record;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_PackageCopy(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        fs::copy(f.package, f.copy, fs::copy_options::recursive);
        state.PauseTiming();
        fs::remove_all(f.copy);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PackageCopy)->UseRealTime();

void BM_PackageRecordSteps(benchmark::State& state) {
    Fixture& f = Shared();
    ZTOperationRecord record(f.record, "shared material install", ZTOperationRecord::Line("step", "idle"));
    const std::string group = ZTOperationRecord::Line("group", ZTOperationRecord::PathText(f.group));
    const std::string copy = ZTOperationRecord::Line("copy", f.copyPath);
    for (auto _ : state) {
        record.Write(ZTOperationRecord::Line("step", "making") + group + copy);
        record.Write(ZTOperationRecord::Line("step", "copying") + group + copy);
        record.Write(ZTOperationRecord::Line("step", "registering") + group + copy);
        record.Write(ZTOperationRecord::Line("step", "idle"));
    }
    record.Remove();
}
BENCHMARK(BM_PackageRecordSteps)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_PackageRecordSteps/real_time", "BM_PackageCopy/real_time"}});
}
