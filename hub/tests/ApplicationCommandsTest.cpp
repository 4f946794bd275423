// The application menu's commands as the command chain delivers them: the query answers, the guard while a
// sibling process holds a family window, the settings they flip and the pages and alerts they lead to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/app/ZTApplicationQuitEventParameter.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/platform/CopyDataWin.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/app/RDApplication.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDServiceState.h"
#include "hub/tests/ApplicationCommandKit.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/InfoAreaTestKit.h"
#include "hub/tests/RecordingOpener.h"
#include "testkit/ChildProcess.h"
#include "testkit/LoopbackServer.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using browsertest::U;
using browsertest::Z;

namespace {

// The child process and the fixture both prepare the inter-process folder with this name; with
// different names the guard would not find the sibling's window.
const ZTString kFamily("QuilvaneCommandsFamily");

// Copy-data messages go to the framework's handler, so the sibling can answer other processes of
// the family; the rest gets the default treatment.
LRESULT CALLBACK SiblingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) return Legacy::HandleCopyDataMessage(hwnd, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A sibling of the family: its main window is in the process-window registry and answers until told to
// quit on its input.
QV_CHILD_MAIN(CommandsSibling) {
    ZTIdentifierRegistry::Create();
    CreateEventPool();
    PrepareInterProcessFolder(kFamily);
    const std::u16string cls = u"QvCommandsSibling";
    WNDCLASSW wc{};
    wc.lpfnWndProc = SiblingProc;
    wc.lpszClassName = cls.c_str();
    // The set-up failures return 4 and 5, which the parent can tell from the 0 of a normal end.
    if (!RegisterClassW(&wc)) return 4;
    HWND main = CreateWindowExW(0, cls.c_str(), u"Sibling", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    if (!main) return 5;
    // The main window is made known before the registry is created, so that the registry can enter
    // it for this process.
    Legacy::SetMainWindowHandle(main);
    CreateProcessWindowRegistry(ZTString(std::u16string_view(cls)));
    // Sent once the window is registered: a parent that has read "ready" can count on the guard
    // seeing this sibling.
    testkit::ChildSend("ready");
    // The main thread has to keep dispatching messages to stay responsive, so the blocking read of
    // the parent's word sits on a thread of its own. The posted WM_QUIT makes GetMessageW return 0
    // and ends the loop.
    std::thread reader([main] {
        testkit::ChildReceive();
        PostMessageW(main, WM_QUIT, 0, 0);
    });
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    // A std::thread destroyed while still joinable ends the program, so the reader is joined
    // before the return.
    reader.join();
    DestroyProcessWindowRegistry();
    return 0;
}

// Every text shown in the modal window, joined.
void CollectTexts(const std::shared_ptr<ZTView>& view, std::string& out) {
    // Goes depth first and appends without separators. Views that are not static texts add nothing
    // themselves, but their children are still visited; tests therefore search the result for a
    // part instead of comparing the whole.
    if (auto text = std::dynamic_pointer_cast<ZTStaticText>(view)) out += U(text->GetText());
    ZTViewList children;
    view->GetSubviews(children);
    for (const auto& child : children) CollectTexts(child, out);
}

// Builds a complete application with a main view controller that records what it is asked to do.
// Tests send commands through the application and then look at the recorded requests, the alerts
// or the stored settings. User folders and a configuration store exist just in the tests that call
// UseUserFolders.
class ApplicationCommands : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetResourceLanguage(+[]() -> int32_t { return 3; });
        root_ = testkit::CurrentPrefix();
        auto strings = browsertest::TestHubStrings();
        // Each alert's text carries its own id in hex, so 0x1009A reads "alert 1009A" and a test
        // can tell from the shown text which alert came up.
        for (uint32_t id : {0x1009Au, 0x1009Bu, 0x1009Cu, 0x1009Du, 0x1009Eu, 0x1009Fu, 0x100A0u, 0x100A1u, 0x100A2u,
                            0x100A3u, 0x100A4u, 0x100A5u, 0x100BBu, 0x100BCu, 0x100BDu, 0x100C0u, 0x100C1u,
                            0x100C2u, 0x100C3u, 0x100D5u}) {
            char text[32];
            std::snprintf(text, sizeof text, "alert %X", id);
            strings[id] = text;
        }
        // Guide addresses are made the same way: 0x220031 becomes an address ending in
        // "/guide/220031". The id 0x22002B is passed over and keeps whatever the base strings hold
        // for it.
        for (uint32_t id = 0x22002A; id <= 0x220033; ++id) {
            if (id == 0x22002B) continue;
            char text[64];
            std::snprintf(text, sizeof text, "https://www.quilvane.invalid/guide/%X", id);
            strings[id] = text;
        }
        strings[0x220020] = "https://ask.quilvane.invalid/%s/notification";
        strings[0x220021] = "https://ask.quilvane.invalid/%s/message";
        // The material installer's folder under the program folder's "MaterialInstaller".
        strings[0x200004] = "QvCommandsInstaller-" + std::to_string(getpid());
        // Kept for the tests that look up a string later or install the packages again with a
        // changed address.
        strings_ = strings;
        // The captions the boxes' buttons take.
        for (uint32_t id = 0x60001; id <= 0x6000C; ++id) framework_[id] = "caption " + std::to_string(id - 0x60000);
        browsertest::InstallPackages(framework_, strings);
        DestroyFrameworkTexts();
        CreateFrameworkTexts();
        SetFrameworkText(ApplicationNameTextId, ZTString("Quilvane"));
        CreateNamedStrings();
        CreateApplicationGrayout();
        CreateTimerList();
        infoareatest::PrepareAlertBoxes();
        // This process is one of the family, alone until a test starts a sibling.
        ForgetInterProcessFolderForTests();
        // Follows the forgetting of any earlier folder, and comes before the window registry is
        // created, the same order as in the sibling process.
        PrepareInterProcessFolder(kFamily);
        CreateProcessWindowRegistry(ZTString("QvCommandsHub"));
        application_ = std::make_unique<RDApplication>(nullptr);
        controller_ = CreateMainViewController();
        // The application and the fixture share the controller, so a test can read the requests
        // that the application's commands left in it.
        application_->SetMainViewController(controller_);
    }
    void TearDown() override {
        // The application and its controller go first, while the timers, texts and registries set
        // up before them still exist.
        application_.reset();
        controller_.reset();
        // Called after every test; it returns at once when the test made no user folders.
        ForgetUserFolders();
        DestroyProcessWindowRegistry();
        ShutdownInterProcess();
        DestroyIconKindTable();
        DeleteFontManager();
        DestroyApplicationGrayout();
        DestroyTimerList();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        WindowTest::TearDown();
    }
    // The user's folders and the configuration store, as start-up makes them.
    void UseUserFolders() {
        // The database sources come first and are released last in ForgetUserFolders, so they are
        // there for as long as the preference manager is.
        databases_.emplace();
        CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
        ResetUserFolderStateForTests();
        settingstest::NeedNamedStrings();
        // The program path is put under the test's own root before the folders are set up, so that
        // nothing is taken from the place the test program really runs from.
        SetProgramFilePathForTests(browsertest::WinPath(root_ + "/apps/Quilvane/quilvane.exe"));
        std::filesystem::create_directories(root_ + "/apps/Quilvane");
        CreatePreferenceManager();
        InitUserFolders(ZTString("QuilvaneData"), ZTString("VANDREL"), 1, 0);
        // Set at the very end; ForgetUserFolders undoes the set-up when it finds this flag.
        foldersMade_ = true;
    }
    void ForgetUserFolders() {
        // The flag is cleared again below, so a second call has nothing to undo.
        if (!foldersMade_) return;
        DestroyPreferenceManager();
        SetProgramFilePathForTests(ZTString());
        ResetUserFolderStateForTests();
        DestroyAppRegistry();
        databases_.reset();
        foldersMade_ = false;
    }
    // Sends the query; -1 when no handler answered.
    struct SAnswer {
        uint32_t handled = 0;
        int32_t enabledGiven = 0, enabled = 0, checkedGiven = 0, checked = 0;
    };
    // Sends a query for one command name through the application and collects what came back. The
    // "given" fields tell whether a handler stated a value at all, which a plain 0 in enabled or
    // checked could not show.
    SAnswer Query(const char* name) {
        ZTEvent event(CommandQueryEvent.Get());
        ZTCommandEventParameter command(CommandQueryEvent.Get());
        command.SetCommand(ZTIdentifier(nullptr, name, 1).Get());
        command.WriteTo(event);
        SAnswer answer;
        answer.handled = application_->HandleCommand(event);
        // The handler's answer is in the event, not in the parameter object written into it
        // earlier, so a second object is read from the event.
        ZTCommandEventParameter back(event);
        answer.enabledGiven = back.GetEnabledGiven();
        answer.enabled = back.GetEnabled();
        answer.checkedGiven = back.GetCheckedGiven();
        answer.checked = back.GetChecked();
        return answer;
    }
    void Execute(const char* name) { hubtest::ExecuteCommand(*application_, name); }
    // The next alert: its texts are kept and it ends with the command given.
    void AnswerAlert(testkit::ScriptedModal& script, std::vector<std::string>& seen, const ZTIdentifier& answer) {
        // Has to be queued before the command runs, because the alert's modal loop runs inside
        // Execute and would otherwise find no answer. The list and the identifier are captured by
        // reference and must live until the alert has ended.
        script.Then([&seen, &answer](Legacy::SPlatformWindow* record) {
            auto window = ZTWindow::FromPlatformWindow(record);
            std::string texts;
            if (window) CollectTexts(window->GetContentView(), texts);
            // An entry is added even when no window was found; the number of entries is thus the
            // number of alerts answered, and an empty text fails the later search.
            seen.push_back(texts);
            // The identifier's value becomes the result of the modal loop, as if the user had
            // pressed the button with that command.
            Legacy::EndModalLoop(record, intptr_t(answer.Get()));
        });
    }
    // The requests pile up over the whole test, since each test has its own controller. Tests
    // compare the full list to show that nothing else ran, or just the last entry.
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const auto& r : controller_->GetHandedRequests()) out.push_back(U(r));
        return out;
    }

    std::string root_;
    std::map<uint32_t, std::string> strings_, framework_;
    bool foldersMade_ = false;
    // An optional, because the sources are wanted for part of a test and must be destroyed at a
    // chosen point in ForgetUserFolders.
    std::optional<settingstest::WithDatabaseSources> databases_;
    std::unique_ptr<RDApplication> application_;
    std::shared_ptr<RDMainViewController> controller_;
};

TEST_F(ApplicationCommands, QueriesAnswerTheirOwnIdsOnly) {
    // Without a configuration store the statistics entry is checked and the backup entry is disabled; no
    // file plug-in is loaded, so the conversions are disabled.
    const std::vector<std::string> disabled = {"filematerialconvertillust", "filematerialconvertcomic4",
                                               "filematerialconvertcomic3", "filematerialconverttone",
                                               "filematerialconvert3d", "filecloudenvbackup"};
    // The order counts: the ids made from these names are compared one by one with the
    // application's own table. A new command has to be entered here at the same position as there.
    const char* const names[] = {
        "filereload", "fileremakefolder", "filematerialinitialize", "filematerialbackup", "filematerialbackupreturn",
        "filematerialinstall", "filematerialconvertillust", "filematerialconvertcomic4", "filematerialconvertcomic3",
        "filematerialconverttone", "filematerialconvert3d", "fileclearnotshowconfirmation", "fileusegoogleanalytics",
        "filekindlesetting", "filecloudreset", "filecloudsetting", "filecloudenvbackup", "filecloudalldatadownload",
        "filequilstartchangeimage", "filecloudinstallmaterialinit", "filecloudinstallmaterialalldatadownload",
        "filecloudinstallmaterialupload", "documentreload", "documentremakefolder", "filepreferencesetting",
        "helpquickmanual", "helpcreatecatalogguid", "helpfindmaterialguid", "helpsupport", "helpFanzineguid",
        "helpKindleguid", "helpEpubguid", "helpPluginguid", "helpPrintguid", "helpcloudguid", "infovandrelnews",
        "infoyournews", "infonotification", "infodirectmessage", "applicationquit", "applicationversion"};
    std::vector<uint32_t> connected;
    for (const char* n : names) connected.push_back(ZTIdentifier(nullptr, n, 1).Get());
    EXPECT_EQ(ApplicationCommandIds(), connected) << "connected in the table's order";
    for (const std::string n : names) {
        SCOPED_TRACE(n);
        const SAnswer a = Query(n.c_str());
        EXPECT_EQ(a.handled, 1u);
        EXPECT_EQ(a.enabledGiven, 1);
        const bool off = std::find(disabled.begin(), disabled.end(), n) != disabled.end();
        EXPECT_EQ(a.enabled, off ? 0 : 1);
        // A single entry has a check mark. For the others the handler must leave the checked state
        // unstated, not state it as 0.
        EXPECT_EQ(a.checkedGiven, n == "fileusegoogleanalytics" ? 1 : 0);
        if (n == "fileusegoogleanalytics") {
            EXPECT_EQ(a.checked, 1);
        }
    }
    const SAnswer other = Query("fileopen");
    EXPECT_EQ(other.handled, 0u);
    EXPECT_EQ(other.enabledGiven, 0) << "an id of another handler stays unanswered";
    // An event that is neither a query nor an execute must be left unhandled, whatever command it
    // might carry.
    ZTEvent timer(ZTIdentifier(nullptr, "notacommandkind", 0).Get());
    EXPECT_EQ(application_->HandleCommand(timer), 0u);
}

TEST_F(ApplicationCommands, TheStatisticsSwitchFlipsAndTheBackupFollowsTheConfiguration) {
    UseUserFolders();
    ZTString folder;
    GetNamedString(PreferenceFolder.Get(), folder);
    // The value is read from the database file with a separate tool, so the test sees what was
    // really written and not a copy held in memory.
    const std::string store = w32c::ToUnixPath(folder.GetView(), true) + "/Config.sqlite";
    const auto stored = [&] {
        return testkit::Sqlite3(store, "SELECT AggregateUse FROM Aggregate;\n");
    };
    auto config = std::make_shared<SAppConfig>();
    // The check mark is the reverse of the stored value: 1 shows unchecked. The first execute
    // stores 0 and shows checked, the second brings back 1 and unchecked.
    config->aggregateUse = 1;
    WriteAppConfig(config);
    EXPECT_EQ(Query("fileusegoogleanalytics").checked, 0);
    Execute("fileusegoogleanalytics");
    EXPECT_EQ(stored(), "0\n");
    EXPECT_EQ(Query("fileusegoogleanalytics").checked, 1);
    Execute("fileusegoogleanalytics");
    EXPECT_EQ(stored(), "1\n") << "twice leaves it as it was";
    EXPECT_EQ(Query("fileusegoogleanalytics").checked, 0);
    // The backup entry is enabled only while the configuration asks for backups (and offers the cloud).
    EXPECT_EQ(Query("filecloudenvbackup").enabled, 0);
}

TEST_F(ApplicationCommands, ClearingTheAnswersForgetsEveryDoNotShowAgainChoice) {
    UseUserFolders();
    SetAppPreferenceLocation(PreferenceFolder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("Message"));
    // A remembered answer under an alert's id. The read that follows asserts the 3 is stored,
    // since otherwise the later check could pass without anything having been cleared.
    WriteAppPreferenceInt(ZTString("0x10090"), 3);
    ASSERT_EQ(ReadAppPreferenceUInt(ZTString("0x10090")), 3u);
    testkit::ScriptedModal script;
    std::vector<std::string> alerts;
    AnswerAlert(script, alerts, OkCommand);
    Execute("fileclearnotshowconfirmation");
    // A key without a stored answer reads as 1 here, so going from 3 to 1 shows that the entry was
    // removed.
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("0x10090")), 1u) << "the kept answer is gone";
    ASSERT_EQ(alerts.size(), 1u) << "the entry said nothing";
    EXPECT_NE(alerts[0].find("alert 100C2"), std::string::npos) << alerts[0];
    // Without a store to clear the answers stay, and the entry says so.
    ClearAppPreferenceLocation();
    AnswerAlert(script, alerts, OkCommand);
    Execute("fileclearnotshowconfirmation");
    // The alerts are counted over both runs: the first entry is the success text 100C2, the second
    // the failure text 100C3.
    ASSERT_EQ(alerts.size(), 2u) << "the failure was silent";
    EXPECT_NE(alerts[1].find("alert 100C3"), std::string::npos) << alerts[1];
}

TEST_F(ApplicationCommands, ControllerCommandsReachTheMainViewAndPagesOpen) {
    Execute("filereload");
    Execute("documentremakefolder");
    Execute("filecloudreset");
    // Query reports this entry as disabled without a configuration, yet an execute still reaches
    // the controller: the enabled state is an answer to the query and does not stop the command.
    Execute("filecloudenvbackup");
    Execute("filepreferencesetting");
    Execute("filecloudinstallmaterialupload");
    // Six commands lead to five requests. The upload command adds none in this set-up, and the
    // full comparison would show it if it did.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"RebuildMaterialDatabase()", "RemakeDocumentFolders()",
                                                    "ResetCloud()", "BackUpEnvironmentToCloud(0)",
                                                    "OpenPreferencesPage()"}));
    Execute("filecloudsetting");
    EXPECT_EQ(controller_->GetCurrentPage(), 0) << "no information area is attached here";
}

TEST_F(ApplicationCommands, ASiblingHoldingAFamilyWindowBlocksTheGuardedCommands) {
    // Alone, the guarded commands run without a word.
    Execute("filematerialinitialize");
    // This one request is the baseline; the same list is expected again after all the guarded
    // commands have been tried.
    EXPECT_EQ(Requests(), std::vector<std::string>{"InitializeMaterials()"});
    {
        testkit::ChildProcess sibling("CommandsSibling");
        // Waits until the sibling has registered its window. Without this the first guarded
        // command could run before there is anything to block it.
        ASSERT_EQ(sibling.Expect(), "ready");
        testkit::ScriptedModal script;
        std::vector<std::string> alerts;
        const struct {
            const char* command;
            const char* alert;
        } guarded[] = {
            {"filereload", "alert 1009A"}, {"fileremakefolder", "alert 1009B"},
            {"filematerialinitialize", "alert 1009C"}, {"filematerialbackup", "alert 1009D"},
            {"filematerialbackupreturn", "alert 1009E"}, {"filematerialconvertillust", "alert 1009F"},
            {"filematerialconvert3d", "alert 100A3"}, {"documentreload", "alert 100A4"},
            {"documentremakefolder", "alert 100A5"},
        };
        // Each guarded command has its own alert text, so the check also shows that the right
        // entry spoke and not just that something was blocked.
        for (const auto& g : guarded) {
            AnswerAlert(script, alerts, OkCommand);
            Execute(g.command);
            ASSERT_FALSE(alerts.empty()) << g.command;
            EXPECT_NE(alerts.back().find(g.alert), std::string::npos) << g.command << ": " << alerts.back();
        }
        // One alert for each command: none was silent and none asked twice.
        EXPECT_EQ(alerts.size(), std::size(guarded));
        EXPECT_EQ(Requests(), std::vector<std::string>{"InitializeMaterials()"}) << "nothing ran";
        // Not guarded: runs while the sibling is there.
        Execute("filecloudreset");
        EXPECT_EQ(Requests().back(), "ResetCloud()");
        sibling.Send("quit");
        // Waiting for the process to end, not merely telling it to quit, makes sure its window is
        // gone before the guard is tried again.
        EXPECT_EQ(sibling.Wait(), 0);
    }
    // Gone again: the guard lets the command through.
    Execute("filematerialbackup");
    EXPECT_EQ(Requests().back(), "BackUpMaterials()");
}

// The conditions are tried in the order in which the command checks them: the install folder, the
// installer program, then the user's answer. Each step supplies what the previous one lacked, and
// the alert's id shows how far the command got.
TEST_F(ApplicationCommands, InstallingAtQuitNeedsTheFolderTheInstallerAndTheUsersYes) {
    testkit::ScriptedModal script;
    std::vector<std::string> alerts;
    // No "Install" folder known (the table outlives each test).
    SetNamedString(MaterialInstallFolder.Get(), ZTString());
    AnswerAlert(script, alerts, OkCommand);
    Execute("filematerialinstall");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("alert 100BB"), std::string::npos) << alerts[0];
    // Gives the command an install folder, which moves the outcome on from alert 100BB to 100C0.
    UseUserFolders();
    // A build without the installer says so before anything closes.
    AnswerAlert(script, alerts, OkCommand);
    Execute("filematerialinstall");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[1].find("alert 100C0"), std::string::npos) << alerts[1];
    EXPECT_EQ(application_->GetInstallAtQuit(), 0);
    // The test kit's stand-in as the installer program.
    ZTString program;
    GetSpecialFolderPath(program, kSpecialFolderProgram);
    // The folder name from the hub strings contains this process's id, so test programs running at
    // the same time do not share or delete each other's installer.
    const std::string installer =
        w32c::ToUnixPath(program.GetView(), true) + "/MaterialInstaller/" + strings_.at(0x200004);
    std::filesystem::create_directories(installer);
    // A script copied under the installer's file name. Overwriting is allowed because a run that
    // was cut short may have left a copy behind.
    std::filesystem::copy_file(std::string(std::getenv("QV_SOURCE_DIR")) + "/testkit/MaterialInstallerStandIn.sh",
                               installer + "/mti.exe", std::filesystem::copy_options::overwrite_existing);
    // A failed ASSERT returns from the test early, so the removal is tied to the scope. It uses
    // the error code form of remove_all, because an exception leaving a destructor would end the
    // program.
    struct RemoveInstaller {
        std::string folder;
        ~RemoveInstaller() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removeInstaller{installer};
    // No: nothing changes and the hub keeps running.
    alerts.clear();
    AnswerAlert(script, alerts, NoCommand);
    Execute("filematerialinstall");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("alert 100BD"), std::string::npos) << alerts[0];
    EXPECT_EQ(application_->GetInstallAtQuit(), 0);
    MSG message;
    // Looks for a quit request without taking one out; after a No there must be none.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    // Yes: the flag is set and the hub is asked to quit.
    AnswerAlert(script, alerts, YesCommand);
    Execute("filematerialinstall");
    EXPECT_EQ(application_->GetInstallAtQuit(), 1);
    // Takes the request out of the queue, so that the later check for a second Yes cannot be met
    // by this one.
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit request";
    // The final quit starts the installer once: its install folder is made first, and the request is used up.
    ZTString install;
    GetMaterialInstallFolder(install);
    ASSERT_NE(install.GetLength(), 0);
    // The folder is deleted first so that finding it after the quit event proves that the final
    // quit made it.
    std::filesystem::remove_all(w32c::ToUnixPath(install.GetView(), true));
    ZTEvent quit(QuitEvent);
    alerts.clear();
    application_->OnApplicationEvent(quit);
    // The flag goes back to 0 with the event, so another quit event would not start the installer
    // a second time.
    EXPECT_EQ(application_->GetInstallAtQuit(), 0);
    EXPECT_TRUE(PathExists(install));
    EXPECT_TRUE(alerts.empty()) << "the installer started: nothing to say";
    // An installer that cannot start at the final quit is said, not swallowed.
    AnswerAlert(script, alerts, YesCommand);
    Execute("filematerialinstall");
    ASSERT_EQ(application_->GetInstallAtQuit(), 1);
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // Removed after the Yes, because the command itself looks for the installer before asking.
    // This way the failure can only come up at the final quit, as alert 100C1.
    std::filesystem::remove(installer + "/mti.exe");
    alerts.clear();
    AnswerAlert(script, alerts, OkCommand);
    application_->OnApplicationEvent(quit);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("alert 100C1"), std::string::npos) << alerts[0];
}

TEST_F(ApplicationCommands, HelpAndInformationEntriesOpenTheirAddresses) {
    testkit::LoopbackServer server;
    // Lets the client accept the loopback server's certificate. The configuration is reset right
    // after, so that nothing worked out before the change stays in use.
    setenv("QUILVANE_CA_FILE", server.CAFile().c_str(), 1);
    ResetServerConfiguration();
    // Takes the addresses in place of a browser, so nothing is opened and the test can compare
    // them.
    hubtest::RecordingOpener opener;
    testkit::ScriptedModal script;
    std::vector<std::string> alerts;
    // Without the service's base address no guide address can be built.
    AnswerAlert(script, alerts, OkCommand);
    Execute("helpquickmanual");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("alert 100D5"), std::string::npos) << alerts[0];
    // With it, the guide pages and the fixed addresses go to the opener.
    const std::string base = server.Url("https", "/svc");
    // The service's base address comes from a small XML document on the server, and that document
    // points back to the same server under "/svc".
    server.SetRoutes("{\"/base/en-us.xml\": {\"responses\": [{\"xml\": \"<?xml version=\\\"1.0\\\"?><base><url>" + base +
                     "</url></base>\"}]}}");
    // The locale takes the place of %s: with "en-us" the request goes to "/base/en-us.xml", the
    // route set above. The packages are installed again because the address is one of their
    // strings.
    framework_[kServiceBaseDocumentAddressId] = server.Url("https", "/base/%s.xml");
    browsertest::InstallPackages(framework_, strings_);
    SetUILocale(Z("en-us"));
    // The first attempt ran without a base address; the reset makes the next command look it up
    // afresh.
    ResetServerConfiguration();
    Execute("helpquickmanual");
    Execute("helpsupport");
    Execute("helpcreatecatalogguid");
    Execute("helpPrintguid");
    Execute("infoyournews");
    // The list is in text order, not in the order of the commands: the catalog guide was opened
    // third but stands first. The first three addresses are built on the service's base, the last
    // two come straight from the hub strings.
    EXPECT_EQ(opener.Wait(5), (std::vector<std::string>{
                                  base + "/en-us/gd.html?app=zel&ver=210&page=guid-make-catalog",
                                  base + "/en-us/gd.html?app=zel&ver=210&page=help-quick",
                                  base + "/en-us/gd.html?app=zel&ver=210&page=help-support",
                                  "https://www.quilvane.invalid/guide/220031",
                                  "https://www.quilvane.invalid/guide/220033",
                              }));
    // The server ends with this test, so neither its address nor its certificate file may stay
    // behind for the tests that follow.
    ResetServerConfiguration();
    unsetenv("QUILVANE_CA_FILE");
}

} // namespace
