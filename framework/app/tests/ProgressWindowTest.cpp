// The progress window registry: ids, the cancel list and operations posted to the UI thread in order.
#include <gtest/gtest.h>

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
    // Runs what was posted, as the application's posted-event callback does; the codes in order.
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
