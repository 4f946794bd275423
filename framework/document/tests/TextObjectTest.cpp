// A text object's record: defaults, private copies of shared values, text bytes, copying and the mark
// that tells its content image may no longer show the text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/document/text/ZTTextObject.h"
#include "framework/foundation/ZTString.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/document/tests/RenderTestKit.h"

using namespace Zantor;

namespace {

std::shared_ptr<ZTData> Bytes(const std::vector<uint8_t>& bytes) {
    return std::make_shared<ZTData>(bytes.data(), int32_t(bytes.size()));
}

std::vector<uint8_t> Of(const std::shared_ptr<ZTData>& data) { return rendertest::BytesOf(*data); }

std::u16string TextOf(const ZTTextObject& object) {
    const auto rich = object.GetRichText();
    return rich ? std::u16string(rich->GetText().GetView()) : std::u16string();
}

std::shared_ptr<ZTVOffscreen> Striped(int32_t width, int32_t height) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(width, height, 1);
    const uint32_t full = 0xFFFFFFFFu;
    for (int32_t y = 0; y < height; y += 3)
        ZTVOffscreen::FillRect(image.get(), SRect{0, y, width, y + 1}, SVColorValue{full, uint32_t(y) << 26, 0}, &full);
    return image;
}

void ExpectSamePixels(ZTVOffscreen& a, ZTVOffscreen& b) {
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x) {
            const auto p = rendertest::ReadPixel(a, x, y);
            const auto q = rendertest::ReadPixel(b, x, y);
            ASSERT_EQ(p.alpha, q.alpha) << x << "," << y;
            for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(p.c[c], q.c[c]) << x << "," << y << " channel " << c;
        }
}

} // namespace

TEST(TextObject, ANewObjectHasTheDefaults) {
    ZTTextObject object;
    ASSERT_TRUE(object.GetRichText());
    EXPECT_EQ(object.GetRichText()->GetLength(), 0);
    EXPECT_EQ(object.GetTextBytes()->GetSize(), 0);
    ASSERT_TRUE(object.GetFont());
    EXPECT_EQ(object.GetFont()->GetSize(), 12.0);
    EXPECT_EQ(object.GetFont()->GetStyle(), 0);
    ASSERT_TRUE(object.GetColor());
    EXPECT_EQ(*object.GetColor(), ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)));
    EXPECT_EQ(object.GetAlignment(), 0);
    EXPECT_EQ(object.GetLineSpacing(), 4.0);
    EXPECT_EQ(object.GetEffectiveLineSpacing(), 4.0) << "the process-wide setting is 0";
    EXPECT_EQ(object.GetAutoTateChuYokoLength(), 2);
    EXPECT_EQ(object.GetRatioPercent(), 50);
    EXPECT_EQ(object.GetRubyDefaults().size, 50);
    EXPECT_EQ(object.GetRubyDefaults().flags, 0);
    EXPECT_EQ(object.GetRubyDefaults().textLength, 0);
    EXPECT_EQ(object.GetAntiAliasMode(), 1);
    EXPECT_EQ(object.GetWrapInFrame(), 0);
    EXPECT_EQ(object.GetFrameAlignment(), 0);
    EXPECT_EQ(object.GetAlternateMetrics(), 1);
    EXPECT_EQ(object.GetEdge(), 0);
    EXPECT_EQ(object.GetEdgeWidth(), 1.0);
    EXPECT_EQ(object.GetEdgeWidthUnit(), 0);
    EXPECT_EQ(object.GetEdgeColor(), ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)));
    EXPECT_EQ(object.GetBackground(), 0);
    EXPECT_EQ(object.GetBackgroundColor(), ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)));
    EXPECT_EQ(object.GetBackgroundOpacity().Get8(), 255u);
    EXPECT_EQ(object.GetStoredValueA(), 0);
    EXPECT_EQ(object.GetStoredValueB(), 0);
    EXPECT_EQ(object.GetStoredValueC(), 0);
    EXPECT_EQ(object.GetScale(), 1.0);
    EXPECT_EQ(object.GetFrameLink(), -1);
    EXPECT_EQ(object.GetTextFlags(), 0u);
    EXPECT_EQ(object.GetFrame(), (SRect{0, 0, 0, 0}));
    EXPECT_EQ(object.GetEngineMode(), -1);
    EXPECT_FALSE(object.GetImage());
    EXPECT_EQ(object.GetContentSize(), (SSize{0, 0}));
    EXPECT_EQ(object.GetImageIdentifier(), 0);
    EXPECT_EQ(object.IsVertical(), 0);
    EXPECT_TRUE(object.IsContentStale()) << "nothing rendered yet";
}

TEST(TextObject, TheFrameIsKeptAsOriginAndSize) {
    ZTTextObject object;
    object.SetFrame(SRect{10, 20, 110, 70});
    EXPECT_EQ(object.GetFrame(), (SRect{10, 20, 110, 70}));
    EXPECT_EQ(object.GetFrameOrigin(), (SPoint{10, 20}));
    EXPECT_EQ(object.GetLayoutSize(), (SSize{100, 50}));
}

TEST(TextObject, FontColourAndRichTextAreCopiedIntoTheObjectsOwn) {
    ZTTextObject object;
    auto font = std::make_shared<ZTFont>(ZTString(u"Serif"), 20.0, ZTFont::kStyleVertical);
    object.SetFont(font);
    font->SetSize(30.0);
    font->SetStyle(0);
    EXPECT_NE(object.GetFont(), font);
    EXPECT_EQ(object.GetFont()->GetSize(), 20.0);
    EXPECT_EQ(object.IsVertical(), 1);
    ZTFont copy;
    object.CopyFontTo(copy);
    EXPECT_EQ(copy.GetSize(), 20.0);
    EXPECT_EQ(copy.GetFaceName().GetView(), u"Serif");

    auto color = std::make_shared<ZTRGBColor>(uint8_t(10), uint8_t(20), uint8_t(30));
    object.SetColor(color);
    color->SetRGB8(1, 2, 3);
    EXPECT_NE(object.GetColor(), color);
    EXPECT_EQ(*object.GetColor(), ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));

    auto rich = std::make_shared<ZTRichString>();
    rich->SetText(ZTString(u"ruby"));
    ASSERT_TRUE(rich->SetUnderlineRun(SRange{0, 2}, 0, 1));
    object.SetRichText(rich);
    rich->SetText(ZTString(u"other"));
    EXPECT_NE(object.GetRichText(), rich);
    EXPECT_EQ(TextOf(object), u"ruby");
    EXPECT_EQ(object.GetRichText()->CountUnderlineRuns(), 1);

    // Empty pointers drop the own values; readers then see an empty, horizontal text.
    object.SetFont(nullptr);
    object.SetColor(nullptr);
    object.SetRichText(nullptr);
    EXPECT_FALSE(object.GetFont());
    EXPECT_FALSE(object.GetColor());
    EXPECT_FALSE(object.GetRichText());
    EXPECT_EQ(object.IsVertical(), 0);
    EXPECT_EQ(object.GetTextBytes()->GetSize(), 0);
    EXPECT_EQ(object.GetEffectiveAlignment(), 0);
    ZTFont untouched(ZTString(u"Mono"), 9.0, 0);
    object.CopyFontTo(untouched);
    EXPECT_EQ(untouched.GetSize(), 9.0) << "no font to copy";
    object.SetPlainText(ZTString(u"again"));
    EXPECT_EQ(TextOf(object), u"again");
}

TEST(TextObject, TextBytesAreUtf8WithAFallbackForOtherEncodings) {
    ZTTextObject object;
    auto rich = std::make_shared<ZTRichString>();
    rich->SetText(ZTString(u"old"));
    ASSERT_TRUE(rich->SetStrikeoutRun(SRange{0, 3}, 0, 1));
    object.SetRichText(rich);
    object.SetTextBytes(Bytes({'a', 'b', 'c'}));
    EXPECT_EQ(TextOf(object), u"abc");
    EXPECT_EQ(object.GetRichText()->CountRuns(ZTRichString::kStrikeout), 0) << "plain text has no attributes";
    EXPECT_EQ(Of(object.GetTextBytes()), (std::vector<uint8_t>{'a', 'b', 'c'}));

    object.SetTextBytes(nullptr);
    EXPECT_EQ(TextOf(object), u"abc");

    const std::vector<uint8_t> accented = {'x', 0xC3, 0xA9, 0xE3, 0x81, 0x82};
    object.SetTextBytes(Bytes(accented));
    EXPECT_EQ(TextOf(object), u"x\u00E9\u3042");
    EXPECT_EQ(Of(object.GetTextBytes()), accented);

    // A cut sequence is not UTF-8: the decoding of text of unknown encoding decides.
    const std::vector<uint8_t> cut = {'q', 0xE3, 0x81};
    ZTString expected;
    const bool decodes = DecodeTextBytes(expected, cut.data(), int32_t(cut.size()));
    object.SetTextBytes(Bytes(cut));
    EXPECT_EQ(TextOf(object), decodes ? std::u16string(expected.GetView()) : std::u16string(u"x\u00E9\u3042"));

    // An unpaired surrogate is written as U+FFFD, and the text after it stays.
    object.SetPlainText(ZTString(std::u16string_view(u"a\xD800" u"b", 3)));
    EXPECT_EQ(Of(object.GetTextBytes()), (std::vector<uint8_t>{'a', 0xEF, 0xBF, 0xBD, 'b'}));
}

TEST(TextObject, EffectiveAlignmentIsTheFirstCharactersRun) {
    ZTTextObject object;
    object.SetAlignment(1);
    EXPECT_EQ(object.GetEffectiveAlignment(), 1) << "empty text";
    auto rich = std::make_shared<ZTRichString>();
    rich->SetText(ZTString(u"ab\ncd"));
    object.SetRichText(rich);
    EXPECT_EQ(object.GetEffectiveAlignment(), 1) << "no run";
    ASSERT_TRUE(rich->SetParagraphAlignmentRun(SRange{3, 2}, 0, 2));
    object.SetRichText(rich);
    EXPECT_EQ(object.GetEffectiveAlignment(), 1) << "a run after the first paragraph";
    ASSERT_TRUE(rich->SetParagraphAlignmentRun(SRange{0, 1}, 0, 2));
    object.SetRichText(rich);
    EXPECT_EQ(object.GetEffectiveAlignment(), 2);
}

TEST(TextObject, AssignCopiesAllButTheRubyDefaultsAndTheStoredImage) {
    ZTTextObject source;
    source.SetPlainText(ZTString(u"copied"));
    ASSERT_TRUE(source.GetRichText()->SetParagraphAlignmentRun(SRange{0, 6}, 0, 2));
    source.SetFont(std::make_shared<ZTFont>(ZTString(u"Serif"), 18.0, ZTFont::kStyleVertical));
    source.SetColor(std::make_shared<ZTRGBColor>(uint8_t(1), uint8_t(2), uint8_t(3)));
    source.SetAlignment(1);
    source.SetLineSpacing(7.5);
    source.SetAutoTateChuYokoLength(3);
    source.SetRatioPercent(80);
    SRichRubyRecord ruby;
    ruby.size = 70;
    source.SetRubyDefaults(ruby);
    source.SetAntiAliasMode(ZTTextObject::kAntiAliasOff);
    source.SetWrapInFrame(1);
    source.SetFrameAlignment(2);
    source.SetAlternateMetrics(0);
    source.SetEdge(1);
    source.SetEdgeWidth(2.5);
    source.SetEdgeWidthUnit(3);
    source.SetEdgeColor(ZTRGBColor(uint8_t(9), uint8_t(8), uint8_t(7)));
    source.SetBackground(1);
    source.SetBackgroundColor(ZTRGBColor(uint8_t(4), uint8_t(5), uint8_t(6)));
    source.SetBackgroundOpacity(ZTChannel(uint8_t(128)));
    source.SetStoredValueA(11);
    source.SetStoredValueB(12);
    source.SetStoredValueC(13);
    source.SetScale(4.0);
    source.SetFrameLink(5);
    source.SetTextFlags(0x10000000);
    source.SetFrame(SRect{1, 2, 41, 22});
    source.SetEngineMode(1000);
    auto image = Striped(40, 20);
    source.SetImage(image);
    source.SetContentSize(SSize{40, 20});

    ZTTextObject copy;
    copy.Assign(source);
    EXPECT_EQ(TextOf(copy), u"copied");
    EXPECT_NE(copy.GetRichText(), source.GetRichText());
    EXPECT_NE(copy.GetFont(), source.GetFont());
    EXPECT_EQ(copy.GetFont()->GetSize(), 18.0);
    EXPECT_EQ(copy.IsVertical(), 1);
    EXPECT_NE(copy.GetColor(), source.GetColor());
    EXPECT_EQ(*copy.GetColor(), ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    EXPECT_EQ(copy.GetAlignment(), 2) << "the source's effective alignment";
    EXPECT_EQ(copy.GetLineSpacing(), 7.5);
    EXPECT_EQ(copy.GetAutoTateChuYokoLength(), 3);
    EXPECT_EQ(copy.GetRatioPercent(), 80);
    EXPECT_EQ(copy.GetRubyDefaults().size, 50) << "the ruby defaults stay the object's own";
    EXPECT_EQ(copy.GetAntiAliasMode(), 2);
    EXPECT_EQ(copy.GetWrapInFrame(), 1);
    EXPECT_EQ(copy.GetFrameAlignment(), 2);
    EXPECT_EQ(copy.GetAlternateMetrics(), 0);
    EXPECT_EQ(copy.GetEdge(), 1);
    EXPECT_EQ(copy.GetEdgeWidth(), 2.5);
    EXPECT_EQ(copy.GetEdgeWidthUnit(), 3);
    EXPECT_EQ(copy.GetEdgeColor(), ZTRGBColor(uint8_t(9), uint8_t(8), uint8_t(7)));
    EXPECT_EQ(copy.GetBackground(), 1);
    EXPECT_EQ(copy.GetBackgroundColor(), ZTRGBColor(uint8_t(4), uint8_t(5), uint8_t(6)));
    EXPECT_EQ(copy.GetBackgroundOpacity().Get8(), 128u);
    EXPECT_EQ(copy.GetStoredValueA(), 11);
    EXPECT_EQ(copy.GetStoredValueB(), 12);
    EXPECT_EQ(copy.GetStoredValueC(), 13);
    EXPECT_EQ(copy.GetScale(), 4.0);
    EXPECT_EQ(copy.GetFrameLink(), 5);
    EXPECT_EQ(copy.GetTextFlags(), 0x10000000u);
    EXPECT_EQ(copy.GetFrame(), (SRect{1, 2, 41, 22}));
    EXPECT_EQ(copy.GetEngineMode(), 1000);
    EXPECT_EQ(copy.GetContentSize(), (SSize{40, 20}));
    ASSERT_TRUE(copy.GetImage());
    EXPECT_NE(copy.GetImage(), image) << "an image of its own";
    ExpectSamePixels(*copy.GetImage(), *image);
    EXPECT_TRUE(copy.IsContentStale()) << "the source's mark";

    // A later change of the source leaves the copy alone; a held image takes the new pixels in place.
    source.GetFont()->SetSize(5.0);
    EXPECT_EQ(copy.GetFont()->GetSize(), 18.0);
    auto held = copy.GetImage();
    source.SetImage(Striped(12, 6));
    source.SetContentSize(SSize{12, 6});
    source.ClearContentStale();
    copy.Assign(source);
    EXPECT_EQ(copy.GetImage(), held);
    ExpectSamePixels(*held, *source.GetImage());
    EXPECT_EQ(copy.GetContentSize(), (SSize{12, 6}));
    EXPECT_FALSE(copy.IsContentStale());
}

TEST(TextObject, EverySetterMarksTheContentStale) {
    const std::vector<std::pair<const char*, std::function<void(ZTTextObject&)>>> setters = {
        {"rich text", [](ZTTextObject& o) { o.SetRichText(std::make_shared<ZTRichString>()); }},
        {"dropped rich text", [](ZTTextObject& o) { o.SetRichText(nullptr); }},
        {"plain text", [](ZTTextObject& o) { o.SetPlainText(ZTString(u"x")); }},
        {"text bytes", [](ZTTextObject& o) { o.SetTextBytes(Bytes({'y'})); }},
        {"font", [](ZTTextObject& o) { o.SetFont(std::make_shared<ZTFont>()); }},
        {"colour", [](ZTTextObject& o) { o.SetColor(std::make_shared<ZTRGBColor>()); }},
        {"alignment", [](ZTTextObject& o) { o.SetAlignment(1); }},
        {"line spacing", [](ZTTextObject& o) { o.SetLineSpacing(2.0); }},
        {"auto tate-chu-yoko", [](ZTTextObject& o) { o.SetAutoTateChuYokoLength(4); }},
        {"ratio", [](ZTTextObject& o) { o.SetRatioPercent(60); }},
        {"ruby defaults", [](ZTTextObject& o) { o.SetRubyDefaults(SRichRubyRecord{}); }},
        {"anti-alias", [](ZTTextObject& o) { o.SetAntiAliasMode(2); }},
        {"wrap", [](ZTTextObject& o) { o.SetWrapInFrame(1); }},
        {"frame alignment", [](ZTTextObject& o) { o.SetFrameAlignment(1); }},
        {"alternate metrics", [](ZTTextObject& o) { o.SetAlternateMetrics(0); }},
        {"edge", [](ZTTextObject& o) { o.SetEdge(1); }},
        {"edge width", [](ZTTextObject& o) { o.SetEdgeWidth(3.0); }},
        {"edge unit", [](ZTTextObject& o) { o.SetEdgeWidthUnit(1); }},
        {"edge colour", [](ZTTextObject& o) { o.SetEdgeColor(ZTRGBColor()); }},
        {"background", [](ZTTextObject& o) { o.SetBackground(1); }},
        {"background colour", [](ZTTextObject& o) { o.SetBackgroundColor(ZTRGBColor()); }},
        {"background opacity", [](ZTTextObject& o) { o.SetBackgroundOpacity(ZTChannel()); }},
        {"value A", [](ZTTextObject& o) { o.SetStoredValueA(1); }},
        {"value B", [](ZTTextObject& o) { o.SetStoredValueB(1); }},
        {"value C", [](ZTTextObject& o) { o.SetStoredValueC(1); }},
        {"scale", [](ZTTextObject& o) { o.SetScale(2.0); }},
        {"frame", [](ZTTextObject& o) { o.SetFrame(SRect{0, 0, 5, 5}); }},
        {"frame link", [](ZTTextObject& o) { o.SetFrameLink(0); }},
        {"text flags", [](ZTTextObject& o) { o.SetTextFlags(1); }},
        {"engine mode", [](ZTTextObject& o) { o.SetEngineMode(1); }},
        {"attributes", [](ZTTextObject& o) { o.ReadAttributes(std::make_shared<ZTData>(), 0); }},
        {"invalidation", [](ZTTextObject& o) { o.MarkContentStale(); }},
    };
    for (const auto& [name, set] : setters) {
        ZTTextObject object;
        object.ClearContentStale();
        set(object);
        EXPECT_TRUE(object.IsContentStale()) << name;
    }
    ZTTextObject object;
    object.ClearContentStale();
    object.SetImage(Striped(4, 4));
    object.SetContentSize(SSize{4, 4});
    object.SetTextBytes(nullptr);
    EXPECT_FALSE(object.IsContentStale()) << "the image itself, and no change of text";
}
