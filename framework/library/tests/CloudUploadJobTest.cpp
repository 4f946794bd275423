// The cloud upload job against the fake web service, on the real job thread and the real clock (the
// commit polls on the test clock), with real material and document catalogs read back by the sqlite3 tool:
// a new package is created on the service file by file, an update sends only what changed, conflicts and
// newer service revisions refuse the update, removals delete the service's copy, and no file outside its
// package is ever sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/jobs/CloudDownloadJob.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/CloudUploadJob.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudFeature.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/CheckerFindings.h"
#include "testkit/CloudRecordChecker.h"
#include "testkit/CloudFileKeys.h"
#include "testkit/LoopbackServer.h"
#include "testkit/ServiceReplies.h"
#include "testkit/SiblingStates.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace jobtest;
using packagetest::U8;
namespace fs = std::filesystem;

namespace {

constexpr const char* kToken = "tok-up";
const std::string kTokenRoute =
    R"("/token": {"responses": [{"json": "{\"auth_token\": \"tok-up\", \"expires_in\": 3600, \"account_info\": {}}"}]})";

ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }
std::string U(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

std::string Key(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "7a2c%04x-aaaa-4bbb-8ccc-%012x", n, n);
    return text;
}

std::shared_ptr<ZTStringList> List(std::initializer_list<const char*> paths) {
    auto list = std::make_shared<ZTStringList>();
    for (const char* p : paths) list->push_back(std::make_shared<ZTString>(p));
    return list;
}

class CloudUploadJob : public JobControllerTest {
protected:
    void SetUp() override {
        JobControllerTest::SetUp();
        SetUpTemporaryRoot(ZTString("{9C41E2B7-5D3A-4F18-A6E0-2B7D94C1F35A}"));
        server = std::make_unique<testkit::LoopbackServer>("fake_web_service.py");
        setenv("QUILVANE_CA_FILE", server->CAFile().c_str(), 1);
        ResetSignInState();
        ResetServerConfiguration();
        const char* https = testkit::LoopbackServer::kHttps;
        nettest::InstallFrameworkStrings({{kSignInAddressId, server->Url(https, "/login")},
                                          {kTokenAddressId, server->Url(https, "/token")},
                                          {kWebAPIBaseAddressId, server->Url(https, "/api/")},
                                          {kServerConfigurationAddressId, server->Url(https, "/config/%s.xml")},
                                          {0x33002D, "Signing in failed."},
                                          {0x33002E, "Newer on the service."},
                                          {0x330031, "External items."},
                                          {0x330032, "Refused data."},
                                          {0x33003A, "Some contents failed."},
                                          {0x33003B, "Not confirmed."},
                                          {0x33003D, "Passed over:"},
                                          {0x33003F, "Renders not sent:"}});
        SetUILocale(ZTString("ja"));
        SetLanguageCode(ZTString("jpn"));
        Routes("");
        SetAuthToken(ZTString(kToken));
        root = w32c::DriveC() + "/cloudup";
        fs::remove_all(root);
        for (const char* d : {"/Material", "/Document", "/mdb", "/ddb", "/Preference"}) fs::create_directories(root + d);
        CreateNamedStrings();
        SetNamedString(MaterialFolder.Get(), W(root + "/Material"));
        SetNamedString(DocumentFolder.Get(), W(root + "/Document"));
        SetNamedString(PreferenceFolder.Get(), W(root + "/Preference"));
        for (auto [id, d] : std::vector<std::pair<ZTIdentifier*, const char*>>{
                 {&MaterialInstallFolder, "/Material/Install"}, {&MaterialInstall2Folder, "/Material/Install2"},
                 {&MaterialUpdateFolder, "/Material/Update"}, {&MaterialUpdateCatalogFolder, "/Material/UpdateCatalog"},
                 {&CommonInstallFolder, "/Common/Install"}, {&DocumentUpdateFolder, "/Document/Update"}}) {
            fs::create_directories(root + d);
            SetNamedString(id->Get(), W(root + d));
        }
        fs::create_directories(root + "/Common/Material");
        SetNamedString(CommonMaterialFolder.Get(), W(root + "/Common/Material"));
        // The packages are written with archive version 2.0.2, which this program reads.
        SetCurrentCatalogVersion(ZTString("2.0.5"));
        dbtest::RegisterPlainSources();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        CreatePreferenceManager();
        SetConfigWriterFlag(1);
        SetCloudFeatureOn(true);
        Configure(1, 1);
        materialCatalog = root + "/mdb/CatalogMaterial.cmdb";
        documentCatalog = root + "/ddb/CatalogDocument.cdb";
        controller->SetMaterialManageModel(ZTMaterialManageModel::Create(
            W(materialCatalog), W(root + "/mdb/MaterialFolderTag.mfta"), W(root + "/Common/Material"), W(root + "/Material")));
        controller->SetDocumentManageModel(ZTDocumentManageModel::Create(W(documentCatalog),
                                                                         W(root + "/ddb/DocumentFolderTag.mfta"),
                                                                         W(root + "/Document")));
        InstallCloudUploadStarters();
        slots.push_back(std::make_unique<ZTEventSlot>([this](ZTEvent& e) -> uint32_t {
            ZTString path;
            e.GetParameters().GetStringValue(FileDigestKey, path);
            ++digests;
            std::ifstream in(U(path), std::ios::binary);
            e.GetParameters().SetStringValue(FileDigestKey, in ? ZTString(Sha1Hex(ReadBytes(U(path))).c_str()) : ZTString());
            return 1;
        }));
        controller->GetEventSender().ConnectKind(*slots.back(), ComputeFileDigestEvent.Get());
    }
    void TearDown() override {
        SetCanvasExternalItemsTest(nullptr);
        slots.clear();
        controller.reset();
        DestroyPreferenceManager();
        SetCloudFeatureOn(false);
        SetConfigWriterFlag(0);
        ReleaseProcessLocks();
        DestroyDBSourceRegistry();
        server.reset();
        nettest::UninstallFrameworkStrings();
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckCloudRecordsBelow(root), "\n  "), "")
            << "a cloud record the test left is not whole";
        fs::remove_all(root);
        ReleaseTemporaryRoot();
        ResetSignInState();
        ResetServerConfiguration();
        JobControllerTest::TearDown();
    }

    void Configure(uint32_t material, uint32_t documents) {
        auto record = std::make_shared<SAppConfig>();
        record->useCloudSync = documents;
        record->useCloudSyncMaterial = material;
        WriteAppConfig(record);
    }
    void Routes(const std::string& more) { server->SetRoutes("{" + kTokenRoute + (more.empty() ? "" : ", " + more) + "}"); }

    // A material package below the material root with the files (relative path -> bytes), data and
    // thumbnail references in its catalog, registered with the entry kind.
    std::string Package(int n, const std::vector<std::pair<std::string, std::string>>& files, int32_t alias = 0) {
        const std::string folder = root + "/Material/12/34/" + Key(n);
        fs::create_directories(folder);
        ZTCatalogData data;
        EXPECT_TRUE(data.CreateCatalog(W(folder), ZTString(Key(n).c_str()), 0, ZTString(("pkg" + std::to_string(n)).c_str()),
                                       ZTString("2.0.2")));
        Q4TCatalogGroup* group = data.AddGroup(nullptr, ZTString("Group"), ZTString("material"), false);
        group->uuid = ZTString(("g-" + Key(n)).c_str());
        Q4TCatalogItem* item = data.AddItem(group, ZTString("Item"), ZTString("tone"), false);
        item->uuid = ZTString(("it-" + Key(n)).c_str());
        for (const auto& [relative, bytes] : files) {
            const std::string local = folder + "/" + relative;
            if (!bytes.empty() || relative.find("..") == std::string::npos) {
                if (relative.find("..") == std::string::npos && relative[0] != '/') {
                    fs::create_directories(fs::path(local).parent_path());
                    std::ofstream(local, std::ios::binary) << bytes;
                }
            }
            std::string windows = relative[0] == '/' ? U8(W(relative)) : ".\\" + relative;
            for (char& c : windows)
                if (c == '/' && relative[0] != '/') c = '\\';
            const int32_t kind = relative.rfind("thumbnail/", 0) == 0 ? 1 : 0;
            auto list = std::make_shared<ZTStringList>();
            list->push_back(std::make_shared<ZTString>(windows.c_str()));
            EXPECT_EQ(data.AddFileRefs(item, kind, list, 0), 1) << relative;
        }
        // The user's own package: uploadable, kept packed as the service keeps it.
        data.GetCatalogElement()->uploadable = 1;
        EXPECT_TRUE(data.SavePacked());
        SCatalogInfo info;
        InitCatalogInfo(info);
        EXPECT_EQ(data.ReadCatalogInfo(info, ZTString()), 1);
        auto manager = controller->GetMaterialManageModel()->GetManager();
        EXPECT_TRUE(manager->AddMaterial(W(folder), info, 1, alias, 0, 1, 0, 0, 0)) << "registered";
        return folder;
    }
    // Runs the job that was just added to its end.
    std::shared_ptr<ZTJobInfo> Run(const std::string& key, bool expectAdded = true, uint64_t limitMs = 120000) {
        const int32_t before = model->GetCount();
        EXPECT_TRUE(controller->AddCloudUploadJob(ZTString(key.c_str()), 0));
        if (expectAdded) {
            EXPECT_EQ(model->GetCount(), before + 1);
        }
        auto job = model->GetJobAt(model->GetCount() - 1);
        if (!job) return job;
        window->PumpUntil([&] { return job->ended.load() != 0 || job->GetState() == kJobPaused; }, "the upload's end",
                          limitMs);
        return job;
    }
    // A pass meeting no fault, at real time-outs: the stall tables' cut ones would fail it on a loaded machine.
    std::shared_ptr<ZTJobInfo> RunHealthy(const std::string& key) {
        const SRealHTTPTimeoutsForTests real;
        return Run(key);
    }
    // The service's content of the key with its files, or none.
    std::vector<SCloudContentInfo> Service(const std::string& key) {
        const SRealHTTPTimeoutsForTests real;
        ZTString message;
        std::vector<SCloudContentInfo> found;
        EXPECT_EQ(FetchContentList(message, found, ZTString(kToken), ZTString(), ZTString(), ZTString(key.c_str()), 0, 10, 1,
                                   true, false),
                  1)
            << U8(message);
        return found;
    }
    // The service's bytes of one file of a content.
    std::string ServiceFile(const SCloudContentInfo& c, const std::string& fileKey) {
        const std::string target = root + "/fetched.bin";
        fs::remove(target);
        ZTString message;
        EXPECT_EQ(DownloadCloudFile(message, W(target), ZTString(kToken), c.contentId, ZTString(fileKey.c_str()), false,
                                    false, 0, nullptr),
                  1)
            << fileKey;
        return ReadBytes(target);
    }
    static std::map<std::string, std::string> Versions(const SCloudContentInfo& c) {
        std::map<std::string, std::string> out;
        for (const auto& f : c.files) out[U8(CloudFileKey(f))] = U8(f.versionId);
        return out;
    }
    SCatalogCloudInfo Stored(const std::string& folder) {
        ZTCatalogData catalog;
        ZTString f = W(folder);
        SCatalogCloudInfo cloud;
        EXPECT_EQ(catalog.Open(&f, 1, ZTString()), 1);
        catalog.ReadCloudInfoWithFiles(cloud);
        return cloud;
    }
    // The material listing's pages asked for since the capture numbered from.
    size_t MaterialListingPages(size_t from) const {
        size_t pages = 0;
        const auto all = server->Captures();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].path == "/api/content" && all[i].query.find("content_type=material") != std::string::npos &&
                all[i].query.find("offset=") != std::string::npos)
                ++pages;
        return pages;
    }
    // A document of the user's removed locally (entry kind 201), registered with cloud sync on, its folder gone.
    void RemovedDocument(int n) {
        const std::string doc = root + "/Document/55/66/" + Key(n);
        fs::create_directories(doc);
        ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(W(doc), ZTString(Key(n).c_str()), 2, ZTString("Doc"), ZTString("2.0.2")));
        Q4TCatalogGroup* group = d.AddGroup(nullptr, ZTString("Group"), ZTString("document"), false);
        Q4TCatalogItem* item = d.AddItem(group, ZTString("Item"), ZTString("page"), false);
        item->uuid = ZTString(("it-" + Key(n)).c_str());
        std::ofstream(doc + "/page.qvd") << "pages";
        ASSERT_EQ(d.AddFileRefs(item, 0, List({".\\page.qvd"}), 0), 1);
        ASSERT_TRUE(d.Save());
        SCatalogInfo info;
        InitCatalogInfo(info);
        ASSERT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
        auto documents = controller->GetDocumentManageModel()->GetManager();
        auto removed = documents->AddDocument(W(doc), W(doc + "/page.qvd"), info, true, 201, false, true, false, false, false);
        ASSERT_TRUE(removed);
        documents->SetCloudSync(*removed, 1, true, false);
        fs::remove_all(doc);
    }
    size_t CountCaptures(const std::string& prefix, size_t from = 0) const {
        size_t n = 0;
        const auto all = server->Captures();
        for (size_t i = from; i < all.size(); ++i) n += all[i].path.rfind(prefix, 0) == 0;
        return n;
    }

    // A listing answer of one content as the service words it, with the files a package of Package's with
    // "data/a.png" sends.
    static std::string ListingXml(const std::string& id, const std::string& key, int lock, int enable) {
        return "<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?><response errno=\\\"0\\\"><total>1</total><Content><id>" + id +
               "</id><name>n</name><revision>7</revision><key>" + key + "</key><contentType>material</contentType><lock>" +
               std::to_string(lock) + "</lock><enable>" + std::to_string(enable) +
               "</enable><cfiles><cfile lastModified=\\\"2026/01/01 00:00:00\\\" versionId=\\\"v1\\\" size=\\\"5\\\">data/a.png</cfile>"
               "<cfile lastModified=\\\"2026/01/01 00:00:00\\\" versionId=\\\"v2\\\" size=\\\"5\\\">catalog.zip</cfile>"
               "<cfile lastModified=\\\"2026/01/01 00:00:00\\\" versionId=\\\"v3\\\" size=\\\"5\\\">info.zip</cfile></cfiles></Content></response>";
    }
    static std::string Responses(const std::vector<std::string>& xmls) {
        std::string out = "{\"responses\": [";
        for (size_t i = 0; i < xmls.size(); ++i) out += std::string(i ? "," : "") + "{\"xml\": \"" + xmls[i] + "\"}";
        return out + "]}";
    }
    std::string Post(const std::string& what, const std::string& json) {
        const std::string file = root + "/../post.json";
        std::ofstream(file, std::ios::binary) << json;
        EXPECT_TRUE(testkit::RunProgram({"/usr/bin/python3", "-c",
                                         "import sys,urllib.request;urllib.request.urlopen(urllib.request.Request("
                                         "sys.argv[1],data=open(sys.argv[2],'rb').read(),method='POST'))",
                                         server->Url(testkit::LoopbackServer::kHttp, "/fake/" + what), file}))
            << what;
        return file;
    }

    // The user edits a file of the package: new bytes, a modification time the given hours ahead.
    static void Edit(const std::string& folder, const std::string& relative, const std::string& bytes, int hours) {
        std::ofstream(folder + "/" + relative, std::ios::binary | std::ios::trunc) << bytes;
        fs::last_write_time(folder + "/" + relative, fs::file_time_type::clock::now() + std::chrono::hours(hours));
    }
    // The user takes a file out of the package's catalog and deletes it.
    static void Drop(const std::string& folder, const std::string& relative) {
        ZTCatalogData data;
        ZTString f = W(folder);
        ASSERT_EQ(data.Open(&f, 0, ZTString()), 1);
        auto* files = const_cast<Q4TCatalogFiles*>(FindFilesTable(data.documents.GetArchive()));
        ASSERT_TRUE(files);
        std::string windows = ".\\" + relative;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        auto ids = std::make_shared<ZTStringList>();
        for (const auto& [id, entry] : files->entries)
            if (!entry.paths.empty() && U8(entry.paths.front()) == windows) ids->push_back(std::make_shared<ZTString>(id));
        ASSERT_EQ(ids->size(), 1u) << relative;
        ASSERT_TRUE(data.RemoveFileEntries(ids, 1));
        ASSERT_TRUE(data.SavePacked());
        fs::remove(folder + "/" + relative);
    }
    // One package's upload with the fault scripted on the route, then a healthy one of the package alone:
    // the first ends failed or with its notice, the second completes.
    void FaultThenHeal(const std::string& what, const std::string& route, const std::string& response,
                       const std::string& faultedKey, const std::string& key) {
        Routes("\"" + route + "\": {\"responses\": [" + response + "]}");
        auto job = Run(faultedKey, true, 600000);
        ASSERT_TRUE(job) << what;
        EXPECT_TRUE(job->GetState() == kJobFailed ||
                    (job->GetState() == kJobCompleted && !U8(job->GetNoticeText()).empty()))
            << what << ": state " << job->GetState() << " without its notice";
        Routes("");
        job = RunHealthy(key);
        EXPECT_EQ(job->GetState(), kJobCompleted) << what << ": " << U8(job->GetErrorText()) << " / "
                                                  << U8(job->GetNoticeText());
    }
    // The keys of the service's files of a content.
    std::set<std::string> ServiceKeys(const std::string& key) {
        std::set<std::string> out;
        for (const auto& c : Service(key))
            for (const auto& f : c.files) out.insert(U8(CloudFileKey(f)));
        return out;
    }

public:
    std::shared_ptr<ZTDocumentManager> Documents() { return controller->GetDocumentManageModel()->GetManager(); }

protected:
    settingstest::WithDatabaseSources sources;
    std::unique_ptr<testkit::LoopbackServer> server;
    std::vector<std::unique_ptr<ZTEventSlot>> slots;
    std::string root, materialCatalog, documentCatalog;
    int digests = 0;
};

TEST_F(CloudUploadJob, ANewPackageIsCreatedAndThenUpdatedFileByFile) {
    const std::string folder = Package(1, {{"data/a.png", "pixels a"}, {"data/b.png", "pixels b"},
                                           {"thumbnail/thumbnail.png", "thumb"}});
    auto job = Run(Key(1));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << " / " << U8(job->GetNoticeText());
    EXPECT_EQ(CountCaptures("/api/upload/post"), 1u);
    EXPECT_EQ(CountCaptures("/api/upload/commit/"), 1u);
    auto found = Service(Key(1));
    ASSERT_EQ(found.size(), 1u);
    for (const auto& [key, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"data/a.png", "pixels a"}, {"data/b.png", "pixels b"}, {"thumbnail/thumbnail.png", "thumb"}})
        EXPECT_EQ(ServiceFile(found[0], key), bytes) << key;
    EXPECT_EQ(ServiceFile(found[0], "catalog.zip"), ReadBytes(folder + "/catalog.zip"));
    // The package records the content with a stamp per file and the catalog files' digests.
    SCatalogCloudInfo cloud = Stored(folder);
    EXPECT_EQ(U8(cloud.contentId), U8(found[0].contentId));
    EXPECT_EQ(U8(cloud.revision), U8(found[0].revision));
    std::set<std::string> stamped;
    for (const auto& f : cloud.files) {
        if (U8(f.localDate).size() == 14u) stamped.insert(U8(CloudFileKey(f.path)));
        if (U8(CloudFileKey(f.path)) == "thumbnail/thumbnail.png") {
            EXPECT_EQ(U8(f.hash), Sha1Hex("thumb"));
        }
        if (U8(CloudFileKey(f.path)) == "data/a.png") {
            EXPECT_TRUE(f.hash.GetLength() == 0) << "no digest of data files";
        }
    }
    EXPECT_TRUE(stamped.count("data/a.png") && stamped.count("data/b.png") && stamped.count("thumbnail/thumbnail.png"));
    EXPECT_EQ(ReadBytes(folder + "/cloudSyncAlready"), "1");
    EXPECT_FALSE(fs::exists(folder + "/runningjob"));
    const auto before = Versions(found[0]);

    // a.png changes, c.png is new, b.png leaves the catalog.
    std::ofstream(folder + "/data/a.png", std::ios::binary) << "pixels a, second";
    fs::last_write_time(folder + "/data/a.png", fs::file_time_type::clock::now() + std::chrono::hours(1));
    std::ofstream(folder + "/data/c.png", std::ios::binary) << "pixels c";
    {
        ZTCatalogData data;
        ZTString f = W(folder);
        ASSERT_EQ(data.Open(&f, 0, ZTString()), 1);
        auto* files = const_cast<Q4TCatalogFiles*>(FindFilesTable(data.documents.GetArchive()));
        ASSERT_TRUE(files);
        auto ids = std::make_shared<ZTStringList>();
        for (const auto& [id, entry] : files->entries)
            if (!entry.paths.empty() && U8(entry.paths.front()) == ".\\data\\b.png") ids->push_back(std::make_shared<ZTString>(id));
        ASSERT_EQ(ids->size(), 1u);
        ASSERT_TRUE(data.RemoveFileEntries(ids, 1));
        Q4TCatalogItem* item = data.GetItemAt(nullptr, 0, 0);
        ASSERT_EQ(data.AddFileRefs(item, 0, List({".\\data\\c.png"}), 0), 1);
        ASSERT_TRUE(data.SavePacked());
    }
    const size_t mark = server->Captures().size();
    job = Run(Key(1));
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << " / " << U8(job->GetNoticeText());
    EXPECT_EQ(CountCaptures("/api/upload/post", mark), 0u) << "the content is known";
    EXPECT_EQ(CountCaptures("/api/upload/begin/", mark), 1u);
    EXPECT_EQ(CountCaptures("/api/upload/removes/", mark), 1u);
    found = Service(Key(1));
    ASSERT_EQ(found.size(), 1u);
    const auto after = Versions(found[0]);
    EXPECT_EQ(after.count("data/b.png"), 0u) << "the file gone locally is removed";
    EXPECT_EQ(ServiceFile(found[0], "data/a.png"), "pixels a, second");
    EXPECT_EQ(ServiceFile(found[0], "data/c.png"), "pixels c");
    EXPECT_NE(after.at("data/a.png"), before.at("data/a.png"));
    EXPECT_EQ(after.at("thumbnail/thumbnail.png"), before.at("thumbnail/thumbnail.png")) << "an unchanged file is not sent";
    cloud = Stored(folder);
    EXPECT_EQ(U8(cloud.revision), U8(found[0].revision)) << "the catalogs in line with the service";
    EXPECT_EQ(testkit::Sqlite3(materialCatalog, "SELECT m.CatalogUuid || '|' || c.MaterialAlias FROM MaterialModifier m JOIN "
                                                "CatalogMetaData c ON c.ModifierID = m._ZT_ID;\n",
                               true),
              Key(1) + "|0\n");
}

TEST_F(CloudUploadJob, ANewerRevisionOrAFileChangedOnBothSidesRefusesTheUpdate) {
    const std::string folder = Package(2, {{"data/a.png", "one"}});
    ASSERT_EQ(Run(Key(2))->GetState(), kJobCompleted);
    auto changeLocally = [&](const char* bytes, int hours) {
        std::ofstream(folder + "/data/a.png", std::ios::binary) << bytes;
        fs::last_write_time(folder + "/data/a.png", fs::file_time_type::clock::now() + std::chrono::hours(hours));
    };
    auto change = [&](const std::string& revision, bool withFile) {
        const std::string file = root + "/../change.json";
        std::string files = withFile ? "{\"data/a.png\": {\"b64\": \"" + Base64("theirs") + "\", \"date\": \"2030/01/01 00:00:00\"}}" : "{}";
        std::ofstream(file, std::ios::binary) << "{\"key\": \"" + Key(2) + "\", \"revision\": \"" + revision +
                                                    "\", \"files\": " + files + "}";
        ASSERT_TRUE(testkit::RunProgram({"/usr/bin/python3", "-c",
                                         "import sys,urllib.request;urllib.request.urlopen(urllib.request.Request("
                                         "sys.argv[1],data=open(sys.argv[2],'rb').read(),method='POST'))",
                                         server->Url(testkit::LoopbackServer::kHttp, "/fake/change"), file}));
    };
    const std::string revision = U8(Stored(folder).revision);
    // A file changed on both sides at the stored revision.
    change(revision, true);
    changeLocally("mine", 2);
    auto job = Run(Key(2));
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetNoticeText()), "Newer on the service.") << "the conflict check";
    EXPECT_EQ(ServiceFile(Service(Key(2))[0], "data/a.png"), "theirs") << "nothing sent";
    // A newer revision on the service.
    change(std::to_string(std::stoi(revision) + 5), false);
    changeLocally("mine again", 3);
    job = Run(Key(2));
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetNoticeText()), "Newer on the service.");
    EXPECT_EQ(CountCaptures("/api/upload/begin/"), 0u) << "neither update began";
}

// A whole upload that could not send a package, because the service holds a newer revision or its begin
// was refused as for one, ends failed with the notice as the single upload does, and goes on with the rest.
TEST_F(CloudUploadJob, AWholeUploadThatCouldNotSendAPackageFails) {
    const std::string newer = Package(80, {{"data/a.png", "one"}}), refused = Package(81, {{"data/a.png", "two"}});
    ASSERT_EQ(Run("")->GetState(), kJobCompleted);
    Post("change", "{\"key\": \"" + Key(80) + "\", \"revision\": \"" +
                       std::to_string(std::stoi(U8(Stored(newer).revision)) + 5) + "\", \"files\": {}}");
    for (const auto& folder : {newer, refused}) {
        Edit(folder, "data/a.png", "edited", 2);
        std::ofstream(folder + "/cloudSyncAlready", std::ios::binary | std::ios::trunc) << "2";
    }
    auto job = Run("");
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetNoticeText()), "Newer on the service.");
    EXPECT_EQ(ServiceFile(Service(Key(81))[0], "data/a.png"), "edited") << "the other package is sent";
    Edit(refused, "data/a.png", "edited again", 3);
    std::ofstream(refused + "/cloudSyncAlready", std::ios::binary | std::ios::trunc) << "2";
    std::ofstream(newer + "/cloud_collision.dat") << "";
    Routes(R"("/api/upload/begin/*": {"responses": [{"xml": "<?xml version=\"1.0\"?><response errno=\"2002\"/>"}]})");
    job = Run("");
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetNoticeText()), "Newer on the service.");
    EXPECT_EQ(ServiceFile(Service(Key(81))[0], "data/a.png"), "edited");
}

TEST_F(CloudUploadJob, ACatalogThatCouldNotBeReadLeavesItsPackagesToTheNextRun) {
    constexpr uint64_t kHeldRunLimitMs = 3600000;
    const std::string folder = Package(82, {{"data/a.png", "one"}});
    ASSERT_EQ(Run("")->GetState(), kJobCompleted);
    Edit(folder, "data/a.png", "edited", 2);
    std::ofstream(folder + "/cloudSyncAlready", std::ios::binary | std::ios::trunc) << "2";
    // The one package's job and the whole job.
    for (const std::string& key : {Key(82), std::string()}) {
        SCOPED_TRACE(key);
        std::shared_ptr<ZTJobInfo> job;
        {
            // Another program's write holds the catalog for the whole run. Each of the run's opens waits out
            // its lock limit on the test clock, which the limit of the wait for the run's end counts too.
            ZTInterProcessLock other{ZTString("ReadDBProcessLock")};
            ASSERT_TRUE(other.TimedLock(false, ZTTimeSecond(0.0)));
            w32c::clock::EnableTestClock();
            job = Run(key, true, kHeldRunLimitMs);
            w32c::clock::DisableTestClock();
            other.Unlock(false);
        }
        ASSERT_TRUE(job);
        EXPECT_NE(job->GetState(), kJobCompleted) << "a run that could not see its packages claims success";
        EXPECT_EQ(ServiceFile(Service(Key(82))[0], "data/a.png"), "one");
    }
    const auto job = Run("");
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_EQ(ServiceFile(Service(Key(82))[0], "data/a.png"), "edited") << "the next run takes the package";
}

// Renders named so that the listings hide them (a device's name, a colon, a trailing dot) cannot be sent:
// every upload that leaves them names them in its notice, the rest of the package sent.
TEST_F(CloudUploadJob, RendersTheListingsHideAreNamedAsNotSent) {
    const std::string folder = Package(4, {{"data/a.png", "pixels a"}});
    fs::create_directories(folder + "/output");
    for (const char* render : {"ok.png", "aux.png", "x:y.png", "trail.png."})
        std::ofstream(folder + "/output/" + render, std::ios::binary) << "render " << render;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run ? "the update" : "the new content");
        if (run) {
            std::ofstream(folder + "/data/a.png", std::ios::binary) << "pixels a, second";
            fs::last_write_time(folder + "/data/a.png", fs::file_time_type::clock::now() + std::chrono::hours(1));
        }
        auto job = Run(Key(4));
        ASSERT_TRUE(job);
        EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
        EXPECT_EQ(U8(job->GetNoticeText()), "Renders not sent: output/aux.png +2");
        auto found = Service(Key(4));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(ServiceFile(found[0], "output/ok.png"), "render ok.png") << "the rest is sent";
    }
}

TEST_F(CloudUploadJob, FilesOutsideThePackageAreNeverSent) {
    std::ofstream(root + "/secret.txt", std::ios::binary) << "outside";
    fs::create_directories(root + "/Material/12/34");
    const std::string folder = Package(3, {{"data/a.png", "inside"}, {"../../../../secret.txt", ""}, {U(W(root + "/secret.txt")), ""}});
    auto job = Run(Key(3));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    auto found = Service(Key(3));
    ASSERT_EQ(found.size(), 1u);
    for (const auto& f : found[0].files) EXPECT_EQ(U8(f.path).find("secret"), std::string::npos) << U8(f.path);
    for (const auto& c : server->Captures())
        if (c.path.rfind("/storage/", 0) == 0) {
            EXPECT_EQ(c.Body().find("outside"), std::string::npos);
        }
    EXPECT_EQ(ServiceFile(found[0], "data/a.png"), "inside") << "the rest is sent";
}

TEST_F(CloudUploadJob, TheMimeTypeKeepsTheExtensionsLetterCase) {
    Package(4, {{"thumbnail/thumbnail.JPG", "capital"}, {"thumbnail/small.jpg", "small"}});
    ASSERT_EQ(Run(Key(4))->GetState(), kJobCompleted);
    std::map<std::string, std::string> types;
    for (const auto& c : server->Captures()) {
        if (c.path.rfind("/api/upload/add/", 0) != 0) continue;
        const std::string body = c.Body();
        types[body.find("thumbnail.JPG") != std::string::npos ? "JPG" : body.find("small.jpg") != std::string::npos ? "jpg" : "other"] = body;
    }
    ASSERT_EQ(types.count("JPG"), 1u);
    ASSERT_EQ(types.count("jpg"), 1u);
    EXPECT_NE(types["JPG"].find("\r\n\r\nApplication/Octet-Stream\r\n"), std::string::npos) << types["JPG"];
    EXPECT_NE(types["jpg"].find("\r\n\r\nimage/jpeg\r\n"), std::string::npos) << types["jpg"];
}

TEST_F(CloudUploadJob, FailingTotalsFailThePreparationAndListingsArePagedToTheirEnd) {
    Routes(R"("/api/content": {"responses": [{"status": 503}]})");
    auto job = Run(Key(5));
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(CountCaptures("/api/upload/"), 0u);
    // A synchronised package whose content has 250 newer ones before it in the listing is still found.
    Routes("");
    const std::string folder = Package(6, {{"data/a.png", "six"}});
    ASSERT_EQ(Run(Key(6))->GetState(), kJobCompleted);
    ASSERT_EQ(ReadBytes(folder + "/cloudSyncAlready"), "1");
    std::string json = "{\"owner\": \"" + std::string(kToken) + "\", \"contents\": [";
    for (int n = 0; n < 250; ++n) json += std::string(n ? "," : "") + "{\"key\": \"k" + std::to_string(n) + "\", \"content_type\": \"material\"}";
    const std::string file = root + "/../seed.json";
    std::ofstream(file, std::ios::binary) << json + "]}";
    ASSERT_TRUE(testkit::RunProgram({"/usr/bin/python3", "-c",
                                     "import sys,urllib.request;urllib.request.urlopen(urllib.request.Request("
                                     "sys.argv[1],data=open(sys.argv[2],'rb').read(),method='POST'))",
                                     server->Url(testkit::LoopbackServer::kHttp, "/fake/seed"), file}));
    const size_t mark = server->Captures().size();
    job = Run("");
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_EQ(job->GetProgressTotal(), 1u);
    EXPECT_FALSE(fs::exists(folder + "/cloud_lost.dat")) << "the content is there, past the first page";
    EXPECT_EQ(MaterialListingPages(mark), 3u) << "100, 100 and the short page of 51";
    EXPECT_EQ(CountCaptures("/api/upload/", mark), 0u) << "a synchronised package is not sent again";
}


// A synchronised package the service no longer lists is marked lost; while another program holds the
// catalog's read side the mark is not stored, and the job ends failed instead of completed.
TEST_F(CloudUploadJob, APackageLostOnTheServiceIsMarkedOrTheJobFails) {
    const std::string folder = Package(9, {{"data/a.png", "nine"}});
    ASSERT_EQ(Run(Key(9))->GetState(), kJobCompleted);
    // The service answers that it holds no content of the package's id, and lists none.
    const std::string id = U8(Stored(folder).contentId);
    ASSERT_FALSE(id.empty());
    const std::string none = R"(<?xml version=\"1.0\" encoding=\"UTF-8\"?><response errno=\"0\"><total>0</total></response>)";
    const std::string answer = "{\"responses\": [{\"xml\": \"" + none + "\"}]}";
    Routes("\"/api/content/" + id + "\": " + answer + ", \"/api/content\": " + answer);
    // The one package's job and the whole job.
    for (const std::string& key : {Key(9), std::string()}) {
        SCOPED_TRACE(key);
        std::shared_ptr<ZTJobInfo> job;
        {
            ZTInterProcessLock other{ZTString("ReadDBProcessLock")};
            ASSERT_TRUE(other.TimedLock(true, ZTTimeSecond(0.0)));
            // The writes' wait for the lock passes on the test clock.
            w32c::clock::EnableTestClock();
            job = Run(key);
            w32c::clock::DisableTestClock();
            other.Unlock(true);
        }
        EXPECT_EQ(job->GetState(), kJobFailed) << "no success for a mark not stored";
        EXPECT_FALSE(fs::exists(folder + "/cloud_lost.dat"));
    }
    const auto job = Run(Key(9));
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_TRUE(fs::exists(folder + "/cloud_lost.dat"));
}

// A service that does not page its listing, announces no total or too small a one is not followed for
// ever: the preparation fails after a bounded number of pages, and the package, its catalog row and its
// folder are as they were.
TEST_F(CloudUploadJob, AListingThatDoesNotPageFailsThePreparationAfterBoundedPages) {
    const std::string folder = Package(8, {{"data/a.png", "eight"}});
    ASSERT_EQ(Run(Key(8))->GetState(), kJobCompleted);
    std::string json = "{\"owner\": \"" + std::string(kToken) + "\", \"contents\": [";
    for (int n = 0; n < 250; ++n) json += std::string(n ? "," : "") + "{\"key\": \"k" + std::to_string(n) + "\", \"content_type\": \"material\"}";
    Post("seed", json + "]}");
    const auto listing = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root + "/Material")) out.push_back(fs::relative(e.path(), root).string());
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string rows = testkit::Sqlite3(materialCatalog, "SELECT Path, CatalogUuid FROM MaterialModifier ORDER BY Path;\n");
    const auto before = listing();
    const struct {
        const char* faults;
        size_t pages;
    } cases[] = {{R"({"ignore_offset": true, "give_up_after": 60})", 2},
                 {R"({"ignore_offset": true, "total": null, "give_up_after": 60})", 1},
                 {R"({"total": 50, "give_up_after": 60})", 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.faults);
        Post("listing", k.faults);
        const size_t mark = server->Captures().size();
        const auto job = Run("", true, 60000);
        EXPECT_EQ(job->GetState(), kJobFailed);
        EXPECT_EQ(MaterialListingPages(mark), k.pages);
        EXPECT_EQ(CountCaptures("/api/upload/", mark), 0u);
        EXPECT_EQ(listing(), before);
        EXPECT_FALSE(fs::exists(folder + "/cloud_lost.dat"));
        EXPECT_EQ(testkit::Sqlite3(materialCatalog, "SELECT Path, CatalogUuid FROM MaterialModifier ORDER BY Path;\n"), rows);
    }
    Post("listing", "{}");
}

// A cancel asked for during the preparation ends a long listing after its first page; nothing is sent.
TEST_F(CloudUploadJob, AStopBetweenListingPagesEndsThePreparation) {
    Package(9, {{"data/a.png", "nine"}});
    std::string json = "{\"owner\": \"" + std::string(kToken) + "\", \"contents\": [";
    for (int n = 0; n < 250; ++n) json += std::string(n ? "," : "") + "{\"key\": \"k" + std::to_string(n) + "\", \"content_type\": \"material\"}";
    Post("seed", json + "]}");
    // Each request of the totals and the listings takes a while, so that the cancel comes before the pages.
    Routes(R"("/api/content": {"responses": [{"service": true, "delay_ms": 400}]})");
    const size_t mark = server->Captures().size();
    ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(), 0));
    auto job = model->GetJobAt(model->GetCount() - 1);
    window->PumpUntil([&] { return job->GetState() == kJobUploading || job->ended.load() != 0; }, "the preparation", 60000);
    ASSERT_TRUE(job->RequestState(JobStates({kJobUploading}), kJobCancelling));
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the preparation's end", 60000);
    EXPECT_NE(job->GetState(), kJobCompleted);
    EXPECT_LE(MaterialListingPages(mark), 1u) << "no page of the 250 after the first";
    EXPECT_EQ(CountCaptures("/api/upload/", mark), 0u);
    Routes("");
}

// The commit polls wait on the test clock: 5 seconds each.
class CloudUploadCommitPolls : public CloudUploadJob {
protected:
    void SetUp() override {
        CloudUploadJob::SetUp();
        w32c::clock::EnableTestClock();
    }
    void TearDown() override {
        w32c::clock::DisableTestClock();
        CloudUploadJob::TearDown();
    }
};

TEST_F(CloudUploadCommitPolls, ACommitStillRunningIsConfirmedAtTheThirdPoll) {
    const std::string folder = Package(7, {{"data/a.png", "seven"}});
    Routes(R"("/api/upload/commit/*": {"responses": [{"status": 504}]}, "/api/content/*": )" +
           Responses({ListingXml("c-late", Key(7), 1, 0), ListingXml("c-late", Key(7), 1, 0),
                      ListingXml("c-late", Key(7), 0, 1)}));
    const uint64_t start = w32c::clock::MonotonicMs();
    auto job = Run(Key(7));
    const uint64_t spent = w32c::clock::MonotonicMs() - start;
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_EQ(CountCaptures("/api/content/"), 3u);
    EXPECT_GE(spent, 15000u);
    EXPECT_LT(spent, 20000u) << "three polls of 5 seconds";
    SCatalogCloudInfo cloud = Stored(folder);
    EXPECT_EQ(U8(cloud.contentId), "c-late");
    EXPECT_EQ(ReadBytes(folder + "/cloudSyncAlready"), "1");
}

TEST_F(CloudUploadCommitPolls, ThreeHundredPollsThatFindItLockedLeaveNoContentId) {
    const std::string folder = Package(8, {{"data/a.png", "eight"}});
    Routes(R"("/api/upload/commit/*": {"responses": [{"status": 504}]}, "/api/content/*": )" +
           Responses({ListingXml("c-never", Key(8), 1, 0)}));
    const uint64_t start = w32c::clock::MonotonicMs();
    auto job = Run(Key(8), true, 3000000);
    EXPECT_EQ(job->GetState(), kJobFailed) << "an upload never confirmed is no success";
    EXPECT_EQ(U8(job->GetNoticeText()), "Not confirmed.");
    EXPECT_EQ(CountCaptures("/api/content/"), 300u);
    EXPECT_GE(w32c::clock::MonotonicMs() - start, 1500000u) << "about 25 minutes";
    SCatalogCloudInfo cloud = Stored(folder);
    EXPECT_EQ(U8(cloud.contentId), "") << "handled as new next time";
    ASSERT_FALSE(cloud.files.empty());
    EXPECT_EQ(U8(cloud.files.front().localDate).size(), 14u) << "the files' stamps are kept";
    EXPECT_FALSE(fs::exists(folder + "/cloudSyncAlready"));
}

// An update the service never confirms (its commit answered 504, every poll finds the content locked) keeps
// the stamps of before the pass, so that the edit is sent again; both kinds end failed with the notice,
// and the next pass sends the edit.
TEST_F(CloudUploadCommitPolls, AnUpdateNeverConfirmedKeepsTheStampsAndIsSentAgain) {
    const std::string folder = Package(9, {{"data/a.png", "first"}});
    ASSERT_EQ(Run(Key(9))->GetState(), kJobCompleted);
    const std::string contentId = U8(Stored(folder).contentId);
    ASSERT_FALSE(contentId.empty());
    // The package's own files' stamps and digests (the list also names the catalog's own entries).
    auto stamps = [&] {
        std::map<std::string, std::string> out;
        for (const auto& f : Stored(folder).files)
            if (!U8(f.localDate).empty()) out[U8(f.path)] = U8(f.localDate) + "|" + U8(f.hash);
        return out;
    };
    std::ofstream(folder + "/data/a.png", std::ios::binary | std::ios::trunc) << "the user's edit";
    fs::last_write_time(folder + "/data/a.png", fs::file_time_type::clock::now() + std::chrono::hours(1));
    const auto before = stamps();
    const std::string revision = U8(Stored(folder).revision);
    for (const bool whole : {true, false}) {
        // An edit since the last synchronisation, as the applications count it, sends a kind-5 job.
        std::ofstream(folder + "/cloudSyncAlready", std::ios::binary | std::ios::trunc) << "2";
        // The service answers the look-up before the update, then finds the content locked at every poll
        // (routes of their own each round, so that the answers count from the first again).
        Routes(R"("/api/upload/commit/*": {"responses": [{"status": 504}]}, "/round/)" + std::to_string(whole) +
               R"(": {"responses": [{"status": 404}]}, "/api/content/*": {"responses": [{"service": true}, {"xml": ")" +
               ListingXml(contentId, Key(9), 1, 0) + "\"}]}");
        auto job = Run(whole ? std::string() : Key(9), true, 3000000);
        EXPECT_EQ(job->GetState(), kJobFailed) << (whole ? "kind 5" : "kind 4");
        EXPECT_EQ(U8(job->GetNoticeText()), "Not confirmed.");
        EXPECT_EQ(stamps(), before) << "the stamps and digests of before the pass";
        EXPECT_EQ(U8(Stored(folder).revision), revision);
    }
    Routes("");
    auto job = Run(Key(9));
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << " / " << U8(job->GetNoticeText());
    EXPECT_EQ(ServiceFile(Service(Key(9))[0], "data/a.png"), "the user's edit") << "the next pass sent it";
}

// The local copies of the contents whose keys name folders of the map, found as the hub's lookup finds them.
std::function<CatalogLookup(SCloudLocalCopy&, const SCloudContentInfo&, bool)> CopiesIn(
    const std::map<std::string, std::string>& folders) {
    return [&folders](SCloudLocalCopy& out, const SCloudContentInfo& c, bool) {
        auto it = folders.find(U8(c.key));
        if (it == folders.end()) return CatalogLookup::kNone;
        out.folder = W(it->second);
        out.alias = 0;
        return CatalogLookup::kFound;
    };
}

// The downloads started, finding their local copies in the map, with no pass of theirs recorded.
void DownloadInto(const std::map<std::string, std::string>& folders) {
    InstallCloudDownloadStarters();
    SCloudDownloadServices services;
    services.findLocalCopy = CopiesIn(folders);
    services.registerPass = [](ZTJobInfo&) {};
    SetCloudDownloadServices(services);
}

// A commit the service carries out but whose reply names none, or only some, of the files sent confirms
// nothing: an update keeps the record of before, revision and stamps, so that another machine's next
// revision meets the edit as a conflict; a new content keeps no content id, and the next pass sends it whole.
TEST_F(CloudUploadJob, ACommitReplyThatDoesNotNameTheFilesSentConfirmsNothing) {
    InstallCloudDownloadStarters();
    std::map<std::string, std::string> folders;
    SCloudDownloadServices services;
    services.findLocalCopy = CopiesIn(folders);
    std::set<std::string> conflicts;
    services.registerPass = [&](ZTJobInfo& job) {
        for (const auto& f : job.download->materialConflicts) conflicts.insert(U(*f));
    };
    SetCloudDownloadServices(services);
    int k = 92;
    for (const int named : {0, 1}) {
        SCOPED_TRACE(named ? "naming only some" : "naming none");
        const std::string commit = R"("/api/upload/commit/*": {"responses": [{"service": true, "name_files": )" +
                                   std::to_string(named) + "}]}";
        // An update.
        const std::string folder = Package(++k, {{"data/a.png", "first"}});
        folders[Key(k)] = folder;
        ASSERT_EQ(Run(Key(k))->GetState(), kJobCompleted);
        const SCatalogCloudInfo before = Stored(folder);
        Edit(folder, "data/a.png", "mine", 1);
        Routes(commit);
        auto job = Run(Key(k));
        EXPECT_EQ(job->GetState(), kJobFailed);
        EXPECT_EQ(U8(job->GetNoticeText()), "Not confirmed.");
        const SCatalogCloudInfo after = Stored(folder);
        EXPECT_EQ(U8(after.revision), U8(before.revision)) << "the revision of before";
        for (const auto& was : before.files) {
            const SCloudFileInfo* now = FindCloudFile(after.files, was.path);
            ASSERT_TRUE(now) << U8(was.path);
            EXPECT_EQ(U8(now->localDate) + "|" + U8(now->versionId), U8(was.localDate) + "|" + U8(was.versionId))
                << U8(was.path) << ": the stamp of before";
        }
        Routes("");
        const std::string theirs = std::to_string(std::stoi(U8(Service(Key(k))[0].revision)) + 1);
        Post("change", "{\"key\": \"" + Key(k) + "\", \"revision\": \"" + theirs +
                           "\", \"files\": {\"data/a.png\": {\"b64\": \"" + Base64("theirs") +
                           "\", \"date\": \"2031/01/01 00:00:00\"}}}");
        ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(Key(k).c_str()), ZTString(), ZTString(), 0, 0, 0));
        job = model->GetJobAt(model->GetCount() - 1);
        window->PumpUntil([&] { return job->ended.load() != 0; }, "the download's end", 120000);
        EXPECT_EQ(conflicts.count(folder), 1u) << "the edit met as a conflict";
        EXPECT_EQ(ReadBytes(folder + "/data/a.png"), "mine");

        // A new content.
        const std::string made = Package(++k, {{"data/a.png", "new"}, {"data/b.png", "b"}});
        Routes(commit);
        job = Run(Key(k));
        EXPECT_EQ(job->GetState(), kJobFailed);
        EXPECT_EQ(U8(job->GetNoticeText()), "Not confirmed.");
        EXPECT_EQ(U8(Stored(made).contentId), "") << "no content known to hold the files";
        Routes("");
        job = Run(Key(k));
        EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << " / " << U8(job->GetNoticeText());
        EXPECT_EQ(ServiceFile(Service(Key(k))[0], "data/a.png"), "new");
        EXPECT_EQ(ServiceFile(Service(Key(k))[0], "data/b.png"), "b");
        EXPECT_EQ(U8(Stored(made).revision), U8(Service(Key(k))[0].revision));
    }
    SetCloudDownloadServices(SCloudDownloadServices{});
}

// The service refuses the authorisation of every request after the first: the job fails with the sign-in
// notice, whichever kind; a package another failure stopped fails a whole-cloud job with its notice.
TEST_F(CloudUploadJob, ARefusedAuthorisationFailsTheJob) {
    const std::string folder = Package(10, {{"data/a.png", "ten"}, {"data/b.png", "more"}});
    const struct {
        int status;
        bool whole;
        const char* notice;
    } cases[] = {{401, true, "Signing in failed."}, {401, false, "Signing in failed."}, {403, true, "Signing in failed."},
                 {403, false, "Signing in failed."}, {500, true, "Some contents failed."}};
    for (const auto& c : cases) {
        Routes(R"("/api/upload/*": {"responses": [{"service": true}, {"status": )" + std::to_string(c.status) + "}]}");
        auto job = Run(c.whole ? std::string() : Key(10));
        EXPECT_EQ(job->GetState(), kJobFailed) << c.status << (c.whole ? " kind 5" : " kind 4");
        EXPECT_EQ(U8(job->GetNoticeText()), c.notice) << c.status;
    }
    Routes("");
    EXPECT_EQ(Run(Key(10))->GetState(), kJobCompleted);
    EXPECT_EQ(U8(Stored(folder).contentId).empty(), false);
}

TEST_F(CloudUploadJob, AKindFourJobThatDidNothingLeavesTheListAndTheUpdateList) {
    SetNamedString(DefaultDataFolder.Get(), W(root));
    AddToCatalogCloudUpdateList(ZTString(Key(40).c_str()), true);
    AddToCatalogCloudUpdateList(ZTString(Key(41).c_str()), true);
    const int32_t before = model->GetCount();
    ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(Key(40).c_str()), 0));
    auto job = model->GetJobAt(model->GetCount() - 1);
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the upload's end", 120000);
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(model->GetCount(), before) << "a job that did nothing is taken out";
    std::vector<std::shared_ptr<ZTString>> lines;
    ReadCatalogCloudUpdateList(lines, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(U8(*lines[0]), Key(41));
}

TEST_F(CloudUploadJob, ADuplicateKeyIsServedByThePendingJob) {
    controller->SetMaterialManageModel(nullptr);  // nothing can start: the jobs stay in the list
    ClearJobKindStarters();
    ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(Key(50).c_str()), 0));
    ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(Key(50).c_str()), 0));
    EXPECT_EQ(model->GetCount(), 1) << "the same key";
    std::string upper = Key(50);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(upper.c_str()), 0));
    EXPECT_EQ(model->GetCount(), 2) << "letter case makes another key";
    ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(), 1));
    ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(), 0));
    EXPECT_EQ(model->GetCount(), 4) << "kind 5 never matches a key";
    EXPECT_EQ(model->GetJobAt(2)->GetKind(), kJobCloudUploadAll);
    EXPECT_EQ(model->GetJobAt(2)->upload->templatesOnly, 1);
    model->GetJobAt(0)->SetState(kJobCompleted);
    ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(Key(50).c_str()), 0));
    EXPECT_EQ(model->GetCount(), 5) << "a finished job serves no more";
}

// The login button and the menu's synchronise-all each ask for a whole-cloud download and upload; asked
// again while those still wait, they add nothing. A running or templates-only job serves no such request.
TEST_F(CloudUploadJob, AWholeCloudJobWaitsOnlyOncePerKind) {
    controller->SetMaterialManageModel(nullptr);  // nothing can start: the jobs stay in the list
    ClearJobKindStarters();
    for (int press = 0; press < 3; ++press) {
        ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
        ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(), 0));
    }
    ASSERT_EQ(model->GetCount(), 2) << "three presses, one waiting job per kind";
    EXPECT_EQ(model->GetJobAt(0)->GetKind(), kJobCloudDownloadAll);
    EXPECT_EQ(model->GetJobAt(1)->GetKind(), kJobCloudUploadAll);
    ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(), 1));
    EXPECT_EQ(model->GetCount(), 3) << "a templates-only upload is another request";
    model->GetJobAt(0)->SetState(kJobDownloading);
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    EXPECT_EQ(model->GetCount(), 4) << "a running pass does not see changes made after it listed";
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    EXPECT_EQ(model->GetCount(), 4);
}

// A waiting whole-cloud download serves only a request that asks the same of it: "download all cloud
// data" (no placeholders) or a restore's follow-up behind a plain pass is a job of its own.
TEST_F(CloudUploadJob, AWaitingWholeCloudDownloadServesOnlyTheSameRequest) {
    controller->SetMaterialManageModel(nullptr);  // nothing can start: the jobs stay in the list
    ClearJobKindStarters();
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    const struct {
        const char* followUp;
        const char* argument;
        int32_t noPlaceholder, force, keepMode;
    } requests[] = {{"", "", 1, 0, 0}, {"", "", 0, 1, 0}, {"", "", 0, 0, 1}, {"restore", "", 0, 0, 0}, {"restore", "x", 0, 0, 0}};
    int32_t count = 1;
    for (const auto& r : requests) {
        SCOPED_TRACE(std::string(r.followUp) + "/" + r.argument + " " + std::to_string(r.noPlaceholder) +
                     std::to_string(r.force) + std::to_string(r.keepMode));
        ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(r.followUp), ZTString(r.argument),
                                                    r.noPlaceholder, r.force, r.keepMode));
        EXPECT_EQ(model->GetCount(), ++count) << "another request";
        const auto job = model->GetJobAt(count - 1);
        ASSERT_TRUE(job && job->download);
        EXPECT_EQ(job->download->noPlaceholder, r.noPlaceholder);
        // Asked again, the waiting job of the same request serves it.
        ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(r.followUp), ZTString(r.argument),
                                                    r.noPlaceholder, r.force, r.keepMode));
        EXPECT_EQ(model->GetCount(), count) << "the same request";
    }
}

TEST_F(CloudUploadJob, TheServiceCopyOfARemovedPackageIsDeleted) {
    // A material removed locally (entry kind 200) whose folder is still there.
    const std::string folder = Package(9, {{"data/a.png", "nine"}});
    ASSERT_EQ(Run(Key(9))->GetState(), kJobCompleted);
    ASSERT_EQ(Service(Key(9)).size(), 1u);
    auto manager = controller->GetMaterialManageModel()->GetManager();
    auto m = manager->FindModel(W(folder), ZTString(("it-" + Key(9)).c_str()));
    ASSERT_TRUE(m);
    ASSERT_EQ(manager->SetMaterialAlias(*m, 200, 1, 0), 1);
    ASSERT_EQ(Run(Key(9))->GetState(), kJobCompleted);
    EXPECT_TRUE(Service(Key(9)).empty()) << "deleted on the service";
    // A document of entry kind 201 whose folder is gone: its entry goes.
    RemovedDocument(10);
    ASSERT_EQ(testkit::Sqlite3(documentCatalog, "SELECT COUNT(*) FROM DocumentModifier;\n", true), "1\n");
    auto job = Run(Key(10));
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_EQ(testkit::Sqlite3(documentCatalog, "SELECT COUNT(*) FROM DocumentModifier;\n", true), "0\n")
        << "the entry of the removed document";
}

TEST_F(CloudUploadJob, ARemovedDocumentWhoseEntryCouldNotBeReadKeepsItAndFails) {
    constexpr uint64_t kHeldRunLimitMs = 600000;
    constexpr int kAskedPollMs = 5;
    const std::string rows = "SELECT COUNT(*) FROM DocumentModifier;\n";
    struct SState {
        std::string name;
        bool seen;  // whether a read under it sees the entry
        std::function<std::shared_ptr<void>()> begin;
    };
    std::vector<SState> states;
    for (const auto& row : testkit::kCatalogStates)
        states.push_back({row.name, row.state != testkit::CatalogState::kHeldByWrite, [&, row] {
                              // A killed writer's journal is rolled back by the read, which then sees the entry.
                              return std::make_shared<testkit::CatalogStateHold>(
                                  row, testkit::DocumentCatalogPlace("VANDREL", documentCatalog));
                          }});
    // A catalog file another program writes outside the family's lock: the open succeeds, its reads fail.
    const auto busyWait = ZTDBSQLite::GetBusyTimeout();
    states.push_back({"written outside the family's lock", false, [&] {
                          ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
                          auto writer = std::make_shared<testkit::Sqlite3Holder>(documentCatalog);
                          EXPECT_TRUE(writer->IsHeld());
                          return std::shared_ptr<void>(writer);
                      }});
    int n = 11;
    for (const auto& s : states) {
        SCOPED_TRACE(s.name);
        const std::string key = Key(n);
        RemovedDocument(n++);
        ASSERT_EQ(testkit::Sqlite3(documentCatalog, rows, true), "1\n");
        // The service's answers are held back, so that the catalog state begins while the pass waits for
        // the removal's look-up; the completion comes after that answer.
        Routes(R"("/api/content": {"responses": [{"service": true, "delay_ms": 1500}]})");
        const size_t mark = server->Captures().size();
        ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(key.c_str()), 0));
        auto job = model->GetJobAt(model->GetCount() - 1);
        ASSERT_TRUE(job);
        const auto asked = [&] {
            const auto all = server->Captures();
            for (size_t i = mark; i < all.size(); ++i)
                if (all[i].path == "/api/content" && all[i].query.find(key) != std::string::npos) return true;
            return false;
        };
        std::shared_ptr<void> state;
        std::atomic<bool> stop{false};
        std::atomic<int32_t> endedWhenHeld{-1};
        std::thread holder([&] {
            while (!stop.load() && !asked()) std::this_thread::sleep_for(std::chrono::milliseconds(kAskedPollMs));
            if (stop.load()) return;
            state = s.begin();
            endedWhenHeld = int32_t(job->ended.load());
        });
        window->PumpUntil([&] { return job->ended.load() != 0; }, "the upload's end", kHeldRunLimitMs);
        stop = true;
        holder.join();
        state.reset();
        ZTDBSQLite::SetBusyTimeout(busyWait);
        Routes("");
        ASSERT_EQ(endedWhenHeld.load(), 0) << "the catalog state did not begin before the pass's end";
        if (s.seen) {
            EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
            EXPECT_EQ(testkit::Sqlite3(documentCatalog, rows, true), "0\n");
            continue;
        }
        EXPECT_NE(job->GetState(), kJobCompleted) << "a removal whose entry was not seen claims success";
        EXPECT_EQ(testkit::Sqlite3(documentCatalog, rows, true), "1\n") << "the entry stays for the next run";
        const auto next = Run(key);
        EXPECT_EQ(next->GetState(), kJobCompleted) << U8(next->GetErrorText());
        EXPECT_EQ(testkit::Sqlite3(documentCatalog, rows, true), "0\n") << "the next run takes the entry";
    }
}

TEST_F(CloudUploadJob, AWholeSyncSkipsAMarkedPackageAndHonoursPauseAndCancel) {
    const std::string marked = Package(11, {{"data/a.png", "marked"}});
    std::ofstream(marked + "/cloud_collision.dat") << "";
    const std::string plain = Package(12, {{"data/a.png", "plain"}});
    auto job = Run("");
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_EQ(job->GetProgressTotal(), 2u);
    EXPECT_TRUE(Service(Key(11)).empty()) << "the marked package is passed over";
    EXPECT_EQ(Service(Key(12)).size(), 1u) << "and the job goes on";
    // A pause asked for before the first pass ends it paused, nothing sent; a cancel likewise cancelled.
    const std::string third = Package(13, {{"data/a.png", "third"}});
    for (const int32_t request : {kJobPausing, kJobCancelling}) {
        const size_t mark = server->Captures().size();
        ASSERT_TRUE(controller->AddCloudUploadJob(ZTString(), 0));
        auto next = model->GetJobAt(model->GetCount() - 1);
        ASSERT_TRUE(next->RequestState(JobStates({kJobUploading}), request));
        window->PumpUntil([&] { return next->ended.load() != 0 || next->GetState() == kJobPaused; }, "the pass's end", 120000);
        EXPECT_EQ(next->GetState(), request == kJobPausing ? kJobPaused : kJobCancelled);
        EXPECT_EQ(CountCaptures("/api/upload/", mark), 0u);
        if (request == kJobPausing) model->RemoveJobAt(model->GetCount() - 1);
    }
    EXPECT_TRUE(Service(Key(13)).empty());
}


// A document package of the user's with the data files named (relative path -> bytes), registered with
// cloud sync on.
std::string DocumentPackage(CloudUploadJob& t, const std::string& root, const std::string& key,
                            const std::vector<std::pair<std::string, std::string>>& dataFiles) {
    const std::string folder = root + "/Document/55/66/" + key;
    fs::create_directories(folder + "/data");
    ZTCatalogData d;
    EXPECT_TRUE(d.CreateCatalog(W(folder), ZTString(key.c_str()), 2, ZTString("Doc"), ZTString("2.0.2")));
    d.GetCatalogElement()->uploadable = 1;
    Q4TCatalogGroup* group = d.AddGroup(nullptr, ZTString("Group"), ZTString("document"), false);
    Q4TCatalogItem* item = d.AddItem(group, ZTString("Item"), ZTString("velmorawork"), false);
    item->uuid = ZTString(("it-" + key).c_str());
    auto list = std::make_shared<ZTStringList>();
    for (const auto& [relative, bytes] : dataFiles) {
        std::ofstream(folder + "/" + relative, std::ios::binary) << bytes;
        std::string windows = ".\\" + relative;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        list->push_back(std::make_shared<ZTString>(windows.c_str()));
    }
    EXPECT_EQ(d.AddFileRefs(item, 0, list, 1), 1);
    EXPECT_TRUE(d.SavePacked());
    SCatalogInfo info;
    InitCatalogInfo(info);
    EXPECT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
    auto documents = t.Documents();
    ZTString main;
    d.GetMainDataPath(main);
    auto model = documents->AddDocument(W(folder), main, info, true, 1, false, true, false, false, false);
    EXPECT_TRUE(model) << "registered";
    if (model) documents->SetCloudSync(*model, 1, true, false);
    return folder;
}

TEST_F(CloudUploadJob, DocumentsWithExternalItemsOrRefusedDataAreNotSent) {
    // The test of external items the document library would install: this one says every "quil" has them.
    std::vector<std::string> asked;
    SetCanvasExternalItemsTest([&](const ZTString& path, int32_t& flag) {
        asked.push_back(U(path));
        flag = 1;
        return true;
    });
    const std::string quil = DocumentPackage(*this, root, Key(60), {{"data/work.quil", "canvas"}});
    auto job = Run(Key(60));
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetNoticeText()), "External items.");
    EXPECT_EQ(asked, std::vector<std::string>{quil + "/data/work.quil"});
    EXPECT_EQ(CountCaptures("/api/upload/commit/"), 0u) << "nothing committed";
    // No test installed: the document is sent.
    SetCanvasExternalItemsTest(nullptr);
    job = Run(Key(60));
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    ASSERT_EQ(Service(Key(60)).size(), 1u);
    EXPECT_EQ(ServiceFile(Service(Key(60))[0], "data/work.quil"), "canvas");
    // Older comic pages without a main document: refused, and the document's cloud sync goes off.
    const std::string pages = DocumentPackage(*this, root, Key(61), {{"data/a.cmc", "page a"}, {"data/b.cmc", "page b"}});
    ASSERT_TRUE(HasCloudSyncMarker(W(pages)));
    job = Run(Key(61));
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetNoticeText()), "Refused data.");
    EXPECT_TRUE(Service(Key(61)).empty());
    EXPECT_FALSE(HasCloudSyncMarker(W(pages))) << "cloud sync switched off";
}

struct SFaultStep {
    const char* step;
    const char* route;
};

// The test kit's answers for the step: a commit has its own table.
const std::vector<testkit::SServiceReply>& HostileRepliesOf(const SFaultStep& step) {
    return std::string(step.step) == "commit" ? testkit::CommitReplies() : testkit::HostileServiceReplies();
}

// The update's steps and the new content's, each table run in suites of a few steps: the rows stay whole,
// and no suite runs long enough to meet the test's time limit on a small machine.
const SFaultStep kUpdateSteps[] = {{"look-up", "/api/content/*"},     {"begin", "/api/upload/begin/*"},
                                   {"add", "/api/upload/add/*"},      {"storage", "/storage/*"},
                                   {"removes", "/api/upload/removes/*"}, {"commit", "/api/upload/commit/*"}};
const SFaultStep kNewContentSteps[] = {{"look-up", "/api/content"}, {"post", "/api/upload/post"},
                                       {"add", "/api/upload/add/*"}, {"storage", "/storage/*"},
                                       {"commit", "/api/upload/commit/*"}};

// The suites below run the steps in these counts: a step added here must be given to one of them.
static_assert(std::size(kUpdateSteps) == 6 && std::size(kNewContentSteps) == 5);

class CloudUploadFaultTable : public CloudUploadCommitPolls {
protected:
    // The answers each step meets: the hostile ones of its step, or one table for every step.
    const std::vector<testkit::SServiceReply>* everyStep = nullptr;
    const std::vector<testkit::SServiceReply>& RepliesOf(const SFaultStep& step) const {
        return everyStep ? *everyStep : HostileRepliesOf(step);
    }

    // Every hostile answer of the test kit at the update's steps [first, first + count), for both kinds: the
    // edit is not on the service, so the job never ends completed without its notice, and the next healthy
    // pass sends the edit and takes off the service the file the user deleted (the commit polls run on the
    // test clock).
    void UpdateSteps(size_t first, size_t count) {
        int hours = 0;
        for (size_t n = first; n < first + count; ++n) {
            const SFaultStep& step = kUpdateSteps[n];
            const auto& replies = RepliesOf(step);
            const int k = 300 + int(n);
            std::vector<std::pair<std::string, std::string>> files = {{"data/a.png", "first"}};
            for (size_t i = 0; i < 2 * replies.size(); ++i) files.push_back({"data/r" + std::to_string(i) + ".png", "r"});
            const std::string folder = Package(k, files);
            ASSERT_EQ(RunHealthy(Key(k))->GetState(), kJobCompleted) << step.step;
            int row = 0;
            for (const auto& reply : replies) {
                for (const bool whole : {true, false}) {
                    const std::string what =
                        std::string(step.step) + ", " + reply.name + (whole ? ", kind 5" : ", kind 4");
                    const std::string edit = "edit: " + what;
                    const std::string gone = "data/r" + std::to_string(row++) + ".png";
                    Edit(folder, "data/a.png", edit, ++hours);
                    Drop(folder, gone);
                    // An edit since the last synchronisation, as the applications count it.
                    std::ofstream(folder + "/cloudSyncAlready", std::ios::binary | std::ios::trunc) << "2";
                    FaultThenHeal(what, step.route, reply.response, whole ? std::string() : Key(k), Key(k));
                    auto found = Service(Key(k));
                    ASSERT_EQ(found.size(), 1u) << what;
                    EXPECT_EQ(ServiceFile(found[0], "data/a.png"), edit) << what << ": the edit was stamped as sent";
                    EXPECT_EQ(ServiceKeys(Key(k)).count(gone), 0u) << what << ": the deleted file";
                }
            }
        }
    }

    // Every hostile answer of the test kit at the new content's steps [first, first + count), for both kinds:
    // the job never ends completed without its notice, and the next healthy pass leaves every file on the
    // service.
    void NewContentSteps(size_t first, size_t count) {
        int k = 400 + 100 * int(first);
        for (size_t n = first; n < first + count; ++n) {
            const SFaultStep& step = kNewContentSteps[n];
            for (const auto& reply : RepliesOf(step)) {
                for (const bool whole : {true, false}) {
                    const std::string what =
                        std::string(step.step) + ", " + reply.name + (whole ? ", kind 5" : ", kind 4");
                    ++k;
                    const std::string folder = Package(k, {{"data/a.png", "new " + what}, {"data/b.png", "b"}});
                    FaultThenHeal(what, step.route, reply.response, whole ? std::string() : Key(k), Key(k));
                    auto found = Service(Key(k));
                    ASSERT_EQ(found.size(), 1u) << what;
                    EXPECT_EQ(ServiceFile(found[0], "data/a.png"), "new " + what) << what;
                    EXPECT_EQ(ServiceFile(found[0], "data/b.png"), "b") << what;
                    // Marked out of the way, so that the later whole uploads do not walk every earlier row.
                    std::ofstream(folder + "/cloud_collision.dat") << "";
                }
            }
        }
    }
};

class CloudUploadUpdateFaultsBeforeTheFiles : public CloudUploadFaultTable {};
class CloudUploadUpdateFaultsOfTheFiles : public CloudUploadFaultTable {};
class CloudUploadUpdateFaultsAfterTheFiles : public CloudUploadFaultTable {};
class CloudUploadNewContentFaultsBeforeTheFiles : public CloudUploadFaultTable {};
class CloudUploadNewContentFaultsOfTheFiles : public CloudUploadFaultTable {};
class CloudUploadNewContentFaultsAtTheCommit : public CloudUploadFaultTable {};

TEST_F(CloudUploadUpdateFaultsBeforeTheFiles, EveryFaultLeavesTheEditToTheNextPass) { UpdateSteps(0, 2); }
TEST_F(CloudUploadUpdateFaultsOfTheFiles, EveryFaultLeavesTheEditToTheNextPass) { UpdateSteps(2, 2); }
TEST_F(CloudUploadUpdateFaultsAfterTheFiles, EveryFaultLeavesTheEditToTheNextPass) { UpdateSteps(4, 2); }
TEST_F(CloudUploadNewContentFaultsBeforeTheFiles, EveryFaultLeavesItToTheNextPass) { NewContentSteps(0, 2); }
TEST_F(CloudUploadNewContentFaultsOfTheFiles, EveryFaultLeavesItToTheNextPass) { NewContentSteps(2, 2); }
TEST_F(CloudUploadNewContentFaultsAtTheCommit, EveryFaultLeavesItToTheNextPass) { NewContentSteps(4, 1); }

// The answers that hold a request for its whole time-out, at every step of an update and of a new content,
// with the transport's time-outs cut to a hundredth: each request ends, and the next pass sends the package.
class CloudUploadStallingReplies : public CloudUploadFaultTable {
protected:
    void SetUp() override {
        CloudUploadFaultTable::SetUp();
        SetHTTPTimeoutScaleForTests(10);
        everyStep = &testkit::StallingServiceReplies();
    }
    void TearDown() override {
        SetHTTPTimeoutScaleForTests(1000);
        CloudUploadFaultTable::TearDown();
    }
};

class CloudUploadUpdateStallsBeforeTheFiles : public CloudUploadStallingReplies {};
class CloudUploadUpdateStallsOfAndAfterTheFiles : public CloudUploadStallingReplies {};
class CloudUploadNewContentStalls : public CloudUploadStallingReplies {};

TEST_F(CloudUploadUpdateStallsBeforeTheFiles, EveryStallLeavesTheEditToTheNextPass) { UpdateSteps(0, 3); }
TEST_F(CloudUploadUpdateStallsOfAndAfterTheFiles, EveryStallLeavesTheEditToTheNextPass) { UpdateSteps(3, 3); }
TEST_F(CloudUploadNewContentStalls, EveryStallLeavesItToTheNextPass) { NewContentSteps(0, std::size(kNewContentSteps)); }

// Every hostile answer of the test kit to the deletion of a removed package's service copy, for both kinds:
// the job never ends completed without its notice, and the next healthy pass deletes the copy.
TEST_F(CloudUploadCommitPolls, EveryFaultOfARemovalsDeleteLeavesItToTheNextPass) {
    auto manager = controller->GetMaterialManageModel()->GetManager();
    int k = 500;
    for (const auto& reply : testkit::HostileServiceReplies()) {
        for (const bool whole : {true, false}) {
            const std::string what = std::string("delete, ") + reply.name + (whole ? ", kind 5" : ", kind 4");
            const std::string folder = Package(++k, {{"data/a.png", "removed"}});
            ASSERT_EQ(RunHealthy(Key(k))->GetState(), kJobCompleted) << what;
            auto m = manager->FindModel(W(folder), ZTString(("it-" + Key(k)).c_str()));
            ASSERT_TRUE(m) << what;
            ASSERT_EQ(manager->SetMaterialAlias(*m, 200, 1, 0), 1) << what;
            // The look-up of the copy is answered, its deletion is not.
            FaultThenHeal(what, "/api/content/*", std::string(R"({"service": true}, )") + reply.response,
                          whole ? std::string() : Key(k), Key(k));
            EXPECT_TRUE(Service(Key(k)).empty()) << what << ": the service's copy";
        }
    }
}

// The files of every key of the test kit's table, as a revision's "files" JSON (without its braces): the
// bytes name the row.
std::string KeyTableFiles() {
    std::string files;
    for (const auto& k : testkit::CloudFileKeys())
        files += (files.empty() ? "" : ", ") + nettest::Json(k.key) + ": {\"b64\": \"" + Base64(std::string("their ") + k.name) +
                 "\", \"date\": \"2030/01/01 00:00:00\"}";
    return files;
}

// A key an upload added is none of the table's under another spelling (the package's own layer data the
// catalog writes may join).
void ExpectNoOtherSpelling(const std::string& key, const std::map<std::string, std::string>& before) {
    if (before.count(key) || key.rfind("zeldata/", 0) == 0) return;
    ADD_FAILURE() << key << ": added by another spelling";
}

// What a download of a revision with every key of the table left in the package folder: each key taken is
// at its place, no key passed over wrote anything anywhere, and the notice names each key passed over.
void ExpectKeyTableDownloaded(const std::string& folder, const ZTJobInfo& job) {
    const std::string notice = U8(job.GetNoticeText());
    std::set<std::string> written;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) written.insert(ReadBytes(e.path().string()));
    for (const auto& k : testkit::CloudFileKeys()) {
        const std::string bytes = std::string("their ") + k.name;
        if (k.taken) {
            EXPECT_EQ(ReadBytes(folder + "/" + k.key), bytes) << k.name;
        } else {
            EXPECT_EQ(written.count(bytes), 0u) << k.name << ": written somewhere";
            EXPECT_NE(notice.find(k.key), std::string::npos) << k.name << ": not named in " << notice;
        }
    }
}

// Every key of the test kit's table that another machine's revision adds to a package this machine holds is
// kept on the service by every later upload of this machine, untouched, and the rest of the revision comes
// down.
TEST_F(CloudUploadJob, NoKeyTheServiceHoldsIsRemovedOrRenamedByAnUpdatedPackagesUpload) {
    std::map<std::string, std::string> folders;
    DownloadInto(folders);
    const std::string folder = Package(70, {{"data/a.png", "mine"}});
    folders[Key(70)] = folder;
    ASSERT_EQ(Run(Key(70))->GetState(), kJobCompleted);
    const std::string revision = std::to_string(std::stoi(U8(Stored(folder).revision)) + 1);
    Post("change", "{\"key\": \"" + Key(70) + "\", \"revision\": \"" + revision + "\", \"files\": {" + KeyTableFiles() +
                       ", \"data/a.png\": {\"b64\": \"" + Base64("their pixels") + "\", \"date\": \"2030/01/01 00:00:00\"}}}");
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "kind 7" : "kind 6");
        ASSERT_TRUE(controller->AddCloudDownloadJob(whole ? ZTString() : ZTString(Key(70).c_str()), ZTString(), ZTString(), 0,
                                                    0, 0));
        auto job = model->GetJobAt(model->GetCount() - 1);
        window->PumpUntil([&] { return job->ended.load() != 0; }, "the download's end", 120000);
        EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
        ExpectKeyTableDownloaded(folder, *job);
        EXPECT_EQ(ReadBytes(folder + "/data/a.png"), "their pixels") << "the rest of the revision";
        EXPECT_EQ(U8(Stored(folder).revision), revision);
    }
    const auto before = Versions(Service(Key(70))[0]);
    ASSERT_EQ(before.size(), testkit::CloudFileKeys().size() + 3) << "every key, a.png and the packed documents";
    for (const bool whole : {false, true}) {
        Edit(folder, "data/a.png", whole ? "edit two" : "edit one", whole ? 4 : 2);
        std::ofstream(folder + "/cloudSyncAlready", std::ios::binary | std::ios::trunc) << "2";
        auto job = Run(whole ? std::string() : Key(70));
        EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << " / " << U8(job->GetNoticeText());
        const auto after = Versions(Service(Key(70))[0]);
        for (const auto& k : testkit::CloudFileKeys()) {
            ASSERT_EQ(after.count(k.key), 1u) << k.name << ": gone from the service";
            // A render this machine took and sends back unchanged is not sent again.
            EXPECT_EQ(after.at(k.key), before.at(k.key)) << k.name << ": replaced";
        }
        for (const auto& [key, version] : after) ExpectNoOtherSpelling(key, before);
        EXPECT_EQ(ServiceFile(Service(Key(70))[0], "data/a.png"), whole ? "edit two" : "edit one");
    }
    SetCloudDownloadServices(SCloudDownloadServices{});
}

// A key that differs from one this machine took only in case, added by a later revision, is passed over; the
// upload after it neither sends the taken file under that key nor removes the taken key.
TEST_F(CloudUploadJob, AKeyOfAnotherCaseInALaterRevisionIsNeitherRenamedToNorReplaced) {
    std::map<std::string, std::string> folders;
    DownloadInto(folders);
    const std::string folder = Package(75, {{"data/a.png", "mine"}});
    folders[Key(75)] = folder;
    ASSERT_EQ(Run(Key(75))->GetState(), kJobCompleted);
    const auto download = [&] {
        EXPECT_TRUE(controller->AddCloudDownloadJob(ZTString(Key(75).c_str()), ZTString(), ZTString(), 0, 0, 0));
        auto job = model->GetJobAt(model->GetCount() - 1);
        window->PumpUntil([&] { return job->ended.load() != 0; }, "the download's end", 120000);
        EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
        return U8(job->GetNoticeText());
    };
    const auto change = [&](const std::string& key, const std::string& bytes) {
        const std::string revision = std::to_string(std::stoi(U8(Stored(folder).revision)) + 1);
        Post("change", "{\"key\": \"" + Key(75) + "\", \"revision\": \"" + revision + "\", \"files\": {" + nettest::Json(key) +
                           ": {\"b64\": \"" + Base64(bytes) + "\", \"date\": \"2030/01/01 00:00:00\"}}}");
    };
    change("output/b.png", "lower");
    download();
    ASSERT_EQ(ReadBytes(folder + "/output/b.png"), "lower");
    change("output/B.png", "upper");
    EXPECT_NE(download().find("output/B.png"), std::string::npos) << "named as passed over";
    EXPECT_EQ(ReadBytes(folder + "/output/b.png"), "lower");
    const auto before = Versions(Service(Key(75))[0]);
    ASSERT_EQ(before.count("output/b.png") + before.count("output/B.png"), 2u);
    Edit(folder, "data/a.png", "edit", 2);
    auto job = Run(Key(75));
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << " / " << U8(job->GetNoticeText());
    const auto after = Versions(Service(Key(75))[0]);
    for (const char* key : {"output/b.png", "output/B.png"}) {
        ASSERT_EQ(after.count(key), 1u) << key << ": gone from the service";
        EXPECT_EQ(after.at(key), before.at(key)) << key << ": replaced";
    }
    EXPECT_EQ(ServiceFile(Service(Key(75))[0], "output/B.png"), "upper");
    EXPECT_EQ(ServiceFile(Service(Key(75))[0], "data/a.png"), "edit");
    // The other machine's rename ends with the key of the other case alone: it names its place now and
    // comes down, by the next pass at the latest.
    const std::string renamed = std::to_string(std::stoi(U8(Stored(folder).revision)) + 1);
    Post("change", "{\"key\": \"" + Key(75) + "\", \"revision\": \"" + renamed + "\", \"remove\": [\"output/b.png\"]}");
    download();
    download();
    EXPECT_EQ(ReadBytes(folder + "/output/B.png"), "upper");
    const SCatalogCloudInfo stored = Stored(folder);
    std::map<std::string, std::string> stamps;
    for (const auto& f : stored.files) stamps[U8(CloudFileKey(f))] = U8(f.localDate);
    ASSERT_EQ(stamps.count("output/B.png"), 1u);
    EXPECT_NE(stamps.at("output/B.png"), "") << "recorded as come down";
    EXPECT_EQ(stamps.count("output/b.png"), 0u);
    SetCloudDownloadServices(SCloudDownloadServices{});
}

// The catalog lists a file by a key the download passed over, spelt otherwise than the package's file of the
// same place (as a catalog of a system that tells the two apart does): the upload sends that file under
// neither key but its own.
TEST_F(CloudUploadJob, ACatalogRecordOfAPassedOverKeySendsNoFileUnderIt) {
    std::map<std::string, std::string> folders;
    DownloadInto(folders);
    const std::string folder = Package(76, {{"data/a.png", "mine"}});
    folders[Key(76)] = folder;
    ASSERT_EQ(Run(Key(76))->GetState(), kJobCompleted);
    const std::string revision = std::to_string(std::stoi(U8(Stored(folder).revision)) + 1);
    Post("change", "{\"key\": \"" + Key(76) + "\", \"revision\": \"" + revision +
                       "\", \"files\": {\"data/A.png\": {\"b64\": \"" + Base64("upper") +
                       "\", \"date\": \"2030/01/01 00:00:00\"}}}");
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(Key(76).c_str()), ZTString(), ZTString(), 0, 0, 0));
    auto job = model->GetJobAt(model->GetCount() - 1);
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the download's end", 120000);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_NE(U8(job->GetNoticeText()).find("data/A.png"), std::string::npos);
    EXPECT_EQ(ReadBytes(folder + "/data/a.png"), "mine");
    {
        ZTCatalogData data;
        ZTString f = W(folder);
        ASSERT_EQ(data.Open(&f, 0, ZTString()), 1);
        auto* item = dynamic_cast<Q4TCatalogItem*>(data.FindElement(nullptr, ZTString(("it-" + Key(76)).c_str())));
        ASSERT_TRUE(item);
        auto list = std::make_shared<ZTStringList>();
        list->push_back(std::make_shared<ZTString>(".\\data\\A.png"));
        ASSERT_EQ(data.AddFileRefs(item, 0, list, 0), 1);
        ASSERT_TRUE(data.SavePacked());
    }
    const auto before = Versions(Service(Key(76))[0]);
    Edit(folder, "data/a.png", "edit", 2);
    job = Run(Key(76));
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << " / " << U8(job->GetNoticeText());
    const auto after = Versions(Service(Key(76))[0]);
    ASSERT_EQ(after.count("data/A.png"), 1u) << "gone from the service";
    EXPECT_EQ(after.at("data/A.png"), before.at("data/A.png")) << "replaced";
    EXPECT_EQ(ServiceFile(Service(Key(76))[0], "data/A.png"), "upper");
    EXPECT_EQ(ServiceFile(Service(Key(76))[0], "data/a.png"), "edit");
    SetCloudDownloadServices(SCloudDownloadServices{});
}

// A new content another machine made, with a file of every key of the test kit's table: the download takes
// the keys that name their place, passes the rest over and names them, and no upload of this machine
// removes or renames one.
TEST_F(CloudUploadJob, NoKeyTheServiceHoldsIsRemovedOrRenamedByANewPackagesUpload) {
    InstallCloudDownloadStarters();
    std::vector<std::string> made;
    SCloudDownloadServices services;
    services.findLocalCopy = [](SCloudLocalCopy&, const SCloudContentInfo&, bool) { return CatalogLookup::kNone; };
    services.registerPass = [&](ZTJobInfo& job) {
        for (const auto& f : job.download->newMaterialFolders) made.push_back(U(*f));
    };
    SetCloudDownloadServices(services);
    // The other machine's package.
    const std::string sender = root + "/sender/" + Key(72);
    fs::create_directories(sender + "/data");
    std::ofstream(sender + "/data/a.png", std::ios::binary) << "their pixels";
    {
        ZTCatalogData data;
        ASSERT_TRUE(data.CreateCatalog(W(sender), ZTString(Key(72).c_str()), 0, ZTString("pkg72"), ZTString("2.0.2")));
        Q4TCatalogItem* item = data.AddItem(data.AddGroup(nullptr, ZTString("Group"), ZTString("material"), false),
                                            ZTString("Item"), ZTString("tone"), false);
        item->uuid = ZTString(("it-" + Key(72)).c_str());
        ASSERT_EQ(data.AddFileRefs(item, 0, List({".\\data\\a.png"}), 0), 1);
        data.GetCatalogElement()->uploadable = 1;
        ASSERT_TRUE(data.SavePacked());
    }
    std::string files = KeyTableFiles();
    for (const auto& [key, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"catalog.zip", ReadBytes(sender + "/catalog.zip")}, {"info.zip", ReadBytes(sender + "/info.zip")},
             {"data/a.png", "their pixels"}})
        files += ", " + nettest::Json(key) + ": {\"b64\": \"" + Base64(bytes) + "\", \"date\": \"2030/01/01 00:00:00\"}";
    Post("seed", "{\"owner\": \"" + std::string(kToken) + "\", \"contents\": [{\"key\": \"" + Key(72) +
                     "\", \"name\": \"pkg72\", \"content_type\": \"material\", \"revision\": \"3\", \"sub_path\": \"12/34\", "
                     "\"data_version\": \"2.0.2\", \"files\": {" + files + "}}]}");
    fs::remove_all(root + "/sender");
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = model->GetJobAt(model->GetCount() - 1);
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the download's end", 120000);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << " / " << U8(job->GetNoticeText());
    ASSERT_EQ(made.size(), 1u);
    const std::string folder = made[0];
    ExpectKeyTableDownloaded(folder, *job);
    EXPECT_EQ(ReadBytes(folder + "/data/a.png"), "their pixels");
    {
        ZTCatalogData data;
        ZTString f = W(folder);
        ASSERT_EQ(data.Open(&f, 1, ZTString()), 1);
        SCatalogInfo info;
        InitCatalogInfo(info);
        ASSERT_EQ(data.ReadCatalogInfo(info, ZTString()), 1);
        ASSERT_TRUE(controller->GetMaterialManageModel()->GetManager()->AddMaterial(W(folder), info, 1, 0, 0, 1, 0, 0, 0));
    }
    const auto before = Versions(Service(Key(72))[0]);
    Edit(folder, "data/a.png", "my pixels", 2);
    const size_t mark = server->Captures().size();
    job = Run(Key(72));
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << " / " << U8(job->GetNoticeText());
    EXPECT_EQ(CountCaptures("/api/upload/removes/", mark), 0u) << "nothing to remove";
    const auto after = Versions(Service(Key(72))[0]);
    for (const auto& k : testkit::CloudFileKeys()) {
        ASSERT_EQ(after.count(k.key), 1u) << k.name << ": gone from the service";
        EXPECT_EQ(after.at(k.key), before.at(k.key)) << k.name << ": replaced";
    }
    for (const auto& [key, version] : after) ExpectNoOtherSpelling(key, before);
    EXPECT_EQ(ServiceFile(Service(Key(72))[0], "data/a.png"), "my pixels");
    SetCloudDownloadServices(SCloudDownloadServices{});
}

} // namespace
