// The version window from the framework's package, shown modally at 96 and 144 DPI; each DPI runs in a
// child process, since the screen factors are read once per process.
#include <gtest/gtest.h>

#include <sstream>

#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "framework/settings/ZTStartupServices.h"
#include "testkit/ChildProcess.h"
#include "testkit/ScriptedModal.h"

using namespace Zantor;

namespace {

// Installed as the resource language while a kit is open; the parent tests compare against English
// texts such as "About".
int32_t EnglishLanguage() { return 3; }

// A child's window test on the desktop given, with the framework's package and view factories.
class VersionWindowKit : public wintest::WindowTest {
public:
    // Google Test declares this pure virtual. The kit is built directly as an object in a child
    // process, not run as a test, so there is nothing to do here.
    void TestBody() override {}
    // SetUp is called by hand because no test runner drives the kit. The desktop has to be chosen
    // before InitializeScreenResolution, since the screen factors are read once per process. The
    // view classes are registered last because their table needs the view, window and attachment
    // factories.
    void Open(const std::string& desktop) {
        SetUp();
        w32c::testinput::SetDesktop(desktop.c_str());
        InitializeScreenResolution();
        SetResourceLanguage(&EnglishLanguage);
        InstallResourceServices();
        ZTResourceManager::Create();
        CreateViewFactory();
        CreateViewAttachmentFactory();
        CreateWindowFactory();
        RegisterStandardViewClasses();
    }
    // Takes down what Open made, factories first, and removes the language function before the
    // base fixture's TearDown.
    void Close() {
        DestroyWindowFactory();
        DestroyViewAttachmentFactory();
        DestroyViewFactory();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        TearDown();
    }
};

// Reports travel to the parent as single lines, so a line break inside a text is sent as a bar:
// "Quilvane\nVersion 1.2 (x)" arrives as "Quilvane|Version 1.2 (x)".
std::string Utf8(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    std::string out(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
    for (auto& c : out)
        if (c == '\n') c = '|';
    return out;
}

// args: desktop, extra notice. Reports what the modal window holds while it runs: "title", "version",
// "notice", "frame w h", "shown", the centre of its frame on the screen; then "closed" and "end".
QV_CHILD_MAIN(VersionWindowAt) {
    VersionWindowKit kit;
    kit.Open(args.at(0));
    {
        testkit::ScriptedModal modal;
        // The step is queued before the window is shown, because ShowVersionWindow does not return
        // until its modal loop ends; the step runs inside that loop.
        modal.Then([](Legacy::SPlatformWindow* record) {
            for (const auto& window : ZTWindowRegistry::Get()->GetAllWindows()) {
                // The script is given the platform record, so the framework window belonging to it
                // is looked up among all registered ones.
                if (window->GetPlatformWindow() != record) continue;
                ZTString text;
                testkit::ChildSend("title " + Utf8(window->GetTitle()));
                GetStaticText(window->FindViewById(0x2B0003), text);
                testkit::ChildSend("version " + Utf8(text));
                GetStaticText(window->FindViewById(0x2B0005), text);
                testkit::ChildSend("notice " + Utf8(text));
                const SRect frame = window->FindViewById(0x2B0005)->GetFrame();
                std::ostringstream line;
                line << "notice frame " << frame.left << ' ' << frame.top << ' ' << frame.right << ' ' << frame.bottom;
                testkit::ChildSend(line.str());
                testkit::ChildSend(std::string("shown ") + (window->IsVisible() ? "yes" : "no"));
                const SRect placed = window->GetFrame();
                std::ostringstream centre;
                centre << "centre " << (placed.left + placed.right) / 2 << ' ' << (placed.top + placed.bottom) / 2;
                testkit::ChildSend(centre.str());
            }
            // Without this the modal loop would go on and ShowVersionWindow would not return to
            // the child.
            Legacy::EndModalLoop(record, 0);
        });
        ShowVersionWindow(ZTString("Quilvane\nVersion 1.2 (x)"), ZTString(args.at(1).c_str()));
    }
    // The registry is counted by platform window, so an entry that has already lost its own does
    // not count as open. The parent expects 0 here.
    size_t open = 0;
    for (const auto& window : ZTWindowRegistry::Get()->GetAllWindows()) open += window->GetPlatformWindow() ? 1 : 0;
    testkit::ChildSend("open windows " + std::to_string(open));
    kit.Close();
    testkit::ChildSend("end");
    return 0;
}

// Collects the child's reports in order up to "end", which itself is not kept, and then checks
// that the child exited with 0.
std::vector<std::string> ShowIn(const char* desktop, const char* extra) {
    testkit::ChildProcess child("VersionWindowAt", {desktop, extra});
    std::vector<std::string> lines;
    for (std::string line = child.Expect(); line != "end"; line = child.Expect()) lines.push_back(line);
    EXPECT_EQ(child.Wait(), 0);
    return lines;
}

} // namespace

TEST(VersionWindow, ShowsTheTextsModallyCentredOnTheScreenAndScalesItsLayout) {
    const std::string notice =
        "This product includes software developed by third parties. Their licences are listed in the application folder.";
    // The extra notice follows the fixed one after a blank line, seen here as two bars.
    EXPECT_EQ(ShowIn("1600x1000@96", "Hub notice"),
              (std::vector<std::string>{"title About", "version Quilvane|Version 1.2 (x)", "notice " + notice + "||Hub notice",
                                        "notice frame 20 84 380 200", "shown yes", "centre 800 479", "open windows 0"}));
    // An empty extra notice adds no blank line either. The notice frame is the one at 96 DPI times
    // 1.5: 20, 84, 380, 200 become 30, 126, 570, 300, while the window's centre stays where it
    // was.
    EXPECT_EQ(ShowIn("1600x1000@144", ""),
              (std::vector<std::string>{"title About", "version Quilvane|Version 1.2 (x)", "notice " + notice,
                                        "notice frame 30 126 570 300", "shown yes", "centre 800 479", "open windows 0"}));
}

namespace {

// args: desktop, the virtual key pressed while the window runs. Reports "closed" once the window's run
// returned.
QV_CHILD_MAIN(VersionWindowKey) {
    VersionWindowKit kit;
    kit.Open(args.at(0));
    {
        testkit::ScriptedModal modal;
        const BYTE key = BYTE(std::stoi(args.at(1)));
        // The key is captured by value, and the step does not end the loop itself: the window has
        // to close through its own handling of the key.
        modal.Then([key](Legacy::SPlatformWindow* record) {
            // Keyboard input goes to the window with the focus, so the modal window is brought to
            // the front and focused before the key is sent.
            SetForegroundWindow(record->handle);
            SetFocus(record->handle);
            w32c::testinput::Key(key);
        });
        ShowVersionWindow(ZTString("Quilvane"), ZTString());
    }
    // Reached only when the modal run has returned, which makes this line the proof that the key
    // closed the window.
    testkit::ChildSend("closed");
    kit.Close();
    testkit::ChildSend("end");
    return 0;
}

} // namespace

// Without buttons of its own, the window closes on Esc and Enter as an alert does.
TEST(VersionWindow, EscAndEnterCloseIt) {
    for (const int key : {VK_ESCAPE, VK_RETURN}) {
        SCOPED_TRACE(key);
        testkit::ChildProcess child("VersionWindowKey", {"1600x1000@96", std::to_string(key)});
        std::string line;
        // A window that ignores the key sends nothing, so the failed wait is turned into a text
        // that the comparison below reports together with the key from the trace.
        try {
            line = child.Expect(10000);
        } catch (...) {
            line = "still open";
        }
        EXPECT_EQ(line, "closed");
    }
}

namespace {

// Find throws for a name that is not registered; the exception is turned into false so that both
// outcomes can be checked.
bool Registered(const char* name) {
    try {
        GetViewFactory()->Find(ZTString(name));
        return true;
    } catch (const ZTException&) {
        return false;
    }
}

// Cleans up even when an assertion leaves the test early. The test destroys some factories itself,
// so the destroy functions are also called here for factories that are already gone.
struct Factories {
    Factories() { ZTIdentifierRegistry::Create(); }
    ~Factories() {
        DestroyWindowFactory();
        DestroyViewAttachmentFactory();
        DestroyViewFactory();
    }
};

} // namespace

TEST(StandardViewClasses, AreRegisteredInTableOrderAndStopAtAMissingFactory) {
    Factories factories;
    EXPECT_EQ(wintest::CodeOf([] { RegisterStandardViewClasses(); }), 1) << "no view factory";
    CreateViewFactory();
    // A name taken already stops the table at its row: the rows before it are made, the rows after not.
    RegisterViewClass(ZTString("ZTCheckBox"), [] { return ZTView::Create(); });
    // Code 2 stands for the name already taken, as against 1 for a missing factory.
    EXPECT_EQ(wintest::CodeOf([] { RegisterStandardViewClasses(); }), 2);
    for (const char* before : {"ZTView", "ZTPushButton", "ZTScrollBar", "ZTStaticText", "ZTStaticIcon", "ZTEditBox",
                               "ZTScrollEditBox"})
        EXPECT_TRUE(Registered(before)) << before;
    for (const char* after : {"ZTGroupBox", "ZTScrollView", "ZTListBox", "ZTPopupButton", "ZTProgressBar",
                              "ZTPopupSliderButton", "ZTSliderBar"})
        EXPECT_FALSE(Registered(after)) << after;
    // A fresh factory drops both the half-filled table and the borrowed ZTCheckBox name, so that
    // the next run gets past that row.
    DestroyViewFactory();
    CreateViewFactory();
    EXPECT_EQ(wintest::CodeOf([] { RegisterStandardViewClasses(); }), 1) << "the window row needs its factory";
    EXPECT_TRUE(Registered("ZTProgressBar")) << "every view row came first";
    EXPECT_TRUE(Registered("ZTSliderBar"));
    // The view rows were registered by the failed run, and a second run over them would stop at a
    // duplicate name. The view factory is therefore renewed before each new attempt.
    DestroyViewFactory();
    CreateViewFactory();
    CreateWindowFactory();
    EXPECT_EQ(wintest::CodeOf([] { RegisterStandardViewClasses(); }), 1) << "the attachment rows need their factory";
    DestroyWindowFactory();
    DestroyViewFactory();
    CreateViewFactory();
    CreateWindowFactory();
    CreateViewAttachmentFactory();
    EXPECT_EQ(wintest::CodeOf([] { RegisterStandardViewClasses(); }), 0);
    EXPECT_EQ(GetViewFactory()->GetCount(), 19u);
    EXPECT_EQ(GetViewAttachmentFactory()->GetCount(), 4u);
    DestroyViewAttachmentFactory();
}
