// The job requests of the information area over a real job list: what each adds (kinds, and "L" for the
// local records the scheduler never starts), when it signs in (the loopback service's token requests
// counted), the backup question's check box kept in the application's preferences, and the refusals a
// live family window of a second process and a package being uploaded give.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/services/RDSavedLogin.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ChildProcess.h"
#include "testkit/LoopbackServer.h"
#include "testkit/ScriptedModal.h"

namespace {

using namespace infoareatest;

class InfoAreaJobRequests : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        SetAppPreferenceLocation(PreferenceFolder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("Message"));
        // The family's shared folder and window registry, as the hub's start makes them.
        ForgetInterProcessFolderForTests();
        PrepareInterProcessFolder(ZTString(hubwebviewtest::ConfigStore::kFamilyFolder));
        CreateProcessWindowRegistry(ZTString(hubwebviewtest::ConfigStore::kHubClass));
    }
    void TearDown() override {
        DestroyProcessWindowRegistry();
        ClearAppPreferenceLocation();
        InfoAreaServiceTest::TearDown();
    }
    void Strings(bool moduleSwitch) {
        InstallStrings(moduleSwitch, {{0x1600AD, "alert-family"}, {0x1600B3, "question-backup"}, {0x160043, "wait"}});
    }
    void Config(uint32_t cloudSync, uint32_t backup) {
        StoreConfig([&](SAppConfig& c) {
            c.useCloudSync = cloudSync;
            c.useCloudSyncPrefBackup = backup;
        });
    }
    size_t TokenRequests() const { return Requests("/token"); }
    // The jobs of the list as kinds, "L" after a local record, taken out of the list.
    std::string TakeJobs() {
        std::string out;
        const auto jobs = controller_->GetJobManagementController();
        const auto model = jobs ? jobs->GetTypedModel() : nullptr;
        if (!model) return "no job list";
        while (model->GetCount() > 0) {
            const auto job = model->GetJobAt(0);
            out += (out.empty() ? "" : ",") + std::to_string(job->GetKind()) + (IsLocalJobRecord(*job) ? "L" : "");
            if (job->upload && job->upload->templatesOnly) out += "T";
            model->RemoveJobAt(0);
        }
        return out;
    }
    static testkit::ModalAction Press(intptr_t command, bool tick, std::vector<std::string>& texts) {
        return [command, tick, &texts](Legacy::SPlatformWindow* record) {
            texts.push_back(hubwebviewtest::AlertBoxes::Text(record));
            if (tick) SetCheckBoxState(ZTWindow::FromPlatformWindow(record)->FindViewById(kAlertCheckBoxId), 1);
            Legacy::EndModalLoop(record, command);
        };
    }
    std::string Package(const std::string& dir) {
        SPackageSpec spec;
        spec.uuid = "pkg-" + std::to_string(++packages_);
        MakePackage(dir, spec);
        return dir;
    }
    std::shared_ptr<ZTCatalogData> Catalog(const std::string& dir) {
        auto catalog = std::make_shared<ZTCatalogData>();
        ZTString folder = browsertest::WinPath(dir);
        EXPECT_EQ(catalog->Open(&folder, 1, ZTString()), 1);
        return catalog;
    }

    int packages_ = 0;
};

// Nothing is queued while synchronisation is off or no account was ever signed in: those jobs could
// only fail to sign in.
TEST_F(InfoAreaJobRequests, TheWholeCloudSyncAddsItsCloudJobsOnlyWhenSettingsAndSignInAllow) {
    const struct {
        const char* name;
        bool moduleSwitch;
        uint32_t cloudSync;
        int32_t signedIn, lastAnswer;
        bool accountSaved;
        const char* jobs;
        int notices;
    } cases[] = {
        {"module switch off", false, 1, 1, 1, true, "", 0},
        {"cloud sync off", true, 0, 1, 1, true, "", 0},
        {"signed in", true, 1, 1, 1, false, "7L,5L,7,5", 1},
        {"signed in, answer 3", true, 1, 1, 3, false, "7L,5L,7,5", 1},
        {"last sign-in answer 5", true, 1, 1, 5, false, "7L,5L", 0},
        {"not signed in, an account saved", true, 1, 0, 2, true, "7L,5L", 0},
        {"never signed in", true, 1, 0, 2, false, "", 0},
    };
    // The saved account's store, where the hub's start keeps it.
    const std::string logins = testkit::CurrentPrefix() + "/drive_c/logins";
    mkdir(logins.c_str(), 0700);
    SetNamedString(Rhodane::PreferenceFolderId, browsertest::WinPath(logins));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Strings(k.moduleSwitch);
        auto c = ControllerWithModel();
        Config(k.cloudSync, 0);
        ASSERT_TRUE(StoreSavedLogin(k.accountSaved ? Z("someone@example.com") : ZTString(), ZTString(), true));
        int notices = 0;
        boost::signals2::scoped_connection heard = c->GetEventSender().ConnectKind(
            [&notices](ZTEvent&) -> uint32_t {
                ++notices;
                return 0;
            },
            CloudSyncSignInEvent.Get());
        c->startLoggedIn = k.signedIn;
        c->startLoginResult = k.lastAnswer;
        c->RunCloudSync();
        EXPECT_EQ(TakeJobs(), k.jobs);
        EXPECT_EQ(notices, k.notices);
    }
}

TEST_F(InfoAreaJobRequests, ThePackageStepsSignInOnlyOutsideTheInstallFolders) {
    Strings(false);
    auto c = ControllerWithModel();
    ZTString install2;
    GetMaterialInstall2Folder(install2);
    const std::string waiting = Package(w32c::ToUnixPath(install2.GetView(), true) + "/waiting");
    const ZTString path = browsertest::WinPath(waiting);
    // Nobody signed in, no account remembered: the download of an install package still queues its local
    // record, even with the module switch off; its upload step signs in and is refused.
    EXPECT_EQ(c->QueueCloudDownload(path, Catalog(waiting), c->GetJobListController()), 1);
    EXPECT_EQ(TakeJobs(), "6L");
    EXPECT_EQ(c->QueueCloudUpload(path, Catalog(waiting), c->GetJobListController()), 1) << "module switch off";
    Strings(true);
    EXPECT_EQ(c->QueueCloudUpload(path, Catalog(waiting), c->GetJobListController()), 2);
    EXPECT_EQ(TakeJobs(), "");
    EXPECT_EQ(TokenRequests(), 0u);
    // An ordinary package signs in first; an empty path answers 1 from both steps and adds nothing.
    const std::string own = Package(ConfiguredDataRoot::Folder(MaterialFolder) + "/own");
    EXPECT_EQ(c->QueueCloudDownload(browsertest::WinPath(own), Catalog(own), c->GetJobListController()), 2);
    SignedIn();
    EXPECT_EQ(c->QueueCloudDownload(ZTString(), nullptr, c->GetJobListController()), 1);
    EXPECT_EQ(c->QueueCloudUpload(ZTString(), nullptr, c->GetJobListController()), 1);
    EXPECT_EQ(TakeJobs(), "");
    EXPECT_EQ(c->QueueCloudDownload(browsertest::WinPath(own), Catalog(own), c->GetJobListController()), 1);
    EXPECT_EQ(c->QueueCloudUpload(browsertest::WinPath(own), Catalog(own), c->GetJobListController()), 1);
    EXPECT_EQ(TakeJobs(), "6,4");
    // A missing package fails.
    EXPECT_EQ(c->QueueCloudDownload(Z("C:\\gone"), Catalog(own), c->GetJobListController()), 0);
    EXPECT_EQ(TakeJobs(), "");
}

TEST_F(InfoAreaJobRequests, TheBackupQuestionsCheckBoxStopsTheQuestion) {
    Strings(true);
    auto c = ControllerWithModel();
    Config(1, 0);
    EXPECT_EQ(c->RunSettingsBackup(1, 0), 0) << "the backup switch is off";
    Config(1, 1);
    SignedIn();
    std::vector<std::string> texts;
    {
        testkit::ScriptedModal script;
        script.Then(Press(intptr_t(CancelCommand.Get()), false, texts));
        EXPECT_EQ(c->RunSettingsBackup(1, 0), 0) << "declined";
        EXPECT_EQ(TakeJobs(), "");
        script.Then(Press(intptr_t(OkCommand.Get()), true, texts));
        EXPECT_EQ(c->RunSettingsBackup(1, 0), 1);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"question-backup", "question-backup"}));
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("runsoftwarebackupconfirmation")), 0u);
    EXPECT_EQ(TakeJobs(), "9,5T");
    // Asked no more; quiet uses the signed-in flag as it stands.
    EXPECT_EQ(c->RunSettingsBackup(1, 0), 1);
    EXPECT_EQ(TakeJobs(), "9,5T");
    c->startLoggedIn = 0;
    EXPECT_EQ(c->RunSettingsBackup(1, 1), 0);
    c->startLoggedIn = 1;
    EXPECT_EQ(c->RunSettingsBackup(1, 1), 1);
    EXPECT_EQ(TakeJobs(), "9");
}

TEST_F(InfoAreaJobRequests, ALiveFamilyWindowRefusesTheBackupAndKeepsTheUploadMarker) {
    Strings(true);
    auto c = ControllerWithModel();
    Config(1, 1);
    const std::string dir = Package(ConfiguredDataRoot::Folder(MaterialFolder) + "/printed");
    WorkOn(*c, dir, "");
    {
        // The sibling stand-in of CloudSettingTest: its window registered with the family until told to quit.
        testkit::ChildProcess sibling("CloudSibling");
        ASSERT_EQ(sibling.Expect(), "ready");
        std::vector<std::string> texts;
        testkit::ScriptedModal script;
        script.Then(Press(1, false, texts));
        EXPECT_EQ(c->RunSettingsBackup(1, 0), 0);
        EXPECT_EQ(texts, std::vector<std::string>{"alert-family"});
        // The package is being uploaded: 9, before any sign-in.
        CreateMarkerFile(browsertest::WinPath(dir), ZTString("uuid.txt"));
        EXPECT_EQ(c->OrderPrintOfOpenPackage(), 9);
        EXPECT_EQ(TakeJobs(), "");
        sibling.Send("quit");
        EXPECT_EQ(sibling.Wait(), 0);
    }
    // Without the family's window the marker is stale and goes; the package has no main data file: 2, still
    // before any sign-in.
    EXPECT_EQ(c->OrderPrintOfOpenPackage(), 2);
    EXPECT_EQ(TokenRequests(), 0u);
    c->ResetWorkContext();
    EXPECT_EQ(c->OrderPrintOfOpenPackage(), 0) << "no package";
}

} // namespace
