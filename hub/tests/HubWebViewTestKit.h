/*
 * Puts a hub web view on a scripted bridge and turns what it does into short lines of text that a
 * test can compare. A page call goes in through Call as a navigation to a callzel address; the
 * notifications its handler sends reach the fixture's listener, which keeps one Describe line for
 * each, and the page functions it calls are read back from the bridge's record. ConfigStore sets
 * up state that the whole process shares, so the fixture creates it before the hub view and drops
 * it after. AlertBoxes stands apart: a test creates one itself around a call that opens an alert
 * box.
 */
#pragma once
// What the hub web view's sign-in and cloud commands need around them in a test: the per-user
// "Config.sqlite" folder (the hub's and the framework's name for it), this process as the configuration's
// writer with the cloud features on, and the family's window registry.
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTEventSender.h"
#include "framework/net/SignInState.h"
#include "hub/browser/RDCloudSettingCommands.h"
#include "hub/browser/RDHubWebView.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDPageNotifications.h"
#include "hub/browser/RDSignIn.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "framework/app/ZTNamedString.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/net/CloudFeature.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "hub/services/RDUserFolders.h"
#include "hub/tests/BrowserTestKit.h"
#include "testkit/TempPrefix.h"

namespace hubwebviewtest {

// What alert boxes draw with: the test face and plain icons (the test packages have no pictures).
class AlertBoxes {
public:
    // The font manager and the icon table belong to the whole process, so only one of these may
    // exist at a time, and it has to live until the box is closed. The manager is created before
    // SetFont, which needs it.
    AlertBoxes() {
        texttest::EnsureTestFace();
        Zantor::CreateFontManager();
        Zantor::SetFont(Zantor::FontIdInterface, texttest::TestFont());
        // An exception here does not end the test: the loop below gives the four kinds their
        // picture in either case.
        try {
            Zantor::CreateIconKindTable();
        } catch (...) {
        }
        // One image serves all four kinds, so a test cannot tell from the icon which kind of box
        // is shown; it has to go by the words that Text() returns.
        auto image = Zantor::ZTVOffscreen::Create();
        image->InitKind(32, 32, 1, 65);
        for (const Zantor::ZTIdentifier* kind : {&Zantor::IconKindInformation, &Zantor::IconKindQuestion,
                                                 &Zantor::IconKindWarning, &Zantor::IconKindError})
            Zantor::SetIconKindPicture(kind->Get(), Zantor::ZTPiece(image));
    }
    ~AlertBoxes() {
        Zantor::DestroyIconKindTable();
        Zantor::DeleteFontManager();
    }
    // A copy would destroy the icon table and the font manager a second time.
    AlertBoxes(const AlertBoxes&) = delete;
    AlertBoxes& operator=(const AlertBoxes&) = delete;

    // The texts an alert box shows, joined: the box of a scripted modal loop.
    static std::string Text(Zantor::Legacy::SPlatformWindow* record) {
        // The texts are joined without a separator, parent before children, so "Save" followed by
        // "Cancel" reads "SaveCancel". Look for a part of the text rather than comparing all of
        // it.
        std::string out;
        // A std::function and not a plain lambda, because the body calls itself by this name while
        // it goes down the tree of views.
        std::function<void(const std::shared_ptr<Zantor::ZTView>&)> walk =
            [&](const std::shared_ptr<Zantor::ZTView>& view) {
                if (!view) return;
                if (auto text = std::dynamic_pointer_cast<Zantor::ZTStaticText>(view))
                    out += browsertest::U(text->GetText());
                Zantor::ZTViewList children;
                view->GetSubviews(children);
                for (const auto& child : children) walk(child);
            };
        // The record must belong to a window that is still open, as it does inside a step of a
        // scripted modal loop; the result is used without a null check.
        walk(Zantor::ZTWindow::FromPlatformWindow(record)->GetContentView());
        return out;
    }
};

class ConfigStore {
public:
    static constexpr const char* kFamilyFolder = "QuilFamily";
    static constexpr const char* kHubClass = "{6C0F1D2E-7A43-4B85-9E16-3D2B5A8C9F70}";

    ConfigStore() {
        folder_ = testkit::CurrentPrefix() + "/drive_c/prefs";
        // mkdir makes one level at a time, so drive_c has to come before the folder inside it.
        // When a folder is already there the call just fails and the existing one is used.
        mkdir((testkit::CurrentPrefix() + "/drive_c").c_str(), 0700);
        mkdir(folder_.c_str(), 0700);
        Zantor::RegisterDatabaseSources();
        Zantor::CreatePreferenceManager();
        // Both names must lead to the same folder, or the hub and the framework would each look
        // for Config.sqlite in a different place. They get the Windows form of the path, while
        // mkdir above and File() use the Linux form.
        Zantor::SetNamedString(Zantor::Rhodane::PreferenceFolderId, browsertest::WinPath(folder_));
        Zantor::SetNamedString(Zantor::PreferenceFolder, browsertest::WinPath(folder_));
        Zantor::SetConfigWriterFlag(1);
        Zantor::SetCloudFeatureOn(true);
        // The folder is kept per process, so one left by an earlier store is forgotten before this
        // store prepares its own.
        Zantor::ForgetInterProcessFolderForTests();
        Zantor::PrepareInterProcessFolder(Zantor::ZTString(kFamilyFolder));
        Zantor::CreateProcessWindowRegistry(Zantor::ZTString(kHubClass));
    }
    // Takes things down in the reverse order of the constructor: the window registry and the
    // shared folder go first, then the preference manager, and the database sources it was created
    // on top of go last. The folder and its files stay on disk.
    ~ConfigStore() {
        Zantor::DestroyProcessWindowRegistry();
        Zantor::ShutdownInterProcess();
        Zantor::ForgetInterProcessFolderForTests();
        Zantor::SetCloudFeatureOn(false);
        Zantor::SetConfigWriterFlag(0);
        Zantor::DestroyPreferenceManager();
        Zantor::ReleaseDatabaseRegistries();
    }
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

    // The store's file on Linux, for the sqlite3 tool.
    std::string File() const { return folder_ + "/Config.sqlite"; }

private:
    std::string folder_;
};

using namespace Zantor;
using namespace Zantor::Rhodane;
using browsertest::U;
using browsertest::Z;

// Every notification a web view's commands may send, by the name the tests print.
inline const std::vector<std::pair<const Zantor::ZTIdentifier*, const char*>>& Notifications() {
    // Holds the addresses of the identifiers, so their values are read only when Describe compares
    // them. A notification missing from this list prints as "?", so a new one has to be added here
    // before a test can name it.
    static const std::vector<std::pair<const ZTIdentifier*, const char*>> list{
        {&NotifyOpenUrl, "OpenUrl"}, {&NotifyDownloadMaterial, "DownloadMaterial"}, {&NotifyMyDownload, "MyDownload"},
        {&NotifyDownloadCharacter, "DownloadCharacter"}, {&NotifyDownloadCatalogItem, "DownloadCatalogItem"},
        {&NotifyGetLocalItem, "GetLocalItem"}, {&NotifyEditMaterial, "EditMaterial"}, {&NotifyUpdate, "Update"},
        {&NotifyModalView, "ModalView"}, {&NotifyCloseModalAndJump, "CloseModalAndJump"},
        {&NotifySetActiveMenu, "SetActiveMenu"}, {&NotifyGoPage, "GoPage"}, {&NotifyGoCloudEnv, "GoCloudEnv"},
        {&NotifyGoLocalHtml, "GoLocalHtml"}, {&NotifyAdminDownload, "AdminDownload"},
        {&NotifyViewKindlePreviewtool, "ViewKindlePreviewtool"}, {&NotifyBackAddition, "BackAddition"},
        {&NotifyDownloadCloudData, "DownloadCloudData"}, {&NotifyRestoreEnv, "RestoreEnv"},
        {&NotifyDoProjectFile, "DoProjectFile"}, {&NotifyJumpAfterLogin, "JumpAfterLogin"},
        {&NotifyLoginDone, "LoginDone"}, {&NotifyConfirmCloudSync, "ConfirmCloudSync"},
        {&NotifyCloudSyncOff, "CloudSyncOff"}, {&NotifyCloudSyncOn, "CloudSyncOn"},
        {&NotifyCloudPrefBackupOn, "CloudPrefBackupOn"}, {&NotifyCloudMaterialSyncOn, "CloudMaterialSyncOn"},
        {&SaveDocumentNotification, "SaveDocument"}, {&CloseModalViewNotification, "CloseModalView"},
        {&ViewFanzineListNotification, "ViewFanzineList"}, {&ViewKindleListNotification, "ViewKindleList"},
        {&ViewEpubListNotification, "ViewEpubList"}, {&BackDataIndexNotification, "BackDataIndex"},
        {&GoCanUploadMaterialNotification, "GoCanUploadMaterial"}, {&RefreshProfileNotification, "RefreshProfile"},
        {&ClickWelcomeButtonNotification, "ClickWelcomeButton"},
        {&InitializeNewContentNotification, "InitializeNewContent"},
        {&SelectMenuNewContentNotification, "SelectMenuNewContent"},
        {&SelectMenuContentListNotification, "SelectMenuContentList"},
        {&SelectMenuDocumentListNotification, "SelectMenuDocumentList"},
        {&SelectMenuMaterialSearchNotification, "SelectMenuMaterialSearch"},
        {&SelectMenuLicenseMaterialNotification, "SelectMenuLicenseMaterial"},
        {&SelectMenuUserEditNotification, "SelectMenuUserEdit"},
        {&SelectMenuAnnouncementNotification, "SelectMenuAnnouncement"},
        {&SelectMenuVelmoraNotification, "SelectMenuVelmora"}, {&SelectMenuBriselNotification, "SelectMenuBrisel"},
        {&SelectMenuGulvaneNotification, "SelectMenuGulvane"}, {&SelectMenuOstraneNotification, "SelectMenuOstrane"},
        {&BackNewContentNotification, "BackNewContent"},
    };
    return list;
}

// Parameters come out in the order of the tables below, not in the order the sender set them. One
// that was not set is left out, while one set to an empty text still shows: "MyDownload
// contentId=7 uuid=" means that uuid was sent empty and ptype was not sent at all.
inline std::string Describe(const Zantor::ZTEvent& e) {
    std::string line = "?";
    for (const auto& [id, name] : Notifications())
        if (GetSenderId(e) == id->Get()) line = name;
    static const std::vector<std::pair<const ZTIdentifier*, const char*>> texts{
        {&ParamContentId, "contentId"}, {&ParamPType, "ptype"}, {&ParamUuid, "uuid"},
        {&ParamMaterialUuid, "materialUuid"}, {&ParamUuidList, "list"}, {&ParamCall, "call"},
        {&ParamModalUrl, "modal"}, {&ParamJumpUrl, "jump"}, {&ParamOpenUrl, "open"}, {&ParamLocalHtml, "html"},
        {&ParamBackId, "backId"}, {&ParamUpdateUrl, "update"}, {&ParamApp, "app"}, {&ParamVersion, "ver"},
        {&ParamBackupContentId, "backup"}, {&ParamProjectUuid, "project"}, {&ParamLoginUrl, "login"},
        {&ParamPageUrl, "page"}};
    for (const auto& [id, name] : texts) {
        // Declared inside the loop, so each parameter starts from an empty text and none can show
        // the value of the one before.
        ZTString value;
        if (e.GetParameters().GetStringValue(*id, value)) line += std::string(" ") + name + "=" + U(value);
    }
    int32_t number = 0;
    if (e.GetParameters().GetIntValue(ParamPageCode, number)) line += " code=" + std::to_string(number);
    // number may still hold the page code at this point, but it is printed only when this
    // parameter was found and has replaced it.
    if (e.GetParameters().GetIntValue(ParamInPageView, number)) line += " inPage=" + std::to_string(number);
    return line;
}

class HubWebView : public browsertest::WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        auto strings = browsertest::TestHubStrings();
        strings[kCloudEnvPageId] = "https://ask.quilvane.invalid/%s/env";
        browsertest::InstallPackages({}, strings);
        SetUILocale(Z("en-us"));
        store_ = std::make_unique<ConfigStore>();
        hub_ = CreateHubWebView();
        hub_->SetFrame(SRect{0, 0, 600, 400});
        window_->AddSubview(hub_);
        Pump();
        board_ = BoardOf(BrowserOf(hub_));
        // A fatal failure here ends SetUp, and the test body is then skipped. TearDown still runs,
        // and copes with a listener that was never connected.
        ASSERT_GT(board_, 0);
        boardText_ = std::to_string(board_);
        listening_ = hub_->GetEventSender().ConnectKind(
            [this](ZTEvent& e) -> uint32_t {
                heard_.push_back(Describe(e));
                // The answer must be set while the notification is running: the handler reads it
                // once the listeners have returned and passes it to the page's callback.
                if (GetSenderId(e) == NotifyGetLocalItem.Get()) SetPageAnswerText(Z(localAnswer_));
                if (GetSenderId(e) == NotifyDoProjectFile.Get() && nested_) {
                    // Cleared before the inner call, so that an inner call which did get through
                    // could not start another one from here without end.
                    nested_ = false;
                    EXPECT_EQ(Call("doProjectFile/uuid/second"), "cancel");
                }
                return 0;
            },
            ControlNotificationEvent);
        // Stands in for the sign-in dialog, which would otherwise wait for a user. With the answer
        // 2, showLoginDialog goes on to send "GoPage code=3".
        SetLoginDialogRunnerForTesting([this](ZTString&, ZTString&, int32_t&, uint32_t&, uint32_t) {
            ++dialogs_;
            return 2;
        });
        ClearPageAnswers();
    }
    void TearDown() override {
        // The runner and the listener both hold a pointer to this fixture, so they go before
        // anything they use. The hub view goes before the store, whose settings its commands work
        // on.
        SetLoginDialogRunnerForTesting(nullptr);
        listening_.disconnect();
        hub_.reset();
        store_.reset();
        ResetSignInState();
        WebViewTest::TearDown();
    }

    // A page call from the hub's own start page.
    std::string Call(const std::string& path) {
        return bridge_.Notify(board_, "willNavigate callzel://" + path, PageUrl("start.html").c_str());
    }
    // The page functions called since the last clear.
    std::string Calls() {
        std::string out, record = bridge_.Record();
        for (size_t at = 0; at < record.size();) {
            const size_t end = record.find('\n', at);
            const std::string line = record.substr(at, end - at);
            if (line.rfind(boardText_ + " call ", 0) == 0) out += (out.empty() ? "" : "|") + line.substr(boardText_.size() + 6);
            at = end == std::string::npos ? record.size() : end + 1;
        }
        return out;
    }
    // Reading empties the list, so a second call in a row returns an empty text. Calls() differs:
    // its record stays until ClearRecord().
    std::string Heard() {
        std::string out;
        for (const auto& h : heard_) out += (out.empty() ? "" : "|") + h;
        heard_.clear();
        return out;
    }

    std::unique_ptr<ConfigStore> store_;
    std::shared_ptr<RDWebViewContainerView> hub_;
    int32_t board_ = 0;
    std::string boardText_;
    boost::signals2::scoped_connection listening_;
    std::vector<std::string> heard_;
    // What the listener gives back for GetLocalItem; a test empties it to play a listener that
    // found nothing.
    std::string localAnswer_ = "m1,m2";
    // Works once: the next DoProjectFile notification makes the listener call the command again
    // from inside, and clears the flag.
    bool nested_ = false;
    int dialogs_ = 0;
};

} // namespace hubwebviewtest
