// The popup number editor run as a real nested loop: confirming keeps the clamped entry (or the stored value
// when nothing parses), cancelling restores the initial value and tells the handler once more; the size is
// remembered. The in-place number entry's alternative path opens it beside the place.
#include <gtest/gtest.h>

#include "framework/app/ZTEventSender.h"
#include "framework/platform/PopupNumberEditWin.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTNumberEditView.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/controls/ZTTextEntryWindow.h"
#include "framework/ui/controls/platform/ZTPopupNumberEdit.h"
#include "framework/ui/tests/NumberEntryTestKit.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Keeps the denominator even for whole numbers, so 10 reads "10/1" and a comparison covers the
// exact rational value.
std::string Fraction(const ZTRational& v) { return std::to_string(v.numerator()) + "/" + std::to_string(v.denominator()); }

// Each test queues its input with Keys first and calls Run second, because Run returns only after
// the popup's own loop has ended. The queued step fills frame, the handler fills told, and both
// are read once Run is back.
class PopupNumberEdit : public numbertest::NumberEntryWindow {
protected:
    ZTEventSlot Handler() {
        return [this](ZTEvent& e) -> uint32_t {
            ZTRational v(0);
            if (GetSenderId(e) == kValuePopupValue.Get() && GetValuePopupValue(e, v)) told += Fraction(v) + " ";
            return 0;
        };
    }
    // The next loop: the panel's edit box is focused; the keys are played into it.
    void Keys(std::function<void(const std::shared_ptr<ZTNumberEditView>&)> input) {
        // The input is captured by value since this step runs after Keys has returned. If view 1
        // is not a number panel, no input is played.
        script.Then([this, input](Legacy::SPlatformWindow* record) {
            auto popup = ZTWindow::FromPlatformWindow(record);
            auto panel = std::dynamic_pointer_cast<ZTNumberEditView>(popup->FindViewById(1));
            // The frame is taken while the popup exists; after Run there is no window left to ask.
            frame = popup->GetFrame();
            PlayInto(record, [&] {
                if (panel) input(panel);
            });
        });
    }
    // The range is fixed at 0 to 10. The result is 1 after a confirm and 0 after a cancel, and out
    // is written in both cases.
    int32_t Run(ZTRational& out, const ZTRational& initial, int32_t mode = 3) {
        return RunPopupNumberEdit(out, initial, ZTRational(0), ZTRational(10), mode, SRect{300, 200, 800, 500}, owner->GetContentView(),
                                  Handler());
    }
    std::string told;
    SRect frame{0, 0, 0, 0};
};

} // namespace

TEST_F(PopupNumberEdit, ReturnConfirmsTheClampedEntry) {
    Keys([](const std::shared_ptr<ZTNumberEditView>&) {
        // The stored 5/2 is shown as 2.50; Home puts the caret before it, so typing 7 gives 72.50.
        ti::Key(VK_HOME);
        ti::Type(u"7");
        ti::Key(VK_RETURN);
    });
    ZTRational out(0);
    EXPECT_EQ(Run(out, ZTRational(5, 2)), 1);
    EXPECT_EQ(Fraction(out), "10/1") << "72.50 clamped to the maximum";
    EXPECT_EQ(frame, (SRect{300, 200, 800, 500}));
    // The count is asserted first because operator[] would create a missing entry and compare an
    // empty frame.
    ASSERT_EQ(placements.count("popupnumberedit"), 1u);
    EXPECT_EQ(placements["popupnumberedit"], frame) << "the frame is remembered";
}

TEST_F(PopupNumberEdit, AnEntryThatDoesNotParseGivesTheStoredValue) {
    Keys([](const std::shared_ptr<ZTNumberEditView>& panel) {
        // Without clearing, the minus sign would join the old digits and might still parse as a
        // number.
        panel->Clear();
        ti::Type(u"-");
        ti::Key(VK_RETURN);
    });
    ZTRational out(0);
    EXPECT_EQ(Run(out, ZTRational(3)), 1);
    EXPECT_EQ(Fraction(out), "3/1");
}

TEST_F(PopupNumberEdit, EscapeRestoresTheInitialValueAndTellsTheHandlerOnceMore) {
    Keys([this](const std::shared_ptr<ZTNumberEditView>& panel) {
        const auto eight = panel->FindViewById(0x40011);
        const SRect b = eight->GetBounds();
        const SPoint at = Screen(eight, b.right / 2, b.bottom / 2);
        ti::Click(at.x, at.y);
        // The click is handled before Escape is sent, so the 8 reaches the handler first. Ten
        // rounds at most keep a busy queue from hanging the test.
        for (int i = 0; i < 10 && ti::Pump() > 0; ++i) {
        }
        ti::Key(VK_ESCAPE);
    });
    ZTRational out(0);
    EXPECT_EQ(Run(out, ZTRational(4)), 0);
    EXPECT_EQ(Fraction(out), "4/1");
    EXPECT_EQ(told, "8/1 4/1 ");
}

TEST_F(PopupNumberEdit, AStoredFrameReopensClampedBesideTheAnchor) {
    // This frame breaks both limits at once: the width 1000 comes down to 750 and the height 100
    // goes up to 210. Its position is not used, as left is the anchor's right edge 200 plus 10.
    placements["popupnumberedit"] = SRect{0, 0, 1000, 100};
    const SRect f = GetPopupNumberEditFrame(SRect{100, 400, 200, 420});
    EXPECT_EQ(f.right - f.left, 750);
    EXPECT_EQ(f.bottom - f.top, 210);
    EXPECT_EQ(f.left, 210);
}

TEST_F(PopupNumberEdit, TheInPlaceEntrysAlternativeOpensThePopupBesideThePlace) {
    Keys([](const std::shared_ptr<ZTNumberEditView>&) {
        ti::Key(VK_HOME);
        ti::Type(u"5");
        ti::Key(VK_RETURN);
    });
    ZTRational out(0);
    const SRect place{100, 400, 200, 420};
    EXPECT_TRUE(EditNumberInPlace(out, ZTString("1.2"), ZTRational(0), ZTRational(100), place, 0, 3, 0, owner->GetContentView(), true));
    // 51.20 reduces to 256/5 and lies below the maximum of 100, so no clamp hides the typed digit.
    EXPECT_EQ(Fraction(out), "256/5") << "5 typed before 1.20";
    EXPECT_EQ(frame.left, place.right + 10);
    EXPECT_EQ(frame.right - frame.left, 500);
}
