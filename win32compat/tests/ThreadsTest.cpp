/*
 * Checks threads, their handles, ids, exit codes and priorities, for threads started through the
 * Windows calls and for plain std::thread ones. The usual path is to start a body, wait on its
 * handle, and only then read the exit code and whatever the body stored. Bodies report through a
 * pointer to the test's own locals, so a test must wait for its thread before it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/Process.h"
#include "win32compat/kernel/Sync.h"
#include "win32compat/kernel/Threads.h"

namespace {

// ran is atomic because the test reads it while the thread exists. The other two are plain fields,
// written before ran and read only after the wait on the thread.
struct Probe {
    std::atomic<bool> ran{false};
    DWORD seenId = 0;
    int seenPriority = 0;
};

DWORD WINAPI ReportAndReturn(LPVOID p) {
    auto* probe = static_cast<Probe*>(p);
    probe->seenId = GetCurrentThreadId();
    probe->seenPriority = GetThreadPriority(GetCurrentThread());
    probe->ran = true;
    return 1234;
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResumeAndEndsWithItsCode) {
    Probe probe;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, &ReportAndReturn, &probe, CREATE_SUSPENDED, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    // The priority set while it waits is in force before its body runs.
    EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_HIGHEST));
    // Gives a thread that wrongly ignored CREATE_SUSPENDED many chances to run and set the flag.
    for (int i = 0; i < 100; ++i) SwitchToThread();
    EXPECT_FALSE(probe.ran);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT));

    // ResumeThread returns the suspend count from before the call: 1 here, and 0 when it is called
    // on the ended thread below.
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(probe.ran);
    EXPECT_EQ(probe.seenId, id);
    EXPECT_EQ(probe.seenPriority, THREAD_PRIORITY_HIGHEST);
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 1234u);
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_OBJECT_0));  // stays signalled
    EXPECT_EQ(ResumeThread(h), 0u);
    EXPECT_TRUE(CloseHandle(h));
}

// Returns the incremented value, so a counter starting at 41 makes the exit code 42.
unsigned WINAPI CountUp(void* p) { return unsigned(++*static_cast<std::atomic<int>*>(p)); }

TEST(Threads, BeginThreadExGivesAWaitableHandleAndTheId) {
    std::atomic<int> n{41};
    unsigned id = 0;
    auto h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 256 * 1024, &CountUp, &n, 0, &id));
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(h);
}

TEST(Threads, IdsAreStableDistinctAndNeverZero) {
    const DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    std::set<DWORD> ids{mine};
    std::mutex m;
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            DWORD id = GetCurrentThreadId();
            EXPECT_EQ(GetCurrentThreadId(), id);
            // The set is shared by all sixteen threads and has no locking of its own.
            std::lock_guard<std::mutex> g(m);
            ids.insert(id);
        });
    for (auto& t : threads) t.join();
    // Sixteen threads and the main one. Some may end before others start, so the id of an ended
    // thread must not be given out again meanwhile.
    EXPECT_EQ(ids.size(), 17u);
    EXPECT_EQ(ids.count(0), 0u);
}

// A non-null argument throws a standard exception, null throws an int, so a handler for
// std::exception alone would not be enough. The pointer is only tested, never followed, which lets
// the test pass 1.
DWORD WINAPI Throws(LPVOID p) {
    if (p) throw std::runtime_error("broken body");
    throw 7;
}

TEST(Threads, BodyThatThrowsEndsTheThreadAndSignalsItsHandle) {
    for (LPVOID kind : {reinterpret_cast<LPVOID>(1), LPVOID(nullptr)}) {
        HANDLE h = CreateThread(nullptr, 0, &Throws, kind, 0, nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(h, &code));
        EXPECT_EQ(code, w32c::kUncaughtException);
        CloseHandle(h);
    }
}

// A std::thread gets no handle from CreateThread, yet its exit must still signal the one made for
// it here.
TEST(Threads, ThreadStartedElsewhereIsSignalledWhenItEnds) {
    std::atomic<HANDLE> shared{nullptr};
    std::atomic<bool> release{false};
    std::thread t([&] {
        HANDLE real = nullptr;
        // GetCurrentThread gives a pseudo-handle that means whichever thread uses it. Duplicating
        // turns it into a real handle that the main thread can wait on.
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &real, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        shared = real;
        while (!release) SwitchToThread();
    });
    while (!shared) SwitchToThread();
    HANDLE h = shared;
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    release = true;
    t.join();
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    // The thread ended without an exit code of its own, which reads as 0 and no longer as
    // STILL_ACTIVE.
    EXPECT_EQ(code, 0u);
    CloseHandle(h);
}

TEST(Threads, PriorityIsRecordedAndCheckedLikeWindows) {
    HANDLE self = GetCurrentThread();
    EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
    // NORMAL comes last so that the thread running the tests goes back to its starting priority.
    for (int p : {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL,
                  THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_NORMAL}) {
        EXPECT_TRUE(SetThreadPriority(self, p));
        EXPECT_EQ(GetThreadPriority(self), p);
    }
    SetLastError(0);
    // 3 lies between HIGHEST, which is 2, and TIME_CRITICAL, which is 15, and is no valid level.
    EXPECT_FALSE(SetThreadPriority(self, 3));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A process handle is valid in itself but of the wrong kind, so the error is about the handle
    // and not the priority.
    EXPECT_FALSE(SetThreadPriority(GetCurrentProcess(), THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(Threads, CurrentProcessPseudoHandleNeverSignals) {
    EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
    EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 0), DWORD(WAIT_TIMEOUT));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
}

} // namespace
