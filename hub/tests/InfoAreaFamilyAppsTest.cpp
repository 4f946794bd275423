// The family's applications started from the information area, read back from their recording stand-ins:
// a file opened in a registered application (found ignoring case, one argument without quotes), the
// software-risk warnings before a start, a 3D material opened with its hidden edit marker, the Ostrane
// versions that cannot open it, and the project index page's launch and project kind commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/library/material/MaterialFolders.h"
#include "hub/services/RDSoftwareRisks.h"
#include "hub/tests/FamilyAppsKit.h"

namespace {

using namespace infoareatest;

std::shared_ptr<SSoftwareRisk> Risk(int32_t id, const char* software) {
    auto r = std::make_shared<SSoftwareRisk>();
    r->riskId = id;
    r->riskLevel = 1;
    r->software = ZTString(software);
    return r;
}

class InfoAreaFamilyApps : public FamilyAppsTest {
protected:
    void TearDown() override {
        ResetStoredSoftwareRisks();
        FamilyAppsTest::TearDown();
    }
    uint32_t Notify(const ZTIdentifier& id, ZTEvent event = ZTEvent()) {
        SetSenderId(event, id.Get());
        event.SetKind(ControlNotificationEvent.Get());
        return c_->HandleCommand(event);
    }
    // A 3D material package of the material folder, as the work context with its item.
    std::string Material(const std::string& item) {
        const std::string dir = ConfiguredDataRoot::Folder(MaterialFolder) + "/01/02/mat one";
        SPackageSpec spec;
        spec.uuid = "cat-mat";
        spec.itemUuid = "it-mat";
        spec.groupType = "character";
        MakePackage(dir, spec);
        WorkOn(*c_, dir, item);
        return dir;
    }
    // A document project with its data file beside its catalog, as the work context.
    std::string Project() {
        const std::string dir = testkit::CurrentPrefix() + "/projects/p 1";
        SPackageSpec spec;
        spec.uuid = "cat-book";
        spec.name = "Book";
        spec.typeCode = 2;
        spec.groupType = "document";
        spec.itemType = "page";
        spec.groupWithInfo = false;
        spec.dataFile = true;
        MakePackage(dir, spec);
        WriteDocumentFolderFile(browsertest::WinPath(dir), browsertest::WinPath(dir));
        WorkOn(*c_, dir, "");
        return dir;
    }
    static std::string Win(const std::string& host) { return U(browsertest::WinPath(host)); }
};

// A file opened in an application registered under its identifier in capitals reaches it as one argument,
// blanks and all, without quotes.
TEST_F(InfoAreaFamilyApps, AFileReachesTheApplicationFoundIgnoringCase) {
    Register({{"BRISEL15"}});
    const std::string file = testkit::CurrentPrefix() + "/my docs/a page.qvd";
    c_->OpenFileInApplication(browsertest::WinPath(file), Z("brisel15"), Z("v"));
    const auto runs = Sibling("BRISEL15").Wait(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, std::vector<std::string>{Win(file)});
}

// Which missing identifiers are reported: the four of the table as written; one differing only in case
// or any other is passed over silently (an unexpected alert would fail the test).
TEST_F(InfoAreaFamilyApps, OnlyTheKnownIdentifiersReportAMissingApplication) {
    Register({{"other15"}});
    const struct {
        const char* id;
        const char* alert;  // "" for none
    } cases[] = {{"velmora15", "a-160045"}, {"brisel15", "a-160046"}, {"ostrane15", "a-160048"},
                 {"gulvane15", "a-160047"}, {"Velmora15", ""},        {"unknown15", ""}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.id);
        alerts.clear();
        testkit::ScriptedModal script;
        if (*k.alert) script.Then(Press(Ok()));
        c_->OpenFileInApplication(Z("C:\\x.qvd"), Z(k.id), Z("v"));
        if (*k.alert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_NE(alerts[0].find(k.alert), std::string::npos) << alerts[0];
        } else {
            EXPECT_TRUE(alerts.empty());
        }
    }
    EXPECT_TRUE(Sibling("other15").Starts().empty());
}

// A 3D material opens in the Gulvane stand-in with its folder as the one argument, the hidden
// "uuid.txt" holding the item identifier in UTF-8 without byte-order mark, the material page shown.
TEST_F(InfoAreaFamilyApps, AMaterialOpensInGulvaneWithItsEditMarker) {
    Register({{"gulvane15"}});
    const std::string dir = Material("it-mat");
    c_->workUuid = Z("it-m\xC3\xA4t");
    browsertest::WriteText(dir + "/uuid.txt", "old marker");
    EXPECT_EQ(Notify(kCmdMaterialIndexGoGulvaneBtn), 0u);
    const auto runs = Sibling("gulvane15").Wait(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, std::vector<std::string>{Win(dir)});
    EXPECT_EQ(browsertest::ReadText(dir + "/uuid.txt"), "it-m\xC3\xA4t");
    EXPECT_TRUE(IsFileHidden(browsertest::WinPath(dir + "/uuid.txt")));
    EXPECT_EQ(c_->GetShownPage(), 5);
    EXPECT_FALSE(c_->workCatalog) << "the work ends with the page switch";
}

// Declining the second of two warnings starts nothing and takes back the marker this call wrote.
TEST_F(InfoAreaFamilyApps, ADeclinedWarningStartsNothingAndLeavesNoMarker) {
    Register({{"gulvane15"}});
    ZTString date;
    GetSoftwareRiskListDate(date);
    SaveSoftwareRisks({Risk(1, "gulvane"), Risk(2, "gulvane")}, ZTString("20260101000000"));
    const std::string dir = Material("it-mat");
    riskAnswers = {1, 0};
    c_->OpenInGulvane(browsertest::WinPath(dir), Z("it-mat"), Z("material_list"), false, false);
    EXPECT_EQ(risksAsked, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(Sibling("gulvane15").Starts().empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/uuid.txt"));
    riskAnswers = {1, 1};
    c_->OpenInGulvane(browsertest::WinPath(dir), Z("it-mat"), Z("material_list"), false, false);
    EXPECT_EQ(Sibling("gulvane15").Wait(1).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir + "/uuid.txt"));
}

// Ostrane's versions as written: the listed old ones refused with their alert, any other text accepted.
// (The registry's version records lose trailing blanks, so "1.0.2 " cannot be registered here.)
TEST_F(InfoAreaFamilyApps, OstraneVersionsAreComparedAsWritten) {
    const struct {
        const char* version;
        bool refused;
    } cases[] = {{"1.0.2", true}, {"0.8.0", true}, {"1.0.3", false}, {"2.0.0", false}, {"1.0.20", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string("[") + k.version + "]");
        Register({{"ostrane15", k.version}});
        const std::string dir = Material("it-mat");
        std::filesystem::remove(dir + "/uuid.txt");
        alerts.clear();
        testkit::ScriptedModal script;
        if (k.refused) script.Then(Press(Ok()));
        c_->OpenInOstrane(browsertest::WinPath(dir), Z("it-mat"), Z("material_list"), false, false);
        if (k.refused) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_NE(alerts[0].find("a-16004a"), std::string::npos);
            EXPECT_TRUE(Sibling("ostrane15").Starts().empty());
            EXPECT_FALSE(std::filesystem::exists(dir + "/uuid.txt"));
        } else {
            EXPECT_EQ(Sibling("ostrane15").Wait(1).size(), 1u);
        }
    }
}

// A quiet request while another page is shown changes nothing and starts nothing; a job on the package
// stops any request silently.
TEST_F(InfoAreaFamilyApps, QuietRequestsAndBusyPackagesStartNothing) {
    Register({{"gulvane15"}});
    const std::string dir = Material("it-mat");
    c_->pageMode = 3;
    c_->OpenInGulvane(browsertest::WinPath(dir), Z("it-mat"), Z("material_find"), false, true);
    EXPECT_EQ(c_->pageMode, 3);
    EXPECT_TRUE(c_->workCatalog);
    const auto jobs = c_->GetJobManagementController();
    ASSERT_TRUE(jobs->AddCloudDownloadJob(Z("cat-mat"), ZTString(), ZTString(), 0, 0, 0));
    jobs->GetTypedModel()->GetJobAt(0)->download->currentFolder = browsertest::WinPath(dir);
    c_->pageMode = 0;
    c_->OpenInGulvane(browsertest::WinPath(dir), Z("it-mat"), Z("material_list"), false, false);
    EXPECT_TRUE(Sibling("gulvane15").Starts().empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/uuid.txt"));
    TakeJobs(jobs);
}

// The project index page's launch buttons: the second drawing application asks first (No starts
// nothing); the others start at once with the project's data file.
TEST_F(InfoAreaFamilyApps, TheLaunchButtonsStartTheProjectsApplications) {
    Register({{"velmora15"}, {"velmorarc15"}, {"brisel15"}, {"gulvane15"}, {"ostrane15"}});
    const std::string dir = Project();
    const std::string data = Win(dir + "/page.qvd");
    {
        testkit::ScriptedModal script;
        script.Then(Press(No()));
        EXPECT_EQ(Notify(kCmdProjectGoVelmoraRcBtn), 0u);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("a-160049"), std::string::npos);
        EXPECT_TRUE(Sibling("velmorarc15").Starts().empty());
        script.Then(Press(Yes()));
        EXPECT_EQ(Notify(kCmdProjectGoVelmoraRcBtn), 0u);
        EXPECT_EQ(Sibling("velmorarc15").Wait(1).at(0).arguments, std::vector<std::string>{data});
    }
    const struct {
        const ZTIdentifier* id;
        const char* app;
    } cases[] = {{&kCmdProjectGoVelmoraBtn, "velmora15"},
                 {&kCmdProjectGoBriselBtn, "brisel15"},
                 {&kCmdProjectGoGulvaneBtn, "gulvane15"},
                 {&kCmdProjectGoOstraneBtn, "ostrane15"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.app);
        EXPECT_EQ(Notify(*k.id), 0u);
        const auto runs = Sibling(k.app).Wait(1);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].arguments, std::vector<std::string>{data});
    }
    EXPECT_EQ(alerts.size(), 2u) << "only the second drawing application asks, once a press";
    c_->ResetWorkContext();
    EXPECT_EQ(Notify(kCmdProjectGoBriselBtn), 0u) << "no project: nothing";
    EXPECT_EQ(Sibling("brisel15").Starts().size(), 1u);
}

// The project kind commands: a project whose data file is gone is refused with its alert, and from the
// project index page (no entry) the current project is cleared; a document entry of the list whose data
// file moved asks to relink it, and Cancel opens nothing.
TEST_F(InfoAreaFamilyApps, TheProjectKindCommandsRefuseAProjectWithoutData) {
    root_->LeaveLibraryNotWhole("projects without their data are made by hand");
    const std::string dir = Project();
    std::filesystem::remove(dir + "/page.qvd");
    {
        testkit::ScriptedModal script;
        script.Then(Press(Ok()));
        EXPECT_EQ(Notify(kCmdViewPrint), 0u);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("a-160060"), std::string::npos);
        EXPECT_FALSE(c_->workCatalog);
    }
    const auto manager = c_->GetDocumentManageModel()->GetManager();
    const std::string listed = testkit::CurrentPrefix() + "/projects/listed";
    AddDocumentPackage(manager, listed, "listed", browsertest::WinPath(listed));
    std::filesystem::remove(listed + "/page.qvd");
    const auto document = manager->FindOrCreateModel(browsertest::WinPath(listed), Z("it-listed"), false, false);
    ASSERT_TRUE(document);
    alerts.clear();
    testkit::ScriptedModal script;
    script.Then(Press(Cancel()));
    ZTEvent event;
    event.GetParameters().SetValue(kParamDocument.Get(), document);
    EXPECT_EQ(Notify(kCmdViewFanzine, event), 1u);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("a-1600ab"), std::string::npos);
    EXPECT_FALSE(c_->workCatalog) << "nothing opened";
    EXPECT_EQ(c_->pageMode, 0);
}

} // namespace
