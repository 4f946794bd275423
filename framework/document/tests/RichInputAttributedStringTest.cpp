/*
 * Builds random rich text inputs and checks that two routes to an attributed string agree: one
 * reads the input object, the other reads a record of values filled from the same settings. Both
 * results go to a comparer that walks them index by index, down into ruby strings, and names the
 * first difference. Caret strings for three positions are compared the same way. Order matters
 * within a round: the input is edited first, the record is filled from it afterwards, and the last
 * insertion waits until the comparisons are done.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/tests/TextTestKit.h"
#include "framework/document/text/ZTAttributedStringFromRichText.h"
#include "framework/ui/text/SRichRecords.h"
#include "framework/ui/text/ZTRichTextInput.h"

namespace Zantor {
namespace {

class RichInputAttributedString : public texttest::FontListTest {
protected:
    void SetUp() override {
        FontListTest::SetUp();
        // The registry is a process-wide instance, so it is created just when no earlier test has
        // left one behind.
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
    }
};

// Answers an empty string when both are equal, otherwise the first difference and its index, such
// as "size at 4". The length test has to come first, because the loop runs to a's length and reads
// b at the same indexes.
std::string Same(const ZTAttributedString& a, const ZTAttributedString& b) {
    if (a.GetLength() != b.GetLength()) return "length";
    if (a.GetText().GetView() != b.GetText().GetView()) return "text";
    auto range = [](SRange r) { return std::to_string(r.start) + "+" + std::to_string(r.length); };
    for (int32_t i = 0; i < a.GetLength(); ++i) {
        const std::string at = " at " + std::to_string(i);
        if (a.GetTypeface(i)->GetName().GetView() != b.GetTypeface(i)->GetName().GetView()) return "typeface" + at;
        if (a.GetTypeface(i)->IsBold() != b.GetTypeface(i)->IsBold()) return "bold" + at;
        if (a.GetSize(i) != b.GetSize(i)) return "size" + at;
        const SAffineMatrix x = a.GetTransform(i), y = b.GetTransform(i);
        if (x.a != y.a || x.b != y.b || x.c != y.c || x.d != y.d || x.tx != y.tx || x.ty != y.ty) return "transform" + at;
        if (!(a.GetColor(i) == b.GetColor(i))) return "colour" + at;
        if (a.GetAlpha(i).Get8() != b.GetAlpha(i).Get8()) return "alpha" + at;
        if (a.GetTracking(i) != b.GetTracking(i)) return "tracking" + at;
        if (a.GetTsume(i) != b.GetTsume(i)) return "tsume" + at;
        if (!(a.GetLineSpacing(i) == b.GetLineSpacing(i))) return "line spacing" + at;
        if (a.GetAlignment(i) != b.GetAlignment(i)) return "alignment" + at;
        if (a.GetRubyJustification(i) != b.GetRubyJustification(i)) return "justification" + at;
        if (a.GetOutlineWidth(i) != b.GetOutlineWidth(i)) return "outline" + at;
        const std::pair<SRange, SRange> ranges[] = {{a.GetUnderlineRange(i), b.GetUnderlineRange(i)},
                                                    {a.GetStrikeoutRange(i), b.GetStrikeoutRange(i)},
                                                    {a.GetTateChuYokoRange(i), b.GetTateChuYokoRange(i)},
                                                    {a.GetSidewaysRange(i), b.GetSidewaysRange(i)}};
        for (const auto& [p, q] : ranges)
            if (range(p) != range(q)) return "range " + range(p) + " vs " + range(q) + at;
        if (!(a.GetRubyShift(i) == b.GetRubyShift(i)) || !(a.GetRubyOffset(i) == b.GetRubyOffset(i))) return "ruby values" + at;
        const SAttributedRuby r = a.GetRuby(i), s = b.GetRuby(i);
        if (range(r.range) != range(s.range) || bool(r.ruby) != bool(s.ruby)) return "ruby" + at;
        // Ruby is itself an attributed string, so the comparison recurses. The line above has
        // shown that both sides have one or neither has, so testing r.ruby is enough before
        // reading s.ruby.
        if (r.ruby) {
            const std::string inner = Same(*r.ruby, *s.ruby);
            if (!inner.empty()) return "ruby string: " + inner + at;
        }
    }
    return "";
}

TEST_F(RichInputAttributedString, TheInputsStringAnswersLikeTheRecordBuiltOne) {
    // A fixed seed repeats the same draws, so the round number in a failure trace leads back to
    // the same input.
    std::mt19937 random(131);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // One UTF-16 unit per character, so text.size() counts characters. CR and LF are drawn
    // separately and can stand alone or in either order.
    const std::u16string alphabet = u"Ab1,\u3042\u6F22\u30FC\uFF08 \u2026\r\n";
    const char16_t* faces[] = {u"DejaVu Sans", u"IPAGothic", u"Gothic", u"Nowhere"};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ZTRichTextInput input;
        const ZTFont font{ZTString(faces[pick(2)]), double(8 + pick(10)), pick(2) ? ZTFont::kStyleVertical : 0};
        input.SetFont(font);
        const ZTRGBColor color(uint8_t(pick(256)), uint8_t(pick(256)), uint8_t(pick(256)));
        input.SetTextColor(color);
        input.SetDisplayScale(pick(2) ? 1.0 : 1.75);
        input.SetTateChuYoko(pick(4));
        std::u16string text;
        // Between 3 and 22 characters, which keeps n above zero for the modulo in pick(n).
        for (int k = 3 + pick(20); k > 0; --k) text += alphabet[size_t(pick(int(alphabet.size())))];
        ZTRichString& rich = *input.AccessRichString();
        rich.SetText(ZTString(text));
        const int32_t n = int32_t(text.size());
        for (int k = pick(8); k > 0; --k) {
            // The start lies inside the text but the run may reach past its end: with n = 3, start
            // 2 and length 4 it would end at 6.
            const SRange r{pick(n), 1 + pick(4)};
            switch (pick(6)) {
            case 0: {
                SRichCharacterAttributes a;
                a.flags = uint16_t(pick(4) | (pick(2) ? SRichCharacterAttributes::kColorSet : 0) |
                                   (pick(2) ? SRichCharacterAttributes::kSizeIsPercent : 0));
                a.size = 50 + pick(100);
                a.SetFaceName(ZTString(faces[pick(4)]));
                rich.SetCharacterAttributesRun(r, 0, a);
                break;
            }
            case 1: rich.SetUnderlineRun(r, 0, pick(2)); break;
            case 2: rich.SetShortValue14Run(r, 0, pick(3)); break;
            case 3: rich.SetCharacterSpacingRun(r, 0, pick(5) - 2.0); break;
            case 4: rich.SetParagraphLineSpacingRun(r, 0, pick(2), pick(10), 80 + pick(60)); break;
            default: {
                SRichRubyRecord ruby;
                // About one ruby record in three gets an empty text, so that case is compared too.
                RubyRecordSetText(ruby, ZTString(pick(3) ? u"yomi" : u""));
                ruby.size = uint16_t(30 + pick(50));
                ruby.flags = uint16_t(pick(4) | 4 * pick(4));
                rich.SetRichRubyRun(r, 0, ruby);
                break;
            }
            }
        }
        // The record-built string from the same settings, given one by one.
        SRichTextInputValues values;
        values.rich = rich;
        values.font = font;
        values.scale = input.GetDisplayScale();
        values.textColor = color;
        values.vertical = (font.GetStyle() & ZTFont::kStyleVertical) ? 1 : 0;
        values.tateChuYokoLimit = input.GetTateChuYoko();
        const auto fromInput = CreateAttributedStringFromRichTextInput(input);
        const auto fromRecord = CreateAttributedStringFromRichTextInputValues(values);
        EXPECT_EQ(Same(*fromInput, *fromRecord), "");
        // Position n lies behind the last character, where a caret can stand although no character
        // does.
        for (int32_t p : {0, n / 2, n}) {
            const auto caret = CreateCaretAttributedString(input, p);
            const auto expected = CreateCaretAttributedString(rich, font, values.scale, p);
            EXPECT_EQ(Same(*caret, *expected), "") << "caret at " << p;
        }
        // Each copies what it reads: a later edit of the input changes neither.
        const ZTString before = fromInput->GetText();
        rich.InsertText(0, ZTString(u"Z"));
        EXPECT_EQ(fromInput->GetText().GetView(), before.GetView());
    }
}

} // namespace
} // namespace Zantor
