// The check box: clicks toggle its state (mixed becomes on) unless manual, the state-change notification
// comes before the click's and the command last; its fitting sizes and the calls of its drawing.
#include <gtest/gtest.h>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/ControlsTestKit.h"

using namespace Zantor;
using namespace controltest;

namespace {

// Drives a check box with simulated mouse and key input and writes what it sends into one log, so
// that the order of state change, click and command can be compared as a list. The fixture
// connects handlers to the box for the two notifications and to the root view for the command; the
// tests clear the log between steps. The remaining tests compare fitting rectangles with measured
// text, and drawing with the recorded calls of a test context.
constexpr uint32_t kToggle = 0x5A02;

class CheckBoxTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        box = Place(ZTCheckBox::Create(), SRect{10, 10, 110, 30});
        SetCheckBoxCommand(box, kToggle);
        for (auto [id, name] : {std::pair<uint32_t, const char*>{kNotifyCheckBoxStateChanged, "changed"},
                                {kNotifyCheckBoxClicked, "clicked"}}) {
            // The handler captures this copy, so it keeps its own label after the loop has moved
            // on.
            const std::string label = name;
            connections.push_back(box->ConnectSenderHandler(
                [this, label](ZTEvent&) -> uint32_t {
                    // The state is read while the notification runs. "changed 1" therefore also
                    // shows that the new state was already stored when the notification was sent.
                    log.push_back(label + " " + std::to_string(GetCheckBoxState(box)));
                    // The state-change handler always answers 0; the click handler answers 1 when
                    // handleClicks is set, which holds back the command.
                    return label == "clicked" && handleClicks;
                },
                id));
        }
        // Commands travel up to the root view. Both the query and the execution are answered as
        // enabled, but just the execution is logged, so a query does not show in the expected
        // lists.
        connections.push_back(root->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (!IsCommandEventKind(e.GetKind())) return 0;
            ZTCommandEventParameter command(e);
            if (e.GetKind() == CommandExecuteEvent) log.push_back("command");
            command.SetEnabled(1);
            command.WriteTo(e);
            return 1;
        }));
    }
    // The handlers use this fixture and its box, so they are disconnected before the box is
    // released.
    void TearDown() override {
        for (auto& c : connections) c.disconnect();
        box.reset();
        ControlTest::TearDown();
    }
    void Click() {
        Mouse(*box, LeftButtonDownEvent, 2, 2);
        Mouse(*box, LeftButtonUpEvent, 2, 2);
    }
    std::shared_ptr<ZTCheckBox> box;
    std::vector<std::string> log;
    // Decides whether the click notification counts as handled; read at the time of the click, so
    // a test can switch it between clicks.
    bool handleClicks = false;
    std::vector<boost::signals2::connection> connections;
};

TEST_F(CheckBoxTest, ClicksToggleThenNotifyThenSendTheCommand) {
    EXPECT_EQ(GetCheckBoxState(box), 0) << "completion turns the mixed default off";
    Click();
    EXPECT_EQ(log, (std::vector<std::string>{"changed 1", "clicked 1", "command"}));
    log.clear();
    // Setting the state from code notifies as well, which is why the next list begins with
    // "changed 2" before the click's own entries.
    SetCheckBoxState(box, 2);
    Click();
    EXPECT_EQ(log, (std::vector<std::string>{"changed 2", "changed 1", "clicked 1", "command"})) << "mixed becomes on";
    log.clear();
    // Pressing and releasing this key acts as a full click: same three entries, in the same order.
    Key(*box, KeyDownEvent, 95);
    Key(*box, KeyUpEvent, 95);
    EXPECT_EQ(log, (std::vector<std::string>{"changed 0", "clicked 0", "command"})) << "on becomes off";
    log.clear();
    handleClicks = true;
    Click();
    EXPECT_EQ(log, (std::vector<std::string>{"changed 1", "clicked 1"})) << "a handled click keeps the command";
}

TEST_F(CheckBoxTest, AManualBoxKeepsItsState) {
    SetCheckBoxManual(box, 1);
    EXPECT_EQ(GetCheckBoxManual(box), 1);
    Click();
    // No "changed" entry: a manual box reports the click and sends its command, but leaves the
    // state at 0 for its user to set.
    EXPECT_EQ(log, (std::vector<std::string>{"clicked 0", "command"}));
    log.clear();
    EXPECT_TRUE(box->TakeFocus());
    EXPECT_EQ(log, (std::vector<std::string>{"clicked 0", "command"})) << "the mnemonic clicks too";
}

TEST_F(CheckBoxTest, AccessorsOnOtherViews) {
    auto label = ZTStaticText::Create();
    // A view that is not a check box reads as 2, the mixed state, and so does not count as
    // checked.
    EXPECT_EQ(GetCheckBoxState(label), 2);
    EXPECT_FALSE(IsCheckBoxChecked(label));
    EXPECT_FALSE(SetCheckBoxChecked(label, true));
    EXPECT_EQ(GetCheckBoxCommand(label), 0u);
    SetCheckBoxState(box, 2);
    EXPECT_FALSE(IsCheckBoxChecked(box)) << "mixed is not checked";
    EXPECT_TRUE(SetCheckBoxChecked(box, true));
    EXPECT_TRUE(IsCheckBoxChecked(box));
    // Filled with ones beforehand, so the zeros below show that a failed call clears the
    // rectangle.
    SRect r{1, 1, 1, 1};
    EXPECT_FALSE(GetCheckBoxFittingRect(label, r));
    EXPECT_EQ(viewtest::Rect(r), "(0,0,0,0)");
}

TEST_F(CheckBoxTest, FittingSizes) {
    const auto [tw, th] = Measure(ZTString("Keep"));
    const auto [mw, mh] = Measure(ZTString("&Keep"), 16);
    for (double scale : {1.0, 1.5}) {
        UseScreenScale(scale);
        const int32_t side = scale == 1.0 ? 16 : 24;
        auto b = ZTCheckBox::Create();
        SRect r;
        GetCheckBoxFittingRect(b, r);
        EXPECT_EQ(viewtest::Rect(r), viewtest::Rect(SRect{0, 0, side, side})) << scale;
        SetCheckBoxTitle(b, ZTString("Keep"));
        GetCheckBoxFittingRect(b, r);
        // The square grows with the text when the text is taller. With a side of 16 and a text 20
        // high, the square is 20 and the width is 20 + text + 4; the gap of 4 does not grow with
        // the screen scale.
        const int32_t h = std::max(side, th);
        EXPECT_EQ(viewtest::Rect(r), viewtest::Rect(SRect{0, 0, h + tw + 4, h})) << scale;
        // Gives the title the mnemonic k, so it becomes "&Keep". The marker must not add to the
        // width, which is why mw was measured with the extra flag.
        b->SetStyle(u'k');
        GetCheckBoxFittingRect(b, r);
        EXPECT_EQ(r.right, std::max(side, mh) + mw + 4) << "measured without the marker";
        SetCheckBoxStyle(b, 3);
        SRect button = ComputeButtonFittingRect(ZTString("&Keep"), ZTPiece(), 1, true);
        GetCheckBoxFittingRect(b, r);
        EXPECT_EQ(viewtest::Rect(r), viewtest::Rect(button)) << "the button look measures as a button";
    }
}

TEST_F(CheckBoxTest, DrawingCallsForStylesAndStates) {
    const std::string face = Color(Entry(5)), glow = Color(Entry(15)), focus = Color(Entry(16)), text = Color(Entry(6));
    // Makes a fresh context for each call, so the returned list holds that one drawing and nothing
    // from earlier ones.
    auto draw = [&](int32_t style, uint32_t state, int32_t check, const SRect& r = SRect{0, 0, 20, 14}) {
        ControlContext context;
        DrawCheckBox(context, r, ZTPiece(), ZTString("Yes"), style, state, check, Entry(5), Entry(15), Entry(16),
                     Entry(6), *GetFont(FontIdInterface));
        return context.calls;
    };
    using V = std::vector<std::string>;
    // The title starts at 18: the 14 wide square plus a gap of 4. The text flags that follow are 1
    // plain, 9 with the cues shown and 17 with them hidden.
    const std::string title = "Fitted 'Yes' 18 0 20 14 9 ";
    EXPECT_EQ(draw(1, kButtonEnabled | kButtonActive, 1),
              (V{"Face 0 0 14 14 0 0 1 1 " + face + " 255", "Check 0 0 14 14 " + text + " 255", title + "1 " + text + " 255"}))
        << "a 20 x 14 box: a 14 x 14 square at the left, the title from 18";
    // The mixed mark is a bar of 6 x 2 in the square. Focus adds the chamfer and hover the glow,
    // both drawn before the mark so that it stays on top.
    EXPECT_EQ(draw(1, kButtonEnabled | kButtonHover | kButtonPressed | kButtonFocused | kCheckBoxCuesShown, 2),
              (V{"Face 0 0 14 14 0 1 0 1 " + face + " 255", "Chamfer 0 0 14 14 " + focus + " 255",
                 "Glow 0 0 14 14 " + glow + " 255", "F 4 7 10 9 " + text + " 255", title + "9 " + text + " 255"}));
    // (30 - 14) / 2 = 8, so the round box spans 8 to 22 and its dot, 4 in from the edges, 12 to
    // 18.
    EXPECT_EQ(draw(2, kButtonEnabled | kButtonFocused | kCheckBoxCuesHidden, 1, SRect{0, 0, 14, 30}),
              (V{"Round 0 8 14 22 0 0 1 " + face + " " + focus + " 255", "Ellipse 4 12 10 18 " + text + " 255",
                 "Fitted 'Yes' 18 0 14 30 9 17 " + text + " 255"}))
        << "a 14 high box centred in 30";
    EXPECT_EQ(draw(2, kButtonEnabled | kButtonHover, 2),
              (V{"Round 0 0 14 14 0 0 0 " + face + " " + focus + " 255", "RoundGlow 0 0 14 14 " + glow + " 255",
                 title + "1 " + text + " 255"}))
        << "a mixed round box shows nothing inside";
    ZTRGBColor disabledFace, disabledText;
    // The order matters: the disabled text is mixed with the already lightened face, not with the
    // plain one.
    LightShade(disabledFace, Entry(5));
    MixColors96(disabledText, Entry(6), disabledFace);
    EXPECT_EQ(draw(5, 0, 1), (V{title + "1 " + Color(disabledText) + " 255"})) << "other styles: the title only";
    // Button looks take the face's on look while checked.
    EXPECT_EQ(draw(3, kButtonEnabled | kButtonActive, 1, SRect{0, 0, 60, 20})[0],
              "Face 0 0 60 20 1 0 1 1 " + face + " 255");
    EXPECT_EQ(draw(3, kButtonEnabled | kButtonActive, 0, SRect{0, 0, 60, 20})[0],
              "Face 0 0 60 20 0 0 1 1 " + face + " 255");
    // In the button look the title has no square beside it and is set in by 3 from each edge: 60 x
    // 20 gives 3, 3, 57, 17.
    EXPECT_EQ(draw(3, kButtonEnabled | kCheckBoxCuesShown, 0, SRect{0, 0, 60, 20}).back(),
              "Fitted 'Yes' 3 3 57 17 10 9 " + text + " 255");
    // A rectangle without width draws nothing at all.
    EXPECT_TRUE(draw(1, kButtonEnabled, 1, SRect{0, 0, 0, 5}).empty());
}

TEST_F(CheckBoxTest, TheViewDrawsItsStateAndTitle) {
    SetCheckBoxTitle(box, ZTString("Yes"));
    box->SetStyle(u'y');
    SetCheckBoxState(box, 1);
    // The box is 100 x 20, so the square is 20 and the title begins at 20 + 4 = 24. The 8 in the
    // flags shows the cues, which turns the text flags from 1 into 9.
    const auto calls = DrawCalls(*box, 1 | 8);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], "Check 0 0 20 20 " + Color(Entry(6)) + " 255");
    EXPECT_EQ(calls[2], "Fitted '&Yes' 24 0 100 20 9 9 " + Color(Entry(6)) + " 255");
}

} // namespace
