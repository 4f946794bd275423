// The hub's process-wide counters: added counts near the ends of the 32-bit range, the sibling flags read
// as counts, the notification slots behind the login state's names, the material page's set-up flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/view/ZTView.h"
#include "hub/services/RDActivityCounters.h"
#include "hub/services/RDLoginState.h"
#include "hub/services/RDServiceState.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The counters outlive a single test, so they are reset on both sides: before, against what other
// code left, and after, for the tests that follow.
class ActivityCounters : public ::testing::Test {
protected:
    void SetUp() override { ResetActivityCounters(); }
    void TearDown() override { ResetActivityCounters(); }
};

// The page flag lives in a view's property store, which needs the framework's identifiers.
class MaterialPageFlag : public wintest::WindowTest {};

// Sums stop at the ends of the range instead of wrapping: kMax - 1 plus 2 would be one past kMax
// and stays at kMax. Opposite signs cannot overflow, so kMax plus kMin is an exact -1.
TEST_F(ActivityCounters, CountsAddUpAndHoldAtTheEndsOfTheirRange) {
    const struct {
        int32_t stored, added, expected;
    } cases[] = {
        {3, 2, 5},          {kMax - 1, 1, kMax},    {kMax - 1, 2, kMax}, {kMax, kMax, kMax},
        {kMin + 1, -2, kMin}, {kMin, kMin, kMin},   {kMax, kMin, -1},    {0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " + " << c.added);
        EXPECT_EQ(SaturatedCountSum(c.stored, c.added), c.expected);
        // Setting replaces the count, so no row depends on the one before it. The same row runs
        // through the plain sum and both stored counters.
        SetMaterialUpdateCount(c.stored);
        AddMaterialUpdateCount(c.added);
        EXPECT_EQ(GetMaterialUpdateCount(), c.expected);
        SetCloudDownloadCount(c.stored);
        AddCloudDownloadCount(c.added);
        EXPECT_EQ(GetCloudDownloadCount(), c.expected);
    }
}

TEST_F(ActivityCounters, TwoUpdateQueriesAddAndActingOnTheItemSetsZero) {
    AddMaterialUpdateCount(3);
    AddMaterialUpdateCount(2);
    EXPECT_EQ(GetMaterialUpdateCount(), 5);
    SetMaterialUpdateCount(0);
    EXPECT_EQ(GetMaterialUpdateCount(), 0);
    // The login area's news counts are the same slots under the login state's name.
    AddNewItemCounts(kMax - 3, 4);
    // The two counts saturate separately: kMax - 3 plus 10 is held at kMax, while 4 plus 1 gives
    // an ordinary 5.
    AddNewItemCounts(10, 1);
    EXPECT_EQ(GetMakerNewsCount(), kMax);
    EXPECT_EQ(GetPersonalNewsCount(), 5);
    int32_t maker = 0, personal = 0;
    GetNewItemCounts(maker, personal);
    EXPECT_EQ(maker, kMax);
    EXPECT_EQ(personal, 5);
}

TEST_F(ActivityCounters, SiblingUpdateFlagsReadAsOneForEachNonzeroValue) {
    // Starting at 9 shows that the zeros below are written by the call and not left over.
    int32_t v = 9, b = 9, o = 9, g = 9;
    GetSiblingUpdateFlagCounts(v, b, o, g);
    EXPECT_EQ((std::vector<int32_t>{v, b, o, g}), (std::vector<int32_t>{0, 0, 0, 0}));
    // Anything but zero counts as one, negative values included: 7, 0, -1, 1 read back as 1, 0, 1,
    // 1.
    SetSiblingUpdateFlags(7, 0, -1, 1);
    GetSiblingUpdateFlagCounts(v, b, o, g);
    EXPECT_EQ((std::vector<int32_t>{v, b, o, g}), (std::vector<int32_t>{1, 0, 1, 1}));
    // The start-up refresh writes the same slots under its own names.
    SetSiblingNoticeFlags(0, 3, 0, 0);
    SetSiblingUpdateCount(4);
    GetSiblingUpdateFlagCounts(v, b, o, g);
    EXPECT_EQ((std::vector<int32_t>{v, b, o, g}), (std::vector<int32_t>{0, 1, 0, 0}));
    EXPECT_EQ(GetSoftwareUpdateCount(), 4);
}

TEST_F(ActivityCounters, NotificationStateIsOneSlotPairUnderBothNames) {
    SetNotificationState(2, 0);
    EXPECT_EQ(GetNotificationStateFirst(), 2);
    EXPECT_EQ(GetNotificationStateSecond(), 0);
    // Writing the second slot alone must leave the first at 2.
    SetNotificationStateSecond(6);
    int32_t first = 0, second = 0;
    GetNotificationState(first, second);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 6);
}

TEST_F(MaterialPageFlag, IsZeroOnceThePageIsClosed) {
    auto view = ZTView::Create();
    std::weak_ptr<ZTView> weak = view;
    EXPECT_EQ(IsMaterialPageReady(weak), 0u) << "absent";
    SetMaterialPageReady(weak, 1);
    EXPECT_EQ(IsMaterialPageReady(weak), 1u);
    // This drops the last strong reference; the weak pointer then expires and the flag reads as 0
    // although 1 was stored.
    view.reset();
    EXPECT_EQ(IsMaterialPageReady(weak), 0u) << "closed";
    SetMaterialPageReady(weak, 1);  // nothing to store on
}

// Points inside run from 10 to 29 across and from 20 to 39 down. Each failing point breaks one
// edge alone, so a wrong comparison shows by itself.
TEST_F(ActivityCounters, ARectangleHoldsItsLeftAndTopEdgesButNotItsRightAndBottom) {
    const SRect r{10, 20, 30, 40};
    EXPECT_TRUE(r.ContainsPoint(SPoint{10, 20}));
    EXPECT_TRUE(r.ContainsPoint(SPoint{29, 39}));
    EXPECT_FALSE(r.ContainsPoint(SPoint{30, 25}));
    EXPECT_FALSE(r.ContainsPoint(SPoint{15, 40}));
    EXPECT_FALSE(r.ContainsPoint(SPoint{9, 25}));
}

} // namespace
