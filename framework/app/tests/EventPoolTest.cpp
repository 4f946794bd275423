#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTWorkOrderDispatcher.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

namespace {

ZTIdentifier PoolKind;
ZTIdentifier PoolValueKey;

ZTEvent MakeEvent(uint32_t value) {
    ZTEvent event(PoolKind);
    event.SetUnsignedParameter(PoolValueKey, value);
    return event;
}

uint32_t ValueOf(const ZTEvent& event) {
    uint32_t value = 0;
    event.FindUnsignedParameter(PoolValueKey, value);
    return value;
}

class EventPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        CreateEventPool();
    }
    void TearDown() override { DestroyEventPool(); }
};

TEST_F(EventPoolTest, EventsComeBackOnceInAnyOrder) {
    const uint32_t first = StoreEvent(MakeEvent(1));
    const uint32_t second = StoreEvent(MakeEvent(2));
    EXPECT_NE(first, second);
    EXPECT_EQ(GetEventPool()->GetCount(), 2u);

    std::shared_ptr<ZTEvent> taken = TakeEvent(second);
    ASSERT_TRUE(taken);
    EXPECT_EQ(ValueOf(*taken), 2u);
    EXPECT_EQ(taken->GetKind(), PoolKind.Get());
    taken = TakeEvent(first);
    ASSERT_TRUE(taken);
    EXPECT_EQ(ValueOf(*taken), 1u);

    EXPECT_FALSE(TakeEvent(first));
    EXPECT_FALSE(TakeEvent(second));
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
}

TEST_F(EventPoolTest, StoredCopyIsIndependentOfTheSendersEvent) {
    ZTEvent event = MakeEvent(7);
    const uint32_t ticket = StoreEvent(event);
    event.SetUnsignedParameter(PoolValueKey, 8);
    EXPECT_EQ(ValueOf(*TakeEvent(ticket)), 7u);
}

TEST_F(EventPoolTest, UnknownTicketYieldsNullAndChangesNothing) {
    const uint32_t ticket = StoreEvent(MakeEvent(1));
    EXPECT_FALSE(TakeEvent(ticket + 1));
    EXPECT_FALSE(TakeEvent(0));
    EXPECT_EQ(GetEventPool()->GetCount(), 1u);
    EXPECT_TRUE(TakeEvent(ticket));
}

TEST_F(EventPoolTest, TicketsSkipZeroAndTicketsInUseAcrossTheWrap) {
    GetEventPool()->SetLastTicket(0);
    const uint32_t one = StoreEvent(MakeEvent(1));
    const uint32_t two = StoreEvent(MakeEvent(2));
    EXPECT_EQ(one, 1u);
    EXPECT_EQ(two, 2u);

    GetEventPool()->SetLastTicket(0xFFFFFFFEu);
    const uint32_t top = StoreEvent(MakeEvent(3));
    const uint32_t wrapped = StoreEvent(MakeEvent(4));
    EXPECT_EQ(top, 0xFFFFFFFFu);
    EXPECT_EQ(wrapped, 3u);  // 0 is never handed out; 1 and 2 are still parked

    EXPECT_EQ(ValueOf(*TakeEvent(one)), 1u);
    EXPECT_EQ(ValueOf(*TakeEvent(two)), 2u);
    EXPECT_EQ(ValueOf(*TakeEvent(top)), 3u);
    EXPECT_EQ(ValueOf(*TakeEvent(wrapped)), 4u);
}

TEST_F(EventPoolTest, WithoutPoolStoreAndTakeThrowCodeOne) {
    DestroyEventPool();
    EXPECT_EQ(GetEventPool(), nullptr);
    for (int op = 0; op < 2; ++op) {
        try {
            if (op == 0)
                StoreEvent(MakeEvent(1));
            else
                TakeEvent(1);
            ADD_FAILURE() << "no exception, operation " << op;
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1);
        }
    }
}

TEST_F(EventPoolTest, DestroyingThePoolFreesParkedEvents) {
    auto marker = std::make_shared<int>(5);
    ZTEvent event(PoolKind);
    event.GetParameters().SetValue(PoolValueKey, marker);
    StoreEvent(event);
    event = ZTEvent();
    EXPECT_EQ(marker.use_count(), 2);
    DestroyEventPool();
    EXPECT_EQ(marker.use_count(), 1);
}

// Eight threads park and take events at once, each keeping many tickets live; every take must give back
// the thread's own event, so a ticket handed out twice would show as a foreign or missing event.
TEST_F(EventPoolTest, StressEightThreadsNeverShareATicket) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 400;
    constexpr int kLive = 32;
    GetEventPool()->SetLastTicket(0xFFFFF000u);  // run through the wrap too
    std::atomic<int> failures{0};
    std::atomic<int> zeroTickets{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::pair<uint32_t, uint32_t>> live;
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < kLive; ++i) {
                    const uint32_t value = uint32_t(t) << 24 | uint32_t(round * kLive + i);
                    const uint32_t ticket = StoreEvent(MakeEvent(value));
                    if (ticket == 0) ++zeroTickets;
                    live.emplace_back(ticket, value);
                }
                for (const auto& [ticket, value] : live) {
                    std::shared_ptr<ZTEvent> event = TakeEvent(ticket);
                    if (!event || ValueOf(*event) != value) ++failures;
                }
                live.clear();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(zeroTickets.load(), 0);
    EXPECT_EQ(GetEventPool()->GetCount(), 0u);
}

TEST(WorkOrderDispatcherTest, ChainFollowsCreationAndDestruction) {
    ASSERT_EQ(ZTWorkOrderDispatcher::GetHead(), nullptr);
    auto a = std::make_unique<ZTWorkOrderDispatcher>();
    EXPECT_EQ(ZTWorkOrderDispatcher::GetHead(), a.get());
    auto b = std::make_unique<ZTWorkOrderDispatcher>();
    EXPECT_EQ(ZTWorkOrderDispatcher::GetHead(), b.get());
    EXPECT_EQ(b->GetNext(), a.get());
    EXPECT_EQ(a->GetPrevious(), b.get());

    b.reset();
    EXPECT_EQ(ZTWorkOrderDispatcher::GetHead(), a.get());
    EXPECT_EQ(a->GetPrevious(), nullptr);

    b = std::make_unique<ZTWorkOrderDispatcher>();
    a.reset();  // the oldest goes: the head keeps no next
    EXPECT_EQ(ZTWorkOrderDispatcher::GetHead(), b.get());
    EXPECT_EQ(b->GetNext(), nullptr);
    b.reset();
    EXPECT_EQ(ZTWorkOrderDispatcher::GetHead(), nullptr);
}

TEST(WorkOrderDispatcherTest, MiddleJoinsItsNeighboursAndDetachedStaysOutside) {
    ZTWorkOrderDispatcher a;
    auto b = std::make_unique<ZTWorkOrderDispatcher>();
    ZTWorkOrderDispatcher c;
    {
        ZTWorkOrderDispatcher detached(1);
        EXPECT_EQ(ZTWorkOrderDispatcher::GetHead(), &c);
        EXPECT_EQ(detached.GetNext(), nullptr);
        EXPECT_EQ(detached.GetPrevious(), nullptr);
    }
    EXPECT_EQ(ZTWorkOrderDispatcher::GetHead(), &c);
    EXPECT_EQ(c.GetNext(), b.get());
    b.reset();
    EXPECT_EQ(c.GetNext(), &a);
    EXPECT_EQ(a.GetPrevious(), &c);
}

} // namespace
