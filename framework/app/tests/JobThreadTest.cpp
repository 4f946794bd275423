/*
 * Drives the job thread from a test that plays the application's UI thread. Requests go in through
 * ZTJobThread, job functions run on other threads, and what they tell comes back as events on the
 * window's queue. Final and progress reports end up in the fixture's list, while notices posted by
 * the jobs themselves gather in the window, so a test sees news only after pumping. Gates hold a
 * job at a known point, which makes start order, the running limit, cancelling and quitting
 * observable. A tag in the request ties each notice and report to its job.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestGate.h"
#include "TestMessageWindow.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/foundation/ZTException.h"
#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/NamedObjects.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

// Anonymous records take a number of their own at first use, so these notice kinds and parameter
// keys differ from one another and from the keys the job code uses.
ZTIdentifier StartedNotice;
ZTIdentifier CancelSeenNotice;
ZTIdentifier TagKey;
ZTIdentifier ValueKey;
ZTIdentifier PayloadKey;

using apptest::Gate;

int64_t Tag(const ZTEvent& event) {
    int64_t tag = 0;
    event.GetParameters().GetInt64Value(TagKey, tag);
    return tag;
}

int64_t Value(const ZTEvent& event) {
    int64_t value = 0;
    event.GetParameters().GetInt64Value(ValueKey, value);
    return value;
}

// From a job's thread to the test: a notice on the UI thread's queue.
void Notify(uint32_t kind, int64_t tag, int64_t value = 0) {
    // The value carries whatever the test must judge later on its own thread: a thread priority, a
    // yes or no, or several answers packed into bits.
    ZTEvent notice(kind);
    notice.GetParameters().SetInt64Value(TagKey, tag);
    notice.GetParameters().SetInt64Value(ValueKey, value);
    PostEventToApplication(notice, 0);
}

// The kind is left unset, since the reports arrive under JobReportEvent whatever was asked. The
// tag travels with the request into its reports, which is how they are matched.
ZTEvent Request(int64_t tag) {
    ZTEvent request;
    request.GetParameters().SetInt64Value(TagKey, tag);
    return request;
}

class JobThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry comes first because identifiers fail to resolve without one. The pool and
        // the window must stand before the job thread does, since reports and the end event travel
        // through them.
        ZTIdentifierRegistry::Create();
        CreateEventPool();
        window = std::make_unique<apptest::TestMessageWindow>();
        ZTJobThread::Create();
    }
    void TearDown() override {
        // Some tests destroy the job thread themselves, and a second quit request would then
        // throw. Quitting comes before the window goes because it pumps that window for the end
        // event.
        if (ZTJobThread::Exists()) Quit();
        window.reset();
        DestroyEventPool();
    }

    // The application's exit: ask the job thread to quit, handle posted events until it has ended.
    void Quit() {
        ZTJobThread::RequestQuit();
        window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
        ZTJobThread::Destroy();
    }

    // Run class 2 is the ordinary kind that counts against the running limit. The result is the
    // job id, which cancelling needs and which the reports repeat.
    uint64_t Add(JobFunction function, int64_t tag, int32_t runClass = 2) {
        return ZTJobThread::AddJobDetached(std::move(function), Request(tag), Receiver(), runClass);
    }

    ZTJobThread::Receiver Receiver() {
        return ZTJobThread::Receiver([this](ZTEvent& report) {
            // Copied, so that the report can be examined after the call returns. This runs while
            // the window is pumped, so the list needs no lock as long as the test thread does the
            // pumping.
            reports.push_back(report);
            return 1u;
        });
    }

    // A job that says it started and then waits at its gate (cancel requests are noted and ignored
    // unless cancelStops).
    JobFunction GatedJob(Gate& gate, bool cancelStops = false) {
        // The gate is held by reference: a test has to open it and see the job's final report
        // before the gate goes out of scope. A true result from the wait means a cancel request
        // came, so without cancelStops the job notes it and waits again, which lets a test keep a
        // cancelled job running.
        return [&gate, cancelStops](ZTEvent& event) {
            Notify(StartedNotice, Tag(event), GetThreadPriority(GetCurrentThread()));
            while (gate.WaitOrCancel()) {
                Notify(CancelSeenNotice, Tag(event));
                if (cancelStops) return;
            }
        };
    }

    // Tags come in order of arrival, so the same list answers both how many jobs started and in
    // which order.
    std::vector<int64_t> Noticed(uint32_t kind) const {
        std::vector<int64_t> tags;
        for (const auto& event : window->received)
            if (event->GetKind() == kind) tags.push_back(Tag(*event));
        return tags;
    }
    size_t CountNoticed(uint32_t kind) const { return Noticed(kind).size(); }
    void PumpUntilNoticed(uint32_t kind, size_t count) {
        // At least this many, not exactly: a test that must rule out extra notices compares the
        // list afterwards.
        window->PumpUntil([&] { return CountNoticed(kind) >= count; }, "a job's notice");
    }

    // Final reports (results other than progress), by tag.
    std::vector<int64_t> FinalTags() const {
        std::vector<int64_t> tags;
        for (const auto& report : reports)
            if (ZTJob::GetResultCode(report) != ZTJob::kResultProgress) tags.push_back(Tag(report));
        return tags;
    }
    // Null until the job's final report has arrived. The pointer leads into the vector of reports,
    // so use it before pumping again, as another report may move the elements.
    const ZTEvent* FinalOf(int64_t tag) const {
        for (const auto& report : reports)
            if (Tag(report) == tag && ZTJob::GetResultCode(report) != ZTJob::kResultProgress) return &report;
        return nullptr;
    }
    void PumpUntilFinals(size_t count) {
        window->PumpUntil([&] { return FinalTags().size() >= count; }, "the jobs' final reports");
    }

    std::unique_ptr<apptest::TestMessageWindow> window;
    std::vector<ZTEvent> reports;
};

// No limit is set here, so the one the job thread begins with applies. All three requests are in
// before the first gate opens, which leaves two of them waiting.
TEST_F(JobThreadTest, NormalJobsRunOneAfterAnotherUnderALimitOfOne) {
    Gate gates[3];
    for (int tag = 0; tag < 3; ++tag) Add(GatedJob(gates[tag]), tag);
    PumpUntilNoticed(StartedNotice, 1);
    for (int tag = 0; tag < 3; ++tag) {
        // In the round for tag 1, gate 0 is open and gates 1 and 2 are shut, so exactly two starts
        // may have been noticed. A third would mean that two jobs ran together.
        EXPECT_EQ(Noticed(StartedNotice).size(), size_t(tag + 1));
        gates[tag].Open();
        PumpUntilFinals(size_t(tag + 1));
        // The final report of one job and the start of the next are separate events, so the next
        // round must not begin before the second has come. After the last tag there is no start
        // left to wait for.
        if (tag < 2) PumpUntilNoticed(StartedNotice, size_t(tag + 2));
    }
    EXPECT_EQ(Noticed(StartedNotice), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(FinalTags(), (std::vector<int64_t>{0, 1, 2}));
}

// A class-three request does not wait for a slot, and its end still lets a waiting request in.
// With a limit of one, jobs 1 and 3 run together first, then jobs 1 and 2.
TEST_F(JobThreadTest, RunClassThreeStartsBeyondTheLimitAndFreesASlotWhenDone) {
    Gate a, waiting, urgent;
    Add(GatedJob(a), 1);
    PumpUntilNoticed(StartedNotice, 1);
    Add(GatedJob(waiting), 2);
    Add(GatedJob(urgent), 3, 3);
    // Job 2 was asked for earlier but is held back by job 1, so the second start has to be that of
    // job 3.
    PumpUntilNoticed(StartedNotice, 2);
    EXPECT_EQ(Noticed(StartedNotice), (std::vector<int64_t>{1, 3}));
    // The urgent job ends while job 1 still runs: the waiting one starts at once anyway.
    urgent.Open();
    PumpUntilNoticed(StartedNotice, 3);
    EXPECT_EQ(Noticed(StartedNotice), (std::vector<int64_t>{1, 3, 2}));
    EXPECT_EQ(FinalTags(), (std::vector<int64_t>{3}));
    a.Open();
    waiting.Open();
    PumpUntilFinals(3);
}

// Under a maximum of one, a normal request starts beside a running class-four job: the normal job finds
// the background one still at its gate when it starts.
TEST_F(JobThreadTest, RunClassFourIsNotCounted) {
    Gate background, normal;
    std::atomic<bool> backgroundRuns{false};
    Add(
        [&](ZTEvent& event) {
            backgroundRuns = true;
            Notify(StartedNotice, Tag(event));
            background.Wait();
            backgroundRuns = false;
        },
        1, 4);
    // The normal job is added only after this notice, when backgroundRuns is surely set. Added
    // earlier, it might read false merely because the other job had not begun.
    ASSERT_TRUE(window->PumpUntil([&] { return CountNoticed(StartedNotice) == 1; }, "the class-four job's start"));
    Add(
        [&](ZTEvent& event) {
            Notify(StartedNotice, Tag(event), backgroundRuns ? 1 : 0);
            normal.Wait();
        },
        2, 2);
    EXPECT_TRUE(window->PumpUntil([&] { return CountNoticed(StartedNotice) == 2; },
                                  "a normal job to start beside the class-four job"));
    EXPECT_EQ(Noticed(StartedNotice), (std::vector<int64_t>{1, 2}));
    for (const auto& event : window->received) {
        // The class-four job's own start notice carries the default value 0, so it has to be
        // passed over.
        if (event->GetKind() != StartedNotice.Get() || Tag(*event) != 2) continue;
        EXPECT_EQ(Value(*event), 1) << "the normal job started only once the class-four job had ended";
    }
    background.Open();
    normal.Open();
    PumpUntilFinals(2);
    EXPECT_EQ(FinalTags().size(), 2u);
}

TEST_F(JobThreadTest, ThreadPriorityFollowsTheRunClass) {
    // Five jobs are coming, and a limit of ten lets them run without waiting for one another.
    ZTJobThread::SetMaxRunning(10);
    const std::map<int32_t, int> expected = {{1, THREAD_PRIORITY_BELOW_NORMAL}, {2, THREAD_PRIORITY_NORMAL},
                                             {3, THREAD_PRIORITY_ABOVE_NORMAL}, {4, THREAD_PRIORITY_LOWEST},
                                             {9, THREAD_PRIORITY_NORMAL}};
    // Each job's tag is its run class, so a notice leads straight to its expected priority. Class
    // 9 stands for a value outside 1 to 4 and gets normal priority.
    for (const auto& [runClass, priority] : expected)
        Add([](ZTEvent& event) { Notify(StartedNotice, Tag(event), GetThreadPriority(GetCurrentThread())); },
            runClass, runClass);
    PumpUntilFinals(expected.size());
    for (const auto& event : window->received)
        EXPECT_EQ(Value(*event), expected.at(int32_t(Tag(*event)))) << "run class " << Tag(*event);
}

// Job 1 holds the only slot, so job 2 is still waiting when the cancel reaches it.
TEST_F(JobThreadTest, CancellingAWaitingRequestReportsCancelledAndNeverRunsIt) {
    Gate running;
    std::atomic<bool> called{false};
    Add(GatedJob(running), 1);
    PumpUntilNoticed(StartedNotice, 1);
    const uint64_t id = Add([&](ZTEvent&) { called = true; }, 2);
    ZTJobThread::RequestCancel(id);
    // Job 1 is still at its gate, so the first final report can only be that of the cancelled
    // request: it is answered at once, without waiting for a slot.
    PumpUntilFinals(1);
    ASSERT_NE(FinalOf(2), nullptr);
    EXPECT_EQ(ZTJob::GetResultCode(*FinalOf(2)), ZTJob::kResultCancelled);
    EXPECT_EQ(ZTJob::GetJobId(*FinalOf(2)), id);
    running.Open();
    PumpUntilFinals(2);
    // Checked after job 1 has given up its slot, the moment at which a request left in the queue
    // would have been started.
    EXPECT_FALSE(called.load());
}

// A running job stops counting against the limit once it is asked to cancel, even if it goes on
// working. Its final report still waits for the function to return.
TEST_F(JobThreadTest, CancellingARunningJobGivesItsSlotAtOnce) {
    Gate cancelled, next;
    const uint64_t id = Add(GatedJob(cancelled), 1);
    PumpUntilNoticed(StartedNotice, 1);
    Add(GatedJob(next), 2);
    ZTJobThread::RequestCancel(id);
    PumpUntilNoticed(CancelSeenNotice, 1);
    PumpUntilNoticed(StartedNotice, 2);  // while the cancelled job still runs
    // No final report yet, although job 2 has started: the slot was passed on by the cancel, not
    // by the end of job 1.
    EXPECT_TRUE(FinalTags().empty());
    cancelled.Open();
    PumpUntilFinals(1);
    EXPECT_EQ(FinalTags(), (std::vector<int64_t>{1}));
    next.Open();
    PumpUntilFinals(2);
}

// The class-four job ignores its cancel and stays at its gate while two normal jobs start beside
// it.
TEST_F(JobThreadTest, CancelledBackgroundJobStaysUncountedUntilItEnds) {
    Gate background, first, second;
    const uint64_t id = Add(GatedJob(background), 1, 4);
    PumpUntilNoticed(StartedNotice, 1);
    ZTJobThread::RequestCancel(id);
    PumpUntilNoticed(CancelSeenNotice, 1);
    // Running: none counted, one uncounted id: two normal jobs fit under a limit of one.
    Add(GatedJob(first), 2);
    // The second normal job is the telling one: with a single free slot it would wait for the
    // first, and the third start notice would not come.
    Add(GatedJob(second), 3);
    PumpUntilNoticed(StartedNotice, 3);
    std::vector<int64_t> started = Noticed(StartedNotice);
    std::sort(started.begin(), started.end());  // the two start side by side
    EXPECT_EQ(started, (std::vector<int64_t>{1, 2, 3}));
    background.Open();
    first.Open();
    second.Open();
    PumpUntilFinals(3);
}

// Quitting answers waiting requests as cancelled, asks the running job to cancel and then waits
// for it. The end event comes after that job's final report.
TEST_F(JobThreadTest, QuitCancelsEverythingAndEndsAfterTheLastJob) {
    Gate running;
    std::atomic<int> called{0};
    Add(GatedJob(running), 1);
    PumpUntilNoticed(StartedNotice, 1);
    Add([&](ZTEvent&) { ++called; }, 2);
    Add([&](ZTEvent&) { ++called; }, 3);
    ZTJobThread::RequestQuit();
    // Job 1 has seen the cancel but goes back to waiting at its gate, which keeps the job thread
    // in its quitting state for the next steps.
    PumpUntilNoticed(CancelSeenNotice, 1);
    PumpUntilFinals(2);
    EXPECT_EQ(FinalTags(), (std::vector<int64_t>{2, 3}));
    // Still running its last job, the thread refuses new requests at once.
    Add([&](ZTEvent&) { ++called; }, 4);
    PumpUntilFinals(3);
    for (int64_t tag : {2, 3, 4}) EXPECT_EQ(ZTJob::GetResultCode(*FinalOf(tag)), ZTJob::kResultCancelled);
    EXPECT_FALSE(window->jobThreadEnded);

    running.Open();
    window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
    ASSERT_NE(FinalOf(1), nullptr);  // the final report came before the end
    // Finished, not cancelled: a cancel request alone does not change the result. The job returned
    // normally and stored no code of its own.
    EXPECT_EQ(ZTJob::GetResultCode(*FinalOf(1)), ZTJob::kResultFinished);
    EXPECT_EQ(called.load(), 0);
    // Destroyed here so that TearDown finds no job thread and does not quit it again.
    ZTJobThread::Destroy();
    EXPECT_FALSE(ZTJobThread::Exists());
    // Events wait in the pool until they are handled, so a count of zero shows that no request or
    // report was left behind.
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
}

TEST_F(JobThreadTest, ResultCodes) {
    ZTJobThread::SetMaxRunning(10);
    // With nothing stored, a normal return gives 1 and a throw gives 4, whatever is thrown: case 7
    // throws an int. A stored code outlives a throw unless it claims success: case 3 stores 5 and
    // reports 5, while case 6 stores 1 and reports 4.
    const struct {
        int64_t tag;
        JobFunction function;
        int32_t expected;
    } cases[] = {
        {1, [](ZTEvent&) {}, 1},
        {2, [](ZTEvent& event) { ZTJob::SetResultCode(event, 4); }, 4},
        {3,
         [](ZTEvent& event) {
             ZTJob::SetResultCode(event, 5);
             throw std::runtime_error("job failed");
         },
         5},
        // A job that threw is never reported finished.
        {4, [](ZTEvent&) { throw ZTException(1, "", 0, ""); }, 4},
        {5, [](ZTEvent& event) { event.EraseParameter(JobIdKey); }, 1},
        {6,
         [](ZTEvent& event) {
             ZTJob::SetResultCode(event, 1);
             throw std::runtime_error("failed after storing finished");
         },
         4},
        {7, [](ZTEvent&) { throw 7; }, 4},
    };
    std::map<int64_t, uint64_t> ids;
    for (const auto& c : cases) ids[c.tag] = Add(c.function, c.tag);
    PumpUntilFinals(std::size(cases));
    for (const auto& c : cases) {
        const ZTEvent* report = FinalOf(c.tag);
        ASSERT_NE(report, nullptr) << c.tag;
        EXPECT_EQ(ZTJob::GetResultCode(*report), c.expected) << c.tag;
        // Matters most for case 5, whose function erases the id from its event: the report must
        // still carry it.
        EXPECT_EQ(ZTJob::GetJobId(*report), ids[c.tag]) << c.tag;
    }
}

TEST_F(JobThreadTest, IdsCountFromOne) {
    EXPECT_EQ(Add([](ZTEvent&) {}, 1), 1u);
    boost::signals2::connection connection;
    // Unlike the detached form, this one fills in a connection, through which the caller can later
    // stop its reports.
    EXPECT_EQ(ZTJobThread::AddJob(connection, [](ZTEvent&) {}, Request(2), Receiver(), 2), 2u);
    EXPECT_TRUE(connection.connected());
    PumpUntilFinals(2);
}

// Cutting the connection while the job runs silences its reports but does not stop the job.
TEST_F(JobThreadTest, DisconnectedReceiverGetsNothing) {
    Gate gate;
    boost::signals2::connection connection;
    ZTJobThread::AddJob(connection, GatedJob(gate), Request(1), Receiver(), 2);
    PumpUntilNoticed(StartedNotice, 1);
    connection.disconnect();
    gate.Open();
    Add([](ZTEvent&) {}, 2);  // runs after the first has finished
    // Job 2 runs after job 1, so a report for job 1 would normally arrive first and end this wait
    // with the wrong tag.
    PumpUntilFinals(1);
    EXPECT_EQ(FinalTags(), (std::vector<int64_t>{2}));
}

TEST_F(JobThreadTest, CancelPollIsImmediateAndConsumesTheRequest) {
    const uint64_t id = Add(
        [](ZTEvent& event) {
            const bool beforeCancel = ZTJob::IsCancelRequested() || ZTJob::IsCancelSeen();  // empty queue: at once
            Notify(StartedNotice, Tag(event), beforeCancel);
            // Waits for a posted message without taking it off the queue, so the cancel is still
            // there for the first poll below.
            if (MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(Gate::kLimitMs), QS_POSTMESSAGE) == WAIT_TIMEOUT)
                ADD_FAILURE() << "no cancel request came to the job";
            // The first poll takes the cancel off the queue, so the second one finds nothing.
            const bool first = ZTJob::IsCancelRequested();
            const bool second = ZTJob::IsCancelRequested();
            // The sticky query still tells of the consumed request, and keeps telling.
            const bool sticky = ZTJob::IsCancelSeen() && ZTJob::IsCancelSeen();
            // Shifts bind tighter than the bitwise or: sticky true, first true and second false
            // give 4 + 2 + 0 = 6.
            Notify(CancelSeenNotice, Tag(event), int64_t(sticky) << 2 | int64_t(first) << 1 | int64_t(second));
        },
        1);
    PumpUntilNoticed(StartedNotice, 1);
    ZTJobThread::RequestCancel(id);
    PumpUntilNoticed(CancelSeenNotice, 1);
    for (const auto& event : window->received) {
        if (event->GetKind() == StartedNotice.Get()) {
            EXPECT_EQ(Value(*event), 0);
        }
        if (event->GetKind() == CancelSeenNotice.Get()) {
            EXPECT_EQ(Value(*event), 6);  // true, then false; the sticky query true
        }
    }
    EXPECT_FALSE(ZTJob::IsCancelSeen()) << "the UI thread runs no job";
    PumpUntilFinals(1);
}

// Uses a plain ZTThread, so that the test decides exactly what is in the queue when the poll runs.
TEST_F(JobThreadTest, CancelPollDropsWhatCameBeforeTheCancelAndLeavesWhatCameAfter) {
    Gate posted;
    bool cancelled = false;
    std::vector<int64_t> left;
    ZTThread worker;
    worker.Start(
        [&] {
            // Holds the worker until all five events are queued; otherwise the poll might see just
            // part of them.
            posted.Wait();
            cancelled = ZTJob::IsCancelRequested();
            while (auto event = ZTThread::PeekEvent()) left.push_back(Tag(*event));
        },
        1);
    const struct {
        int64_t control;
        int64_t tag;
    } queued[] = {{5, 1}, {0, 2}, {3, 3}, {2, 4}, {3, 5}};
    // The poll stops at the first event with control code 3, which has tag 3. Tags 1 and 2 before
    // it are dropped, it is used up itself, and tags 4 and 5 stay, the later cancel included.
    // Control 0 here means that no code is set.
    for (const auto& q : queued) {
        ZTEvent event = Request(q.tag);
        if (q.control != 0) ZTJob::SetControlCode(event, q.control);
        worker.Post(event);
    }
    posted.Open();
    // Joining makes the worker's writes to cancelled and left visible here, so neither needs a
    // lock or an atomic.
    worker.Join();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(left, (std::vector<int64_t>{4, 5}));
}

TEST_F(JobThreadTest, ProgressAndFinalReportsKeepTheRequestButNotTheMachinery) {
    ZTEvent request = Request(1);
    request.GetParameters().SetInt64Value(PayloadKey, 77);
    const uint64_t id = ZTJobThread::AddJobDetached(
        [](ZTEvent& event) {
            for (int step = 1; step <= 3; ++step) {
                // The same event is changed and reported again at each step, so the steps 1, 2, 3
                // checked below also show that each report keeps the value it was made with.
                event.GetParameters().SetInt64Value(ValueKey, step);
                ZTJob::ReportProgress(event);
            }
        },
        request, Receiver(), 2);
    // Three progress reports and the final one.
    window->PumpUntil([&] { return reports.size() == 4; }, "four reports");
    std::vector<int64_t> steps;
    for (const auto& report : reports) {
        EXPECT_EQ(report.GetKind(), JobReportEvent.Get());
        // The parameters the job thread works with must be gone from progress and final reports
        // alike, while the caller's payload and the job id remain.
        for (uint32_t key : {JobControlKey.Get(), JobRunClassKey.Get(), JobFunctionKey.Get(), JobReplySignalKey.Get()})
            EXPECT_FALSE(report.GetParameters().Contains(key));
        int64_t payload = 0;
        EXPECT_TRUE(report.GetParameters().GetInt64Value(PayloadKey, payload));
        EXPECT_EQ(payload, 77);
        EXPECT_EQ(ZTJob::GetJobId(report), id);
        if (ZTJob::GetResultCode(report) == ZTJob::kResultProgress) steps.push_back(Value(report));
    }
    EXPECT_EQ(steps, (std::vector<int64_t>{1, 2, 3}));
    ASSERT_NE(FinalOf(1), nullptr);
    EXPECT_EQ(ZTJob::GetResultCode(*FinalOf(1)), ZTJob::kResultFinished);
}

// The UI thread is busy while the job reports its steps and ends: once it handles its queue again, the
// reports come in the order they were made, the final one last.
TEST_F(JobThreadTest, FinalReportComesAfterTheQueuedProgressReports) {
    Gate reported;
    Add(
        [&reported](ZTEvent& event) {
            for (int step = 1; step <= 5; ++step) {
                event.GetParameters().SetInt64Value(ValueKey, step);
                ZTJob::ReportProgress(event);
            }
            reported.Open();
        },
        1);
    reported.Wait();
    // Until the final report is parked too, beside the five progress reports.
    const uint64_t start = w32c::clock::MonotonicMs();
    // Five progress reports and one final report make six parked events. Nothing is handled in
    // this loop, so the count can reach that number.
    while (GetEventPool()->GetCount() < 6) {
        ASSERT_LT(w32c::clock::MonotonicMs() - start, Gate::kLimitMs) << "the job never made its final report";
        // Wakes on new messages but leaves them queued. The 50 ms bound makes the loop read the
        // count again even if no further message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_SENDMESSAGE | QS_POSTMESSAGE);
    }
    PumpUntilFinals(1);
    std::vector<int64_t> order;
    // The final report is entered as 0, a number no step uses, so its place in the order can be
    // checked.
    for (const auto& report : reports)
        order.push_back(ZTJob::GetResultCode(report) == ZTJob::kResultProgress ? Value(report) : 0);
    EXPECT_EQ(order, (std::vector<int64_t>{1, 2, 3, 4, 5, 0}));
}

namespace {

// A job function that throws when it is copied on any thread but the one that made it: the job thread's
// copy of the request then throws inside its loop.
struct CopiedElsewhereThrows {
    CopiedElsewhereThrows() = default;
    // Takes over the first object's thread, not the current one, so a copy of a copy is judged by
    // the same thread. Declaring this constructor also leaves the type without an implicit move,
    // so moves come here too.
    CopiedElsewhereThrows(const CopiedElsewhereThrows& other) : home(other.home) {
        if (std::this_thread::get_id() != home) throw std::runtime_error("copied on another thread");
    }
    CopiedElsewhereThrows& operator=(const CopiedElsewhereThrows&) = default;
    void operator()(ZTEvent&) const {}
    std::thread::id home = std::this_thread::get_id();
    char padding[64] = {};  // kept on the heap by the function wrapper, so that its copies come here
};

} // namespace

// However the job thread's loop ends, the application hears of it; else quitting waits for ever.
TEST_F(JobThreadTest, AThrowInsideTheLoopStillPostsTheEndEvent) {
    // Copies made during this call happen on the thread that built the object and succeed. The
    // throw comes later, when the job thread copies the request.
    Add(JobFunction(CopiedElsewhereThrows()), 1);
    ZTJobThread::RequestQuit();
    EXPECT_TRUE(window->PumpUntil([&] { return window->jobThreadEnded; }, "the end event after a throw in the loop"));
    ZTJobThread::Destroy();
}

TEST_F(JobThreadTest, RequestAfterTheLoopEndedIsFreedWithoutReport) {
    std::atomic<int> called{0};
    ZTJobThread::RequestQuit();
    window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
    // The job thread object still exists until Destroy: the request is taken but never answered.
    const uint64_t id = Add([&](ZTEvent&) { ++called; }, 1);
    // A number is still handed out after the loop has ended, so receiving an id does not promise a
    // report.
    EXPECT_EQ(id, 1u);
    ZTJobThread::Destroy();
    // Anything a late report would have queued arrives before this marker.
    Notify(StartedNotice, 99);
    PumpUntilNoticed(StartedNotice, 1);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(called.load(), 0);
    // The unanswered request went away with the job thread instead of staying parked in the pool.
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
}

TEST_F(JobThreadTest, WithoutJobThreadRequestsThrowCodeOne) {
    Quit();
    EXPECT_FALSE(ZTJobThread::Exists());
    ZTJobThread::SetMaxRunning(3);  // nothing to set
    // Each of these has to throw code 1 when there is no job thread, while setting the limit above
    // is quietly ignored.
    const std::function<void()> calls[] = {
        [&] { Add([](ZTEvent&) {}, 1); },
        [] { ZTJobThread::RequestCancel(1); },
        [] { ZTJobThread::RequestQuit(); },
        [] { ZTJob::ReportProgress(ZTEvent()); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        try {
            calls[i]();
            ADD_FAILURE() << "no exception, call " << i;
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1) << i;
        }
    }
    // The refused request and progress report must not leave an event parked in the pool.
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
}

// Requests from four threads at once, jobs of every run class reporting progress and polling for
// cancels, cancels from the UI thread, then quit: every request ends with exactly one final report.
TEST_F(JobThreadTest, StressJobsFromManyThreadsWithProgressAndCancels) {
    constexpr int kAdders = 4;
    constexpr int kEach = 12;
    ZTJobThread::SetMaxRunning(3);
    std::atomic<int> ran{0};
    const JobFunction work = [&ran](ZTEvent& event) {
        ++ran;
        for (int step = 0; step < 5; ++step) {
            if (ZTJob::IsCancelRequested()) {
                // A code of the job's own, so a job that notices its cancel ends with neither the
                // finished nor the cancelled result.
                ZTJob::SetResultCode(event, 9);
                return;
            }
            event.GetParameters().SetInt64Value(ValueKey, step);
            ZTJob::ReportProgress(event);
            std::this_thread::yield();
        }
    };
    // Sized before the threads start: each adder then appends to its own inner list, so no lock is
    // needed.
    std::vector<std::vector<uint64_t>> ids(kAdders);
    std::vector<std::thread> adders;
    for (int a = 0; a < kAdders; ++a)
        adders.emplace_back([&, a] {
            for (int i = 0; i < kEach; ++i) {
                // Tags stay unique because each adder makes 12 requests, fewer than the 100
                // between two adders' ranges: adder 2 uses 200 to 211.
                const int64_t tag = a * 100 + i;
                // The run class cycles through 1 to 4, so each adder asks for every class three
                // times.
                ids[a].push_back(ZTJobThread::AddJobDetached(work, Request(tag), Receiver(), 1 + (i % 4)));
            }
        });
    for (auto& adder : adders) adder.join();
    // Every third request is cancelled: indexes 0, 3, 6 and 9 of each adder, 16 of 48. A job may
    // by then be waiting, running or already over, and must still report exactly once.
    for (int a = 0; a < kAdders; ++a)
        for (size_t i = 0; i < ids[a].size(); i += 3) ZTJobThread::RequestCancel(ids[a][i]);
    PumpUntilFinals(kAdders * kEach);
    Quit();

    std::vector<int64_t> finals = FinalTags();
    std::sort(finals.begin(), finals.end());
    std::vector<int64_t> expected;
    for (int a = 0; a < kAdders; ++a)
        for (int i = 0; i < kEach; ++i) expected.push_back(a * 100 + i);
    EXPECT_EQ(finals, expected);
    std::vector<uint64_t> allIds;
    for (const auto& list : ids) allIds.insert(allIds.end(), list.begin(), list.end());
    std::sort(allIds.begin(), allIds.end());
    EXPECT_EQ(std::adjacent_find(allIds.begin(), allIds.end()), allIds.end());
    EXPECT_EQ(allIds.front(), 1u);
    // 48 different ids with lowest 1 and highest 48 leave no gap, so no number was skipped or
    // given twice.
    EXPECT_EQ(allIds.back(), uint64_t(kAdders * kEach));
    // At most, since a request cancelled while it waits never runs.
    EXPECT_LE(ran.load(), kAdders * kEach);
    EXPECT_EQ(window->missing, 0);
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
}

} // namespace
