/*
 * Tests of the search for the maker folder, the import from the family's common folder and the
 * usage report, run on real files below the test's own prefix. The language, the named strings and
 * the application registry are shared by the whole process, so the tests set them before a call
 * and the fixtures reset the language and the registry afterwards. Listing the import needs only
 * files, while copying also needs a window environment, a job thread and pumped messages. The
 * usage report is checked from outside, through a script that records the arguments it was
 * launched with.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTApplicationSettings.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "framework/ui/tests/JobModalTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"

using namespace Zantor;
using namespace settingstest;

namespace {

// Creates the folder on every call, so the path is usable again after a test has removed the tree.
std::string DocumentsHost() {
    ZTString documents;
    GetSpecialFolderPath(documents, kSpecialFolderDocumentsAlias);
    CreateFolderTree(documents);
    return Host(documents);
}

void MakeFolders(const std::string& base, const std::vector<std::string>& relatives) {
    // Parents are created along the way, so "Material/Install" gives both folders.
    for (const auto& r : relatives) CreateFolderTree(Drive(base + "/" + r));
}

class ApplicationSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { NeedNamedStrings(); }
    void TearDown() override {
        ResetLanguageForTesting();
        DestroyAppRegistry();
    }
    void Language(int32_t code) {
        // Reset first, so that a row of a table does not start from the language of the row
        // before.
        ResetLanguageForTesting();
        SetDefaultLanguage(code);
    }
};

} // namespace

TEST_F(ApplicationSettingsTest, TheMakerFolderFollowsTheLanguageThenTheFallbackOrder) {
    // The same two folders, VANDREL_KO and VANDREL_EN, give the first for language 8 and the
    // second for 3, so the language decides and not the order on disk. VANDREL_DE alone is not
    // found for 9, where the expected result is none.
    struct Case {
        int32_t language;
        std::vector<std::string> present;
        const char* found;  // null: none
    } cases[] = {
        {2, {"VANDREL_ES", "VANDREL_FR"}, "VANDREL_FR"},
        {8, {"VANDREL_KO", "VANDREL_EN"}, "VANDREL_KO"},
        {5, {"VANDREL_EN", "VANDREL_TC"}, "VANDREL_TC"},
        {6, {"VANDREL_ES"}, "VANDREL_ES"},
        {3, {"VANDREL_KO", "VANDREL_EN"}, "VANDREL_EN"},
        {9, {"VANDREL_DE"}, nullptr},
        {1, {}, nullptr},
    };
    for (const auto& c : cases) {
        const std::string documents = DocumentsHost();
        // Clears the folders of the previous row, which the search could otherwise find.
        testkit::RemoveTree(documents);
        MakeFolders(documents, c.present);
        Language(c.language);
        ZTString name;
        EXPECT_EQ(FindMakerFolderName(name), c.found != nullptr) << c.language;
        if (c.found) {
            EXPECT_EQ(Narrow(name), c.found) << c.language;
        }
    }
    // A file of a maker folder's name is not one.
    const std::string documents = DocumentsHost();
    testkit::RemoveTree(documents);
    MakeFolders(documents, {"VANDREL_FR"});
    // Language 3 prefers VANDREL_EN, as the table shows. With a plain file under that name the
    // search must pass over it and go on to VANDREL_FR.
    WriteHostFile(DocumentsHost() + "/VANDREL_EN", "");
    Language(3);
    ZTString name;
    ASSERT_TRUE(FindMakerFolderName(name));
    EXPECT_EQ(Narrow(name), "VANDREL_FR");
    ZTString common;
    // Finding the maker folder is not enough; the common folder must exist inside it.
    EXPECT_FALSE(FindFamilyCommonFolder(common)) << "no QuilvaneCommon inside it";
    MakeFolders(documents, {"VANDREL_FR/QuilvaneCommon"});
    ASSERT_TRUE(FindFamilyCommonFolder(common));
    EXPECT_EQ(Host(common), documents + "/VANDREL_FR/QuilvaneCommon");
}

TEST_F(ApplicationSettingsTest, AnEmptyOrMissingCatalogAsksForTheImport) {
    const std::string data = testkit::CurrentPrefix() + "/data";
    MakeFolders(data, {"MaterialDB"});
    SetNamedString(MaterialDBFolder.Get(), Drive(data + "/MaterialDB"));
    Language(3);
    // Each step from here changes one condition: first no common folder to import from, then one
    // without a local catalog, then an empty catalog, and last a catalog of one byte, which is
    // enough to stop the import.
    EXPECT_FALSE(NeedsCommonFolderImport()) << "no common folder";
    MakeFolders(DocumentsHost(), {"VANDREL_EN/QuilvaneCommon"});
    EXPECT_TRUE(NeedsCommonFolderImport()) << "no catalog";
    WriteHostFile(data + "/MaterialDB/CatalogMaterial.cmdb", "");
    EXPECT_TRUE(NeedsCommonFolderImport()) << "an empty catalog counts as missing";
    WriteHostFile(data + "/MaterialDB/CatalogMaterial.cmdb", "x");
    EXPECT_FALSE(NeedsCommonFolderImport());
}

TEST_F(ApplicationSettingsTest, TheImportListsLeaveOutTheExcludedEntries) {
    const std::string common = testkit::CurrentPrefix() + "/common", data = testkit::CurrentPrefix() + "/data";
    // Material and MaterialDB are listed entry by entry, because each has something to leave out:
    // Install in the first, the catalog in the second. PrintCoInfo is left out whole, and Other is
    // listed as a single entry.
    MakeFolders(common, {"PrintCoInfo/x", "Material/Install", "Material/Brushes", "MaterialDB", "Other"});
    WriteHostFile(common + "/Material/list.txt", "");
    WriteHostFile(common + "/MaterialDB/CatalogMaterial.cmdb", "c");
    WriteHostFile(common + "/MaterialDB/extra.db", "e");
    WriteHostFile(common + "/readme.txt", "r");
    std::vector<std::shared_ptr<ZTString>> destinations, sources;
    ListCommonFolderImport(destinations, sources, Drive(data), Drive(common));
    // Must stop the test on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(destinations.size(), sources.size());
    std::vector<std::string> pairs;
    for (size_t i = 0; i < sources.size(); ++i) {
        // Cuts off the two root folders, so that what remains must be the same relative path on
        // both sides.
        const std::string from = Narrow(*sources[i]).substr(Narrow(Drive(common)).size()),
                          to = Narrow(*destinations[i]).substr(Narrow(Drive(data)).size());
        EXPECT_EQ(from, to);
        pairs.push_back(from);
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{"\\Material\\Brushes", "\\Material\\list.txt", "\\MaterialDB\\extra.db",
                                               "\\Other", "\\readme.txt"}));
}

namespace {

// The import copies behind a modal progress window with jobs: a window environment, the job thread and the
// message window that delivers its reports.
class CommonFolderImportTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        NeedNamedStrings();
        // The message window has to exist before the job thread starts, because it receives that
        // thread's reports.
        messages = std::make_unique<apptest::TestMessageWindow>();
        ZTJobThread::Create();
    }
    void TearDown() override {
        ZTJobThread::RequestQuit();
        // The thread's end is noticed through messages, so they are pumped until it arrives. Only
        // then may the thread object, the message window and the window environment go, in that
        // order.
        messages->PumpUntil([&] { return messages->jobThreadEnded; }, "the job thread's end");
        ZTJobThread::Destroy();
        messages.reset();
        ResetLanguageForTesting();
        DestroyAppRegistry();
        WindowTest::TearDown();
    }
    std::unique_ptr<apptest::TestMessageWindow> messages;
};

} // namespace

TEST_F(CommonFolderImportTest, TheImportCopiesTheListedEntriesIntoTheDataFolder) {
    ResetLanguageForTesting();
    SetDefaultLanguage(3);
    testkit::ScriptedModal script;
    // Scripted before the import is called, because the modal loop starts and ends inside that
    // call; without it nothing would pump the job's reports.
    script.Then(jobmodaltest::PumpUntilModalEnds(*messages));
    const std::string documents = DocumentsHost(), data = testkit::CurrentPrefix() + "/data";
    const std::string common = documents + "/VANDREL_EN/QuilvaneCommon";
    MakeFolders(common, {"PrintCoInfo", "Material/Install", "Material/Brushes/Round", "MaterialDB", "Other"});
    WriteHostFile(common + "/PrintCoInfo/printer.dat", "p");
    WriteHostFile(common + "/Material/Install/setup.dat", "i");
    WriteHostFile(common + "/Material/Brushes/Round/brush.dat", "b");
    WriteHostFile(common + "/MaterialDB/CatalogMaterial.cmdb", "c");
    WriteHostFile(common + "/MaterialDB/extra.db", "e");
    WriteHostFile(common + "/Other/readme.txt", "r");
    // The data folder as the application's folder set-up leaves it.
    MakeFolders(data, {"Material", "MaterialDB"});
    SetNamedString(DefaultDataFolder.Get(), Drive(data));
    ImportFromFamilyCommonFolder();
    // Two levels below the listed entry "Material/Brushes", so this shows that a listed folder is
    // copied with everything in it.
    EXPECT_EQ(ReadHostFile(data + "/Material/Brushes/Round/brush.dat"), "b");
    EXPECT_EQ(ReadHostFile(data + "/MaterialDB/extra.db"), "e");
    EXPECT_EQ(ReadHostFile(data + "/Other/readme.txt"), "r");
    // Material and MaterialDB exist in the data folder beforehand, so these checks show that the
    // excluded entries inside them were not brought along.
    for (const char* left : {"/PrintCoInfo", "/Material/Install", "/MaterialDB/CatalogMaterial.cmdb"})
        EXPECT_FALSE(HostExists(data + left)) << left;
}

// ---- the usage report ----

namespace {

// The usage-aggregation module: a script recording its arguments, one a line.
struct Aggregator {
    std::string host = testkit::CurrentPrefix() + "/aggregate";
    Aggregator() {
        WriteHostFile(host + ".exe", "");
        // Appends one line an argument to a file named after the script, so several launches add
        // up, and an argument with a blank in it still takes one line.
        WriteHostFile(host, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.args\"\n");
        chmod(host.c_str(), 0700);
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
        AppendPath(folder, ZTString("VANDREL\\Quilvane\\InstallPath"));
        CreateFolderTree(folder);
        // The registry entry names the empty ".exe", while the recording is done by the script of
        // the same name without extension.
        WriteHostFile(Host(folder) + "/aggregatemdul15.txt", "\"ModulePath\"=\"" + Narrow(Drive(host + ".exe")) + "\";");
        CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
    }
    // Empty text when the module was never launched, which differs from the single line break left
    // by a launch with an empty argument.
    std::string Lines() { return HostExists(host + ".args") ? ReadHostFile(host + ".args") : ""; }
};

std::vector<std::shared_ptr<ZTString>> List(const std::vector<const char*>& texts) {
    std::vector<std::shared_ptr<ZTString>> list;
    // A null text becomes a null entry, not an empty string; the pairing test needs the
    // difference.
    for (const char* t : texts) list.push_back(t ? std::make_shared<ZTString>(t) : nullptr);
    return list;
}

} // namespace

TEST_F(ApplicationSettingsTest, TheUsageReportIsOneArgumentOfTheModule) {
    Aggregator aggregator;
    SendUsageReport(ZTString(), ZTString(), ZTString(), ZTString(), ZTString(), ZTString(), ZTString());
    SendUsageReport(ZTString("hub"), ZTString("1.2"), ZTString("start"), ZTString("a b"), ZTString("x=y/z"), ZTString("2"),
                    ZTString("4"));
    // Empty values keep their field names. The parameters are not in the order of the output:
    // "start" is passed third but comes first, as t. Values are not escaped, so "x=y/z" appears
    // unchanged among the '/' separators.
    EXPECT_EQ(aggregator.Lines(), "t=/an=/av=/cd=/cd1=/cd2=/cd4=/cd5=32/cd6=3\n"
                                  "t=start/an=hub/av=1.2/cd=a b/cd1=x=y/z/cd2=2/cd4=4/cd5=32/cd6=3\n");
}

TEST_F(ApplicationSettingsTest, UsageParametersArePairedByPosition) {
    Aggregator aggregator;
    SendUsageParameters(List({"a", "b", "c"}), List({"1", "2"}));
    SendUsageParameters(List({"a", "b", "c"}), List({"1", nullptr, "3"}));
    SendUsageParameters(List({"a", "b"}), List({"1", nullptr}));
    SendUsageParameters(List({}), List({}));
    // A null value drops its pair together with the separator, so a and c give "a=1/c=3". The
    // separator depends on position, not on what follows: when b is last and null, the slash after
    // a=1 remains.
    EXPECT_EQ(aggregator.Lines(), "a=1/c=3\na=1/\n\n") << "lengths 3 and 2 launch nothing; an empty line is one argument";
}

TEST_F(ApplicationSettingsTest, WithoutTheModuleNothingHappens) {
    // First a registry without the module, then no registry at all, where a path query would fail
    // with code 1. There are no expectations because an exception escaping from these calls is
    // what would fail the test.
    CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
    SendUsageReport(ZTString("hub"), ZTString(), ZTString(), ZTString(), ZTString(), ZTString(), ZTString());
    SendUsageParameters(List({"a"}), List({"1"}));
    DestroyAppRegistry();
    SendUsageReport(ZTString("hub"), ZTString(), ZTString(), ZTString(), ZTString(), ZTString(), ZTString());
}
