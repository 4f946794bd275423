// The application's commands and "quilvane:" links that end in the information area, from the command id
// or the link text through the main view's controller to the area's member: what each asks (alert texts,
// scripted answers), queues (job kinds with their first text), asks of the loopback service and posts.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTQUILInterProcessDocumentCommandParameter.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/app/ZTApplicationStateEventParameter.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "hub/app/RDApplication.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDActivityCounters.h"
#include "hub/services/RDLoginState.h"
#include "win32compat/kernel/Paths.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/tests/ApplicationCommandKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"

namespace {

using namespace infoareatest;

class ApplicationInfoAreaCalls : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        const char* https = testkit::LoopbackServer::kHttps;
        auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:1");
        const std::map<uint32_t, std::string> texts{{0x1600A9, "q-all"},    {0x1600AA, "q-init"},
                                                    {0x1600BA, "a-moved"},  {0x160018, "a-failed"},
                                                    {0x160074, "Resetting"}, {0x1600A8, "q-sync"},
                                                    {0x1600B8, "a-sync-off"}, {0x1600BE, "a-old-folders"},
                                                    {0x1600C8, "q-reset %d"},
                                                    {0x100DA, "no-web-opener"},
                                                    {0x220031, "https://www.quilvane.invalid/print/guide"}};
        for (const auto& [id, text] : texts) strings[id] = text;
        browsertest::InstallPackages({{kTokenAddressId, server_->Url(https, "/token")},
                                      {kWebAPIBaseAddressId, server_->Url(https, "/api/")}},
                                     strings);
        server_->SetRoutes(R"({"/token": {"responses": [{"json":
            "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {}}"}]},
            "/api/content": {"responses": [{"xml": "<response errno='0'/>"}]}})");
        SetAuthToken(Z("tok-1"));
        CreateApplicationGrayout();
        CreateTimerList();
        application_ = std::make_unique<RDApplication>(nullptr);
        main_ = CreateMainViewController();
        auto view = main_->GetView();
        view->SetFrame(SRect{0, 0, 800, 600});
        window_->AddSubview(view);
        application_->SetMainViewController(main_);
        Pump();
    }
    void TearDown() override {
        application_.reset();
        if (main_) main_->GetView()->RemoveFromParent();
        main_.reset();
        DestroyTimerList();
        DestroyApplicationGrayout();
        InfoAreaServiceTest::TearDown();
        // The registered folders and the lock folder name this test's data root, which later tests do
        // not share.
        ForgetNamedStringsForTests();
        ForgetInterProcessFolderForTests();
    }
    std::string TakeJobs() {
        return InfoAreaServiceTest::TakeJobs(main_->GetInfoAreaController()->GetJobManagementController());
    }

    // The member run with the alerts it shows answered in turn; their texts, comma-separated.
    std::string Run(const std::function<void()>& member, const std::vector<intptr_t>& answers = {}) {
        std::string texts;
        {
            testkit::ScriptedModal script;
            for (intptr_t answer : answers)
                script.Then([&texts, answer](Legacy::SPlatformWindow* record) {
                    texts += (texts.empty() ? "" : ",") + hubwebviewtest::AlertBoxes::Text(record);
                    Legacy::EndModalLoop(record, answer);
                });
            member();
            Pump();
        }
        return texts;
    }

    // A command file of the family in the command folder, as a sibling application leaves it.
    ZTString CommandFile(const std::string& text) {
        SetCommandFolder(ZTString("QuilvaneCommand"), ZTString("VANDREL"));
        ZTString path;
        GetNamedString(CommandFolderIdentifier.Get(), path);
        CreateFolderTree(path);
        AppendPath(path, Z("c.qvlcommand"));
        ZTQUILInterProcessDocumentCommandParameter file;
        file.SetCommandText(Z(text));
        EXPECT_TRUE(file.WriteFile(path));
        return path;
    }

    std::unique_ptr<RDApplication> application_;
    std::shared_ptr<RDMainViewController> main_;
};

TEST_F(ApplicationInfoAreaCalls, EachCommandAndLinkReachesItsMember) {
    const intptr_t yes = intptr_t(YesCommand.Get()), no = intptr_t(NoCommand.Get());
    const struct {
        const char* command;
        const char* link;
        std::vector<intptr_t> answers;
        const char* texts;
        const char* jobs;
        size_t deletes;
        int uploadListPages;
    } cases[] = {
        {"filecloudinstallmaterialalldatadownload", nullptr, {yes}, "q-all", "13:", 0, 0},
        {"filecloudinstallmaterialinit", nullptr, {no}, "q-init", "", 0, 0},
        {"filecloudinstallmaterialupload", nullptr, {}, "", "", 0, 0},
        // A move completed in this run: the page answers with its refusal.
        {"filepreferencesetting", nullptr, {1}, "a-moved", "", 0, 0},
        // Asked first: No deletes nothing; Yes the material kind, then the document library's three.
        {"filecloudreset", nullptr, {no}, "q-reset 0", "", 0, 0},
        {"filecloudreset", nullptr, {yes}, "q-reset 0", "", 4, 0},
        // The throttle is per part: of two parts within a second only the first is taken.
        {nullptr,
         "quilvane://h/materialdownload/500,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013/501,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d014",
         {},
         "",
         "0:500",
         0,
         0},
        {nullptr, "quilvane://h/materialuploadlist/", {}, "", "", 0, 1},
    };
    const auto info = main_->GetInfoAreaController();
    ASSERT_TRUE(info && info->GetJobManagementController());
    info->dataFolderMoveCount = 1;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.command ? k.command : k.link);
        const size_t deletesBefore = Requests("/api/content");
        EventCounter pages(*info, {&SelectPageEvent});
        std::string texts;
        {
            testkit::ScriptedModal script;
            for (intptr_t answer : k.answers)
                script.Then([&texts, answer](Legacy::SPlatformWindow* record) {
                    texts += (texts.empty() ? "" : ",") + hubwebviewtest::AlertBoxes::Text(record);
                    Legacy::EndModalLoop(record, answer);
                });
            if (k.command)
                hubtest::ExecuteCommand(*application_, k.command);
            else
                EXPECT_EQ(application_->OpenUrlOrCommandFile(Z(k.link), 0), 1);
            Pump();
        }
        EXPECT_EQ(texts, k.texts);
        EXPECT_EQ(TakeJobs(), k.jobs);
        EXPECT_EQ(Requests("/api/content") - deletesBefore, k.deletes);
        int uploadListPages = 0;
        for (const auto& [kind, code] : pages.heard) uploadListPages += code == 5 ? 1 : 0;
        EXPECT_EQ(uploadListPages, k.uploadListPages);
    }
}

// The links' and the start's cloud hand-overs, each through the member that queues its jobs.
TEST_F(ApplicationInfoAreaCalls, TheCloudHandOversQueueTheJobsOfTheirMembers) {
    StoreConfig([](SAppConfig& c) {
        c.useCloudSync = 1;
        c.useCloudSyncMaterial = 0;
        c.useCloudSyncPrefBackup = 1;
    });
    const intptr_t yes = intptr_t(YesCommand.Get());
    const auto info = main_->GetInfoAreaController();
    ASSERT_TRUE(info && info->GetJobManagementController());
    // The upload link names a folder no catalog knows: nothing is queued for it.
    const std::string dir = testkit::CurrentPrefix() + "/drive_c/stray";
    std::filesystem::create_directories(dir);
    const std::string folder = U(browsertest::WinPath(dir)), uuid = "0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013";
    const struct {
        const char* name;
        std::function<void()> member;
        std::vector<intptr_t> answers;
        std::string texts, jobs;
    } cases[] = {
        {"CloudSyncUpload", [&] { main_->StartCloudSyncUpload(Z(folder)); }, {}, "", ""},
        {"CloudSyncDownload", [&] { main_->StartCloudSyncDownload(Z(uuid), 0); }, {}, "", "6:" + uuid},
        // Asked for the material side, which is off.
        {"CloudSyncDownload,1", [&] { main_->StartCloudSyncDownload(Z(uuid), 1); }, {1}, "a-sync-off", ""},
        {"filecloudalldatadownload", [&] { hubtest::ExecuteCommand(*application_, "filecloudalldatadownload"); },
         {yes}, "q-sync", "7:,5:"},
        // The end of start-up: nobody signed in at start and no account saved, so nothing is queued.
        {"StartCloudSync", [&] { main_->StartCloudSync(); }, {}, "", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Run(k.member, k.answers), k.texts);
        EXPECT_EQ(TakeJobs(), k.jobs);
    }
    // The daily backup at start asks nothing and needs the start's sign-in.
    EXPECT_EQ(main_->BackUpEnvironmentToCloud(1), 0);
    EXPECT_EQ(TakeJobs(), "");
    info->startLoggedIn = 1;
    EXPECT_EQ(main_->BackUpEnvironmentToCloud(1), 1);
    EXPECT_EQ(TakeJobs(), "9:");
}

// The plug-in links show the service's pages, the store link its page, and the update check counts what
// the service reports as new since the last check.
TEST_F(ApplicationInfoAreaCalls, ThePageHandOversOpenTheirPagesAndTheUpdateCheckCountsTheNews) {
    const char* https = testkit::LoopbackServer::kHttps;
    auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:1");
    strings[0x220014] = server_->Url(https, "/svc/%s/getUpdates.xml");
    browsertest::InstallPackages({{kTokenAddressId, server_->Url(https, "/token")},
                                  {kServiceBaseDocumentAddressId, server_->Url(https, "/base/%s.xml")},
                                  {0x5A0008, "%s/%s/store"},
                                  {0x5A0009, "%s/%s/store/item/"}},
                                 strings);
    ResetServerConfiguration();
    const std::string base = server_->Url(https, "/svc");
    server_->SetRoutes("{\"/base/en-us.xml\": {\"responses\": [{\"xml\": \"<?xml version=\\\"1.0\\\"?><base><url>" +
                       base + "</url></base>\"}]}, \"/svc/en-us/getUpdates.xml\": {\"responses\": [{\"xml\": "
                       "\"<r errno='0'><material>5</material><vandrel_info>1</vandrel_info><my_info>2</my_info>"
                       "<addition>3</addition><cloudDownload>4</cloudDownload></r>\"}]}}");
    const auto info = main_->GetInfoAreaController();
    ASSERT_TRUE(info);

    bridge_.ClearRecord();
    EXPECT_EQ(Run([&] { main_->ShowPlugInNotFound(Z("x.y")); }), "");
    EXPECT_EQ(Jumps(), std::vector<std::string>{"https://127.0.0.1:1/app/en-us/plugin/x.y"});
    bridge_.ClearRecord();
    EXPECT_EQ(Run([&] { main_->ShowPlugInError(Z("x.y.z"), Z("-205"), ZTString()); }, {1}), "The plug-in is missing.");
    EXPECT_EQ(Jumps(), std::vector<std::string>{"https://127.0.0.1:1/app/en-us/series/x.y"});
    // The sibling's store command, from its command file to the page the area shows.
    bridge_.ClearRecord();
    const ZTString store = CommandFile("PlugInStoreOpen");
    int32_t taken = 0;
    EXPECT_EQ(Run([&] { taken = application_->OpenUrlOrCommandFile(store, 0); }), "");
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(Jumps(), std::vector<std::string>{"https://127.0.0.1:1/app/en-us/plugin-store"});
    ASSERT_TRUE(info->GetPageView());
    EXPECT_TRUE(info->GetPageView()->IsVisible());

    main_->OpenMaterialStorePage(ZTString());
    EXPECT_EQ(U(info->GetOpenedAddress()), base + "/en-us/store");
    EXPECT_EQ(main_->GetCurrentPage(), 13);
    main_->OpenMaterialStorePage(Z("m7"));
    EXPECT_EQ(U(info->GetOpenedAddress()), base + "/en-us/store/item/m7");
    // The text is one query component: what would end it or start another comes escaped.
    main_->OpenMaterialStorePage(Z("tone 10%&sort=new#top \xc3\xa9"));
    EXPECT_EQ(U(info->GetOpenedAddress()), base + "/en-us/store/item/tone+10%25%26sort%3dnew%23top+%c3%a9");

    SetCloudDownloadCount(0);
    SetMaterialUpdateCount(0);
    // The counts are the process's: the suites after this one in the same process start from none.
    const std::shared_ptr<void> resetCounts(nullptr, [](void*) {
        SetMaterialUpdateCount(0);
        SetMakerNewsCount(0);
        SetPersonalNewsCount(0);
        SetCloudDownloadCount(0);
    });
    int32_t maker = 0, personal = 0;
    GetNewItemCounts(maker, personal);
    main_->CheckForUpdates();
    int32_t makerAfter = 0, personalAfter = 0;
    GetNewItemCounts(makerAfter, personalAfter);
    EXPECT_EQ(GetMaterialUpdateCount(), 5) << "the menu's unread notices";
    EXPECT_EQ(makerAfter - maker, 1);
    EXPECT_EQ(personalAfter - personal, 2);
    EXPECT_EQ(GetCloudDownloadCount(), 4);
    // The request named the time of the controller's start, 14 digits.
    std::string query;
    for (const auto& c : server_->Captures())
        if (c.path == "/svc/en-us/getUpdates.xml") query = c.query;
    ASSERT_EQ(query.size(), std::string("datetime=").size() + 14) << query;
    EXPECT_EQ(query.rfind("datetime=", 0), 0u) << query;
}

// The start's catalog steps and the quit's clean-up run their members.
TEST_F(ApplicationInfoAreaCalls, TheStartsCatalogStepsAndTheQuitsCleanUpRunTheirMembers) {
    const auto info = main_->GetInfoAreaController();
    ASSERT_TRUE(info);
    // The old common data folder a move left behind goes to the recycle bin at quit.
    const std::string old = testkit::CurrentPrefix() + "/olddata/QuilvaneCommon";
    for (const char* sub : {"/Material", "/Document"}) std::filesystem::create_directories(old + sub);
    StoreConfig([&](SAppConfig& c) { c.oldDataFolderPath = ZTString(std::u16string_view(w32c::ToWindowsPath(old))); });
    EXPECT_TRUE(main_->CleanUpBeforeQuit()) << "no move in this run: nothing asked";
    EXPECT_TRUE(std::filesystem::exists(old + "/Material"));
    info->dataFolderMoveCount = 1;
    // What the move carried: the old folders as they stand.
    for (const char* sub : {"/Material", "/Document"}) {
        const ZTString root(std::u16string_view(w32c::ToWindowsPath(old + sub)));
        info->carriedTrees.emplace_back(root, std::make_shared<const w32c::TreeRecord>(w32c::RecordTree(root.GetView())));
    }
    bool allowed = false;
    // The notice, once the folders went, names them as the host does.
    EXPECT_EQ(Run([&] { allowed = main_->CleanUpBeforeQuit(); }, {1}),
              "a-old-folders\n" + old + "/Material\n" + old + "/Document");
    EXPECT_TRUE(allowed);
    EXPECT_FALSE(std::filesystem::exists(old + "/Material"));
    EXPECT_FALSE(std::filesystem::exists(old + "/Document"));
    // The pending install reloads the material lists even with nothing waiting.
    const auto manager = info->GetMaterialManageModel() ? info->GetMaterialManageModel()->GetManager() : nullptr;
    ASSERT_TRUE(manager);
    int changes = 0;
    boost::signals2::scoped_connection heard = manager->ConnectEvent(MaterialsReloadEvent.Get(), [&changes](ZTEvent&) {
        ++changes;
        return 0u;
    });
    main_->PrepareMaterialCatalog();
    EXPECT_EQ(changes, 1);
    // Current catalogs: neither check asks anything.
    EXPECT_EQ(Run([&] {
        main_->VerifyDocumentCatalog();
        main_->VerifyMaterialCatalog();
    }), "");
}

// The job management controller's events under their one name each: a cloud upload's end fetches the
// storage use again, and both reach the application through the main window's controller.
TEST_F(ApplicationInfoAreaCalls, TheJobsEventsReachTheApplicationAndACloudJobsEndFetchesTheStorage) {
    server_->SetRoutes(R"({"/token": {"responses": [{"json":
        "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {}}"}]},
        "/api/storage": {"responses": [{"xml": "<r errno='0'><maxCapacity>2147483648</maxCapacity><useCapacity>42949673</useCapacity></r>"}]}})");
    const auto info = main_->GetInfoAreaController();
    const auto jobs = info ? info->GetJobManagementController() : nullptr;
    ASSERT_TRUE(jobs);
    std::vector<std::string> heard;
    boost::signals2::scoped_connection ended = main_->GetEventSender().ConnectKind(
        [&heard](ZTEvent& e) -> uint32_t {
            ZTString title;
            int32_t code = -1, completed = -1, kind = -1;
            e.GetParameters().GetStringValue(JobTextKey, title);
            e.GetParameters().GetIntValue(JobValue1Key, code);
            e.GetParameters().GetIntValue(JobValue2Key, completed);
            e.GetParameters().GetIntValue(JobStateKey, kind);
            heard.push_back(U(title) + " " + std::to_string(code) + " " + std::to_string(completed) + " " +
                            std::to_string(kind));
            return 0;
        },
        JobListEvent.Get());
    int changes = 0;
    boost::signals2::scoped_connection changed = main_->GetEventSender().ConnectKind(
        [&changes](ZTEvent&) -> uint32_t {
            ++changes;
            return 0;
        },
        JobsChangedEvent.Get());
    jobs->PostJobEvent(Z("pack"), 3, 1, 0);
    Pump();
    EXPECT_EQ(Requests("/api/storage"), 0u) << "a material job leaves the storage alone";
    jobs->PostJobEvent(Z("up"), 3, 1, 5);
    Pump();
    EXPECT_EQ(Requests("/api/storage"), 1u) << "a cloud upload's end shows the storage use again";
    EXPECT_EQ(heard, (std::vector<std::string>{"pack 3 1 0", "up 3 1 5"}));
    jobs->NotifyJobsChanged();
    Pump();
    EXPECT_EQ(changes, 1);
}

// A sibling's saves, replayed from their markers at activation, reload the lists they touched.
TEST_F(ApplicationInfoAreaCalls, ASiblingsSavesReloadTheMaterialAndDocumentLists) {
    const auto info = main_->GetInfoAreaController();
    ASSERT_TRUE(info);
    const auto materials = info->GetMaterialManageModel() ? info->GetMaterialManageModel()->GetManager() : nullptr;
    const auto documents = info->GetDocumentManageModel() ? info->GetDocumentManageModel()->GetManager() : nullptr;
    ASSERT_TRUE(materials && documents);
    int reloads = 0, catalogs = 0;
    const auto counter = [](int& n) {
        return [&n](ZTEvent&) {
            ++n;
            return 0u;
        };
    };
    boost::signals2::scoped_connection b = materials->ConnectEvent(MaterialsReloadEvent.Get(), counter(reloads));
    boost::signals2::scoped_connection c = documents->ConnectEvent(ZTDocumentManager::CatalogChangedEvent.Get(), counter(catalogs));
    // The markers lie in the temporary folder; the hub becomes active again after the sibling's messages.
    ZTString temp;
    GetSpecialFolderPath(temp, kSpecialFolderTemporary);
    CreateFolderTree(temp);
    const auto activate = [&] {
        ZTApplicationStateEventParameter state(ApplicationStateEvent);
        state.SetActive(1);
        ZTEvent active;
        state.WriteTo(active);
        application_->GetEventSender().Send(active);
    };
    // The folder tags cannot be read again here (no store yet): the replay goes on without them.
    EXPECT_EQ(OnNotificationMessage(Z("RefreshFolderTagMessage")), 1u);
    EXPECT_NO_THROW(activate());
    EXPECT_EQ(reloads, 0);
    OnNotificationMessage(Z("RefreshMaterialMessage"));
    OnNotificationMessage(Z("RefreshDocumentMessage"));
    activate();
    EXPECT_EQ(reloads, 1) << "the material lists reloaded";
    EXPECT_EQ(catalogs, 1) << "the document lists reloaded";
    activate();
    EXPECT_EQ(reloads + catalogs, 2) << "no marker, nothing again";
}

// A page another program hands over for the system's browser (a link to a host the area does not show,
// a command file's address, the print guide) says so when no program on this desktop opens web pages:
// the user asked for it in that program and would otherwise see nothing happen.
TEST_F(ApplicationInfoAreaCalls, WithoutADesktopBrowserTheHandedOverPagesSaySo) {
    const auto command = [this](const std::string& text) { return CommandFile(text); };
    setenv("QUILVANE_OPENER", (testkit::CurrentPrefix() + "/no-opener").c_str(), 1);
    const struct {
        const char* request;
        std::function<ZTString()> text;
    } cases[] = {
        {"a link to another host", [] { return Z("quilvanes://other.invalid/quil_zel/b"); }},
        {"a command file's address", [&] { return command("URLOpen,https://other.invalid/p"); }},
        {"the print guide", [&] { return command("QUILPrintGuideURL"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const ZTString text = c.text();
        int32_t result = 0;
        EXPECT_EQ(Run([&] { result = application_->OpenUrlOrCommandFile(text, 0); }, {1}), "no-web-opener");
        EXPECT_EQ(result, 1);
    }
    unsetenv("QUILVANE_OPENER");
}

} // namespace
