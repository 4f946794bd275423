/*
 * Checks how tags are stored, tested and labelled. Database tests let the library write a file,
 * then read or alter the same file with plain SQL, so the order of write, close or save, query and
 * reopen is part of the test. The tone tests work on name lists in memory, and the label tests
 * need framework strings installed first and removed afterwards. The locale, the installed strings
 * and the mipmap reader outlive a single call, so whoever changes one has to put it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <vector>

#include "framework/db/tests/DBTestKit.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/raster/ToneScreeningName.h"
#include "framework/raster/ZTVOffscreen.h"

namespace {

using namespace Zantor;
using dbtest::DBFile;
using dbtest::FileInRoot;
using dbtest::Narrow;
using dbtest::S;
using testkit::Sqlite3;

class MaterialTagsTest : public dbtest::DBTest {
protected:
    void SetUp() override {
        DBTest::SetUp();
        // The parameter manager is made on top of the base fixture and deleted before it, so
        // teardown mirrors setup.
        CreateMaterialParameterManager();
    }
    void TearDown() override {
        DeleteMaterialParameterManager();
        // The mipmap reader is installed through a free function and captures locals of its test
        // by reference. Clearing it here covers a test that an ASSERT ends early; otherwise a
        // later open could call into dead variables.
        SetMaterialMipmapReader(nullptr);
        DBTest::TearDown();
    }
};

// Makes a fresh list with its own strings, so a test may let AddToneTags append to it.
std::shared_ptr<ZTTagNameList> Names(std::initializer_list<const char*> names) {
    auto list = std::make_shared<ZTTagNameList>();
    for (const char* n : names) list->push_back(std::make_shared<ZTString>(n));
    return list;
}

std::vector<std::string> Texts(const ZTTagNameList& list) {
    std::vector<std::string> out;
    for (const auto& n : list) out.push_back(Narrow(*n));
    return out;
}

TEST_F(MaterialTagsTest, SystemTagMappingsAreUniqueAndSharedRowsSurvive) {
    const DBFile file = FileInRoot("tags.db");
    ZTDB db;
    db.Open(kMaterialDBKind, file.path, 0);
    AddElementToSystemTag(db, S("ToneEffect"), 1);
    // Repeats the pair just added; it must create neither a second tag row nor a second map row.
    AddElementToSystemTag(db, S("ToneEffect"), 1);
    AddElementToSystemTag(db, S("Monochrome"), 1);
    AddElementToSystemTag(db, S("ToneEffect"), 2);
    // Removing a name that no tag has must leave the rows as they are; the counts below would show
    // a change.
    RemoveElementFromSystemTag(db, S("Missing"), 1);
    std::vector<std::shared_ptr<ZTSystemTagCloudItem>> items;
    EXPECT_EQ(GetSystemTagsOfElement(db, items, 1), 2);
    EXPECT_EQ(Narrow(items[0]->GetName()), "ToneEffect");
    EXPECT_EQ(Narrow(items[1]->GetName()), "Monochrome");
    db.Close();
    // Two titles, but three map rows: 1 with ToneEffect, 1 with Monochrome, 2 with ToneEffect.
    EXPECT_EQ(Sqlite3(file.host, "SELECT count(*) FROM SystemTag; SELECT count(*) FROM TableSystemTagElementMap;"),
              "2\n3\n");
    db.Open(kMaterialDBKind, file.path, 0);
    // Drops both map rows of element 1. Monochrome then has no element left and its tag row goes
    // too, while ToneEffect keeps its row and its id 1 because element 2 still uses it.
    RemoveElementFromAllSystemTags(db, 1);
    db.Close();
    EXPECT_EQ(Sqlite3(file.host, "SELECT Title FROM SystemTag; SELECT TagId, ElementId FROM TableSystemTagElementMap;"),
              "ToneEffect\n1|2\n");
}

TEST_F(MaterialTagsTest, ToneMaterialTests) {
    EXPECT_TRUE(IsMonochromeToneMaterial(*Names({"ToneEffect", "Monochrome", "ToneLine_60.0", "LayerMask"}), false));
    // Ruler is not among the names a tone may carry, so with false it spoils the answer; passing
    // true, as in the next check, lets it through. ToneLine_60.0 and LayerMask above are accepted
    // even with false.
    EXPECT_FALSE(IsMonochromeToneMaterial(*Names({"ToneEffect", "Monochrome", "Ruler"}), false));
    EXPECT_TRUE(IsMonochromeToneMaterial(*Names({"ToneEffect", "Monochrome", "Ruler"}), true));
    EXPECT_FALSE(IsMonochromeToneMaterial(*Names({"ToneEffect"}), false));
    // The tolerant flag does not turn an empty list into a tone: the required names must still be
    // there.
    EXPECT_FALSE(IsMonochromeToneMaterial(*Names({}), true));
    EXPECT_TRUE(IsGradationToneMaterial(*Names({"Gradation", "ToneEffect"}), false));
    EXPECT_FALSE(IsGradationToneMaterial(*Names({"Monochrome", "ToneEffect"}), false));
}

TEST_F(MaterialTagsTest, ToneTagNamesUseAPointWhateverTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // German writes a decimal comma, which would turn 60.0 into 60,0 in a tag name. If the locale
    // is not installed the call returns null and leaves the current one in force.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    auto noise = Names({});
    // Screening 7 turns the 30 into a noise size tag and writes no line tag; screening 1 below
    // ignores the 30 and writes the line count instead.
    AddToneTags(noise, 7, 30, 60.0, false, 0);
    auto line = Names({});
    // 65.25 is exact in binary and lies halfway between two one-decimal texts; the expected 65.2
    // has the even last digit.
    AddToneTags(line, 1, 30, 65.25, true, 40);
    AddToneTags(line, 1, 30, 65.25, true, 40);  // names are unique
    // Restored before the expectations, so that later code does not run under the German locale.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(Texts(*noise), (std::vector<std::string>{"ToneScreening_7", "ToneNoiseSize_30"}));
    EXPECT_EQ(Texts(*line), (std::vector<std::string>{"ToneScreening_1", "ToneLine_65.2", "ToneDensity_40"}));
    if (!german) GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed: checked under the C locale only";
    // A null list must be tolerated; there is nothing to compare, the call just has to return.
    AddUniqueTagName(nullptr, S("x"));
}

// A line count that is no number, or too large to write with one decimal, gives no line tag.
TEST_F(MaterialTagsTest, AToneLineCountThatCannotBeWrittenGivesNoLineTag) {
    // 1e37 and 1e300 are finite yet still refused, so a test for infinity and NaN alone would not
    // be enough. The screening and density tags must appear all the same.
    for (const double count : {1e37, 1e300, -1e40, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        auto names = Names({});
        AddToneTags(names, 1, 30, count, true, 40);
        EXPECT_EQ(Texts(*names), (std::vector<std::string>{"ToneScreening_1", "ToneDensity_40"})) << count;
    }
}

TEST_F(MaterialTagsTest, LabelsComeFromTheFrameworkPackage) {
    nettest::InstallFrameworkStrings({{0x1B00C9, "Brush pattern"}, {0x590007, "Noise"}, {0x590019, "lpi"},
                                      {0x1B003E, "Other"}, {0x1B0047, "Tone"}, {0x1B0046, "Tip"}});
    struct Case {
        const char* name;
        bool answer;
        const char* label;
    };
    // The match is by exact case: brushpattern falls through and is its own label, as Sky is.
    // ToneLine_60.0 loses its prefix and gains the installed unit text, giving 60.0lpi.
    // ToneScreening_30 has no name, so the answer is false.
    const Case cases[] = {{"BrushPattern", true, "Brush pattern"}, {"brushpattern", true, "brushpattern"},
                          {"Panel", false, "(kept)"},              {"ToneLine_60.0", true, "60.0lpi"},
                          {"ToneScreening_7", true, "Noise"},      {"ToneScreening_30", false, "(kept)"},
                          {"ToneNoiseSize_3", false, "(kept)"},    {"Sky", true, "Sky"}};
    for (const Case& c : cases) {
        // Preset so that a false answer can be seen to leave the label untouched.
        ZTString label("(kept)");
        EXPECT_EQ(GetMaterialKindLabel(label, S(c.name)), c.answer) << c.name;
        EXPECT_EQ(Narrow(label), c.label) << c.name;
    }
    ZTString label;
    // Unlike the tag labels above, an unknown content type returns false but still writes a
    // fallback text.
    EXPECT_FALSE(GetContentTypeLabel(label, 999));
    EXPECT_EQ(Narrow(label), "Other");
    EXPECT_TRUE(GetContentTypeLabel(label, 150));
    EXPECT_EQ(Narrow(label), "Tone");
    EXPECT_TRUE(GetContentTypeLabel(label, 160));
    EXPECT_EQ(Narrow(label), "Tip");
    // The label still holds Tip here; a screening number without a name must empty it.
    GetToneScreeningName(label, 25);
    EXPECT_EQ(label.GetLength(), 0);
    nettest::UninstallFrameworkStrings();
    // Starts with a stray 1 to show that the vector is replaced, not appended to. In the result
    // 170 stands ahead of the otherwise ascending types.
    std::vector<int32_t> order{1};
    GetContentTypeOrder(order);
    EXPECT_EQ(order, (std::vector<int32_t>{170, 100, 110, 120, 130, 140, 150, 160, 200, 210, 220}));
}

TEST_F(MaterialTagsTest, AMaterialReadsAndWritesItsTagLists) {
    const DBFile file = FileInRoot("tagged.mat");
    auto m = CreateMaterial(file.path, 0, 0);
    m->Save();
    // Adds both tag families by SQL after the save. Tag ids 5 and 3 differ from the map row ids,
    // so a mix-up of the two would find no title. The last map row belongs to element 9 and must
    // not be counted for this material.
    Sqlite3(file.host, "CREATE TABLE Tag (_ZT_ID INTEGER PRIMARY KEY, Title TEXT);"
                       "CREATE TABLE TableTagElementMap (_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);"
                       "INSERT INTO Tag VALUES (5, 'sky'); INSERT INTO TableTagElementMap VALUES (1, 5, 1);"
                       "CREATE TABLE SystemTag (_ZT_ID INTEGER PRIMARY KEY, Title TEXT);"
                       "CREATE TABLE TableSystemTagElementMap (_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);"
                       "INSERT INTO SystemTag VALUES (3, 'ToneEffect'); INSERT INTO TableSystemTagElementMap VALUES (1, 3, 1);"
                       "INSERT INTO TableSystemTagElementMap VALUES (2, 3, 9);");
    auto read = OpenMaterial(file.path, 1);
    ASSERT_TRUE(read);
    std::vector<std::shared_ptr<ZTTagCloudItem>> tags;
    std::vector<std::shared_ptr<ZTSystemTagCloudItem>> systemTags;
    EXPECT_EQ(read->GetTags(tags), 1);
    EXPECT_EQ(Narrow(tags[0]->GetName()), "sky");
    EXPECT_EQ(read->GetSystemTags(systemTags), 1);
    EXPECT_EQ(Narrow(systemTags[0]->GetName()), "ToneEffect");
    read->AddFolderTag(S("Trees"));
    // Folder tags compare without case, so TREES adds nothing and the first spelling stays. The
    // query below follows without a Save, so the calls themselves write to the file.
    read->AddFolderTag(S("TREES"));
    read->AddFolderTag(S("Rocks"));
    EXPECT_EQ(Sqlite3(file.host, "SELECT Title FROM FolderTag ORDER BY _ZT_ID; SELECT count(*) FROM TableFolderTagElementMap;"),
              "Trees\nRocks\n2\n");
    // Found despite the different case; its map row has to go with it, leaving one.
    read->RemoveFolderTag(S("trees"));
    std::vector<std::shared_ptr<ZTFolderTagCloudItem>> folders;
    EXPECT_EQ(read->GetFolderTags(folders), 1);
    EXPECT_EQ(Sqlite3(file.host, "SELECT count(*) FROM TableFolderTagElementMap;"), "1\n");
    // A copy is handed out, not the held item.
    folders[0]->SetTitle(S("changed"));
    // The vector still holds the renamed item. Reading Rocks at index 0 shows both that the held
    // item kept its title and that the list is refilled rather than extended.
    read->GetFolderTags(folders);
    EXPECT_EQ(Narrow(folders[0]->GetTitle()), "Rocks");
}

TEST_F(MaterialTagsTest, AnOlderFileTakesTheMipmapLevelNearestAThousand) {
    const DBFile file = FileInRoot("older.mat");
    auto m = CreateMaterial(file.path, 0, 0);
    m->Save();
    // Gives the material a column with the value 7, the id that the reader below has to receive.
    Sqlite3(file.host, "ALTER TABLE Material ADD COLUMN MaterialThumbnail INTEGER; UPDATE Material SET MaterialThumbnail = 7;");
    auto level = [](int32_t w, int32_t h) {
        auto image = ZTVOffscreen::Create();
        image->InitColor(w, h, 1);
        return image;
    };
    std::vector<uint32_t> asked;
    // Stands in for the real reader: it records the id asked for and returns three levels, each
    // twice as wide as high.
    SetMaterialMipmapReader([&](ZTDB&, const std::shared_ptr<ZTMaterial>&, uint32_t id) {
        asked.push_back(id);
        return std::vector<std::shared_ptr<ZTVOffscreen>>{level(2000, 1000), level(1000, 500), level(500, 250)};
    });
    auto older = OpenMaterial(file.path, 2);
    ASSERT_TRUE(older);
    // Exactly one request, made during the open itself and not on first use of the thumbnail.
    EXPECT_EQ(asked, std::vector<uint32_t>{7});
    ASSERT_TRUE(older->GetThumbnail());
    // A 2:1 level fitted into the 300 box gives 300 x 150.
    EXPECT_EQ(older->GetThumbnail()->GetMaster()->GetWidth(), 300);
    EXPECT_EQ(older->GetThumbnail()->GetMaster()->GetHeight(), 150);
    SetMaterialMipmapReader(nullptr);
    // Without a reader the open must still succeed, as its result is used at once, but there is no
    // thumbnail.
    EXPECT_FALSE(OpenMaterial(file.path, 2)->GetThumbnail());
    EXPECT_FALSE(OpenMaterial(file.path, 1)->GetThumbnail());
}

} // namespace
