// The jobs' questions and notices as the job controller carries them to the area: one row per kind with
// its parameters in and its effect or answers out, the project output of a download's follow-up by kind,
// and a question asked from a worker thread answered on the UI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/jobs/CloudDownloadJob.h"
#include "framework/library/jobs/EnvBackupJob.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "hub/documents/RDSiblingSettings.h"
#include "hub/services/RDDigest.h"
#include "hub/services/RDSavedLogin.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaServiceKit.h"

namespace {

using namespace infoareatest;

// The family applications' operations and the project page logged instead of run.
class JobEventsController : public ProbeController {
public:
    std::vector<std::string> log;
    void OpenInGulvane(const ZTString& folder, const ZTString& uuid, const ZTString& origin, bool saveFirst,
                       bool quiet) override {
        log.push_back("gulvane(" + U(folder) + "," + U(uuid) + "," + U(origin) + "," + std::to_string(saveFirst) +
                      "," + std::to_string(quiet) + ")");
    }
    void OpenFileInApplication(const ZTString& path, const ZTString& id, const ZTString& usage) override {
        log.push_back("open(" + U(path) + "," + U(id) + "," + U(usage) + ")");
    }
    int32_t RequestVelmoraExport(const ZTString& file) override {
        log.push_back("export(" + U(file) + ")");
        return 1;
    }
    int32_t RequestVelmoraExportTo(const ZTString& output, const ZTString& file) override {
        log.push_back("export-to(" + U(output) + "," + U(file) + ")");
        return 1;
    }
    int32_t RequestVelmoraKindleExport(const ZTString& file) override {
        log.push_back("kindle(" + U(file) + ")");
        return 1;
    }
    int32_t OpenProjectPage(int32_t kind, int32_t keep, const ZTString& back) override {
        log.push_back("project(" + std::to_string(kind) + "," + std::to_string(keep) + "," + U(back) + ")");
        return 1;
    }
    std::string Take() {
        std::string out;
        for (const auto& l : log) out += (out.empty() ? "" : ";") + l;
        log.clear();
        return out;
    }
};

class InfoAreaJobEvents : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        InstallStrings(true, {});
        model_ = CreateInfoAreaModel();
        c_ = std::make_shared<JobEventsController>();
        controller_ = c_;
        ZTController::CompleteCreation(controller_);
        controller_->SetModel(model_);
        auto view = controller_->GetView();
        view->SetFrame(SRect{0, 0, 700, 500});
        window_->AddSubview(view);
        Pump();
        jobs_ = c_->GetJobManagementController();
        ASSERT_TRUE(jobs_) << "the job list comes with the area";
    }
    void TearDown() override {
        jobs_.reset();
        c_.reset();
        InfoAreaServiceTest::TearDown();
    }
    // The event as a job asks it: through the job controller's sender.
    uint32_t Ask(ZTEvent& event) { return jobs_->SendToUIThread(event); }

    std::shared_ptr<JobEventsController> c_;
    std::shared_ptr<ZTJobManagementController> jobs_;
};

TEST_F(InfoAreaJobEvents, TheLocalCatalogEventsKeepTheEntriesAndWriteTheList) {
    auto entry = [](ZTEvent& e, const char* uuid, uint32_t id, const char* title) {
        e.GetParameters().SetStringValue(MaterialJobCatalogKey, Z(uuid));
        e.GetParameters().SetUnsignedValue(MaterialJobContentIdKey, id);
        e.GetParameters().SetStringValue(MaterialJobTitleKey, Z(title));
    };
    ZTEvent added(CatalogOfCatalogsAddedEvent.Get());
    entry(added, "cat-1", 12, "Set(2)");
    EXPECT_EQ(Ask(added), 1u);
    ZTEvent changed(CatalogOfCatalogsUpdatedEvent.Get());
    entry(changed, "cat-1", 12, "Set(3)");
    EXPECT_EQ(Ask(changed), 1u);
    ASSERT_EQ(c_->GetLocalCatalogs().size(), 1u);
    EXPECT_EQ(U(c_->GetLocalCatalogs()[0].label), "Set(3)");
    const std::string list = ConfiguredDataRoot::Folder(MaterialDBFolder) + "/LocalCatalogList.dat";
    EXPECT_TRUE(std::filesystem::exists(list)) << "the list is written";
    ZTEvent removed(LocalCatalogRemovedEvent.Get());
    entry(removed, "cat-1", 12, "");
    EXPECT_EQ(Ask(removed), 1u);
    EXPECT_TRUE(c_->GetLocalCatalogs().empty());
}

TEST_F(InfoAreaJobEvents, TheJobListNoticesAreSentOnThroughTheAreasOwnSender) {
    EventCounter heard(*c_, {&JobListChangedEvent, &JobEndedEvent});
    std::vector<std::string> messages;
    boost::signals2::scoped_connection watch = c_->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            ZTString title;
            int32_t code = -1, completed = -1, kind = -1;
            e.GetParameters().GetStringValue(JobTitleKey, title);
            e.GetParameters().GetIntValue(JobEventCodeKey, code);
            e.GetParameters().GetIntValue(JobCompletedKey, completed);
            e.GetParameters().GetIntValue(JobKindKey, kind);
            messages.push_back(U(title) + "|" + std::to_string(code) + "|" + std::to_string(completed) + "|" +
                               std::to_string(kind));
            return 0;
        },
        JobEndedEvent.Get());
    ZTEvent changed(JobListChangedEvent.Get());
    EXPECT_EQ(Ask(changed), 1u);
    ZTEvent full(JobEndedEvent.Get());
    full.GetParameters().SetStringValue(JobTitleKey, Z("Pack"));
    full.GetParameters().SetIntValue(JobEventCodeKey, 5);
    full.GetParameters().SetIntValue(JobCompletedKey, 1);
    full.GetParameters().SetIntValue(JobKindKey, 3);
    EXPECT_EQ(Ask(full), 1u);
    ZTEvent bare(JobEndedEvent.Get());
    EXPECT_EQ(Ask(bare), 1u);
    EXPECT_EQ(heard.Count(JobListChangedEvent), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Pack|5|1|3", "|0|0|0"})) << "no values: 0, 0, 0";
}

TEST_F(InfoAreaJobEvents, AFollowUpsProjectOutputGoesByItsKindText) {
    const std::string folder = "C:\\docs\\proj";
    const ZTString project = Z(folder + "\\main.qvd");
    ZTString epub, print, escaped, kindle;
    GetEpubDataFolder(epub, Z(folder));
    AppendPath(epub, Z("output.epub"));
    GetPrintDataFolder(print, Z(folder));
    escaped = print;
    AppendPath(print, Z("Book.cwp"));
    AppendPath(escaped, Z(".._.._Desktop_Book.cwp"));
    // The downloaded project's own Kindle folder, never the one of the project on screen.
    GetKindleDataFolder(kindle, Z(folder));
    AppendPath(kindle, Z("kindle.mobi"));
    const struct {
        const char* kind;
        const char* name;
        std::string folder;
        std::string effect;
    } cases[] = {
        {"fanzine", "Book", folder, "export(" + U(project) + ")"},
        {"Fanzine", "Book", folder, "open(" + U(project) + ",Fanzine,Fanzine)"},
        {"epub", "Book", folder, "export-to(" + U(epub) + "," + U(project) + ")"},
        {"kindle", "Book", folder, "export-to(" + U(kindle) + "," + U(project) + ")"},
        {"print", "Book", folder, "export-to(" + U(print) + "," + U(project) + ")"},
        // The service's name is a file name inside the print folder, as the menu's print makes it.
        {"print", "..\\..\\Desktop\\Book", folder, "export-to(" + U(escaped) + "," + U(project) + ")"},
        {"print", "..", folder, ""},
        // Without the project's folder the outputs would land in a relative place: none is asked for.
        {"print", "Book", "", ""},
        {"epub", "Book", "", ""},
        {"kindle", "Book", "", ""},
        {"kindle", "Book", "docs\\proj", ""},
        {"brisel", "Book", folder, "open(" + U(project) + ",brisel,brisel)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.kind) + " " + k.name + " " + k.folder);
        ZTEvent followUp(DownloadFollowUpEvent.Get());
        auto& p = followUp.GetParameters();
        p.SetStringValue(FollowUpFolderKey, Z(k.folder));
        p.SetStringValue(FollowUpDataPathKey, project);
        p.SetStringValue(FollowUpNameKey, Z(k.name));
        p.SetStringValue(FollowUpWordKey, Z(k.kind));
        EXPECT_EQ(Ask(followUp), 1u);
        EXPECT_EQ(c_->Take(), k.effect);
    }
}

TEST_F(InfoAreaJobEvents, TheAreasOwnKindsOpenTheMaterialAndReloadOnlyTheFanzinePage) {
    ZTEvent open(OpenInApplicationEvent.Get());
    open.GetParameters().SetStringValue(OpenAppFileParam, Z("C:\\m\\pkg"));
    open.GetParameters().SetStringValue(OpenAppUuidParam, Z("u-1"));
    EXPECT_EQ(Ask(open), 1u);
    EXPECT_EQ(c_->Take(), "gulvane(C:\\m\\pkg,u-1,material_find,0,1)");
    for (int32_t mode : {0, 7, 8}) {
        c_->pageMode = mode;
        ZTEvent reload(FanzinePageReloadEvent.Get());
        EXPECT_EQ(c_->HandleJobEvent(reload), 0u) << "later handlers still see it";
        EXPECT_EQ(c_->Take(), mode == 8 ? "project(8,1,)" : "") << mode;
    }
    ZTEvent other(ZTIdentifier().Get());
    EXPECT_EQ(c_->HandleJobEvent(other), 0u);
}

TEST_F(InfoAreaJobEvents, TheBackupAndSignInQuestionsGetTheirAnswers) {
    ZTEvent digest(kEnvBackupMachineIdEvent.Get());
    EXPECT_EQ(Ask(digest), 1u);
    ZTString answered, expected;
    digest.GetParameters().GetStringValue(kEnvBackupTextParam, answered);
    GetMachineDigest(expected);
    EXPECT_FALSE(IsEmpty(answered));
    EXPECT_EQ(U(answered), U(expected));

    ZTStringList files;
    ZTEvent placement(kEnvBackupPlacementFilesEvent.Get());
    placement.GetParameters().SetIntValue(kEnvBackupAppIndexParam, 0);
    placement.SetPathListPointer(kEnvBackupPathListParam, &files);
    EXPECT_EQ(Ask(placement), 1u);
    ZTString root, settingsRoot;
    placement.GetParameters().GetStringValue(kEnvBackupRootFolderParam, root);
    GetSiblingSettingsRoot(settingsRoot);
    EXPECT_EQ(U(root), U(settingsRoot));

    ResetSettingsBackupDayForTests();
    ZTEvent done(kEnvBackupFinishedEvent.Get());
    EXPECT_EQ(Ask(done), 1u);
    EXPECT_FALSE(IsNewSettingsBackupDay()) << "the backup time recorded";

    hubwebviewtest::ConfigStore store;
    ASSERT_TRUE(StoreSavedLogin(Z("reader"), Z("secret"), true));
    ZTEvent login(SignInRequestEvent.Get());
    EXPECT_EQ(Ask(login), 1u);
    ZTString account, password;
    login.GetParameters().GetStringValue(SignInAccountKey, account);
    login.GetParameters().GetStringValue(SignInPasswordKey, password);
    EXPECT_EQ(U(account), "reader");
    EXPECT_EQ(U(password), "secret");
    uint32_t notSaved = 9;
    EXPECT_TRUE(login.GetParameters().GetUIntValue(SignInNotSavedKey, notSaved));
    EXPECT_EQ(notSaved, 0u);
    // A login the user chose not to keep: the flag says so.
    ASSERT_TRUE(StoreSavedLogin(Z("guest"), Z("once"), false));
    ZTEvent unsaved(SignInRequestEvent.Get());
    EXPECT_EQ(Ask(unsaved), 1u);
    EXPECT_TRUE(unsaved.GetParameters().GetUIntValue(SignInNotSavedKey, notSaved));
    EXPECT_EQ(notSaved, 1u);
}

TEST_F(InfoAreaJobEvents, AQuestionFromAWorkerThreadIsAnsweredOnTheUIThread) {
    hubwebviewtest::ConfigStore store;
    ASSERT_TRUE(StoreSavedLogin(Z("worker"), Z("pw"), true));
    std::atomic<bool> done{false};
    std::string account;
    uint32_t result = 0;
    std::thread job([&] {
        ZTEvent login(SignInRequestEvent.Get());
        result = jobs_->SendToUIThread(login);
        ZTString text;
        login.GetParameters().GetStringValue(SignInAccountKey, text);
        account = U(text);
        done = true;
    });
    // The answer comes from the UI thread's message loop; the loop is bounded.
    for (int i = 0; i < 200000 && !done.load(); ++i) Pump();
    job.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(account, "worker");
}

} // namespace
