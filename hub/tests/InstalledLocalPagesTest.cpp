// Every local page the hub opens is installed: each page kind of the information area that names a local
// page, and each page getter of the per-user folder tree, reaches a file of the installed page folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/foundation/ZTResourceManager.h"
#include "framework/net/SignInState.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDUserFolders.h"
#include "hub/tests/InfoAreaTestKit.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace infoareatest {
namespace {

bool IsInstalledFile(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// A local page address of the hub ("file://" and the drive path, "%", "#" and "?" escaped) as a real path.
std::string RealPathOf(const std::string& url) {
    std::string path;
    for (size_t i = std::string("file://").size(); i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size()) {
            path += char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return w32c::ToUnixPath(std::u16string_view(Z(path).GetView()), false);
}

class InstalledLocalPages : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        const char* bin = std::getenv("QV_TEST_BIN_DIR");
        ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
        installed_ = std::string(bin) + "/Settings/Quilvane2/1.0.9/HTML";
        SetNamedString(InstallHtmlFolderId, browsertest::WinPath(installed_));
        browsertest::InstallPackages({}, InfoAreaHubStrings(true, "https://127.0.0.1:8443"));
    }
    std::string installed_;
};

TEST_F(InstalledLocalPages, EveryPageKindThatNamesALocalPageReachesAnInstalledFile) {
    // The kinds and their pages; kinds 2 and 3 show the offline page without the service.
    const struct {
        int32_t kind;
        const char* page;
    } kinds[] = {
        {1, "online.html"},          {2, "offline.html"},           {3, "offline.html"},
        {6, "start_cloud_index.html"}, {7, "cloud_setting.html"},   {10, "start_velmora_index.html"},
        {11, "start_brisel_index.html"}, {12, "start_ostrane_index.html"}, {18, "start_kindle_index.html"},
        {19, "start_epub_index.html"}, {20, "start_fanzine_index.html"}, {21, "start_pixiv_index.html"},
    };
    auto c = Controller();
    for (const auto& k : kinds) {
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        bridge_.ClearRecord();
        ASSERT_EQ(c->ShowPageKind(k.kind), 1);
        Pump();
        const std::vector<std::string> jumps = Jumps();
        ASSERT_EQ(jumps.size(), 1u);
        const std::string path = RealPathOf(jumps[0]);
        EXPECT_EQ(path, installed_ + "/" + k.page);
        EXPECT_TRUE(IsInstalledFile(path)) << k.page << " is not installed";
    }
}

TEST_F(InstalledLocalPages, EveryPageGetterNamesAnInstalledFile) {
    std::vector<std::pair<std::string, ZTString>> paths;
    auto add = [&](const std::string& what, void (*getter)(ZTString&, int32_t), int32_t argument) {
        ZTString path;
        getter(path, argument);
        paths.emplace_back(what + " " + std::to_string(argument), path);
    };
    for (int32_t kind : {0, 1, 2}) add("start output page", &GetStartOutputPagePath, kind);
    for (int32_t kind : {0, 1, 2}) add("project header page", &GetProjectHeaderPagePath, kind);
    for (int32_t kind = 0; kind <= 6; ++kind) add("project page", &GetProjectPagePath, kind);
    for (int32_t edit : {0, 1}) add("material page", &GetMaterialPagePath, edit);
    add("material index page", &GetMaterialIndexPagePath, 0);
    ZTString path;
    GetMaterialGrowthPagePath(path);
    paths.emplace_back("material growth page", path);
    GetProjectEditPagePath(path);
    paths.emplace_back("project edit page", path);
    // The pages opened by name: the fall-back pages, the service's start page and the purchase page.
    for (const char* name : {"online", "offline", "error", "loading", "start_index", "start_buy_index", "common_setting"}) {
        GetLocalHtmlPath(path, Z(name));
        paths.emplace_back(name, path);
    }
    for (const auto& [what, found] : paths) {
        const std::string real = w32c::ToUnixPath(std::u16string_view(found.GetView()), false);
        EXPECT_EQ(real.rfind(installed_ + "/", 0), 0u) << what << ": " << U(found);
        EXPECT_TRUE(IsInstalledFile(real)) << what << ": " << U(found) << " is not installed";
    }
}


// Offline, or without an address, a service page of the menu shows the offline notice with its Try again,
// never an empty area; online it shows the service's page.
TEST_F(InstalledLocalPages, AServicePageThatCannotBeReachedShowsTheOfflineNotice) {
    auto c = Controller();
    const int32_t wasOffline = IsOffline();
    // The test's framework package names no store address (kind 13); the hub's names the others.
    const struct {
        int32_t kind, offline;
        const char* shown;
    } cases[] = {
        {9, 1, "offline.html"},  {13, 1, "offline.html"}, {15, 1, "offline.html"}, {16, 1, "offline.html"},
        {17, 1, "offline.html"}, {13, 0, "offline.html"}, {15, 0, "/p15"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE("kind " + std::to_string(t.kind) + (t.offline ? " offline" : " online"));
        SetOffline(t.offline);
        bridge_.ClearRecord();
        ASSERT_EQ(c->ShowPageKind(t.kind), 1);
        Pump();
        const std::vector<std::string> jumps = Jumps();
        ASSERT_EQ(jumps.size(), 1u) << "an empty page view";
        const std::string& jump = jumps[0];
        EXPECT_EQ(jump.substr(jump.size() - std::string(t.shown).size()), t.shown) << jump;
    }
    SetOffline(wasOffline);
}

// The menu entries 8 to 11 open the pages 18 to 21; each entry's title, as the program ships it, is the
// title of the page it opens.
TEST_F(InstalledLocalPages, EachPublishingMenuEntryIsTitledAfterThePageItOpens) {
    DestroyResourceManager();
    InstallResourceServices();
    ZTResourceManager::Create(browsertest::WinPath(std::string(std::getenv("QV_TEST_BIN_DIR")) + "/resource"));
    const struct {
        int32_t entry;
        const char* page;
    } entries[] = {{8, "start_kindle_index.html"}, {9, "start_epub_index.html"},
                   {10, "start_fanzine_index.html"}, {11, "start_pixiv_index.html"}};
    for (const auto& e : entries) {
        SCOPED_TRACE("entry " + std::to_string(e.entry));
        std::ifstream in(installed_ + "/" + e.page, std::ios::binary);
        const std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const size_t open = html.find("<title>"), close = html.find("</title>");
        ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << e.page << " has no title";
        const std::string title = html.substr(open + 7, close - open - 7);
        EXPECT_EQ(U(GetHubModuleText(0x1D0001 + uint32_t(e.entry))), title);
    }
}

} // namespace
} // namespace infoareatest
