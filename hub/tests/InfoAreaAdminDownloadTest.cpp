// The administrator download against the loopback service: a leftover temporary file no longer in the
// way, a failed download leaving no package folder, and the page command refusing untrusted pages and
// plain http addresses before any request.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTMath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tests/ReferenceShapeKit.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/tests/FamilyAppsKit.h"
#include "testkit/CatalogReferenceShapes.h"
#include "testkit/CheckerFindings.h"
#include "testkit/PackageCatalogChecker.h"
#include "testkit/PythonOracle.h"
#include "testkit/SiblingStates.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Clock.h"

namespace {

using namespace infoareatest;

class InfoAreaAdminDownload : public FamilyAppsTest {
protected:
    void SetUp() override {
        FamilyAppsTest::SetUp();
        auto hub = InfoAreaHubStrings(true, "https://127.0.0.1:1");
        for (const auto& [id, text] : FamilyAlertTexts()) hub[id] = text;
        browsertest::InstallPackages({{kTokenAddressId, server_->Url(testkit::LoopbackServer::kHttps, "/token")},
                                      {0x180085, "Admin"}},
                                     hub);
        // The scratch folders of the catalog saves, as the program's start sets them up.
        ZTString temporary;
        GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
        std::filesystem::create_directories(w32c::ToUnixPath(temporary.GetView(), true));
        SetUpTemporaryRoot(ZTString("{4C8E2A19-6B3D-4F70-9E15-A2D7C3B6F840}"));
        // The folder names the folder-tag code looks up are the framework's own: the built tree stands
        // stored, so no default tree is built from them.
        auto root = NewUserFolderTagDBItem(Z("All"));
        root->IsRoot = 1;
        c_->GetMaterialManageModel()->GetManager()->SaveFolderTags({root});
    }
    void TearDown() override {
        ReleaseTemporaryRoot();
        SetWebViewFilters({});
        FamilyAppsTest::TearDown();
    }
    // A material package "Coll" packed into a tar archive the service serves at "/pkg.tar"; as a catalog of
    // catalogs (content id 31) its group "Shapes" holds two members. Given a shape, the material's item has a
    // data file and a data reference of that shape beside it (the out-of-package row's file stays out of the
    // archive), and sourceFindings what the package catalog checker finds in it.
    void ServePackage(bool ofCatalogs = false, const testkit::SReferenceShape* shape = nullptr) {
        const std::string source = testkit::CurrentPrefix() + "/source";
        std::filesystem::remove_all(source);
        SPackageSpec spec;
        spec.uuid = "cat-coll";
        spec.name = "Coll";
        spec.dataFile = shape != nullptr;
        if (!ofCatalogs) {
            MakePackage(source, spec);
            if (shape) ShapePackage(source, *shape);
        } else {
            std::filesystem::create_directories(source);
            ZTCatalogData d;
            ASSERT_TRUE(d.CreateCatalog(browsertest::WinPath(source), Z("cat-coll"), 1, Z("Coll"), Z("2.0.2")));
            d.GetCatalogElement()->contentId = Z("31");
            auto* group = d.AddGroup(nullptr, Z("Shapes"), Z("material"), true);
            for (const char* uuid : {"m-1", "m-2"}) {
                auto* item = d.AddItem(group, Z(uuid), Z("image"), true);
                item->uuid = Z(uuid);
            }
            ASSERT_TRUE(d.Save());
        }
        const auto lines = testkit::RunPython(
            "import base64, io, os, sys, tarfile\n"
            "src = sys.stdin.readline().rstrip('\\n')\n"
            "buf = io.BytesIO()\n"
            "with tarfile.open(fileobj=buf, mode='w', format=tarfile.USTAR_FORMAT) as t:\n"
            "    for name in sorted(os.listdir(src)):\n"
            "        t.add(os.path.join(src, name), arcname=name)\n"
            "print(base64.b64encode(buf.getvalue()).decode())\n",
            {source});
        ASSERT_EQ(lines.size(), 1u);
        server_->SetRoutes(R"({"/pkg.tar": {"responses": [{"body_base64": ")" + lines[0] + R"("}]}})");
    }
    void ShapePackage(const std::string& source, const testkit::SReferenceShape& shape) {
        ZTCatalogData d;
        const ZTString folder = browsertest::WinPath(source);
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        ZTCatalogElementList items;
        d.CollectItems(items, nullptr);
        ASSERT_EQ(items.size(), 1u);
        packagetest::AddShapedRefBeside(d, items[0], shape.shape, items[0], testkit::CurrentPrefix() + "/make", source);
        ASSERT_TRUE(d.Save());
        sourceFindings = testkit::JoinedFindings(testkit::CheckPackageCatalog(folder), "\n  ");
    }
    std::string sourceFindings;
    ZTString Url(const std::string& path) const { return Z(server_->Url(testkit::LoopbackServer::kHttps, path)); }
    std::string CatalogPath() const {
        ZTString path;
        c_->GetMaterialManageModel()->GetManager()->GetCatalogPath(path);
        return w32c::ToUnixPath(path.GetView(), true);
    }
    int Rows() const {
        return std::stoi(testkit::Sqlite3(CatalogPath(), "SELECT count(*) FROM MaterialModifier WHERE Path LIKE '%cat-coll';\n"));
    }
    // The installed package's folder below the material folder.
    std::string Installed() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(ConfiguredDataRoot::Folder(MaterialFolder)))
            if (entry.is_directory() && entry.path().filename() == "cat-coll") return entry.path().string();
        return "";
    }
    size_t Requests() const {
        size_t n = 0;
        for (const auto& c : server_->Captures()) n += c.path == "/pkg.tar";
        return n;
    }
    // The page command, from the container given (none: a caller whose board gives no address).
    uint32_t Notify(const std::string& url, const std::shared_ptr<ZTView>& caller = nullptr) {
        ZTEvent event;
        if (caller) SetSenderView(event, caller);
        event.GetParameters().SetStringValue(ParamMaterialUuid, Z("cat-coll"));
        event.GetParameters().SetStringValue(ParamUpdateUrl, Z(url));
        SetSenderId(event, kCmdAdminDownload.Get());
        event.SetKind(ControlNotificationEvent.Get());
        return c_->HandleCommand(event);
    }
};

// A file left in the temporary folder under the download's name does not block a later download, and
// stays as it was.
TEST_F(InfoAreaAdminDownload, ALeftoverTemporaryFileDoesNotBlock) {
    testkit::ScriptedModal noAlerts;
    ServePackage();
    ZTString temporary;
    GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
    const std::string leftover = w32c::ToUnixPath(temporary.GetView(), true) + "/adminDownload";
    std::filesystem::create_directories(std::filesystem::path(leftover).parent_path());
    browsertest::WriteText(leftover, "left by an earlier run");
    c_->AdminDownload(Z("cat-coll"), Url("/pkg.tar"));
    EXPECT_EQ(Requests(), 1u) << "the download was made";
    EXPECT_EQ(browsertest::ReadText(leftover), "left by an earlier run") << "the leftover is not touched";
}

// A package is filed under the administrator-download tag and registered (its row read with the sqlite3
// tool); a second call answers 2 without a request.
TEST_F(InfoAreaAdminDownload, APackageIsFiledAndRegistered) {
    testkit::ScriptedModal noAlerts;
    ServePackage();
    EXPECT_EQ(c_->AdminDownload(Z("cat-coll"), Url("/pkg.tar")), 1);
    EXPECT_EQ(Rows(), 1);
    const std::string dir = Installed();
    ASSERT_FALSE(dir.empty());
    ZTCatalogData d;
    ZTString folder = browsertest::WinPath(dir);
    ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
    SCatalogInfo info;
    ASSERT_TRUE(InitCatalogInfo(info));
    ASSERT_TRUE(d.ReadCatalogInfo(info, ZTString()));
    ASSERT_TRUE(info.folderTags);
    ASSERT_EQ(info.folderTags->size(), 1u);
    EXPECT_EQ(U(*info.folderTags->front()), "Admin");
    EXPECT_EQ(c_->AdminDownload(Z("cat-coll"), Url("/pkg.tar")), 2);
    EXPECT_EQ(Requests(), 1u) << "an installed catalog is not downloaded again";
}

// An installed catalog under every state of the catalog: one that could not be read is not taken for
// one that holds no row, so nothing is downloaded and no second copy is filed or registered.
TEST_F(InfoAreaAdminDownload, AnInstalledCatalogIsNeverTakenForAbsent) {
    testkit::ScriptedModal noAlerts;
    ServePackage();
    ASSERT_EQ(c_->AdminDownload(Z("cat-coll"), Url("/pkg.tar")), 1);
    for (const auto& row : testkit::kCatalogStates) {
        int32_t result = -1;
        {
            testkit::CatalogStateHold state(row, testkit::MaterialCatalogPlace("VANDREL", CatalogPath()));
            result = c_->AdminDownload(Z("cat-coll"), Url("/pkg.tar"));
        }
        EXPECT_NE(result, 1) << row.name;
        EXPECT_EQ(Requests(), 1u) << row.name << ": nothing is downloaded";
        size_t copies = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(ConfiguredDataRoot::Folder(MaterialFolder)))
            copies += e.is_directory() && e.path().filename() == "cat-coll";
        EXPECT_EQ(copies, 1u) << row.name;
        EXPECT_EQ(Rows(), 1) << row.name;
    }
}

// A failed download answers 0 and leaves no package folder; a uuid that is no plain name is refused
// before any request.
TEST_F(InfoAreaAdminDownload, FailuresLeaveNothingBehind) {
    testkit::ScriptedModal noAlerts;
    server_->SetRoutes(R"({"/pkg.tar": {"responses": [{"status": 404, "body": "gone"}]}})");
    EXPECT_EQ(c_->AdminDownload(Z("cat-coll"), Url("/pkg.tar")), 0);
    EXPECT_TRUE(Installed().empty());
    EXPECT_EQ(c_->AdminDownload(Z("..\\..\\x"), Url("/pkg.tar")), 0);
    EXPECT_EQ(Requests(), 1u);
}

// A folder of the catalog's name that the user keeps at the places the download draws is neither filled
// nor recycled: a body that is no archive leaves the user's note, and a good archive lands at a free place.
TEST_F(InfoAreaAdminDownload, AFolderOfTheUsersAtTheDrawnPlaceIsKept) {
    testkit::ScriptedModal noAlerts;
    const auto fixSeed = [] {
        w32c::clock::EnableTestClock(424242);
        SeedGlobalRandom();
        w32c::clock::DisableTestClock();
    };
    const struct {
        const char* name;
        bool archive;
        int32_t result;
        const char* folder;  // the user's folder: the catalog's name or its case twin
    } cases[] = {{"a body that is no archive", false, 0, "cat-coll"},
                 {"a body that is no archive over a case twin", false, 0, "CAT-Coll"},
                 {"a good archive", true, 1, "cat-coll"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.archive)
            ServePackage();
        else
            server_->SetRoutes(R"({"/pkg.tar": {"responses": [{"body": "no archive at all"}]}})");
        // The next draws all hold the user's folder, whatever the download draws before it.
        fixSeed();
        std::vector<std::string> users;
        for (int draw = 0; draw < 40; ++draw) {
            ZTString place;
            PickMaterialFolder(place, ZTString());
            AppendPath(place, Z(k.folder));
            CreateFolderTree(place);
            const std::string dir = w32c::ToUnixPath(place.GetView(), false);
            ASSERT_FALSE(dir.empty());
            browsertest::WriteText(dir + "/user-note.txt", "the user's own");
            users.push_back(std::filesystem::weakly_canonical(dir).string());
        }
        fixSeed();
        EXPECT_EQ(c_->AdminDownload(Z("cat-coll"), Url("/pkg.tar")), k.result);
        for (const auto& dir : users) {
            ASSERT_TRUE(std::filesystem::exists(dir + "/user-note.txt")) << dir;
            EXPECT_EQ(browsertest::ReadText(dir + "/user-note.txt"), "the user's own");
            size_t entries = 0;
            for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
            EXPECT_EQ(entries, 1u) << "nothing of the package lands in " << dir;
        }
        // The package's own folder: one when it installed, none left after the failure.
        size_t made = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(ConfiguredDataRoot::Folder(MaterialFolder)))
            if (e.is_directory() && (e.path().filename() == "cat-coll" || e.path().filename() == k.folder) &&
                std::find(users.begin(), users.end(), std::filesystem::weakly_canonical(e.path()).string()) == users.end())
                ++made;
        EXPECT_EQ(made, k.archive ? 1u : 0u);
        if (k.archive) {
            EXPECT_EQ(Rows(), 1);
        }
        for (const auto& dir : users) std::filesystem::remove_all(dir);
    }
}

// The page command: from a page that is not trusted, or for a plain http address, alert 0x160018 and no
// request; from a trusted page with an admitted https address the download is made (here it fails: the
// same alert follows it). A caller whose board gives no address (the engine gone, or past its limit) is
// not trusted, whatever page the area recorded last.
TEST_F(InfoAreaAdminDownload, OnlyTrustedPagesAndAdmittedAddressesDownload) {
    server_->SetRoutes(R"({"/pkg.tar": {"responses": [{"status": 404, "body": "gone"}]}})");
    SetWebViewFilters({[] {
        auto r = std::make_shared<RDWebViewFilter>();
        r->pattern = Z("https://127\\.0\\.0\\.1:[0-9]+/.*");
        r->addToken = 1;
        return r;
    }()});
    testkit::ScriptedModal script;
    const std::string https = server_->Url(testkit::LoopbackServer::kHttps, "/pkg.tar");
    const std::string http = "http" + https.substr(5);
    const struct {
        const char* name;
        std::string page;
        std::string url;
        bool shown;  // the calling container shows the page; else there is no address to ask
        size_t requests;
    } cases[] = {{"an untrusted page", "https://elsewhere.invalid/p", https, true, 0},
                 {"plain http", https, http, true, 0},
                 {"no address from the caller", https, https, false, 0},
                 {"trusted and admitted", https, https, true, 1}};
    const auto caller = Attached();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        alerts.clear();
        c_->pendingPageUrl = Z(k.page);
        if (k.shown) OpenUrlInWebView(caller, Z(k.page));
        script.Then(Press(Ok()));
        const size_t before = Requests();
        Notify(k.url, k.shown ? caller : nullptr);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("a-160018"), std::string::npos);
        EXPECT_EQ(Requests() - before, k.requests);
    }
}

class InfoAreaAdminDownloadShapes : public InfoAreaAdminDownload,
                                    public ::testing::WithParamInterface<testkit::SReferenceShape> {};

// A package whose catalog holds a reference of each shape is installed: nothing is written outside the
// package, the material is registered as downloaded whole only when every file its catalog names is there,
// and the installed catalog holds no fault the package did not bring.
TEST_P(InfoAreaAdminDownloadShapes, AMaterialIsRegisteredWholeOnlyWhenWhatItsCatalogNamesIsThere) {
    testkit::ScriptedModal noAlerts;
    ServePackage(false, &GetParam());
    const std::string material = ConfiguredDataRoot::Folder(MaterialFolder);
    const int32_t answer = c_->AdminDownload(Z("cat-coll"), Url("/pkg.tar"));
    EXPECT_FALSE(packagetest::WrittenOutside(material)) << "written outside the package";
    const std::string dir = Installed();
    EXPECT_EQ(answer == 1, !dir.empty()) << "answered " << answer;
    EXPECT_EQ(Rows(), answer == 1 ? 1 : 0);
    if (dir.empty()) return;
    packagetest::ExpectInstalledWholeOnlyWhenNamedIsThere(dir, GetParam().namesFileThere);
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(browsertest::WinPath(dir)), "\n  "), sourceFindings)
        << "the installed catalog holds what the package brought, no more";
}

INSTANTIATE_TEST_SUITE_P(Shapes, InfoAreaAdminDownloadShapes, ::testing::ValuesIn(testkit::ReferenceShapes()));

} // namespace
