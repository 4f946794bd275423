// The quit check of the information area over its real job list: other jobs keep the hub open, paused
// ones are asked about, running cloud jobs are stopped and waited for in the hub's wait dialog (its two
// timers on the test clock), and pending cloud updates may be queued instead of quitting. Then the cloud
// requests that reach the area from the menu and the sibling applications' links.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "hub/tests/InfoAreaWaitKit.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

constexpr const char* kRunningKey = "runningcloudsyncjobconfirmation";
constexpr const char* kPausedKey = "pausecloudsyncjobconfirmation";
constexpr const char* kUuid = "0a1b2c3d-0000-4000-8000-00000000abcd";

class InfoAreaQuitCheck : public InfoAreaWaitTest {
protected:
    std::map<uint32_t, std::string> SuiteStrings() const override {
        return {{0x16005A, "a-other-job"},      {0x16005B, "q-paused-jobs"}, {0x160056, "q-running-cloud"},
                {0x160057, "q-paused-cloud"},   {0x160058, "q-pending"},     {0x1600A8, "q-sync-all"},
                {0x1600AE, "a-sync-off"},       {0x1600B8, "a-material-sync-off"}, {0x1600B4, "q-setting"}};
    }
    // A job of the kind and state; a non-cloud job owns a work file that its clean-up deletes.
    std::shared_ptr<ZTJobInfo> Job(int32_t kind, int32_t state) {
        const auto jobs = controller_->GetJobManagementController();
        const auto model = jobs ? jobs->GetTypedModel() : nullptr;
        if (!model) {
            ADD_FAILURE() << "no job list";
            return nullptr;
        }
        EXPECT_TRUE(jobs->AddCloudDownloadJob(Z("job" + std::to_string(model->GetCount())), ZTString(), ZTString(), 1, 0, 0));
        auto job = model->GetJobAt(model->GetCount() - 1);
        job->SetKind(kind);
        job->SetState(state);
        if (kind == kJobMaterial) {
            const std::string file = testkit::CurrentPrefix() + "/work-" + std::to_string(model->GetCount()) + ".zip";
            std::ofstream(file) << "part";
            job->material = std::make_shared<ZTMaterialJobInfo>();
            job->material->updatePackageFlag = 1;
            job->material->archivePath = browsertest::WinPath(file);
            workFiles_.push_back(file);
        }
        return job;
    }
    int WorkFilesLeft() const {
        int n = 0;
        for (const auto& f : workFiles_) n += fs::exists(f) ? 1 : 0;
        return n;
    }
    // An alert answered with the command; its text kept.
    void Reply(testkit::ScriptedModal& script, const ZTIdentifier& command) { Answer(script, command, false); }
    std::vector<std::string> workFiles_;
};

// The table of quits: what the jobs are, how the questions are answered, and what is asked and answered.
TEST_F(InfoAreaQuitCheck, TheQuitTable) {
    struct SJob {
        int32_t kind, state;
    };
    const struct {
        const char* name;
        std::vector<SJob> jobs;
        std::vector<const ZTIdentifier*> replies;
        int32_t answer;
        std::vector<std::string> asked;
        int filesLeft;
    } cases[] = {
        {"nothing runs", {}, {}, 1, {}, 0},
        {"a running material download", {{kJobMaterial, kJobDownloading}}, {&OkCommand}, 0, {"a-other-job"}, 1},
        {"paused downloads kept", {{kJobMaterial, kJobPaused}}, {&NoCommand}, 0, {"q-paused-jobs"}, 1},
        {"paused downloads given up", {{kJobMaterial, kJobPaused}}, {&YesCommand}, 1, {"q-paused-jobs"}, 0},
        {"running cloud download kept", {{kJobCloudDownloadOne, kJobDownloading}}, {&NoCommand}, 0, {"q-running-cloud"}, 0},
        {"paused whole-cloud upload kept", {{kJobCloudUploadAll, kJobPaused}}, {&NoCommand}, 0, {"q-paused-cloud"}, 0},
        {"paused whole-cloud upload left", {{kJobCloudUploadAll, kJobPaused}}, {&YesCommand}, 1, {"q-paused-cloud"}, 0},
    };
    auto c = ControllerWithModel();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        workFiles_.clear();
        std::vector<std::shared_ptr<ZTJobInfo>> made;
        for (const SJob& j : k.jobs) made.push_back(Job(j.kind, j.state));
        asked_.clear();
        {
            testkit::ScriptedModal script;
            for (const ZTIdentifier* reply : k.replies) Reply(script, *reply);
            EXPECT_EQ(c->QueryQuit(), k.answer);
        }
        EXPECT_EQ(asked_, k.asked);
        EXPECT_EQ(WorkFilesLeft(), k.filesLeft);
        for (const auto& job : made) job->SetState(kJobCancelled);
        TakeJobs(c->GetJobManagementController());
    }
}

// Cancel in the wait dialog ends the wait and the quit with it, even when the job stopped meanwhile.
TEST_F(InfoAreaQuitCheck, CancellingTheWaitKeepsTheHubOpen) {
    auto c = ControllerWithModel();
    const auto job = Job(kJobCloudDownloadOne, kJobDownloading);
    ASSERT_TRUE(job);
    EventCounter closes(*c, {&WaitDialogCloseEvent});
    {
        testkit::ScriptedModal script;
        Reply(script, YesCommand);
        script.Then([&](Legacy::SPlatformWindow* record) {
            job->SetState(kJobPaused);  // stopped before the next tick could tell the dialog
            PressWaitCancel(record);
        });
        EXPECT_FALSE(c->ConfirmQuitCloudSync());
    }
    EXPECT_EQ(closes.Count(WaitDialogCloseEvent), 0);
    c->fired.clear();
    Tick(6000);
    EXPECT_EQ(Fired(c->fired, kJobsFinishedTimerTarget) + Fired(c->fired, kSuspendJobsTimerTarget), 0)
        << "both timers stopped";
    job->SetState(kJobCancelled);
}

// While a cloud job runs the hub refuses to quit; once the wait dialog saw it stop, it quits.
// The dialog's one-second tick closes it only after the job stopped, and both timers end with it.
TEST_F(InfoAreaQuitCheck, TheHubQuitsOnlyOnceTheWaitDialogSawTheCloudJobStop) {
    auto c = ControllerWithModel();
    const auto job = Job(kJobCloudDownloadOne, kJobDownloading);
    ASSERT_TRUE(job);
    EventCounter closes(*c, {&WaitDialogCloseEvent});
    {
        // The user agrees, but the job never stops and the dialog is closed by hand: no quit.
        testkit::ScriptedModal script;
        Reply(script, YesCommand);
        script.Then([&](Legacy::SPlatformWindow* record) {
            job->SetState(kJobDownloading);
            Tick(1000);
            Legacy::EndModalLoop(record, 0);
        });
        EXPECT_FALSE(c->ConfirmQuitCloudSync());
    }
    EXPECT_EQ(closes.Count(WaitDialogCloseEvent), 0) << "the job was still running";
    int closesWhileRunning = -1;
    c->fired.clear();
    {
        testkit::ScriptedModal script;
        Reply(script, YesCommand);
        script.Then([&](Legacy::SPlatformWindow* record) {
            EXPECT_EQ(job->GetState(), kJobStopping) << "the job was asked to stop";
            Tick(1000);
            closesWhileRunning = closes.Count(WaitDialogCloseEvent);
            PausedJobsEnd(record, {job});
        });
        EXPECT_TRUE(c->ConfirmQuitCloudSync());
    }
    EXPECT_EQ(closesWhileRunning, 0);
    EXPECT_EQ(closes.Count(WaitDialogCloseEvent), 1);
    EXPECT_GE(Fired(c->fired, kJobsFinishedTimerTarget), 2);
    c->fired.clear();
    Tick(6000);
    EXPECT_EQ(Fired(c->fired, kJobsFinishedTimerTarget) + Fired(c->fired, kSuspendJobsTimerTarget), 0)
        << "both timers stopped";
    job->SetState(kJobCancelled);
}

// With the question switched off the running cloud jobs are still stopped and waited for; a ticked box
// switches it off.
TEST_F(InfoAreaQuitCheck, TheRunningJobsQuestionOffStillStopsAndWaits) {
    auto c = ControllerWithModel();
    const auto job = Job(kJobCloudDownloadOne, kJobDownloading);
    ASSERT_TRUE(job);
    {
        testkit::ScriptedModal script;
        Answer(script, YesCommand, true);
        script.Then([&](Legacy::SPlatformWindow* record) { PausedJobsEnd(record, {job}); });
        EXPECT_EQ(c->QueryQuit(), 1);
    }
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString(kRunningKey)), 0u);
    EventCounter closes(*c, {&WaitDialogCloseEvent});
    job->SetState(kJobDownloading);
    asked_.clear();
    {
        testkit::ScriptedModal script;
        script.Then([&](Legacy::SPlatformWindow* record) { PausedJobsEnd(record, {job}); });
        EXPECT_EQ(c->QueryQuit(), 1);
    }
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(closes.Count(WaitDialogCloseEvent), 1);
    EXPECT_EQ(job->GetState(), kJobPaused);
    EXPECT_NE(ReadAppPreferenceUInt(ZTString(kPausedKey)), 0u) << "untouched";
    job->SetState(kJobCancelled);
}

// Pending cloud updates: yes queues a download and an upload for each and keeps the hub open, cancel
// keeps it open with nothing queued, no quits.
TEST_F(InfoAreaQuitCheck, PendingCloudUpdatesAreQueuedOnYes) {
    SignedIn();
    StoreConfig([](SAppConfig& config) { config.useCloudSync = 1; });
    auto c = ControllerWithModel();
    const struct {
        const ZTIdentifier* reply;
        int32_t answer;
        const char* jobs;
    } cases[] = {{&CancelCommand, 0, ""}, {&NoCommand, 1, ""}, {&YesCommand, 0, "6:doc-a,4:doc-a,6:doc-b,4:doc-b"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.answer));
        AddToCatalogCloudUpdateList(Z("doc-a"), false);
        AddToCatalogCloudUpdateList(Z("doc-b"), false);
        ASSERT_TRUE(HasCatalogCloudUpdateList());
        asked_.clear();
        {
            testkit::ScriptedModal script;
            Reply(script, *k.reply);
            EXPECT_EQ(c->QueryQuit(), k.answer);
        }
        EXPECT_EQ(asked_, std::vector<std::string>{"q-pending"});
        EXPECT_EQ(TakeJobs(c->GetJobManagementController()), k.jobs);
    }
}

// The links of the sibling applications and the menu's whole-cloud download.
TEST_F(InfoAreaQuitCheck, CloudRequestsFromOutsideTheArea) {
    SignedIn();
    auto c = ControllerWithModel();
    const auto jobs = c->GetJobManagementController();
    ASSERT_TRUE(jobs);
    // "CloudSyncDownload" of a uuid with value "1": synchronisation on, materials off.
    StoreConfig([](SAppConfig& config) {
        config.useCloudSync = 1;
        config.useCloudSyncMaterial = 0;
    });
    {
        testkit::ScriptedModal script;
        Reply(script, OkCommand);
        c->DownloadCloudItem(Z(kUuid), 1);
    }
    EXPECT_EQ(asked_, std::vector<std::string>{"a-material-sync-off"});
    EXPECT_EQ(TakeJobs(jobs), "");
    // Value "0" downloads it.
    asked_.clear();
    c->DownloadCloudItem(Z(kUuid), 0);
    EXPECT_EQ(TakeJobs(jobs), std::string("6:") + kUuid);
    // A text that is no uuid never reaches the job list.
    c->DownloadCloudItem(Z("../../etc"), 0);
    EXPECT_EQ(TakeJobs(jobs), "");
    // An upload of a folder that no catalog knows does nothing.
    const std::string stray = testkit::CurrentPrefix() + "/drive_c/stray";
    fs::create_directories(stray);
    c->SyncCloudItem(browsertest::WinPath(stray));
    EXPECT_EQ(TakeJobs(jobs), "");
    EXPECT_TRUE(asked_.empty());
    // The menu's download of everything: asked, then a download and an upload of all and the update
    // list taken.
    AddToCatalogCloudUpdateList(Z("doc-a"), false);
    {
        testkit::ScriptedModal script;
        Reply(script, YesCommand);
        c->SyncAllCloudData();
    }
    EXPECT_EQ(asked_, std::vector<std::string>{"q-sync-all"});
    EXPECT_EQ(TakeJobs(jobs), "7:,5:");
    EXPECT_FALSE(HasCatalogCloudUpdateList());
    // With synchronisation off it is only told.
    StoreConfig([](SAppConfig& config) { config.useCloudSync = 0; });
    asked_.clear();
    {
        testkit::ScriptedModal script;
        Reply(script, OkCommand);
        c->SyncAllCloudData();
    }
    EXPECT_EQ(asked_, std::vector<std::string>{"a-sync-off"});
    EXPECT_EQ(TakeJobs(jobs), "");
}

// "CloudSyncDownload" for a uuid that is a cloud placeholder in the material catalog starts its download
// even with synchronisation off, and asks nothing.
TEST_F(InfoAreaQuitCheck, APlaceholdersDownloadStartsEvenWithSynchronisationOff) {
    StoreConfig([](SAppConfig& config) { config.useCloudSync = 0; });
    auto c = ControllerWithModel();
    const auto materials = c->GetMaterialManageModel();
    const auto manager = materials ? materials->GetManager() : nullptr;
    ASSERT_TRUE(manager);
    const std::string dir = ConfiguredDataRoot::Folder(MaterialFolder) + "/held";
    SPackageSpec spec;
    spec.uuid = kUuid;
    MakePackage(dir, spec);
    ZTCatalogData data;
    ZTString folder = browsertest::WinPath(dir);
    ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
    SCatalogInfo info;
    ASSERT_TRUE(InitCatalogInfo(info) && data.ReadCatalogInfo(info, ZTString()));
    ASSERT_TRUE(manager->AddMaterial(folder, info, 1, 403, 0, 0, 0, 0, 0));
    c->DownloadCloudItem(Z(kUuid), 1);
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(TakeJobs(c->GetJobManagementController()), std::string("6:") + kUuid);
}

// The question before a cloud settings change: asked while its preference is on, its ticked box ends it.
TEST_F(InfoAreaQuitCheck, TheSettingChangeQuestion) {
    auto c = ControllerWithModel();
    const struct {
        const ZTIdentifier* reply;
        bool tick;
        int32_t answer;
    } cases[] = {{&CancelCommand, false, 0}, {&OkCommand, false, 1}, {&OkCommand, true, 1}, {nullptr, false, 1}};
    for (const auto& k : cases) {
        asked_.clear();
        {
            testkit::ScriptedModal script;
            if (k.reply) Answer(script, *k.reply, k.tick);
            EXPECT_EQ(c->ConfirmCloudSyncRun(), k.answer);
        }
        EXPECT_EQ(asked_.size(), k.reply ? 1u : 0u);
    }
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("runcloudsyncconfirmation")), 0u);
}

} // namespace
