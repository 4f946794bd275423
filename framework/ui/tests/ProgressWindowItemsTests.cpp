// The progress window on the headless desktop: items made from the framework's layout, stacked in
// opening order in one modal window, and a cancel button worked by injected input.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/app/ZTProgressWindowItems.h"
#include "framework/ui/controls/ZTProgressBar.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/tests/ViewFactoriesTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowFactory.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Calls of ZTProgressWindow are requests that the UI thread carries out later, so a test makes its
// calls, runs Settle, and then looks at the window and its items. The opened and closed events of
// the window are collected in log_. SetUp builds the desktop, the message window and the view
// factories before the progress window that relies on them, and TearDown takes them down from the
// other end.
class ProgressWindowItems : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ti::SetDesktop("1600x1000@96");
        // The scale and the resolution are taken again once the desktop is set, so that the pixel
        // frames expected below do not depend on what an earlier test left.
        ResetScreenScaleForTesting();
        InitializeScreenResolution();
        WNDCLASSW wc{};
        wc.lpfnWndProc = controltest::ControlPostWindowProc;
        wc.lpszClassName = u"ProgressItemsPostWindow";
        RegisterClassW(&wc);
        // A message-only window: it is not shown on the desktop and exists to receive messages. As
        // the application's message window it has to stand before the first request is made.
        post_ = CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetApplicationMessageWindow(post_);
        // Held in an optional so that the factories begin after WindowTest::SetUp and end before
        // WindowTest::TearDown, not with the fixture object.
        factories_.emplace();
        ZTProgressWindow::Create();
        InstallProgressWindowItems();
        ZTProgressWindow::ConnectEvents(opened_, ZTProgressWindow::WindowOpenedKind(), [this](ZTEvent&) -> uint32_t {
            log_.push_back("opened");
            return 1;
        });
        ZTProgressWindow::ConnectEvents(closed_, ZTProgressWindow::WindowClosedKind(), [this](ZTEvent&) -> uint32_t {
            log_.push_back("closed");
            return 1;
        });
    }
    void TearDown() override {
        ZTProgressWindow::Destroy();
        factories_.reset();
        // The application lets go of the window before it is destroyed, so nothing is posted to a
        // dead handle. The class goes last because Windows refuses to unregister it while one of
        // its windows exists.
        SetApplicationMessageWindow(nullptr);
        DestroyWindow(post_);
        UnregisterClassW(u"ProgressItemsPostWindow", nullptr);
        WindowTest::TearDown();
        // Drops the scale taken from this desktop, so that the next test does not start with it.
        ResetScreenScaleForTesting();
    }
    // Handling one message can post another, for instance a request that opens a window, so both
    // queues are pumped in turn for a fixed 20 rounds.
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            ti::Pump();
            Pump();
        }
    }
    static std::string Frame(const SRect& r) {
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
               std::to_string(r.bottom);
    }
    // An id without an item gives "none", so a wrong expectation fails as readable text and not
    // through a null pointer.
    std::string ItemFrame(int32_t id) {
        auto item = GetProgressItem(id);
        return item ? Frame(item->GetFrame()) : "none";
    }
    // Measures the content view, without title bar or borders. The progress window must be open,
    // since its pointer is used unchecked.
    std::string ContentSize() {
        const SRect c = GetProgressWindow()->GetContentView()->GetBounds();
        return std::to_string(c.right - c.left) + "x" + std::to_string(c.bottom - c.top);
    }

    HWND post_ = nullptr;
    std::optional<factorytest::ViewFactories> factories_;
    boost::signals2::connection opened_, closed_;
    std::vector<std::string> log_;
};

} // namespace

TEST_F(ProgressWindowItems, ThreeItemsStackAndTheWindowShrinksWhenTheMiddleOneCloses) {
    const int32_t a = ZTProgressWindow::Open(true), b = ZTProgressWindow::Open(false), c = ZTProgressWindow::Open(true);
    EXPECT_EQ(GetProgressWindow(), nullptr) << "nothing runs before the UI thread takes the requests";
    Settle();
    auto window = GetProgressWindow();
    ASSERT_NE(window, nullptr);
    // Three entries share one window, so it reports its opening once.
    EXPECT_EQ(log_, std::vector<std::string>{"opened"});
    EXPECT_EQ(window->GetKind(), kWindowKindModalDialog);
    EXPECT_EQ(window->GetLevel(), 4);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_GT(GetModalLoopDepth(), 0) << "the window reports a modal loop";
    // Items are 360 wide and 84 high, stacked in the order of the Open calls: tops at 0, 84 and
    // 168, and a content height of 3 * 84 = 252.
    EXPECT_EQ(ItemFrame(a), "0 0 360 84");
    EXPECT_EQ(ItemFrame(b), "0 84 360 168");
    EXPECT_EQ(ItemFrame(c), "0 168 360 252");
    EXPECT_EQ(ContentSize(), "360x252");
    // The argument of Open decides whether the cancel button starts enabled.
    EXPECT_TRUE(GetProgressItem(a)->FindViewById(kProgressItemCancel)->IsEnabled());
    EXPECT_FALSE(GetProgressItem(b)->FindViewById(kProgressItemCancel)->IsEnabled());
    const SRect before = window->GetFrame();

    // The three changes to c and the close of b are queued together and carried out by one Settle.
    // Removing the middle item must not disturb what was set on the one below it.
    ZTProgressWindow::SetTotal(c, 200);
    ZTProgressWindow::SetPosition(c, 50);
    ZTProgressWindow::SetMessage(c, ZTString("copying"));
    ZTProgressWindow::Close(b);
    Settle();
    EXPECT_EQ(GetProgressItem(b), nullptr);
    // c takes over the place of b, from 84 to 168, and the content shrinks to 2 * 84 = 168.
    EXPECT_EQ(ItemFrame(c), "0 84 360 168") << "the third moves up";
    EXPECT_EQ(ContentSize(), "360x168");
    EXPECT_EQ(window->GetFrame().left, before.left);
    EXPECT_EQ(window->GetFrame().top, before.top) << "the top-left corner stays";
    const auto bar = GetProgressItem(c)->FindViewById(kProgressItemBar);
    EXPECT_EQ(GetProgressBarTotal(bar), 200);
    EXPECT_EQ(std::dynamic_pointer_cast<ZTProgressBar>(bar)->GetValue(), 50);
    ZTString message;
    GetStaticText(GetProgressItem(c)->FindViewById(kProgressItemMessage), message);
    EXPECT_EQ(message.GetView(), u"copying");

    ZTProgressWindow::Close(a);
    ZTProgressWindow::Close(c);
    // Asked before Settle, so commands must be free as soon as the last entry is closed, without
    // waiting for the window to go.
    EXPECT_FALSE(ZTCommandDispatcher::IsBlocked());
    Settle();
    EXPECT_EQ(GetProgressWindow(), nullptr);
    EXPECT_EQ(log_, (std::vector<std::string>{"opened", "closed"}));
    EXPECT_EQ(GetModalLoopDepth(), 0);
    // Getting the first id again shows that a, b and c were all given back. This probe opens an
    // entry of its own, which has to be closed as well.
    EXPECT_EQ(ZTProgressWindow::Open(false), ZTProgressWindow::kFirstId) << "every id released";
    ZTProgressWindow::Close(ZTProgressWindow::kFirstId);
    Settle();
}

TEST_F(ProgressWindowItems, AClickOnCancelMarksTheEntryAndTheButtonStaysDisabled) {
    const int32_t id = ZTProgressWindow::Open(true);
    Settle();
    auto window = GetProgressWindow();
    ASSERT_NE(window, nullptr);
    // Brings the window to the front so that the injected click lands on it and not on some other
    // window.
    SetForegroundWindow(window->GetPlatformWindow()->handle);
    Settle();
    const auto button = GetProgressItem(id)->FindViewById(kProgressItemCancel);
    ASSERT_TRUE(button && button->IsEnabled());
    const SRect bounds = button->GetBounds();
    SPoint client, screen;
    // The click needs screen coordinates: the centre of the button is first converted from the
    // view to the window's client area, then from there to the screen.
    button->ConvertPointToWindow(client, SPoint{(bounds.right - bounds.left) / 2, (bounds.bottom - bounds.top) / 2});
    window->ClientToScreen(screen, client);
    ti::Click(screen.x, screen.y);
    Settle();
    EXPECT_TRUE(ZTProgressWindow::IsCancelled(id));
    EXPECT_FALSE(button->IsEnabled());
    ZTProgressWindow::SetCancellable(id, true);
    Settle();
    EXPECT_FALSE(button->IsEnabled()) << "a cancelled entry is not made cancellable again";
    ZTProgressWindow::Close(id);
    Settle();
    // The cancelled mark goes with the entry, so an operation has to ask for it before it closes
    // its id.
    EXPECT_FALSE(ZTProgressWindow::IsCancelled(id));
}

// The desktop's close of the window (its title bar's close, a window manager's keys) cancels the entries
// that may be cancelled, as their buttons do, and leaves the window to the operations that own it.
TEST_F(ProgressWindowItems, TheDesktopsCloseCancelsTheCancellableEntries) {
    const int32_t a = ZTProgressWindow::Open(true), b = ZTProgressWindow::Open(false), c = ZTProgressWindow::Open(true);
    Settle();
    auto window = GetProgressWindow();
    ASSERT_NE(window, nullptr);
    // SendMessageW returns after the window has handled the close; Settle then carries out what
    // that handling may have queued.
    SendMessageW(window->GetPlatformWindow()->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    Settle();
    EXPECT_TRUE(ZTProgressWindow::IsCancelled(a));
    EXPECT_FALSE(ZTProgressWindow::IsCancelled(b));
    EXPECT_TRUE(ZTProgressWindow::IsCancelled(c));
    EXPECT_EQ(GetProgressWindow(), window) << "the window went before its operations ended";
    // Cancelling only marks an entry. The window goes once each operation has closed its own id, b
    // included.
    for (const int32_t id : {a, b, c}) ZTProgressWindow::Close(id);
    Settle();
    EXPECT_EQ(GetProgressWindow(), nullptr);
}

// The desktop's close of a window whose entries cannot be cancelled (its cancel buttons disabled) is refused:
// the window stays over the operations that go on, until they end.
TEST_F(ProgressWindowItems, TheDesktopsCloseOfAWindowWithoutCancellableEntriesIsRefused) {
    const int32_t id = ZTProgressWindow::Open(false);
    Settle();
    auto window = GetProgressWindow();
    ASSERT_NE(window, nullptr);
    // The native handle is kept apart from the window object. The shared pointer would keep that
    // object alive even if the desktop window were destroyed, so both are checked.
    const HWND handle = window->GetPlatformWindow()->handle;
    SendMessageW(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    Settle();
    EXPECT_FALSE(ZTProgressWindow::IsCancelled(id));
    EXPECT_EQ(GetProgressWindow(), window);
    // IsWindow alone would also accept a window that was merely hidden.
    EXPECT_TRUE(IsWindow(handle) && IsWindowVisible(handle)) << "the window went while its operation goes on";
    ZTProgressWindow::Close(id);
    Settle();
    EXPECT_EQ(GetProgressWindow(), nullptr);
}

TEST_F(ProgressWindowItems, RequestsForIdsWithoutItemChangeNothing) {
    // No entry has been opened yet, so 555 belongs to nothing. The requests must neither create a
    // window nor raise its opened or closed event.
    ZTProgressWindow::SetTotal(555, 3);
    ZTProgressWindow::SetMessage(555, ZTString("x"));
    ZTProgressWindow::Close(555);
    Settle();
    EXPECT_EQ(GetProgressWindow(), nullptr);
    EXPECT_TRUE(log_.empty());
    // A total followed at once by the close of the same id: both run, the total still finds the item.
    const int32_t id = ZTProgressWindow::Open(false);
    Settle();
    // This pointer keeps the bar alive after its item is removed, so the total can still be read
    // at the end.
    const auto bar = GetProgressItem(id)->FindViewById(kProgressItemBar);
    ZTProgressWindow::SetTotal(id, 9);
    ZTProgressWindow::Close(id);
    Settle();
    // A total of 9 shows that requests run in the order they were made: had the close gone first,
    // the bar would not have received it.
    EXPECT_EQ(GetProgressBarTotal(bar), 9);
    EXPECT_EQ(GetProgressWindow(), nullptr);
}
