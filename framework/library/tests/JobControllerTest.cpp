// The job records and list, and the job management controller on the real job thread: the scheduler's
// passes, the row buttons, pause and cancel against a busy body, questions answered on the UI thread,
// quitting and destroying while bodies run, the pulse, the waits and the clean-up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/ui/ZTJobManagementBaseController.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/ZipTestKit.h"
#include "framework/net/SignInState.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "testkit/FullRecordingContext.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace jobtest;
namespace fs = std::filesystem;

namespace {

// ---- Records and the list ----

TEST(JobRecords, ResetEmptiesKindRecordsTextsAndNumbers) {
    // The record is filled with nonzero values in two kind records and in its numbers, texts and
    // button flag, so a field that Reset passes over shows up in the checks.
    ZTJobInfo job;
    job.download = std::make_shared<ZTCloudDownloadJobInfo>();
    job.material = std::make_shared<ZTMaterialJobInfo>();
    job.SetJobId(7);
    job.SetKind(6);
    job.SetState(5);
    job.SetSavedState(1);
    job.SetProgressDone(3);
    job.SetStepTotal(4);
    job.SetTitle(ZTString("t"));
    job.SetErrorText(ZTString("e"));
    job.stopButtonDown = 1;
    job.Reset();
    EXPECT_FALSE(job.download || job.material || job.file || job.print || job.upload || job.backup);
    // One check covers seven numbers, added as unsigned values: before the reset they give 7 + 6 +
    // 5 + 1 + 3 + 4 + 1 = 27, afterwards 0.
    EXPECT_EQ(job.GetJobId() + uint64_t(job.GetKind()) + uint64_t(job.GetState()) + uint64_t(job.GetSavedState()) +
                  job.GetProgressDone() + job.GetStepTotal() + uint64_t(job.stopButtonDown),
              0u);
    EXPECT_TRUE(IsEmpty(job.GetTitle()) && IsEmpty(job.GetErrorText()));
}

// Walks states 0 to 13 and collects the numbers each test function accepts. States 0 (waiting), 3
// (extracting) and 8 (paused) appear in neither string, so "not running" must not be read as
// "finished".
TEST(JobRecords, RunningAndFinishedStates) {
    std::string running, finished;
    for (int32_t s = 0; s <= 13; ++s) {
        if (IsRunningJobState(s)) running += std::to_string(s) + " ";
        if (IsFinishedJobState(s)) finished += std::to_string(s) + " ";
    }
    EXPECT_EQ(running, "1 2 4 5 6 7 9 10 ");
    EXPECT_EQ(finished, "11 12 13 ");
}

// RequestState takes the set of states it may replace. From state 5 the set {1, 4} refuses and
// leaves the state alone; {1, 4, 5} accepts, moves to 9 and stores the 5 as the saved state.
TEST(JobRecords, ARequestTakesOnlyFromItsStatesAndKeepsTheStateReplaced) {
    ZTJobInfo job;
    job.SetState(5);
    EXPECT_FALSE(job.RequestState(JobStates({1, 4}), 9));
    EXPECT_EQ(job.GetState(), 5);
    EXPECT_TRUE(job.RequestState(JobStates({1, 4, 5}), 9));
    EXPECT_EQ(job.GetState(), 9);
    EXPECT_EQ(job.GetSavedState(), 5);
    // ChangeState works as a compare and exchange: it changes the state only if it still equals
    // the expected value, and on failure writes the state it found back into that variable, here 9
    // over 5. A caller that reuses the variable afterwards therefore holds the newer state.
    int32_t expected = 5;
    EXPECT_FALSE(job.ChangeState(expected, 1)) << "a body's change from a state it no longer holds fails";
    EXPECT_EQ(expected, 9);
}

// The list tests need only the identifier registry, with no window, controller or job thread, so
// they drive the model directly.
class JobListModel : public ::testing::Test {
protected:
    void SetUp() override { ZTIdentifierRegistry::Create(); }
};

TEST_F(JobListModel, IndexesAtTheEndAndTwinIdsAndTheWait) {
    auto model = ZTJobManagementModel::Create();
    auto a = std::make_shared<ZTJobInfo>(), b = std::make_shared<ZTJobInfo>();
    model->AddJob(a);
    model->AddJob(b);
    // With two records, index 2 is one past the end: reading gives null and removing does nothing.
    EXPECT_EQ(model->GetJobAt(2), nullptr);
    model->RemoveJobAt(2);
    EXPECT_EQ(model->GetCount(), 2);
    EXPECT_EQ(model->FindJob(0), a) << "the earlier of two records with one id";
    b->SetJobId(5);
    EXPECT_EQ(model->FindJob(5), b);
    // Six looks with 10 + 50 + 100 + 200 + 400 ms between them, on the test clock.
    w32c::clock::EnableTestClock(1000000);
    // An id that is not in the list costs the whole wait before null is returned. The exact 760
    // can be checked because the waiting moves the test clock itself.
    EXPECT_EQ(model->WaitForJob(99), nullptr);
    EXPECT_EQ(w32c::clock::MonotonicMs() - 1000000, 760u);
    EXPECT_EQ(model->WaitForJob(5), b);
    EXPECT_EQ(w32c::clock::MonotonicMs() - 1000000, 760u) << "a record that is there is found at once";
    // The test clock is set through free functions and so is shared by the process; left on, it
    // would freeze time for the tests that follow.
    w32c::clock::DisableTestClock();
    // Removing the first record moves the later one down, so an index held across a removal names
    // another job.
    model->RemoveJobAt(0);
    EXPECT_EQ(model->GetJobAt(0), b);
}

// ---- The scheduler ----

struct SListed {
    int32_t kind;
    int32_t state;
};

// Each case fills the list, dispatches once and compares the log of starters. "first 4 at 1" is
// the first start of a kind 4 job at list index 1; "later 7 of 100" is the resumption of a kind 7
// job whose id is 100.
TEST_F(JobControllerTest, TheScheduler) {
    struct Case {
        const char* name;
        std::vector<SListed> jobs;
        const char* started;  // the starter called, or "" for none
        // A kind number here takes the starters away from that kind for this case; -1 leaves every
        // kind with its own.
        int32_t withoutStarters = -1;
    };
    // The pass decides before the list order does. With {7, 0} ahead of {4, 0}, kind 4 at index 1
    // starts although kind 7 comes first in the list; with {0, 0} and {1, 0} both belong to one
    // pass, so index 0 wins. A running or pausing job anywhere in the list stops the whole
    // dispatch, which is why {9, 5} with {4, 0} starts nothing.
    const std::vector<Case> cases = {
        {"single-item transfers before the sync of all", {{7, 0}, {4, 0}}, "first 4 at 1"},
        {"a pausing job blocks", {{6, 6}, {0, 0}}, ""},
        {"an extracting job does not block", {{0, 3}, {1, 0}}, "first 1 at 1"},
        {"the list order within a pass", {{0, 0}, {1, 0}}, "first 0 at 0"},
        {"a paused sync is resumed", {{7, 8}}, "later 7 of 100"},
        {"a paused material job is not", {{0, 8}}, ""},
        {"pass 3 before 4 and 6", {{5, 0}, {9, 0}, {11, 0}, {13, 0}}, "first 11 at 2"},
        {"pass 4 before 6", {{5, 0}, {9, 0}}, "first 9 at 1"},
        {"pass 5 before 6", {{5, 8}, {7, 0}}, "first 7 at 1"},
        {"paused uploads last", {{5, 8}}, "later 5 of 100"},
        {"finished jobs are passed over", {{12, 11}, {12, 12}, {13, 13}, {12, 0}}, "first 12 at 3"},
        {"a kind without starters stays waiting", {{3, 0}, {2, 0}}, "first 2 at 1", 3},
        {"running jobs block", {{9, 5}, {4, 0}}, ""},
        {"reserved kinds are never started", {{8, 0}, {10, 0}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearList();
        log.clear();
        // All starters are put back before one is taken away. The other order would undo the
        // removal, and without this step the kind stripped in one case would stay stripped in the
        // next.
        UseAllKinds();
        if (c.withoutStarters >= 0) SetJobKindStarters(c.withoutStarters, {});
        std::vector<std::shared_ptr<ZTJobInfo>> jobs;
        // Only paused records get the id 100, because a resumption is logged by job id while a
        // first start is logged by index.
        for (const SListed& j : c.jobs) jobs.push_back(Put(j.kind, j.state, j.state == 8 ? 100 : 0));
        controller->Dispatch();
        EXPECT_EQ(Join(log), c.started);
        // A case that starts nothing has no completion to wait for. For the others the phase has
        // to end here, before the next case clears the list under it.
        if (*c.started) {
            PumpUntilDone(1);
            EXPECT_EQ(log.back(), "done 1") << "the phase ran on the job thread and ended";
        }
    }
}

// The arguments of AddJobRecord after the kind are the function that fills the record, the check
// for a duplicate, the answer given when that check finds one, and a final flag that is true only
// for the first add here.
TEST_F(JobControllerTest, AddingAppliesTheCommonRulesAndDispatches) {
    UseKind(6, kJobDownloading);
    int32_t changed = 0, progress = 0;
    ZTEventSlot countChanges([&](ZTEvent&) -> uint32_t { return ++changed, 1; });
    ZTEventSlot countProgress([&](ZTEvent&) -> uint32_t { return ++progress, 1; });
    controller->GetEventSender().ConnectKind(countChanges, JobListChangedEvent.Get());
    controller->GetEventSender().ConnectKind(countProgress, JobProgressEvent.Get());
    auto single = [](const char* key) {
        return [key](ZTJobInfo& job) {
            job.download = std::make_shared<ZTCloudDownloadJobInfo>();
            job.download->target = ZTString(key);
            // The 9 must be gone once the record is in the list, so a fill function cannot preset
            // this counter.
            job.SetProgressDone(9);
        };
    };
    // The duplicate of an unfinished single-item download is refused and answered as a success.
    auto duplicate = [this](ZTJobInfo& fresh) {
        for (int32_t i = 0; i < model->GetCount(); ++i) {
            auto job = model->GetJobAt(i);
            // The kind is tested before the download record is read, since records of other kinds
            // need not have one. Finished jobs are passed over, so the same target may be added
            // again after its job has ended.
            if (job->GetKind() == 6 && !IsFinishedJobState(job->GetState()) &&
                ZTString::IsEqual(job->download->target, fresh.download->target))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(controller->AddJobRecord(6, single("k"), duplicate, true, true));
    ASSERT_EQ(model->GetCount(), 1);
    const auto first = model->GetJobAt(0);
    EXPECT_EQ(first->GetProgressDone(), 0u) << "the counters start at 0";
    EXPECT_EQ(Join(log), "first 6 at 0");
    EXPECT_EQ(first->GetState(), kJobDownloading);
    EXPECT_NE(first->GetJobId(), 0u);
    // The duplicate gets true as its answer but no record enters the list, so a true result alone
    // does not prove that a job was added.
    EXPECT_TRUE(controller->AddJobRecord(6, single("k"), duplicate, true, false));
    EXPECT_EQ(model->GetCount(), 1);
    // The check claims a duplicate for whatever it is given, and with false as the chosen answer
    // the caller sees the refusal.
    EXPECT_FALSE(controller->AddJobRecord(6, single("m"), [](ZTJobInfo&) { return true; }, false, false));
    EXPECT_TRUE(controller->AddJobRecord(6, single("m"), duplicate, true, false));
    EXPECT_EQ(model->GetCount(), 2);
    EXPECT_EQ(model->GetJobAt(1)->GetState(), kJobWaiting) << "one job at a time";
    PumpUntilDone(1);
    // Two records entered the list but one change event is counted, matching the single add whose
    // last argument was true.
    EXPECT_EQ(changed, 1);
    // Only a lower bound is checked, as the number of progress events is not fixed by this test.
    EXPECT_GE(progress, 2);
    SSize content{0, 0};
    ContentGetContentSize(list, content);
    EXPECT_EQ(content.height, 2 * ZTJobManagementView::GetRowPitch()) << "the view was laid out again";
}

TEST_F(JobControllerTest, QueriesOverTheList) {
    auto download = Put(6, 1);
    download->download->currentFolder = ZTString("C:\\lib\\a");
    auto material = Put(0, 0);
    material->material->packageFolder = ZTString("C:\\lib\\m");
    material->material->contentId = ZTString("42");
    // A kind 0 job may carry a material record or a file record. Put made the first, so it is
    // dropped before the file record takes its place.
    auto file = Put(0, 12);
    file->material.reset();
    file->file = std::make_shared<ZTFileJobInfo>();
    file->file->sourceUrl = ZTString("https://x/f.zip");
    auto print = Put(3, 0);
    print->print->packageFolder = ZTString("C:\\p");
    EXPECT_TRUE(controller->IsAnyJobRunning());
    // The material job is waiting and the file job has failed, so neither counts as running; the
    // download in state 1 is the one that makes the other two answers true.
    EXPECT_FALSE(controller->IsNonCloudJobRunning());
    EXPECT_TRUE(controller->IsCloudTransferRunning());
    EXPECT_FALSE(controller->CanAddJobFor(ZTString("C:\\lib\\a"), ZTString()));
    EXPECT_TRUE(controller->CanAddJobFor(ZTString("C:\\lib\\A"), ZTString())) << "compared exactly";
    // The folder and the content id are compared separately and one match is enough to refuse:
    // here the id "42" matches without a folder, and in the next check the folder matches although
    // the id "7" differs.
    EXPECT_FALSE(controller->CanAddJobFor(ZTString(), ZTString("42")));
    EXPECT_FALSE(controller->CanAddJobFor(ZTString("C:\\lib\\m"), ZTString("7")));
    EXPECT_TRUE(controller->CanAddFileJob(ZTString("https://x/f.zip"))) << "a failed file job is finished";
    EXPECT_FALSE(controller->CanAddPrintJob(ZTString("C:\\p")));
    // An empty folder matches no job, so it does not block a print order.
    EXPECT_TRUE(controller->CanAddPrintJob(ZTString()));
    // Each of the three finished states gives the folder free again, whether the job was
    // cancelled, failed or completed.
    for (int32_t state : {11, 12, 13}) {
        download->SetState(state);
        EXPECT_TRUE(controller->CanAddJobFor(ZTString("C:\\lib\\a"), ZTString())) << state;
    }
    // A paused single-item download, kind 6, is reported among the other jobs. Only the paused
    // sync of kind 7 added below makes the cloud query true.
    download->SetState(8);
    EXPECT_TRUE(controller->HasPausedCloudJob() == false && controller->HasPausedOtherJob());
    Put(7, 8);
    EXPECT_TRUE(controller->HasPausedCloudJob());
    EXPECT_FALSE(controller->IsAnyJobRunning());
}

// The folder each kind of running job works on, and so holds the "runningjob" marker of; a job that is not
// running holds none.
TEST_F(JobControllerTest, TheFolderARunningJobWorksIn) {
    auto material = Put(kJobMaterial, kJobDownloading);
    material->material->packageFolder = ZTString("C:\\lib\\m");
    Put(kJobPrintOrder, kJobUploading)->print->packageFolder = ZTString("C:\\p");
    Put(kJobCloudUploadOne, kJobPreparing)->upload->currentFolder = ZTString("C:\\lib\\u");
    Put(kJobCloudDownloadAll, kJobPausing)->download->currentFolder = ZTString("C:\\lib\\d");
    // No folder is set here for this running job, and asking about an empty folder must still be
    // answered with false below.
    Put(kJobEnvBackup, kJobUploading);
    // The last path differs from the first in upper and lower case only and is still found. This
    // query ignores case, unlike CanAddJobFor, which compares exactly.
    for (const char* folder : {"C:\\lib\\m", "C:\\p", "C:\\lib\\u", "C:\\lib\\d", "c:\\LIB\\M"})
        EXPECT_TRUE(controller->IsJobWorkingIn(ZTString(folder))) << folder;
    // The parent of several working folders does not match: whole paths are compared, not
    // beginnings.
    EXPECT_FALSE(controller->IsJobWorkingIn(ZTString("C:\\lib")));
    EXPECT_FALSE(controller->IsJobWorkingIn(ZTString()));
    // Only the material job's state changes while the others keep running, so each false comes
    // from this job letting go of its own folder. Paused counts as not working, the same as
    // waiting or finished.
    for (int32_t state : {kJobWaiting, kJobPaused, kJobCancelled, kJobFailed, kJobCompleted}) {
        material->SetState(state);
        EXPECT_FALSE(controller->IsJobWorkingIn(ZTString("C:\\lib\\m"))) << state;
    }
}

// ---- Row buttons ----

TEST_F(JobControllerTest, TheRowButtons) {
    // A case gives the job before the press, its progress, and the state, saved state and starter
    // expected afterwards. When the press is refused the state stays as it was and the saved state
    // stays 0.
    struct Case {
        const char* name;
        bool pause;
        int32_t kind, state;
        uint64_t total, done;
        int32_t wantState, wantSaved;
        const char* started;
    };
    // Each button has two uses: the pause button resumes a paused job and the stop button starts a
    // waiting one. A material job goes straight to 8 or 11, while cloud jobs pass through 6 or 9
    // until their body has noticed. Progress matters as well: pausing at 5 of 3 is refused but at
    // 0 of 0 allowed, and stopping a material job works at 2 of 10 but not at 0 of 0.
    const std::vector<Case> cases = {
        {"pause a running material job", true, 0, 1, 0, 0, 8, 1, ""},
        {"pause a running sync", true, 7, 1, 0, 0, 6, 1, ""},
        {"pause a running upload of all", true, 5, 5, 0, 0, 6, 5, ""},
        {"no pause for a single upload", true, 4, 5, 0, 0, 5, 0, ""},
        {"no pause past the total", true, 0, 1, 3, 5, 1, 0, ""},
        {"no second pause", true, 13, 6, 0, 0, 6, 0, ""},
        {"resume a paused sync", true, 5, 8, 0, 0, 1, 0, "later 5 of 50"},
        {"resume a paused material job", true, 0, 8, 0, 0, 1, 0, "later 0 of 50"},
        {"stop a sending print order", false, 3, 5, 0, 0, 11, 5, ""},
        {"no stop while a print order prepares", false, 3, 4, 0, 0, 4, 0, ""},
        {"stop a download through its body", false, 6, 1, 0, 0, 9, 1, ""},
        {"stop an upload of all", false, 5, 5, 1, 1, 9, 5, ""},
        {"no stop for a material job at its total", false, 0, 1, 0, 0, 1, 0, ""},
        {"stop a material job at once", false, 0, 1, 10, 2, 11, 1, ""},
        {"start a waiting job", false, 2, 0, 0, 0, 1, 0, "first 2 at 0"},
        {"no stop while processing", false, 9, 2, 0, 0, 2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearList();
        log.clear();
        UseAllKinds();
        // The id 50 is what a resumption logs, as in "later 5 of 50".
        auto job = Put(c.kind, c.state, 50);
        job->SetProgressTotal(c.total);
        job->SetProgressDone(c.done);
        Press(c.pause ? JobPauseButtonEvent : JobStopButtonEvent, 0);
        EXPECT_EQ(Join(log), c.started);
        EXPECT_EQ(job->GetState(), c.wantState);
        EXPECT_EQ(job->GetSavedState(), c.wantSaved);
        // A press that started a phase is followed to its end, so that the next case does not
        // clear the list while the job thread still works on this record.
        if (*c.started) PumpUntilDone(1);
    }
    // Rows that do not exist and events without a row change nothing.
    ClearList();
    auto job = Put(6, 1);
    // The list has one row, so row 1 is just past the end.
    Press(JobStopButtonEvent, 1);
    // This event carries no row at all; it must not be taken for a press on row 0, where a running
    // job stands that could be stopped.
    ZTEvent bare(JobStopButtonEvent.Get());
    list->DispatchEvent(bare);
    EXPECT_EQ(job->GetState(), 1);
}

// Kinds 7, 6 and 9 stand for active cloud jobs; the running material job and the waiting cloud job
// must come through every call unchanged.
TEST_F(JobControllerTest, MassPausesAndStopsActOnActiveCloudJobsOnly) {
    auto all = Put(7, 1), one = Put(6, 5), material = Put(0, 1), waiting = Put(13, 0), backup = Put(9, 4);
    // With true the running sync goes to 7 rather than to the 6 that its own pause button gives.
    controller->PauseCloudJobs(true);
    EXPECT_EQ(all->GetState(), 7);
    EXPECT_EQ(one->GetState(), 5) << "continue-after leaves single-item jobs running";
    // With false, active jobs that cannot be paused are cancelled instead: the single download
    // goes from 5 to 9, and the backup ends in 9 too.
    controller->PauseCloudJobs(false);
    EXPECT_EQ(all->GetState(), 7) << "a pausing job is not active";
    EXPECT_EQ(one->GetState(), 9);
    EXPECT_EQ(backup->GetState(), 9);
    // Both jobs are set back to running by hand, because a job already pausing or cancelling would
    // not show what the stop does. The stop leads to 10, not the 9 of the row button, and keeps
    // the replaced state 1.
    all->SetState(1);
    one->SetState(1);
    controller->StopCloudJobs();
    EXPECT_EQ(all->GetState(), 10);
    EXPECT_EQ(all->GetSavedState(), 1);
    EXPECT_EQ(one->GetState(), 10);
    EXPECT_EQ(material->GetState(), 1);
    EXPECT_EQ(waiting->GetState(), 0);
}

// Pause and cancel pressed while the body moves its counters and its state as fast as it can: the request
// is never lost, and the completion maps it to Paused or Cancelled.
TEST_F(JobControllerTest, PauseAndCancelAreNeverLostAgainstABusyBody) {
    // Even rounds pause a job of kind 7 and odd rounds cancel one of kind 6, as a single-item
    // transfer has no pause. Repeating gives the press many chances to fall between the body's
    // read of the state and its change.
    for (int round = 0; round < 12; ++round) {
        const bool pause = round % 2 == 0;
        SCOPED_TRACE(round);
        ClearList();
        log.clear();
        apptest::Gate started;
        // Written on the job thread and read on this one, hence atomic; 0 at the end means the
        // body gave up without meeting a request.
        std::atomic<int32_t> seen{0};
        const int32_t kind = pause ? 7 : 6;
        UseKind(
            kind, kJobDownloading,
            [&](ZTEvent&, const std::shared_ptr<ZTJobInfo>& job) {
                started.Open();
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                uint64_t i = 0;
                for (;;) {
                    // The state is read once per turn and that value is what the change below
                    // expects. If the body reads Downloading and the press then sets Pausing, the
                    // change fails, and the next turn reads Pausing and returns. A plain store
                    // would overwrite the request and lose it.
                    int32_t state = job->GetState();
                    if (state == kJobPausing || state == kJobCancelling) {
                        seen = state;
                        return;
                    }
                    job->SetStepDone(++i);
                    job->AddProgressDone(1);
                    // Between the two running states of a transfer, each change only from what it read.
                    job->ChangeState(state, state == kJobDownloading ? kJobUploading : kJobDownloading);
                    // After 30 seconds the body leaves by itself, so a lost request ends in failed
                    // expectations instead of a test that hangs.
                    if (std::chrono::steady_clock::now() > limit) return;
                }
            },
            [&](ZTEvent&, const std::shared_ptr<ZTJobInfo>& job) {
                // The state is read again before the second test, because the first change may
                // have moved it, or failed since a cancel replaced the pause in the meantime.
                // Working from the first reading would miss that cancel.
                int32_t state = job->GetState();
                if (state == kJobPausing) job->ChangeState(state, kJobPaused);
                state = job->GetState();
                if (state == kJobCancelling) job->ChangeState(state, kJobCancelled);
                log.push_back("done");
            });
        auto job = Put(kind, kJobWaiting);
        controller->Dispatch();
        // The body must be inside its loop before the presses begin; pressing earlier would test a
        // waiting job instead.
        started.Wait();
        // Pressed while the loop runs.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (job->GetStepDone() < 1000 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        // The pause of a sync qualifies in Downloading only; the body is there half of the time.
        for (int tries = 0; tries < 100000 && job->GetState() != kJobPausing && job->GetState() != kJobCancelling;
             ++tries)
            Press(pause ? JobPauseButtonEvent : JobStopButtonEvent, 0);
        PumpUntilDone(1);
        EXPECT_EQ(seen.load(), pause ? kJobPausing : kJobCancelling);
        EXPECT_EQ(job->GetState(), pause ? kJobPaused : kJobCancelled);
        // The saved state tells where the request landed. A pause is accepted from Downloading
        // alone, a cancel from either of the two states the body switches between.
        EXPECT_TRUE(job->GetSavedState() == kJobDownloading || (!pause && job->GetSavedState() == kJobUploading))
            << job->GetSavedState();
        EXPECT_GT(job->GetStepDone(), 0u);
    }
}

// ---- Questions, quit and destruction ----

ZTIdentifier QuestionEvent;
ZTIdentifier AnswerKey;

// The body blocks inside SendToUIThread until this thread pumps its messages. PumpUntilDone
// therefore does two things: it runs the listener and then takes the completion.
TEST_F(JobControllerTest, ABodysQuestionIsAnsweredOnTheUIThread) {
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<DWORD> answeredOn{0};
    ZTEventSlot answer([&](ZTEvent& event) -> uint32_t {
        answeredOn = GetCurrentThreadId();
        event.GetParameters().SetStringValue(AnswerKey, ZTString("yes"));
        return 1;
    });
    controller->GetEventSender().ConnectKind(answer, QuestionEvent.Get());
    ZTString got;
    uint32_t result = 0;
    UseKind(6, kJobDownloading, [&](ZTEvent&, const std::shared_ptr<ZTJobInfo>&) {
        ZTEvent question(QuestionEvent.Get());
        // The listener's result comes back as the return value, and its answer is in the
        // parameters of the body's own event, which are read only after the send has returned.
        result = ZTJobManagementController::GetInstance()->SendToUIThread(question);
        question.GetParameters().GetStringValue(AnswerKey, got);
    });
    Put(6, 0);
    controller->Dispatch();
    PumpUntilDone(1);
    EXPECT_EQ(answeredOn.load(), uiThread);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(got.GetLength(), 3);
    // On the UI thread the question is a plain send.
    ZTEvent direct(QuestionEvent.Get());
    // Cleared so that the thread id left by the first question cannot satisfy the second check. No
    // pumping is needed here, since the listener has run by the time the call returns.
    answeredOn = 0;
    EXPECT_EQ(controller->SendToUIThread(direct), 1u);
    EXPECT_EQ(answeredOn.load(), uiThread);
}

TEST_F(JobControllerTest, SigningInAgainAsksTheUIThreadAndWipesThePassword) {
    SetOffline(1);
    DWORD askedOn = 0;
    ZTEventSlot credentials([&](ZTEvent& event) -> uint32_t {
        askedOn = GetCurrentThreadId();
        event.GetParameters().SetStringValue(SignInAccountKey, ZTString("user"));
        event.GetParameters().SetStringValue(SignInPasswordKey, ZTString("secret"));
        return 1;
    });
    controller->GetEventSender().ConnectKind(credentials, SignInRequestEvent.Get());
    // Starts as true, so the false expected below can only come from EnsureSignedIn having run and
    // failed.
    bool signedIn = true;
    UseKind(6, kJobDownloading, [&](ZTEvent&, const std::shared_ptr<ZTJobInfo>&) {
        ZTString token, user;
        signedIn = ZTJobManagementController::GetInstance()->EnsureSignedIn(token, user);
    });
    Put(6, 0);
    controller->Dispatch();
    PumpUntilDone(1);
    // The offline setting reaches beyond this test's objects, so it is put back once the job has
    // ended.
    SetOffline(0);
    EXPECT_FALSE(signedIn) << "offline, the sign-in fails";
    EXPECT_EQ(askedOn, GetCurrentThreadId());
}

TEST_F(JobControllerTest, QuitWhileABodyWaitsOnAQuestionEndsCleanly) {
    apptest::Gate asking;
    std::atomic<int> returned{0};
    UseKind(6, kJobDownloading, [&](ZTEvent&, const std::shared_ptr<ZTJobInfo>&) {
        ZTEvent question(QuestionEvent.Get());
        // The gate opens before the send because the send blocks until this thread pumps. Opened
        // afterwards, the body and the wait for this gate would hold each other up for good.
        asking.Open();
        ZTJobManagementController::GetInstance()->SendToUIThread(question);
        returned = 1;
    });
    Put(6, 0);
    controller->Dispatch();
    asking.Wait();
    // The order matters: quit is requested first, then messages are pumped until the thread
    // reports its end, so that the body's pending question can be settled, and only then is the
    // thread object destroyed.
    ZTJobThread::RequestQuit();
    window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
    ZTJobThread::Destroy();
    EXPECT_EQ(returned.load(), 1);
    EXPECT_EQ(Join(log), "first 6 at 0; done 1") << "the body returned without a code";
}

TEST_F(JobControllerTest, TheControllerDestroyedWhileABodyRuns) {
    // The three gates fix the order: the body is running, the controller is destroyed, the body
    // goes on, and the body is finished before quit is requested.
    apptest::Gate running, release, finished;
    // -1 means the body never got to look, 0 that it found no controller and 1 that it found one.
    std::atomic<int> sawController{-1};
    UseKind(6, kJobDownloading, [&](ZTEvent&, const std::shared_ptr<ZTJobInfo>& job) {
        running.Open();
        release.Wait();
        sawController = ZTJobManagementController::GetInstance() ? 1 : 0;
        // The record stays the body's own.
        job->SetStepDone(5);
        // The first form reaches the record through a weak pointer, the second has only the job id
        // to go by. Both are called without a controller and must return; the step count, set to 5
        // just before, ends as 1.
        OnJobTransferProgress(6, 1, 0, std::weak_ptr<ZTJobInfo>(job));
        OnJobTransferProgress(6, 1, 0, job->GetJobId());
        finished.Open();
    });
    auto job = Put(6, 0);
    controller->Dispatch();
    running.Wait();
    // A weak pointer shows that the reset really ended the controller, and that neither the
    // running body nor the job thread kept it alive.
    const std::weak_ptr<ZTJobManagementController> weak = controller;
    controller.reset();
    list.reset();
    model.reset();
    EXPECT_TRUE(weak.expired());
    release.Open();
    finished.Wait();
    ZTJobThread::RequestQuit();
    window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
    ZTJobThread::Destroy();
    EXPECT_EQ(sawController.load(), 0);
    EXPECT_EQ(Join(log), "first 6 at 0") << "no completion for a controller that is gone";
    // The record outlives the list it was in, because this test and the body hold it themselves.
    EXPECT_EQ(job->GetStepDone(), 1u);
}

// ---- The pulse and the transfer callbacks ----

TEST_F(JobControllerTest, ThePulseAdvancesTheLastScheduledJobEvery500Ms) {
    w32c::clock::EnableTestClock(1000000);
    auto a = Put(6, 1, 11), b = Put(12, 1, 12);
    // Only one job is pulsed at a time: scheduling job 12 replaces job 11, whose counter is still
    // 0 after all the ticks.
    controller->ScheduleProgressUpdate(11);
    controller->ScheduleProgressUpdate(12);
    EXPECT_EQ(ZTJobManagementController::GetPulseJobId(), 12u);
    // The ticks are delivered by hand together with the test clock, so the edge can be hit
    // exactly: 499 ms changes nothing, one more adds 3. Three rounds give 3, 6 and 9.
    ZTEvent tick;
    for (int i = 0; i < 3; ++i) {
        w32c::clock::Advance(499);
        OnTimerTick(tick);
        EXPECT_EQ(b->GetProgressDone(), uint64_t(3 * i)) << "not before 500 ms";
        w32c::clock::Advance(1);
        OnTimerTick(tick);
        EXPECT_EQ(b->GetProgressDone(), uint64_t(3 * (i + 1)));
    }
    EXPECT_EQ(a->GetProgressDone(), 0u);
    // After the cancel a tick a full second later leaves the 9 alone.
    controller->CancelProgressUpdate();
    w32c::clock::Advance(1000);
    OnTimerTick(tick);
    EXPECT_EQ(b->GetProgressDone(), 9u);

    // Scheduled from a job's thread, the timer is armed on the UI thread.
    a->SetState(kJobExtracting);
    // Both records were in a running state, which would keep the dispatch below from starting the
    // kind 13 job. Extracting does not block it.
    b->SetState(kJobExtracting);
    UseKind(13, kJobDownloading, [&](ZTEvent&, const std::shared_ptr<ZTJobInfo>&) {
        ZTJobManagementController::GetInstance()->ScheduleProgressUpdate(11);
    });
    Put(13, 0);
    controller->Dispatch();
    // The pumping also lets this thread take up what the body asked for; only then does moving the
    // clock by 500 ms bring the first step of 3.
    PumpUntilDone(1);
    w32c::clock::Advance(500);
    OnTimerTick(tick);
    EXPECT_EQ(a->GetProgressDone(), 3u);
    controller->CancelProgressUpdate();
    w32c::clock::DisableTestClock();
}

TEST_F(JobControllerTest, TransferCallbacksFollowTheStateAndTheRecordKind) {
    auto job = Put(6, 1, 21);
    // Called with 5, the callback takes its third argument as the new step total and sets the step
    // count to 0; called with 6, it takes the second argument as the step count. The result tells
    // the transfer whether to go on.
    EXPECT_TRUE(OnJobTransferProgress(5, 0, 400, 21));
    EXPECT_EQ(job->GetStepTotal(), 400u);
    job->SetStepDone(9);
    EXPECT_TRUE(OnJobTransferProgress(5, 0, 500, 21));
    EXPECT_EQ(job->GetStepDone(), 0u) << "a new transfer starts at 0";
    EXPECT_TRUE(OnJobTransferProgress(6, 120, 0, 21));
    EXPECT_EQ(job->GetStepDone(), 120u);
    // Once the job is cancelled the answer is false, and an id without a record is answered the
    // same way.
    job->SetState(11);
    EXPECT_FALSE(OnJobTransferProgress(6, 130, 0, 21));
    EXPECT_FALSE(OnJobTransferProgress(6, 130, 0, 99)) << "no such job";
    job->SetState(9);
    // In the cancelling state 9 the first argument decides: 3 is told to stop while 2 may
    // continue. Back in state 5, 3 may continue too.
    EXPECT_FALSE(ShouldJobTransferContinue(3, 21));
    EXPECT_TRUE(ShouldJobTransferContinue(2, 21));
    job->SetState(5);
    EXPECT_TRUE(ShouldJobTransferContinue(3, 21));
    auto update = Put(0, 1, 22);
    // With this flag set, the 70 goes to the job's overall total and its step total stays 0.
    update->material->updatePackageFlag = 1;
    EXPECT_TRUE(OnJobTransferProgress(5, 0, 70, 22));
    EXPECT_EQ(update->GetProgressTotal(), 70u) << "an update package moves the main pair";
    EXPECT_EQ(update->GetStepTotal(), 0u);
}

// ---- Removal and clean-up ----

TEST_F(JobControllerTest, RemovalTakesFinishedJobsOnly) {
    auto running = Put(6, 1), done = Put(6, 13, 3), failed = Put(6, 12, 4), cancelled = Put(6, 11);
    // Job 4 is in state 12 and only 13 counts as completed, so the call finds the record but
    // leaves it.
    controller->RemoveCompletedJob(4);
    EXPECT_EQ(model->GetCount(), 4) << "a failed job is not removed as completed";
    controller->RemoveCompletedJob(3);
    EXPECT_EQ(model->GetCount(), 3);
    // Takes the failed and the cancelled job together; the running one must stay, since its body
    // may still be using the record.
    controller->RemoveFinishedJobs();
    ASSERT_EQ(model->GetCount(), 1);
    EXPECT_EQ(model->GetJobAt(0), running);
}

// The clean-up takes the listed files inside the package folder and also catalog.xml and info.zip,
// which are not listed. keep.txt is not listed and stays. The runningjob marker goes later, with
// ClearJobData.
TEST_F(JobControllerTest, CleanupDeletesWhatTheJobLeftInsideItsFolderOnly) {
    const std::string root = ziptest::Root();
    const std::string package = root + "/pkg";
    fs::create_directories(package + "/data");
    for (const char* f : {"/data/a.bin", "/catalog.xml", "/info.zip", "/keep.txt", "/runningjob"})
        ziptest::WriteFile(package + f, "x");
    ziptest::WriteFile(root + "/outside.bin", "x");
    auto job = Put(0, 13, 31);
    job->material->packageFolder = ziptest::Win(package);
    job->material->authToken = ZTString("token");
    job->material->filePaths = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    // The four entries are a file in the folder, a path that climbs out of it, a file that does
    // not exist and a directory. Only the first is deleted; the others must not stop the clean-up.
    for (const char* p : {".\\data\\a.bin", "..\\outside.bin", ".\\data\\missing.bin", ".\\data"})
        job->material->filePaths->push_back(std::make_shared<ZTString>(ZTString(p)));
    controller->CleanupJobFiles(31);
    EXPECT_FALSE(fs::exists(package + "/data/a.bin"));
    EXPECT_FALSE(fs::exists(package + "/catalog.xml"));
    EXPECT_FALSE(fs::exists(package + "/info.zip"));
    EXPECT_TRUE(fs::exists(package + "/keep.txt"));
    EXPECT_TRUE(fs::is_directory(package + "/data"));
    EXPECT_TRUE(fs::exists(root + "/outside.bin")) << "a path leaving the package folder is skipped";
    // Called after the file clean-up, because it drops the path list which that step reads.
    controller->ClearJobData(31);
    EXPECT_FALSE(fs::exists(package + "/runningjob"));
    EXPECT_TRUE(IsEmpty(job->material->authToken));
    EXPECT_FALSE(job->material->filePaths);

    auto download = Put(6, 12, 32);
    ziptest::WriteFile(root + "/fetched.bin", "x");
    download->download->downloadedFiles->push_back(std::make_shared<ZTString>(ziptest::Win(root + "/fetched.bin")));
    // With this flag set, the listed file is one the user already had rather than one the job
    // fetched, so it is kept. The same call with 0 deletes it.
    download->download->localCopyFound = 1;
    controller->CleanupJobFiles(32);
    EXPECT_TRUE(fs::exists(root + "/fetched.bin")) << "the files of a local copy stay";
    download->download->localCopyFound = 0;
    download->download->token = ZTString("t");
    controller->CleanupJobFiles(32);
    EXPECT_FALSE(fs::exists(root + "/fetched.bin"));
    controller->ClearJobData(32);
    EXPECT_TRUE(download->download->downloadedFiles->empty() && IsEmpty(download->download->token));
}


// ---- The panel's relay ----

class JobPanelRelay : public JobControllerTest {
protected:
    // Replaces the fixture's own controller, list and model with those of a real panel. The old
    // ones go first, because GetInstance must then return the panel's controller.
    void SetUp() override {
        JobControllerTest::SetUp();
        // The panel makes the process's controller itself.
        controller.reset();
        list.reset();
        model.reset();
        texttest::EnsureTestFace();
        // The font manager and the interface font are in place before the panel is made and its
        // view is asked for.
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        panel = ZTJobManagementBaseController::Create();
        panel->SetModel(ZTJobManagementBaseModel::Create());
        ASSERT_TRUE(panel->GetView());
        ASSERT_EQ(ZTJobManagementController::GetInstance(), panel->GetJobController());
        // The fixture's model now points at the panel's list, so Put adds its records where the
        // panel's controller looks for jobs.
        model = panel->GetJobModel();
    }
    // The panel goes before the font manager it was set up with, and the base fixture comes last.
    // Where a test has already destroyed the panel, the reset does nothing.
    void TearDown() override {
        panel.reset();
        DeleteFontManager();
        JobControllerTest::TearDown();
    }
    std::shared_ptr<ZTJobManagementBaseController> panel;
};

TEST_F(JobPanelRelay, ABodysSignInQuestionIsAnsweredByThePanelsListenerOnTheUIThread) {
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<DWORD> answeredOn{0};
    ZTEventSlot answer([&](ZTEvent& event) -> uint32_t {
        answeredOn = GetCurrentThreadId();
        event.GetParameters().SetStringValue(SignInAccountKey, ZTString("user"));
        return 1;
    });
    // The listener is connected to the panel's sender, not to the job controller's, so the
    // question has to pass through the panel's relay to be answered.
    panel->GetEventSender().ConnectKind(answer, SignInRequestEvent.Get());
    ZTString account;
    UseKind(6, kJobDownloading, [&](ZTEvent&, const std::shared_ptr<ZTJobInfo>&) {
        ZTEvent request(SignInRequestEvent.Get());
        ZTJobManagementController::GetInstance()->SendToUIThread(request);
        request.GetParameters().GetStringValue(SignInAccountKey, account);
    });
    // Added through the common rules, so the panel's list starts it.
    ASSERT_TRUE(panel->GetJobController()->AddJobRecord(
        6, [](ZTJobInfo& job) { job.download = std::make_shared<ZTCloudDownloadJobInfo>(); }, nullptr, false, true));
    PumpUntilDone(1);
    EXPECT_EQ(answeredOn.load(), uiThread);
    EXPECT_EQ(testkit::Units(account), "user") << "the same event carried the answer back";
}

TEST_F(JobPanelRelay, ThePanelDestroyedWhileABodyRuns) {
    apptest::Gate running, release, finished;
    std::atomic<int> answered{-1};
    UseKind(6, kJobDownloading, [&](ZTEvent&, const std::shared_ptr<ZTJobInfo>& job) {
        running.Open();
        release.Wait();
        // The instance is fetched only after the gate, when the panel is gone, so it is null and
        // the answer becomes 0. A question would be built and sent only if a controller were still
        // there.
        auto controller = ZTJobManagementController::GetInstance();
        answered = controller ? int(controller->SendToUIThread(*std::make_unique<ZTEvent>(QuestionEvent.Get()))) : 0;
        job->SetStepDone(1);
        finished.Open();
    });
    Put(6, 0);
    panel->GetJobController()->Dispatch();
    running.Wait();
    panel.reset();
    // Drops the fixture's own hold on the panel's job model, so the test itself no longer keeps
    // the list alive.
    model.reset();
    EXPECT_FALSE(ZTJobManagementController::GetInstance()) << "the panel ends the process's controller";
    release.Open();
    finished.Wait();
    ZTJobThread::RequestQuit();
    window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
    ZTJobThread::Destroy();
    EXPECT_EQ(answered.load(), 0);
    EXPECT_EQ(Join(log), "first 6 at 0");
}


// A job's notice that catalog content changed reaches the panel's listeners as the event the job sent.
TEST_F(JobPanelRelay, TheCatalogChangedNoticeReachesThePanelsListenersAsSent) {
    // Addresses are kept rather than contents, because the check is that the listener sees the
    // very event that was sent and not a copy. The event lives until the end of the test, so the
    // pointer stays valid.
    std::vector<const ZTEvent*> heard;
    ZTEventSlot listener([&](ZTEvent& e) -> uint32_t {
        heard.push_back(&e);
        return 0;
    });
    panel->GetEventSender().ConnectKind(listener, CatalogChangedEvent.Get());
    ZTEvent changed(CatalogChangedEvent.Get());
    // The listener returns 0 and the send still gives 1, so the result says nothing about what the
    // listeners answered.
    EXPECT_EQ(panel->GetJobController()->SendEvent(changed), 1u) << "answered whatever the listeners answer";
    EXPECT_EQ(heard, std::vector<const ZTEvent*>{&changed});
}

ZTIdentifier FollowUpLikeEvent;

TEST_F(JobPanelRelay, KindsRelayedLaterOrAsCopiesReachThePanelsListeners) {
    // The relay is set before a new panel is made, and the one from SetUp is dropped, so the panel
    // under test is created with this kind already registered.
    SetJobPanelRelay(FollowUpLikeEvent.Get(), kJobRelayPosted);
    panel.reset();
    panel = ZTJobManagementBaseController::Create();
    panel->SetModel(ZTJobManagementBaseModel::Create());
    ASSERT_TRUE(panel->GetView());
    std::vector<std::string> seen;
    ZTEventSlot later([&](ZTEvent& e) -> uint32_t {
        ZTString word;
        e.GetParameters().GetStringValue(AnswerKey, word);
        seen.push_back("later " + testkit::Units(word));
        return 1;
    });
    ZTEventSlot ended([&](ZTEvent& e) -> uint32_t {
        ZTString title;
        int32_t code = 0, completed = 0, kind = 0;
        e.GetParameters().GetStringValue(JobTitleKey, title);
        e.GetParameters().GetIntValue(JobEventCodeKey, code);
        e.GetParameters().GetIntValue(JobCompletedKey, completed);
        e.GetParameters().GetIntValue(JobKindKey, kind);
        seen.push_back("ended " + testkit::Units(title) + " " + std::to_string(code) + " " +
                       std::to_string(completed) + " " + std::to_string(kind));
        return 1;
    });
    panel->GetEventSender().ConnectKind(later, FollowUpLikeEvent.Get());
    panel->GetEventSender().ConnectKind(ended, JobEndedEvent.Get());
    ZTEvent followUp(FollowUpLikeEvent.Get());
    followUp.GetParameters().SetStringValue(AnswerKey, ZTString("epub"));
    // The send returns 1 before the listener has run, since this kind is posted: the event is
    // queued for later instead of being handed on at once.
    EXPECT_EQ(panel->GetJobController()->SendEvent(followUp), 1u);
    // The title, the code, the completed flag and the kind come out as "ended Album 2 1 6". This
    // event is delivered within the call, ahead of the follow-up that was sent before it.
    panel->GetJobController()->PostJobEvent(ZTString("Album"), kJobEventDownload, 1, 6);
    EXPECT_EQ(Join(seen), "ended Album 2 1 6") << "the follow-up waits for the UI thread to take it up";
    // Nothing else takes the posted event from the queue, so the word "epub" arrives only during
    // this pumping.
    window->PumpUntil([&] { return seen.size() == 2; }, "the posted follow-up");
    EXPECT_EQ(Join(seen), "ended Album 2 1 6; later epub");
    // The relay setting belongs to no panel and would outlast this one, so it is switched off
    // again for the tests that follow.
    SetJobPanelRelay(FollowUpLikeEvent.Get(), 0);
}

} // namespace
