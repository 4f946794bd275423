// The installed siblings from the family's application registry: each listed once under its registry
// identifier when it has one, versions cut to three numbers, and the stored report reply.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDInstalledSoftware.h"
#include "hub/tests/HubTestKit.h"
#include "testkit/TempPrefix.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using settingstest::Narrow;

namespace {

class InstalledSoftware : public hubtest::HubServices {
protected:
    void TearDown() override {
        DestroyAppRegistry();
        HubServices::TearDown();
    }
    // Registry entries: each id's program with the given version record ("" for none).
    static void Register(const std::vector<std::pair<std::string, std::string>>& apps) {
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
        AppendPath(folder, ZTString("VANDREL\\Quilvane\\InstallPath"));
        CreateFolderTree(folder);
        int sort = 0;
        for (const auto& [id, version] : apps) {
            const std::string program = testkit::CurrentPrefix() + "/" + id;
            settingstest::WriteHostFile(program + ".exe", "");
            if (!version.empty())
                settingstest::WriteHostFile(program + ".version", "ProductName=" + id + "\nProductVersion=" + version + "\n");
            settingstest::WriteHostFile(settingstest::Host(folder) + "/" + id + ".txt",
                                        "\"AppPath\"=\"" + Narrow(settingstest::Drive(program + ".exe")) +
                                            "\";\"Sort\"=\"" + std::to_string(++sort) + "\";");
        }
        CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
    }
    static std::string Listed() {
        SServerSendSoftwareList list;
        BuildInstalledSoftwareList(list);
        std::string out;
        for (const auto& r : list) out += (out.empty() ? "" : " ") + Narrow(r->software) + "=" + Narrow(r->version);
        return out;
    }
};

TEST_F(InstalledSoftware, VersionsAreCutToThreeNumbersOrKeptWhole) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.5.4", "1.5.4"},  {"1.5", "1.5"},           {"1.5.4.1000", "1.5.4"}, {"v1.5.4", "v1.5.4"},
        {"2.0.1beta", "2.0.1"}, {"10.20.30.40.50", "10.20.30"}, {"beta", "beta"}, {"3..4.5", "3..4.5"},
    };
    std::vector<std::pair<std::string, std::string>> apps;
    for (size_t i = 0; i < std::size(cases); ++i) apps.emplace_back("ostrane" + std::to_string(i), cases[i].first);
    apps.emplace_back("gulvane", "");
    Register(apps);
    for (size_t i = 0; i < std::size(cases); ++i) {
        ZTString version;
        EXPECT_EQ(GetInstalledVersion(version, ZTString(("ostrane" + std::to_string(i)).c_str())), 1) << cases[i].first;
        EXPECT_EQ(Narrow(version), cases[i].second) << cases[i].first;
    }
    ZTString none;
    EXPECT_EQ(GetInstalledVersion(none, ZTString("gulvane")), 0);
    EXPECT_EQ(GetInstalledVersion(none, ZTString("absent15")), 0);
    ZTString hub, expected;
    GetHubModuleVersion(expected);
    ASSERT_GT(expected.GetLength(), 0);
    EXPECT_EQ(GetInstalledVersion(hub, ZTString("QUILVANE15")), 1);
    EXPECT_EQ(Narrow(hub), "2.0.0");

    // A sibling without a version, and an unknown id: the record stays empty, the answer is still 1.
    SServerSendSoftware record;
    EXPECT_EQ(GetSoftwareInfo(record, ZTString("gulvane")), 1);
    EXPECT_EQ(record.software.GetLength() + record.version.GetLength(), 0);
    EXPECT_EQ(GetSoftwareInfo(record, ZTString("ostrane0")), 1);
    EXPECT_EQ(record.software.GetLength(), 0);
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
    std::string order;
    std::vector<std::shared_ptr<ZTString>> ids;
    GetInstalledApps(ids);
    for (const auto& id : ids) order += (order.empty() ? "" : " ") + Narrow(*id);
    ASSERT_EQ(order, "brisel gulvane15 velmora velmora15 quilvane15 other15");
    EXPECT_EQ(Listed(), "= velmora=1.5.4 brisel=2.1");
}

TEST_F(InstalledSoftware, OnlyTheHubGivesAnEmptyListAndNoRegistryThrows) {
    SServerSendSoftwareList list;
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
    SetSoftwareReportReply(ZTData());
    GetSoftwareReportReply(out);
    EXPECT_EQ(out.GetSize(), 0);
}

} // namespace
