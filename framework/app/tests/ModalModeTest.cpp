/*
 * Checks the stack of modal modes and the list of rise windows through their free functions. The
 * fixture records each begin, change and end event together with the previous value it carries, so
 * a test can compare the whole sequence of announcements with what it did to the stack. Tests
 * outside the fixture run without a manager first, because the calls must then fail with code 1.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTRiseModeManager.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

namespace {

// Gives -1 when nothing was thrown. Exceptions of other types pass through and fail the test.
int CodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return -1;
}

class ModalModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        CreateModalModeManager();
        // One receiver per event kind. The name is captured as a pointer to a string literal,
        // which stays valid after the loop has moved on.
        for (const ZTIdentifier* kind : {&ModalBeginEvent, &ModalChangeEvent, &ModalEndEvent}) {
            const char* name = kind == &ModalBeginEvent ? "began" : kind == &ModalChangeEvent ? "changed" : "ended";
            ConnectModalModeEvent(
                [this, name](ZTEvent& event) {
                    int64_t previous = -1;
                    event.GetParameters().GetInt64Value(ModalPreviousValueKey, previous);
                    events.push_back(std::string(name) + " " + std::to_string(previous));
                    return 0u;
                },
                *kind);
        }
    }
    void TearDown() override { DestroyModalModeManager(); }

    std::vector<std::string> events;
};

// Each event tells the value that was current before it. Putting the second mode on top of 7 gives
// "changed 7", and removing it gives "changed 4294967280", which is 0xFFFFFFF0.
TEST_F(ModalModeTest, StackAnnouncesEveryChangeWithThePreviousValue) {
    EXPECT_FALSE(IsModalModeActive());
    auto a = std::make_unique<ZTModalMode>(0, 7);
    EXPECT_EQ(GetCurrentModalMode(), a.get());
    auto b = std::make_unique<ZTModalMode>(0, 0xFFFFFFF0u);
    EXPECT_EQ(GetCurrentModalMode(), b.get());
    EXPECT_EQ(b->GetBelow(), a.get());
    b.reset();
    EXPECT_EQ(GetCurrentModalMode(), a.get());
    EXPECT_TRUE(IsModalModeActive());
    a.reset();
    EXPECT_FALSE(IsModalModeActive());
    // The value arrives zero-extended to 64 bits.
    EXPECT_EQ(events, (std::vector<std::string>{"began 0", "changed 7", "changed 4294967280", "ended 7"}));
}

TEST_F(ModalModeTest, DestroyingAModeInTheMiddleJoinsItsNeighboursSilently) {
    ZTModalMode bottom(0, 1);
    auto middle = std::make_unique<ZTModalMode>(0, 2);
    ZTModalMode top(0, 3);
    // Building the three modes made announcements of its own, which must not count here.
    events.clear();
    // The current mode is still the top one, so there is nothing to announce.
    middle.reset();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(top.GetBelow(), &bottom);
    EXPECT_EQ(bottom.GetAbove(), &top);
    EXPECT_EQ(GetCurrentModalMode(), &top);
}

TEST_F(ModalModeTest, InactiveModeChangesNothingUntilMadeCurrent) {
    // A first argument of 1 makes the mode inactive: it is built without becoming current. With 0
    // it goes on top at once.
    ZTModalMode waiting(1, 5);
    EXPECT_TRUE(waiting.IsInactive());
    EXPECT_FALSE(IsModalModeActive());
    EXPECT_TRUE(events.empty());
    SetCurrentModalMode(&waiting);
    SetCurrentModalMode(&waiting);  // already current: nothing
    EXPECT_EQ(events, (std::vector<std::string>{"began 0"}));
    EXPECT_FALSE(waiting.IsInactive());
    // Passing null leaves no mode current, so the end is announced with the value 5 of the mode
    // that was.
    SetCurrentModalMode(nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"began 0", "ended 5"}));
}

// The quit query of the application asks this while deciding whether it may quit.
TEST_F(ModalModeTest, ActiveModeMeansQuitMustBeRefused) {
    {
        ZTModalMode picking(0, 1);
        EXPECT_TRUE(IsModalModeActive());
    }
    EXPECT_FALSE(IsModalModeActive());
}

TEST(ModalModeManagerTest, EntriesWithoutManagerThrowCodeOne) {
    ZTIdentifierRegistry::Create();
    EXPECT_EQ(CodeOf([] { GetCurrentModalMode(); }), 1);
    EXPECT_EQ(CodeOf([] { IsModalModeActive(); }), 1);
    EXPECT_EQ(CodeOf([] { SetCurrentModalMode(nullptr); }), 1);
    EXPECT_EQ(CodeOf([] { ConnectModalModeEvent([](ZTEvent&) { return 0u; }, ModalBeginEvent); }), 1);
    EXPECT_EQ(CodeOf([] { ZTModalMode mode(0, 1); }), 1);
    // An inactive mode needs no manager until it unlinks, and its destructor drops the failure.
    EXPECT_EQ(CodeOf([] { ZTModalMode mode(1, 1); }), -1);
}

TEST(RiseModeTest, EmptyListAndMissingManager) {
    EXPECT_EQ(CodeOf([] { HasRiseWindows(); }), 1);
    EXPECT_EQ(CodeOf([] { CloseRiseWindowsAbove(nullptr); }), 1);
    CreateRiseModeManager();
    EXPECT_FALSE(HasRiseWindows());
    EXPECT_FALSE(IsRiseWindow(nullptr));
    EXPECT_FALSE(CloseRiseWindowsAbove(nullptr));
    EXPECT_EQ(CloseRiseWindows(), 0);
    DestroyRiseModeManager();
    // A second destroy is accepted and does nothing, after which calls fail with code 1 as they
    // did before the manager was created.
    DestroyRiseModeManager();
    EXPECT_EQ(CodeOf([] { CloseRiseWindows(); }), 1);
}

} // namespace
