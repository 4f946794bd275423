#include <gtest/gtest.h>

#include "framework/graphics/ZTProgress.h"

using namespace Zantor;

namespace {

// Answers the cancel poll from the n-th refresh on.
class ScriptedProgress : public ZTProgress {
public:
    ScriptedProgress(bool cancellable, int cancelAt) : ZTProgress(1, cancellable), m_cancelAt(cancelAt) {}
    int polls = 0;

protected:
    bool PollCancel() override { return ++polls >= m_cancelAt; }

private:
    int m_cancelAt;
};

} // namespace

TEST(ZTProgress, SettersRefreshOnlyOnAChangeAndAnEmptyPointerIsQuiet) {
    auto p = std::make_shared<ScriptedProgress>(true, 1000);
    ProgressSetRange(p, 10);
    ProgressSetRange(p, 10);
    ProgressSetPosition(p, 3);
    ProgressSetPosition(p, 3);
    EXPECT_EQ(p->polls, 2);
    EXPECT_EQ(ProgressGetRange(p), 10);
    EXPECT_EQ(ProgressGetPosition(p), 3);
    ProgressUpdate(p);
    EXPECT_EQ(p->polls, 3);

    std::shared_ptr<ZTProgress> none;
    ProgressSetRange(none, 5);
    ProgressSetPosition(none, 5);
    ProgressUpdate(none);
    EXPECT_FALSE(ProgressIsCancelled(none));
    EXPECT_EQ(ProgressGetRange(none), 0);
    EXPECT_EQ(ProgressGetPosition(none), 0);
}

TEST(ZTProgress, ACancelSeenByARefreshStaysAndCountsOnlyWhenCancellable) {
    auto p = std::make_shared<ScriptedProgress>(true, 2);
    ProgressUpdate(p);
    EXPECT_FALSE(ProgressIsCancelled(p));
    ProgressUpdate(p);
    EXPECT_TRUE(ProgressIsCancelled(p));
    ProgressUpdate(p);
    EXPECT_TRUE(ProgressIsCancelled(p)) << "never withdrawn";
    EXPECT_EQ(p->polls, 2) << "no more polling once requested";

    auto fixed = std::make_shared<ScriptedProgress>(false, 1);
    ProgressUpdate(fixed);
    EXPECT_FALSE(ProgressIsCancelled(fixed));
    EXPECT_EQ(fixed->polls, 0);
    EXPECT_FALSE(ProgressIsCancelled(ZTProgress::Create(1, true)));
}
