/*
 * Exercises the binary forms and the setters of the monochrome and gradation fill records. The
 * helpers build byte strings by hand, section by section, so the readers face versions, tags and
 * lengths that the writers would not produce. Written forms are checked against literal bytes or
 * by a separate Python parser, because a round trip alone would pass if writer and reader shared a
 * mistake. The last tests work on records in memory: how a setter moves dependent fields, and
 * which changes drop the colour table that rendering leaves behind.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/render/ZTMonochromeFillInfo.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace rendertest;

namespace {

// The framing: the total length (patched), the version, then the sections.
std::vector<uint8_t> Framed(int32_t version, const std::vector<uint8_t>& sections) {
    // The 8 is the length word plus the version word, so the stated total counts itself.
    std::vector<uint8_t> bytes;
    PutU32(bytes, uint32_t(8 + sections.size()));
    PutU32(bytes, uint32_t(version));
    bytes.insert(bytes.end(), sections.begin(), sections.end());
    return bytes;
}

// The body after the tag is 3 * 4 + 7 * 8 = 68 bytes and carries no length of its own, unlike the
// other two gradation sections.
std::vector<uint8_t> SettingSection(int32_t repeatMode, int32_t shape, int32_t smooth, const double (&fields)[7]) {
    std::vector<uint8_t> bytes;
    PutString(bytes, "GradationSetting");
    for (int32_t v : {repeatMode, shape, smooth}) PutU32(bytes, uint32_t(v));
    for (double v : fields) PutDouble(bytes, v);
    return bytes;
}

// The size is passed apart from the words, which are colour mode, red, green, blue and dither in
// that order. Five words make 20 bytes; dropping dither makes 16.
std::vector<uint8_t> AddSection(int32_t size, const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes;
    PutString(bytes, "GradationSettingAdd0001");
    PutU32(bytes, uint32_t(size));
    for (uint32_t w : words) PutU32(bytes, w);
    return bytes;
}

// Takes the left side by value, so joining sections leaves the named ones unchanged and they can
// be reused for the next version.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// In file order: size, size2, angle, startX, startY, endX, endY. Each value is exact in binary, so
// the comparison needs no tolerance.
const double kGeometry[7] = {40, 20, 30, 1.5, 2.5, 3.5, -4.5};

// Expects the 2, 1, 0 that callers pass to SettingSection together with kGeometry; change them
// together.
void ExpectGeometry(const ZTGradationFillInfo& info) {
    EXPECT_EQ(2, info.repeatMode);
    EXPECT_EQ(1, info.shape);
    EXPECT_EQ(0, info.smooth);
    const double got[7] = {info.size, info.size2, info.angle, info.startX, info.startY, info.endX, info.endY};
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(kGeometry[i], got[i]) << i;
}

// Recognises a freshly reset gradation, with the red channel standing in for the whole colour.
bool IsBlackToWhite(const ZTGradation& gradation) {
    return gradation.GetNodeCount() == 2 && gradation.GetNode(0)->color.GetRed() == 0 &&
           gradation.GetNode(1)->color.GetRed() == 0xFFFFFFFFu && gradation.GetNode(1)->position == 32768;
}

} // namespace

TEST(FillInfoTest, MonochromeFormIs62BytesAndReadsBack) {
    auto info = CreateMonochromeFillInfo();
    EXPECT_EQ(0xFFFFFFFFu, info->color.GetGreen()) << "a new record is white";
    // An 8-bit channel is widened by repeating its byte, so 0x12 is stored as 0x12121212.
    info->color.SetRGB8(0x12, 0x34, 0x56);
    info->useDrawColor = 1;
    std::vector<uint8_t> expected;
    PutU32(expected, 62);
    PutU32(expected, 1);
    PutString(expected, "MonochromeSetting");
    for (uint32_t v : {0x12121212u, 0x34343434u, 0x56565656u, 1u}) PutU32(expected, v);
    // 8 bytes of framing, 4 + 2 * 17 for the tag and its length, and 4 * 4 for colour and flag
    // make 62.
    ASSERT_EQ(62u, expected.size());
    EXPECT_EQ(expected, BytesOf(*WriteMonochromeFillInfo(*info)));
    const auto read = ReadMonochromeFillInfo(DataOf(expected));
    EXPECT_EQ(info->color, read->color);
    EXPECT_EQ(1, read->useDrawColor);
    const auto clone = CloneMonochromeFillInfo(*read);
    EXPECT_EQ(info->color, clone->color);
    EXPECT_EQ(1, clone->useDrawColor);
}

TEST(FillInfoTest, MonochromeVersionsAndTags) {
    std::vector<uint8_t> tagged;
    PutString(tagged, "MonochromeSetting");
    // Version 0 ends after the three colour words, with no useDrawColor flag.
    for (uint32_t v : {0xFFFFFFFFu, 0u, 0u}) PutU32(tagged, v);
    const auto v0 = ReadMonochromeFillInfo(DataOf(Framed(0, tagged)));
    EXPECT_EQ(0xFFFFFFFFu, v0->color.GetRed());
    EXPECT_EQ(0, v0->useDrawColor);
    std::vector<uint8_t> withFlag = tagged;
    PutU32(withFlag, 1);
    const auto v2 = ReadMonochromeFillInfo(DataOf(Framed(2, withFlag)));
    // The fallback differs from a new record: unread data gives black, while
    // CreateMonochromeFillInfo gives white.
    EXPECT_EQ(ZTRGBColor(), v2->color) << "an unknown version reads as black";
    EXPECT_EQ(0, v2->useDrawColor);
    std::vector<uint8_t> wrongTag;
    // Differs from the real tag in the case of its last letter alone, so tags must match exactly.
    PutString(wrongTag, "MonochromeSettinG");
    PutU32(wrongTag, 0);
    const auto wrong = ReadMonochromeFillInfo(DataOf(Framed(1, wrongTag)));
    EXPECT_EQ(ZTRGBColor(), wrong->color);
    auto cut = Framed(1, withFlag);
    // Cuts the flag word in half while the header still states 62 bytes. Truncated input throws,
    // whereas an unknown version or tag falls back quietly.
    cut.resize(cut.size() - 2);
    EXPECT_THROW(ReadMonochromeFillInfo(DataOf(cut)), ZTException);
}

TEST(FillInfoTest, GradationFormVersions) {
    ZTGradation gradation;
    gradation.Reset();
    gradation.GetNode(0)->color.SetRGB8(10, 20, 30);
    const auto data = gradation.WriteData();
    std::vector<uint8_t> dataSection;
    PutString(dataSection, "GradationData");
    // The gradation's bytes are preceded by their own length, which lets the reader find the
    // section that follows.
    PutU32(dataSection, uint32_t(data->GetSize()));
    dataSection = dataSection + BytesOf(*data);
    const auto setting = SettingSection(2, 1, 0, kGeometry);

    // Version 0: geometry only, the added section is not looked at.
    const auto v0 = ReadGradationFillInfo(DataOf(Framed(0, dataSection + setting + AddSection(20, {1, 7, 7, 7, 1}))));
    ExpectGeometry(*v0);
    EXPECT_EQ(0, v0->colorMode);
    EXPECT_EQ(0, v0->dither);
    EXPECT_EQ(10u, v0->gradation->GetNode(0)->color.GetRed8());

    // Version 1: colour mode and colour, but no dither.
    const auto v1 = ReadGradationFillInfo(DataOf(Framed(1, dataSection + setting + AddSection(20, {1, 7, 8, 9, 1}))));
    ExpectGeometry(*v1);
    EXPECT_EQ(1, v1->colorMode);
    // Unsigned int arguments are full 32-bit channels, matching the words 7, 8, 9 as stored;
    // uint8_t arguments would be widened instead.
    EXPECT_EQ(ZTRGBColor(7u, 8u, 9u), v1->color);
    EXPECT_EQ(0, v1->dither);

    // Version 2 with the section as written.
    const auto v2 = ReadGradationFillInfo(DataOf(Framed(2, dataSection + setting + AddSection(20, {1, 7, 8, 9, 1}))));
    EXPECT_EQ(1, v2->dither);

    // A longer section of a later writer: dither read, the rest skipped.
    const auto longer = ReadGradationFillInfo(DataOf(Framed(2, setting + AddSection(24, {0, 1, 2, 3, 1, 99}))));
    EXPECT_EQ(1, longer->dither);
    EXPECT_TRUE(IsBlackToWhite(*longer->gradation));

    // A section too short for dither leaves it 0 instead of reading past its end.
    const auto shorter = ReadGradationFillInfo(DataOf(Framed(2, setting + AddSection(16, {1, 4, 5, 6}))));
    // A section that is present but short gives 0, not the default of 1 that applies when the
    // section is missing altogether.
    EXPECT_EQ(0, shorter->dither);
    EXPECT_EQ(1, shorter->colorMode);
    EXPECT_EQ(ZTRGBColor(4u, 5u, 6u), shorter->color);
}

TEST(FillInfoTest, GradationFormWithoutDataOrSetting) {
    // No "GradationData": written geometry and a reset gradation.
    const auto noData =
        ReadGradationFillInfo(DataOf(Framed(2, SettingSection(2, 1, 0, kGeometry) + AddSection(20, {0, 0, 0, 0, 0}))));
    ExpectGeometry(*noData);
    EXPECT_TRUE(IsBlackToWhite(*noData->gradation));
    EXPECT_EQ(0, noData->dither);

    // Neither section: every default, dither on.
    std::vector<uint8_t> other;
    PutString(other, "Unknown");
    const auto bare = ReadGradationFillInfo(DataOf(Framed(2, other)));
    EXPECT_EQ(100.0, bare->size);
    EXPECT_EQ(100.0, bare->endY);
    EXPECT_EQ(1, bare->smooth);
    EXPECT_EQ(1, bare->dither);
    EXPECT_TRUE(IsBlackToWhite(*bare->gradation));

    // Writing a record without a gradation and reading it back.
    auto info = CreateGradationFillInfo();
    info->gradation.reset();
    info->shape = 2;
    info->startX = 7;
    const auto read = ReadGradationFillInfo(*WriteGradationFillInfo(*info));
    EXPECT_EQ(2, read->shape);
    EXPECT_EQ(7.0, read->startX);
    // The null gradation does not survive the trip: the reader supplies a reset one, so a loaded
    // record can be used without a null check here.
    ASSERT_TRUE(read->gradation);
    EXPECT_TRUE(IsBlackToWhite(*read->gradation));
}

TEST(FillInfoTest, StatedDataLengthsAreCheckedBeforeReading) {
    std::vector<uint8_t> section;
    PutString(section, "GradationData");
    // Positive as a signed 32-bit number, so a test for negative lengths would not catch it. The
    // data starts at offset 42, and 42 + 0x7FFFFFF0 exceeds the signed 32-bit range, so a bounds
    // check must not add the two in that type.
    PutU32(section, 0x7FFFFFF0u);
    section.resize(section.size() + 64, 0);
    try {
        ReadGradationFillInfo(DataOf(Framed(2, section)));
        // Reached when nothing was thrown; without it the test would pass silently.
        ADD_FAILURE() << "a data length past the end was read";
    } catch (const ZTException& e) {
        EXPECT_EQ(1, e.GetCode());
    }
    // A gradation whose own counts do not fit throws the same way.
    std::vector<uint8_t> bad;
    PutString(bad, "GradationData");
    // 16 is the true size of the four words below, so the outer length check passes and the
    // exception has to come from parsing the gradation itself.
    PutU32(bad, 16);
    for (uint32_t v : {16u, 28u, 1000u, 16u}) PutU32(bad, v);
    EXPECT_THROW(ReadGradationFillInfo(DataOf(Framed(2, bad + SettingSection(0, 0, 1, kGeometry)))), ZTException);
}

TEST(FillInfoTest, WrittenGradationFormRoundTripsAndParses) {
    auto info = CreateGradationFillInfo();
    info->repeatMode = 1, info->shape = 2, info->smooth = 0, info->dither = 1;
    // 0.1 has no exact binary form and 1e-300 is far outside float range, so a loss of double
    // precision on the way would show.
    info->size = 12.25, info->size2 = 0.1, info->angle = -30, info->startX = 1e-300;
    info->colorMode = 1;
    info->color.SetRGB8(1, 2, 3);
    info->gradation->AddNode(0.25)->opacity.Set32(77);
    const auto bytes = WriteGradationFillInfo(*info);
    const auto read = ReadGradationFillInfo(*bytes);
    // Comparing the second writing with the first covers all written fields at once.
    EXPECT_EQ(BytesOf(*bytes), BytesOf(*WriteGradationFillInfo(*read)));
    EXPECT_EQ(3, read->gradation->GetNodeCount());

    // Walks the form by its own lengths, big-endian with UTF-16 tags, and prints one line per hex
    // line of input. The first and last values say whether the stated total is right and whether
    // the file ends exactly after the added section.
    static const char* const kReader = R"(
import struct, sys
def string(b, o):
    n, = struct.unpack_from('>I', b, o)
    return b[o + 4:o + 4 + 2 * n].decode('utf-16-be'), o + 4 + 2 * n
for line in sys.stdin:
    b = bytes.fromhex(line.strip())
    total, version = struct.unpack_from('>Ii', b, 0)
    out = [total == len(b), version]
    tag, o = string(b, 8)
    n, = struct.unpack_from('>i', b, o)
    out += [tag, n]
    o += 4 + n
    tag, o = string(b, o)
    out += [tag] + list(struct.unpack_from('>iii7d', b, o))
    o += 12 + 56
    tag, o = string(b, o)
    out += [tag] + list(struct.unpack_from('>iiIIIi', b, o))
    out.append(o + 24 == len(b))
    print(' '.join(str(v) for v in out))
)";
    const auto answers = testkit::RunPython(kReader, {testkit::Hex(bytes->GetBytes(), size_t(bytes->GetSize()))});
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ("True 2 GradationData 100 GradationSetting 1 2 0 12.25 0.1 -30.0 1e-300 0.0 0.0 100.0 "
              "GradationSettingAdd0001 20 1 16843009 33686018 50529027 1 True",
              answers[0]);
}

TEST(FillInfoTest, SettersKeepTheGeometryConsistent) {
    auto info = CreateGradationFillInfo();
    info->shape = 2;
    info->size = 100, info->size2 = 200, info->angle = 90;
    info->startX = 10, info->startY = 20;
    info->SetSize(25);
    // For this shape SetSize takes the radius: 25 gives size 50, and size2 follows at its former
    // ratio of 2 to 1, so 100. The end moves to start plus 25 at 90 degrees, (10, 45).
    EXPECT_EQ(50.0, info->size);
    EXPECT_EQ(100.0, info->size2);
    EXPECT_NEAR(10.0, info->endX, 1e-12);
    EXPECT_NEAR(45.0, info->endY, 1e-12);

    // The aspect is a percentage of size: 0.5 is raised to 1, and 1 percent of 50 is 0.5.
    info->SetAspect(0.5);
    EXPECT_EQ(0.5, info->size2) << "below 1 percent counts as 1";
    info->SetAngle(0);
    EXPECT_NEAR(35.0, info->endX, 1e-12) << "a round shape's end lies size / 2 away";

    info->shape = 0;
    info->startX = info->startY = 0;
    info->endX = 3, info->endY = 4;
    // Shape 0 scales the start-to-end vector: (3, 4) has length 5, so a size of 10 doubles it to
    // (6, 8).
    info->SetSize(10);
    EXPECT_NEAR(6.0, info->endX, 1e-12);
    EXPECT_NEAR(8.0, info->endY, 1e-12);
    // Coinciding points leave no length to divide by; the end must still come out finite, 7 along
    // the x axis.
    info->endX = info->endY = 0;
    info->SetSize(7);
    EXPECT_EQ(7.0, info->endX);
    EXPECT_EQ(0.0, info->endY);
    // Turning keeps the distance of 7. The tolerance is needed because the cosine of 90 degrees is
    // not exactly 0 in floating point.
    info->SetAngle(90);
    EXPECT_NEAR(0.0, info->endX, 1e-12);
    EXPECT_NEAR(7.0, info->endY, 1e-12);
}

TEST(FillInfoTest, ColourModeTurnsTheFirstNode) {
    auto info = CreateGradationFillInfo();
    info->SetColorMode(1);
    EXPECT_EQ(ZTRGBColor(), info->color) << "mode 1 takes node 0's colour";
    info->SetColor(ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)));
    // Going back to mode 0 hands the colour the other way, so node 0 ends up red.
    info->SetColorMode(0);
    EXPECT_EQ(0xFFFFFFFFu, info->gradation->GetNode(0)->color.GetRed());
    EXPECT_EQ(0u, info->gradation->GetNode(0)->color.GetGreen());
}

TEST(FillInfoTest, TablesAndTheirCache) {
    auto info = CreateGradationFillInfo();
    // Two entries are the minimum: 0.4 would round to 0. NaN needs the same floor, since
    // converting it to an integer is undefined.
    EXPECT_EQ(2u, info->MakeTable(0.4)->size());
    EXPECT_EQ(3u, info->MakeTable(2.5)->size()) << "halves round up";
    EXPECT_EQ(2u, info->MakeTable(std::nan(""))->size());
    // Nodes flagged for the main colour resolve to their stored colours; no flagged node gives black.
    info->gradation->GetNode(1)->flags = SGradationNode::UseMainColor;
    info->gradation->GetNode(1)->color.SetRGB8(0, 255, 0);
    ZTRGBColor found;
    // The result tells whether a flagged node exists, and the colour comes back through the
    // argument.
    EXPECT_EQ(1, info->FindMainColor(found));
    EXPECT_EQ(0xFFFFFFFFu, found.GetGreen());
    EXPECT_EQ(0, info->FindSubColor(found));
    EXPECT_EQ(0xFFFFFFFFu, info->MakeTable(2)->back().green);

    auto target = MakeImage(4, 4, 1, 33);
    // Rendering is what fills the cache, so each check of a new table below needs another
    // RenderFill first.
    info->RenderFill(target, 0, 0, SRect{0, 0, 4, 4}, 1.0);
    const auto cached = info->GetCachedTable();
    ASSERT_TRUE(cached);
    EXPECT_EQ(100u, cached->size()) << "the start-to-end distance";
    info->SetRepeatMode(2);
    info->SetAngle(10);
    EXPECT_EQ(cached, info->GetCachedTable()) << "neither drops the table";
    info->SetColor(ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    EXPECT_FALSE(info->GetCachedTable());
    info->RenderFill(target, 0, 0, SRect{0, 0, 4, 4}, 1.0);
    ASSERT_TRUE(info->GetCachedTable());
    info->SetShape(1);
    EXPECT_FALSE(info->GetCachedTable());
    info->RenderFill(target, 0, 0, SRect{0, 0, 4, 4}, 1.0);
    // Half of the default size of 100, as the radius is what the table spans for this shape.
    EXPECT_EQ(50u, info->GetCachedTable()->size());
    info->SetHoldB(1);
    info->RenderFill(target, 0, 0, SRect{0, 0, 4, 4}, 1.0);
    // Also shows that the 50-entry table was not reused after SetHoldB.
    EXPECT_EQ(100u, info->GetCachedTable()->size()) << "held tables are twice as long";

    auto copy = CloneGradationFillInfo(*info);
    // A clone takes over the shape but not holdB or the cached table, and it gets a gradation
    // object of its own, so editing one record leaves the other's nodes alone.
    EXPECT_EQ(0, copy->holdB);
    EXPECT_EQ(1, copy->shape);
    EXPECT_FALSE(copy->GetCachedTable());
    EXPECT_NE(copy->gradation, info->gradation);
    EXPECT_EQ(info->gradation->GetNodeCount(), copy->gradation->GetNodeCount());
    auto none = CreateGradationFillInfo();
    none->gradation.reset();
    // Assigning from a record without a gradation clears the target's instead of keeping the old
    // one.
    copy->AssignGradationFillInfo(*none);
    EXPECT_FALSE(copy->gradation);
}
