// The system dialogs run through the framework's wrappers over scripted dialogs: commands are held back
// while one is open, the main window looks inactive, only the outermost of nested dialogs saves and
// restores the input method, and a dialog that throws still puts everything back.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowDrawTestKit.h"
#include "win32compat/imm/Imm.h"
#include "win32compat/testing/TestDialogs.h"
#include "win32compat/testing/TestIme.h"

using namespace Zantor;
namespace td = w32c::testdialogs;

namespace {

// Gives the tests a main window with a focused edit box and text on the clipboard, the state in
// which the paste command answers as enabled. The checks on blocked and restored commands all
// start from there.
class SystemDialogs : public drawtest::WindowDrawing {
protected:
    void SetUp() override {
        WindowDrawing::SetUp();
        // The format table is created before the clipboard and destroyed after it.
        CreateFormDataFormatTable();
        CreateClipboard();
        // Scripts and recorded requests outlive a single test, so they are cleared here and again
        // in TearDown. A script left over would otherwise answer the next test's dialog.
        td::Reset();
        texttest::EnsureTestFace();
        main = Shown(1, 0x1, kWindowKindMain, 0, SRect{100, 100, 400, 300});
        box = ZTEditBox::Create();
        box->SetFrame(SRect{10, 10, 190, 40});
        main->AddSubview(box);
        SetEditBoxText(box, ZTString("text"));
        // The window gets the foreground and the focus first, and its messages are let through,
        // before the box asks for the focus inside it.
        SetForegroundWindow(Handle(main));
        SetFocus(Handle(main));
        Settle();
        EXPECT_TRUE(box->SetFocus());
        Settle();
        // The clipboard text differs from the box's text, so a paste that got through would show
        // up in the box.
        SetClipboardText(std::make_shared<ZTString>(ZTString("clip")));
    }
    void TearDown() override {
        td::Reset();
        DestroyClipboard();
        DestroyFormDataFormatTable();
        WindowDrawing::TearDown();
    }
    // The paste command's answer through the whole chain (0 when nobody answered).
    static int32_t PasteEnabled() {
        ZTCommandEventParameter p;
        p.SetCommand(PasteCommand);
        ZTEvent event;
        p.WriteTo(event);
        event.SetKind(CommandQueryEvent);
        // The handlers leave their answer in the event itself, so it is read back from the same
        // object after the dispatch.
        DispatchCommandEvent(event);
        return ZTCommandEventParameter(event).GetEnabled();
    }
    bool InputMethodOpen() {
        HIMC context = ImmGetContext(Handle(main));
        // The state is copied into a local first, because the context must be released before
        // returning and may not be used after that.
        const bool open = ImmGetOpenStatus(context) != FALSE;
        ImmReleaseContext(Handle(main), context);
        return open;
    }
    void SetInputMethod(bool open) { w32c::testime::Open(Handle(main), open); }
    static bool OpenFile(ZTString& path) {
        int32_t filter = 0;
        return RunOpenFileDialog(path, filter, ZTString(), ZTString("Text|*.txt"), ZTString(), 0, ZTString("Open"));
    }
    std::shared_ptr<ZTWindow> main;
    std::shared_ptr<ZTEditBox> box;
};

TEST_F(SystemDialogs, WhileADialogIsOpenNoCommandRunsAndTheMainWindowLooksInactive) {
    ASSERT_EQ(PasteEnabled(), 1);
    ASSERT_TRUE(main->HasActiveLook());
    // The starting values are ones that the checks reject: -1 for the numbers, not running, still
    // looking active. If the callback never ran, the test would fail instead of passing by
    // accident.
    struct Seen {
        int32_t paste = -1;
        int32_t executed = -1;
        bool running = false;
        bool activeLook = true;
        int32_t depth = -1;
    } seen;
    td::Scripted scripted;
    scripted.answer.chosen = true;
    scripted.answer.paths = {u"C:\\notes.txt"};
    // The callback runs while the dialog counts as open, which makes it the one place where the
    // blocked state can be seen. It only records; the checks follow once the dialog has returned.
    scripted.during = [&](w32c::dialogs::Request&, w32c::dialogs::Answer&) {
        seen.paste = PasteEnabled();
        seen.executed = ExecuteCommand(PasteCommand, 0);
        seen.running = IsSystemDialogRunning();
        seen.activeLook = main->HasActiveLook();
        seen.depth = GetModalLoopDepth();
    };
    td::Add(scripted);
    ZTString path;
    EXPECT_TRUE(OpenFile(path));
    EXPECT_EQ(texttest::Utf8(path), "C:\\notes.txt");
    EXPECT_EQ(seen.paste, 0) << "queries answer disabled";
    EXPECT_EQ(texttest::Utf8(box->GetTextRef()), "text") << "the focused box's paste did not run";
    EXPECT_TRUE(seen.running);
    EXPECT_FALSE(seen.activeLook);
    EXPECT_EQ(seen.depth, 1);
    // The second half mirrors the first: flag, depth, look and command answer must all be back
    // once the wrapper returns.
    EXPECT_FALSE(IsSystemDialogRunning());
    EXPECT_EQ(GetModalLoopDepth(), 0);
    EXPECT_TRUE(main->HasActiveLook());
    EXPECT_EQ(PasteEnabled(), 1) << "the earlier chain is in force again";
    // A cancelled save dialog answers the platform's false.
    td::Cancel();
    int32_t filter = 0;
    EXPECT_FALSE(RunSaveFileDialog(path, filter, ZTString(), ZTString("a.txt"), ZTString("Text|*.txt"), 0, ZTString()));
    EXPECT_FALSE(IsSystemDialogRunning());
}

// The input method is open at the start, closed by the outer dialog, opened by the inner one and
// closed once more before the outer ends. Each switch makes a wrong restore visible at the check
// that follows it.
TEST_F(SystemDialogs, OnlyTheOutermostOfNestedDialogsRestoresTheInputMethod) {
    SetInputMethod(true);
    Settle();
    ASSERT_TRUE(InputMethodOpen());
    struct Seen {
        bool innerRunning = false;
        int32_t innerDepth = -1;
        bool afterInner = false;
        bool innerResult = false;
    } seen;
    td::Scripted outer;
    outer.answer.chosen = true;
    outer.answer.paths = {u"C:\\a.txt"};
    outer.during = [&](w32c::dialogs::Request&, w32c::dialogs::Answer&) {
        // This runs after the outer dialog has noted the open state, so the inner dialog starts
        // with the input method closed.
        SetInputMethod(false);
        td::Scripted inner;
        inner.answer.chosen = true;
        inner.answer.paths = {u"C:\\Folder"};
        inner.during = [&](w32c::dialogs::Request&, w32c::dialogs::Answer&) {
            seen.innerRunning = IsSystemDialogRunning();
            seen.innerDepth = GetModalLoopDepth();
            // Had the inner dialog saved its start state (closed), it would close this again.
            SetInputMethod(true);
        };
        // The inner script is added while the outer one is already running, so it is there for the
        // folder dialog opened two lines below.
        td::Add(inner);
        ZTString folder;
        seen.innerResult = RunFolderDialog(folder, ZTString("C:\\"), true, ZTString("Choose"));
        seen.afterInner = InputMethodOpen();
        // Closing it again gives the outer dialog something to restore. Left open, the final check
        // would hold even if nothing were put back.
        SetInputMethod(false);
    };
    td::Add(outer);
    ZTString path;
    EXPECT_TRUE(OpenFile(path));
    EXPECT_TRUE(seen.innerResult);
    EXPECT_TRUE(seen.innerRunning);
    EXPECT_EQ(seen.innerDepth, 1) << "only the outermost raises the modal depth";
    EXPECT_TRUE(seen.afterInner) << "the nested dialog restored nothing";
    EXPECT_TRUE(InputMethodOpen()) << "the outermost put back the state it found";
    EXPECT_FALSE(IsSystemDialogRunning());
    // The inner dialog is recorded first: it ended first.
    ASSERT_EQ(td::Requests().size(), 2u);
    EXPECT_EQ(td::Requests()[0].kind, w32c::dialogs::Kind::Folder);
    EXPECT_EQ(td::Requests()[1].kind, w32c::dialogs::Kind::Open);
}

// The opposite direction to the nested test: restoring must also close an input method that the
// dialog opened, not merely reopen one it closed. The script leaves its answer as not chosen,
// hence the false from the open dialog.
TEST_F(SystemDialogs, AClosedInputMethodStaysClosedWhateverTheDialogDid) {
    SetInputMethod(false);
    Settle();
    td::Scripted scripted;
    scripted.during = [&](w32c::dialogs::Request&, w32c::dialogs::Answer&) { SetInputMethod(true); };
    td::Add(scripted);
    ZTString path;
    EXPECT_FALSE(OpenFile(path));
    EXPECT_FALSE(InputMethodOpen());
}

TEST_F(SystemDialogs, ADialogThatThrowsStillRestoresTheCountTheDepthAndTheChain) {
    SetInputMethod(true);
    Settle();
    td::Scripted scripted;
    scripted.during = [&](w32c::dialogs::Request&, w32c::dialogs::Answer&) {
        // The input method is changed before the throw, so the unwinding has something to undo.
        SetInputMethod(false);
        throw std::runtime_error("dialog failed");
    };
    td::Add(scripted);
    ZTString path;
    // The exception must reach the caller unchanged in type. The checks below then show that the
    // clean-up happens on this path too and not just after a normal return.
    EXPECT_THROW(OpenFile(path), std::runtime_error);
    EXPECT_FALSE(IsSystemDialogRunning());
    EXPECT_EQ(GetModalLoopDepth(), 0);
    EXPECT_EQ(PasteEnabled(), 1) << "the blocking dispatcher left the chain";
    EXPECT_TRUE(InputMethodOpen());
    EXPECT_TRUE(main->HasActiveLook());
    EXPECT_TRUE(IsWindowEnabled(Handle(main))) << "the owner takes input again";
}

} // namespace
