// The application object: a whole run in a child process (start-up, start event, quit, teardown), a
// second start handed over to the first, and its handling of the platform's reports in process.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZTApplicationBootArgumentEventParameter.h"
#include "framework/app/ZTApplicationQuitEventParameter.h"
#include "framework/app/ZTApplicationStartEventParameter.h"
#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTCommandShortcut.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/ui/app/ZTApplication.h"
#include "framework/ui/app/ZTInterfaceColorScheme.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/ui/color/ZTColorButton.h"
#include "framework/ui/color/ZTColorPickerDialogBoxImpl.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "testkit/ChildProcess.h"

using namespace Zantor;

namespace {

// Runs the application object in two ways. The first tests start child processes that report
// progress as text lines, and the parent compares those lines in order, so the wording and
// sequence of the lines are the contract between child and parent. The run id is shared by the
// children, which is how a second start finds the first. The later fixture builds an application
// object in process and feeds it quit, key and posted-event reports directly, reading the answers
// from the records it passed in.
constexpr const char16_t* kRunId = u"{3b7d1e52-8c4a-4f09-9e61-2a5c7d0b4e18}";

std::string Utf8(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

// Turns a probe into a flag. An error with code 1 counts as "service absent" and gives '0'; a
// normal return, or an error with another code, gives '1'.
template <class F>
char Made(F&& f) {
    return wintest::CodeOf(std::forward<F>(f)) == 1 ? '0' : '1';
}

// One flag per service of the start-up, in its order: 1 while the service exists.
std::string ServiceFlags() {
    // The string has 19 characters, one per probe below. Adding or removing a probe means changing
    // the length used in kAll and kNone too.
    std::string s;
    s += GetSwapMemory() ? '1' : '0';
    // The connection is dropped at once, so probing leaves no handler behind that could affect the
    // run being observed.
    s += Made([] { ConnectModalModeEvent([](ZTEvent&) -> uint32_t { return 0; }, 1).disconnect(); });
    s += Made([] { ConnectModalLoopEvent([](ZTEvent&) -> uint32_t { return 0; }, 1).disconnect(); });
    s += ZTWindowRegistry::Get() ? '1' : '0';
    s += GetClipboard() ? '1' : '0';
    s += GetEventPool() ? '1' : '0';
    s += GetViewAttachmentFactory() ? '1' : '0';
    s += GetViewFactory() ? '1' : '0';
    s += GetWindowAttachmentFactory() ? '1' : '0';
    s += GetWindowFactory() ? '1' : '0';
    s += Made([] {
        // A null pointer is not an error by itself, so the probe throws code 1, the value Made
        // reads as absent.
        if (!GetFrameworkResource()) throw ZTException(1, "", 0, "");
    });
    s += Made([] {
        if (!HasFont(FontIdSystem)) throw ZTException(1, "", 0, "");
    });
    s += Made([] { GetFrameworkCursor(CursorKey1); });
    s += Made([] {
        ZTPiece picture;
        GetIconKindPicture(IconKindInformation, picture);
    });
    s += GetInterfaceColorScheme() ? '1' : '0';
    s += Made([] { IsRegisteredFormDataFormat(1); });
    s += ZTProgressWindow::Exists() ? '1' : '0';
    s += Made([] {
        ZTString text;
        GetFrameworkText(FrameworkTextId4, text);
    });
    s += Made([] { GetColorViewColorManagement(); });
    return s;
}

// A global because the exit function is a plain function without context. The child prints it
// again after Run, which would reveal a second call.
int g_exitCalls = 0;
// Sends the flags at the moment of the call, so the parent can tell that the services were already
// gone when the exit function ran.
void CountExit() {
    ++g_exitCalls;
    testkit::ChildSend("exit " + std::to_string(g_exitCalls) + " " + ServiceFlags());
}

// Answers on the child's line what happens to it; quits at once when told to.
class ReportingApplication : public ZTApplication {
public:
    ReportingApplication(uint32_t options, bool quitAtStart)
        : ZTApplication(ZTString(kRunId), int32_t(options), &CountExit), m_quitAtStart(quitAtStart) {}
    // The parent expects this line before the exit line, which fixes the order: the object goes
    // first, then the exit function is called.
    ~ReportingApplication() override { testkit::ChildSend("deleted"); }
    // The start and the boot arguments are answered here with 1 and do not reach the base class.
    // The quit event is reported and then passed on, so the base still does its own part.
    uint32_t HandleEvent(ZTEvent& event) override {
        const uint32_t kind = event.GetKind();
        if (kind == ApplicationStartEvent) {
            testkit::ChildSend("start " + ServiceFlags());
            // The factory's existence is already among the flags; a count above zero shows that
            // classes were registered in it before the start event arrived.
            std::string views = GetViewFactory() && GetViewFactory()->GetCount() > 0 ? "registered" : "none";
            testkit::ChildSend("view classes " + views);
            if (m_quitAtStart) {
                Quit();
            } else {
                // Held in a member because the window has to outlive this handler; a local pointer
                // would release it as soon as the start event was answered.
                m_main = ZTWindow::Create(SWindowDescription{1, 0x76, kWindowKindMain, 0});
                m_main->SetFrame(SRect{40, 40, 440, 340});
                m_main->Show(true);
                // Sent last, after the window is shown. The parent starts the second process on
                // this line, so sending it earlier would let the hand-over race with the start.
                testkit::ChildSend("ready");
            }
            return 1;
        }
        if (kind == BootArgumentsEvent) {
            ZTApplicationBootArgumentEventParameter boot(event);
            std::string line = "boot";
            for (int32_t i = 0; i < boot.GetCount(); ++i) {
                ZTString s;
                boot.GetString(i, s);
                line += " [" + Utf8(s) + "]";
            }
            testkit::ChildSend(line);
            // The main window is released before the quit, so the line order seen by the parent is
            // boot, quit, deleted.
            m_main.reset();
            Quit();
            return 1;
        }
        if (kind == QuitEvent) testkit::ChildSend("quit");
        return ZTApplication::HandleEvent(event);
    }

private:
    bool m_quitAtStart;
    // Set in the "run" mode; stays null when the application quits at its start.
    std::shared_ptr<ZTWindow> m_main;
};

// Common start of the child processes. It puts the test input and desktop into a known state and
// creates the identifier registry before an application object is built.
void Prepare() {
    w32c::testinput::SetDesktop(nullptr);
    w32c::testinput::Reset();
    ZTIdentifierRegistry::Create();
}

// args: "quit" quits at its start; "run" shows a main window and quits when arguments are handed over.
QV_CHILD_MAIN(ApplicationRun) {
    Prepare();
    const std::vector<ZTString> none;
    // Replaces the real command line with an empty one, so the arguments that select the child's
    // mode are not taken for arguments of the application. The vector is passed by address and
    // lives until the child returns.
    Legacy::SetCommandArgumentsForTesting(&none);
    // Taken before the application object exists. All zeros here show that the ones in the start
    // line come from the start-up itself.
    testkit::ChildSend("before " + ServiceFlags());
    // "quit" runs without the single-instance option, while "run" needs it so that a second start
    // can find this one. The object is created with new because it is deleted during Run; the
    // parent sees "deleted" before the "ran" line.
    auto* app = new ReportingApplication(args.at(0) == "quit" ? 0 : Legacy::kSingleInstance, args.at(0) == "quit");
    const int ran = app->Run();
    // Uses the returned number and the global counter, not the object, which no longer exists at
    // this point.
    testkit::ChildSend("ran " + std::to_string(ran) + " exits " + std::to_string(g_exitCalls));
    return 0;
}

// A second start of the same application with two arguments.
QV_CHILD_MAIN(ApplicationSecondStart) {
    Prepare();
    // The second argument contains a space, so a hand-over that joined and split the arguments at
    // spaces would deliver three instead of two.
    const std::vector<ZTString> arguments{ZTString("-url"), ZTString("https://example.org/a b")};
    Legacy::SetCommandArgumentsForTesting(&arguments);
    // Told to quit at its start, so that if the hand-over did not happen the child would send a
    // "start" line and end, rather than wait with an open window.
    auto* app = new ReportingApplication(Legacy::kSingleInstance, true);
    const int ran = app->Run();
    testkit::ChildSend("ran " + std::to_string(ran) + " exits " + std::to_string(g_exitCalls));
    return 0;
}

// The length must equal the number of flags ServiceFlags writes, otherwise the comparisons fail
// even when the services are right.
const std::string kAll = std::string(19, '1'), kNone = std::string(19, '0');

// The centre of a view on the screen.
SPoint ScreenCentre(const std::shared_ptr<ZTWindow>& window, const std::shared_ptr<ZTView>& view) {
    // Half the size is a point in the view's own coordinates. A 60 x 24 button gives (30, 12),
    // which is then moved to the window's client area and from there to the screen, where the
    // simulated mouse works.
    const SRect b = view->GetBounds();
    SPoint client, screen;
    view->ConvertPointToWindow(client, SPoint{(b.right - b.left) / 2, (b.bottom - b.top) / 2});
    window->ClientToScreen(screen, client);
    return screen;
}

// The colour dialog's loop, answered as a user would: a typed hexadecimal entry, then a click on OK.
void AnswerColorDialog(Legacy::SPlatformWindow* record) {
    const auto window = ZTWindow::FromPlatformWindow(record);
    // Ends the modal loop itself, since otherwise nothing would answer it and the child would
    // hang. The parent then fails on the unexpected line.
    if (!window) {
        testkit::ChildSend("no dialog window");
        Legacy::EndModalLoop(record, 0);
        return;
    }
    testkit::ChildSend("dialog " + Utf8(window->GetTitle()));
    SetForegroundWindow(record->handle);
    const auto hex = window->FindViewById(ColorHexFieldId);
    const SPoint field = ScreenCentre(window, hex);
    w32c::testinput::Click(field.x, field.y);
    // The click has to be handled before the selection is set, or its own caret placement would
    // come afterwards and undo the selection.
    w32c::testinput::Pump();
    // Selects the six digits so that typing replaces the old entry instead of adding to it.
    SetEditBoxSelection(hex, SRange{0, 6});
    // 0x33, 0x66 and 0x99 are 51, 102 and 153, the numbers the parent expects from the red field
    // and from the button.
    w32c::testinput::Type(u"336699");
    w32c::testinput::Pump();
    ZTString red;
    // Read before OK is clicked, so it shows that the typed entry already updated the other fields
    // of the open dialog.
    GetEditBoxText(window->FindViewById(0xE0028), red);
    testkit::ChildSend("red " + Utf8(red));
    const SPoint ok = ScreenCentre(window, window->FindViewById(0xE0070));
    // The click is left in the queue without a pump here; the dialog's own loop takes it once this
    // action returns, and closes.
    w32c::testinput::Click(ok.x, ok.y);
}

// After the framework's start, a click on a colour button opens the dialog and takes what it answers.
class ColorButtonApplication : public ZTApplication {
public:
    ColorButtonApplication() : ZTApplication(ZTString(kRunId), 0, nullptr) {}
    uint32_t HandleEvent(ZTEvent& event) override {
        if (event.GetKind() != ApplicationStartEvent) return ZTApplication::HandleEvent(event);
        auto main = ZTWindow::Create(SWindowDescription{1, 0x76, kWindowKindMain, 0});
        main->SetFrame(SRect{40, 40, 440, 340});
        auto button = ZTColorButton::Create();
        button->SetFrame(SRect{20, 20, 80, 44});
        // A start colour that differs from the answer in its three parts, so the final report
        // cannot be right unless the dialog's result was taken over.
        ZTColorButton::SetColor(button, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
        main->GetContentView()->AddSubview(button);
        main->Show(true);
        // Handles what showing the window has queued, so the button's place is settled before its
        // centre is computed and clicked.
        Legacy::DrainPendingMessages(Legacy::GetPlatformApplication());
        // Has to be set before the click is pumped: the dialog's loop runs inside that pump, and
        // without an action nobody would answer it.
        Legacy::SetModalLoopStartAction(&AnswerColorDialog);
        const SPoint screen = ScreenCentre(main, button);
        SetForegroundWindow(main->GetPlatformWindow()->handle);
        w32c::testinput::Click(screen.x, screen.y);
        // Returns after the dialog has closed, because the dialog runs nested in the handling of
        // the click. The colour can therefore be read right after it.
        w32c::testinput::Pump();
        // Removes the action so that a later modal loop is not answered as if it were the colour
        // dialog.
        Legacy::SetModalLoopStartAction(nullptr);
        ZTRGBColor c;
        ZTColorButton::GetColor(button, c);
        testkit::ChildSend("button " + std::to_string(c.GetRed8()) + "," + std::to_string(c.GetGreen8()) + "," +
                           std::to_string(c.GetBlue8()));
        main.reset();
        Quit();
        return 1;
    }
};

QV_CHILD_MAIN(ColorButtonRun) {
    Prepare();
    // Must follow Prepare, which sets the desktop to nullptr and would undo this choice.
    w32c::testinput::SetDesktop("1600x1000@96");
    const std::vector<ZTString> none;
    Legacy::SetCommandArgumentsForTesting(&none);
    auto* app = new ColorButtonApplication;
    app->Run();
    return 0;
}

} // namespace

// The three lines follow one colour through the dialog: typed as 336699, shown as red 51 in the
// open dialog, and stored in the button as 51,102,153.
TEST(ApplicationRun, AfterTheStartAColourButtonOpensTheDialogAndTakesItsAnswer) {
    testkit::ChildProcess child("ColorButtonRun");
    EXPECT_EQ(child.Expect(), "dialog Color Picker");
    EXPECT_EQ(child.Expect(), "red 51");
    EXPECT_EQ(child.Expect(), "button 51,102,153");
    EXPECT_EQ(child.Wait(), 0);
}

// The order of the lines is the test. The services exist at the start event, and by the exit call
// they are gone again; Run then returns 1 and the exit function has been called once.
TEST(ApplicationRun, StartsEveryServiceRunsAndTearsThemAllDown) {
    testkit::ChildProcess child("ApplicationRun", {"quit"});
    EXPECT_EQ(child.Expect(), "before " + kNone);
    EXPECT_EQ(child.Expect(), "start " + kAll);
    EXPECT_EQ(child.Expect(), "view classes registered");
    EXPECT_EQ(child.Expect(), "quit");
    EXPECT_EQ(child.Expect(), "deleted");
    EXPECT_EQ(child.Expect(), "exit 1 " + kNone);
    EXPECT_EQ(child.Expect(), "ran 1 exits 1");
    EXPECT_EQ(child.Wait(), 0);
}

// The second process sends no "start" line: its first line is "deleted", so it never reached the
// start event. It still tears down and calls its exit function once.
TEST(ApplicationRun, ASecondStartHandsItsArgumentsOverAndEndsAtOnce) {
    testkit::ChildProcess first("ApplicationRun", {"run"});
    EXPECT_EQ(first.Expect(), "before " + kNone);
    EXPECT_EQ(first.Expect(), "start " + kAll);
    EXPECT_EQ(first.Expect(), "view classes registered");
    // An assertion rather than an expectation, because without a running first process the second
    // start would prove nothing.
    ASSERT_EQ(first.Expect(), "ready");
    {
        testkit::ChildProcess second("ApplicationSecondStart");
        EXPECT_EQ(second.Expect(), "deleted");
        EXPECT_EQ(second.Expect(), "exit 1 " + kNone);
        const std::string ran = second.Expect();
        // A full run returns 1, so a handed-over start must return something else. The exact
        // number is left open, which is why the next check compares just the last seven
        // characters, "exits 1".
        EXPECT_NE(ran, "ran 1 exits 1");
        EXPECT_EQ(ran.substr(ran.size() - 7), "exits 1") << ran;
        EXPECT_EQ(second.Wait(), 0);
    }
    // The first process hears of the second start through this event, with the order of the
    // arguments and the inner space kept.
    EXPECT_EQ(first.Expect(), "boot [-url] [https://example.org/a b]");
    EXPECT_EQ(first.Expect(), "quit");
    EXPECT_EQ(first.Expect(), "deleted");
    EXPECT_EQ(first.Expect(), "exit 1 " + kNone);
    EXPECT_EQ(first.Expect(), "ran 1 exits 1");
    EXPECT_EQ(first.Wait(), 0);
}

namespace {

constexpr uint32_t kShortcutCommand = 0x5E01;
constexpr int32_t kKeyS = 19;

// An application object over the test's platform record, without a run of its own.
class ApplicationReports : public wintest::WindowTest {
protected:
    // The base class comes first because it provides app_, the platform record. The application
    // object is then made its owner, and the callbacks lead the record's reports to it, as the
    // posted-event test needs.
    void SetUp() override {
        WindowTest::SetUp();
        app = std::make_unique<ZTApplication>(ZTString(kRunId), 0, nullptr);
        app_.owner = app.get();
        app_.callbacks.threadEvent = [](Legacy::SPlatformApplication* r, uint32_t token) {
            r->owner->HandlePostedEvent(token);
        };
        app_.callbacks.altKey = [](Legacy::SPlatformApplication*, Legacy::SAltKeyNotification* n) {
            g_altReports.push_back(n->kind);
        };
        g_altReports.clear();
    }
    // The record's owner is cleared before the object is destroyed, so the record does not point
    // to a dead application while the base class cleans up.
    void TearDown() override {
        app_.owner = nullptr;
        app.reset();
        WindowTest::TearDown();
    }
    // Quit notification of the code, preset as the platform does; the answer it got.
    int32_t Ask(int32_t code) {
        Legacy::SPlatformNotification n;
        n.words[0] = code;
        // Word 0 is the code, word 1 the answer. A request (2) starts at 1 and a query (1) at 0,
        // so a refused request and a granted query both have to be written by OnQuit and cannot be
        // left-over presets.
        n.words[1] = code == 2 ? 1 : 0;
        app->OnQuit(&n);
        return n.words[1];
    }
    // Builds a key report with its other fields zero, the answer fields included. The tests use
    // kind 1 for a key going down, 2 for one going up and 4 for an offer that asks whether the key
    // is a shortcut.
    static Legacy::SKeyRecord KeyRecord(int32_t kind, int32_t code, int32_t modifiers, int32_t repeat = 1) {
        Legacy::SKeyRecord k{};
        k.kind = kind;
        k.keyCode = code;
        k.modifiers = modifiers;
        k.repeatCount = repeat;
        return k;
    }

    // Static because the callback that fills it has no captures. It therefore outlives a single
    // test and is emptied in SetUp.
    static inline std::vector<int32_t> g_altReports;
    std::unique_ptr<ZTApplication> app;
};

} // namespace

TEST_F(ApplicationReports, QuitQueriesAndRequestsAreAnsweredOnlyInAQuietState) {
    std::vector<std::string> asked;
    // Returns 0, so this handler watches the events without answering them and the default answers
    // stay in force.
    auto connection = app->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        if (e.GetKind() == QuitQueryEvent) asked.push_back("query");
        if (e.GetKind() == QuitRequestEvent) asked.push_back("request");
        if (e.GetKind() == QuitEvent) asked.push_back("quit");
        return 0;
    });
    struct Case {
        const char* name;
        // Enters the state under test and returns the function that leaves it, so the loop can
        // treat the five cases alike.
        std::function<std::function<void()>()> enter;  // answers the leave step
        int32_t answer;
    };
    // Declared outside the cases because the leave functions capture them by reference and run
    // after the enter functions have returned.
    std::shared_ptr<ZTWindow> blocked, dialog, menu, popup;
    const std::vector<Case> cases = {
        {"quiet", [] { return [] {}; }, 1},
        {"modal mode",
         [] {
             // The returned function holds the mode by value. Calling it does nothing; the mode
             // ends when that function is destroyed at the end of the loop's pass.
             auto mode = std::make_shared<ZTModalMode>(0, 3);
             return [mode] {};
         },
         0},
        {"system dialog",
         [] {
             RaiseSystemDialogCount();
             return [] { LowerSystemDialogCount(); };
         },
         0},
        {"active window blocked",
         [&] {
             dialog = Shown(5, 0x14, kWindowKindModalDialog, 6, SRect{300, 300, 500, 400});
             blocked = Shown(4, 0x16, kWindowKindOrdinary, 0, SRect{10, 10, 200, 200});
             blocked->SetFocus();
             Pump();
             // These two checks confirm the state itself, so that the refusal below cannot come
             // from a window that failed to get the focus or was not blocked.
             EXPECT_EQ(ZTWindowRegistry::GetFocusedWindow(), blocked);
             EXPECT_TRUE(blocked->IsBlockedByModalDialog());
             return [&] {
                 blocked->Close();
                 dialog->Close();
                 Pump();
             };
         },
         0},
        {"active window under a menu window",
         [&] {
             auto owner = Shown(5, 0x16, kWindowKindOrdinary, 0, SRect{10, 10, 200, 200});
             menu = Make(5, 0, kWindowKindMenu, 0);
             menu->CreateAsMenu(owner);
             menu->Show(true);
             popup = Make(5, 0x16, kWindowKindOrdinary, 0);
             popup->CreatePlatformWindow(5, kWindowKindOrdinary, 0, menu);
             popup->SetFrame(SRect{20, 20, 120, 120});
             popup->Show(true);
             popup->SetFocus();
             Pump();
             EXPECT_EQ(ZTWindowRegistry::GetFocusedWindow(), popup);
             // The owner is captured by value because it is a local of the enter function; the
             // menu and the popup live in the test's scope and can be captured by reference.
             return [&, owner] {
                 popup->Close();
                 menu->Close();
                 owner->Close();
                 Pump();
             };
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        const auto leave = c.enter();
        EXPECT_EQ(Ask(1), c.answer);
        EXPECT_EQ(Ask(2), c.answer);
        // Where the answer is 1, the two asks arrive as "query" and then "request". Where it is 0,
        // the log must stay empty, so the refusal is made before an event is sent.
        EXPECT_EQ(asked, c.answer ? (std::vector<std::string>{"query", "request"}) : std::vector<std::string>{})
            << "outside a quiet state no handler is asked";
        leave();
    }
    // A handler that refuses is heard; the quit itself is only announced.
    auto refuse = app->GetEventSender().ConnectKind(
        [](ZTEvent& e) -> uint32_t {
            ZTApplicationQuitEventParameter answer(e);
            answer.SetPermission(0);
            answer.WriteTo(e);
            return 1;
        },
        QuitRequestEvent);
    EXPECT_EQ(Ask(2), 0);
    // Disconnected before the announcement, leaving the watching handler alone to log it.
    refuse.disconnect();
    asked.clear();
    // The returned word is ignored, since code 3 asks nothing.
    Ask(3);
    EXPECT_EQ(asked, std::vector<std::string>{"quit"});
    DropQuit();
}

// Ask presets 0 for a query, so the 1 comes from the application although no handler is connected.
TEST_F(ApplicationReports, AQuitQueryNobodyHandlesGetsTheDefaultAnswer) { EXPECT_EQ(Ask(1), 1); }

TEST_F(ApplicationReports, ARunningJobsThreadEndsBeforeTheQuitIsAnnounced) {
    auto main = Shown(1, 0x76, kWindowKindMain, 0, SRect{0, 0, 400, 300});
    ZTJobThread::Create();
    std::atomic<int> ended{0};
    std::atomic<int> running{0};
    // The job spins until it is asked to cancel. Nothing in the test cancels it directly, so it
    // can end solely because the quit request does so.
    ZTJobThread::AddJobDetached(
        [&](ZTEvent&) {
            running = 1;
            while (!ZTJob::IsCancelRequested()) std::this_thread::yield();
            ended = 1;
        },
        ZTEvent(0x7001), [](ZTEvent&) -> uint32_t { return 1; }, 3);
    while (!running) std::this_thread::yield();
    // Sent after the job is known to be running; a request made earlier could meet a job that had
    // not begun, and would not show the waiting.
    EXPECT_EQ(Ask(2), 1);
    EXPECT_TRUE(app->HasJobThreadEnded());
    EXPECT_FALSE(ZTJobThread::Exists());
    EXPECT_EQ(ended.load(), 1) << "the job's thread ended before the request was answered";
    main.reset();
    DropQuit();
}

TEST_F(ApplicationReports, AShortcutWhoseQueryAnswersDisabledExecutesNothing) {
    auto table = std::make_shared<ZTCommandShortcut>();
    ZTCommandShortcut::SEntry entry;
    entry.command.SetId(kShortcutCommand);
    entry.key = kKeyS;
    entry.modifiers = 4;
    table->Append(entry);
    app->SetCommandShortcuts(table);
    int32_t enabled = 0;
    std::vector<std::string> log;
    ZTCommandDispatcher dispatcher(0, 0, 1);
    // One handler serves both the query and the execution. An execution is logged; another event
    // of the command gets the current value of enabled, written back into the event so that the
    // asker sees it.
    auto c = dispatcher.Connect(
        [&](ZTEvent& e) -> uint32_t {
            ZTCommandEventParameter command(e);
            if (e.GetKind() == CommandExecuteEvent) {
                log.push_back("executed");
                return 1;
            }
            command.SetEnabled(enabled);
            command.WriteTo(e);
            return 1;
        },
        kShortcutCommand);
    for (int32_t on : {0, 1}) {
        SCOPED_TRACE(on);
        enabled = on;
        log.clear();
        // An offer and a real key press are sent for the same key. With enabled 0 the offer still
        // reports a shortcut found but answers 0, and the press logs nothing; with 1 the press
        // logs "executed".
        auto offer = KeyRecord(4, kKeyS, 4);
        app->OnKey(&offer);
        EXPECT_EQ(offer.answer, on) << "the offer answers the query";
        EXPECT_EQ(offer.reserved11, 1) << "a shortcut was found";
        EXPECT_TRUE(log.empty()) << "an offer executes nothing";
        auto down = KeyRecord(1, kKeyS, 4);
        app->OnKey(&down);
        EXPECT_EQ(log, on ? std::vector<std::string>{"executed"} : std::vector<std::string>{});
    }
    // Same key with modifiers 2 instead of 4: the table has no such entry, so the found field
    // keeps its initial 0.
    auto other = KeyRecord(4, kKeyS, 2);
    app->OnKey(&other);
    EXPECT_EQ(other.reserved11, 0);
}

TEST_F(ApplicationReports, ReleasingAltEntersMenuKeyModeAndAnotherKeyLeavesIt) {
    auto main = Shown(1, 0x76, kWindowKindMain, 0, SRect{0, 0, 400, 300});
    auto up = KeyRecord(2, Legacy::kKeyCodeLeftAlt, 0);
    // The release alone arms the mode, without a press before it, and sends one report of kind 1
    // through the altKey callback.
    app->OnKey(&up);
    EXPECT_EQ(Legacy::GetAltArmed(&app_), 1);
    EXPECT_EQ(g_altReports, std::vector<int32_t>{1});
    auto down = KeyRecord(1, Legacy::kKeyCodeLeftShift, 0);  // a key without character
    app->OnKey(&down);
    EXPECT_EQ(Legacy::GetAltArmed(&app_), 0);
    main.reset();
    DropQuit();
}

TEST_F(ApplicationReports, APostedEventWhoseSenderDiedStillReachesTheApplication) {
    auto main = Shown(1, 0x76, kWindowKindMain, 0, SRect{0, 0, 400, 300});
    constexpr uint32_t kKind = 0x7002;
    std::vector<std::string> log;
    auto c = app->GetEventSender().ConnectKind(
        [&](ZTEvent&) -> uint32_t {
            log.push_back("application");
            return 1;
        },
        kKind);
    auto sender = std::make_unique<ZTEventSender>();
    auto s = sender->ConnectKind(
        [&](ZTEvent&) -> uint32_t {
            log.push_back("sender");
            return 1;
        },
        kKind);
    // Joining the thread makes sure the event is posted before the sender is destroyed, and the
    // pump comes after that. The event is thus delivered with its sender already dead.
    std::thread([&] { sender->PostEvent(ZTEvent(kKind)); }).join();
    sender.reset();
    Pump();
    // The sender's handler must not run, and the application's runs once: the event is neither
    // lost nor delivered twice.
    EXPECT_EQ(log, std::vector<std::string>{"application"});
    main.reset();
    DropQuit();
}
