// The previewer path against a real "Config.sqlite" and the stand-in's registry, and its settings dialog run
// by scripted modal answers and file dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/library/material/KindlePreviewerSettings.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/tests/MaterialTestKit.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/tests/ViewFactoriesTestKit.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/testing/TestDialogs.h"

using namespace Zantor;
using materialtest::Utf8;

namespace previewersettingstest {

namespace fs = std::filesystem;

// These two helpers turn a host path into the Windows spelling that the code under test uses, and
// back again for the test's own file access.
ZTString Win(const std::string& host) { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }
std::string Host(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

// Read in binary, so two calls can be compared byte for byte. A file that cannot be opened reads
// as an empty string.
std::string FileBytes(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets its own set of preference folders, a placement store in memory and two program
// files under the test prefix. The globals it sets up are undone in TearDown, because the tests
// share one process.
class PreviewerSettings : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w32c::testinput::SetDesktop("1600x1000@96");
        ResetScreenScaleForTesting();
        InitializeScreenResolution();
        ResetUserFolderStateForTests();
        settingstest::NeedNamedStrings();
        root = testkit::CurrentPrefix();
        SetProgramFilePathForTests(Win(root + "/apps/Quilvane/quilvane.exe"));
        fs::create_directories(root + "/apps/Quilvane");
        CreatePreferenceManager();
        InitUserFolders(ZTString("QuilvaneData"), ZTString("VANDREL"), 1, 0);
        factories.emplace();
        CreateIconKindTable();
        // The hooks keep window rectangles in "saved" instead of a real store. The one that would
        // fill in a rectangle answers false, so a saved placement can be counted but is not handed
        // back to a dialog. They capture this fixture, so they must be removed before it goes
        // away.
        Legacy::InstallPlacementHooks(
            [this](const ZTString& key) { return saved.count(Utf8(key)) != 0; }, [](const ZTString&) {},
            [this](const ZTString& key, const SRect& rect) {
                saved[Utf8(key)] = rect;
                return 1;
            },
            [](const ZTString&, SRect&) { return false; }, [](const ZTString&, int32_t) { return 1; },
            [](const ZTString&, int32_t&) { return false; });
        // The kept path: a program that exists.
        fs::create_directories(root + "/tools");
        std::ofstream(root + "/tools/kept.exe") << "x";
        // This is the file name the resolver looks for inside a registered folder. One byte is
        // enough, since the tests need the programs to exist and not to run.
        std::ofstream(root + "/tools/Kindle Previewer 3.exe") << "x";
    }
    // Roughly the reverse of SetUp: the hooks go while "saved" still exists, and the view
    // factories go before the preference manager that was created ahead of them.
    void TearDown() override {
        w32c::testdialogs::Reset();
        Legacy::RemovePlacementHooks();
        DestroyIconKindTable();
        factories.reset();
        DestroyPreferenceManager();
        SetProgramFilePathForTests(ZTString());
        ResetUserFolderStateForTests();
        WindowTest::TearDown();
        ResetScreenScaleForTesting();
    }
    // The folder comes from the named string that InitUserFolders set up, so this is meaningful
    // only after SetUp.
    std::string ConfigPath() {
        ZTString folder;
        GetNamedString(PreferenceFolder.Get(), folder);
        return Host(folder) + "/Config.sqlite";
    }
    // The sqlite3 tool ends each row with a newline. A kept row with an empty path therefore reads
    // "\n", while a table without rows would read as an empty string.
    std::string StoredPath() {
        return testkit::Sqlite3(ConfigPath(), "SELECT KindlePreviewerPath FROM CategoryFolderPath;\n");
    }
    // Stores the path through the application's own writer, in a new record whose other fields
    // keep their defaults.
    void Keep(const ZTString& path) {
        auto record = std::make_shared<SAppConfig>();
        record->kindlePreviewerPath = path;
        WriteAppConfig(record);
    }
    // Writes the folder as the key's unnamed default value. RegCreateKeyExW opens a key that
    // already exists, so a second call replaces the folder of the first. The byte count includes
    // the terminating zero: a folder of 8 characters is stored as (8 + 1) * 2 = 18 bytes.
    static void RegisterNewer(const std::u16string& folder) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Amazon\\Kindle Previewer 3", 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       DWORD((folder.size() + 1) * sizeof(char16_t)));
        RegCloseKey(k);
    }
    // The path starts as "stale", so an empty answer shows that the resolver cleared its output
    // and did not merely leave it alone.
    static std::string Resolved() {
        ZTString path("stale");
        ResolveKindlePreviewerPath(path);
        return Utf8(path);
    }
    static std::shared_ptr<ZTWindow> WindowOf(Legacy::SPlatformWindow* record) { return ZTWindow::FromPlatformWindow(record); }
    // Sends the notification of a click straight to the button, with no mouse input. A missing id
    // fails the test and returns from this helper only.
    static void Click(const std::shared_ptr<ZTWindow>& window, uint32_t id) {
        auto button = window->FindViewById(id);
        ASSERT_TRUE(button) << std::hex << id;
        button->Notify(kNotifyPushButtonClicked);
    }
    static std::string BoxText(const std::shared_ptr<ZTWindow>& window) {
        ZTString text;
        GetEditBoxText(window->FindViewById(0x2000A), text);
        return Utf8(text);
    }

    settingstest::WithDatabaseSources sources;
    // Optional so that SetUp can build it after the preference manager exists and TearDown can
    // drop it before that manager is destroyed.
    std::optional<factorytest::ViewFactories> factories;
    std::string root;
    std::map<std::string, SRect> saved;
};

} // namespace previewersettingstest

using namespace previewersettingstest;

// Comparing the whole file catches a write to any field, where reading the path back would show
// only a changed path.
TEST_F(PreviewerSettings, AnExistingKeptPathIsUsedAndTheFileIsNotWritten) {
    const ZTString kept = Win(root + "/tools/kept.exe");
    Keep(kept);
    const std::string before = FileBytes(ConfigPath());
    EXPECT_EQ(Resolved(), Utf8(kept));
    EXPECT_EQ(FileBytes(ConfigPath()), before);
}

TEST_F(PreviewerSettings, AStalePathIsClearedAndARegistryFindIsKept) {
    Keep(Win(root + "/tools/gone.exe"));
    EXPECT_EQ(Resolved(), "") << "nothing registered";
    // The row itself stays and only its path is emptied, hence a newline and not an empty output.
    EXPECT_EQ(StoredPath(), "\n") << "the stale path was cleared";
    // Registered, but the program is not there: still empty.
    RegisterNewer(w32c::ToWindowsPath(root + "/elsewhere"));
    EXPECT_EQ(Resolved(), "");
    // Replaces the registered folder with the one that SetUp put the program in, so the same
    // lookup now succeeds and its result is stored.
    RegisterNewer(w32c::ToWindowsPath(root + "/tools"));
    const std::string found = Utf8(Win(root + "/tools/Kindle Previewer 3.exe"));
    EXPECT_EQ(Resolved(), found);
    EXPECT_EQ(StoredPath(), found + "\n");
}

TEST_F(PreviewerSettings, BrowseClearAndOkStoreTheTextAndAnswerThree) {
    const ZTString kept = Win(root + "/tools/kept.exe");
    Keep(kept);
    const std::string chosen = Utf8(Win(root + "/tools/Kindle Previewer 3.exe"));
    // The file dialog's answer is queued before the settings dialog runs, because Browse is
    // pressed inside the modal call.
    w32c::testdialogs::Choose({w32c::ToWindowsPath(root + "/tools/Kindle Previewer 3.exe")});
    std::string shown, afterClear, afterBrowse;
    testkit::ScriptedModal script;
    // RunKindlePreviewerSettings returns only once the dialog has closed, so the steps are
    // scripted beforehand. The box texts are copied out here and compared after the return, when
    // the window is no longer at hand.
    script.Then([&](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        EXPECT_EQ(Utf8(window->GetTitle()), "E-book Previewer Settings");
        shown = BoxText(window);
        Click(window, 0x2000D);
        afterClear = BoxText(window);
        // With the box emptied: nothing to split into folder and name.
        Click(window, 0x2000B);
        afterBrowse = BoxText(window);
        // OK comes last, as it ends the dialog; the text in the box at this moment is what gets
        // stored.
        Click(window, 0x20006);
    });
    EXPECT_EQ(RunKindlePreviewerSettings(), 3);
    EXPECT_EQ(shown, Utf8(kept));
    EXPECT_EQ(afterClear, "");
    EXPECT_EQ(afterBrowse, chosen);
    ASSERT_EQ(w32c::testdialogs::Requests().size(), 1u);
    const auto& asked = w32c::testdialogs::Requests()[0];
    EXPECT_EQ(asked.title, u"Choose the previewer program");
    // Clear ran before Browse, so there was no path to take a starting folder from.
    EXPECT_EQ(asked.initialFolder, u"");
    ASSERT_FALSE(asked.filters.empty());
    EXPECT_EQ(asked.filters[0].second, u"*.exe");
    EXPECT_EQ(StoredPath(), chosen + "\n");
    EXPECT_EQ(saved.count("kindlepreviewersetting"), 1u) << "the placement was saved at the close";
}

// An emptied path is a lasting state, not a refusal to search: the resolver treats it like no path
// and finds the registered program.
TEST_F(PreviewerSettings, ClearThenOkStoresAnEmptyPathAndTheNextResolveSearchesAgain) {
    Keep(Win(root + "/tools/kept.exe"));
    testkit::ScriptedModal script;
    script.Then([&](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        Click(window, 0x2000D);
        Click(window, 0x20006);
    });
    EXPECT_EQ(RunKindlePreviewerSettings(), 3);
    EXPECT_EQ(StoredPath(), "\n");
    RegisterNewer(w32c::ToWindowsPath(root + "/tools"));
    EXPECT_EQ(Resolved(), Utf8(Win(root + "/tools/Kindle Previewer 3.exe")));
}

// Clear changes only the box. Closing through the frame drops that change and answers 2, yet the
// window placement is still saved.
TEST_F(PreviewerSettings, ClosingAnswersTwoAndWritesNothing) {
    Keep(Win(root + "/tools/kept.exe"));
    const std::string before = FileBytes(ConfigPath());
    testkit::ScriptedModal script;
    script.Then([&](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        Click(window, 0x2000D);
        window->GetFrameView()->SendCommand(WindowCloseCommand, 0);
    });
    EXPECT_EQ(RunKindlePreviewerSettings(), 2);
    EXPECT_EQ(FileBytes(ConfigPath()), before);
    EXPECT_EQ(saved.count("kindlepreviewersetting"), 1u);
}

TEST_F(PreviewerSettings, WithoutItsPackageTheDialogAnswersFour) {
    DestroyResourceManager();
    EXPECT_EQ(RunKindlePreviewerSettings(), 4);
    // Created again so that the teardown and whatever runs after this test find a resource
    // manager.
    ZTResourceManager::Create();
}

TEST_F(PreviewerSettings, BrowseStartsAtTheShownPathAndACancelKeepsIt) {
    const ZTString kept = Win(root + "/tools/kept.exe");
    Keep(kept);
    // Queues a cancelled file dialog, so Browse returns without a choice and the box must keep its
    // text for OK to store.
    w32c::testdialogs::Cancel();
    std::string afterBrowse;
    testkit::ScriptedModal script;
    script.Then([&](Legacy::SPlatformWindow* record) {
        auto window = WindowOf(record);
        ASSERT_TRUE(window);
        Click(window, 0x2000B);
        afterBrowse = BoxText(window);
        Click(window, 0x20006);
    });
    EXPECT_EQ(RunKindlePreviewerSettings(), 3);
    EXPECT_EQ(afterBrowse, Utf8(kept));
    ASSERT_EQ(w32c::testdialogs::Requests().size(), 1u);
    // The shown path is split at its last separator: "...\tools\kept.exe" gives the starting
    // folder "...\tools" and the file name "kept.exe".
    EXPECT_EQ(Utf8(ZTString(std::u16string_view(w32c::testdialogs::Requests()[0].initialFolder))),
              Utf8(Win(root + "/tools")));
    EXPECT_EQ(w32c::testdialogs::Requests()[0].fileName, u"kept.exe");
    EXPECT_EQ(StoredPath(), Utf8(kept) + "\n");
}
