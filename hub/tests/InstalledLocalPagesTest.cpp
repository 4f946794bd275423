// Every local page the hub opens is installed: each page kind of the information area that names a local
// page, and each page getter of the per-user folder tree, reaches a file of the installed page folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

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

} // namespace
} // namespace infoareatest
