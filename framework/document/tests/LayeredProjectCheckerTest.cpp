// The layered project checker against project files damaged by hand with the sqlite3 tool, one row per
// invariant, and against projects the canvas saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/document/tests/ProjectTestKit.h"
#include "testkit/CheckerFindings.h"
#include "testkit/LayeredProjectChecker.h"
#include "testkit/SqliteTool.h"

using namespace projecttest;

namespace {

// Damages one saved project at a time and matches the text the checker returns. The fixture saves
// a small layer tree to one file, Run changes that file with SQL, and Findings lets the checker
// read it from disk again and joins what it found, an empty string meaning whole. The
// parameterised suite built on this fixture takes one Damage row per test and turns layer names in
// its texts into ids. Those ids are read from the same tables the SQL then damages, so the order
// is save, fill in, damage, check.
class LayeredProjectCheckerTest : public ProjectTest {
protected:
    // Root: F (A bottom, B top), C.
    void WriteSample() {
        Project project;
        auto canvas = NewCanvas(project, 64, 64);
        auto root = canvas->GetLayerManager()->GetRoot();
        auto f = AddFolder(canvas, root, "F");
        AddRaster(canvas, f, "A");
        AddRaster(canvas, f, "B");
        AddRaster(canvas, root, "C");
        SaveCanvas(file, project, canvas);
    }
    // The tool ends its output with a newline, which has to go before the id can stand inside SQL
    // or an expected message. A name without a row gives an empty string. The name goes into the
    // SQL literal unescaped, so it must hold no quote.
    std::string IdOf(const char* name) {
        std::string id = testkit::Sqlite3(file.host, std::string("SELECT MainId FROM Layer WHERE LayerName = '") + name + "';\n");
        if (!id.empty() && id.back() == '\n') id.pop_back();
        return id;
    }
    // Damage goes through here so that the fixture is told the project is left not whole before
    // the file changes.
    void Run(const std::string& sql) {
        LeaveProjectsNotWhole("the test damages its project by hand");
        testkit::Sqlite3(file.host, sql);
    }
    std::string Findings() { return testkit::JoinedFindings(testkit::CheckLayeredProject(file.host)); }

    DBFile file = FileInRoot("p.clip");
};

TEST_F(LayeredProjectCheckerTest, ASavedProjectPassesAndSoDoesItsSecondSave) {
    WriteSample();
    EXPECT_EQ(Findings(), "");
    {
        // The inner block ends the opened project's life before the checker reads the file again.
        // The added layer makes the second save write a changed tree instead of repeating the
        // first.
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        AddRaster(opened.canvas, opened.canvas->GetLayerManager()->GetRoot(), "D");
        opened.Save();
    }
    EXPECT_EQ(Findings(), "");
}

// One kind of damage and the message it must cause. Both sql and finding may hold the
// placeholders, since a message names layers by ids known only once the sample is saved.
struct Damage {
    const char* name;
    // SQL with {A}, {B}, {C}, {F}, {root} standing for the MainIds of those layers.
    const char* sql;
    // Only a part of the joined findings, so a row also passes when its damage causes further
    // findings.
    const char* finding;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

class LayeredProjectDamageTest : public LayeredProjectCheckerTest, public ::testing::WithParamInterface<Damage> {
protected:
    // Must run while the file is still whole: a row that sets CanvasRootFolder to 9997 would
    // otherwise change what {root} stands for, and a dropped or altered row could no longer be
    // looked up.
    std::string Filled(std::string text) {
        for (const char* name : {"A", "B", "C", "F"}) {
            const std::string key = std::string("{") + name + "}";
            // The search starts from the front after each replacement. It ends because an id is
            // digits and never brings a new brace into the text.
            for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), IdOf(name));
        }
        const std::string root = testkit::Sqlite3(file.host, "SELECT CanvasRootFolder FROM Canvas;\n");
        for (size_t at; (at = text.find("{root}")) != std::string::npos;)
            text.replace(at, 6, root.substr(0, root.size() - 1));
        return text;
    }
};

TEST_P(LayeredProjectDamageTest, IsReportedWithItsPlace) {
    WriteSample();
    // Filled in ahead of the damage, as is the SQL in the next statement, whose argument is
    // complete before Run starts.
    const std::string expected = Filled(GetParam().finding);
    Run(Filled(GetParam().sql));
    const std::string findings = Findings();
    // Searched for, not compared whole, because one broken link can cause several findings. With
    // F's next link set to 0, for example, C is no longer reached although C's own row is
    // untouched.
    EXPECT_NE(findings.find(expected), std::string::npos) << "wanted: " << expected << "\nfound:\n" << findings;
}

// The counter value 4294967396 is 2^32 + 100; cut to 32 bits it would read as 100, but the row
// expects 0. In the label loop 1 leads to 2 and 2 back to 1, so the finding is placed at label 2,
// whose link closes the loop. Object 7 carries B's id but hangs on A's chain, and is still
// expected as unreached: a chain counts only for its own layer. Tests are named by index because
// GoogleTest allows no spaces or commas in a parameter name.
INSTANTIATE_TEST_SUITE_P(
    OneRowPerInvariant, LayeredProjectDamageTest,
    ::testing::Values(
        Damage{"a sibling link that names nothing", "UPDATE Layer SET LayerNextIndex = 9999 WHERE LayerName = 'B';",
               "layer {B}: link to layer 9999 names no row"},
        Damage{"a child link that names nothing", "UPDATE Layer SET LayerFirstChildIndex = 9998 WHERE LayerName = 'C';",
               "layer {C}: link to layer 9998 names no row"},
        Damage{"a link back to a row read before", "UPDATE Layer SET LayerNextIndex = {A} WHERE LayerName = 'C';",
               "layer {C}: link to layer {A} reaches it a second time"},
        Damage{"rows no link reaches", "UPDATE Layer SET LayerNextIndex = 0 WHERE LayerName = 'F';",
               "layer {C} of canvas"},
        Damage{"a root that names no row", "UPDATE Canvas SET CanvasRootFolder = 9997;",
               "root: link to layer 9997 names no row"},
        Damage{"no root at all", "UPDATE Canvas SET CanvasRootFolder = 0;", ": no root folder"},
        Damage{"a counter below an id in use", "UPDATE ElemScheme SET MaxIndex = 1 WHERE TableName = 'Layer';",
               "counter of Layer: 1 is below id"},
        Damage{"a counter past every id, which the open reads as none",
               "UPDATE ElemScheme SET MaxIndex = 4294967396 WHERE TableName = 'Layer';",
               "counter of Layer: 0 is below id"},
        Damage{"an object chain that names nothing",
               "ALTER TABLE Layer ADD COLUMN FirstLayerObject INTEGER;"
               "CREATE TABLE LayerObject(MainId INTEGER, LayerId INTEGER, ObjectNext INTEGER);"
               "UPDATE Layer SET FirstLayerObject = 7 WHERE LayerName = 'A';",
               "layer {A} objects: link to object 7 names no row"},
        Damage{"an object of another layer reached by a layer's chain",
               "ALTER TABLE Layer ADD COLUMN FirstLayerObject INTEGER;"
               "CREATE TABLE LayerObject(MainId INTEGER, LayerId INTEGER, ObjectNext INTEGER);"
               "INSERT INTO LayerObject(MainId, LayerId, ObjectNext) VALUES (7, {B}, 0);"
               "UPDATE Layer SET FirstLayerObject = 7 WHERE LayerName = 'A';",
               "object 7 of layer {B}: reached by no link"},
        Damage{"a label chain that loops",
               "CREATE TABLE TimeLine(MainId INTEGER, LabelFirstIndex INTEGER);"
               "CREATE TABLE TimeLineLabel(MainId INTEGER, LabelNextIndex INTEGER);"
               "INSERT INTO TimeLine VALUES (1, 1); INSERT INTO TimeLineLabel VALUES (1, 2), (2, 1);",
               "label 2: link to label 1 reaches it a second time"},
        Damage{"a layer row of a canvas that is not there", "INSERT INTO Layer(MainId, CanvasId) VALUES (9990, 77);",
               "layer 9990 of canvas 77: reached by no link"},
        Damage{"a guide chain that loops",
               "CREATE TABLE IF NOT EXISTS SpecialRulerManager(MainId INTEGER, FirstGuide INTEGER);"
               "CREATE TABLE IF NOT EXISTS RulerGuide(MainId INTEGER, NextIndex INTEGER);"
               "INSERT INTO SpecialRulerManager(MainId, FirstGuide) VALUES (1, 1);"
               "INSERT INTO RulerGuide(MainId, NextIndex) VALUES (1, 2), (2, 1);",
               "guide 2: link to guide 1 reaches it a second time"},
        Damage{"a guide no ruler list reaches",
               "CREATE TABLE IF NOT EXISTS SpecialRulerManager(MainId INTEGER, FirstGuide INTEGER);"
               "CREATE TABLE IF NOT EXISTS RulerGuide(MainId INTEGER, NextIndex INTEGER);"
               "INSERT INTO SpecialRulerManager(MainId, FirstGuide) VALUES (1, 1);"
               "INSERT INTO RulerGuide(MainId, NextIndex) VALUES (1, 0), (5, 0);",
               "guide 5: reached by no link"},
        Damage{"a label no time line reaches",
               "CREATE TABLE TimeLine(MainId INTEGER, LabelFirstIndex INTEGER);"
               "CREATE TABLE TimeLineLabel(MainId INTEGER, LabelNextIndex INTEGER);"
               "INSERT INTO TimeLine VALUES (1, 1); INSERT INTO TimeLineLabel VALUES (1, 0), (5, 0);",
               "label 5: reached by no link"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return "Row" + std::to_string(info.index); });

TEST_F(LayeredProjectCheckerTest, AFileThatIsNoProjectIsReported) {
    WriteSample();
    // With the whole table gone the checker must still return a finding, worded as for a project
    // without canvas rows, instead of failing on the query.
    Run("DROP TABLE Canvas;");
    EXPECT_NE(Findings().find("project: no canvas rows"), std::string::npos) << Findings();
}

} // namespace

namespace {

// A folder chain deeper than any stack holds frames for, each row the only child of the one before.
TEST_F(LayeredProjectCheckerTest, ATreeOfAnyDepthIsWalkedWithoutRunningOutOfStack) {
    WriteSample();
    // Row i gets id 100000 + i and the first child 100001 + i, which is the id of row i + 1:
    // 100001 leads to 100002, and so on to 500000, whose child is 0. The rows take C's canvas id
    // and C's child link leads to the first of them, so they are reached and belong to a canvas.
    // The counter is raised to 500000, the largest id, or the checker would report it as below an
    // id in use.
    Run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
        "INSERT INTO Layer(MainId, CanvasId, LayerNextIndex, LayerFirstChildIndex) "
        "SELECT 100000 + i, (SELECT CanvasId FROM Layer WHERE LayerName = 'C'), 0, "
        "CASE WHEN i < 400000 THEN 100001 + i ELSE 0 END FROM n;"
        "UPDATE Layer SET LayerFirstChildIndex = 100001 WHERE LayerName = 'C';"
        "UPDATE ElemScheme SET MaxIndex = 500000 WHERE TableName = 'Layer';");
    // Depth alone is no damage, so the walk must both finish and find nothing.
    EXPECT_EQ(Findings(), "");
}

} // namespace
