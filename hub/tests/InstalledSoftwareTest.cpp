// The installed siblings from the family's application registry: each listed once under its registry
// identifier when it has one, versions cut to three numbers, and the stored report reply; the
// software-risk list matched against them, stored in its file and read back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <cstdio>
#include <set>

#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDInstalledSoftware.h"
#include "hub/services/RDSoftwareRisks.h"
#include "hub/services/RDUserFolders.h"
#include "hub/tests/AppRegistryTestKit.h"
#include "hub/tests/HubTestKit.h"
#include "testkit/TempPrefix.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using settingstest::Narrow;

namespace {

// Fixture for tests that need a family registry. Register fills the process-wide registry and
// Listed turns the list built from it into one string, so a test compares order, names and
// versions in a single expectation.
class InstalledSoftware : public hubtest::HubServices {
protected:
    void TearDown() override {
        // The registry must go before the next test runs: one test below expects an exception
        // precisely because no registry exists yet.
        DestroyAppRegistry();
        HubServices::TearDown();
    }
    static void Register(const std::vector<std::pair<std::string, std::string>>& apps) {
        hubtest::RegisterFamilyApps(apps);
    }
    // Joins the records as "software=version" with single blanks, in list order. An empty record
    // still shows as "=", so "nothing listed" ("") and "one record without data" ("=") stay
    // distinct.
    static std::string Listed() {
        SServerSendSoftwareList list;
        BuildInstalledSoftwareList(list);
        std::string out;
        for (const auto& r : list) out += (out.empty() ? "" : " ") + Narrow(r->software) + "=" + Narrow(r->version);
        return out;
    }
};

TEST_F(InstalledSoftware, VersionsAreCutToThreeNumbersOrKeptWhole) {
    // Input and expected version. The cut needs three dotted numbers at the very start:
    // "1.5.4.1000" and "2.0.1beta" lose their tails, while "1.5" (two numbers), "v1.5.4" (a letter
    // first) and "3..4.5" (an empty part) come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"1.5.4", "1.5.4"},  {"1.5", "1.5"},           {"1.5.4.1000", "1.5.4"}, {"v1.5.4", "v1.5.4"},
        {"2.0.1beta", "2.0.1"}, {"10.20.30.40.50", "10.20.30"}, {"beta", "beta"}, {"3..4.5", "3..4.5"},
    };
    std::vector<std::pair<std::string, std::string>> apps;
    // Every case gets an identifier of its own, "ostrane0" to "ostrane7", so that one registry
    // holds them all.
    for (size_t i = 0; i < std::size(cases); ++i) apps.emplace_back("ostrane" + std::to_string(i), cases[i].first);
    apps.emplace_back("gulvane", "");
    Register(apps);
    for (size_t i = 0; i < std::size(cases); ++i) {
        ZTString version;
        // The answer is 1 for text such as "beta" too: it says that a version is present, not that
        // it can be read as numbers.
        EXPECT_EQ(GetInstalledVersion(version, ZTString(("ostrane" + std::to_string(i)).c_str())), 1) << cases[i].first;
        EXPECT_EQ(Narrow(version), cases[i].second) << cases[i].first;
    }
    ZTString none;
    // An installed sibling with an empty version and an identifier that was not registered give
    // the same answer, 0.
    EXPECT_EQ(GetInstalledVersion(none, ZTString("gulvane")), 0);
    EXPECT_EQ(GetInstalledVersion(none, ZTString("absent15")), 0);
    ZTString hub, expected;
    GetHubModuleVersion(expected);
    ASSERT_GT(expected.GetLength(), 0);
    // The hub is not among the identifiers handed to Register here, yet it has a version, and the
    // lookup ignores case.
    EXPECT_EQ(GetInstalledVersion(hub, ZTString("QUILVANE15")), 1);
    EXPECT_EQ(Narrow(hub), "2.0.0");

    // A sibling without a version, and an unknown id: the record stays empty, the answer is still 1.
    SServerSendSoftware record;
    EXPECT_EQ(GetSoftwareInfo(record, ZTString("gulvane")), 1);
    EXPECT_EQ(record.software.GetLength() + record.version.GetLength(), 0);
    EXPECT_EQ(GetSoftwareInfo(record, ZTString("ostrane0")), 1);
    EXPECT_EQ(record.software.GetLength(), 0);
    // The record carries the short name "quilvane", not the identifier it was asked for; risk
    // entries use the same short names.
    EXPECT_EQ(GetSoftwareInfo(record, ZTString("quilvane15")), 1);
    EXPECT_EQ(Narrow(record.software) + "=" + Narrow(record.version), "quilvane=2.0.0");
}

TEST_F(InstalledSoftware, EachSiblingIsListedOnceAndTheHubNever) {
    // In the registry's order (its "Sort" values): the registry identifiers first, then the short ones of
    // siblings without one; velmora under its registry id only; gulvane without a version still listed.
    Register({{"brisel", "2.1"},
              {"gulvane15", ""},
              {"velmora", "1.0.0"},
              {"velmora15", "1.5.4.1000"},
              {"quilvane15", "2.0.0.0"},
              {"other15", "9.9.9"}});
    // The registry's own order is asserted first, because the list expectation below depends on
    // it.
    std::string order;
    std::vector<std::shared_ptr<ZTString>> ids;
    GetInstalledApps(ids);
    for (const auto& id : ids) order += (order.empty() ? "" : " ") + Narrow(*id);
    ASSERT_EQ(order, "brisel gulvane15 velmora velmora15 quilvane15 other15");
    // gulvane15 comes first as an empty record, "=". velmora15 gives 1.5.4 and suppresses the
    // short velmora with its 1.0.0. brisel has no entry ending in 15, so its short one follows.
    // The hub and other15 add nothing.
    EXPECT_EQ(Listed(), "= velmora=1.5.4 brisel=2.1");
}

TEST_F(InstalledSoftware, OnlyTheHubGivesAnEmptyListAndNoRegistryThrows) {
    SServerSendSoftwareList list;
    // This part has to run before Register, which supplies the registry. A try block is used
    // because the exception's code is checked as well as its type.
    try {
        BuildInstalledSoftwareList(list);
        ADD_FAILURE() << "no exception";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
    Register({{"quilvane15", "2.0.0.0"}});
    EXPECT_EQ(Listed(), "");

    const ZTData reply("<ok/>", 5);
    SetSoftwareReportReply(reply);
    ZTData out;
    GetSoftwareReportReply(out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBytes()), size_t(out.GetSize())), "<ok/>");
    // Storing empty data clears the reply. The same out object is read into again, so the getter
    // must also drop the five bytes it held.
    SetSoftwareReportReply(ZTData());
    GetSoftwareReportReply(out);
    EXPECT_EQ(out.GetSize(), 0);
}

} // namespace

namespace {

// Returns what the command wrote to standard output. The exit status is discarded and a shell that
// cannot be started gives "", so callers have to judge by the text alone.
std::string RunShell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
    return out;
}

// Builds one entry. Empty bounds, platform or product code mean no restriction by that field, and
// the message is derived from the id ("message 8"), which the storage test reads back.
std::shared_ptr<SSoftwareRisk> Risk(int32_t id, const char* software, const char* min, const char* max,
                                    const char* os = "", const char* productCode = "", int32_t level = 1) {
    auto r = std::make_shared<SSoftwareRisk>();
    r->riskId = id;
    r->riskLevel = level;
    r->software = ZTString(software);
    r->versionMin = ZTString(min);
    r->versionMax = ZTString(max);
    r->os = ZTString(os);
    r->productCode = ZTString(productCode);
    r->message = ZTString(("message " + std::to_string(id)).c_str());
    return r;
}

// Returns the matching ids as a set, so the order of the matches and repeats do not affect a
// comparison.
std::set<int32_t> Matched(const SSoftwareRiskList& entries, const char* id) {
    SSoftwareRiskList matches;
    FindSoftwareRisks(matches, entries, ZTString(id));
    std::set<int32_t> ids;
    for (const auto& m : matches) ids.insert(m->riskId);
    return ids;
}

class SoftwareRisks : public InstalledSoftware {
protected:
    // The folder must exist and be registered under NotificationFolderId before the store is used.
    // The final reset drops entries kept in memory by an earlier test, so that the next access
    // looks at this test's file.
    void SetUp() override {
        InstalledSoftware::SetUp();
        RegisterDatabaseSources();
        GetSpecialFolderPath(folder, kSpecialFolderRoamingAppData);
        AppendPath(folder, ZTString("Notification"));
        CreateFolderTree(folder);
        SetNamedString(NotificationFolderId, folder);
        file = folder;
        AppendPath(file, ZTString("AppRisk.sqlite"));
        ResetStoredSoftwareRisks();
    }
    void TearDown() override {
        ResetStoredSoftwareRisks();
        ReleaseDatabaseRegistries();
        InstalledSoftware::TearDown();
    }
    ZTString folder, file;
};

TEST_F(SoftwareRisks, EntriesMatchBySoftwarePlatformProductCodeAndInclusiveBounds) {
    Register({{"brisel15", "1.2.0.77"}, {"gulvane15", "1.2.1"}, {"ostrane15", ""}});
    // Besides the bounds, the entries try a different case (3), a reversed range (5), other
    // platforms (7, 8), a product code (9), an unreadable minimum (10) and level 0 (11).
    const SSoftwareRiskList entries = {
        Risk(1, "brisel", "1.2.0", "1.2.0"),           Risk(2, "gulvane", "1.2.0", "1.2.0"),
        Risk(3, "BRISEL", "", ""),                     Risk(4, "ostrane", "", ""),
        Risk(5, "brisel", "2.0.0", "1.0.0"),           Risk(6, "brisel", "", "", "Windows"),
        Risk(7, "brisel", "", "", "mac"),              Risk(8, "brisel", "", "", "linux"),
        Risk(9, "brisel", "", "", "", "ABC"),          Risk(10, "brisel", "1.x", "1.1"),
        Risk(11, "brisel", "1.2.0", "", "", "", 0),    Risk(12, "ostrane", "0.0.1", ""),
        Risk(13, "quilvane", "2.0.0", "2.0.0"),        Risk(14, "velmora", "", ""),
    };
    ZTString installed;
    EXPECT_EQ(GetInstalledVersion(installed, ZTString("brisel15")), 1);
    EXPECT_EQ(Narrow(installed), "1.2.0");
    // brisel15 counts as 1.2.0, which equals both bounds of entry 1, so bounds are inclusive.
    // Entry 10 fails on its maximum 1.1. Its minimum "1.x" sets no limit, as the query for BRISEL
    // at 0.0.0 shows. Level 0 does not exclude entry 11.
    EXPECT_EQ(Matched(entries, "brisel15"), std::set<int32_t>({1, 3, 6, 11}));
    // The short identifier is asked for its own version: the registry holds none under it (0.0.0).
    EXPECT_EQ(Matched(entries, "BRISEL"), std::set<int32_t>({3, 6, 10}));
    // The short identifier has no version and counts as 0.0.0, below the minimum 1.2.0 of entry 2.
    EXPECT_EQ(Matched(entries, "gulvane"), std::set<int32_t>({}));
    // Without a readable version an installation counts as 0.0.0.
    EXPECT_EQ(Matched(entries, "ostrane15"), std::set<int32_t>({4}));
    EXPECT_EQ(Matched(entries, "quilvane15"), std::set<int32_t>({13}));
    EXPECT_EQ(Matched(entries, "unknown15"), std::set<int32_t>({}));
    // Matches are appended to what the list held.
    SSoftwareRiskList matches = {Risk(99, "x", "", "")};
    // Two results: the entry 99 already in the list and entry 13, whose bounds both equal the
    // hub's 2.0.0.
    FindSoftwareRisks(matches, entries, ZTString("quilvane15"));
    EXPECT_EQ(matches.size(), 2u);
}

TEST_F(SoftwareRisks, BoundsOrderVersionsAsDpkgDoes) {
    Register({{"brisel15", "1.10.0"}});
    const std::vector<std::string> versions = {"0.0.0",  "1.2.0",  "1.9.9",  "1.10.0",
                                               "1.10.1", "2.0.0", "10.0.0", "9999.9999.9999"};
    // dpkg's order of every pair of these distinct versions, in one shell: "i,j" (i before j) per pair.
    std::string script;
    // Eight versions give 28 pairs. Each is asked once, with the smaller index first, and the
    // echoed line puts the lesser version first.
    for (size_t i = 0; i < versions.size(); ++i)
        for (size_t j = i + 1; j < versions.size(); ++j)
            script += "if dpkg --compare-versions " + versions[i] + " lt " + versions[j] + "; then echo " +
                      std::to_string(i) + "," + std::to_string(j) + "; else echo " + std::to_string(j) + "," +
                      std::to_string(i) + "; fi;";
    std::set<std::pair<size_t, size_t>> lessOrEqual;
    // Equal versions are not put to dpkg, so these pairs are added by hand; without them a range
    // such as 1.10.0 to 1.10.0 would not be expected to match.
    for (size_t i = 0; i < versions.size(); ++i) lessOrEqual.insert({i, i});
    const std::string answer = RunShell("sh -c '" + script + "'");
    for (size_t at = 0, next; at < answer.size(); at = next + 1) {
        next = answer.find('\n', at);
        if (next == std::string::npos) next = answer.size();
        const size_t comma = answer.find(',', at);
        if (comma < next) lessOrEqual.insert({std::stoul(answer.substr(at, comma - at)), std::stoul(answer.substr(comma + 1))});
    }
    // 8 * 9 / 2 = 36 pairs: 28 from the shell and 8 equal ones.
    ASSERT_EQ(lessOrEqual.size(), versions.size() * (versions.size() + 1) / 2) << "dpkg did not answer every pair";
    // Index of 1.10.0, the version registered above; it has to follow any change to the list of
    // versions.
    const size_t installed = 3;
    SSoftwareRiskList entries;
    std::set<int32_t> expected;
    int32_t id = 0;
    // All 64 combinations of bounds, reversed ranges included. The id is min * 8 + max + 1: 1.9.9
    // to 1.10.1 is 2 * 8 + 4 + 1 = 21 and is expected, although comparing the versions as text
    // would put 1.10.0 before 1.9.9.
    for (size_t min = 0; min < versions.size(); ++min)
        for (size_t max = 0; max < versions.size(); ++max) {
            entries.push_back(Risk(++id, "brisel", versions[min].c_str(), versions[max].c_str()));
            if (lessOrEqual.count({min, max}) && lessOrEqual.count({min, installed}) && lessOrEqual.count({installed, max}))
                expected.insert(id);
        }
    EXPECT_EQ(Matched(entries, "brisel15"), expected);
}

TEST_F(SoftwareRisks, TwoSavesOfOneRiskLeaveTheLaterInTheListAndTheFile) {
    ZTString date;
    GetSoftwareRiskListDate(date);
    EXPECT_EQ(date.GetLength(), 0);
    SaveSoftwareRisks({Risk(7, "brisel", "1.0.0", "1.5.0"), Risk(8, "gulvane", "", "")}, ZTString("20240101000000"));
    auto later = Risk(7, "brisel", "1.0.0", "2.0.0", "", "", 3);
    later->message = ZTString("the later one");
    later->url = ZTString("https://example.invalid/risk");
    // Only risk 7 is passed this time. Saving merges by id, so risk 8 from the first call remains
    // and 7 is replaced in its place.
    SaveSoftwareRisks({later}, ZTString("20240202000000"));
    SSoftwareRiskList stored;
    GetStoredSoftwareRisks(stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->riskLevel, 3);
    // The file is read with the sqlite3 program, independently of the code under test. Risk 8 has
    // an empty maximum and URL, hence "gulvane||message 8|", and the date of the second save is
    // the only one left.
    EXPECT_EQ(RunShell("sqlite3 '" + settingstest::Host(file) +
                       "' 'SELECT RiskID, RiskLevel, Software, VersionMax, Message, URL FROM Risk ORDER BY RiskID;"
                       " SELECT LastDateTime FROM Status;'"),
              "7|3|brisel|2.0.0|the later one|https://example.invalid/risk\n8|1|gulvane||message 8|\n20240202000000\n");

    // A later run reads them back with their date.
    ResetStoredSoftwareRisks();
    GetSoftwareRiskListDate(date);
    EXPECT_EQ(Narrow(date), "20240202000000");
    // The list still holds two entries from before; a size of 2 afterwards shows that this getter
    // replaces the contents, whereas FindSoftwareRisks appends.
    GetStoredSoftwareRisks(stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(Narrow(stored[0]->message), "the later one");
    EXPECT_EQ(Narrow(stored[1]->software), "gulvane");
}

TEST_F(SoftwareRisks, AFileThatCannotBeWrittenIsDeletedAndTheEntriesStillCount) {
    settingstest::WriteHostFile(settingstest::Host(file), "not a database, just text that is long enough");
    SaveSoftwareRisks({Risk(1, "brisel", "", "")}, ZTString("20240303000000"));
    // The unusable file is removed and this save does not create a new one; the entry lives on in
    // memory only, until the reset below.
    EXPECT_FALSE(PathExists(file));
    SSoftwareRiskList stored;
    GetStoredSoftwareRisks(stored);
    EXPECT_EQ(stored.size(), 1u);
    // No file: nothing loads and the date is empty.
    ResetStoredSoftwareRisks();
    ZTString date;
    GetSoftwareRiskListDate(date);
    EXPECT_EQ(date.GetLength(), 0);
    SSoftwareRiskList loaded;
    EXPECT_EQ(LoadSoftwareRisks(loaded, date), 0);
}

TEST(VersionNumbers, UpToThreeDecimalPartsOrRefused) {
    struct Case {
        const char* text;
        int32_t result, a, b, c;
    } cases[] = {{"", 0, 0, 0, 0},        {"1.2.3", 1, 1, 2, 3}, {"1.2", 1, 1, 2, 0},   {"1.2.3.4", 1, 1, 2, 3},
                 {"1.x.3", 0, 1, 0, 0},   {"x", 0, 0, 0, 0},     {"10.0.12", 1, 10, 0, 12}};
    for (const Case& c : cases) {
        // Starting from -1 shows that all three numbers are written even when the text is refused:
        // "1.x.3" answers 0 and leaves 1, 0, 0. A missing third part counts as 0 and a fourth is
        // ignored.
        int32_t a = -1, b = -1, d = -1;
        EXPECT_EQ(ParseVersionNumbers(a, b, d, ZTString(c.text)), c.result) << c.text;
        EXPECT_EQ(std::vector<int32_t>({a, b, d}), std::vector<int32_t>({c.a, c.b, c.c})) << c.text;
    }
}

} // namespace
