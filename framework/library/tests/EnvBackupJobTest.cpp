// The environment backup job against the fake web service on the real job thread: the listener's files
// are sent as one "environment" content named by the applications' versions, the oldest backups beyond 30
// are deleted afterwards, and no backup is made while an application of the family runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/jobs/EnvBackupJob.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/platform/CopyDataWin.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/ChildProcess.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace jobtest;
using packagetest::U8;
namespace fs = std::filesystem;

namespace {

// Runs the environment backup job from queueing to its end against a loopback service, with event
// slots standing in for the listener that knows the settings files. The fixture builds installed
// applications, their files and a signed-in state; a test then seeds earlier backups, lets the
// controller start the job and pumps the window until the job has ended. Results are read from the
// job's state and notice, from the service's listing and from the requests the server captured.
// The slots record each question in asked, which the tests use to see how far the job got. A child
// process plays a running application of the family.
constexpr const char* kToken = "tok-env";
// One member of a JSON object, without the outer braces; SetUp adds them when it sends the routes.
// The reply's own JSON is a string inside it, hence the escaped quotes.
const std::string kTokenRoute =
    R"("/token": {"responses": [{"json": "{\"auth_token\": \"tok-env\", \"expires_in\": 3600, \"account_info\": {}}"}]})";
// The test and the child process register their locks under this same name, which puts both in one
// family.
const char* const kFamilyFolder = "VANDREL";

ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }

constexpr UINT kQuitMessage = WM_USER + 7;

// Runs on the thread that made the window. WM_COPYDATA from another process is answered here, so
// the window counts as answering only while the message loop below runs. On the quit message the
// registry entry is removed before the loop is told to end.
LRESULT CALLBACK FamilyWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) return Legacy::HandleCopyDataMessage(hwnd, wParam, lParam);
    if (msg == kQuitMessage) {
        DestroyProcessWindowRegistry();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A running application of the family: its main window registered and answering until told to quit.
QV_CHILD_MAIN(env_backup_family_window) {
    // The exit codes 4 and 5 tell a failed class registration from a failed window creation.
    // "ready" is sent only after the window registry exists, so a parent that has received it can
    // rely on the window being registered.
    ZTIdentifierRegistry::Create();
    CreateEventPool();
    RegisterProcessLocks(ZTString(kFamilyFolder));
    WNDCLASSW wc{};
    wc.lpfnWndProc = FamilyWindowProc;
    wc.lpszClassName = u"VelmoraMainWindow";
    if (!RegisterClassW(&wc)) return 4;
    HWND main = CreateWindowExW(0, wc.lpszClassName, u"Velmora", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    if (!main) return 5;
    Legacy::SetMainWindowHandle(main);
    CreateProcessWindowRegistry(ZTString(u"VelmoraMainWindow"));
    testkit::ChildSend("ready");
    // ChildReceive blocks, so it waits on a thread of its own while the main thread keeps
    // answering messages. The reader posts to the window instead of calling PostQuitMessage
    // itself, because that call ends the loop of the calling thread only.
    std::thread reader([main] {
        testkit::ChildReceive();
        PostMessageW(main, kQuitMessage, 0, 0);
    });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    // The loop ends after the reader's post, so this join does not wait long; a std::thread
    // destroyed while still joinable would terminate the process.
    reader.join();
    return 0;
}

class EnvBackupJob : public JobControllerTest {
protected:
    void SetUp() override {
        JobControllerTest::SetUp();
        SetUpTemporaryRoot(ZTString("{6E2B91D4-3C7A-4F85-9D10-A4E7C25B8F63}"));
        // The server comes first because its certificate file and its addresses are needed by the
        // settings that follow.
        server = std::make_unique<testkit::LoopbackServer>("fake_web_service.py");
        setenv("QUILVANE_CA_FILE", server->CAFile().c_str(), 1);
        ResetSignInState();
        ResetServerConfiguration();
        const char* https = testkit::LoopbackServer::kHttps;
        // Every service address leads to the loopback server. The last two texts are the notices
        // that the failing jobs are compared with, so a test can tell which reason ended the job.
        nettest::InstallFrameworkStrings({{kSignInAddressId, server->Url(https, "/login")},
                                          {kTokenAddressId, server->Url(https, "/token")},
                                          {kWebAPIBaseAddressId, server->Url(https, "/api/")},
                                          {kServerConfigurationAddressId, server->Url(https, "/config/%s.xml")},
                                          {0x330035, "No settings."},
                                          {0x330039, "The family runs."}});
        SetUILocale(ZTString("ja"));
        SetLanguageCode(ZTString("jpn"));
        server->SetRoutes("{" + kTokenRoute + "}");
        SetAuthToken(ZTString(kToken));
        root = w32c::DriveC() + "/envbackup";
        // Clears what an interrupted run may have left, so that each test starts from empty
        // catalogs and folders.
        fs::remove_all(root);
        for (const char* d : {"/mdb", "/ddb", "/Document", "/Material", "/Preference", "/apps"}) fs::create_directories(root + d);
        CreateNamedStrings();
        SetNamedString(PreferenceFolder.Get(), W(root + "/Preference"));
        dbtest::RegisterPlainSources();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString(kFamilyFolder));
        CreatePreferenceManager();
        WriteAppConfig(std::make_shared<SAppConfig>());
        controller->SetMaterialManageModel(ZTMaterialManageModel::Create(
            W(root + "/mdb/CatalogMaterial.cmdb"), W(root + "/mdb/MaterialFolderTag.mfta"), W(root + "/Common"),
            W(root + "/Material")));
        controller->SetDocumentManageModel(ZTDocumentManageModel::Create(
            W(root + "/ddb/CatalogDocument.cdb"), W(root + "/ddb/DocumentFolderTag.mfta"), W(root + "/Document")));
        // Velmora 1.5.0 and Brisel 2.0.1 are installed.
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
        AppendPath(folder, ZTString("VANDREL\\Quilvane\\InstallPath"));
        CreateFolderTree(folder);
        // The registry is a folder of .ini files here, one per installed application.
        // velmora15.ini holds the AppPath of velmora15.exe, and velmora15.version beside that
        // program holds 1.5.0, the version later expected after "VM=". The third application gets
        // no such file.
        const std::string registry = w32c::ToUnixPath(folder.GetView(), true);
        for (auto [id, version] : {std::pair{"velmora15", "1.5.0"}, std::pair{"brisel15", "2.0.1"}}) {
            const std::string exe = root + "/apps/" + id;
            std::ofstream(exe + ".exe") << "";
            std::ofstream(exe + ".version") << "ProductName=" << id << "\nProductVersion=" << version << "\n";
            std::ofstream(registry + "/" + id + ".ini") << "\"AppPath\"=\"" + U8(W(exe + ".exe")) + "\";";
        }
        CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
        // The settings files each application has, by index.
        for (const char* f : {"/settings/Velmora/Tools/brush.dat", "/settings/Velmora/Preference/Config.sqlite",
                              "/settings/Brisel/Tools/motion.dat", "/placement/VM/main.xml"}) {
            fs::create_directories(fs::path(root + f).parent_path());
            std::ofstream(root + f) << f;
        }
        // The index is the application's number in the events: 0 is tagged VM in the backup's
        // name, 1 is tagged BR. Application 2 has a root folder but no files, so it adds nothing
        // to a backup.
        settings[0] = {"/settings/Velmora", {"/settings/Velmora/Tools/brush.dat", "/settings/Velmora/Preference/Config.sqlite"}};
        settings[1] = {"/settings/Brisel", {"/settings/Brisel/Tools/motion.dat"}};
        settings[2] = {"/settings/Ostrane", {}};
        placements[0] = {"/placement/VM", {"/placement/VM/main.xml"}};
        placements[1] = {"/placement/BR", {}};
        placements[2] = {"/placement/OT", {}};
        InstallEnvBackupStarters();
        // Wraps a plain function in a slot that returns 1 and connects it to the controller's
        // sender. The slots are held by pointer, so a connected slot keeps its address when the
        // vector grows.
        auto answer = [this](ZTIdentifier& kind, std::function<void(ZTEvent&)> f) {
            slots.push_back(std::make_unique<ZTEventSlot>([f](ZTEvent& e) -> uint32_t {
                f(e);
                return 1;
            }));
            controller->GetEventSender().ConnectKind(*slots.back(), kind.Get());
        };
        answer(kEnvBackupMachineIdEvent, [](ZTEvent& e) { e.GetParameters().SetStringValue(kEnvBackupTextParam, ZTString("m1d")); });
        // Shared by the settings and the placement questions. The index is noted before it is
        // checked, so a question with an index out of range would show up in asked as well. The
        // root folder is given even where the list stays empty.
        auto files = [this](ZTEvent& e, SAnswer (&table)[3]) {
            int32_t index = -1;
            e.GetParameters().GetValue(kEnvBackupAppIndexParam.Get(), index);
            asked.push_back(index);
            ZTStringList* list = e.GetPathListPointer(kEnvBackupPathListParam.Get());
            if (index < 0 || index > 2 || !list) return;
            e.GetParameters().SetStringValue(kEnvBackupRootFolderParam, W(root + table[index].root));
            for (const auto& p : table[index].paths) list->push_back(std::make_shared<ZTString>(W(root + p)));
        };
        answer(kEnvBackupSettingsFilesEvent, [=, this](ZTEvent& e) { files(e, settings); });
        answer(kEnvBackupPlacementFilesEvent, [=, this](ZTEvent& e) { files(e, placements); });
        answer(kEnvBackupFinishedEvent, [this](ZTEvent&) { ++finished; });
    }
    void TearDown() override {
        // The slots are connected to the controller's sender and write into this fixture, so they
        // go before the controller. The registries and locks follow once no job can use them, and
        // the server goes after the controller that talks to it.
        slots.clear();
        controller.reset();
        DestroyAppRegistry();
        DestroyPreferenceManager();
        ReleaseProcessLocks();
        DestroyDBSourceRegistry();
        server.reset();
        nettest::UninstallFrameworkStrings();
        fs::remove_all(root);
        ReleaseTemporaryRoot();
        ResetSignInState();
        ResetServerConfiguration();
        JobControllerTest::TearDown();
    }

    // Earlier backups on the service, the oldest first.
    void Seed(int count) {
        // Seed(2) gives the contents old0 and old1, with a comma before every entry but the first;
        // Seed(0) gives an empty list. The owner is the token the job signs in with, so the seeded
        // backups are in its listing.
        std::string json = "{\"owner\": \"" + std::string(kToken) + "\", \"contents\": [";
        for (int n = 0; n < count; ++n)
            json += std::string(n ? "," : "") + "{\"key\": \"old" + std::to_string(n) + "\", \"content_type\": \"environment\"}";
        Post("seed", json + "]}");
    }
    // The same, each backup holding whole settings folders of files files, as a heavy user's do.
    void SeedWithFiles(int count, int files) {
        std::string json = "{\"owner\": \"" + std::string(kToken) + "\", \"contents\": [";
        for (int n = 0; n < count; ++n) {
            char date[32];
            // The day is padded to two digits, so the dates sort the same as text and as numbers:
            // old0 gets 2020/01/01 and old29 gets 2020/01/30.
            std::snprintf(date, sizeof date, "2020/01/%02d 10:00:00", n + 1);
            json += std::string(n ? "," : "") + "{\"key\": \"old" + std::to_string(n) +
                    "\", \"content_type\": \"environment\", \"created\": \"" + date + "\", \"updated\": \"" + date +
                    "\", \"files\": {";
            // The files are empty; it is the number and length of their names that make the
            // listing large. Thirty backups of 2,000 files give 60,000 entries.
            for (int f = 0; f < files; ++f)
                json += std::string(f ? "," : "") + "\"Velmora/Settings/Tools/Brushes/Palette/item_" + std::to_string(f) +
                        ".dat\": {\"b64\": \"\"}";
            json += "}}";
        }
        Post("seed", json + "]}");
    }
    // A set-up request of the fake service with the JSON body.
    void Post(const std::string& what, const std::string& json) {
        // The body goes through a file because several megabytes do not fit in one command
        // argument on Linux. The temporary stream is closed at the end of its statement, so the
        // program reads a complete file. A failed ASSERT here leaves only this helper; the test
        // itself goes on with the failure recorded.
        const std::string file = root + "/../post.json";
        std::ofstream(file, std::ios::binary) << json;
        ASSERT_TRUE(testkit::RunProgram({"/usr/bin/python3", "-c",
                                         "import sys,urllib.request;urllib.request.urlopen(urllib.request.Request("
                                         "sys.argv[1],data=open(sys.argv[2],'rb').read(),method='POST'))",
                                         server->Url(testkit::LoopbackServer::kHttp, "/fake/" + what), file}));
    }
    // The service's backups, newest first.
    std::vector<SCloudContentInfo> Backups() {
        // Reads through the service's ordinary listing, so anything set with Post("listing", ...)
        // affects this result too. A failed fetch is recorded as a failure and gives whatever was
        // found so far.
        ZTString message;
        std::vector<SCloudContentInfo> found;
        EXPECT_EQ(FetchContentList(message, found, ZTString(kToken), ZTString(), ZTString("environment"), ZTString(), 0,
                                   1000, 1, true, false),
                  1);
        return found;
    }
    std::shared_ptr<ZTJobInfo> Run() {
        // A new job is appended, so the last entry is the one just added, also when a test runs
        // several. The window has to be pumped while waiting, because the test thread is also the
        // one that serves the window's messages.
        EXPECT_TRUE(controller->AddEnvironmentBackupJob());
        auto job = model->GetJobAt(model->GetCount() - 1);
        if (job) window->PumpUntil([&] { return job->ended.load() != 0; }, "the backup's end", 120000);
        return job;
    }
    size_t Deletions() const {
        size_t n = 0;
        // rfind with position 0 tests for a prefix, and the comparison adds 1 for each match. The
        // count covers every captured request since the server started.
        for (const auto& c : server->Captures()) n += c.path.rfind("/api/content/", 0) == 0 && c.method == "POST";
        return n;
    }

    // Both root and paths are written relative to the fixture's root folder; the listener's answer
    // turns them into full Windows paths.
    struct SAnswer {
        std::string root;
        std::vector<std::string> paths;
    };
    settingstest::WithDatabaseSources sources;
    std::unique_ptr<testkit::LoopbackServer> server;
    std::vector<std::unique_ptr<ZTEventSlot>> slots;
    std::string root;
    SAnswer settings[3], placements[3];
    // Application indexes in the order of the questions, with settings and placement questions
    // mixed in one list.
    std::vector<int32_t> asked;
    int finished = 0;
};

TEST_F(EnvBackupJob, TheFilesAreSentUnderTheirNamesAndTheOldestBeyondThirtyGo) {
    // Thirty old backups and the new one make 31, one above the limit, so exactly old0 has to go.
    Seed(30);
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << " / " << U8(job->GetNoticeText());
    EXPECT_EQ(finished, 1);
    const auto backups = Backups();
    ASSERT_EQ(backups.size(), 30u) << "30 listed, one more sent, the oldest deleted";
    ZTString computer;
    GetComputerName(computer);
    // The middle part joins the tags of the applications that gave files, in index order, and the
    // last part is the text answered to the machine id event.
    EXPECT_EQ(U8(backups.front().key), "win/VM=1.5.0,BR=2.0.1/" + U8(computer) + "/m1d");
    EXPECT_EQ(U8(backups.back().key), "old1") << "old0 was the oldest";
    // A set, because the order of the files in the backup is not part of the check. With the root
    // /settings/Velmora, the file /settings/Velmora/Tools/brush.dat becomes
    // .\Velmora\Tools\brush.dat; with the root /placement/VM, main.xml becomes .\main.xml.
    std::set<std::string> names;
    for (const auto& f : backups.front().files) names.insert(U8(f.path));
    EXPECT_EQ(names, (std::set<std::string>{".\\Velmora\\Tools\\brush.dat", ".\\Velmora\\Preference\\Config.sqlite",
                                            ".\\Brisel\\Tools\\motion.dat", ".\\main.xml"}))
        << "settings named below their root's parent, placements below their root";
    // Applications 0 and 1 are each asked for settings and then for placements. Application 2
    // gives no settings files, so its placements are not asked for and it appears once.
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 0, 1, 1, 2})) << "the walk covers all three applications";
}

// Thirty kept backups of 2,000 files each list in one reply of some 7 MiB: it is read whole, the new
// backup is sent and the oldest goes.
TEST_F(EnvBackupJob, ThirtyBackupsOfAHeavyUsersSettingsAreListedAndPruned) {
    SeedWithFiles(30, 2000);
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << " / " << U8(job->GetNoticeText());
    const auto backups = Backups();
    ASSERT_EQ(backups.size(), 30u) << "30 listed, one more sent, the oldest deleted";
    EXPECT_EQ(U8(backups.back().key), "old1") << "old0 was the oldest";
    // The oldest kept backup still shows all its files, which a reply cut short would not give.
    EXPECT_EQ(backups.back().files.size(), 2000u);
}

TEST_F(EnvBackupJob, OnlyTheListedHundredAreConsideredForPruning) {
    Seed(105);
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    // The listing holds 100 of the 105 old backups and not the new one. Keeping 29 of them leaves
    // room for the new one within 30, so 100 - 29 = 71 are deleted, and 105 - 71 + 1 = 35 remain.
    EXPECT_EQ(Deletions(), 71u);
    EXPECT_EQ(Backups().size(), 35u) << "the new one, 29 listed and the 5 that were never listed";
}

// A service that honours neither the sort nor the type filter: only backups are pruned, the oldest by
// their dates, and the user's other contents stay.
TEST_F(EnvBackupJob, PruningKeepsToBackupsAndTheirDatesWhateverOrderTheServiceGives) {
    std::string json = "{\"owner\": \"" + std::string(kToken) + "\", \"contents\": [";
    for (int n = 0; n < 35; ++n) {
        char date[32];
        std::snprintf(date, sizeof date, "2020/01/%02d 10:00:00", n + 1);
        json += std::string(n ? "," : "") + "{\"key\": \"old" + std::to_string(n) +
                "\", \"content_type\": \"environment\", \"created\": \"" + date + "\", \"updated\": \"" + date + "\"}";
        // Adds a material after n = 3, 10, 17, 24 and 31, five in all, spread between the backups
        // so that a prune by position alone would hit some of them.
        if (n % 7 == 3) json += ",{\"key\": \"mine" + std::to_string(n) + "\", \"content_type\": \"material\"}";
    }
    Post("seed", json + "]}");
    // Set before the job runs, so that the job's own listing comes back unfiltered and with the
    // oldest first.
    Post("listing", R"({"ignore_type": true, "oldest_first": true})");
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    // Back to the normal listing before the results are read, since Backups uses the same request
    // and would otherwise get the materials too.
    Post("listing", "{}");
    std::set<std::string> kept;
    for (const auto& b : Backups()) kept.insert(U8(b.key));
    EXPECT_EQ(kept.size(), 30u);
    // The 30 places go to the new backup and 29 old ones, so 35 - 29 = 6 are deleted: old0 to old5
    // are gone and old6 to old34 stay.
    for (int n = 0; n < 35; ++n) EXPECT_EQ(kept.count("old" + std::to_string(n)), n >= 6 ? 1u : 0u) << n;
    ZTString message;
    std::vector<SCloudContentInfo> materials;
    ASSERT_EQ(FetchContentList(message, materials, ZTString(kToken), ZTString(), ZTString("material"), ZTString(), 0, 100,
                               0, true, false),
              1);
    EXPECT_EQ(materials.size(), 5u) << "the user's other contents stay";
}

TEST_F(EnvBackupJob, AVersionTagComesOnlyFromAnApplicationThatAnswered) {
    // The placement file of application 0 is still there. Without settings files the application
    // counts as not having answered, so it gets no tag.
    settings[0].paths.clear();
    auto job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    const auto backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    // The first 11 characters reach into the version of BR, which shows that its tag follows
    // "win/" directly, with no empty place or comma left for VM.
    EXPECT_EQ(U8(backups.front().key).substr(0, 11), "win/BR=2.0.") << U8(backups.front().key);
    EXPECT_EQ(U8(backups.front().key).find("VM="), std::string::npos);
    // Nobody answering: no backup.
    settings[1].paths.clear();
    // The placement table still has main.xml, but placements alone do not make a backup. The job
    // ends with a notice, and the one backup on the service is that of the first run.
    job = Run();
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetNoticeText()), "No settings.");
    EXPECT_EQ(Backups().size(), 1u);
}

TEST_F(EnvBackupJob, ACancelOnTheWayToTheUploadEndsTheJobCancelledWithoutPruning) {
    Seed(30);
    // The cancel comes with the last question, after every file was collected.
    std::shared_ptr<ZTJobInfo> running;
    // Connected beside the fixture's own slot for the same event, so the question is still
    // answered as usual. The slot refers to the local variable running, while slots belongs to the
    // fixture and outlives this body, which is why the slot is taken out again at the end.
    slots.push_back(std::make_unique<ZTEventSlot>([&](ZTEvent& e) -> uint32_t {
        int32_t index = -1;
        e.GetParameters().GetValue(kEnvBackupAppIndexParam.Get(), index);
        // Index 2 is the last application asked. The request names kJobUploading as the state to
        // leave, so it takes effect only while the job is in its upload phase.
        if (index == 2 && running) running->RequestState(JobStates({kJobUploading}), kJobCancelling);
        return 1;
    }));
    controller->GetEventSender().ConnectKind(*slots.back(), kEnvBackupSettingsFilesEvent.Get());
    // Without starters the job stays queued, so running can be set before any event arrives; a job
    // that started at once could ask its last question while running is still null, and the cancel
    // would be missed. Dispatch then starts it.
    ClearJobKindStarters();
    ASSERT_TRUE(controller->AddEnvironmentBackupJob());
    running = model->GetJobAt(model->GetCount() - 1);
    InstallEnvBackupStarters();
    controller->Dispatch();
    window->PumpUntil([&] { return running->ended.load() != 0; }, "the backup's end", 120000);
    EXPECT_EQ(running->GetState(), kJobCancelled);
    EXPECT_EQ(Deletions(), 0u) << "no pruning after a cancel";
    // The finished event is not sent for a cancelled job.
    EXPECT_EQ(finished, 0);
    slots.pop_back();
}

TEST_F(EnvBackupJob, NoBackupWhileAnApplicationOfTheFamilyRuns) {
    // The hub's own place in the family's window registry.
    CreateProcessWindowRegistry(ZTString(u"QuilvaneHubWindow"));
    // A destructor does the cleanup because a failed ASSERT returns from the middle of the test,
    // and the registry must not stay behind for the next one.
    struct Leave {
        ~Leave() { DestroyProcessWindowRegistry(); }
    } leave;
    {
        // The inner block waits for the child to exit, so that no window of the family is left
        // when the second half adds its job.
        testkit::ChildProcess family("env_backup_family_window");
        ASSERT_EQ(family.Expect(), "ready");
        ASSERT_TRUE(IsAnyFamilyWindowAlive());
        // With a family window alive the job is refused when it is added, before anything reaches
        // the queue.
        EXPECT_FALSE(controller->AddEnvironmentBackupJob());
        EXPECT_EQ(model->GetCount(), 0) << "nothing queued";
        family.Send("quit");
        family.Wait();
    }
    // Added while none runs; one starts before the upload phase reads the settings.
    ClearJobKindStarters();
    // The job is accepted and held in the queue, since there are no starters. The child is ready
    // before Dispatch, so the job is certain to meet a running application when it starts.
    ASSERT_TRUE(controller->AddEnvironmentBackupJob());
    testkit::ChildProcess family("env_backup_family_window");
    ASSERT_EQ(family.Expect(), "ready");
    InstallEnvBackupStarters();
    controller->Dispatch();
    // Index 0 is this job, because the refused one above left the model empty.
    auto job = model->GetJobAt(0);
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the backup's end", 120000);
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetNoticeText()), "The family runs.");
    // The job looks for running applications before its first question to the listener, and
    // nothing reaches the service.
    EXPECT_TRUE(asked.empty()) << "no settings were read";
    EXPECT_TRUE(Backups().empty());
    family.Send("quit");
    family.Wait();
}

} // namespace
