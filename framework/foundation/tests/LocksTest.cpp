/*
 * Checks the critical section, its scoped holders, the spin lock and the atomic functions, both
 * alone and under contention. A critical section lets its owner enter again, so whether it is free
 * can only be judged from a different thread, which OnOtherThread provides. A spin lock is a plain
 * word, 0 when free and 1 when taken, so its tests read it directly. The contention tests have
 * RunThreads raise shared counters and compare the exact totals.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTSpinLock.h"

using namespace Zantor;

namespace {

// Runs fn on another thread and answers its result.
template <class Fn>
auto OnOtherThread(Fn fn) {
    // The result type must be default constructible. The join makes the assignment visible before
    // the value is returned.
    decltype(fn()) result{};
    std::thread t([&] { result = fn(); });
    t.join();
    return result;
}

template <class Fn>
void RunThreads(int count, Fn fn) {
    std::vector<std::thread> threads;
    // Each thread gets its own copy of fn, but lambdas that capture by reference still share the
    // caller's locks and counters.
    for (int i = 0; i < count; ++i) threads.emplace_back(fn);
    for (auto& t : threads) t.join();
}

} // namespace

TEST(CriticalSection, OwnerEntersAgainAndOthersWaitUntilTheLastLeave) {
    ZTCriticalSection cs;
    cs.Enter();
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());  // the owner never waits on itself
    // Expected to fail, so there is no Leave here. The checks that expect success do leave,
    // because the entering thread must do so itself before it ends.
    EXPECT_FALSE(OnOtherThread([&] { return cs.TryEnter(); }));
    // Three entries need three leaves: after these two the count is one, and other threads stay
    // shut out.
    cs.Leave();
    cs.Leave();
    EXPECT_FALSE(OnOtherThread([&] { return cs.TryEnter(); }));  // still entered once
    cs.Leave();
    EXPECT_TRUE(OnOtherThread([&] {
        bool entered = cs.TryEnter();
        if (entered) cs.Leave();
        return entered;
    }));
}

TEST(CriticalSection, ScopedHoldersExcludeEachOther) {
    ZTCriticalSection cs;
    int64_t counter = 0;
    RunThreads(4, [&] {
        for (int i = 0; i < 20000; ++i) {
            ZTAutoCriticalSection hold(cs);
            // Entering twice per round also proves that each holder undoes just its own entry;
            // otherwise the section would not be free at the end.
            ZTAutoCriticalSection again(cs);
            // The counter isn't atomic, so only the section keeps updates from being lost: 4
            // threads times 20000 rounds give 80000.
            ++counter;
        }
    });
    EXPECT_EQ(counter, 80000);
    EXPECT_TRUE(OnOtherThread([&] {
        bool entered = cs.TryEnter();
        if (entered) cs.Leave();
        return entered;
    }));
}

TEST(AutoTryCriticalSection, NullTryAndBlockingForms) {
    ZTAutoTryCriticalSection none(nullptr, false);
    EXPECT_FALSE(none.IsHeld());

    ZTCriticalSection cs;
    {
        ZTAutoTryCriticalSection entered(&cs, false);
        EXPECT_TRUE(entered.IsHeld());
        EXPECT_FALSE(OnOtherThread([&] {
            // With true the holder tries once and may end up empty; with false it waits for the
            // section.
            ZTAutoTryCriticalSection tried(&cs, true);
            return tried.IsHeld();
        }));
    }
    EXPECT_TRUE(OnOtherThread([&] {
        ZTAutoTryCriticalSection tried(&cs, true);
        return tried.IsHeld();
    }));
}

TEST(AutoTryCriticalSection, FailedTryDoesNotLeaveAnotherThreadsSection) {
    ZTCriticalSection cs;
    // Orders the two threads: at 1 the owner has entered, at 2 it may leave. The failed try
    // therefore happens while the section is surely held.
    std::atomic<int> step{0};
    std::thread owner([&] {
        cs.Enter();
        step = 1;
        while (step.load() != 2) std::this_thread::yield();
        cs.Leave();
    });
    while (step.load() != 1) std::this_thread::yield();
    {
        ZTAutoTryCriticalSection tried(&cs, true);
        EXPECT_FALSE(tried.IsHeld());
    }
    EXPECT_FALSE(cs.TryEnter());  // the owner still holds it
    step = 2;
    owner.join();
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
}

TEST(AutoTryCriticalSection, AdoptTakesOverOnlyIntoAnEmptyHolder) {
    ZTCriticalSection a, b;
    // Asks from a different thread because the owner's own TryEnter would succeed even while the
    // section is held.
    auto freeOnOtherThread = [](ZTCriticalSection& cs) {
        return OnOtherThread([&] {
            bool entered = cs.TryEnter();
            if (entered) cs.Leave();
            return entered;
        });
    };
    {
        ZTAutoTryCriticalSection outer(nullptr, false);
        {
            ZTAutoTryCriticalSection inner(&a, false);
            // Adopting moves the duty to leave from inner to outer, so a is left once, when outer
            // ends.
            outer.Adopt(inner);
            EXPECT_TRUE(outer.IsHeld());
            EXPECT_EQ(outer.GetSection(), &a);
            EXPECT_FALSE(inner.IsHeld());
            EXPECT_EQ(inner.GetSection(), nullptr);
        }
        EXPECT_FALSE(freeOnOtherThread(a));  // the inner holder's end did not leave it

        ZTAutoTryCriticalSection other(&b, false);
        outer.Adopt(other);  // outer already holds: nothing changes
        EXPECT_EQ(outer.GetSection(), &a);
        EXPECT_TRUE(other.IsHeld());
    }
    EXPECT_TRUE(freeOnOtherThread(a));
    EXPECT_TRUE(freeOnOtherThread(b));
}

TEST(SpinLock, ScopedLockTakesAndReleasesTheWord) {
    ZTSpinLock word = 0;
    {
        ZTAutoSpinLock hold(&word);
        EXPECT_TRUE(hold.IsTaken());
        EXPECT_EQ(word, 1);
    }
    EXPECT_EQ(word, 0);
    {
        ZTAutoSpinLock hold(&word, false);
        EXPECT_TRUE(hold.IsTaken());
        EXPECT_EQ(word, 1);
    }
    EXPECT_EQ(word, 0);
}

// A holder that didn't get the word must not clear it on destruction, or it would release someone
// else's lock.
TEST(SpinLock, SingleTryOnATakenWordGivesUpAndReleasesNothing) {
    ZTSpinLock word = 1;
    {
        ZTAutoSpinLock hold(&word, true);
        EXPECT_FALSE(hold.IsTaken());
    }
    EXPECT_EQ(word, 1);
}

TEST(SpinLock, CountedTries) {
    struct Case {
        int32_t initial;
        int32_t tries;
        bool taken;
        int32_t during;
    } cases[] = {
        {0, 0, false, 0},   // no try at all, even on a free word
        {0, -5, false, 0},  //
        {0, 1, true, 1},    //
        {0, 3, true, 1},    //
        {1, 1, false, 1},   //
        {1, 3, false, 1},   //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "initial " << c.initial << " tries " << c.tries);
        ZTSpinLock word = c.initial;
        {
            auto hold = ZTAutoSpinLock::TryLockCount(&word, false, c.tries);
            EXPECT_EQ(hold.IsTaken(), c.taken);
            // GetTries answers the number asked for, not the attempts used: a free word with 3
            // tries still answers 3.
            EXPECT_EQ(hold.GetTries(), c.tries);
            EXPECT_EQ(word, c.during);
        }
        EXPECT_EQ(word, c.initial);
    }
}

TEST(SpinLock, CountedTriesSucceedOnceTheHolderLetsGo) {
    ZTSpinLock word = 1;
    std::atomic<bool> started{false};
    std::thread releaser([&] {
        while (!started.load()) std::this_thread::yield();
        // The new value comes before the expected one, so this sets the word to 0 only if it is 1.
        CompareAndSwap(&word, 0, 1);
    });
    started = true;
    // The large count gives the releaser time to run, yet the loop still ends if the word is never
    // released.
    ZTAutoSpinLock hold(&word, true, 1 << 30);
    releaser.join();
    EXPECT_TRUE(hold.IsTaken());
    EXPECT_EQ(word, 1);
}

TEST(SpinLock, ExcludesOtherThreads) {
    ZTSpinLock word = 0;
    int64_t counter = 0;
    RunThreads(4, [&] {
        for (int i = 0; i < 20000; ++i) {
            ZTAutoSpinLock hold(&word);
            ++counter;
        }
    });
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(word, 0);
}

TEST(Interlocked, CompareAndSwap) {
    int32_t word = 5;
    // The word is 5, not the expected 4, so nothing is stored and the answer is false.
    EXPECT_FALSE(CompareAndSwap(&word, 9, 4));
    EXPECT_EQ(word, 5);
    EXPECT_TRUE(CompareAndSwap(&word, 9, 5));
    EXPECT_EQ(word, 9);
}

TEST(Interlocked, CountersAnswerTheNewValueAndExchangeAddTheOldOne) {
    int32_t word = 7;
    EXPECT_EQ(AtomicExchangeAdd(&word, 3), 7);
    EXPECT_EQ(word, 10);
    EXPECT_EQ(AtomicIncrement(&word), 11);
    EXPECT_EQ(AtomicDecrement(&word), 10);
    EXPECT_EQ(AtomicExchangeAdd(&word, -15), 10);
    EXPECT_EQ(word, -5);
    int32_t top = INT32_MAX;
    EXPECT_EQ(AtomicIncrement(&top), INT32_MIN);  // wraps like the platform's instruction
    EXPECT_EQ(AtomicDecrement(&top), INT32_MAX);
}

TEST(Interlocked, NoIncrementIsLostUnderContention) {
    int32_t word = 0;
    int32_t sum = 0;
    RunThreads(8, [&] {
        for (int i = 0; i < 10000; ++i) {
            AtomicIncrement(&word);
            // Each round adds 2 and takes 1 away, a net gain of 1, so 8 threads of 10000 rounds
            // reach 80000 in both words.
            AtomicExchangeAdd(&sum, 2);
            AtomicDecrement(&sum);
        }
    });
    EXPECT_EQ(word, 80000);
    EXPECT_EQ(sum, 80000);
}
