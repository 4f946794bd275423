// The comic page's story information and page values written to project files, checked with the sqlite3
// tool and opened again.
#include <gtest/gtest.h>

#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTComicStoryInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTComicStoryInfoUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;
using testkit::Sqlite3;

namespace {

// Each call builds a new object, so a test can hand one to a canvas and compare the result with
// another that nothing has touched. The nombre values differ from the defaults that
// PartialRowsFromTheTool expects, such as font size 10.5 against 9.0 and position 2 against 5, so
// a column lost on the way shows up as a mismatch.
std::shared_ptr<ZTComicStoryInfo> SampleStory() {
    auto info = std::make_shared<ZTComicStoryInfo>();
    SComicStorySettings story;
    // The quotes and the semicolon would break a statement built by pasting the text into SQL, so
    // the name also checks that it travels as data.
    story.storyName = S("Harbour 'lights'; night");
    story.subTitle = S("Part two");
    story.useStoryIndex = 1;
    story.storyIndex = 7;
    story.storyPosition = 3;
    info->SetStory(story);
    info->SetAuthor(S("R. Quay"), 4);
    info->SetPageNumber(1, 12, 6);
    SComicNombreSettings n;
    // The settings are read first, so a field not assigned below keeps the value the object
    // started with.
    info->GetNombre(n);
    n.start = 3;
    n.font = S("Serif Bold");
    // This size, the edge width and both offsets are exact binary fractions, which lets the tests
    // compare them with EXPECT_EQ and with sqlite3's printed text, without a tolerance.
    n.fontSize = 10.5;
    n.useShown = 1;
    n.position = 2;
    n.prefix = S("p.");
    n.suffix = S("-");
    n.useHidden = 1;
    n.color = 0x112233;
    n.useEdge = 1;
    n.edgeWidth = 0.75;
    n.edgeUnit = 5;
    n.yOffset = -1.5;
    n.yOffsetUnit = 1;
    n.xOffset = 2.25;
    n.xOffsetUnit = 3;
    info->SetNombre(n);
    // ExpectSameStory doesn't look at this text; the copy test checks it by itself.
    info->KeptText(2) = S("kept");
    return info;
}

class CanvasComicStoryTest : public ProjectTest {
protected:
    // The base set-up runs first, and both registrations are in place before a test body writes or
    // opens a canvas.
    void SetUp() override {
        ProjectTest::SetUp();
        RegisterCommonParameterFactory(0);
        RegisterComicStoryInfoUtility();
    }
    // Goes through the sqlite3 tool and not the project reader, so the stored values are checked
    // independently. The answer is text: columns parted by '|', a null as nothing, a newline after
    // each row. The tests also send UPDATE statements through it and ignore the answer.
    std::string Ask(const std::string& sql) { return Sqlite3(file.host, sql); }
    // Saves a canvas with three layers: S marked as kind 1, N as kind 2 for the right page, and P
    // left plain. The flag decides only whether the story is set; the page values are written
    // either way, so a test can tell the story's columns from the page's.
    void WriteSample(bool withStory) {
        Project project;
        auto canvas = NewCanvas(project, 300, 200);
        auto root = canvas->GetLayerManager()->GetRoot();
        auto story = AddRaster(canvas, root, "S");
        auto nombre = AddRaster(canvas, root, "N");
        AddRaster(canvas, root, "P");
        story->SetParameterInt(LayerParam::kComicStoryInfoType, 1);
        nombre->SetParameterInt(LayerParam::kComicStoryInfoType, 2);
        nombre->SetParameterUInt(LayerParam::kComicStoryInfoForRightPage, 1);
        // The plain nombre flag and the double cover value are left unset on purpose: the round
        // trip test expects their columns to be missing.
        canvas->SetParameterUInt(CanvasParam::kComicStoryLayerCreated, 1);
        canvas->SetParameterUInt(CanvasParam::kComicNombreRightLayerCreated, 1);
        if (withStory) canvas->SetComicStoryInfo(CanvasParam::kComicStoryInfo, SampleStory());
        canvas->SetParameterInt(CanvasParam::kComicBindPosition, 2);
        canvas->SetParameterInt(CanvasParam::kComicPageIndex, 14);
        canvas->SetParameterUInt(CanvasParam::kComicIsLeftPage, 1);
        canvas->SetParameterUInt(CanvasParam::kComicHasComicCover, 1);
        SaveCanvas(file, project, canvas);
    }
    // The index follows the order in which WriteSample adds the layers: 0 is S, 1 is N and 2 is P.
    std::shared_ptr<ZTLayer> Layer(const std::shared_ptr<ZTCanvas>& canvas, int32_t i) {
        return canvas->GetLayerManager()->GetRoot()->GetChildAt(i);
    }

    // WriteSample, Ask and the opened projects all work on this one path. It is set while the
    // fixture is constructed, before SetUp runs.
    DBFile file = FileInRoot("comic.clip");
};

// EXPECT and not ASSERT is used throughout, so one run reports each field that differs. Numbers
// must match exactly, and the kept texts are not compared.
void ExpectSameStory(const ZTComicStoryInfo& a, const ZTComicStoryInfo& b) {
    const SComicStorySettings x = a.GetStory(), y = b.GetStory();
    EXPECT_EQ(dbtest::Narrow(x.storyName), dbtest::Narrow(y.storyName));
    EXPECT_EQ(dbtest::Narrow(x.subTitle), dbtest::Narrow(y.subTitle));
    EXPECT_EQ(x.useStoryIndex, y.useStoryIndex);
    EXPECT_EQ(x.storyIndex, y.storyIndex);
    EXPECT_EQ(x.storyPosition, y.storyPosition);
    ZTString an, bn;
    int32_t ap = 0, bp = 0;
    a.GetAuthor(an, ap);
    b.GetAuthor(bn, bp);
    EXPECT_EQ(dbtest::Narrow(an), dbtest::Narrow(bn));
    EXPECT_EQ(ap, bp);
    uint32_t au = 0, bu = 0;
    int32_t as = 0, bs = 0;
    // This overwrites ap and bp, which is fine only because the author's numbers were already
    // compared above.
    a.GetPageNumber(au, as, ap);
    b.GetPageNumber(bu, bs, bp);
    EXPECT_EQ(au, bu);
    EXPECT_EQ(as, bs);
    EXPECT_EQ(ap, bp);
    SComicNombreSettings m, n;
    a.GetNombre(m);
    b.GetNombre(n);
    EXPECT_EQ(m.start, n.start);
    EXPECT_EQ(dbtest::Narrow(m.font), dbtest::Narrow(n.font));
    EXPECT_EQ(m.fontSize, n.fontSize);
    EXPECT_EQ(m.useShown, n.useShown);
    EXPECT_EQ(m.position, n.position);
    EXPECT_EQ(dbtest::Narrow(m.prefix), dbtest::Narrow(n.prefix));
    EXPECT_EQ(dbtest::Narrow(m.suffix), dbtest::Narrow(n.suffix));
    EXPECT_EQ(m.useHidden, n.useHidden);
    EXPECT_EQ(m.color, n.color);
    EXPECT_EQ(m.useEdge, n.useEdge);
    EXPECT_EQ(m.edgeWidth, n.edgeWidth);
    EXPECT_EQ(m.edgeUnit, n.edgeUnit);
    EXPECT_EQ(m.yOffset, n.yOffset);
    EXPECT_EQ(m.yOffsetUnit, n.yOffsetUnit);
    EXPECT_EQ(m.xOffset, n.xOffset);
    EXPECT_EQ(m.xOffsetUnit, n.xOffsetUnit);
}

} // namespace

TEST_F(CanvasComicStoryTest, StoryAndPageValuesRoundTrip) {
    WriteSample(true);
    // What was never set is never written, so its column stays out of the table.
    EXPECT_EQ(Ask("SELECT count(*) FROM pragma_table_info('Canvas') WHERE name IN ('ComicNombreLayerCreated', "
                  "'ComicHasDoubleCover', 'ComicStoryNeedRefresh');\n"),
              "0\n");
    EXPECT_EQ(Ask("SELECT ComicStoryLayerCreated, ComicNombreRightLayerCreated, ComicStoryStoryName, "
                  "ComicStoryNombreFontSize, ComicStoryXPageNombreOffset, ComicStoryXPageNombreOffsetUnit, "
                  "ComicBindPosition, ComicPageIndex, ComicIsLeftPage, ComicHasComicCover FROM Canvas;\n"),
              "1|1|Harbour 'lights'; night|10.5|2.25|3|2|14|1|1\n");
    // The names limit the answer to the three sample layers. P has neither value, so its row is
    // just two separators, and S has a kind but no right page value.
    EXPECT_EQ(Ask("SELECT LayerName, ComicStoryInfoType, ComicStoryInfoForRightPage FROM Layer "
                  "WHERE LayerName IN ('S', 'N', 'P') ORDER BY LayerName;\n"),
              "N|2|1\nP||\nS|1|\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    std::shared_ptr<ZTComicStoryInfo> info;
    ASSERT_TRUE(opened.canvas->GetComicStoryInfo(CanvasParam::kComicStoryInfo, info));
    // Compared with a fresh sample, since the story that was written belonged to the project
    // inside WriteSample.
    ExpectSameStory(*SampleStory(), *info);
    uint32_t u = 0;
    int32_t i = 0;
    EXPECT_TRUE(opened.canvas->GetParameterUInt(CanvasParam::kComicNombreRightLayerCreated, u));
    EXPECT_FALSE(opened.canvas->HasParameter(CanvasParam::kComicNombreLayerCreated));
    EXPECT_TRUE(opened.canvas->GetParameterInt(CanvasParam::kComicPageIndex, i));
    EXPECT_EQ(i, 14);
    EXPECT_FALSE(opened.canvas->HasParameter(CanvasParam::kComicHasDoubleCover));
    // Read kinds carry the output attribute 3.
    EXPECT_TRUE(IsComicStoryLayer(Layer(opened.canvas, 0)));
    EXPECT_TRUE(IsComicNombreLayer(Layer(opened.canvas, 1)));
    EXPECT_EQ(IsComicRightPageLayer(Layer(opened.canvas, 1)), 1u);
    // S never got a right page value, and the helper answers 0 for it.
    EXPECT_EQ(IsComicRightPageLayer(Layer(opened.canvas, 0)), 0u);
    EXPECT_TRUE(IsLayerOutputAttribute(Layer(opened.canvas, 1), 3));
    EXPECT_FALSE(IsComicStoryLayer(Layer(opened.canvas, 2)));
}

// Follows one file through three states: no story ever set, a story added to the existing file,
// and the story removed again. Columns appear with the first story and then stay, holding nulls.
TEST_F(CanvasComicStoryTest, NoStoryWritesNoColumnAndARemovedStoryNullsEveryOne) {
    WriteSample(false);
    // The second pattern is needed because ComicStoryLayerCreated also begins with ComicStory, yet
    // it is a page value that WriteSample stores even without a story.
    EXPECT_EQ(Ask("SELECT count(*) FROM pragma_table_info('Canvas') WHERE name LIKE 'ComicStory%' AND name NOT LIKE "
                  "'%LayerCreated';\n"),
              "0\n");
    {
        // The block destroys the opened project before the tool and the next open use the file.
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        EXPECT_FALSE(opened.canvas->HasParameter(CanvasParam::kComicStoryInfo));
        opened.canvas->SetComicStoryInfo(CanvasParam::kComicStoryInfo, SampleStory());
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask("SELECT ComicStoryXPageNombreOffset FROM Canvas;\n"), "2.25\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        opened.canvas->RemoveParameter(CanvasParam::kComicStoryInfo);
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    // All 26, the horizontal offset too: no stale offsets for a later story.
    EXPECT_EQ(Ask("SELECT count(*) FROM pragma_table_info('Canvas') WHERE name LIKE 'ComicStory%' AND name NOT LIKE "
                  "'%LayerCreated';\n"),
              "26\n");
    // The bind position is still 2, so removing the story cleared its own columns and not the page
    // values beside them.
    EXPECT_EQ(Ask("SELECT ComicStoryStoryName IS NULL, ComicStoryNombreFont IS NULL, ComicStoryYPageNombreOffsetUnit IS NULL, "
                  "ComicStoryXPageNombreOffset IS NULL, ComicStoryXPageNombreOffsetUnit IS NULL, ComicBindPosition "
                  "FROM Canvas;\n"),
              "1|1|1|1|1|2\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    EXPECT_FALSE(opened.canvas->HasParameter(CanvasParam::kComicStoryInfo));
}

// Edits the saved row from outside to show that the name column decides whether there is a story,
// while other null columns fall back one by one.
TEST_F(CanvasComicStoryTest, PartialRowsFromTheTool) {
    WriteSample(true);
    // Other story columns without a name: no story.
    Ask("UPDATE Canvas SET ComicStoryStoryName = NULL;\n");
    {
        // Nothing is saved here, so the remaining story columns still hold the sample's values for
        // the second half of the test.
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        EXPECT_FALSE(opened.canvas->HasParameter(CanvasParam::kComicStoryInfo));
    }
    // A name and null nombre columns: the defaults.
    Ask("UPDATE Canvas SET ComicStoryStoryName = 'x', ComicStoryNombreFontSize = NULL, ComicStoryNombrePosition = NULL, "
        "ComicStoryNombreEdgeWidth = NULL, ComicStoryNombreEdgeUnit = NULL, ComicStoryYPageNombreOffsetUnit = NULL, "
        "ComicStoryXPageNombreOffsetUnit = NULL;\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    std::shared_ptr<ZTComicStoryInfo> info;
    ASSERT_TRUE(opened.canvas->GetComicStoryInfo(CanvasParam::kComicStoryInfo, info));
    SComicNombreSettings n;
    info->GetNombre(n);
    // The sample stored 10.5, 2, 0.75, 5, 1 and 3 in these six fields, so none of the expected
    // numbers can be a leftover.
    EXPECT_EQ(n.fontSize, 9.0);
    EXPECT_EQ(n.position, 5);
    EXPECT_EQ(n.edgeWidth, 0.5);
    EXPECT_EQ(n.edgeUnit, 2);
    EXPECT_EQ(n.yOffsetUnit, 2);
    EXPECT_EQ(n.xOffsetUnit, 2);
    // Only the unit of this offset was set to null, so the stored 2.25 stays while its unit
    // becomes 2.
    EXPECT_EQ(n.xOffset, 2.25);
    EXPECT_EQ(dbtest::Narrow(n.prefix), "p.");
}

// The destination starts with two page values that the source lacks. Copying with remove-absent
// keeps the bind position at 5 but removes the nombre flag, so the two kinds of value follow
// different rules.
TEST_F(CanvasComicStoryTest, CopiesOwnTheirStoryAndKeepAbsentPageValues) {
    Project project;
    auto source = NewCanvas(project, 50, 50);
    auto destination = NewCanvas(project, 50, 50);
    source->SetComicStoryInfo(CanvasParam::kComicStoryInfo, SampleStory());
    source->SetParameterUInt(CanvasParam::kComicStoryLayerCreated, 1);
    destination->SetParameterInt(CanvasParam::kComicBindPosition, 5);
    destination->SetParameterUInt(CanvasParam::kComicNombreLayerCreated, 1);
    ZTComicStoryInfoUtility utility;
    utility.CopyCanvasParameters(destination, source, true);
    std::shared_ptr<ZTComicStoryInfo> a, b;
    ASSERT_TRUE(source->GetComicStoryInfo(CanvasParam::kComicStoryInfo, a));
    ASSERT_TRUE(destination->GetComicStoryInfo(CanvasParam::kComicStoryInfo, b));
    // The pointers must differ: with a shared object, an edit to one canvas's story would also
    // change the other's.
    EXPECT_NE(a, b);
    ExpectSameStory(*a, *b);
    EXPECT_EQ(dbtest::Narrow(b->KeptText(2)), "kept");
    int32_t bind = 0;
    EXPECT_TRUE(destination->GetParameterInt(CanvasParam::kComicBindPosition, bind));
    EXPECT_EQ(bind, 5);
    EXPECT_FALSE(destination->HasParameter(CanvasParam::kComicNombreLayerCreated));
    // A source without a story leaves the destination's, also with remove-absent.
    auto empty = NewCanvas(project, 50, 50);
    // The destination still holds the story from the first copy, which this second copy must not
    // clear.
    utility.CopyCanvasParameters(destination, empty, true);
    EXPECT_TRUE(destination->HasParameter(CanvasParam::kComicStoryInfo));
}
