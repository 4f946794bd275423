// The progress window registry: ids, the cancel list and operations posted to the UI thread in order.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/app/tests/ProgressWindowScope.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

namespace {

class ProgressWindowRegistry : public ::testing::Test {
protected:
    // Runs what was posted, the way the application's callback for posted events would; the codes in order.
    std::vector<SProgressWindowKind> RunPosted(size_t expected) {
        window.PumpUntil([&] { return window.received.size() >= expected; }, "posted operations");
        std::vector<SProgressWindowKind> ran;
        for (auto& e : window.received) {
            if (const auto* k = e->GetParameters().FindAs<SProgressWindowKind>(ZTProgressWindow::KindKey()))
                ran.push_back(*k);
            InvokePostedHandler(*e);
        }
        window.received.clear();
        return ran;
    }
    apptest::ProgressWindowScope registries;
    apptest::TestMessageWindow window;
};

} // namespace

TEST_F(ProgressWindowRegistry, IdsAreReusedOnlyAfterTheCloseHasRun) {
    EXPECT_FALSE(ZTCommandDispatcher::IsBlocked());
    EXPECT_EQ(ZTProgressWindow::Open(true), 100);
    EXPECT_EQ(ZTProgressWindow::Open(false), 101);
    EXPECT_TRUE(ZTCommandDispatcher::IsBlocked());
    ZTProgressWindow::SetTotal(100, 40);
    ZTProgressWindow::Close(100);
    EXPECT_EQ(ZTProgressWindow::Open(false), 102) << "the close has not run yet";
    const auto ran = RunPosted(5);
    ASSERT_EQ(ran.size(), 5u);
    const int32_t codes[] = {ZTProgressWindow::kOpen, ZTProgressWindow::kOpen, ZTProgressWindow::kSetTotal,
                             ZTProgressWindow::kClose, ZTProgressWindow::kOpen};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ran[i].code, codes[i]) << i;
    EXPECT_EQ(ran[2].id, 100);
    EXPECT_EQ(ZTProgressWindow::Open(false), 100);
    for (int32_t id : {100, 101, 102}) ZTProgressWindow::Close(id);
    EXPECT_FALSE(ZTCommandDispatcher::IsBlocked());
    RunPosted(4);
}

TEST_F(ProgressWindowRegistry, ACancelIsKeptUntilTheEntryCloses) {
    const int32_t id = ZTProgressWindow::Open(true);
    EXPECT_FALSE(ZTProgressWindow::IsCancelled(id));
    ZTProgressWindow::MarkCancelled(id);
    EXPECT_TRUE(ZTProgressWindow::IsCancelled(id));
    EXPECT_FALSE(ZTProgressWindow::IsCancelled(id + 1));
    ZTProgressWindow::Close(id);
    EXPECT_TRUE(ZTProgressWindow::IsCancelled(id)) << "until the close runs";
    RunPosted(2);
    EXPECT_FALSE(ZTProgressWindow::IsCancelled(id));
    // Values travel with their operation.
    ZTProgressWindow::SetMessage(id, ZTString("copying"));
    ZTProgressWindow::SetPosition(id, int64_t(1) << 40);
    window.PumpUntil([&] { return window.received.size() >= 2; }, "two operations");
    const auto* text = window.received[0]->GetParameters().FindAs<std::shared_ptr<ZTString>>(ZTProgressWindow::ValueKey());
    ASSERT_TRUE(text && *text);
    EXPECT_TRUE(ZTString::IsEqual(**text, ZTString("copying")));
    const auto* count = window.received[1]->GetParameters().FindAs<int64_t>(ZTProgressWindow::ValueKey());
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, int64_t(1) << 40);
    RunPosted(2);
}

TEST_F(ProgressWindowRegistry, EveryEntryNeedsTheRegistry) {
    ZTProgressWindow::Destroy();
    for (auto call : std::vector<std::function<void()>>{[] { ZTProgressWindow::Open(true); },
                                                        [] { ZTProgressWindow::Close(100); },
                                                        [] { ZTProgressWindow::SetBusy(100, true); },
                                                        [] { ZTProgressWindow::IsCancelled(100); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1);
        }
    }
    EXPECT_FALSE(ZTCommandDispatcher::IsBlocked());
    ZTProgressWindow::Create();
}

TEST_F(ProgressWindowRegistry, OnlyTheFirstCloseOfAnOpenIdUnblocksDispatch) {
    const int32_t first = ZTProgressWindow::Open(false);
    const int32_t second = ZTProgressWindow::Open(false);
    ZTProgressWindow::Close(first);
    ZTProgressWindow::Close(first);
    ZTProgressWindow::Close(977);
    EXPECT_TRUE(ZTCommandDispatcher::IsBlocked()) << "the second entry is still open";
    const auto ran = RunPosted(3);
    ASSERT_EQ(ran.size(), 3u) << "neither the repeated close nor the unknown id posts";
    EXPECT_EQ(ran[2].code, ZTProgressWindow::kClose);
    ZTProgressWindow::Close(first);
    EXPECT_TRUE(ZTCommandDispatcher::IsBlocked()) << "a close after the close ran finds no open id";
    ZTProgressWindow::Close(second);
    EXPECT_FALSE(ZTCommandDispatcher::IsBlocked());
    RunPosted(1);
}

TEST_F(ProgressWindowRegistry, EightThreadsOpenUpdateAndCloseTheirOwnEntries) {
    constexpr int kThreads = 8, kRounds = 20;
    std::vector<std::thread> threads;
    std::atomic<int> clash{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                const int32_t id = ZTProgressWindow::Open(true);
                if (id < ZTProgressWindow::kFirstId) ++clash;
                ZTProgressWindow::SetTotal(id, 10);
                ZTProgressWindow::SetPosition(id, i);
                ZTProgressWindow::MarkCancelled(id);
                if (!ZTProgressWindow::IsCancelled(id)) ++clash;
                // One close: once it has run, the id may already be another thread's, so a second close here
                // would close that one (the single-thread case covers the repeated close).
                ZTProgressWindow::Close(id);
            }
        });
    }
    // The UI thread runs the operations while the threads still ask, so closed ids come back into use.
    const size_t expected = size_t(kThreads * kRounds * 4);
    std::vector<SProgressWindowKind> ran;
    window.PumpUntil(
        [&] {
            for (auto& e : window.received) {
                if (const auto* k = e->GetParameters().FindAs<SProgressWindowKind>(ZTProgressWindow::KindKey()))
                    ran.push_back(*k);
                InvokePostedHandler(*e);
            }
            window.received.clear();
            return ran.size() >= expected;
        },
        "every operation");
    for (auto& t : threads) t.join();
    EXPECT_EQ(clash.load(), 0);
    EXPECT_FALSE(ZTCommandDispatcher::IsBlocked());
    // Open, total, position and close per round.
    EXPECT_EQ(ran.size(), expected);
    // Until its close ran no id was handed out twice: each open is followed by its own close before reuse.
    std::map<int32_t, int> open;
    for (const auto& k : ran) {
        if (k.code == ZTProgressWindow::kOpen) {
            EXPECT_EQ(open[k.id]++, 0) << "id " << k.id << " reused while open";
        }
        if (k.code == ZTProgressWindow::kClose) {
            EXPECT_EQ(open[k.id]--, 1);
        }
    }
    EXPECT_EQ(ZTProgressWindow::Open(false), ZTProgressWindow::kFirstId) << "every id released";
    ZTProgressWindow::Close(ZTProgressWindow::kFirstId);
    RunPosted(2);
}
