// The sign-in flow against the loopback sign-in service: the saved login kept protected (read back with
// the sqlite3 tool and an independent AES-GCM with the data root's key) or only in the session, the
// dialog filled from it after a restart, the warning before every attempt with another account, failed
// attempts and cancels, offline, the account pages, the token for callers, the page command and its
// notifications, and the user's thumbnail.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTBackgroundTaskService.h"
#include "framework/app/ZTEventSender.h"
#include "framework/net/SignInState.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/app/RDApplication.h"
#include "hub/browser/RDHubWebView.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDSignIn.h"
#include "hub/services/RDSavedLogin.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/settings/ZTPreference.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/RecordingOpener.h"
#include "testkit/ImageTools.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TextFiles.h"
#include "testkit/PythonOracle.h"
#include "testkit/ScriptedModal.h"
#include "testkit/ServiceReplies.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/DataRoot.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using browsertest::U;
using browsertest::Z;

namespace signinflowtest {

using testkit::Base64;

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void CollectTexts(const std::shared_ptr<ZTView>& view, std::string& out) {
    if (!view) return;
    if (auto text = std::dynamic_pointer_cast<ZTStaticText>(view)) out += U(text->GetText());
    ZTViewList children;
    view->GetSubviews(children);
    for (const auto& child : children) CollectTexts(child, out);
}

// One answer of the scripted dialog: what it returns and what the user typed.
struct Answer {
    int32_t result;
    std::string loginId, password;
    uint32_t keep;
};

class SignInFlow : public browsertest::WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        server_ = std::make_unique<testkit::LoopbackServer>();
        setenv("QUILVANE_CA_FILE", server_->CAFile().c_str(), 1);
        auto hub = browsertest::TestHubStrings();
        hub[0x1F0006] = "alert-other-account";
        hub[0x1F0007] = "alert-failed";
        hub[0x1F0008] = "alert-failed-with %s";
        hub[kRegisterPageId] = "https://ask.quilvane.invalid/%s/register";
        hub[kRemindPasswordPageId] = "https://ask.quilvane.invalid/%s/remind";
        browsertest::InstallPackages({{kSignInAddressId, Url("/login")}, {kTokenAddressId, Url("/token")},
                                      {kSignOutAddressId, Url("/signout")}},
                                     hub);
        ResetSignInState();
        SetUILocale(Z("en-us"));
        store_.emplace();
        alerts_.emplace();
        cache_ = testkit::CurrentPrefix() + "/drive_c/cache";
        mkdir(cache_.c_str(), 0700);
        SetNamedString(CacheFolderId, browsertest::WinPath(cache_));
        SetLoginDialogRunnerForTesting([this](ZTString& id, ZTString& password, int32_t& accepted, uint32_t& keep, uint32_t option) {
            shown_.push_back(U(id) + "|" + U(password) + "|" + std::to_string(keep) + "|" + std::to_string(option));
            if (answers_.empty()) {
                ADD_FAILURE() << "the dialog was shown once more than scripted";
                return 2;
            }
            const Answer a = answers_.front();
            answers_.erase(answers_.begin());
            if (a.result == 1) {
                id = Z(a.loginId);
                password = Z(a.password);
                keep = a.keep;
                accepted = 1;
            }
            return a.result;
        });
    }
    void TearDown() override {
        SetLoginDialogRunnerForTesting(nullptr);
        EXPECT_TRUE(answers_.empty()) << "scripted dialog answers left unused";
        hub_.reset();
        alerts_.reset();
        store_.reset();
        ResetSignInState();
        unsetenv("QUILVANE_CA_FILE");
        server_.reset();
        WebViewTest::TearDown();
    }

    std::string Url(const std::string& path) const { return server_->Url(testkit::LoopbackServer::kHttps, path); }

    void Routes(const std::string& login) {
        server_->SetRoutes("{\"/login\": {\"responses\": [" + login + "]}, \"/pic.png\": {\"responses\": [{\"body_base64\": \"" +
                           Base64(Png()) + "\"}]}}");
    }
    std::string Good(const std::string& token) const {
        const std::string json = "{\"auth_token\": \"" + token +
                                 "\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 42, \"quil_user_handle\": "
                                 "\"hana\", \"quil_user_picture\": \"" + Url("/pic.png") + "\"}}";
        return "{\"json\": " + Quoted(json) + "}";
    }
    static std::string Refused(const std::string& message) {
        const std::string json = "{\"error\": \"invalid_grant\", \"error_description\": \"" + message + "\"}";
        return "{\"status\": 400, \"json\": " + Quoted(json) + "}";
    }

    // A 4 x 3 red PNG made by ImageMagick.
    const std::string& Png() {
        if (png_.empty()) {
            const std::string path = testkit::CurrentPrefix() + "/red.png";
            EXPECT_TRUE(testkit::RunProgram({"/usr/bin/convert", "-size", "4x3", "xc:#ff0000", path}));
            png_ = browsertest::ReadText(path);
        }
        return png_;
    }

    // The store's column as written (the managed copy is saved when its manager ends).
    std::string Stored(const char* key) {
        store_.reset();
        store_.emplace();
        std::string out = testkit::Sqlite3(store_->File(), std::string("SELECT \"") + key + "\" FROM \"Login\";\n");
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // Scripted alerts: each one's text is kept and it is answered with OK.
    void ExpectAlerts(testkit::ScriptedModal& script, int count) {
        for (int i = 0; i < count; ++i)
            script.Then([this](Legacy::SPlatformWindow* record) {
                std::string text;
                CollectTexts(ZTWindow::FromPlatformWindow(record)->GetContentView(), text);
                alertTexts_.push_back(text);
                Legacy::EndModalLoop(record, 1);
            });
    }

    int32_t Login(ZTString& token, const std::string& pageUrl = "", const std::string& cancelUrl = "") {
        int32_t jump = 0;
        ZTString page;
        const int32_t result = RunLogin(jump, page, token, Z(pageUrl), Z(cancelUrl));
        jumped_ = jump ? U(page) : "";
        return result;
    }

    std::unique_ptr<testkit::LoopbackServer> server_;
    std::optional<hubwebviewtest::ConfigStore> store_;
    std::optional<hubwebviewtest::AlertBoxes> alerts_;
    std::vector<Answer> answers_;
    std::vector<std::string> shown_, alertTexts_;
    std::string png_, jumped_, cache_;
    std::shared_ptr<RDWebViewContainerView> hub_;
};

TEST_F(SignInFlow, AKeptLoginIsStoredProtectedAndFillsTheDialogAfterARestart) {
    Routes(Good("tok-1"));
    answers_ = {{1, "hana@example.invalid", "pa ss&w\xC3\xB6rd", 1}};
    ZTString token;
    EXPECT_EQ(Login(token), 1);
    EXPECT_EQ(U(token), "tok-1");
    EXPECT_EQ(shown_, std::vector<std::string>{"||1|1"}) << "a fresh store: empty boxes, keep ticked, the optional line";
    std::string identified;
    ASSERT_TRUE(testkit::RunToolCommandOutput("/usr/bin/identify -format '%m %w %h' '" + cache_ + "/quilUserThumb.jpg'", identified));
    EXPECT_EQ(identified, "JPEG 4 3") << "the user's picture after the sign-in";
    const std::string loginId = Stored("LoginID"), password = Stored("Password");
    EXPECT_EQ(Stored("PassNotSave"), "0");
    EXPECT_FALSE(loginId.empty());
    EXPECT_EQ(loginId.find("hana"), std::string::npos) << loginId;
    EXPECT_EQ(password.find("pa ss"), std::string::npos);
    EXPECT_NE(loginId, password);
    // An independent AES-GCM opens them with the data root's key and the entry's name; another key fails.
    const std::string keyPath = testkit::CurrentPrefix() + "/protect/user.key";
    const std::string otherKey = testkit::CurrentPrefix() + "/other.key";
    {
        testkit::TempPrefix other;
        ZTString ignored;
        ASSERT_TRUE(ProtectLoginValue(ignored, Z("x"), kLoginIdPurpose));
        std::ifstream in(other.Path() + "/protect/user.key", std::ios::binary);
        std::ofstream(otherKey, std::ios::binary) << in.rdbuf();
    }
    const std::string script =
        "import base64, sys\n"
        "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
        "keys = [open(p, 'rb').read() for p in sys.stdin.readline().split()]\n"
        "for line in sys.stdin:\n"
        "    text, purpose = line.split()\n"
        "    blob = base64.b64decode(text)\n"
        "    out = []\n"
        "    for key in keys:\n"
        "        try:\n"
        "            out.append(AESGCM(key).decrypt(blob[5:17], blob[17:], blob[:5] + purpose.encode()).decode())\n"
        "        except Exception:\n"
        "            out.append('refused')\n"
        "    print('|'.join(out))\n";
    const auto opened = testkit::RunPython(script, {keyPath + " " + otherKey,
                                                    loginId + " LoginID", password + " Password", loginId + " Password"});
    EXPECT_EQ(opened, (std::vector<std::string>{"hana@example.invalid|refused", "pa ss&w\xC3\xB6rd|refused", "refused|refused"}));

    // A restart: a fresh session and store; the dialog shows the saved login and signs in with it.
    ResetSignInState();
    SetUILocale(Z("en-us"));
    store_.reset();
    store_.emplace();
    Routes(Good("tok-2"));
    answers_ = {{1, "hana@example.invalid", "pa ss&w\xC3\xB6rd", 1}};
    EXPECT_EQ(Login(token), 1);
    EXPECT_EQ(shown_.back(), "hana@example.invalid|pa ss&w\xC3\xB6rd|1|1");
    EXPECT_EQ(U(token), "tok-2");
    ZTString id, secret;
    uint32_t saved = 7;
    LoadSavedLogin(id, secret, saved);
    EXPECT_EQ(saved, 1u);
    EXPECT_EQ(U(id), "hana@example.invalid");
    // A value changed in the store is no saved value: the user is asked again.
    {
        auto file = store_->File();
        store_.reset();
        testkit::Sqlite3(file, "UPDATE \"Login\" SET \"Password\" = 'UVZEUAEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=';\n");
        store_.emplace();
    }
    id = Z("before");
    secret = Z("before");
    LoadSavedLogin(id, secret, saved);
    EXPECT_EQ(U(id), "hana@example.invalid");
    EXPECT_EQ(U(secret), "");
}

TEST_F(SignInFlow, ALoginNotKeptStaysInTheSessionAndTheStoreHoldsNothing) {
    Routes(Good("tok-1"));
    answers_ = {{1, "hana", "secret", 0}};
    ZTString token;
    EXPECT_EQ(Login(token), 1);
    EXPECT_EQ(Stored("LoginID"), "");
    EXPECT_EQ(Stored("Password"), "");
    EXPECT_EQ(Stored("PassNotSave"), "1");
    ZTString id("x"), password("y");
    uint32_t saved = 7;
    LoadSavedLogin(id, password, saved);
    EXPECT_EQ(saved, 0u);
    EXPECT_EQ(U(id), "hana");
    EXPECT_EQ(U(password), "secret");
    // The next dialog starts empty, with the box off.
    answers_ = {{2, "", "", 0}};
    EXPECT_EQ(Login(token), 2);
    EXPECT_EQ(shown_.back(), "||0|1");
    // A sign-out empties the saved password, the kept token and the session's password.
    StoreSessionToken(Z("tok-1"));
    ClearSavedSecrets();
    LoadSavedLogin(id, password, saved);
    EXPECT_EQ(U(password), "");
    ZTString kept("x");
    LoadSessionToken(kept);
    EXPECT_EQ(U(kept), "");
}

TEST_F(SignInFlow, AnotherAccountIsWarnedOnEveryAttemptAndFailuresAskAgain) {
    // The n-th sign-in request gets the n-th answer.
    Routes(Good("tok-1") + ", " + Refused("Wrong password") + ", {\"status\": 401, \"body\": \"\"}, " + Good("tok-3"));
    answers_ = {{1, "hana@example.invalid", "pw", 1}};
    ZTString token;
    ASSERT_EQ(Login(token), 1);
    testkit::ScriptedModal script;
    // Attempt 1 (another account, refused with a message), attempt 2 (another account, refused without
    // one), attempt 3 (the saved account in other case, accepted).
    answers_ = {{1, "mika@example.invalid", "bad", 1}, {1, "mika@example.invalid", "bad", 1}, {1, "HANA@example.invalid", "pw", 1}};
    ExpectAlerts(script, 4);
    EXPECT_EQ(Login(token), 1);
    EXPECT_EQ(alertTexts_, (std::vector<std::string>{"alert-other-account", "alert-failed-with Wrong password",
                                                     "alert-other-account", "alert-failed"}));
    // After a failure the dialog comes back with the name and without the password.
    ASSERT_EQ(shown_.size(), 4u);
    EXPECT_EQ(shown_[2], "mika@example.invalid||1|1");
    EXPECT_EQ(U(token), "tok-3");
    // A failure, then cancel: 2, and the cancel URL is handed back only when given.
    Routes(Refused("No"));
    answers_ = {{1, "hana@example.invalid", "bad", 1}, {2, "", "", 0}};
    alertTexts_.clear();
    ExpectAlerts(script, 1);
    EXPECT_EQ(Login(token, "https://ask.quilvane.invalid/next", "https://ask.quilvane.invalid/back"), 2);
    EXPECT_EQ(jumped_, "https://ask.quilvane.invalid/back");
    answers_ = {{2, "", "", 0}};
    EXPECT_EQ(Login(token, "https://ask.quilvane.invalid/next"), 2);
    EXPECT_EQ(jumped_, "");
}

TEST_F(SignInFlow, OfflineAsksNothingTheLinksOpenTheAccountPagesAndOnlyATokenCountsForCallers) {
    hubtest::RecordingOpener opener;
    SetOffline(1);
    ZTString token;
    EXPECT_EQ(Login(token), 1);
    EXPECT_TRUE(shown_.empty()) << "offline: no dialog";
    int32_t jump = 0, loginNeeded = 0;
    ZTString page;
    EXPECT_EQ(EnsureAuthToken(jump, page, token, loginNeeded), 0) << "no token, so not signed in";
    EXPECT_EQ(loginNeeded, 1);
    SetOffline(0);
    answers_ = {{3, "", "", 0}, {4, "", "", 0}};
    EXPECT_EQ(EnsureAuthToken(jump, page, token, loginNeeded), 0) << "the registration page is no sign-in";
    EXPECT_EQ(Login(token), 1);
    EXPECT_EQ(opener.Wait(2), (std::vector<std::string>{"https://ask.quilvane.invalid/en-us/register",
                                                        "https://ask.quilvane.invalid/en-us/remind"}));
    Routes(Good("tok-9"));
    answers_ = {{1, "hana", "pw", 1}};
    token.Clear();
    EXPECT_EQ(EnsureAuthToken(jump, page, token, loginNeeded), 1);
    EXPECT_EQ(U(token), "tok-9");
    EXPECT_EQ(jump, 0);
}

TEST_F(SignInFlow, ThePageCommandTellsTheControllersWhichPageToShow) {
    hub_ = CreateHubWebView();
    std::vector<std::string> heard;
    hub_->GetEventSender().ConnectKind(
        [&heard](ZTEvent& e) -> uint32_t {
            ZTString url;
            int32_t code = -1;
            GetLoginUrlParameter(url, e);
            GetPageCodeParameter(code, e);
            const uint64_t id = GetSenderId(e);
            heard.push_back(id == NotifyJumpAfterLogin.Get() ? "jump " + U(url)
                            : id == NotifyGoPage.Get()        ? "page " + std::to_string(code)
                            : id == NotifyLoginDone.Get()     ? "done"
                                                              : "other");
            return 0;
        },
        ControlNotificationEvent);
    auto call = [&](const std::string& path) {
        PageCallParameters parameters;
        BuildPageCallParameters(parameters, Z(path));
        return OnShowLoginDialog(hub_, parameters);
    };
    EXPECT_EQ(call("showLoginDialog/cancelUrl/x"), 0u);
    Routes(Good("tok-1"));
    answers_ = {{1, "hana", "pw", 1}};
    EXPECT_EQ(call("showLoginDialog/url/https%3A%2F%2Fask.quilvane.invalid%2Fafter"), 1u);
    EXPECT_EQ(heard, (std::vector<std::string>{"jump https://ask.quilvane.invalid/after", "done"}));
    heard.clear();
    answers_ = {{2, "", "", 0}};
    EXPECT_EQ(call("showLoginDialog/url/https%3A%2F%2Fask.quilvane.invalid%2Fafter"), 1u);
    EXPECT_EQ(heard, std::vector<std::string>{"page 3"}) << "cancelled without a cancel URL";
    heard.clear();
    answers_ = {{2, "", "", 0}};
    EXPECT_EQ(call("showLoginDialog/url/x/cancelUrl/https%3A%2F%2Fask.quilvane.invalid%2Fback"), 1u);
    EXPECT_EQ(heard, std::vector<std::string>{"jump https://ask.quilvane.invalid/back"});
    heard.clear();
    SetOffline(1);
    EXPECT_EQ(call("showLoginDialog/url/x"), 1u);
    EXPECT_EQ(heard, (std::vector<std::string>{"page 3", "done"})) << "offline counts as done without a dialog";
    SetOffline(0);
}

TEST_F(SignInFlow, TheThumbnailIsWrittenAsDownloadedOrReencodedButNeverAsGif) {
    Routes(Good("tok-1"));
    answers_ = {{1, "hana", "pw", 1}};
    ZTString token;
    ASSERT_EQ(Login(token), 1);
    const std::string folder = testkit::CurrentPrefix() + "/drive_c/thumbs";
    mkdir(folder.c_str(), 0700);
    auto path = [&](const std::string& name) { return browsertest::WinPath(folder + "/" + name); };
    EXPECT_FALSE(SaveUserThumbnail(path("user.GIF")));
    EXPECT_FALSE(SaveUserThumbnail(ZTString()));
    // An older picture that a reader holds (a second link stands for it) is replaced, not rewritten.
    browsertest::WriteText(folder + "/user.png", "older picture");
    ASSERT_EQ(link((folder + "/user.png").c_str(), (folder + "/held.png").c_str()), 0);
    ASSERT_TRUE(SaveUserThumbnail(path("user.png")));
    EXPECT_EQ(browsertest::ReadText(folder + "/user.png"), Png()) << "written byte for byte";
    EXPECT_EQ(browsertest::ReadText(folder + "/held.png"), "older picture") << "the picture was rewritten in place";
    ASSERT_TRUE(SaveUserThumbnail(path("user.jpg")));
    std::string identified;
    ASSERT_TRUE(testkit::RunToolCommandOutput("/usr/bin/identify -format '%m %w %h' '" + folder + "/user.jpg'", identified));
    EXPECT_EQ(identified, "JPEG 4 3");
    // No picture in the session, or a body no decoder takes: nothing written.
    server_->SetRoutes("{\"/pic.png\": {\"responses\": [{\"body\": \"not a picture\"}]}}");
    EXPECT_FALSE(SaveUserThumbnail(path("other.png")));
    struct stat st;
    EXPECT_NE(stat((folder + "/other.png").c_str(), &st), 0);
}

// The login id and the password are stored together or not at all.
TEST_F(SignInFlow, AFailureAfterTheLoginIdIsStoredLeavesBothAsTheyWere) {
    ASSERT_TRUE(StoreSavedLogin(Z("old-id"), Z("old-password"), true));
    // A statement on the store's working copy, as SQLite takes it.
    auto sql = [](const char* text) {
        auto store = OpenManagedPreferenceAt(PreferenceFolderId, Z("Config.sqlite"));
        ASSERT_TRUE(store);
        auto* sqlite = dynamic_cast<ZTDBSQLite*>(store->GetWorkingDatabase()->GetSource());
        ASSERT_NE(sqlite, nullptr);
        ASSERT_TRUE(ExecuteSQLiteStatement(sqlite->GetConnection(), Z(text)));
    };
    // The password cannot be written.
    sql("CREATE TRIGGER refuse BEFORE UPDATE OF Password ON Login BEGIN SELECT RAISE(ABORT, 'no'); END;");
    EXPECT_FALSE(StoreSavedLogin(Z("new-id"), Z("new-password"), true));
    ZTString id, password;
    uint32_t saved = 0;
    LoadSavedLogin(id, password, saved);
    EXPECT_EQ(U(id), "old-id") << "the new id was kept with the old password";
    EXPECT_EQ(U(password), "old-password");
    // Once the store takes writes again, both change.
    sql("DROP TRIGGER refuse;");
    ASSERT_TRUE(StoreSavedLogin(Z("new-id"), Z("new-password"), true));
    LoadSavedLogin(id, password, saved);
    EXPECT_EQ(U(id), "new-id");
    EXPECT_EQ(U(password), "new-password");
}


// At quit the token and the user id are kept together: when the token cannot be stored (the data
// protection key is refused), no user id is kept, and the next start is signed out instead of holding an
// earlier user's token under this user's id.
TEST_F(SignInFlow, ATokenThatCannotBeStoredAtQuitKeepsNoUserId) {
    ASSERT_TRUE(StoreSessionToken(Z("earlier-users-token")));
    // Quits signed in as the user and starts again: what the start holds, token then user id.
    const auto quitAndStart = [](const char* token, const char* userId) {
        SetAuthToken(Z(token));
        SetUserId(Z(userId));
        StoreSignInForNextStart();
        SetAuthToken(ZTString());
        SetUserId(ZTString());
        RestoreStoredSignIn();
        ZTString t, u;
        GetAuthToken(t);
        GetUserId(u);
        return U(t) + "|" + U(u);
    };
    EXPECT_EQ(quitAndStart("tok-2", "42"), "tok-2|42");
    const std::string key = w32c::PrivateFolder("protect") + "/user.key";
    ASSERT_EQ(unlink(key.c_str()), 0);
    std::ofstream(key) << "short";
    EXPECT_EQ(quitAndStart("tok-3", "43"), "|") << "a user id kept beside a token that is not this user's";
}

// A saved token the requests could not carry as it is (blank, a control character, far too long) signs
// nobody in at the next start.
TEST_F(SignInFlow, ASavedTokenTheRequestsCannotCarryIsNoSignInAtTheNextStart) {
    for (const std::string& token : {std::string(" "), std::string("\t"), std::string("a\r\nX-Evil: 1"), std::string(5000, 'k')}) {
        SCOPED_TRACE(token.substr(0, 16));
        SetAuthToken(Z(token.c_str()));
        SetUserId(Z("42"));
        StoreSignInForNextStart();
        SetAuthToken(Z("held"));
        SetUserId(ZTString());
        RestoreStoredSignIn();
        ZTString t, u;
        GetAuthToken(t);
        GetUserId(u);
        EXPECT_EQ(U(t) + "|" + U(u), "|");
    }
}

// A quit while the start-up renews the token (the service holding the renewal) cuts the renewal and tries
// no sign-in with the saved login in its place: the sign-in held goes to the next start as it was.
TEST_F(SignInFlow, AQuitDuringTheStartupRenewalKeepsTheSignInHeld) {
    for (const auto& stall : testkit::StallingServiceReplies()) {
        SCOPED_TRACE(stall.name);
        server_->SetRoutes("{\"/token\": {\"responses\": [" + stall.response + "]}, \"/login\": {\"responses\": [" +
                           Good("new-token") + "]}}");
        ResetSignInState();
        SetAuthToken(Z("held-token"));
        SetUserId(Z("42"));
        const size_t before = server_->Captures().size();
        CreateBackgroundTaskService();
        ASSERT_EQ(PostBackgroundCall([](ZTEvent&) { RefreshAccountState(Z("hana"), Z("pw")); }, nullptr, ZTEvent()), 1);
        bool out = false;
        for (int waited = 0; waited < 20000 && !out; waited += 20) {
            out = server_->Captures().size() > before;
            if (!out) usleep(20000);
        }
        const auto quit = std::chrono::steady_clock::now();
        DestroyBackgroundTaskService();
        EXPECT_LT(std::chrono::steady_clock::now() - quit, std::chrono::seconds(3)) << "the renewal was not cut";
        ASSERT_TRUE(out) << "the renewal never reached the service";
        const auto captures = server_->Captures();
        ASSERT_EQ(captures.size(), before + 1);
        EXPECT_EQ(captures.back().path, "/token");
        ZTString token, user;
        GetAuthToken(token);
        GetUserId(user);
        EXPECT_EQ(U(token) + "|" + U(user), "held-token|42");
        StoreSignInForNextStart();
        SetAuthToken(ZTString());
        SetUserId(ZTString());
        RestoreStoredSignIn();
        GetAuthToken(token);
        GetUserId(user);
        EXPECT_EQ(U(token) + "|" + U(user), "held-token|42") << "what the next start holds";
    }
}

} // namespace signinflowtest
