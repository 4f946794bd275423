#pragma once
// Input for the scroll bar, scroll view and list box tests: payloads dispatched to a view as the root view
// would deliver them, timer ticks of the test clock, and a log of control notifications by name.
#include <map>
#include <string>
#include <vector>

#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTClock.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "win32compat/kernel/Clock.h"

namespace scrolltest {

using namespace Zantor;

inline void Wheel(ZTView& view, int32_t x, int32_t y, int32_t steps, int32_t horizontal = 0, int32_t vertical = 0) {
    ZTMouseEventParameter p(MouseWheelEvent);
    p.SetViewLocation(SPointD{double(x), double(y)});
    p.SetWheelSteps(steps);
    p.SetHorizontalWheelSteps(horizontal);
    p.SetVerticalWheelSteps(vertical);
    ZTEvent event;
    p.WriteTo(event);
    view.DispatchEvent(event);
}

inline void Pan(ZTView& view, uint32_t kind, SPoint at, SPoint second = SPoint{0, 0}) {
    ZTGestureEventParameter p(kind);
    p.SetViewLocation(SPointD{double(at.x), double(at.y)});
    p.SetPreviousViewLocation(SPointD{double(second.x), double(second.y)});
    ZTEvent event;
    p.WriteTo(event);
    view.DispatchEvent(event);
}

inline void Tick(ZTView& view, uint32_t timerId) {
    ZTTimerEventParameter p(TimerEvent);
    p.SetTarget(timerId);
    ZTEvent event;
    p.WriteTo(event);
    view.DispatchEvent(event);
}

// Notifications reaching a view, by the names given for their sender ids; a handler answers `answer`.
class NotificationLog {
public:
    NotificationLog(ZTView& view, std::map<uint32_t, std::string> names) : names_(std::move(names)) {
        connection_ = view.GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent) return 0;
            auto found = names_.find(uint32_t(GetSenderId(e)));
            if (found == names_.end()) return 0;
            lines.push_back(found->second);
            return answers.count(found->second) ? 1 : 0;
        });
    }
    ~NotificationLog() { connection_.disconnect(); }
    int Count(const std::string& name) const { return int(std::count(lines.begin(), lines.end(), name)); }

    std::vector<std::string> lines;
    std::set<std::string> answers;

private:
    std::map<uint32_t, std::string> names_;
    boost::signals2::connection connection_;
};

class ScrollTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        w32c::clock::EnableTestClock();
        ControlTest::SetUp();
    }
    void TearDown() override {
        ControlTest::TearDown();
        w32c::clock::DisableTestClock();
    }
    // Advances the clock by ms in steps of 100, ticking the timer at each step.
    static void RunTimer(ZTView& view, uint32_t timerId, int ms) {
        for (int t = 0; t < ms; t += 100) {
            w32c::clock::Advance(100);
            Tick(view, timerId);
        }
    }
};

} // namespace scrolltest
