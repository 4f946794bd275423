// The scroll bar: geometry against a model written from the rules, the value rules, pressing, repeating,
// dragging, wheel and pan input, and its drawing.
#include <random>

#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTScrollBar.h"
#include "framework/ui/tests/ScrollTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace scrolltest;

const char* const kGeometryModel = R"(
import sys
def parts(o, L, A, value, page, rng):
    if o not in (1, 2):
        return [A, 0, 0, 0] + [(0, 0)] * 5
    T = max(L - 2 * A, 0)
    t = 0
    if not (page >= rng or rng <= 0 or T <= A):
        t = max(T * page // rng, A)
        if T - t > rng - page:
            t = T - (rng - page)
    off = 0
    if not (page >= rng or rng < 1 or T < 1 or t < 1):
        off = (T - t) * value // (rng - page) if T - t < rng - page else value
    def span(a, b):
        return (a, b) if a < b else (0, 0)
    return [A, T, t, off, span(0, A), span(L - A, L), span(A, A + off), span(A + off + t, L - A), span(A + off, A + off + t)]
def drag(pv, d, F, N):
    if F >= N:
        v = pv + d
    else:
        p = pv * F // N + d
        v = 0 if p < 0 else min(p, F) * N // F
    return max(0, min(v, N))
for line in sys.stdin:
    o, L, A, value, page, rng, pv, d = map(int, line.split())
    g = parts(o, L, A, value, page, rng)
    spans = ' '.join('%d %d' % s for s in g[4:])
    F = g[1] - g[2]
    N = rng - page
    dv = drag(pv, d, F, N) if (page < rng and rng > 0 and g[1] > 0 and g[2] > 0) else -1
    print(g[0], g[1], g[2], g[3], spans, dv)
)";

std::string Along(const SRect& r, uint32_t orientation) {
    if (r.IsEmpty()) return "0 0";
    return orientation == 1 ? std::to_string(r.left) + " " + std::to_string(r.right)
                            : std::to_string(r.top) + " " + std::to_string(r.bottom);
}

TEST(ScrollBarGeometry, PartsAndDragFollowTheModelOverRandomBars) {
    std::mt19937 random(56131);
    std::vector<std::string> input, mine;
    for (int i = 0; i < 3000; ++i) {
        const uint32_t o = i % 17 == 0 ? 3 : 1 + random() % 2;
        const int32_t L = int32_t(random() % 400);
        const int32_t A = 12 + int32_t(random() % 7);
        // Large ranges too: the products need more than 32 bits.
        const int64_t range = i % 5 == 0 ? int64_t(random() % 2000000000) : int64_t(random() % 600) - 20;
        const int64_t page = range > 0 ? int64_t(random() % uint64_t(range + 40)) : int64_t(random() % 50);
        const int64_t top = std::max<int64_t>(range - page, 0);
        const int64_t value = top > 0 ? int64_t(random() % uint64_t(top + 1)) : 0;
        const int64_t pressValue = top > 0 ? int64_t(random() % uint64_t(top + 1)) : 0;
        const int64_t d = int64_t(random() % 500) - 250;
        input.push_back(std::to_string(o) + " " + std::to_string(L) + " " + std::to_string(A) + " " + std::to_string(value) +
                        " " + std::to_string(page) + " " + std::to_string(range) + " " + std::to_string(pressValue) + " " +
                        std::to_string(d));
        const SRect bounds = o == 1 ? SRect{0, 0, L, 12} : SRect{0, 0, 12, L};
        const SScrollBarGeometry g = SScrollBarGeometry::Compute(o, bounds, A, value, page, range);
        std::string line = std::to_string(g.arrow) + " " + std::to_string(g.track) + " " + std::to_string(g.thumbLength) +
                           " " + std::to_string(g.thumbOffset);
        for (const SRect* r : {&g.lineUp, &g.lineDown, &g.pageUp, &g.pageDown, &g.thumb}) line += " " + Along(*r, o);
        const bool drags = page < range && range > 0 && g.track > 0 && g.thumbLength > 0;
        line += " " + std::to_string(drags ? ScrollBarDragValue(pressValue, d, g.track - g.thumbLength, range - page) : -1);
        mine.push_back(line);
    }
    const std::vector<std::string> model = testkit::RunPython(kGeometryModel, input);
    ASSERT_EQ(model.size(), mine.size());
    int wrong = 0;
    for (size_t i = 0; i < mine.size(); ++i)
        if (model[i] != mine[i] && wrong++ < 5) ADD_FAILURE() << input[i] << ": " << mine[i] << " model " << model[i];
    EXPECT_EQ(wrong, 0);
}

TEST(ScrollBarGeometry, EveryValueStepMovesTheThumbOnePixelWhenTheRangeIsShort) {
    const SScrollBarGeometry g = SScrollBarGeometry::Compute(1, SRect{0, 0, 224, 12}, 12, 7, 100, 120);
    EXPECT_EQ(g.track, 200);
    EXPECT_EQ(g.thumbLength, 180);
    EXPECT_EQ(g.thumb, (SRect{19, 0, 199, 12}));
}

class ScrollBarTest : public ScrollTest {
protected:
    void SetUp() override {
        ScrollTest::SetUp();
        bar = Place(ZTScrollBar::Create(), SRect{0, 0, 224, 12});
        ZTScrollBar::SetOrientation(bar, 1);
        ZTScrollBar::SetRange(bar, 1000);
        ZTScrollBar::SetPageSize(bar, 100);
        log = std::make_unique<NotificationLog>(*root, std::map<uint32_t, std::string>{
                                                           {kNotifyScrollBarValueChanged, "changed"},
                                                           {kNotifyScrollBarTrackingBegan, "began"},
                                                           {kNotifyScrollBarTrackingEnded, "ended"},
                                                           {kNotifyScrollBarLineUp, "lineup"},
                                                           {kNotifyScrollBarLineDown, "linedown"},
                                                           {kNotifyScrollBarPageUp, "pageup"},
                                                           {kNotifyScrollBarPageDown, "pagedown"}});
    }
    void TearDown() override {
        log.reset();
        bar.reset();
        ScrollTest::TearDown();
    }
    int32_t Value() { return ZTScrollBar::GetValue(bar); }
    std::shared_ptr<ZTScrollBar> bar;
    std::unique_ptr<NotificationLog> log;
};

TEST_F(ScrollBarTest, CreationSetsTheWordsAndTheDefaults) {
    EXPECT_EQ(bar->GetMouseAcceptance(), 7u);
    EXPECT_EQ(bar->GetFocusAcceptance(), 0u);
    EXPECT_EQ(bar->GetGestureAcceptance(), 3u);
    EXPECT_EQ(ZTScrollBar::GetLineStep(bar), 1);
    EXPECT_FALSE(ZTScrollBar::GetWheelReversed(bar));
    EXPECT_EQ(ZTScrollBar::GetValue(nullptr), 0);
}

TEST_F(ScrollBarTest, ValuesAreKeptInsideTheRangeWithoutNotifying) {
    ZTScrollBar::SetRange(bar, 300);
    ZTScrollBar::SetValue(bar, 500);
    EXPECT_EQ(Value(), 200);
    ZTScrollBar::SetValue(bar, -5);
    EXPECT_EQ(Value(), 0);
    ZTScrollBar::SetValue(bar, 150);
    ZTScrollBar::SetPageSize(bar, 250);
    EXPECT_EQ(Value(), 50) << "a larger page lowers the largest value";
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(ScrollBarTest, ABarWithoutOrientationHasNoPartsAndDrawsOnlyItsTrack) {
    auto plain = Place(ZTScrollBar::Create(), SRect{0, 20, 200, 32}, 3);
    ZTScrollBar::SetRange(plain, 1000);
    ZTScrollBar::SetPageSize(plain, 100);
    int32_t code = 0;
    for (int x = 0; x < 200; x += 7) EXPECT_FALSE(plain->HitTest(code, SPoint{x, 5}));
    const auto calls = DrawCalls(*plain);
    for (const auto& c : calls) EXPECT_TRUE(c.rfind("Bevel", 0) == 0 || c.rfind("F ", 0) == 0) << c;
}

TEST_F(ScrollBarTest, ArrowStepsOnceThenRepeatsAfterHalfASecondEveryTenthOfASecond) {
    ZTScrollBar::SetLineStep(bar, 5);
    Mouse(*bar, LeftButtonDownEvent, 218, 5);
    EXPECT_EQ(Value(), 5);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"began", "linedown", "changed"}));
    RunTimer(*bar, kTimerScrollBarRepeat, 400);
    EXPECT_EQ(Value(), 5) << "no repeat before 500 ms";
    RunTimer(*bar, kTimerScrollBarRepeat, 100);
    EXPECT_EQ(Value(), 10);
    RunTimer(*bar, kTimerScrollBarRepeat, 300);
    EXPECT_EQ(Value(), 25);
    Mouse(*bar, LeftButtonUpEvent, 218, 5);
    EXPECT_EQ(log->lines.back(), "ended");
    RunTimer(*bar, kTimerScrollBarRepeat, 300);
    EXPECT_EQ(Value(), 25);
}

TEST_F(ScrollBarTest, AnsweredStepNotificationsStopScrollingButKeepComing) {
    log->answers.insert("linedown");
    Mouse(*bar, LeftButtonDownEvent, 218, 5);
    RunTimer(*bar, kTimerScrollBarRepeat, 1000);
    EXPECT_EQ(Value(), 0);
    EXPECT_EQ(log->Count("linedown"), 7) << "the press, then 500 to 1000 ms";
    EXPECT_EQ(log->Count("changed"), 0);
}

TEST_F(ScrollBarTest, TrackRepeatStopsUnderThePointerAndResumesWithoutNewDelay) {
    // Thumb 20 px at offset 0: the track past it pages down.
    Mouse(*bar, LeftButtonDownEvent, 150, 5);
    EXPECT_EQ(Value(), 100);
    RunTimer(*bar, kTimerScrollBarRepeat, 1000);
    // The thumb reached the pointer: repeating stopped there.
    const int32_t stopped = Value();
    EXPECT_GT(stopped, 100);
    EXPECT_FALSE(bar->IsRepeatRunning());
    const SRect thumb = bar->GetGeometry().thumb;
    EXPECT_LE(thumb.left, 150 + 20);
    // Back onto the track after the thumb: the next tick pages again.
    Mouse(*bar, MouseMovedEvent, 205, 5);
    EXPECT_TRUE(bar->IsRepeatRunning());
    RunTimer(*bar, kTimerScrollBarRepeat, 100);
    EXPECT_EQ(Value(), stopped + 100);
}

TEST_F(ScrollBarTest, APageCoveringTheRangeNotifiesTrackClicksButNeverMoves) {
    ZTScrollBar::SetPageSize(bar, 1000);
    bar->GetVault();
    ZTScrollBar::SetRange(bar, 1000);
    // No thumb: the whole track is the page-down part.
    Mouse(*bar, LeftButtonDownEvent, 100, 5);
    EXPECT_EQ(Value(), 0);
    EXPECT_EQ(log->Count("pagedown"), 1);
    const auto calls = DrawCalls(*bar);
    for (const auto& c : calls) EXPECT_EQ(c.find("Triangle"), std::string::npos) << c;
}

TEST_F(ScrollBarTest, ThumbDragFollowsThePointerAndCaptureLossEndsQuietly) {
    const SRect thumb = bar->GetGeometry().thumb;
    Mouse(*bar, LeftButtonDownEvent, thumb.left + 2, 5);
    EXPECT_EQ(root->calls.back(), "SetFocus 2");
    Mouse(*bar, MouseMovedEvent, thumb.left + 2 + 90, 5);
    // Free track 180 px for 900 values.
    EXPECT_EQ(Value(), 450);
    Mouse(*bar, MouseMovedEvent, thumb.left + 2 + 500, 5);
    EXPECT_EQ(Value(), 900);
    ZTEvent lost(MouseCaptureLostEvent);
    ZTMouseEventParameter(MouseCaptureLostEvent).WriteTo(lost);
    bar->DispatchEvent(lost);
    EXPECT_EQ(bar->GetPressedPart(), 0u);
    EXPECT_EQ(log->Count("ended"), 0);
}

TEST_F(ScrollBarTest, WheelScrollsByLineStepsAgainstTheTurnUnlessReversed) {
    ZTScrollBar::SetValue(bar, 500);
    ZTScrollBar::SetLineStep(bar, 10);
    Wheel(*bar, 100, 5, 1);
    EXPECT_EQ(Value(), 490);
    ZTScrollBar::SetWheelReversed(bar, true);
    Wheel(*bar, 100, 5, 2);
    EXPECT_EQ(Value(), 510);
    Mouse(*bar, LeftButtonDownEvent, 218, 5);
    const int32_t held = Value();
    Wheel(*bar, 100, 5, 3);
    EXPECT_EQ(Value(), held) << "ignored while a part is pressed";
}

TEST_F(ScrollBarTest, PanOnTheTrackDragsTheThumbFromItsCentre) {
    const SRect thumb = bar->GetGeometry().thumb;
    Pan(*bar, PanBeganEvent, SPoint{150, 5});
    EXPECT_EQ(bar->GetPressedPart(), uint32_t(kScrollBarPartThumb));
    Pan(*bar, PanChangedEvent, SPoint{thumb.Center().x + 18, 5});
    EXPECT_EQ(Value(), 90);
    Pan(*bar, PanEndedEvent, SPoint{0, 0});
    EXPECT_EQ(log->lines, (std::vector<std::string>{"began", "changed", "ended"}));
    Pan(*bar, PanBeganEvent, SPoint{3, 5});
    EXPECT_EQ(bar->GetPressedPart(), 0u) << "not on an arrow";
}

TEST_F(ScrollBarTest, DrawsThePlainAndTheInteractiveLook) {
    const auto plain = DrawCalls(*bar);
    ASSERT_FALSE(plain.empty());
    const std::string all = [&] {
        std::string s;
        for (const auto& c : plain) s += c + "\n";
        return s;
    }();
    EXPECT_NE(all.find("TriangleLeft"), std::string::npos) << all;
    EXPECT_NE(all.find("TriangleRight"), std::string::npos) << all;
    EXPECT_EQ(all.find("Glow"), std::string::npos) << all;
    Mouse(*bar, MouseMovedEvent, 218, 5);
    const auto hovered = DrawCalls(*bar);
    std::string h;
    for (const auto& c : hovered) h += c + "\n";
    EXPECT_NE(h.find("Glow 212 0 224 12"), std::string::npos) << h;
    // A thumb of 20 px, 14 after the inset: a three-line grip.
    int grips = 0;
    for (const auto& c : plain) grips += c.rfind("Bevel", 0) == 0 && c.find(" 1 0 ") != std::string::npos;
    EXPECT_EQ(grips, 3) << all;
}

} // namespace

namespace {

TEST_F(ScrollBarTest, AHeldTrackPartDarkensItsHalf) {
    ZTShadeColors shades;
    ZTShadeColors::Make(shades, controltest::Entry(5), 1, 0);
    Mouse(*bar, LeftButtonDownEvent, 150, 5);
    Mouse(*bar, MouseMovedEvent, 205, 5);
    std::vector<std::string> fills;
    for (const auto& c : DrawCalls(*bar))
        if (c.rfind("F ", 0) == 0) fills.push_back(c);
    ASSERT_EQ(fills.size(), 2u);
    const SPoint centre = bar->GetGeometry().thumb.Center();
    // Two halves split at the thumb's centre, each inside a two-ring frame; the pressed one darker.
    EXPECT_EQ(fills[0], "F 2 2 " + std::to_string(centre.x - 2) + " 10 " + controltest::Color(shades.dark) + " 255");
    EXPECT_EQ(fills[1], "F " + std::to_string(centre.x + 2) + " 2 222 10 " + controltest::Color(shades.shadow) + " 255");
}

} // namespace
