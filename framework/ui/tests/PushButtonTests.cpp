// The push button: press tracking by mouse and keys against the root's capture and focus, the click's
// notification and command, titles with mnemonics, fitting sizes at two screen scales, and the calls of its
// drawing over tables of state words and looks.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/ControlsTestKit.h"

using namespace Zantor;
using namespace controltest;

namespace {

// Any value but 0 would serve, since a button whose command is 0 sends none.
constexpr uint32_t kSave = 0x5A01;

// One button of 100 by 30 pixels is driven with events in its own coordinates. Notifications and
// commands go into the same log, so their order shows too: the click comes first, and the command
// follows if no handler took the click. The root stands in for the window and records the capture
// and focus calls and the redraws asked for.
class PushButtonTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        button = Place(ZTPushButton::Create(), SRect{10, 10, 110, 40});
        button->SetCommand(kSave);
        clicks = button->ConnectSenderHandler(
            [this](ZTEvent& e) -> uint32_t {
                // The 99 stays when the notification carries no such parameter, which tells a
                // missing value from a real 0.
                uint64_t modifiers = 99, source = 99;
                e.GetParameters().GetValue(kParamPushButtonModifiers, modifiers);
                e.GetParameters().GetValue(kParamPushButtonInputSource, source);
                log.push_back("click " + std::to_string(modifiers) + " " + std::to_string(source));
                // A result of 1 marks the click as handled, which holds back the command.
                return handleClicks ? 1 : 0;
            },
            kNotifyPushButtonClicked);
        // Answers each command event as enabled and logs just the execution, so that questions
        // about a command's state do not appear among the clicks. Other events return 0 and pass
        // on.
        commands = root->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (!IsCommandEventKind(e.GetKind())) return 0;
            ZTCommandEventParameter command(e);
            if (e.GetKind() == CommandExecuteEvent) log.push_back("command " + std::to_string(command.GetCommand()));
            command.SetEnabled(1);
            // The answer has to be written back into the event, as command is an object of its own
            // that was read from it.
            command.WriteTo(e);
            return 1;
        });
        // Drops the calls recorded while the button was placed and set up.
        root->Clear();
    }
    void TearDown() override {
        // Both handlers capture the fixture, so they are cut off before the button and the root
        // are taken down.
        clicks.disconnect();
        commands.disconnect();
        button.reset();
        ControlTest::TearDown();
    }
    // Hover and pressed as digits, then the held key: "11 0" is a mouse press with the pointer
    // inside, "00 95" a key hold.
    std::string Press() {
        const SButtonPressState s = GetButtonPressState(button);
        return std::to_string(s.hover) + std::to_string(s.pressed) + " " + std::to_string(s.key);
    }

    std::shared_ptr<ZTPushButton> button;
    std::vector<std::string> log;
    bool handleClicks = false;
    boost::signals2::connection clicks, commands;
};

TEST_F(PushButtonTest, APressDraggedOutAndBackClicksOnlyWhenReleasedInside) {
    Mouse(*button, MouseEnteredEvent, 5, 5);
    Mouse(*button, LeftButtonDownEvent, 5, 5, 4, 1);
    EXPECT_EQ(Press(), "11 0");
    // The capture keeps mouse moves coming to the button after the pointer has left it.
    EXPECT_EQ(root->calls, (std::vector<std::string>{"SetCapture 2", "SetFocus 2"}));
    Mouse(*button, MouseMovedEvent, 150, 5);
    EXPECT_EQ(Press(), "01 0") << "outside: still pressed, no hover";
    // The sixth number after Face is the sunken flag. It needs pressed and hover together, so the
    // face rises while the pointer is outside.
    EXPECT_EQ(DrawCalls(*button, 1)[0], "Face 0 0 100 30 0 0 1 1 " + Color(Entry(5)) + " 255") << "not sunken outside";
    // The last pixel inside: the button is 100 by 30 and its right and bottom edges do not belong
    // to it, so x = 99 is in and x = 100 is out.
    Mouse(*button, MouseMovedEvent, 99, 29);
    EXPECT_EQ(Press(), "11 0") << "hover returns while pressed";
    EXPECT_EQ(DrawCalls(*button, 1)[0], "Face 0 0 100 30 0 1 1 1 " + Color(Entry(5)) + " 255");
    Mouse(*button, MouseMovedEvent, 100, 29);
    Mouse(*button, LeftButtonUpEvent, 100, 29);
    EXPECT_TRUE(log.empty()) << "released on the right edge, which is outside";
    // Pressed with modifiers 4 and released with 0. The click reports 4, so the modifiers are kept
    // from the button-down event.
    Mouse(*button, LeftButtonDownEvent, 1, 1, 4, 1);
    Mouse(*button, LeftButtonUpEvent, 1, 1, 0, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"click 4 1", "command " + std::to_string(kSave)}))
        << "the modifiers of the press, not of the release";
    // The release clears hover as well, although the pointer is still inside.
    EXPECT_EQ(Press(), "00 0");
}

TEST_F(PushButtonTest, LosingTheCaptureEndsThePressWithoutAClick) {
    Mouse(*button, LeftButtonDownEvent, 5, 5);
    Mouse(*button, MouseCaptureLostEvent, 5, 5);
    EXPECT_EQ(Press(), "00 0");
    // The release still arrives, but the press it belonged to is gone, so there is no click.
    Mouse(*button, LeftButtonUpEvent, 5, 5);
    EXPECT_TRUE(log.empty());
}

TEST_F(PushButtonTest, HeldKeysClickOnceAtTheRelease) {
    Key(*button, KeyDownEvent, 95);
    // Repeats of a held key change nothing; the click waits for the key to go up.
    Key(*button, KeyDownEvent, 95, 2);
    Key(*button, KeyDownEvent, 95, 2);
    EXPECT_EQ(Press(), "00 95");
    // The press starts nothing, yet its modifiers and input source are stored and show up in the
    // key's click. Without any mouse press a key click reports "0 0", as in the next test.
    Mouse(*button, LeftButtonDownEvent, 5, 5);
    EXPECT_EQ(Press(), "00 95") << "a mouse press during the key hold is ignored";
    Key(*button, KeyUpEvent, 95);
    EXPECT_EQ(log, (std::vector<std::string>{"click 0 1", "command " + std::to_string(kSave)}))
        << "a key click carries what the last mouse press left, even an ignored one";
    log.clear();
    for (int32_t key : {93, 76}) {
        Key(*button, KeyDownEvent, key);
        Key(*button, KeyUpEvent, key);
    }
    // Two keys with two lines each, a click and a command.
    EXPECT_EQ(log.size(), 4u) << "Return and the keypad separator click like Space";
    log.clear();
    Key(*button, KeyDownEvent, 95);
    ZTEvent lost(KeyboardFocusLostEvent);
    ZTKeyboardEventParameter(KeyboardFocusLostEvent).WriteTo(lost);
    button->DispatchEvent(lost);
    Key(*button, KeyUpEvent, 95);
    EXPECT_TRUE(log.empty()) << "focus lost during the hold cancels";
    // Another key is left to others; a key held refuses a mouse press and the reverse.
    bool clicked = true;
    ZTEvent other;
    ZTKeyboardEventParameter a(KeyDownEvent);
    a.SetKeyCode(1);
    a.SetRepeat(1);
    a.WriteTo(other);
    EXPECT_FALSE(TrackButtonEvent(clicked, button, other));
    EXPECT_FALSE(clicked);
    Mouse(*button, LeftButtonDownEvent, 5, 5);
    Key(*button, KeyDownEvent, 95);
    // Pressed without hover: a button-down event alone does not set hover, which waits for an
    // enter or move event. The key is ignored because the mouse press came first.
    EXPECT_EQ(Press(), "01 0");
}

TEST_F(PushButtonTest, AHandledNotificationKeepsTheCommand) {
    handleClicks = true;
    Key(*button, KeyDownEvent, 95);
    Key(*button, KeyUpEvent, 95);
    EXPECT_EQ(log, (std::vector<std::string>{"click 0 0"}));
    // Handled by an ancestor: the notification climbs, the command stays.
    clicks.disconnect();
    log.clear();
    // The root sits above the button, so its handler is reached when nobody handles the click at
    // the button. Its result of 1 has the same effect as handling it there.
    auto ancestor = root->ConnectSenderHandler([this](ZTEvent&) -> uint32_t { log.push_back("ancestor"); return 1; },
                                               kNotifyPushButtonClicked);
    Key(*button, KeyDownEvent, 95);
    Key(*button, KeyUpEvent, 95);
    EXPECT_EQ(log, (std::vector<std::string>{"ancestor"}));
    ancestor.disconnect();
    // A button without command only notifies.
    log.clear();
    // Nobody listens to clicks any more, so the one thing that could reach the log is a command.
    button->SetCommand(0);
    Key(*button, KeyDownEvent, 95);
    Key(*button, KeyUpEvent, 95);
    EXPECT_TRUE(log.empty());
}

TEST_F(PushButtonTest, TheMnemonicClicksAfterTakingTheFocus) {
    // Taking the focus through the mnemonic moves the focus and clicks at once, with no capture
    // and no press in between. A disabled button refuses and does neither.
    EXPECT_TRUE(button->TakeFocus());
    EXPECT_EQ(root->calls, (std::vector<std::string>{"SetFocus 2"}));
    EXPECT_EQ(log, (std::vector<std::string>{"click 99 99", "command " + std::to_string(kSave)}))
        << "no parameters on a mnemonic click";
    log.clear();
    button->SetEnabled(false);
    EXPECT_FALSE(button->TakeFocus());
    EXPECT_TRUE(log.empty());
}

TEST_F(PushButtonTest, TitlesShowTheMnemonicAndTheEllipsis) {
    const struct {
        char16_t mnemonic;
        int32_t flags;
        std::u16string_view shown;
    } cases[] = {
        {u's', 0, u"&Save && Close"}, {u'x', 0, u"Save && Close(&X)"}, {u's', 1, u"&Save && Close..."},
        {0, 0, u"Save & Close"},      {0, 1, u"Save & Close..."},
    };
    for (const auto& c : cases) {
        // SetStyle on the button takes the mnemonic letter; the look is set through
        // SetPushButtonStyle.
        button->SetStyle(c.mnemonic);
        SetPushButtonTitleFlags(button, c.flags);
        SetPushButtonTitle(button, ZTString("Save & Close"));
        EXPECT_EQ(std::u16string(button->GetDisplayTitle().GetView()), c.shown) << int(c.mnemonic) << " " << c.flags;
        // The marked title is derived, and the getter still returns the text that was set.
        ZTString raw;
        EXPECT_TRUE(GetPushButtonTitle(button, raw));
        EXPECT_EQ(raw.GetView(), u"Save & Close");
    }
}

TEST_F(PushButtonTest, FittingSizesFollowTheScreenScale) {
    const ZTString title("Open");
    // Measured once for both scales, since the expected text and picture sizes do not grow with
    // the scale; the margin does.
    const auto [tw, th] = Measure(title);
    const auto [mtw, mth] = Measure(ZTString("&Open"), 16);
    const ZTPiece picture = MakePicture(16, 20), flat = MakePicture(0, 5);
    for (double scale : {1.0, 1.5}) {
        UseScreenScale(scale);
        // The margin is 3 pixels at scale 1; 3 * 1.5 = 4.5 is rounded up to 5.
        const int32_t m = scale == 1.0 ? 3 : 5;
        // A margin goes on each side, and a third one separates picture and title: at scale 1 both
        // together need tw + 9 + 16 by 6 + max(th, 20). Style 3 with a title alone has no margins.
        // A picture of width 0 counts as none, so its height of 5 adds nothing, and a button
        // without content is just its margins.
        const struct {
            int32_t style;
            const ZTString* title;
            const ZTPiece* picture;
            char16_t mnemonic;
            SRect expected;
        } cases[] = {
            {1, &title, nullptr, 0, {0, 0, 2 * m + tw, 2 * m + th}},
            {1, &title, nullptr, u'o', {0, 0, 2 * m + mtw, 2 * m + mth}},
            {3, &title, nullptr, 0, {0, 0, tw, th}},
            {1, nullptr, &picture, 0, {0, 0, 2 * m + 16, 2 * m + 20}},
            {2, nullptr, &flat, 0, {0, 0, 2 * m, 2 * m}},
            {1, nullptr, nullptr, 0, {0, 0, 2 * m, 2 * m}},
            {1, &title, &picture, 0, {0, 0, tw + 3 * m + 16, 2 * m + std::max(th, 20)}},
            {4, &title, &flat, 0, {0, 0, 2 * m + tw, 2 * m + th}},
        };
        for (const auto& c : cases) {
            auto b = ZTPushButton::Create();
            b->SetStyle(c.mnemonic);
            SetPushButtonStyle(b, c.style);
            if (c.title) SetPushButtonTitle(b, *c.title);
            if (c.picture) SetPushButtonPicture(b, *c.picture);
            SRect r;
            ASSERT_TRUE(GetPushButtonFittingRect(b, r));
            EXPECT_EQ(viewtest::Rect(r), viewtest::Rect(c.expected)) << scale << " style " << c.style;
            // After the fitting rectangle has been asked for, the view holds the same width as its
            // cached preferred size.
            EXPECT_TRUE(b->HasPreferredSize());
            SSize size;
            b->GetCachedPreferredSize(size);
            EXPECT_EQ(size.width, c.expected.right);
        }
    }
}

TEST_F(PushButtonTest, ChangesThatAlterTheSizeAskForANewMeasure) {
    std::vector<std::string> events;
    // Returns 0 so that the event goes on as if nobody had listened.
    auto watch = button->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        if (e.GetKind() == PreferredSizeInvalidatedEvent) events.push_back("invalidated");
        return 0;
    });
    SetPushButtonStyle(button, 2);
    // The same style again is no change and must not ask for a measure.
    SetPushButtonStyle(button, 2);
    SetPushButtonRole(button, 2);
    SetPushButtonPicture(button, MakePicture(4, 4));
    SetPushButtonTitle(button, ZTString("x"));
    // The title is "x" by now, so this letter changes the shown text to "&x" and with it what has
    // to be measured.
    button->SetStyle(u'x');
    EXPECT_EQ(events.size(), 4u) << "style once, picture, title, mnemonic; not the role";
    watch.disconnect();
}

// Drawing: the calls for a table of state words and looks, colours from entries 5 (face), 15 (glow),
// 16 (focus) and 6 (text).
TEST_F(PushButtonTest, DrawingCallsFollowTheStateWord) {
    const ZTString title("Go");
    const std::string face = Color(Entry(5)), glow = Color(Entry(15)), focus = Color(Entry(16)), text = Color(Entry(6));
    const SRect r{0, 0, 80, 24};
    // Calls DrawButton directly without a view, so the state word is exactly what the case passes
    // in. A fresh context per call keeps the records apart.
    auto draw = [&](int32_t style, uint32_t state, const ZTPiece& picture = ZTPiece(), const ZTString& t = ZTString("Go")) {
        ControlContext context;
        DrawButton(context, r, picture, t, style, state, Entry(5), Entry(15), Entry(16), Entry(6),
                   *GetFont(FontIdInterface));
        return context.calls;
    };
    // The text rectangle is the button less 3 pixels on each side. The number that follows is 1 as
    // a base, plus 8 with cues shown or 16 with cues hidden, which gives the 9 and 17 below.
    const std::string goText = "Fitted 'Go' 3 3 77 21 10 ";
    using V = std::vector<std::string>;
    // After its rectangle, Face lists on, sunken and active, then a 1 that is the same in all
    // these cases. Here just active is set.
    EXPECT_EQ(draw(1, kButtonEnabled | kButtonActive), (V{"Face 0 0 80 24 0 0 1 1 " + face + " 255", goText + "1 " + text + " 255"}));
    EXPECT_EQ(draw(1, kButtonEnabled | kButtonHover | kButtonPressed),
              (V{"Face 0 0 80 24 0 1 0 1 " + face + " 255", "Glow 0 0 80 24 " + glow + " 255", goText + "1 " + text + " 255"}));
    EXPECT_EQ(draw(2, kButtonEnabled | kButtonActive), (V{goText + "1 " + text + " 255"})) << "style 2 idle: no face";
    EXPECT_EQ(draw(7, kButtonEnabled | kButtonActive), (V{goText + "1 " + text + " 255"})) << "other styles draw as 2";
    // Style 2 draws its face once there is a state to show, here the focus and in the next case
    // kButtonOn.
    EXPECT_EQ(draw(2, kButtonEnabled | kButtonFocused | kButtonCuesShown),
              (V{"Face 0 0 80 24 0 0 0 1 " + face + " 255", "Chamfer 0 0 80 24 " + focus + " 255", goText + "9 " + text + " 255"}));
    EXPECT_EQ(draw(2, kButtonEnabled | kButtonOn | kButtonCuesHidden),
              (V{"Face 0 0 80 24 1 0 0 1 " + face + " 255", goText + "17 " + text + " 255"}));
    // Default buttons: two chamfered frames, the outer one in the focus colour when focused.
    ZTShadeColors s;
    // Without the focus both frames come from the shades of the face: shadow outside, and a mix of
    // dark and shadow one pixel further in.
    ZTShadeColors::Make(s, Entry(5), 1, 0);
    ZTRGBColor inner = s.dark;
    MixColorsByAlpha(inner, s.shadow, ZTChannel(uint8_t(196)));
    EXPECT_EQ(draw(1, kButtonEnabled | kButtonDefault),
              (V{"Face 0 0 80 24 0 0 0 1 " + face + " 255", "Chamfer 0 0 80 24 " + Color(s.shadow) + " 255",
                 "Chamfer 1 1 79 23 " + Color(inner) + " 255", goText + "1 " + text + " 255"}));
    // With the focus the shades are made from the focus colour, and their light tone becomes the
    // inner frame.
    ZTShadeColors::Make(s, Entry(16), 1, 0);
    EXPECT_EQ(draw(1, kButtonEnabled | kButtonDefault | kButtonFocused),
              (V{"Face 0 0 80 24 0 0 0 1 " + face + " 255", "Chamfer 0 0 80 24 " + focus + " 255",
                 "Chamfer 1 1 79 23 " + Color(s.light) + " 255", goText + "1 " + text + " 255"}));
    // Disabled: the face lightened, the text mixed toward it, the picture in grey at alpha 80.
    ZTRGBColor disabledFace, disabledText;
    // The order matters: the text is mixed toward the face that has already been lightened, not
    // toward entry 5.
    LightShade(disabledFace, Entry(5));
    MixColors96(disabledText, Entry(6), disabledFace);
    const ZTPiece picture = MakePicture(10, 8);
    const auto [tw, th] = Measure(title);
    // Picture and title are centred as one block with 6 pixels allowed for spacing. The title
    // starts at x + 13, which is the 10 of the picture and a gap of 3; vertically the picture sits
    // at (24 - 8) / 2 = 8.
    const int32_t x = (80 - tw - 6 - 10) / 2;
    EXPECT_EQ(draw(1, 0, picture),
              (V{"Face 0 0 80 24 0 0 0 1 " + Color(disabledFace) + " 255",
                 "Picture " + std::to_string(x) + " 8 0 0 10 8 2 0 " + face + " 80",
                 "Fitted 'Go' " + std::to_string(x + 13) + " 3 77 21 10 1 " + Color(disabledText) + " 255"}));
    // Flat and tinted pictures.
    EXPECT_EQ(draw(3, kButtonEnabled, picture, ZTString()), (V{"Picture 35 8 0 0 10 8 1 0 " + face + " 170"}));
    EXPECT_EQ(draw(3, kButtonEnabled | kButtonHover | kButtonPressed, picture, ZTString()),
              (V{"Picture 35 8 0 0 10 8 1 140 0 0 0 255"}));
    EXPECT_EQ(draw(3, 0, picture, ZTString()), (V{"Picture 35 8 0 0 10 8 2 128 " + face + " 170"}));
    // Style 4 puts the text colour on the picture at full strength and tells the states apart by
    // alpha: 96 idle, 170 under the pointer, 255 when on. The title of a button that is on is
    // drawn at 170.
    EXPECT_EQ(draw(4, kButtonEnabled, picture, ZTString()), (V{"Picture 35 8 0 0 10 8 1 255 " + text + " 96"}));
    EXPECT_EQ(draw(4, kButtonEnabled | kButtonHover, picture, ZTString()), (V{"Picture 35 8 0 0 10 8 1 255 " + text + " 170"}));
    EXPECT_EQ(draw(4, kButtonEnabled | kButtonOn, picture), (V{"Picture " + std::to_string(x) + " 8 0 0 10 8 1 255 " + text + " 255",
                                                                  "Fitted 'Go' " + std::to_string(x + 13) + " 3 77 21 10 1 " + text + " 170"}));
    EXPECT_TRUE(draw(1, kButtonEnabled, ZTPiece(), ZTString()).size() == 1) << "no title: the face only";
    ControlContext context;
    // Left and right are both 5, so the rectangle has no width. That counts as success, not as an
    // error.
    EXPECT_TRUE(DrawButton(context, SRect{5, 5, 5, 9}, picture, title, 1, 1, Entry(5), Entry(15), Entry(16), Entry(6),
                           *GetFont(FontIdInterface)));
    EXPECT_TRUE(context.calls.empty()) << "an empty rectangle draws nothing";
}

TEST_F(PushButtonTest, TheViewBuildsItsStateWordAndReportsATruncatedTitle) {
    SetPushButtonTitle(button, ZTString("Too long"));
    button->SetStyle(u't');
    SetPushButtonRole(button, 2);
    ControlContext context;
    // Makes the context treat this text as not fitting, in the marked form in which the button
    // hands it over.
    context.tooWide.insert("&Too long");
    // The view finds out for itself whether it has the focus by asking the root, so the root is
    // told here.
    root->focus = button.get();
    const auto calls = DrawCalls(*button, 1 | 8, &context);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "Fitted '&Too long' 3 3 97 27 10 9 " + Color(Entry(6)) + " 255");
    // Two frames mean that role 2 reached the state word as the default button; the focus alone
    // would draw one.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Chamfer", 0) == 0; }), 2);
    // The truncation reaches the tooltip through the event pool; nothing is drawn without a context or a font.
    ZTDrawEventParameter p(DrawEvent);
    ZTEvent event;
    p.WriteTo(event);
    // The event carries no graphic context, so Draw reports it as not handled.
    EXPECT_EQ(button->Draw(event), 0u);
    DeleteFontManager();
    EXPECT_TRUE(DrawCalls(*button, 1).empty());
    // Puts the font manager back, so that the test ends with one in place as it began.
    CreateFontManager();
}

TEST_F(PushButtonTest, AccessorsAnswerFalseForOtherClasses) {
    auto label = ZTStaticText::Create();
    // The outputs start with a value so that it shows that a failed getter clears them: the title
    // becomes empty, the picture loses its width and the rectangle turns to zeros.
    ZTString title("kept");
    EXPECT_FALSE(GetPushButtonTitle(label, title));
    EXPECT_EQ(title.GetLength(), 0);
    ZTPiece picture = MakePicture(3, 3);
    EXPECT_FALSE(GetPushButtonPicture(label, picture));
    EXPECT_EQ(picture.GetWidth(), 0);
    SRect r{1, 2, 3, 4};
    // A null view is answered like a view of another class.
    EXPECT_FALSE(GetPushButtonFittingRect(nullptr, r));
    EXPECT_EQ(viewtest::Rect(r), "(0,0,0,0)");
    EXPECT_FALSE(SetPushButtonTitle(label, title));
    EXPECT_FALSE(SetPushButtonStyle(nullptr, 2));
    EXPECT_EQ(GetPushButtonStyle(label), 0);
    EXPECT_EQ(GetPushButtonRole(label), 0);
    EXPECT_EQ(GetPushButtonCommand(label), 0u);
    EXPECT_EQ(GetPushButtonStyle(button), 1) << "completion sets style and role 1";
    EXPECT_EQ(GetPushButtonRole(button), 1);
    EXPECT_EQ(GetPushButtonCommand(button), kSave);
}

TEST_F(PushButtonTest, CommandsEnableButtonsAndFindThem) {
    auto panel = Place(ZTView::Create(), SRect{0, 0, 50, 50}, 3);
    // A second button with the same command, hidden inside a visible panel, gives the search two
    // candidates.
    auto hidden = ZTPushButton::Create();
    hidden->SetCommand(kSave);
    hidden->SetVisible(false);
    panel->AddSubview(hidden);
    EXPECT_EQ(FindPushButtonByCommand(root, kSave, false), button) << "the visible one wins";
    // A match must be visible and enabled to win at once. Now neither button is, so the last one
    // found is returned, which is the hidden one in the panel.
    button->SetEnabled(false);
    EXPECT_EQ(FindPushButtonByCommand(root, kSave, false), hidden) << "else the last other match";
    panel->SetVisible(false);
    EXPECT_EQ(FindPushButtonByCommand(root, kSave, false), button) << "a hidden panel is not searched";
    // The last argument lets the search enter hidden panels, which brings the second button back
    // as the last match.
    EXPECT_EQ(FindPushButtonByCommand(root, kSave, true), hidden);
    EXPECT_EQ(FindPushButtonByCommand(root, 77, true), nullptr);
    // The button was disabled above. The update asks for the state of its command, gets enabled
    // from the root's handler and applies it.
    EXPECT_TRUE(UpdatePushButtonEnabled(button));
    EXPECT_TRUE(button->IsEnabled()) << "the root answers every command enabled";
    commands.disconnect();
    // With nobody to answer, the button is disabled, yet the call returns true: the result says
    // that the view is a push button, not that its command is available.
    EXPECT_TRUE(UpdatePushButtonEnabled(button));
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_FALSE(UpdatePushButtonEnabled(panel));
}

TEST_F(PushButtonTest, PressStateAccessorsWorkOnAnyView) {
    // The press state can be kept on any view, here a plain one. Key and mouse press are separate:
    // holding key 93 does not make the view pressed.
    auto plain = ZTView::Create();
    EXPECT_EQ(GetButtonPressedKey(plain), 0);
    SetButtonHover(plain, true);
    SetButtonPressedKey(plain, 93);
    EXPECT_TRUE(IsButtonHover(plain));
    EXPECT_FALSE(IsButtonPressed(plain));
    EXPECT_TRUE(IsButtonKeyPressed(plain));
    EXPECT_EQ(GetButtonPressedKey(plain), 93);
    root->invalidated.clear();
    SetButtonHover(button, false);
    EXPECT_TRUE(root->invalidated.empty()) << "no change, no redraw";
    // A real change asks for exactly one redraw, where setting the value it already had asked for
    // none.
    SetButtonPressed(button, true);
    EXPECT_EQ(root->invalidated.size(), 1u);
}

} // namespace
