// The installer fetched from the loopback HTTPS service into the Downloads folder and handed to the
// build's recording updater (read back through a named pipe, the wait bounded), the hub told to quit;
// addresses outside the service's https token list refused before any request; a failing and a
// cancelled download leaving no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/app/ZTApplicationQuitEventParameter.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "hub/services/RDUpdaterLaunch.h"
#include "hub/tests/AppRegistryTestKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "hub/tests/UpdaterRecordKit.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "testkit/ScriptedModal.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

// The user cancels the download once it asks.
struct SCancel {
    static inline bool wanted = false;
    static bool Escape() {
        w32c::clock::Advance(200);
        return wanted;
    }
    static int Drain() { return 0; }
};

class InfoAreaInstallerDownload : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        InstallStrings(true, {{0x16005D, "a-other-job"},
                              {0x160088, "Updating"},
                              {0x160089, "Installing"},
                              {0x16001D, "a-download-failed"}});
        CreateProcessWindowRegistry(ZTString(hubwebviewtest::ConfigStore::kFamilyFolder));
        SProgressHooks hooks;
        hooks.isEscapeDown = &SCancel::Escape;
        hooks.drainMessages = &SCancel::Drain;
        SetProgressHooks(hooks);
        SCancel::wanted = false;
        ZTProgressWindow::Create();
        ZTString downloads;
        GetSpecialFolderPath(downloads, kSpecialFolderDownloads);
        downloads_ = w32c::ToUnixPath(downloads.GetView(), true);
        installed_ = testkit::CurrentPrefix() + "/drive_c/Apps/Velmora/velmora.exe";
        fs::create_directories(fs::path(installed_).parent_path());
        std::ofstream(installed_) << "app";
        hubtest::RegisterFamilyAppEntries({{"velmora15", "1.3.0", "english", installed_}});
    }
    void TearDown() override {
        ZTProgressWindow::Destroy();
        SetProgressHooks(SProgressHooks{});
        DestroyProcessWindowRegistry();
        DestroyAppRegistry();
        InfoAreaServiceTest::TearDown();
    }
    std::string Url(const std::string& path) const { return server_->Url(testkit::LoopbackServer::kHttps, path); }
    static std::vector<std::string> Files(const std::string& folder) {
        std::vector<std::string> out;
        if (!fs::exists(folder)) return out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).string());
        return out;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string downloads_, installed_;
};

TEST_F(InfoAreaInstallerDownload, TheInstallerReachesTheUpdaterAndTheHubQuits) {
    server_->SetRoutes(R"({"/app/setup": {"responses": [{"body": "installer bytes"}]}})");
    auto c = ControllerWithModel();
    EventCounter quits(*c, {&QuitEvent});
    hubtest::UpdaterRecord record(testkit::CurrentPrefix() + "/updater-record");
    EXPECT_EQ(c->DownloadAndRunInstaller(Z(Url("/app/setup")), Z("1.4.0"), Z("velmora")), 1);
    const std::string received = record.Read();
    EXPECT_EQ(Files(downloads_), std::vector<std::string>{"Velmora/setup.exe"});
    EXPECT_EQ(Read(downloads_ + "/Velmora/setup.exe"), "installer bytes");
    ZTString expected;
    ASSERT_TRUE(BuildUpdaterParameters(expected, Z("velmora15"), browsertest::WinPath(downloads_ + "/Velmora/setup.exe"),
                                       Z("1.4.0"), 1));
    EXPECT_EQ(received, U(expected)) << "an installed product is updated";
    Pump();
    EXPECT_EQ(quits.Count(QuitEvent), 1);
}

TEST_F(InfoAreaInstallerDownload, AddressesOutsideTheServicesHttpsListAreNeverFetched) {
    server_->SetRoutes(R"({"/app/setup": {"responses": [{"body": "x"}]}, "/other/setup": {"responses": [{"body": "x"}]}})");
    auto c = ControllerWithModel();
    const std::string http = server_->Url(testkit::LoopbackServer::kHttp, "/app/setup");
    for (const std::string& url : {http, Url("/other/setup"), std::string("https://elsewhere.invalid/app/setup"),
                                   std::string("file:///etc/passwd")}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(c->DownloadAndRunInstaller(Z(url), Z("1.4.0"), Z("velmora")), 2);
    }
    EXPECT_TRUE(server_->Captures().empty());
    EXPECT_TRUE(Files(downloads_).empty());
}

TEST_F(InfoAreaInstallerDownload, AFailedOrCancelledDownloadLeavesNoFile) {
    server_->SetRoutes(R"({"/app/fail": {"responses": [{"status": 500, "body": "no"}]},
        "/app/slow": {"responses": [{"body_size": 400000, "slow_body_ms": 1}]}})");
    auto c = ControllerWithModel();
    // A capitalised word names no product: the Downloads folder itself.
    EXPECT_EQ(c->DownloadAndRunInstaller(Z(Url("/app/fail")), Z("1.4.0"), Z("Velmora")), 2);
    EXPECT_TRUE(Files(downloads_).empty());
    SCancel::wanted = true;
    EXPECT_EQ(c->DownloadAndRunInstaller(Z(Url("/app/slow")), Z("1.4.0"), Z("velmora")), 1);
    EXPECT_TRUE(Files(downloads_).empty());
}

// The page's update command reaches the download through the dispatcher, and a refusal is told.
TEST_F(InfoAreaInstallerDownload, ThePagesUpdateCommandIsDispatchedAndARefusalIsTold) {
    auto c = ControllerWithModel();
    c->ReplacePageView(c->GetView());
    ASSERT_TRUE(c->GetPageView());
    ZTEvent event;
    event.GetParameters().SetStringValue(ParamUpdateUrl, Z("https://elsewhere.invalid/app/setup"));
    event.GetParameters().SetStringValue(ParamApp, Z("velmora"));
    event.GetParameters().SetStringValue(ParamVersion, Z("1.4.0"));
    std::string told;
    testkit::ScriptedModal script;
    script.Then([&told](Legacy::SPlatformWindow* record) {
        told = hubwebviewtest::AlertBoxes::Text(record);
        Legacy::EndModalLoop(record, 1);
    });
    c->GetPageView()->NotifyWith(kCmdUpdateApplication.Get(), event);
    EXPECT_EQ(told, "a-download-failed");
    EXPECT_TRUE(server_->Captures().empty());
}

} // namespace
