// The number-entry panel built from the framework's keypad layout in a real window: its parts, its keys and
// arrows worked by injected input on the test clock, the slider and the number converted both ways against
// Python's exact fractions, and the scaling of its layout.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "framework/app/ZTEventSender.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTNumberEditView.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/controls/ZTSliderBar.h"
#include "framework/ui/tests/NumberEntryTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Whole numbers keep their denominator, so 5 reads "5/1". The Python model prints the same form
// from fractions in lowest terms, which lets the two sides be compared as strings.
std::string Fraction(const ZTRational& v) { return std::to_string(v.numerator()) + "/" + std::to_string(v.denominator()); }

// Puts one panel into the open window with number type 3, limits 0 to 100 and value 5, and
// collects each number the panel announces as text in announced.
class NumberEditPanel : public numbertest::NumberEntryWindow {
protected:
    void SetUp() override {
        NumberEntryWindow::SetUp();
        panel = Add(ZTNumberEditView::Create(), SRect{0, 0, 280, 180});
        // The value popup event carries other senders too, so the id is checked before the number
        // is read. Each entry ends in a space, and a run of announcements therefore reads like
        // "7/1 72/1 ".
        panel->GetEventSender().ConnectKind(
            [this](ZTEvent& e) -> uint32_t {
                ZTRational v(0);
                if (GetSenderId(e) == kValuePopupValue.Get() && GetValuePopupValue(e, v)) announced += Fraction(v) + " ";
                return 0;
            },
            kEventValuePopup);
        // The listener is already connected here, yet the key test later finds only typed numbers
        // in its first Take(): setting the type, the limits or the value announces nothing.
        ZTNumberEditView::SetNumberType(panel, 3);
        ZTNumberEditView::SetMinimum(panel, ZTRational(0));
        ZTNumberEditView::SetMaximum(panel, ZTRational(100));
        ZTNumberEditView::SetValue(panel, ZTRational(5));
        Settle();
    }
    std::string Text() { return texttest::Utf8(panel->GetEditBox()->GetTextRef()); }
    // Clicks the middle of a part by injected input, so hit testing and capture take part. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void ClickOn(uint32_t id) {
        const auto view = panel->FindViewById(id);
        ASSERT_TRUE(view) << id;
        const SRect b = view->GetBounds();
        const SPoint at = Screen(view, b.right / 2, b.bottom / 2);
        ti::Click(at.x, at.y);
        Settle();
    }
    // Empties the record as it returns it, so each expectation sees only what was announced since
    // the last call.
    std::string Take() {
        std::string out = announced;
        announced.clear();
        return out;
    }
    std::shared_ptr<ZTNumberEditView> panel;
    std::string announced;
};

} // namespace

TEST_F(NumberEditPanel, TheKeypadComesFromTheLayoutWithItsArrowsReplaced) {
    ASSERT_TRUE(panel->GetEditBox());
    ASSERT_TRUE(panel->GetSlider());
    EXPECT_EQ(ZTSliderBar::GetMaximum(panel->GetSlider()), 100000);
    EXPECT_EQ(ZTSliderBar::GetThumbStyle(panel->GetSlider()), 1);
    // The cast gives null for a view of another class, so this proves that the id now belongs to
    // an arrow view and not to a plain layout part.
    auto up = std::dynamic_pointer_cast<ZTNumberEditInnerArrowView>(panel->FindViewById(0x40006));
    auto down = std::dynamic_pointer_cast<ZTNumberEditInnerArrowView>(panel->FindViewById(0x40004));
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->GetDirection(), 1);
    EXPECT_EQ(down->GetDirection(), 3);
    EXPECT_EQ(up->GetParent(), panel->FindViewById(0x40002)) << "the arrow stands in its placeholder's place";
    EXPECT_EQ(panel->GetLayoutFrames().count(0x40002), 1u);
    EXPECT_TRUE(panel->IsFresh());
    // The setters are static and accept any view; one that is not a number panel is refused with
    // false.
    EXPECT_FALSE(ZTNumberEditView::SetValue(owner->GetContentView(), ZTRational(1))) << "not a panel";
}

TEST_F(NumberEditPanel, TheNumberTypeEnablesThePointAndMinusKeys) {
    struct Case {
        // Type 1 allows the minus only, 2 neither key, 3 both and 4 the point only. Type 0 is
        // stored as 3, and since it runs right after type 4, the 3 cannot be left over from the
        // case before.
        int32_t kind, stored;
        bool point, minus;
    } cases[] = {{1, 1, false, true}, {2, 2, false, false}, {3, 3, true, true}, {4, 4, true, false}, {0, 3, true, true}};
    for (const Case& c : cases) {
        EXPECT_TRUE(ZTNumberEditView::SetNumberType(panel, c.kind));
        EXPECT_EQ(GetEditBoxInputKind(panel->GetEditBox()), c.stored) << c.kind;
        EXPECT_EQ(panel->FindViewById(0x40023)->IsEnabled(), c.point) << c.kind;
        EXPECT_EQ(panel->FindViewById(0x40025)->IsEnabled(), c.minus) << c.kind;
    }
}

TEST_F(NumberEditPanel, AKeyAfterAResultReplacesTheTextAndTheNextExtendsIt) {
    EXPECT_EQ(Text(), "5.00");
    // The shown result "5.00" is replaced by the first digit, while the second digit is appended
    // to the text being typed.
    ClickOn(0x4000F);
    EXPECT_EQ(Text(), "7");
    ClickOn(0x4001D);
    EXPECT_EQ(Text(), "72");
    EXPECT_EQ(Take(), "7/1 72/1 ");
    // The slider has 100000 positions over the range, so 72 of 0 to 100 lands on 72 / 100 * 100000
    // = 72000.
    EXPECT_EQ(ZTSliderBar::GetValue(panel->GetSlider()), 72000);
    ClickOn(0x4000B);
    EXPECT_EQ(Text(), "7");
    ClickOn(0x40009);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Take(), "7/1 0/1 ") << "with nothing to parse the default value is announced";
}

TEST_F(NumberEditPanel, ArrowsStepToTheLimitsAndFromTheDefaultValue) {
    ZTNumberEditView::SetMaximum(panel, ZTRational(6));
    auto up = panel->FindViewById(0x40006);
    // The step notification is sent straight to the arrow, which leaves the mouse and the repeat
    // timing out of this test.
    up->Notify(kNotifyNumberEditArrowStep);
    up->Notify(kNotifyNumberEditArrowStep);
    EXPECT_EQ(Take(), "6/1 6/1 ") << "at the maximum the maximum is shown and announced again";
    // Clear drops the number, so the step starts from the default: 3 + 1 = 4.
    ZTNumberEditView::SetDefaultValue(panel, ZTRational(3));
    panel->Clear();
    up->Notify(kNotifyNumberEditArrowStep);
    EXPECT_EQ(Take(), "4/1 ");
    // A sum that would leave 64 bits keeps the number rather than wrapping to a negative one.
    ZTNumberEditView::SetMaximum(panel, ZTRational(INT64_MAX));
    // Two neighbouring integers share no factor, so this fraction, a hair above 1, cannot be
    // reduced. Adding 1 needs a numerator of about twice INT64_MAX, which 64 bits cannot hold.
    ZTNumberEditView::SetDefaultValue(panel, ZTRational(INT64_MAX - 2, INT64_MAX - 3));
    panel->Clear();
    up->Notify(kNotifyNumberEditArrowStep);
    EXPECT_EQ(Text(), "1.00") << "a wrapped sum would show -1.00";
}

TEST_F(NumberEditPanel, AShortClickStepsOnceAtTheReleaseAndAHeldArrowRepeats) {
    ZTNumberEditView::SetNumberType(panel, 2);
    ZTNumberEditView::SetValue(panel, ZTRational(5));
    const auto up = panel->FindViewById(0x40006);
    const SRect b = up->GetBounds();
    const SPoint at = Screen(up, b.right / 2, b.bottom / 2);
    ti::MoveTo(at.x, at.y);
    ti::ButtonDown();
    Settle();
    // A press alone must not step before the repeat delay is over; 200 ms is well inside it, so
    // the single step comes with the release.
    Wait(200);
    EXPECT_EQ(Take(), "");
    ti::ButtonUp();
    Settle();
    EXPECT_EQ(Take(), "6/1 ");
    ti::ButtonDown();
    Settle();
    Wait(400);
    EXPECT_EQ(Take(), "");
    // The first step of a held arrow falls between 400 and 500 ms after the press. After that 300
    // ms bring three steps, one for each 100 ms of the test clock.
    Wait(100);
    EXPECT_EQ(Take(), "7/1 ");
    Wait(300);
    EXPECT_EQ(Take(), "8/1 9/1 10/1 ");
    ti::ButtonUp();
    Settle();
    Wait(300);
    EXPECT_EQ(Take(), "") << "the release of a held arrow adds no step";
}

TEST_F(NumberEditPanel, TheSliderFollowsTheNumberWithoutReportingAUserChange) {
    int userChanges = 0;
    // Counts only the slider's user-change notification. If the panel's own updates raised it, the
    // panel would take the rounded position back as a new number.
    panel->GetSlider()->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            if (GetSenderId(e) == kNotifySliderUserChanged.Get()) ++userChanges;
            return 0;
        },
        ControlNotificationEvent);
    ZTNumberEditView::SetMaximum(panel, ZTRational(10));
    ZTNumberEditView::SetValue(panel, ZTRational(5, 2));
    // 2.5 of 0 to 10 is a quarter of the range, hence 25000. Changing the maximum to 4 moves the
    // slider without a new value: 2.5 / 4 gives 62500.
    EXPECT_EQ(ZTSliderBar::GetValue(panel->GetSlider()), 25000);
    EXPECT_EQ(userChanges, 0);
    EXPECT_EQ(Take(), "");
    ZTNumberEditView::SetMaximum(panel, ZTRational(4));
    EXPECT_EQ(ZTSliderBar::GetValue(panel->GetSlider()), 62500);
    // With both limits at 4 the range has no width to divide by, so the position cannot be
    // computed and the old one stays.
    ZTNumberEditView::SetMinimum(panel, ZTRational(4));
    ZTNumberEditView::SetValue(panel, ZTRational(9));
    EXPECT_EQ(ZTSliderBar::GetValue(panel->GetSlider()), 62500) << "an empty range leaves the slider";
}

// The slider's position to the number (floored to hundredths) and the number to the position (rounded), over
// random limits in hundredths, against exact fractions.
TEST_F(NumberEditPanel, SliderAndNumberConvertLikeExactFractions) {
    // Each input line holds a direction, both limits in hundredths and a position or number. The
    // "sync" branch clamps the number first, then adds 0.50000001 before flooring, so a half
    // rounds up.
    const char* model = R"PY(
import sys, math
from fractions import Fraction as F
for line in sys.stdin:
    way, lo, hi, x = line.split()
    lo, hi = F(int(lo), 100), F(int(hi), 100)
    if way == "take":
        f = lo + (hi - lo) * F(int(x), 100000)
        k = math.floor(f * 100)
        r = F(k, 100)
        print(f"{r.numerator}/{r.denominator}")
    else:
        v = F(int(x), 100)
        v = min(max(v, lo), hi)
        p = (v - lo) * 100000 / (hi - lo)
        print(math.floor(p + F(50000001, 10**8)) if p >= 0 else -math.floor(-p + F(50000001, 10**8)))
)PY";
    std::mt19937 random(60140);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(random); };
    // The entries of lines and got must stay in step, one result per line. The second case shows
    // the floor below zero: -1 + 0.33333 = -0.66667 becomes -67/100, where cutting toward zero
    // would give -66/100.
    std::vector<std::string> lines{"take 0 100 33333", "take -100 0 33333"};
    std::vector<std::string> got;
    auto take = [&](int64_t lo, int64_t hi, int32_t s) {
        ZTNumberEditView::SetMinimum(panel, ZTRational(lo, 100));
        ZTNumberEditView::SetMaximum(panel, ZTRational(hi, 100));
        ZTSliderBar::SetValue(panel->GetSlider(), s);
        // Stands for a move by the user: the panel takes the slider's position over as its number
        // on this notification.
        panel->GetSlider()->Notify(kNotifySliderUserChanged);
        ZTRational v(0);
        ZTNumberEditView::GetValue(panel, v);
        return Fraction(v);
    };
    got.push_back(take(0, 100, 33333));
    got.push_back(take(-100, 0, 33333));
    EXPECT_EQ(Take(), "33/100 -67/100 ");
    for (int n = 0; n < 150; ++n) {
        // The upper limit is at least one hundredth above the lower one, so the model never
        // divides by an empty range.
        const int64_t lo = pick(-100000, 100000), hi = lo + pick(1, 200000);
        const int32_t s = int32_t(pick(0, 100000));
        lines.push_back("take " + std::to_string(lo) + " " + std::to_string(hi) + " " + std::to_string(s));
        got.push_back(take(lo, hi, s));
        // Reaches up to 0.50 beyond either limit, so clamping is exercised too. The limits are
        // those that take has just set.
        const int64_t v = pick(lo - 50, hi + 50);
        lines.push_back("sync " + std::to_string(lo) + " " + std::to_string(hi) + " " + std::to_string(v));
        ZTNumberEditView::SetValue(panel, ZTRational(v, 100));
        got.push_back(std::to_string(ZTSliderBar::GetValue(panel->GetSlider())));
    }
    const auto expected = testkit::RunPython(model, lines);
    // The loop below indexes both lists, so unequal lengths must stop the test here.
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << lines[i];
}

TEST_F(NumberEditPanel, ADoubledFrameDoublesEveryPartAndSizesTheFont) {
    // A copy taken before the resize, so the frames compared below are the unscaled ones.
    const auto frames = panel->GetLayoutFrames();
    const SRect r0 = frames.at(0x40002);
    // The new size is twice the layout's own frame for 0x40002, not twice the panel's present
    // size; that makes the scale exactly 2 in both directions.
    panel->SetFrame(SRect{0, 0, 2 * (r0.right - r0.left), 2 * (r0.bottom - r0.top)});
    ZTViewList parts;
    panel->FindViewById(0x40002)->GetSubviews(parts);
    ASSERT_EQ(parts.size(), 18u);
    for (const auto& part : parts) {
        // A part without a recorded layout frame makes at() throw, so an unexpected subview fails
        // the test.
        const SRect r = frames.at(part->GetIdentifier());
        EXPECT_EQ(part->GetFrame(), (SRect{2 * r.left, 2 * r.top, 2 * r.right, 2 * r.bottom})) << part->GetIdentifier();
    }
    ZTFont font;
    panel->GetEditBox()->GetFont(font);
    const SRect box = panel->GetEditBox()->GetFrame();
    EXPECT_DOUBLE_EQ(font.GetSize(), 0.4 * (box.bottom - box.top));
}
