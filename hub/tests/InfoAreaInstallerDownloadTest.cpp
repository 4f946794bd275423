// The installer fetched from the loopback HTTPS service into the Downloads folder and handed to the
// build's recording updater (read back through a named pipe, the wait bounded), the hub told to quit;
// addresses outside the service's https token list refused before any request; a failing and a
// cancelled download leaving no file; running cloud jobs paused and waited for (the wait dialog of the
// hub's own layout, its two timers on the test clock), the synchronisation question's ticked box kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/app/ZTApplicationQuitEventParameter.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDTimeoutNotice.h"
#include "hub/services/RDUpdaterLaunch.h"
#include "hub/tests/AppRegistryTestKit.h"
#include "hub/tests/InfoAreaWaitKit.h"
#include "hub/tests/UpdaterRecordKit.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "testkit/ScriptedModal.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

constexpr const char* kConfirmationKey = "runningcloudsyncjobzelupdateconfirmation";
// An address the download refuses before any request: the tests of the pause end there.
constexpr const char* kRefusedAddress = "https://elsewhere.invalid/app/setup";

class InfoAreaInstallerDownload : public InfoAreaWaitTest {
protected:
    std::map<uint32_t, std::string> SuiteStrings() const override {
        return {{0x16005D, "a-other-job"},
                {0x16005C, "q-sync"},
                {0x160088, "Updating"},
                {0x160089, "Installing"},
                {0x16001D, "a-download-failed"}};
    }
    void SetUp() override {
        InfoAreaWaitTest::SetUp();
        ZTString downloads;
        GetSpecialFolderPath(downloads, kSpecialFolderDownloads);
        downloads_ = w32c::ToUnixPath(downloads.GetView(), true);
        installed_ = testkit::CurrentPrefix() + "/drive_c/Apps/Velmora/velmora.exe";
        fs::create_directories(fs::path(installed_).parent_path());
        std::ofstream(installed_) << "app";
        hubtest::RegisterFamilyAppEntries({{"velmora15", "1.3.0", "english", installed_}});
    }
    std::string Url(const std::string& path) const { return server_->Url(testkit::LoopbackServer::kHttps, path); }
    static std::vector<std::string> Files(const std::string& folder) {
        std::vector<std::string> out;
        if (!fs::exists(folder)) return out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).string());
        return out;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string downloads_, installed_;
};

TEST_F(InfoAreaInstallerDownload, TheInstallerReachesTheUpdaterAndTheHubQuits) {
    server_->SetRoutes(R"({"/app/setup": {"responses": [{"body": "installer bytes"}]}})");
    auto c = ControllerWithModel();
    EventCounter quits(*c, {&QuitEvent});
    hubtest::UpdaterRecord record(testkit::CurrentPrefix() + "/updater-record");
    EXPECT_EQ(c->DownloadAndRunInstaller(Z(Url("/app/setup")), Z("1.4.0"), Z("velmora")), 1);
    const std::string received = record.Read();
    EXPECT_EQ(Files(downloads_), std::vector<std::string>{"Velmora/setup.exe"});
    EXPECT_EQ(Read(downloads_ + "/Velmora/setup.exe"), "installer bytes");
    ZTString expected;
    ASSERT_TRUE(BuildUpdaterParameters(expected, Z("velmora15"), browsertest::WinPath(downloads_ + "/Velmora/setup.exe"),
                                       Z("1.4.0"), 1));
    EXPECT_EQ(received, U(expected)) << "an installed product is updated";
    Pump();
    EXPECT_EQ(quits.Count(QuitEvent), 1);
}

TEST_F(InfoAreaInstallerDownload, AddressesOutsideTheServicesHttpsListAreNeverFetched) {
    server_->SetRoutes(R"({"/app/setup": {"responses": [{"body": "x"}]}, "/other/setup": {"responses": [{"body": "x"}]}})");
    auto c = ControllerWithModel();
    const std::string http = server_->Url(testkit::LoopbackServer::kHttp, "/app/setup");
    for (const std::string& url : {http, Url("/other/setup"), std::string("https://elsewhere.invalid/app/setup"),
                                   std::string("file:///etc/passwd")}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(c->DownloadAndRunInstaller(Z(url), Z("1.4.0"), Z("velmora")), 2);
    }
    EXPECT_TRUE(server_->Captures().empty());
    EXPECT_TRUE(Files(downloads_).empty());
}

TEST_F(InfoAreaInstallerDownload, AFailedOrCancelledDownloadLeavesNoFile) {
    server_->SetRoutes(R"({"/app/fail": {"responses": [{"status": 500, "body": "no"}]},
        "/app/slow": {"responses": [{"body_size": 400000, "slow_body_ms": 1}]}})");
    auto c = ControllerWithModel();
    // A capitalised word names no product: the Downloads folder itself.
    EXPECT_EQ(c->DownloadAndRunInstaller(Z(Url("/app/fail")), Z("1.4.0"), Z("Velmora")), 2);
    EXPECT_TRUE(Files(downloads_).empty());
    SCancel::wanted = true;
    EXPECT_EQ(c->DownloadAndRunInstaller(Z(Url("/app/slow")), Z("1.4.0"), Z("velmora")), 1);
    EXPECT_TRUE(Files(downloads_).empty());
}

// The page's update command reaches the download through the dispatcher, and a refusal is told.
TEST_F(InfoAreaInstallerDownload, ThePagesUpdateCommandIsDispatchedAndARefusalIsTold) {
    auto c = ControllerWithModel();
    c->ReplacePageView(c->GetView());
    ASSERT_TRUE(c->GetPageView());
    ZTEvent event;
    event.GetParameters().SetStringValue(ParamUpdateUrl, Z("https://elsewhere.invalid/app/setup"));
    event.GetParameters().SetStringValue(ParamApp, Z("velmora"));
    event.GetParameters().SetStringValue(ParamVersion, Z("1.4.0"));
    std::string told;
    testkit::ScriptedModal script;
    script.Then([&told](Legacy::SPlatformWindow* record) {
        told = hubwebviewtest::AlertBoxes::Text(record);
        Legacy::EndModalLoop(record, 1);
    });
    c->GetPageView()->NotifyWith(kCmdUpdateApplication.Get(), event);
    EXPECT_EQ(told, "a-download-failed");
    EXPECT_TRUE(server_->Captures().empty());
}

// Running cloud jobs are paused (each remembering its state) and waited for: the five-second timer
// pauses a job that started meanwhile, the one-second timer ends the wait once none is active, and both
// stop with it. Jobs waiting, paused or finished are left as they are.
TEST_F(InfoAreaInstallerDownload, RunningCloudJobsArePausedAndWaitedFor) {
    auto c = ControllerWithModel();
    const auto jobs = CloudJobs({kJobDownloading, kJobUploading, kJobWaiting, kJobPaused, kJobFailed});
    ASSERT_EQ(jobs.size(), 5u);
    std::string atWait, afterFiveSeconds;
    EventCounter closes(*c, {&WaitDialogCloseEvent});
    int closesAtFiveSeconds = -1;
    {
        testkit::ScriptedModal script;
        Answer(script, YesCommand, false);
        script.Then([&](Legacy::SPlatformWindow* record) {
            atWait = States(jobs);
            jobs[2]->SetState(kJobDownloading);
            Tick(5000);
            afterFiveSeconds = States(jobs);
            closesAtFiveSeconds = closes.Count(WaitDialogCloseEvent);
            PausedJobsEnd(record, jobs);
        });
        EXPECT_EQ(c->DownloadAndRunInstaller(Z(kRefusedAddress), Z("1.4.0"), Z("velmora")), 2);
    }
    EXPECT_EQ(closesAtFiveSeconds, 0) << "jobs were still active";
    EXPECT_EQ(closes.Count(WaitDialogCloseEvent), 1);
    EXPECT_EQ(asked_, std::vector<std::string>{"q-sync"});
    EXPECT_EQ(atWait, "10/1 10/5 0 8 12");
    EXPECT_EQ(afterFiveSeconds, "10/1 10/5 10/1 8 12");
    EXPECT_EQ(States(jobs), "8 8 8 8 12");
    EXPECT_EQ(Fired(c->fired, kSuspendJobsTimerTarget), 1);
    EXPECT_GE(Fired(c->fired, kJobsFinishedTimerTarget), 2);
    c->fired.clear();
    Tick(6000);
    EXPECT_EQ(Fired(c->fired, kJobsFinishedTimerTarget) + Fired(c->fired, kSuspendJobsTimerTarget), 0);
}

// Cancel in the wait dialog ends the wait at once, while a job still runs: the update is given up
// before the address is even looked at (a going-on would refuse it with 2), both timers stop, and the
// jobs keep the stop they were asked for.
TEST_F(InfoAreaInstallerDownload, CancellingTheWaitGivesTheUpdateUp) {
    auto c = ControllerWithModel();
    const auto jobs = CloudJobs({kJobDownloading});
    ASSERT_EQ(jobs.size(), 1u);
    EventCounter closes(*c, {&WaitDialogCloseEvent});
    {
        testkit::ScriptedModal script;
        Answer(script, YesCommand, false);
        script.Then([&](Legacy::SPlatformWindow* record) {
            Tick(1000);
            PressWaitCancel(record);
        });
        EXPECT_EQ(c->DownloadAndRunInstaller(Z(kRefusedAddress), Z("1.4.0"), Z("velmora")), 1);
    }
    EXPECT_EQ(closes.Count(WaitDialogCloseEvent), 0) << "the job was still running";
    EXPECT_EQ(States(jobs), "10/1");
    c->fired.clear();
    Tick(6000);
    EXPECT_EQ(Fired(c->fired, kJobsFinishedTimerTarget) + Fired(c->fired, kSuspendJobsTimerTarget), 0);
    jobs[0]->SetState(kJobCancelled);
}

// The question while synchronisation runs: declined, nothing is paused; agreed, the jobs are paused and
// it is asked again next time; agreed with the box ticked, it is never asked again and later updates
// pause the jobs at once.
TEST_F(InfoAreaInstallerDownload, TheSynchronisationQuestionsTickedBoxIsRemembered) {
    auto c = ControllerWithModel();
    const auto jobs = CloudJobs({kJobDownloading});
    ASSERT_EQ(jobs.size(), 1u);
    const struct {
        const char* name;
        const ZTIdentifier* answer;  // none: not asked
        bool tick;
        int32_t result;
        uint32_t remembered;
        const char* states;
    } cases[] = {
        {"declined", &NoCommand, false, 1, 1, "1"},
        {"agreed", &YesCommand, false, 2, 1, "8"},
        {"agreed, box ticked", &YesCommand, true, 2, 0, "8"},
        {"not asked again", nullptr, false, 2, 0, "8"},
    };
    EventCounter closes(*c, {&WaitDialogCloseEvent});
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        jobs[0]->SetState(kJobDownloading);
        const int closesBefore = closes.Count(WaitDialogCloseEvent);
        asked_.clear();
        {
            testkit::ScriptedModal script;
            if (k.answer) Answer(script, *k.answer, k.tick);
            if (k.result != 1)
                script.Then([&jobs](Legacy::SPlatformWindow* record) { PausedJobsEnd(record, jobs); });
            EXPECT_EQ(c->DownloadAndRunInstaller(Z(kRefusedAddress), Z("1.4.0"), Z("velmora")), k.result);
        }
        EXPECT_EQ(asked_, k.answer ? std::vector<std::string>{"q-sync"} : std::vector<std::string>{});
        EXPECT_EQ(ReadAppPreferenceUInt(ZTString(kConfirmationKey)), k.remembered);
        EXPECT_EQ(States(jobs), k.states);
        EXPECT_EQ(closes.Count(WaitDialogCloseEvent) - closesBefore, k.result == 1 ? 0 : 1) << "the wait's end";
    }
    jobs[0]->SetState(kJobCancelled);
}

} // namespace
