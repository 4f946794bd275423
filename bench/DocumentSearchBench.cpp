// Streaming searches of the document set controller on the real job thread over 10,000 registered packages.
// 1. The run class of the search jobs: time to the first and to the final result block of a search matching
//    2,000 of them, on an idle job thread and while a normal-class job downloads a 64 MiB file that the
//    fake web server sends slowly; "ratio" is the busy search over the idle one.
// 2. The final block of a search matching all 10,000, beside the enumerator reading the same rows and
//    making their models (with their catalog documents, as the preload jobs do) on one thread; "ratio" is
//    the search over the loop (goal: at most 3x).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDocumentPackages.h"
#include "bench/BenchMessageWindow.h"
#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTThread.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "framework/library/lists/ZTDocumentSetController.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/LoopbackServer.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
namespace fs = std::filesystem;

namespace {

constexpr int kDocuments = 10000;
// Every fifth package carries this tag: the 2,000-entry search.
constexpr const char* kFifthTag = "fifth";
constexpr int64_t kDownloadBytes = 64LL * 1024 * 1024;
// A search that has not finished by then waits behind the download: the download is stopped so that it
// can end, and its times count from its start all the same.
constexpr uint64_t kWaitLimitMs = 10000;

ZTString Win(const std::string& path) { return BenchWindowsPath(path); }

using Clock = std::chrono::steady_clock;

// Notes when the first and the final block of a run arrived.
class TimingController : public ZTDocumentSetController {
public:
    static std::shared_ptr<TimingController> Create(const std::shared_ptr<ZTDocumentSetModel>& model) {
        auto controller = std::make_shared<TimingController>();
        ZTController::CompleteCreation(controller);
        controller->SetModel(model);
        return controller;
    }
    void OnResultsAdded(const SSearchResultDocumentBlock& block) override {
        if (!blocks++) first = Clock::now();
        if (block.items) delivered += int64_t(block.items->size());
        if (block.finished) {
            final = Clock::now();
            finished = true;
        }
    }
    bool Idle() { return finished && GetRunningJobCount() == 0 && !IsRestartPending(); }

    int64_t blocks = 0, delivered = 0;
    bool finished = false;
    Clock::time_point first, final;
};

struct Fixture {
    Fixture() {
        char dir[] = "/tmp/documentsearchbench-XXXXXX";
        if (!mkdtemp(dir)) abort();
        prefix = dir;
        setenv("QUILVANE_PREFIX", dir, 1);
        InstallPlatformServices();
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        CreateEventPool();
        InitDBSourceRegistry();
        RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
        RegisterMemoryDBSource(CreateMemorySQLiteSource);
        RegisterProcessLocks(ZTString("VANDREL"));
        SetCurrentCatalogVersion(ZTString("2.0.5"));
        documents = prefix + "/Document";
        for (const std::string& d : {documents, documents + "/Update", prefix + "/ddb", prefix + "/pref"})
            fs::create_directories(d);
        SetNamedString(DocumentFolder.Get(), Win(documents));
        SetNamedString(DocumentUpdateFolder.Get(), Win(documents + "/Update"));
        SetNamedString(PreferenceFolder.Get(), Win(prefix + "/pref"));
        CreatePreferenceManager();
        window = CreateBenchMessageWindow();
        ZTJobThread::Create();
        manager = std::make_shared<ZTDocumentManager>(Win(prefix + "/ddb/CatalogDocument.cmdb"),
                                                      Win(prefix + "/ddb/DocumentFolderTag.mfta"), Win(documents));
        manager->Initialize();
        Register();
        server = std::make_unique<testkit::LoopbackServer>();
        server->SetRoutes(R"({"/big": {"responses": [{"body_size": )" + std::to_string(kDownloadBytes) +
                          R"(, "slow_body_ms": 1}]}})");
    }

    // The packages as the tests make them, registered inside one writable open.
    void Register() {
        if (!manager->OpenWritable()) abort();
        for (int i = 0; i < kDocuments; ++i) {
            const std::string name = "d" + std::to_string(i), dir = documents + "/" + name;
            MakeBenchDocumentPackage(dir, name, [&](SCatalogInfo& facts) {
                facts.name = std::make_shared<ZTString>(name.c_str());
                facts.tags = std::make_shared<ZTStringList>();
                if (i % 5 == 0) facts.tags->push_back(std::make_shared<ZTString>(kFifthTag));
            });
            SCatalogInfo info;
            InitCatalogInfo(info);
            info.catalogUuid = std::make_shared<ZTString>(name.c_str());
            info.uuid = std::make_shared<ZTString>("");
            if (!manager->AddDocument(Win(dir), Win(dir + "/page.qvd"), info, false, 1, false, true, true, false,
                                      false))
                abort();
        }
        manager->CloseWritable();
        // The registrations keep their documents: the searches start from an empty model cache.
        manager->ReleaseAllModels();
    }

    static ZTDocumentSetAttribute FifthSearch() {
        ZTDocumentSetAttribute conditions;
        ZTTagCloudItem tag;
        tag.SetName(ZTString(kFifthTag));
        conditions.AddTag(tag);
        return conditions;
    }

    struct SRun {
        double firstMs = 0, finalMs = 0;
        int64_t delivered = 0;
        bool ok = false;
    };

    // One streaming search to its final block; onLimit runs once when it has not ended by the limit.
    SRun Search(const ZTDocumentSetAttribute& conditions, const std::function<void()>& onLimit = nullptr) {
        SRun run;
        auto model = ZTDocumentSetModel::Create(manager, conditions);
        auto controller = TimingController::Create(model);
        const Clock::time_point start = Clock::now();
        controller->Restart(ZTDocumentSetController::kSearchFlagList);
        bool ended = PumpBenchMessages([&] { return controller->Idle(); }, onLimit ? kWaitLimitMs : 600000);
        if (!ended && onLimit) {
            onLimit();
            ended = PumpBenchMessages([&] { return controller->Idle(); }, 600000);
        }
        if (ended && controller->blocks > 0) {
            run.firstMs = std::chrono::duration<double, std::milli>(controller->first - start).count();
            run.finalMs = std::chrono::duration<double, std::milli>(controller->final - start).count();
            run.delivered = controller->delivered;
            run.ok = true;
        }
        controller->SetModel(nullptr);
        controller.reset();
        model.reset();  // hands its documents back to the manager
        return run;
    }

    // A normal-class job fetching the big file until it is told to stop.
    void StartDownload() {
        downloadEnded = false;
        downloadedBytes = 0;
        const std::string target = prefix + "/big.bin", url = server->Url(testkit::LoopbackServer::kHttp, "/big");
        std::atomic<int64_t>* bytes = &downloadedBytes;
        JobFunction body = [target, url, bytes](ZTEvent&) {
            DownloadURLToFile(Win(target), ZTString(url.c_str()), 0,
                              [bytes](int32_t, int64_t done, int64_t, uint64_t) -> int32_t {
                                  bytes->store(done);
                                  return ZTJob::IsCancelRequested() || ZTJob::IsCancelSeen() ? 0 : 1;
                              });
        };
        ZTJobThread::Receiver receiver([this](ZTEvent& report) -> uint32_t {
            if (ZTJob::GetResultCode(report) == ZTJob::kResultProgress) return 0;
            downloadEnded = true;
            return 1;
        });
        downloadJob = ZTJobThread::AddJobDetached(std::move(body), ZTEvent(), receiver, 2);
        // The body is on its way before the search starts.
        if (!PumpBenchMessages([&] { return downloadedBytes.load() > 0 || downloadEnded; }, 30000) || downloadEnded) abort();
    }
    void StopDownload() {
        if (!downloadEnded) ZTJobThread::RequestCancel(downloadJob);
    }
    void EndDownload() {
        StopDownload();
        if (!PumpBenchMessages([&] { return downloadEnded; }, 60000)) abort();
        fs::remove(prefix + "/big.bin");
    }

    std::string prefix, documents;
    HWND window = nullptr;
    std::shared_ptr<ZTDocumentManager> manager;
    std::unique_ptr<testkit::LoopbackServer> server;
    uint64_t downloadJob = 0;
    bool downloadEnded = true;
    std::atomic<int64_t> downloadedBytes{0};
};

Fixture* g_fixture = nullptr;

Fixture& Shared() {
    // Lives to the end: the job thread's owners go with the process.
    if (!g_fixture) g_fixture = new Fixture;
    return *g_fixture;
}

void Report(benchmark::State& state, const Fixture::SRun& run, int64_t expected) {
    if (!run.ok || run.delivered != expected) {
        std::fprintf(stderr, "ended %d, %lld of %lld delivered\n", int(run.ok), (long long)run.delivered,
                     (long long)expected);
        state.SkipWithError("the search did not deliver every match");
        return;
    }
    state.SetIterationTime(run.finalMs / 1000.0);
    state.counters["first_ms"] = run.firstMs;
    state.counters["final_ms"] = run.finalMs;
    state.counters["entries"] = double(run.delivered);
}

void BM_FifthSearchIdle(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) Report(state, f.Search(Fixture::FifthSearch()), kDocuments / 5);
}
BENCHMARK(BM_FifthSearchIdle)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FifthSearchBesideDownload(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        f.StartDownload();
        const Fixture::SRun run = f.Search(Fixture::FifthSearch(), [&] { f.StopDownload(); });
        state.counters["downloaded_mib"] = double(f.downloadedBytes.load()) / (1024.0 * 1024.0);
        f.EndDownload();
        Report(state, run, kDocuments / 5);
    }
}
BENCHMARK(BM_FifthSearchBesideDownload)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_WholeSearch(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) Report(state, f.Search(ZTDocumentSetAttribute()), kDocuments);
}
BENCHMARK(BM_WholeSearch)->Iterations(2)->Unit(benchmark::kMillisecond)->UseManualTime();

// The anchor: the same rows read and their documents made and loaded on this thread.
void BM_EnumeratorModels(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        ZTDocumentManager::ModelList made;
        {
            auto enumerator = std::make_shared<ZTDocumentEnumerator>(f.manager);
            enumerator->SetAttribute(ZTDocumentSetAttribute());
            f.manager->OpenReadOnly();
            for (;;) {
                ZTDocumentModifier record;
                if (enumerator->Next(record, false) != 1) break;
                if (auto document = f.manager->MakeModel(record, false)) {
                    document->GetCatalogDocument();
                    made.push_back(document);
                }
            }
            f.manager->CloseReadOnly();
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (made.size() != size_t(kDocuments)) state.SkipWithError("not every row made a document");
        f.manager->ReleaseModels(made);
    }
}
BENCHMARK(BM_EnumeratorModels)->Iterations(2)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    const int result = RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_FifthSearchBesideDownload/iterations:3/manual_time",
                                     "BM_FifthSearchIdle/iterations:3/manual_time"},
                                    {"BM_WholeSearch/iterations:2/manual_time", "BM_EnumeratorModels/iterations:2/manual_time"}});
    if (g_fixture) fs::remove_all(g_fixture->prefix);
    return result;
}
