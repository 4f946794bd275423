// The cloud record checker against records written by the catalog's own writer, which must pass, and
// against records written by hand as plain files, one row per invariant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/library/tests/PackageTestKit.h"
#include "testkit/CheckerFindings.h"
#include "testkit/CloudRecordChecker.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// Each test leaves a files.xml in a small package and compares the checker's findings with what
// that record should draw. SetUp builds the package with one file in the catalog's table and one
// render outside it, so a stamp can point at either kind. The record comes from WriteCloudFiles
// or, for damage the catalog would not write, from HandRecord. Findings then runs the checker over
// the package folder, with the service's keys when a test supplies them, and an empty result means
// the record is whole.
class CloudRecordCheckerTest : public PackageTest {
public:
    // An item whose data file the catalog's table names, and a render below "output/", both on disk.
    void SetUp() override {
        PackageTest::SetUp();
        NewCatalog(0);
        Q4TCatalogEntry* group = Named(data.AddGroup(nullptr, U16("Tones"), U16("material"), false), "tones");
        Q4TCatalogEntry* item = Named(data.AddItem(group, U16("Item"), U16("tone"), false), "item");
        AddFile("d", ".\\data\\a.png");
        AddRefs(item, 0, {"d"});
        ASSERT_TRUE(data.Save());
        // Both files must exist, or a stamp on them would be reported as missing. The render is
        // deliberately not added to the table, so it counts only through its folder.
        for (const char* f : {"data/a.png", "output/r.png"}) Write(package + "/" + f, "x");
    }

    // A record written by hand: one "file" element per entry, its key as the text, stamped when local is
    // not empty.
    struct Entry {
        const char* key;
        // Any text counts as a stamp here: the rows use just "2030", and the whole record made by
        // hand passes with it.
        const char* local;
    };
    // Each call writes a complete document, so a table row does not build on the one before it.
    // Keys and stamps go in unescaped and must therefore hold no XML special characters.
    void HandRecord(const std::vector<Entry>& entries) const {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files><version>1.0.0</version>";
        for (const Entry& e : entries)
            xml += std::string("<file serverdate=\"2030/01/01 00:00:00\" localdate=\"") + e.local +
                   "\" hash=\"\" versionId=\"v\">" + e.key + "</file>";
        Write(package + "/files.xml", xml + "</files>\n");
    }
    // Joins the findings into one string, so a test can search for a fragment or compare with "".
    // A null pointer means no service listing is given, which differs from passing an empty list.
    std::string Findings(const std::vector<std::string>* serviceKeys = nullptr) const {
        return testkit::JoinedFindings(testkit::CheckCloudRecord(data.packageFolder, serviceKeys));
    }
};

// The record is given backslash paths such as ".\data\a.png", while the service keys read
// "data/a.png"; the two must match for an empty result. readme.txt is not on disk, but it has no
// stamp, so being named is enough.
TEST_F(CloudRecordCheckerTest, ARecordTheCatalogWroteIsWhole) {
    const std::vector<SCatalogCloudFile> files = {
        {ZTString(".\\data\\a.png"), ZTString("s"), ZTString("2030/01/01 00:00:00"), ZTString("h"), ZTString("v"), 1},
        {ZTString(".\\output\\r.png"), ZTString("s"), ZTString("2030/01/01 00:00:00"), ZTString("h"), ZTString("v"), 1},
        {ZTString(".\\readme.txt"), ZTString("s"), ZTString(), ZTString(), ZTString("v"), 0},
    };
    ASSERT_EQ(data.WriteCloudFiles(files), 1);
    const std::vector<std::string> service{"data/a.png", "output/r.png", "readme.txt"};
    EXPECT_EQ(Findings(&service), "");
}

// SetUp writes no record of its own, and a missing one is no finding, unlike a files.xml that
// cannot be read.
TEST_F(CloudRecordCheckerTest, NoRecordYetHoldsNothing) { EXPECT_EQ(Findings(), ""); }

struct Damage {
    const char* name;
    std::vector<CloudRecordCheckerTest::Entry> record;
    std::vector<std::string> service;
    // Only a fragment of the expected report; several rows stop at "lists" and leave the rest of
    // the sentence unchecked.
    const char* finding;
};

TEST_F(CloudRecordCheckerTest, EachDamagedRecordIsReportedWithItsKey) {
    const std::vector<Damage> table{
        {"a stamped file that is not there", {{"data/gone.png", "2030"}}, {},
         "record \"data/gone.png\": stamped as held, but no file is there"},
        {"a stamped render that is not there", {{"output/gone.png", "2030"}}, {},
         "record \"output/gone.png\": stamped as held, but no file is there"},
        {"a stamped key outside the table and the renders", {{"readme.txt", "2030"}}, {},
         "record \"readme.txt\": stamped as held, but the next upload lists no file under this key"},
        {"a stamped file of another top-level folder", {{"extra/x.png", "2030"}}, {},
         "record \"extra/x.png\": stamped as held, but the next upload lists"},
        {"a stamped control file of the package", {{"created.dat", "2030"}}, {},
         "record \"created.dat\": stamped as held, but the next upload lists"},
        {"a stamped key climbing out of the package", {{"../x.png", "2030"}}, {},
         "record \"../x.png\": stamped as held, but no file is there"},
        {"a service key passed over without a word", {{"data/a.png", "2030"}}, {"data/a.png", "extra/y.png"},
         "service key \"extra/y.png\": neither held nor named in the record"},
    };
    for (const Damage& d : table) {
        SCOPED_TRACE(d.name);
        HandRecord(d.record);
        const std::string findings = Findings(&d.service);
        EXPECT_NE(findings.find(d.finding), std::string::npos) << findings;
    }
    // catalog.zip is stamped below, so it needs a file on disk. readme.txt and created.dat have
    // none and pass because their stamps are empty, although the table above reports both when
    // stamped.
    Write(package + "/catalog.zip", "packed");
    HandRecord({{"data/a.png", "2030"}, {"output/r.png", "2030"}, {"readme.txt", ""}, {"created.dat", ""},
                {"catalog.zip", "2030"}});
    const std::vector<std::string> service{"data/a.png", "output/r.png", "readme.txt", "created.dat", "catalog.zip"};
    EXPECT_EQ(Findings(&service), "") << "a hand-made whole record";
    LeaveCloudRecordNotWhole("the last row leaves a record that does not read");
    Write(package + "/files.xml", "not xml");
    EXPECT_NE(Findings().find("record: files.xml does not read"), std::string::npos);
}

// A key below "output/" only by its text climbs back out: the next upload lists the renders by their place.
TEST_F(CloudRecordCheckerTest, AStampedKeyThatClimbsOutOfTheRendersIsReported) {
    LeaveCloudRecordNotWhole("the record is the damage shown");
    // The path resolves to data/a.png, which exists, so the finding can't be the one about a
    // missing file.
    HandRecord({{"output/../data/a.png", "2030"}});
    EXPECT_NE(Findings().find("record \"output/../data/a.png\": stamped as held, but the next upload lists"),
              std::string::npos);
}

// The next upload passes over a table file named "cloud.xml".
TEST_F(CloudRecordCheckerTest, AStampedTableFileTheUploadPassesOverIsReported) {
    // The file is put in the table, saved and written to disk, which leaves its name as the only
    // reason for the finding.
    AddFile("c", ".\\data\\cloud.xml");
    ASSERT_TRUE(data.Save());
    Write(package + "/data/cloud.xml", "x");
    LeaveCloudRecordNotWhole("the record is the damage shown");
    HandRecord({{"data/a.png", "2030"}, {"data/cloud.xml", "2030"}});
    EXPECT_NE(Findings().find("record \"data/cloud.xml\": stamped as held, but the next upload lists"),
              std::string::npos);
}

} // namespace
