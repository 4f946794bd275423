// The siblings' settings as a backup sees them: kinds, platform rules, the files collected from a real
// folder tree, and the once-a-day bookkeeping in "Config.sqlite" read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "hub/app/RDApplication.h"
#include "hub/documents/RDSiblingSettings.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDUserFolders.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubTestKit.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using browsertest::U;
using browsertest::WinPath;
using browsertest::Z;

namespace {

namespace fs = std::filesystem;

// IsBackedUpSettingKind takes a kind and an index, and the flags paint, animation and model are
// the expected answers for indexes 0, 1 and 2. The last two rows show that a kind must match
// exactly: "tool" in lower case and the empty string belong to no index.
TEST(SiblingSettingKinds, MembershipAndPlatformRulesFollowTheKindTable) {
    const struct {
        const char* kind;
        bool paint, animation, model;
    } kinds[] = {
        {"Tool", true, false, true},           {"Preference", true, true, true},
        {"TimeLineSetting", true, true, false}, {"CanvasPreset", false, true, false},
        {"DocumentPreset", false, true, false}, {"FontCollection", true, false, true},
        {"tool", false, false, false},          {"", false, false, false},
    };
    for (const auto& k : kinds) {
        EXPECT_EQ(IsBackedUpSettingKind(Z(k.kind), 0), k.paint) << k.kind;
        EXPECT_EQ(IsBackedUpSettingKind(Z(k.kind), 1), k.animation) << k.kind;
        EXPECT_EQ(IsBackedUpSettingKind(Z(k.kind), 2), k.model) << k.kind;
        // Indexes on either side of 0 to 2 must answer false for every kind, so a caller passing
        // an unknown index gets no membership rather than a read outside the table.
        EXPECT_FALSE(IsBackedUpSettingKind(Z(k.kind), 3)) << k.kind;
        EXPECT_FALSE(IsBackedUpSettingKind(Z(k.kind), -1)) << k.kind;
    }
    // Totals over twenty kinds catch one that is dropped or added without a row above. Index 0
    // lacks CanvasPreset and DocumentPreset, giving 20 - 2 = 18; index 2 lacks TimeLineSetting as
    // well, giving 17. A new backed-up kind needs adding to this list and to the totals.
    int counts[3] = {};
    for (const char* kind : {"Tool", "BrushPreset", "BrushSize", "ColorSet", "GradationSet", "SizeSet",
                             "LayerProperty", "Preference", "Shortcut", "ToolBar", "JoyPad", "QuickMenu",
                             "WorkSpace", "Action", "FontCollection", "MixedFont", "CanvasView", "TimeLineSetting",
                             "CanvasPreset", "DocumentPreset"})
        for (int i = 0; i < 3; ++i) counts[i] += IsBackedUpSettingKind(Z(kind), i) ? 1 : 0;
    EXPECT_EQ(counts[0], 18);
    EXPECT_EQ(counts[1], 9);
    EXPECT_EQ(counts[2], 17);

    // Membership is needed first: CanvasPreset is refused at index 0 and Tool at index 5, although
    // both platforms match. Some kinds are also bound to the platform that made the backup,
    // depending on the index: FontCollection from mac to win is refused at index 0 but allowed at
    // index 2, while Tool crosses over at index 0.
    const struct {
        const char* kind;
        const char* running;
        const char* backup;
        int32_t index;
        bool allowed;
    } restores[] = {
        {"FontCollection", "win", "mac", 0, false}, {"Tool", "win", "mac", 0, true},
        {"FontCollection", "mac", "mac", 0, true},  {"DocumentPreset", "win", "win", 1, true},
        {"DocumentPreset", "win", "mac", 1, false}, {"FontCollection", "win", "mac", 2, true},
        {"CanvasPreset", "win", "win", 0, false},   {"Tool", "win", "win", 5, false},
    };
    for (const auto& r : restores)
        EXPECT_EQ(CanRestoreSettingKind(Z(r.kind), Z(r.running), Z(r.backup), r.index), r.allowed)
            << r.kind << " " << r.running << "<-" << r.backup << " " << r.index;

    // Only the Preference kind with a known index is renamed, by a suffix before the extension:
    // "_m" for mac at index 0, a bare "_" for win at index 1. Another kind, or index 3, leaves the
    // path as it was.
    const struct {
        const char* kind;
        const char* platform;
        int32_t index;
        const char* path;
    } maps[] = {
        {"Preference", "mac", 0, "C:\\s\\Preference\\Config_m.sqlite"},
        {"Preference", "win", 1, "C:\\s\\Preference\\Config_.sqlite"},
        {"Tool", "mac", 0, "C:\\s\\Preference\\Config.sqlite"},
        {"Preference", "mac", 3, "C:\\s\\Preference\\Config.sqlite"},
    };
    for (const auto& m : maps) {
        // The mapping edits its argument in place, so each row starts from a fresh path; sharing
        // one would carry the previous row's suffix along.
        ZTString path("C:\\s\\Preference\\Config.sqlite");
        MapPreferenceFileForPlatform(path, Z(m.kind), Z(m.platform), m.index);
        EXPECT_EQ(U(path), m.path) << m.kind << " " << m.platform;
    }
}

// Fixture that gives each test its own preference folder and preference manager below the current
// prefix. Tests set the clock with SetToday, act, then read the result from disk through Stored.
class SiblingSettings : public hubtest::HubServices {
protected:
    void SetUp() override {
        HubServices::SetUp();
        root_ = testkit::CurrentPrefix();
        RegisterDatabaseSources();
        CreatePreferenceManager();
        prefs_ = root_ + "/prefs";
        fs::create_directories(prefs_);
        SetNamedString(PreferenceFolderId, WinPath(prefs_));
        ResetSettingsBackupDayForTests();
    }
    void TearDown() override {
        w32c::clock::DisableTestClock();
        ResetSettingsBackupDayForTests();
        // The manager goes before the database registries because its end writes the managed copy
        // back, which still needs the database layer.
        DestroyPreferenceManager();
        ReleaseDatabaseRegistries();
        HubServices::TearDown();
    }
    void Write(const std::string& path, const std::string& text = "x") {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    std::vector<std::string> Hosts(const RDPathList& list) const {
        std::vector<std::string> out;
        // Paths are cut to the part after root_, so expectations don't depend on where the prefix
        // lies. Sorting removes the folder enumeration order, and duplicates are kept, so a file
        // collected twice fails the comparison.
        for (const auto& p : list) out.push_back(w32c::ToUnixPath(p->GetView(), true).substr(root_.size()));
        std::sort(out.begin(), out.end());
        return out;
    }
    // The store as the file holds it once the manager has written its copy back.
    std::string Stored(const char* key) {
        // Destroying the manager forces the write to the file; a new one is created at once so the
        // test can go on recording. The tool ends its row with a newline, which is why expected
        // values end in one.
        DestroyPreferenceManager();
        CreatePreferenceManager();
        return testkit::Sqlite3(prefs_ + "/Config.sqlite", std::string("SELECT \"") + key + "\" FROM \"Other\";\n");
    }
    // The clock's local time (the tests run in UTC).
    void SetToday(int year, int month, int day, int hour) {
        std::tm t{};
        // tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11.
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        w32c::clock::DisableTestClock();
        // timegm reads the fields as UTC and yields seconds; they are widened to 64 bits before
        // being turned into milliseconds.
        w32c::clock::EnableTestClock(1000000, int64_t(timegm(&t)) * 1000);
    }

    std::string root_, prefs_;
};

TEST_F(SiblingSettings, TheBackupCollectsTheKindsItKnowsAndThePreferenceDatabaseEvenWhenMissing) {
    const std::string settings = root_ + "/docs/VelmoraVer1_5_0";
    SetNamedString(VelmoraSettingsFolderId, WinPath(settings));
    Write(settings + "/Tool/a.tool");
    Write(settings + "/Tool/sub/b.tool");
    Write(settings + "/Tool/hidden.tool");
    ASSERT_TRUE(SetFileAttributesW(WinPath(settings + "/Tool/hidden.tool").GetBuffer(), FILE_ATTRIBUTE_HIDDEN));
    // A hidden folder is still entered.
    Write(settings + "/Tool/held/c.tool");
    ASSERT_TRUE(SetFileAttributesW(WinPath(settings + "/Tool/held").GetBuffer(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY));
    // This is a separate folder from "Tool" on a case-sensitive file system, and its name is no
    // known kind.
    Write(settings + "/tool/lower.txt");
    Write(settings + "/CanvasPreset/animation-only.txt");
    Write(settings + "/loose.txt");
    // Config.sqlite is deliberately never created here, yet it must be listed, while other.txt
    // beside it must not.
    fs::create_directories(settings + "/Preference");
    Write(settings + "/Preference/other.txt");
    RDPathList list;
    ZTString folder;
    CollectSiblingSettingFiles(list, folder, 0);
    EXPECT_EQ(U(folder), U(WinPath(settings)));
    EXPECT_EQ(Hosts(list), (std::vector<std::string>{"/docs/VelmoraVer1_5_0/Preference/Config.sqlite",
                                                     "/docs/VelmoraVer1_5_0/Tool/a.tool",
                                                     "/docs/VelmoraVer1_5_0/Tool/held/c.tool",
                                                     "/docs/VelmoraVer1_5_0/Tool/sub/b.tool"}));
    // A missing folder adds nothing.
    RDPathList none;
    SetNamedString(BriselSettingsFolderId, WinPath(root_ + "/docs/missing"));
    CollectSiblingSettingFiles(none, folder, 1);
    EXPECT_TRUE(none.empty());
}

// A link inside a setting kind's folder is not followed: one back to its parent, then two, and the backup
// still holds the three real files once each.
TEST_F(SiblingSettings, TheBackupDoesNotFollowLinks) {
    const std::string settings = root_ + "/docs/VelmoraVer1_5_0";
    SetNamedString(VelmoraSettingsFolderId, WinPath(settings));
    Write(settings + "/Tool/a.tool");
    Write(settings + "/Tool/sub/b.tool");
    Write(settings + "/Tool/sub/c.tool");
    fs::create_directories(settings + "/Preference");
    const std::vector<std::string> expected{"/docs/VelmoraVer1_5_0/Preference/Config.sqlite",
                                            "/docs/VelmoraVer1_5_0/Tool/a.tool", "/docs/VelmoraVer1_5_0/Tool/sub/b.tool",
                                            "/docs/VelmoraVer1_5_0/Tool/sub/c.tool"};
    for (const char* link : {"Tool/loop", "Tool/sub/up"}) {
        SCOPED_TRACE(link);
        // The target resolves from the link's own folder: "Tool/loop" leads to the settings
        // folder, "Tool/sub/up" to Tool. The first link remains during the second pass.
        fs::create_directory_symlink("..", settings + "/" + link);
        RDPathList list;
        ZTString folder;
        CollectSiblingSettingFiles(list, folder, 0);
        // A loop that is followed never ends with two links: stop at the first case that goes wrong.
        ASSERT_EQ(Hosts(list), expected);
    }
}

TEST_F(SiblingSettings, TheFirstRecordOfADayWritesBothKeysAndLaterOnesOnlyTheLast) {
    SetToday(2026, 12, 19, 9);
    ASSERT_TRUE(IsNewSettingsBackupDay()) << "nothing recorded yet";
    RecordSettingsBackupTime();
    EXPECT_EQ(Stored("LastOneDaySettingsDateTime"), "2026/12/19 09:00:00\n");
    EXPECT_EQ(Stored("LastSettingsDateTime"), "2026/12/19 09:00:00\n");
    SetToday(2026, 12, 19, 17);
    EXPECT_FALSE(IsNewSettingsBackupDay()) << "later the same day";
    RecordSettingsBackupTime();
    // The one-day key keeps the day's first time, 09:00, while the other key moves on to 17:00.
    EXPECT_EQ(Stored("LastOneDaySettingsDateTime"), "2026/12/19 09:00:00\n");
    EXPECT_EQ(Stored("LastSettingsDateTime"), "2026/12/19 17:00:00\n");
    SetToday(2026, 12, 20, 8);
    EXPECT_TRUE(IsNewSettingsBackupDay()) << "the next day";
    RecordSettingsBackupTime();
    EXPECT_EQ(Stored("LastOneDaySettingsDateTime"), "2026/12/20 08:00:00\n");
    // Without a store nothing is reported or written.
    SetNamedString(PreferenceFolderId, ZTString());
    EXPECT_FALSE(IsNewSettingsBackupDay());
}

// A day recorded in the future (a clock set back since) is not today: the backup runs again instead of
// waiting for that date.
TEST_F(SiblingSettings, ADayRecordedInTheFutureIsANewDay) {
    SetToday(2027, 3, 1, 9);
    ASSERT_TRUE(IsNewSettingsBackupDay());
    RecordSettingsBackupTime();
    SetToday(2026, 12, 19, 9);
    EXPECT_TRUE(IsNewSettingsBackupDay()) << "the recorded day lies ahead";
    RecordSettingsBackupTime();
    // The earlier date replaces the later one, so the stored day may move backwards.
    EXPECT_EQ(Stored("LastOneDaySettingsDateTime"), "2026/12/19 09:00:00\n");
    EXPECT_FALSE(IsNewSettingsBackupDay()) << "today is recorded now";
}

TEST_F(SiblingSettings, StartUpAsksForTheDaysBackupOnlyWhenTheConfigurationWantsIt) {
    // With nothing recorded the day counts as new, so only the default configuration can hold the
    // backup back.
    SetToday(2026, 12, 19, 9);
    auto controller = CreateMainViewController();
    StartDailySettingsBackup(controller);
    EXPECT_TRUE(controller->GetHandedRequests().empty()) << "backups are off by default";
}

} // namespace
