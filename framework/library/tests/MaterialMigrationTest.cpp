// The older common folder's materials taken over once, into a data root of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/MaterialMigration.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace {

namespace fs = std::filesystem;

// Lays out an older common folder in the test's Documents folder and has its material data taken
// over into a freshly set up data root. The fixture prepares the program path, preferences and
// user folders, and remembers where the older folder belongs. The test then writes files on both
// sides, asks whether a migration is needed, runs it and compares contents. Paths from the library
// are turned into host paths here, so that the standard file functions can use them.
std::string Host(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

// Gives a folder's host path from its identifier; the fixture's folder setup has to have run
// before.
std::string Registered(const ZTIdentifier& key) {
    ZTString path;
    GetNamedString(key.Get(), path);
    return Host(path);
}

// Creates missing parent folders and replaces an existing file. The stream is closed at the end of
// the statement, so the text can be read at once.
void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class MaterialMigration : public ::testing::Test {
protected:
    void SetUp() override {
        ResetUserFolderStateForTests();
        settingstest::NeedNamedStrings();
        const std::string root = testkit::CurrentPrefix();
        // The program path is set before the user folders are initialised, and the preference
        // manager is created in between.
        SetProgramFilePathForTests(ZTString(std::u16string_view(w32c::ToWindowsPath(root + "/apps/Quilvane/quilvane.exe"))));
        fs::create_directories(root + "/apps/Quilvane");
        CreatePreferenceManager();
        InitUserFolders(ZTString("QuilvaneData"), ZTString("VANDREL"), 1, 0);
        ZTString docs;
        GetSpecialFolderPath(docs, kSpecialFolderDocuments);
        older_ = Host(docs) + "/QuilvaneCommon";
    }
    void TearDown() override {
        DestroyPreferenceManager();
        SetProgramFilePathForTests(ZTString());
        ResetUserFolderStateForTests();
    }

    settingstest::WithDatabaseSources sources_;
    std::string older_;
};

TEST_F(MaterialMigration, TheOlderFolderIsTakenOverOnlyWhileNoCatalogHoldsAnything) {
    EXPECT_EQ(NeedsMaterialMigration(), 0) << "no older folder";
    Write(older_ + "/Material/pack/a.mat", "old material");
    Write(older_ + "/MaterialDB/CatalogMaterial.cmdb", "old catalog");
    Write(older_ + "/Install/i.pkg", "installer");
    Write(older_ + "/PrintCoInfo/PrintCoInfo.xml", "<p/>");
    Write(older_ + "/Other/left.txt", "not ours");
    // A file this version already has stays as it is.
    Write(Registered(MaterialFolder) + "/pack/a.mat", "new material");
    // The catalog has the same file name in both places, so the older one lands exactly here.
    const std::string catalog = Registered(MaterialDBFolder) + "/CatalogMaterial.cmdb";
    Write(catalog, "");
    EXPECT_EQ(NeedsMaterialMigration(), 1) << "an empty catalog counts as none";
    // Checks the other case too: no file at all counts as needing migration, just like an empty
    // one.
    fs::remove(catalog);
    ASSERT_EQ(NeedsMaterialMigration(), 1);
    MigrateMaterialData();
    EXPECT_EQ(Read(Registered(MaterialFolder) + "/pack/a.mat"), "new material");
    EXPECT_EQ(Read(catalog), "old catalog");
    EXPECT_EQ(Read(Registered(MaterialInstallFolder) + "/i.pkg"), "installer");
    EXPECT_EQ(Read(Registered(PrintCoInfoFolder) + "/PrintCoInfo.xml"), "<p/>");
    // Folders outside the material data are left behind, not copied along.
    EXPECT_FALSE(fs::exists(Registered(DefaultDataFolder) + "/Other"));
    EXPECT_EQ(NeedsMaterialMigration(), 0) << "the catalog now holds the older one";
}

} // namespace
