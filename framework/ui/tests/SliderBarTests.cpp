// The slider bar: its metrics at two screen scales, its track, thumb and value at a point against a Python
// model, its notifications for each kind of input, and its drawing.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/controls/ZTSliderBar.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "testkit/ChildProcess.h"
#include "testkit/PythonOracle.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;

namespace {

// Checks the slider bar's metrics, geometry, input handling and drawing, largely as text:
// rectangles, notifications and draw calls become strings that are compared whole. The fixture
// places a horizontal 100 by 30 bar and gathers its notifications in order in one string, which
// Take returns and empties. Metrics are measured in a child process per screen scale, and geometry
// is compared with a Python model over random cases. The other tests dispatch events straight to
// the bar and check the value together with the notices.
std::string Text(const SRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Runs in a process of its own, so that each scale starts from fresh metrics. The desktop is set
// before the resolution is read, and the metrics are worked out last because they depend on it.
QV_CHILD_MAIN(SliderBarMetricsAt) {
    w32c::testinput::SetDesktop(args.at(0).c_str());
    InstallPlatformServices();
    InitializeScreenResolution();
    ZTSliderBar::InitMetrics();
    const SSliderBarMetrics& m = ZTSliderBar::GetMetrics();
    std::string out;
    // Each number is followed by a space, the last one too, which is why the expected strings end
    // in a space.
    for (int32_t v : {m.trackThickness, m.trackOffset, m.trackEndMargin, m.plainThumbLength, m.plainThumbHeight,
                      m.plainThumbOffset, m.markerThumbLength, m.markerThumbHeight, m.markerThumbOffset})
        out += std::to_string(v) + " ";
    testkit::ChildSend(out);
    return 0;
}

// Makes one string of the recorded calls, so that a test can search all of them with a single
// find.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "; ";
    return out;
}

// The names of the bar's notifications as they climb to the root.
std::string SliderNotice(uint64_t id) {
    if (id == kNotifySliderUserChanged.Get()) return "user";
    if (id == kNotifySliderValueChanged.Get()) return "value";
    if (id == kNotifySliderRangeChanged.Get()) return "range";
    if (id == kNotifySliderTrackingBegan.Get()) return "began";
    if (id == kNotifySliderTrackingEnded.Get()) return "ended";
    return "other";
}

// Gathers notices from two places, the bar's own sender and the root, into one string, so the
// order between the two is part of what a test checks.
class SliderBarTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        bar = Place(ZTSliderBar::Create(), SRect{0, 0, 100, 30});
        // The value notification is the bar's own and stops there; the root sees it on the bar's sender.
        bar->GetEventSender().ConnectKind(
            [this](ZTEvent& e) -> uint32_t {
                if (GetSenderId(e) == kNotifySliderValueChanged.Get()) notices += "value ";
                return 0;
            },
            ControlNotificationEvent);
        root->GetEventSender().ConnectKind(
            [this](ZTEvent& e) -> uint32_t {
                notices += SliderNotice(GetSenderId(e)) + " ";
                return 0;
            },
            ControlNotificationEvent);
    }
    int32_t Value() { return ZTSliderBar::GetValue(bar); }
    // Returns the notices so far and starts a new record. Called without using the result, it
    // discards what the preparation of a test caused.
    std::string Take() {
        std::string out = notices;
        notices.clear();
        return out;
    }
    // The flag alone does not bring the geometry up to date; the layout notification after it
    // does.
    void SetOption(uint32_t id, uint32_t on) {
        SetViewFlag(bar, id, on, true);
        bar->Notify(kNotifySliderLayoutChanged);
    }
    std::shared_ptr<ZTSliderBar> bar;
    std::string notices;
};

} // namespace

// The second row is the first times 1.5 with halves rounded up: 9 becomes 13.5 and so 14, 5
// becomes 8, and 20 becomes 30.
TEST(SliderBarMetrics, ScaleWithTheScreen) {
    struct Case {
        const char* desktop;
        const char* expected;
    } cases[] = {
        {"1920x1080@96", "9 5 6 4 20 0 12 6 14 "},
        {"1920x1080@144", "14 8 9 6 30 0 18 9 21 "},
    };
    for (const Case& c : cases) {
        testkit::ChildProcess child("SliderBarMetricsAt", {c.desktop});
        EXPECT_EQ(child.Expect(), c.expected) << c.desktop;
        EXPECT_EQ(child.Wait(), 0);
    }
}

TEST_F(SliderBarTest, ANewBarHasItsDefaultsAndItsClassName) {
    EXPECT_EQ(ZTSliderBar::GetMinimum(bar), 0);
    EXPECT_EQ(ZTSliderBar::GetMaximum(bar), 100);
    EXPECT_EQ(Value(), 0);
    EXPECT_EQ(ZTSliderBar::GetStep(bar), 1);
    EXPECT_EQ(ZTSliderBar::GetThumbStyle(bar), 0);
    EXPECT_FALSE(ZTSliderBar::IsVertical(bar));
    EXPECT_EQ(bar->GetMouseAcceptance(), 3u);
    EXPECT_EQ(bar->GetGestureAcceptance(), 3u);
    EXPECT_EQ(bar->GetFocusAcceptance(), 0u);
    ZTString name;
    bar->GetClassName(name);
    EXPECT_EQ(name.GetView(), u"ZTSliderBar");
    // The end margin of 6 leaves 6 to 94 across; the offset of 5 and the thickness of 9 give 5 to
    // 14 down.
    EXPECT_EQ(Text(bar->GetTrackRect()), "6,5,94,14");
    // The thumb is 4 long and centred on the track's start at 6, so it reaches 2 pixels past the
    // track, from 4 to 8.
    EXPECT_EQ(Text(bar->GetThumbRect()), "4,0,8,20") << "the thumb at the track's start";
    EXPECT_EQ(ZTSliderBar::GetValue(nullptr), 0);
    EXPECT_FALSE(ZTSliderBar::SetValue(nullptr, 3));
}

// Track, thumb and the value at a point over random sizes, ranges (some wider than 32 bits can add), values,
// orientations and thumb styles, at 96 and 144 dpi, against an independent model.
TEST_F(SliderBarTest, GeometryAndValueAtAPointMatchTheModel) {
    // The model does its sums in Python numbers, which do not overflow at 32 bits, and limits the
    // value only at the end. A track of zero length, as for a width of 12 at scale 1, gives the
    // range's start instead of a division by zero. A length below 1 puts the thumb at the start.
    const char* model = R"PY(
import math, sys
def s(n, f): return int(math.floor(n * f + 0.5))
def trunc(x): return int(math.trunc(x))
for line in sys.stdin:
    f, w, h, vert, style, start, length, value, px, py = line.split()
    f = float(f); w, h, vert, style, start, length, value, px, py = map(int, (w, h, vert, style, start, length, value, px, py))
    t, i, m, tall = s(9, f), s(5, f), s(6, f), s(20, f)
    if vert: T = (i, m, i + t, h - m)
    elif h >= tall: T = (m, i, w - m, i + t)
    else:
        b = math.ceil((h - t) / 2)
        T = (m, b, w - m, h - b)
    if style == 1: o, k, L = s(14, f), s(6, f), s(12, f)
    else: o, k, L = s(0, f), s(20, f), s(4, f)
    r = 0.0 if length < 1 else min(1.0, (value - start) / length)
    if vert:
        y = T[1] + trunc(r * (T[3] - T[1])) - trunc(L / 2)
        thumb = (o, y, o + k, y + L)
    else:
        k = min(k, h)
        x = T[0] + trunc(r * (T[2] - T[0]) + 0.5) - trunc(L / 2)
        thumb = (x, o, x + L, o + k)
    off, ext = (py - T[1], T[3] - T[1]) if vert else (px - T[0], T[2] - T[0])
    if ext == 0: v = start
    else:
        v = float(length) * float(off) / float(ext) + start
        v = trunc(v - 0.50000001 if v < 0 else v + 0.50000001)
        v = max(start, min(v, start + length, 2**31 - 1))
    print(",".join(map(str, T)), ",".join(map(str, thumb)), v)
)PY";
    std::mt19937 random(60141);
    // Works in 64 bits, so bounds built from a 32-bit length, such as three times it, cannot
    // overflow. The first bound must not exceed the second, as the distribution requires.
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(random); };
    std::vector<std::string> lines, got;
    for (double factor : {1.0, 1.5}) {
        UseScreenScale(factor);
        for (int n = 0; n < 200; ++n) {
            auto slider = Place(ZTSliderBar::Create(), SRect{0, 0, 1, 1}, 3);
            const int32_t w = int32_t(pick(0, 400)), h = int32_t(pick(0, 60));
            const bool vertical = pick(0, 1) == 1;
            // Style 2 is drawn from as well; the model treats any style other than 1 as the plain
            // thumb.
            const int32_t style = int32_t(pick(0, 2));
            // One case in five uses a wide range, where start plus length can reach 4147483647,
            // well past 32 bits.
            const bool wide = pick(0, 4) == 0;
            const int32_t start = int32_t(wide ? pick(-2000000000, 2000000000) : pick(-50, 50));
            // Lengths stop at -5 because the bounds for the value below cross under that: -5 gives
            // -3 to -2, but -6 would give -2 to -4, which is not a valid range.
            const int32_t length = int32_t(wide ? pick(-5, 2147483647) : pick(-3, 300));
            // The value may fall outside the range on both sides: a length of 100 gives offsets
            // from -55 to 155. The sum is made in 64 bits and then clamped to fit the setter.
            const int32_t value = int32_t(std::clamp<int64_t>(start + pick(-int64_t(length) / 2 - 5, int64_t(length) * 3 / 2 + 5),
                                                              INT32_MIN, INT32_MAX));
            const int32_t px = int32_t(pick(-20, w + 20)), py = int32_t(pick(-20, h + 20));
            slider->SetFrame(SRect{0, 0, w, h});
            SetViewFlag(slider, kPropertySliderVertical, vertical ? 1 : 0, true);
            ZTSliderBar::SetThumbStyle(slider, style);
            // Sent after the frame, the orientation and the style are all set, so the layout is
            // worked out from the final settings.
            slider->Notify(kNotifySliderLayoutChanged);
            // Takes a start and a length, unlike SetRange with its minimum and maximum, so it can
            // also carry the negative lengths of this test.
            ZTSliderBar::StoreRange(slider, SRange{start, length});
            ZTSliderBar::SetValue(slider, value);
            // The stream writes the bool as 0 or 1, which the model reads as a number.
            std::ostringstream in;
            in << factor << " " << w << " " << h << " " << vertical << " " << style << " " << start << " " << length
               << " " << value << " " << px << " " << py;
            lines.push_back(in.str());
            got.push_back(Text(slider->GetTrackRect()) + " " + Text(slider->GetThumbRect()) + " " +
                          std::to_string(slider->ValueAtPoint(px, py)));
            // Keeps the 400 sliders from piling up under the root.
            slider->RemoveFromParent();
        }
    }
    const std::vector<std::string> expected = testkit::RunPython(model, lines);
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << lines[i];
}

TEST_F(SliderBarTest, PressesTrackThePointAndReportInOrder) {
    // The stored value is the distance into the 88-pixel track, scaled to 100 and rounded: x 7
    // gives 1 / 88 or 1.14, so 1; x 93 gives 98.86, so 99. Points beyond the ends clamp: x 95
    // would give 101 and is held at 100.
    struct Case {
        int32_t x;
        int32_t stored;
        const char* notices;
    } cases[] = {
        {50, 50, "began value user ended "},
        {7, 1, "began value user ended "},
        {93, 99, "began value user ended "},
        {0, 0, "began value user ended "},
        {95, 100, "began value user ended "},
        {95, 100, "began ended "},  // a press at the current value
    };
    for (const Case& c : cases) {
        if (c.x == 0) ZTSliderBar::SetValue(bar, 10);
        // Drops the notice of the SetValue just above.
        Take();
        Mouse(*bar, LeftButtonDownEvent, c.x, 10);
        EXPECT_TRUE(bar->IsTracking());
        Mouse(*bar, LeftButtonUpEvent, c.x, 10);
        EXPECT_FALSE(bar->IsTracking());
        EXPECT_EQ(Value(), c.stored) << c.x;
        // Tracking begins before the value changes and ends after the user notice. In the last
        // case the value is already 100, so the two middle notices are missing.
        EXPECT_EQ(Take(), c.notices) << c.x;
    }
    // Drag: the value follows the pointer only while tracking.
    Mouse(*bar, LeftButtonDownEvent, 50, 10);
    Mouse(*bar, MouseMovedEvent, 72, 10);
    // (72 - 6) * 100 / 88 = 75.
    EXPECT_EQ(Value(), 75);
    Mouse(*bar, LeftButtonUpEvent, 72, 10);
    // The button is up, so this move must leave the value alone; following it would give 5.
    Mouse(*bar, MouseMovedEvent, 10, 10);
    EXPECT_EQ(Value(), 75);
    Take();
    Mouse(*bar, LeftButtonDoubleClickEvent, 20, 10);
    Mouse(*bar, LeftButtonUpEvent, 20, 10);
    EXPECT_EQ(Value(), 75) << "a double click neither tracks nor moves";
    EXPECT_EQ(Take(), "");
}

TEST_F(SliderBarTest, CaptureLossEndsTheDragOnceAndTheWheelWaitsForIt) {
    Mouse(*bar, LeftButtonDownEvent, 50, 10);
    Mouse(*bar, MouseWheelEvent, 50, 10);
    // Clears the notices of the press, leaving the record empty for the capture loss.
    Take();
    ZTMouseEventParameter wheel(MouseWheelEvent);
    wheel.SetWheelSteps(1);
    // The same event is sent twice, once during the drag and once after it, so the tracking state
    // is the only thing that makes the results differ.
    ZTEvent turn;
    wheel.WriteTo(turn);
    bar->DispatchEvent(turn);
    EXPECT_EQ(Value(), 50) << "the wheel is ignored during a drag";
    Mouse(*bar, MouseCaptureLostEvent, 0, 0);
    // Losing the capture ends the drag by itself. The release that follows must not report a
    // second end.
    EXPECT_EQ(Take(), "ended ");
    Mouse(*bar, LeftButtonUpEvent, 80, 10);
    EXPECT_EQ(Value(), 50) << "the release after the loss does nothing";
    EXPECT_EQ(Take(), "");
    bar->DispatchEvent(turn);
    EXPECT_EQ(Value(), 51);
    EXPECT_EQ(Take(), "value user ");
}

TEST_F(SliderBarTest, KeysStepWithinTheRangeAndAZeroStepChangesNothing) {
    // An empty notices string means that a key which leaves the value as it was reports nothing,
    // whether because of a limit, a zero step or an unrelated key.
    struct Case {
        int32_t start, code, step;
        int32_t after;
        const char* notices;
    } cases[] = {
        {50, 120, 1, 51, "value user "},  // Right
        {50, 121, 5, 55, "value user "},  // Up
        {50, 119, 5, 45, "value user "},  // Left
        {50, 122, 1, 49, "value user "},  // Down
        {100, 120, 1, 100, ""},           // Right at the maximum
        {0, 122, 1, 0, ""},               // Down at the minimum
        {50, 120, 0, 50, ""},
        {50, 95, 1, 50, ""},              // Space is not a slider key
        {98, 121, 2147483647, 100, "value user "},  // a sum past 32 bits clamps to the maximum
    };
    for (const Case& c : cases) {
        ZTSliderBar::SetValue(bar, c.start);
        ZTSliderBar::SetStep(bar, c.step);
        Take();
        Key(*bar, KeyDownEvent, c.code);
        // The release is sent as well, so a reaction to it would show up as a second step or extra
        // notices.
        Key(*bar, KeyUpEvent, c.code);
        EXPECT_EQ(Value(), c.after) << c.code << " step " << c.step;
        EXPECT_EQ(Take(), c.notices) << c.code << " step " << c.step;
    }
    ZTSliderBar::SetStep(bar, 0);
    ZTMouseEventParameter wheel(MouseWheelEvent);
    // The value is 100 here, left by the last case, and negative steps lower it; a step that was
    // not zero would therefore be noticed.
    wheel.SetWheelSteps(-2);
    ZTEvent turn;
    wheel.WriteTo(turn);
    bar->DispatchEvent(turn);
    EXPECT_EQ(Value(), 100) << "the wheel with step 0";
}

TEST_F(SliderBarTest, APressTakesTheFocusOnlyWhenTheBarAcceptsIt) {
    // Calls recorded while the fixture was set up must not count in the searches below.
    root->calls.clear();
    Mouse(*bar, LeftButtonDownEvent, 50, 10);
    Mouse(*bar, LeftButtonUpEvent, 50, 10);
    EXPECT_EQ(Joined(root->calls).find("SetFocus"), std::string::npos);
    // Bit 0 of the acceptance is what lets a press take the focus. The default is 0, and 64
    // further down shows that a nonzero value is not enough.
    bar->SetFocusAcceptance(1);
    Mouse(*bar, LeftButtonDownEvent, 50, 10);
    Mouse(*bar, LeftButtonUpEvent, 50, 10);
    EXPECT_NE(Joined(root->calls).find("SetFocus 2"), std::string::npos);
    bar->SetFocusAcceptance(64);
    root->calls.clear();
    Mouse(*bar, LeftButtonDownEvent, 50, 10);
    EXPECT_EQ(Joined(root->calls).find("SetFocus"), std::string::npos) << "bit 6 alone does not count";
}

TEST_F(SliderBarTest, AnEmptyRangeKeepsTheThumbAtTheStartAndEveryPressAtIt) {
    // Minimum and maximum are equal, so the length is 0 and the thumb's place cannot be found by
    // dividing by it.
    ZTSliderBar::SetRange(bar, 20, 20);
    ZTSliderBar::SetValue(bar, 20);
    EXPECT_EQ(Text(bar->GetThumbRect()), "4,0,8,20");
    for (int32_t x : {0, 50, 99}) {
        Mouse(*bar, LeftButtonDownEvent, x, 10);
        Mouse(*bar, LeftButtonUpEvent, x, 10);
        EXPECT_EQ(Value(), 20);
    }
    // A range whose end lies past 32 bits: the maximum is kept within them.
    ZTSliderBar::StoreRange(bar, SRange{INT32_MAX - 10, 100});
    EXPECT_EQ(ZTSliderBar::GetMaximum(bar), INT32_MAX);
    // The point is beyond the track's end at 94, so the press asks for more than the maximum and
    // is held there.
    Mouse(*bar, LeftButtonDownEvent, 99, 10);
    Mouse(*bar, LeftButtonUpEvent, 99, 10);
    EXPECT_EQ(Value(), INT32_MAX);
    Key(*bar, KeyDownEvent, 121);
    EXPECT_EQ(Value(), INT32_MAX) << "a step past 32 bits stays at the maximum";
}

TEST_F(SliderBarTest, DrawsTrackAndThumbInTheShadesOfItsState) {
    ZTSliderBar::SetValue(bar, 50);
    const auto plain = DrawCalls(*bar);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0].rfind("F 6 5 94 14 ", 0), 0u) << plain[0];
    EXPECT_EQ(plain[1], "FrameRect 6 5 94 14 1");
    // Half of the 88-pixel track is 44, which puts the middle at 6 + 44 = 50 and the thumb from 48
    // to 52.
    EXPECT_EQ(plain[2].rfind("F 48 0 52 20 ", 0), 0u) << plain[2];
    // Cuts each line after its bottom coordinate, 20 or 14, so that just the fill is compared.
    EXPECT_EQ(plain[2].substr(plain[2].find(" 20 ") + 4), plain[0].substr(plain[0].find(" 14 ") + 4)) << "thumb and track share the fill";
    EXPECT_EQ(plain[3], "FrameRect 48 0 52 20 1");
    // The marker thumb: an upward triangle under the track, outlined.
    ZTSliderBar::SetThumbStyle(bar, 1);
    bar->Notify(kNotifySliderLayoutChanged);
    const auto marker = DrawCalls(*bar);
    ASSERT_EQ(marker.size(), 4u);
    // The marker is 12 long and 6 high at offset 14: centred on 50 it covers 44 to 56. The second
    // triangle lies one pixel inside the first, which leaves the outline showing.
    EXPECT_EQ(marker[2].rfind("FillTriangleUp 44 14 56 20 ", 0), 0u) << marker[2];
    EXPECT_EQ(marker[3].rfind("FillTriangleUp 45 15 55 19 ", 0), 0u) << marker[3];
    SetOption(kPropertySliderVertical, 1);
    bar->SetFrame(SRect{0, 0, 30, 100});
    const auto vertical = DrawCalls(*bar);
    ASSERT_EQ(vertical.size(), 4u);
    // Turned upright the track runs from 6 to 94 down the 100-pixel height, so the same sums give
    // 44 to 56, now in y, with the thumb at x 14 to 20.
    EXPECT_EQ(vertical[2].rfind("FillTriangleLeft 14 44 20 56 ", 0), 0u) << vertical[2];
    // Disabled: the track's frame alone.
    bar->SetEnabled(false);
    const auto disabled = DrawCalls(*bar);
    // The fill and the thumb are left out, so one call remains of the four.
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(disabled[0].rfind("FrameRect", 0), 0u);
    bar->SetEnabled(true);
    // The thumb on hover only.
    SetOption(kPropertySliderThumbOnHover, 1);
    // Two calls draw the track; the thumb's two come back while the pointer is over the bar.
    EXPECT_EQ(DrawCalls(*bar).size(), 2u);
    Mouse(*bar, MouseEnteredEvent, 5, 5);
    EXPECT_TRUE(bar->IsHovered());
    EXPECT_EQ(DrawCalls(*bar).size(), 4u);
    Mouse(*bar, MouseExitedEvent, 5, 5);
    EXPECT_EQ(DrawCalls(*bar).size(), 2u);
}

TEST_F(SliderBarTest, AFocusedBarFramesInTheFocusColour) {
    // The two draws differ in the flag of value 2 alone, so a difference between them comes from
    // the focus.
    const auto focused = DrawCalls(*bar, 3);
    const auto plain = DrawCalls(*bar, 1);
    ASSERT_EQ(focused.size(), 4u);
    EXPECT_EQ(focused[0], plain[0]) << "the fill does not change";
}

TEST_F(SliderBarTest, APanTracksEachOfItsPoints) {
    // The second x goes in as the previous location. It stays at 30 while the values follow x, so
    // the bar goes by the current point and not by the distance moved.
    auto pan = [&](uint32_t kind, double x, double px) {
        ZTGestureEventParameter g(kind);
        g.SetViewLocation(SPointD{x, 10});
        g.SetPreviousViewLocation(SPointD{px, 10});
        ZTEvent e;
        g.WriteTo(e);
        bar->DispatchEvent(e);
    };
    Take();
    pan(PanBeganEvent, 30, 30);
    // (30 - 6) * 100 / 88 = 27.27, stored as 27; x 60 gives 61.36 and so 61.
    EXPECT_EQ(Value(), 27);
    pan(PanChangedEvent, 60, 30);
    EXPECT_EQ(Value(), 61);
    pan(PanEndedEvent, 72, 30);
    EXPECT_EQ(Value(), 75);
    EXPECT_FALSE(bar->IsTracking());
    // The ending point is tracked as well before the end is reported, hence three pairs of value
    // and user for three events.
    EXPECT_EQ(Take(), "began value user value user value user ended ");
}
