// The source folder dialogs of the imports from the program's own package: OK refused with an empty box
// (the alert each time) and below the minimum length, the browse button's folder taken or refused, Cancel
// and the close box keeping the path, kinds outside 1 to 5 refused before anything is shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/ZTTimer.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "hub/import/RDSourceFolderDialog.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "hub/tests/SourceFolderDialogKit.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/testing/TestDialogs.h"

namespace {

using namespace infoareatest;

// Ties each kind number passed to ShowSourceFolderDialog to the view ids of its own edit box and
// browse button and to the window title expected for it. Every kind has separate ids, so a lookup
// with another kind's id does not reach the box under test.
struct SKindIds {
    int32_t kind;
    uint32_t box, browse;
    const char* title;
};
// The cancel test writes out the box id of kind 2, and the browse test both ids of kind 4, as
// literals. A change to those rows has to be made there too.
const SKindIds kKinds[] = {{1, 0x20005, 0x20003, "Import the materials of Tessard"},
                           {2, 0x2000B, 0x2000A, "Import the materials of Moldrin 4"},
                           {3, 0x2000F, 0x2000E, "Import the materials of Moldrin 3"},
                           {4, 0x20013, 0x20012, "Import a tone collection"},
                           {5, 0x20017, 0x20016, "Import 3D collections"}};

// Runs the real dialogs, with the scripts standing in for the user inside each modal loop.
// ShowSourceFolderDialog returns 1 when OK is accepted, 2 when cancelled and 3 for a kind it does
// not know, and the path argument changes only with 1.
class SourceFolderDialog : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        // Held in an optional so that its life starts after the base set-up and ends before the
        // base teardown. As a plain member it would last until the fixture itself is destroyed.
        root_.emplace();
        const char* bin = std::getenv("QV_TEST_BIN_DIR");
        ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
        // The resource manager is replaced by one opened on the resource folder below
        // QV_TEST_BIN_DIR, because the tests compare titles, view ids and alert text with what the
        // package holds.
        DestroyResourceManager();
        InstallResourceServices();
        ZTResourceManager::Create(browsertest::WinPath(std::string(bin) + "/resource"));
        alerts_.emplace();
        CreateApplicationGrayout();
        CreateTimerList();
        CreateViewFactory();
        CreateViewAttachmentFactory();
        CreateWindowFactory();
        CreateWindowAttachmentFactory();
        RegisterStandardViewClasses();
        SetAppPreferenceLocation(PreferenceFolder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("Message"));
    }
    void TearDown() override {
        // googletest runs this after a failed assertion in a test as well, so browser answers a
        // test queued but did not use are dealt with here and not left to the next test.
        w32c::testdialogs::Reset();
        ClearAppPreferenceLocation();
        DestroyWindowFactory();
        DestroyWindowAttachmentFactory();
        DestroyViewAttachmentFactory();
        DestroyViewFactory();
        DestroyTimerList();
        DestroyApplicationGrayout();
        // The alert helper goes before the data root, the reverse of the order in which SetUp made
        // them, and both go before the base teardown.
        alerts_.reset();
        root_.reset();
        InfoAreaTest::TearDown();
    }
    static std::string BoxText(ZTWindow& window, uint32_t box) {
        ZTString text;
        GetEditBoxText(window.FindViewById(box), text);
        return U(text);
    }
    static void SetBox(ZTWindow& window, uint32_t box, const std::string& text) {
        SetEditBoxText(window.FindViewById(box), Z(text));
    }
    // Sends the command straight to the frame view, as the result of a button and not through the
    // button. Only the test that clicks Cancel on the screen covers the way from the button to the
    // command.
    static void Press(ZTWindow& window, const ZTIdentifier& command) {
        window.GetFrameView()->SendCommand(command.Get(), 0);
    }
    // The next alert answered, its text kept.
    void AnswerAlert(testkit::ScriptedModal& script) {
        // The step reads the alert's text while the alert is still open, then ends its loop with
        // 1, which returns control to the dialog step that caused it.
        script.Then([this](Legacy::SPlatformWindow* record) {
            alerted_.push_back(hubwebviewtest::AlertBoxes::Text(record));
            Legacy::EndModalLoop(record, 1);
        });
    }

    std::optional<ConfiguredDataRoot> root_;
    std::optional<hubwebviewtest::AlertBoxes> alerts_;
    // Grows over all the dialogs of one test, so a loop over the kinds can check the total at its
    // end.
    std::vector<std::string> alerted_;
};

TEST_F(SourceFolderDialog, KindsOutsideTheTableAreRefusedUnshown) {
    testkit::ScriptedModal script;
    // 0 and 6 lie directly outside the accepted range and -1 is a negative kind. The script has no
    // steps, since no modal loop is expected to start, and the path must come back as given.
    for (int32_t kind : {0, 6, -1}) {
        ZTString path = Z("C:\\kept");
        EXPECT_EQ(ShowSourceFolderDialog(path, kind), 3) << kind;
        EXPECT_EQ(U(path), "C:\\kept");
    }
}

TEST_F(SourceFolderDialog, OkNeedsAShownBoxOfTheKindsLength) {
    for (const SKindIds& k : kKinds) {
        SCOPED_TRACE(k.kind);
        testkit::ScriptedModal script;
        std::string title, initial;
        std::vector<std::string> stages;
        // This step runs inside the dialog's loop. Its first press of OK opens the alert as a
        // nested loop, which takes the next step of the script, so AnswerAlert has to be queued
        // after this one.
        script.Then([&](Legacy::SPlatformWindow* record) {
            auto window = ZTWindow::FromPlatformWindow(record);
            ASSERT_TRUE(window);
            title = U(window->GetTitle());
            initial = BoxText(*window, k.box);
            // Empty: the alert, the dialog stays.
            SetBox(*window, k.box, "");
            Press(*window, OkCommand);
            // Three units: a drive root, accepted by the tone collection's dialog only.
            SetBox(*window, k.box, "D:\\");
            Press(*window, OkCommand);
            // For kind 4 the press has already accepted "D:\" and ended the dialog, so nothing
            // more may be sent to it. The other kinds are still running here.
            if (k.kind == 4) return;
            stages.push_back("short refused");
            // Four units, the shortest text these kinds accept. The final path shows that the
            // press before it was refused: had "D:\" been taken, the path would be "D:\" and not
            // "C:\x".
            SetBox(*window, k.box, "C:\\x");
            Press(*window, OkCommand);
        });
        AnswerAlert(script);
        ZTString path = Z("C:\\Users\\me\\Documents\\Tessard");
        EXPECT_EQ(ShowSourceFolderDialog(path, k.kind), 1);
        EXPECT_EQ(title, k.title);
        EXPECT_EQ(initial, "C:\\Users\\me\\Documents\\Tessard");
        EXPECT_EQ(U(path), k.kind == 4 ? "D:\\" : "C:\\x");
        EXPECT_EQ(stages.size(), k.kind == 4 ? 0u : 1u);
    }
    // Five kinds with one empty press each make five. The refusal of "D:\" for being too short
    // therefore brings no alert of its own.
    EXPECT_EQ(alerted_.size(), 5u) << "one alert per press on an empty box";
    for (const std::string& text : alerted_) EXPECT_NE(text.find("Enter the folder"), std::string::npos) << text;
}

TEST_F(SourceFolderDialog, CancelAndTheCloseBoxKeepThePath) {
    for (bool closeBox : {false, true}) {
        testkit::ScriptedModal script;
        script.Then([closeBox](Legacy::SPlatformWindow* record) {
            auto window = ZTWindow::FromPlatformWindow(record);
            ASSERT_TRUE(window);
            // The box is changed first, so that an unchanged path proves the text is dropped on
            // cancelling and not merely that nothing was typed.
            SetBox(*window, 0x2000B, "C:\\changed");
            if (closeBox)
                window->GetFrameView()->SendCommand(WindowCloseCommand.Get(), 0);
            else
                Press(*window, CancelCommand);
        });
        ZTString path = Z("C:\\given");
        EXPECT_EQ(ShowSourceFolderDialog(path, 2), 2) << closeBox;
        EXPECT_EQ(U(path), "C:\\given");
    }
}

// A click on each dialog's own Cancel button ends it at once as cancelled, whatever the box holds.
TEST_F(SourceFolderDialog, EachDialogsCancelButtonEndsItAsCancelled) {
    for (const SKindIds& k : kKinds) {
        SCOPED_TRACE(k.kind);
        testkit::ScriptedModal script;
        bool ended = false;
        script.Then([&](Legacy::SPlatformWindow* record) {
            auto window = ZTWindow::FromPlatformWindow(record);
            ASSERT_TRUE(window);
            SetBox(*window, k.box, "C:\\changed");
            // The helper reads the ended state before it ends the loop itself. A button that
            // ignores the click thus fails the check on `ended` below and does not leave the test
            // waiting in the dialog.
            ended = hubtest::ClickSourceFolderCancel(record, [this] { Pump(); });
        });
        ZTString path = Z("C:\\given");
        EXPECT_EQ(ShowSourceFolderDialog(path, k.kind), 2);
        EXPECT_TRUE(ended) << "the Cancel button left the dialog running";
        EXPECT_EQ(U(path), "C:\\given");
    }
}

TEST_F(SourceFolderDialog, TheBrowseButtonTakesAChosenFolderAndRefusesALongOne) {
    testkit::ScriptedModal script;
    const std::u16string chosen = u"C:\\Chosen\\Folder";
    // The drive root's 3 units and 257 letters make 260, the length the dialog must refuse.
    const std::u16string tooLong = u"C:\\" + std::u16string(257, u'a');
    // The answers are used in the order queued, one for each press: the good folder, the long one,
    // then a cancelled browser. The good one comes first so that the other two have a value in the
    // box to keep.
    w32c::testdialogs::Choose({chosen});
    w32c::testdialogs::Choose({tooLong});
    w32c::testdialogs::Cancel();
    std::vector<std::string> seen;
    script.Then([&seen](Legacy::SPlatformWindow* record) {
        auto window = ZTWindow::FromPlatformWindow(record);
        ASSERT_TRUE(window);
        auto button = window->FindViewById(0x20012);
        ASSERT_TRUE(button);
        for (int i = 0; i < 3; ++i) {
            // Notifies the button's click directly, and the box is read after each press. All
            // three readings must be equal, as only the first press may change the text.
            button->Notify(kNotifyPushButtonClicked.Get());
            seen.push_back(BoxText(*window, 0x20013));
        }
        Press(*window, OkCommand);
    });
    ZTString path = Z("C:\\start");
    EXPECT_EQ(ShowSourceFolderDialog(path, 4), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"C:\\Chosen\\Folder", "C:\\Chosen\\Folder", "C:\\Chosen\\Folder"}))
        << "a folder of 260 units and a cancelled browser keep the box";
    EXPECT_EQ(U(path), "C:\\Chosen\\Folder");
    // Three requests show that each press did open the browser. Without this, presses that did
    // nothing after the first would give the same box text.
    ASSERT_EQ(w32c::testdialogs::Requests().size(), 3u);
}

} // namespace
