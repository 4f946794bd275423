// The download of the preinstalled materials against the fake web service's list and file hosts, on the
// real job thread and the real clock, with a real material catalog read back by the sqlite3 tool: a
// whole-list run installs what the installed applications use, an unchanged list ends at its check, a
// new revision updates what changed through a stage, stops leave packages as they were, and nothing the
// service names escapes its root.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/PreinstallDownloadJob.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/FixedContentIds.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/ChildProcess.h"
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

ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }
std::string U(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

std::string Key(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "5e1f%04x-aaaa-4bbb-8ccc-%012x", n, n);
    return text;
}

// As the transport encodes a file key into the address.
std::string Encoded(const std::string& text) {
    std::string out;
    char hex[4];
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '/' || c == '_') {
            out += char(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string Xml(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

struct SFile {
    std::string key, bytes, date = "2016/01/01 00:00:00";
};
struct SItem {
    std::string id, key, name, revision = "12", subPath = "Velmora/Brush", type = "material", dataVersion = "2.0.2";
    int husk = 0, lock = 0;
    long size = 0;
    std::vector<SFile> files;
};

class PreinstallDownload : public JobControllerTest {
protected:
    void SetUp() override {
        JobControllerTest::SetUp();
        SetUpTemporaryRoot(ZTString("{3B7E2D14-6A9C-4F05-B8D1-E4C07A2F9B63}"));
        // A second process of a test runs on the first one's service and library.
        if (parentConfigUrl.empty()) {
            server = std::make_unique<testkit::LoopbackServer>("fake_web_service.py");
            setenv("QUILVANE_CA_FILE", server->CAFile().c_str(), 1);
        }
        ResetSignInState();
        ResetServerConfiguration();
        nettest::InstallFrameworkStrings({{kServerConfigurationAddressId, ConfigUrl()},
                                          {0x180018, "Materials"},
                                          {0x180085, "Downloads"},
                                          {0x33003E, "Not installed:"}});
        SetUILocale(ZTString("ja"));
        SetLanguageCode(ZTString("jpn"));
        ResetLanguageForTesting();
        SetDefaultLanguage(2);
        UpdateNonJapaneseFlag();
        // As the hub does at start-up: the list and file hosts.
        ASSERT_EQ(FetchServerConfiguration(), 1);
        root = w32c::DriveC() + "/prein";
        if (parentConfigUrl.empty()) fs::remove_all(root);
        for (const char* d : {"/Material/Install2", "/mdb", "/ddb", "/Document", "/apps"}) fs::create_directories(root + d);
        CreateNamedStrings();
        SetNamedString(MaterialFolder.Get(), W(root + "/Material"));
        SetNamedString(MaterialInstall2Folder.Get(), W(root + "/Material/Install2"));
        SetNamedString(DocumentFolder.Get(), W(root + "/Document"));
        dbtest::RegisterPlainSources();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        catalogPath = root + "/mdb/CatalogMaterial.cmdb";
        controller->SetMaterialManageModel(ZTMaterialManageModel::Create(
            W(catalogPath), W(root + "/mdb/MaterialFolderTag.mfta"), W(root + "/Common"), W(root + "/Material")));
        controller->SetDocumentManageModel(
            ZTDocumentManageModel::Create(W(root + "/ddb/CatalogDocument.cdb"), W(root + "/ddb/DocumentFolderTag.mfta"), W(root + "/Document")));
        // Velmora is installed, the others are not.
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
        AppendPath(folder, ZTString("VANDREL\\Quilvane\\InstallPath"));
        CreateFolderTree(folder);
        std::ofstream(root + "/apps/velmora.exe") << "";
        std::ofstream(U(folder) + "/velmora15.ini") << "\"AppPath\"=\"" + U8(W(root + "/apps/velmora.exe")) + "\";";
        CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
        InstallPreinstallDownloadStarters();
        // The hub's answers, given on the job panel.
        auto answer = [this](ZTIdentifier& kind, std::function<void(ZTEvent&)> f) {
            slots.push_back(std::make_unique<ZTEventSlot>([f](ZTEvent& e) -> uint32_t {
                f(e);
                return 1;
            }));
            controller->GetEventSender().ConnectKind(*slots.back(), kind.Get());
        };
        answer(ReadPreinstallRevisionEvent, [this](ZTEvent& e) {
            e.GetParameters().SetStringValue(PreinstallRevisionKey, ZTString(storedRevision.c_str()));
        });
        answer(ReadPreinstallAppFlagsEvent, [this](ZTEvent& e) {
            if (storedFlags.empty()) return;
            e.GetParameters().SetUnsignedValue(PreinstallVelmoraKey, storedFlags[0]);
            e.GetParameters().SetUnsignedValue(PreinstallBriselKey, storedFlags[1]);
            e.GetParameters().SetUnsignedValue(PreinstallOstraneKey, storedFlags[2]);
        });
        answer(WritePreinstallStateEvent, [this](ZTEvent& e) {
            ZTString revision;
            e.GetParameters().GetStringValue(PreinstallRevisionKey, revision);
            storedRevision = U8(revision);
            storedFlags.assign(3, 0);
            e.GetParameters().GetUIntValue(PreinstallVelmoraKey, storedFlags[0]);
            e.GetParameters().GetUIntValue(PreinstallBriselKey, storedFlags[1]);
            e.GetParameters().GetUIntValue(PreinstallOstraneKey, storedFlags[2]);
            ++writes;
        });
        answer(ComputeFileDigestEvent, [this](ZTEvent& e) {
            if (onDigest) onDigest();
            ZTString path;
            e.GetParameters().GetStringValue(FileDigestKey, path);
            std::ifstream in(U(path), std::ios::binary);
            e.GetParameters().SetStringValue(FileDigestKey, in ? ZTString(Sha1Hex(ReadBytes(U(path))).c_str()) : ZTString());
        });
    }
    void TearDown() override {
        ResetLanguageForTesting();
        UpdateNonJapaneseFlag();
        slots.clear();
        controller.reset();
        DestroyAppRegistry();
        ReleaseProcessLocks();
        DestroyDBSourceRegistry();
        server.reset();
        nettest::UninstallFrameworkStrings();
        if (parentConfigUrl.empty()) fs::remove_all(root);
        ReleaseTemporaryRoot();
        ResetSignInState();
        ResetServerConfiguration();
        JobControllerTest::TearDown();
    }

    std::string ConfigUrl() const {
        return parentConfigUrl.empty() ? server->Url(testkit::LoopbackServer::kHttps, "/config/%s.xml") : parentConfigUrl;
    }
    void ServeAll(const std::vector<std::pair<std::string, std::string>>& served) { ServeStatics(*server, root + "/..", served); }
    static std::string ContentXml(const SItem& item) {
        std::string out = "<Content><id>" + (item.id.empty() ? "id-" + item.key + "-" + item.revision : item.id) + "</id><name>" + Xml(item.name) +
                          "</name><revision>" + item.revision + "</revision><key>" + Xml(item.key) +
                          "</key><contentType>" + item.type + "</contentType><size>" + std::to_string(item.size) +
                          "</size><husk>" + std::to_string(item.husk) + "</husk><dataVersion>" + item.dataVersion +
                          "</dataVersion><subPath>" + Xml(item.subPath) + "</subPath><basePath>" + Xml(item.key) +
                          "</basePath><lock>" + std::to_string(item.lock) + "</lock><enable>1</enable><cfiles>";
        for (const auto& f : item.files)
            out += "<cfile lastModified=\"" + f.date + "\" versionId=\"v-" + f.date.substr(0, 4) + "\" size=\"" +
                   std::to_string(f.bytes.size()) + "\">" + Xml(f.key) + "</cfile>";
        return out + "</cfiles></Content>";
    }
    // The list of a revision: info, pages of 100, one document per item and every file.
    void Publish(const std::string& revision, const std::vector<SItem>& items, int64_t total = -1) {
        std::vector<std::pair<std::string, std::string>> served;
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        served.push_back({"/list/info.xml", head + "<info errno=\"0\"><total>" +
                                                std::to_string(total < 0 ? int64_t(items.size()) : total) +
                                                "</total><revision>" + revision + "</revision></info>"});
        for (size_t page = 0; page * 100 < std::max<size_t>(items.size(), 1); ++page) {
            std::string body;
            for (size_t i = page * 100; i < std::min(items.size(), page * 100 + 100); ++i) body += ContentXml(items[i]);
            served.push_back({"/list/" + revision + "/list_" + std::to_string(page * 100) + ".xml",
                              head + "<list errno=\"0\">" + body + "</list>"});
        }
        for (const auto& item : items) {
            served.push_back({"/list/" + revision + "/" + Encoded(item.key) + ".xml",
                              head + "<list errno=\"0\">" + ContentXml(item) + "</list>"});
            for (const auto& f : item.files) served.push_back({"/cfiles/" + Encoded(item.key) + "/" + Encoded(f.key), f.bytes});
        }
        ServeAll(served);
    }

    // The packed catalog and info files of a package; shape, when given, changes its catalog first.
    using CatalogShape = std::function<void(ZTCatalogData& catalog, Q4TCatalogItem* item, const std::string& folder)>;
    std::pair<std::string, std::string> CatalogBytes(const std::string& key, const char* name = "Cat",
                                                      const CatalogShape& shape = nullptr) {
        const std::string folder = root + "/make/" + key;
        fs::create_directories(folder);
        ZTCatalogData data;
        EXPECT_TRUE(data.CreateCatalog(W(folder), ZTString(key.c_str()), 0, ZTString(name), ZTString("2.0.2")));
        Q4TCatalogGroup* group = data.AddGroup(nullptr, ZTString("Group"), ZTString("material"), true);
        Q4TCatalogItem* item = data.AddItem(group, ZTString("Item"), ZTString("material"), true);
        if (shape) shape(data, item, folder);
        EXPECT_TRUE(data.SavePacked());
        std::pair<std::string, std::string> bytes{ReadBytes(folder + "/catalog.zip"), ReadBytes(folder + "/info.zip")};
        fs::remove_all(root + "/make");
        return bytes;
    }
    SItem Material(int n, const std::string& subPath = "Velmora/Brush") {
        SItem item;
        item.key = Key(n);
        item.name = "m" + std::to_string(n);
        item.subPath = subPath;
        const auto catalog = CatalogBytes(item.key);
        item.files = {{"catalog.zip", catalog.first}, {"info.zip", catalog.second}, {"data/a.png", "pixels of " + item.key},
                      {"thumbnail/thumbnail.png", "thumb " + item.key}};
        return item;
    }
    std::string Folder(const SItem& item) { return root + "/Material/Install2/" + item.subPath + "/" + item.key; }

    // "catalog uuid|alias" of every registered material, in uuid order.
    std::string Rows() {
        if (!fs::exists(catalogPath)) return "";
        const std::string out = testkit::Sqlite3(catalogPath, "SELECT m.CatalogUuid || '|' || c.MaterialAlias FROM MaterialModifier m JOIN "
                                                              "CatalogMetaData c ON c.ModifierID = m._ZT_ID ORDER BY m.CatalogUuid;\n", true);
        // A catalog that nothing was ever registered in has no tables yet.
        return out.find("no such table") != std::string::npos ? "" : out;
    }
    std::vector<std::string> Fetched(size_t from) {
        std::vector<std::string> out;
        for (size_t i = from; i < server->Captures().size(); ++i) out.push_back(server->Captures()[i].path);
        return out;
    }
    std::shared_ptr<ZTJobInfo> RunToEnd() {
        auto job = model->GetJobAt(model->GetCount() - 1);
        EXPECT_TRUE(job);
        if (!job) return job;
        window->PumpUntil([&] { return job->ended.load() != 0 || job->GetState() == kJobPaused; }, "the job's end", 120000);
        return job;
    }
    std::shared_ptr<ZTJobInfo> Run(const std::string& contentId = "", int32_t fill = 0, int32_t reinstall = 0) {
        EXPECT_TRUE(controller->AddPreinstallDownloadJob(ZTString(contentId.c_str()), ZTString(), ZTString(), fill, reinstall));
        return RunToEnd();
    }

    // The folder tags of a package's catalog entry, ";" after each; set first when set is not empty.
    std::string FolderTags(const std::string& folder, const char* set = "") {
        ZTCatalogData data;
        ZTString f = W(folder);
        SCatalogInfo info;
        if (data.Open(&f, *set ? 1 : 0, ZTString()) != 1 || InitCatalogInfo(info) != 1 ||
            data.ReadCatalogInfo(info, ZTString()) != 1)
            return "not read";
        if (*set) {
            info.folderTags = std::make_shared<ZTStringList>();
            info.folderTags->push_back(std::make_shared<ZTString>(set));
            if (data.WriteCatalogInfo(info, ZTString()) != 1 || !data.Save()) return "not written";
        }
        std::string out;
        for (const auto& tag : info.folderTags ? *info.folderTags : ZTStringList()) out += U8(*tag) + ";";
        return out;
    }

    settingstest::WithDatabaseSources sources;
    std::string parentConfigUrl;
    std::function<void()> onDigest;
    std::unique_ptr<testkit::LoopbackServer> server;
    std::string root, catalogPath, storedRevision;
    std::vector<uint32_t> storedFlags;
    int writes = 0;
    std::vector<std::unique_ptr<ZTEventSlot>> slots;
};

// A second process that runs a whole-list check on the first one's service and library (args: the
// service's configuration address, where it is killed): killed at the end of the update's commit (every new
// file in place, the stage's manifest still there: args "commit"), or once committed, when the files'
// stamps are taken ("stamps"); either way before the update is registered.
class PreinstallUpdateChild : public PreinstallDownload {
public:
    explicit PreinstallUpdateChild(const std::string& configUrl) { parentConfigUrl = configUrl; }
    void TestBody() override {}
    int Run(const std::string& killedAt) {
        SetUp();
        if (killedAt == "stamps") onDigest = [] { raise(SIGKILL); };
        if (killedAt == "commit")
            ZTPackageUpdateStage::SetCommitStepHookForTesting([this](size_t) {
                for (const auto& item : fs::recursive_directory_iterator(root + "/Material"))
                    if (item.path().parent_path().filename() == "new" && item.is_regular_file()) return;
                raise(SIGKILL);
            });
        auto job = PreinstallDownload::Run();
        testkit::ChildSend("ended " + std::to_string(job ? job->GetState() : -1));
        return 0;
    }
};

QV_CHILD_MAIN(preinstall_update) {
    InitializeXml();
    PreinstallUpdateChild child(args.at(0));
    return child.Run(args.at(1));
}

// The folder tags the user gave an installed item are in the package whenever its update is, wherever a
// kill ends the update between its commit and its registration, and the next run keeps them: an update whose
// catalog documents come again, and one that brings changed data only and leaves them as they are.
TEST_F(PreinstallDownload, AnUpdateKilledBetweenItsCommitAndItsRegistrationKeepsTheUsersFolderTags) {
    SItem item = Material(90);
    Publish("rev1", {item});
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    const std::string folder = Folder(item);
    int revision = 13;
    struct SRow {
        const char* killedAt;
        bool documentsToo;
    };
    for (const SRow row : {SRow{"commit", true}, SRow{"stamps", true}, SRow{"commit", false}}) {
        const char* killedAt = row.killedAt;
        SCOPED_TRACE(std::string(killedAt) + (row.documentsToo ? ", documents too" : ", data only"));
        ASSERT_EQ(FolderTags(folder, "Materials:Mine"), "Materials:Mine;");
        SItem next = item;
        next.revision = std::to_string(revision);
        const std::string date = std::to_string(2020 + revision) + "/01/01 00:00:00";
        if (row.documentsToo)
            for (auto& file : next.files) file.date = date;
        else
            next.files[2].date = date;
        next.files[2].bytes = "pixels " + next.revision;
        Publish("rev" + next.revision, {next});
        {
            testkit::ChildProcess child("preinstall_update", {ConfigUrl(), killedAt});
            std::string line;
            EXPECT_FALSE(child.Receive(line, 120000)) << line;
            EXPECT_EQ(child.Wait(), 128 + SIGKILL);
        }
        EXPECT_EQ(ReadBytes(folder + "/data/a.png"), "pixels " + next.revision) << "the update was in";
        EXPECT_EQ(FolderTags(folder), "Materials:Mine;") << "in the package the kill left";
        // The next run finishes what the kill left, and keeps them.
        auto job = Run();
        EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
        EXPECT_EQ(FolderTags(folder), "Materials:Mine;") << "after the next run";
        ZTString stage;
        ZTPackageUpdateStage::StageFolderOf(stage, W(folder));
        EXPECT_FALSE(fs::exists(U(stage)));
        EXPECT_EQ(Rows(), Key(90) + "|3\n");
        ++revision;
    }
}

// A listing that names a catalog document twice (in two spellings of one place) updates the package as a
// listing that names it once: the later fetch is the file, and the user's folder tags stay.
TEST_F(PreinstallDownload, AnUpdateListingADocumentTwiceComesInWithTheUsersFolderTags) {
    SItem item = Material(91);
    item.files.push_back({"thumbnail\\thumbnail.png", "thumb again"});
    Publish("rev1", {item});
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    const std::string folder = Folder(item);
    ASSERT_EQ(FolderTags(folder, "Materials:Mine"), "Materials:Mine;");
    SItem next = item;
    next.revision = "13";
    for (auto& file : next.files) file.date = "2033/01/01 00:00:00";
    next.files[2].bytes = "pixels 13";
    next.files[4].bytes = "thumb 13";
    Publish("rev13", {next});
    auto job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(U8(job->GetNoticeText()), "");
    EXPECT_EQ(ReadBytes(folder + "/data/a.png"), "pixels 13");
    EXPECT_EQ(ReadBytes(folder + "/thumbnail/thumbnail.png"), "thumb 13");
    EXPECT_EQ(FolderTags(folder), "Materials:Mine;");
    EXPECT_EQ(storedRevision, "rev13");
}

TEST_F(PreinstallDownload, AWholeListRunInstallsWhatTheInstalledApplicationsUseAndKeepsItsRevision) {
    std::vector<SItem> items{Material(1), Material(2), Material(3, "Ostrane/Brush"), Material(4)};
    items[1].husk = 1;
    items[1].size = 1LL << 40;  // over any placeholder limit
    items[3].type = "content";  // not a material: passed over
    Publish("rev1", items);
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText()) << Join(Fetched(0));
    EXPECT_EQ(job->GetKind(), kJobPreinstallAll);
    EXPECT_EQ(job->GetProgressDone(), 4u);
    EXPECT_EQ(Rows(), Key(1) + "|3\n" + Key(2) + "|403\n") << "Ostrane is not installed; the placeholder is 403";
    const auto one = Snapshot(Folder(items[0]));
    EXPECT_EQ(one.at("data/a.png"), "pixels of " + Key(1));
    EXPECT_EQ(one.count("runningjob"), 0u);
    const auto two = Snapshot(Folder(items[1]));
    EXPECT_EQ(two.count("data/a.png"), 0u) << "a placeholder holds only catalog and thumbnail files";
    EXPECT_EQ(two.at("thumbnail/thumbnail.png"), "thumb " + Key(2));
    EXPECT_FALSE(fs::exists(Folder(items[2])));
    // The revision and the installed applications are kept for the next check.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(storedRevision, "rev1");
    EXPECT_EQ(storedFlags, (std::vector<uint32_t>{1, 0, 0}));
    // The cloud record carries the stamps and digests of what came down, the digest as sha1sum has it.
    ZTCatalogData catalog;
    ZTString f = W(Folder(items[0]));
    ASSERT_EQ(catalog.Open(&f, 0, ZTString()), 1);
    SCatalogCloudInfo cloud;
    ASSERT_EQ(catalog.ReadCloudInfoWithFiles(cloud), 1);
    EXPECT_EQ(U8(cloud.revision), "12");
    std::string digest, stamp;
    for (const auto& e : cloud.files) {
        if (U8(e.path).find("catalog.zip") != std::string::npos) digest = U8(e.hash);
        if (U8(e.path).find("a.png") != std::string::npos) stamp = U8(e.localDate);
    }
    EXPECT_EQ(stamp.size(), 14u);
    const std::string xml = fs::exists(Folder(items[0]) + "/catalog.xml") ? Folder(items[0]) + "/catalog.xml" : Folder(items[0]) + "/catalog.zip";
    std::string sum;
    ASSERT_TRUE(testkit::RunProgram({"/bin/sh", "-c", "sha1sum \"$1\" > \"$2\"", "sh", xml, root + "/sum.txt"}));
    sum = ReadBytes(root + "/sum.txt").substr(0, 40);
    EXPECT_EQ(digest, sum);

    // The same revision with the same applications: the check ends the job, nothing is listed.
    size_t mark = server->Captures().size();
    job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(Join(Fetched(mark)), "/list/info.xml");

    // Revision rev2: one file changed, one gone, the package catalog replaced.
    SItem changed = items[0];
    changed.revision = "13";
    changed.files[2] = {"data/a.png", "new pixels", "2017/01/01 00:00:00"};
    changed.files.push_back({"data/b.png", "second", "2017/01/01 00:00:00"});
    SItem again = changed;
    again.files.pop_back();
    Publish("rev2", {changed, items[1], items[2], items[3]});
    mark = server->Captures().size();
    job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    std::vector<std::string> files;
    for (const auto& p : Fetched(mark))
        if (p.rfind("/cfiles/", 0) == 0) files.push_back(p.substr(p.rfind('/') + 1));
    EXPECT_EQ(Join(files), "a%2epng; b%2epng") << "only what changed";
    EXPECT_EQ(ReadBytes(Folder(items[0]) + "/data/a.png"), "new pixels");
    EXPECT_EQ(storedRevision, "rev2");
    ZTString stage;
    ZTPackageUpdateStage::StageFolderOf(stage, W(Folder(items[0])));
    EXPECT_FALSE(fs::exists(U(stage)));
    EXPECT_EQ(Rows(), Key(1) + "|3\n" + Key(2) + "|403\n") << "updated in place, registered once";

    // Gone from the cloud: deleted locally.
    SItem fewer = changed;
    fewer.revision = "14";
    fewer.files.pop_back();
    fewer.files[0].date = "2018/01/01 00:00:00";
    fewer.files[0].bytes = CatalogBytes(fewer.key, "Renamed").first;
    Publish("rev3", {fewer, items[1]});
    job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_FALSE(fs::exists(Folder(items[0]) + "/data/b.png"));
    EXPECT_EQ(ReadBytes(Folder(items[0]) + "/catalog.zip"), fewer.files[0].bytes);
    // The catalog read from the new catalog.zip replaced catalog.xml.
    EXPECT_NE(ReadBytes(Folder(items[0]) + "/catalog.xml").find("Renamed"), std::string::npos);
}

class PreinstallShapeTest : public PreinstallDownload, public ::testing::WithParamInterface<testkit::SReferenceShape> {};

// An item whose catalog holds a reference of each shape beside one to its own data: the install writes
// nothing outside the install folder, and registers the material as whole only when every file its
// catalog names is there.
TEST_P(PreinstallShapeTest, AMaterialIsRegisteredWholeOnlyWhenWhatItsCatalogNamesIsThere) {
    SItem item = Material(1);
    const auto catalog = CatalogBytes(item.key, "Cat", [&](ZTCatalogData& d, Q4TCatalogItem* own, const std::string& folder) {
        ASSERT_EQ(d.AddFileRefs(own, 0, packagetest::List({".\\data\\a.png"}), 0), 1);
        packagetest::AddShapedRefBeside(d, own, GetParam().shape, own, root + "/make", folder);
    });
    item.files = {{"catalog.zip", catalog.first}, {"info.zip", catalog.second}, {"data/a.png", "pixels of " + item.key},
                  {"thumbnail/thumbnail.png", "thumb " + item.key}};
    if (GetParam().shape == testkit::EReferenceShape::TwoRecordsOnePlace) item.files.push_back({"shared.dat", "s"});
    Publish("rev1", {item});
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_FALSE(packagetest::WrittenOutside(root + "/Material")) << "written outside the install folder";
    if (Rows().empty()) return;  // refused: nothing registered
    packagetest::ExpectInstalledWholeOnlyWhenNamedIsThere(Folder(item), GetParam().namesFileThere);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PreinstallShapeTest, ::testing::ValuesIn(testkit::ReferenceShapes()));

TEST_F(PreinstallDownload, ModesAndItemErrorsDecideWhetherTheRevisionIsKept) {
    std::vector<SItem> items{Material(10), Material(11)};
    items[1].husk = 1;
    items[1].size = 1LL << 40;
    Publish("rev1", items);
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    ASSERT_EQ(writes, 1);
    // Fill mode gives the placeholder its content although nothing changed.
    size_t mark = server->Captures().size();
    auto job = Run("", 1, 0);
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(ReadBytes(Folder(items[1]) + "/data/a.png"), "pixels of " + Key(11));
    EXPECT_FALSE(fs::exists(Folder(items[1]) + "/cloud_husk.dat"));
    EXPECT_NE(Join(Fetched(mark)).find("/list/rev1/list_0.xml"), std::string::npos);
    // A reinstall fetches every item again and keeps no revision.
    storedRevision = "other";
    fs::remove(Folder(items[0]) + "/data/a.png");
    job = Run("", 0, 1);
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(ReadBytes(Folder(items[0]) + "/data/a.png"), "pixels of " + Key(10));
    EXPECT_EQ(storedRevision, "other");
    EXPECT_EQ(writes, 2);
    // A locked item is an item error: the run completes, the revision is not kept.
    items[0].lock = 1;
    Publish("rev2", items);
    job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(storedRevision, "other");
    // One item by its content id (kind 12).
    job = Run(Key(11));
    EXPECT_EQ(job->GetKind(), kJobPreinstallOne);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_EQ(Rows(), Key(10) + "|3\n" + Key(11) + "|3\n") << "the filled placeholder is one no more";
}

// An item whose registration the catalog refuses is an item error: the run ends, the revision is not kept,
// so the next check lists again and the item registers once the catalog takes it.
TEST_F(PreinstallDownload, AnItemTheCatalogRefusesKeepsTheRevisionFromBeingStored) {
    std::vector<SItem> items{Material(20)};
    Publish("rev1", items);
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    ASSERT_EQ(storedRevision, "rev1");
    items.push_back(Material(21));
    Publish("rev2", items);
    for (const char* change : {"INSERT", "UPDATE"})
        testkit::Sqlite3(catalogPath, std::string("CREATE TRIGGER refuse_") + change + " BEFORE " + change +
                                          " ON MaterialModifier WHEN NEW.CatalogUuid = '" + Key(21) +
                                          "' BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    auto job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(Rows(), Key(20) + "|3\n");
    EXPECT_EQ(storedRevision, "rev1") << "a revision stored with an unregistered item is never listed again";
    testkit::Sqlite3(catalogPath, "DROP TRIGGER refuse_INSERT; DROP TRIGGER refuse_UPDATE;\n");
    EXPECT_EQ(Run()->GetState(), kJobCompleted);
    EXPECT_EQ(storedRevision, "rev2");
}

// A placeholder filled by a one-item run whose placeholder mark the catalog refuses to clear ends the run
// failed instead of completed.
TEST_F(PreinstallDownload, AFilledPlaceholderTheCatalogRefusesToClearFailsTheRun) {
    std::vector<SItem> items{Material(30)};
    items[0].husk = 1;
    items[0].size = 1LL << 40;
    Publish("rev1", items);
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    ASSERT_EQ(Rows(), Key(30) + "|403\n");
    testkit::Sqlite3(catalogPath, "CREATE TRIGGER refuse BEFORE UPDATE OF MaterialAlias ON CatalogMetaData "
                                  "WHEN OLD.MaterialAlias = 403 AND NEW.MaterialAlias = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    const auto job = Run(Key(30));
    testkit::Sqlite3(catalogPath, "DROP TRIGGER refuse;\n");
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(Rows(), Key(30) + "|403\n");
}

TEST_F(PreinstallDownload, ServiceFaultsFailOrSkipAsTheyShould) {
    SItem item = Material(20);
    Publish("rev1", {item});
    // The revision cannot be fetched: the check fails instead of downloading without one.
    server->SetRoutes(R"({"/list/info.xml": {"responses": [{"status": 404}]}})");
    auto job = Run();
    EXPECT_EQ(job->GetState(), kJobFailed);
    // An unavailable list fails the job.
    server->SetRoutes(R"({"/list/rev1/list_0.xml": {"responses": [{"status": 503}]}})");
    job = Run();
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(writes, 0);
    // A file the service no longer has ends the item without an item error; nothing is registered.
    server->SetRoutes(R"({"/cfiles/*": {"responses": [{"service": true}, {"status": 404}], "then_service": true}})");
    job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(storedRevision, "rev1");
    server->SetRoutes("{}");
    // The next run takes the folder the unfinished one left, and registers it once.
    storedRevision.clear();
    job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(Rows(), Key(20) + "|3\n");
}

// Every hostile answer of the test kit to the revision, the list and an item's file: the run never ends
// completed without its notice while the item is not installed whole, keeps no revision then, and the next
// healthy run installs the item.
TEST_F(PreinstallDownload, EveryFaultOfAStepLeavesTheItemToTheNextRun) {
    struct SStep {
        const char* step;
        std::string route;
    };
    // The retries' waits run on the test clock.
    struct STestClock {
        STestClock() { w32c::clock::EnableTestClock(); }
        ~STestClock() { w32c::clock::DisableTestClock(); }
    } clock;
    int n = 700;
    for (const auto& reply : testkit::HostileServiceReplies()) {
        for (int at = 0; at < 3; ++at) {
            // A fresh item each time, which no earlier run installed.
            SItem item = Material(++n);
            const std::string revision = "rev" + std::to_string(n);
            const SStep steps[] = {{"revision", "/list/info.xml"},
                                   {"list", "/list/" + revision + "/list_0.xml"},
                                   {"file", "/cfiles/" + Encoded(item.key) + "/*"}};
            const SStep& step = steps[at];
            const std::string what = std::string(step.step) + ", " + reply.name;
            Publish(revision, {item});
            storedRevision.clear();
            server->SetRoutes("{\"" + step.route + "\": {\"responses\": [" + reply.response + "]}}");
            auto job = Run();
            server->SetRoutes("{}");
            ASSERT_TRUE(job) << what;
            const bool whole = ReadBytes(Folder(item) + "/data/a.png") == "pixels of " + item.key &&
                               Rows().find(item.key) != std::string::npos;
            // A file the service says it does not have ends the item, registered nowhere, and the revision
            // counts as handled (see ServiceFaultsFailOrSkipAsTheyShould).
            const bool gone = at == 2 && std::string(reply.name) == "not found";
            if (gone) {
                EXPECT_EQ(Rows().find(item.key), std::string::npos) << what << ": registered without its file";
                storedRevision.clear();
            } else {
                EXPECT_TRUE(job->GetState() == kJobFailed || !U8(job->GetNoticeText()).empty() || whole)
                    << what << ": state " << job->GetState() << ", not installed and no notice";
                if (!whole) {
                    EXPECT_EQ(storedRevision, "") << what << ": the revision kept without the item";
                }
            }
            job = Run();
            EXPECT_EQ(job->GetState(), kJobCompleted) << what << ": " << U8(job->GetNoticeText());
            EXPECT_EQ(ReadBytes(Folder(item) + "/data/a.png"), "pixels of " + item.key) << what;
            EXPECT_NE(Rows().find(item.key + "|3"), std::string::npos) << what << ": " << Rows();
            EXPECT_EQ(storedRevision, revision) << what;
        }
    }
}

// A file the service holds under a key with backslashes is asked for under that key, and comes.
TEST_F(PreinstallDownload, AFileIsAskedForByTheKeyTheServiceHolds) {
    SItem item = Material(30);
    item.files.push_back({"data\\sub\\b.png", "held so"});
    Publish("rev30", {item});
    auto job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetNoticeText());
    EXPECT_EQ(ReadBytes(Folder(item) + "/data/sub/b.png"), "held so");
}

// An item that did not come (its file answered a server error) leaves the list's revision unkept, and the
// whole check, which goes on with the other items, says which item is missing.
TEST_F(PreinstallDownload, AWholeCheckWithAMissingItemNamesIt) {
    SItem missing = Material(21), fine = Material(22);
    Publish("rev1", {missing, fine});
    server->SetRoutes("{\"/cfiles/" + Encoded(missing.key) + "/*\": {\"responses\": [{\"status\": 500}]}}");
    auto job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(U8(job->GetNoticeText()), "Not installed: " + missing.name) << "the job says what is missing";
    EXPECT_EQ(storedRevision, "") << "the revision is not kept";
    EXPECT_EQ(Rows(), Key(22) + "|3\n");
    server->SetRoutes("{}");
    job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(U8(job->GetNoticeText()), "");
    EXPECT_EQ(Rows(), Key(21) + "|3\n" + Key(22) + "|3\n");
}

TEST_F(PreinstallDownload, AStopInsideAFileLeavesTheInstalledPackageAsItWas) {
    SItem item = Material(30);
    Publish("rev1", {item});
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    const auto installed = Snapshot(Folder(item));
    SItem changed = item;
    changed.revision = "13";
    changed.files[2] = {"data/a.png", std::string(256 * 1024, 'n'), "2017/01/01 00:00:00"};
    changed.files[3] = {"thumbnail/thumbnail.png", "new thumb", "2017/01/01 00:00:00"};
    Publish("rev2", {changed});
    server->SetRoutes(R"({"/cfiles/*": {"responses": [{"body": ")" + std::string(64 * 1024, 'n') +
                      R"(", "slow_body_ms": 20}], "then_service": true}})");
    ASSERT_TRUE(controller->AddPreinstallDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0));
    auto job = model->GetJobAt(model->GetCount() - 1);
    // Nothing is posted while a file comes down: the record is looked at between short waits.
    ASSERT_TRUE(PollUntil([&] { return job->GetStepDone() >= 1 || job->ended.load(); })) << "the first file";
    ASSERT_EQ(job->ended.load(), 0);
    ASSERT_TRUE(job->RequestState(JobStates({kJobDownloading}), kJobCancelling));
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the stop", 60000);
    EXPECT_EQ(job->GetState(), kJobCancelled);
    EXPECT_EQ(Snapshot(Folder(item)), installed) << "byte-identical";
    ZTString stage;
    ZTPackageUpdateStage::StageFolderOf(stage, W(Folder(item)));
    EXPECT_FALSE(fs::exists(U(stage)));
    EXPECT_EQ(writes, 1);
}

// A package folder that no catalog entry names, with its catalog, is an earlier run's leftover only by the
// marker that run wrote (empty and hidden): a file of the user's that is merely named "runningjob" makes
// it no leftover, and a run whose data file fails leaves it as it was.
TEST_F(PreinstallDownload, AFileOfTheUsersNamedLikeTheMarkerMakesNoFolderALeftover) {
    SItem item = Material(32);
    Publish("rev1", {item});
    server->SetRoutes("{\"/cfiles/" + Encoded(item.key) + "/" + Encoded("data/a.png") + R"(": {"responses": [{"status": 500}]}})");
    const std::string folder = Folder(item);
    for (const char* marker : {"the user's notes", ""}) {
        fs::remove_all(folder);
        fs::create_directories(folder + "/data");
        std::ofstream(folder + "/catalog.zip", std::ios::binary) << item.files[0].bytes;
        std::ofstream(folder + "/info.zip", std::ios::binary) << item.files[1].bytes;
        std::ofstream(folder + "/data/a.png", std::ios::binary) << "the user's pixels";
        std::ofstream(folder + "/runningjob", std::ios::binary) << marker;
        const auto before = Snapshot(folder);
        auto job = Run(item.key);
        EXPECT_NE(job->GetState(), kJobCompleted) << marker;
        EXPECT_EQ(Snapshot(folder), before) << marker;
        EXPECT_EQ(Rows(), "") << marker;
    }
    // The marker an unfinished run wrote makes the folder that run's: it is taken and installed.
    fs::remove(folder + "/runningjob");
    SetRunningJobMarker(W(folder));
    server->SetRoutes("{}");
    ASSERT_EQ(Run(item.key)->GetState(), kJobCompleted);
    EXPECT_EQ(ReadBytes(folder + "/data/a.png"), "pixels of " + Key(32));
    EXPECT_EQ(Rows(), Key(32) + "|3\n");
}

// An installed item, with the user's own file added, comes again at a newer revision whose data file
// answers a server error: under every state of the catalog the package keeps its catalog files and the
// user's file, stays registered once, and the list's revision is kept only when the item was seen.
TEST_F(PreinstallDownload, ACatalogThatCouldNotBeReadNeverTurnsAnInstalledItemIntoANewOne) {
    SItem item = Material(31);
    Publish("rev1", {item});
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    std::ofstream(Folder(item) + "/mine.png", std::ios::binary) << "the user's own";
    const std::string rows = Rows();
    ASSERT_EQ(rows, Key(31) + "|3\n");
    SItem changed = item;
    changed.revision = "13";
    changed.files[2] = {"data/a.png", "new pixels", "2017/01/01 00:00:00"};
    Publish("rev2", {changed});
    for (const auto& row : testkit::kCatalogStates) {
        storedRevision = "rev1";
        // A new install's catalog files would come; the data file does not.
        server->SetRoutes("{\"/cfiles/" + Encoded(item.key) + "/" + Encoded("data/a.png") +
                          R"(": {"responses": [{"status": 500}]}})");
        std::shared_ptr<ZTJobInfo> job;
        {
            testkit::CatalogStateHold state(row, testkit::MaterialCatalogPlace("VANDREL", catalogPath));
            job = Run();
        }
        server->SetRoutes("{}");
        const auto files = Snapshot(Folder(item));
        EXPECT_EQ(files.count("catalog.zip"), 1u) << row.name;
        EXPECT_EQ(files.count("info.zip"), 1u) << row.name;
        EXPECT_EQ(files.count("mine.png") ? files.at("mine.png") : "", "the user's own") << row.name;
        EXPECT_EQ(files.count("data/a.png") ? files.at("data/a.png") : "", "pixels of " + Key(31)) << row.name;
        EXPECT_EQ(Rows(), rows) << row.name;
        EXPECT_EQ(storedRevision, "rev1") << row.name << ": the item did not come";
        EXPECT_NE(U8(job->GetNoticeText()), "") << row.name << ": the run says so";
    }
    // With the catalog free and the file there, the item is brought up to date in place.
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    EXPECT_EQ(ReadBytes(Folder(item) + "/data/a.png"), "new pixels");
    EXPECT_EQ(ReadBytes(Folder(item) + "/mine.png"), "the user's own");
    EXPECT_EQ(Rows(), rows);
}

// A reply that ends before the listed size (no length, connection closed) or runs past it installs
// nothing; a later run against a good service installs the whole file.
TEST_F(PreinstallDownload, AFileOfAnotherSizeThanListedInstallsNothing) {
    SItem item = Material(60);
    Publish("rev1", {item});
    const std::string path = "/cfiles/" + Encoded(item.key) + "/" + Encoded(item.files[2].key);
    const std::string whole = item.files[2].bytes;
    for (const std::string& reply : {whole.substr(0, 5), whole + std::string(8192, 'x')}) {
        SCOPED_TRACE(reply.size());
        server->SetRoutes("{" + nettest::Json(path) + ": {\"responses\": [{\"body\": " + nettest::Json(reply) +
                          ", \"no_length\": true}]}}");
        Run();
        EXPECT_EQ(Rows(), "") << "nothing registered";
        EXPECT_FALSE(fs::exists(Folder(item) + "/data/a.png")) << "no file of the wrong size";
    }
    server->SetRoutes("{}");
    const auto job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_EQ(ReadBytes(Folder(item) + "/data/a.png"), whole);
    EXPECT_EQ(Rows(), Key(60) + "|3\n");
}

// A list host that answers every page with the first one (an announced 150, the same 100 entries at
// every offset) ends the run after a few pages instead of holding the job for good; the revision is not
// kept, since the list was never seen whole.
TEST_F(PreinstallDownload, AListThatRepeatsItsPagesEndsTheRun) {
    std::vector<SItem> items;
    for (int n = 0; n < 100; ++n) {
        SItem item;
        item.key = Key(200 + n);
        item.name = "o" + std::to_string(n);
        item.type = "other";
        items.push_back(item);
    }
    Publish("rev1", items, 150);
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    std::string page;
    for (const auto& item : items) page += ContentXml(item);
    server->SetRoutes("{\"/list/rev1/list_*\": {\"responses\": [{\"xml\": " +
                      nettest::Json(head + "<list errno=\"0\">" + page + "</list>") + "}]}}");
    const size_t mark = server->Captures().size();
    ASSERT_TRUE(controller->AddPreinstallDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0));
    const auto job = model->GetJobAt(model->GetCount() - 1);
    const auto pages = [&] {
        size_t n = 0;
        for (const auto& p : Fetched(mark)) n += p.rfind("/list/rev1/list_", 0) == 0;
        return n;
    };
    window->PumpUntil([&] { return job->ended.load() != 0 || pages() > 10; }, "the run's end or its tenth page", 60000);
    EXPECT_LE(pages(), 3u);
    if (!job->ended.load()) {
        job->RequestState(JobStates({kJobDownloading}), kJobCancelling);
        window->PumpUntil([&] { return job->ended.load() != 0; }, "the stop", 60000);
    }
    EXPECT_NE(storedRevision, "rev1");
}

TEST_F(PreinstallDownload, APausedRunResumesAfterTheLastItemAndRegistersEachOnce) {
    std::vector<SItem> items;
    for (int n = 0; n < 3; ++n) items.push_back(Material(40 + n));
    Publish("rev1", items);
    server->SetRoutes(R"({"/cfiles/*": {"responses": [{"service": true, "delay_ms": 30}]}})");
    ASSERT_TRUE(controller->AddPreinstallDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0));
    auto job = model->GetJobAt(model->GetCount() - 1);
    window->PumpUntil([&] { return job->GetProgressDone() >= 1 || job->ended.load(); }, "the first item", 60000);
    ASSERT_TRUE(job->RequestState(JobStates({kJobDownloading}), kJobPausing));
    window->PumpUntil([&] { return job->GetState() == kJobPaused || job->ended.load(); }, "the pause", 60000);
    ASSERT_EQ(job->GetState(), kJobPaused);
    const uint64_t done = job->GetProgressDone();
    EXPECT_LT(done, 3u);
    server->SetRoutes("{}");
    // The scheduler resumes a paused whole-list job.
    controller->Dispatch();
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the rest", 60000);
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(job->GetProgressDone(), 3u);
    EXPECT_EQ(Rows(), Key(40) + "|3\n" + Key(41) + "|3\n" + Key(42) + "|3\n");
}

TEST_F(PreinstallDownload, WhatTheServiceNamesStaysInsideTheInstallFolder) {
    struct SCase {
        const char* name;
        std::string key, subPath, file;
    };
    const std::vector<SCase> cases = {
        {"a key that climbs", "../../../../escape", "Velmora/Brush", "data/a.png"},
        {"a key that is no uuid", "Velmora", "Velmora/Brush", "data/a.png"},
        {"a sub-path that climbs", Key(51), "Velmora/../../../escape", "data/a.png"},
        {"an absolute sub-path", Key(52), "/tmp/Velmora", "data/a.png"},
        {"a drive sub-path", Key(53), "C:\\Velmora", "data/a.png"},
        {"a deep sub-path", Key(54), "Velmora/a/b/c", "data/a.png"},
        {"a backslash sub-path that climbs", Key(55), "Velmora\\..\\..\\escape", "data/a.png"},
        {"a file that climbs", Key(56), "Velmora/Brush", "../../../../../escape.png"},
        {"an absolute file", Key(57), "Velmora/Brush", "/tmp/escape.png"},
        {"a drive file", Key(58), "Velmora/Brush", "C:\\escape.png"},
        {"a backslash file that climbs", Key(59), "Velmora/Brush", "..\\..\\..\\..\\..\\escape.png"},
    };
    std::vector<SItem> items;
    for (const auto& c : cases) {
        SItem item;
        item.key = c.key;
        item.name = c.name;
        item.subPath = c.subPath;
        const auto catalog = CatalogBytes(IsCloudKeyText(ZTString(c.key.c_str())) ? c.key : Key(99));
        item.files = {{"catalog.zip", catalog.first}, {"info.zip", catalog.second}, {c.file, "hostile"}};
        items.push_back(item);
    }
    Publish("rev1", items);
    const auto outside = Snapshot(w32c::DriveC());
    auto job = Run();
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    // Only the packages whose own paths were sound were installed, each without the refused file.
    std::string rows;
    for (int n : {56, 57, 58, 59}) rows += Key(n) + "|3\n";
    EXPECT_EQ(Rows(), rows);
    for (const auto& [path, bytes] : Snapshot(w32c::DriveC())) {
        if (path.rfind("prein/", 0) == 0) {
            EXPECT_TRUE(path.rfind("prein/Material/Install2/Velmora/Brush/", 0) == 0 || path.rfind("prein/mdb/", 0) == 0 ||
                        path.rfind("prein/apps/", 0) == 0 || path.rfind("prein/ddb/", 0) == 0 || path == "prein/sum.txt")
                << path;
            // A refused path is dropped; one the folder can hold stays inside the package.
            if (bytes == "hostile") {
                EXPECT_NE(path.find("/5e1f00"), std::string::npos) << path;
            }
            continue;
        }
        auto before = outside.find(path);
        EXPECT_TRUE(before != outside.end() || path.rfind("statics.json") != std::string::npos) << "written outside: " << path;
    }
    EXPECT_FALSE(fs::exists("/tmp/escape.png"));
    EXPECT_FALSE(fs::exists("/tmp/Velmora"));
    EXPECT_NE(storedRevision, "rev1") << "refused items are item errors";
}

TEST_F(PreinstallDownload, AWholeListPublishesItsRegistrationsEveryTenItems) {
    std::vector<SItem> items;
    for (int n = 0; n < 25; ++n) items.push_back(Material(100 + n));
    Publish("rev1", items);
    ZTJobInfo* running = nullptr;
    std::string published;
    auto manager = controller->GetMaterialManageModel()->GetManager();
    auto connection = manager->ConnectEvent(MaterialAddedEvent.Get(), [&](ZTEvent&) -> uint32_t {
        published += std::to_string(running->download->indexInPage) + " ";
        return 1;
    });
    ASSERT_TRUE(controller->AddPreinstallDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0));
    running = model->GetJobAt(model->GetCount() - 1).get();
    auto job = RunToEnd();
    connection.disconnect();
    EXPECT_EQ(job->GetState(), kJobCompleted);
    std::string expected;
    for (int n = 0; n < 25; ++n) expected += n < 10 ? "10 " : n < 20 ? "20 " : "25 ";
    EXPECT_EQ(published, expected) << "after the 10th and the 20th item, and at the end";
}

TEST_F(PreinstallDownload, OutsideJapaneseAFixedItemWhoseContentWasReplacedIsFetchedAgain) {
    ZTString fixed;
    GetFixedItemId(fixed, 0);
    SItem item;
    item.key = U8(fixed);
    item.id = "first";
    item.name = "fixed";
    const auto catalog = CatalogBytes(item.key);
    item.files = {{"catalog.zip", catalog.first}, {"info.zip", catalog.second}, {"data/a.png", "first content"}};
    Publish("rev1", {item});
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    ASSERT_EQ(ReadBytes(Folder(item) + "/data/a.png"), "first content") << "a key in the catalogs' layout is a key";
    // The same revision now holds other content under the item.
    SItem other = item;
    other.id = "second";
    other.files[2].bytes = "second content";
    other.files.push_back({"lang/en/string_table.xml", "strings"});
    Publish("rev2", {other});
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    EXPECT_EQ(ReadBytes(Folder(item) + "/data/a.png"), "first content") << "in Japanese the revision decides";
    ResetLanguageForTesting();
    SetDefaultLanguage(1);
    UpdateNonJapaneseFlag();
    ASSERT_EQ(GetNonJapaneseFlag(), 1);
    storedRevision.clear();
    ASSERT_EQ(Run()->GetState(), kJobCompleted);
    EXPECT_EQ(ReadBytes(Folder(item) + "/data/a.png"), "second content");
    EXPECT_EQ(ReadBytes(Folder(item) + "/data/string_table.xml"), "strings") << "the string table's fixed place";
    EXPECT_FALSE(fs::exists(Folder(item) + "/lang"));
    ZTCatalogData data;
    ZTString f = W(Folder(item));
    ASSERT_EQ(data.Open(&f, 0, ZTString()), 1);
    SCatalogCloudInfo cloud;
    ASSERT_EQ(data.ReadCloudInfo(cloud), 1);
    EXPECT_EQ(U8(cloud.contentId), "second");
    EXPECT_EQ(Rows(), item.key + "|3\n") << "one entry, updated";
}

} // namespace
