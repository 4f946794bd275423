/*
 * Exercises critical sections and the interlocked functions, both for their exact answers and
 * under real threads. A section belongs to a thread and lets its owner in again, so whether it is
 * held can only be seen from another thread, which the fixture's helper starts for one try. The
 * contention tests let eight threads update a shared plain number at the same time: an update lost
 * through a broken lock shows as a total that is too small.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "win32compat/kernel/Sync.h"

namespace {

class SyncSection : public ::testing::Test {
protected:
    void SetUp() override { InitializeCriticalSection(&cs_); }
    // A test must have left the section as often as it entered it by now, since a section that is
    // still owned must not be deleted.
    void TearDown() override { DeleteCriticalSection(&cs_); }

    // TryEnter on another thread, leaving again when it got in.
    bool OtherThreadGetsIn() {
        // Needs no atomic, because join orders the thread's write before the read in the return.
        bool got = false;
        std::thread t([&] {
            got = TryEnterCriticalSection(&cs_) != FALSE;
            if (got) LeaveCriticalSection(&cs_);
        });
        t.join();
        return got;
    }

    CRITICAL_SECTION cs_;
};

// The entries count up to 3, whichever call made them. Two leaves bring the count to 1, which
// still keeps others out, and only the third frees the section.
TEST_F(SyncSection, OwnerEntersAgainAndHoldsUntilTheLastLeave) {
    EnterCriticalSection(&cs_);
    EXPECT_TRUE(TryEnterCriticalSection(&cs_));
    EnterCriticalSection(&cs_);
    EXPECT_FALSE(OtherThreadGetsIn());
    LeaveCriticalSection(&cs_);
    LeaveCriticalSection(&cs_);
    EXPECT_FALSE(OtherThreadGetsIn());
    LeaveCriticalSection(&cs_);
    EXPECT_TRUE(OtherThreadGetsIn());
}

// The stages keep the two threads in step: 1 means the holder is in, 2 that the failed try is
// done, 3 that the holder is about to leave.
TEST_F(SyncSection, TryEnterFailsWhileAnotherThreadHoldsIt) {
    std::atomic<int> stage{0};
    std::thread holder([&] {
        EnterCriticalSection(&cs_);
        stage = 1;
        while (stage != 2) SwitchToThread();
        // Set while the section is still held. If it came after the leave, the waiting thread
        // could get in and still read 2.
        stage = 3;
        LeaveCriticalSection(&cs_);
    });
    while (stage != 1) SwitchToThread();
    // An EXPECT and not an ASSERT: returning here would destroy a thread that was never joined,
    // which ends the whole program.
    EXPECT_FALSE(TryEnterCriticalSection(&cs_));
    stage = 2;
    EnterCriticalSection(&cs_);  // waits for the holder to leave
    EXPECT_EQ(stage.load(), 3);
    LeaveCriticalSection(&cs_);
    holder.join();
}

TEST_F(SyncSection, LeaveByAThreadThatDoesNotOwnItIsIgnored) {
    EnterCriticalSection(&cs_);
    // If this leave counted, the section would be free and the try on the next line would get in.
    std::thread([&] { LeaveCriticalSection(&cs_); }).join();
    EXPECT_FALSE(OtherThreadGetsIn());
    LeaveCriticalSection(&cs_);
    EXPECT_TRUE(OtherThreadGetsIn());
}

TEST(SyncSectionContention, NestedEntriesKeepThreadsApart) {
    // Once without spinning before the wait and once with it, since both ways must exclude other
    // threads.
    for (DWORD spin : {0u, 4000u}) {
        CRITICAL_SECTION cs;
        ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, spin));
        long plain = 0;  // guarded by cs only
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 20000; ++i) {
                    EnterCriticalSection(&cs);
                    EnterCriticalSection(&cs);
                    // Read and write are separate steps, so two threads inside at once would
                    // overwrite each other and the sum would miss 160000.
                    long v = plain;
                    plain = v + 1;
                    LeaveCriticalSection(&cs);
                    LeaveCriticalSection(&cs);
                }
            });
        // All threads must be done before the section is deleted and goes out of scope.
        for (auto& t : threads) t.join();
        EXPECT_EQ(plain, 8 * 20000) << "spin " << spin;
        DeleteCriticalSection(&cs);
    }
}

TEST(SyncInterlocked, AnswersTheWindowsValues) {
    LONG volatile w = 7;
    // Increment and decrement answer the new value, the other operations the old one. So adding 3
    // to 7 answers 7 and leaves 10.
    EXPECT_EQ(InterlockedExchangeAdd(&w, 3), 7);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(InterlockedIncrement(&w), 11);
    EXPECT_EQ(InterlockedDecrement(&w), 10);
    EXPECT_EQ(InterlockedExchange(&w, 5), 10);
    EXPECT_EQ(InterlockedCompareExchange(&w, 9, 4), 5);  // no match: unchanged
    EXPECT_EQ(w, 5);
    EXPECT_EQ(InterlockedCompareExchange(&w, 9, 5), 5);
    EXPECT_EQ(w, 9);
    // 9 & 3 leaves 1, then 1 | 6 leaves 7. Each call answers what was there before.
    EXPECT_EQ(InterlockedAnd(&w, 0x3), 9);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(InterlockedOr(&w, 0x6), 1);
    EXPECT_EQ(w, 7);
    w = 0x7FFFFFFF;
    EXPECT_EQ(InterlockedIncrement(&w), LONG(-0x7FFFFFFF - 1));  // wraps as a 32-bit word

    // Chosen so that the first increment carries into the upper half. An operation on 32 bits
    // would give 0.
    LONGLONG volatile q = 0xFFFFFFFFll;
    EXPECT_EQ(InterlockedIncrement64(&q), 0x100000000ll);
    EXPECT_EQ(InterlockedExchangeAdd64(&q, 5), 0x100000000ll);
    EXPECT_EQ(InterlockedCompareExchange64(&q, 1, 0x100000005ll), 0x100000005ll);
    EXPECT_EQ(InterlockedExchange64(&q, -2), 1);
    EXPECT_EQ(InterlockedDecrement64(&q), -3);
    // The low byte of -3 is 0xFD, so the mask leaves 0xF0, and 0x0F then fills it up to 0xFF.
    EXPECT_EQ(InterlockedAnd64(&q, 0xF0ll), -3);
    EXPECT_EQ(InterlockedOr64(&q, 0x0Fll), 0xF0ll);
    EXPECT_EQ(q, 0xFFll);

    int a = 0, b = 0;
    PVOID volatile p = &a;
    // The comparand is &b but p holds &a, so nothing is stored.
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &b), &a);
    EXPECT_EQ(p, &a);
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &a), &a);
    EXPECT_EQ(InterlockedExchangePointer(&p, nullptr), &b);
    EXPECT_EQ(p, nullptr);
}

TEST(SyncInterlocked, NoUpdateIsLostUnderContention) {
    LONG volatile counter = 0, added = 0;
    LONGLONG volatile wide = 0;
    LONG volatile flag = 0;  // a spin lock made of compare-exchange, guarding plain
    long plain = 0;
    std::vector<std::thread> threads;
    // t is captured by value, because the loop goes on changing it while the threads run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                InterlockedIncrement(&counter);
                // Half of the 20000 rounds take their increment back, so each thread adds 10000 on
                // balance.
                if (i % 2) InterlockedDecrement(&counter);
                // Each thread adds a different amount, 1 to 8, which sums to 36 per round and
                // 720000 in all.
                InterlockedExchangeAdd(&added, t + 1);
                InterlockedIncrement64(&wide);
                while (InterlockedCompareExchange(&flag, 1, 0) != 0) YieldProcessor();
                ++plain;
                // Opens the lock with an exchange, not a plain store, so the next thread to take
                // it sees the new value of plain.
                InterlockedExchange(&flag, 0);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8 * 10000);
    EXPECT_EQ(added, 20000 * (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8));
    EXPECT_EQ(wide, 8 * 20000);
    EXPECT_EQ(plain, 8 * 20000);
}

} // namespace
