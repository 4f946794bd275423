// Publishing a material from the upload-setting page on real packages and catalogs: the refusals in the
// order of the checks, the service's state of the content asked at the loopback service, and the material
// upload job's form fields, values and thumbnail as the job list holds them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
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
#include "framework/ui/window/ZTWindow.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/materials/RDMaterialUploadSettingPage.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ChildProcess.h"
#include "testkit/LoopbackServer.h"
#include "testkit/ScriptedModal.h"

namespace {

using namespace infoareatest;

// The token inside is tok-2, while the tests store tok-1 as the current one. A job that carries
// tok-2 has therefore taken its token from the service's answer and not from the stored state. The
// user ids here also differ from the owner 99 that the refusal test writes into a catalog.
const char* const kPublishTokenReply =
    R"({"auth_token": "tok-2", "expires_in": 3600, "account_info": {"quil_user_id": 42, "orn_user_id": 7,
    "quil_user_handle": "hana"}})";

// Builds one scripted response for a route, not the bare XML. "Not material" has a form of its
// own, errno 1 with an error element and no item; any other text becomes the status of an errno 0
// reply, so "judging" gives <status>judging</status>. The status is pasted in unescaped and must
// hold no quotes, backslashes or markup.
std::string PublishMetadata(const std::string& status) {
    if (status == "Not material")
        return R"({"xml": "<?xml version=\"1.0\"?><r errno=\"1\"><error>Not material</error></r>"})";
    return R"({"xml": "<?xml version=\"1.0\"?><r errno=\"0\"><item><status>)" + status + R"(</status></item></r>"})";
}

// Counts detaches and answers them by script; everything else is the area's own.
class PublishingController : public ProbeController {
public:
    int32_t detachAnswer = 1;
    int32_t detaches = 0;
    std::function<void()> onDetach;
    // The count goes up before the hook runs, and the answer is read after it, so a hook may look
    // at the count or still change detachAnswer. An empty hook is skipped. The hook stays set
    // until a test replaces it, and one that captures a loop's locals must not be called after
    // that pass.
    int32_t DetachFromCloudContent() override {
        ++detaches;
        if (onDetach) onDetach();
        return detachAnswer;
    }
};

class InfoAreaPublishing : public InfoAreaServiceTest {
protected:
    // The base set-up comes first because the steps below use server_, window_ and bridge_, which
    // this fixture does not create. Addresses, strings, configuration and the temporary folder are
    // then put in place before the controller exists, and the page is registered last, on the
    // finished view.
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        const char* https = testkit::LoopbackServer::kHttps;
        auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:1");
        // The alert texts are replaced by short keys, so a test can compare a whole alert with a
        // plain string. The one with %s takes the name of the failed step: with step-thumbnail it
        // reads "upload-failed-at step-thumbnail".
        for (const auto& [id, text] : std::map<uint32_t, std::string>{{0x160042, "alert-busy"},
                                                                     {0x160043, "wait"},
                                                                     {0x16001f, "question-versionup"},
                                                                     {0x160023, "question-other"},
                                                                     {0x160140, "upload-failed"},
                                                                     {0x160141, "upload-failed-at %s"},
                                                                     {0x160142, "step-package"},
                                                                     {0x160143, "step-sign-in"},
                                                                     {0x160144, "step-not-permitted"},
                                                                     {0x160145, "step-catalog"},
                                                                     {0x160146, "step-packed"},
                                                                     {0x160147, "step-metadata"},
                                                                     {0x160148, "step-detach"},
                                                                     {0x160149, "step-thumbnail"},
                                                                     {0x16014A, "step-job"}})
            strings[id] = text;
        // The metadata address points at the loopback service under the same path that SignedIn
        // scripts and MetadataRequests counts. The three must change together, or the counts stay
        // at 0 whatever the code under test does.
        strings[0x220008] = server_->Url(https, "/svc/getmetadata.xml");
        browsertest::InstallPackages({{kTokenAddressId, server_->Url(https, "/token")},
                                      {kWebAPIBaseAddressId, server_->Url(https, "/api/")}},
                                     strings);
        // Cloud synchronisation of materials is off for the fixture, so the tests need no cloud
        // listing among their routes. The test about revisions turns it on for itself.
        StoreConfig([](SAppConfig& config) { config.useCloudSyncMaterial = 0; });
        // The packed catalogs are written through the temporary folder.
        ZTString temporary;
        GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
        std::filesystem::create_directories(w32c::ToUnixPath(temporary.GetView(), true));
        SetUpTemporaryRoot(ZTString("{5B7E0C21-94D3-4F8A-A6C2-1E3D7B9F0A46}"));
        model_ = CreateInfoAreaModel();
        c_ = std::make_shared<PublishingController>();
        // Both pointers hold the same object: controller_ is the one the inherited members work
        // with, and c_ keeps the derived type, through which the tests reach detachAnswer,
        // detaches and onDetach.
        controller_ = c_;
        ZTController::CompleteCreation(controller_);
        controller_->SetModel(model_);
        auto view = controller_->GetView();
        view->SetFrame(SRect{0, 0, 700, 500});
        window_->AddSubview(view);
        Pump();
        // The upload-setting page with the listing the user chose.
        c_->ReplacePageView(c_->GetView());
        RegisterMaterialUploadSettingPage(c_->pageView);
        SetUploadSettingPageReady(c_->pageView, 1);
        ASSERT_GT(PageBoard(), 0);
        // These answers stand for the user's choices on the page and come back as form fields of
        // the upload job. The empty entry between the two commas is deliberate: the job is
        // expected to hold software_code[] twice, for velmora and brisel, and no empty one.
        bridge_.Answer("uploadSetting_getSoftwareType", "velmora,,brisel");
        bridge_.Answer("uploadSetting_getRatingFlag", "general");
        bridge_.Answer("uploadSetting_getPointType", "2");
        bridge_.Answer("uploadSetting_getGildo", "150");
        bridge_.Answer("uploadSetting_getGold", "0");
    }
    void TearDown() override {
        // This extra reference is dropped first, so that it does not keep the controller alive
        // beyond the base tear-down.
        c_.reset();
        ReleaseTemporaryRoot();
        InfoAreaServiceTest::TearDown();
    }

    std::string Materials() const { return ConfiguredDataRoot::Folder(MaterialFolder); }

    // A package of the material folder, its catalog saved packed as well, opened as the work context.
    std::string Package(const std::string& folder, const std::function<void(ZTCatalogData&)>& change = {},
                        int32_t typeCode = 0) {
        const std::string dir = Materials() + "/" + folder;
        SPackageSpec spec;
        // The last two digits come from the length of the folder name and always lie between 10
        // and 99, which keeps the uuid's last group at twelve digits: "told" has four letters and
        // gives 14. Folders with names of equal length get the same uuid, so packages that must
        // differ need names of different lengths.
        spec.uuid = "11111111-2222-4333-8444-5555555555" + std::to_string(10 + folder.size() % 90);
        spec.name = "Mat " + folder;
        spec.typeCode = typeCode;
        if (typeCode == 1) spec.groupType = "material";
        spec.groupUuid = "g-" + folder;
        spec.itemUuid = "i-" + folder;
        MakePackage(dir, spec);
        ZTCatalogData d;
        ZTString path = browsertest::WinPath(dir);
        EXPECT_EQ(d.Open(&path, 1, ZTString()), 1);
        // Set before the caller's change runs, so that a case can take the permission away again.
        // The change also comes before SavePacked and WorkOn, so the work context is opened on the
        // catalog as changed.
        d.GetCatalogElement()->uploadable = 1;
        if (change) change(d);
        EXPECT_TRUE(d.SavePacked());
        // A catalog of type 1 is opened on its member, "i-" and the folder name; the others are
        // opened with no member.
        WorkOn(*c_, dir, typeCode == 1 ? "i-" + folder : "");
        return dir;
    }
    void SignedIn(const std::string& metadata = "ok") {
        // Replaces the service's script with one token reply and one metadata reply of the given
        // state. A test that needs other routes, such as the cloud listing, sets its own and
        // stores the token itself.
        server_->SetRoutes(std::string(R"({"/token": {"responses": [{"json": )") + nettest::Json(kPublishTokenReply) +
                           R"(}]}, "/svc/getmetadata.xml": {"responses": [)" + PublishMetadata(metadata) + "]}}");
        SetAuthToken(Z("tok-1"));
    }
    size_t MetadataRequests() const { return Requests("/svc/getmetadata.xml"); }

    // The material upload jobs of the list (the jobs with form fields), the list emptied.
    std::vector<std::shared_ptr<ZTJobInfo>> TakeUploadJobs() {
        std::vector<std::shared_ptr<ZTJobInfo>> out;
        const auto jobs = c_->GetJobManagementController();
        const auto model = jobs ? jobs->GetTypedModel() : nullptr;
        if (!model) return out;
        // The first job is removed on each pass whether or not it was kept, so the loop ends and
        // jobs without form fields, such as the downloads some tests add, go too. Tests call this
        // between cases to start from an empty list. The kept jobs live on through their shared
        // pointers.
        while (model->GetCount() > 0) {
            if (auto job = model->GetJobAt(0); job && job->material && !job->material->formFieldNames.empty())
                out.push_back(job);
            model->RemoveJobAt(0);
        }
        return out;
    }
    // Joins the fields in the job's own order with no escaping and keeps repeated names, as in
    // "tag[]=sky&tag[]=blue", so one comparison covers names, values, order and repetition. It
    // needs a non-null value for every name.
    static std::string Fields(const ZTMaterialJobInfo& m) {
        std::string out;
        for (size_t i = 0; i < m.formFieldNames.size(); ++i)
            out += (out.empty() ? "" : "&") + U(*m.formFieldNames[i]) + "=" + U(*m.formFieldValues[i]);
        return out;
    }
    // Answers the alerts in turn, keeping their texts.
    std::vector<std::string> Publish(const ZTString& member, std::vector<intptr_t> answers, int32_t& result) {
        std::vector<std::string> texts;
        // One handler is queued per expected alert, in order, so an empty list of answers means
        // that no alert is expected. The handlers hold a reference to texts, which is declared
        // before the script and so outlives it. The return value of PublishMaterial goes out
        // through result, since the function itself returns the texts.
        testkit::ScriptedModal script;
        for (intptr_t answer : answers)
            script.Then([&texts, answer](Legacy::SPlatformWindow* record) {
                texts.push_back(hubwebviewtest::AlertBoxes::Text(record));
                Legacy::EndModalLoop(record, answer);
            });
        result = c_->PublishMaterial(member);
        return texts;
    }

    std::shared_ptr<PublishingController> c_;
};

intptr_t Yes() { return intptr_t(YesCommand.Get()); }
intptr_t No() { return intptr_t(NoCommand.Get()); }
intptr_t Ok() { return intptr_t(OkCommand.Get()); }

// Every failed upload from the pages is told, naming its step, and leaves the page and its work as they
// were: no job is queued.
TEST_F(InfoAreaPublishing, EveryFailedUploadFromThePagesIsTold) {
    root_->LeaveLibraryNotWhole("packages are taken away by hand behind the catalog");
    const struct {
        const char* name;
        const ZTIdentifier* command;
        const char* contentId;
        bool uploadable;
        bool thumbnail;
        std::string metadata;  // the service's answer about the content; "" for none asked
        int32_t detach;
        // There is one answer for each alert of the row, in the same order. The failing detach
        // needs two: Yes to the question, then Ok to the notice that names the step.
        std::vector<intptr_t> answers;
        std::vector<std::string> alerts;
    } cases[] = {
        {"uploadMaterial with the thumbnail gone", &kCmdUploadMaterial, "", true, false, "", 1, {Ok()},
         {"upload-failed-at step-thumbnail"}},
        {"updateMaterial with the metadata answered 500", &kCmdUpdateMaterial, "321", true, true,
         R"({"status": 500, "body": "no"})", 1, {Ok()}, {"upload-failed-at step-metadata"}},
        {"a detach the user agreed to that fails", &kCmdUpdateMaterial, "321", true, true, PublishMetadata("versionup"),
         0, {Yes(), Ok()}, {"question-versionup", "upload-failed-at step-detach"}},
        {"uploadGrowth without a thumbnail", &kCmdUploadGrowth, "", true, false, "", 1, {Ok()},
         {"upload-failed-at step-thumbnail"}},
        {"a catalog not uploadable", &kCmdUploadMaterial, "", false, true, "", 1, {Ok()},
         {"upload-failed-at step-not-permitted"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string dir = Package("told", [&](ZTCatalogData& d) {
            d.GetCatalogElement()->contentId = Z(k.contentId);
            d.GetCatalogElement()->uploadable = k.uploadable ? 1 : 0;
        });
        // The file is taken away after the package has been built and its catalog saved, so the
        // package is otherwise complete and the thumbnail step is the one that fails.
        if (!k.thumbnail) std::filesystem::remove(dir + "/thumb.png");
        // The JSON is put together in pieces: this one closes the token route, the metadata route
        // is added only when the row has an answer for it, and the last brace, added in SetRoutes,
        // closes the whole object.
        std::string routes = std::string(R"({"/token": {"responses": [{"json": )") + nettest::Json(kPublishTokenReply) + "}]}";
        if (!k.metadata.empty()) routes += R"(, "/svc/getmetadata.xml": {"responses": [)" + k.metadata + "]}";
        server_->SetRoutes(routes + "}");
        SetAuthToken(Z("tok-1"));
        c_->detachAnswer = k.detach;
        c_->onDetach = nullptr;
        // A known value to compare with afterwards: a failed upload must not move the user to
        // another page.
        c_->pageMode = 4;
        std::vector<std::string> texts;
        {
            testkit::ScriptedModal script;
            for (intptr_t answer : k.answers)
                script.Then([&texts, answer](Legacy::SPlatformWindow* record) {
                    texts.push_back(hubwebviewtest::AlertBoxes::Text(record));
                    Legacy::EndModalLoop(record, answer);
                });
            // The command is sent as the page sends it, because the failure notice belongs to this
            // path. PublishMaterial called directly with a detach that answers 0 shows only the
            // question and returns 0; through the command the notice "upload-failed-at
            // step-detach" follows.
            ZTEvent event(ControlNotificationEvent);
            SetSenderId(event, k.command->Get());
            c_->HandleCommand(event);
        }
        EXPECT_EQ(texts, k.alerts);
        EXPECT_TRUE(TakeUploadJobs().empty());
        EXPECT_EQ(c_->pageMode, 4);
        EXPECT_TRUE(c_->workCatalog) << "the page keeps its work";
        // Each row builds the package "told" anew, so the folder must go, along with whatever the
        // row changed or removed in it.
        std::filesystem::remove_all(dir);
    }
}

// Follows one publication from the catalog and the page's answers to the queued job. Name, lead
// and tags come from the catalog, the software codes, rating and prices from the page. The whole
// field list is compared as one text, so a new, missing or moved field fails here.
TEST_F(InfoAreaPublishing, AMaterialPublishedFromThePageReachesTheJobListWithItsFormFields) {
    const std::string dir = Package("listed", [](ZTCatalogData& d) {
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info) && d.ReadCatalogInfo(info, ZTString()));
        info.lead = std::make_shared<ZTString>(Z("A lead"));
        info.tags = std::make_shared<ZTStringList>(Texts({"sky", "blue"}));
        ASSERT_TRUE(d.WriteCatalogInfo(info, ZTString()));
    });
    SignedIn();
    int32_t result = -1;
    EXPECT_TRUE(Publish(ZTString(), {}, result).empty());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(MetadataRequests(), 0u) << "without a content id the service is not asked";
    const auto jobs = TakeUploadJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const ZTMaterialJobInfo& m = *jobs[0]->material;
    EXPECT_EQ(Fields(m), "name=Mat listed&lead=A lead&tag[]=sky&tag[]=blue&material_type=image&"
                         "software_code[]=velmora&software_code[]=brisel&rating_flag=general&point_type=2&"
                         "gildo=150&gold=0")
        << "no contentid field";
    EXPECT_EQ(U(m.packageFolder), U(browsertest::WinPath(dir)));
    EXPECT_EQ(U(m.authToken), "tok-2");
    EXPECT_EQ(U(m.contentId), "");
    EXPECT_EQ(U(m.updateItem), "") << "no member outside a catalog of catalogs";
    EXPECT_EQ(U(jobs[0]->GetTitle()), "Mat listed");
    ASSERT_EQ(m.fileParts.size(), 1u);
    // The job holds the path of a prepared picture, not the package's own thumb.png. Its name is
    // built from the catalog's uuid, and the file must still be readable, 240 pixels wide, while
    // the job waits in the list.
    const ZTString thumbnail = m.fileParts.begin()->second;
    EXPECT_EQ(U(m.fileParts.begin()->first), "thumbnail");
    ZTString name;
    GetFileName(name, thumbnail);
    SCatalogInfo info;
    ASSERT_TRUE(InitCatalogInfo(info) && c_->workCatalog->ReadCatalogInfo(info, ZTString()));
    EXPECT_EQ(U(name), "_____thumb" + U(*info.catalogUuid) + ".jpg");
    auto image = ReadImageFileWithDefaults(thumbnail);
    ASSERT_TRUE(image) << "the thumbnail was written";
    EXPECT_EQ(image->GetWidth(), 240);
}

// "ok" goes straight on and "judging" stops with 13, both without a question. Any other state asks
// first, and No gives 2. After Yes the detach decides: 1 goes on to publish a new content, 4 gives
// 10 and 0 gives 0. In rows that never detach, the detach column has no effect.
TEST_F(InfoAreaPublishing, AContentOnTheServiceIsAskedAboutAndItsStateAnswered) {
    struct SState {
        const char* status;
        std::vector<intptr_t> answers;
        int32_t detach;
        int32_t result;
        const char* alert;
        int32_t detaches;
    } cases[] = {
        {"ok", {}, 1, 1, "", 0},
        {"judging", {}, 1, 13, "", 0},
        {"versionup", {No()}, 1, 2, "question-versionup", 0},
        {"Not material", {No()}, 1, 2, "question-other", 0},
        {"withdrawn", {No()}, 1, 2, "question-other", 0},
        {"versionup", {Yes()}, 4, 10, "question-versionup", 1},
        {"versionup", {Yes()}, 0, 0, "question-versionup", 1},
        {"withdrawn", {Yes()}, 1, 1, "question-other", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.status) + " " + std::to_string(k.detach));
        const std::string dir = Package("held", [](ZTCatalogData& d) { d.GetCatalogElement()->contentId = Z("321"); });
        SignedIn(k.status);
        c_->detaches = 0;
        c_->detachAnswer = k.detach;
        // A detached package has no content id any more: published again, it is a new content.
        c_->onDetach = [&] {
            // The content id is cleared in the package on disk and the work context is then opened
            // again, since the catalog already open was read while it still held 321. Without the
            // second step the publication that follows would still see the old id.
            ZTCatalogData d;
            ZTString path = browsertest::WinPath(dir);
            ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
            d.GetCatalogElement()->contentId = ZTString();
            ASSERT_TRUE(d.Save());
            WorkOn(*c_, dir, "");
        };
        // The service's count runs on through all rows, so each row looks at the difference.
        const size_t before = MetadataRequests();
        int32_t result = -1;
        const auto alerts = Publish(ZTString(), k.answers, result);
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(alerts, *k.alert ? std::vector<std::string>{k.alert} : std::vector<std::string>{});
        EXPECT_EQ(c_->detaches, k.detaches);
        EXPECT_EQ(MetadataRequests() - before, 1u) << "asked once, the new content not again";
        const auto jobs = TakeUploadJobs();
        ASSERT_EQ(jobs.size(), k.result == 1 ? 1u : 0u);
        if (!jobs.empty()) {
            const std::string fields = Fields(*jobs[0]->material);
            // The rfind at position 0 asks whether the text starts with the content id field. Both
            // sides must agree: with no detach the job has to begin with contentid=321, and after
            // a detach it must not.
            EXPECT_EQ(fields.rfind("contentid=321&", 0) == 0, k.detaches == 0) << fields;
        }
    }
}

TEST_F(InfoAreaPublishing, ThePackagesThatMayNotBePublishedAreRefusedInTheOrderOfTheChecks) {
    SignedIn();
    struct SRefusal {
        const char* name;
        std::function<void(const std::string&)> prepare;
        std::function<void(ZTCatalogData&)> change;
        int32_t result;
    };
    const std::vector<SRefusal> cases = {
        {"placeholder and lost",
         [](const std::string& dir) {
             // Both markers are present and 12 is expected, not the 15 that the lost marker gives
             // alone, which shows that the placeholder is checked before the loss.
             CreateMarkerFile(browsertest::WinPath(dir), Z("cloud_husk.dat"));
             CreateMarkerFile(browsertest::WinPath(dir), Z("cloud_lost.dat"));
         },
         {}, 12},
        {"collision",
         [](const std::string& dir) { CreateMarkerFile(browsertest::WinPath(dir), Z("cloud_collision.dat")); }, {},
         14},
        {"lost", [](const std::string& dir) { CreateMarkerFile(browsertest::WinPath(dir), Z("cloud_lost.dat")); }, {},
         15},
        {"another owner", {},
         [](ZTCatalogData& d) {
             // The catalog has a content id, yet the test ends with no metadata request at all:
             // the owner is checked before the service is asked.
             d.GetCatalogElement()->userId = Z("99");
             d.GetCatalogElement()->contentId = Z("77");
         },
         0},
        {"a job concerns it",
         [this](const std::string& dir) {
             ASSERT_TRUE(c_->GetJobManagementController()->AddMaterialDownloadJob(
                 browsertest::WinPath(dir), 0, ZTString(), ZTString(), Z("5"), ZTString(), ZTString(), ZTString(),
                 ZTString(), 0, 0, 0, 0));
         },
         {}, 8},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string folder = std::string("r-") + k.name;
        for (char& ch : folder)
            if (ch == ' ') ch = '-';
        const std::string dir = Package(folder, k.change);
        // Markers and jobs are added after the package is built and opened, because they need its
        // folder; changes to the catalog itself go in through Package, before it is saved.
        if (k.prepare) k.prepare(dir);
        int32_t result = -1;
        EXPECT_TRUE(Publish(ZTString(), {}, result).empty());
        EXPECT_EQ(result, k.result);
        // The download job of the last row has no form fields, so it is not returned here, but it
        // is removed from the list all the same.
        EXPECT_TRUE(TakeUploadJobs().empty());
        TakeUploadJobs();
    }
    EXPECT_EQ(MetadataRequests(), 0u);
}

TEST_F(InfoAreaPublishing, APackageOfTheLimitsSizePassesAndOneByteMoreIsTooLarge) {
    SignedIn();
    // The limit is 0x7FD00000, which is 2,144,337,920 bytes or 2045 MiB. Both packages have a job
    // waiting: at the limit the size check passes and the job gives 8, while one byte more gives 7
    // although the job is there too, so the size is checked before the jobs.
    for (const auto& [extra, expected] : std::vector<std::pair<int64_t, int32_t>>{{0, 8}, {1, 7}}) {
        SCOPED_TRACE(extra);
        const std::string name = "big" + std::to_string(extra);
        std::filesystem::create_directories(Materials() + "/" + name);
        browsertest::WriteText(Materials() + "/" + name + "/big.bin", "");
        const std::string dir = Package(name, [](ZTCatalogData& d) {
            ASSERT_EQ(d.AddFileRefs(d.GetGroupAt(nullptr, 0), 0,
                                    std::make_shared<ZTStringList>(Texts({".\\big.bin"})), 0),
                      1);
        });
        const std::string big = dir + "/big.bin";
        ASSERT_EQ(truncate(big.c_str(), 0), 0);
        // Measured while big.bin is empty, this is what the rest of the package weighs. The big
        // file gets the difference: if the others came to 5,000 bytes, it would be 2,144,332,920
        // bytes long for the first case and one more for the second.
        const int64_t others = int64_t(c_->workCatalog->GetTotalFileSize());
        ASSERT_EQ(truncate(big.c_str(), 0x7FD00000LL - others + extra), 0) << "a sparse file";
        ASSERT_EQ(int64_t(c_->workCatalog->GetTotalFileSize()), 0x7FD00000LL + extra);
        // A job of the package stops the one that passes the size check right after it.
        ASSERT_TRUE(c_->GetJobManagementController()->AddMaterialDownloadJob(
            browsertest::WinPath(dir), 0, ZTString(), ZTString(), Z("5"), ZTString(), ZTString(), ZTString(),
            ZTString(), 0, 0, 0, 0));
        int32_t result = -1;
        Publish(ZTString(), {}, result);
        EXPECT_EQ(result, expected);
        TakeUploadJobs();
        std::filesystem::remove(big);
    }
}

TEST_F(InfoAreaPublishing, ACatalogOfCatalogsHandsItsMemberOnAndOneWithoutMembersGivesThree) {
    SignedIn();
    Package("members", {}, 1);
    int32_t result = -1;
    Publish(Z("i-members"), {}, result);
    EXPECT_EQ(result, 1);
    const auto jobs = TakeUploadJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(U(jobs[0]->material->updateItem), "i-members");
    EXPECT_EQ(U(jobs[0]->material->folderName), "i-members");

    // The same catalog with its only member gone.
    const std::string dir = Package("empty", [](ZTCatalogData& d) {
        auto* catalog = d.GetCatalogElement();
        // The catalog holds its children as plain pointers, so they are deleted by hand and the
        // list is cleared at once, before saving could reach a deleted member.
        for (auto* child : catalog->children) delete child;
        catalog->children.clear();
    }, 1);
    // Package opened this catalog on the member "i-empty", which has just been removed. Clearing
    // the identifier makes the call one for the whole catalog, and the answer 3 then comes from
    // its having no members.
    c_->workUuid.Clear();
    Publish(ZTString(), {}, result);
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(TakeUploadJobs().empty());
}

TEST_F(InfoAreaPublishing, TheCloudHoldingAnotherRevisionStopsIt) {
    StoreConfig([](SAppConfig& config) { config.useCloudSyncMaterial = 1; });
    Package("synced", [](ZTCatalogData& d) {
        SCatalogCloudInfo record;
        record.contentId = Z("c55");
        record.revision = Z("3");
        ASSERT_EQ(d.WriteCloudInfo(record), 1);
    });
    // The package records revision 3 of c55. A listing that gives the content revision 4 stops the
    // publication with 16, and 3 lets it through. The refusal comes first and queues nothing, so
    // the same package serves both passes.
    for (const auto& [revision, expected] : std::vector<std::pair<std::string, int32_t>>{{"4", 16}, {"3", 1}}) {
        SCOPED_TRACE(revision);
        // The listing's own revision is 9, unlike either value tested, so the result can follow
        // only from the content's revision. The attribute has single quotes because the text is
        // placed inside a double-quoted JSON string.
        const std::string listing = "<response errno='0'><total>1</total><revision>9</revision><Content><id>c55</id>"
                                    "<revision>" + revision + "</revision><contentType>material</contentType>"
                                    "</Content></response>";
        server_->SetRoutes(std::string(R"({"/token": {"responses": [{"json": )") + nettest::Json(kPublishTokenReply) +
                           R"(}]}, "/api/content/c55": {"responses": [{"xml": ")" + listing + R"("}]}})");
        SetAuthToken(Z("tok-1"));
        int32_t result = -1;
        Publish(ZTString(), {}, result);
        EXPECT_EQ(result, expected);
        TakeUploadJobs();
    }
}

// The markers count while a window of the family lives in another process.
TEST_F(InfoAreaPublishing, AMaterialOpenInASiblingOrBeingEditedThereIsRefused) {
    root_->LeaveLibraryNotWhole("the markers of a sibling are left by hand");
    SignedIn();
    // The shared folder and the registry are set up before the child starts, and "ready" is
    // awaited before any marker is written, so the sibling is already running when the markers are
    // judged. It is told to quit and waited for before the registry is destroyed.
    ForgetInterProcessFolderForTests();
    PrepareInterProcessFolder(ZTString(hubwebviewtest::ConfigStore::kFamilyFolder));
    CreateProcessWindowRegistry(ZTString(hubwebviewtest::ConfigStore::kHubClass));
    {
        testkit::ChildProcess sibling("CloudSibling");
        ASSERT_EQ(sibling.Expect(), "ready");
        for (const auto& [marker, expected] : std::vector<std::pair<std::string, int32_t>>{{"uuid.txt", 9},
                                                                                           {"runningedit", 11}}) {
            SCOPED_TRACE(marker);
            const std::string dir = Package("m-" + std::to_string(expected));
            CreateMarkerFile(browsertest::WinPath(dir), Z(marker));
            int32_t result = -1;
            EXPECT_TRUE(Publish(ZTString(), {}, result).empty());
            EXPECT_EQ(result, expected);
            EXPECT_TRUE(TakeUploadJobs().empty());
        }
        sibling.Send("quit");
        EXPECT_EQ(sibling.Wait(), 0);
    }
    DestroyProcessWindowRegistry();
}

// The thumbnail's name comes from the package's catalog: a text that is no uuid does not name it.
TEST_F(InfoAreaPublishing, AnIdentifierThatIsNoUuidDoesNotNameTheThumbnail) {
    Package("named", [](ZTCatalogData& d) { d.GetCatalogElement()->uuid = Z("..\\..\\escape"); });
    SignedIn();
    int32_t result = -1;
    Publish(ZTString(), {}, result);
    ASSERT_EQ(result, 1);
    const auto jobs = TakeUploadJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const ZTString thumbnail = jobs[0]->material->fileParts.begin()->second;
    ZTString name, expected;
    GetFileName(name, thumbnail);
    GetSpecialFolderPath(expected, kSpecialFolderTemporary);
    // The expected path is the temporary folder with only the last part of the job's path. A name
    // that brought folders of its own, as "..\\..\\escape" would, could not give the same text.
    AppendPath(expected, name);
    EXPECT_EQ(U(thumbnail), U(expected)) << "in the temporary folder";
    const std::string text = U(name);
    // Ten characters of "_____thumb", 36 of a uuid and four of ".jpg" make 50. The length shows
    // that something as long as a uuid has taken the place of the catalog's text.
    ASSERT_EQ(text.size(), 10u + 36u + 4u) << text;
    EXPECT_EQ(text.substr(0, 10), "_____thumb");
    EXPECT_EQ(text.find("escape"), std::string::npos);
}

} // namespace
