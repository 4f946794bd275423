// The common-settings page of the information area: the family applications registered with their
// versions as a table (too old for the common settings or not), the three refusals (a completed move,
// a sibling holding its single-instance mutex in a second process, an active job), and what the page
// is told through the scriptable bridge when it opens.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "hub/services/RDSiblingApplications.h"
#include "hub/tests/AppRegistryTestKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ChildProcess.h"
#include "testkit/ScriptedModal.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/NamedObjects.h"

namespace {

using namespace infoareatest;

// A sibling application of the family: it holds its single-instance mutex (the product GUID of the table
// entry given) until told to quit.
QV_CHILD_MAIN(MutexSibling) {
    const auto siblings = Zantor::Rhodane::GetSiblingApplications();
    const size_t index = size_t(std::stoul(testkit::ChildReceive()));
    if (index >= siblings.size()) return 3;
    HANDLE mutex = CreateMutexW(nullptr, TRUE, Zantor::ZTString(siblings[index].productGuid).GetBuffer());
    if (!mutex) return 4;
    testkit::ChildSend("ready");
    testkit::ChildReceive();
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}

class InfoAreaPreferencePage : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        InstallStrings(true, {{0x1600BA, "a-moved"}, {0x1600C1, "a-sibling"}, {0x1600C0, "a-job"}, {0x1600A9, "q-all"},
                              {0x16004F, "q-leave"}});
        // The family's shared folder and window registry, as the hub's start makes them.
        ForgetInterProcessFolderForTests();
        PrepareInterProcessFolder(ZTString(hubwebviewtest::ConfigStore::kFamilyFolder));
        CreateProcessWindowRegistry(ZTString(hubwebviewtest::ConfigStore::kHubClass));
    }
    void TearDown() override {
        DestroyProcessWindowRegistry();
        DestroyAppRegistry();
        InfoAreaServiceTest::TearDown();
    }
    static void Register(const std::vector<std::pair<std::string, std::string>>& apps) {
        hubtest::RegisterFamilyApps(apps);
    }
    void Answer(testkit::ScriptedModal& script, size_t count, intptr_t answer = 1) {
        for (size_t i = 0; i < count; ++i)
            script.Then([this, answer](Legacy::SPlatformWindow* record) {
                texts_ += (texts_.empty() ? "" : ",") + hubwebviewtest::AlertBoxes::Text(record);
                Legacy::EndModalLoop(record, answer);
            });
    }
    // The page functions called since the last look, each with its quoted arguments.
    std::vector<std::string> PageCalls() {
        std::vector<std::string> out;
        const std::string record = bridge_.Record();
        for (size_t at = 0; (at = record.find(" call \"", at)) != std::string::npos;) {
            at += 6;
            out.push_back(record.substr(at, record.find('\n', at) - at));
        }
        bridge_.ClearRecord();
        return out;
    }
    // True when the last page address the bridge was told to open is the common-settings page.
    bool PageOpened() const {
        const auto jumps = Jumps();
        if (jumps.empty()) return false;
        const std::string& last = jumps.back();
        return last.rfind("file://", 0) == 0 && last.size() >= 19 && last.ends_with("common_setting.html");
    }

    std::string texts_;
};

TEST_F(InfoAreaPreferencePage, InstalledSiblingsAreTooOldByTheirMinimumVersions) {
    const struct {
        std::vector<std::pair<std::string, std::string>> apps;
        bool old;
    } cases[] = {
        {{}, false},
        {{{"velmora", "1.3.1"}}, true},
        {{{"velmora", "1.3.2"}}, false},
        {{{"velmora", "1.10.0"}}, false},
        {{{"velmora15", "1.0.0"}}, false},
        {{{"VELMORA", "0.9.0"}}, true},
        {{{"velmora", ""}}, false},
        {{{"ostrane", "1.0.0.0"}}, true},
        {{{"ostrane", "1.0.0"}}, true},
        {{{"ostrane", "1.0.1"}}, false},
        {{{"brisel", "1.1"}}, false},
        {{{"gulvane", "1.0.0.1"}}, false},
        {{{"gulvane", "1.1.2"}}, true},
        {{{"brisel", "1.1.3"}, {"gulvane", "1.1.2"}}, true},
        {{{"quilvane", "0.1.0"}}, false},
    };
    for (const auto& k : cases) {
        std::string name;
        for (const auto& [id, version] : k.apps) name += id + "=" + version + " ";
        SCOPED_TRACE(name);
        Register(k.apps);
        EXPECT_EQ(RDInfoAreaController::IsAnySiblingTooOld(), k.old);
    }
}

namespace {

// "C:\\a\\b" as "/a/b".
std::string HostTail(const std::string& windowsPath) {
    std::string out = windowsPath.substr(2);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

} // namespace

TEST_F(InfoAreaPreferencePage, ThePageIsToldTheDataFolderAndWhetherASiblingIsTooOld) {
    Register({});
    auto c = ControllerWithModel();
    StoreConfig([](SAppConfig& config) { config.dataFolderPath.Clear(); });
    ZTString root;
    GetNamedString(DefaultDataFolder.Get(), root);
    c->OpenPreferenceSettingPage();
    EXPECT_TRUE(PageOpened());
    auto calls = PageCalls();
    // The page shows the folder as the user finds it on this machine; a drive that maps nowhere as given.
    const std::string rootText = testkit::CurrentPrefix() + "/drive_c" + HostTail(U(root));
    EXPECT_EQ(calls, (std::vector<std::string>{"\"setLocationPath\" \"" + rootText + "\" \"\" \"1\"", "\"set\" \"0\""}));
    ASSERT_TRUE(c->currentConfig && c->editedConfig);
    EXPECT_EQ(U(c->editedConfig->dataFolderPath), U(root)) << "an empty stored path takes the data root";

    Register({{"velmora", "1.3.1"}});
    StoreConfig([](SAppConfig& config) { config.dataFolderPath = Z("D:\\Shared"); });
    c->OpenPreferenceSettingPage();
    EXPECT_EQ(PageCalls(), (std::vector<std::string>{"\"setLocationPath\" \"D:\\\\Shared\" \"\" \"0\"", "\"set\" \"1\""}));
    EXPECT_EQ(U(c->currentConfig->dataFolderPath), "D:\\Shared");
}

TEST_F(InfoAreaPreferencePage, TheThreeRefusalsLeaveThePageClosedAndTheRecordsLoaded) {
    Register({});
    auto c = ControllerWithModel();
    testkit::ScriptedModal script;

    c->dataFolderMoveCount = 1;
    Answer(script, 1);
    c->OpenPreferenceSettingPage();
    EXPECT_EQ(texts_, "a-moved");
    EXPECT_FALSE(PageOpened());
    EXPECT_TRUE(c->currentConfig && c->editedConfig);
    c->dataFolderMoveCount = 0;

    texts_.clear();
    for (size_t index = 0; index < GetSiblingApplications().size(); ++index) {
        SCOPED_TRACE(GetSiblingApplications()[index].displayName);
        auto sibling = std::make_unique<testkit::ChildProcess>("MutexSibling");
        sibling->Send(std::to_string(index));
        ASSERT_EQ(sibling->Expect(), "ready");
        EXPECT_TRUE(IsApplicationRunning(ZTString(GetSiblingApplications()[index].productGuid), ZTString()));
        std::string lowered = GetSiblingApplications()[index].productGuid;
        for (char& ch : lowered) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_FALSE(IsApplicationRunning(ZTString(lowered.c_str()), ZTString())) << "the mutex name keeps its letter case";
        Answer(script, 1);
        c->OpenPreferenceSettingPage();
        EXPECT_EQ(texts_, "a-sibling");
        texts_.clear();
        EXPECT_FALSE(PageOpened());
        sibling->Send("quit");
        EXPECT_EQ(sibling->Wait(), 0);
        EXPECT_FALSE(RDInfoAreaController::IsAnySiblingRunning());
    }

    // A job waiting in the list.
    Answer(script, 1);
    ASSERT_TRUE(c->GetJobManagementController());
    ASSERT_TRUE(c->GetJobManagementController()->AddPreinstallDownloadJob(ZTString(), ZTString(), ZTString(), 1, 0));
    c->OpenPreferenceSettingPage();
    EXPECT_EQ(texts_, "a-job");
    EXPECT_FALSE(PageOpened());
    EXPECT_TRUE(c->currentConfig && c->editedConfig);

    // A local record never starts, so it does not keep the page closed.
    const auto model = c->GetJobManagementController()->GetTypedModel();
    ASSERT_TRUE(model);
    model->RemoveJobAt(0);
    ASSERT_TRUE(c->GetJobManagementController()->AddLocalUploadRecord());
    c->OpenPreferenceSettingPage();
    EXPECT_TRUE(PageOpened());
}

// Opened over a material page that holds its work, as any page that takes another's place: the leave
// question first, staying keeps that page and its work, leaving ends the work and the page opens.
TEST_F(InfoAreaPreferencePage, OpenedOverAMaterialPageItAsksFirstAndEndsThatPagesWork) {
    Register({});
    // Where the user's "ask again" choices live: the question is asked.
    SetAppPreferenceLocation(PreferenceFolder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("Message"));
    auto c = ControllerWithModel();
    const auto materialPage = [&] {
        c->pageMode = 1;
        c->detailEntryFlag = 1;
        c->workPath = Z("C:\\materials\\held");
        c->workUuid = Z("held");
        bridge_.ClearRecord();
    };
    testkit::ScriptedModal script;
    materialPage();
    Answer(script, 1, intptr_t(NoCommand.Get()));
    c->OpenPreferenceSettingPage();
    EXPECT_EQ(texts_, "q-leave");
    texts_.clear();
    EXPECT_FALSE(PageOpened());
    EXPECT_EQ(c->pageMode, 1);
    EXPECT_EQ(U(c->workPath), "C:\\materials\\held");

    materialPage();
    Answer(script, 1, intptr_t(YesCommand.Get()));
    c->OpenPreferenceSettingPage();
    EXPECT_EQ(texts_, "q-leave");
    EXPECT_TRUE(PageOpened());
    EXPECT_EQ(c->pageMode, 0);
    EXPECT_EQ(c->detailEntryFlag, 0);
    EXPECT_TRUE(IsEmpty(c->workPath));
    EXPECT_TRUE(IsEmpty(c->workUuid));
    ClearAppPreferenceLocation();
}

} // namespace
