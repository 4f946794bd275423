// The scenario tables' declarations: the order they enter a document's schemes, declaring twice, their
// links and columns as the file stores them.
#include <gtest/gtest.h>

#include <string>

#include "framework/document/animation/ZTScenarioTables.h"
#include "framework/document/tests/CanvasItemTestKit.h"

namespace {

using namespace itemtest;

class ScenarioTablesTest : public ItemsTest {};

// Joins the table names in the array's own order, with a comma after each one, so the expected
// texts end in a comma.
std::string Names(const ZTElementSchemeArray& schemes) {
    std::string names;
    for (const auto& scheme : schemes.GetSchemes()) names += Narrow(scheme->GetTableName()) + ",";
    return names;
}

} // namespace

TEST_F(ScenarioTablesTest, LinkedTablesComeFirstAndDeclaringAgainAddsNothing) {
    auto schemes = ZTElementSchemeArray::Create();
    // The time line declares its own scheme before the scenario's.
    auto timeLine = schemes->FindOrAdd(S("TimeLine"), 0);
    auto scenario = DeclareScenarioTable(schemes);
    ASSERT_TRUE(scenario);
    // The tables that Scenario links to come before it: SpeechSynthesis, the cast and the set.
    // Scenario itself is last.
    EXPECT_EQ(Names(*schemes), "TimeLine,SpeechSynthesis,SituationCast,SituationSet,Scenario,");
    const size_t columns = scenario->GetParameters().size();
    // A repeated declaration hands back the existing scheme. Column count and table order are
    // compared as well, since doubled columns would not show in the names.
    EXPECT_EQ(DeclareScenarioTable(schemes), scenario);
    EXPECT_EQ(DeclareSituationSetTable(schemes), schemes->Find(S("SituationSet")));
    EXPECT_EQ(DeclareSituationCastTable(schemes), schemes->Find(S("SituationCast")));
    EXPECT_EQ(scenario->GetParameters().size(), columns);
    EXPECT_EQ(Names(*schemes), "TimeLine,SpeechSynthesis,SituationCast,SituationSet,Scenario,");
    EXPECT_FALSE(DeclareScenarioTable(nullptr));
}

TEST_F(ScenarioTablesTest, TheFileStoresTheColumnsLinksAndSpellings) {
    {
        auto schemes = ZTElementSchemeArray::Create();
        // Declared here because NextTimeLine links to this table.
        schemes->FindOrAdd(S("TimeLine"), 0);
        ASSERT_TRUE(DeclareScenarioTable(schemes));
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        schemes->WriteSchemes(db, false);
        // The file is closed before it is queried, so the query sees the finished write.
        ASSERT_TRUE(db.Close());
    }
    // The labels are matched letter by letter as they are stored, so a respelled column would drop
    // out of the result. NextScenario links back to its own table.
    EXPECT_EQ(Ask("SELECT TableName, ElemType FROM ElemScheme WHERE TableName IN ('Scenario', 'SituationSet', "
                  "'SituationCast') ORDER BY TableName;\n"
                  "SELECT LabelName, DataType, Flag, LockType, LockSpecified, LinkTable FROM ParamScheme WHERE LabelName "
                  "IN ('NextTimeLine', 'NextScenario', 'FirstCast', 'SpeakParam', 'RenderingLightRecieved', "
                  "'RenderingAlphaTestEnabl', 'ScenarioUuid', 'Face') ORDER BY LabelName;\n"),
              "Scenario|2048\nSituationCast|0\nSituationSet|0\n"
              "Face|3|0|0|0|\n"
              "FirstCast|1|4|1|0|SituationCast\n"
              "NextScenario|1|6|4|1024|Scenario\n"
              "NextTimeLine|1|4|4|1024|TimeLine\n"
              "RenderingAlphaTestEnabl|1|0|0|0|\n"
              "RenderingLightRecieved|1|0|0|0|\n"
              "ScenarioUuid|4|0|0|0|\n"
              "SpeakParam|1|4|1|0|SpeechSynthesis\n");
}
