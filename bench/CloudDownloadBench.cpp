// A whole-account cloud download (kind 7) of 200 small contents, each a package of four files, on the real
// job thread against the fake web service: listing, one pass per content with its folder, side files,
// catalog and cloud record, and a completion per pass. Its anchor fetches the same 800 files with
// DownloadCloudFile in a loop. The user waits on the sync; "ratio" is the job over the loop (goal: 3x).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchMessageWindow.h"
#include "bench/BenchRatioReporter.h"
#include "testkit/TextFiles.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimer.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/CloudDownloadJob.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/library/jobs/ui/ZTJobManagementView.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/LoopbackServer.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
namespace fs = std::filesystem;

namespace {

// Downloads a seeded account in two ways, as one job and file by file, and times both with a
// steady clock. Both benchmarks share a Fixture that starts the framework, the loopback server and
// the job list, then seeds the server and keeps the content ids and file names. RunJob adds a job
// and pumps messages on the calling thread until it has ended; the loop calls the download
// function directly with the kept ids. Clean runs after the clock has been read, so that the next
// pass starts from empty folders at no cost to the figures.
constexpr int kContents = 200;
constexpr const char* kToken = "tok-1";

// The framework is given Windows paths in UTF-16, while std::filesystem and the streams here work
// on the Linux path of the same file.
ZTString Windows(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

using testkit::Base64;
using testkit::ReadBytes;

std::string ProgramFolder() {
    char path[4096];
    // readlink does not terminate the text, hence the byte held back here and the zero written at
    // path[n].
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) abort();
    path[n] = 0;
    return fs::path(path).parent_path().string();
}

// The constructor's order matters: each part relies on those started before it, and a failed step
// of the setup aborts the process, since no figure would mean anything after it.
struct Fixture {
    Fixture() {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char dir[] = "/tmp/clouddlbench-XXXXXX";
        if (!mkdtemp(dir)) abort();
        prefix = dir;
        setenv("QUILVANE_PREFIX", dir, 1);
        InitializeXml();
        InstallPlatformServices();
        ZTIdentifierRegistry::Create();
        CreateEventPool();
        CreateTimerList();
        window = CreateBenchMessageWindow();
        ZTJobThread::Create();
        // The registry has to exist before a kind of source can be registered in it.
        InitDBSourceRegistry();
        RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
        RegisterMemoryDBSource(CreateMemorySQLiteSource);
        // The server starts before PackStrings, which writes the server's addresses into the
        // string resources.
        server = std::make_unique<testkit::LoopbackServer>("fake_web_service.py");
        setenv("QUILVANE_CA_FILE", server->CAFile().c_str(), 1);
        PackStrings();
        SetUpTemporaryRoot(ZTString("{2C6E9A14-7B3D-4E58-9F01-A8D4C2B7E365}"));
        SetUILocale(ZTString("ja"));
        SetLanguageCode(ZTString("jpn"));
        // The token in this answer, kToken and the owner in the seed are the same text. The answer
        // spells it out, so a change to kToken has to be made here too.
        server->SetRoutes(
            R"({"/token": {"responses": [{"json": "{\"auth_token\": \"tok-1\", \"expires_in\": 3600, \"account_info\": {}}"}]}})");
        SetAuthToken(ZTString(kToken));
        root = prefix + "/data";
        // "make" holds the catalogs only while they are being packed for the seed; "anchor" takes
        // the files of the plain loop.
        for (const char* d : {"/Material", "/Document", "/Preference", "/make", "/anchor"}) fs::create_directories(root + d);
        CreateNamedStrings();
        SetNamedString(MaterialFolder.Get(), Windows(root + "/Material"));
        SetNamedString(DocumentFolder.Get(), Windows(root + "/Document"));
        SetNamedString(PreferenceFolder.Get(), Windows(root + "/Preference"));
        CreatePreferenceManager();
        WriteAppConfig(std::make_shared<SAppConfig>());
        model = ZTJobManagementModel::Create();
        controller = ZTJobManagementController::Create();
        // Controller and list view share the one model from which RunJob later picks up its job.
        controller->SetModel(model);
        SetJobListModel(controller->GetListView(), model);
        InstallCloudDownloadStarters();
        // Nothing is installed yet and nothing is registered: every run downloads every content afresh.
        SCloudDownloadServices services;
        services.findLocalCopy = [](SCloudLocalCopy&, const SCloudContentInfo&, bool) { return CatalogLookup::kNone; };
        services.registerPass = [](ZTJobInfo&) {};
        SetCloudDownloadServices(services);
        // Seeding comes last: it needs the data folders, the catalog code and the running server.
        Seed();
    }

    // Builds a small resource package whose strings point the framework at the loopback server: it
    // writes the sources, lets the respack program beside this executable pack them, and opens the
    // result. Each string is a line with its id in hexadecimal, an equals sign and the address.
    void PackStrings() {
        const std::string source = prefix + "/respack-src", target = prefix + "/resource";
        for (const std::string& d : {source, source + "/common", source + "/other"}) fs::create_directory(d);
        std::ofstream(source + "/package.txt") << "module " << kFrameworkModuleGuid << "\n";
        const char* https = testkit::LoopbackServer::kHttps;
        std::ofstream strings(source + "/common/strings.txt");
        char id[32];
        for (const auto& [key, value] : std::vector<std::pair<uint32_t, std::string>>{
                 {kSignInAddressId, server->Url(https, "/login")},
                 {kTokenAddressId, server->Url(https, "/token")},
                 {kWebAPIBaseAddressId, server->Url(https, "/api/")}}) {
            std::snprintf(id, sizeof id, "0x%X = ", key);
            strings << id << value << "\n";
        }
        // Closed by hand because respack, another process, reads the file next and must not miss
        // buffered text. The unnamed streams around it close at the end of their own statement.
        strings.close();
        std::ofstream(source + "/other/strings.txt") << "\n";
        if (!testkit::RunProgram({ProgramFolder() + "/respack", source, target})) abort();
        ZTResourceManager::Create(Windows(target));
    }

    // 200 contents of four small files each; their ids come back from the fake.
    void Seed() {
        // The JSON is put together without escaping. That holds while keys and names are plain
        // ASCII without quotes and the file contents go in as Base64.
        std::string json = "{\"owner\": \"" + std::string(kToken) + "\", \"contents\": [";
        for (int n = 0; n < kContents; ++n) {
            char key[40];
            // Content 199 becomes 000000c7-bbbb-4ccc-8ddd-0000000000c7: 36 characters and the
            // terminator, within the 40 of the buffer.
            std::snprintf(key, sizeof key, "0000%04x-bbbb-4ccc-8ddd-%012x", n, n);
            const std::string folder = root + "/make/" + key;
            fs::create_directories(folder);
            ZTCatalogData data;
            data.CreateCatalog(Windows(folder), ZTString(key), 0, ZTString("Cat"), ZTString("2.0.2"));
            Q4TCatalogGroup* group = data.AddGroup(nullptr, ZTString("Group"), ZTString("material"), true);
            data.AddItem(group, ZTString("Item"), ZTString("material"), true);
            // The packed save leaves the catalog.zip and info.zip that are read back just below.
            if (!data.SavePacked()) abort();
            // The anchor counts on exactly four files per content, in this order. The two images
            // are runs of one letter that changes with n: content 27 gets 'b' and 'B'.
            const std::vector<std::pair<std::string, std::string>> files = {
                {"catalog.zip", ReadBytes(folder + "/catalog.zip")},
                {"info.zip", ReadBytes(folder + "/info.zip")},
                {"data/a.png", std::string(2048, char('a' + n % 26))},
                {"thumbnail/thumbnail.png", std::string(512, char('A' + n % 26))}};
            std::string entries;
            for (const auto& [name, bytes] : files) {
                entries += (entries.empty() ? "" : ",") + ("\"" + name + "\": {\"b64\": \"" + Base64(bytes) + "\"}");
                // One flat list for all contents: file k of content n is at n * 4 + k, so index 14
                // is "data/a.png" of content 3.
                fileKeys.push_back(name);
            }
            json += std::string(n ? "," : "") + "{\"key\": \"" + key + "\", \"name\": \"c" + std::to_string(n) +
                    "\", \"content_type\": \"material\", \"revision\": \"1\", \"sub_path\": \"\", \"data_version\": \"2.0.2\", "
                    "\"files\": {" + entries + "}}";
        }
        // The bytes are in the JSON by now, so the folders they came from can go.
        fs::remove_all(root + "/make");
        const std::string file = prefix + "/seed.json", answer = prefix + "/ids.json";
        std::ofstream(file, std::ios::binary) << json + "]}";
        // Plain HTTP, which spares the small script below from loading the server's certificate
        // file.
        const std::string url = server->Url(testkit::LoopbackServer::kHttp, "/fake/seed");
        if (!testkit::RunProgram({"/usr/bin/python3", "-c",
                                  "import sys,json,urllib.request\n"
                                  "r=urllib.request.urlopen(urllib.request.Request(sys.argv[1],data=open(sys.argv[2],'rb').read(),method='POST'))\n"
                                  "open(sys.argv[3],'w').write('\\n'.join(json.loads(r.read())))\n",
                                  url, file, answer}))
            abort();
        // One id per line. The anchor pairs ids[n] with the names of content n; as every content
        // has the same four names, a different order of the ids would still ask for files that
        // exist.
        std::ifstream in(answer);
        for (std::string id; std::getline(in, id);) ids.push_back(id);
        if (ids.size() != size_t(kContents)) abort();
    }

    // One whole download; false when it did not complete.
    bool RunJob() {
        if (!controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0)) return false;
        // The job just added is taken to be the last in the model.
        auto job = model->GetJobAt(model->GetCount() - 1);
        PumpBenchMessages([&] { return job->ended.load() != 0; }, 600000);
        // An ended job may also have failed, so its state decides the result.
        return job->GetState() == kJobCompleted;
    }
    // Drops the finished jobs and empties the target folders of both benchmarks, so either of them
    // can call it.
    void Clean() {
        controller->RemoveFinishedJobs();
        for (const char* d : {"/Material", "/anchor"}) {
            fs::remove_all(root + d);
            fs::create_directories(root + d);
        }
    }

    std::string prefix, root;
    HWND window = nullptr;
    std::unique_ptr<testkit::LoopbackServer> server;
    std::shared_ptr<ZTJobManagementModel> model;
    std::shared_ptr<ZTJobManagementController> controller;
    std::vector<std::string> ids, fileKeys;
};

// Built on the first call, which both benchmarks make ahead of their timed loop, so the setup
// stays out of the figures.
Fixture& Shared() {
    static Fixture* fixture = new Fixture;  // lives to the end: the job thread's owners go with the process
    return *fixture;
}

void BM_CloudDownloadAll(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!f.RunJob()) {
            state.SkipWithError("the download did not complete");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        f.Clean();
    }
    state.counters["contents"] = kContents;
}
BENCHMARK(BM_CloudDownloadAll)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// The anchor: the same 800 files, one DownloadCloudFile each.
void BM_DownloadCloudFileLoop(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < kContents; ++n) {
            for (int k = 0; k < 4; ++k) {
                ZTString message;
                const std::string target = f.root + "/anchor/" + std::to_string(n) + "-" + std::to_string(k);
                // Anything but 1 counts as a failure and ends the benchmark, so a loop with files
                // left out cannot pass for a fast one.
                if (DownloadCloudFile(message, Windows(target), ZTString(kToken), ZTString(f.ids[size_t(n)].c_str()),
                                      ZTString(f.fileKeys[size_t(n * 4 + k)].c_str()), false, false, 0, nullptr) != 1) {
                    state.SkipWithError("a file did not come down");
                    return;
                }
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        f.Clean();
    }
}
BENCHMARK(BM_DownloadCloudFileLoop)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    // The suffixes come from Iterations(3) and UseManualTime() at the registrations; a change
    // there has to be repeated in these names.
    return RunBenchmarksWithRatios(argc, argv, {{"BM_CloudDownloadAll/iterations:3/manual_time",
                                                 "BM_DownloadCloudFileLoop/iterations:3/manual_time"}});
}
