// The hub's side of the cloud download: with the hub's hooks installed, a whole-account download against
// the fake web service leaves the material and document catalogs (read back by the sqlite3 tool) holding
// what the service lists, the digests of the catalog files as sha1sum has them, and a second download of
// the same listing changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTNamedString.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/jobs/CloudDownloadJob.h"
#include "framework/library/jobs/InstalledCheckJob.h"
#include "framework/library/jobs/PreinstallDownloadJob.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/ReferenceShapeKit.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "hub/app/RDCloudDownloadHooks.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"
#include "testkit/LoopbackServer.h"
#include "testkit/SiblingStates.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace jobtest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kToken = "tok-1";

std::string U8(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}
ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }

std::string Key(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "0000%04x-cccc-4ddd-8eee-%012x", n, n);
    return text;
}

class CloudDownloadHooks : public JobControllerTest {
protected:
    void SetUp() override {
        JobControllerTest::SetUp();
        SetUpTemporaryRoot(ZTString("{9A3C5E71-2B4D-4F68-8C19-D7E5A3B2C406}"));
        server = std::make_unique<testkit::LoopbackServer>("fake_web_service.py");
        setenv("QUILVANE_CA_FILE", server->CAFile().c_str(), 1);
        ResetSignInState();
        ResetServerConfiguration();
        const char* https = testkit::LoopbackServer::kHttps;
        nettest::InstallFrameworkStrings({{kSignInAddressId, server->Url(https, "/login")},
                                          {kTokenAddressId, server->Url(https, "/token")},
                                          {kWebAPIBaseAddressId, server->Url(https, "/api/")},
                                          {0x180018, "Materials"},
                                          {0x180085, "Downloads"},
                                          {0x130001, "Documents"}});
        SetUILocale(ZTString("ja"));
        SetLanguageCode(ZTString("jpn"));
        server->SetRoutes(
            R"({"/token": {"responses": [{"json": "{\"auth_token\": \"tok-1\", \"expires_in\": 3600, \"account_info\": {}}"}]}})");
        SetAuthToken(ZTString(kToken));
        root = w32c::DriveC() + "/hooks";
        fs::remove_all(root);
        for (const char* d : {"/Material", "/Document/DocumentDownload", "/mdb", "/ddb", "/Preference"})
            fs::create_directories(root + d);
        CreateNamedStrings();
        SetNamedString(MaterialFolder.Get(), W(root + "/Material"));
        SetNamedString(MaterialInstallFolder.Get(), W(root + "/Material/Install"));
        SetNamedString(MaterialInstall2Folder.Get(), W(root + "/Material/Install2"));
        SetNamedString(DocumentFolder.Get(), W(root + "/Document"));
        SetNamedString(PreferenceFolder.Get(), W(root + "/Preference"));
        CreatePreferenceManager();
        WriteAppConfig(std::make_shared<SAppConfig>());
        dbtest::RegisterPlainSources();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        materialCatalog = root + "/mdb/CatalogMaterial.cmdb";
        documentCatalog = root + "/ddb/CatalogDocument.cdb";
        controller->SetMaterialManageModel(ZTMaterialManageModel::Create(
            W(materialCatalog), W(root + "/mdb/MaterialFolderTag.mfta"), W(root + "/Common"), W(root + "/Material")));
        controller->SetDocumentManageModel(
            ZTDocumentManageModel::Create(W(documentCatalog), W(root + "/ddb/DocumentFolderTag.mfta"), W(root + "/Document")));
        Rhodane::InstallCloudDownloadHooks();
    }
    void TearDown() override {
        SetCloudDownloadServices(SCloudDownloadServices{});
        SetJobControllerCreatedHook(nullptr);
        controller.reset();
        DestroyPreferenceManager();
        ReleaseProcessLocks();
        DestroyDBSourceRegistry();
        server.reset();
        nettest::UninstallFrameworkStrings();
        fs::remove_all(root);
        ReleaseTemporaryRoot();
        ResetSignInState();
        ResetServerConfiguration();
        JobControllerTest::TearDown();
    }

    // Changes a content's catalog (made in the folder given) before it is packed.
    using CatalogShape = std::function<void(ZTCatalogData& catalog, Q4TCatalogItem* item, const std::string& folder)>;
    std::pair<std::string, std::string> CatalogBytes(const std::string& key, const CatalogShape& shape = nullptr) {
        const std::string folder = root + "/make/" + key;
        fs::create_directories(folder);
        ZTCatalogData data;
        EXPECT_TRUE(data.CreateCatalog(W(folder), ZTString(key.c_str()), 0, ZTString("Cat"), ZTString("2.0.2")));
        Q4TCatalogGroup* group = data.AddGroup(nullptr, ZTString("Group"), ZTString("material"), true);
        Q4TCatalogItem* item = data.AddItem(group, ZTString("Item"), ZTString("material"), true);
        if (shape) shape(data, item, folder);
        EXPECT_TRUE(data.SavePacked());
        std::pair<std::string, std::string> bytes{ReadBytes(folder + "/catalog.zip"), ReadBytes(folder + "/info.zip")};
        fs::remove_all(root + "/make");
        return bytes;
    }
    // One content of the seed: a catalog (changed by shape, when given), its info, a data file, a thumbnail
    // and the extra files given (path, bytes).
    std::string Content(int n, const std::string& type, int husk, const std::string& subPath = "", const std::string& revision = "12",
                        const CatalogShape& shape = nullptr,
                        const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        const auto catalog = CatalogBytes(Key(n), shape);
        auto file = [](const std::string& bytes) { return "{\"b64\": \"" + Base64(bytes) + "\", \"date\": \"2016/01/01 00:00:00\"}"; };
        return "{\"key\": " + nettest::Json(Key(n)) + ", \"name\": \"c" + std::to_string(n) + "\", \"content_type\": \"" + type +
               "\", \"revision\": " + nettest::Json(revision) + ", \"sub_path\": " + nettest::Json(subPath) + ", \"data_version\": \"2.0.2\", \"husk\": " + std::to_string(husk) +
               ", \"size\": " + std::string(husk ? "1099511627776" : "0") + ", \"files\": {\"catalog.zip\": " + file(catalog.first) +
               ", \"info.zip\": " + file(catalog.second) + ", \"data/a.png\": " + file("pixels " + Key(n)) +
               ", \"thumbnail/thumbnail.png\": " + file("thumb " + Key(n)) + ExtraFiles(extra, file) + "}}";
    }
    template <class File>
    static std::string ExtraFiles(const std::vector<std::pair<std::string, std::string>>& extra, const File& file) {
        std::string out;
        for (const auto& [path, bytes] : extra) out += ", " + nettest::Json(path) + ": " + file(bytes);
        return out;
    }
    // A story document of the other application: its data and a picture, no catalog; the hub packages it.
    std::string Story(int n) {
        auto file = [](const std::string& bytes) { return "{\"b64\": \"" + Base64(bytes) + "\", \"date\": \"2016/01/01 00:00:00\"}"; };
        return "{\"key\": " + nettest::Json(Key(n)) + ", \"name\": \"story" + std::to_string(n) +
               "\", \"content_type\": \"tamvoro\", \"revision\": \"3\", \"sub_path\": \"\", \"data_version\": \"1.0.0\", "
               "\"husk\": 0, \"size\": 0, \"files\": {\"story.tamv\": " + file("story " + Key(n)) +
               ", \"cover.png\": " + file("cover " + Key(n)) + "}}";
    }
    void Seed(const std::vector<std::string>& contents) {
        std::string json = "{\"owner\": \"" + std::string(kToken) + "\", \"contents\": [";
        for (size_t i = 0; i < contents.size(); ++i) json += (i ? "," : "") + contents[i];
        const std::string file = root + "/../seed.json";
        std::ofstream(file, std::ios::binary) << json + "]}";
        const std::string url = server->Url(testkit::LoopbackServer::kHttp, "/fake/seed");
        ASSERT_TRUE(testkit::RunProgram({"/usr/bin/python3", "-c",
                                         "import sys,urllib.request;urllib.request.urlopen(urllib.request.Request("
                                         "sys.argv[1],data=open(sys.argv[2],'rb').read(),method='POST'))",
                                         url, file}));
    }
    std::shared_ptr<ZTJobInfo> RunAll() {
        EXPECT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
        auto job = model->GetJobAt(model->GetCount() - 1);
        window->PumpUntil([&] { return job->ended.load() != 0; }, "the download", 120000);
        return job;
    }
    std::string Sql(const std::string& catalog, const std::string& sql) {
        if (!fs::exists(catalog)) return "";
        const std::string out = testkit::Sqlite3(catalog, sql + "\n", true);
        return out.find("no such table") != std::string::npos ? "" : out;
    }
    std::string MaterialRows() {
        return Sql(materialCatalog, "SELECT m.CatalogUuid || '|' || c.MaterialAlias FROM MaterialModifier m JOIN CatalogMetaData c "
                                    "ON c.ModifierID = m._ZT_ID ORDER BY m.CatalogUuid;");
    }

    settingstest::WithDatabaseSources sources;
    std::unique_ptr<testkit::LoopbackServer> server;
    std::string root, materialCatalog, documentCatalog;
};

TEST_F(CloudDownloadHooks, AWholeDownloadLeavesTheCatalogsHoldingWhatTheServiceLists) {
    Seed({Content(1, "material", 0), Content(2, "material", 1), Content(3, "content", 0), Content(4, "material", 0), Story(5)});
    auto job = RunAll();
    ASSERT_EQ(job->GetState(), kJobCompleted) << U8(job->GetNoticeText());
    // Plain packages 0, the placeholder 100.
    EXPECT_EQ(MaterialRows(), Key(1) + "|0\n" + Key(2) + "|100\n" + Key(4) + "|0\n");
    EXPECT_EQ(Sql(documentCatalog, "SELECT COUNT(*) FROM DocumentModifier;"), "2\n");
    EXPECT_EQ(Sql(documentCatalog, "SELECT COUNT(*) FROM DocumentModifier WHERE CatalogUuid = '" + Key(3) + "';"), "1\n");
    // The story became a document package around its data, kept in the download folder.
    std::string story;
    for (const auto& e : fs::recursive_directory_iterator(root + "/Document"))
        if (e.is_regular_file() && e.path().filename() == "story.tamv") story = e.path().string();
    ASSERT_FALSE(story.empty());
    EXPECT_EQ(ReadBytes(story), "story " + Key(5));
    EXPECT_EQ(story.rfind(root + "/Document/DocumentDownload/", 0), 0u) << story;
    // The digest the job asked the hub for is the catalog file's SHA-1 as sha1sum has it.
    std::string folder;
    for (const auto& e : fs::recursive_directory_iterator(root + "/Material"))
        if (e.is_directory() && e.path().filename() == Key(1)) folder = e.path().string();
    ASSERT_FALSE(folder.empty());
    ZTCatalogData catalog;
    ZTString f = W(folder);
    ASSERT_EQ(catalog.Open(&f, 0, ZTString()), 1);
    SCatalogCloudInfo cloud;
    ASSERT_EQ(catalog.ReadCloudInfoWithFiles(cloud), 1);
    std::string digest;
    for (const auto& e : cloud.files)
        if (U8(e.path).find("catalog.zip") != std::string::npos) digest = U8(e.hash);
    const std::string hashed = fs::exists(folder + "/catalog.xml") ? folder + "/catalog.xml" : folder + "/catalog.zip";
    ASSERT_TRUE(testkit::RunProgram({"/bin/sh", "-c", "sha1sum \"$1\" > \"$2\"", "sh", hashed, root + "/sum.txt"}));
    EXPECT_EQ(digest, ReadBytes(root + "/sum.txt").substr(0, 40));
    // The same listing again: found locally, nothing registered twice.
    const std::string before = MaterialRows();
    job = RunAll();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(MaterialRows(), before);
    EXPECT_EQ(Sql(documentCatalog, "SELECT COUNT(*) FROM DocumentModifier;"), "2\n");
}

class CloudDownloadShapes : public CloudDownloadHooks, public ::testing::WithParamInterface<testkit::SReferenceShape> {};

// A new content whose catalog holds a reference of each shape beside one to its own data: the download
// writes nothing outside the package, and registers the material as downloaded whole only when every
// file its catalog names is there.
TEST_P(CloudDownloadShapes, ANewMaterialIsRegisteredWholeOnlyWhenWhatItsCatalogNamesIsThere) {
    const auto shape = [&](ZTCatalogData& d, Q4TCatalogItem* item, const std::string& folder) {
        ASSERT_EQ(d.AddFileRefs(item, 0, packagetest::List({".\\data\\a.png"}), 0), 1);
        packagetest::AddShapedRefBeside(d, item, GetParam().shape, item, root + "/make", folder);
    };
    std::vector<std::pair<std::string, std::string>> extra;
    if (GetParam().shape == testkit::EReferenceShape::TwoRecordsOnePlace) extra.push_back({"shared.dat", "s"});
    Seed({Content(1, "material", 0, "", "12", shape, extra)});
    auto job = RunAll();
    EXPECT_FALSE(packagetest::WrittenOutside(root + "/Material")) << "written outside the package";
    if (MaterialRows().empty()) return;  // refused: nothing registered
    std::string folder;
    for (const auto& e : fs::recursive_directory_iterator(root + "/Material"))
        if (e.is_directory() && e.path().filename() == Key(1)) folder = e.path().string();
    ASSERT_FALSE(folder.empty());
    packagetest::ExpectInstalledWholeOnlyWhenNamedIsThere(folder, GetParam().namesFileThere);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CloudDownloadShapes, ::testing::ValuesIn(testkit::ReferenceShapes()));

// A downloaded document whose sync switch the catalog refuses is not reported as registered: the job
// ends failed instead of completed, with the switch as the catalog holds it.
TEST_F(CloudDownloadHooks, ADocumentSwitchTheCatalogRefusesFailsTheDownload) {
    Seed({Content(3, "content", 0)});
    ASSERT_EQ(RunAll()->GetState(), kJobCompleted);
    Seed({Content(6, "content", 0)});
    Sql(documentCatalog, "CREATE TRIGGER refuse BEFORE UPDATE OF CloudSync ON CatalogMetaData WHEN NEW.CloudSync = 1 BEGIN "
                         "SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(RunAll()->GetState(), kJobFailed);
    Sql(documentCatalog, "DROP TRIGGER refuse;");
    EXPECT_EQ(Sql(documentCatalog, "SELECT m.CatalogUuid, c.CloudSync FROM DocumentModifier m JOIN CatalogMetaData c "
                                   "ON c.ModifierID = m._ZT_ID ORDER BY m.CatalogUuid;"),
              Key(3) + "|1\n" + Key(6) + "|0\n");
}

// What a package keeps: its data and the user's own files, and its catalog files (whose bytes record each
// sync, and whose caches come and go).
std::map<std::string, std::string> Kept(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (auto& [name, bytes] : Snapshot(folder)) {
        if (name.rfind("data/", 0) == 0 || name == "mine.png") out[name] = bytes;
        else if (name.rfind("catalog.", 0) == 0 || name.rfind("info.", 0) == 0) out[name] = "present";
    }
    return out;
}

// The package folders holding a content's key under a root, with what they keep.
std::map<std::string, std::map<std::string, std::string>> PackagesOf(const std::string& root, const std::string& key) {
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_directory() && e.path().filename() == key) out[e.path().string()] = Kept(e.path().string());
    return out;
}

// Installed contents, a material at a fixed place and a document, with the user's own file added, are
// listed again at a newer revision whose data file does not come: under every state of the catalogs no
// package, catalog file or file of the user goes, and no second package of either is made.
TEST_F(CloudDownloadHooks, ACatalogThatCouldNotBeReadNeverTurnsAnInstalledContentIntoANewOne) {
    Seed({Content(7, "material", 0, "12/34"), Content(8, "content", 0)});
    ASSERT_EQ(RunAll()->GetState(), kJobCompleted);
    const std::string material = root + "/Material/12/34/" + Key(7);
    ASSERT_TRUE(fs::exists(material + "/catalog.zip") || fs::exists(material + "/catalog.xml"));
    std::ofstream(material + "/mine.png", std::ios::binary) << "the user's own";
    const auto documents = PackagesOf(root + "/Document", Key(8));
    ASSERT_EQ(documents.size(), 1u);
    const auto before = Kept(material);
    const std::string rows = MaterialRows();
    for (const auto& row : testkit::kCatalogStates) {
        Seed({Content(7, "material", 0, "12/34", "13"), Content(8, "content", 0, "", "13")});
        server->SetRoutes(
            R"({"/token": {"responses": [{"json": "{\"auth_token\": \"tok-1\", \"expires_in\": 3600, \"account_info\": {}}"}]}, )"
            R"("/api/cfile/*": {"responses": [{"service": true}, {"service": true}, {"status": 500}]}})");
        {
            testkit::CatalogStateHold materialState(row, testkit::MaterialCatalogPlace("VANDREL", materialCatalog));
            testkit::CatalogStateHold documentState(row, testkit::DocumentCatalogPlace("VANDREL", documentCatalog));
            RunAll();
        }
        EXPECT_EQ(Kept(material), before) << row.name;
        EXPECT_EQ(PackagesOf(root + "/Document", Key(8)), documents) << row.name;
        EXPECT_EQ(PackagesOf(root + "/Material", Key(7)).size(), 1u) << row.name;
        EXPECT_EQ(MaterialRows(), rows) << row.name;
    }
}

// The pre-install revision: what a run reads is kept for the process and answers the installed check;
// its save writes the preferences and starts the uuid substitution once.
TEST_F(CloudDownloadHooks, TheRevisionReadIsKeptForTheInstalledCheckAndItsSaveStartsTheSubstitution) {
    Rhodane::SetCloudPreinRevision(ZTString());
    // The hub's own key of the preference folder, as the application registers it.
    SetNamedString(Rhodane::PreferenceFolderId.Get(), W(root + "/Preference"));
    auto ask = [&](const ZTIdentifier& kind, const char* revision = nullptr) {
        ZTEvent event(kind.Get());
        if (revision) {
            event.GetParameters().SetStringValue(PreinstallRevisionKey, ZTString(revision));
            event.GetParameters().SetUnsignedValue(PreinstallVelmoraKey, 1);
        }
        controller->SendToUIThread(event);
        ZTString answer;
        event.GetParameters().GetStringValue(PreinstallRevisionKey, answer);
        return U8(answer);
    };
    const std::string status = root + "/Preference/runUUIDSubstitutionStatus.dat";
    fs::remove(status);
    EXPECT_EQ(ask(InstalledCheckRevisionEvent), "") << "nothing read yet";
    ask(WritePreinstallStateEvent, "r7");
    EXPECT_EQ(ReadBytes(status), "1") << "the first save starts the substitution";
    EXPECT_EQ(ask(InstalledCheckRevisionEvent), "") << "a save is not a read";
    EXPECT_EQ(ask(ReadPreinstallRevisionEvent), "r7");
    EXPECT_EQ(ask(InstalledCheckRevisionEvent), "r7");
    ask(WritePreinstallStateEvent, "r8");
    EXPECT_EQ(ReadBytes(status), "1") << "a later save leaves the started substitution alone";
    EXPECT_EQ(ask(InstalledCheckRevisionEvent), "r7") << "until the next read";
    EXPECT_EQ(ask(ReadPreinstallRevisionEvent), "r8");
    EXPECT_EQ(ask(InstalledCheckRevisionEvent), "r8");
    Rhodane::SetCloudPreinRevision(ZTString());
}

} // namespace
