#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/bind/bind.hpp>
#include <boost/signals2/trackable.hpp>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

namespace {

ZTIdentifier KindA;
ZTIdentifier KindB;

class EventSenderTest : public ::testing::Test {
protected:
    void SetUp() override { ZTIdentifierRegistry::Create(); }

    // A handler that records its name and answers a fixed result.
    ZTEventSlot Recording(const std::string& name, uint32_t result) {
        return [this, name, result](ZTEvent&) {
            calls.push_back(name);
            return result;
        };
    }

    std::vector<std::string> calls;
};

struct SOrderCase {
    const char* name;
    std::vector<uint32_t> kindResults;
    std::vector<uint32_t> generalResults;
    uint32_t expected;
    std::vector<std::string> expectedCalls;
};

void PrintTo(const SOrderCase& c, std::ostream* out) { *out << c.name; }

class SenderOrderTest : public EventSenderTest, public ::testing::WithParamInterface<SOrderCase> {};

TEST_P(SenderOrderTest, KindHandlersFirstThenGeneralOnlyWhenNoneTook) {
    const SOrderCase& c = GetParam();
    ZTEventSender sender;
    // Connected general-first, so that the order comes from the sender and not from connection time.
    for (size_t i = 0; i < c.generalResults.size(); ++i) sender.Connect(Recording("G" + std::to_string(i), c.generalResults[i]));
    for (size_t i = 0; i < c.kindResults.size(); ++i) sender.ConnectKind(Recording("K" + std::to_string(i), c.kindResults[i]), KindA);
    sender.ConnectKind(Recording("other kind", 1), KindB);

    ZTEvent event(KindA);
    EXPECT_EQ(sender.Send(event), c.expected);
    EXPECT_EQ(calls, c.expectedCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SenderOrderTest,
    ::testing::Values(SOrderCase{"KindTakes", {0, 5}, {1}, 1, {"K0", "K1"}},
                      SOrderCase{"NobodyTakes", {0}, {0}, 0, {"K0", "G0"}},
                      SOrderCase{"GeneralOnly", {}, {3, 0}, 1, {"G0", "G1"}},
                      SOrderCase{"EveryGeneralRuns", {0, 0}, {0, 7, 0}, 1, {"K0", "K1", "G0", "G1", "G2"}},
                      SOrderCase{"LargeResultsCombineToOne", {0xFFFFFFFF, 2}, {}, 1, {"K0", "K1"}},
                      SOrderCase{"KindOnlyNobodyTakes", {0}, {}, 0, {"K0"}}),
    [](const ::testing::TestParamInfo<SOrderCase>& info) { return std::string(info.param.name); });

TEST_F(EventSenderTest, NoHandlersAnswersZero) {
    ZTEventSender sender;
    ZTEvent event(KindA);
    EXPECT_FALSE(sender.HasHandlers());
    EXPECT_EQ(sender.Send(event), 0u);
}

TEST_F(EventSenderTest, HookReceivesTheEventAlone) {
    ZTEventSender sender;
    sender.ConnectKind(Recording("K0", 1), KindA);
    sender.Connect(Recording("G0", 1));
    sender.SetHook([this](ZTEvent&) {
        calls.push_back("hook");
        return 9u;
    });
    ZTEvent event(KindA);
    EXPECT_EQ(sender.Send(event), 9u);
    EXPECT_EQ(calls, (std::vector<std::string>{"hook"}));

    calls.clear();
    EXPECT_EQ(sender.SendToHandlers(event), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"K0"}));
}

// The owner's dispatch: handlers through SendToHandlers, then its default handling.
struct HookOwner {
    HookOwner() : sender(this, &HookOwner::Dispatch) {}
    uint32_t Dispatch(ZTEvent& event) {
        if (sender.HasHandlers() && sender.SendToHandlers(event) != 0) return 1;
        ++defaults;
        return 0;
    }
    ZTEventSender sender;
    int defaults = 0;
};

TEST_F(EventSenderTest, OwnerHookFallsBackToDefaultHandling) {
    HookOwner owner;
    ZTEvent event(KindA);
    EXPECT_EQ(owner.sender.Send(event), 0u);
    EXPECT_EQ(owner.defaults, 1);
    owner.sender.ConnectKind(Recording("K0", 1), KindA);
    EXPECT_EQ(owner.sender.Send(event), 1u);
    EXPECT_EQ(owner.defaults, 1);
}

TEST_F(EventSenderTest, DisconnectedKindHandlerStillCountsAsHandlers) {
    ZTEventSender sender;
    boost::signals2::connection only = sender.ConnectKind(Recording("K0", 1), KindA);
    only.disconnect();
    EXPECT_TRUE(sender.HasHandlers());
    ZTEvent event(KindA);
    EXPECT_EQ(sender.Send(event), 0u);
    sender.Connect(Recording("G0", 0));
    EXPECT_EQ(sender.Send(event), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"G0"}));
}

TEST_F(EventSenderTest, LastCombinerTakesTheLastResult) {
    boost::signals2::signal<uint32_t(ZTEvent&), ZTSignalCombinerLast<uint32_t>> last;
    ZTEvent event(KindA);
    EXPECT_EQ(last(event), 0u);
    last.connect(Recording("first", 3));
    last.connect(Recording("second", 0));
    EXPECT_EQ(last(event), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

struct TrackedOwner : boost::signals2::trackable {
    explicit TrackedOwner(int& calls) : calls(calls) {}
    uint32_t Handle(ZTEvent&) {
        ++calls;
        return 1;
    }
    int& calls;
};

TEST_F(EventSenderTest, ExpiredTrackedHandlersAreSkipped) {
    using boost::placeholders::_1;
    ZTEventSender sender;
    int trackableCalls = 0;
    int sharedCalls = 0;
    auto owner = std::make_unique<TrackedOwner>(trackableCalls);
    sender.ConnectKind(boost::bind(&TrackedOwner::Handle, owner.get(), _1), KindA);
    auto shared = std::make_shared<TrackedOwner>(sharedCalls);
    sender.Connect(ZTEventSlot(&TrackedOwner::Handle, shared.get(), _1).track_foreign(std::weak_ptr<TrackedOwner>(shared)));

    ZTEvent event(KindA);
    EXPECT_EQ(sender.Send(event), 1u);
    EXPECT_EQ(trackableCalls, 1);
    owner.reset();
    EXPECT_EQ(sender.Send(event), 1u);  // the general handler still takes it
    EXPECT_EQ(sharedCalls, 1);
    shared.reset();
    EXPECT_EQ(sender.Send(event), 0u);
    EXPECT_EQ(trackableCalls, 1);
}

TEST_F(EventSenderTest, HandlerExceptionStopsTheCall) {
    ZTEventSender sender;
    sender.ConnectKind(Recording("K0", 0), KindA);
    sender.ConnectKind([](ZTEvent&) -> uint32_t { throw ZTException(2, "", 0, ""); }, KindA);
    sender.ConnectKind(Recording("K2", 1), KindA);
    ZTEvent event(KindA);
    EXPECT_THROW(sender.Send(event), ZTException);
    EXPECT_EQ(calls, (std::vector<std::string>{"K0"}));
}

TEST_F(EventSenderTest, ConnectionsChangedDuringACall) {
    ZTEventSender sender;
    boost::signals2::connection later;
    sender.ConnectKind(
        [&](ZTEvent&) {
            calls.push_back("K0");
            sender.ConnectKind(Recording("added", 1), KindA);
            later.disconnect();
            return 0u;
        },
        KindA);
    later = sender.ConnectKind(Recording("K1", 1), KindA);
    ZTEvent event(KindA);
    EXPECT_EQ(sender.Send(event), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"K0"}));
    calls.clear();
    EXPECT_EQ(sender.Send(event), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"K0", "added"}));
}

TEST_F(EventSenderTest, SenderDestroyedByItsOwnHandler) {
    auto sender = std::make_unique<ZTEventSender>();
    sender->ConnectKind(
        [&](ZTEvent&) {
            calls.push_back("K0");
            sender.reset();
            return 0u;
        },
        KindA);
    sender->ConnectKind(Recording("K1", 1), KindA);
    sender->Connect(Recording("G0", 1));
    ZTEvent event(KindA);
    EXPECT_EQ(sender->Send(event), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"K0"}));
}

TEST_F(EventSenderTest, ConnectionOutlivesTheSender) {
    boost::signals2::connection connection;
    {
        ZTEventSender sender;
        connection = sender.Connect(Recording("G0", 1));
        EXPECT_TRUE(connection.connected());
    }
    EXPECT_FALSE(connection.connected());
    connection.disconnect();
}

TEST_F(EventSenderTest, SignalMapKeepsKeysAndSendsOnlyToKnownOnes) {
    ZTEventSignalMap map;
    ZTEvent event(KindA);
    EXPECT_EQ(map.Send(KindA, event), 0u);
    EXPECT_FALSE(map.Contains(KindA));
    map.Connect(KindA, Recording("A0", 0));
    map.Connect(KindA, Recording("A1", 4));
    map.Connect(KindA, Recording("A2", 0));
    EXPECT_EQ(map.Send(KindA, event), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"A0", "A1", "A2"}));
}

TEST_F(EventSenderTest, PostedHandlerAbsentAnswersZero) {
    ZTEvent event(KindA);
    EXPECT_EQ(InvokePostedHandler(event), 0u);
}

TEST_F(EventSenderTest, ModalLoopNotificationsOnOutermostSteps) {
    CreateModalLoopNotifier();
    ConnectModalLoopEvent(Recording("began", 0), ModalLoopBeganEvent);
    ConnectModalLoopEvent(Recording("ended", 0), ModalLoopEndedEvent);
    NotifyModalLoop(true);
    NotifyModalLoop(true);
    NotifyModalLoop(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"began"}));
    NotifyModalLoop(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(GetModalLoopDepth(), 0);
    DestroyModalLoopNotifier();
    EXPECT_THROW(ConnectModalLoopEvent(Recording("x", 0), ModalLoopBeganEvent), ZTException);
}

} // namespace
