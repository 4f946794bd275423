// Going back to the default data folder after a configured one failed, with the user's answer given
// through the real alert box and a sibling process holding a catalog lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/app/ZTOperationRecord.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/MaterialRestoreRun.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/tests/FolderAlertTestKit.h"
#include "framework/library/tests/MaterialTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/tests/AlertTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "testkit/ChildProcess.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using materialtest::Utf8;

namespace {

namespace fs = std::filesystem;

const ZTString kFamily("VANDREL");

ZTString Win(const std::string& host) { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }
std::string Host(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }
std::string Key(ZTIdentifier& key) {
    ZTString path;
    GetNamedString(key.Get(), path);
    return Utf8(path);
}

// Holds the shared side of one catalog lock until its input ends.
QV_CHILD_MAIN(CatalogLockHolder) {
    RegisterProcessLocks(kFamily);
    ZTInterProcessLock lock{ZTString(args.at(0).c_str())};
    testkit::ChildSend(lock.TimedLock(true, ZTTimeSecond(int64_t(1000))) ? "held" : "refused");
    testkit::ChildReceive();
    return 0;
}

class DataFolderRecoveryTest : public foldertest::FolderAlertTest {
protected:
    void SetUp() override {
        FolderAlertTest::SetUp();
        root_ = testkit::CurrentPrefix();
        SetProgramFilePathForTests(Win(root_ + "/apps/Quilvane/quilvane.exe"));
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(kFamily);
        CreatePreferenceManager();
        InitUserFolders(ZTString("QuilvaneData"), kFamily, 1, 1);
        // A configured data folder behind a file of that name: every data key fails.
        std::ofstream(root_ + "/blocked") << "x";
        auto config = std::make_shared<SAppConfig>();
        config->dataFolderPath = Win(root_ + "/blocked");
        config->oldDataFolderPath = ZTString("Z:\\old");
        WriteAppConfig(config);
        RegisterDataFolders();
        ASSERT_TRUE(HasDataFolderFailure());
        ASSERT_EQ(Key(MaterialFolder), "");
        marker_ = Host(ZTString(Key(MaterialDBFolder).c_str())) + "/CatalogMaterial.cmdb";
        std::ofstream(marker_) << "catalog";
    }
    void TearDown() override {
        DestroyPreferenceManager();
        ReleaseProcessLocks();
        SetProgramFilePathForTests(ZTString());
        FolderAlertTest::TearDown();
    }

    std::string ConfigValue(const char* column) {
        ZTString folder;
        GetNamedString(PreferenceFolder.Get(), folder);
        return testkit::Sqlite3(Host(folder) + "/Config.sqlite",
                                std::string("SELECT ") + column + " FROM CategoryFolderPath;\n");
    }

    settingstest::WithDatabaseSources sources_;
    std::string root_, marker_;
};

} // namespace

TEST_F(DataFolderRecoveryTest, NoChangesNothingAndYesGoesBackToTheDefaultFolder) {
    testkit::ScriptedModal modal;
    modal.Then(Answer(NoCommand));
    EXPECT_EQ(RecoverDataFolder(), 0);
    EXPECT_EQ(ConfigValue("DataFolderPath"), Utf8(Win(root_ + "/blocked")) + "\n");
    EXPECT_TRUE(fs::exists(marker_));
    EXPECT_EQ(Key(MaterialFolder), "");

    modal.Then(Answer(YesCommand));
    EXPECT_EQ(RecoverDataFolder(), 1);
    EXPECT_EQ(ConfigValue("DataFolderPath || '|' || OldDataFolderPath"), "|\n");
    EXPECT_FALSE(fs::exists(marker_)) << "the material catalog's folder went to the recycle bin";
    EXPECT_TRUE(fs::is_directory(fs::path(marker_).parent_path())) << "and was made anew";
    EXPECT_EQ(Key(MaterialFolder), Key(DefaultDataFolder) + "\\Material");
    EXPECT_TRUE(fs::is_directory(Host(ZTString(Key(DocumentUpdateFolder).c_str()))));
    EXPECT_TRUE(testkit::ModalScript().empty());
}

TEST_F(DataFolderRecoveryTest, ASiblingHoldingACatalogLockMakesItChangeNothing) {
    testkit::ChildProcess sibling("CatalogLockHolder", {"ReadDBProcessLock"});
    ASSERT_EQ(sibling.Expect(), "held");
    testkit::ScriptedModal modal;
    modal.Then(Answer(YesCommand));
    EXPECT_EQ(RecoverDataFolder(), 0);
    EXPECT_EQ(ConfigValue("DataFolderPath"), Utf8(Win(root_ + "/blocked")) + "\n");
    EXPECT_TRUE(fs::exists(marker_));
    sibling.Send("end");
    EXPECT_EQ(sibling.Wait(), 0);
}

TEST_F(DataFolderRecoveryTest, WithoutAFailureNothingIsAsked) {
    ResetUserFolderStateForTests();
    testkit::ScriptedModal modal;
    EXPECT_EQ(RecoverDataFolder(), 0) << "a modal loop here would fail the test";
}

// A start that goes back to the default data folder before its window is up, where a restore cut short
// left its unpacked folder, does not sweep it there: it is swept, and told of, once the window is up.
TEST_F(DataFolderRecoveryTest, TheDefaultFoldersLeftRestoreIsSweptOnceTheWindowIsUp) {
    const std::string material = Host(ZTString(Key(DefaultDataFolder).c_str())) + "/Material";
    const std::string unpacked = material + ".restoring";
    fs::create_directories(unpacked + "/p");
    std::ofstream(unpacked + "/p/new.bin") << "new";
    std::ofstream(material + "/old.bin") << "old";
    ZTOperationRecord(Win(fs::path(material).parent_path().string() + "/MaterialRestore.record"), kMaterialRestoreKind,
                      ZTOperationRecord::Line("step", kRestoreStepUnpacking));
    testkit::ScriptedModal modal;
    modal.Then(Answer(YesCommand));
    ASSERT_EQ(RecoverDataFolder(), 1);
    EXPECT_TRUE(fs::exists(unpacked + "/p/new.bin")) << "swept before the window was up";
    std::string text;
    modal.Then(Answer(OkCommand, &text));
    NoticeRecoveredRestore();
    EXPECT_FALSE(fs::exists(unpacked));
    EXPECT_NE(text.find("It was undone"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(material + "/old.bin"));
    EXPECT_TRUE(testkit::ModalScript().empty());
}
