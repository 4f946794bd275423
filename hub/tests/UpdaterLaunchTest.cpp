// The updater's parameter text as a table (an update, a first install with "target_dir" C:\A, the hub
// itself, an identifier outside the table, the language fallbacks), the refused version texts and
// values, and a launch without an updater in the program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTAppRegistry.h"
#include "hub/services/RDUpdaterLaunch.h"
#include "hub/tests/AppRegistryTestKit.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubTestKit.h"
#include "hub/tests/UpdaterRecordKit.h"
#include "testkit/TempPrefix.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using browsertest::U;

namespace {

// Runs the updater launch against the hub's test services with a known string table and known
// registry entries. A test that builds parameters or launches calls Register first, since the
// language, the target folder and the launch path in the expected texts come from those entries.
class UpdaterLaunch : public hubtest::HubServices {
protected:
    void SetUp() override {
        HubServices::SetUp();
        auto strings = browsertest::TestHubStrings();
        // Matches the VANDREL\Markers folder that the first test creates below the common
        // application data and puts its marker files in.
        strings[0x10083] = ".:VANDREL:Markers";
        // Comes back word for word as error_url in every expected parameter text.
        strings[0x220034] = "https://svc.example/error";
        browsertest::InstallPackages({}, strings);
        // The prefix's drive_c stands for drive C, so this file appears in the parameters as
        // C:\A\B\C\hub.exe.
        hub_ = testkit::CurrentPrefix() + "/drive_c/A/B/C/hub.exe";
    }
    void TearDown() override {
        // The registry goes before the base services, the reverse of the order in which they were
        // set up.
        DestroyAppRegistry();
        HubServices::TearDown();
    }
    // The hub registered at C:\A\B\C\hub.exe in English, and the given siblings.
    void Register(std::vector<hubtest::SRegisteredApp> siblings) {
        // The hub always comes first. The entries give identifier, version, language and program
        // path; a sibling with an empty language is what leads to the fallbacks.
        siblings.insert(siblings.begin(), {"quilvane15", "2.0.0", "english", hub_});
        hubtest::RegisterFamilyAppEntries(siblings);
    }
    // A refusal becomes the word "refused", which no accepted text can equal, as those begin with
    // updater_path or installer_path.
    static std::string Text(const char* id, const char* package, const char* version, int32_t update) {
        ZTString out;
        if (!BuildUpdaterParameters(out, ZTString(id), ZTString(package), ZTString(version), update)) return "refused";
        return U(out);
    }
    // Names of the direct subfolders only, in no fixed order, so a caller has to search the list
    // rather than compare positions.
    static std::vector<std::string> Folders(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.is_directory()) out.push_back(e.path().filename().string());
        return out;
    }
    std::string hub_;
};

TEST_F(UpdaterLaunch, TheParameterTextFollowsTheApplicationAndTheInstallKind) {
    Register({{"velmora15", "1.3.0", "french", ""}, {"brisel15", "1.0.0", "", ""}});
    ZTString markers;
    GetSpecialFolderPath(markers, kSpecialFolderCommonAppData);
    AppendPath(markers, ZTString("VANDREL\\Markers"));
    CreateFolderTree(markers);
    // The end that all the cases share. The language number is asked from the system so that the
    // test does not depend on the machine; log_path is setup.log in the package's own folder.
    const std::string tail = "::sl_id:=" + std::to_string(GetUILanguage()) +
                             "::tc:=\"black\"::launch_path:=\"C:\\A\\B\\C\\hub.exe\"::log_path:=\"D:\\dl\\setup.log\""
                             "::error_url:=\"https://svc.example/error\"";
    // An update names the package updater_path, an install installer_path. target_dir lies two
    // folders above the hub's own, from C:\A\B\C to C:\A, and is left out when the hub itself is
    // installed. Without a registered language a marker file gives japanese, and only without that
    // does the hub's english apply. Identifiers are case-sensitive: Velmora15 is unknown and gets
    // an empty name, yet is not refused.
    const struct {
        const char* name;
        const char* id;
        int32_t update;
        bool marker;
        std::string text;
    } cases[] = {
        {"update of a sibling", "velmora15", 1, false,
         "updater_path:=\"D:\\dl\\pkg.exe\"::al:=\"french\"::an:=\"VELMORA\"::av:=\"1.3.2\"" + tail},
        {"first install of a sibling", "velmora15", 0, false,
         "installer_path:=\"D:\\dl\\pkg.exe\"::target_dir:=\"C:\\A\"::al:=\"french\"::an:=\"VELMORA\"::av:=\"1.3.2\"" +
             tail},
        {"first install of the hub", "quilvane15", 0, false,
         "installer_path:=\"D:\\dl\\pkg.exe\"::al:=\"english\"::an:=\"QUILVANE\"::av:=\"1.3.2\"" + tail},
        {"no language: the hub's", "brisel15", 1, false,
         "updater_path:=\"D:\\dl\\pkg.exe\"::al:=\"english\"::an:=\"BRISEL\"::av:=\"1.3.2\"" + tail},
        {"no language, marker file", "brisel15", 1, true,
         "updater_path:=\"D:\\dl\\pkg.exe\"::al:=\"japanese\"::an:=\"BRISEL\"::av:=\"1.3.2\"" + tail},
        {"outside the table", "Velmora15", 1, false,
         "updater_path:=\"D:\\dl\\pkg.exe\"::al:=\"english\"::an:=\"\"::av:=\"1.3.2\"" + tail},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string marker = settingstest::Host(markers) + "/" + k.id + ".txt";
        // The file is empty: its being there is what counts, not its content.
        if (k.marker) settingstest::WriteHostFile(marker, "");
        EXPECT_EQ(Text(k.id, "D:\\dl\\pkg.exe", "1.3.2", k.update), k.text);
        // Removing a file that does not exist is no error, so this also serves the cases without a
        // marker and keeps one case's marker from the next.
        std::filesystem::remove(marker);
    }
    // Without the hub's program file there is neither a target folder nor a launch path.
    std::filesystem::remove(hub_);
    // The two settings vanish with their names, unlike the name of an unknown application, which
    // is sent empty.
    EXPECT_EQ(Text("velmora15", "D:\\dl\\pkg.exe", "1.3.2", 0),
              "installer_path:=\"D:\\dl\\pkg.exe\"::al:=\"french\"::an:=\"VELMORA\"::av:=\"1.3.2\"::sl_id:=" +
                  std::to_string(GetUILanguage()) +
                  "::tc:=\"black\"::log_path:=\"D:\\dl\\setup.log\"::error_url:=\"https://svc.example/error\"");
}

TEST_F(UpdaterLaunch, VersionTextsAndValuesThatWouldChangeTheSettingsAreRefused) {
    Register({{"velmora15", "1.3.0", "french", ""}});
    // One to four groups of digits joined by single dots pass. The last entry would close the
    // quoted value and add a setting x of its own.
    const std::map<std::string, bool> versions = {
        {"1", true},     {"1.3.2", true}, {"1.3.2.77", true}, {"1.3.2.77.1", false}, {"", false},
        {"1..2", false}, {".1", false},   {"1.", false},      {"1.3b", false},       {"1\"::x:=\"y", false},
    };
    for (const auto& [version, accepted] : versions)
        EXPECT_EQ(Text("velmora15", "D:\\dl\\pkg.exe", version.c_str(), 1) != "refused", accepted) << version;
    // A quote would end the value early and a double colon would start a new setting, so either
    // one in the path refuses the whole text. The single colon after the drive letter is accepted.
    EXPECT_EQ(Text("velmora15", "D:\\dl\\a\"b\\pkg.exe", "1.0.0", 1), "refused");
    EXPECT_EQ(Text("velmora15", "D:\\dl\\a::b\\pkg.exe", "1.0.0", 1), "refused");
    Register({{"velmora15", "1.3.0", "fr::x", ""}});
    EXPECT_EQ(Text("velmora15", "D:\\dl\\pkg.exe", "1.0.0", 1), "refused") << "a registry language is a value too";
    // The launch answers 0 when its parameters are refused.
    EXPECT_EQ(LaunchUpdater(ZTString("velmora15"), ZTString("D:\\dl\\pkg.exe"), ZTString("1.0\""), 1), 0);
}

TEST_F(UpdaterLaunch, ASettingIsAppendedWithItsSeparator) {
    ZTString text;
    // The separator goes before a setting and only when the text already holds something, so the
    // first has none. Numbers stay unquoted, and an empty value still writes its name and quotes.
    AppendQuotedSetting(text, ZTString("a"), ZTString("x y"));
    AppendNumberSetting(text, ZTString("n"), -7);
    AppendQuotedSetting(text, ZTString("e"), ZTString());
    EXPECT_EQ(U(text), "a:=\"x y\"::n:=-7::e:=\"\"");
    EXPECT_EQ(U(GetUpdaterDisplayName(ZTString("gulvane15"))), "GULVANE");
    // The identifier must match in full: without its 15 it has no display name.
    EXPECT_EQ(U(GetUpdaterDisplayName(ZTString("gulvane"))), "");
}

// The build's recording updater tells through a named pipe what it was given.
TEST_F(UpdaterLaunch, TheUpdatersCopyGetsTheParameterTextAsOneArgument) {
    Register({{"velmora15", "1.3.0", "french", ""}});
    ZTString program;
    GetSpecialFolderPath(program, kSpecialFolderProgram);
    AppendPath(program, ZTString("updater\\QuilvaneUpdater.exe"));
    ASSERT_TRUE(PathExists(program)) << "the build puts the recording updater in the program folder";
    ZTString temporary;
    GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
    const std::string temp = settingstest::Host(temporary);
    // The folder has to exist before it is listed, as iterating over a missing one throws.
    std::filesystem::create_directories(temp);
    const auto before = Folders(temp);
    // Must come before the launch: it sets the variable that the recording updater reads and opens
    // the reading end of the pipe that the updater writes to.
    hubtest::UpdaterRecord record(testkit::CurrentPrefix() + "/updater-record");
    // The space in the path would split the parameter text if it were not passed as one argument.
    const ZTString package("D:\\dl\\with space\\pkg.exe");
    EXPECT_EQ(LaunchUpdater(ZTString("velmora15"), package, ZTString("1.4.0"), 0), 1);
    // Returns once the writer has closed the pipe, or with a test failure after 30 seconds of
    // silence.
    const std::string received = record.Read();
    ZTString expected;
    ASSERT_TRUE(BuildUpdaterParameters(expected, ZTString("velmora15"), package, ZTString("1.4.0"), 0));
    // Compares with the builder's own answer, so this checks the handing over only; the wording is
    // settled by the table test above.
    EXPECT_EQ(received, U(expected));
    // The copy runs from a fresh working folder for the owner alone, which stays.
    std::vector<std::string> made;
    for (const auto& name : Folders(temp))
        if (std::find(before.begin(), before.end(), name) == before.end()) made.push_back(name);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].size(), 36u) << made[0];
    // The mask drops the special bits, such as set-group-ID, and leaves the nine access bits,
    // which must be 0700.
    EXPECT_EQ(std::filesystem::status(temp + "/" + made[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::exists(temp + "/" + made[0] + "/updater/QuilvaneUpdater.exe"));
    // A refused version starts nothing and makes no folder.
    EXPECT_EQ(LaunchUpdater(ZTString("velmora15"), package, ZTString("1.4.0\"::x"), 0), 0);
    // One more than before the test: the first launch's folder is still there and the refused
    // launch added none.
    EXPECT_EQ(Folders(temp).size(), before.size() + 1);
}

} // namespace
