// The package catalog checker against catalogs damaged by hand, one row per invariant, and against a whole
// package saved by the catalog's own save.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/library/tests/PackageTestKit.h"
#include "testkit/CheckerFindings.h"
#include "testkit/PackageCatalogChecker.h"

using namespace Zantor;
using namespace packagetest;

namespace {

class PackageCatalogCheckerTest : public PackageTest {
public:
    // A group with two items, each with its data and a shared thumbnail, every file there.
    void SetUp() override {
        PackageTest::SetUp();
        NewCatalog(1);
        group = Named(data.AddGroup(nullptr, U16("Tones"), U16("material"), false), "tones");
        first = Named(data.AddItem(group, U16("First"), U16("tone"), false), "first");
        second = Named(data.AddItem(group, U16("Second"), U16("tone"), false), "second");
        AddFile("fd", ".\\first\\a.dat");
        AddFile("sd", ".\\second\\b.dat");
        AddFile("th", ".\\thumb.png");
        AddRefs(first, 0, {"fd"});
        AddRefs(first, 1, {"th"});
        AddRefs(second, 0, {"sd"});
        AddRefs(second, 1, {"th"});
        for (const char* f : {"first/a.dat", "second/b.dat", "thumb.png"}) Write(package + "/" + f, "x");
        for (const char* uuid : {"first", "second"}) Info(uuid);
    }

    std::string Findings() { return testkit::JoinedFindings(testkit::CheckPackageCatalog(data.packageFolder)); }
    void File(const char* id, const char* path) { AddFile(id, path); }
    static void Refs(Q4TCatalogElement* e, int kind, std::initializer_list<const char*> ids) { AddRefs(e, kind, ids); }
    void Info(const char* uuid) {
        auto* info = new Q4TCatalogInfo;
        info->uuid = U16(uuid);
        data.documents.GetInfoList()->AddChild(info);
    }

    Q4TCatalogEntry *group = nullptr, *first = nullptr, *second = nullptr;
};

TEST_F(PackageCatalogCheckerTest, AWholePackagePassesPlainAndPacked) {
    ASSERT_TRUE(data.Save());
    EXPECT_EQ(Findings(), "");
    ASSERT_TRUE(data.SavePacked());
    fs::remove(package + "/catalog.xml");
    fs::remove(package + "/info.xml");
    EXPECT_EQ(Findings(), "") << "read from the packed documents";
}

TEST_F(PackageCatalogCheckerTest, AMissingFileIsNoFindingWhileTheCheckCountsItIncomplete) {
    ASSERT_TRUE(data.Save());
    fs::remove(package + "/second/b.dat");
    EXPECT_EQ(Findings(), "");
}

struct Damage {
    const char* name;
    std::function<void(PackageCatalogCheckerTest&)> make;
    const char* finding;
    friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

class PackageCatalogDamageTest : public PackageCatalogCheckerTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(PackageCatalogDamageTest, IsReportedWithItsPlace) {
    const Damage& row = GetParam();
    LeaveCatalogNotWhole("the test damages its catalog by hand");
    row.make(*this);
    ASSERT_TRUE(data.Save());
    const std::string findings = Findings();
    EXPECT_NE(findings.find(row.finding), std::string::npos) << row.name << ":\n" << findings;
}

INSTANTIATE_TEST_SUITE_P(
    OneRowPerInvariant, PackageCatalogDamageTest,
    ::testing::Values(
        Damage{"a reference that names no record",
               [](PackageCatalogCheckerTest& t) {
                   t.Refs(t.second, 2, {"gone"});
               },
               "item \"second\" description: reference \"gone\" names no record (at "
               "archive/catalog[1]/group[1]/item[2]/description[1])"},
        Damage{"a dangling reference in an element's data",
               [](PackageCatalogCheckerTest& t) {
                   t.Refs(t.first, 0, {"gone"});
               },
               "item \"first\" data: reference \"gone\" names no record (at archive/catalog[1]/group[1]/item[1]/data[1])"},
        Damage{"a record without a path",
               [](PackageCatalogCheckerTest& t) { t.File("np", nullptr); },
               "record \"np\": no path"},
        Damage{"a path above the package",
               [](PackageCatalogCheckerTest& t) {
                   t.File("up", ".\\sub\\..\\..\\outside.dat");
               },
               "record \"up\": path \"sub\\..\\..\\outside.dat\" is not inside the package"},
        Damage{"an absolute path",
               [](PackageCatalogCheckerTest& t) { t.File("abs", "C:\\x.dat"); },
               "record \"abs\": path \".\\C:\\x.dat\" is not inside the package"},
        Damage{"two records naming one place, spelt in another case",
               [](PackageCatalogCheckerTest& t) {
                   t.File("zz", ".\\FIRST\\A.DAT");
               },
               "record \"zz\": path \".\\FIRST\\A.DAT\" is the place of record \"fd\" too"},
        Damage{"two records naming one place, spelt with an accented letter in another case",
               [](PackageCatalogCheckerTest& t) {
                   t.File("e1", ".\\\u00e9t\u00e9.dat");
                   t.File("e2", ".\\\u00c9T\u00c9.DAT");
               },
               "record \"e2\": path \".\\\u00c9T\u00c9.DAT\" is the place of record \"e1\" too"},
        Damage{"an info entry of no element",
               [](PackageCatalogCheckerTest& t) { t.Info("removed"); },
               "info \"removed\": names no element of the catalog (at infolist/info[4])"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return "Row" + std::to_string(info.index); });

TEST_F(PackageCatalogCheckerTest, APackageWithoutCatalogOrWithAnUnreadableOneIsReported) {
    EXPECT_EQ(Findings(),
              "package: neither catalog.xml nor catalog.zip is there");
    Write(package + "/catalog.xml", "<archive><catalog");
    EXPECT_EQ(Findings(), "package: catalog.xml does not read");
    LeaveCatalogNotWhole("its catalog.xml is unreadable, the case the test checks");
}

} // namespace
