// Drawing of the attributed-text engine through a recording context: visible lines only, control marks,
// selections over frames, underlines, ruby and emphasis marks, upright runs of a tall face.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "framework/ui/tests/RichInputTestKit.h"
#include "testkit/RecordingGraphicContext.h"

namespace {

using namespace Zantor;
using namespace richinput;

class RichDrawing : public RichFixture {
protected:
    void SetUp() override {
        RichFixture::SetUp();
        context.recordText = true;
    }
    // The recorded calls whose first word is the kind.
    std::vector<std::string> Calls(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& c : context.calls)
            if (c.compare(0, kind.size() + 1, kind + " ") == 0) out.push_back(c);
        return out;
    }
    // The text of a text call (its fifth word for runs, fourth for plain text).
    static std::string TextOf(const std::string& call) {
        std::istringstream in(call);
        std::string kind, x, y, length, text;
        in >> kind >> x >> y;
        if (kind != "T") in >> length;
        in >> text;
        return text;
    }
    static SRect RectOf(const std::string& fill) {
        std::istringstream in(fill);
        std::string kind;
        SRect r;
        in >> kind >> r.left >> r.top >> r.right >> r.bottom;
        return r;
    }

    testkit::RecordingGraphicContext context;
};

TEST_F(RichDrawing, AClipOfThreeLinesDrawsThoseLinesOnly) {
    std::u16string text;
    for (int i = 0; i < 5000; ++i) {
        char16_t line[8];
        line[0] = u'L';
        for (int d = 0, v = i; d < 4; ++d, v /= 10) line[4 - d] = char16_t(u'0' + v % 10);
        text.append(line, 5);
        text += u'\n';
    }
    Set(text);
    input->SetShowControlMarks(0);
    ASSERT_EQ(input->GetLineCount(), 5001);
    input->DrawContent(context, 0, 0, SRect{0, 23 * 4990, 400, 23 * 4993}, 1, 1.0);
    std::vector<std::string> texts;
    for (const auto& c : context.calls) texts.push_back(TextOf(c));
    EXPECT_EQ(texts, (std::vector<std::string>{"L4990", "L4991", "L4992"}));
}

TEST_F(RichDrawing, ControlMarksAreThePartsRectangles) {
    input->SetLineSpacing(0);
    input->SetFont(texttest::TestFont());
    Set(u"ab\n");
    input->DrawContent(context, 0, 0, SRect{0, 0, 400, 300}, 1, 1.0);
    // A line of extent 20: the bar at y + 13, after "ab" (x 20).
    EXPECT_EQ(Calls("F"), (std::vector<std::string>{"F 21 13 27 14 160 160 160 255", "F 22 12 23 15 160 160 160 255",
                                                    "F 23 11 24 16 160 160 160 255", "F 27 8 28 14 160 160 160 255"}));
    context.calls.clear();
    Vertical(true);
    input->SetLineSpacing(0);
    input->SetFont(texttest::TestFont(true));
    Set(u"ab\f");
    input->DrawContent(context, 0, 0, SRect{-400, 0, 0, 300}, 1, 1.0);
    // The frame-break mark of a vertical line of extent 20 at x -20, y 20.
    const int32_t f = -20 + (20 - 10) / 2, g = 20 + 1;
    std::vector<std::string> expected = {
        "P " + std::to_string(f + 1) + " " + std::to_string(g + 2) + " 160 160 160 255",
        "P " + std::to_string(f + 2) + " " + std::to_string(g + 1) + " 160 160 160 255"};
    const int rects[][4] = {{0, 3, 4, 4}, {0, 3, 1, 14}, {3, 0, 4, 4}, {3, 0, 10, 1}, {0, 13, 10, 14},
                            {9, 0, 10, 14}, {2, 8, 7, 9}, {3, 7, 4, 10}, {4, 6, 5, 11}, {6, 3, 7, 9}};
    for (const auto& r : rects)
        expected.push_back("F " + std::to_string(f + r[0]) + " " + std::to_string(g + r[1]) + " " +
                           std::to_string(f + r[2]) + " " + std::to_string(g + r[3]) + " 160 160 160 255");
    std::vector<std::string> marks;
    for (const auto& c : context.calls)
        if (c[0] == 'F' || c[0] == 'P') marks.push_back(c);
    EXPECT_EQ(marks, expected);
    // Switched off, no mark is drawn, not even for a form feed.
    context.calls.clear();
    input->SetShowControlMarks(0);
    input->DrawContent(context, 0, 0, SRect{-400, 0, 0, 300}, 1, 1.0);
    EXPECT_TRUE(Calls("F").empty());
    EXPECT_TRUE(Calls("P").empty());
}

TEST_F(RichDrawing, ASelectionFromFrameOneToThreeFillsFrameTwoWhole) {
    SRichTextFrame frame;
    frame.width = 200;
    frame.height = 100;
    frame.leftMargin = 10;
    frame.rightMargin = 10;
    input->SetTextFrame(1, frame);
    Set(u"aaa\nbbb\fccc\nddd\feee\nfff");
    ASSERT_EQ(input->GetFrameCount(), 3);
    input->SetSelection(SRange{1, 20});
    input->SetActive(1);
    input->DrawSelection(context, 0, 0, SRect{0, 0, 400, 1000}, true);
    const SRect inner = input->GetFrameRect(1, true);
    std::vector<SRect> inFrame2;
    for (const auto& c : Calls("F")) {
        const SRect r = RectOf(c);
        if (r.top >= inner.top && r.bottom <= inner.bottom) inFrame2.push_back(r);
    }
    ASSERT_EQ(inFrame2.size(), 2u);
    for (const SRect& r : inFrame2) {
        EXPECT_EQ(r.left, inner.left);
        EXPECT_EQ(r.right, inner.right);
        EXPECT_EQ(r.bottom - r.top, 23);
    }
    // The first line starts at the selection, the last ends at it.
    const auto fills = Calls("F");
    ASSERT_EQ(fills.size(), 6u);
    EXPECT_EQ(RectOf(fills.front()).left, inner.left + 10);
    EXPECT_EQ(RectOf(fills.back()).right, input->GetFrameRect(2, true).left + 10);
}

TEST_F(RichDrawing, UnderlineThicknessFollowsTheSize) {
    for (const auto& [size, thickness] : {std::pair{16.0, 1}, std::pair{17.0, 2}}) {
        context.calls.clear();
        input->SetFont(ZTFont(ZTString("QvTextFace"), size, ZTFont::kStyleUnderline));
        Set(u"ab");
        input->DrawContent(context, 0, 0, SRect{0, 0, 400, 300}, 1, 1.0);
        const auto fills = Calls("F");
        ASSERT_EQ(fills.size(), 1u) << size;
        const SRect r = RectOf(fills[0]);
        EXPECT_EQ(r.bottom - r.top, thickness) << size;
        // The text itself is drawn without the underline bit.
        const auto runs = Calls("C");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NE(runs[0].find(" 0 0 0 0 255"), std::string::npos) << runs[0];
    }
}

TEST_F(RichDrawing, RubyAndEmphasisMarksSitAboveTheirBase) {
    Set(u"\u4E9C\u4E9C");
    input->SetRubyRun(SRange{0, 2}, 2, RubyRecord(0, 0, u"\u3042\u3042"));
    input->Relayout();
    // Line extent 23 plus half of it for the ruby; the base box 12 down (34 less half the gap, less 20).
    EXPECT_EQ(input->GetLineHeight(1), 34);
    input->DrawContent(context, 0, 0, SRect{0, 0, 400, 300}, 1, 1.0);
    // The ruby at half size (glyphs 10 wide) spread over the 40 of its base: 5 and 25; its box ends one
    // pixel above the base's top.
    EXPECT_EQ(Calls("R"), (std::vector<std::string>{"R 0 1 40 <3042><3042> QvTextFace 7.5 0 0 0 0 255"}));
    EXPECT_EQ(Calls("C"), (std::vector<std::string>{"C 0 12 40 <4E9C><4E9C> QvTextFace 15 0 0 0 0 255 clip 0 0 400 300"}));

    context.calls.clear();
    Set(u"\u4E9C\u4E9C");
    input->SetRubyRun(SRange{0, 2}, 2, RubyRecord(1, 0, u"\u30FD"));
    input->Relayout();
    input->DrawContent(context, 0, 0, SRect{0, 0, 400, 300}, 1, 1.0);
    // U+30FD is drawn as U+30FB in horizontal text, one per base unit, full size, a third of an ideograph
    // lower than the ruby line.
    EXPECT_EQ(Calls("R"), (std::vector<std::string>{"R 0 -3 40 <30FB><30FB> QvTextFace 15 0 0 0 0 255"}));

    context.calls.clear();
    Vertical(true);
    Set(u"\u4E9C\u4E9C");
    input->SetRubyRun(SRange{0, 2}, 2, RubyRecord(1, 0, u"\u30FD"));
    input->Relayout();
    input->DrawContent(context, 0, 0, SRect{-400, 0, 0, 300}, 1, 1.0);
    const auto marks = Calls("R");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NE(marks[0].find("<3001><3001>"), std::string::npos) << marks[0];
}

TEST_F(RichDrawing, ARubyOfTwoUnitsWrappedOverTwoLinesIsDrawnOnce) {
    SRichTextFrame frame;
    frame.width = 20;
    frame.height = 300;
    input->SetTextFrame(1, frame);
    input->SetShowControlMarks(0);
    Set(u"\u4E9C\u4E9C");
    input->SetRubyRun(SRange{0, 2}, 2, RubyRecord(0, 0, u"\u3042\u3044"));
    input->Relayout();
    ASSERT_EQ(input->GetLineCount(), 2);
    input->DrawContent(context, 0, 0, SRect{0, 0, 400, 400}, 1, 1.0);
    // Two base units less two per extra line leave no divisor: the whole ruby goes with the first part.
    std::vector<std::string> ruby;
    for (const auto& c : context.calls)
        if (c.find("QvTextFace 7.5") != std::string::npos) ruby.push_back(TextOf(c));
    EXPECT_EQ(ruby, (std::vector<std::string>{"<3042><3044>"}));
}

TEST_F(RichDrawing, AnUprightRunOfTheTallFaceMovesUp) {
    setenv("QUILVANE_FONT_SUBSTITUTES", "\xE3\x83\xA1\xE3\x82\xA4\xE3\x83\xAA\xE3\x82\xAA=IPAGothic", 1);
    Vertical(true);
    input->SetTateChuYoko(2);
    Set(u"12\u4E9C");
    SRichCharacterAttributes tall;
    tall.SetFaceName(ZTString(u"\u30E1\u30A4\u30EA\u30AA"));
    input->SetCharacterAttributesRun(SRange{0, 2}, 2, tall);
    input->Relayout();
    input->DrawContent(context, 0, 0, SRect{-400, 0, 0, 300}, 1, 1.0);
    unsetenv("QUILVANE_FONT_SUBSTITUTES");
    const auto runs = Calls("R");
    const auto clipped = Calls("C");
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(clipped.size(), 1u);
    // The upright "12" is moved up by floor(15 x 0.3) = 4 and drawn without the vertical bit; the next
    // segment starts 4 plus one ideograph further on.
    std::istringstream upright(runs[0]), next(clipped[0]);
    std::string kind;
    int32_t ux = 0, uy = 0, nx = 0, ny = 0;
    upright >> kind >> ux >> uy;
    next >> kind >> nx >> ny;
    int32_t w = 0, h = 0;
    ZTFont(ZTString(u"\u30E1\u30A4\u30EA\u30AA"), 15, 0).GetTextExtent(ZTString(u"\u4E9C"), 0, w, h);
    EXPECT_EQ(uy, -4);
    EXPECT_EQ(ny, 4 + w);
    EXPECT_NE(runs[0].find(" 12 "), std::string::npos) << runs[0];
    EXPECT_NE(runs[0].find(" 15 0 "), std::string::npos) << runs[0];
}

TEST_F(RichDrawing, DrawFrameDrawsOneFrameAtTheOrigin) {
    SRichTextFrame frame;
    frame.width = 200;
    frame.height = 100;
    input->SetTextFrame(1, frame);
    Set(u"one\ftwo");
    input->SetShowControlMarks(0);
    EXPECT_EQ(input->DrawFrame(context, 0, 1.0), 2);
    EXPECT_EQ(input->DrawFrame(context, 3, 1.0), 2);
    EXPECT_TRUE(context.calls.empty());
    EXPECT_EQ(input->DrawFrame(context, 2, 1.0), 0);
    ASSERT_EQ(context.calls.size(), 1u);
    // One pixel down: a line of 23 less half the gap leaves 21 for a text 20 high.
    EXPECT_EQ(context.calls[0], "C 0 1 30 two QvTextFace 15 0 0 0 0 255 clip 0 0 200 100");
    // Scaled, the frame is drawn at twice its size from the same corner.
    context.calls.clear();
    EXPECT_EQ(input->DrawFrame(context, 2, 2.0), 0);
    EXPECT_EQ(context.calls, (std::vector<std::string>{"C 0 4 60 two QvTextFace 30 0 0 0 0 255 clip 0 0 400 200"}));
    // A clip above every frame draws nothing.
    context.calls.clear();
    input->DrawContent(context, 0, 0, SRect{0, -50, 400, -10}, 1, 1.0);
    EXPECT_TRUE(context.calls.empty());
}

TEST_F(RichDrawing, AlignedLinesInAFrameStartAtTheirOrigin) {
    SRichTextFrame frame;
    frame.width = 200;
    frame.height = 100;
    input->SetTextFrame(1, frame);
    input->SetShowControlMarks(0);
    Set(u"ab");
    input->SetParagraphAlignmentRun(SRange{0, 2}, 2, 2);
    input->DrawContent(context, 0, 0, SRect{0, 0, 400, 300}, 1, 1.0);
    SPoint o;
    input->GetLineOrigin(o, 1);
    const SRect inner = input->GetFrameRect(0, true);
    EXPECT_EQ(o.x, inner.left + (200 - 20) / 2);
    ASSERT_EQ(context.calls.size(), 1u);
    EXPECT_EQ(context.calls[0].rfind("C " + std::to_string(o.x) + " ", 0), 0u) << context.calls[0];
}

TEST_F(RichDrawing, LineSpaceRunsGiveTheLineHeight) {
    Set(u"ab\ncd");
    input->SetLineSpaceRun(SRange{0, 1}, 2, LineSpaceRecord(17.6));
    input->Relayout();
    // The first paragraph's gap is 17 (not 3): its text sits lower in the line.
    EXPECT_EQ(input->GetLineHeight(1), 20 + 17);
    input->SetShowControlMarks(0);
    input->DrawContent(context, 0, 0, SRect{0, 0, 400, 300}, 1, 1.0);
    const auto runs = Calls("C");
    ASSERT_EQ(runs.size(), 2u);
    // h = 37 - (17 + 1) / 2 = 28, text 20 high: 8 down. The second line starts at the extent the first
    // ended with (37) but keeps the plain gap: 37 - (3 + 1) / 2 - 20 = 15 down.
    EXPECT_EQ(runs[0].rfind("C 0 8 ", 0), 0u) << runs[0];
    EXPECT_EQ(runs[1].rfind("C 0 52 ", 0), 0u) << runs[1];
}

TEST_F(RichDrawing, ScaledAndVerticalLinesAreDrawnWithScaledFonts) {
    input->SetShowControlMarks(0);
    Set(u"ab");
    input->DrawContent(context, 0, 0, SRect{0, 0, 400, 300}, 1, 2.0);
    // Twice the size: 40 along, the line 46 thick less half the gap (2) leaves 44 for a text 40 high.
    EXPECT_EQ(Calls("C"), (std::vector<std::string>{"C 0 4 40 ab QvTextFace 30 0 0 0 0 255 clip 0 0 400 300"}));
    context.calls.clear();
    Vertical(true);
    Set(u"\u3042\u3044");
    input->DrawContent(context, 0, 0, SRect{-400, 0, 0, 300}, 1, 1.0);
    // The first vertical line lies left of x 0; its text (20 wide) centred on the 23 of the line.
    EXPECT_EQ(Calls("C"),
              (std::vector<std::string>{"C -21 0 40 <3042><3044> QvTextFace 15 16 0 0 0 255 clip -400 0 0 300"}));
}

TEST_F(RichDrawing, ObjectsAreDrawnByTheOwner) {
    std::vector<std::string> drawn;
    auto handler = owner->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t {
            SPoint at;
            int32_t index = 0, extent = 0, size = 0;
            double scale = 0;
            ZTGraphicContext* gc = nullptr;
            auto& p = e.GetParameters();
            p.GetValue(ZTRichTextInput::RichTextParamPosition, at);
            p.GetValue(ZTRichTextInput::RichTextParamIndex, index);
            p.GetValue(ZTRichTextInput::RichTextParamExtent, extent);
            p.GetValue(ZTRichTextInput::RichTextParamObjectSize, size);
            p.GetValue(ZTRichTextInput::RichTextParamScale, scale);
            p.GetValue(ZTRichTextInput::RichTextParamGraphicContext, gc);
            drawn.push_back(std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(index) + " " +
                            std::to_string(extent) + " " + std::to_string(size) + " " + std::to_string(scale) +
                            (gc == &context ? " gc" : " other"));
            return 1;
        },
        ZTRichTextInput::RichTextDrawObject.Get());
    input->SetShowControlMarks(0);
    Set(u"ab");
    input->InsertInlineObject(1, ObjectRecord(30, 40));
    input->DrawContent(context, 0, 0, SRect{0, 0, 400, 300}, 1, 1.0);
    handler.disconnect();
    EXPECT_EQ(drawn, (std::vector<std::string>{"10 0 1 40 40 1.000000 gc"}));
    // The text after the object starts past its width.
    const auto runs = Calls("C");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].rfind("C 40 ", 0), 0u) << runs[1];
}

TEST_F(RichDrawing, BackgroundFillsTheSurroundThenEachFrame) {
    SRichTextFrame frame;
    frame.width = 200;
    frame.height = 100;
    input->SetTextFrame(1, frame);
    Set(u"a\fb");
    input->DrawBackground(context, 0, 0, SRect{0, 0, 400, 300});
    EXPECT_EQ(context.calls, (std::vector<std::string>{"F 0 0 400 300 200 200 220 255", "F 100 20 300 120 255 255 255 255",
                                                       "F 100 150 300 250 255 255 255 255"}));
    // At half the scale the frames are centred in twice the room, then halved.
    context.calls.clear();
    input->SetDisplayScale(0.5);
    input->DrawBackground(context, 0, 0, SRect{0, 0, 400, 300});
    EXPECT_EQ(context.calls, (std::vector<std::string>{"F 0 0 400 300 200 200 220 255", "F 150 10 250 60 255 255 255 255",
                                                       "F 150 75 250 125 255 255 255 255"}));
    // A clip between the frames fills the surround only; the walk stops at the frame below it.
    context.calls.clear();
    input->DrawBackground(context, 0, 0, SRect{0, 61, 400, 74});
    EXPECT_EQ(context.calls, (std::vector<std::string>{"F 0 61 400 74 200 200 220 255"}));
}

TEST_F(RichDrawing, AVerticalSelectionOverFramesFillsTheMiddleFrameAlongItsHeight) {
    Vertical(true);
    SRichTextFrame frame;
    frame.width = 100;
    frame.height = 200;
    frame.topMargin = 10;
    // Latin letters would stand upright in runs of three.
    input->SetTateChuYoko(0);
    input->SetTextFrame(1, frame);
    Set(u"aaa\nbbb\fccc\nddd\feee\nfff");
    ASSERT_EQ(input->GetFrameCount(), 3);
    input->SetSelection(SRange{1, 20});
    input->DrawSelection(context, 0, 0, SRect{-1000, 0, 0, 400}, true);
    const SRect inner = input->GetFrameRect(1, true);
    int inFrame2 = 0;
    for (const auto& c : Calls("F")) {
        const SRect r = RectOf(c);
        if (r.left < inner.left || r.right > inner.right) continue;
        ++inFrame2;
        EXPECT_EQ(r.top, inner.top) << c;
        EXPECT_EQ(r.bottom, inner.bottom) << c;
        EXPECT_EQ(r.right - r.left, 23) << c;
    }
    EXPECT_EQ(inFrame2, 2);
    EXPECT_EQ(Calls("F").size(), 6u);
}

} // namespace
