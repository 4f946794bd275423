// A text object's record: defaults, private copies of shared values, text bytes, copying and the mark
// that tells its content image may no longer show the text.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/text/ZTTextObject.h"
#include "framework/foundation/ZTString.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/document/tests/RenderTestKit.h"
#include "testkit/StoredRuns.h"
#include "testkit/StoredSizes.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

std::shared_ptr<ZTData> Bytes(const std::vector<uint8_t>& bytes) {
    return std::make_shared<ZTData>(bytes.data(), int32_t(bytes.size()));
}

std::vector<uint8_t> Of(const std::shared_ptr<ZTData>& data) { return rendertest::BytesOf(*data); }

// Gives an empty string for a dropped rich text as well as for one without characters. Tests that
// need to tell them apart ask GetRichText.
std::u16string TextOf(const ZTTextObject& object) {
    const auto rich = object.GetRichText();
    return rich ? std::u16string(rich->GetText().GetView()) : std::u16string();
}

// Fills one row in three with a colour that depends on the row, so that a copy with shifted or
// swapped rows is noticed. Row 3 gives 3 << 26 = 0x0C000000, and the values stay distinct up to
// row 63.
std::shared_ptr<ZTVOffscreen> Striped(int32_t width, int32_t height) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(width, height, 1);
    const uint32_t full = 0xFFFFFFFFu;
    for (int32_t y = 0; y < height; y += 3)
        ZTVOffscreen::FillRect(image.get(), SRect{0, y, width, y + 1}, SVColorValue{full, uint32_t(y) << 26, 0}, &full);
    return image;
}

// Colours are compared even where the alpha is 0, so a copied image has to carry its hidden values
// over as well. The first difference ends this helper, not the calling test.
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

// Two lower-case digits a byte, high half first, so 0x1E becomes 1e. Python's bytes.hex prints the
// same form, and the two can be compared as strings.
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

// The chunks of a block in order; a chunk running past the end fails the test.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Chunks(const std::vector<uint8_t>& block) {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
    size_t at = 0;
    // Reads a word low byte first and checks no bounds; the loop below makes sure that the eight
    // bytes of a head are there.
    auto u32 = [&](size_t i) { return uint32_t(block[i]) | uint32_t(block[i + 1]) << 8 | uint32_t(block[i + 2]) << 16 | uint32_t(block[i + 3]) << 24; };
    while (at + 8 <= block.size()) {
        const uint32_t tag = u32(at), length = u32(at + 4);
        // The length comes from the block, so it is checked before the payload is copied. After
        // the break at still points to the broken chunk, and the check at the end fails too.
        if (at + 8 + length > block.size()) {
            ADD_FAILURE() << "chunk " << tag << " runs past the end";
            break;
        }
        out.emplace_back(tag, std::vector<uint8_t>(block.begin() + long(at) + 8, block.begin() + long(at + 8 + length)));
        at += 8 + length;
    }
    // Also catches one to seven bytes left over at the end, too few for another head.
    EXPECT_EQ(at, block.size());
    return out;
}

// Every stored field but the engine mode, which a block without chunk 49 sets to 0.
std::string Values(const ZTTextObject& o) {
    // One string for the whole object lets a single comparison cover many fields, and a failure
    // prints both states. Doubles go out with the stream's default of six significant digits, so a
    // smaller difference does not show.
    std::ostringstream out;
    // Font and colour are read through their pointers below, so the object must have both.
    const auto font = o.GetFont();
    const auto color = o.GetColor();
    const auto& ruby = o.GetRubyDefaults();
    out << font->GetSize() << ' ' << font->GetStyle() << ' ' << color->GetRed() << ' ' << color->GetGreen() << ' '
        << color->GetBlue() << ' ' << o.GetAlignment() << ' ' << o.GetLineSpacing() << ' ' << o.GetScale() << ' '
        << o.GetAutoTateChuYokoLength() << ' ' << o.GetRatioPercent() << ' ' << o.GetStoredValueA() << ' '
        << o.GetStoredValueB() << ' ' << o.GetFrame().left << ' ' << o.GetFrame().top << ' ' << o.GetFrame().right
        << ' ' << o.GetFrame().bottom << ' ' << o.GetFrameLink() << ' ' << o.GetTextFlags() << ' ' << ruby.flags
        << ' ' << ruby.size << ' ' << ruby.faceNameLength << ' ' << o.GetAntiAliasMode() << ' ' << o.GetWrapInFrame()
        << ' ' << o.GetFrameAlignment() << ' ' << o.GetAlternateMetrics() << ' ' << o.GetBackground() << ' '
        << o.GetBackgroundColor().GetRed() << ' ' << o.GetBackgroundOpacity().Get32() << ' ' << o.GetEdge() << ' '
        << o.GetEdgeWidth() << ' ' << o.GetEdgeWidthUnit() << ' ' << o.GetEdgeColor().GetRed() << ' '
        << o.GetImageIdentifier() << ' ' << o.GetStoredValueC();
    return out.str();
}

// An object with a value of its own in every stored field.
void Configure(ZTTextObject& object) {
    // The size has more decimals than the stored form keeps: 10.555 is written in hundredths as
    // 1056 and reads back as 10.56.
    object.SetFont(std::make_shared<ZTFont>(ZTString(u"Serif"), 10.555, 0x11));
    object.SetColor(std::make_shared<ZTRGBColor>(uint8_t(10), uint8_t(20), uint8_t(30)));
    object.SetAlignment(2);
    // Stored in hundredths as well: 2.345 becomes 235 and reads back as 2.35.
    object.SetLineSpacing(2.345);
    // The scale is stored in thousandths: 1.3888... becomes 1389, which the reader turns back into
    // exactly 100/72.
    object.SetScale(100.0 / 72.0);
    object.SetAutoTateChuYokoLength(3);
    object.SetRatioPercent(80);
    object.SetStoredValueA(-5);
    object.SetStoredValueB(7);
    object.SetFrame(SRect{10, 20, 110, 70});
    // The stored word is one higher than the link: 4 is written as 5, and the default -1 as 0.
    object.SetFrameLink(4);
    object.SetTextFlags(0x10000000);
    SRichRubyRecord ruby;
    ruby.flags = 1;
    ruby.size = 60;
    ruby.firstLength = 150;
    ruby.secondLength = -20;
    // The buffer holds the ruby's text and its face name one after the other with nothing between
    // them. The lengths 2 and 6 split it into ab and Mincho.
    const std::u16string units = u"abMincho";
    for (size_t i = 0; i < units.size(); ++i) ruby.buffer[i] = units[i];
    ruby.textLength = 2;
    ruby.faceNameLength = 6;
    object.SetRubyDefaults(ruby);
    object.SetAntiAliasMode(2);
    object.SetWrapInFrame(1);
    object.SetFrameAlignment(1);
    // The default is 1, so 0 is the value that shows the field being written.
    object.SetAlternateMetrics(0);
    object.SetBackground(1);
    object.SetBackgroundColor(ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    object.SetBackgroundOpacity(ZTChannel(uint8_t(128)));
    object.SetEdge(1);
    object.SetEdgeWidth(2.5);
    object.SetEdgeWidthUnit(3);
    object.SetEdgeColor(ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)));
    object.SetEngineMode(1000);
    object.SetStoredValueC(9);
}

// The stored form of a default and of a configured object, built from the byte layout with struct.
const char* const kBlockOracle = R"PY(
import struct, sys
order = [11, 26, 17, 12, 13, 14, 27, 28, 15, 19, 16, 20, 18, 21, 22, 31, 32, 33, 34, 35, 37, 44, 38, 43, 39,
         40, 41, 42, 45, 46, 47, 48, 53, 55, 52, 54, 56, 49, 50, 51]
P = struct.pack
F = 0xFFFFFFFF
tables = [11, 26, 17, 12, 13, 14, 27, 28, 15, 19, 16, 20, 18, 21, 22]
def block(p):
    p = {**{t: P('<i', 0) for t in tables}, **p}  # a rich text without runs
    return b''.join(P('<II', t, len(p.get(t, b''))) + p.get(t, b'') for t in order).hex()
face = bytes.fromhex(sys.stdin.readline().strip())
print(block({31: face, 32: P('<i', 1200), 33: P('<i', 0), 34: P('<3I', 0, 0, 0), 35: P('<i', 0),
             37: P('<i', 400), 44: P('<i', 1000), 38: P('<i', 2), 43: P('<i', 50), 39: P('<2i', 0, 0),
             42: P('<4i', 0, 0, 0, 0), 45: P('<i', 0), 46: P('<I', 0), 47: P('<6H', 0, 50, 0, 0, 0, 0),
             48: P('<i', 1), 53: P('<i', 0), 55: P('<i', 0), 52: P('<i', 1), 54: P('<5I', 0, F, F, F, F),
             56: P('<6I', 0, 1000, 0, F, F, F), 49: P('<i', -1), 50: P('<i', 0), 51: P('<i', 0)}))
print(block({31: b'Serif', 32: P('<i', 1056), 33: P('<i', 0x11),
             34: P('<3I', 0x0A0A0A0A, 0x14141414, 0x1E1E1E1E), 35: P('<i', 2), 37: P('<i', 235),
             44: P('<i', 1389), 38: P('<i', 3), 43: P('<i', 80), 39: P('<2i', -5, 7),
             42: P('<4i', 10, 20, 110, 70), 45: P('<i', 5), 46: P('<I', 0x10000000),
             47: P('<5hH', 1, 60, 150, -20, 0, 6) + b'Mincho', 48: P('<i', 2), 53: P('<i', 1),
             55: P('<i', 1), 52: P('<i', 0), 54: P('<5I', 1, 0x01010101, 0x02020202, 0x03030303, 0x80808080),
             56: P('<6I', 1, 2500, 3, F, F, F), 49: P('<i', 1000), 50: P('<i', 0), 51: P('<i', 9)}))
)PY";

} // namespace

// Python builds the expected bytes from the layout alone, so the writer is not checked against
// itself. The default font's face name goes to the script as hex, so that the script need not know
// it.
TEST(TextObjectStoredForm, WrittenBlocksHoldEveryChunkInOrderAsPythonPacksThem) {
    ZTTextObject plain;
    ZTData face;
    StringToUTF8(face, plain.GetFont()->GetFaceName());
    ZTTextObject configured;
    Configure(configured);
    const auto answers = testkit::RunPython(kBlockOracle, {Hex(rendertest::BytesOf(face))});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(Hex(Of(plain.WriteAttributes(0))), answers[0]);
    EXPECT_EQ(Hex(Of(configured.WriteAttributes(0))), answers[1]);
    // Variant 1 differs only inside the tables, which have no runs here.
    EXPECT_EQ(Hex(Of(configured.WriteAttributes(1))), answers[1]);
    const auto chunks = Chunks(Of(plain.WriteAttributes(0)));
    ASSERT_EQ(chunks.size(), 40u);
    // Places 25 and 26 hold tags 40 and 41. The script has no value for them, and they are written
    // with length 0 and not left out.
    EXPECT_EQ(chunks[25].first, 40u);
    EXPECT_TRUE(chunks[25].second.empty());
    EXPECT_TRUE(chunks[26].second.empty());
}

// The link is stored one higher, so the ends of the range are where that addition could overflow.
// Reading has to undo it exactly, and a second write has to give the same bytes.
TEST(TextObjectStoredForm, FrameLinksAtTheEndsOfTheirRangeWriteBackTheWordTheyWereReadFrom) {
    for (const int32_t link : {INT32_MAX, INT32_MIN, -1, 0}) {
        ZTTextObject object;
        object.SetFrameLink(link);
        const auto block = object.WriteAttributes(0);
        ZTTextObject read;
        read.ReadAttributes(block, 0);
        EXPECT_EQ(read.GetFrameLink(), link);
        EXPECT_EQ(Of(read.WriteAttributes(0)), Of(block)) << link;
    }
}

TEST(TextObjectStoredForm, ABlockReadBackGivesTheValuesItWasWrittenFrom) {
    ZTTextObject configured;
    Configure(configured);
    ZTTextObject read;
    read.ReadAttributes(configured.WriteAttributes(0), 0);
    ASSERT_TRUE(read.GetFont());
    EXPECT_EQ(read.GetFont()->GetFaceName().GetView(), u"Serif");
    // The value that was stored, not the 10.555 that was set.
    EXPECT_EQ(read.GetFont()->GetSize(), 10.56);
    EXPECT_EQ(read.GetFont()->GetStyle(), 0x11);
    // Style 0x11 contains the vertical bit, which IsVertical takes from the font just read.
    EXPECT_EQ(read.IsVertical(), 1);
    EXPECT_EQ(*read.GetColor(), ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
    EXPECT_EQ(read.GetAlignment(), 2);
    EXPECT_EQ(read.GetLineSpacing(), 2.35);
    EXPECT_EQ(read.GetScale(), 100.0 / 72.0) << "1389 snaps to 100/72";
    EXPECT_EQ(read.GetAutoTateChuYokoLength(), 3);
    EXPECT_EQ(read.GetRatioPercent(), 80);
    EXPECT_EQ(read.GetStoredValueA(), -5);
    EXPECT_EQ(read.GetStoredValueB(), 7);
    EXPECT_EQ(read.GetFrame(), (SRect{10, 20, 110, 70}));
    EXPECT_EQ(read.GetFrameLink(), 4);
    EXPECT_EQ(read.GetTextFlags(), 0x10000000u);
    const auto& ruby = read.GetRubyDefaults();
    EXPECT_EQ(ruby.flags, 1);
    EXPECT_EQ(ruby.size, 60);
    EXPECT_EQ(ruby.firstLength, 150);
    EXPECT_EQ(ruby.secondLength, -20);
    EXPECT_EQ(ruby.textLength, 0) << "the stored form keeps no ruby text";
    // Without the ruby's text the face name starts at the front of the buffer, where ab stood in
    // the source.
    EXPECT_EQ(std::u16string(ruby.buffer, size_t(ruby.faceNameLength)), u"Mincho");
    EXPECT_EQ(read.GetAntiAliasMode(), 2);
    EXPECT_EQ(read.GetWrapInFrame(), 1);
    EXPECT_EQ(read.GetFrameAlignment(), 1);
    EXPECT_EQ(read.GetAlternateMetrics(), 0);
    EXPECT_EQ(read.GetBackground(), 1);
    EXPECT_EQ(read.GetBackgroundColor(), ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    // The 8-bit 128 is stored widened to 0x80808080 and comes back as 128.
    EXPECT_EQ(read.GetBackgroundOpacity().Get8(), 128u);
    EXPECT_EQ(read.GetEdge(), 1);
    EXPECT_EQ(read.GetEdgeWidth(), 2.5);
    EXPECT_EQ(read.GetEdgeWidthUnit(), 3);
    EXPECT_EQ(read.GetEngineMode(), 1000);
    EXPECT_EQ(read.GetStoredValueC(), 9);
    // A second object made from the values read writes the same block.
    ZTTextObject again;
    again.Assign(read);
    // Assign leaves the ruby defaults out, so they are set by hand; without this chunk 47 would
    // hold the defaults of a new object.
    again.SetRubyDefaults(read.GetRubyDefaults());
    again.SetStoredValueC(read.GetStoredValueC());
    // The rounding settles in one pass: 10.555 was written as 1056, and the 10.56 read from it is
    // written as 1056 again.
    EXPECT_EQ(Hex(Of(again.WriteAttributes(0))), Hex(Of(configured.WriteAttributes(0))));
}

TEST(TextObjectStoredForm, PayloadsOfTheWrongSizeChangeNothing) {
    auto chunk = [](uint32_t tag, const std::vector<uint8_t>& payload) {
        // Writes tag and length low byte first. The length matches the payload, so the block
        // itself is well formed and just the payload's size is wrong for its tag.
        std::vector<uint8_t> out;
        for (uint32_t v : {tag, uint32_t(payload.size())})
            for (int32_t shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    };
    // Filled with 7 and not with 0, so that a reader taking part of the payload would leave a
    // visible value in a field.
    const std::vector<uint8_t> eight(8, 7), sixteen(16, 7);
    // The first payload for tag 47 has a whole 12-byte head that announces a face name of 5 but
    // brings one letter; the second is shorter than the head itself.
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> cases = {
        {32, eight}, {33, {1, 2}}, {34, eight}, {37, eight}, {39, sixteen}, {42, eight}, {44, {1}},
        {47, {0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 5, 0, 'a'}}, {47, {1, 2, 3}}, {54, sixteen}, {56, sixteen}, {50, eight}};
    const std::string before = Values(ZTTextObject());
    for (const auto& [tag, payload] : cases) {
        ZTTextObject object;
        object.ReadAttributes(Bytes(chunk(tag, payload)), 0);
        EXPECT_EQ(Values(object), before) << "tag " << tag;
    }
}

namespace {

// A text with runs of every stored layout, each set joinable as a read sets them.
std::shared_ptr<ZTRichString> RichSample() {
    auto rich = std::make_shared<ZTRichString>();
    rich->SetText(ZTString(u"abcdefgh\nijk"));
    SRichCharacterAttributes attributes;
    // The flags name both a colour and a relative size. The two go into different variants of the
    // stored form, which the run table test relies on.
    attributes.flags = SRichCharacterAttributes::kColorSet | SRichCharacterAttributes::kScaleApplied | 1;
    attributes.red = 0x1234;
    attributes.size = 150.0;
    attributes.scale = 80.0;
    attributes.SetFaceName(ZTString(u"Serif"));
    EXPECT_TRUE(rich->SetCharacterAttributesRun(SRange{0, 3}, 1, attributes));
    // The same record, with its face name and size, now serves the mixed font run; its relative
    // size and the flag for it are taken back first.
    attributes.scale = 0;
    attributes.flags = SRichCharacterAttributes::kSizeIsPercent;
    EXPECT_TRUE(rich->SetMixedFontRun(SRange{2, 4}, 1, attributes));
    EXPECT_TRUE(rich->SetCharacterScaleRun(SRange{1, 2}, 1, {90.0, 110.0}));
    EXPECT_TRUE(rich->SetParagraphAlignmentRun(SRange{0, 9}, 1, 2));
    EXPECT_TRUE(rich->SetUnderlineRun(SRange{1, 2}, 1, 1));
    EXPECT_TRUE(rich->SetStrikeoutRun(SRange{4, 1}, 1, 1));
    EXPECT_TRUE(rich->SetShortValue14Run(SRange{5, 2}, 1, 3));
    // The range starts at 9, just after the line break at 8, so it covers the second paragraph
    // ijk.
    EXPECT_TRUE(rich->SetParagraphLineSpacingRun(SRange{9, 3}, 1, 1, 2.5, 120.0));
    EXPECT_TRUE(rich->SetCharacterSpacingRun(SRange{0, 2}, 1, 0.25));
    EXPECT_TRUE(rich->SetPercentValue17Run(SRange{6, 2}, 1, 40.0));
    EXPECT_TRUE(rich->SetTateChuYokoRun(SRange{10, 2}, 1, 1));
    SRichRubyRecord ruby;
    ruby.size = 50;
    const std::u16string units = u"rubyMincho";
    for (size_t i = 0; i < units.size(); ++i) ruby.buffer[i] = units[i];
    // Four units of text and six of face name split the ten units rubyMincho.
    ruby.textLength = 4;
    ruby.faceNameLength = 6;
    EXPECT_TRUE(rich->SetRichRubyRun(SRange{3, 2}, 1, ruby));
    SRichTextValue value;
    value.SetUnits(ZTString(u"note"));
    EXPECT_TRUE(rich->SetTextValueRun(SRange{7, 1}, 1, value));
    return rich;
}

// The kinds under which a rich text holds its run lists. These are not the chunk tags: the tables
// with tags 26 to 28, for example, have no such number here.
const int32_t kStoredKinds[] = {1, 2, 3, 4, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

} // namespace

TEST(TextObjectStoredForm, RunTablesComeBackThroughBothVariants) {
    ZTTextObject source;
    source.SetRichText(RichSample());
    ZTTextObject read;
    // The text has to be there before the tables are read, because a run outside the text is left
    // out, and an empty text would lose them all.
    read.SetTextBytes(source.GetTextBytes());
    read.ReadAttributes(source.WriteAttributes(0), 0);
    // Variant 1 adds to runs that variant 0 has already made, so the two have to be read in this
    // order.
    read.ReadAttributes(source.WriteAttributes(1), 1);
    for (int32_t kind : kStoredKinds)
        EXPECT_EQ(Hex(rendertest::BytesOf(read.GetRichText()->GetRunList(kind))),
                  Hex(rendertest::BytesOf(source.GetRichText()->GetRunList(kind))))
            << "kind " << kind;
    SRichCharacterAttributes back;
    // Character 1 lies inside the first run, which covers 0 to 2.
    ASSERT_GT(read.GetRichText()->GetCharacterAttributes(1, back), 0);
    EXPECT_EQ(back.scale, 80.0) << "the relative size comes from variant 1";

    // Variant 0 alone: the relative size is 0 and its flag cleared.
    ZTTextObject base;
    base.SetTextBytes(source.GetTextBytes());
    base.ReadAttributes(source.WriteAttributes(0), 0);
    ASSERT_GT(base.GetRichText()->GetCharacterAttributes(1, back), 0);
    EXPECT_EQ(back.scale, 0.0);
    EXPECT_EQ(back.flags, SRichCharacterAttributes::kColorSet | 1);
    EXPECT_EQ(back.size, 150.0);
    EXPECT_EQ(std::u16string(back.GetFaceName().GetView()), u"Serif");

    // A hand-written underline chunk: one run (1, 2), payload size 2, value 1.
    const auto chunk = ZTTextObject::FindChunk(source.WriteAttributes(0), 16);
    ASSERT_TRUE(chunk);
    // The length 0x12 is 18 bytes: 4 for the count, 12 for the run's start, length and size, and 2
    // for the value.
    EXPECT_EQ(Hex(Of(chunk)), "10000000120000000100000001000000020000000200000001" "00");
    // Variant 1 of the character runs: size 14, flags with the relative-size bit, flag word 1, 80.0.
    const auto extra = ZTTextObject::FindChunk(source.WriteAttributes(1), 11);
    ASSERT_TRUE(extra);
    // The length 0x16 is 22 bytes: 4 for the count, 4 for the size and 14 for the run. There is no
    // start or length, so an entry finds its run by its place in the base block's table.
    EXPECT_EQ(Hex(Of(extra)), "0b00000016000000010000000e000000" "0111" "01000000" "0000000000005440");
}

namespace {

void Put32LE(std::vector<uint8_t>& out, uint32_t v) {
    for (int32_t shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

// Checks no bounds: the caller has to know that four bytes follow at.
uint32_t Get32LE(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

// A table chunk of tag whose runs each take payload (a stored run's bytes after its head) over a range.
std::vector<uint8_t> TableChunk(uint32_t tag, const std::vector<std::pair<int32_t, int32_t>>& ranges,
                                uint32_t storedSize, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> body;
    Put32LE(body, uint32_t(ranges.size()));
    for (const auto& [start, length] : ranges) {
        Put32LE(body, uint32_t(start));
        Put32LE(body, uint32_t(length));
        // The size word is passed by itself because it can differ from the bytes that follow: a
        // character run of the base block declares 8 more than it holds.
        Put32LE(body, storedSize);
        body.insert(body.end(), payload.begin(), payload.end());
    }
    std::vector<uint8_t> out;
    Put32LE(out, tag);
    Put32LE(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Joins the run lists into one string with the kind before each list, so that one comparison
// covers them and a failure shows which kind differs.
std::string AllRuns(const ZTTextObject& object) {
    std::string out;
    for (int32_t kind : kStoredKinds)
        out += std::to_string(kind) + ":" + Hex(rendertest::BytesOf(object.GetRichText()->GetRunList(kind))) + " ";
    return out;
}

// An object of the sample's text, its base block read, edited as a user does and saved; then read back.
std::string ReadEditSaveRead(const ZTTextObject& source, const std::vector<uint8_t>& block) {
    // Returns the runs after the first read and, behind a bar, those after the save and second
    // read. A damaged run that was skipped at first but written back would show in the second
    // half.
    ZTTextObject object;
    object.SetTextBytes(source.GetTextBytes());
    object.ReadAttributes(Bytes(block), 0);
    const std::string read = AllRuns(object);
    // This strikeout is the user's edit. After it the save has to come from the runs the object
    // now holds and not from the block it once read.
    EXPECT_TRUE(object.GetRichText()->SetStrikeoutRun(SRange{11, 1}, 1, 1));
    ZTTextObject again;
    again.SetTextBytes(object.GetTextBytes());
    again.ReadAttributes(object.WriteAttributes(0), 0);
    return read + "| " + AllRuns(again);
}

} // namespace

// Every damage of the stored-runs table in every run table: the object reads the intact runs only, and so
// does the object read back after an edit and a save.
TEST(TextObjectStoredForm, ADamagedStoredRunCostsOnlyItselfInEveryTable) {
    ZTTextObject source;
    auto rich = RichSample();
    // A text as long as the table's runs reach.
    const std::u16string more(size_t(testkit::kStoredRunText - rich->GetLength()), u'x');
    // The sample has 12 characters. kStoredRunText must not be smaller, or the difference would
    // turn negative and become a huge count.
    rich->AppendText(more.data(), int32_t(more.size()));
    ASSERT_EQ(rich->GetLength(), testkit::kStoredRunText);
    source.SetRichText(rich);
    const auto block = source.WriteAttributes(0);
    int tried = 0;
    // Run table tags, 15 in all. A new table needs its tag here to be tested.
    for (uint32_t tag : {11u, 26u, 17u, 12u, 22u, 21u, 15u, 19u, 16u, 20u, 18u, 13u, 14u, 27u, 28u}) {
        const auto chunk = ZTTextObject::FindChunk(block, tag);
        ASSERT_TRUE(chunk) << tag;
        const std::vector<uint8_t> bytes = Of(chunk);
        // In a chunk the tag and the length take 8 bytes, so the count of runs is the word at 8.
        if (Get32LE(bytes, 8) == 0) continue;  // the sample holds no run of this kind
        ++tried;
        // The first run's start and length stand at 12 and 16, its size at 20 and its payload from
        // 24. The payload is taken up to the chunk's end, so the sample may hold just one run in a
        // table.
        const uint32_t storedSize = Get32LE(bytes, 20);
        const std::vector<uint8_t> payload(bytes.begin() + 24, bytes.end());
        const std::string intactRead =
            ReadEditSaveRead(source, TableChunk(tag, testkit::IntactStoredRuns(), storedSize, payload));
        // The expected runs are not spelled out. The damaged table must read like one written with
        // the kept runs alone, and that holds for the first read and for the one after the save.
        for (const auto& c : testkit::StoredRunDamages()) {
            std::vector<std::pair<int32_t, int32_t>> kept;
            // The damage names its intact runs by their index in its own list.
            for (size_t i : c.kept) kept.push_back(c.runs[i]);
            EXPECT_EQ(ReadEditSaveRead(source, TableChunk(tag, c.runs, storedSize, payload)),
                      ReadEditSaveRead(source, TableChunk(tag, kept, storedSize, payload)))
                << "table " << tag << ": " << c.what;
        }
        // If a table's runs were ignored altogether, the comparisons above would hold for nothing.
        // This shows that the intact runs do change what is read.
        EXPECT_NE(intactRead, ReadEditSaveRead(source, TableChunk(tag, {}, storedSize, payload))) << "table " << tag;
    }
    // The sample sets 13 kinds of run, so two of the 15 tables may be empty. A lower number would
    // mean that runs got lost in writing.
    EXPECT_GE(tried, 13);
}

TEST(TextObjectStoredForm, TheSecondBlocksAttributesReachTheirOwnRunsWhenABaseRunWasLeftOut) {
    ZTTextObject source;
    auto rich = std::make_shared<ZTRichString>();
    rich->SetText(ZTString(u"abcdefgh"));
    SRichCharacterAttributes attributes;
    attributes.SetFaceName(ZTString(u"Serif"));
    // Three runs of one character at 0, 2 and 4. The gaps keep them apart, and the different sizes
    // show later which entry went to which run.
    for (const auto& [at, scale] : {std::pair{0, 80.0}, std::pair{2, 90.0}, std::pair{4, 110.0}}) {
        attributes.flags = SRichCharacterAttributes::kScaleApplied | 1;
        attributes.scale = scale;
        ASSERT_TRUE(rich->SetCharacterAttributesRun(SRange{at, 1}, 1, attributes));
    }
    source.SetRichText(rich);
    // The base block with its second character run moved past the text.
    std::vector<uint8_t> base;
    for (auto [tag, payload] : Chunks(Of(source.WriteAttributes(0)))) {
        if (tag == 11) {
            ASSERT_EQ(Get32LE(payload, 0), 3u);
            // The second run begins after the count (4), the first run's head (12) and its
            // payload. That payload is 8 bytes shorter than its size word says, because the
            // relative size is not in the base block.
            const size_t second = 4 + 12 + (Get32LE(payload, 12) - 8);
            ASSERT_EQ(Get32LE(payload, second), 2u) << "the second run's start";
            // The start's low byte turns from 2 into 100, past the eight characters, so the run is
            // left out. The byte count stays as it was.
            payload[second] = 100;
        }
        Put32LE(base, tag);
        Put32LE(base, uint32_t(payload.size()));
        base.insert(base.end(), payload.begin(), payload.end());
    }
    ZTTextObject read;
    read.SetTextBytes(source.GetTextBytes());
    read.ReadAttributes(Bytes(base), 0);
    // The second block is unchanged and still has three entries for the two runs that remain.
    // Handed out by simple counting, the run at 4 would get 90 in place of its 110.
    read.ReadAttributes(source.WriteAttributes(1), 1);
    ASSERT_EQ(read.GetRichText()->CountRuns(ZTRichString::kCharacterAttributes), 2);
    SRichCharacterAttributes back;
    ASSERT_GT(read.GetRichText()->GetCharacterAttributes(0, back), 0);
    EXPECT_EQ(back.scale, 80.0);
    ASSERT_GT(read.GetRichText()->GetCharacterAttributes(4, back), 0);
    EXPECT_EQ(back.scale, 110.0) << "the third run's own relative size, not the second's";
}

TEST(TextObjectStoredForm, HostileTablesChangeNothing) {
    auto u32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int32_t shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
    };
    auto table = [&](uint32_t tag, uint32_t count, const std::vector<uint8_t>& runs) {
        std::vector<uint8_t> out;
        u32(out, tag);
        // The length word covers the count and the runs, so it is right unless a case changes it
        // afterwards.
        u32(out, uint32_t(4 + runs.size()));
        u32(out, count);
        out.insert(out.end(), runs.begin(), runs.end());
        return out;
    };
    // The size is given apart from the payload, so that a case can declare 8 bytes and bring
    // three.
    auto run = [&](uint32_t start, uint32_t length, uint32_t size, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> out;
        u32(out, start);
        u32(out, length);
        u32(out, size);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    };
    // 0xF4, 0x01 is 500, low byte first. The 1000 bytes after it are those 500 units, so the size
    // 1002 is true and the number of units alone is at fault.
    std::vector<uint8_t> units500 = {0xF4, 0x01};
    units500.resize(2 + 1000, 'a');
    // A ruby head of 14 bytes with 500 units of text and 1 of face name: 501 units are 1002 bytes,
    // and 14 + 1002 = 1016 is the size given in the case.
    std::vector<uint8_t> ruby500 = {0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0xF4, 0x01, 1, 0};
    ruby500.resize(14 + 1002, 'a');
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"huge count", table(16, 0x7FFFFFFF, run(0, 1, 2, {1, 0}))},
        {"negative count", table(16, 0xFFFFFFFF, run(0, 1, 2, {1, 0}))},
        {"payload past the end", table(14, 1, run(0, 1, 8, {0, 0, 0}))},
        {"500 units", table(22, 1, run(0, 1, 1002, units500))},
        {"ruby over 499", table(19, 1, run(0, 1, 1016, ruby500))},
        {"negative ruby length", table(19, 1, run(0, 1, 14, {0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}))},
        {"length past the block", [&] {
             auto b = table(16, 1, run(0, 1, 2, {1, 0}));
             // The chunk now claims 255 bytes where 18 follow.
             b[4] = 0xFF;
             return b;
         }()},
    };
    for (const auto& [name, block] : cases) {
        ZTTextObject object;
        object.SetPlainText(ZTString(u"abcd"));
        // The run already there must survive the bad block. A reader that emptied the list before
        // checking the table would fail here.
        ASSERT_TRUE(object.GetRichText()->SetUnderlineRun(SRange{0, 1}, 1, 1));
        const auto before = rendertest::BytesOf(object.GetRichText()->GetUnderlineRuns());
        object.ReadAttributes(Bytes(block), 0);
        EXPECT_EQ(Hex(rendertest::BytesOf(object.GetRichText()->GetUnderlineRuns())), Hex(before)) << name;
        for (int32_t kind : kStoredKinds) {
            if (kind != ZTRichString::kUnderline) {
                EXPECT_EQ(object.GetRichText()->CountRuns(kind), 0) << name << ", kind " << kind;
            }
        }
    }
    // A well-formed table replaces the list with its runs inside the text only.
    for (const auto& outside : {run(2, 40, 2, {1, 0}), run(0xFFFFFFFF, 2, 2, {1, 0})}) {
        ZTTextObject object;
        object.SetPlainText(ZTString(u"abcd"));
        ASSERT_TRUE(object.GetRichText()->SetUnderlineRun(SRange{0, 1}, 1, 1));
        std::vector<uint8_t> runs = run(0, 2, 2, {1, 0});
        runs.insert(runs.end(), outside.begin(), outside.end());
        object.ReadAttributes(Bytes(table(16, 2, runs)), 0);
        // The list after the read: start 0, length 2, the joinable flag 1, size 2, value 1. The
        // earlier run over one character is gone, and the outside run was dropped whole and not
        // cut to fit.
        EXPECT_EQ(Hex(rendertest::BytesOf(object.GetRichText()->GetUnderlineRuns())),
                  "000000000200000001000000020000000100");
    }
}

TEST(TextObjectStoredForm, EngineModeScaleAndTheOlderEdgeChunk) {
    ZTTextObject none;
    // One chunk of tag 51 with length 4 and value 1. The engine mode was -1 before, so a block
    // without tag 49 does change it.
    none.ReadAttributes(Bytes({51, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0}), 0);
    EXPECT_EQ(none.GetEngineMode(), 0) << "no chunk 49";
    EXPECT_EQ(none.GetStoredValueC(), 1);
    ZTTextObject mode;
    // 0xE8, 0x03 is 1000, low byte first.
    mode.ReadAttributes(Bytes({49, 0, 0, 0, 4, 0, 0, 0, 0xE8, 0x03, 0, 0}), 0);
    EXPECT_EQ(mode.GetEngineMode(), 1000);
    ZTTextObject scaled;
    // 0x6D, 0x05 is 0x056D = 1389. Taken as it is, the scale would be 1.389.
    scaled.ReadAttributes(Bytes({44, 0, 0, 0, 4, 0, 0, 0, 0x6D, 0x05, 0, 0}), 0);
    EXPECT_EQ(scaled.GetScale(), 100.0 / 72.0) << "1389";
    ZTTextObject edged;
    // Set before reading, so that the older chunk can be seen to put the unit back to 0 and not
    // leave it alone.
    edged.SetEdgeWidthUnit(3);
    // Five words, 20 bytes: the edge switch 1, the width 0x09C4 = 2500 thousandths, then the three
    // colours. The form written today has 24 bytes, with the unit after the width.
    edged.ReadAttributes(Bytes({56, 0, 0, 0, 20, 0, 0, 0, 1, 0, 0, 0, 0xC4, 0x09, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}), 0);
    EXPECT_EQ(edged.GetEdge(), 1);
    EXPECT_EQ(edged.GetEdgeWidth(), 2.5);
    EXPECT_EQ(edged.GetEdgeWidthUnit(), 0) << "the older form has no unit";
    EXPECT_EQ(edged.GetEdgeColor(), ZTRGBColor(1u, 2u, 3u));
}

// Other tests lean on these values: the stored form of a new object has the line spacing 4.0 as
// 400 and the frame link -1 as 0, so a changed default also changes the expected block.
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
    // The size is the difference of the sides: 110 - 10 = 100 and 70 - 20 = 50.
    EXPECT_EQ(object.GetLayoutSize(), (SSize{100, 50}));
}

TEST(TextObject, FontColourAndRichTextAreCopiedIntoTheObjectsOwn) {
    ZTTextObject object;
    auto font = std::make_shared<ZTFont>(ZTString(u"Serif"), 20.0, ZTFont::kStyleVertical);
    object.SetFont(font);
    // The caller's font changes after it was handed over. The object still has to show size 20 and
    // vertical text, so it cannot be sharing the font.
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
    // The underline shows that the copy takes the runs along with the characters.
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
    // Without a rich text there is no run to ask, and the object's own alignment, here the default
    // 0, is used.
    EXPECT_EQ(object.GetEffectiveAlignment(), 0);
    ZTFont untouched(ZTString(u"Mono"), 9.0, 0);
    object.CopyFontTo(untouched);
    EXPECT_EQ(untouched.GetSize(), 9.0) << "no font to copy";
    // Plain text after a dropped rich text has to make a new one, since there is none left to
    // change.
    object.SetPlainText(ZTString(u"again"));
    EXPECT_EQ(TextOf(object), u"again");
}

TEST(TextObject, TextBytesAreUtf8WithAFallbackForOtherEncodings) {
    ZTTextObject object;
    auto rich = std::make_shared<ZTRichString>();
    rich->SetText(ZTString(u"old"));
    // This run is there to be lost: setting text bytes replaces the rich text as a whole.
    ASSERT_TRUE(rich->SetStrikeoutRun(SRange{0, 3}, 0, 1));
    object.SetRichText(rich);
    object.SetTextBytes(Bytes({'a', 'b', 'c'}));
    EXPECT_EQ(TextOf(object), u"abc");
    EXPECT_EQ(object.GetRichText()->CountRuns(ZTRichString::kStrikeout), 0) << "plain text has no attributes";
    EXPECT_EQ(Of(object.GetTextBytes()), (std::vector<uint8_t>{'a', 'b', 'c'}));

    // Null bytes mean no change, not an empty text.
    object.SetTextBytes(nullptr);
    EXPECT_EQ(TextOf(object), u"abc");

    // A sequence of two bytes and one of three: C3 A9 is U+00E9 and E3 81 82 is U+3042. The six
    // bytes thus give three characters and are written back unchanged.
    const std::vector<uint8_t> accented = {'x', 0xC3, 0xA9, 0xE3, 0x81, 0x82};
    object.SetTextBytes(Bytes(accented));
    EXPECT_EQ(TextOf(object), u"x\u00E9\u3042");
    EXPECT_EQ(Of(object.GetTextBytes()), accented);

    // A cut sequence is not UTF-8: the decoding of text of unknown encoding decides.
    const std::vector<uint8_t> cut = {'q', 0xE3, 0x81};
    ZTString expected;
    // The test asks the decoder itself what to expect. If that fails too, the object must keep the
    // text it had before.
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
    // The range 3 to 4 is cd, in the second paragraph, so the first character has no run and the
    // object's own alignment still counts.
    ASSERT_TRUE(rich->SetParagraphAlignmentRun(SRange{3, 2}, 0, 2));
    // The object holds a copy of the rich text, so a run added to rich reaches it only when rich
    // is set again.
    object.SetRichText(rich);
    EXPECT_EQ(object.GetEffectiveAlignment(), 1) << "a run after the first paragraph";
    ASSERT_TRUE(rich->SetParagraphAlignmentRun(SRange{0, 1}, 0, 2));
    object.SetRichText(rich);
    EXPECT_EQ(object.GetEffectiveAlignment(), 2);
}

TEST(TextObject, AssignCopiesAllButTheRubyDefaultsAndTheStoredImage) {
    ZTTextObject source;
    source.SetPlainText(ZTString(u"copied"));
    // The run gives alignment 2 while the object's own is set to 1 below. The copy has to take 2,
    // the one in effect.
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
    // The picture and the content size are set by hand and nothing is rendered, so the test knows
    // just which pixels the copy must have.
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
    // The source has 70 and a new object 50, so 50 here shows that Assign left this field alone.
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
    // The setters marked the source stale, and giving it an image and a size did not clear that.
    // The copy takes over the mark together with the image.
    EXPECT_TRUE(copy.IsContentStale()) << "the source's mark";

    // A later change of the source leaves the copy alone; a held image takes the new pixels in place.
    source.GetFont()->SetSize(5.0);
    EXPECT_EQ(copy.GetFont()->GetSize(), 18.0);
    // Keeps the copy's image across the second Assign. It has to stay the same object while its
    // size goes from 40 x 20 to 12 x 6, so a holder of it sees the new picture.
    auto held = copy.GetImage();
    source.SetImage(Striped(12, 6));
    source.SetContentSize(SSize{12, 6});
    // With the source's mark cleared, the second Assign must clear the copy's too; the mark is
    // copied and not merely set.
    source.ClearContentStale();
    copy.Assign(source);
    EXPECT_EQ(copy.GetImage(), held);
    ExpectSamePixels(*held, *source.GetImage());
    EXPECT_EQ(copy.GetContentSize(), (SSize{12, 6}));
    EXPECT_FALSE(copy.IsContentStale());
}

TEST(TextObject, EverySetterMarksTheContentStale) {
    // A setter that is not in this table is not tested, so a new one needs a row here.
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
        // A new object is stale already. Without this the cases would pass even if a setter did
        // nothing.
        object.ClearContentStale();
        set(object);
        EXPECT_TRUE(object.IsContentStale()) << name;
    }
    ZTTextObject object;
    object.ClearContentStale();
    // These two store a finished drawing. If they set the mark, the content would count as stale
    // as soon as it was drawn.
    object.SetImage(Striped(4, 4));
    object.SetContentSize(SSize{4, 4});
    object.SetTextBytes(nullptr);
    EXPECT_FALSE(object.IsContentStale()) << "the image itself, and no change of text";
}

TEST(TextObjectStoredForm, ValuesBeyondTheStoredWordsAreHeldToTheirRange) {
    ZTTextObject object;
    // In hundredths this is far beyond 32 bits and is held at the largest word, 0x7FFFFFFF, which
    // the bytes ffffff7f show low byte first.
    object.SetFont(std::make_shared<ZTFont>(ZTString(u"Serif"), 1e12, 0));
    // The other end: the width is held at the smallest word, 0x80000000.
    object.SetEdgeWidth(-1e30);
    // Not a number has no nearest word and is written as 0.
    object.SetScale(std::numeric_limits<double>::quiet_NaN());
    const auto block = object.WriteAttributes(0);
    EXPECT_EQ(Hex(Of(ZTTextObject::FindChunk(block, 32))), "2000000004000000ffffff7f");
    EXPECT_EQ(Hex(Of(ZTTextObject::FindChunk(block, 44))), "2c0000000400000000000000");
    const auto edge = Of(ZTTextObject::FindChunk(block, 56));
    ASSERT_EQ(edge.size(), 32u);
    // The width is the second word of the payload: 8 bytes of head and 4 of the edge switch come
    // before it.
    EXPECT_EQ(Hex(std::vector<uint8_t>(edge.begin() + 12, edge.begin() + 16)), "00000080");
}

// A chunk of one tag with the given 32-bit words.
std::vector<uint8_t> Chunk(uint32_t tag, const std::vector<uint32_t>& words) {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t w) {
        for (int32_t s = 0; s < 32; s += 8) out.push_back(uint8_t(w >> s));
    };
    put(tag);
    // The length counts bytes, four for a word; with one word it is 4.
    put(uint32_t(4 * words.size()));
    for (uint32_t w : words) put(w);
    return out;
}

TEST(TextObjectStoredForm, ValuesOutsideWhatTheTextInputTakesLeaveTheFieldAsItWas) {
    struct Case {
        const char* name;
        std::vector<uint8_t> chunk;
        bool taken;
    };
    // The edge chunks keep the object's other edge settings, so that only the width can differ.
    const uint32_t kWhite = 0xFFFFFFFFu;
    // The limits are tried from both sides. Sizes are in hundredths and run from 1 to 4096, so 99
    // is refused and 100 taken. Scales and edge widths are in thousandths: 139 becomes 10/72 and
    // is taken, an edge of 500000 is taken and 500001 refused. The frame from INT32_MIN to
    // INT32_MAX has sides in order, but its width does not fit in 32 bits.
    const Case cases[] = {
        {"size 0xFFFFFFFF", Chunk(32, {0xFFFFFFFFu}), false},
        {"size 0", Chunk(32, {0}), false},
        {"size 0.99", Chunk(32, {99}), false},
        {"size 4096.01", Chunk(32, {409601}), false},
        {"size 1", Chunk(32, {100}), true},
        {"size 4096", Chunk(32, {409600}), true},
        {"scale 0", Chunk(44, {0}), false},
        {"scale 0xFFFFFFFF", Chunk(44, {0xFFFFFFFFu}), false},
        {"scale 100.01", Chunk(44, {100010}), false},
        {"scale 0.1 snaps below the least", Chunk(44, {100}), false},
        {"scale 0.139 snaps to 10/72", Chunk(44, {139}), true},
        {"edge 500.001", Chunk(56, {0, 500001, 0, kWhite, kWhite, kWhite}), false},
        {"edge 0xFFFFFFFF", Chunk(56, {0, 0xFFFFFFFFu, 0, kWhite, kWhite, kWhite}), false},
        {"edge 500", Chunk(56, {0, 500000, 0, kWhite, kWhite, kWhite}), true},
        {"frame right of left", Chunk(42, {10, 10, 9, 20}), false},
        {"frame above", Chunk(42, {10, 10, 20, 9}), false},
        {"frame wider than 32 bits", Chunk(42, {uint32_t(INT32_MIN), 0, uint32_t(INT32_MAX), 5}), false},
        {"frame empty", Chunk(42, {10, 10, 10, 10}), true},
    };
    for (const Case& c : cases) {
        ZTTextObject object;
        // The starting values occur in none of the cases, so a chunk that is taken changes a field
        // and same turns false.
        object.SetFont(std::make_shared<ZTFont>(ZTString(u"Serif"), 20.0, 0));
        object.SetScale(2.0);
        object.SetEdgeWidth(3.0);
        object.SetFrame(SRect{1, 2, 30, 40});
        // The tag's low byte is the whole tag, since the tags used here are below 256.
        const uint32_t tag = c.chunk[0];
        const auto before = Of(ZTTextObject::FindChunk(object.WriteAttributes(0), tag));
        object.ReadAttributes(Bytes(c.chunk), 0);
        const bool same = object.GetFont()->GetSize() == 20.0 && object.GetScale() == 2.0 &&
                          object.GetEdgeWidth() == 3.0 && object.GetFrame().left == 1 && object.GetFrame().top == 2 &&
                          object.GetFrame().right == 30 && object.GetFrame().bottom == 40;
        EXPECT_EQ(same, !c.taken) << c.name;
        if (!c.taken) {
            // The field being unchanged is not enough. Writing the object again must give the old
            // value too, so the refused word may not have been kept for saving.
            EXPECT_EQ(Hex(Of(ZTTextObject::FindChunk(object.WriteAttributes(0), tag))), Hex(before))
                << c.name << ": written from the field";
        }
    }
}

// A heavy user's largest edge at a page's resolution, stored in pixels, is read, kept and written again as
// it is.
TEST(TextObjectStoredForm, TheLargestEdgeOfAPageIsReadAndSavedAsStored) {
    const uint32_t kWhite = 0xFFFFFFFFu;
    for (const testkit::PageLength& length : testkit::LargestPageLengths()) {
        SCOPED_TRACE(length.what);
        // The length in thousandths with the rest cut off. The checks start from this word and not
        // from Pixels(), so the cut does not matter.
        const uint32_t stored = uint32_t(length.Pixels() * 1000);
        ZTTextObject object;
        object.ReadAttributes(Bytes(Chunk(56, {1, stored, 0, kWhite, kWhite, kWhite})), 0);
        EXPECT_EQ(object.GetEdgeWidth(), double(stored) / 1000);
        const auto edge = Of(ZTTextObject::FindChunk(object.WriteAttributes(0), 56));
        ASSERT_EQ(edge.size(), 32u);
        EXPECT_EQ(Hex(std::vector<uint8_t>(edge.begin() + 12, edge.begin() + 16)),
                  Hex(std::vector<uint8_t>{uint8_t(stored), uint8_t(stored >> 8), uint8_t(stored >> 16), uint8_t(stored >> 24)}));
    }
}

TEST(TextObjectStoredForm, RandomObjectsWriteReadAndWriteTheSameBytes) {
    // With a fixed seed a failing round comes back with the same values. The distribution's
    // results depend on the standard library, so another one may draw different objects.
    std::mt19937 random(179);
    auto pick = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    for (int32_t round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        ZTTextObject object;
        std::u16string text;
        // About one character in ten is a line break, so most texts have several paragraphs or end
        // in an empty one; the length may also be 0.
        for (int32_t i = pick(0, 30); i > 0; --i) text.push_back(char16_t(pick(0, 9) == 0 ? 0x0A : pick(0x41, 0x7A)));
        object.SetPlainText(ZTString(text));
        // Sizes from 1.00 to 90.00 in steps of a hundredth, which the stored form holds exactly.
        object.SetFont(std::make_shared<ZTFont>(ZTString(pick(0, 1) ? u"Serif" : u"Sans"), pick(100, 9000) / 100.0, pick(0, 0x13)));
        object.SetColor(std::make_shared<ZTRGBColor>(uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), uint8_t(pick(0, 255))));
        object.SetAlignment(pick(0, 2));
        object.SetLineSpacing(pick(0, 2000) / 100.0);
        // Whole multiples of 1/72, because reading snaps the stored thousandths to these. The
        // least, 8/72 = 0.111, is still taken, while 7/72 = 0.097 would be refused.
        object.SetScale(pick(8, 3000) / 72.0);
        object.SetAutoTateChuYokoLength(pick(0, 4));
        object.SetRatioPercent(pick(10, 100));
        // Left and top are at most 50, right and bottom at least 60, so the frame has its sides in
        // order and reading takes it.
        object.SetFrame(SRect{pick(-50, 50), pick(-50, 50), pick(60, 400), pick(60, 400)});
        object.SetFrameLink(pick(-1, 5));
        object.SetTextFlags(uint32_t(pick(0, 1 << 30)));
        object.SetAntiAliasMode(pick(0, 2));
        object.SetWrapInFrame(pick(0, 1));
        object.SetFrameAlignment(pick(0, 2));
        object.SetAlternateMetrics(pick(0, 1));
        object.SetBackground(pick(0, 1));
        object.SetBackgroundColor(ZTRGBColor(uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), uint8_t(pick(0, 255))));
        object.SetEdge(pick(0, 1));
        // Thousandths up to 256, inside the 500 that reading accepts.
        object.SetEdgeWidth(pick(0, 256000) / 1000.0);
        object.SetEdgeWidthUnit(pick(0, 3));
        object.SetEngineMode(pick(0, 1) ? 1 : 1000);
        auto rich = object.GetRichText();
        const int32_t n = rich->GetLength();
        // An empty text gets no runs: pick(0, n - 1) would then have its upper end below the lower
        // one, which the distribution does not allow.
        for (int32_t r = pick(0, 4); r > 0 && n > 0; --r) {
            // The length is at most n - start, so the run ends inside the text and is not left out
            // when it is read.
            const int32_t start = pick(0, n - 1), length = pick(1, n - start);
            switch (pick(0, 4)) {
            case 0: {
                SRichCharacterAttributes a;
                a.flags = uint16_t(0x300 | pick(0, 3));
                a.red = uint16_t(pick(0, 65535));
                a.size = pick(10, 400);
                a.scale = 1.0;
                a.SetFaceName(ZTString(u"Serif"));
                rich->SetCharacterAttributesRun(SRange{start, length}, 0, a);
                break;
            }
            case 1: rich->SetUnderlineRun(SRange{start, length}, 0, 1); break;
            case 2: rich->SetCharacterSpacingRun(SRange{start, length}, 0, pick(-100, 100) / 10.0); break;
            case 3: rich->SetShortValue14Run(SRange{start, length}, 0, pick(1, 2)); break;
            default: {
                SRichRubyRecord ruby;
                ruby.size = 50;
                ruby.textLength = 2;
                ruby.buffer[0] = u'r';
                ruby.buffer[1] = u'b';
                rich->SetRichRubyRun(SRange{start, length}, 0, ruby);
            }
            }
        }
        const auto base = object.WriteAttributes(0), added = object.WriteAttributes(1);
        ZTTextObject read;
        read.SetTextBytes(object.GetTextBytes());
        read.ReadAttributes(base, 0);
        read.ReadAttributes(added, 1);
        // The first read may round or normalise, but what it gives must be written as the very
        // same bytes, for both variants.
        EXPECT_EQ(Hex(Of(read.WriteAttributes(0))), Hex(Of(base)));
        EXPECT_EQ(Hex(Of(read.WriteAttributes(1))), Hex(Of(added)));
        // And from the values alone, with nothing kept as read.
        ZTTextObject copy;
        copy.Assign(read);
        copy.SetRubyDefaults(read.GetRubyDefaults());
        copy.SetStoredValueC(read.GetStoredValueC());
        EXPECT_EQ(Hex(Of(copy.WriteAttributes(0))), Hex(Of(base)));
    }
}
