// The environment backup restored from the loopback service into the siblings' settings folders: a
// backup of the other platform (platform-bound kinds and roaming files left out), an older version's
// folder names mapped onto the current ones, the description's versions compared as numbers, a
// description of three parts, and listed paths that would leave the settings folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/documents/RDSiblingSettings.h"
#include "hub/services/RDUserFolders.h"
#include "hub/tests/AppRegistryTestKit.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

// Serves made-up backup listings from the loopback service, has the information area restore them,
// and then compares the files on disk, the result code or alert texts, and the download requests
// the service captured. Backup sets the service's replies and the sign-in token, so it has to come
// before Restore, which calls the controller directly. RestoreByCommand goes through the page view
// instead, so its tests must first give the controller one. The settings folders lie under the
// test's own prefix in docs_, and the tests that run several cases empty it after each.
class InfoAreaSiblingRestore : public InfoAreaServiceTest {
protected:
    // The base class goes first because it starts the server whose addresses are put into the
    // strings below.
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        const char* https = testkit::LoopbackServer::kHttps;
        auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:1");
        strings[0x1600A7] = "n-restore";
        strings[0x160075] = "Restoring";
        strings[0x10086] = "Maker";
        strings[0x1600B2] = "q-restore";
        strings[0x1600AC] = "a-restored";
        strings[0x1600A2] = "a-failed";
        // Installed directly because InstallStrings gives the framework's strings only the token
        // address; a restore also needs the web service's base address and the text for an
        // oversized reply.
        browsertest::InstallPackages({{kTokenAddressId, server_->Url(https, "/token")},
                                      {kWebAPIBaseAddressId, server_->Url(https, "/api/")},
                                      {kReplyTooLargeMessageId, "Too large to read."}},
                                     strings);
        CreateProcessWindowRegistry(ZTString(hubwebviewtest::ConfigStore::kFamilyFolder));
        docs_ = testkit::CurrentPrefix() + "/drive_c/docs/Maker";
        // Both settings folders carry version 1.5.0 whatever version a test registers, so files
        // from a VelmoraVer1_4_0 folder are expected under VelmoraVer1_5_0.
        SetNamedString(VelmoraSettingsFolderId, browsertest::WinPath(docs_ + "/VelmoraVer1_5_0"));
        SetNamedString(BriselSettingsFolderId, browsertest::WinPath(docs_ + "/BriselVer1_5_0"));
    }
    // The registries go before the base class drops the data root and the server, the reverse of
    // the order in SetUp.
    void TearDown() override {
        DestroyProcessWindowRegistry();
        DestroyAppRegistry();
        InfoAreaServiceTest::TearDown();
    }
    // The service's newest backup with its description and file list; each file's bytes are "restored".
    void Backup(const std::string& description, const std::vector<std::string>& files) {
        std::string list;
        // The attributes use single quotes because the XML is pasted unescaped into a JSON string.
        // For the same reason a description or path given to Backup must not hold a double quote,
        // a backslash or XML markup.
        for (const auto& f : files) list += "<cfile lastModified='2020/01/01 00:00:00' versionId='v1' size='8'>" + f + "</cfile>";
        const std::string xml = "<response errno='0'><total>1</total><revision>1</revision><Content><id>c9</id>"
                                "<key>" + description + "</key><contentType>environment</contentType><cfiles>" +
                                list + "</cfiles></Content></response>";
        // One route answers each download from c9, so every file gets the same eight bytes,
        // matching the listed size; tests tell files apart by path, not by content.
        server_->SetRoutes(R"({"/token": {"responses": [{"json":
            "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {}}"}]},
            "/api/content": {"responses": [{"xml": ")" + xml + R"("}]},
            "/api/cfile/c9": {"responses": [{"body": "restored"}]}})");
        SetAuthToken(Z("tok-1"));
    }
    // Ends the one scripted dialog with 1 and returns the controller's own result code, which the
    // tests compare as a number.
    int32_t Restore() {
        testkit::ScriptedModal script;
        script.Then([](Legacy::SPlatformWindow* record) { Legacy::EndModalLoop(record, 1); });
        return controller_->MigrateSiblingSettings(Z("environment"));
    }
    // The page's restore command for the backup chosen (none: the newest), its question answered yes and
    // the alerts after it ok: their texts in order.
    std::string RestoreByCommand(const char* contentId) {
        std::string texts;
        testkit::ScriptedModal script;
        // Three dialogs are expected in a row: the question, the notice n-restore, and the
        // outcome. The answer is captured by value because the handlers run after this loop has
        // ended.
        for (const intptr_t answer : {intptr_t(YesCommand.Get()), intptr_t(1), intptr_t(1)})
            script.Then([&texts, answer](Legacy::SPlatformWindow* record) {
                texts += (texts.empty() ? "" : ",") + hubwebviewtest::AlertBoxes::Text(record);
                Legacy::EndModalLoop(record, answer);
            });
        ZTEvent event;
        // With an empty id the parameter is left unset rather than set to an empty text; that is
        // how the page names no backup.
        if (*contentId) event.GetParameters().SetStringValue(ParamBackupContentId, Z(contentId));
        controller_->GetPageView()->NotifyWith(kCmdRestoreEnv.Get(), event);
        return texts;
    }
    // Every file under the folder, relative to it.
    static std::vector<std::string> Files(const std::string& folder) {
        std::vector<std::string> out;
        // A missing folder counts as an empty one, so a test can check that nothing was written
        // without the folder having to exist.
        if (!fs::exists(folder)) return out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).string());
        // Directory iteration has no fixed order; sorting lets the result be compared with a
        // literal list, which must be sorted too.
        std::sort(out.begin(), out.end());
        return out;
    }
    size_t Downloads(const std::string& id = "c9") const {
        size_t n = 0;
        // The whole path must match, so listing and token requests are not counted. The count
        // covers whatever the server has captured so far, which is why tests with several cases
        // compare differences.
        for (const auto& c : server_->Captures()) n += c.path == "/api/cfile/" + id;
        return n;
    }

    // Velmora's roaming settings folder.
    static std::string Roaming() {
        ZTString roaming;
        GetSiblingAppDataFolder(roaming, 0);
        return w32c::ToUnixPath(roaming.GetView(), true);
    }

    std::string docs_;
};

TEST_F(InfoAreaSiblingRestore, ABackupOfTheOtherPlatformLeavesOutItsBoundKindsAndRoamingFiles) {
    hubtest::RegisterFamilyApps({{"velmora15", "1.5.0"}});
    ControllerWithModel();
    Backup("mac/VM=1.5.0/pc/m1d", {"VelmoraVer1_5_0/Tool/t.dat", "VelmoraVer1_5_0/FontCollection/f.dat",
                                   "VelmoraVer1_5_0/Preference/Config.sqlite", "Velmora/1.5.0/Placement/p.dat"});
    EXPECT_EQ(Restore(), 1);
    // Of four listed files two arrive: the tool file unchanged and Config.sqlite under the name
    // Config_m.sqlite. The font collection is left out as platform-bound and the Placement file as
    // roaming.
    EXPECT_EQ(Files(docs_), (std::vector<std::string>{"VelmoraVer1_5_0/Preference/Config_m.sqlite",
                                                      "VelmoraVer1_5_0/Tool/t.dat"}));
    EXPECT_TRUE(Files(Roaming()).empty());
}

TEST_F(InfoAreaSiblingRestore, AnOlderVersionsFoldersAreMappedOntoTheCurrentOnes) {
    hubtest::RegisterFamilyApps({{"velmora15", "1.5.0"}});
    ControllerWithModel();
    // The description names only Velmora and only Velmora is registered, so the Brisel file is
    // expected in neither folder checked below.
    Backup("win/VM=1.4.0/pc/m1d", {"VelmoraVer1_4_0/Tool/t.dat", "VelmoraVer1_4_0/Action/a.dat",
                                   "Velmora/1.4.0/Placement/p.dat", "Brisel/1.4.0/x.dat"});
    EXPECT_EQ(Restore(), 1);
    EXPECT_EQ(Files(docs_), (std::vector<std::string>{"VelmoraVer1_5_0/Action/a.dat", "VelmoraVer1_5_0/Tool/t.dat"}));
    // The leading Velmora/1.4.0 is replaced by the roaming folder itself, so only Placement/p.dat
    // remains of the path.
    EXPECT_EQ(Files(Roaming()), std::vector<std::string>{"Placement/p.dat"});
    std::ifstream in(docs_ + "/VelmoraVer1_5_0/Tool/t.dat");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "restored");
}

TEST_F(InfoAreaSiblingRestore, VersionsCompareAsNumbers) {
    // The results seen here: 1 for a full restore, 6 when only one of two applications could be
    // restored, 5 when the backup is newer for both, 4 when no application is registered, and 0
    // for a description with three parts or without a version number. Compared as text, 1.10.0
    // would sort before 1.9.0 and the first two cases would turn round.
    const struct {
        std::string velmora, brisel, description;
        int32_t result;
        size_t downloads;
    } cases[] = {
        // The backup's 1.10.0 is newer than 1.9.0: nothing of it goes onto the older installation.
        {"1.9.0", "1.0.0", "win/VM=1.10.0,BR=2.0.0/pc/x", 5, 0},
        {"1.10.0", "", "win/VM=1.9.0/pc/x", 1, 1},
        {"1.10.0", "1.0.0", "win/VM=1.9.0,BR=2.0.0/pc/x", 6, 1},
        {"", "", "win/VM=1.9.0/pc/x", 4, 0},
        {"1.5.0", "", "win/VM=1.5.0/pc", 0, 0},
        {"1.5.0", "", "win/VM/pc/x", 0, 0},
    };
    ControllerWithModel();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.description + " " + k.velmora + " " + k.brisel);
        std::vector<std::pair<std::string, std::string>> apps;
        if (!k.velmora.empty()) apps.push_back({"velmora15", k.velmora});
        if (!k.brisel.empty()) apps.push_back({"brisel15", k.brisel});
        // Registered anew for each case although the controller already exists: the restore has to
        // go by the applications registered when it runs.
        hubtest::RegisterFamilyApps(apps);
        // Both applications' files are listed every time, so one download in the second and third
        // cases shows that Brisel's file was not even requested.
        Backup(k.description, {"VelmoraVer1_5_0/Tool/t.dat", "BriselVer1_5_0/Shortcut/s.dat"});
        // Read after Backup and just before the restore, so that requests of earlier cases drop
        // out of the difference.
        const size_t before = Downloads();
        EXPECT_EQ(Restore(), k.result);
        EXPECT_EQ(Downloads() - before, k.downloads);
        fs::remove_all(docs_);
    }
}

TEST_F(InfoAreaSiblingRestore, PathsThatWouldLeaveTheSettingsFolderAreRefused) {
    hubtest::RegisterFamilyApps({{"velmora15", "1.5.0"}});
    ControllerWithModel();
    // Five of the six paths are refused: three with parent steps, one with a drive colon, one with
    // an empty part. Taken literally, the first would climb from Tool through VelmoraVer1_5_0,
    // Maker and docs to drive_c/evil.dat.
    Backup("win/VM=1.5.0/pc/m1d", {"VelmoraVer1_5_0/Tool/../../../../evil.dat", "VelmoraVer1_5_0/../Velmora/x.dat",
                                   "VelmoraVer1_5_0/Tool/C:evil.dat", "VelmoraVer1_5_0//Tool/e.dat",
                                   "Velmora/1.5.0/../../../evil.dat", "VelmoraVer1_5_0/Tool/ok.dat"});
    EXPECT_EQ(Restore(), 1);
    // Refused paths are not requested at all, and they do not spoil the result. This count also
    // covers a target above docs, which the file list below would not show.
    EXPECT_EQ(Downloads(), 1u);
    // Listed from docs, one level above Maker, so a file that landed beside the settings folders
    // would show up too.
    EXPECT_EQ(Files(testkit::CurrentPrefix() + "/drive_c/docs"), std::vector<std::string>{"Maker/VelmoraVer1_5_0/Tool/ok.dat"});
    EXPECT_TRUE(Files(Roaming()).empty());
}

// The backup page's choice is the one restored; the newest only when the page names none, and an id the
// listing does not hold changes nothing.
TEST_F(InfoAreaSiblingRestore, TheCommandRestoresTheBackupThePageChose) {
    // The last case asks for c7, which the listing lacks: the question and the notice still
    // appear, then the failure text, and neither backup is downloaded.
    const struct {
        const char* contentId;
        const char* texts;
        size_t newest, chosen;
        const char* restored;
    } cases[] = {
        {"c9", "q-restore,n-restore,a-restored", 0, 1, "chosen"},
        {"", "q-restore,n-restore,a-restored", 1, 0, "newest"},
        {"c7", "q-restore,n-restore,a-failed", 0, 0, ""},
    };
    hubtest::RegisterFamilyApps({{"velmora15", "1.5.0"}});
    ControllerWithModel();
    // RestoreByCommand sends its command through the page view, so the controller needs one before
    // the first case.
    controller_->ReplacePageView(controller_->GetView());
    ASSERT_TRUE(controller_->GetPageView());
    std::string xml = "<response errno='0'><total>2</total><revision>1</revision>";
    // Both entries have the same description, date and file, so c8 counts as the newest by
    // standing first. Only the bodies served, "newest" and "chosen", tell which one was restored.
    for (const char* id : {"c8", "c9"})
        xml += std::string("<Content><id>") + id + "</id><key>win/VM=1.5.0/pc/m1d</key><contentType>environment"
               "</contentType><cfiles><cfile lastModified='2020/01/01 00:00:00' versionId='v1' size='8'>"
               "VelmoraVer1_5_0/Tool/t.dat</cfile></cfiles></Content>";
    xml += "</response>";
    for (const auto& k : cases) {
        SCOPED_TRACE(k.contentId);
        server_->SetRoutes(R"({"/token": {"responses": [{"json":
            "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {}}"}]},
            "/api/content": {"responses": [{"xml": ")" + xml + R"("}]},
            "/api/cfile/c8": {"responses": [{"body": "newest"}]},
            "/api/cfile/c9": {"responses": [{"body": "chosen"}]}})");
        SetAuthToken(Z("tok-1"));
        const size_t newest = Downloads("c8"), chosen = Downloads("c9");
        EXPECT_EQ(RestoreByCommand(k.contentId), k.texts);
        EXPECT_EQ(Downloads("c8") - newest, k.newest);
        EXPECT_EQ(Downloads("c9") - chosen, k.chosen);
        std::ifstream in(docs_ + "/VelmoraVer1_5_0/Tool/t.dat");
        // If the file does not exist the stream yields an empty string, which is what the c7 case
        // expects.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), k.restored);
        // Without this the c7 case would read the file left by the case before it and find
        // "newest".
        fs::remove_all(docs_);
    }
}

// A listing of the backups refused for its size is told by its own text, in place of the failure's.
TEST_F(InfoAreaSiblingRestore, ABackupListingTooLargeToReadIsToldAsSo) {
    hubtest::RegisterFamilyApps({{"velmora15", "1.5.0"}});
    ControllerWithModel();
    controller_->ReplacePageView(controller_->GetView());
    ASSERT_TRUE(controller_->GetPageView());
    // The reply is one byte over the limit, the smallest size that must be refused. No route for
    // file downloads is set, as none may be requested.
    server_->SetRoutes(R"({"/token": {"responses": [{"json":
        "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {}}"}]},
        "/api/content": {"responses": [{"body_size": )" +
                       std::to_string(kListingReplyLimit + 1) + "}]}}");
    SetAuthToken(Z("tok-1"));
    // The third text is the one installed in SetUp for kReplyTooLargeMessageId; it stands where
    // a-failed would otherwise appear.
    EXPECT_EQ(RestoreByCommand("c9"), "q-restore,n-restore,Too large to read.");
    EXPECT_EQ(Downloads("c9"), 0u);
}

} // namespace
