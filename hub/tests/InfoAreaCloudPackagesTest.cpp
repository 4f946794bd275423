// The cloud state of real packages: detaching one from its cloud content (refused before a sign-in without
// a content id, refused for another owner), repairing a lost or colliding package, a document's file name
// against the cloud's path limit, applying the service's newer catalog (an information reply with an
// error leaves both documents as they were), and the material window's branches that reach them.
#include <gtest/gtest.h>

#include <set>

#include <chrono>
#include <filesystem>
#include <optional>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/tests/DrainAnswersKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/CheckerFindings.h"
#include "testkit/PackageCatalogChecker.h"
#include "testkit/ScriptedModal.h"
#include "testkit/ServiceReplies.h"
#include "testkit/SiblingStates.h"
#include "testkit/SqliteTool.h"
#include "testkit/TextFiles.h"
#include "win32compat/kernel/Clock.h"

namespace {

using namespace infoareatest;

// The totals and positions the progress window is told, in order.
struct SShownProgress {
    std::vector<int64_t> totals, positions;
};

class RecordingProgressItems : public ZTProgressItemHost {
public:
    explicit RecordingProgressItems(std::shared_ptr<SShownProgress> shown) : shown_(std::move(shown)) {}
    void Run(const SProgressWindowKind& kind, ZTEvent& event) override {
        const auto* value = event.GetParameters().FindAs<int64_t>(ZTProgressWindow::ValueKey());
        if (!value) return;
        if (kind.code == ZTProgressWindow::kSetTotal) shown_->totals.push_back(*value);
        if (kind.code == ZTProgressWindow::kSetPosition) shown_->positions.push_back(*value);
    }

private:
    std::shared_ptr<SShownProgress> shown_;
};

// The progress window while one operation runs. Each row the manager rewrites takes four seconds of the
// test clock, so that a pass over several items lasts long enough to open the window.
class ProgressWindowWatch {
public:
    explicit ProgressWindowWatch(ZTMaterialManager& manager) : shown(std::make_shared<SShownProgress>()) {
        ZTProgressWindow::Create();
        ZTProgressWindow::SetItemHost(std::make_unique<RecordingProgressItems>(shown));
        pace_ = manager.ConnectEvent(MaterialChangedEvent.Get(), [](ZTEvent&) {
            w32c::clock::Advance(4000);
            return 0u;
        });
    }
    ~ProgressWindowWatch() {
        pace_.disconnect();
        ZTProgressWindow::Destroy();
    }
    ProgressWindowWatch(const ProgressWindowWatch&) = delete;
    ProgressWindowWatch& operator=(const ProgressWindowWatch&) = delete;

    std::shared_ptr<SShownProgress> shown;

private:
    boost::signals2::scoped_connection pace_;
};

class InfoAreaCloudPackages : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        const auto url = [this](const char* path) { return server_->Url(testkit::LoopbackServer::kHttps, path); };
        browsertest::InstallPackages({{kTokenAddressId, url("/token")},
                                      {kContentCatalogAddressId, url("/svc/%s/catalog")},
                                      {kContentInfoAddressId, url("/svc/%s/info")}},
                                     [] {
                                         auto s = InfoAreaHubStrings(true, "https://127.0.0.1:1");
                                         s[0x16009D] = "q-lost";
                                         s[0x16009E] = "q-collision";
                                         s[0x1600B7] = "a-too-long %d";
                                         s[0x1600b8] = "a-sync-off";
                                         s[0x16003e] = "a-empty";
                                         s[0x16004b] = "q-expand";
                                         s[0x160012] = "a-update-failed";
                                         s[0x160005] = "a-job";
                                         s[0x1600D0] = "a-catalog-in-use";
                                         return s;
                                     }());
        ZTString temporary;
        GetSpecialFolderPath(temporary, 5);
        std::filesystem::create_directories(w32c::ToUnixPath(temporary.GetView(), true));
        SetUpTemporaryRoot(ZTString("{8D1C4F27-3A95-4E60-B7D2-9F08E6A13C54}"));
        c_ = ControllerWithModel();
        manager_ = c_->GetMaterialManageModel()->GetManager();
        material_ = RDMaterialController::Create();
        material_->SetFeatureController(RDMaterialFeatureController::Create());
        c_->materialController = material_;
    }
    void TearDown() override {
        c_.reset();
        material_.reset();
        manager_.reset();
        ReleaseTemporaryRoot();
        InfoAreaServiceTest::TearDown();
    }
    std::string Materials() const { return ConfiguredDataRoot::Folder(MaterialFolder); }
    static ZTString Win(const std::string& p) { return browsertest::WinPath(p); }
    void Sync(uint32_t on) {
        StoreConfig([on](SAppConfig& c) {
            c.useCloudSync = 1;
            c.useCloudSyncMaterial = on;
        });
    }
    // A registered, packed material from the cloud: its content id, owner and cloud record.
    std::string Cloudy(const std::string& name, const std::string& contentId, const std::string& owner) {
        const std::string dir = Materials() + "/k/" + name;
        SPackageSpec spec;
        spec.uuid = "cat-" + name;
        spec.name = name;
        spec.groupUuid = "g-" + name;
        spec.itemUuid = "i-" + name;
        MakePackage(dir, spec);
        ZTCatalogData d;
        ZTString folder = Win(dir);
        EXPECT_EQ(d.Open(&folder, 1, ZTString()), 1);
        d.GetCatalogElement()->uploadable = 1;
        d.GetCatalogElement()->contentId = Z(contentId);
        d.GetCatalogElement()->userId = Z(owner);
        SCatalogCloudInfo cloud;
        cloud.contentId = Z(contentId.empty() ? "" : "c-" + contentId);
        EXPECT_EQ(d.WriteCloudInfo(cloud), 1);
        EXPECT_TRUE(d.SavePacked());
        EXPECT_TRUE(manager_->FindOrCreateModel(folder, ZTString(), 1, 0));
        return dir;
    }
    void Account(const char* accountUser) {
        server_->SetRoutes(std::string(R"({"/token": {"responses": [{"json":
            "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5, \"orn_user_id\": )") +
                           accountUser + R"(}}"}]}})");
        SetAuthToken(Z("tok-1"));
        ResetAuthTokenTime();
    }
    void Answer(testkit::ScriptedModal& script, const std::vector<intptr_t>& answers) {
        for (intptr_t answer : answers)
            script.Then([this, answer](Legacy::SPlatformWindow* record) {
                texts_.push_back(hubwebviewtest::AlertBoxes::Text(record));
                Legacy::EndModalLoop(record, answer);
            });
    }
    static intptr_t Yes() { return intptr_t(YesCommand.Get()); }
    // A document package with its data file "page.qvd", unregistered.
    static std::string DocumentPackage(const std::string& name) {
        const std::string dir = testkit::CurrentPrefix() + "/drive_c/docs/" + name;
        SPackageSpec spec;
        spec.uuid = "doc-" + name;
        spec.typeCode = 2;
        spec.groupType = "document";
        spec.itemType = "velmorawork";
        spec.dataFile = true;
        MakePackage(dir, spec);
        return dir;
    }
    std::string Jobs() {
        std::string out;
        const auto model = c_->GetJobManagementController()->GetTypedModel();
        while (model && model->GetCount() > 0) {
            out += (out.empty() ? "" : ",") + std::to_string(model->GetJobAt(0)->GetKind());
            model->RemoveJobAt(0);
        }
        return out;
    }
    std::string CatalogPath() const {
        ZTString path;
        manager_->GetCatalogPath(path);
        return w32c::ToUnixPath(path.GetView(), true);
    }
    std::string Row(const std::string& name, const std::string& columns) const {
        return testkit::Sqlite3(CatalogPath(), "SELECT " + columns + " FROM MaterialModifier m JOIN CatalogMetaData c ON "
                                               "c.ModifierID = m._ZT_ID WHERE m.Path LIKE '%" + name + "';\n");
    }

    // An image item of a collection with its data file in a folder of its own.
    static void AddCollectionItem(ZTCatalogData& d, Q4TCatalogGroup* holder, const std::string& dir, const std::string& item) {
        std::filesystem::create_directories(dir + "/" + item);
        auto* entry = d.AddItem(holder, Z(item), Z("image"), true);
        entry->uuid = Z(item);
        browsertest::WriteText(dir + "/" + item + "/data.bin", "x");
        const std::string ref = ".\\" + item + "\\data.bin";
        EXPECT_EQ(d.AddFileRefs(entry, 0, std::make_shared<ZTStringList>(Texts({ref.c_str()})), 0), 1);
    }
    // The collection made uploadable by the owner (account 900) under the content id, and saved.
    static void SaveOwnedCollection(ZTCatalogData& d, const char* contentId) {
        d.GetCatalogElement()->uploadable = 1;
        d.GetCatalogElement()->contentId = Z(contentId);
        d.GetCatalogElement()->userId = Z("900");
        EXPECT_TRUE(d.Save());
    }
    // The service answers the owner's token and the two documents (the information's root carries errno 0);
    // catalogFields are further fields of the catalog's response.
    void ServeDocuments(const std::string& catalog, std::string info, const std::string& catalogFields = "") {
        const size_t root = info.find('>', info.find("<", info.find("?>") + 2));
        info.insert(root, " errno=\"0\"");
        server_->SetRoutes("{\"/token\": {\"responses\": [{\"json\": \"{\\\"auth_token\\\": \\\"tok-2\\\", \\\"expires_in\\\": 3600, "
                           "\\\"account_info\\\": {\\\"orn_user_id\\\": 900}}\"}]}, "
                           "\"/svc/en-us/catalog\": {\"responses\": [{\"xml\": " + nettest::Json(catalog) + catalogFields +
                           "}]}, \"/svc/en-us/info\": {\"responses\": [{\"xml\": " + nettest::Json(info) + "}]}}");
        SetAuthToken(Z("tok-1"));
        ResetAuthTokenTime();
    }

    // An uploaded collection of the account 900 with the items set-a, set-b (their files here) and set-c
    // (its file missing), each of server id 70, registered and worked on.
    void CloudCollection(const std::string& dir) {
        std::filesystem::create_directories(dir);
        {
            ZTCatalogData d;
            ASSERT_TRUE(d.CreateCatalog(Win(dir), Z("cat-set"), 1, Z("Set"), Z("1.0.0")));
            auto* top = d.AddGroup(nullptr, Z("Group"), Z("group"), false);
            for (const char* item : {"a", "b", "c"}) {
                auto* holder = d.AddGroup(top, Z(""), Z("material"), false);
                auto* entry = d.AddItem(holder, Z(item), Z("image"), true);
                entry->uuid = Z(std::string("set-") + item);
                entry->ServerId() = Z("70");
                const std::string file = std::string("set-") + item + "/data.bin";
                if (std::string(item) != "c") {
                    std::filesystem::create_directories(dir + "/set-" + item);
                    browsertest::WriteText(dir + "/" + file, "x");
                }
                std::string ref = ".\\set-" + std::string(item) + "\\data.bin";
                ASSERT_EQ(d.AddFileRefs(entry, 0, std::make_shared<ZTStringList>(Texts({ref.c_str()})), 0), 1);
            }
            d.GetCatalogElement()->uploadable = 1;
            d.GetCatalogElement()->contentId = Z("71");
            d.GetCatalogElement()->userId = Z("900");
            ASSERT_TRUE(d.SavePacked());
        }
        ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0));
        for (const char* item : {"set-a", "set-b", "set-c"})
            ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), Z(item), 1, 0));
        Account("900");
        WorkOn(*c_, dir, "");
    }
    std::string ItemContentIds() const {
        return testkit::Sqlite3(CatalogPath(), "SELECT MaterialUuid, MaterialContentId FROM MaterialModifier WHERE "
                                               "MaterialUuid LIKE 'set-%' ORDER BY MaterialUuid;\n");
    }

    // An owned collection of content 80 with the items box-a and box-b, registered, listed in the window
    // under an old label, served unchanged by the service and worked on.
    void UpdatableBox(const std::string& dir) {
        {
            ZTCatalogData d;
            ASSERT_TRUE(d.CreateCatalog(Win(dir), Z("cat-box"), 1, Z("Box"), Z("1.0.0")));
            auto* top = d.AddGroup(nullptr, Z("Group"), Z("group"), false);
            for (const std::string item : {"box-a", "box-b"})
                AddCollectionItem(d, d.AddGroup(top, Z(""), Z("material"), false), dir, item);
            SaveOwnedCollection(d, "80");
        }
        ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0));
        for (const char* item : {"box-a", "box-b"}) ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), Z(item), 1, 0));
        SCatalogLocation entry;
        entry.uuid = Z("cat-box");
        entry.contentId = 80;
        entry.label = Z("old");
        GetMaterialFeatureController(material_)->AddLocation(entry);
        ServeDocuments(testkit::ReadBytes(dir + "/catalog.xml"), testkit::ReadBytes(dir + "/info.xml"));
        WorkOn(*c_, dir, "");
    }

    std::shared_ptr<ProbeController> c_;
    std::shared_ptr<ZTMaterialManager> manager_;
    std::shared_ptr<RDMaterialController> material_;
    std::vector<std::string> texts_;
};

TEST_F(InfoAreaCloudPackages, DetachingNeedsAContentIdAndTheOwnersAccount) {
    const std::string none = Cloudy("none", "", "");
    WorkOn(*c_, none, "");
    EXPECT_EQ(c_->DetachFromCloudContent(), 2);
    EXPECT_EQ(Requests("/token"), 0u) << "refused before any sign-in";

    const std::string other = Cloudy("other", "42", "901");
    Account("900");
    WorkOn(*c_, other, "");
    EXPECT_EQ(c_->DetachFromCloudContent(), 2) << "another account's content";

    const std::string own = Cloudy("own", "43", "900");
    Account("900");
    WorkOn(*c_, own, "");
    EXPECT_EQ(c_->DetachFromCloudContent(), 1);
    ZTCatalogData d;
    ZTString folder = Win(own);
    ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
    EXPECT_FALSE(d.HasContentId());
    EXPECT_EQ(U(d.GetCatalogElement()->userId), "");
    EXPECT_EQ(Row("own", "m.CatalogContentId, c.Downloaded, c.Uploaded"), "0|0|0\n");
}

// The rows cannot be rewritten without the cloud identity: the package keeps it, as its rows do.
TEST_F(InfoAreaCloudPackages, ADetachWhoseRowsCannotBeRewrittenLeavesThePackageAsItWas) {
    const std::string own = Cloudy("kept", "45", "900");
    Account("900");
    WorkOn(*c_, own, "");
    testkit::Sqlite3(CatalogPath(), "CREATE TRIGGER refuse_update BEFORE UPDATE ON MaterialModifier WHEN NEW.CatalogContentId = 0 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    EXPECT_EQ(c_->DetachFromCloudContent(), 0);
    testkit::Sqlite3(CatalogPath(), "DROP TRIGGER refuse_update;\n");
    ZTCatalogData d;
    ZTString folder = Win(own);
    ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
    EXPECT_TRUE(d.HasContentId());
    EXPECT_EQ(U(d.GetCatalogElement()->userId), "900");
    EXPECT_EQ(Row("kept", "m.CatalogContentId"), "45\n");
    ASSERT_TRUE(c_->workCatalog);
    EXPECT_TRUE(c_->workCatalog->HasContentId()) << "the work catalog is the package as it stands";
    EXPECT_EQ(c_->DetachFromCloudContent(), 1) << "and can be detached once the rows can be written";
}

// A collection is detached with its items: the catalog and every item lose their cloud identity, and the
// rows of the items whose files are here follow; an item without its files keeps its rows. The progress
// counts each of the three items twice.
TEST_F(InfoAreaCloudPackages, ACollectionIsDetachedWithItsItems) {
    const std::string dir = Materials() + "/k/set";
    ASSERT_NO_FATAL_FAILURE(CloudCollection(dir));
    {
        ProgressWindowWatch watch(*manager_);
        EXPECT_EQ(c_->DetachFromCloudContent(), 1);
        Pump();
        EXPECT_EQ(watch.shown->totals, std::vector<int64_t>{6});
        ASSERT_FALSE(watch.shown->positions.empty());
        EXPECT_EQ(watch.shown->positions.back(), 6);
    }
    ZTCatalogData d;
    ZTString folder = Win(dir);
    ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
    EXPECT_FALSE(d.HasContentId());
    for (const char* item : {"set-a", "set-b", "set-c"})
        EXPECT_EQ(U(AsCatalogEntry(d.FindElement(nullptr, Z(item)))->ServerId()), "") << item;
    EXPECT_EQ(ItemContentIds(), "set-a|0\nset-b|0\nset-c|70\n");
}

// An item's rows the catalog does not take after the collection was detached: the others follow, and the
// user hears once that the catalog is in use.
TEST_F(InfoAreaCloudPackages, AnItemRowTheCatalogRefusesAfterADetachIsTold) {
    const std::string dir = Materials() + "/k/set";
    ASSERT_NO_FATAL_FAILURE(CloudCollection(dir));
    testkit::Sqlite3(CatalogPath(), "CREATE TRIGGER refuse_item BEFORE UPDATE ON MaterialModifier WHEN "
                                    "NEW.MaterialUuid = 'set-a' AND NEW.MaterialContentId = 0 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    {
        testkit::ScriptedModal script;
        Answer(script, {intptr_t(OkCommand.Get())});
        EXPECT_EQ(c_->DetachFromCloudContent(), 1) << "the package is detached";
    }
    EXPECT_EQ(texts_, std::vector<std::string>{"a-catalog-in-use"});
    EXPECT_EQ(ItemContentIds(), "set-a|70\nset-b|0\nset-c|70\n");
}

TEST_F(InfoAreaCloudPackages, ALostMaterialWithSyncOffIsClearedWithoutAJob) {
    Sync(0);
    const std::string lost = Cloudy("lost", "44", "");
    browsertest::WriteText(lost + "/cloud_lost.dat", "");
    Account("900");
    WorkOn(*c_, lost, "");
    testkit::ScriptedModal script;
    Answer(script, {Yes()});
    EXPECT_EQ(c_->ResolveMaterialCloudConflict(), 1);
    EXPECT_EQ(texts_, std::vector<std::string>{"q-lost"});
    EXPECT_EQ(Jobs(), "");
    SCatalogCloudInfo cloud;
    ZTCatalogData d;
    ZTString folder = Win(lost);
    ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
    d.TryReadCloudInfo(cloud);
    EXPECT_EQ(U(cloud.contentId), "") << "the cloud record is cleared";
}

// While another program holds the material catalog's read side the repair of a lost package is not
// stored: the user hears that the catalog is in use, the lost mark stays and no upload is queued.
TEST_F(InfoAreaCloudPackages, ALostMaterialRepairTheCatalogRefusesIsToldAndNotSent) {
    Sync(1);
    const std::string lost = Cloudy("held", "45", "");
    browsertest::WriteText(lost + "/cloud_lost.dat", "");
    Account("900");
    // The repair finds the registered model; only its writes meet the other program's hold.
    const auto model = manager_->FindOrCreateModel(Win(lost), ZTString(), 1, 0);
    ASSERT_TRUE(model);
    ZTString uuid;
    model->GetMaterialUuid(uuid);
    WorkOn(*c_, lost, U(uuid));
    const std::string row = Row("held", "c.CloudSyncError");
    ZTInterProcessLock other{ZTString("ReadDBProcessLock")};
    ASSERT_TRUE(other.TimedLock(true, ZTTimeSecond(0.0)));
    {
        testkit::ScriptedModal script;
        Answer(script, {Yes(), intptr_t(OkCommand.Get())});
        EXPECT_EQ(c_->ResolveMaterialCloudConflict(), 1);
    }
    other.Unlock(true);
    EXPECT_EQ(texts_, (std::vector<std::string>{"q-lost", "a-catalog-in-use"}));
    EXPECT_EQ(Jobs(), "") << "no upload for a repair not stored";
    EXPECT_TRUE(std::filesystem::exists(lost + "/cloud_lost.dat"));
    EXPECT_EQ(Row("held", "c.CloudSyncError"), row);
}

TEST_F(InfoAreaCloudPackages, ACollisionLeavesTwoPackagesTheCopyQueuedForUpload) {
    Sync(1);
    const std::string both = Cloudy("both", "45", "");
    browsertest::WriteText(both + "/cloud_collision.dat", "");
    // The local version's files, which the download queued next replaces in the package's own folder.
    {
        ZTCatalogData d;
        ZTString folder = Win(both);
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        std::filesystem::create_directories(both + "/data");
        browsertest::WriteText(both + "/data/page.bin", "the local version");
        ASSERT_EQ(d.AddFileRefs(d.GetItemAt(nullptr, 0, 0), 0, std::make_shared<ZTStringList>(Texts({".\\data\\page.bin"})), 0), 1);
        ASSERT_TRUE(d.SavePacked());
    }
    Account("900");
    WorkOn(*c_, both, "");
    testkit::ScriptedModal script;
    Answer(script, {Yes()});
    EXPECT_EQ(c_->ResolveMaterialCloudConflict(), 1);
    EXPECT_EQ(Jobs(), "6,4");
    const std::string rows = testkit::Sqlite3(CatalogPath(), "SELECT CatalogUuid FROM MaterialModifier ORDER BY _ZT_ID;\n");
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = rows.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(rows.substr(at, end - at));
    ASSERT_EQ(lines.size(), 2u) << rows;
    EXPECT_EQ(lines[0], "cat-both");
    EXPECT_NE(lines[1], "cat-both") << "the copy has a fresh uuid";
    EXPECT_EQ(lines[1].size(), 36u);
    EXPECT_TRUE(std::filesystem::exists(both + "/catalog.xml"));
    // The copy holds the whole local version, its files included, before the download runs.
    std::string copy;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Materials()))
        if (e.is_directory() && e.path().filename() == lines[1]) copy = e.path().string();
    ASSERT_FALSE(copy.empty()) << "the copy's folder is named by its uuid";
    EXPECT_EQ(testkit::ReadBytes(copy + "/data/page.bin"), "the local version");
    EXPECT_EQ(testkit::ReadBytes(copy + "/thumb.png"), testkit::ReadBytes(both + "/thumb.png"));
    EXPECT_FALSE(std::filesystem::exists(copy + "/cloud_collision.dat"));
}

// A colliding collection kept as a copy under a fresh uuid keeps the collection's own info under that uuid:
// its tags come with it, and no info is left naming the uuid the copy no longer has.
TEST_F(InfoAreaCloudPackages, ACollectionCopyKeepsItsInfoUnderItsFreshUuid) {
    Sync(1);
    const std::string dir = Materials() + "/k/kept";
    std::filesystem::create_directories(dir + "/kept-a");
    browsertest::WriteText(dir + "/kept-a/data.bin", "x");
    {
        ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(Win(dir), Z("cat-kept"), 1, Z("Kept"), Z("1.0.0")));
        auto* top = d.AddGroup(nullptr, Z("Group"), Z("group"), false);
        auto* holder = d.AddGroup(top, Z(""), Z("material"), false);
        auto* entry = d.AddItem(holder, Z("a"), Z("image"), false);
        entry->uuid = Z("kept-a");
        ASSERT_EQ(d.AddFileRefs(entry, 0, std::make_shared<ZTStringList>(Texts({".\\kept-a\\data.bin"})), 0), 1);
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info));
        ASSERT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
        info.tags = std::make_shared<ZTStringList>(Texts({"kept-tag"}));
        info.folderTags = std::make_shared<ZTStringList>(Texts({"Kept:Folder"}));
        ASSERT_EQ(d.WriteCatalogInfo(info, ZTString()), 1);
        d.GetCatalogElement()->uploadable = 1;
        d.GetCatalogElement()->contentId = Z("72");
        d.GetCatalogElement()->userId = Z("900");
        SCatalogCloudInfo cloud;
        cloud.contentId = Z("c-72");
        ASSERT_EQ(d.WriteCloudInfo(cloud), 1);
        ASSERT_TRUE(d.SavePacked());
    }
    ASSERT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(Win(dir)), "\n  "), "") << "the collection";
    ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0));
    browsertest::WriteText(dir + "/cloud_collision.dat", "");
    Account("900");
    WorkOn(*c_, dir, "");
    testkit::ScriptedModal script;
    Answer(script, {Yes()});
    ASSERT_EQ(c_->ResolveMaterialCloudConflict(), 1);
    const std::string uuid = testkit::Sqlite3(CatalogPath(), "SELECT CatalogUuid FROM MaterialModifier WHERE CatalogUuid "
                                                             "<> 'cat-kept' AND MaterialUuid = '' LIMIT 1;\n");
    ASSERT_EQ(uuid.size(), 37u) << uuid;
    std::string copy;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Materials()))
        if (e.is_directory() && e.path().filename() == uuid.substr(0, 36)) copy = e.path().string();
    ASSERT_FALSE(copy.empty()) << "the copy's folder is named by its uuid";
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(Win(copy)), "\n  "), "") << "the copy";
    ZTCatalogData d;
    ZTString folder = Win(copy);
    ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
    SCatalogInfo info;
    ASSERT_TRUE(InitCatalogInfo(info));
    ASSERT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
    ASSERT_TRUE(info.tags && info.folderTags);
    std::string tags;
    for (const auto& list : {info.tags, info.folderTags})
        for (const auto& tag : *list)
            if (tag) tags += U(*tag) + ";";
    EXPECT_EQ(tags, "kept-tag;Kept:Folder;") << "the collection's tags in the copy";
}

// A copy of the local version that cannot be registered is given up whole: no half-made package is left
// to pass for one (with the original's catalog id or a fresh one), nothing is queued, and the answer is a
// failure.
TEST_F(InfoAreaCloudPackages, ACollisionCopyThatFailsLeavesNoHalfMadePackage) {
    Sync(1);
    const std::string both = Cloudy("both", "45", "");
    browsertest::WriteText(both + "/cloud_collision.dat", "");
    Account("900");
    WorkOn(*c_, both, "");
    std::set<std::string> before;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Materials())) before.insert(e.path().string());
    testkit::Sqlite3(CatalogPath(), "CREATE TRIGGER refuse BEFORE INSERT ON MaterialModifier BEGIN SELECT RAISE(ABORT, 'full'); END;\n");
    testkit::ScriptedModal script;
    Answer(script, {Yes()});
    EXPECT_EQ(c_->ResolveMaterialCloudConflict(), 0);
    testkit::Sqlite3(CatalogPath(), "DROP TRIGGER refuse;\n");
    std::set<std::string> after;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Materials())) after.insert(e.path().string());
    EXPECT_EQ(after, before) << "no copy folder stays";
    EXPECT_EQ(Jobs(), "");
    EXPECT_TRUE(std::filesystem::exists(both + "/cloud_collision.dat")) << "the collision stays for another try";
}

TEST_F(InfoAreaCloudPackages, AnInformationReplyWithAnErrorLeavesBothDocuments) {
    const std::string pkg = Cloudy("upd", "46", "900");
    const std::string catalogBefore = testkit::ReadBytes(pkg + "/catalog.xml"), infoBefore = testkit::ReadBytes(pkg + "/info.xml");
    Account("900");
    server_->SetRoutes(R"({"/token": {"responses": [{"json": "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {\"orn_user_id\": 900}}"}]},
        "/svc/en-us/catalog": {"responses": [{"xml": )" + nettest::Json(catalogBefore) + R"(}]},
        "/svc/en-us/info": {"responses": [{"xml": "<r errno=\"3\"><info/></r>"}]}})");
    WorkOn(*c_, pkg, "");
    EXPECT_EQ(c_->UpdateWorkPackageFromCloud(ZTString(), 0, false, 1), 0);
    EXPECT_EQ(testkit::ReadBytes(pkg + "/catalog.xml"), catalogBefore);
    EXPECT_EQ(testkit::ReadBytes(pkg + "/info.xml"), infoBefore);
    EXPECT_EQ(Requests("/svc/en-us/info"), 1u);
    for (const auto& e : std::filesystem::directory_iterator(pkg))
        EXPECT_EQ(e.path().string().find(".saving"), std::string::npos) << "no side file stays: " << e.path();
}

// A catalog reply that is no catalog document (an error document, a page, a JSON error, half a catalog)
// replaces nothing: the package's documents stay byte for byte and it still opens.
TEST_F(InfoAreaCloudPackages, ACatalogReplyThatIsNoCatalogLeavesThePackageAsItWas) {
    const std::string pkg = Cloudy("bad", "47", "900");
    const std::string catalogBefore = testkit::ReadBytes(pkg + "/catalog.xml"), infoBefore = testkit::ReadBytes(pkg + "/info.xml");
    std::string info = infoBefore;
    info.insert(info.find('>', info.find("<", info.find("?>") + 2)), " errno=\"0\"");
    const std::vector<std::pair<const char*, std::string>> replies = {
        {"xml", "<r errno=\"3\"/>"},
        {"body", "<html><body>Service maintenance</body></html>"},
        {"json", "{\"error\": 1}"},
        {"xml", catalogBefore.substr(0, catalogBefore.size() / 2)},
    };
    for (const auto& [kind, reply] : replies) {
        SCOPED_TRACE(reply.substr(0, 60));
        Account("900");
        server_->SetRoutes(std::string(R"({"/token": {"responses": [{"json": "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {\"orn_user_id\": 900}}"}]},
            "/svc/en-us/catalog": {"responses": [{")") + kind + "\": " + nettest::Json(reply) + R"(}]},
            "/svc/en-us/info": {"responses": [{"xml": )" + nettest::Json(info) + "}]}}");
        WorkOn(*c_, pkg, "");
        EXPECT_EQ(c_->UpdateWorkPackageFromCloud(ZTString(), 0, false, 1), 0);
        EXPECT_EQ(testkit::ReadBytes(pkg + "/catalog.xml"), catalogBefore);
        EXPECT_EQ(testkit::ReadBytes(pkg + "/info.xml"), infoBefore);
        ZTCatalogData opened;
        const ZTString folder = Win(pkg);
        EXPECT_EQ(opened.Open(&folder, 1, ZTString()), 1) << "the package still opens";
        for (const auto& e : std::filesystem::directory_iterator(pkg))
            EXPECT_EQ(e.path().string().find(".saving"), std::string::npos) << "no side file stays: " << e.path();
    }
}

// The update runs on the window's thread: a catalog reply that trickles in (1 KiB every 0.9 s, 36 s in
// all) is given up at the request's 20 seconds, not when its last byte comes.
TEST_F(InfoAreaCloudPackages, ATrickledCatalogReplyIsGivenUpAtTheTimeOut) {
    const std::string pkg = Cloudy("slow", "48", "900");
    const std::string catalogBefore = testkit::ReadBytes(pkg + "/catalog.xml");
    Account("900");
    server_->SetRoutes(R"({"/token": {"responses": [{"json": "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {\"orn_user_id\": 900}}"}]},
        "/svc/en-us/catalog": {"responses": [{"body": ")" + std::string(40 * 1024, 'c') + R"(", "slow_body_ms": 900}]}})");
    WorkOn(*c_, pkg, "");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(c_->UpdateWorkPackageFromCloud(ZTString(), 0, false, 1), 0);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LT(seconds.count(), 28) << "20 seconds and a margin";
    EXPECT_EQ(testkit::ReadBytes(pkg + "/catalog.xml"), catalogBefore);
}

// A heavy user's catalog on a slow but steady line (1.1 MB at 50 KiB a second, some 22 s) comes whole: the
// window's wait around the package documents is sized to the largest catalog, not to a short reply's.
TEST_F(InfoAreaCloudPackages, ALargeCatalogOnASteadySlowLineIsFetchedWhole) {
    const std::string pkg = Cloudy("steady", "47", "900");
    std::string catalog = testkit::ReadBytes(pkg + "/catalog.xml");
    const size_t declared = catalog.find("?>");
    ASSERT_NE(declared, std::string::npos);
    catalog.insert(declared + 2, "<!--" + std::string(size_t(1100) << 10, 'p') + "-->");
    const std::string tag = "<name>steady</name>";
    const size_t named = catalog.find(tag);
    ASSERT_NE(named, std::string::npos);
    catalog.replace(named, tag.size(), "<name>steady 2</name>");
    ServeDocuments(catalog, testkit::ReadBytes(pkg + "/info.xml"), ", \"slow_body_ms\": 20");
    WorkOn(*c_, pkg, "");
    // The documents come last: the deadline of their sends is the last one seen.
    int32_t deadline = -1;
    const ZTTransferCallbackScope watch([&](int32_t, int64_t, int64_t, uint64_t) -> int32_t {
        deadline = TighterExchangeDeadline(0);
        return 1;
    });
    EXPECT_EQ(c_->UpdateWorkPackageFromCloud(ZTString(), 0, false, 1), 1) << "a catalog of " << catalog.size() / 1024 << " KiB";
    for (const auto& largest : testkit::SlowSteadyLargestReplies()) {
        if (largest.reader != testkit::EReplyReader::kCatalog && largest.reader != testkit::EReplyReader::kInformation)
            continue;
        EXPECT_TRUE(deadline == 0 || deadline >= largest.seconds)
            << deadline << " s for " << largest.name << ", which the line brings in " << largest.seconds << " s";
    }
    EXPECT_NE(testkit::ReadBytes(pkg + "/catalog.xml").find("steady 2"), std::string::npos) << "the service's catalog";
}

// The service's documents replace the package's (the new name shows in the row); the Uploaded flag is set
// only for the owner's account, and the package is no longer marked as being edited.
TEST_F(InfoAreaCloudPackages, AnUpdateReplacesBothDocumentsAndTheOwnerIsMarkedUploaded) {
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own);
        const std::string name = own ? "mine" : "theirs";
        const std::string pkg = Cloudy(name, "49", "900");
        std::string catalog = testkit::ReadBytes(pkg + "/catalog.xml"), info = testkit::ReadBytes(pkg + "/info.xml");
        const size_t root = info.find('>', info.find("<", info.find("?>") + 2));
        ASSERT_NE(root, std::string::npos);
        info.insert(root, " errno=\"0\"");
        const std::string tag = "<name>" + name + "</name>";
        const size_t named = catalog.find(tag);
        ASSERT_NE(named, std::string::npos) << catalog;
        catalog.replace(named, tag.size(), "<name>" + name + " 2</name>");
        server_->SetRoutes("{\"/token\": {\"responses\": [{\"json\": \"{\\\"auth_token\\\": \\\"tok-2\\\", \\\"expires_in\\\": 3600, "
                           "\\\"account_info\\\": {\\\"orn_user_id\\\": " + std::string(own ? "900" : "901") + "}}\"}]}, "
                           "\"/svc/en-us/catalog\": {\"responses\": [{\"xml\": " + nettest::Json(catalog) + "}]}, "
                           "\"/svc/en-us/info\": {\"responses\": [{\"xml\": " + nettest::Json(info) + "}]}}");
        SetAuthToken(Z("tok-1"));
        ResetAuthTokenTime();
        manager_->SetEditing(*manager_->FindOrCreateModel(Win(pkg), ZTString(), 1, 0), 1, 1, 0);
        WorkOn(*c_, pkg, "");
        EXPECT_EQ(c_->UpdateWorkPackageFromCloud(ZTString(), 0, false, 1), 1);
        EXPECT_NE(testkit::ReadBytes(pkg + "/catalog.xml").find(name + " 2"), std::string::npos) << "the service's catalog";
        EXPECT_EQ(Row(name, "c.Uploaded, c.Editing"), own ? "1|0\n" : "0|0\n") << "one row, updated in place";
    }
}

// A collection's update: its local catalog entry keeps its content id and takes the new label, and the rows
// of its two items, found again by uuid after the download, are rewritten in place. The progress counts
// each item twice.
TEST_F(InfoAreaCloudPackages, ACollectionsUpdateRelabelsItsEntry) {
    const std::string dir = Materials() + "/k/box";
    ASSERT_NO_FATAL_FAILURE(UpdatableBox(dir));
    SCatalogLocation entry;
    {
        ProgressWindowWatch watch(*manager_);
        EXPECT_EQ(c_->UpdateWorkPackageFromCloud(ZTString(), 0, false, 1), 1);
        Pump();
        EXPECT_EQ(watch.shown->totals, std::vector<int64_t>{4});
        ASSERT_FALSE(watch.shown->positions.empty());
        EXPECT_EQ(watch.shown->positions.back(), 4);
    }
    GetMaterialFeatureController(material_)->GetLocation(0, entry);
    EXPECT_EQ(U(entry.label), "Box(2)");
    EXPECT_EQ(entry.contentId, 80);
    EXPECT_EQ(GetMaterialFeatureController(material_)->GetLocationCount(), 1);
    EXPECT_EQ(testkit::Sqlite3(CatalogPath(), "SELECT MaterialUuid, count(*) FROM MaterialModifier WHERE MaterialUuid "
                                              "LIKE 'box-%' GROUP BY MaterialUuid ORDER BY MaterialUuid;\n"),
              "box-a|1\nbox-b|1\n");
}

// An item's row the catalog does not take in a collection's update: the update stands, and the user
// hears once that the catalog is in use.
TEST_F(InfoAreaCloudPackages, AnItemRowTheCatalogRefusesInAnUpdateIsTold) {
    const std::string dir = Materials() + "/k/box";
    ASSERT_NO_FATAL_FAILURE(UpdatableBox(dir));
    testkit::Sqlite3(CatalogPath(), "CREATE TRIGGER refuse_item BEFORE UPDATE ON MaterialModifier WHEN "
                                    "OLD.MaterialUuid = 'box-a' BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    {
        testkit::ScriptedModal script;
        Answer(script, {intptr_t(OkCommand.Get())});
        EXPECT_EQ(c_->UpdateWorkPackageFromCloud(ZTString(), 0, false, 1), 1);
    }
    EXPECT_EQ(texts_, std::vector<std::string>{"a-catalog-in-use"});
}

// An update in the reservation mode takes the reserved elements out of the catalog; one whose rows the
// catalog keeps stays in the package with them, and the user hears that the catalog is in use.
TEST_F(InfoAreaCloudPackages, AReservedElementTheCatalogKeepsIsTold) {
    constexpr int32_t kReservationMode = 2;
    enum class Rows { Removed, Refused, None };
    for (const Rows kind : {Rows::Removed, Rows::Refused, Rows::None}) {
        const bool refused = kind == Rows::Refused;
        SCOPED_TRACE(static_cast<int>(kind));
        const std::string dir = Materials() + "/k/reserved" +
                                std::string(refused ? "-refused" : kind == Rows::None ? "-rowless" : "");
        {
            ZTCatalogData d;
            ASSERT_TRUE(d.CreateCatalog(Win(dir), Z("cat-box"), 1, Z("Box"), Z("1.0.0")));
            auto* top = d.AddGroup(nullptr, Z("Group"), Z("group"), false);
            for (const std::string item : {"box-a", "box-b"})
                AddCollectionItem(d, d.AddGroup(top, Z(""), Z("material"), false), dir, item);
            AsCatalogEntry(d.FindElement(nullptr, Z("box-a")))->reserveId = 5;
            SaveOwnedCollection(d, "80");
        }
        ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0));
        // A reserved element that never had a row is nothing the catalog keeps.
        for (const std::string item : {"box-a", "box-b"}) {
            if (kind == Rows::None && item == "box-a") continue;
            ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), Z(item), 1, 0));
        }
        ServeDocuments(testkit::ReadBytes(dir + "/catalog.xml"), testkit::ReadBytes(dir + "/info.xml"));
        WorkOn(*c_, dir, "");
        if (refused)
            testkit::Sqlite3(CatalogPath(), "CREATE TRIGGER refuse BEFORE DELETE ON MaterialModifier WHEN "
                                            "OLD.MaterialUuid = 'box-a' BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
        texts_.clear();
        {
            testkit::ScriptedModal script;
            if (refused) Answer(script, {intptr_t(OkCommand.Get())});
            EXPECT_EQ(c_->UpdateWorkPackageFromCloud(Z("5"), kReservationMode, false, 1), 1);
        }
        if (refused) testkit::Sqlite3(CatalogPath(), "DROP TRIGGER refuse;\n");
        EXPECT_EQ(texts_, refused ? std::vector<std::string>{"a-catalog-in-use"} : std::vector<std::string>{});
        EXPECT_EQ(testkit::Sqlite3(CatalogPath(), "SELECT MaterialUuid FROM MaterialModifier WHERE MaterialUuid LIKE 'box-%' "
                                                  "AND Path LIKE '%" + dir.substr(dir.rfind('/') + 1) + "' ORDER BY MaterialUuid;\n"),
                  refused ? "box-a\nbox-b\n" : "box-b\n");
        ZTCatalogData after;
        ZTString folder = Win(dir);
        ASSERT_EQ(after.Open(&folder, 1, ZTString()), 1);
        EXPECT_EQ(after.FindElement(nullptr, Z("box-a")) != nullptr, refused) << "the package's catalog agrees with the rows";
    }
}

// The user's entry the service has not got yet (no server id) is merged back into the service's catalog
// before anything can fail: an update whose rows cannot be written fails, but keeps the entry.
TEST_F(InfoAreaCloudPackages, AnUpdateThatFailsLaterKeepsTheUnsentEntries) {
    const std::string dir = Materials() + "/k/kept";
    const auto make = [&](const std::string& folder, bool withUnsent) {
        ZTCatalogData d;
        EXPECT_TRUE(d.CreateCatalog(Win(folder), Z("cat-kept"), 1, Z("Kept"), Z("1.0.0")));
        auto* top = d.AddGroup(nullptr, Z("Group"), Z("group"), false);
        top->uuid = Z("top-kept");
        auto* holder = d.AddGroup(top, Z(""), Z("material"), false);
        holder->uuid = Z("holder-kept");
        AddCollectionItem(d, holder, folder, "kept-a");
        if (withUnsent) AddCollectionItem(d, holder, folder, "kept-b");
        SaveOwnedCollection(d, "81");
    };
    // The service's catalog: the same collection without the entry made since.
    const std::string service = Materials() + "/scratch/kept";
    make(service, false);
    const std::string catalog = testkit::ReadBytes(service + "/catalog.xml"), info = testkit::ReadBytes(service + "/info.xml");
    std::filesystem::remove_all(Materials() + "/scratch");
    make(dir, true);
    ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0));
    for (const char* item : {"kept-a", "kept-b"}) ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), Z(item), 1, 0));
    ServeDocuments(catalog, info);
    WorkOn(*c_, dir, "");
    testkit::Sqlite3(CatalogPath(), "CREATE TRIGGER refuseUpdate BEFORE UPDATE ON MaterialModifier BEGIN SELECT RAISE(ABORT, 'full'); END;\n"
                                    "CREATE TRIGGER refuseInsert BEFORE INSERT ON MaterialModifier BEGIN SELECT RAISE(ABORT, 'full'); END;\n"
                                    "CREATE TRIGGER refuseDelete BEFORE DELETE ON MaterialModifier BEGIN SELECT RAISE(ABORT, 'full'); END;\n");
    EXPECT_EQ(c_->UpdateWorkPackageFromCloud(ZTString(), 0, false, 1), 0);
    testkit::Sqlite3(CatalogPath(), "DROP TRIGGER refuseUpdate; DROP TRIGGER refuseInsert; DROP TRIGGER refuseDelete;\n");
    ZTCatalogData after;
    ZTString folder = Win(dir);
    ASSERT_EQ(after.Open(&folder, 0, ZTString()), 1);
    EXPECT_NE(after.FindElement(nullptr, Z("kept-b")), nullptr) << "the unsent entry is kept";
    EXPECT_NE(after.FindElement(nullptr, Z("kept-a")), nullptr);
}

// The user's copy is read through its cache, which holds no dependents: the unsent entry merged back into
// the service's catalog keeps them.
TEST_F(InfoAreaCloudPackages, AnUnsentEntryOfACopyReadThroughItsCacheKeepsItsDependents) {
    const std::string dir = Materials() + "/k/deps";
    const auto make = [&](const std::string& folder, bool withUnsent) {
        ZTCatalogData d;
        EXPECT_TRUE(d.CreateCatalog(Win(folder), Z("cat-deps"), 1, Z("Deps"), Z("1.0.0")));
        auto* top = d.AddGroup(nullptr, Z("Group"), Z("group"), false);
        top->uuid = Z("top-deps");
        auto* holder = d.AddGroup(top, Z(""), Z("material"), false);
        holder->uuid = Z("holder-deps");
        AddCollectionItem(d, holder, folder, "deps-a");
        if (withUnsent) {
            AddCollectionItem(d, holder, folder, "deps-b");
            auto* dependents = new Q4TCatalogDependents;
            dependents->firstDependents = {Z("deps-a")};
            d.FindElement(nullptr, Z("deps-b"))->AddChild(dependents);
        }
        SaveOwnedCollection(d, "82");
    };
    const std::string service = Materials() + "/scratch/deps";
    make(service, false);
    const std::string catalog = testkit::ReadBytes(service + "/catalog.xml"), info = testkit::ReadBytes(service + "/info.xml");
    std::filesystem::remove_all(Materials() + "/scratch");
    make(dir, true);
    ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0));
    for (const char* item : {"deps-a", "deps-b"}) ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), Z(item), 1, 0));
    ServeDocuments(catalog, info);
    WorkOn(*c_, dir, "");
    ASSERT_TRUE(OpenCatalogData(Win(dir), 1, ZTString()));
    ASSERT_TRUE(std::filesystem::exists(dir + "/catalog.cac"));
    EXPECT_EQ(c_->UpdateWorkPackageFromCloud(ZTString(), 0, false, 1), 1);
    ZTCatalogData after;
    ZTString folder = Win(dir);
    ASSERT_EQ(after.Open(&folder, 0, ZTString()), 1);
    ASSERT_EQ(after.openedFromCache, 0);
    const Q4TCatalogElement* kept = after.FindElement(nullptr, Z("deps-b"));
    ASSERT_NE(kept, nullptr) << "the unsent entry is kept";
    EXPECT_NE(kept->FindChildByTag(Z("dependents")), nullptr) << "the unsent entry lost its dependents";
}

// The service's catalog that cannot be saved with the user's unsent entry merged in (a full disk at the
// merge's first write) does not stay: the user's documents are put back, entry and all.
TEST_F(InfoAreaCloudPackages, AMergeThatCannotBeSavedPutsTheUsersDocumentsBack) {
    const std::string dir = Materials() + "/k/aside";
    const auto make = [&](const std::string& folder, bool withUnsent) {
        ZTCatalogData d;
        EXPECT_TRUE(d.CreateCatalog(Win(folder), Z("cat-aside"), 1, Z("Aside"), Z("1.0.0")));
        auto* top = d.AddGroup(nullptr, Z("Group"), Z("group"), false);
        top->uuid = Z("top-aside");
        auto* holder = d.AddGroup(top, Z(""), Z("material"), false);
        holder->uuid = Z("holder-aside");
        AddCollectionItem(d, holder, folder, "aside-a");
        if (withUnsent) AddCollectionItem(d, holder, folder, "aside-b");
        SaveOwnedCollection(d, "82");
    };
    const std::string service = Materials() + "/scratch/aside";
    make(service, false);
    const std::string catalog = testkit::ReadBytes(service + "/catalog.xml"), info = testkit::ReadBytes(service + "/info.xml");
    std::filesystem::remove_all(Materials() + "/scratch");
    make(dir, true);
    const std::string catalogBefore = testkit::ReadBytes(dir + "/catalog.xml");
    ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0));
    ServeDocuments(catalog, info);
    WorkOn(*c_, dir, "");
    bool failed = false;
    SetCatalogSaveStepHook([&](const char* step) {
        if (failed || std::string(step) != "write catalog.xml") return;
        failed = true;
        throw std::runtime_error("no space left");
    });
    const int32_t answer = c_->UpdateWorkPackageFromCloud(ZTString(), 0, false, 1);
    SetCatalogSaveStepHook(nullptr);
    EXPECT_TRUE(failed) << "the merge's save was never tried";
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(testkit::ReadBytes(dir + "/catalog.xml"), catalogBefore) << "the user's catalog, byte for byte";
    ZTCatalogData after;
    ZTString folder = Win(dir);
    ASSERT_EQ(after.Open(&folder, 0, ZTString()), 1);
    EXPECT_NE(after.FindElement(nullptr, Z("aside-b")), nullptr) << "the unsent entry is kept";
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().string().find(".saving"), std::string::npos) << "no side file stays: " << e.path();
}

TEST_F(InfoAreaCloudPackages, AWaitingJobRefusesTheUpdateBeforeAnySignIn) {
    const std::string pkg = Cloudy("waiting", "47", "");
    const auto jobs = c_->GetJobManagementController();
    ASSERT_TRUE(jobs->AddCloudDownloadJob(Z("cat-waiting"), ZTString(), ZTString(), 0, 0, 0));
    jobs->GetTypedModel()->GetJobAt(0)->download->currentFolder = Win(pkg);
    WorkOn(*c_, pkg, "");
    EXPECT_EQ(c_->UpdateWorkPackageFromCloud(ZTString(), 0, false, 1), 3);
    EXPECT_EQ(Requests("/token"), 0u);
    // The window's update command asks the same and leaves no current item, whatever the answer.
    testkit::ScriptedModal script;
    Answer(script, {1});
    ZTEvent event;
    event.GetParameters().SetValue(kParamCollectionToUpdate.Get(), manager_->FindOrCreateModel(Win(pkg), ZTString(), 1, 0));
    auto view = std::make_shared<ZTView>();
    c_->GetView()->AddSubview(view);
    view->NotifyWith(kCmdUpdateCollection, event);
    view->RemoveFromParent();
    EXPECT_FALSE(c_->workCatalog);
    EXPECT_TRUE(IsEmpty(c_->workPath));
}

// While another program holds the document catalog's read side a sync switch, either way, is not stored:
// the user hears that the catalog is in use, the marker stays as it was and no job is queued.
TEST_F(InfoAreaCloudPackages, ADocumentSyncSwitchTheCatalogRefusesIsToldAndSendsNothing) {
    Sync(1);
    Account("900");
    const auto documents = c_->GetDocumentManageModel()->GetManager();
    for (const bool wasOn : {false, true}) {
        SCOPED_TRACE(wasOn);
        const std::string dir = DocumentPackage("held" + std::to_string(wasOn));
        if (wasOn) browsertest::WriteText(dir + "/cloud_sync.dat", "");
        const ZTString folder = Win(dir);
        auto catalog = OpenCatalogData(folder, 1, ZTString());
        SCatalogInfo info;
        ASSERT_TRUE(catalog && InitCatalogInfo(info) && catalog->ReadCatalogInfo(info, ZTString()));
        ASSERT_TRUE(documents->FindOrCreateModel(folder, info.uuid ? *info.uuid : ZTString(), true, false));
        ZTInterProcessLock other{ZTString("ReadDBProcessLockD")};
        ASSERT_TRUE(other.TimedLock(true, ZTTimeSecond(0.0)));
        {
            testkit::ScriptedModal script;
            Answer(script, {intptr_t(OkCommand.Get())});
            EXPECT_EQ(c_->ToggleDocumentCloudSync(folder, catalog, c_->GetJobListController()), 1);
        }
        other.Unlock(true);
        EXPECT_EQ(texts_, std::vector<std::string>{"a-catalog-in-use"});
        EXPECT_EQ(std::filesystem::exists(dir + "/cloud_sync.dat"), wasOn);
        EXPECT_EQ(Jobs(), "");
        texts_.clear();
    }
}

// A husk whose sync is switched off leaves the document catalog; one whose rows the catalog keeps stays
// registered, and the user hears that the catalog is in use.
TEST_F(InfoAreaCloudPackages, AHuskTheCatalogKeepsAfterItsSyncIsSwitchedOffIsTold) {
    Sync(1);
    Account("900");
    const auto documents = c_->GetDocumentManageModel()->GetManager();
    ZTString catalogPath;
    documents->GetCatalogPath(catalogPath);
    const std::string database = w32c::ToUnixPath(catalogPath.GetView(), true);
    // Every state of the catalog, and a catalog refusing the document's rows alone (no state row).
    std::vector<const testkit::SCatalogStateRow*> cases{nullptr};
    for (const auto& row : testkit::kCatalogStates) cases.push_back(&row);
    int n = 0;
    for (const testkit::SCatalogStateRow* row : cases) {
        SCOPED_TRACE(row ? row->name : "refused by the catalog");
        const bool kept = !row || row->state == testkit::CatalogState::kHeldByWrite;
        const std::string name = "husk" + std::to_string(n++);
        const std::string dir = DocumentPackage(name);
        browsertest::WriteText(dir + "/cloud_sync.dat", "");
        browsertest::WriteText(dir + "/cloud_husk.dat", "");
        const ZTString folder = Win(dir);
        auto catalog = OpenCatalogData(folder, 1, ZTString());
        SCatalogInfo info;
        ASSERT_TRUE(catalog && InitCatalogInfo(info) && catalog->ReadCatalogInfo(info, ZTString()));
        ASSERT_TRUE(documents->FindOrCreateModel(folder, info.uuid ? *info.uuid : ZTString(), true, false));
        const std::string rows = "SELECT count(*) FROM DocumentModifier WHERE Path LIKE '%" + name + "';\n";
        ASSERT_EQ(testkit::Sqlite3(database, rows), "1\n");
        if (!row)
            testkit::Sqlite3(database, "CREATE TRIGGER refuse BEFORE DELETE ON DocumentModifier BEGIN "
                                       "SELECT RAISE(ABORT, 'refused'); END;\n");
        {
            testkit::ScriptedModal script;
            if (kept) Answer(script, {intptr_t(OkCommand.Get())});
            std::optional<testkit::CatalogStateHold> state;
            if (row) state.emplace(*row, testkit::DocumentCatalogPlace("VANDREL", database));
            EXPECT_EQ(c_->ToggleDocumentCloudSync(folder, catalog, c_->GetJobListController()), 1);
        }
        if (!row) testkit::Sqlite3(database, "DROP TRIGGER refuse;\n");
        EXPECT_EQ(texts_, kept ? std::vector<std::string>{"a-catalog-in-use"} : std::vector<std::string>{});
        EXPECT_EQ(testkit::Sqlite3(database, rows), kept ? "1\n" : "0\n");
        if (!row || !kept) {
            EXPECT_FALSE(std::filesystem::exists(dir + "/cloud_sync.dat")) << "the sync is off";
        }
        texts_.clear();
    }
}

// A document's main data name and the temporary folder's path within the cloud's limit.
TEST_F(InfoAreaCloudPackages, ADocumentNameAtTheLimitPassesOneMoreIsRefused) {
    Sync(1);
    Account("900");
    ZTString temporary;
    GetSpecialFolderPath(temporary, 5);
    const int32_t allowed = 229 - temporary.GetLength();
    for (const int32_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        const std::string dir = DocumentPackage("d" + std::to_string(extra));
        const std::string name = std::string(size_t(allowed + extra - 4), 'n') + ".qvd";
        std::filesystem::rename(dir + "/page.qvd", dir + "/" + name);
        ZTCatalogData d;
        ZTString folder = Win(dir);
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        auto* item = d.FindElement(nullptr, Z(SPackageSpec().itemUuid));
        ASSERT_EQ(d.ReplaceFileRefs(item, 0, std::make_shared<ZTStringList>(Texts({(".\\" + name).c_str()})), 0, 0), 1);
        ASSERT_TRUE(d.Save());
        auto catalog = OpenCatalogData(folder, 1, ZTString());
        testkit::ScriptedModal script;
        if (extra) Answer(script, {1});
        EXPECT_EQ(c_->ToggleDocumentCloudSync(folder, catalog, c_->GetJobListController()), extra ? 6 : 1);
        EXPECT_EQ(texts_.size(), size_t(extra));
        if (extra) {
            EXPECT_EQ(texts_[0], "a-too-long " + std::to_string(allowed));
        }
        EXPECT_EQ(Jobs(), extra ? "" : "6,4");
        texts_.clear();
    }
}

// The job question for a material in the install folder never offers a download; a placeholder elsewhere
// with material synchronisation off is refused with its alert when opened.
TEST_F(InfoAreaCloudPackages, TheMaterialWindowsBranches) {
    Sync(0);
    ZTString install;
    GetMaterialInstallFolder(install);
    const std::string installed = w32c::ToUnixPath(install.GetView(), true) + "/held";
    std::filesystem::create_directories(installed);
    browsertest::WriteText(installed + "/cloud_husk.dat", "");
    ZTEvent question;
    question.GetParameters().SetStringValue(ParamMaterialPath, Win(installed));
    auto view = std::make_shared<ZTView>();
    c_->GetView()->AddSubview(view);
    view->NotifyWith(kCmdQueryMaterialJobFree, question);
    int32_t free = -1;
    question.GetParameters().GetIntValue(ParamJobFreeResult, free);
    EXPECT_EQ(free, 1) << "asked nothing, and no job concerns it";

    const std::string husk = Cloudy("husk", "48", "");
    browsertest::WriteText(husk + "/cloud_husk.dat", "");
    testkit::ScriptedModal script;
    Answer(script, {1});
    ZTEvent open;
    open.GetParameters().SetValue(kParamMaterialWindowModel.Get(), manager_->FindOrCreateModel(Win(husk), ZTString(), 1, 0));
    view->NotifyWith(kCmdMaterialListA, open);
    EXPECT_EQ(texts_, std::vector<std::string>{"a-sync-off"});
    texts_.clear();

    // Editing a plain material asks nothing and shows the edit page.
    for (const char* page : {"material_index.html", "material_detail.html", "material_edit.html"})
        browsertest::WriteText(pages_ + "/" + page, "<html></html>");
    const std::string plain = Cloudy("plain", "", "");
    ZTEvent edit;
    edit.GetParameters().SetValue(kParamMaterialWindowModel.Get(), manager_->FindOrCreateModel(Win(plain), ZTString(), 1, 0));
    view->NotifyWith(kCmdMaterialListD, edit);
    EXPECT_TRUE(texts_.empty());
    EXPECT_EQ(c_->pageMode, 3);

    // A catalog of catalogs without items: its alert, then the index page, and no expansion question.
    const std::string empty = Materials() + "/k/emptycat";
    std::filesystem::create_directories(empty);
    {
        ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(Win(empty), Z("cat-empty"), 1, Z("Empty"), Z("1.0.0")));
        d.AddGroup(nullptr, Z("Group"), Z("group"), false);
        ASSERT_TRUE(d.Save());
    }
    ASSERT_TRUE(manager_->FindOrCreateModel(Win(empty), ZTString(), 1, 0));
    testkit::ScriptedModal more;
    Answer(more, {1});
    ZTEvent expand;
    expand.GetParameters().SetValue(kParamMaterialWindowModel.Get(), manager_->FindOrCreateModel(Win(empty), ZTString(), 1, 0));
    view->NotifyWith(kCmdMaterialListE, expand);
    EXPECT_EQ(texts_, std::vector<std::string>{"a-empty"});
    view->RemoveFromParent();
}

// Synchronising one material from the window: a collection's status picture without its key answers 0,
// with an empty entry 1; with material synchronisation off a material outside the install folders is
// refused with its alert, one inside is only downloaded; the cloud mark finds its material by list id.
TEST_F(InfoAreaCloudPackages, SynchronisingOneMaterialFromTheWindow) {
    root_->LeaveLibraryNotWhole("a package folder is moved by hand behind the catalog");
    Sync(0);
    Account("900");
    auto view = std::make_shared<ZTView>();
    c_->GetView()->AddSubview(view);
    ZTEvent none;
    EXPECT_EQ(c_->HandleCommand([&]() -> ZTEvent& {
        none.SetKind(ControlNotificationEvent.Get());
        SetSenderId(none, kCmdCollectionDownload.Get());
        return none;
    }()), 0u);
    ZTEvent empty;
    empty.GetParameters().SetValue(ParamCollectionMaterial.Get(), std::shared_ptr<ZTMaterialModel>());
    view->NotifyWith(kCmdCollectionDownload, empty);

    const std::string outside = Cloudy("outside", "50", "");
    testkit::ScriptedModal script;
    Answer(script, {1});
    ZTEvent refused;
    refused.GetParameters().SetValue(ParamCollectionMaterial.Get(), manager_->FindOrCreateModel(Win(outside), ZTString(), 1, 0));
    view->NotifyWith(kCmdCollectionDownload, refused);
    EXPECT_EQ(texts_, std::vector<std::string>{"a-sync-off"});
    EXPECT_EQ(Jobs(), "");

    ZTString install;
    GetMaterialInstallFolder(install);
    const std::string inside = w32c::ToUnixPath(install.GetView(), true) + "/pre";
    std::filesystem::create_directories(std::filesystem::path(inside).parent_path());
    std::filesystem::rename(Cloudy("pre", "51", ""), inside);
    const auto model = manager_->FindOrCreateModel(Win(inside), ZTString(), 1, 0);
    ASSERT_TRUE(model);
    auto set = ZTMaterialSetModel::Create(manager_, ZTMaterialSetAttribute());
    set->AddEntry(model);
    GetMaterialFeatureController(material_)->SetSetModel(set);
    ZTEvent mark;
    mark.GetParameters().SetInt64Value(kParamListItemId.Get(), model->GetSerialNumber());
    view->NotifyWith(kCmdMaterialListCloudMark, mark);
    EXPECT_EQ(texts_.size(), 1u) << "no alert for the install folder";
    EXPECT_EQ(Jobs(), "6") << "only the download, no upload";
    view->RemoveFromParent();
}

// A close from outside while the members of a collection are looked up before a detach or an update: the
// command stops before the package changes, its documents and rows stay as they were, and it answers that
// it stopped, which its callers tell no one of.
TEST_F(InfoAreaCloudPackages, ACloseFromOutsideStopsADetachOrAnUpdateBeforeThePackageChanges) {
    SDrainAnswers drain;
    ProgressWindowWatch watch(*manager_);
    // Time passes while a member's rows are written.
    boost::signals2::scoped_connection writes = manager_->ConnectEvent(CatalogWriteBeginEvent.Get(), [](ZTEvent&) {
        w32c::clock::Advance(4000);
        return 0u;
    });
    const struct {
        const char* name;
        int32_t stopped;
        std::function<int32_t(ProbeController&)> run;
    } cases[] = {
        {"detach", RDInfoAreaController::kDetachStopped, [](ProbeController& c) { return c.DetachFromCloudContent(); }},
        {"update", RDInfoAreaController::kUpdateStopped, [](ProbeController& c) { return c.UpdateWorkPackageFromCloud(ZTString(), 0, true, 1); }},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const std::string dir = Materials() + "/k/" + t.name;
        {
            ZTCatalogData d;
            ASSERT_TRUE(d.CreateCatalog(Win(dir), Z(std::string("cat-") + t.name), 1, Z(t.name), Z("1.0.0")));
            auto* top = d.AddGroup(nullptr, Z("Group"), Z("group"), false);
            for (int i = 0; i < 4; ++i)
                AddCollectionItem(d, d.AddGroup(top, Z(""), Z("material"), false), dir, t.name + std::to_string(i));
            SaveOwnedCollection(d, "80");
            // The detach reads the owner's rights from the packed documents.
            ASSERT_TRUE(d.SavePacked());
        }
        // The members' rows are made by the walk itself.
        ASSERT_TRUE(manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0));
        const std::string catalog = testkit::ReadBytes(dir + "/catalog.xml");
        const std::string info = testkit::ReadBytes(dir + "/info.xml");
        const std::string owned = "SELECT count(*) FROM MaterialModifier WHERE MaterialContentId = 80;\n";
        const std::string rows = testkit::Sqlite3(CatalogPath(), owned);
        if (t.stopped == RDInfoAreaController::kDetachStopped)
            Account("900");
        else
            ServeDocuments(catalog, info);
        WorkOn(*c_, dir, "");
        SDrainAnswers::answer = SDrainAnswers::kCloseWaits;
        SDrainAnswers::turns = 0;
        EXPECT_EQ(t.run(*c_), t.stopped);
        SDrainAnswers::answer = SDrainAnswers::kQueueEmpty;
        EXPECT_GT(SDrainAnswers::turns, 0) << "the window never turned the loop";
        EXPECT_EQ(testkit::ReadBytes(dir + "/catalog.xml"), catalog);
        EXPECT_EQ(testkit::ReadBytes(dir + "/info.xml"), info);
        EXPECT_EQ(testkit::Sqlite3(CatalogPath(), owned), rows) << "the cloud identity stays in the rows";
        EXPECT_TRUE(texts_.empty());
    }

    // From the material window the stopped detach tells nothing and opens no edit page of the package.
    for (const char* page : {"material_index.html", "material_detail.html", "material_edit.html"})
        browsertest::WriteText(pages_ + "/" + page, "<html></html>");
    const std::string dir = Materials() + "/k/detach";
    const std::string catalog = testkit::ReadBytes(dir + "/catalog.xml");
    Account("900");
    c_->ResetWorkContext();
    c_->pageMode = 0;
    auto view = std::make_shared<ZTView>();
    c_->GetView()->AddSubview(view);
    testkit::ScriptedModal script;
    Answer(script, {Yes()});
    ZTEvent expand;
    expand.GetParameters().SetValue(kParamMaterialWindowModel.Get(), manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0));
    SDrainAnswers::answer = SDrainAnswers::kCloseWaits;
    view->NotifyWith(kCmdMaterialListE, expand);
    SDrainAnswers::answer = SDrainAnswers::kQueueEmpty;
    EXPECT_EQ(texts_, std::vector<std::string>{"q-expand"});
    EXPECT_NE(c_->pageMode, 3) << "no edit page";
    EXPECT_EQ(testkit::ReadBytes(dir + "/catalog.xml"), catalog);
    view->RemoveFromParent();
}

} // namespace
