// The cloud download job against the fake web service, on the real job thread and the real clock: new
// contents land whole in fresh package folders, updates move in from a stage or not at all, stops and
// service faults end the job as they should, and nothing from the service escapes its root.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTNamedString.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/CloudDownloadJob.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/net/SignInState.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/CheckerFindings.h"
#include "testkit/CloudRecordChecker.h"
#include "testkit/ChildProcess.h"
#include "testkit/CloudFileKeys.h"
#include "testkit/LoopbackServer.h"
#include "testkit/ServiceReplies.h"
#include "testkit/TagTexts.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;
using namespace jobtest;
using packagetest::U8;
namespace fs = std::filesystem;

namespace {

constexpr const char* kToken = "tok-1";
const std::string kTokenRoute =
    R"("/token": {"responses": [{"json": "{\"auth_token\": \"tok-1\", \"expires_in\": 3600, \"account_info\": {}}"}]})";

ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }
std::string U(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

std::string Key(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "0000%04x-aaaa-4bbb-8ccc-%012x", n, n);
    return text;
}

struct SFile {
    std::string key, bytes, date;
};
struct SContent {
    std::string key, name, type = "material", revision = "12", subPath, dataVersion = "2.0.2";
    int husk = 0;
    long size = 0;
    std::vector<SFile> files;
};

// count contents of a data version this program cannot read: listed and counted, never placed.
std::vector<SContent> UnreadableContents(int count, int firstKey, const std::string& namePrefix) {
    std::vector<SContent> contents;
    for (int n = 0; n < count; ++n) {
        SContent c;
        c.key = Key(firstKey + n);
        c.name = namePrefix + std::to_string(n);
        c.dataVersion = "9.9.9";
        contents.push_back(c);
    }
    return contents;
}

// A second process that does what a pass does with a content's files, until it is killed: a new content
// (args: "new", material root, resource folder, content id, key, sub-path) gets its folder, its marker and
// each file whole; an update (args: "update", package folder, resource folder, content id) stages its
// files beside the package.
QV_CHILD_MAIN(cloud_download_pass) {
    ZTIdentifierRegistry::Create();
    CreateNamedStrings();
    ZTResourceManager::Create(W(args.at(2)));
    SetUILocale(ZTString("ja"));
    SetLanguageCode(ZTString("jpn"));
    const ZTString contentId(args.at(3).c_str());
    auto fetch = [&](const ZTString& target, const char* key) {
        ZTString message;
        return FetchFileWhole(target, [&](const ZTString& write) {
            return DownloadCloudFile(message, write, ZTString(kToken), contentId, ZTString(key), false, false, 0, nullptr);
        });
    };
    if (args.at(0) == "new") {
        SetNamedString(MaterialFolder.Get(), W(args.at(1)));
        SCloudContentInfo content;
        content.key = ZTString(args.at(4).c_str());
        content.subPath = ZTString(args.at(5).c_str());
        ZTString folder;
        if (!PlanNewContentFolder(folder, content, false)) return 2;
        CreateFolderTree(folder);
        SetRunningJobMarker(folder);
        if (fetch(JoinedPath(folder, {"catalog.zip"}), "catalog.zip") != 1) return 3;
        testkit::ChildSend("fetching");
        CreateFolderTree(JoinedPath(folder, {"data"}));
        fetch(JoinedPath(folder, {"data", "a.png"}), "data/a.png");
        return 0;
    }
    if (args.at(0) == "commit") {
        // Stages both files of the new revision, fetched later than the package's stamps, and commits,
        // killed just before commit step args[4].
        ZTPackageUpdateStage stage(W(args.at(1)));
        const struct {
            const char* key;
            const char* folder;
            const char* name;
        } files[] = {{"data/a.png", "data", "a.png"}, {"thumbnail/thumbnail.png", "thumbnail", "thumbnail.png"}};
        for (const auto& f : files) {
            ZTString staged;
            if (!stage.Prepare(staged, JoinedPath(W(args.at(1)), {f.folder, f.name})) || fetch(staged, f.key) != 1) return 2;
            fs::last_write_time(U(staged), fs::file_time_type::clock::now() + std::chrono::hours(2));
        }
        const size_t dieAt = std::stoul(args.at(4));
        ZTPackageUpdateStage::SetCommitStepHookForTesting([dieAt](size_t step) {
            if (step == dieAt) raise(SIGKILL);
        });
        testkit::ChildSend(stage.Commit() ? "committed" : "refused");
        return 0;
    }
    ZTPackageUpdateStage stage(W(args.at(1)));
    ZTString staged;
    if (!stage.Prepare(staged, JoinedPath(W(args.at(1)), {"thumbnail", "thumbnail.png"}))) return 2;
    if (fetch(staged, "thumbnail/thumbnail.png") != 1) return 3;
    if (!stage.Prepare(staged, JoinedPath(W(args.at(1)), {"data", "a.png"}))) return 2;
    testkit::ChildSend("fetching");
    fetch(staged, "data/a.png");
    return 0;
}

class CloudDownloadJob : public JobControllerTest {
protected:
    void SetUp() override {
        JobControllerTest::SetUp();
        SetUpTemporaryRoot(ZTString("{5D2A7C41-9E3B-4F60-8A17-C4B2E90D3F58}"));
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
                                          {0x33003A, "Some contents failed."},
                                          {0x33003C, "Not recovered."},
                                          {kReplyTooLargeMessageId, "Too large to read."}});
        SetUILocale(ZTString("ja"));
        SetLanguageCode(ZTString("jpn"));
        Routes("");
        SetAuthToken(ZTString(kToken));
        root = w32c::DriveC() + "/clouddl";
        fs::remove_all(root);
        fs::create_directories(root + "/Material");
        fs::create_directories(root + "/Document");
        CreateNamedStrings();
        SetNamedString(MaterialFolder.Get(), W(root + "/Material"));
        SetNamedString(DocumentFolder.Get(), W(root + "/Document"));
        fs::create_directories(root + "/Preference");
        SetNamedString(PreferenceFolder.Get(), W(root + "/Preference"));
        CreatePreferenceManager();
        WriteAppConfig(std::make_shared<SAppConfig>());
        InstallCloudDownloadStarters();
        SCloudDownloadServices services;
        services.findLocalCopy = [this](SCloudLocalCopy& out, const SCloudContentInfo& c, bool) {
            auto it = registered.find(U8(c.key));
            if (it == registered.end()) return CatalogLookup::kNone;
            out.folder = W(it->second);
            out.alias = aliases.count(U8(c.key)) ? aliases[U8(c.key)] : 0;
            return CatalogLookup::kFound;
        };
        // Registration stands in for the catalogs: what each pass handed over.
        services.registerPass = [this](ZTJobInfo& job) {
            const auto& d = *job.download;
            for (size_t i = 0; i < d.newMaterialFolders.size(); ++i) Register("new", *d.newMaterialFolders[i], d.newMaterialFlags[i]);
            for (size_t i = 0; i < d.newDocumentFolders.size(); ++i) Register("newdoc", *d.newDocumentFolders[i], d.newDocumentFlags[i]);
            for (const auto& f : d.updatedMaterialFolders) passes.push_back("updated " + U(*f));
            for (const auto& f : d.materialConflicts) passes.push_back("conflict " + U(*f));
        };
        // As the hub keeps them: read from the package's own catalog.
        services.saveFolderTagsByItem = [](std::map<ZTString, ZTString, ZTStringOrder>& out, const ZTString& folder) {
            ZTCatalogData catalog;
            ZTString path(folder);
            return catalog.Open(&path, 0, ZTString()) == 1 && SaveFolderTagsByItem(out, catalog) == 1;
        };
        SetCloudDownloadServices(services);
    }
    void TearDown() override {
        SetCloudDownloadServices(SCloudDownloadServices{});
        DestroyPreferenceManager();
        if (cloudNotWhole.empty()) {
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckCloudRecordsBelow(root), "\n  "), "")
                << "a cloud record the test left is not whole";
        }
        fs::remove_all(root);
        controller.reset();
        server.reset();
        nettest::UninstallFrameworkStrings();
        ReleaseTemporaryRoot();
        ResetSignInState();
        ResetServerConfiguration();
        JobControllerTest::TearDown();
    }

    // The cloud records the test leaves are not checked, for the reason given.
    void LeaveCloudRecordsNotWhole(const char* why) { cloudNotWhole = why; testkit::NoteLeftNotWhole(why); }
    std::string cloudNotWhole;

    void Register(const char* what, const ZTString& folder, int32_t placeholder) {
        const std::string unixFolder = U(folder);
        ZTCatalogData catalog;
        ZTString f(folder);
        std::string key;
        if (catalog.Open(&f, 1, ZTString()) == 1) {
            SCatalogCloudInfo cloud;
            if (catalog.ReadCloudInfo(cloud) == 1) key = U8(cloud.key);
        }
        registered[key] = unixFolder;
        passes.push_back(std::string(what) + " " + key + (placeholder ? " placeholder" : ""));
    }

    void Routes(const std::string& more) { server->SetRoutes("{" + kTokenRoute + (more.empty() ? "" : ", " + more) + "}"); }

    // POSTs JSON to the fake's set-up address through Debian's Python (one call per batch).
    void Post(const std::string& what, const std::string& json) {
        const std::string file = root + "/../seed.json";
        std::ofstream(file, std::ios::binary) << json;
        const std::string url = server->Url(testkit::LoopbackServer::kHttp, "/fake/" + what);
        ASSERT_TRUE(testkit::RunProgram({"/usr/bin/python3", "-c",
                                         "import sys,urllib.request;urllib.request.urlopen(urllib.request.Request("
                                         "sys.argv[1],data=open(sys.argv[2],'rb').read(),method='POST'))",
                                         url, file}))
            << what;
    }
    static std::string FilesJson(const std::vector<SFile>& files) {
        std::string out = "{";
        for (size_t i = 0; i < files.size(); ++i)
            out += (i ? "," : "") + nettest::Json(files[i].key) + ": {\"b64\": \"" + Base64(files[i].bytes) +
                   "\", \"date\": " + nettest::Json(files[i].date.empty() ? "2016/01/01 00:00:00" : files[i].date) + "}";
        return out + "}";
    }
    void Seed(const std::vector<SContent>& contents) {
        std::string json = "{\"owner\": \"" + std::string(kToken) + "\", \"contents\": [";
        for (size_t i = 0; i < contents.size(); ++i) {
            const SContent& c = contents[i];
            json += std::string(i ? "," : "") + "{\"key\": " + nettest::Json(c.key) + ", \"name\": " + nettest::Json(c.name) +
                    ", \"content_type\": " + nettest::Json(c.type) + ", \"revision\": " + nettest::Json(c.revision) +
                    ", \"sub_path\": " + nettest::Json(c.subPath) + ", \"data_version\": " + nettest::Json(c.dataVersion) + ", \"husk\": " +
                    std::to_string(c.husk) + ", \"size\": " + std::to_string(c.size) + ", \"files\": " + FilesJson(c.files) + "}";
        }
        Post("seed", json + "]}");
    }
    void Change(const std::string& key, const std::string& revision, const std::vector<SFile>& files,
                const std::vector<std::string>& removed = {}) {
        std::string list;
        for (const auto& r : removed) list += (list.empty() ? "" : ",") + nettest::Json(r);
        Post("change", "{\"key\": " + nettest::Json(key) + ", \"revision\": " + nettest::Json(revision) +
                           ", \"files\": " + FilesJson(files) + ", \"remove\": [" + list + "]}");
    }

    // The packed catalog and info files of a package, as their bytes; its files table names listed.
    std::pair<std::string, std::string> CatalogBytes(const std::string& key, const std::vector<std::string>& listed) {
        const std::string folder = root + "/make/" + key;
        fs::create_directories(folder);
        ZTCatalogData data;
        EXPECT_TRUE(data.CreateCatalog(W(folder), ZTString(key.c_str()), 0, ZTString("Cat"), ZTString("2.0.2")));
        Q4TCatalogGroup* group = data.AddGroup(nullptr, ZTString("Group"), ZTString("material"), true);
        Q4TCatalogItem* item = data.AddItem(group, ZTString("Item"), ZTString("material"), true);
        if (!listed.empty()) {
            Q4TCatalogArchive* archive = data.documents.GetArchive();
            auto* files = dynamic_cast<Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files")));
            if (!files) {
                files = new Q4TCatalogFiles;
                archive->AddChild(files);
            }
            auto* refs = new Q4TCatalogData;
            for (size_t i = 0; i < listed.size(); ++i) {
                SCatalogFileEntry entry;
                entry.mime = ZTString("application/octet-stream");
                entry.paths.push_back(ZTString(std::u16string_view(w32c::Utf8ToUtf16(listed[i]))));
                const ZTString id(("f" + std::to_string(i + 1)).c_str());
                files->entries[id] = entry;
                refs->fileRefs.push_back(id);
            }
            item->AddChild(refs);
        }
        // The cloud keeps catalogs packed.
        EXPECT_TRUE(data.SavePacked());
        std::pair<std::string, std::string> bytes{ReadBytes(folder + "/catalog.zip"), ReadBytes(folder + "/info.zip")};
        EXPECT_FALSE(bytes.second.empty());
        fs::remove_all(root + "/make");
        return bytes;
    }
    // The next upload lists a package's files by its catalog's table: a material's names every file it carries.
    static std::vector<std::string> MaterialFiles(const std::vector<std::string>& more = {}) {
        std::vector<std::string> listed = {".\\data\\a.png", ".\\thumbnail\\thumbnail.png"};
        listed.insert(listed.end(), more.begin(), more.end());
        return listed;
    }
    SContent Material(int n, const std::string& subPath = "", const std::vector<std::string>& more = {}) {
        SContent c;
        c.key = Key(n);
        c.name = "m" + std::to_string(n);
        c.subPath = subPath;
        const auto catalog = CatalogBytes(c.key, MaterialFiles(more));
        c.files = {{"catalog.zip", catalog.first, ""}, {"info.zip", catalog.second, ""}, {"data/a.png", "pixels of " + c.key, ""},
                   {"thumbnail/thumbnail.png", "thumb " + c.key, ""}};
        return c;
    }


    // Runs the job that was just added to its end.
    std::shared_ptr<ZTJobInfo> RunToEnd() {
        auto job = model->GetJobAt(model->GetCount() - 1);
        EXPECT_TRUE(job);
        if (!job) return job;
        window->PumpUntil([&] { return job->ended.load() != 0 || job->GetState() == kJobPaused; }, "the download's end",
                          120000);
        return job;
    }

    settingstest::WithDatabaseSources sources;
    std::unique_ptr<testkit::LoopbackServer> server;
    std::string root;
    std::map<std::string, std::string> registered;
    std::map<std::string, int32_t> aliases;
    std::vector<std::string> passes;
};

TEST_F(CloudDownloadJob, EveryContentLandsWholeInAFreshFolder) {
    std::vector<SContent> contents;
    for (int n = 0; n < 5; ++n) contents.push_back(Material(n, n == 0 ? "12/34" : ""));
    contents[3].husk = 1;
    contents[3].size = 1LL << 40;  // over any placeholder limit
    contents[4].key = "../../../../escape";
    Seed(contents);
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetNoticeText());
    EXPECT_EQ(job->GetProgressTotal(), 5u);
    ASSERT_EQ(registered.size(), 4u) << Join(passes);
    EXPECT_EQ(registered[Key(0)], root + "/Material/12/34/" + Key(0)) << "the cloud's place";
    for (int n = 0; n < 4; ++n) {
        const std::string folder = registered[Key(n)];
        ASSERT_FALSE(folder.empty()) << n;
        EXPECT_EQ(fs::path(folder).filename(), Key(n));
        const auto files = Snapshot(folder);
        EXPECT_EQ(files.count("runningjob"), 0u) << "the marker went with the pass";
        EXPECT_EQ(files.at("thumbnail/thumbnail.png"), "thumb " + Key(n));
        if (n == 3) {
            EXPECT_EQ(files.count("data/a.png"), 0u) << "a placeholder keeps only catalog and thumbnails";
        } else {
            EXPECT_EQ(files.at("data/a.png"), "pixels of " + Key(n));
        }
        // The catalog records what came down, with stamps for the next sync.
        ZTCatalogData catalog;
        ZTString f = W(folder);
        ASSERT_EQ(catalog.Open(&f, 1, ZTString()), 1);
        SCatalogCloudInfo cloud;
        ASSERT_EQ(catalog.ReadCloudInfoWithFiles(cloud), 1);
        EXPECT_EQ(U8(cloud.revision), "12");
        EXPECT_EQ(U8(cloud.key), Key(n));
        for (const auto& e : cloud.files)
            if (U8(e.path) == ".\\data\\a.png" && n != 3) {
                EXPECT_EQ(U8(e.serverDate), "2016/01/01 00:00:00");
                EXPECT_EQ(U8(e.localDate).size(), 14u);
            }
    }
    EXPECT_EQ(passes.back().find("placeholder") == std::string::npos, true);
    bool placeholderSeen = false;
    for (const auto& p : passes) placeholderSeen |= p == "new " + Key(3) + " placeholder";
    EXPECT_TRUE(placeholderSeen) << Join(passes);
    // The hostile key wrote nothing anywhere.
    EXPECT_FALSE(fs::exists(root + "/escape"));
    EXPECT_FALSE(fs::exists(w32c::DriveC() + "/escape"));
    size_t packages = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        packages += e.is_directory() && e.path().filename().string().size() == 36;
    EXPECT_EQ(packages, 4u);
}

TEST_F(CloudDownloadJob, AnUpdateFetchesOnlyWhatChangedAndMovesItInWhole) {
    SContent c = Material(7, "", {".\\data\\gone.png"});
    c.files.push_back({"data/gone.png", "soon gone", ""});
    Seed({c});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    const std::string folder = registered[Key(7)];
    ASSERT_FALSE(folder.empty());
    const auto first = Snapshot(folder);

    // Same revision: nothing is fetched.
    const size_t before = server->Captures().size();
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    for (size_t i = before; i < server->Captures().size(); ++i)
        EXPECT_NE(server->Captures()[i].path.rfind("/api/cfile/", 0), 0u) << "nothing fetched at an equal revision";
    EXPECT_EQ(Snapshot(folder), first);

    // Revision 13: one file changed, one gone, one unchanged.
    Change(Key(7), "13", {{"data/a.png", "new pixels", "2017/01/01 00:00:00"}}, {"data/gone.png"});
    const size_t mark = server->Captures().size();
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    std::vector<std::string> fetched;
    for (size_t i = mark; i < server->Captures().size(); ++i)
        if (server->Captures()[i].path.rfind("/api/cfile/", 0) == 0) fetched.push_back(server->Captures()[i].query);
    EXPECT_EQ(Join(fetched), "path=data/a%2epng");
    const auto after = Snapshot(folder);
    EXPECT_EQ(after.at("data/a.png"), "new pixels");
    EXPECT_EQ(after.count("data/gone.png"), 0u) << "a file gone from the cloud is deleted";
    EXPECT_EQ(after.at("thumbnail/thumbnail.png"), first.at("thumbnail/thumbnail.png"));
    ZTString stage;
    ZTPackageUpdateStage::StageFolderOf(stage, W(folder));
    EXPECT_FALSE(fs::exists(U(stage)));
    EXPECT_EQ(passes.back(), "updated " + folder);

    // A file the service cannot give: the update is given up whole, the package stays as it was.
    Change(Key(7), "14", {{"data/a.png", "pixels 14", "2017/06/01 00:00:00"}, {"thumbnail/thumbnail.png", "t14", "2017/06/01 00:00:00"}});
    Routes(R"("/api/cfile/*": {"responses": [{"service": true}, {"status": 404}], "then_service": true})");
    const size_t passCount = passes.size();
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto failed = RunToEnd();
    EXPECT_EQ(failed->GetState(), kJobFailed) << "a content that did not come is no success";
    EXPECT_EQ(U8(failed->GetNoticeText()), "Some contents failed.");
    Routes("");
    EXPECT_EQ(Snapshot(folder), after);
    EXPECT_EQ(passes.size(), passCount) << "nothing to register";

    // A file the user changed since: a conflict, nothing touched.
    std::ofstream(folder + "/data/a.png", std::ios::binary | std::ios::trunc) << "the user's pixels";
    fs::last_write_time(folder + "/data/a.png", fs::file_time_type::clock::now() + std::chrono::hours(48));
    Change(Key(7), "15", {{"data/a.png", "newer pixels", "2018/01/01 00:00:00"}});
    const auto edited = Snapshot(folder);
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    EXPECT_EQ(passes.back(), "conflict " + folder);
    EXPECT_EQ(Snapshot(folder), edited);
}

TEST_F(CloudDownloadJob, AnUpdateOfTheCatalogKeepsTheUsersFolderTags) {
    const SContent content = Material(8);
    Seed({content});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    const std::string folder = registered[Key(8)];
    ASSERT_FALSE(folder.empty());
    // The package's catalog opened, its root facts read.
    const auto openRoot = [&](ZTCatalogData& catalog, SCatalogInfo& facts, int32_t writable) {
        ZTString path = W(folder);
        return catalog.Open(&path, writable, ZTString()) == 1 && InitCatalogInfo(facts) == 1 &&
               catalog.ReadCatalogInfo(facts, ZTString()) == 1;
    };
    std::string expected;
    {
        ZTCatalogData catalog;
        SCatalogInfo facts;
        ASSERT_TRUE(openRoot(catalog, facts, 1));
        facts.folderTags = std::make_shared<ZTStringList>();
        for (const auto& row : testkit::TagTexts()) {
            facts.folderTags->push_back(std::make_shared<ZTString>(packagetest::U16(row.text)));
            expected += "[" + row.text + "]";
        }
        ASSERT_TRUE(catalog.WriteCatalogInfo(facts, ZTString()));
        ASSERT_TRUE(catalog.Save());
    }
    // The service's next revision brings its own catalog again, which knows nothing of the user's tags.
    Change(Key(8), "13", {{"catalog.zip", content.files[0].bytes, "2017/01/01 00:00:00"},
                          {"info.zip", content.files[1].bytes, "2017/01/01 00:00:00"},
                          {"data/a.png", "new pixels", "2017/01/01 00:00:00"}});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    ASSERT_EQ(passes.back(), "updated " + folder);
    EXPECT_EQ(ReadBytes(folder + "/data/a.png"), "new pixels");
    ZTCatalogData after;
    SCatalogInfo facts;
    ASSERT_TRUE(openRoot(after, facts, 0));
    std::string tags;
    if (facts.folderTags)
        for (const auto& t : *facts.folderTags) tags += "[" + (t ? U8(*t) : std::string("null")) + "]";
    EXPECT_EQ(tags, expected) << "the user's folder tags, each whole";
}

// A revision brings its catalog and files beside it: what the new catalog names comes down, any other key but
// a render is passed over and named, as is one the package keeps for its own markers though the catalog
// names it; the package's record keeps each with no local stamp, so that no upload removes it from the service.
TEST_F(CloudDownloadJob, AnUpdateTakesOnlyTheFilesItsNewCatalogNames) {
    const SContent content = Material(31);
    Seed({content});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    const std::string folder = registered[Key(31)];
    ASSERT_FALSE(folder.empty());
    const auto catalog = CatalogBytes(Key(31), MaterialFiles({".\\data\\b.png", ".\\runningedit"}));
    Change(Key(31), "13", {{"catalog.zip", catalog.first, "2017/01/01 00:00:00"},
                           {"info.zip", catalog.second, "2017/01/01 00:00:00"},
                           {"data/b.png", "named", "2017/01/01 00:00:00"},
                           {"extra/x.png", "unnamed", "2017/01/01 00:00:00"},
                           {"output/r.png", "render", "2017/01/01 00:00:00"},
                           {"readme.txt", "unnamed", "2017/01/01 00:00:00"},
                           {"runningedit", "a marker", "2017/01/01 00:00:00"}});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    ASSERT_EQ(job->GetState(), kJobCompleted) << U8(job->GetNoticeText());
    ASSERT_EQ(passes.back(), "updated " + folder);
    EXPECT_EQ(ReadBytes(folder + "/data/b.png"), "named");
    EXPECT_EQ(ReadBytes(folder + "/output/r.png"), "render");
    const std::string notice = U8(job->GetNoticeText());
    ZTCatalogData after;
    ZTString path = W(folder);
    ASSERT_EQ(after.Open(&path, 0, ZTString()), 1);
    SCatalogCloudInfo cloud;
    after.ReadCloudInfoWithFiles(cloud);
    for (const char* key : {"extra/x.png", "readme.txt", "runningedit"}) {
        EXPECT_FALSE(fs::exists(folder + "/" + key)) << key;
        EXPECT_NE(notice.find(key), std::string::npos) << key << " not named in " << notice;
        const SCloudFileInfo* entry = nullptr;
        std::string recorded;
        for (const auto& f : cloud.files) {
            recorded += U8(CloudFileKey(f)) + " ";
            if (U8(CloudFileKey(f)) == key) entry = &f;
        }
        ASSERT_NE(entry, nullptr) << key << ": not in the record " << recorded;
        EXPECT_TRUE(IsEmpty(entry->localDate)) << key << ": recorded as come down";
    }
}

// Every key of the test kit's table, in a new content and in an update of one this machine holds: a key
// taken is at its place and recorded with a local stamp; a key passed over is written nowhere, named in the
// notice and recorded without a stamp (so that no upload takes it for a file the user deleted); the rest of
// the revision comes down.
TEST_F(CloudDownloadJob, EveryKeyOfTheTableIsTakenOrPassedOverAndNamed) {
    const auto check = [&](const std::string& folder, const ZTJobInfo& job, const std::string& pixels) {
        const std::string notice = U8(job.GetNoticeText());
        const auto files = Snapshot(folder);
        std::set<std::string> written;
        for (const auto& [path, bytes] : files) written.insert(bytes);
        ZTCatalogData catalog;
        ZTString path = W(folder);
        ASSERT_EQ(catalog.Open(&path, 0, ZTString()), 1);
        SCatalogCloudInfo cloud;
        ASSERT_EQ(catalog.ReadCloudInfoWithFiles(cloud), 1);
        std::map<std::string, std::string> stamps;
        std::string recorded;
        for (const auto& f : cloud.files) recorded += "[" + U8(f.key) + "|" + U8(f.path) + "] ";
        // By the key the record holds, its path as the service spelt it, or the key that path forms.
        for (const auto& f : cloud.files)
            for (const std::string& name : {U8(f.key), U8(f.path), U8(CloudFileKey(f))}) stamps[name] = U8(f.localDate);
        for (const auto& k : testkit::CloudFileKeys()) {
            SCOPED_TRACE(k.name);
            const std::string bytes = pixels + " " + k.name;
            // A key spelt with a leading "./" or backslashes is recorded at the place it names.
            std::string place = k.key;
            std::replace(place.begin(), place.end(), '\\', '/');
            while (place.rfind("./", 0) == 0) place = place.substr(2);
            ASSERT_EQ(stamps.count(k.key) + stamps.count(place) > 0, true) << "not in the record: " << recorded;
            const std::string stamp = stamps.count(k.key) ? stamps.at(k.key) : stamps.at(place);
            if (k.taken) {
                EXPECT_EQ(ReadBytes(folder + "/" + k.key), bytes);
                EXPECT_EQ(stamp.size(), 14u) << "recorded without its stamp";
            } else {
                EXPECT_EQ(written.count(bytes), 0u) << "written somewhere";
                EXPECT_NE(notice.find(k.key), std::string::npos) << "not named in " << notice;
                EXPECT_EQ(stamp, "") << "recorded as come down";
            }
        }
        EXPECT_EQ(ReadBytes(folder + "/data/a.png"), pixels + " of the package") << "the rest of the revision";
    };
    SContent content = Material(36);
    content.files[2].bytes = "theirs of the package";
    for (const auto& k : testkit::CloudFileKeys()) content.files.push_back({k.key, std::string("theirs ") + k.name, ""});
    Seed({content});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    ASSERT_EQ(job->GetState(), kJobCompleted) << U8(job->GetNoticeText());
    const std::string folder = registered[Key(36)];
    ASSERT_FALSE(folder.empty()) << Join(passes);
    check(folder, *job, "theirs");
    std::vector<SFile> changed = {{"data/a.png", "later of the package", "2017/01/01 00:00:00"}};
    for (const auto& k : testkit::CloudFileKeys())
        changed.push_back({k.key, std::string("later ") + k.name, "2017/01/01 00:00:00"});
    Change(Key(36), "13", changed);
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    job = RunToEnd();
    ASSERT_EQ(job->GetState(), kJobCompleted) << U8(job->GetNoticeText());
    ASSERT_EQ(passes.back(), "updated " + folder);
    check(folder, *job, "later");
}

// The disk takes a dotless i for an i and a long s for an s: a key so spelt is the package's control file of
// that name, though the catalog names it, and is passed over and named.
TEST_F(CloudDownloadJob, AControlNameSpeltWithLettersTheDiskFoldsIsPassedOver) {
    const std::vector<std::string> keys = {"runn\xc4\xb1ngedit", "cloud_\xc5\xbfync.dat", "uu\xc4\xb1" "d.txt"};
    std::vector<std::string> named;
    for (const auto& key : keys) named.push_back(".\\" + key);
    SContent content = Material(32, "", named);
    for (const auto& key : keys) content.files.push_back({key, "theirs " + key, ""});
    Seed({content});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    ASSERT_EQ(job->GetState(), kJobCompleted) << U8(job->GetNoticeText());
    const std::string folder = registered[Key(32)];
    ASSERT_FALSE(folder.empty()) << Join(passes);
    const std::string notice = U8(job->GetNoticeText());
    const auto files = Snapshot(folder);
    for (const auto& key : keys) {
        for (const auto& [path, bytes] : files) EXPECT_NE(bytes, "theirs " + key) << key << ": written as " << path;
        EXPECT_NE(notice.find(key), std::string::npos) << key << " not named in " << notice;
    }
}

// Past the names the notice has room for, it says how many more were passed over.
TEST_F(CloudDownloadJob, ANoticeCountsThePassedOverFilesItDoesNotName) {
    Seed({Material(34)});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    std::vector<SFile> files;
    for (int k = 0; k < 70; ++k)
        files.push_back({"extra/k" + std::to_string(100 + k) + ".png", "unnamed", "2017/01/01 00:00:00"});
    Change(Key(34), "13", files);
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    ASSERT_EQ(job->GetState(), kJobCompleted) << U8(job->GetNoticeText());
    const std::string notice = U8(job->GetNoticeText());
    int named = 0;
    for (const auto& f : files) named += notice.find(f.key) != std::string::npos;
    EXPECT_EQ(named, 64) << notice;
    EXPECT_NE(notice.find("+6"), std::string::npos) << "the rest not counted: " << notice;
}

TEST_F(CloudDownloadJob, AStopInsideAFileLeavesTheInstalledPackageAsItWas) {
    Seed({Material(9)});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    const std::string folder = registered[Key(9)];
    const auto installed = Snapshot(folder);
    Change(Key(9), "13", {{"data/a.png", std::string(256 * 1024, 'n'), "2017/01/01 00:00:00"},
                          {"thumbnail/thumbnail.png", "new thumb", "2017/01/01 00:00:00"}});
    // The first file comes slowly, so the stop meets it inside.
    Routes(R"("/api/cfile/*": {"responses": [{"body": ")" + std::string(64 * 1024, 'n') +
           R"(", "slow_body_ms": 20}], "then_service": true})");
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = model->GetJobAt(model->GetCount() - 1);
    // Nothing is posted while a file comes down: the record is looked at between short waits.
    ASSERT_TRUE(PollUntil([&] { return job->GetStepDone() >= 1 || job->ended.load(); })) << "the first file";
    EXPECT_EQ(job->ended.load(), 0);
    ASSERT_TRUE(job->RequestState(JobStates({kJobDownloading}), kJobCancelling));
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the stop", 60000);
    EXPECT_EQ(job->GetState(), kJobCancelled);
    EXPECT_EQ(Snapshot(folder), installed) << "byte-identical";

    ZTString stage;
    ZTPackageUpdateStage::StageFolderOf(stage, W(folder));
    EXPECT_FALSE(fs::exists(U(stage)));
    for (const auto& e : fs::recursive_directory_iterator(root))
        EXPECT_EQ(e.path().string().find(".saving"), std::string::npos) << e.path();
}

TEST_F(CloudDownloadJob, ServiceFaultsEndOrSkipAsTheyShould) {
    Seed({Material(20), Material(21)});
    // A file the service does not give: that content is passed over, unregistered, and the job, which
    // goes on with the other, ends failed.
    Routes(R"("/api/cfile/*": {"responses": [{"status": 404}], "then_service": true})");
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(registered.size(), 1u) << Join(passes);
    // An unavailable service fails the job.
    Routes(R"("/api/content": {"responses": [{"status": 503}]})");
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    job = RunToEnd();
    EXPECT_EQ(job->GetState(), kJobFailed);
    // A kind-6 job for a key not yet finished is not added twice.
    Routes("");
    const int32_t count = model->GetCount();
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(Key(20).c_str()), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(Key(20).c_str()), ZTString(), ZTString(), 0, 0, 0));
    EXPECT_LE(model->GetCount(), count + 1);
    RunToEnd();
}

// A listing refused for its size, of every content or of one, fails the job with the text that says so.
TEST_F(CloudDownloadJob, AListingTooLargeToReadIsToldInTheJobsError) {
    Seed({Material(22)});
    Routes(R"("/api/content": {"responses": [{"xml_fill": {"ns": "", "size": )" +
           std::to_string(kListingReplyLimit + 1) + "}}]}");
    for (const char* key : {"", "one"}) {
        SCOPED_TRACE(*key ? "one content" : "every content");
        ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(*key ? Key(22).c_str() : ""), ZTString(), ZTString(), 0,
                                                    0, 0));
        auto job = RunToEnd();
        ASSERT_TRUE(job);
        EXPECT_EQ(job->GetState(), kJobFailed);
        EXPECT_EQ(U8(job->GetErrorText()), "Too large to read.");
    }
    // The page of every content comes, the one content's record with its files does not.
    Routes(R"("/api/content": {"responses": [{"service": true}, {"xml_fill": {"ns": "", "size": )" +
           std::to_string(kListingReplyLimit + 1) + "}}]}");
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetErrorText()), "Too large to read.") << "the content's record";
    EXPECT_TRUE(registered.empty()) << Join(passes);
}

TEST_F(CloudDownloadJob, AKilledPassLeavesOnlyWholeFilesAndTheRerunRegistersOnce) {
    SContent c = Material(30, "55/66");
    Seed({c});
    const std::string folder = root + "/Material/55/66/" + Key(30);
    const std::string slow = R"("/api/cfile/*": {"responses": [{"service": true}, {"body": ")" +
                             std::string(64 * 1024, 'k') + R"(", "slow_body_ms": 50}], "then_service": true})";
    auto killMidFile = [&](const std::vector<std::string>& args) {
        Routes(slow);
        const size_t before = server->Captures().size();
        testkit::ChildProcess child("cloud_download_pass", args);
        ASSERT_EQ(child.Expect(60000), "fetching");
        // The second file's request has arrived: its body is on its way.
        ASSERT_TRUE(PollUntil([&] { return server->Captures().size() >= before + 2; }));
        child.Kill();
        child.Wait();
        Routes("");
    };
    const std::string resources = testkit::CurrentPrefix() + "/resource";
    killMidFile({"new", root + "/Material", resources, "c1", Key(30), "55/66"});
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ReadBytes(folder + "/catalog.zip"), c.files[0].bytes) << "the file before the kill is whole";
    EXPECT_FALSE(fs::exists(folder + "/data/a.png")) << "the file being fetched never appears half";
    EXPECT_TRUE(registered.empty());

    // The next run takes the folder the killed one left, and registers the content once.
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    EXPECT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[Key(30)], folder);
    EXPECT_EQ(std::count_if(passes.begin(), passes.end(), [](const std::string& p) { return p.rfind("new ", 0) == 0; }), 1);
    const auto installed = Snapshot(folder);
    EXPECT_EQ(installed.at("data/a.png"), c.files[2].bytes);
    for (const auto& [name, bytes] : installed) EXPECT_EQ(name.find(".saving"), std::string::npos) << name;

    // Killed inside an update: the package stays byte-identical, the next stage sweeps what was left.
    Change(Key(30), "13", {{"data/a.png", "new", "2017/01/01 00:00:00"}, {"thumbnail/thumbnail.png", "t", "2017/01/01 00:00:00"}});
    killMidFile({"update", folder, resources, "c1"});
    EXPECT_EQ(Snapshot(folder), installed);
    ZTString stage;
    ZTPackageUpdateStage::StageFolderOf(stage, W(folder));
    EXPECT_TRUE(fs::exists(U(stage)));
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    EXPECT_FALSE(fs::exists(U(stage)));
    EXPECT_EQ(ReadBytes(folder + "/data/a.png"), "new");
}

TEST_F(CloudDownloadJob, ThreePagesOfContentsArePublishedEveryTenContents) {
    // 250 contents listed 100 at a time; every 25th can be placed, the others carry a data version this
    // program cannot read and are only counted.
    std::vector<SContent> contents;
    for (int n = 0; n < 250; ++n) {
        SContent c;
        c.key = Key(1000 + n);
        c.name = "c" + std::to_string(n);
        if (n % 25 == 0) {
            const auto catalog = CatalogBytes(c.key, MaterialFiles());
            c.files = {{"catalog.zip", catalog.first, ""}, {"info.zip", catalog.second, ""},
                       {"thumbnail/thumbnail.png", "t" + std::to_string(n), ""}};
        }
        contents.push_back(c);
    }
    for (int n = 0; n < 250; ++n)
        if (n % 25 != 0) contents[size_t(n)].dataVersion = "9.9.9";
    Seed(contents);
    std::vector<std::string> publications;
    SCloudDownloadServices services = GetCloudDownloadServices();
    auto registerPass = services.registerPass;
    services.registerPass = [&, registerPass](ZTJobInfo& job) {
        registerPass(job);
        job.download->changeFlags[3] = 1;
    };
    ZTJobInfo* running = nullptr;
    services.publisher.materialAdded = [](const std::shared_ptr<ZTMaterialModel>&) {};
    services.publisher.materialChanged = [](const std::shared_ptr<ZTMaterialModel>&) {};
    services.publisher.materialsReloaded = [] {};
    services.publisher.documentAdded = [](const std::shared_ptr<ZTDocumentModel>&) {};
    services.publisher.documentChanged = [](const std::shared_ptr<ZTDocumentModel>&) {};
    services.publisher.documentsReloaded = [] {};
    services.publisher.catalogChanged = [&] {
        publications.push_back(std::to_string(running->download->listingOffset) + "+" +
                               std::to_string(running->download->indexInPage));
    };
    SetCloudDownloadServices(services);
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    running = model->GetJobAt(model->GetCount() - 1).get();
    auto job = RunToEnd();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(job->GetProgressTotal(), 250u);
    EXPECT_EQ(job->GetProgressDone(), 250u);
    EXPECT_EQ(registered.size(), 10u);
    // Newest first: a placed content is published at the next tenth entry of its page; the one at a page's
    // hundredth entry waits for the tenth of the next page, and the listing's end publishes the last one.
    EXPECT_EQ(Join(publications), "0+30; 0+50; 0+80; 100+10; 100+30; 100+50; 100+80; 200+10; 200+30; 200+50");
    std::vector<std::string> pages;
    for (const auto& cap : server->Captures())
        if (cap.path == "/api/content" && cap.query.find("limit=100") != std::string::npos) pages.push_back(cap.query);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[1].find("offset=100"), std::string::npos);
    EXPECT_NE(pages[2].find("offset=200"), std::string::npos);
    for (int n : {0, 100, 225}) EXPECT_EQ(ReadBytes(registered[Key(1000 + n)] + "/thumbnail/thumbnail.png"), "t" + std::to_string(n));
}

// Totals that do not come leave the listing without a page cap: all three pages are walked, as the
// listing's own end decides.
TEST_F(CloudDownloadJob, TotalsThatFailDoNotCutTheListingShort) {
    Seed(UnreadableContents(250, 5000, "t"));
    // The four totals requests come first, before any listing page.
    Routes(R"("/api/content": {"responses": [{"status": 503}, {"status": 503}, {"status": 503}, {"status": 503}], "then_service": true})");
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    std::vector<std::string> pages;
    for (const auto& cap : server->Captures())
        if (cap.path == "/api/content" && cap.query.find("limit=100") != std::string::npos) pages.push_back(cap.query);
    EXPECT_EQ(pages.size(), 3u);
    ASSERT_TRUE(job->download);
    EXPECT_EQ(job->download->listingOffset, 200);
}

// A service whose listing ignores the offset (every page the same 100 contents), with its own count or an
// announced 150, ends the job after a few pages instead of holding it for good.
TEST_F(CloudDownloadJob, AListingThatRepeatsItsPagesEndsTheJob) {
    Seed(UnreadableContents(100, 3000, "r"));
    for (const char* faults : {R"({"ignore_offset": true})", R"({"ignore_offset": true, "total": 150})"}) {
        SCOPED_TRACE(faults);
        Post("listing", faults);
        const size_t mark = server->Captures().size();
        const auto pages = [&] {
            size_t n = 0;
            const auto captures = server->Captures();
            for (size_t i = mark; i < captures.size(); ++i)
                n += captures[i].path == "/api/content" && captures[i].query.find("limit=100") != std::string::npos;
            return n;
        };
        ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
        const auto job = model->GetJobAt(model->GetCount() - 1);
        window->PumpUntil([&] { return job->ended.load() != 0 || pages() > 10; }, "the job's end or its tenth page", 60000);
        EXPECT_LE(pages(), 3u);
        if (!job->ended.load()) {
            job->RequestState(JobStates({kJobDownloading}), kJobCancelling);
            window->PumpUntil([&] { return job->ended.load() != 0; }, "the stop", 60000);
        }
    }
    Post("listing", "{}");
}

TEST_F(CloudDownloadJob, ADocumentsDataStaysInsideTheDocumentRoot) {
    LeaveCloudRecordsNotWhole("the package is made by hand to name a data folder that is not its own");
    SContent d = Material(40);
    d.type = "content";
    d.files.push_back({"doc/main.quil", "the document", ""});
    Seed({d});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    const std::string folder = registered[Key(40)];
    ASSERT_EQ(folder.rfind(root + "/Document/", 0), 0u) << folder;
    // The data file went to the document data folder that the package names.
    const std::string named = U(ZTString(ReadBytes(folder + "/documentFolder.txt").c_str()));
    ASSERT_EQ(named.rfind(root + "/Document/DocumentDownload/", 0), 0u) << named;
    EXPECT_EQ(ReadBytes(named + "/doc/main.quil"), "the document");
    EXPECT_FALSE(fs::exists(folder + "/doc/main.quil"));

    // A catalog that names a folder outside the document root gets no update there.
    std::ofstream(folder + "/cloud_sync.dat") << "";
    const std::string outside = root + "/outside";
    fs::create_directories(outside);
    std::ofstream(folder + "/documentFolder.txt", std::ios::binary | std::ios::trunc) << U8(W(outside));
    Change(Key(40), "13", {{"doc/main.quil", "changed", "2017/01/01 00:00:00"}});
    const auto before = Snapshot(folder);
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    EXPECT_TRUE(Snapshot(outside).empty());
    EXPECT_EQ(Snapshot(folder), before);
    EXPECT_EQ(ReadBytes(named + "/doc/main.quil"), "the document");
}

// A document the pass packs itself takes no service file under a name its package keeps for its markers.
TEST_F(CloudDownloadJob, ADocumentThePassPacksTakesNoControlName) {
    SContent d;
    d.key = Key(52);
    d.name = "d52";
    d.type = "tamvoro";
    d.dataVersion = "1.0.0";
    d.files = {{"main.quil", "pages", ""}, {"preview.png", "preview", ""}, {"runningedit", "a marker", ""},
               {"uuid.txt", "a uuid", ""}};
    Seed({d});
    std::set<std::string> found;
    SCloudDownloadServices services = GetCloudDownloadServices();
    services.packageDocument = [&](const ZTString& folder, const SCloudContentInfo&, const ZTString&, const ZTString&) {
        for (const auto& e : fs::recursive_directory_iterator(U(folder)))
            if (e.is_regular_file()) found.insert(ReadBytes(e.path().string()));
        return false;
    };
    SetCloudDownloadServices(services);
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    ASSERT_TRUE(job);
    for (const char* bytes : {"a marker", "a uuid"})
        EXPECT_EQ(found.count(bytes), 0u) << bytes << ": written in the package";
    const std::string notice = U8(job->GetNoticeText());
    for (const char* key : {"runningedit", "uuid.txt"})
        EXPECT_NE(notice.find(key), std::string::npos) << key << " not named in " << notice;
}

TEST_F(CloudDownloadJob, ASingleDocumentAsksForItsFollowUp) {
    SContent d;
    d.key = Key(50);
    d.name = "d50";
    d.type = "content";
    const auto catalog = CatalogBytes(d.key, {".\\doc\\main.quil"});
    d.files = {{"catalog.zip", catalog.first, ""}, {"info.zip", catalog.second, ""}, {"doc/main.quil", "pages", ""}};
    SContent other = d;
    other.key = Key(51);
    other.files[0].bytes = CatalogBytes(other.key, {".\\doc\\main.quil"}).first;
    Seed({d, other});
    std::vector<std::string> followUps;
    ZTEventSlot slot([&](ZTEvent& event) -> uint32_t {
        std::string line;
        for (ZTIdentifier* key : {&FollowUpFolderKey, &FollowUpDataPathKey, &FollowUpNameKey, &FollowUpWordKey,
                                  &FollowUpArgumentKey}) {
            ZTString text;
            event.GetParameters().GetStringValue(*key, text);
            line += (line.empty() ? "" : "|") + U8(text);
        }
        followUps.push_back(line);
        return 1;
    });
    controller->GetEventSender().ConnectKind(slot, DownloadFollowUpEvent.Get());
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(d.key.c_str()), ZTString("epub"), ZTString("arg"), 0, 0, 0));
    auto job = RunToEnd();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    window->PumpUntil([&] { return !followUps.empty(); }, "the follow-up");
    ASSERT_EQ(followUps.size(), 1u);
    const std::string folder = registered[d.key];
    const std::string named = U(ZTString(ReadBytes(folder + "/documentFolder.txt").c_str()));
    EXPECT_EQ(followUps[0], U8(W(folder)) + "|" + U8(W(named + "/doc/main.quil")) + "|Item|epub|arg");
    // Without a follow-up word nothing is asked.
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(other.key.c_str()), ZTString(), ZTString(), 0, 0, 0));
    EXPECT_EQ(RunToEnd()->GetState(), kJobCompleted);
    EXPECT_EQ(registered.count(other.key), 1u);
    window->PumpUntil([&] { return true; }, "posted events");
    EXPECT_EQ(followUps.size(), 1u);
}

TEST_F(CloudDownloadJob, AnOccupiedFixedPlaceIsTakenOnlyWhenItIsTheContentsOwn) {
    Seed({Material(60, "77/88")});
    const std::string folder = root + "/Material/77/88/" + Key(60);
    // Another package's catalog stands there: the content is passed over, the folder untouched.
    const auto foreign = CatalogBytes(Key(61), MaterialFiles());
    fs::create_directories(folder);
    std::ofstream(folder + "/catalog.zip", std::ios::binary) << foreign.first;
    std::ofstream(folder + "/info.zip", std::ios::binary) << foreign.second;
    const auto before = Snapshot(folder);
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    EXPECT_TRUE(registered.empty()) << Join(passes);
    EXPECT_EQ(Snapshot(folder), before);
    // A folder without a catalog (a download that never finished) is taken again.
    fs::remove_all(folder);
    fs::create_directories(folder + "/data");
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    EXPECT_EQ(registered[Key(60)], folder);
}

} // namespace

namespace {

// A new content one of whose files does not arrive whole is never registered, leaves nothing of it, and
// ends the job failed with its notice (a refused authorisation with the sign-in notice); the next run
// brings it down whole.
TEST_F(CloudDownloadJob, ANewContentWithAFileThatDidNotComeIsNotRegistered) {
    const struct {
        const char* name;
        std::string fault;
        const char* notice;
    } faults[] = {
        {"a 500", R"({"status": 500})", "Some contents failed."},
        {"a cut reply", R"({"drop": true})", "Some contents failed."},
        {"a wrong length", R"({"body": "short"})", "Some contents failed."},
        {"a refused token", R"({"status": 401})", "Signing in failed."},
        {"a forbidden file", R"({"status": 403})", "Signing in failed."},
    };
    int n = 50;
    for (const auto& f : faults) {
        registered.clear();
        SContent c = Material(n, "21/43");
        const std::string folder = root + "/Material/21/43/" + c.key;
        Seed({c});
        // The catalog and info files come; the data file does not, and nor does any later one.
        Routes(R"("/api/cfile/*": {"responses": [{"service": true}, {"service": true}, )" + f.fault + "]}");
        ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
        auto job = RunToEnd();
        EXPECT_EQ(job->GetState(), kJobFailed) << f.name;
        EXPECT_EQ(U8(job->GetNoticeText()), f.notice) << f.name;
        EXPECT_EQ(registered.count(c.key), 0u) << f.name << ": " << Join(passes);
        EXPECT_FALSE(fs::exists(folder + "/catalog.zip")) << f.name << ": nothing of it is left";
        Routes("");
        ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
        job = RunToEnd();
        EXPECT_EQ(job->GetState(), kJobCompleted) << f.name << ": " << U8(job->GetNoticeText());
        ASSERT_EQ(registered.count(c.key), 1u) << f.name;
        EXPECT_EQ(registered[c.key], folder) << f.name;
        const auto files = Snapshot(folder);
        EXPECT_EQ(files.at("data/a.png"), c.files[2].bytes) << f.name;
        EXPECT_EQ(files.at("thumbnail/thumbnail.png"), c.files[3].bytes) << f.name;
        ++n;
    }
}

// A commit killed at each of its steps leaves a stage; the next whole-cloud run makes the package whole
// before it looks for the user's edits, so no step passes for an edit, and every package ends as the new
// revision.
TEST_F(CloudDownloadJob, ACommitKilledAtAnyStepIsNeitherAConflictNorLeftHalfMade) {
    // The manifest, a move-aside and a move per file, and the end after the last rename.
    constexpr int kSteps = 6;
    std::vector<SContent> contents;
    for (int step = 0; step < kSteps; ++step) contents.push_back(Material(60 + step));
    Seed(contents);
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    ASSERT_EQ(registered.size(), size_t(kSteps));
    const std::string resources = testkit::CurrentPrefix() + "/resource";
    for (int step = 0; step < kSteps; ++step) {
        const std::string key = Key(60 + step), folder = registered[key];
        Change(key, "13", {{"data/a.png", "new a " + key, "2017/01/01 00:00:00"},
                           {"thumbnail/thumbnail.png", "new t " + key, "2017/01/01 00:00:00"}});
        const SCloudContentInfo listed = [&] {
            ZTString message;
            std::vector<SCloudContentInfo> found;
            EXPECT_EQ(FetchContentList(message, found, ZTString(kToken), ZTString(), ZTString(), ZTString(key.c_str()), 0, 1, 1,
                                       true, false),
                      1);
            return found.empty() ? SCloudContentInfo() : found.front();
        }();
        testkit::ChildProcess child("cloud_download_pass", {"commit", folder, resources, U8(listed.contentId), std::to_string(step)});
        std::string line;
        EXPECT_FALSE(child.Receive(line, 30000)) << "step " << step << ": " << line;
        EXPECT_EQ(child.Wait(), 128 + SIGKILL) << "step " << step;
    }
    passes.clear();
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetNoticeText());
    for (int step = 0; step < kSteps; ++step) {
        const std::string key = Key(60 + step), folder = registered[key];
        EXPECT_NE(std::find(passes.begin(), passes.end(), "updated " + folder), passes.end())
            << "step " << step << ": " << Join(passes);
        EXPECT_EQ(std::find(passes.begin(), passes.end(), "conflict " + folder), passes.end()) << "step " << step;
        const auto files = Snapshot(folder);
        EXPECT_EQ(files.at("data/a.png"), "new a " + key) << "step " << step;
        EXPECT_EQ(files.at("thumbnail/thumbnail.png"), "new t " + key) << "step " << step;
        ZTString stage;
        ZTPackageUpdateStage::StageFolderOf(stage, W(folder));
        EXPECT_FALSE(fs::exists(U(stage))) << "step " << step;
    }
}

// A stage that cannot be made whole skips its content with a notice, and the package is not touched.
TEST_F(CloudDownloadJob, AStageThatCannotBeRecoveredSkipsItsContent) {
    Seed({Material(70)});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    const std::string folder = registered[Key(70)];
    Change(Key(70), "13", {{"data/a.png", "new", "2017/01/01 00:00:00"}});
    ZTString stage;
    ZTPackageUpdateStage::StageFolderOf(stage, W(folder));
    fs::create_directories(U(stage));
    std::ofstream(U(stage) + "/manifest", std::ios::binary) << "not a manifest\n";
    const auto before = Snapshot(folder);
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetNoticeText()), "Not recovered.");
    EXPECT_EQ(Snapshot(folder), before);
    EXPECT_TRUE(fs::exists(U(stage) + "/manifest")) << "kept for a later try";
}

// A pass that ends with another content's notice still names the files it passed over.
TEST_F(CloudDownloadJob, PassedOverFilesAreNamedBesideAnotherContentsNotice) {
    Seed({Material(72), Material(73)});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    ASSERT_EQ(RunToEnd()->GetState(), kJobCompleted);
    const std::string broken = registered[Key(72)];
    ASSERT_FALSE(broken.empty());
    Change(Key(72), "13", {{"data/a.png", "new", "2017/01/01 00:00:00"}});
    ZTString stage;
    ZTPackageUpdateStage::StageFolderOf(stage, W(broken));
    fs::create_directories(U(stage));
    std::ofstream(U(stage) + "/manifest", std::ios::binary) << "not a manifest\n";
    Change(Key(73), "13", {{"readme.txt", "unnamed", "2017/01/01 00:00:00"}});
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = RunToEnd();
    EXPECT_EQ(job->GetState(), kJobFailed);
    const std::string notice = U8(job->GetNoticeText());
    EXPECT_NE(notice.find("Not recovered."), std::string::npos) << notice;
    EXPECT_NE(notice.find("readme.txt"), std::string::npos) << "not named in " << notice;
}

// A stop while the listing trickles in acts at once, not when the listing has come.
TEST_F(CloudDownloadJob, AStopActsWhileTheListingTrickles) {
    Seed({Material(80)});
    // About a minute of reply, in 1 KiB pieces.
    Routes(R"("/api/content": {"responses": [{"body_size": 3000000, "slow_body_ms": 20}]})");
    ASSERT_TRUE(controller->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 0));
    auto job = model->GetJobAt(model->GetCount() - 1);
    ASSERT_TRUE(PollUntil([&] {
        for (const auto& c : server->Captures())
            if (c.path == "/api/content") return true;
        return job->ended.load() != 0;
    })) << "the first listing request";
    ASSERT_TRUE(job->RequestState(JobStates({kJobDownloading}), kJobCancelling));
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the stop, well before the listing came", 20000);
    EXPECT_EQ(job->GetState(), kJobCancelled);
    EXPECT_TRUE(registered.empty());
}

// Every hostile answer of the test kit at every step of a download, for both kinds, of a new content and of
// an update: the job ends failed, or with its notice, or with the content in place; the next healthy pass
// leaves the content whole on this machine. Each row's content leaves the service after it, so that the
// whole downloads do not walk every earlier one.
class CloudDownloadFaultTable : public CloudDownloadJob {
protected:
    // Every answer of the table at the listing, the content's record and its file, for both kinds, with a
    // fresh content from n on: the faulted job fails, names what it left or placed the content whole, and
    // the next healthy one places it, first new, then newer on the service.
    void EveryStepMeets(const std::vector<testkit::SServiceReply>& replies, int n);
};

void CloudDownloadFaultTable::EveryStepMeets(const std::vector<testkit::SServiceReply>& replies, int n) {
    const struct {
        const char* step;
        const char* route;
    } steps[] = {{"listing", "/api/content"}, {"record", "/api/content/*"}, {"file", "/api/cfile/*"}};
    // The retries' waits run on the test clock.
    struct STestClock {
        STestClock() { w32c::clock::EnableTestClock(); }
        ~STestClock() { w32c::clock::DisableTestClock(); }
    } clock;
    for (const auto& step : steps) {
        for (const auto& reply : replies) {
            for (const bool whole : {true, false}) {
                const std::string what = std::string(step.step) + ", " + reply.name + (whole ? ", kind 7" : ", kind 6");
                SContent c = Material(++n);
                Seed({c});
                const std::string key = Key(n);
                auto download = [&](bool faulted, const std::string& pixels) {
                    if (faulted) Routes("\"" + std::string(step.route) + "\": {\"responses\": [" + reply.response + "]}");
                    const ZTString target = faulted && whole ? ZTString() : ZTString(key.c_str());
                    // A healthy pass at real time-outs: cut ones would fail it on a loaded machine.
                    std::optional<SRealHTTPTimeoutsForTests> real;
                    if (!faulted) real.emplace();
                    EXPECT_TRUE(controller->AddCloudDownloadJob(target, ZTString(), ZTString(), 0, 0, 0)) << what;
                    auto job = RunToEnd();
                    real.reset();
                    Routes("");
                    if (!job) return;
                    const bool placed = registered.count(key) && ReadBytes(registered[key] + "/data/a.png") == pixels;
                    if (faulted) {
                        EXPECT_TRUE(job->GetState() == kJobFailed || !U8(job->GetNoticeText()).empty() || placed)
                            << what << ": state " << job->GetState() << ", nothing placed and no notice";
                    } else {
                        EXPECT_EQ(job->GetState(), kJobCompleted) << what << ": " << U8(job->GetNoticeText());
                        EXPECT_TRUE(placed) << what << ": the content whole";
                    }
                };
                download(true, "pixels of " + key);
                download(false, "pixels of " + key);
                // The same content, newer on the service.
                Change(key, "13", {{"data/a.png", "newer " + what, "2017/01/01 00:00:00"}});
                download(true, "newer " + what);
                download(false, "newer " + what);
                ZTString message;
                std::vector<SCloudContentInfo> found;
                EXPECT_EQ(FetchContentList(message, found, ZTString(kToken), ZTString(), ZTString(), ZTString(key.c_str()), 0,
                                           1, 0, true, false),
                          1);
                if (found.size() != 1u) continue;
                EXPECT_EQ(DeleteCloudContent(message, found[0].contentId, ZTString(), ZTString(kToken), false), 1) << what;
            }
        }
    }
}

TEST_F(CloudDownloadFaultTable, EveryFaultOfADownloadStepLeavesTheContentToTheNextPass) {
    EveryStepMeets(testkit::HostileServiceReplies(), 600);
}

// The answers that hold a request for its whole time-out, with the transport's time-outs cut to a hundredth.
TEST_F(CloudDownloadFaultTable, EveryStallOfADownloadStepLeavesTheContentToTheNextPass) {
    SetHTTPTimeoutScaleForTests(10);
    EveryStepMeets(testkit::StallingServiceReplies(), 800);
    SetHTTPTimeoutScaleForTests(1000);
}

} // namespace
