// The installed material check against the fake web service's list host, on the real job thread, with a
// real material catalog read back by the sqlite3 tool: an unchanged revision ends the job at once, a new
// one removes what the permitted list no longer holds (at most half of the installed materials in one
// run), service faults, short lists and heads that count nothing or have no count remove nothing,
// pause and cancel take effect between passes, and names that could leave the list folder are never
// requested.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/InstalledCheckJob.h"
#include "framework/library/jobs/InstalledMaterialEnumerations.h"
#include "framework/library/jobs/PreinstallDownloadJob.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tests/JobTestKit.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/LoopbackServer.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace jobtest;
using packagetest::U8;

namespace {

namespace fs = std::filesystem;

ZTString W(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }

class InstalledCheck : public FakeServiceJobTest {
protected:
    InstalledCheck() : FakeServiceJobTest("{5D2A7C31-8E4F-4B9A-A6D0-3C71E2B85F94}") {}
    void SetUp() override {
        FakeServiceJobTest::SetUp();
        nettest::InstallFrameworkStrings(
            {{kServerConfigurationAddressId, server->Url(testkit::LoopbackServer::kHttps, "/config/%s.xml")}});
        ASSERT_EQ(FetchServerConfiguration(), 1);
        root = w32c::DriveC() + "/icheck";
        fs::remove_all(root);
        for (const char* d : {"/Material/Install2", "/mdb"}) fs::create_directories(root + d);
        CreateNamedStrings();
        SetNamedString(MaterialFolder.Get(), W(root + "/Material"));
        SetNamedString(MaterialInstall2Folder.Get(), W(root + "/Material/Install2"));
        dbtest::RegisterPlainSources();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        SetCurrentCatalogVersion(ZTString("2.0.5"));
        catalogPath = root + "/mdb/CatalogMaterial.cmdb";
        manage = ZTMaterialManageModel::Create(W(catalogPath), W(root + "/mdb/MaterialFolderTag.mfta"), W(root + "/Common"),
                                               W(root + "/Material"));
        controller->SetMaterialManageModel(manage);
        InstallInstalledCheckStarters();
        slots.push_back(std::make_unique<ZTEventSlot>([this](ZTEvent& e) -> uint32_t {
            e.GetParameters().SetStringValue(PreinstallRevisionKey, ZTString(storedRevision.c_str()));
            return 1;
        }));
        controller->GetEventSender().ConnectKind(*slots.back(), InstalledCheckRevisionEvent.Get());
        slots.push_back(std::make_unique<ZTEventSlot>([this](ZTEvent& e) -> uint32_t {
            int32_t code = 0, completed = 0;
            e.GetParameters().GetIntValue(JobEventCodeKey, code);
            e.GetParameters().GetIntValue(JobCompletedKey, completed);
            ended.push_back(std::to_string(code) + "/" + std::to_string(completed));
            return 1;
        }));
        controller->GetEventSender().ConnectKind(*slots.back(), JobEndedEvent.Get());
        slots.push_back(std::make_unique<ZTEventSlot>([this](ZTEvent&) -> uint32_t { return ++progressReports, 1u; }));
        controller->GetEventSender().ConnectKind(*slots.back(), JobProgressEvent.Get());
    }
    void TearDown() override {
        slots.clear();
        SetCurrentCatalogVersion(ZTString("1.0.0"));
        controller.reset();
        manage.reset();
        ReleaseProcessLocks();
        DestroyDBSourceRegistry();
        fs::remove_all(root);
        FakeServiceJobTest::TearDown();
    }

    std::string Folder(const std::string& name) { return root + "/Material/Install2/Cloud/" + name; }

    // A registered material outside any catalog: its package, with cloud data naming contentId unless empty.
    void Installed(const std::string& name, int32_t alias, const std::string& contentId, bool keepFolder = true) {
        const std::string dir = Folder(name);
        fs::create_directories(dir);
        ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(W(dir), ZTString(name.c_str()), 0, ZTString(name.c_str()), ZTString("2.0.2")));
        d.AddItem(d.AddGroup(nullptr, ZTString("Group"), ZTString("material"), true), ZTString("Item"),
                  ZTString("material"), true);
        ASSERT_TRUE(d.Save());
        if (!contentId.empty())
            std::ofstream(dir + "/cloud.xml") << "<cloud><cloudcontentid>" + contentId + "</cloudcontentid></cloud>";
        ZTCatalogData again;
        const ZTString path = W(dir);
        ASSERT_EQ(again.Open(&path, 1, ZTString()), 1);
        SCatalogInfo info;
        ASSERT_EQ(InitCatalogInfo(info), 1);
        ASSERT_EQ(again.ReadCatalogInfo(info, ZTString()), 1);
        ASSERT_TRUE(manage->GetManager()->AddMaterial(path, info, 1, alias, 0, 0, 0, 0, 0));
        if (!keepFolder) fs::remove_all(dir);
    }

    // "catalog uuid|alias" of every row, in uuid order.
    std::string Rows() {
        return testkit::Sqlite3(catalogPath, "SELECT m.CatalogUuid || '|' || c.MaterialAlias FROM MaterialModifier m JOIN "
                                             "CatalogMetaData c ON c.ModifierID = m._ZT_ID ORDER BY m.CatalogUuid;\n");
    }

    void ServeAll(const std::vector<std::pair<std::string, std::string>>& served) { ServeStatics(*server, root + "/..", served); }
    static std::string List(const std::vector<std::string>& ids) {
        std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list errno=\"0\">";
        for (const auto& id : ids) body += "<Content><id>" + id + "</id><name>n</name></Content>";
        return body + "</list>";
    }
    // The head and the whole list of a revision (also as its first page, asked for when the head counts
    // nothing), and the named lists given.
    void Publish(const std::string& revision, const std::vector<std::string>& ids, int64_t total = -1,
                 const std::vector<std::pair<std::string, std::vector<std::string>>>& named = {}) {
        std::vector<std::pair<std::string, std::string>> served{
            {"/list/info.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><info errno=\"0\"><total>" +
                                   std::to_string(total < 0 ? int64_t(ids.size()) : total) + "</total><revision>" +
                                   revision + "</revision></info>"},
            {"/list/" + revision + "/list_all.xml", List(ids)},
            {"/list/" + revision + "/list_0.xml", List(ids)}};
        for (const auto& [name, entries] : named) served.push_back({"/list/" + revision + "/" + name + ".xml", List(entries)});
        ServeAll(served);
    }
    std::vector<std::string> Fetched(size_t from) {
        std::vector<std::string> out;
        const auto captures = server->Captures();
        for (size_t i = from; i < captures.size(); ++i) out.push_back(captures[i].path);
        return out;
    }
    std::shared_ptr<ZTJobInfo> Start() {
        EXPECT_TRUE(controller->AddInstalledCheckJob());
        return model->GetJobAt(model->GetCount() - 1);
    }
    void WaitSettled(const std::shared_ptr<ZTJobInfo>& job) {
        window->PumpUntil([&] { return job->ended.load() != 0 || job->GetState() == kJobPaused; }, "the check's end", 120000);
    }
    std::shared_ptr<ZTJobInfo> Run() {
        auto job = Start();
        if (job) WaitSettled(job);
        return job;
    }

    std::shared_ptr<ZTMaterialManageModel> manage;
    std::string root, catalogPath, storedRevision;
    std::vector<std::unique_ptr<ZTEventSlot>> slots;
    std::vector<std::string> ended;
    int progressReports = 0;
};

TEST(InstalledListSegments, OnlyPlainNamesAreRequested) {
    for (const char16_t* bad : {u"", u".", u"..", u"a/b", u"a\\b", u"a?b"}) EXPECT_FALSE(IsListPathSegment(ZTString(bad)));
    for (const char16_t* good : {u"r12", u"...", u"a b", u"%2e%2e", u"5e1f-aaaa"}) EXPECT_TRUE(IsListPathSegment(ZTString(good)));
}

TEST_F(InstalledCheck, AnUnchangedRevisionEndsTheJobWithoutLookingAtAnyMaterial) {
    Installed("gone1", 3, "c-9");
    Publish("r1", {"c-1"});
    storedRevision = "r1";
    const size_t mark = server->Captures().size();
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(job->GetKind(), kJobPreinstallListing);
    EXPECT_EQ(Fetched(mark), std::vector<std::string>{"/list/info.xml"});
    EXPECT_EQ(job->GetProgressTotal(), 0u) << "nothing was counted";
    EXPECT_EQ(Rows(), "gone1|3\n");
}

TEST_F(InstalledCheck, ANewRevisionRemovesWhatTheListNoLongerPermits) {
    Installed("keep", 3, "c-1");
    Installed("drop", 3, "c-2");
    Installed("husk", 403, "c-3");
    Installed("locked", 403, "c-4");
    std::ofstream(Folder("locked") + "/uuid.txt") << "x";
    Installed("nofolder", 3, "c-5", false);
    Installed("emptylist", 503, "", false);
    Installed("stilllisted", 503, "", false);
    Installed("hostile", 503, "", false);
    testkit::Sqlite3(catalogPath, "UPDATE MaterialModifier SET Path = replace(Path, 'hostile', 'a?b');\n");
    Publish("r2", {"c-1", "c-3"}, -1, {{"emptylist", {}}, {"stilllisted", {"c-8"}}});
    storedRevision = "r1";
    const int reportsBefore = progressReports;
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    EXPECT_GE(progressReports - reportsBefore, 9) << "a progress report after each of the nine passes";
    EXPECT_EQ(Rows(), "hostile|503\nhusk|403\nkeep|3\nlocked|403\nnofolder|3\nstilllisted|503\n")
        << "drop went, a row of the third search with an empty named list went";
    EXPECT_FALSE(fs::exists(Folder("drop"))) << "the package went to the recycle bin";
    EXPECT_TRUE(fs::exists(Folder("locked") + "/catalog.xml")) << "a live uuid marker keeps the folder";
    EXPECT_TRUE(fs::exists(Folder("keep")));
    EXPECT_EQ(job->GetProgressTotal(), 8u);
    EXPECT_EQ(job->GetProgressDone(), 8u) << "capped at the total although the last passes found nothing";
    EXPECT_EQ(ended.back(), "3/1");
    for (const auto& path : Fetched(0)) {
        EXPECT_EQ(path.find("a?b"), std::string::npos) << path;
        EXPECT_EQ(path.find("a%3"), std::string::npos) << path;
    }
    std::vector<std::string> named;
    for (const auto& path : Fetched(0))
        if (path.rfind("/list/r2/", 0) == 0 && path.find("/list_") == std::string::npos) named.push_back(path);
    EXPECT_EQ(named, (std::vector<std::string>{"/list/r2/emptylist.xml", "/list/r2/stilllisted.xml"}));
    EXPECT_FALSE(job->upload->Enumerations()[0]) << "the job's data was released";
}

TEST_F(InstalledCheck, ServiceFaultsAndShortListsFailTheJobAndRemoveNothing) {
    Installed("one", 3, "c-1");
    Installed("two", 3, "c-2");
    struct Case {
        const char* name;
        std::string routes;
        int64_t total;
        std::string revision;
    } cases[] = {
        {"the head fails", R"({"/list/info.xml": {"responses": [{"status": 404}]}})", -1, "r3"},
        {"the head is unavailable", R"({"/list/info.xml": {"responses": [{"status": 503}]}})", -1, "r3"},
        {"the list is forbidden", R"({"/list/r3/list_all.xml": {"responses": [{"status": 403}]}})", -1, "r3"},
        {"the list is unavailable", R"({"/list/r3/list_all.xml": {"responses": [{"status": 503}]}})", -1, "r3"},
        {"the list is shorter than its head", "{}", 5, "r3"},
        {"the revision would leave the list folder", "{}", -1, ".."},
    };
    for (const Case& c : cases) {
        Publish(c.revision, {"c-1"}, c.total);
        server->SetRoutes(c.routes);
        const size_t mark = server->Captures().size();
        auto job = Run();
        ASSERT_TRUE(job) << c.name;
        EXPECT_EQ(job->GetState(), kJobFailed) << c.name;
        EXPECT_EQ(Rows(), "one|3\ntwo|3\n") << c.name;
        EXPECT_EQ(ended.back(), "3/0") << c.name;
        if (c.revision == "..") {
            EXPECT_EQ(Fetched(mark), std::vector<std::string>{"/list/info.xml"});
        }
    }
}

// A material's named list refused for its size stops the check with the text that says so, removing nothing.
TEST_F(InstalledCheck, ANamedListTooLargeToReadStopsTheCheckAndIsTold) {
    nettest::InstallFrameworkStrings(
        {{kServerConfigurationAddressId, server->Url(testkit::LoopbackServer::kHttps, "/config/%s.xml")},
         {kReplyTooLargeMessageId, "Too large to read."}});
    Installed("keep", 3, "c-1");
    Installed("big", 503, "", false);
    Publish("r2", {"c-1"}, -1, {{"big", {}}});
    server->SetRoutes(R"({"/list/r2/big.xml": {"responses": [{"xml_fill": {"ns": "", "size": )" +
                      std::to_string(kListingReplyLimit + 1) + "}}]}}");
    storedRevision = "r1";
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobFailed);
    EXPECT_EQ(U8(job->GetErrorText()), "Too large to read.");
    EXPECT_EQ(Rows(), "big|503\nkeep|3\n");
}

// A head that counts nothing or has no count, and a list that names nothing, never empty the library; one
// run removes at most half of the installed materials, whatever the list says.
TEST_F(InstalledCheck, AnEmptyOrUncountedReplyRemovesNothingAndOneRunAtMostHalf) {
    Installed("one", 3, "c-1");
    Installed("two", 3, "c-2");
    Installed("three", 3, "c-3");
    Installed("four", 3, "c-4");
    const auto listing = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root + "/Material")) out.push_back(fs::relative(e.path(), root).string());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = listing();
    const std::string rows = Rows();
    const auto head = [](const std::string& inner) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><info errno=\"0\">" + inner + "</info>";
    };
    struct Case {
        const char* name;
        std::string head;
        std::vector<std::string> ids;
        int32_t state;
    } cases[] = {
        {"a head of 0 and an empty list", head("<total>0</total><revision>r7</revision>"), {}, kJobCompleted},
        {"a head without a total", head("<revision>r7</revision>"), {}, kJobFailed},
        {"a head without a total and a list", head("<revision>r7</revision>"), {"c-1"}, kJobFailed},
        {"a head of 0 and a list", head("<total>0</total><revision>r7</revision>"), {"c-1"}, kJobFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storedRevision = "r1";
        ServeAll({{"/list/info.xml", c.head}, {"/list/r7/list_all.xml", List(c.ids)}, {"/list/r7/list_0.xml", List(c.ids)}});
        auto job = Run();
        ASSERT_TRUE(job);
        EXPECT_EQ(job->GetState(), c.state) << U8(job->GetErrorText());
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(listing(), before);
    }
    // A whole list that permits one of the four: two go in this run, the others stay for a later one.
    Publish("r8", {"c-1"});
    auto job = Run();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetState(), kJobCompleted) << U8(job->GetErrorText());
    const std::string left = Rows();
    EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), 2) << left;
    EXPECT_NE(left.find("one|3"), std::string::npos) << left;
}

// A removal the catalog does not take (another program holds it outside the family's lock) leaves the
// material and its rows and ends the check failed; the next check removes it.
TEST_F(InstalledCheck, ARemovalTheCatalogDoesNotTakeFailsTheCheckAndTheNextOneTakesIt) {
    constexpr int kAskedPollMs = 5;
    const auto busyWait = ZTDBSQLite::GetBusyTimeout();
    ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
    const struct {
        const char* name;
        bool reading;
    } rows[] = {
        {"a reader outside the family's lock holds the catalog throughout", true},
        {"a writer outside the family's lock begins while the pass asks the service", false},
    };
    // Enough that one run may remove two.
    for (const char* keep : {"keep1", "keep2", "keep3"}) Installed(keep, 3, std::string("c-") + keep);
    const std::string kept = "keep1|3\nkeep2|3\nkeep3|3\n";
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string drop = "drop" + std::to_string(n), gone = "gone" + std::to_string(n);
        const std::string revision = "r" + std::to_string(20 + n);
        Installed(drop, 3, "c-" + drop);
        Installed(gone, 503, "", false);
        const std::string before = Rows();
        Publish(revision, {"c-keep1", "c-keep2", "c-keep3"}, -1, {{gone, {}}});
        storedRevision = "r1";
        std::shared_ptr<testkit::Sqlite3Holder> holder;
        std::shared_ptr<ZTJobInfo> job;
        if (row.reading) {
            holder = std::make_shared<testkit::Sqlite3Holder>(catalogPath, true);
            ASSERT_TRUE(holder->IsHeld());
            job = Run();
        } else {
            // The named list's answer is held back, so that the writer begins while the pass waits for it.
            const std::string named = "/list/" + revision + "/" + gone + ".xml";
            server->SetRoutes(R"({")" + named + R"(": {"responses": [{"service": true, "delay_ms": 1500}]}})");
            const size_t mark = server->Captures().size();
            const auto asked = [&] {
                const auto all = server->Captures();
                for (size_t i = mark; i < all.size(); ++i)
                    if (all[i].path == named) return true;
                return false;
            };
            std::atomic<bool> stop{false};
            std::atomic<int32_t> endedWhenHeld{-1};
            job = Start();
            ASSERT_TRUE(job);
            std::thread starter([&] {
                while (!stop.load() && !asked()) std::this_thread::sleep_for(std::chrono::milliseconds(kAskedPollMs));
                if (stop.load()) return;
                holder = std::make_shared<testkit::Sqlite3Holder>(catalogPath);
                endedWhenHeld = int32_t(job->ended.load());
            });
            WaitSettled(job);
            stop = true;
            starter.join();
            server->SetRoutes("{}");
            ASSERT_TRUE(holder && holder->IsHeld());
            ASSERT_EQ(endedWhenHeld.load(), 0) << "the writer did not begin before the pass's end";
        }
        holder.reset();
        ASSERT_TRUE(job);
        EXPECT_EQ(job->GetState(), kJobFailed) << "a removal that did not go through claims success";
        EXPECT_EQ(ended.back(), "3/0");
        const std::string left = Rows();
        EXPECT_NE(left.find(gone + "|503"), std::string::npos) << left;
        if (row.reading) {
            EXPECT_EQ(left, before);
            EXPECT_TRUE(fs::exists(Folder(drop) + "/catalog.xml"));
        }
        const auto next = Run();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->GetState(), kJobCompleted) << U8(next->GetErrorText());
        EXPECT_EQ(Rows(), kept) << "the next check took them";
        EXPECT_FALSE(fs::exists(Folder(drop)));
        ++n;
    }
    ZTDBSQLite::SetBusyTimeout(busyWait);
}

TEST_F(InstalledCheck, APauseTakesEffectAtTheEndOfThePassAndTheJobGoesOnWhenResumed) {
    Installed("slow", 503, "", false);
    Installed("later", 503, "", false);
    // Two that stay, so that what goes is no more than half of the library.
    Installed("zkeep1", 503, "", false);
    Installed("zkeep2", 503, "", false);
    Publish("r4", {"c-9"}, -1, {{"slow", {}}, {"later", {}}, {"zkeep1", {"c-7"}}, {"zkeep2", {"c-8"}}});
    server->SetRoutes(R"({"/list/r4/slow.xml": {"responses": [{"service": true, "delay_ms": 1500}], "then_service": true}})");
    auto job = Start();
    ASSERT_TRUE(job);
    ASSERT_TRUE(PollUntil([&] { return job->GetState() == kJobUploading && job->GetProgressDone() == 1; }))
        << job->GetState() << " " << job->GetProgressDone() << " " << Join(Fetched(0));
    Press(JobPauseButtonEvent, 0);
    EXPECT_EQ(job->GetState(), kJobPausing);
    WaitSettled(job);
    EXPECT_EQ(job->GetState(), kJobPaused);
    EXPECT_EQ(ended.back(), "-1/0");
    const uint64_t id = job->GetJobId();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_EQ(job->GetJobId(), id) << "no pass was started after the pause";
    EXPECT_EQ(Rows(), "later|503\nzkeep1|503\nzkeep2|503\n") << "the pass's material was finished";

    Press(JobPauseButtonEvent, 0);
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the resumed check", 120000);
    EXPECT_EQ(job->GetState(), kJobCompleted);
    EXPECT_EQ(Rows(), "zkeep1|503\nzkeep2|503\n");
}

TEST_F(InstalledCheck, APauseThatLetsOthersRunGoesOnAtOnceWhenNothingElseWaits) {
    Installed("slow", 503, "", false);
    Installed("later", 503, "", false);
    // Two that stay, so that what goes is no more than half of the library.
    Installed("zkeep1", 503, "", false);
    Installed("zkeep2", 503, "", false);
    Publish("r5", {"c-9"}, -1, {{"slow", {}}, {"later", {"c-1"}}, {"zkeep1", {"c-7"}}, {"zkeep2", {"c-8"}}});
    server->SetRoutes(R"({"/list/r5/slow.xml": {"responses": [{"service": true, "delay_ms": 1500}], "then_service": true}})");
    auto job = Start();
    ASSERT_TRUE(job);
    ASSERT_TRUE(PollUntil([&] { return job->GetState() == kJobUploading && job->GetProgressDone() == 1; }))
        << job->GetState() << " " << job->GetProgressDone() << " " << Join(Fetched(0));
    controller->PauseCloudJobs(true);
    EXPECT_EQ(job->GetState(), kJobPausingThenNext);
    window->PumpUntil([&] { return job->ended.load() != 0; }, "the check's end", 120000);
    EXPECT_EQ(job->GetState(), kJobCompleted) << "the dispatcher resumed it";
    EXPECT_EQ(Rows(), "later|503\nzkeep1|503\nzkeep2|503\n");
}

TEST_F(InstalledCheck, ACancelEndsTheJobAtTheEndOfThePass) {
    Installed("slow", 503, "", false);
    Installed("later", 503, "", false);
    // Two that stay, so that what goes is no more than half of the library.
    Installed("zkeep1", 503, "", false);
    Installed("zkeep2", 503, "", false);
    Publish("r6", {"c-9"}, -1, {{"slow", {}}, {"later", {}}, {"zkeep1", {"c-7"}}, {"zkeep2", {"c-8"}}});
    server->SetRoutes(R"({"/list/r6/slow.xml": {"responses": [{"service": true, "delay_ms": 1500}], "then_service": true}})");
    auto job = Start();
    ASSERT_TRUE(job);
    ASSERT_TRUE(PollUntil([&] { return job->GetState() == kJobUploading && job->GetProgressDone() == 1; }))
        << job->GetState() << " " << job->GetProgressDone() << " " << Join(Fetched(0));
    Press(JobStopButtonEvent, 0);
    EXPECT_EQ(job->GetState(), kJobCancelling);
    WaitSettled(job);
    EXPECT_EQ(job->GetState(), kJobCancelled);
    EXPECT_EQ(ended.back(), "-1/0");
    EXPECT_EQ(Rows(), "later|503\nzkeep1|503\nzkeep2|503\n") << "the pass under way was finished, the next never ran";
    EXPECT_FALSE(job->upload->Enumerations()[2]) << "the job's data was released";
}

} // namespace
