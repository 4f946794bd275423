// The current project's outputs on a real document package: each export reaching the recording drawing
// application as a command file, the web fanzine's upload job with its form fields, its withdrawal at the
// fake service, and the project pages' output commands with their alerts.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/library/catalog/DocumentOutput.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "hub/services/RDAppLaunch.h"
#include "hub/tests/FamilyAppsKit.h"
#include "hub/tests/RecordingOpener.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

namespace {

using namespace infoareatest;

class InfoAreaProjectOutput : public FamilyAppsTest {
protected:
    void SetUp() override {
        FamilyAppsTest::SetUp();
        dir_ = testkit::CurrentPrefix() + "/projects/p1";
        SPackageSpec spec;
        spec.uuid = "cat-book";
        spec.name = "Book: one/two";
        spec.typeCode = 2;
        spec.groupType = "document";
        spec.itemType = "page";
        spec.groupWithInfo = false;
        spec.dataFile = true;
        MakePackage(dir_, spec);
        WriteDocumentFolderFile(browsertest::WinPath(dir_), browsertest::WinPath(dir_));
        std::filesystem::create_directories(dir_ + "/output/fanzine");
    }
    void Open() { WorkOn(*c_, dir_, ""); }
    std::string Win(const std::string& relative) const { return U(browsertest::WinPath(dir_ + relative)); }
    // The command of the page notified on the page view, as the project pages send it.
    uint32_t Notify(const ZTIdentifier& id, ZTEvent event = ZTEvent()) {
        SetSenderId(event, id.Get());
        event.SetKind(ControlNotificationEvent.Get());
        return c_->HandleCommand(event);
    }
    static std::string Token(const std::vector<std::shared_ptr<ZTString>>& list, size_t i) {
        return i < list.size() && list[i] ? U(*list[i]) : "-";
    }
    std::shared_ptr<ZTJobInfo> OnlyJob() {
        const auto model = c_->GetJobManagementController()->GetTypedModel();
        EXPECT_EQ(model->GetCount(), 1);
        return model->GetCount() == 1 ? model->GetJobAt(0) : nullptr;
    }
    void WebFanzine() {
        std::filesystem::create_directories(dir_ + "/output/fanzine/webpreview");
        browsertest::WriteText(dir_ + "/output/fanzine/webpreview/index.xml", "<book/>");
    }

    std::string dir_;
};

// Each project output reaches the drawing application's stand-in as a command file of type
// export from the hub, naming the project file and the output path of its kind.
TEST_F(InfoAreaProjectOutput, EachOutputReachesTheDrawingApplicationAsACommandFile) {
    Register({{"velmora15"}});
    Open();
    const std::string project = Win("/page.qvd");
    const struct {
        const char* name;
        int32_t (RDInfoAreaController::*output)();
        std::string output_path;
    } cases[] = {
        {"fanzine", &RDInfoAreaController::OutputFanzine, ""},
        {"kindle", &RDInfoAreaController::OutputKindle, Win("/output/kindle/data/kindle.mobi")},
        {"epub", &RDInfoAreaController::OutputEpub, Win("/output/epub/data/output.epub")},
        {"print, the name made a file name", &RDInfoAreaController::OutputPrint,
         Win("/output/print/data/Book_ one_two.cwp")},
    };
    size_t starts = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(((*c_).*k.output)(), 1);
        const auto runs = Sibling("velmora15").Wait(1);
        ASSERT_EQ(runs.size(), ++starts);
        const auto& run = runs.back();
        ASSERT_EQ(run.commandFiles.size(), 1u) << "one command file handed over";
        EXPECT_EQ(run.arguments.size(), 1u);
        EXPECT_EQ(CommandFields(run.commandFiles[0]), "1|quilvane15|" + project + "|" + k.output_path);
    }
}

// No project: every operation answers 0 and nothing starts; a registered drawing application whose
// program is missing answers 2 with no command file written.
TEST_F(InfoAreaProjectOutput, NoProjectOrNoProgramStartsNothing) {
    Register({{"velmora15"}});
    for (auto output : {&RDInfoAreaController::OutputFanzine, &RDInfoAreaController::OutputKindle,
                        &RDInfoAreaController::OutputEpub, &RDInfoAreaController::OutputPrint,
                        &RDInfoAreaController::UploadWebFanzine})
        EXPECT_EQ(((*c_).*output)(), 0);
    EXPECT_TRUE(Sibling("velmora15").Starts().empty());
    Register({{"velmora15", "1.0.0", false}});
    Open();
    EXPECT_EQ(c_->OutputKindle(), 2);
    ZTString folder;
    GetNamedString(CommandFolderIdentifier.Get(), folder);
    EXPECT_TRUE(std::filesystem::is_empty(w32c::ToUnixPath(folder.GetView(), true))) << "no command file";
}

// A failed send (the program cannot be started) answers 0 and shows no launch notice.
TEST_F(InfoAreaProjectOutput, AFailedSendIsNoSuccess) {
    Register({{"velmora15"}});
    const std::string program = testkit::CurrentPrefix() + "/siblings/velmora15.exe";
    chmod(program.c_str(), 0600);
    Open();
    EXPECT_EQ(c_->OutputEpub(), 0);
    EXPECT_FALSE(GetLaunchNotice() && GetLaunchNotice()->IsShown());
}

// A print name is one the family's system holds as a file of its own: no device, nothing at the end that
// the system drops, and no longer than the host's disks hold (255 bytes); the project's own name check
// agrees.
TEST_F(InfoAreaProjectOutput, PrintNamesAreFilesOfTheirOwn) {
    const std::u16string longName(300, u'x'), pairs = [] {
        std::u16string s;
        for (int i = 0; i < 150; ++i) s += u"\U0001F600";
        return s;
    }();
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"Con", u"_Con.cwp"},          {u"Nul", u"_Nul.cwp"},       {u"aux", u"_aux.cwp"},
        {u"COM1", u"_COM1.cwp"},        {u"lpt9", u"_lpt9.cwp"},     {u"PRN.draft", u"_PRN.draft.cwp"},
        {u"Con ", u"_Con.cwp"},         {u"Con .v2", u"_Con .v2.cwp"}, {u"Book. . ", u"Book.cwp"},
        {u"COM10", u"COM10.cwp"},       {u"Console", u"Console.cwp"}, {u" . ", u"print.cwp"},
        {longName, std::u16string(251, u'x') + u".cwp"},
        // The host counts bytes of UTF-8: four a pair, three a kana, two an accented letter.
        {pairs, pairs.substr(0, 124) + u".cwp"},
        {std::u16string(84, u'\u30A2'), std::u16string(83, u'\u30A2') + u".cwp"},
        {std::u16string(83, u'\u30A2'), std::u16string(83, u'\u30A2') + u".cwp"},
        {std::u16string(300, u'\u00E9'), std::u16string(125, u'\u00E9') + u".cwp"},
        {std::u16string(250, u'x') + u"\u00E9", std::u16string(250, u'x') + u".cwp"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(U(ZTString(name)));
        ZTString file;
        ASSERT_TRUE(RDInfoAreaController::MakePrintFileName(file, ZTString(name)));
        EXPECT_EQ(U(file), U(ZTString(expected)));
        EXPECT_LE(w32c::Utf16ToUtf8(file.GetView()).size(), 255u) << "bytes of the host's name";
        EXPECT_TRUE(w32c::IsHoldableName(file.GetView()));
    }
}

// A print name that would leave its folder is refused; an empty one becomes "print".
TEST_F(InfoAreaProjectOutput, PrintNamesStayInsideTheirFolder) {
    Register({{"velmora15"}});
    size_t starts = 0;
    for (const auto& [name, expected] : std::vector<std::pair<std::string, std::string>>{
             {"..", ""}, {"", "/output/print/data/print.cwp"}, {"a\tb..c", "/output/print/data/a_b..c.cwp"}}) {
        SCOPED_TRACE(name);
        Open();
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info));
        ASSERT_TRUE(c_->workCatalog->ReadCatalogInfo(info, ZTString()));
        info.name = std::make_shared<ZTString>(Z(name));
        ASSERT_TRUE(c_->workCatalog->WriteCatalogInfo(info, ZTString()));
        EXPECT_EQ(c_->OutputPrint(), expected.empty() ? 0 : 1);
        if (expected.empty()) continue;
        const auto runs = Sibling("velmora15").Wait(1);
        ASSERT_EQ(runs.size(), ++starts);
        ASSERT_EQ(runs.back().commandFiles.size(), 1u);
        EXPECT_NE(CommandFields(runs.back().commandFiles[0]).find("|" + Win(expected)), std::string::npos);
    }
}

// The upload job's fields: the token first, then the published uuid, or the catalog's when the uuid file
// is missing or empty; the content id text empty for 0.
TEST_F(InfoAreaProjectOutput, TheUploadQueuesAJobWithItsFormFields) {
    SignedIn();
    WebFanzine();
    const struct {
        const char* name;
        const char* uuidFile;  // nullptr: none
        int32_t contentId;
        const char* sentUuid;
        const char* contentText;
    } cases[] = {
        {"no uuid file", nullptr, 0, "cat-book", ""},
        {"an empty uuid file", "", 0, "cat-book", ""},
        {"a published uuid and a content id", "web-77", 41, "web-77", "41"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove(dir_ + "/output/fanzine/webpreviewuuid.txt");
        if (k.uuidFile) browsertest::WriteText(dir_ + "/output/fanzine/webpreviewuuid.txt", k.uuidFile);
        Open();
        c_->workCatalog->GetCatalogElement()->contentId = Z(std::to_string(k.contentId));
        EXPECT_EQ(c_->UploadWebFanzine(), 1);
        const auto job = OnlyJob();
        ASSERT_TRUE(job && job->material);
        const auto& m = *job->material;
        EXPECT_EQ(U(m.packageFolder), Win(""));
        EXPECT_EQ(Token(m.formFieldNames, 0) + "," + Token(m.formFieldNames, 1), "auth_token,uuid");
        EXPECT_EQ(Token(m.formFieldValues, 0), U(m.authToken));
        EXPECT_FALSE(m.authToken.GetLength() == 0);
        EXPECT_EQ(Token(m.formFieldValues, 1), k.sentUuid);
        EXPECT_EQ(U(m.callerTexts[0]), k.contentText);
        EXPECT_EQ(U(m.callerTexts[1]), "cat-book");
        TakeJobs(c_->GetJobManagementController());
    }
}

// The upload command's answers and their alerts: queued (no alert), no web fanzine (the question), a job on
// the project, and no sign-in (nothing queued).
TEST_F(InfoAreaProjectOutput, TheUploadCommandAnswersWithItsAlerts) {
    Open();
    {
        SignedIn();
        testkit::ScriptedModal script;
        script.Then(Press(No()));
        EXPECT_EQ(Notify(kCmdUploadFanzine), 0u);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("a-16003f"), std::string::npos) << "no web fanzine: " << alerts[0];
    }
    WebFanzine();
    alerts.clear();
    {
        const auto jobs = c_->GetJobManagementController();
        ASSERT_TRUE(jobs->AddCloudDownloadJob(Z("cat-book"), ZTString(), ZTString(), 0, 0, 0));
        jobs->GetTypedModel()->GetJobAt(0)->download->currentFolder = c_->workPath;
        testkit::ScriptedModal script;
        script.Then(Press(Ok()));
        EXPECT_EQ(Notify(kCmdUploadFanzine), 0u);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("a-160014"), std::string::npos) << alerts[0];
        TakeJobs(jobs);
    }
    alerts.clear();
    EXPECT_EQ(Notify(kCmdUploadFanzine), 1u) << "queued";
    EXPECT_TRUE(alerts.empty()) << "the job records the address; nothing to say yet";
    EXPECT_EQ(TakeJobs(c_->GetJobManagementController()).substr(0, 2), "2:");
}

// Copying the address: without a recorded one nothing is put on the clipboard (the test's clipboard
// cannot be opened: a put would fail) and nothing is confirmed; a recorded one that cannot be put is not
// confirmed either.
TEST_F(InfoAreaProjectOutput, CopyingTheAddressConfirmsOnlyACopy) {
    Open();
    EXPECT_EQ(Notify(kCmdCopyWebViewUrl), 0u);
    EXPECT_TRUE(alerts.empty());
    WriteFanzineUploadedText(c_->workPath, Z("https://web.example/f/1"));
    ZTString recorded;
    ReadFanzineUploadedText(recorded, c_->workPath);
    ASSERT_EQ(U(recorded), "https://web.example/f/1");
    EXPECT_EQ(Notify(kCmdCopyWebViewUrl), 0u);
    EXPECT_TRUE(alerts.empty());
}

// The output branch: answer 2 shows the missing application's alert; a success from the fanzine list goes
// back to that list, from the project index to the document window with no current project.
TEST_F(InfoAreaProjectOutput, AnOutputLeavesThePageItCameFrom) {
    Register({{"velmora15", "1.0.0", false}});
    Open();
    {
        testkit::ScriptedModal script;
        script.Then(Press(Ok()));
        EXPECT_EQ(Notify(kCmdOutputFanzine), 0u);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("a-160045"), std::string::npos);
    }
    Register({{"velmora15"}});
    c_->pageSubMode = 7;
    EXPECT_EQ(Notify(kCmdOutputKindle), 0u);
    Sibling("velmora15").Wait(1);
    EXPECT_FALSE(c_->workCatalog) << "the project index's output ends the work";
    EXPECT_EQ(c_->GetShownPage(), 4);
    Open();
    c_->pageSubMode = 10;
    c_->pageMode = 8;
    EXPECT_EQ(Notify(kCmdOutputFanzine), 0u);
    Sibling("velmora15").Wait(1);
    EXPECT_EQ(c_->GetPageMode(), 10) << "back to the fanzine list";
    EXPECT_FALSE(c_->workCatalog);
}

// The open-folder branch: an existing output folder goes to the shell; a missing one is reported.
TEST_F(InfoAreaProjectOutput, AMissingOutputFolderIsReported) {
    Open();
    testkit::ScriptedModal script;
    script.Then(Press(Ok()));
    EXPECT_EQ(Notify(kCmdOpenEpubFolder), 0u);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("a-160064"), std::string::npos);
    std::filesystem::create_directories(dir_ + "/output/kindle/data");
    hubtest::RecordingOpener opener;
    EXPECT_EQ(Notify(kCmdOpenKindleFolder), 0u);
    EXPECT_EQ(opener.Wait(1), std::vector<std::string>{dir_ + "/output/kindle/data"});
}

// The print order branch: declined returns 1 and orders nothing; a missing print output is reported.
TEST_F(InfoAreaProjectOutput, ThePrintOrderAsksFirst) {
    Open();
    testkit::ScriptedModal script;
    script.Then(Press(No()));
    EXPECT_EQ(Notify(kCmdGoPrint), 1u);
    EXPECT_TRUE(TakeJobs(c_->GetJobManagementController()).empty());
    std::filesystem::remove(dir_ + "/page.qvd");
    script.Then(Press(Yes()));
    script.Then(Press(Ok()));
    EXPECT_EQ(Notify(kCmdGoPrint), 0u);
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_NE(alerts[2].find("a-160040"), std::string::npos) << alerts[2];
}

// Withdrawing the fanzine: the service is asked under the catalog's uuid when no published uuid is kept; a
// refusal keeps "uploaded" and shows nothing; an acceptance removes it and confirms.
TEST_F(InfoAreaProjectOutput, WithdrawingTheFanzineAsksTheServiceFirst) {
    root_->LeaveLibraryNotWhole("projects without their folders are listed by hand");
    SignedIn();
    Open();
    WriteFanzineUploadedText(c_->workPath, Z("https://web.example/f/1"));
    server_->SetRoutes(R"({"/token": {"responses": [{"json":
        "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {}}"}]}, "/fanzine/delete": {"responses": [
        {"body": "<reply errno=\"5\"/>"}, {"body": "<reply errno=\"0\"/>"}]}})");
    EXPECT_EQ(c_->DeleteUploadedFanzine(), 0);
    EXPECT_TRUE(HasFanzineUploadedMarker(c_->workPath));
    EXPECT_TRUE(alerts.empty());
    testkit::ScriptedModal script;
    script.Then(Press(Ok()));
    EXPECT_EQ(c_->DeleteUploadedFanzine(), 1);
    EXPECT_FALSE(HasFanzineUploadedMarker(c_->workPath));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("a-160062"), std::string::npos);
    std::vector<std::string> uuids;
    for (const auto& capture : server_->Captures())
        if (capture.path == "/fanzine/delete") uuids.push_back(capture.query);
    EXPECT_EQ(uuids, (std::vector<std::string>{"uuid=cat-book", "uuid=cat-book"}));
}

} // namespace

namespace {

using namespace infoareatest;

// The edit page asked for by identifiers: an unknown content id shows its alert, and the start page too
// when the request came through the scheme.
TEST_F(InfoAreaProjectOutput, AnUnknownMaterialIsReportedAndTheSchemeShowsTheStartPage) {
    for (const char* origin : {"scheme", "page"}) {
        SCOPED_TRACE(origin);
        alerts.clear();
        c_->ShowPage(1, ZTString());
        testkit::ScriptedModal script;
        script.Then(Press(Ok()));
        ZTEvent event;
        event.GetParameters().SetStringValue(ParamContentId, Z("987654"));
        event.GetParameters().SetStringValue(ParamUuid, ZTString());
        event.GetParameters().SetStringValue(ParamCall, Z(origin));
        EXPECT_EQ(Notify(kCmdEditMaterial, event), 1u);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("a-16003c"), std::string::npos);
        EXPECT_EQ(c_->GetShownPage(), std::string(origin) == "scheme" ? 3 : 1);
    }
}

} // namespace
