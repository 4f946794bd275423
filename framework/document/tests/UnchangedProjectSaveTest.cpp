// A project holding a layer of every kind the test kit makes, opened and saved twenty times without an
// edit: each save writes the bytes the file was opened from, and the tool sees the same id counters.
#include <gtest/gtest.h>

#include <string>

#include "framework/document/tests/EveryLayerKindTestKit.h"

using namespace projecttest;

namespace {

class UnchangedProjectSaveTest : public EveryLayerKindFileTest {
protected:
    UnchangedProjectSaveTest() : EveryLayerKindFileTest("every.clip") {}
};

} // namespace

TEST_F(UnchangedProjectSaveTest, EveryLayerKindOpenedAndSavedTwentyTimesKeepsItsBytes) {
    BuildEveryKind();
    SaveCanvas(file, *project, canvas);
    canvas.reset();
    root.reset();
    const char* const kCounters = "SELECT group_concat(TableName || '=' || MaxIndex, ' ') FROM ElemScheme;\n";
    const char* const kLayers = "SELECT COUNT(*) FROM Layer WHERE LayerName != '';\n";
    const std::string saved = Bytes(), counters = Ask(kCounters);
    ASSERT_EQ(Ask(kLayers), "27\n");
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        {
            OpenedProject opened(file, 3);
            ASSERT_TRUE(opened.canvas);
            opened.Save();
        }
        EXPECT_EQ(Ask(kCounters), counters);
        ASSERT_TRUE(Bytes() == saved) << "the file's bytes changed";
    }
    EXPECT_EQ(Ask(kLayers), "27\n");
    EXPECT_EQ(Ask("PRAGMA integrity_check;\n"), "ok\n");
}
