// Edit boxes in real framework windows: the command chain follows the focus and the window's activation,
// edit commands reach only the focused box, the input method follows the kind and mode, compositions are
// typed into the box, and a single line is centred at 96 and 144 dpi.
#include <gtest/gtest.h>

#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowDrawTestKit.h"
#include "testkit/TextEditTable.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "win32compat/imm/Imm.h"
#include "win32compat/testing/TestIme.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;

namespace {

// Non-ASCII units come out as hex in angle brackets, so U+6F22 reads "<6F22>" and the expected
// strings can stay plain ASCII.
std::string Str(const ZTString& s) { return texttest::Utf8(s); }

// Gives each test an activated main window with two boxes, one below the other, holding "first"
// and "second". Neither box is given the focus here; a test calls SetFocus on the one it needs.
class EditBoxWindow : public drawtest::WindowDrawing {
protected:
    // The order matters: the base comes first, then the format table, the clipboard and the test
    // face, and only then the window and the boxes that use them.
    void SetUp() override {
        WindowDrawing::SetUp();
        CreateFormDataFormatTable();
        CreateClipboard();
        texttest::EnsureTestFace();
        // The main window, for which the clipboard is opened.
        window = Shown(1, 0x1, kWindowKindMain, 0, SRect{100, 100, 400, 300});
        first = Field(SRect{10, 10, 190, 40}, u"first");
        second = Field(SRect{10, 60, 190, 90}, u"second");
        Activate(window);
    }
    // Undoes SetUp in reverse: the clipboard goes before the format table, and the base class
    // last.
    void TearDown() override {
        DestroyClipboard();
        DestroyFormDataFormatTable();
        WindowDrawing::TearDown();
    }
    std::shared_ptr<ZTEditBox> Field(const SRect& frame, const char16_t* text) {
        auto box = ZTEditBox::Create();
        box->SetFrame(frame);
        const ZTFont font = texttest::TestFont();
        box->SetFont(&font);
        SetEditBoxText(box, ZTString(text));
        window->AddSubview(box);
        return box;
    }
    // Gives the native window both the foreground and the keyboard focus, then settles, so that
    // callers look at key window and link state only after the change has been handled.
    void Activate(const std::shared_ptr<ZTWindow>& w) {
        SetForegroundWindow(Handle(w));
        SetFocus(Handle(w));
        Settle();
    }
    // Reads the open status from the main window's input context, so it says nothing about other
    // windows. The context obtained has to be released again, which is why the status is copied
    // out first.
    bool InputMethodOpen() {
        HIMC context = ImmGetContext(Handle(window));
        const bool open = ImmGetOpenStatus(context) != FALSE;
        ImmReleaseContext(Handle(window), context);
        return open;
    }
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<ZTEditBox> first, second;
};

TEST_F(EditBoxWindow, TheFocusedBoxLeadsTheChainUntilItsWindowIsDeactivated) {
    // A dispatcher already in the chain takes the paste while no box holds the focus.
    int earlier = 0;
    // Connected before any box takes the focus, so a box that links itself later has to get ahead
    // of it to receive the paste.
    ZTCommandDispatcher other(0, 0, 0);
    other.Connect(
        [&](ZTEvent& e) -> uint32_t {
            // The count doubles as the handler's result: the first paste returns 1 and the next
            // one 2, so an execute never returns 0.
            if (e.GetKind() == CommandExecuteEvent) return uint32_t(++earlier);
            // Events other than execute are answered by reporting the command as enabled. The
            // parameter is an object built from the event, so the change has to be written back
            // into the event.
            ZTCommandEventParameter command(e);
            command.SetEnabled(1);
            command.WriteTo(e);
            return 1;
        },
        PasteCommand);
    SetClipboardText(std::make_shared<ZTString>(ZTString("pasted")));
    ExecuteCommand(PasteCommand, 0);
    EXPECT_EQ(earlier, 1);
    ASSERT_TRUE(first->SetFocus());
    Settle();
    EXPECT_TRUE(first->IsDispatcherLinked());
    EXPECT_FALSE(second->IsDispatcherLinked());
    // The box now takes the paste, so the counter stays at 1. The text becomes exactly "pasted",
    // with nothing left of "first".
    ExecuteCommand(PasteCommand, 0);
    EXPECT_EQ(earlier, 1) << "the focused box is ahead of it";
    EXPECT_EQ(Str(first->GetTextRef()), "pasted");
    // The application going to the background deactivates the main window.
    ZTWindowRegistry::SetApplicationActive(false);
    Settle();
    EXPECT_FALSE(window->ShowsActive());
    EXPECT_FALSE(first->IsDispatcherLinked()) << "deactivating its window unlinks it";
    // With the box unlinked the same command falls through to the earlier dispatcher again, and
    // the counter goes from 1 to 2.
    ExecuteCommand(PasteCommand, 0);
    EXPECT_EQ(earlier, 2);
    ZTWindowRegistry::SetApplicationActive(true);
    Settle();
    EXPECT_TRUE(first->IsDispatcherLinked());
}

TEST_F(EditBoxWindow, PasteAndUndoThroughTheChainReachOnlyTheFocusedBox) {
    SetClipboardText(std::make_shared<ZTString>(ZTString("clip")));
    ASSERT_TRUE(first->SetFocus());
    Settle();
    EXPECT_EQ(ExecuteCommand(PasteCommand, 0), 1);
    // The paste replaces all of "first" although the test selects nothing, so taking the focus has
    // left the whole text selected.
    EXPECT_EQ(Str(first->GetTextRef()), "clip");
    EXPECT_EQ(Str(second->GetTextRef()), "second");
    ASSERT_TRUE(second->SetFocus());
    Settle();
    EXPECT_FALSE(first->IsDispatcherLinked());
    // The second box has no edit to undo and the first one is out of the chain, so this undo
    // changes neither text.
    ExecuteCommand(UndoCommand, 0);
    EXPECT_EQ(Str(first->GetTextRef()), "clip") << "the unfocused box keeps its edit";
    EXPECT_EQ(Str(second->GetTextRef()), "second");
    ExecuteCommand(PasteCommand, 0);
    EXPECT_EQ(Str(second->GetTextRef()), "clip");
    ASSERT_TRUE(first->SetFocus());
    Settle();
    // The first box kept its undo history while it was unfocused, so its paste can still be taken
    // back. The paste in the second box stays, which shows that the histories are separate.
    ExecuteCommand(UndoCommand, 0);
    EXPECT_EQ(Str(first->GetTextRef()), "first");
    EXPECT_EQ(Str(second->GetTextRef()), "clip");
}

TEST_F(EditBoxWindow, TheInputMethodFollowsTheKindAndTheMode) {
    // One case: the mode and kind given to the box, whether the input method is open before the
    // box takes the focus, and whether it should be open afterwards.
    struct Row {
        uint32_t mode;
        int32_t kind;
        bool before;
        bool after;
    };
    // In mode 1 the kind decides: 0 and 6 open the input method, 1, 4 and 8 close it, and 9 leaves
    // it as it was. Mode 2 opens it even for kind 1, mode 3 closes it even for kind 0, and the
    // mode 5 row keeps it open.
    const Row rows[] = {
        {1, 0, false, true}, {1, 6, false, true}, {1, 1, true, false}, {1, 4, true, false}, {1, 8, true, false},
        {1, 9, true, true},  {1, 9, false, false}, {2, 1, false, true}, {3, 0, true, false}, {5, 0, true, true},
    };
    for (const Row& row : rows) {
        // The focus goes to the other box first, so that focusing the box under test is a real
        // change in every row. The starting state is set after this step, so nothing the step does
        // to the input method can alter it.
        ASSERT_TRUE(second->SetFocus());
        Settle();
        SetEditBoxInputMethodMode(first, row.mode);
        SetEditBoxInputKind(first, row.kind);
        w32c::testime::Open(Handle(window), row.before);
        Settle();
        ASSERT_TRUE(first->SetFocus());
        Settle();
        EXPECT_EQ(InputMethodOpen(), row.after) << "mode " << row.mode << " kind " << row.kind;
    }
}

TEST_F(EditBoxWindow, ACompositionIsTypedIntoTheFocusedBox) {
    int changed = 0;
    // The handler captures a local by reference while the box belongs to the fixture and outlives
    // this function, so the connection is cut at the end of the test.
    auto connection = first->ConnectSenderHandler(
        [&](ZTEvent&) -> uint32_t {
            ++changed;
            return 0;
        },
        ZTTextInput::TextChangedId);
    ASSERT_TRUE(first->SetFocus());
    Settle();
    ASSERT_EQ(Str(first->GetTextRef()), "first");
    w32c::testime::Type(Handle(window), u"kanji", u"\u6f22\u5b57");
    Settle();
    EXPECT_EQ(Str(first->GetTextRef()), "<6F22><5B57>") << "the composition replaced the selected text";
    EXPECT_GT(changed, 0);
    EXPECT_FALSE(first->IsComposing());
    EXPECT_EQ(Str(second->GetTextRef()), "second");
    // A cancelled composition leaves the text as it was; while it is open the box answers query 6.
    w32c::testime::Start(Handle(window));
    w32c::testime::Compose(Handle(window), {{u"abc", ATTR_INPUT}});
    Settle();
    EXPECT_TRUE(first->IsComposing());
    // The query code goes in and the answer comes back through the parameters of the same event.
    // The result variable starts at 0, so a query left unanswered does not pass for "composing".
    ZTEvent query(kEventEditBoxQuery);
    query.GetParameters().SetInt64Value(kParamEditBoxQueryCode, 6);
    first->DispatchEvent(query);
    uint32_t composing = 0;
    query.GetParameters().GetUIntValue(kParamEditBoxQueryValue, composing);
    EXPECT_EQ(composing, 1u);
    w32c::testime::Cancel(Handle(window));
    Settle();
    EXPECT_FALSE(first->IsComposing());
    EXPECT_EQ(Str(first->GetTextRef()), "<6F22><5B57>");
    connection.disconnect();
}

// Undo while the input method composes: the platform's composition is committed first, so that the
// typed text is an undoable step and no composition is left open in the input context.
TEST_F(EditBoxWindow, UndoDuringACompositionCommitsItFirst) {
    ASSERT_TRUE(first->SetFocus());
    Settle();
    w32c::testime::Start(Handle(window));
    w32c::testime::Compose(Handle(window), {{u"abc", ATTR_INPUT}});
    Settle();
    ASSERT_TRUE(first->IsComposing());
    ASSERT_EQ(Str(first->GetTextRef()), "abc");
    // Focus selected "first" and the composition replaced it with "abc". Undo commits "abc" as a
    // step and takes that step back, giving "first"; the redo below brings "abc" again.
    ExecuteCommand(UndoCommand, 0);
    Settle();
    EXPECT_FALSE(first->IsComposing());
    EXPECT_EQ(Str(first->GetTextRef()), "first");
    HIMC context = ImmGetContext(Handle(window));
    // With no buffer and length 0 the call returns the size of the composition string in bytes, so
    // 0 means that it is empty.
    EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0) << "the input context holds no composition";
    ImmReleaseContext(Handle(window), context);
    ExecuteCommand(RedoCommand, 0);
    EXPECT_EQ(Str(first->GetTextRef()), "abc");
}

// The input method types over a selection, then its preedit is deleted and the composition ends: undo
// puts back the selection and leaves every unit after it.
TEST_F(EditBoxWindow, UndoAfterAnEmptiedCompositionGivesBackTheSelection) {
    // An emptied composition can end by cancel or by commit, and both must leave the same text and
    // the same undo step. The text is set anew in each pass.
    for (const bool cancel : {true, false}) {
        SetEditBoxText(first, ZTString(u"abcdefghij"));
        ASSERT_TRUE(first->SetFocus());
        Settle();
        // Start 3 and length 2 select "de". Composing "x" gives "abcxfghij", and the empty
        // composition then removes the "x", leaving "abcfghij".
        const SRange selected{3, 2};
        first->SetSelection(&selected);
        w32c::testime::Start(Handle(window));
        w32c::testime::Compose(Handle(window), {{u"x", ATTR_INPUT}});
        w32c::testime::Compose(Handle(window), {});
        if (cancel) w32c::testime::Cancel(Handle(window));
        else w32c::testime::Commit(Handle(window));
        Settle();
        ASSERT_EQ(Str(first->GetTextRef()), "abcfghij") << (cancel ? "cancel" : "commit");
        ExecuteCommand(UndoCommand, 0);
        Settle();
        // The step has to put "de" back at 3 without removing anything, since no composed text is
        // left there. Counting the "x" as still present would cost the "f" that follows.
        EXPECT_EQ(Str(first->GetTextRef()), "abcdefghij") << (cancel ? "cancel" : "commit");
        ExecuteCommand(RedoCommand, 0);
        EXPECT_EQ(Str(first->GetTextRef()), "abcfghij") << (cancel ? "cancel" : "commit");
    }
}

// The text-edit table in a box of a window, driven by the input method, the keyboard and the Paste
// command: undo gives back the start, redo the end. A fix has no input-method step of its own here.
TEST_F(EditBoxWindow, EveryTextEditUndoesToTheStartAndRedoesToTheEnd) {
    const HWND w = Handle(window);
    // Leaves the composition open; each case that uses it has to end it with a cancel or a commit.
    auto compose = [&](std::u16string_view text) {
        w32c::testime::Start(w);
        w32c::testime::Compose(w, {{text, ATTR_INPUT}});
    };
    const std::u16string start = testkit::kTextEditStart;
    // The pasted text is a slice of the start text. It is put on the clipboard once, before the
    // loops, and serves every paste case.
    SetClipboardText(std::make_shared<ZTString>(
        ZTString(std::u16string_view(start).substr(testkit::kPastedStart, testkit::kPastedLength))));
    for (const testkit::TextEditPlace& place : testkit::TextEditPlaces()) {
        for (const testkit::TextEditKind& kind : testkit::TextEdits()) {
            if (kind.attributedOnly || kind.edit == testkit::TextEdit::kComposeThenFix) continue;
            SetEditBoxText(first, ZTString(start));
            ASSERT_TRUE(first->SetFocus());
            Settle();
            ZTTextInput* engine = nullptr;
            ASSERT_TRUE(GetEditBoxTextInput(first, engine));
            // Clears steps left by the previous case, so that undoing until nothing is left stops
            // at this case's start text and not at an older one.
            engine->ResetUndo();
            const SRange selected{place.start, place.length};
            first->SetSelection(&selected);
            switch (kind.edit) {
            case testkit::TextEdit::kType: w32c::testinput::Type(testkit::kTypedUnits); break;
            case testkit::TextEdit::kComposeThenCancel:
                compose(testkit::kComposedUnits);
                w32c::testime::Cancel(w);
                break;
            case testkit::TextEdit::kComposeThenCommit:
                compose(testkit::kComposedUnits);
                w32c::testime::Commit(w);
                break;
            case testkit::TextEdit::kEmptyTheComposition:
                compose(testkit::kComposedUnits);
                w32c::testime::Compose(w, {});
                w32c::testime::Commit(w);
                break;
            case testkit::TextEdit::kBackspace:
                w32c::testinput::Key(VK_BACK);
                w32c::testinput::Key(VK_BACK);
                break;
            case testkit::TextEdit::kDelete:
                w32c::testinput::Key(VK_DELETE);
                w32c::testinput::Key(VK_DELETE);
                break;
            case testkit::TextEdit::kPaste: ExecuteCommand(PasteCommand, 0); break;
            // A new edit kind needs its own case above, because here no edit is made and the text
            // stays at the start.
            default: break;
            }
            w32c::testinput::Pump();
            Settle();
            // The end text is read from the box, not from the table. The test therefore checks
            // that undo and redo agree with the edit, not what the edit itself should produce.
            const std::string after = Str(first->GetTextRef());
            // An edit may make one step or several, as with two key presses, so the loops run
            // until the engine has no more steps instead of counting them.
            while (engine->CanUndo()) {
                ExecuteCommand(UndoCommand, 0);
                Settle();
            }
            EXPECT_EQ(Str(first->GetTextRef()), Str(ZTString(start))) << place.what << ", " << kind.what;
            while (engine->CanRedo()) {
                ExecuteCommand(RedoCommand, 0);
                Settle();
            }
            EXPECT_EQ(Str(first->GetTextRef()), after) << place.what << ", redoing " << kind.what;
        }
    }
}

// A box taken out of its window, on its own or with an ancestor, gives up the focus and the Edit
// commands: typed and pasted text no longer go into it.
TEST_F(EditBoxWindow, ABoxTakenOutOfItsWindowLetsGoOfTheFocus) {
    SetClipboardText(std::make_shared<ZTString>(ZTString("clip")));
    // The first pass removes the fixture's own box directly. That box is then out of the window,
    // so the second pass builds a new one inside a group.
    for (const bool withAncestor : {false, true}) {
        auto box = first;
        if (withAncestor) {
            auto group = ZTView::Create();
            group->SetFrame(SRect{0, 100, 200, 150});
            window->AddSubview(group);
            box = ZTEditBox::Create();
            box->SetFrame(SRect{10, 10, 190, 40});
            const ZTFont font = texttest::TestFont();
            box->SetFont(&font);
            SetEditBoxText(box, ZTString("inner"));
            group->AddSubview(box);
        }
        ASSERT_TRUE(box->SetFocus());
        Settle();
        ASSERT_TRUE(box->IsDispatcherLinked());
        const std::string before = Str(box->GetTextRef());
        // In the ancestor case the box stays in its group and only the group leaves the window.
        // The shared pointer keeps the box alive, so its text can still be read afterwards.
        if (withAncestor) box->GetParent()->RemoveFromParent();
        else box->RemoveFromParent();
        // Checked before any settling: the removal itself has to clear the window's focus view and
        // unlink the box.
        EXPECT_EQ(window->GetFrameView()->GetFocusView(), nullptr) << withAncestor;
        EXPECT_FALSE(box->IsDispatcherLinked()) << withAncestor;
        ExecuteCommand(PasteCommand, 0);
        w32c::testinput::Type(u"typed");
        Settle();
        EXPECT_EQ(Str(box->GetTextRef()), before) << withAncestor;
        EXPECT_EQ(Str(second->GetTextRef()), "second");
    }
}

// Edit commands reach the focused box of the key window, whatever its kind's look; the link follows the
// key window from one window to another.
TEST_F(EditBoxWindow, EditCommandsReachTheBoxOfADocumentOrOrdinaryKeyWindow) {
    for (const int32_t kind : {kWindowKindDocument, kWindowKindOrdinary}) {
        auto other = Shown(1, 0x1, kind, 0, SRect{500, 100, 800, 300});
        auto box = ZTEditBox::Create();
        box->SetFrame(SRect{10, 10, 190, 40});
        const ZTFont font = texttest::TestFont();
        box->SetFont(&font);
        SetEditBoxText(box, ZTString("other"));
        other->AddSubview(box);
        Activate(other);
        ASSERT_TRUE(other->IsKeyWindow()) << kind;
        ASSERT_TRUE(box->SetFocus());
        Settle();
        EXPECT_TRUE(box->IsDispatcherLinked()) << kind;
        SetClipboardText(std::make_shared<ZTString>(ZTString("clip")));
        EXPECT_EQ(ExecuteCommand(PasteCommand, 0), 1) << kind;
        EXPECT_EQ(Str(box->GetTextRef()), "clip") << kind;
        // The main window becoming key takes the link; coming back gives it back.
        ASSERT_TRUE(first->SetFocus());
        Activate(window);
        ASSERT_TRUE(window->IsKeyWindow()) << kind;
        EXPECT_FALSE(box->IsDispatcherLinked()) << kind;
        EXPECT_TRUE(first->IsDispatcherLinked()) << kind;
        // No box is focused again here: the window remembers its focused box, and becoming key is
        // enough to link it.
        Activate(other);
        EXPECT_TRUE(box->IsDispatcherLinked()) << kind;
        EXPECT_FALSE(first->IsDispatcherLinked()) << kind;
        // Takes back the paste made before the windows changed, from "clip" to "other". The main
        // window's box is focused in its own window too, but must not receive the command.
        ExecuteCommand(UndoCommand, 0);
        EXPECT_EQ(Str(box->GetTextRef()), "other") << kind;
        EXPECT_EQ(Str(first->GetTextRef()), "first") << kind;
        // Closing the extra window and activating the main one gives the next kind the same
        // starting point.
        other->Close();
        Settle();
        Activate(window);
    }
}

TEST_F(EditBoxWindow, ASingleLineIsCentredAtBothResolutions) {
    std::vector<int32_t> pitches;
    for (const char* desktop : {"1280x800@96", "1280x800@144"}) {
        // The desktop is chosen before the window is opened, so that the window and its box are
        // laid out at that resolution.
        w32c::testinput::SetDesktop(desktop);
        auto shown = Open();
        auto box = ZTEditBox::Create();
        box->SetFrame(SRect{10, 10, 200, 40});
        const ZTFont font = texttest::TestFont();
        box->SetFont(&font);
        shown->AddSubview(box);
        box->SetFrame(SRect{10, 10, 200, 40});
        const ZTTextInput& input = box->GetTextInput();
        SSize inner;
        input.GetTextAreaSize(inner);
        // The frame is 30 high and the text area 20, the same at both resolutions. Only the line
        // pitch is expected to differ.
        EXPECT_EQ(inner.height, 20);
        SPoint offset;
        input.GetTextOffset(offset);
        const int32_t pitch = input.GetLinePitch();
        // A pitch of 14 would give an offset of (20 - 14) / 2 = 3. A pitch of 24 would give -2,
        // which is held at 0 so that a line taller than the area starts at its top.
        EXPECT_EQ(offset.y, std::max((inner.height - pitch) / 2, 0)) << desktop;
        pitches.push_back(pitch);
    }
    // Drops the chosen desktop so that later tests do not run at 144 dpi. The checks in the loop
    // do not stop the test when they fail, so this line is still reached.
    w32c::testinput::SetDesktop(nullptr);
    EXPECT_LT(pitches[0], pitches[1]) << "the font is taller at 144 dpi";
}

} // namespace
