// Leaving the cloud-setting page or an open project after a question the user may switch off, the name a
// page's download takes in the Downloads folder (refused names, the decoding, the cap), the file job it
// queues, and the fanzine preview's checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/jobs/ZTFileJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

// Each test drives the real controller while the modal questions are answered by a script. The
// installed texts are short tags, so a test can tell from asked_ which question came up and in
// which variant.
class InfoAreaLeavePage : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        // The trailing digit of a tag is the variant passed to ConfirmLeavePage: variant 1 on the
        // cloud-setting page shows q-cloud-1.
        InstallStrings(true, {{0x160053, "q-cloud-0"},
                              {0x160054, "q-cloud-1"},
                              {0x16004F, "q-project-0"},
                              {0x160050, "q-four-0"},
                              {0x160051, "q-project-1"},
                              {0x160052, "q-four-1"},
                              {0x160043, "Wait"}});
        // The preferences that switch questions off go to a database in the test's preference
        // folder. Without this the reads and writes in the tests would have no place of their own.
        SetAppPreferenceLocation(PreferenceFolder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("Message"));
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the preference location goes before the base class
        // takes down what it lies in.
        ClearAppPreferenceLocation();
        InfoAreaServiceTest::TearDown();
    }
    // The next question answered yes or no, its box ticked or not; its text kept.
    void Answer(testkit::ScriptedModal& script, bool yes, bool tick) {
        // The step runs later, when the controller opens the question, so yes and tick are
        // captured by value; Answer has returned by then.
        script.Then([this, yes, tick](Legacy::SPlatformWindow* record) {
            asked_.push_back(hubwebviewtest::AlertBoxes::Text(record));
            // The box is ticked while the window still stands and before the loop ends, so the
            // controller finds the state a user would have left.
            if (tick) SetCheckBoxState(ZTWindow::FromPlatformWindow(record)->FindViewById(kAlertCheckBoxId), 1);
            Legacy::EndModalLoop(record, intptr_t((yes ? YesCommand : NoCommand).Get()));
        });
    }
    // Filled in the order of the questions. Tests that loop over cases clear it before each case;
    // the others compare the whole sequence at the end.
    std::vector<std::string> asked_;
};

TEST_F(InfoAreaLeavePage, TheDownloadNameTable) {
    const std::string longTitle(300, 'a');
    std::string kana;
    // Each escape triple decodes to one kana of three UTF-8 bytes. The decoded title has just 100
    // characters, so the 200-character cap cannot cut it and the byte limit has to.
    for (int i = 0; i < 100; ++i) kana += "%E3%82%A2";
    struct Case {
        std::string url;
        const char* name;  // nullptr: refused
    };
    // The query and fragment go before the last slash is sought, or c.zip?x=1/2#frag/y would give
    // y. Decoding happens once: %2541 becomes %41 and not A. The refusals look at the decoded
    // name, so %2E%2E counts as two dots and %2F as a slash. An empty last part is no refusal but
    // takes the name download. A device name is judged by what stands before the first dot, less
    // trailing spaces: aux.tar.gz is refused, com10.txt is not.
    const std::vector<Case> cases = {
        {"https://host/files/report.pdf", "report.pdf"},
        {"HTTP://host/a/b/c.zip?x=1/2#frag/y", "c.zip"},
        {"https://host/dl/my%20file%2Ezip", "my file.zip"},
        {"https://host/dl/%2541.txt", "%41.txt"},
        {"https://host/dl/%E6%97%A5.txt", "\xe6\x97\xa5.txt"},
        {"https://host/dl/", "download"},
        {"https://host", "download"},
        {"https://host/dl/?name=evil.exe", "download"},
        {"https://host/dl/..", nullptr},
        {"https://host/dl/.", nullptr},
        {"https://host/dl/%2E%2E", nullptr},
        {"https://host/dl/..%2F..%2Fescape.txt", nullptr},
        {"https://host/dl/..%5C..%5Cescape.txt", nullptr},
        {"https://host/dl/C%3Aboot.ini", nullptr},
        {"https://host/dl/a%0Ab.txt", nullptr},
        {"https://host/dl/a%7Fb.txt", nullptr},
        {"https://host/dl/a\\b.txt", nullptr},
        {"https://host/dl/%FF.txt", nullptr},
        {"ftp://host/file.txt", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)//x.txt", nullptr},
        {"no-slash", nullptr},
        // Device names (with or without an extension, any case), dots only, and trailing dots or spaces
        // name something else than a file of that name on the original system.
        {"https://host/dl/CON", nullptr},
        {"https://host/dl/nul", nullptr},
        {"https://host/dl/Com1", nullptr},
        {"https://host/dl/LPT9.txt", nullptr},
        {"https://host/dl/aux.tar.gz", nullptr},
        {"https://host/dl/Con%20.txt", nullptr},
        {"https://host/dl/prn%20", nullptr},
        {"https://host/dl/...", nullptr},
        {"https://host/dl/report.", nullptr},
        {"https://host/dl/report.pdf%20", nullptr},
        {"https://host/dl/report%20.", nullptr},
        {"https://host/dl/console.txt", "console.txt"},
        {"https://host/dl/com10.txt", "com10.txt"},
        {"https://host/dl/.hidden", ".hidden"},
        {"https://host/" + longTitle + ".zip", nullptr},  // checked below
        {"https://host/" + kana + ".zip", nullptr},       // checked below
    };
    for (const Case& k : cases) {
        ZTString name;
        const bool taken = RDInfoAreaController::DownloadFileNameOfUrl(name, Z(k.url));
        // The two long rows carry nullptr in the table although they are accepted, so they must be
        // checked and skipped before the general comparison below, which would expect a refusal.
        if (k.url.find(longTitle) != std::string::npos) {
            ASSERT_TRUE(taken);
            // 196 letters and the four characters of .zip make 200.
            EXPECT_EQ(U(name), std::string(196, 'a') + ".zip") << "the title is cut, the extension kept";
            continue;
        }
        if (k.url.find(kana) != std::string::npos) {
            // 100 kana are 300 bytes on the host, whose names hold 255: the title is cut at a character.
            ASSERT_TRUE(taken);
            std::string cut;
            // 83 kana are 249 bytes, with .zip 253. One more would make 256, over the 255 a host
            // name may hold.
            for (int i = 0; i < 83; ++i) cut += "\xe3\x82\xa2";
            EXPECT_EQ(U(name), cut + ".zip");
            continue;
        }
        // For a refused address just the answer is compared; what the call left in name is not
        // looked at.
        EXPECT_EQ(taken, k.name != nullptr) << k.url;
        if (k.name) {
            EXPECT_EQ(U(name), k.name) << k.url;
        }
    }
}

TEST_F(InfoAreaLeavePage, TheDownloadIsAFileJobIntoDownloadsOnceAnAddressAtATime) {
    auto c = ControllerWithModel();
    ZTString downloadsWin;
    GetSpecialFolderPath(downloadsWin, kSpecialFolderDownloads);
    const std::string downloads = w32c::ToUnixPath(downloadsWin.GetView(), true);
    fs::create_directories(downloads);
    // Puts a file in the way before any download is asked for. Its content is read again at the
    // end to show that it was not overwritten.
    std::ofstream(downloads + "/taken.zip") << "old";
    const auto jobs = c->GetJobManagementController();
    ASSERT_TRUE(jobs);
    const auto model = jobs->GetTypedModel();
    // Reads the count anew at each call and so follows the jobs as they are added. It needs at
    // least one job, since an empty model would give the index -1.
    auto last = [&model] { return model->GetJobAt(model->GetCount() - 1); };
    const std::string fresh = server_->Url(testkit::LoopbackServer::kHttp, "/dl/fresh.zip");
    const std::string taken = server_->Url(testkit::LoopbackServer::kHttps, "/dl/taken.zip");
    // The answers seen here are 1 for a queued job, 3 for an address whose job is still active and
    // 0 for a refused one.
    EXPECT_EQ(c->DownloadToDownloadsFolder(Z(fresh)), 1);
    // Stops the test here if the job carries no file part, because the lines below dereference it.
    ASSERT_TRUE(last()->file);
    EXPECT_EQ(U(last()->file->sourceUrl), fresh);
    EXPECT_TRUE(ResolvesToSamePath(last()->file->destinationPath, browsertest::WinPath(downloads + "/fresh.zip")));
    EXPECT_EQ(last()->file->extractArchive, 1);
    EXPECT_EQ(last()->file->openFolder, 1);
    const int32_t count = model->GetCount();
    // This rests on the first job still being unfinished. The address is what is matched, and no
    // second job is added.
    EXPECT_EQ(c->DownloadToDownloadsFolder(Z(fresh)), 3) << "the same address while its job is active";
    EXPECT_EQ(model->GetCount(), count);
    // A name that stands there already takes the next free one.
    EXPECT_EQ(c->DownloadToDownloadsFolder(Z(taken)), 1);
    // The number goes between title and extension, so the file keeps its type: taken.zip becomes
    // taken_0.zip.
    EXPECT_TRUE(ResolvesToSamePath(last()->file->destinationPath, browsertest::WinPath(downloads + "/taken_0.zip")));
    // Refused addresses start nothing.
    for (const char* url : {"https://host/dl/..%2Fup.zip", "file:///tmp/x.zip", "plain"})
        EXPECT_EQ(c->DownloadToDownloadsFolder(Z(url)), 0) << url;
    // Since count was taken, just the job for taken.zip has been added; the repeated address and
    // the three refused ones left the model as it was.
    EXPECT_EQ(model->GetCount(), count + 1);
    EXPECT_EQ(std::ifstream(downloads + "/taken.zip").get(), 'o');
}

TEST_F(InfoAreaLeavePage, TheCloudSettingPageAsksByItsKeyAndItsBox) {
    auto c = ControllerWithModel();
    testkit::ScriptedModal script;
    const ZTString page = browsertest::WinPath(testkit::CurrentPrefix() + "/html/cloud_setting.html");
    // Another case of the name is another page: no question.
    c->shownPagePath = browsertest::WinPath(testkit::CurrentPrefix() + "/html/Cloud_Setting.html");
    // No answer is scripted for this call, and asked_ at the end confirms that no question came
    // up.
    EXPECT_EQ(c->ConfirmLeavePage(0), 1);
    c->shownPagePath = page;
    Answer(script, false, true);
    EXPECT_EQ(c->ConfirmLeavePage(0), 0);
    EXPECT_EQ(U(c->shownPagePath), U(page)) << "staying changes nothing";
    // 1 means the question is still wanted. The box was ticked, but together with a no, and then
    // the tick is not stored.
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("movecloudsettingconfirmation")), 1u);
    Answer(script, true, false);
    EXPECT_EQ(c->ConfirmLeavePage(1), 1);
    // Leaving empties the shown path, so the test must set the page again before each further call
    // that should ask.
    EXPECT_TRUE(IsEmpty(c->shownPagePath));
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("movecloudsettingconfirmation")), 1u);
    c->shownPagePath = page;
    Answer(script, true, true);
    EXPECT_EQ(c->ConfirmLeavePage(0), 1);
    // Here yes and the tick come together, and that stores 0.
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("movecloudsettingconfirmation")), 0u);
    c->shownPagePath = page;
    EXPECT_EQ(c->ConfirmLeavePage(0), 1) << "the ticked box stops the question";
    // Five calls gave three questions: the first call was on another page and the last came after
    // the switch was off.
    EXPECT_EQ(asked_, (std::vector<std::string>{"q-cloud-0", "q-cloud-1", "q-cloud-0"}));
}

// The cloud-setting page is asked whether it holds changes: leaving it as it was loaded asks nothing.
TEST_F(InfoAreaLeavePage, LeavingTheCloudSettingPageAsksOnlyAboutChangesItHolds) {
    auto c = ControllerWithModel();
    // Gives the controller a page view, so that there is a page to put the question of changes to;
    // the assertion below makes sure of it.
    c->ReplacePageView(c->GetView());
    ASSERT_GT(PageBoard(), 0);
    testkit::ScriptedModal script;
    const ZTString page = browsertest::WinPath(testkit::CurrentPrefix() + "/html/cloud_setting.html");
    struct Case {
        // The page's own answer as text: 1 means it stands as loaded, 0 that it holds changes.
        const char* pageSays;
        int32_t variant;
        bool asked;
    };
    for (const Case& k : {Case{"1", 0, false}, Case{"1", 1, false}, Case{"0", 0, true}, Case{"0", 1, true}}) {
        SCOPED_TRACE(std::string("page says ") + k.pageSays + ", variant " + std::to_string(k.variant));
        // The scripted bridge answers the call that contains this text, including the quotes and
        // the blank after them.
        bridge_.Answer("\"checkCloudSetting\" ", k.pageSays);
        c->shownPagePath = page;
        asked_.clear();
        // Scripted just where a question is due. The box stays unticked, or the first yes would
        // silence the cases after it.
        if (k.asked) Answer(script, true, false);
        // Leaving succeeds in all four cases, so what tells them apart is the number of questions.
        EXPECT_EQ(c->ConfirmLeavePage(k.variant), 1);
        EXPECT_EQ(asked_.size(), k.asked ? 1u : 0u);
    }
}

// The quit asks the main window's questions about the cloud-setting page and the open project; a no keeps
// the hub open.
TEST_F(InfoAreaLeavePage, TheQuitAsksAboutTheCloudSettingPageAndTheOpenProject) {
    auto main = CreateMainViewController();
    ASSERT_TRUE(main->GetView());
    const auto& c = main->GetInfoAreaController();
    ASSERT_TRUE(c);
    testkit::ScriptedModal script;
    const ZTString page = browsertest::WinPath(testkit::CurrentPrefix() + "/html/cloud_setting.html");
    struct Case {
        bool onCloudPage;
        int32_t project;
        bool yes;
        const char* question;
        int32_t mayQuit;
    };
    // The quit uses the variant 1 texts throughout. Kind 4 has a question of its own, kind 1 the
    // general project question.
    const Case cases[] = {
        {true, 0, false, "q-cloud-1", 0}, {true, 0, true, "q-cloud-1", 1},
        {false, 1, false, "q-project-1", 0}, {false, 4, true, "q-four-1", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.question);
        // Switches the project question on for each case, so that no earlier state of the
        // preference can suppress it.
        WriteAppPreferenceInt(ZTString("savecatalogconfirmation"), 1);
        // A case sets either the page or the project, never both, which is why one scripted answer
        // is enough.
        c->shownPagePath = k.onCloudPage ? page : ZTString();
        c->pageMode = k.project;
        asked_.clear();
        Answer(script, k.yes, false);
        EXPECT_EQ(MainControllerConfirmQuitCloudSettings(main), k.mayQuit);
        EXPECT_EQ(asked_, std::vector<std::string>{k.question});
    }
    // Nothing to ask about: the quit goes on without a question.
    c->shownPagePath.Clear();
    c->pageMode = 0;
    EXPECT_EQ(MainControllerConfirmQuitCloudSettings(main), 1);
}

TEST_F(InfoAreaLeavePage, AnOpenProjectIsAskedAboutByKindAndReleased) {
    auto c = ControllerWithModel();
    testkit::ScriptedModal script;
    struct Case {
        int32_t kind, variant, suppressed;
        int answer;  // -1 no question, 0 no, 1 yes
        const char* question;
        int32_t result, kindAfter;
        bool released;
    };
    // Kinds 1, 3 and 6 share the project question and kind 4 has its own. Kinds 2 and 5 are left
    // without a question and keep their kind, yet the catalogs are released. A no keeps
    // everything. In the last row the flag is 1: kind 1 is then left unasked, and the flag falls
    // back to 0.
    const std::vector<Case> cases = {
        {1, 0, 0, 0, "q-project-0", 0, 1, false}, {1, 0, 0, 1, "q-project-0", 1, 0, true},
        {3, 1, 0, 1, "q-project-1", 1, 0, true},  {6, 0, 0, 1, "q-project-0", 1, 0, true},
        {4, 0, 0, 1, "q-four-0", 1, 0, true},     {4, 1, 0, 1, "q-four-1", 1, 0, true},
        {2, 0, 0, -1, "", 1, 2, true},            {5, 1, 0, -1, "", 1, 5, true},
        {1, 0, 1, -1, "", 1, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("kind " + std::to_string(k.kind) + " variant " + std::to_string(k.variant));
        WriteAppPreferenceInt(ZTString("savecatalogconfirmation"), 1);
        c->pageMode = k.kind;
        c->pageFlag = k.suppressed;
        // New objects for each case, so that a null pointer afterwards can only come from this
        // call.
        c->workCatalog = std::make_shared<ZTCatalogData>();
        c->workItem = std::make_shared<ZTCatalogData>();
        asked_.clear();
        if (k.answer >= 0) Answer(script, k.answer == 1, false);
        EXPECT_EQ(c->ConfirmLeavePage(k.variant), k.result);
        EXPECT_EQ(asked_, k.answer >= 0 ? std::vector<std::string>{k.question} : std::vector<std::string>{});
        EXPECT_EQ(c->pageMode, k.kindAfter);
        EXPECT_EQ(c->workCatalog == nullptr, k.released);
        EXPECT_EQ(c->workItem == nullptr, k.released);
        // The last row shows the reset, since it starts from 1; the others start from 0.
        EXPECT_EQ(c->pageFlag, k.released ? 0 : k.suppressed);
    }
    // A ticked box stops the question; the project is still released.
    c->pageMode = 1;
    Answer(script, true, true);
    EXPECT_EQ(c->ConfirmLeavePage(0), 1);
    // Kind 3 after a tick given for kind 1 shows that both kinds obey the same switch. No answer
    // is scripted for this call.
    c->pageMode = 3;
    c->workCatalog = std::make_shared<ZTCatalogData>();
    EXPECT_EQ(c->ConfirmLeavePage(0), 1);
    EXPECT_EQ(c->pageMode, 0);
    EXPECT_FALSE(c->workCatalog);
}

TEST_F(InfoAreaLeavePage, TheFanzinePreviewNeedsTheOpenProject) {
    auto c = ControllerWithModel();
    // The controller has no work catalog yet, and that alone ends the call with 0.
    EXPECT_EQ(c->ShowFanzinePreview(), 0) << "no open project";
    const std::string folder = testkit::CurrentPrefix() + "/project";
    SPackageSpec spec;
    spec.typeCode = 2;
    MakePackage(folder, spec);
    auto catalog = std::make_shared<ZTCatalogData>();
    ZTString path = browsertest::WinPath(folder);
    ASSERT_EQ(catalog->Open(&path, 1, ZTString()), 1);
    c->workCatalog = catalog;
    // This folder was never made. The catalog is open now, so the 0 below comes from the path.
    c->workPath = browsertest::WinPath(folder + "/gone");
    EXPECT_EQ(c->ShowFanzinePreview(), 0) << "the folder is missing";
    // Without a preview file the viewer does not open: no modal loop runs. The wait count is back.
    c->workPath = path;
    // The grayout has to exist before the preview is asked for, and it is destroyed only after the
    // wait state has been read.
    CreateApplicationGrayout();
    testkit::ScriptedModal script;
    // The answer is 1 although no viewer opens: it tells that the project passed the checks, not
    // that a preview was shown.
    EXPECT_EQ(c->ShowFanzinePreview(), 1);
    EXPECT_EQ(IsWaiting(), 0);
    DestroyApplicationGrayout();
}

} // namespace
