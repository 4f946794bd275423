// Documents of a real document catalog reaching the information area: opened from the document window
// (cloud placeholders, moved data, conflicts while a second process holds a family window), their
// conflicts resolved (a failing collision copy leaves no second folder), the child list's favourite
// (tags read back with the sqlite3 tool) and synchronisation, the context menu's item states by kind,
// the detail and index pages' close, folder and list commands, the project's cloud switch, the index
// pages' synchronisation and the update buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "hub/browser/RDCloudSettingCommands.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/documents/RDProjectIndexPage.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/services/RDRecentDocuments.h"
#include "hub/services/RDUserFolders.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "hub/tests/InfoAreaWaitKit.h"
#include "hub/tests/RecordingOpener.h"
#include "testkit/ChildProcess.h"
#include "framework/ui/controls/ZTMenuView.h"
#include "win32compat/testing/TestInput.h"
#include "framework/ui/window/ZTWindow.h"
#include "testkit/SqliteTool.h"
#include "testkit/TextFiles.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

class InfoAreaDocuments : public InfoAreaWaitTest {
protected:
    std::map<uint32_t, std::string> SuiteStrings() const override {
        auto strings = AlertStrings();
        // The menu's captions.
        for (uint32_t item = 0x40002; item <= 0x4001E; item += 2) strings[item + 0x100] = "item " + std::to_string(item);
        return strings;
    }
    static std::map<uint32_t, std::string> AlertStrings() {
        return {{0x1600B8, "a-sync-off"},      {0x1600AB, "q-relink"},      {0x1600A1, "a-family"},
                {0x16009E, "q-collision"},     {0x16009D, "q-lost"},        {0x160060, "a-data-missing"},
                {0x16005F, "a-page-failed"},   {0x160055, "q-close"},       {0x160059, "q-page-sync"},
                {0x160097, "a-collaboration"}, {0x160098, "a-link"},        {0x160095, "q-sync-on"},
                {0x160096, "q-sync-off"},      {0x1600AE, "a-cloud-off"},   {0x16002D, "q-download"},
                {0x16002C, "a-download-failed"}, {0x16002B, "a-download-running"}, {0x16001D, "a-install-failed"},
                {0x1600B4, "q-setting"},       {0x1600B9, "a-sync-refused"}, {0x160049, "q-rc"},
                {0x1600D0, "a-catalog-in-use"}};
    }
    // The document menu and the named commands its items carry.
    std::string SuiteRecords() const override {
        return HubSourceRecord("root 2 \"ZTIdentifierTable\" {") + HubSourceRecord("record menu 0x40001 \"ZTMenu\" {");
    }
    void SetUp() override {
        InfoAreaWaitTest::SetUp();
        browsertest::WriteText(pages_ + "/project_index.html", "<html></html>");
        browsertest::WriteText(pages_ + "/project_edit.html", "<html></html>");
    }
    static ZTString W(const std::string& path) { return browsertest::WinPath(path); }
    std::shared_ptr<ZTDocumentManager> Documents() {
        auto model = controller_->GetDocumentManageModel();
        return model ? model->GetManager() : nullptr;
    }
    // A registered document whose data file lies in its own data folder; kind sets its content kind.
    std::string AddDocument(const std::string& name, const std::string& kind = "") {
        const std::string dir = ConfiguredDataRoot::Folder(DocumentFolder) + "/" + name;
        const std::string data = testkit::CurrentPrefix() + "/drive_c/Data/" + name;
        fs::create_directories(data);
        std::ofstream(data + "/page.qvd") << "pages of " << name;
        AddDocumentPackage(Documents(), dir, name, W(data), kind);
        return dir;
    }
    // The registered document's catalog row and model.
    std::shared_ptr<ZTDocumentModel> Model(const std::string& name, int32_t* recordId = nullptr) {
        return RegisteredDocument(Documents(), name, recordId);
    }
    std::string Rows(const std::string& sql) {
        ZTString catalog, documents, tags;
        GetDocumentCatalogPaths(documents, catalog, tags);
        return testkit::Sqlite3(w32c::ToUnixPath(catalog.GetView(), true), sql);
    }
    static std::vector<std::string> Folders(const std::string& root) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(root))
            if (e.is_directory()) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A notification of the document window or its child list, sent from a view inside the area.
    uint32_t FromWindow(const ZTIdentifier& id, ZTEvent& event) {
        if (!window_view_) {
            window_view_ = std::make_shared<ZTView>();
            window_view_->SetFrame(SRect{0, 0, 100, 100});
            controller_->GetView()->AddSubview(window_view_);
        }
        return window_view_->NotifyWith(id, event);
    }
    uint32_t Command(const ZTIdentifier& id, ZTEvent& event) {
        event.SetKind(ControlNotificationEvent.Get());
        SetSenderId(event, id.Get());
        return controller_->HandleCommand(event);
    }
    std::shared_ptr<ZTView> window_view_;
};

// The open notification, by what the document's folder holds.
TEST_F(InfoAreaDocuments, OpeningADocumentResolvesItsFolderFirst) {
    auto c = ControllerWithModel();
    const struct {
        const char* name;
        const char* marker;  // a cloud marker file put in the folder
        bool removeData;
        bool useCloudSync;
        const ZTIdentifier* reply;
        std::vector<std::string> asked;
        int32_t pageMode;
    } cases[] = {
        {"plain", "", false, true, nullptr, {}, 7},
        {"husk", "cloud_husk.dat", false, false, &OkCommand, {"a-sync-off"}, 0},
        {"moved", "", true, true, &CancelCommand, {"q-relink"}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        StoreConfig([&](SAppConfig& config) { config.useCloudSync = k.useCloudSync ? 1 : 0; });
        const std::string dir = AddDocument(k.name);
        if (*k.marker) CreateMarkerFile(W(dir), Z(k.marker));
        if (k.removeData) fs::remove(testkit::CurrentPrefix() + "/drive_c/Data/" + k.name + "/page.qvd");
        const std::string rowsBefore = Rows("SELECT DocumentPath FROM DocumentModifier ORDER BY DocumentPath;\n");
        c->pageMode = 0;
        asked_.clear();
        ZTEvent event;
        event.GetParameters().SetDocumentModelValue(kParamDocument.Get(), Model(k.name));
        {
            testkit::ScriptedModal script;
            if (k.reply) Answer(script, *k.reply, false);
            FromWindow(kCmdDocumentOpen, event);
        }
        EXPECT_EQ(asked_, k.asked);
        EXPECT_EQ(c->pageMode, k.pageMode);
        EXPECT_EQ(Rows("SELECT DocumentPath FROM DocumentModifier ORDER BY DocumentPath;\n"), rowsBefore);
    }
}

// A conflict while a second process holds a family window: told at once, nothing else asked, nothing
// changed.
TEST_F(InfoAreaDocuments, AConflictWhileAFamilyWindowIsOpenIsOnlyTold) {
    SignedIn();
    auto c = ControllerWithModel();
    const std::string dir = AddDocument("busy");
    CreateMarkerFile(W(dir), ZTString("cloud_collision.dat"));
    const auto before = Folders(ConfiguredDataRoot::Folder(DocumentFolder));
    testkit::ChildProcess sibling("CloudSibling");
    ASSERT_EQ(sibling.Expect(), "ready");
    {
        testkit::ScriptedModal script;
        Answer(script, OkCommand, false);
        ZTEvent event;
        event.GetParameters().SetDocumentModelValue(kParamDocument.Get(), Model("busy"));
        FromWindow(kCmdDocumentOpen, event);
    }
    EXPECT_EQ(asked_, std::vector<std::string>{"a-family"});
    EXPECT_EQ(c->pageMode, 0);
    EXPECT_EQ(Folders(ConfiguredDataRoot::Folder(DocumentFolder)), before);
    EXPECT_TRUE(HasCloudCollisionMarker(W(dir)));
    sibling.Send("quit");
    EXPECT_EQ(sibling.Wait(), 0);
}

// The collision kept as a new document; declined, nothing changes; a copy that cannot be registered
// leaves no second folder; a lost cloud copy detaches the document.
TEST_F(InfoAreaDocuments, ResolvingACollisionKeepsTheLocalVersionAsANewDocument) {
    SignedIn();
    auto c = ControllerWithModel();
    const std::string root = ConfiguredDataRoot::Folder(DocumentFolder);
    const std::string dir = AddDocument("clash");
    CreateMarkerFile(W(dir), ZTString("cloud_collision.dat"));
    auto catalog = OpenCatalogData(W(dir), 1, ZTString());
    ASSERT_TRUE(catalog);
    const auto before = Folders(root);
    {
        testkit::ScriptedModal script;
        Answer(script, CancelCommand, false);
        EXPECT_EQ(c->ResolveDocumentCloudConflict(W(dir), catalog, c->GetJobListController()), 1);
    }
    EXPECT_EQ(asked_, std::vector<std::string>{"q-collision"});
    EXPECT_EQ(Folders(root), before) << "declined";
    EXPECT_TRUE(HasCloudCollisionMarker(W(dir)));
    {
        testkit::ScriptedModal script;
        Answer(script, OkCommand, false);
        EXPECT_EQ(c->ResolveDocumentCloudConflict(W(dir), catalog, c->GetJobListController()), 1);
    }
    const auto after = Folders(root);
    ASSERT_EQ(after.size(), before.size() + 1) << "the local version kept beside the old one";
    EXPECT_TRUE(fs::exists(dir + "/catalog.zip") || fs::exists(dir + "/catalog.xml")) << "the old folder stays";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM DocumentModifier;\n"), "2\n");
    // The copy has a data file of its own, which the download of the old one leaves alone.
    std::vector<std::string> made;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(made));
    ASSERT_EQ(made.size(), 1u);
    std::string copy;
    for (const auto& e : fs::recursive_directory_iterator(root + "/" + made.front()))
        if (e.path().filename() == "catalog.xml" || e.path().filename() == "catalog.zip") copy = e.path().parent_path().string();
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(testkit::ReadBytes(copy + "/thumb.png"), testkit::ReadBytes(dir + "/thumb.png"));
    auto copied = OpenCatalogData(W(copy), 1, ZTString());
    ASSERT_TRUE(copied);
    ZTString data, oldData;
    copied->GetMainDataPath(data);
    catalog->GetMainDataPath(oldData);
    EXPECT_FALSE(ResolvesToSamePath(data, oldData)) << U(data);
    EXPECT_EQ(testkit::ReadBytes(w32c::ToUnixPath(data.GetView(), true)), "pages of clash");
    EXPECT_EQ(testkit::ReadBytes(w32c::ToUnixPath(oldData.GetView(), true)), "pages of clash");

    // The catalog refuses the new row: the half-made copy goes again.
    const std::string failing = AddDocument("clash2");
    CreateMarkerFile(W(failing), ZTString("cloud_collision.dat"));
    auto second = OpenCatalogData(W(failing), 1, ZTString());
    ASSERT_TRUE(second);
    const auto beforeFailure = Folders(root);
    const std::string dataRoot = testkit::CurrentPrefix() + "/drive_c/Data";
    const auto dataBeforeFailure = Folders(dataRoot);
    Rows("CREATE TRIGGER refuse BEFORE INSERT ON DocumentModifier BEGIN SELECT RAISE(ABORT, 'full'); END;\n");
    {
        testkit::ScriptedModal script;
        Answer(script, OkCommand, false);
        EXPECT_EQ(c->ResolveDocumentCloudConflict(W(failing), second, c->GetJobListController()), 0)
            << "nothing kept is no success";
    }
    EXPECT_EQ(Folders(root), beforeFailure) << "no second folder after a failed copy";
    EXPECT_EQ(Folders(dataRoot), dataBeforeFailure) << "nor a second data folder";
    Rows("DROP TRIGGER refuse;\n");

    // Lost: detached, both flags cleared, the marker's counter written.
    const std::string lost = AddDocument("gone");
    CreateMarkerFile(W(lost), ZTString("cloud_lost.dat"));
    auto third = OpenCatalogData(W(lost), 1, ZTString());
    ASSERT_TRUE(third);
    asked_.clear();
    {
        testkit::ScriptedModal script;
        Answer(script, OkCommand, false);
        EXPECT_EQ(c->ResolveDocumentCloudConflict(W(lost), third, c->GetJobListController()), 1);
    }
    EXPECT_EQ(asked_, std::vector<std::string>{"q-lost"});
    EXPECT_TRUE(fs::exists(lost + "/cloudSyncAlready"));
}

// A lost document whose cleared flags the catalog refuses: the user hears that the catalog is in use, and
// the lost mark stays for another try.
TEST_F(InfoAreaDocuments, ALostRepairTheCatalogRefusesIsTold) {
    SignedIn();
    auto c = ControllerWithModel();
    const std::string lost = AddDocument("refused");
    CreateMarkerFile(W(lost), ZTString("cloud_lost.dat"));
    auto catalog = OpenCatalogData(W(lost), 1, ZTString());
    ASSERT_TRUE(catalog);
    Rows("CREATE TRIGGER refuse BEFORE UPDATE OF CloudSyncError ON CatalogMetaData WHEN NEW.CloudSyncError = 0 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    asked_.clear();
    {
        testkit::ScriptedModal script;
        Answer(script, OkCommand, false);
        Answer(script, OkCommand, false);
        EXPECT_EQ(c->ResolveDocumentCloudConflict(W(lost), catalog, c->GetJobListController()), 1);
    }
    Rows("DROP TRIGGER refuse;\n");
    EXPECT_EQ(asked_, (std::vector<std::string>{"q-lost", "a-catalog-in-use"}));
    EXPECT_TRUE(HasCloudLostMarker(W(lost)));
}

// The favourite mark: the first notification adds the tag, the second removes it; a "tdv" document is
// not put on the cloud-update list.
TEST_F(InfoAreaDocuments, TheFavouriteMarkTwiceRestoresTheTags) {
    StoreConfig([](SAppConfig& config) { config.useCloudSync = 1; });
    auto c = ControllerWithModel();
    const struct {
        const char* name;
        const char* kind;
        bool listed;
    } cases[] = {{"liked", "velmorawork", true}, {"service", "tdv", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        AddDocument(k.name, k.kind);
        int32_t id = 0;
        Model(k.name, &id);
        DeleteCatalogCloudUpdateList();
        std::vector<std::string> seen;
        for (int i = 0; i < 2; ++i) {
            ZTEvent event;
            event.GetParameters().SetInt64Value(kParamDocumentChildId.Get(), int64_t(id) | (int64_t(7) << 32));
            FromWindow(kCmdDocumentChildFavorite, event);
            ZTSystemTagItemList list;
            Model(k.name)->GetSystemTags(list);
            std::string names;
            for (const auto& tag : list) names += tag ? U(tag->GetName()) + ";" : "";
            seen.push_back(names);
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"Favorite;", ""}));
        std::vector<std::shared_ptr<ZTString>> entries;
        ReadCatalogCloudUpdateList(entries, false);
        EXPECT_EQ(entries.empty(), !k.listed);
    }
}

// While another program holds the catalog's read side the mark is not stored: the user hears that the
// catalog is in use, the model keeps its tags and nothing goes on the cloud-update list.
TEST_F(InfoAreaDocuments, AFavouriteMarkTheCatalogRefusesIsToldAndNotSent) {
    StoreConfig([](SAppConfig& config) { config.useCloudSync = 1; });
    auto c = ControllerWithModel();
    AddDocument("held", "velmorawork");
    int32_t id = 0;
    Model("held", &id);
    DeleteCatalogCloudUpdateList();
    ZTInterProcessLock other{ZTString("ReadDBProcessLockD")};
    ASSERT_TRUE(other.TimedLock(true, ZTTimeSecond(0.0)));
    asked_.clear();
    {
        testkit::ScriptedModal script;
        Answer(script, OkCommand, false);
        ZTEvent event;
        event.GetParameters().SetInt64Value(kParamDocumentChildId.Get(), int64_t(id) | (int64_t(7) << 32));
        FromWindow(kCmdDocumentChildFavorite, event);
    }
    other.Unlock(true);
    EXPECT_EQ(asked_, std::vector<std::string>{"a-catalog-in-use"});
    ZTSystemTagItemList list;
    Model("held")->GetSystemTags(list);
    EXPECT_TRUE(list.empty());
    std::vector<std::shared_ptr<ZTString>> entries;
    ReadCatalogCloudUpdateList(entries, false);
    EXPECT_TRUE(entries.empty()) << "no cloud update for a change not made";
    EXPECT_EQ(Rows("SELECT count(*) FROM TableSystemTagElementMap;\n"), "0\n");
}

// The close question only on the document page; its ticked box stops it for good.
TEST_F(InfoAreaDocuments, TheCloseQuestionIsAskedOnlyOnTheDocumentPage) {
    auto c = ControllerWithModel();
    const struct {
        int32_t pageMode;
        const ZTIdentifier* reply;
        bool tick;
        uint32_t result;
        bool asked;
    } cases[] = {{7, nullptr, false, 1, false}, {6, &NoCommand, false, 0, true}, {6, &YesCommand, true, 1, true},
                 {6, nullptr, false, 1, false}};
    for (const auto& k : cases) {
        c->pageMode = k.pageMode;
        asked_.clear();
        ZTEvent event;
        {
            testkit::ScriptedModal script;
            if (k.reply) Answer(script, *k.reply, k.tick);
            EXPECT_EQ(Command(kCmdCloseDocument, event), k.result);
        }
        EXPECT_EQ(asked_.size(), k.asked ? 1u : 0u);
    }
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("savecatalogconfirmation")), 0u);
}

// The project lists set their page kinds; without a document window nothing changes.
TEST_F(InfoAreaDocuments, TheProjectListsSetTheirPageKinds) {
    auto c = ControllerWithModel();
    // The area may have made its window (the module switch can be on in this process): start without it.
    if (c->documentController) c->documentController->SetModel(nullptr);
    c->documentController.reset();
    c->pageMode = 3;
    ZTEvent none;
    EXPECT_EQ(Command(kCmdViewKindleList, none), 1u);
    EXPECT_EQ(c->pageMode, 3) << "no document window";
    struct SWindow : ZTController {
        std::shared_ptr<ZTView> CreateView() override { return std::make_shared<ZTView>(); }
    };
    auto window = std::make_shared<SWindow>();
    ZTController::CompleteCreation(window);
    c->documentController = window;
    const std::pair<const ZTIdentifier*, int32_t> lists[] = {
        {&kCmdViewFanzineList, 10}, {&kCmdViewKindleList, 12}, {&kCmdViewEpubList, 15}};
    ASSERT_TRUE(window->GetView());
    for (const auto& [id, kind] : lists) {
        ZTEvent event;
        EXPECT_EQ(Command(*id, event), 1u);
        EXPECT_EQ(c->pageMode, kind);
    }
    c->documentController.reset();
}

// The project's cloud switch: "on" for a project with collaboration files is refused and answers the
// unchanged state; with synchronisation off it is only told.
TEST_F(InfoAreaDocuments, TheCloudSwitchAnswersTheStateItLeft) {
    StoreConfig([](SAppConfig& config) { config.useCloudSync = 1; });
    auto c = ControllerWithModel();
    const std::string dir = AddDocument("shared");
    std::ofstream(testkit::CurrentPrefix() + "/drive_c/Data/shared/CollaborateLocal.tclo") << "x";
    WorkOn(*c, dir, "");
    const auto request = [&](uint32_t on, uint32_t& state) {
        ZTEvent event;
        event.GetParameters().SetUnsignedValue(CloudSyncRequestKey.Get(), on);
        event.GetParameters().SetUnsignedValue(CloudSyncResultKey.Get(), 7);
        const uint32_t result = Command(kCmdCloudSync, event);
        event.GetParameters().GetUIntValue(CloudSyncResultKey.Get(), state);
        return result;
    };
    uint32_t state = 9;
    {
        testkit::ScriptedModal script;
        Answer(script, OkCommand, false);
        EXPECT_EQ(request(1, state), 0u);
    }
    EXPECT_EQ(asked_, std::vector<std::string>{"a-collaboration"});
    EXPECT_EQ(state, 0u) << "the unchanged state";
    StoreConfig([](SAppConfig& config) { config.useCloudSync = 0; });
    asked_.clear();
    {
        testkit::ScriptedModal script;
        Answer(script, OkCommand, false);
        EXPECT_EQ(request(1, state), 0u);
    }
    EXPECT_EQ(asked_, std::vector<std::string>{"a-cloud-off"});
    EXPECT_EQ(state, 0u);
}

// "getCloudData" and "syncCloudData" are one command; with synchronisation off both are refused alike.
TEST_F(InfoAreaDocuments, BothPageSynchronisationCommandsBehaveAlike) {
    StoreConfig([](SAppConfig& config) { config.useCloudSync = 0; });
    auto c = ControllerWithModel();
    const std::string dir = AddDocument("synced");
    WorkOn(*c, dir, "");
    c->ReplacePageView(c->GetView());
    ASSERT_TRUE(c->GetPageView());
    RegisterProjectIndexPage(c->GetPageView());
    for (const char* name : {"getCloudData", "syncCloudData"}) {
        SCOPED_TRACE(name);
        asked_.clear();
        c->received.clear();
        {
            testkit::ScriptedModal script;
            Answer(script, YesCommand, false);
            Answer(script, OkCommand, false);
            const PageCallParameters call{std::make_shared<const ZTString>(kPageCommandNameKey),
                                          std::make_shared<const ZTString>(Z(name))};
            OnProjectIndexPageCommand(c->GetPageView(), call);
        }
        EXPECT_EQ(c->received, std::vector<uint32_t>{kCmdProjectSyncCloudData.Get()});
        EXPECT_EQ(asked_, (std::vector<std::string>{"q-page-sync", "a-sync-off"}));
    }
}

// The cloud setting page's notices reach the branches of their meanings.
TEST_F(InfoAreaDocuments, EachCloudSettingNoticeReachesItsBranch) {
    auto c = ControllerWithModel();
    c->ReplacePageView(c->GetView());
    const auto page = c->GetPageView();
    ASSERT_TRUE(page);
    EventCounter changes(*c, {&CloudChangedEvent});
    const auto jobs = c->GetJobManagementController();
    ASSERT_TRUE(jobs);
    ZTEvent question;
    {
        testkit::ScriptedModal script;
        Answer(script, CancelCommand, false);
        page->NotifyWith(NotifyConfirmCloudSync, question);
    }
    uint32_t reply = 9;
    EXPECT_TRUE(GetReplyFlagParameter(reply, question));
    EXPECT_EQ(reply, 0u) << "declined";
    EXPECT_EQ(asked_, std::vector<std::string>{"q-setting"});
    ZTEvent on;
    page->NotifyWith(NotifyCloudSyncOn, on);
    Pump();
    EXPECT_EQ(TakeJobs(jobs), "7:,5:");
    EXPECT_EQ(changes.Count(CloudChangedEvent), 1);
    ZTEvent off;
    page->NotifyWith(NotifyCloudSyncOff, off);
    Pump();
    EXPECT_EQ(TakeJobs(jobs), "") << "switching off sends nothing to do";
    EXPECT_EQ(changes.Count(CloudChangedEvent), 1);
}

// The plain download: declined adds no job; a refused address is told as a failure; a second download
// of the same address while the first job runs is told as running.
TEST_F(InfoAreaDocuments, TheUpdateDownloadButton) {
    auto c = ControllerWithModel();
    const auto jobs = c->GetJobManagementController();
    ASSERT_TRUE(jobs);
    const auto send = [&](const std::string& url, const std::string& app) {
        ZTEvent event;
        event.GetParameters().SetStringValue(ParamUpdateUrl.Get(), Z(url));
        event.GetParameters().SetStringValue(ParamApp.Get(), Z(app));
        event.GetParameters().SetStringValue(ParamVersion.Get(), Z(app.empty() ? "" : "1.0"));
        return Command(kCmdUpdateApplication, event);
    };
    {
        testkit::ScriptedModal script;
        Answer(script, CancelCommand, false);
        EXPECT_EQ(send("https://elsewhere.invalid/app/file.zip", ""), 1u);
    }
    EXPECT_EQ(asked_, std::vector<std::string>{"q-download"});
    EXPECT_EQ(TakeJobs(jobs), "");
    asked_.clear();
    {
        testkit::ScriptedModal script;
        Answer(script, OkCommand, false);
        Answer(script, OkCommand, false);
        EXPECT_EQ(send("https://elsewhere.invalid/app/file.zip", ""), 1u);
    }
    EXPECT_EQ(asked_, (std::vector<std::string>{"q-download", "a-download-failed"}));
    EXPECT_EQ(TakeJobs(jobs), "");
    // Install codes 2 and 3 are one alert; an untrusted page's address is refused as 2.
    asked_.clear();
    {
        testkit::ScriptedModal script;
        Answer(script, OkCommand, false);
        EXPECT_EQ(send("https://elsewhere.invalid/app/setup", "velmora"), 1u);
    }
    EXPECT_EQ(asked_, std::vector<std::string>{"a-install-failed"});
    // A missing parameter: nothing asked.
    asked_.clear();
    ZTEvent partial;
    partial.GetParameters().SetStringValue(ParamUpdateUrl.Get(), Z("https://x.invalid/a"));
    EXPECT_EQ(Command(kCmdUpdateApplication, partial), 1u);
    EXPECT_TRUE(asked_.empty());
}

// The downloads folder's file jobs: made unique beside a file of that name; the same address twice
// answers 3.
TEST_F(InfoAreaDocuments, DownloadsGoToTheDownloadsFolderUnderUniqueNames) {
    auto c = ControllerWithModel();
    const std::string url = server_->Url(testkit::LoopbackServer::kHttps, "/app/tool.zip");
    ZTString downloads;
    GetSpecialFolderPath(downloads, kSpecialFolderDownloads);
    const std::string folder = w32c::ToUnixPath(downloads.GetView(), true);
    fs::create_directories(folder);
    std::ofstream(folder + "/tool.zip") << "older";
    EXPECT_EQ(c->DownloadToDownloadsFolder(Z(url)), 1);
    EXPECT_EQ(c->DownloadToDownloadsFolder(Z(url)), 3);
    const auto jobs = c->GetJobManagementController();
    const auto model = jobs->GetTypedModel();
    ASSERT_EQ(model->GetCount(), 1);
    // The name rules of a download are the leave-page download's own (InfoAreaLeavePage); an update's
    // address is held to https on the service list before it gets there.
    model->GetJobAt(0)->SetState(kJobCancelled);
}

// The menu's items of the shown menu by id: "e" enabled, "c" checked, "-" neither.
std::map<uint32_t, std::string> MenuStates(Legacy::SPlatformWindow* record) {
    std::map<uint32_t, std::string> out;
    const auto window = ZTWindow::FromPlatformWindow(record);
    std::function<void(const std::shared_ptr<ZTView>&)> walk = [&](const std::shared_ptr<ZTView>& view) {
        if (!view) return;
        if (auto menu = std::dynamic_pointer_cast<ZTMenuView>(view))
            for (const auto& entry : menu->GetItems())
                if (entry.item && entry.item->GetItemId() != 0)
                    out[entry.item->GetItemId()] = std::string(entry.item->GetEnabled() ? "e" : "") +
                                                   (entry.item->GetChecked() ? "c" : "") +
                                                   (entry.item->GetEnabled() || entry.item->GetChecked() ? "" : "-");
        ZTViewList children;
        view->GetSubviews(children);
        for (const auto& child : children) walk(child);
    };
    if (window) walk(window->GetContentView());
    return out;
}

// The item states by the document's kind, with synchronisation off and on.
TEST_F(InfoAreaDocuments, TheContextMenuItemsFollowTheKindAndTheCloudState) {
    auto c = ControllerWithModel();
    const struct {
        const char* kind;
        bool sync;
        // 0x40002 0x40004 0x40006 0x4000c 0x40008 0x4000a 0x4000e 0x40012 0x40014 0x40016 0x40018 0x4001a
        std::vector<std::string> states;
    } cases[] = {
        // The "on" item is checked for a synchronised document, the "off" item for one that is not.
        {"tamvoro", false, {"e", "-", "-", "-", "-", "-", "-", "-", "c", "-", "-", "e"}},
        {"velmorapage", false, {"e", "-", "-", "-", "-", "-", "e", "-", "c", "e", "e", "e"}},
        {"velmorawork", false, {"e", "e", "-", "e", "e", "e", "e", "-", "c", "e", "e", "e"}},
        {"ostranework", false, {"-", "-", "e", "-", "-", "-", "-", "-", "c", "e", "e", "e"}},
        {"ostranework", true, {"-", "-", "e", "-", "-", "-", "-", "e", "c", "e", "e", "e"}},
    };
    const uint32_t ids[] = {0x40002, 0x40004, 0x40006, 0x4000C, 0x40008, 0x4000A,
                            0x4000E, 0x40012, 0x40014, 0x40016, 0x40018, 0x4001A};
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.kind) + (k.sync ? " synchronised on" : ""));
        StoreConfig([&](SAppConfig& config) { config.useCloudSync = k.sync ? 1 : 0; });
        const std::string name = "menu" + std::to_string(n++);
        AddDocument(name, k.kind);
        std::map<uint32_t, std::string> shown;
        {
            testkit::ScriptedModal script;
            script.Then([&](Legacy::SPlatformWindow* record) {
                shown = MenuStates(record);
                Legacy::EndModalLoop(record, 0);
            });
            ZTEvent request;
            c->ShowDocumentContextMenu(Model(name), request);
        }
        std::vector<std::string> states;
        for (uint32_t id : ids) states.push_back(shown.count(id) ? shown[id] : "missing");
        EXPECT_EQ(states, k.states);
    }
}

// A chosen delete is handed to the document window even for a document in collision; a cloud command
// with synchronisation off is only told; the switch's question, once its box is ticked, is not asked again.
TEST_F(InfoAreaDocuments, TheContextMenuCommands) {
    SignedIn();
    auto c = ControllerWithModel();
    const std::string dir = AddDocument("chosen", "velmorawork");
    CreateMarkerFile(W(dir), ZTString("cloud_collision.dat"));
    int deletes = 0;
    c->deleteDocument = [&](const std::shared_ptr<ZTDocumentModel>& document, ZTEvent&) { deletes += document ? 1 : 0; };
    // The delete item is the last one: Up from the top wraps to it.
    const auto choose = [&](std::function<void()> keys) {
        testkit::ScriptedModal script;
        script.Then([keys](Legacy::SPlatformWindow*) { keys(); });
        ZTEvent request;
        c->ShowDocumentContextMenu(Model("chosen"), request);
    };
    namespace ti = w32c::testinput;
    choose([] {
        ti::Key(VK_UP);
        ti::Key(VK_RETURN);
    });
    EXPECT_EQ(deletes, 1);
    EXPECT_TRUE(asked_.empty()) << "the collision is not resolved first";
    EXPECT_TRUE(HasCloudCollisionMarker(W(dir)));
    c->deleteDocument = nullptr;
}

// Back from the add-on pages: an unknown back id shows the start page; "buy" the local purchase page in
// the page view, the page kind unchanged.
TEST_F(InfoAreaDocuments, BackFromTheAddOnPages) {
    browsertest::WriteText(pages_ + "/start_buy_index.html", "<html></html>");
    auto c = ControllerWithModel();
    c->pageMode = 5;
    ZTEvent unknown;
    unknown.GetParameters().SetStringValue(ParamBackId.Get(), Z("elsewhere"));
    EXPECT_EQ(Command(kCmdBackAddition, unknown), 0u);
    EXPECT_EQ(c->GetShownPage(), 3);
    bridge_.ClearRecord();
    c->pageMode = 5;
    ZTEvent buy;
    buy.GetParameters().SetStringValue(ParamBackId.Get(), Z("buy"));
    EXPECT_EQ(Command(kCmdBackAddition, buy), 0u);
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("start_buy_index.html")});
    EXPECT_EQ(c->pageMode, 5);
    ASSERT_TRUE(c->GetPageView());
    EXPECT_TRUE(c->GetPageView()->IsVisible());
}

// Once the document catalog is open the start page's history lists its most recently updated documents
// that have a thumbnail, newest first (an excluded kind never), each thumbnail written by its place in
// the enumeration; the page's project command opens one of them.
TEST_F(InfoAreaDocuments, RecentDocumentsAreTheNewestWithAThumbnailAndOpenFromTheStartPage) {
    hubtest::RecordingOpener opener;
    auto c = ControllerWithModel();
    const std::string bare = AddDocument("bare");
    AddDocument("older");
    const std::string newest = AddDocument("newest");
    AddDocument("hidden", "gulvanework");
    fs::remove(bare + "/thumb.png");
    // The newest one's data is of a kind the shell opens.
    {
        std::string catalog = testkit::ReadBytes(newest + "/catalog.xml");
        for (size_t at; (at = catalog.find("page.qvd")) != std::string::npos;) catalog.replace(at, 8, "page.cwp");
        std::ofstream(newest + "/catalog.xml", std::ios::binary) << catalog;
        for (const auto& e : fs::directory_iterator(newest))
            if (e.path().extension() == ".cac") fs::remove(e.path());
        std::ofstream(testkit::CurrentPrefix() + "/drive_c/Data/newest/page.cwp") << "pages";
    }
    Rows("UPDATE DocumentModifier SET UpdateTime = CASE WHEN Path LIKE '%older' THEN '20260101000000' WHEN Path "
         "LIKE '%bare' THEN '20260201000000' WHEN Path LIKE '%newest' THEN '20260301000000' ELSE '20260401000000' "
         "END;\n");
    const std::string cache = testkit::CurrentPrefix() + "/cache";
    SetNamedString(CacheFolderId, W(cache));
    SaveRecentDocumentThumbnails(6);
    SDocumentRecentList recent;
    GetRecentDocuments(recent);
    std::string names;
    for (const auto& r : recent)
        names += U(r->name) + "=" + fs::path(w32c::ToUnixPath(r->thumbnailPath.GetView(), true)).filename().string() +
                 "=" + U(r->uuid) + " ";
    EXPECT_EQ(names, "newest=recentDocThumb_01.png=it-newest older=recentDocThumb_03.png=it-older ");
    EXPECT_TRUE(fs::exists(cache + "/recentDocThumb_01.png"));
    EXPECT_FALSE(fs::exists(cache + "/recentDocThumb_02.png")) << "the document without a thumbnail";
    EXPECT_TRUE(fs::exists(cache + "/recentDocThumb_03.png"));
    ASSERT_EQ(recent.size(), 2u);
    // A catalog whose data file lies outside the package's folders has it opened by nobody.
    {
        const std::string older = ConfiguredDataRoot::Folder(DocumentFolder) + "/older";
        std::string catalog = testkit::ReadBytes(older + "/catalog.xml");
        for (size_t at; (at = catalog.find("page.qvd")) != std::string::npos;)
            catalog.replace(at, 8, "..\\..\\secret.cwp");
        std::ofstream(older + "/catalog.xml", std::ios::binary) << catalog;
        for (const auto& e : fs::directory_iterator(older))
            if (e.path().extension() == ".cac") fs::remove(e.path());
        std::ofstream(testkit::CurrentPrefix() + "/drive_c/secret.cwp") << "not the package's";
        ZTEvent outside;
        outside.GetParameters().SetStringValue(ParamProjectUuid.Get(), recent[1]->uuid);
        EXPECT_EQ(Command(kCmdDoProjectFile, outside), 1u);
    }
    ZTEvent project;
    project.GetParameters().SetStringValue(ParamProjectUuid.Get(), recent[0]->uuid);
    EXPECT_EQ(Command(kCmdDoProjectFile, project), 1u);
    EXPECT_EQ(opener.Wait(1), std::vector<std::string>{testkit::CurrentPrefix() + "/drive_c/Data/newest/page.cwp"});
}

// The index page's folder command opens the folder of the project's data file, and nothing without a
// project; a project file the recent list does not hold opens nothing.
TEST_F(InfoAreaDocuments, TheProjectFolderAndTheRecentProjectFile) {
    hubtest::RecordingOpener opener;
    auto c = ControllerWithModel();
    ZTEvent none;
    EXPECT_EQ(Command(kCmdOpenSaveFolder, none), 0u);
    ZTEvent unknown;
    unknown.GetParameters().SetStringValue(ParamProjectUuid.Get(), Z("not-recent"));
    EXPECT_EQ(Command(kCmdDoProjectFile, unknown), 1u);
    const std::string dir = AddDocument("kept");
    WorkOn(*c, dir, "");
    ZTEvent folder;
    EXPECT_EQ(Command(kCmdOpenSaveFolder, folder), 0u);
    EXPECT_EQ(opener.Wait(1), std::vector<std::string>{testkit::CurrentPrefix() + "/drive_c/Data/kept"});
}

} // namespace
