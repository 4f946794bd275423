// A text object's drawing: the three layout paths, the engine's margin, the content offsets of a wrapped
// frame, the background, the cases that draw nothing, text changed since the last drawing, and the
// manager's drawing with its kept engine, and the text edge kept across renders.
#include <functional>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/document/tests/ComposerTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/document/text/ZTTextLayoutWithEdge.h"
#include "framework/document/text/ZTTextObject.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/ui/text/SRichRecords.h"
#include "framework/ui/text/ZTRichTextInput.h"

namespace composertest {
namespace {

// Channel order for the colour targets. It is 0x20 + 1, and the 0x20 bit makes Read below take
// three colour channels.
constexpr int32_t kColour = 33;

// Shares one builder among the tests, so that a changed object can be compared with one built anew
// from the same settings.
class TextObjectDrawingTest : public ComposerTest {
protected:
    // The square face at the size, the text, the engine mode and a frame of 200 x 100 at (10, 10).
    static std::shared_ptr<ZTTextObject> Object(std::u16string_view text, int32_t mode, double size = 10,
                                                int style = 0) {
        auto object = std::make_shared<ZTTextObject>();
        object->SetFont(std::make_shared<ZTFont>(ZTString(u"QvSquare"), size, style));
        object->SetColor(std::make_shared<ZTRGBColor>(uint8_t(10), uint8_t(20), uint8_t(30)));
        object->SetPlainText(ZTString(text));
        object->SetEngineMode(mode);
        // The rectangle is left, top, right, bottom: 210 - 10 = 200 across and 110 - 10 = 100
        // down. The alignment test computes the room round the content from these two numbers, so
        // they change together.
        object->SetFrame(SRect{10, 10, 210, 110});
        return object;
    }
};

// Alpha and colour values of every pixel, read through one accessor (a two-level image expands its
// blocks once, not once a pixel).
struct Pixels {
    int32_t width = 0, height = 0;
    std::vector<rendertest::Pixel> at;
    // Pixels lie row by row: in an image 300 wide, (5, 2) is entry 2 * 300 + 5 = 605. No bounds
    // are checked, so the caller stays within width and height.
    const rendertest::Pixel& operator()(int32_t x, int32_t y) const { return at[size_t(y * width + x)]; }
};

// Copies an image's pixels out, so that comparisons work on plain numbers. A lock that fails is
// not reported: the result then has the right size and default-constructed pixels.
Pixels Read(ZTVOffscreen& image) {
    Pixels out{image.GetWidth(), image.GetHeight(), std::vector<rendertest::Pixel>(size_t(image.GetWidth() * image.GetHeight()))};
    ZTVOffscreenAccessor a(&image);
    if (!a.LockAll(0)) return out;
    const int32_t bytes = a.GetChannelBytes();
    // The order's bits choose the colour count: 33 has 0x20 and gives 3, 17 has 0x10 and gives 1.
    // With neither bit the count is 0, and the pixel's colours stay as constructed.
    const int32_t colours = (image.GetChannelOrder() & 0x20) ? 3 : (image.GetChannelOrder() & 0x10) ? 1 : 0;
    // Reads one channel of 1, 2 or 4 bytes as a number without scaling it, so values from images
    // of different depth do not compare: a full channel is 255 in one and 65535 in the other.
    auto get = [bytes](const uint8_t* p) -> uint32_t {
        return bytes == 1 ? *p : bytes == 2 ? *reinterpret_cast<const uint16_t*>(p) : *reinterpret_cast<const uint32_t*>(p);
    };
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            // PixelAddress places the accessor on (x, y). AlphaAddress and ColorAddress take no
            // coordinates, so they have to come after it.
            if (!a.PixelAddress(x, y) || !a.AlphaAddress()) continue;
            rendertest::Pixel& p = out.at[size_t(y * out.width + x)];
            p.present = true;
            p.alpha = get(a.AlphaAddress());
            // Colour channels follow one another, bytes apart: at two bytes a channel the third is
            // read at c + 4. Without a colour address the alpha alone is taken.
            if (const uint8_t* c = a.ColorAddress())
                for (int32_t i = 0; i < colours; ++i) p.c[i] = get(c + i * bytes);
        }
    return out;
}

// The bounding box of the pixels with any alpha; empty when there are none.
SRect Ink(ZTVOffscreen& image) {
    const Pixels pixels = Read(image);
    // The box starts inside out, so the first inked pixel sets all four sides. If left is still
    // INT32_MAX after the loops, no pixel had alpha and the empty rectangle is returned.
    SRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < pixels.height; ++y)
        for (int32_t x = 0; x < pixels.width; ++x)
            if (pixels(x, y).alpha != 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // Right and bottom lie one past the last inked pixel: ink in columns 12 to 18
                // gives left 12 and right 19, so right - left is the width 7.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box.left == INT32_MAX ? SRect{0, 0, 0, 0} : box;
}

// Compares size first, because b is then indexed with a's coordinates. A fatal assertion here
// leaves this helper and not the calling test: the first differing pixel is reported and the test
// goes on.
void ExpectSamePixels(ZTVOffscreen& a, ZTVOffscreen& b, const char* what) {
    ASSERT_EQ(a.GetWidth(), b.GetWidth()) << what;
    ASSERT_EQ(a.GetHeight(), b.GetHeight()) << what;
    const Pixels pa = Read(a), pb = Read(b);
    for (int32_t y = 0; y < pa.height; ++y)
        for (int32_t x = 0; x < pa.width; ++x) {
            const auto &p = pa(x, y), &q = pb(x, y);
            ASSERT_EQ(p.alpha, q.alpha) << what << " at " << x << "," << y;
            // A pixel of alpha 0 shows no colour, so its colour values may differ.
            if (p.alpha == 0) continue;
            for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(p.c[c], q.c[c]) << what << " at " << x << "," << y;
        }
}

// A new object holds no image. DrawInto makes one and clears the stale mark, and the ink on the
// target must then lie between the origin and the origin plus the content size.
TEST_F(TextObjectDrawingTest, EachLayoutPathDrawsTheTextInsideTheFrame) {
    for (const int32_t mode : {1, 1000, -1}) {
        SCOPED_TRACE(mode);
        auto object = Object(u"AB", mode);
        EXPECT_FALSE(object->GetImage());
        auto target = rendertest::MakeImage(300, 200, 1, kColour);
        // The 10, 10 passed here is also the frame's origin, and the ink limits below are counted
        // from it.
        object->DrawInto(target, target->GetBounds(), 10, 10, nullptr);
        ASSERT_TRUE(object->GetImage());
        EXPECT_FALSE(object->IsContentStale());
        const SSize content = object->GetContentSize();
        EXPECT_GT(content.width, 0);
        EXPECT_GT(content.height, 0);
        const SRect ink = Ink(*target);
        EXPECT_GT(ink.right - ink.left, 0) << "glyphs drawn";
        EXPECT_GE(ink.left, 10);
        EXPECT_GE(ink.top, 10);
        EXPECT_LE(ink.right, 10 + content.width);
        EXPECT_LE(ink.bottom, 10 + content.height);
        // Two characters of the square face: wider than tall when laid out across.
        EXPECT_GT(ink.right - ink.left, ink.bottom - ink.top);
    }
}

// A content size no path's cut-off passes, and never negative.
void ExpectWithinTheCutOff(const SSize& content) {
    // A size that overflowed could come out negative and still pass the upper limit, so both ends
    // are checked.
    EXPECT_GE(content.width, 0);
    EXPECT_GE(content.height, 0);
    EXPECT_LE(content.width, ZTQVText::kMaxExtent);
    EXPECT_LE(content.height, ZTQVText::kMaxExtent);
}

// Four characters of the largest size across and down: each layout path's content stops at the
// composer's cut-off.
TEST_F(TextObjectDrawingTest, LargeTextIsCutAtTheLayoutsExtent) {
    // The first text tries the width with four characters in a row, the second the height with
    // four lines.
    for (const int32_t mode : {1, 1000}) {
        for (const std::u16string_view text : {std::u16string_view(u"ABCD"), std::u16string_view(u"A\nB\nC\nD")}) {
            SCOPED_TRACE(testing::Message() << mode << " " << text.size());
            auto object = Object(text, mode, 4096);
            const SSize content = object->Measure();
            // One character of size 4096 is enough to pass 4000 both ways, so these two checks
            // show that text was laid out and not simply dropped, while the next one holds the
            // four characters to the cut-off.
            EXPECT_GT(content.width, 4000);
            EXPECT_GT(content.height, 4000);
            ExpectWithinTheCutOff(content);
        }
    }
}

// Stored values at and past their largest: every path's content stays within the cut-off and never goes
// negative.
TEST_F(TextObjectDrawingTest, ACutCharacterRecordTakesNoSizeFromTheRunBeforeIt) {
    // The rich engine's margin follows the largest run size. A record cut after its flags has no size of its
    // own: it measures as the whole record of the same flags and no size, whatever the run before it held.
    auto measure = [&](bool cut) {
        auto object = Object(u"ABCD", 0, 200);
        // The runs are edited in a copy, which is set on the object again. SetRichText marks the
        // content stale, which an edit of the copy cannot do.
        auto rich = std::make_shared<ZTRichString>(*object->GetRichText());
        SRichCharacterAttributes absolute;
        absolute.size = 150;
        EXPECT_TRUE(rich->SetCharacterAttributesRun(SRange{0, 1}, 0, absolute));
        SRichCharacterAttributes percent;
        // The record says that its size is a percentage but gives none. This is the whole record
        // that the cut one has to equal.
        percent.flags = SRichCharacterAttributes::kSizeIsPercent;
        if (cut) {
            // A run's head in the list is four words: start 1, length 1, the joinable flag 0 as
            // the other branch passes it, and the payload size 2, which covers the flags and
            // nothing after them.
            const int32_t head[4] = {1, 1, 0, 2};
            const uint8_t flags[2] = {uint8_t(percent.flags & 0xFF), uint8_t(percent.flags >> 8)};
            ZTData& list = rich->GetRunList(ZTRichString::kCharacterAttributes);
            // Appending to the list itself is what makes the short record possible, since
            // SetCharacterAttributesRun takes a whole one. The run count below shows that both
            // ways end with two runs.
            list.Append(head, 16);
            list.Append(flags, 2);
        } else {
            EXPECT_TRUE(rich->SetCharacterAttributesRun(SRange{1, 1}, 0, percent));
        }
        EXPECT_EQ(rich->CountCharacterAttributesRuns(), 2);
        object->SetRichText(rich);
        return object->Measure();
    };
    // If the cut record took over the 150 of the run before it, it would count as 150 percent of
    // 200, that is 300, and the margin would grow. Equal sizes show that it does not.
    const SSize cut = measure(true), whole = measure(false);
    EXPECT_EQ(cut.width, whole.width);
    EXPECT_EQ(cut.height, whole.height);
}

TEST_F(TextObjectDrawingTest, StoredMaximaGiveBoundedContentOnEveryPath) {
    struct SCase {
        const char* name;
        std::function<void(ZTRichString&)> set;
    };
    // The setters accept these values, so bounding them is left to the layout. 1e300 is far
    // outside 32 bits, and the negative case tries the other end. An ASSERT in one of these
    // functions leaves that function and not the test.
    const SCase cases[] = {
        {"line spacing", [](ZTRichString& rich) {
             ASSERT_TRUE(rich.SetParagraphLineSpacingRun(SRange{0, rich.GetLength()}, 1, 0, 1e300, 100.0));
         }},
        {"line spacing percent", [](ZTRichString& rich) {
             ASSERT_TRUE(rich.SetParagraphLineSpacingRun(SRange{0, rich.GetLength()}, 1, 1, 0.0, 1e300));
         }},
        {"tsume", [](ZTRichString& rich) { ASSERT_TRUE(rich.SetPercentValue17Run(SRange{0, rich.GetLength()}, 1, 1e300)); }},
        {"negative tsume", [](ZTRichString& rich) { ASSERT_TRUE(rich.SetPercentValue17Run(SRange{0, rich.GetLength()}, 1, -1e300)); }},
    };
    for (const int32_t mode : {0, 1, 1000}) {
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", the object's stored line spacing");
            auto object = Object(u"AB\nCD", mode, 40);
            auto block = object->WriteAttributes(0);
            // Chunk 37 holds the spacing in hundredths of a point: its largest word.
            std::vector<uint8_t> bytes = rendertest::BytesOf(*block);
            // Walks the block chunk by chunk: a four-byte tag, a four-byte length, then the
            // payload. The low two bytes of each are enough for this short text, and at + 12
            // leaves room for the one payload word that is overwritten.
            for (size_t at = 0; at + 12 <= bytes.size();) {
                const uint32_t tag = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
                const uint32_t length = uint32_t(bytes[at + 4]) | uint32_t(bytes[at + 5]) << 8;
                // Four bytes of 0xFF, just behind the eight-byte head, make the spacing word
                // 0xFFFFFFFF.
                if (tag == 37) std::fill(bytes.begin() + long(at + 8), bytes.begin() + long(at + 12), 0xFF);
                at += 8 + length;
            }
            object->ReadAttributes(std::make_shared<ZTData>(bytes.data(), int32_t(bytes.size())), 0);
            ExpectWithinTheCutOff(object->Measure());
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << c.name);
            std::u16string lines;
            // Forty lines add the spacing up many times, so a value bounded for one line has to
            // stay bounded in the sum as well.
            for (int i = 0; i < 40; ++i) lines += u"AB\n";
            auto object = Object(lines, mode, 40);
            auto rich = std::make_shared<ZTRichString>(*object->GetRichText());
            c.set(*rich);
            object->SetRichText(rich);
            ExpectWithinTheCutOff(object->Measure());
        }
    }
}

// Rubies over a line, horizontal and vertical: their characters' ink is drawn (the line makes room for them).
TEST_F(TextObjectDrawingTest, RubyCharactersAreDrawn) {
    for (const int style : {0, ZTFont::kStyleVertical}) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        // Draws the same text with or without rubies onto a target of its own, so that the two
        // pictures differ by the rubies alone.
        auto draw = [&](bool rubies) {
            auto object = Object(u"ABCDEFGH", 1, 24, style);
            if (rubies) {
                auto rich = std::make_shared<ZTRichString>(*object->GetRichText());
                EXPECT_TRUE(rich->SetRichRubyRun(SRange{0, 3}, 0, composertest::Ruby(u"ABCDE", 1, 4, 50)));
                EXPECT_TRUE(rich->SetRichRubyRun(SRange{4, 4}, 0, composertest::Ruby(u"AB", 2, 8, 60)));
                object->SetRichText(rich);
            }
            auto target = ZTVOffscreen::Create();
            target->InitKind(300, 300, 1, 33);
            object->DrawInto(target, target->GetBounds(), 10, 10, nullptr);
            return Read(*target);
        };
        const Pixels plain = draw(false), ruby = draw(true);
        int32_t plainInk = 0, rubyInk = 0;
        // Counts inked pixels, a comparison adding 0 or 1. Both pictures are 300 x 300, so one
        // index serves for both.
        for (size_t k = 0; k < plain.at.size(); ++k) {
            plainInk += plain.at[k].alpha != 0;
            rubyInk += ruby.at[k].alpha != 0;
        }
        // Making room for the rubies moves the line but adds hardly any ink, so more than 50 extra
        // pixels have to come from the ruby characters themselves.
        EXPECT_GT(rubyInk, plainInk + 50) << "the ruby's ink";
    }
}

// Colour and grey at one and two bytes a channel, and the two-level image.
struct TargetKind {
    const char* name;
    // Order 0 stands for the two-level image, for which Target does not use the depth.
    int32_t order, depth;
};
// The depth test takes entries 0 and 1 as the same order at one and two bytes a channel, so these
// two have to stay first and in this order.
const TargetKind kTargets[] = {{"colour 8", 33, 1}, {"colour 16", 33, 2}, {"grey 8", 17, 1}, {"grey 16", 17, 2},
                               {"two-level", 0, 1}};

std::shared_ptr<ZTVOffscreen> Target(const TargetKind& kind) {
    auto image = ZTVOffscreen::Create();
    // InitKind takes the depth before the order, the reverse of the fields in TargetKind.
    if (kind.order == 0) image->InitGray1Bit(300, 200);
    else image->InitKind(300, 200, kind.depth, kind.order);
    return image;
}

// Draws ABC, shortens the text to A and draws again. The result must equal the drawing of an
// object that held A from the start, on five kinds of target and three layout paths.
TEST_F(TextObjectDrawingTest, TextChangedSinceTheLastDrawingIsDrawnAnewOnEveryTargetKind) {
    for (const TargetKind& kind : kTargets)
        for (const int32_t mode : {1, 1000, -1}) {
            SCOPED_TRACE(std::to_string(mode) + " " + kind.name);
            auto object = Object(u"ABC", mode);
            auto first = Target(kind);
            object->DrawInto(first, first->GetBounds(), 10, 10, nullptr);
            object->SetPlainText(ZTString(u"A"));
            EXPECT_TRUE(object->IsContentStale());
            // A new target is needed, because drawing composites onto what is there and the ink of
            // ABC would stay visible.
            auto again = Target(kind);
            object->DrawInto(again, again->GetBounds(), 10, 10, nullptr);
            auto fresh = Object(u"A", mode);
            auto expected = Target(kind);
            fresh->DrawInto(expected, expected->GetBounds(), 10, 10, nullptr);
            // Two blank pictures would also be equal, so the expected one has to show ink.
            EXPECT_GT(Ink(*expected).right, 0);
            ExpectSamePixels(*again, *expected, "the changed text");
            EXPECT_LT(Ink(*again).right, Ink(*first).right) << "the dropped characters are gone";
            // Unchanged text with a matching target only composites: the image stays the same object.
            const auto image = object->GetImage();
            object->DrawInto(again, again->GetBounds(), 10, 10, nullptr);
            EXPECT_EQ(object->GetImage(), image);
        }
}

// The first drawing leaves an image of one byte a channel in the object. The second target has
// two, and the result must equal that of an object first drawn at two bytes, so the narrow image
// may not be reused.
TEST_F(TextObjectDrawingTest, ATargetOfAnotherDepthGetsTheImageLaidOutAgain) {
    for (const int32_t mode : {1, 1000, -1}) {
        SCOPED_TRACE(mode);
        auto object = Object(u"AB", mode);
        auto narrow = Target(kTargets[0]);
        object->DrawInto(narrow, narrow->GetBounds(), 10, 10, nullptr);
        auto wide = Target(kTargets[1]);
        object->DrawInto(wide, wide->GetBounds(), 10, 10, nullptr);
        EXPECT_EQ(object->GetImage()->GetChannelDepth(), 2);
        auto fresh = Object(u"AB", mode);
        auto expected = Target(kTargets[1]);
        fresh->DrawInto(expected, expected->GetBounds(), 10, 10, nullptr);
        EXPECT_GT(Ink(*wide).right, 0);
        ExpectSamePixels(*wide, *expected, "two bytes a channel after one");
    }
}

// Measure is compared with the content size the engine gives for the same input. The difference is
// the margin, which goes to the width of vertical text and to the height of text set across.
TEST_F(TextObjectDrawingTest, TheEnginesMarginGrowsWithTheLargestSize) {
    struct Case {
        double size;
        int32_t margin;
    } cases[] = {{12, 1}, {72, 5}, {1, 1}, {33, 3}};
    for (const Case& c : cases)
        for (const int style : {0, int(ZTFont::kStyleVertical)}) {
            SCOPED_TRACE(std::to_string(c.size) + (style ? " vertical" : " across"));
            // The text is empty, so no run can raise the size and the margin follows from the font
            // alone.
            auto object = Object(u"", -1, c.size, style);
            ZTRichTextInput engine;
            // The engine is filled and laid out by hand to get the size before the margin is
            // added.
            object->FillInput(engine);
            engine.Relayout();
            SSize bare{0, 0};
            engine.GetContentSize(bare);
            const SSize measured = object->Measure();
            // At size 72 vertical text measures 5 wider than the engine says and equally high; set
            // across it is 5 higher and equally wide.
            EXPECT_EQ(measured.width, bare.width + (style ? c.margin : 0));
            EXPECT_EQ(measured.height, bare.height + (style ? 0 : c.margin));
        }
}

TEST_F(TextObjectDrawingTest, AWrappedFramePlacesTheContentByItsAlignment) {
    // Vertical text is moved along x and begins at the right: alignment 0 puts the whole room on
    // its left, 1 half of it, 2 none. Text set across is moved along y, from none of the room
    // above it at alignment 0 to the whole at 2.
    struct Case {
        int style, alignment;
        // Of the room the frame leaves: the share in halves given to x and to y.
        int32_t xHalves, yHalves;
    } cases[] = {
        {int(ZTFont::kStyleVertical), 0, 2, 0}, {int(ZTFont::kStyleVertical), 1, 1, 0}, {int(ZTFont::kStyleVertical), 2, 0, 0},
        {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " alignment " + std::to_string(c.alignment));
        auto object = Object(u"AB", 1, 10, c.style);
        object->SetWrapInFrame(1);
        object->SetFrameAlignment(c.alignment);
        auto target = rendertest::MakeImage(300, 200, 1, kColour);
        object->DrawInto(target, target->GetBounds(), 10, 10, nullptr);
        const SSize content = object->GetContentSize();
        // The content must leave room both ways, or the offsets would be 0 and the alignments
        // could not be told apart.
        ASSERT_LT(content.width, 200);
        ASSERT_LT(content.height, 100);
        // The ink in the object's own image tells how far the glyphs lie from the content's
        // corner. On the target the origin and the share of the room are added to that.
        const SRect inContent = Ink(*object->GetImage()), inTarget = Ink(*target);
        // With content 21 wide, two halves give 200 - 21 = 179, and one half gives 179 / 2 = 89,
        // rounded down.
        const int32_t m = c.xHalves == 2 ? 200 - content.width : c.xHalves == 1 ? (200 - content.width) / 2 : 0;
        const int32_t n = c.yHalves == 2 ? 100 - content.height : c.yHalves == 1 ? (100 - content.height) / 2 : 0;
        EXPECT_EQ(inTarget.left, 10 + m + inContent.left);
        EXPECT_EQ(inTarget.top, 10 + n + inContent.top);
    }
}

TEST_F(TextObjectDrawingTest, TheEngineGetsTheFrameSettingsAndItsOptionWordsCleared) {
    for (const auto& [wrap, alignment] : {std::pair{0, 0}, {1, 1}, {1, 2}, {0, 2}}) {
        SCOPED_TRACE(std::to_string(wrap) + " " + std::to_string(alignment));
        auto object = Object(u"AB", 1000);
        object->SetWrapInFrame(wrap);
        object->SetFrameAlignment(alignment);
        ZTRichTextInput input;
        // The engine starts with values the object does not hold, so a setting that FillInput left
        // alone would show below.
        input.SetOptionWords(7, -3);
        input.SetWrapInFrame(5);
        input.SetFrameAlignment(9);
        object->FillInput(input);
        EXPECT_EQ(input.GetWrapInFrame(), wrap);
        EXPECT_EQ(input.GetFrameAlignment(), alignment);
        EXPECT_EQ(input.GetOptionWords(), std::make_pair(0, 0));
    }
    // The text layout wraps at the frame by what the engine was given: a narrow frame takes more lines.
    SSize heights[2];
    for (const int32_t wrap : {0, 1}) {
        // Ten letters of a square face at size 10 do not fit in a frame 40 wide. Without wrapping
        // they stay on one long line, with it they take more lines and less width. The array index
        // is the wrap setting.
        auto object = Object(u"AB CD EF GH IJ", 1000);
        object->SetFrame(SRect{0, 0, 40, 200});
        object->SetWrapInFrame(wrap);
        heights[wrap] = object->Measure();
    }
    EXPECT_GT(heights[1].height, heights[0].height);
    EXPECT_LT(heights[1].width, heights[0].width);
}

TEST_F(TextObjectDrawingTest, TheBackgroundFillsTheFrameAndNothingIsDrawnWithoutTargetOrFrame) {
    auto object = Object(u"A", 1);
    object->SetBackground(1);
    object->SetBackgroundColor(ZTRGBColor(uint8_t(200), uint8_t(0), uint8_t(0)));
    object->SetBackgroundOpacity(ZTChannel(uint8_t(128)));
    auto target = rendertest::MakeImage(300, 200, 1, kColour);
    // The visible rectangle ends at y = 60 and the frame at y = 110, so the background stops after
    // row 59.
    object->DrawInto(target, SRect{0, 0, 300, 60}, 10, 10, nullptr);
    // Column 205 is still inside the frame, which ends at 210, and far to the right of the single
    // letter, so the pixel shows the background alone.
    const auto inside = rendertest::ReadPixel(*target, 205, 50);
    EXPECT_EQ(inside.alpha, 128u) << "the opacity is written, not blended";
    EXPECT_EQ(inside.c[2], 200u) << "red";
    EXPECT_EQ(rendertest::ReadPixel(*target, 205, 60).alpha, 0u) << "the visible rectangle limits it";
    EXPECT_EQ(rendertest::ReadPixel(*target, 210, 50).alpha, 0u) << "the frame limits it";
    EXPECT_EQ(rendertest::ReadPixel(*target, 9, 50).alpha, 0u);

    auto stale = Object(u"A", 1);
    stale->DrawInto(nullptr, SRect{0, 0, 300, 200}, 0, 0, nullptr);
    EXPECT_TRUE(stale->IsContentStale()) << "no target: no rendering";
    EXPECT_FALSE(stale->GetImage());
    stale->SetBackground(1);
    // Left equals right, so the frame has width 0 while its height is still 100.
    stale->SetFrame(SRect{10, 10, 10, 110});
    auto untouched = rendertest::MakeImage(300, 200, 1, kColour);
    stale->DrawInto(untouched, untouched->GetBounds(), 10, 10, nullptr);
    EXPECT_EQ(Ink(*untouched).right, 0) << "a frame of width 0 draws nothing, background included";
}

// An edged object on the text-layout path, in a face whose glyphs differ.
std::shared_ptr<ZTTextObject> EdgedObject(std::u16string_view text) {
    // The tests below count one edge for one character, which needs glyphs of different shapes.
    auto object = std::make_shared<ZTTextObject>();
    object->SetFont(std::make_shared<ZTFont>(ZTString(u"DejaVu Sans"), 12, 0));
    object->SetColor(std::make_shared<ZTRGBColor>(uint8_t(10), uint8_t(20), uint8_t(30)));
    object->SetPlainText(ZTString(text));
    object->SetEngineMode(1000);
    object->SetFrame(SRect{10, 10, 210, 110});
    object->SetEdge(1);
    object->SetEdgeWidth(3);
    object->SetEdgeColor(ZTRGBColor(uint8_t(200), uint8_t(0), uint8_t(0)));
    return object;
}

// A running total for the process, so the tests take the difference between two readings and not
// the number itself.
uint64_t Dilations() { return GetTextEdgeStoreState().dilations; }

// Render gets a 1 x 1 image just for its order and depth. The result is taken from the object's
// own image, so that small size does not cut the text.
std::shared_ptr<ZTVOffscreen> Rendered(ZTTextObject& object) {
    object.Render(nullptr, rendertest::MakeImage(1, 1, 1, kColour));
    return object.GetImage();
}

struct SEdgeChange {
    const char* name;
    std::function<void(ZTTextObject&)> change;
    bool edgeChanges;  // the characters' coverage or the width changes, so some edge is made again
};

// A change is applied once to an object already rendered and once to a fresh one, so it may depend
// on nothing but the object it is given.
const SEdgeChange kEdgeChanges[] = {
    {"text", [](ZTTextObject& o) { o.SetPlainText(ZTString(u"AgW")); }, true},
    {"a character's size",
     [](ZTTextObject& o) {
         auto rich = std::make_shared<ZTRichString>(*o.GetRichText());
         SRichCharacterAttributes a;
         // Character 1 is the g: 150 percent of size 12 makes it 18, while A and Q keep their size
         // and their edges.
         a.flags = SRichCharacterAttributes::kSizeIsPercent;
         a.size = 150;
         rich->SetCharacterAttributesRun(SRange{1, 1}, 0, a);
         o.SetRichText(rich);
     },
     true},
    {"the face's style", [](ZTTextObject& o) { o.SetFont(std::make_shared<ZTFont>(ZTString(u"DejaVu Sans"), 12, 1)); }, false},
    {"the font size", [](ZTTextObject& o) { o.SetFont(std::make_shared<ZTFont>(ZTString(u"DejaVu Sans"), 14, 0)); }, true},
    {"the edge width", [](ZTTextObject& o) { o.SetEdgeWidth(5); }, true},
    {"a fractional edge width", [](ZTTextObject& o) { o.SetEdgeWidth(3.25); }, true},
    {"the edge colour", [](ZTTextObject& o) { o.SetEdgeColor(ZTRGBColor(uint8_t(0), uint8_t(90), uint8_t(250))); }, false},
    {"the edge turned off", [](ZTTextObject& o) { o.SetEdge(0); }, false},
    {"the scale", [](ZTTextObject& o) { o.SetScale(1.5); }, true},
};

TEST_F(TextObjectDrawingTest, ASecondRenderOfAnEdgedObjectMakesNoEdgeAgain) {
    // The store is shared by the whole process. Edges left by an earlier test would lower the
    // counts below.
    ReleaseTextEdgeStore();
    auto object = EdgedObject(u"AgQ");
    const uint64_t before = Dilations();
    const auto first = Rendered(*object);
    ASSERT_EQ(Dilations() - before, 3u) << "one edge per character";
    ASSERT_GT(Ink(*first).right, 0);
    const uint64_t second = Dilations();
    const auto again = Rendered(*object);
    EXPECT_EQ(Dilations() - second, 0u) << "the second render dilates nothing";
    ExpectSamePixels(*again, *first, "the second render");
    // Another object of the same text and edge takes the same edges.
    const uint64_t other = Dilations();
    EdgedObject(u"AgQ")->Render(nullptr, rendertest::MakeImage(1, 1, 1, kColour));
    EXPECT_EQ(Dilations() - other, 0u);
}

TEST_F(TextObjectDrawingTest, EveryChangeOfTheTextOrTheEdgeDrawsAsAFreshObject) {
    for (const SEdgeChange& c : kEdgeChanges) {
        SCOPED_TRACE(c.name);
        ReleaseTextEdgeStore();
        auto object = EdgedObject(u"AgQ");
        // Fills the store with the edges of the unchanged object, so that an old edge wrongly
        // taken for the changed one would show in the comparison.
        Rendered(*object);
        c.change(*object);
        const uint64_t before = Dilations();
        const auto changed = Rendered(*object);
        const uint64_t made = Dilations() - before;
        // Where the flag is false nothing is claimed about the count; the pixels are compared all
        // the same.
        if (c.edgeChanges) {
            EXPECT_GT(made, 0u) << "an edge is made again";
        }
        // The same object built fresh, drawn with nothing kept.
        ReleaseTextEdgeStore();
        auto fresh = EdgedObject(u"AgQ");
        c.change(*fresh);
        const auto expected = Rendered(*fresh);
        ExpectSamePixels(*changed, *expected, c.name);
    }
}

TEST_F(TextObjectDrawingTest, TheEdgeStoreStaysWithinItsBudget) {
    // The budget belongs to the process and is put back at the end. The one ASSERT of this body
    // comes before the budget is lowered, and those in ExpectSamePixels leave the helper alone, so
    // the lines that restore it are reached.
    const size_t budget = GetTextEdgeStoreState().budget;
    ReleaseTextEdgeStore();
    constexpr char16_t kText[] = u"ABCDEGHKNOSUVXYZ02345689";
    // The number of characters in kText, which are all different so that each has an entry of its
    // own: 16 letters and 8 digits.
    constexpr size_t kCount = 24;
    auto object = EdgedObject(kText);
    const auto expected = Rendered(*object);
    const STextEdgeStoreState all = GetTextEdgeStoreState();
    ASSERT_EQ(all.entries, kCount);
    // Room for about half of the edges: the least recently used (the first drawn) go.
    SetTextEdgeStoreBudget(all.bytes / 2);
    const STextEdgeStoreState half = GetTextEdgeStoreState();
    EXPECT_LE(half.bytes, all.bytes / 2);
    EXPECT_GT(half.entries, 0u);
    EXPECT_LT(half.entries, kCount);
    // Drawn the same, the dropped ones made again (and, as they are kept, the least recently used
    // dropped), and the store still within its budget.
    const uint64_t before = Dilations();
    ExpectSamePixels(*Rendered(*object), *expected, "drawn with half the edges kept");
    // At least the dropped edges have to be made. Keeping them can push out others that are still
    // needed, so the count may rise up to the whole text: with 11 kept it lies between 13 and 24.
    EXPECT_GE(Dilations() - before, kCount - half.entries);
    EXPECT_LE(Dilations() - before, kCount);
    EXPECT_LE(GetTextEdgeStoreState().bytes, all.bytes / 2);
    // No room at all: every edge is made and drawn, none kept.
    SetTextEdgeStoreBudget(0);
    EXPECT_EQ(GetTextEdgeStoreState().entries, 0u);
    const uint64_t none = Dilations();
    ExpectSamePixels(*Rendered(*object), *expected, "drawn with no room");
    EXPECT_EQ(Dilations() - none, kCount);
    EXPECT_EQ(GetTextEdgeStoreState().entries, 0u);
    EXPECT_EQ(GetTextEdgeStoreState().bytes, 0u);
    SetTextEdgeStoreBudget(budget);
    ReleaseTextEdgeStore();
}

TEST_F(TextObjectDrawingTest, ThreadsDrawingEdgedObjectsOfOneTextShareTheStore) {
    ReleaseTextEdgeStore();
    const auto expected = Rendered(*EdgedObject(u"AgQW"));
    ReleaseTextEdgeStore();
    // One slot for a thread, made before the threads start, so that no two write the same element
    // and the vector does not move under them.
    std::vector<std::shared_ptr<ZTVOffscreen>> images(4);
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop goes on changing its own while the threads
    // run.
    for (size_t t = 0; t < images.size(); ++t)
        threads.emplace_back([&images, t] {
            auto object = EdgedObject(u"AgQW");
            for (int32_t round = 0; round < 3; ++round) {
                // Setting the same text marks the content stale again, and the later rounds meet a
                // store that other threads may be filling.
                object->SetPlainText(ZTString(u"AgQW"));
                images[t] = Rendered(*object);
            }
        });
    for (auto& thread : threads) thread.join();
    for (const auto& image : images) ExpectSamePixels(*image, *expected, "a thread's drawing");
    // Four different characters give at most four entries, even if two threads made the same edge
    // at the same time.
    EXPECT_LE(GetTextEdgeStoreState().entries, 4u);
}

TEST_F(TextObjectDrawingTest, TheManagerDrawsTheCurrentObjectThroughOneKeptEngine) {
    ZTTextLayerManager manager(0, 0, 1, 1);
    // A manager starts with one object, so this makes two, at indices 0 and 1.
    manager.AppendTextObject();
    for (int32_t i = 0; i < 2; ++i) {
        auto object = manager.GetTextObject(i);
        object->SetFont(std::make_shared<ZTFont>(ZTString(u"QvSquare"), 10, 0));
        object->SetPlainText(ZTString(i == 0 ? u"A" : u"BB"));
        object->SetEngineMode(1);
        object->SetFrame(SRect{0, 0, 100, 50});
    }
    auto target = rendertest::MakeImage(300, 200, 1, kColour);
    // The last argument is the object's index. Index 1 is not the current object, so its drawing
    // must leave the kept engine unset.
    manager.DrawTextObject(target, target->GetBounds(), 0, 100, 1);
    EXPECT_FALSE(manager.GetCachedInput()) << "another object draws without the kept engine";
    EXPECT_GT(Ink(*target).right, 0);
    manager.DrawTextObject(target, target->GetBounds(), 0, 0, 0);
    const auto kept = manager.GetCachedInput();
    ASSERT_TRUE(kept);
    manager.DrawTextObject(target, target->GetBounds(), 0, 0, 0);
    EXPECT_EQ(manager.GetCachedInput(), kept) << "reused while the object is unchanged";
    // Changed in place: the kept engine is filled anew, and the drawing shows the change.
    manager.GetTextObject(0)->SetPlainText(ZTString(u"AAA"));
    auto wide = rendertest::MakeImage(300, 200, 1, kColour);
    manager.DrawTextObject(wide, wide->GetBounds(), 0, 0, 0);
    EXPECT_NE(manager.GetCachedInput(), kept);
    EXPECT_EQ(std::u16string(manager.GetCachedInput()->GetRichString()->GetText().GetView()), u"AAA");
    auto fresh = Object(u"AAA", 1);
    // The manager's object was given no colour in this test, so the fresh one takes over whatever
    // it has; otherwise the pixels would differ for a reason of no interest here.
    fresh->SetColor(manager.GetTextObject(0)->GetColor());
    fresh->SetFrame(SRect{0, 0, 100, 50});
    auto expected = rendertest::MakeImage(300, 200, 1, kColour);
    fresh->DrawInto(expected, expected->GetBounds(), 0, 0, nullptr);
    ExpectSamePixels(*wide, *expected, "the changed current object");
    manager.CopyTextObjectsFrom(ZTTextLayerManager(0, 0, 1, 1));
    EXPECT_FALSE(manager.GetCachedInput()) << "a copy drops the kept engine";
    EXPECT_EQ(manager.GetTextObjectCount(), 1);
}

} // namespace
} // namespace composertest
