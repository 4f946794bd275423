// The cloud settings page's commands through the scriptable bridge: the switch table (what is signed in
// for, confirmed, stored and announced), the page put back when a sign-in or the confirmation fails,
// leaving the page with and without saving, and a sibling application holding a family window.
#include <gtest/gtest.h>

#include <thread>

#include "framework/app/ZTEventPool.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/platform/CopyDataWin.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "testkit/ChildProcess.h"
#include "testkit/LoopbackServer.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/Windows.h"

namespace cloudsettingtest {

using namespace hubwebviewtest;

// Runs on the thread that owns the window. WM_APP + 3 is this test's own quit request: the
// registry goes first, and then PostQuitMessage ends the message loop below.
LRESULT CALLBACK SiblingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) return Legacy::HandleCopyDataMessage(hwnd, wParam, lParam);
    if (msg == WM_APP + 3) {
        DestroyProcessWindowRegistry();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A sibling application of the family: its main window registered with the family until told to quit.
QV_CHILD_MAIN(CloudSibling) {
    ZTIdentifierRegistry::Create();
    CreateEventPool();
    PrepareInterProcessFolder(ZTString(ConfigStore::kFamilyFolder));
    WNDCLASSW wc{};
    wc.lpfnWndProc = SiblingProc;
    wc.lpszClassName = u"QvCloudSibling";
    if (!RegisterClassW(&wc)) return 4;
    HWND main = CreateWindowExW(0, u"QvCloudSibling", u"Sibling", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    if (!main) return 5;
    // The window must exist and be set as the main one before the registry is created. "ready"
    // follows last, so a parent waiting for it cannot send its page command before this sibling is
    // registered.
    Legacy::SetMainWindowHandle(main);
    CreateProcessWindowRegistry(ZTString(u"QvCloudSibling"));
    testkit::ChildSend("ready");
    // ChildReceive blocks, so it waits on a thread of its own while the main thread keeps serving
    // messages. Whatever text arrives means quit. It is posted to the window so that the registry
    // is taken down on the thread that created it.
    std::thread reader([main] {
        testkit::ChildReceive();
        PostMessageW(main, WM_APP + 3, 0, 0);
    });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    // The loop ends after the reader has posted its message, so the join is short. Without it the
    // destructor of a joinable std::thread would end the process with std::terminate.
    reader.join();
    return 0;
}

// Fixture that answers the token address from a loopback server, replaces the alert texts by
// markers, and plays the controller that confirms a sync through confirm_.
class CloudSetting : public HubWebView {
protected:
    void SetUp() override {
        HubWebView::SetUp();
        server_ = std::make_unique<testkit::LoopbackServer>();
        // The server has to be running first, since both its CA file and its address are used
        // here. TearDown unsets the variable so that later tests do not inherit it.
        setenv("QUILVANE_CA_FILE", server_->CAFile().c_str(), 1);
        auto strings = browsertest::TestHubStrings();
        strings[kSiblingRunningAlertId] = "alert-sibling";
        strings[kCloudSettingChangedAlertId] = "alert-changed";
        strings[kUnsavedCloudSettingAlertId] = "question-unsaved";
        strings[kServiceUnreachableAlertId] = "alert-unreachable";
        browsertest::InstallPackages({{kTokenAddressId, server_->Url(testkit::LoopbackServer::kHttps, "/token")}}, strings);
        server_->SetRoutes(R"({"/token": {"responses": [{"json":
            "{\"auth_token\": \"renewed\", \"expires_in\": 3600, \"account_info\": {}}"}]}})");
        alerts_.emplace();
        // The answer travels in the event's reply flag, not in the return value, which is 0 either
        // way. With confirm_ false the flag stays unset, and that is how a refusal looks to the
        // sender.
        listeningConfirm_ = hub_->GetEventSender().ConnectKind(
            [this](ZTEvent& e) -> uint32_t {
                if (GetSenderId(e) == NotifyConfirmCloudSync.Get() && confirm_) SetReplyFlagParameter(e, 1);
                return 0;
            },
            ControlNotificationEvent);
    }
    void TearDown() override {
        // The handler captures this fixture, so it is disconnected before the other members go.
        listeningConfirm_.disconnect();
        alerts_.reset();
        unsetenv("QUILVANE_CA_FILE");
        server_.reset();
        HubWebView::TearDown();
    }

    void Store(uint32_t global, uint32_t env, uint32_t material) {
        std::shared_ptr<SAppConfig> config;
        // The whole configuration is loaded, changed and written back, so that settings other than
        // the three switches keep their values.
        LoadAppConfig(config);
        config->useCloudSync = global;
        config->useCloudSyncPrefBackup = env;
        config->useCloudSyncMaterial = material;
        WriteAppConfig(config);
    }
    // Gives the switches in the order global, env, material: sync and backup on with material off
    // reads "110".
    std::string Stored() {
        std::shared_ptr<SAppConfig> config;
        LoadAppConfig(config);
        return std::to_string(config->useCloudSync) + std::to_string(config->useCloudSyncPrefBackup) +
               std::to_string(config->useCloudSyncMaterial);
    }
    // Alerts answered with the given button, their texts kept.
    void Alerts(testkit::ScriptedModal& script, std::initializer_list<intptr_t> answers) {
        // Queues one step per box, in the order the boxes appear. The text is read before the
        // modal loop ends, and the answer is captured by value because the step runs after this
        // loop is over.
        for (intptr_t answer : answers)
            script.Then([this, answer](Legacy::SPlatformWindow* record) {
                alertTexts_.push_back(Text(record));
                Legacy::EndModalLoop(record, answer);
            });
    }
    static std::string Text(Legacy::SPlatformWindow* record) { return hubwebviewtest::AlertBoxes::Text(record); }
    // Counts from the server's start, so a caller compares two readings to learn what one command
    // asked for.
    size_t TokenRequests() const {
        size_t n = 0;
        for (const auto& c : server_->Captures()) n += c.path == "/token";
        return n;
    }

    std::unique_ptr<testkit::LoopbackServer> server_;
    std::optional<AlertBoxes> alerts_;
    boost::signals2::scoped_connection listeningConfirm_;
    std::vector<std::string> alertTexts_;
    bool confirm_ = true;
};

// One row of the switch table. The stored text has the form Stored() gives, heard joins the events
// with a bar, and an empty alerts means that no box may appear.
struct SwitchCase {
    const char* name;
    uint32_t before[3];
    const char* sent;           // global/env/material
    bool signIn;                // a token was asked for
    const char* stored;
    const char* heard;
    const char* alerts;
};

TEST_F(CloudSetting, TheSwitchTableSignsInConfirmsStoresAndAnnounces) {
    // A switch is read as a whole number: "1.9/0/1" becomes 1, 0, 1, equals the stored 101 and so
    // changes nothing. Material sent alone while sync is off still counts as a change:
    // CloudSyncOff is announced and the alert shown, yet 000 is stored.
    const std::vector<SwitchCase> cases = {
        {"material alone with sync off", {0, 0, 0}, "0/0/1", false, "000", "CloudSyncOff", "alert-changed"},
        {"everything off", {1, 1, 1}, "0/0/0", false, "000", "CloudSyncOff", "alert-changed"},
        {"backup on with sync on", {1, 0, 0}, "1/1/0", true, "110", "ConfirmCloudSync|CloudPrefBackupOn", "alert-changed"},
        {"sync on", {0, 0, 0}, "1/0/0", true, "100", "ConfirmCloudSync|CloudSyncOn", "alert-changed"},
        {"material on with sync on", {1, 1, 0}, "1/1/1", true, "111",
         "ConfirmCloudSync|CloudMaterialSyncOn|CloudSyncOn", "alert-changed"},
        {"nothing changed", {1, 0, 1}, "1.9/0/1", false, "101", "", ""},
        {"words count as zero", {0, 0, 0}, "on/x/", false, "000", "", ""},
        // The store keeps on or off, whatever number the page sends.
        {"a switch of 2 is stored on", {0, 0, 0}, "2/7/0", true, "110", "ConfirmCloudSync|CloudPrefBackupOn|CloudSyncOn",
         "alert-changed"},
        {"a negative switch is on, as stored", {1, 0, 0}, "-1/0/0", false, "100", "", ""},
    };
    testkit::ScriptedModal script;
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Store(c.before[0], c.before[1], c.before[2]);
        // Each case begins with a token held, so a sign-in goes to the server without a dialog;
        // dialogs_ is still 0 after the last case.
        SetAuthToken(Z("held"));
        const size_t tokens = TokenRequests();
        alertTexts_.clear();
        if (*c.alerts) Alerts(script, {1});
        std::string path = std::string("saveCloudSetting/global/") + c.sent;
        // The prefix is 24 characters long, so the search starts at the first value. "1/1/0" has
        // its slashes at 25 and 27 and becomes global/1/env/1/material/0; "on/x/" leaves the
        // material value empty.
        const size_t a = path.find('/', 24), b = path.find('/', a + 1);
        path = path.substr(0, a) + "/env/" + path.substr(a + 1, b - a - 1) + "/material/" + path.substr(b + 1);
        bridge_.ClearRecord();
        heard_.clear();
        // The answer is "cancel" for kept and refused changes alike, so the outcome has to be read
        // from the store, the events and the alerts.
        EXPECT_EQ(Call(path), "cancel");
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(Heard(), c.heard);
        EXPECT_EQ(TokenRequests() - tokens, c.signIn ? 1u : 0u);
        EXPECT_EQ(alertTexts_, *c.alerts ? std::vector<std::string>{c.alerts} : std::vector<std::string>{});
        EXPECT_EQ(Calls(), "");
    }
    EXPECT_EQ(dialogs_, 0);
}

TEST_F(CloudSetting, AFailedSignInOrARefusalLeavesTheStoreAndPutsTheSwitchesBack) {
    Store(0, 0, 0);
    // No token and a cancelled sign-in.
    SetAuthToken(ZTString());
    EXPECT_EQ(Call("saveCloudSetting/global/1/env/1/material/1"), "cancel");
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(Stored(), "000");
    EXPECT_EQ(Heard(), "");
    // The page is given the stored values 0, 0, 0 again, not the three ones it sent.
    EXPECT_EQ(Calls(), "\"setCloudSetting\" \"0\" \"0\" \"0\" \"1\"");
    // Signed in, but the controller does not confirm.
    bridge_.ClearRecord();
    SetAuthToken(Z("held"));
    confirm_ = false;
    EXPECT_EQ(Call("saveCloudSetting/global/1/env/0/material/0"), "cancel");
    EXPECT_EQ(Stored(), "000");
    EXPECT_EQ(Heard(), "ConfirmCloudSync");
    EXPECT_EQ(Calls(), "\"setCloudSetting\" \"0\" \"0\" \"0\" \"1\"");
}

// Offline a switch turned on cannot be kept: it goes back with the reason, and no sign-in is tried.
TEST_F(CloudSetting, OfflineASwitchTurnedOnGoesBackSayingTheServiceCannotBeReached) {
    Store(0, 0, 0);
    SetAuthToken(ZTString());
    SetOffline(1);
    testkit::ScriptedModal script;
    Alerts(script, {1});
    EXPECT_EQ(Call("saveCloudSetting/global/1/env/0/material/0"), "cancel");
    SetOffline(0);
    EXPECT_EQ(alertTexts_, std::vector<std::string>{"alert-unreachable"});
    // The token is empty as in the test before, where a dialog opened; none here shows that the
    // connection is checked ahead of the sign-in.
    EXPECT_EQ(dialogs_, 0);
    EXPECT_EQ(Stored(), "000");
    EXPECT_EQ(Calls(), "\"setCloudSetting\" \"0\" \"0\" \"0\" \"1\"");
}

TEST_F(CloudSetting, LeavingThePageOffersToSaveAndGoesWhereTheBackIdSays) {
    Store(0, 0, 0);
    testkit::ScriptedModal script;
    // Unsaved changes, yes, three values: stored, then the start page.
    bridge_.Answer("\"checkCloudSetting\" ", "0");
    bridge_.Answer("\"getSettingValue\" ", "0,0,1");
    // Two boxes follow each other: the question, answered yes, and then the notice that the
    // setting changed. The values 0,0,1 take the same path as the first row of the switch table.
    Alerts(script, {intptr_t(YesCommand.Get()), 1});
    EXPECT_EQ(Call("backCloud/backId/start"), "cancel");
    EXPECT_EQ(alertTexts_, (std::vector<std::string>{"question-unsaved", "alert-changed"}));
    EXPECT_EQ(Heard(), "CloudSyncOff|GoPage code=3");
    // Yes, but two values: nothing stored, and the page stays.
    bridge_.Answer("\"getSettingValue\" ", "1,1");
    alertTexts_.clear();
    Alerts(script, {intptr_t(YesCommand.Get())});
    // The handler is called directly because its result matters here: 0 keeps the page and 1 lets
    // it go, a difference Call would not show.
    PageCallParameters parameters;
    BuildPageCallParameters(parameters, Z("backCloud/backId/cloud"));
    EXPECT_EQ(OnBackCloud(hub_, parameters), 0u);
    EXPECT_EQ(Heard(), "");
    // No: nothing stored, and the local cloud page.
    Alerts(script, {intptr_t(NoCommand.Get())});
    EXPECT_EQ(OnBackCloud(hub_, parameters), 1u);
    // Looks at the beginning alone, since the rest is a local path that depends on where the test
    // runs.
    EXPECT_EQ(Heard().rfind("GoCloudEnv open=file://", 0), 0u);
    EXPECT_EQ(Stored(), "000");
    // A saved page goes without asking.
    bridge_.Answer("\"checkCloudSetting\" ", "1");
    EXPECT_EQ(Call("backCloud"), "cancel");
    EXPECT_EQ(Heard(), "GoPage code=3");
}

TEST_F(CloudSetting, ARunningSiblingBlocksEveryChange) {
    Store(0, 0, 0);
    auto sibling = std::make_unique<testkit::ChildProcess>("CloudSibling");
    ASSERT_EQ(sibling->Expect(), "ready");
    testkit::ScriptedModal script;
    Alerts(script, {1});
    SetAuthToken(Z("held"));
    // The same values go through with sync off in the switch table, so the running sibling is what
    // stops them here.
    EXPECT_EQ(Call("saveCloudSetting/global/0/env/0/material/1"), "cancel");
    EXPECT_EQ(alertTexts_, std::vector<std::string>{"alert-sibling"});
    EXPECT_EQ(Heard(), "");
    EXPECT_EQ(Calls(), "\"setCloudSetting\" \"0\" \"0\" \"0\" \"1\"");
    sibling->Send("quit");
    // Waiting for the exit code makes sure that the sibling's process has ended before the second
    // attempt.
    EXPECT_EQ(sibling->Wait(), 0);
    // Once it has gone, the change goes through.
    alertTexts_.clear();
    Alerts(script, {1});
    // All three are stored on first, so that sending zeros is a real change; switching everything
    // off needs no sign-in.
    Store(1, 1, 1);
    EXPECT_EQ(Call("saveCloudSetting/global/0/env/0/material/0"), "cancel");
    EXPECT_EQ(alertTexts_, std::vector<std::string>{"alert-changed"});
    EXPECT_EQ(Stored(), "000");
}

} // namespace cloudsettingtest
