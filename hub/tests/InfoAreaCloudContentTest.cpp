// A material content of the service's pages taken into the library, over a material catalog written
// through the real manager: the eight searches and their precedence as one table, the questions and
// messages answered by script, the content's state at the loopback service, the material job's arguments
// as the job list holds them, a page uuid made of SQL text, and a catalog a second process holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ChildProcess.h"
#include "testkit/LoopbackServer.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace infoareatest;

// Holds the exclusive side of the material catalog's lock until told to let it go.
QV_CHILD_MAIN(MaterialCatalogLockHolder) {
    // The process locks are registered under the family name before the lock is built by its name.
    // It has to be the same named lock that the hub process meets when it opens the material
    // catalog, or the parent would never see a busy catalog.
    RegisterProcessLocks(ZTString("VANDREL"));
    ZTInterProcessLock lock{ZTString("ReadDBProcessLock")};
    // The answer goes to the parent before anything else happens, so the parent makes its call
    // only once the lock is really taken. "refused" makes the parent's ASSERT_EQ on "held" stop
    // the test there.
    testkit::ChildSend(lock.TimedLock(false, ZTTimeSecond(int64_t(1000))) ? "held" : "refused");
    // Blocks until the parent sends a line. The text itself is not looked at, so "release" is just
    // a readable word. The unlock below passes the same false as the lock call, to give back the
    // side that was taken.
    testkit::ChildReceive();
    lock.Unlock(false);
    return 0;
}

// The command ids are turned into the result type of a modal loop, because Answer hands them
// straight to EndModalLoop as if the user had pressed that button.
intptr_t Yes() { return intptr_t(YesCommand.Get()); }
intptr_t No() { return intptr_t(NoCommand.Get()); }

// The reply of the /token route. The 7 that ends every expected job text in this file equals
// orn_user_id here, not quil_user_id 42, so changing it means changing those texts too.
const char* const kTokenReply =
    R"({"auth_token": "tok-2", "expires_in": 3600, "account_info": {"quil_user_id": 42, "orn_user_id": 7,
    "quil_user_handle": "hana"}})";

// Builds one response object for the metadata route. "garbage" gives a body that does not parse as
// XML, "Not material" gives errno 1 with an error text, and any other word becomes the status of
// an errno 0 reply: "judging" yields <status>judging</status>. The backslashes stay in the raw
// literals because the result is itself JSON.
std::string MetadataReply(const std::string& answer) {
    if (answer == "garbage") return R"({"body": "<<not xml"})";
    if (answer == "Not material")
        return R"({"xml": "<?xml version=\"1.0\"?><r errno=\"1\"><error>Not material</error></r>"})";
    return R"({"xml": "<?xml version=\"1.0\"?><r errno=\"0\"><item><status>)" + answer + R"(</status></item></r>"})";
}

class InfoAreaCloudContent : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        // The base set-up runs first because the next statement already needs server_ for the
        // address. The other ids get short words in place of real sentences, so a test can tell by
        // comparing words which question or alert came up.
        InfoAreaServiceTest::SetUp();
        InstallStrings(true, {{0x220008, server_->Url(testkit::LoopbackServer::kHttps, "/svc/getmetadata.xml")},
                              {0x160043, "wait"},
                              {0x160041, "alert-busy"},
                              {0x16001A, "question-registered"},
                              {0x160026, "alert-other-0"},
                              {0x160028, "alert-other"},
                              {0x160027, "alert-placeholder"}});
    }

    std::string Materials() const { return ConfiguredDataRoot::Folder(MaterialFolder); }
    // Goes through controller_, so a test calls ControllerWithModel before it registers packages
    // in the catalog.
    std::shared_ptr<ZTMaterialManager> Manager() { return controller_->GetMaterialManageModel()->GetManager(); }

    // A package of the catalog uuid registered with the entry kind; its catalog names the content id.
    void Register(const std::string& folder, const std::string& catalogUuid, int32_t alias, const std::string& contentId,
                  bool inCatalog = true) {
        // The folder name is the key of the whole package: it gives the directory, the name and
        // the group and item uuids, so two packages may share a catalog uuid and still differ in
        // everything else. A failed ASSERT in here leaves only this helper, not the test that
        // called it.
        const std::string dir = Materials() + "/" + folder;
        SPackageSpec spec;
        spec.uuid = catalogUuid;
        spec.name = "Mat " + folder;
        spec.groupUuid = "g-" + folder;
        spec.itemUuid = "i-" + folder;
        MakePackage(dir, spec);
        ZTCatalogData d;
        ZTString path = browsertest::WinPath(dir);
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        // The content id is written into the package and saved before the catalog info is read
        // from the same object, so the info handed to AddMaterial carries the id that the searches
        // compare.
        d.GetCatalogElement()->contentId = Z(contentId);
        ASSERT_TRUE(d.Save());
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info) && d.ReadCatalogInfo(info, ZTString()));
        // With inCatalog false the package exists on disk but has no row, so a search of the
        // catalog cannot find it, while WorkOn can still open it.
        if (inCatalog) {
            ASSERT_TRUE(Manager()->AddMaterial(path, info, 1, alias, 0, 0, 1, 0, 0)) << folder;
        }
    }

    // Alerts answered in turn, their texts kept.
    void Answer(testkit::ScriptedModal& script, std::vector<intptr_t> answers) {
        // Each answer becomes one step of the script, used in the order given. The text is taken
        // before the loop is ended, while the box still exists. The steps write to a member, so a
        // test clears alertTexts_ itself between cases.
        for (intptr_t answer : answers)
            script.Then([this, answer](Legacy::SPlatformWindow* record) {
                alertTexts_.push_back(Text(record));
                Legacy::EndModalLoop(record, answer);
            });
    }
    static std::string Text(Legacy::SPlatformWindow* record) { return hubwebviewtest::AlertBoxes::Text(record); }

    // The material jobs the list holds, each as "folder|marker|content|ptype|uuid|items|catalog|character|user",
    // taken out of the list.
    std::vector<std::string> TakeJobs() {
        std::vector<std::string> out;
        const auto jobs = controller_->GetJobManagementController();
        const auto model = jobs ? jobs->GetTypedModel() : nullptr;
        // Without a job list the result is empty, the same as for a list with no jobs. That is why
        // the table test first asserts that the controller exists.
        if (!model) return out;
        while (model->GetCount() > 0) {
            const auto job = model->GetJobAt(0);
            if (job && job->material) {
                const ZTMaterialJobInfo& m = *job->material;
                ZTString folder;
                // Only the last part of the package folder is kept, so the expected texts do not
                // depend on the test's root. A job without a folder starts with a bare bar, as in
                // "|0|500|pt|cat-new||0|0|7", while an update of a registered package reads
                // "a1|1|10|pt|cat-a1||0|0|7".
                if (m.packageFolder.GetLength() != 0) GetFileName(folder, m.packageFolder);
                out.push_back(U(folder) + "|" + std::to_string(m.updateFlag) + "|" + U(m.contentId) + "|" +
                              U(m.storedText) + "|" + U(m.folderName) + "|" + U(m.selection) + "|" +
                              std::to_string(m.storedNumbers[0]) + "|" + std::to_string(m.storedNumbers[1]) + "|" +
                              U(job->GetArgumentText()));
            }
            // The removal stands outside the condition, so a job of another kind is dropped
            // without being reported and the loop still comes to its end.
            model->RemoveJobAt(0);
        }
        return out;
    }
    size_t MetadataRequests() const { return Requests("/svc/getmetadata.xml"); }
    void SignedIn(const std::string& metadata) {
        // The token reply passes through Json while the metadata reply is put in as it is, because
        // MetadataReply already returns a complete object. The routes are set before the sign-in,
        // so each case can choose its own metadata answer.
        server_->SetRoutes(std::string(R"({"/token": {"responses": [{"json": )") + nettest::Json(kTokenReply) +
                           R"(}]}, "/svc/getmetadata.xml": {"responses": [)" + MetadataReply(metadata) + "]}}");
        SetAuthToken(Z("tok-1"));
    }

    std::vector<std::string> alertTexts_;
};

TEST_F(InfoAreaCloudContent, TheEightSearchesDecideInTheirOrder) {
    auto c = ControllerWithModel();
    ASSERT_TRUE(c->GetJobManagementController()) << "the job list comes with the area";
    // Rows: catalog uuid, entry kind, content id, folder. Every case has catalogs of its own.
    struct SRow {
        const char* folder;
        const char* uuid;
        int32_t alias;
        const char* contentId;
    };
    // For one uuid and the same content, kind 1 wins over 101, and 101 wins over 0: content 11 of
    // cat-a13 takes folder a1-and-a3, content 12 of cat-a32 takes a3-first. Kind 100 is a
    // placeholder even for its own content, whereas 101 is one only when another content asks, as
    // 99 does for cat-ph2 with its 41.
    const SRow rows[] = {
        {"a1", "cat-a1", 1, "10"},         {"a1-and-a3", "cat-a13", 1, "11"}, {"a3-with-a1", "cat-a13", 101, "11"},
        {"a3-first", "cat-a32", 101, "12"}, {"a2-second", "cat-a32", 0, "12"}, {"b-zero", "cat-b0", 0, "0"},
        {"b-other", "cat-b", 1, "30"},      {"ph", "cat-ph", 100, "40"},       {"ph-members", "cat-ph2", 101, "41"},
    };
    for (const SRow& r : rows) Register(r.folder, r.uuid, r.alias, r.contentId);
    // The catalog a page of content 502 holds open, on disk only.
    Register("open-502", "cat-new3", 0, "502", false);
    // Result 1 means a job was queued, 2 that the user declined or an alert ended it, 4 that the
    // metadata reply was not accepted after a Yes, and 0 that the content id is no number. The
    // service is asked only after a Yes, so a declined question costs no request. In the last row
    // the uuid is one text value equal to no row, so content 10 is queued as new although cat-a1
    // holds it.
    const struct {
        const char* name;
        const char* contentId;
        const char* uuid;
        const char* items;
        int32_t ownList;
        std::vector<intptr_t> answers;
        const char* metadata;
        int32_t result;
        const char* alerts;
        size_t metadataCalls;
        const char* job;
    } cases[] = {
        {"new content", "500", "cat-new", "", 0, {}, "ok", 1, "", 0, "|0|500|pt|cat-new||0|0|7"},
        {"new content from the own list", "501", "cat-new2", "", 1, {}, "ok", 1, "", 0, "|0|501|pt|cat-new2||1|0|7"},
        {"registered, confirmed, ok", "10", "cat-a1", "", 0, {Yes()}, "ok", 1, "question-registered", 1,
         "a1|1|10|pt|cat-a1||0|0|7"},
        {"registered, declined", "10", "cat-a1", "", 0, {No()}, "ok", 2, "question-registered", 0, ""},
        {"registered, versionup", "10", "cat-a1", "", 0, {Yes()}, "versionup", 1, "question-registered", 1,
         "a1|1|10|pt|cat-a1||0|0|7"},
        {"registered, judging", "10", "cat-a1", "", 0, {Yes()}, "judging", 1, "question-registered", 1,
         "a1|1|10|pt|cat-a1||0|0|7"},
        {"registered, not material", "10", "cat-a1", "", 0, {Yes()}, "Not material", 4, "question-registered", 1, ""},
        {"registered, garbage", "10", "cat-a1", "", 0, {Yes()}, "garbage", 4, "question-registered", 1, ""},
        {"A1 with A3: A1's path", "11", "cat-a13", "", 0, {Yes()}, "ok", 1, "question-registered", 1,
         "a1-and-a3|1|11|pt|cat-a13||0|0|7"},
        {"A3 with A2: A3's path", "12", "cat-a32", "", 0, {Yes()}, "ok", 1, "question-registered", 1,
         "a3-first|1|12|pt|cat-a32||0|0|7"},
        {"another content, catalog id 0", "31", "cat-b0", "", 0, {1}, "ok", 2, "alert-other-0", 0, ""},
        {"another content", "31", "cat-b", "", 0, {1}, "ok", 2, "alert-other", 0, ""},
        {"placeholder of the content", "40", "cat-ph", "", 0, {1}, "ok", 2, "alert-placeholder", 0, ""},
        {"placeholder of another content", "99", "cat-ph2", "", 0, {1}, "ok", 2, "alert-placeholder", 0, ""},
        {"not a number", "12a", "cat-new", "", 0, {}, "ok", 0, "", 0, ""},
        {"items of a writable open catalog", "502", "cat-new3", "i1,i2", 0, {}, "ok", 1, "", 0,
         "|0|502|pt|cat-new3|i1,i2|1|0|7"},
        {"a uuid of SQL text", "10", "cat-a1' OR '1'='1", "", 0, {}, "ok", 1, "", 0,
         "|0|10|pt|cat-a1' OR '1'='1||0|0|7"},
    };
    const std::string catalog = ConfiguredDataRoot::Folder(MaterialDBFolder) + "/CatalogMaterial.cmdb";
    // The row count is taken after all packages are registered and compared once after the last
    // case, so it covers the whole table.
    const std::string before = testkit::Sqlite3(catalog, "SELECT count(*) FROM CatalogMetaData;\n");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        testkit::ScriptedModal script;
        Answer(script, k.answers);
        alertTexts_.clear();
        SignedIn(k.metadata);
        // Requests are counted as a difference from here, so those of earlier cases do not matter.
        const size_t metadataBefore = MetadataRequests();
        // The case is picked by its name, so renaming the row means changing this line too. Its
        // ownList is 0, yet the job's catalog number is expected to be 1: here it comes from the
        // open catalog and not from the argument.
        if (std::string(k.name) == "items of a writable open catalog") WorkOn(*c, Materials() + "/open-502", "");
        EXPECT_EQ(c->AddCloudContentMaterial(Z(k.contentId), Z("pt"), Z(k.uuid), Z(k.items), 0, k.ownList), k.result);
        // Lets go of the catalog opened for the case, so the next one starts with none held.
        c->ResetWorkContext();
        std::string alerts;
        for (const auto& t : alertTexts_) alerts += (alerts.empty() ? "" : ",") + t;
        EXPECT_EQ(alerts, k.alerts);
        EXPECT_EQ(MetadataRequests() - metadataBefore, k.metadataCalls);
        const auto jobs = TakeJobs();
        // An empty job text stands for no job at all, not for a job with empty fields. Taking the
        // jobs also empties the list, which keeps a queued content from counting as an active job
        // in later cases.
        EXPECT_EQ(jobs, *k.job ? std::vector<std::string>{k.job} : std::vector<std::string>{});
    }
    EXPECT_EQ(testkit::Sqlite3(catalog, "SELECT count(*) FROM CatalogMetaData;\n"), before)
        << "the searches change no row";
}

// A catalog held by the page the user left speaks for no other content: a material of content 5 without
// a uuid is looked up and queued as with no catalog held, and a catalog download of it takes no flag from
// the held one.
TEST_F(InfoAreaCloudContent, AHeldCatalogOfAnotherContentIsNotTheContents) {
    auto c = ControllerWithModel();
    // The held package belongs to content 17, while every call below asks for content 5, so
    // neither its uuid nor its open state may show up in the job.
    Register("x", "cat-x", 0, "17");
    const struct {
        const char* name;
        const char* uuid;
        const char* items;
        const char* job;
    } cases[] = {{"a material without a uuid", "", "", "|0|5|pt|||0|0|7"},
                 {"a catalog download without a uuid", "", "i1", "|0|5|pt||i1|0|0|7"},
                 {"a catalog download", "cat-5", "i1", "|0|5|pt|cat-5|i1|0|0|7"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Both passes expect the same job text, which is the point of the test. In the download
        // cases the catalog number stays 0, unlike content 502 in the table above, where the held
        // catalog is the content's own and gives 1.
        for (bool held : {false, true}) {
            SCOPED_TRACE(held ? "material X held" : "no context held");
            testkit::ScriptedModal script;
            // No answers are scripted, since no question or alert is expected in either pass.
            Answer(script, {});
            alertTexts_.clear();
            SignedIn("ok");
            if (held) WorkOn(*c, Materials() + "/x", "");
            EXPECT_EQ(c->AddCloudContentMaterial(Z("5"), Z("pt"), Z(k.uuid), Z(k.items), 0, 0), 1);
            c->ResetWorkContext();
            EXPECT_TRUE(alertTexts_.empty());
            EXPECT_EQ(TakeJobs(), std::vector<std::string>{k.job});
        }
    }
}

// The markers count while a window of the family lives in another process; without one they are stale
// and removed, and the job is queued.
TEST_F(InfoAreaCloudContent, TheMarkersOfAPackageInUseStopIt) {
    root_->LeaveLibraryNotWhole("the markers of a sibling are left by hand");
    auto c = ControllerWithModel();
    // The content ids match the ones asked for below, so each call first puts the question about a
    // registered material. That is why two Yes answers are scripted although both calls are
    // stopped.
    Register("marked", "cat-uuid", 0, "50");
    Register("editing", "cat-edit", 1, "60");
    const ZTString marked = browsertest::WinPath(Materials() + "/marked"),
                   editing = browsertest::WinPath(Materials() + "/editing");
    // The family's shared folder of the sibling stand-in, as the hub's start prepares it.
    ForgetInterProcessFolderForTests();
    PrepareInterProcessFolder(ZTString(hubwebviewtest::ConfigStore::kFamilyFolder));
    // The registry is created after the shared folder is prepared and before the sibling starts.
    // It is taken down again at the end of the test.
    CreateProcessWindowRegistry(ZTString(hubwebviewtest::ConfigStore::kHubClass));
    {
        // The sibling stand-in of CloudSettingTest: its window registered with the family until told to quit.
        testkit::ChildProcess sibling("CloudSibling");
        // Waiting for "ready" makes sure the sibling's window is registered before the markers are
        // looked at. Otherwise they could be taken for stale ones and removed.
        ASSERT_EQ(sibling.Expect(), "ready");
        CreateMarkerFile(marked, ZTString("uuid.txt"));
        CreateMarkerFile(editing, ZTString("runningedit"));
        testkit::ScriptedModal script;
        Answer(script, {Yes(), Yes()});
        SignedIn("ok");
        // The two markers have results of their own: uuid.txt gives 6 and runningedit gives 7.
        EXPECT_EQ(c->AddCloudContentMaterial(Z("50"), Z("pt"), Z("cat-uuid"), ZTString(), 0, 0), 6);
        EXPECT_EQ(c->AddCloudContentMaterial(Z("60"), Z("pt"), Z("cat-edit"), ZTString(), 0, 0), 7);
        EXPECT_TRUE(TakeJobs().empty());
        EXPECT_EQ(MetadataRequests(), 0u) << "nothing asked before the markers";
        sibling.Send("quit");
        // The sibling must have ended before the second half, which depends on no other window of
        // the family being left. The block also ends the first script before the next one is made.
        EXPECT_EQ(sibling.Wait(), 0);
    }
    testkit::ScriptedModal script;
    Answer(script, {Yes()});
    SignedIn("ok");
    // The same call that gave 6 now gives 1, and the job names the folder "marked" with update
    // flag 1, so it works on the registered package and not on a new one.
    EXPECT_EQ(c->AddCloudContentMaterial(Z("50"), Z("pt"), Z("cat-uuid"), ZTString(), 0, 0), 1);
    EXPECT_EQ(TakeJobs(), std::vector<std::string>{"marked|1|50|pt|cat-uuid||0|0|7"});
    EXPECT_FALSE(std::filesystem::exists(Materials() + "/marked/uuid.txt")) << "a stale marker goes";
    DestroyProcessWindowRegistry();
}

TEST_F(InfoAreaCloudContent, AnActiveJobOrABusyCatalogStopsIt) {
    auto c = ControllerWithModel();
    Register("busy", "cat-busy", 0, "70");
    SignedIn("ok");
    // A waiting job for the same content id: 3, nothing asked of the service.
    ASSERT_TRUE(c->GetJobManagementController()->AddMaterialDownloadJob(
        ZTString(), 0, ZTString(), ZTString(), Z("71"), ZTString(), ZTString(), ZTString(), ZTString(), 0, 0, 0, 0));
    // The waiting job has content id 71 but no uuid, and the call brings "cat-new", so it is the
    // content id that is recognised. Taking the jobs afterwards empties the list for the check on
    // the busy catalog.
    EXPECT_EQ(c->AddCloudContentMaterial(Z("71"), Z("pt"), Z("cat-new"), ZTString(), 0, 0), 3);
    EXPECT_EQ(TakeJobs().size(), 1u) << "only the job that was there";
    // The catalog held by another process: alert and 2.
    testkit::ChildProcess holder("MaterialCatalogLockHolder");
    // The call below may only run once the other process has the lock, or it would find the
    // catalog free and queue the job.
    ASSERT_EQ(holder.Expect(), "held");
    testkit::ScriptedModal script;
    Answer(script, {1});
    // Content 72 has no job waiting, so the 2 can come only from the held catalog. A declined
    // question gives 2 as well, and the alert text is what tells them apart.
    EXPECT_EQ(c->AddCloudContentMaterial(Z("72"), Z("pt"), Z("cat-new"), ZTString(), 0, 0), 2);
    EXPECT_EQ(alertTexts_, std::vector<std::string>{"alert-busy"});
    EXPECT_TRUE(TakeJobs().empty());
    holder.Send("release");
    EXPECT_EQ(holder.Wait(), 0);
    // Covers both halves: neither the active job nor the busy catalog lets the call get as far as
    // asking the service.
    EXPECT_EQ(MetadataRequests(), 0u);
}

} // namespace
