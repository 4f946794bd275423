// The text layers' plug-in table used as a plug-in uses it: a text layer made in a folder, its first
// object filled with styled characters, a ruby, a line break, direction, placement and line spacing, and
// drawn; a parent that is no folder, null and released handles and values no record can hold.
#include <gtest/gtest.h>

#include <memory>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "framework/db/tests/DBTestKit.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTTextLayerPlugIn.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/document/tests/TextProjectTestKit.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/document/text/ZTTextObject.h"
#include "testkit/SqliteTool.h"

namespace composertest {
namespace {

using projecttest::Project;

// The face name is passed with an explicit count of 8 units, the terminator left out.
constexpr char16_t kFace[] = u"QvSquare";
constexpr int32_t kFaceUnits = 8;
constexpr uint32_t kPlacement = 2100;

// Sets up a 200 by 100 canvas and takes the function table once the base has built the project.
// Tests then work through the table as a plug-in would, and look behind the handles to check the
// text objects and layers themselves.
class TextLayerPlugInTest : public TextProjectTest {
protected:
    TextLayerPlugInTest() : TextProjectTest(200, 100) {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterTextLayerUtility();
    }
    void SetUp() override {
        TextProjectTest::SetUp();
        table = GetTextLayerFunctions();
    }
    // A character of the square face; size, then the style switches.
    void Put(ZTWrapTextObject* object, char16_t unit, double size, int32_t bold = 0, int32_t underline = 0,
             int32_t thick = 0) {
        // The fixed values at the end are checked by the tests: 0.5 comes back as the character
        // spacing, and 255, 128, 0 as the colour.
        table->AppendCharacter(object, &unit, kFace, kFaceUnits, size, bold, 0, underline, 0, 0, thick, 0.5, 255, 128,
                               0);
    }
    // Returns shared ownership, so a test can go on reading the object after its handle has been
    // released.
    std::shared_ptr<ZTTextObject> Object(ZTWrapTextObject* handle) { return handle->GetObject(); }

    STextLayerFunctionsForPlugIn* table = nullptr;
};

TEST_F(TextLayerPlugInTest, TheTableIsOneRecordOfPointerSizedSlotsHandedOutByTheKind) {
    EXPECT_EQ(GetTextLayerFunctions(), table) << "the same record each time";
    EXPECT_EQ(table->size, sizeof(STextLayerFunctionsForPlugIn));
    // The size field and eleven functions make twelve slots. Adding or removing a function changes
    // the size a plug-in sees, and this line is where that shows.
    EXPECT_EQ(table->size, 12 * sizeof(void*));
    const void* const* slots = reinterpret_cast<const void* const*>(table);
    for (int32_t i = 1; i < 12; ++i) EXPECT_NE(slots[i], nullptr) << i;
    SLayerFunctionsForPlugIn layers{};
    BuildLayerFunctionsForPlugIn(layers);
    // The general layer table hands out the same record, so a plug-in that comes by that way gets
    // identical functions.
    EXPECT_EQ(layers.TextFunctions, table);
}

TEST_F(TextLayerPlugInTest, AFolderGetsATextLayerFilledAndDrawnCharacterByCharacter) {
    // This handle lives on the stack and is not released through the table, unlike the layer and
    // text handles the table itself returns.
    ZTWrapLayer folder(root, canvas);
    // The name comes with its length, 7 units for "caption". The resolution of 144 becomes the
    // object's scale as 144 / 72 = 2.
    ZTWrapLayer* layer = table->CreateTextLayer(&folder, -1, u"caption", 7, 144.0);
    ASSERT_TRUE(layer);
    EXPECT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(std::u16string(layer->GetLayer()->GetName().GetView()), u"caption");
    EXPECT_EQ(table->IsTextLayer(layer), 1);
    ZTWrapTextObject* handle = table->GetTextObject(layer);
    ASSERT_TRUE(handle);
    auto object = Object(handle);
    EXPECT_EQ(object->GetEngineMode(), 1) << "laid out by the composer";
    EXPECT_EQ(object->GetScale(), 2.0) << "144 dots an inch";
    EXPECT_EQ(object->GetAntiAliasMode(), 1);

    // The first character fixes the font's size at 24, and sizes are then stored as percentages of
    // it: A at 24 is 100 and B at 12 is 50. Appending them the other way round would change the
    // numbers stored for both.
    Put(handle, u'A', 24, 1);
    EXPECT_EQ(object->GetFont()->GetSize(), 24.0) << "the first character sizes the font";
    EXPECT_EQ(std::u16string(object->GetFont()->GetFaceName().GetView()), kFace);
    Put(handle, u'B', 12, 0, 1);
    table->AppendLineBreak(handle);
    Put(handle, u'C', 24, 0, 0, 1);
    auto rich = object->GetRichText();
    // The line break is stored as two units, so C stands at index 4, after A, B and the two units
    // of the break. The indexes below rely on this.
    EXPECT_EQ(std::u16string(rich->GetText().GetView()), u"AB\r\nC");
    SRichCharacterAttributes a;
    ASSERT_GT(rich->GetCharacterAttributes(0, a), 0);
    // A and B differ in the lowest bit alone, which is the bold switch given for A and not for B.
    EXPECT_EQ(a.flags, 0x301);
    EXPECT_EQ(a.size, 100.0);
    EXPECT_EQ(a.red, 0xFFFF);
    // Colours are widened from 8 to 16 bits by 257, which takes 255 to 65535 exactly and 128 to
    // 32896.
    EXPECT_EQ(a.green, 128 * 257);
    EXPECT_EQ(a.scale, 1.0);
    ASSERT_GT(rich->GetCharacterAttributes(1, a), 0);
    EXPECT_EQ(a.flags, 0x300);
    EXPECT_EQ(a.size, 50.0);
    int value = 0;
    SRange range{0, 0};
    EXPECT_GT(rich->GetUnderlineRun(1, value, &range), 0);
    // A break takes the style of the character before it, so the underline covers B and both units
    // of the break. A before it and C after it have none.
    EXPECT_EQ(range.start, 1) << "the break appended after B extends B's run";
    EXPECT_EQ(rich->GetUnderlineRun(0, value), 0);
    EXPECT_EQ(rich->GetUnderlineRun(4, value), 0);
    EXPECT_GT(rich->GetShortValue14Run(4, value), 0);
    EXPECT_EQ(value, 2) << "thick outline";
    double tracking = 0;
    EXPECT_GT(rich->GetCharacterSpacingRun(4, tracking), 0);
    EXPECT_EQ(tracking, 0.5);

    const char16_t ruby[] = u"abQvSquare";
    // The units hold the ruby text and then its face name in one run, 2 and 8 units long. The last
    // two arguments are the range it is set over, characters 0 and 1.
    table->AddRuby(handle, 0, 50, 0, 0, 0, 2, kFaceUnits, ruby, 0, 2);
    SRichRubyRecord r;
    ASSERT_GT(rich->GetRichRubyRun(0, r, &range), 0);
    EXPECT_EQ(range.length, 2);
    EXPECT_EQ(r.textLength, 2);
    EXPECT_EQ(r.faceNameLength, kFaceUnits);
    EXPECT_EQ(std::u16string(r.buffer, r.buffer + 2), u"ab");

    // Applies to the text after the last break, here C at index 4. A query inside the first
    // paragraph must therefore find no run.
    table->SetLastParagraphLineSpacing(handle, 3.5);
    SRichParagraphLineSpacing spacing;
    EXPECT_EQ(rich->GetParagraphLineSpacingRun(0, spacing), 0) << "the first paragraph keeps its spacing";
    ASSERT_GT(rich->GetParagraphLineSpacingRun(4, spacing), 0);
    EXPECT_EQ(spacing.mode, 0);
    EXPECT_EQ(spacing.length, 3.5);

    // The arguments are direction, alignment kind, left, top, box width and box height. The kind
    // is not the stored value: kind 1 is stored as alignment 2, and kind 2 as alignment 1.
    table->SetDirectionAndPlace(handle, 0, 1, 5, 6, 0, 400);
    int alignment = -1;
    EXPECT_GT(rich->GetParagraphAlignmentRun(0, alignment), 0);
    EXPECT_EQ(alignment, 2) << "kind 1 centres";
    EXPECT_EQ(object->GetAutoTateChuYokoLength(), 4);
    const SSize measured = object->Measure();
    ASSERT_GT(measured.height, 0);
    // The text has to be shorter than the box for the centring below to have room. With a text 60
    // high the top would be 6 + (400 - 60) / 2 = 176.
    ASSERT_LT(measured.height, 400);
    EXPECT_EQ(object->GetFrame().left, 5);
    EXPECT_EQ(object->GetFrame().top, 6 + (400 - measured.height) / 2) << "centred down the box";
    EXPECT_EQ(object->GetFrame().right, 5 + measured.width);

    // The layer draws the text through its hook, placed where the canvas shows it.
    table->SetDirectionAndPlace(handle, 0, 1, 5, 0, 0, 0);
    EXPECT_EQ(object->GetFrame().top, 0);
    auto offscreen = layer->GetLayer()->GetRenderOffscreen();
    ASSERT_TRUE(offscreen);
    offscreen->MarkRectUpdated(0, 0, offscreen->GetWidth(), offscreen->GetHeight());
    TextDrawToRenderOffscreen(layer->GetLayer(), offscreen->GetBounds(), nullptr);
    int32_t inked = 0, outside = 0;
    const SRect frame = object->GetFrame();
    for (int32_t y = 0; y < offscreen->GetHeight(); ++y)
        for (int32_t x = 0; x < offscreen->GetWidth(); ++x)
            if (rendertest::ReadPixel(*offscreen, x, y).alpha != 0) {
                ++inked;
                // Half-open test against the frame: a pixel in column frame.right or row
                // frame.bottom already counts as outside.
                outside += x < frame.left || x >= frame.right || y < frame.top || y >= frame.bottom;
            }
    EXPECT_GT(inked, 0) << "glyphs in the layer";
    EXPECT_EQ(outside, 0);
    table->ReleaseHandle(handle);
    table->ReleaseHandle(layer);
}

// The render image's alpha values, row by row.
std::vector<uint32_t> Alphas(ZTVOffscreen& image) {
    // Alpha alone is kept, so two images compare equal when their glyph shapes match, whatever
    // their colours.
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) out.push_back(rendertest::ReadPixel(image, x, y).alpha);
    return out;
}

// Marks the whole image updated and draws it through the layer's text hook, so successive calls on
// one layer can be compared directly.
std::vector<uint32_t> Drawn(const std::shared_ptr<ZTLayer>& layer) {
    auto offscreen = layer->GetRenderOffscreen();
    offscreen->MarkRectUpdated(0, 0, offscreen->GetWidth(), offscreen->GetHeight());
    TextDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
    return Alphas(*offscreen);
}

TEST_F(TextLayerPlugInTest, ASavedTextLayerReopenedDrawsTheSameGlyphs) {
    const auto file = projecttest::FileInRoot("text.clip");
    ZTWrapLayer folder(root, canvas);
    ZTWrapLayer* layer = table->CreateTextLayer(&folder, -1, u"t", 1, 72.0);
    ASSERT_TRUE(layer);
    ZTWrapTextObject* handle = table->GetTextObject(layer);
    for (char16_t c : std::u16string(u"Ag")) Put(handle, c, 20);
    table->SetDirectionAndPlace(handle, 0, 0, 7, 9, 0, 0);
    const auto before = Drawn(layer->GetLayer());
    // Not every pixel is empty. Without this the later comparisons could succeed on two blank
    // images.
    ASSERT_NE(std::count(before.begin(), before.end(), 0u), std::ptrdiff_t(before.size())) << "glyphs drawn";
    // Placed by a half turn about the middle of the canvas (the transform is not the text kind's to store).
    auto placement = ZTResizableImageInfo::Create(1, 200, 100, 100, 50);
    placement->SetAngle(180);
    layer->GetLayer()->SetParameter(kPlacement, placement);
    const auto placed = Drawn(layer->GetLayer());
    // A half turn has to change the picture here, or the last comparison of the test would not
    // show that the placement was applied after reopening.
    ASSERT_NE(placed, before);
    ASSERT_NE(std::count(placed.begin(), placed.end(), 0u), std::ptrdiff_t(placed.size())) << "placed glyphs drawn";
    // Taken off before saving so that the file holds the plain layer. The same record is set again
    // on the reopened layer at the end.
    layer->GetLayer()->RemoveParameter(kPlacement);
    projecttest::SaveCanvas(file, *project, canvas);
    table->ReleaseHandle(handle);
    table->ReleaseHandle(layer);

    projecttest::OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto reopened = opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(0);
    ASSERT_TRUE(IsTextLayer(reopened));
    auto object = GetTextLayerManager(reopened)->GetTextObject(0);
    EXPECT_EQ(std::u16string(object->GetRichText()->GetText().GetView()), u"Ag");
    EXPECT_EQ(object->GetEngineMode(), 1);
    // This comparison must come before the content is marked stale: until then the drawing can use
    // the image that was read from the file, and afterwards it has to come from the text.
    EXPECT_EQ(Drawn(reopened), before) << "the stored image";
    // Laid out again from the stored text and attributes: the same pixels.
    object->MarkContentStale();
    EXPECT_EQ(Drawn(reopened), before) << "drawn anew";
    reopened->SetParameter(kPlacement, placement);
    EXPECT_EQ(Drawn(reopened), placed) << "through the placement";
}

// Follows an edit through a full round: save, reopen, append through the table, save again, then
// check both the stored column and a second reopening.
TEST_F(TextLayerPlugInTest, CharactersAddedToAnOpenedTextLayerAreSaved) {
    const auto file = projecttest::FileInRoot("text-edit.clip");
    ZTWrapLayer folder(root, canvas);
    ZTWrapLayer* layer = table->CreateTextLayer(&folder, -1, u"t", 1, 72.0);
    ASSERT_TRUE(layer);
    ZTWrapTextObject* handle = table->GetTextObject(layer);
    Put(handle, u'A', 20);
    table->ReleaseHandle(handle);
    table->ReleaseHandle(layer);
    projecttest::SaveCanvas(file, *project, canvas);
    // The stored text is read as hex so that binary content can be compared as a plain string.
    const std::string kText = "SELECT hex(TextLayerString) FROM Layer WHERE TextLayerString IS NOT NULL;\n";
    const std::string before = testkit::Sqlite3(file.host, kText);
    ASSERT_FALSE(before.empty());
    {
        // The inner scope ends the edited project, its database closed, before the file is read
        // with the outside tool and opened a second time.
        projecttest::OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        ZTWrapLayer reopened(opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(0), opened.canvas);
        ZTWrapTextObject* edit = table->GetTextObject(&reopened);
        ASSERT_TRUE(edit);
        // The handle comes from a layer read from the file and not from CreateTextLayer, and
        // appending through it must still mark the layer's text for saving.
        Put(edit, u'g', 20);
        table->SetTextScale(edit, 1.5);
        table->ReleaseHandle(edit);
        opened.Save();
        ASSERT_TRUE(opened.db.Close());
    }
    EXPECT_NE(testkit::Sqlite3(file.host, kText), before);
    projecttest::OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto object = GetTextLayerManager(opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(0))->GetTextObject(0);
    EXPECT_EQ(std::u16string(object->GetRichText()->GetText().GetView()), u"Ag");
}

TEST_F(TextLayerPlugInTest, VerticalTextIsCentredAcrossItsBox) {
    ZTWrapLayer folder(root, canvas);
    // A null name with length 0 is accepted, in contrast to the negative length refused in the
    // test of hostile calls.
    ZTWrapLayer* layer = table->CreateTextLayer(&folder, 0, nullptr, 0, 72.0);
    ASSERT_TRUE(layer);
    ZTWrapTextObject* handle = table->GetTextObject(layer);
    // Five characters: longer than the horizontal-in-vertical runs the placement sets.
    for (char16_t c : std::u16string(u"ABCDE")) Put(handle, c, 10);
    // For vertical text the box width of 100 is the one used for centring, and the height of 0
    // leaves the top at 20. A text 14 wide would start at 10 + (100 - 14) / 2 = 53.
    table->SetDirectionAndPlace(handle, 1, 2, 10, 20, 100, 0);
    auto object = Object(handle);
    EXPECT_TRUE(object->IsVertical());
    int alignment = -1;
    EXPECT_GT(object->GetRichText()->GetParagraphAlignmentRun(0, alignment), 0);
    EXPECT_EQ(alignment, 1) << "kind 2 ends";
    const SSize measured = object->Measure();
    ASSERT_GT(measured.width, 0);
    EXPECT_GT(measured.height, measured.width) << "five squares down";
    EXPECT_EQ(object->GetFrame().left, 10 + (100 - measured.width) / 2);
    EXPECT_EQ(object->GetFrame().top, 20);
    // Going back to horizontal swaps the roles: now the height would centre, and as it is 0 the
    // text stays at (10, 20).
    table->SetDirectionAndPlace(handle, 0, 0, 10, 20, 100, 0);
    EXPECT_FALSE(object->IsVertical());
    EXPECT_EQ(object->GetFrame().left, 10) << "across: the box width moves nothing";
    table->ReleaseHandle(handle);
    table->ReleaseHandle(layer);
}

// A break at the very end closes the last paragraph and does not open an empty one. So "ab\n" is
// one paragraph of 3 units, while in "ab\r\ncd\r\n" the last starts at 4 and is 4 long, its own
// break included.
TEST_F(TextLayerPlugInTest, TheLastParagraphIsTheOneAfterTheLastInnerBreak) {
    struct Case {
        std::u16string text;
        int32_t start, length;
    } cases[] = {{u"ab\ncd", 3, 2}, {u"ab\n", 0, 3}, {u"ab\r\ncd\r\n", 4, 4}, {u"x", 0, 1}, {u"", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        auto object = std::make_shared<ZTTextObject>();
        object->SetPlainText(ZTString(c.text));
        ZTWrapTextObject handle(object);
        table->SetLastParagraphLineSpacingRatio(&handle, 1.5);
        SRichParagraphLineSpacing spacing;
        SRange range{0, 0};
        const auto rich = object->GetRichText();
        // An empty text has no character to carry a run, so the call must leave no spacing run
        // behind.
        if (c.length == 0) {
            EXPECT_EQ(ZTRichString::RunCount(rich->GetParagraphLineSpacingRuns()), 0);
            continue;
        }
        ASSERT_GT(rich->GetParagraphLineSpacingRun(c.start, spacing, &range), 0);
        EXPECT_EQ(range.start, c.start);
        EXPECT_EQ(range.length, c.length);
        // A ratio is stored with mode 1 in the percent field, where the absolute spacing of the
        // other function has mode 0 and uses the length field.
        EXPECT_EQ(spacing.mode, 1);
        EXPECT_EQ(spacing.percent, 1.5);
        if (c.start > 0) {
            // When the last paragraph does not start the text, the spacing must not spread back to
            // the paragraph before it.
            EXPECT_EQ(rich->GetParagraphLineSpacingRun(0, spacing), 0);
        }
    }
}

TEST_F(TextLayerPlugInTest, NullReleasedAndHostileCallsChangeNothing) {
    auto raster = projecttest::AddRaster(canvas, root, "raster");
    ZTWrapLayer notFolder(raster, canvas);
    EXPECT_FALSE(table->CreateTextLayer(&notFolder, -1, nullptr, 0, 72.0));
    EXPECT_FALSE(table->CreateTextLayer(nullptr, -1, nullptr, 0, 72.0));
    ZTWrapLayer folder(root, canvas);
    EXPECT_FALSE(table->CreateTextLayer(&folder, -1, u"x", -1, 72.0));
    // The raster layer is the one child the root had before these calls, so a count of 1 shows
    // that none of the refused calls added a layer.
    EXPECT_EQ(root->GetChildCount(), 1) << "nothing made";
    EXPECT_EQ(table->IsTextLayer(&notFolder), 0);
    EXPECT_EQ(table->IsTextLayer(nullptr), 0);
    EXPECT_FALSE(table->GetTextObject(&notFolder));
    EXPECT_FALSE(table->GetTextObject(nullptr));
    const char16_t unit = u'A';
    // These calls have no result to check; the test is that they return without touching the null
    // handle.
    table->AppendCharacter(nullptr, &unit, kFace, kFaceUnits, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    table->AddRuby(nullptr, 0, 50, 0, 0, 0, 1, 0, u"a", 0, 1);
    table->AppendLineBreak(nullptr);
    table->SetDirectionAndPlace(nullptr, 1, 1, 0, 0, 10, 10);
    table->SetTextScale(nullptr, 2.0);
    table->SetLastParagraphLineSpacing(nullptr, 2.0);
    table->SetLastParagraphLineSpacingRatio(nullptr, 2.0);
    table->ReleaseHandle(nullptr);

    // A released handle is no handle.
    ZTWrapLayer* made = table->CreateTextLayer(&folder, -1, nullptr, 0, 72.0);
    ASSERT_TRUE(made);
    ZTWrapTextObject* handle = table->GetTextObject(made);
    auto object = Object(handle);
    // The test holds the object itself, so it can be read after the release. Calls with the
    // released handle must leave the text empty and the scale at 1, and releasing it a second time
    // must do nothing.
    table->ReleaseHandle(handle);
    table->AppendLineBreak(handle);
    table->SetTextScale(handle, 3.0);
    EXPECT_EQ(object->GetRichText()->GetLength(), 0);
    EXPECT_EQ(object->GetScale(), 1.0);
    table->ReleaseHandle(handle);

    ZTWrapTextObject live(object);
    // Face counts the record cannot hold name nothing; the character still comes.
    for (int32_t count : {-1, 499, 100000}) {
        // A refused face count drops the name but not the character, which is why the length is 3
        // after the three rounds and the font's face stays as it was.
        table->AppendCharacter(&live, &unit, kFace, count, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        SRichCharacterAttributes a;
        ASSERT_GT(object->GetRichText()->GetCharacterAttributes(object->GetRichText()->GetLength() - 1, a), 0);
        EXPECT_EQ(a.faceNameLength, 0) << count;
    }
    EXPECT_EQ(object->GetRichText()->GetLength(), 3);
    EXPECT_NE(std::u16string(object->GetFont()->GetFaceName().GetView()), kFace);
    // Sizes no text input takes are held to its range.
    ZTTextObject sized;
    // The object is on the stack, so the shared pointer gets a deleter that does nothing. The
    // object is declared first and so outlives the handle.
    ZTWrapTextObject sizedHandle(std::shared_ptr<ZTTextObject>(&sized, [](ZTTextObject*) {}));
    // A size of -5 is raised to 1, the lower end of the range, and the character is still taken.
    table->AppendCharacter(&sizedHandle, &unit, kFace, kFaceUnits, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(sized.GetFont()->GetSize(), 1.0);

    const int32_t before = ZTRichString::RunCount(object->GetRichText()->GetRichRubyRuns());
    // Has 500 units so that the largest accepted ruby below, 249 + 250 = 499, can be read in full.
    const std::u16string many(500, u'r');
    struct Ruby {
        const char* name;
        int32_t flags, a, b, start, length;
        const char16_t* units;
    } rubies[] = {
        {"a + b over the record", 0, 250, 250, 0, 1, many.data()},
        {"a value past 16 bits", 70000, 1, 0, 0, 1, many.data()},
        {"a negative length", 0, -1, 2, 0, 1, many.data()},
        {"no units", 0, 1, 0, 0, 1, nullptr},
        {"past the text", 0, 1, 0, 2, 5, many.data()},
        {"a negative start", 0, 1, 0, -1, 1, many.data()},
    };
    for (const Ruby& r : rubies) {
        table->AddRuby(&live, r.flags, 50, 0, 0, 0, r.a, r.b, r.units, r.start, r.length);
        // A refused ruby must leave the count of runs as it was. The text is 3 characters long
        // here, so the case starting at 2 with length 5 runs past its end.
        EXPECT_EQ(ZTRichString::RunCount(object->GetRichText()->GetRichRubyRuns()), before) << r.name;
    }
    // The longest ruby that fits, one unit shorter than the first refused case, so the two pin the
    // limit from both sides.
    table->AddRuby(&live, 0, 50, 0, 0, 0, 249, 250, many.data(), 0, 1);
    EXPECT_EQ(ZTRichString::RunCount(object->GetRichText()->GetRichRubyRuns()), before + 1) << "499 units fit";

    // Without a font nothing is appended.
    object->SetFont(nullptr);
    table->AppendCharacter(&live, &unit, kFace, kFaceUnits, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(object->GetRichText()->GetLength(), 3);
    table->ReleaseHandle(made);
}

TEST_F(TextLayerPlugInTest, AScaleIsTakenOnlyInTheStoredFormsRange) {
    ZTTextObject object;
    // The handle gets a deleter that does nothing because the object belongs to the stack.
    ZTWrapTextObject handle(std::shared_ptr<ZTTextObject>(&object, [](ZTTextObject*) {}));
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // A value outside the range leaves the scale as it was.
    const struct {
        double asked, kept;
    } cases[] = {{2.5, 2.5}, {nan, 2.5}, {1e6, 2.5}, {100.0, 100.0}, {100.001, 100.0}, {inf, 100.0},
                 {0.1, 0.1},  {0.09, 0.1}, {0.0, 0.1}, {-1.0, 0.1}, {-inf, 0.1}, {1.0, 1.0}};
    // One object goes through all cases, so their order matters: a refused value must leave what
    // the case before it left. 0.09 keeps 0.1 because 0.1 was set just before. Both ends of the
    // range, 0.1 and 100, are accepted.
    for (const auto& c : cases) {
        table->SetTextScale(&handle, c.asked);
        EXPECT_EQ(object.GetScale(), c.kept) << c.asked;
    }
}

TEST_F(TextLayerPlugInTest, ALayersResolutionGivesItsScaleOnlyInsideTheStoredRange) {
    ZTWrapLayer folder(root, canvas);
    const struct {
        double resolution, scale;
    } cases[] = {{144.0, 2.0}, {7200.0, 100.0}, {7.2, 0.1}, {1e9, 1.0}, {7200.1, 1.0}, {7.1, 1.0}, {0.0, 1.0}};
    // The scale is the resolution divided by 72, so 7200 gives 100 and 7.2 gives 0.1, the two ends
    // of the range. 7200.1 gives a little over 100 and falls back to 1, where it is not held to
    // the nearest end. The layer is made either way.
    for (const auto& c : cases) {
        ZTWrapLayer* made = table->CreateTextLayer(&folder, -1, nullptr, 0, c.resolution);
        ASSERT_TRUE(made) << c.resolution;
        ZTWrapTextObject* handle = table->GetTextObject(made);
        ASSERT_TRUE(handle) << c.resolution;
        EXPECT_EQ(Object(handle)->GetScale(), c.scale) << c.resolution;
        table->ReleaseHandle(handle);
        table->ReleaseHandle(made);
    }
}

} // namespace
} // namespace composertest
