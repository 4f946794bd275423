// The window object and its platform window: pending state handed over at creation, main-window rules,
// modal dialog owners, refused closes and the main window's teardown, on the stand-in's windows.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTGhostWindow.h"
#include "framework/ui/window/ZTSash.h"

using namespace Zantor;
using wintest::CodeOf;

namespace {

// Adds no setup or state of its own, so each test starts from what wintest::WindowTest prepares.
class WindowObject : public wintest::WindowTest {};

// Needs a window that has been shown and not yet closed: GetPlatformWindow() is null before
// creation and after a close, and the record is dereferenced here unchecked.
std::u16string NativeTitle(const std::shared_ptr<ZTWindow>& window) {
    // The zeroed buffer makes an empty title, or a failed read, come back as an empty string. The
    // count passed to GetWindowTextW includes the terminator, so at most 254 characters are
    // compared. The conversion in the return compiles only where WCHAR is char16_t.
    WCHAR text[256] = {};
    GetWindowTextW(window->GetPlatformWindow()->handle, text, 255);
    return text;
}

// Screen coordinates of the outer frame. Like NativeTitle it needs a live platform window; a
// failed call would leave the rectangle all zero.
RECT NativeFrame(const std::shared_ptr<ZTWindow>& window) {
    RECT r{};
    GetWindowRect(window->GetPlatformWindow()->handle, &r);
    return r;
}

// Refuses every close request it sees.
uint32_t Refuse(ZTEvent& event) {
    // The permission is changed on a local parameter object read from the event, so WriteTo is
    // what carries the refusal back to whoever sent the request.
    ZTCloseEventParameter close(event);
    close.SetPermission(0);
    close.WriteTo(event);
    return 1;
}

} // namespace

TEST_F(WindowObject, ANewWindowHasItsScaledFrameAndNoPlatformWindowUntilShown) {
    // The arguments are level, style, kind and options, in that order. Make only builds the
    // object; the platform window comes with Show, and Shown is used where a test wants both.
    auto window = Make(1, 0x16, 1, 0);
    EXPECT_EQ(window->GetFrame(), (SRect{0, 0, 640, 480}));
    EXPECT_FALSE(window->IsPlatformCreated());
    EXPECT_EQ(window->GetPlatformWindow(), nullptr);
    ASSERT_TRUE(window->GetFrameView());
    EXPECT_EQ(window->GetFrameView()->GetWindow(), window);
    EXPECT_EQ(window->GetFrameView()->GetFocusChainRoot(), window->GetContentView());
    // The raw pointer of a window that already has an owner is accepted and leads back to the same
    // object.
    EXPECT_EQ(ZTWindow::MakeShared(window.get()), window);
    window->Show(true);
    Pump();
    EXPECT_TRUE(window->HasPlatformWindow());
    // The link must work both ways: the object gives its platform record, and the record finds the
    // object again.
    EXPECT_EQ(ZTWindow::FromPlatformWindow(window->GetPlatformWindow()), window);
    EXPECT_TRUE(IsWindowVisible(window->GetPlatformWindow()->handle));
}

TEST_F(WindowObject, CompletionRunsOnceAWindowIsShared) {
    // Inherits the base constructors so it can be built from a description, and forwards
    // CompleteCreation to the base so that counting does not replace the real completion.
    struct Counting : ZTWindow {
        using ZTWindow::ZTWindow;
        int completions = 0;
        void CompleteCreation() override {
            ++completions;
            ZTWindow::CompleteCreation();
        }
    };
    // The raw pointer is kept because the counter is a member of the derived type. It stays valid
    // as long as shared owns the window.
    auto* raw = new Counting(SWindowDescription{1, 0, 1, 0});
    auto shared = ZTWindow::MakeShared(raw);
    // A second MakeShared on the same object must not complete it again, so the count below is 1
    // after two calls.
    EXPECT_EQ(ZTWindow::MakeShared(raw), shared);
    EXPECT_EQ(raw->completions, 1);
    EXPECT_EQ(ZTWindow::MakeShared(nullptr), nullptr);
}

TEST_F(WindowObject, PendingStateIsHandedOverOnCreationTheShowStateLast) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t showState;  // 1 normal, 3 maximised
    };
    for (const Case& c : {Case{"ordinary", 1, 1}, Case{"ordinary maximised", 1, 3}, Case{"document", 7, 1}}) {
        SCOPED_TRACE(c.name);
        auto window = Make(1, 0x76, c.kind, 0);
        // Everything from here to Show is set while there is no platform window, so the object has
        // to remember it and apply it at creation.
        window->SetTitle(ZTString("Draft"));
        window->SetFrame(SRect{120, 80, 520, 380});
        window->SetMinimumSize(200, 150);
        window->SetHitTestTransparent(true);
        if (c.showState == 3) window->Maximize();
        // Asked before Show: the answer has to come from the pending state, as there is no native
        // window to query yet.
        EXPECT_EQ(window->IsMaximized(), c.showState == 3);
        window->Show(true);
        Pump();
        // An assertion that stops the test, because the record is dereferenced from here on.
        ASSERT_TRUE(window->HasPlatformWindow());
        auto* record = window->GetPlatformWindow();
        EXPECT_EQ(record->minimumTrackSize.width, 200);
        EXPECT_EQ(record->minimumTrackSize.height, 150);
        EXPECT_EQ(record->mouseTransparent, 1);
        EXPECT_EQ(IsZoomed(record->handle) != 0, c.showState == 3);
        // The restore frame is checked for both show states. A maximised window fills the work
        // area, so its native rectangle says nothing about the frame set above; that is why the
        // native comparison below is limited to the normal state.
        SRect restore;
        window->GetRestoreFrame(restore);
        EXPECT_EQ(restore, (SRect{120, 80, 520, 380}));
        if (c.showState == 1) {
            const RECT r = NativeFrame(window);
            EXPECT_EQ((SRect{r.left, r.top, r.right, r.bottom}), (SRect{120, 80, 520, 380}));
            EXPECT_EQ(window->GetFrame(), (SRect{120, 80, 520, 380}));
        }
        // The native caption: the title, with the product name for a document window.
        const std::u16string product(Legacy::GetProductName().GetView());
        const std::u16string expected = c.kind == 7 && !product.empty() ? u"Draft - " + product : u"Draft";
        EXPECT_EQ(NativeTitle(window), expected);
        // Destroyed directly through the platform layer, without a close request, and pumped so
        // that leftover messages do not reach the next case's window.
        Legacy::DestroyPlatformWindow(record, false);
        Pump();
    }
}

TEST_F(WindowObject, ASecondMainWindowFailsAndLeavesItWithoutPlatformWindow) {
    auto main = Shown(1, 0x76, 2, 0x100);
    EXPECT_EQ(ZTWindowRegistry::GetMainWindow(), main);
    auto second = Make(1, 0x76, 2, 0x100);
    // Construction of a second main window succeeds; it is Show, which would create the platform
    // window, that fails with code 1.
    EXPECT_EQ(CodeOf([&] { second->Show(true); }), 1);
    EXPECT_FALSE(second->HasPlatformWindow());
    EXPECT_EQ(ZTWindowRegistry::GetMainWindow(), main);
}

TEST_F(WindowObject, ModalDialogsAreOwnedByTheTopDialogOfTheirLevelOnly) {
    auto first = Shown(5, 0x14, 3, 6);
    EXPECT_EQ(first->GetOwner(), nullptr);
    // Same level as first, which is the topmost dialog at this moment, so first becomes the owner
    // and in turn records nested as attached.
    auto nested = Shown(5, 0x14, 3, 6);
    EXPECT_EQ(nested->GetOwner(), first);
    EXPECT_EQ(first->GetAttachedWindow(), nested);
    // A dialog of a lower level than the topmost one gets no owner.
    auto low = Shown(4, 0x4, 3, 0x100);
    EXPECT_EQ(low->GetOwner(), nullptr);
    // Having no owner must not stop the dialog: it still gets its platform window and a command
    // dispatcher.
    EXPECT_TRUE(low->HasPlatformWindow());
    EXPECT_NE(low->GetCommandDispatcher(), nullptr);
}

TEST_F(WindowObject, ClosesRefusedByAHandlerOrAViewKeepTheWindow) {
    for (bool byView : {false, true}) {
        SCOPED_TRACE(byView ? "view" : "handler");
        auto window = Shown(1, 0x16, 1, 0);
        // Taken now because the record is gone after the close, while the bare handle can still be
        // tested with IsWindow.
        HWND handle = window->GetPlatformWindow()->handle;
        auto view = ZTView::Create();
        window->AddSubview(view);
        // Both arms attach the same handler to the same event kind; only the sender differs, so a
        // subview's refusal must count as much as the window's own.
        boost::signals2::scoped_connection refusal =
            byView ? view->GetEventSender().ConnectKind(ZTEventSlot(&Refuse), CloseRequestEvent)
                   : window->GetEventSender().ConnectKind(ZTEventSlot(&Refuse), CloseRequestEvent);
        EXPECT_EQ(window->Close(), 0);
        EXPECT_TRUE(IsWindow(handle));
        EXPECT_TRUE(window->HasPlatformWindow());
        refusal.disconnect();
        // The same call succeeds once the handler is gone, so a refused close leaves nothing
        // behind that blocks a later one.
        EXPECT_EQ(window->Close(), 1);
        EXPECT_FALSE(IsWindow(handle));
        EXPECT_TRUE(window->IsPlatformDestroyed());
        EXPECT_EQ(window->GetPlatformWindow(), nullptr);
        // A destroyed window is not made again.
        window->Show(true);
        EXPECT_FALSE(window->HasPlatformWindow());
    }
}

TEST_F(WindowObject, ClosingTheMainWindowTearsDownEveryOtherWindow) {
    auto main = Shown(1, 0x76, 2, 0x100);
    auto dialog = Shown(5, 0x14, 3, 6);
    auto other = Shown(1, 0x16, 1, 0);
    bool closedSeen = false;
    // Declared after closedSeen, so the connection is cut before the flag that the handler refers
    // to goes away.
    boost::signals2::scoped_connection closed = dialog->GetEventSender().ConnectKind(
        ZTEventSlot([&](ZTEvent&) -> uint32_t {
            closedSeen = true;
            return 0;
        }),
        ClosedEvent);
    HWND dialogHandle = dialog->GetPlatformWindow()->handle;
    HWND otherHandle = other->GetPlatformWindow()->handle;
    EXPECT_EQ(main->Close(), 1);
    DropQuit();
    EXPECT_FALSE(IsWindow(dialogHandle));
    EXPECT_FALSE(IsWindow(otherHandle));
    EXPECT_EQ(dialog->GetPlatformWindow(), nullptr);
    EXPECT_EQ(other->GetPlatformWindow(), nullptr);
    EXPECT_TRUE(closedSeen);
    // The three shared pointers are still held here, so the windows left the registry through the
    // teardown and not because their objects were deleted.
    EXPECT_TRUE(ZTWindowRegistry::Get()->GetAllWindows().empty());
    EXPECT_TRUE(ZTWindowRegistry::Get()->IsClosing());
}

TEST_F(WindowObject, ResourceRecordsOfItsOwnSectionAloneSetTheWindow) {
    using namespace fixture;
    // Wraps one fixed nested record in an outer record named after the section: identifier 7,
    // content rectangle 10,20 to 310,220, and a minimum size of 100 by 50. The fields are read by
    // position, so the Empty() entries have to stay in place.
    auto load = [](ZTWindow& window, const std::string& section) {
        const Bytes bytes = Record(section, {Empty(), Nested(Record("", {Empty(), UInt32(7), Empty(), Rect(10, 20, 310, 220),
                                                                           Empty(), Pair(15, 100, 50)}))});
        auto data = std::make_shared<ZTDataStream>();
        data->Write(bytes.data(), int32_t(bytes.size()));
        ZTImportStream in(data);
        ZTImportResourceStream record(in);
        window.LoadFromResource(record, nullptr);
    };
    auto other = Make(1, 0x1, 1, 0);
    const SRect before = other->GetFrame();
    // The same bytes under another class's section must change nothing: the frame stays and the
    // identifier remains 0.
    load(*other, "ZTView");
    EXPECT_EQ(other->GetFrame(), before);
    EXPECT_EQ(other->GetIdentifier(), 0u);
    // A system-frame window: the content rectangle becomes a frame through the platform's metrics.
    auto window = Make(1, 0x1, 1, 0);
    load(*window, "ZTWindow");
    EXPECT_EQ(window->GetIdentifier(), 7u);
    SRect content;
    // The window stores an outer frame that is larger than the content by its borders and caption,
    // so the result is converted back before it is compared with the numbers in the record.
    window->ContentRectFromFrameRect(content, window->GetFrame());
    EXPECT_EQ(content, (SRect{10, 20, 310, 220}));
    SRect minimum;
    // The minimum size is stored as an outer size too. Treating it as a frame at 0,0 and
    // converting it gives back the 100 by 50 of the record.
    window->ContentRectFromFrameRect(minimum, SRect{0, 0, window->GetMinimumSize().width, window->GetMinimumSize().height});
    EXPECT_EQ(minimum.right - minimum.left, 100);
    EXPECT_EQ(minimum.bottom - minimum.top, 50);
}

TEST_F(WindowObject, TheGhostWindowIsATransparentMinimalPopupLevelWindow) {
    auto ghost = ZTGhostWindow::Create();
    EXPECT_EQ(ghost->GetLevel(), 6);
    EXPECT_EQ(ghost->GetStyle(), 0x300u);
    EXPECT_EQ(ghost->GetKind(), 1);
    EXPECT_EQ(ghost->GetOptions(), 0x108u);
    EXPECT_EQ(ghost->GetMinimumSize(), (SSize{1, 1}));
    EXPECT_TRUE(ghost->IsHitTestTransparent());
    EXPECT_EQ(ghost->GetFlag(), 0);
    for (int32_t v : ghost->GetValues()) EXPECT_EQ(v, -1);
    // Set before Show, so creation has to cope with an opacity along with the mouse transparency
    // and minimum size checked below.
    ghost->SetOpacity(ZTChannel(uint8_t(0xC0)));
    ghost->Show(true);
    Pump();
    ASSERT_TRUE(ghost->HasPlatformWindow());
    EXPECT_EQ(ghost->GetPlatformWindow()->mouseTransparent, 1);
    EXPECT_EQ(ghost->GetPlatformWindow()->minimumTrackSize.width, 1);
    // Never a key window (option 0x100): not even a candidate.
    auto& candidates = ZTWindowRegistry::Get()->GetKeyCandidates();
    // Candidates are platform records, not window objects, so the search is for the ghost's record
    // and has to come after Show.
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), ghost->GetPlatformWindow()), 0);
    EXPECT_EQ(ZTWindowRegistry::Get()->GetStoredKeyWindow(), nullptr);
}
