// The information area's model opens both catalogs of a fresh data root and hands them to the
// process-wide manager models, which keep the first; the modal view window opens nothing for an empty
// view; the main window's controller refreshes the login bar on the sign-in events.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "framework/settings/ZTInterProcessLock.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaModel.h"
#include "hub/infoarea/RDInfoAreaView.h"
#include "hub/mainwindow/RDLoginArea.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/documents/RDDocumentManagerModel.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/services/RDLoginState.h"
#include "hub/services/RDServiceState.h"
#include "testkit/ScriptedModal.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
namespace fs = std::filesystem;

namespace {

class InfoAreaModel : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        ResetUserFolderStateForTests();
        settingstest::NeedNamedStrings();
        root = testkit::CurrentPrefix();
        fs::create_directories(root + "/apps/Quilvane");
        SetProgramFilePathForTests(ZTString(std::u16string_view(w32c::ToWindowsPath(root + "/apps/Quilvane/quilvane.exe"))));
        CreatePreferenceManager();
        InitUserFolders(ZTString("QuilvaneData"), ZTString("VANDREL"), 1, 0);
        // An earlier test's lock folder is not this data root's: the catalogs could not be written.
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        RDMaterialManagerModel::Reset();
        RDDocumentManagerModel::Reset();
    }
    void TearDown() override {
        RDMaterialManagerModel::Reset();
        RDDocumentManagerModel::Reset();
        ReleaseProcessLocks();
        DestroyPreferenceManager();
        SetProgramFilePathForTests(ZTString());
        ResetUserFolderStateForTests();
        // The registered folders name this test's data root, which later tests do not share.
        ForgetNamedStringsForTests();
    }
    static std::string Host(const ZTString& windowsPath) {
        return w32c::ToUnixPath(std::u16string_view(windowsPath.GetBuffer(), size_t(windowsPath.GetLength())), true);
    }

    settingstest::WithDatabaseSources sources;
    std::string root;
};

TEST_F(InfoAreaModel, OpensTheMaterialCatalogOfAFreshDataRootOnceAndTheManagerKeepsTheFirst) {
    ZTString common, material, catalog, folderTags;
    GetMaterialCatalogPaths(common, material, catalog, folderTags);
    ASSERT_FALSE(fs::exists(Host(catalog)));
    // The folders as start-up makes them.
    fs::create_directories(fs::path(Host(catalog)).parent_path());
    {
        ZTString documents, documentCatalog, documentTags;
        GetDocumentCatalogPaths(documents, documentCatalog, documentTags);
        fs::create_directories(fs::path(Host(documentCatalog)).parent_path());
    }
    auto model = CreateInfoAreaModel();
    ASSERT_TRUE(model->GetMaterialManageModel());
    EXPECT_TRUE(fs::exists(Host(catalog))) << Host(catalog);
    EXPECT_EQ(fs::path(Host(catalog)).filename(), "CatalogMaterial.cmdb");
    EXPECT_EQ(RDMaterialManagerModel::GetManageModel(), model->GetMaterialManageModel());
    ZTString documents, documentCatalog, documentTags;
    GetDocumentCatalogPaths(documents, documentCatalog, documentTags);
    ASSERT_TRUE(model->GetDocumentManageModel());
    EXPECT_TRUE(fs::exists(Host(documentCatalog))) << Host(documentCatalog);
    EXPECT_EQ(fs::path(Host(documentCatalog)).filename(), "CatalogDocument.cmdb");
    EXPECT_EQ(RDDocumentManagerModel::GetManageModel(), model->GetDocumentManageModel());
    auto second = CreateInfoAreaModel();
    ASSERT_TRUE(second->GetMaterialManageModel());
    EXPECT_NE(second->GetMaterialManageModel(), model->GetMaterialManageModel());
    EXPECT_EQ(RDMaterialManagerModel::GetManageModel(), model->GetMaterialManageModel()) << "the first is kept";
    EXPECT_EQ(RDDocumentManagerModel::GetManageModel(), model->GetDocumentManageModel()) << "the first is kept";
}

TEST(InfoAreaView, AnEmptyViewOpensNoModalWindowAndTheViewStartsEmpty) {
    ZTIdentifierRegistry::Create();
    // A modal loop would find no scripted answer and fail the test.
    testkit::ScriptedModal script;
    RunModalViewWindow(nullptr);
    auto view = CreateInfoAreaView();
    EXPECT_EQ(view->value, 0);
    EXPECT_EQ(view->text.GetLength(), 0);
}

TEST(MainViewSignIn, TheInformationAreasSignInEventsRefreshTheLoginBar) {
    ZTIdentifierRegistry::Create();
    InstallPlatformServices();
    ResetLoginStateForTesting();
    auto controller = CreateMainViewController();
    auto view = controller->GetView();
    view->SetFrame(SRect{0, 0, 1024, 768});
    auto login = controller->GetLoginAreaController();
    auto info = controller->GetInfoAreaController();
    ASSERT_TRUE(login && info);
    // The cloud-sync event refreshes from the prefetched summary, the others ask the service (here: no
    // token, signed out).
    SetPrefetchedLoginState(SPrefetchedLoginState{1, ZTString("2"), ZTString("1"), ZTString("kei"), ZTString(), ZTString()});
    ZTEvent cloud(CloudSyncSignInEvent);
    info->SendEvent(cloud);
    EXPECT_TRUE(login->GetSignedInRow().row->IsVisible());
    for (const ZTIdentifier* kind : {&SignedOutEvent, &LoginStateChangedEvent}) {
        ZTEvent cloudAgain(CloudSyncSignInEvent);
        info->SendEvent(cloudAgain);
        ASSERT_TRUE(login->GetSignedInRow().row->IsVisible());
        ZTEvent event(kind->Get());
        info->SendEvent(event);
        EXPECT_FALSE(login->GetSignedInRow().row->IsVisible());
        EXPECT_TRUE(login->GetSignedOutRow().row->IsVisible());
    }
    // Requests of the bar reach the information area.
    ZTEvent signOut(SignOutRequestedEvent);
    login->SendEvent(signOut);
    EXPECT_EQ(info->GetSignOutCount(), 1);
    ZTEvent open(OpenServicePageEvent);
    open.GetParameters().SetValue(PageUrlKey, ZTString("https://example.org/p"));
    login->SendEvent(open);
    EXPECT_EQ(info->GetOpenedAddress().GetView(), u"https://example.org/p");
    ResetLoginStateForTesting();
}

} // namespace
