// The application's commands and "quilvane:" links that end in the information area, from the command id
// or the link text through the main view's controller to the area's member: what each asks (alert texts,
// scripted answers), queues (job kinds with their first text), asks of the loopback service and posts.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTimer.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "hub/app/RDApplication.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/tests/ApplicationCommandKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"

namespace {

using namespace infoareatest;

class ApplicationInfoAreaCalls : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        const char* https = testkit::LoopbackServer::kHttps;
        auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:1");
        const std::map<uint32_t, std::string> texts{{0x1600A9, "q-all"},    {0x1600AA, "q-init"},
                                                    {0x1600BA, "a-moved"},  {0x160018, "a-failed"},
                                                    {0x160074, "Resetting"}};
        for (const auto& [id, text] : texts) strings[id] = text;
        browsertest::InstallPackages({{kTokenAddressId, server_->Url(https, "/token")},
                                      {kWebAPIBaseAddressId, server_->Url(https, "/api/")}},
                                     strings);
        server_->SetRoutes(R"({"/token": {"responses": [{"json":
            "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {}}"}]},
            "/api/content": {"responses": [{"xml": "<response errno='0'/>"}]}})");
        SetAuthToken(Z("tok-1"));
        CreateApplicationGrayout();
        CreateTimerList();
        application_ = std::make_unique<RDApplication>(nullptr);
        main_ = CreateMainViewController();
        auto view = main_->GetView();
        view->SetFrame(SRect{0, 0, 800, 600});
        window_->AddSubview(view);
        application_->SetMainViewController(main_);
        Pump();
    }
    void TearDown() override {
        application_.reset();
        if (main_) main_->GetView()->RemoveFromParent();
        main_.reset();
        DestroyTimerList();
        DestroyApplicationGrayout();
        InfoAreaServiceTest::TearDown();
        // The registered folders and the lock folder name this test's data root, which later tests do
        // not share.
        ForgetNamedStringsForTests();
        ForgetInterProcessFolderForTests();
    }
    std::string TakeJobs() {
        return InfoAreaServiceTest::TakeJobs(main_->GetInfoAreaController()->GetJobManagementController());
    }

    std::unique_ptr<RDApplication> application_;
    std::shared_ptr<RDMainViewController> main_;
};

TEST_F(ApplicationInfoAreaCalls, EachCommandAndLinkReachesItsMember) {
    const intptr_t yes = intptr_t(YesCommand.Get()), no = intptr_t(NoCommand.Get());
    const struct {
        const char* command;
        const char* link;
        std::vector<intptr_t> answers;
        const char* texts;
        const char* jobs;
        size_t deletes;
        int uploadListPages;
    } cases[] = {
        {"filecloudinstallmaterialalldatadownload", nullptr, {yes}, "q-all", "13:", 0, 0},
        {"filecloudinstallmaterialinit", nullptr, {no}, "q-init", "", 0, 0},
        {"filecloudinstallmaterialupload", nullptr, {}, "", "", 0, 0},
        // A move completed in this run: the page answers with its refusal.
        {"filepreferencesetting", nullptr, {1}, "a-moved", "", 0, 0},
        // The material kind, then the document library's three.
        {"filecloudreset", nullptr, {}, "", "", 4, 0},
        // Both parts of one link are taken: the throttle is the link's.
        {nullptr,
         "quilvane://h/materialdownload/500,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013/501,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d014",
         {},
         "",
         "0:500,0:501",
         0,
         0},
        {nullptr, "quilvane://h/materialuploadlist/", {}, "", "", 0, 1},
    };
    const auto info = main_->GetInfoAreaController();
    ASSERT_TRUE(info && info->GetJobManagementController());
    info->dataFolderMoveCount = 1;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.command ? k.command : k.link);
        const size_t deletesBefore = Requests("/api/content");
        EventCounter pages(*info, {&SelectPageEvent});
        std::string texts;
        {
            testkit::ScriptedModal script;
            for (intptr_t answer : k.answers)
                script.Then([&texts, answer](Legacy::SPlatformWindow* record) {
                    texts += (texts.empty() ? "" : ",") + hubwebviewtest::AlertBoxes::Text(record);
                    Legacy::EndModalLoop(record, answer);
                });
            if (k.command)
                hubtest::ExecuteCommand(*application_, k.command);
            else
                EXPECT_EQ(application_->OpenUrlOrCommandFile(Z(k.link), 0), 1);
            Pump();
        }
        EXPECT_EQ(texts, k.texts);
        EXPECT_EQ(TakeJobs(), k.jobs);
        EXPECT_EQ(Requests("/api/content") - deletesBefore, k.deletes);
        int uploadListPages = 0;
        for (const auto& [kind, code] : pages.heard) uploadListPages += code == 5 ? 1 : 0;
        EXPECT_EQ(uploadListPages, k.uploadListPages);
    }
}

} // namespace
