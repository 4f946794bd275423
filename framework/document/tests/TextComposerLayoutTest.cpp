/*
 * Checks the geometry a composer gives its words, as literal boxes written
 * {left,top,right,bottom}. Text and runs go into the fixture's input, Sync turns them into the
 * composer's words, and Layout then fills in their boxes and the bounds, so Layout has to come
 * after Sync. Composers are local to a test or table row; one is reused just where kept measures
 * or repeated layouts are the subject. The last test takes its expected lengths from a Python
 * script that reads the font files.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/tests/ComposerTestKit.h"
#include "testkit/PythonOracle.h"

namespace composertest {
namespace {

// The square face: A advances 1000 units with ink 100..900, B 600; ascent 880, descent 120. At 25 points
// and the oversampling factor 4, A is a cell of 25 x 25 pixels with descent 3.
class ComposerLayoutTest : public ComposerTest {
protected:
    // Synchronises and lays out; the word boxes.
    std::vector<SRect> Boxes(ZTQVText& composer, SRect& bounds, int32_t expected = 1) {
        // Layout places the words that Sync made, so the boxes are copied out after both and stay
        // usable when a later edit replaces the words.
        Sync(composer);
        SRect full{};
        EXPECT_EQ(composer.Layout(bounds, full), expected);
        std::vector<SRect> out;
        for (const auto& w : composer.words) out.push_back(w->box);
        return out;
    }
};

std::string Show(const std::vector<SRect>& boxes) {
    std::ostringstream s;
    for (const SRect& r : boxes) s << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
    return s.str();
}

std::string Show(const SRect& r) { return Show(std::vector<SRect>{r}); }

TEST_F(ComposerLayoutTest, AnEmptyComposerLeavesTheRectanglesAlone) {
    ZTQVText composer;
    SRect bounds{1, 2, 3, 4}, full{5, 6, 7, 8};
    // 0 reports that nothing was laid out; the values put in beforehand show that neither
    // rectangle is even cleared.
    EXPECT_EQ(composer.Layout(bounds, full), 0);
    EXPECT_EQ(Show(bounds), "{1,2,3,4}");
    EXPECT_EQ(Show(full), "{5,6,7,8}");
}

struct LayoutCase {
    const char* name;
    int style;
    double size;
    std::u16string text;
    std::function<void(ZTRichTextInput&, ZTRichString&)> runs;
    std::string boxes;
    std::string bounds;
};

TEST_F(ComposerLayoutTest, SquareFaceTable) {
    // At 25 points A is 25 wide and B 600/1000 x 25 = 15, so AB ends at 40. A break takes a third
    // of the size with the fraction dropped: 8 at 25 points, 6 at 20, 16 at 50. It counts in the
    // bounds but not in the alignment: the centred row compares lengths of 100 and 110, while its
    // bounds are 100 + 16 = 116 wide.
    const LayoutCase cases[] = {
        // A lone break: a third of its measured width, one line high.
        {"lone break", 0, 25, u"\n", nullptr, "{0,0,8,25}", "{0,0,8,25}"},
        {"A B", 0, 25, u"AB", nullptr, "{0,0,25,25}{25,0,40,25}", "{0,0,40,25}"},
        // Percentage 150 on line 1: half of line 0's 20 pixels between them.
        {"percentage 150", 0, 20, u"A\nA",
         [](auto&, auto& r) { r.SetParagraphLineSpacingRun(SRange{0, 3}, 0, 1, 0.0, 150.0); },
         "{0,0,20,20}{20,0,26,20}{0,30,20,50}", "{0,0,26,50}"},
        // Spacing -1000 closes the gap by the line's height only.
        {"spacing -1000", 0, 20, u"A\nA",
         [](auto&, auto& r) { r.SetParagraphLineSpacingRun(SRange{2, 1}, 0, 0, -1000.0, 100.0); },
         "{0,0,20,20}{20,0,26,20}{0,0,20,20}", "{0,0,26,20}"},
        // Sizes 25 and 50 on one baseline: 47 - 3 = 50 - 6.
        {"one baseline", 0, 25, u"AA",
         [](auto&, auto& r) {
             // The second A is 50 high with descent 6, which puts the baseline at 44. The first,
             // 25 high with descent 3, ends at 44 + 3 = 47 and starts at 22.
             SRichCharacterAttributes big;
             big.size = 50;
             r.SetCharacterAttributesRun(SRange{1, 1}, 0, big);
         },
         "{0,22,25,47}{25,0,75,50}", "{0,0,75,50}"},
        // Vertical columns run right to left; upright cells are one pixel wider than measured.
        {"two columns", ZTFont::kStyleVertical, 25, u"A\nA", nullptr, "{26,0,52,25}{26,25,52,33}{0,0,26,25}",
         "{0,0,52,33}"},
        // Line 0 is 10 pixels narrower than line 1 and centred: 5 to the right.
        {"centred by 5", 0, 50, u"AA\nABB",
         [](auto&, auto& r) { r.SetParagraphAlignmentRun(SRange{0, 3}, 0, 2); },
         "{5,0,55,50}{55,0,105,50}{105,0,121,50}{0,50,50,100}{50,50,80,100}{80,50,110,100}", "{0,0,116,100}"},
        // Right-aligned (end) on line 1.
        {"end", 0, 50, u"ABB\nAA",
         [](auto&, auto& r) { r.SetParagraphAlignmentRun(SRange{4, 2}, 0, 1); },
         "{0,0,50,50}{50,0,80,50}{80,0,110,50}{110,0,126,50}{10,50,60,100}{60,50,110,100}", "{0,0,126,100}"},
        // A ruby twice as wide as its base at the start of the line moves the text right by its overhang and
        // takes its thickness (50 pixels at the factor) above the line.
        {"ruby overhang", 0, 25, u"B",
         [](auto&, auto& r) { r.SetRichRubyRun(SRange{0, 1}, 0, Ruby(u"AA", 1, 0, 50)); }, "{5,12,20,37}",
         "{0,0,25,37}"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        input = MakeInput(c.style, c.size);
        SetText(c.text);
        // Runs go in after the text because their ranges count its characters; null means plain
        // text.
        if (c.runs) c.runs(*input, Rich());
        ZTQVText composer;
        SRect bounds{};
        // In the ruby row, AA at half size is 2 x 12.5 = 25 wide over a B of 15, so B starts at
        // (25 - 15) / 2 = 5; the thickness of 50 / 4 = 12.5 puts its top at 12.
        EXPECT_EQ(Show(Boxes(composer, bounds)), c.boxes);
        EXPECT_EQ(Show(bounds), c.bounds);
    }
}

TEST_F(ComposerLayoutTest, SpacingsNoLineCanTakeAreHeldToTheLayoutsExtent) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double spacing;
        const char* second;
    } cases[] = {
        {30.0, "{0,50,20,70}"},         {1e12, "{0,10020,20,10040}"}, {1e300, "{0,10020,20,10040}"},
        {inf, "{0,10020,20,10040}"},    {-1e12, "{0,0,20,20}"},       {-inf, "{0,0,20,20}"},
        {std::numeric_limits<double>::quiet_NaN(), "{0,20,20,40}"},
    };
    for (const auto& c : cases) {
        input = MakeInput(0, 20);
        SetText(u"A\nA");
        ZTQVText composer;
        Sync(composer);
        // Written into the composer after Sync, past the run records, so that Layout itself meets
        // the value.
        composer.lineSpacing[1] = c.spacing;
        SRect bounds{}, full{};
        ASSERT_EQ(composer.Layout(bounds, full), 1) << c.spacing;
        EXPECT_EQ(Show(composer.words[2]->box), c.second) << c.spacing;
        // The bounds stop at 10000 even where the word's box lies beyond, at 10020.
        EXPECT_LE(bounds.bottom, 10000) << c.spacing;
    }
}

TEST_F(ComposerLayoutTest, AnUnchangedTextLaysOutAlikeEveryTime) {
    // Fractional sizes, an italic run, a ruby and both LF and CR LF bring in rounding and
    // sub-pixel offsets, where a layout that fed its own results back in would drift.
    input = MakeInput(0, 17.3);
    SetText(u"AB\u3042\u3001B\nA\u3044BA\r\n\u300CAB\u300D");
    SRichCharacterAttributes other;
    other.size = 9.7;
    other.flags = ZTQVTextWord::kItalic;
    Rich().SetCharacterAttributesRun(SRange{2, 3}, 0, other);
    Rich().SetRichRubyRun(SRange{6, 2}, 0, Ruby(u"AB", 1, 4, 50));
    for (int style : {0, ZTFont::kStyleVertical}) {
        SCOPED_TRACE(style);
        input->SetFont(ZTFont(ZTString("QvSquare"), 17.3, style));
        ZTQVText composer;
        Sync(composer);
        SRect bounds{}, full{};
        ASSERT_EQ(composer.Layout(bounds, full), 1);
        std::vector<std::vector<double>> first;
        for (const auto& w : composer.words)
            first.push_back({double(w->box.left), double(w->box.top), double(w->box.right), double(w->box.bottom),
                             w->subPixelX, w->subPixelY});
        for (int again = 0; again < 3; ++again) {
            SRect b2{}, f2{};
            ASSERT_EQ(composer.Layout(b2, f2), 1);
            EXPECT_EQ(Show(b2), Show(bounds));
            EXPECT_EQ(Show(f2), Show(full));
            for (size_t i = 0; i < composer.words.size(); ++i) {
                const auto& w = composer.words[i];
                // The doubles are compared exactly: equal input has to give equal arithmetic, so
                // there is no tolerance to hide a small drift.
                EXPECT_EQ(first[i], (std::vector<double>{double(w->box.left), double(w->box.top), double(w->box.right),
                                                         double(w->box.bottom), w->subPixelX, w->subPixelY}))
                    << "word " << i;
            }
        }
    }
}

TEST_F(ComposerLayoutTest, MeasuredWordsSurviveAnEditElsewhere) {
    SetText(u"ABA");
    ZTQVText composer;
    SRect bounds{};
    Boxes(composer, bounds);
    // The composer is already measured when B arrives. The old words have to keep 25, 15 and 25
    // for the new one to stand at 65 and end at 80.
    Rich().AppendText(u"B", 1);
    const auto boxes = Boxes(composer, bounds);
    EXPECT_EQ(Show(boxes), "{0,0,25,25}{25,0,40,25}{40,0,65,25}{65,0,80,25}");
    EXPECT_EQ(composer.words[3]->measuredWidth, 15);
}

// Line lengths of the system faces against fontTools' advances at the size: within a pixel per character.
const char* const kAdvances = R"PY(
import sys
from fontTools.ttLib import TTFont
for line in sys.stdin:
    path, size, *codes = line.split()
    f = TTFont(path)
    upem = f['head'].unitsPerEm
    cmap = f.getBestCmap()
    print(repr(sum(float(size) * f['hmtx'][cmap.get(int(c), '.notdef')][0] / upem for c in codes)))
)PY";

TEST_F(ComposerLayoutTest, SystemFacesLineLengthsFollowTheirAdvances) {
    struct Case {
        const char* face;
        const char* file;
        std::u16string text;
    };
    const Case cases[] = {{"DejaVu Sans", testkit::kDejaVuSansFile, u"Typeface Wave, fjord: 1.5% off"},
                          {"IPAGothic", testkit::kIpaGothicFile, u"\u65E5\u672C\u8A9E\u306E\u6F22\u5B57\u3068abc"}};
    const double size = 17.5;
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        // The script splits the line at spaces, so the path must not contain one, and the size
        // written here must match the constant above. The decimal code units equal the code points
        // because both texts stay within the BMP.
        std::string line = std::string(c.file) + " 17.5";
        for (char16_t u : c.text) line += " " + std::to_string(int(u));
        lines.push_back(line);
    }
    const auto answers = testkit::RunPython(kAdvances, lines);
    ASSERT_EQ(answers.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(cases[k].face);
        for (int32_t smoothing : {0, 2}) {
            input = MakeInput(0, size);
            input->SetFont(ZTFont(ZTString(cases[k].face), size, 0));
            input->SetAntiAlias(smoothing);
            SetText(cases[k].text);
            ZTQVText composer;
            SRect bounds{};
            Boxes(composer, bounds);
            // A fallback face would bring other advances, so the script's sum applies only if the
            // named face served the whole text.
            for (const auto& w : composer.words) EXPECT_EQ(w->faceNameUsed.GetView(), ZTString(cases[k].face).GetView());
            const double expected = std::stod(answers[k]);
            // The line starts at 0, so the last box's right edge is its length. One pixel per
            // character is allowed for rounding: 30 for the Latin text, 10 for the Japanese one.
            EXPECT_NEAR(double(composer.words.back()->box.right), expected, double(cases[k].text.size()));
        }
    }
}

} // namespace
} // namespace composertest
