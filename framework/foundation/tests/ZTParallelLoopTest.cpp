/*
 * Exercises ZTParallelLoop::For: that it calls its body once per index, stays within the set
 * number of threads, copes with nested and concurrent loops, and hands an exception back to its
 * caller. The parameterised tests run with counts of 1, 2 and 8, which the fixture sets before
 * each test and clears after it. Their bodies run inside WithinLimit, so the calling thread of a
 * loop there is the one WithinLimit started.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/foundation/ZTParallelLoop.h"

using namespace Zantor;

namespace {

// Runs the work on a thread of its own and gives up on the whole program when it does not end in time,
// so that a deadlock fails with a message instead of hanging the suite.
template <class F>
void WithinLimit(F work) {
    // The launch policy is needed: a deferred task would make wait_for report "deferred" at once,
    // which counts as a timeout here.
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "parallel loop did not finish within 60 s (deadlock)\n");
        // Returning or throwing instead would hang, because the destructor of a future from
        // std::async waits for its thread.
        std::_Exit(3);
    }
    done.get();
}

class ParallelLoopTest : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { ZTParallelLoop::SetWorkerCount(GetParam()); }
    void TearDown() override { ZTParallelLoop::SetWorkerCount(0); }
};

} // namespace

TEST_P(ParallelLoopTest, EveryIndexRunsExactlyOnce) {
    WithinLimit([] {
        for (int32_t count : {0, 1, 7, 1000}) {
            std::vector<std::atomic<int32_t>> hits(size_t(count > 0 ? count : 1));
            ZTParallelLoop::For(count, [&](int32_t i) { hits[size_t(i)].fetch_add(1); });
            for (int32_t i = 0; i < count; ++i) EXPECT_EQ(hits[size_t(i)].load(), 1) << "index " << i << " of " << count;
        }
    });
}

TEST_P(ParallelLoopTest, UsesNoMoreThreadsThanTheSettingAndTheCallerTakesPart) {
    WithinLimit([] {
        std::mutex lock;
        std::set<std::thread::id> seen;
        const auto caller = std::this_thread::get_id();
        std::atomic<int32_t> inside{0}, most{0};
        ZTParallelLoop::For(64, [&](int32_t) {
            const int32_t now = ++inside;
            // Raises the maximum without a lock. A failed exchange reloads m, so with now = 3 the
            // loop retries while m is 2 and stops once another thread has stored 4.
            for (int32_t m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
            }
            {
                std::lock_guard<std::mutex> g(lock);
                seen.insert(std::this_thread::get_id());
            }
            std::this_thread::yield();
            --inside;
        });
        EXPECT_LE(int32_t(seen.size()), GetParam());
        EXPECT_LE(most.load(), GetParam());
        if (GetParam() == 1) {
            EXPECT_EQ(seen.size(), 1u);
            EXPECT_TRUE(seen.count(caller));
        }
    });
}

TEST_P(ParallelLoopTest, NestedLoopsInsideTasksFinish) {
    WithinLimit([] {
        std::atomic<int32_t> inner{0};
        // A thread running an outer index starts loops of its own, so a For that merely waited for
        // idle workers could hang here.
        ZTParallelLoop::For(16, [&](int32_t) {
            ZTParallelLoop::For(16, [&](int32_t) {
                ZTParallelLoop::For(4, [&](int32_t) { inner.fetch_add(1); });
            });
        });
        EXPECT_EQ(inner.load(), 16 * 16 * 4);
    });
}

TEST_P(ParallelLoopTest, TwoCallersAtOnceBothFinish) {
    WithinLimit([] {
        std::atomic<int32_t> a{0}, b{0};
        std::thread other([&] {
            ZTParallelLoop::For(200, [&](int32_t) { ZTParallelLoop::For(3, [&](int32_t) { a.fetch_add(1); }); });
        });
        ZTParallelLoop::For(200, [&](int32_t) { ZTParallelLoop::For(3, [&](int32_t) { b.fetch_add(1); }); });
        other.join();
        EXPECT_EQ(a.load(), 600);
        EXPECT_EQ(b.load(), 600);
    });
}

TEST_P(ParallelLoopTest, AFailureIsRethrownAfterEveryCallEnded) {
    WithinLimit([] {
        std::atomic<int32_t> ended{0};
        try {
            ZTParallelLoop::For(50, [&](int32_t i) {
                if (i == 7) {
                    // The failing index counts itself before it throws, so 50 below means the
                    // other 49 calls ran and ended before the rethrow.
                    ended.fetch_add(1);
                    throw std::runtime_error("seven");
                }
                ended.fetch_add(1);
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "seven");
        }
        EXPECT_EQ(ended.load(), 50);
    });
}

INSTANTIATE_TEST_SUITE_P(Workers, ParallelLoopTest, ::testing::Values(1, 2, 8));

TEST(ParallelLoopSetting, ReadsTheWorkerCountSetting) {
    setenv("QUILVANE_WORKERS", "3", 1);
    EXPECT_EQ(ZTParallelLoop::GetWorkerCount(), 3);
    setenv("QUILVANE_WORKERS", "zero", 1);
    // The value is no number, so the test asks just for a usable count.
    EXPECT_GE(ZTParallelLoop::GetWorkerCount(), 1);
    ZTParallelLoop::SetWorkerCount(5);
    EXPECT_EQ(ZTParallelLoop::GetWorkerCount(), 5);
    ZTParallelLoop::SetWorkerCount(0);
    unsetenv("QUILVANE_WORKERS");
}
