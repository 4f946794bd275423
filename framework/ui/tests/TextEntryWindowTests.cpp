// Entering text and numbers in place: the pop-up over the item, run through real nested loops whose keys are
// injected as each loop starts. Every loop is ended afterwards with a marker value in case the keys did
// not end it (the first end counts), so that a fault fails instead of hanging.
#include <gtest/gtest.h>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTTextEntryWindow.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowDrawTestKit.h"
#include "framework/ui/window/ZTWindow.h"
#include "testkit/ScriptedModal.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// The result given to a loop that saw no command. It only takes effect if nothing else has ended
// that loop before.
constexpr intptr_t kNotEnded = 4242;

// Holds an owner window with one item to edit, the queue of scripted loops and a record of the
// commands the pop-up received. The entry functions block until their loop ends, so a test must
// call Script before the entry it belongs to.
class TextEntry : public drawtest::WindowDrawing {
protected:
    void SetUp() override {
        WindowDrawing::SetUp();
        texttest::EnsureTestFace();
        owner = Open();
        item = drawtest::SolidView::Make(SRect{20, 20, 140, 44}, -1);
        owner->AddSubview(item);
        SetForegroundWindow(Handle(owner));
        SetFocus(Handle(owner));
        Settle();
    }
    // The next loop: focus the pop-up, play the input, let it arrive, then the marker end.
    void Script(std::function<void(const std::shared_ptr<ZTWindow>&)> input) {
        // The input is captured by value because it runs later, when the loop starts and the
        // argument of Script is already gone.
        script.Then([this, input](Legacy::SPlatformWindow* record) {
            auto popup = ZTWindow::FromPlatformWindow(record);
            SetForegroundWindow(record->handle);
            SetFocus(record->handle);
            Settle();
            // Drops the record of the previous loop together with anything that arrived while the
            // focus settled, so the test sees the effect of its own input alone.
            commands.clear();
            connection = popup->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
                if (e.GetKind() == CommandExecuteEvent) {
                    const uint32_t id = ZTCommandEventParameter(e).GetCommand();
                    // Every command adds a word, so comparing with "ok " also proves that it came
                    // once; a second one would give "ok ok ".
                    commands += id == OkCommand.Get() ? "ok " : id == CancelCommand.Get() ? "cancel " : "other ";
                }
                return 0;
            });
            input(popup);
            // Pumping stops at the first round that handles nothing. The limit of 20 keeps
            // messages that cause further messages from holding the test here.
            for (int i = 0; i < 20 && ti::Pump() > 0; ++i) {
            }
            if (commands.empty()) {
                commands += "not ended";
                Legacy::EndModalLoop(record, kNotEnded);
            }
            // The listener writes into the fixture's command record, so it is cut off before the
            // next loop uses that record.
            connection.disconnect();
        });
    }
    static std::shared_ptr<ZTEditBox> Box(const std::shared_ptr<ZTWindow>& popup) {
        return CastToEditBox(FindTextEntryBox(popup));
    }
    SRect Place() {
        SRect place;
        // The pop-up is a window of its own and is placed in screen coordinates, while the item
        // knows its bounds in its own.
        item->ConvertRectToScreen(place, item->GetBounds());
        return place;
    }
    std::shared_ptr<ZTWindow> owner;
    std::shared_ptr<drawtest::SolidView> item;
    testkit::ScriptedModal script;
    std::string commands;
    boost::signals2::connection connection;
};

TEST_F(TextEntry, ThePopupCoversTheItemGrownByFiveWithOneFocusedBox) {
    std::shared_ptr<ZTWindow> popup;
    const SRect place{300, 200, 420, 224};
    // Creates the window without running a loop, so no script is needed and the test closes it
    // itself. The values after the text are alignment 2, input kind 6, length limit 40 and 0 for
    // several lines, and the checks below find them again in the box.
    CreateTextEntryWindow(place, [](ZTEvent&) -> uint32_t { return 0; }, popup, ZTString("name"), 2, 6, 40, 0, item);
    ASSERT_TRUE(popup);
    // Five pixels are added on all four sides: 300 - 5 = 295 and 200 - 5 = 195, 420 + 5 = 425 and
    // 224 + 5 = 229.
    EXPECT_EQ(viewtest::Rect(popup->GetFrame()), viewtest::Rect(SRect{295, 195, 425, 229}));
    EXPECT_EQ(popup->GetKind(), kWindowKindPopup);
    auto box = Box(popup);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetIdentifier(), 1u);
    EXPECT_EQ(box->GetResizeFlags(), 15u);
    EXPECT_EQ(texttest::Utf8(box->GetTextRef()), "name");
    EXPECT_EQ(box->GetAlignment(), 2);
    EXPECT_EQ(box->GetInputKind(), 6);
    EXPECT_EQ(box->GetMaxLength(), 40);
    EXPECT_EQ(box->IsSingleLine(), 0u);
    EXPECT_EQ(box->GetFocusAcceptance() & 3u, 1u) << "a multi-line entry takes focus kind 1, never kind 2";
    const SRect client = popup->GetClientRect();
    EXPECT_EQ(box->GetFrame().right - box->GetFrame().left, client.right - client.left);
    // The cast answers null for a view that is not an edit box, which the Box helper passes on to
    // its caller.
    EXPECT_EQ(CastToEditBox(item), nullptr);
    popup->Close();
}

TEST_F(TextEntry, ReturnConfirmsAndEscapeCancelsASingleLine) {
    Script([](const std::shared_ptr<ZTWindow>&) {
        ti::Type(u"xyz");
        ti::Key(VK_RETURN);
    });
    ZTString out;
    EXPECT_TRUE(EditTextInPlace(out, ZTString("old"), Place(), 0, 0, 0, 1, item));
    EXPECT_EQ(commands, "ok ");
    EXPECT_EQ(texttest::Utf8(out), "xyz") << "typing replaced the text selected on focus";
    Script([](const std::shared_ptr<ZTWindow>&) {
        ti::Type(u"typed");
        ti::Key(VK_ESCAPE);
    });
    // The output is filled beforehand, so an empty text afterwards shows that cancelling clears it
    // and does not just leave it alone.
    out = ZTString("kept?");
    EXPECT_FALSE(EditTextInPlace(out, ZTString("old"), Place(), 0, 0, 0, 1, item));
    EXPECT_EQ(commands, "cancel ");
    EXPECT_EQ(out.GetLength(), 0) << "a cancelled entry gives an empty text even after typing";
}

TEST_F(TextEntry, AMultiLineEntryEndsWithReturnAndBreaksWithAltReturn) {
    int notifications = 0;
    Script([](const std::shared_ptr<ZTWindow>&) {
        ti::Type(u"ab");
        // Alt has to be held while Return is pressed and let go before "cd" is typed. The first
        // Return then inserts CR LF, and the second, without Alt, ends the entry although the box
        // takes several lines.
        ti::KeyDown(VK_MENU);
        ti::Key(VK_RETURN);
        ti::KeyUp(VK_MENU);
        ti::Type(u"cd");
        ti::Key(VK_RETURN);
    });
    ZTString out;
    // The handler may refer to the local counter, because the call does not return before the loop
    // has ended.
    EXPECT_TRUE(EditTextInPlaceWithHandler(out, ZTString(""), Place(), 0, 0, 0, 0, item,
                                           [&](ZTEvent&) -> uint32_t {
                                               ++notifications;
                                               return 0;
                                           }));
    EXPECT_EQ(commands, "ok ");
    EXPECT_EQ(texttest::Utf8(out), "ab\r\ncd");
    EXPECT_GT(notifications, 0) << "the caller's handler saw the box's notifications";
}

TEST_F(TextEntry, TheInputMethodsConfirmationEndsTheEntry) {
    Script([](const std::shared_ptr<ZTWindow>& popup) {
        ZTInputMethodEventParameter request(ZTInputMethodEventParameter::KindOfPlatformCode(16));
        ZTEvent event;
        request.WriteTo(event);
        // The request goes straight to the box and no key is pressed, so the box's answer to it is
        // the only thing that can confirm the entry.
        Box(popup)->DispatchEvent(event);
    });
    ZTString out;
    EXPECT_TRUE(EditTextInPlace(out, ZTString("kana"), Place(), 0, 0, 0, 1, item));
    EXPECT_EQ(commands, "ok ");
    EXPECT_EQ(texttest::Utf8(out), "kana");
}

TEST_F(TextEntry, ClosingTheWindowConfirmsTheText) {
    // The loop is ended with 0 and no command is sent. The script therefore still notes "not
    // ended" and tries its marker, but the first end counts; for that reason the command record is
    // not compared here. The entry is also run without an item to belong to.
    Script([](const std::shared_ptr<ZTWindow>& popup) { Legacy::EndModalLoop(popup->GetPlatformWindow(), 0); });
    ZTString out;
    EXPECT_TRUE(EditTextInPlace(out, ZTString("as is"), Place(), 0, 0, 0, 1, nullptr));
    EXPECT_EQ(texttest::Utf8(out), "as is");
}

TEST_F(TextEntry, NumbersAreParsedExactlyAndValidatedOnTheWay) {
    struct Row {
        const char16_t* typed;
        bool parses;
        ZTRational value;
    };
    // The value is kept as a fraction, so 12.5 must come out as exactly 25/2 with no rounding.
    const Row rows[] = {{u"12.5", true, ZTRational(25, 2)}, {u"abc", false, ZTRational(0)}};
    for (const Row& row : rows) {
        // Capturing the row by reference is fine here: the loop runs inside the entry call of the
        // same pass, while the row is still in scope.
        Script([&](const std::shared_ptr<ZTWindow>& popup) {
            // Kind 0 lets any text through, so that the parse decides.
            SetEditBoxText(Box(popup), ZTString(row.typed));
            ti::Key(VK_RETURN);
        });
        // -1 lies outside the limits of 0 and 100, so a result that was never written cannot be
        // taken for a parsed one.
        ZTRational out(-1);
        EXPECT_EQ(EditNumberInPlace(out, ZTString("1"), ZTRational(0), ZTRational(100), Place(), 1, 0, 0, item, false),
                  row.parses);
        if (row.parses) {
            EXPECT_EQ(out, row.value);
        }
    }
    // The box of a number entry carries the kind and the limits.
    Script([](const std::shared_ptr<ZTWindow>& popup) {
        auto box = Box(popup);
        EXPECT_EQ(box->GetInputKind(), 1);
        ZTRational maximum;
        // The getter hands the limit back both through its argument and as its return value.
        EXPECT_EQ(box->GetMaximum(maximum), ZTRational(100));
        // The starting "5" is selected on focus and replaced by the typing. If it stayed, the box
        // would hold 425 or 542, both above the maximum of 100.
        ti::Type(u"42");
        ti::Key(VK_RETURN);
    });
    ZTRational out;
    EXPECT_TRUE(EditNumberInPlace(out, ZTString("5"), ZTRational(0), ZTRational(100), Place(), 1, 1, 0, item, false));
    EXPECT_EQ(out, ZTRational(42));
    // The alternative entry is the popup number editor (its own tests).
    Script([](const std::shared_ptr<ZTWindow>&) { ti::Key(VK_ESCAPE); });
    EXPECT_FALSE(EditNumberInPlace(out, ZTString("5"), ZTRational(0), ZTRational(100), Place(), 1, 1, 0, item, false));
}

} // namespace
