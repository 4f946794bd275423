// The popup slider's view: stepping against Python's floor division, the value at a height, its parts, its
// notifications for presses, drags, the wheel, keys and pans, and its drawing.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/ui/color/ZTPopupSliderView.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/text/ZTTextInput.h"
#include "framework/ui/window/ZTWindow.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// Drives one slider view of 38 x 76 directly with events and reads its answers as text. The track
// runs from y 6 to y 70, so with the range 0 to 100 each pixel is worth 100/64. Notifications and
// commands arrive at the root, whose handler appends them to log; Take then hands them to the test
// in order.
class PopupSliderTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        view = Place(ZTPopupSliderView::Create(), SRect{0, 0, 38, 76}, 1);
        view->SetMode(0);
        view->SetMaximum(100);
        view->SetMinimum(0);
        // The value is set last because it is clamped to the range in force at that moment.
        view->SetValue(50);
        root->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() == ControlNotificationEvent) {
                // A notice without a value would be logged with 0.
                int64_t v = 0;
                e.GetParameters().GetInt64Value(ZTPopupSliderView::ValueKey, v);
                const uint64_t id = GetSenderId(e);
                log += (id == ZTPopupSliderView::ValueChangingId.Get()  ? "changing "
                        : id == ZTPopupSliderView::ValueChangedId.Get() ? "changed "
                                                                        : "other ") +
                       std::to_string(v) + "; ";
            } else if (e.GetKind() == CommandQueryEvent) {
                // The root stands for the window, which serves the answers.
                ZTCommandEventParameter query(e);
                // The answer is set in a separate parameter object, so it has to be written back
                // into the event before the asker can see it.
                query.SetEnabled(1);
                query.WriteTo(e);
                return 1;
            } else if (e.GetKind() == CommandExecuteEvent) {
                // Any command other than OK is logged too, so an unexpected one breaks the string
                // comparison.
                log += ZTCommandEventParameter(e).GetCommand() == OkCommand.Get() ? "ok; " : "command; ";
            }
            return 0;
        });
    }
    // Empties the log as it returns it, so each check sees just the notices since the previous
    // Take.
    std::string Take() {
        std::string out = log;
        log.clear();
        return out;
    }
    // Sends one gesture phase straight to the view, with x and y in the view's own coordinates. A
    // whole pan needs the began, changed and ended kinds in that order.
    void Pan(uint32_t kind, int32_t x, int32_t y) {
        ZTGestureEventParameter g(kind);
        g.SetViewLocation(SPointD{double(x), double(y)});
        ZTEvent e;
        g.WriteTo(e);
        view->DispatchEvent(e);
    }
    // A positive count steps up and a negative one down. The event carries no position.
    void Wheel(int32_t steps, int32_t modifiers) {
        ZTMouseEventParameter wheel(MouseWheelEvent);
        wheel.SetWheelSteps(steps);
        wheel.SetModifiers(modifiers);
        ZTEvent e;
        wheel.WriteTo(e);
        view->DispatchEvent(e);
    }
    std::shared_ptr<ZTPopupSliderView> view;
    std::string log;
};

} // namespace

TEST_F(PopupSliderTest, StepMovesToTheNextMultipleLikeFloorDivision) {
    // Python's // rounds down for negative numbers too, where C++ division rounds toward zero:
    // stepping -5 down by 10 must give -10, not 0. Parts 0 and 1 go up, 2 and 3 go down, and 0 and
    // 3 take the large step. Going up from 15 by 10 gives 25, floored to 20. The change flag is
    // decided before clamping, so a step against a limit still prints 1.
    const char* model = R"PY(
import sys
for line in sys.stdin:
    part, value, small, large, lo, hi = map(int, line.split())
    s = large if part in (0, 3) else small
    if part in (0, 1):
        v = value + s
        if v % s != 0: v = (v // s) * s
    else:
        v = value - s if value % s == 0 else (value // s) * s
    if v == value:
        print(0, value)
    else:
        v = min(v, hi)
        v = max(v, lo)
        print(1, v)
)PY";
    // A fixed seed repeats the same cases from run to run, so a failing line can be reproduced.
    std::mt19937 random(25105);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(random); };
    std::vector<std::string> lines, got;
    for (int n = 0; n < 400; ++n) {
        // Every fifth case draws from the full 32-bit range, where value + step can pass
        // INT32_MAX. Python's integers do not overflow, so the view has to match by calculating
        // more widely than 32 bits.
        const bool wide = n % 5 == 0;
        const int32_t lo = int32_t(wide ? pick(INT32_MIN, 0) : pick(-200, 0));
        const int32_t hi = int32_t(wide ? pick(0, INT32_MAX) : pick(0, 200));
        const int32_t small = int32_t(wide ? pick(1, INT32_MAX) : pick(1, 30));
        const int32_t large = int32_t(wide ? pick(1, INT32_MAX) : pick(1, 60));
        const int32_t part = int32_t(pick(0, 3));
        // The view keeps its state from the previous case. Since lo is never above 0 and hi never
        // below it, the new minimum cannot pass the old maximum while the two are being replaced.
        view->SetMinimum(lo);
        view->SetMaximum(hi);
        view->SetValue(int32_t(pick(lo, hi)));
        view->SetSmallStep(small);
        view->SetLargeStep(large);
        // The model is given the value the view really holds, read back after clamping, so both
        // sides start from the same number.
        std::ostringstream in;
        in << part << " " << view->GetValue() << " " << small << " " << large << " " << lo << " " << hi;
        lines.push_back(in.str());
        const bool changed = view->Step(part, false);
        got.push_back(std::to_string(changed ? 1 : 0) + " " + std::to_string(view->GetValue()));
    }
    // All cases go through one Python run with one output line each. The sizes are asserted equal
    // before the loop indexes both lists.
    const auto expected = testkit::RunPython(model, lines);
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << lines[i];
}

TEST_F(PopupSliderTest, StepCasesAndLimits) {
    // The result text is the returned change flag followed by the value afterwards. With a step of
    // 10, -5 goes up to 5, which floors to 0, while going down it floors to -10.
    struct Case {
        int32_t value, part;
        const char* result;
    } cases[] = {
        {15, 1, "1 20"}, {15, 2, "1 10"}, {20, 2, "1 10"}, {-5, 2, "1 -10"}, {-5, 1, "1 0"},
        {100, 1, "1 100"},  // at the maximum: a change is reported though the value stays
        {-100, 2, "1 -100"},  // at the minimum
        {50, 4, "0 50"},   // not a button
    };
    // The maximum of 100 from SetUp still holds, so the cases run between -100 and 100.
    view->SetSmallStep(10);
    view->SetMinimum(-100);
    for (const Case& c : cases) {
        view->SetValue(c.value);
        const bool changed = view->Step(c.part, false);
        EXPECT_EQ(std::to_string(changed ? 1 : 0) + " " + std::to_string(view->GetValue()), c.result) << c.value;
    }
    // Finding a multiple of 0 would mean dividing by zero, so the view has to turn this step away
    // before the arithmetic.
    view->SetSmallStep(0);
    view->SetValue(30);
    EXPECT_FALSE(view->Step(1, false)) << "a step of 0 changes nothing";
    EXPECT_EQ(view->GetValue(), 30);
}

TEST_F(PopupSliderTest, AnEmptyRangeSitsAtTheBottomAndNeverChanges) {
    view->SetMinimum(7);
    view->SetMaximum(7);
    // 9 lies outside the range 7 to 7 and is clamped on the way in.
    view->SetValue(9);
    EXPECT_EQ(view->GetValue(), 7);
    // The position is counted in pixels up from the track's bottom, and here the range to divide
    // by is 0. The thumb's top is then 6 + 64 - 0 - 3 = 67.
    EXPECT_EQ(view->ThumbPosition(7), 0);
    EXPECT_EQ(viewtest::Rect(view->GetThumbRect()), "(2,67,14,73)") << "the thumb at the track's bottom";
    EXPECT_FALSE(view->SetValueFromY(10, false));
    for (int32_t part = 0; part < 4; ++part) {
        // The return value is not checked: a step that is clamped back at a limit may still report
        // a change. What matters is that the value stays 7.
        view->Step(part, false);
        EXPECT_EQ(view->GetValue(), 7);
    }
}

TEST_F(PopupSliderTest, PartsAndHeights) {
    // Each button is 16 x 16, left edge 18; their tops are 4, 21, 38 and 55; the thumb of 50 at 6 + 64 - 32 - 3.
    EXPECT_EQ(viewtest::Rect(view->GetButtonRect(2)), "(18,38,34,54)");
    EXPECT_EQ(viewtest::Rect(view->GetThumbRect()), "(2,35,14,41)");
    // The rectangles include their left and top edges but not the right and bottom ones: x 18 hits
    // a button and x 34 misses. Part 4 is the thumb, 5 the track and -1 nothing. The track can be
    // hit from x -2 to 17, two pixels beyond the view's left edge, and from y 6 to 69.
    struct Case {
        int32_t x, y, part;
    } cases[] = {
        {20, 5, 0}, {33, 36, 1}, {18, 38, 2}, {25, 70, 3}, {34, 38, -1}, {2, 35, 4}, {13, 40, 4},
        {-2, 10, 5}, {17, 10, 5}, {18, 10, 0}, {-3, 10, -1}, {8, 6, 5}, {8, 70, -1}, {8, 5, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(view->HitTestPart(c.x, c.y), c.part) << c.x << "," << c.y;
    view->SetMode(1);
    EXPECT_EQ(view->HitTestPart(20, 5), -1) << "no buttons in mode 1";
    // v = minimum + range x (70 - y) / 64, truncated and clamped.
    struct Height {
        // At y 37 the result is 100 x 33 / 64 = 51.56, cut to 51; at y 69 it is 1.56, cut to 1. At
        // y 0 the formula gives 109, which the clamp brings to 100.
        int32_t y, value;
    } heights[] = {{6, 100}, {70, 0}, {38, 50}, {37, 51}, {0, 100}, {90, 0}, {69, 1}};
    // 20 is none of the expected values, so the first height has to cause a real change.
    view->SetValue(20);
    for (const Height& h : heights) {
        view->SetValueFromY(h.y, false);
        EXPECT_EQ(view->GetValue(), h.value) << h.y;
    }
    // A range wider than 32 bits can hold in a product.
    view->SetMinimum(INT32_MIN);
    view->SetMaximum(INT32_MAX);
    view->SetValueFromY(38, false);
    // The range 4294967295 times 32 needs 64 bits. Divided by 64 it truncates to 2147483647, and
    // added to INT32_MIN that gives -1, which fits 32 bits again.
    EXPECT_EQ(view->GetValue(), INT32_MIN + int32_t((int64_t(UINT32_MAX) * 32) / 64));
}

TEST_F(PopupSliderTest, PressesDragsAndReleasesReportInOrder) {
    // A press on the track jumps and drags on; the release completes.
    Mouse(*view, LeftButtonDownEvent, 8, 22);
    // A press on the track moves the thumb under the pointer, so from then on the pressed part is
    // the thumb, 4.
    EXPECT_EQ(view->GetPressedPart(), 4);
    EXPECT_TRUE(view->IsCaptured());
    Mouse(*view, MouseMovedEvent, 8, 54);
    // The second move to the same height leaves the value at 25 and adds no notice.
    Mouse(*view, MouseMovedEvent, 8, 54);
    // The release completes with the value of the last move. Its own height, y 70, would have
    // meant 0.
    Mouse(*view, LeftButtonUpEvent, 30, 70);
    EXPECT_EQ(Take(), "changing 75; changing 25; changed 25; ");
    EXPECT_FALSE(view->IsCaptured());
    // A press on the thumb drags without a jump.
    view->SetValue(50);
    // y 38 is on the thumb of 50, which spans 35 to 41. Nothing changes on the press, yet the
    // release still reports a completed 50.
    Mouse(*view, LeftButtonDownEvent, 8, 38);
    EXPECT_EQ(Take(), "");
    Mouse(*view, LeftButtonUpEvent, 8, 38);
    EXPECT_EQ(Take(), "changed 50; ");
    // A press outside every part changes nothing and completes nothing.
    Mouse(*view, LeftButtonDownEvent, 36, 74);
    // No part was pressed, so this release has nothing to complete.
    Mouse(*view, LeftButtonUpEvent, 36, 74);
    EXPECT_EQ(Take(), "");
}

TEST_F(PopupSliderTest, AHeldButtonStepsThenRepeats) {
    Mouse(*view, LeftButtonDownEvent, 20, 25);  // small step up
    EXPECT_EQ(Take(), "changing 51; ");
    EXPECT_TRUE(view->HasTimer(ZTPopupSliderView::RepeatTimerId));
    ZTTimerEventParameter timer(TimerEvent);
    // The repeat is driven by hand-made timer events instead of waiting. The id passes through
    // uint32_t so that a negative one would not be sign-extended into the wider target.
    timer.SetTarget(uintptr_t(uint32_t(ZTPopupSliderView::RepeatTimerId)));
    ZTEvent tick;
    timer.WriteTo(tick);
    view->DispatchEvent(tick);
    view->DispatchEvent(tick);
    // The release stops the timer and sends one "changed" for the press and both repeats together.
    Mouse(*view, LeftButtonUpEvent, 20, 25);
    EXPECT_EQ(Take(), "changing 52; changing 53; changed 53; ");
    EXPECT_FALSE(view->HasTimer(ZTPopupSliderView::RepeatTimerId));
}

TEST_F(PopupSliderTest, TheWheelAndKeysStep) {
    view->SetSmallStep(5);
    view->SetLargeStep(20);
    // Each wheel event is a finished action, so it sends "changing" and "changed" together, unlike
    // a held key.
    Wheel(1, 0);
    EXPECT_EQ(Take(), "changing 55; changed 55; ");
    // From 55 a large step of 20 goes down to the next multiple, 40, not to 35.
    Wheel(-1, ZTTextInput::kShift);
    EXPECT_EQ(Take(), "changing 40; changed 40; ") << "Shift takes the large step";
    Wheel(0, 0);
    EXPECT_EQ(Take(), "");
    // Two key-downs before one key-up stand for a held key: every down steps by 5 and reports
    // "changing", and the single up reports "changed".
    Key(*view, KeyDownEvent, 121);
    Key(*view, KeyDownEvent, 121);
    Key(*view, KeyUpEvent, 121);
    EXPECT_EQ(Take(), "changing 45; changing 50; changed 50; ");
    // Here 50 drops to 40, the next multiple of 20. A small step would have stopped at 45.
    Key(*view, KeyDownEvent, 118);
    Key(*view, KeyUpEvent, 118);
    EXPECT_EQ(Take(), "changing 40; changed 40; ");
    Key(*view, KeyDownEvent, 117);
    Key(*view, KeyUpEvent, 117);
    EXPECT_EQ(Take(), "changing 60; changed 60; ");
    Key(*view, KeyDownEvent, 119);
    Key(*view, KeyUpEvent, 119);
    EXPECT_EQ(Take(), "") << "Left is not a slider key";
}

TEST_F(PopupSliderTest, APanJumpsFromTheTrackAndDrags) {
    // The heights match the mouse test: y 22 is (70 - 22) x 100 / 64 = 75 and y 54 is 25.
    Pan(PanBeganEvent, 8, 22);
    Pan(PanChangedEvent, 8, 54);
    Pan(PanEndedEvent, 8, 54);
    EXPECT_EQ(Take(), "changing 75; changing 25; changed 25; ");
    Pan(PanBeganEvent, 30, 74);
    // This point lies on the track and would give 100. Where the pan began decides whether it
    // drags, so later points cannot start one.
    Pan(PanChangedEvent, 8, 6);
    Pan(PanEndedEvent, 8, 6);
    EXPECT_EQ(Take(), "") << "a pan outside the track and thumb does nothing";
}

TEST_F(PopupSliderTest, ModeOneDragsFromTheStartAndEndsWithOkOnRelease) {
    root->calls.clear();
    // Switching to mode 1 is itself the press: the view captures the mouse and holds the thumb
    // without any button-down event.
    view->SetMode(1);
    EXPECT_TRUE(view->IsCaptured());
    EXPECT_EQ(view->GetPressedPart(), 4);
    // x 100 is far outside the view. While the mouse is captured just the height counts, and y 6
    // is the maximum.
    Mouse(*view, MouseMovedEvent, 100, 6);
    Mouse(*view, LeftButtonUpEvent, 100, 6);
    EXPECT_EQ(Take(), "changing 100; changed 100; ok; ");
}

TEST_F(PopupSliderTest, DrawsTrackThumbAndTheHotButton) {
    // Hovering makes the second button hot, which adds the Face call ahead of its triangle in the
    // expected list.
    Mouse(*view, MouseMovedEvent, 20, 25);
    const auto calls = DrawCalls(*view);
    std::string shapes;
    // Cuts each call after its second word, keeping the shape's name and first coordinate and
    // leaving colours out of the comparison. In the expected list the large steps draw two
    // triangles and the small ones a single triangle.
    for (const auto& c : calls) shapes += c.substr(0, c.find(' ', c.find(' ') + 1)) + "|";
    EXPECT_EQ(shapes,
              "F 0|FrameRect 0|F 6|F 2|FrameRect 2|FillTriangleUp 22|FillTriangleUp 22|Face 18|FillTriangleUp 22|"
              "FillTriangleDown 22|FillTriangleDown 22|FillTriangleDown 22|FrameRect 17|");
    // Mode 1: no buttons.
    view->SetMode(1);
    // Five is the number of calls ahead of the first triangle above, which leaves the track and
    // thumb.
    EXPECT_EQ(DrawCalls(*view).size(), 5u);
}

namespace {

// Loads a record into the view: a section of the button's class with the base view's record in entry 1.
void LoadRecord(ZTView& view, const fixture::Bytes& bytes) {
    auto data = std::make_shared<ZTDataStream>();
    data->Write(bytes.data(), int32_t(bytes.size()));
    ZTImportStream in(data);
    ZTImportResourceStream record(in);
    view.LoadFromResource(record, nullptr);
}

// The base view's record, with identifier 9 and its frame, sits in entry 1, and the button's own
// fields follow from entry 2. They are told apart by position, so a shorter list leaves the last
// ones absent.
fixture::Bytes ButtonSection(const std::string& name, const std::vector<fixture::Field>& own) {
    using namespace fixture;
    const Bytes properties = Record("", {Empty(), UInt32(9), Rect(0, 0, 20, 16), UInt32(0x60)});
    const Bytes base = Record("ZTView", {Empty(), Nested(properties), Int32(0), Nested(List({}))});
    std::vector<Field> fields{Empty(), Nested(base)};
    fields.insert(fields.end(), own.begin(), own.end());
    return Record(name, fields);
}

} // namespace

TEST_F(PopupSliderTest, TheButtonReadsItsRangeAndStepsFromItsSectionAndZeroForWhatIsAbsent) {
    using namespace fixture;
    auto button = ZTPopupSliderButton::Create();
    EXPECT_EQ(button->GetPageStep(), 10);
    EXPECT_EQ(button->GetStep(), 1);
    // The entries are minimum, maximum, page step, step and value. Each is 64 bits wide and cut to
    // its low 32: -5 survives the cut, and 0x100000040 becomes 0x40, which is 64.
    LoadRecord(*button, ButtonSection("ZTPopupSliderButton", {UInt64(uint64_t(-5)), UInt64(0x100000040ull), UInt64(25),
                                                              UInt64(5), UInt64(30)}));
    EXPECT_EQ(button->GetIdentifier(), 9u);
    EXPECT_EQ(button->GetMinimum(), -5);
    EXPECT_EQ(button->GetMaximum(), 64) << "the low 32 bits";
    EXPECT_EQ(button->GetPageStep(), 25);
    EXPECT_EQ(button->GetStep(), 5);
    EXPECT_EQ(button->GetValue(), 30);
    auto sparse = ZTPopupSliderButton::Create();
    // With the minimum alone in the section, both steps become 0 instead of keeping the 10 and 1
    // of a new button.
    LoadRecord(*sparse, ButtonSection("ZTPopupSliderButton", {UInt64(3)}));
    EXPECT_EQ(sparse->GetMinimum(), 3);
    EXPECT_EQ(sparse->GetPageStep(), 0) << "an absent entry reads as 0";
    EXPECT_EQ(sparse->GetStep(), 0);
    EXPECT_FALSE(ZTPopupSliderButton::SetValue(view, 3)) << "not a button";
}

TEST_F(PopupSliderTest, TheButtonsMarkerIsCentredAndMixedWhenDisabled) {
    auto button = Place(ZTPopupSliderButton::Create(), SRect{0, 100, 30, 120}, 3);
    auto shapes = [&] {
        std::string out;
        for (const auto& c : DrawCalls(*button)) out += c.substr(0, c.find(' ', c.find(' ') + 1)) + " ";
        return out;
    };
    const auto calls = DrawCalls(*button);
    ASSERT_EQ(calls.size(), 2u);
    // rfind with position 0 matches at the start alone, so this is a prefix test. The marker is 10
    // x 10: (30 - 10) / 2 = 10 from the left and (20 - 10) / 2 = 5 from the top.
    EXPECT_EQ(calls[1].rfind("FillTriangleRight 10 5 20 15 170 117 183 255", 0), 0u) << calls[1];
    Mouse(*button, MouseEnteredEvent, 5, 5);
    EXPECT_EQ(shapes(), "F 0 Face 0 FillTriangleRight 10 ");
    button->SetEnabled(false);
    const auto disabled = DrawCalls(*button);
    ASSERT_EQ(disabled.size(), 3u);
    EXPECT_EQ(disabled[1].rfind("Face 0 0 30 20 0 0 0 1", 0), 0u) << "the face without its enabled flag: " << disabled[1];
    // This requires just that the plain colour is gone; the mixed colour's numbers are left open.
    EXPECT_EQ(disabled[2].find("170 117 183"), std::string::npos) << "the marker colour is mixed: " << disabled[2];
    // On a 6 x 4 button the marker keeps its size: (6 - 10) / 2 = -2 and (4 - 10) / 2 = -3, so it
    // reaches past every edge.
    auto small = Place(ZTPopupSliderButton::Create(), SRect{40, 100, 46, 104}, 4);
    const auto tiny = DrawCalls(*small);
    ASSERT_EQ(tiny.size(), 2u);
    EXPECT_EQ(tiny[1].rfind("FillTriangleRight -2 -3 8 7 ", 0), 0u) << "centred, over the edges: " << tiny[1];
}
