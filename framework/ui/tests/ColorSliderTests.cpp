// The colour slider: every channel kind written and read back at depths 8 and 16, a drag that stores the
// colour and reports it, key steps, and the ends of the ramp each kind draws.
#include <gtest/gtest.h>

#include <sstream>

#include "framework/app/ZTApplicationColor.h"
#include "framework/ui/color/ZTColorSlider.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/tests/SashTestKit.h"

using namespace Zantor;
using namespace controltest;

namespace colorslidertest {

// Records lines, filled rectangles and framed rectangles as text: a tag, the coordinates, the
// colour, then the alpha. The ramp test tells the calls apart by the tag at the start.
class LineContext : public ControlContext {
public:
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w, const ZTRGBColor& c,
                  const ZTChannel& a) override {
        Line("Line", {x1, y1, x2, y2, w}, {c}, a);
    }
    void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Fill", {l, t, r, b}, {c}, a);
    }
    void FrameRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t k, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Frame", {l, t, r, b, k}, {c}, a);
    }
};

// Places a slider 200 wide and 20 high for each test. The application colours are created before
// the slider and destroyed after it is released.
class ColorSliderTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        CreateApplicationColors();
        slider = Place(ZTColorSlider::Create(), SRect{0, 0, 200, 20});
    }
    void TearDown() override {
        // Released while the application colours and the base fixture still exist, the reverse of
        // SetUp.
        slider.reset();
        DestroyApplicationColors();
        ControlTest::TearDown();
    }
    // Every component of every colour property at d bits.
    std::string All(int32_t d) const {
        const auto v = std::static_pointer_cast<ZTView>(slider);
        const ZTRGBColor rgb = ZTColorSlider::GetRGBColor(v);
        const ZTHSVColor hsv = ZTColorSlider::GetHSVColor(v);
        const ZTHLSColor hls = ZTColorSlider::GetHLSColor(v);
        const ZTCMYKColor cmyk = ZTColorSlider::GetCMYKColor(v);
        // The order fixes the indexes used by the rows of the first test: 0 alpha, 1 to 3 RGB, 4
        // to 6 HSV, 7 to 9 HLS, 10 to 13 CMYK and 14 gray. A component moved here needs new
        // indexes there.
        const uint32_t parts[] = {ZTColorSlider::GetAlpha(v).GetBits(d), rgb.GetRedBits(d), rgb.GetGreenBits(d),
                                  rgb.GetBlueBits(d), hsv.GetHueBits(d), hsv.GetSaturationBits(d),
                                  hsv.GetValueBits(d), hls.GetHueBits(d), hls.GetLightnessBits(d),
                                  hls.GetSaturationBits(d), cmyk.GetCyanBits(d), cmyk.GetMagentaBits(d),
                                  cmyk.GetYellowBits(d), cmyk.GetBlackBits(d), ZTColorSlider::GetGray(v).GetBits(d)};
        std::string s;
        for (uint32_t p : parts) s += (s.empty() ? "" : " ") + std::to_string(p);
        return s;
    }
    std::shared_ptr<ZTColorSlider> slider;
};

TEST_F(ColorSliderTest, EveryKindIsWrittenAndReadBackAtItsDepth) {
    // Components are listed as alpha, R G B, HSV h s v, HLS h l s, C M Y K, gray; at depth d the written one
    // becomes w, every other component of the colours written keeps its own d bits.
    const struct {
        int32_t kind;
        bool hls;
        // Hue and saturation exist in both HSV and HLS, so kind 4 changes entries 4 and 7, and
        // kind 5 changes 5 and 9. Kind 6 changes one entry, the HSV value at 6 or the HLS
        // lightness at 8, as the hls flag says. For kind 4 the flag makes no difference.
        std::vector<int> changed;  // indexes into the component list
    } rows[] = {
        {0, false, {0}},  {1, false, {1}},  {2, false, {2}},    {3, false, {3}},   {4, false, {4, 7}},
        {5, false, {5, 9}}, {6, false, {6}}, {6, true, {8}},    {7, false, {10}},  {8, false, {11}},
        {9, false, {12}}, {10, false, {13}}, {11, false, {14}}, {4, true, {4, 7}},
    };
    const auto v = std::static_pointer_cast<ZTView>(slider);
    for (int32_t d : {8, 16}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::to_string(row.kind) + (row.hls ? " hls" : "") + " depth " + std::to_string(d));
            // Set afresh for each row, since the row before has overwritten a component. The
            // values differ from one another, so a write that lands in the wrong place shows in
            // the list.
            ZTColorSlider::SetAlpha(v, ZTChannel(0x11223344u));
            ZTColorSlider::SetRGBColor(v, ZTRGBColor(0x12345678u, 0x9ABCDEF0u, 0x0FEDCBA9u));
            ZTColorSlider::SetHSVColor(v, ZTHSVColor(0x21436587u, 0xA9CBED0Fu, 0x13579BDFu));
            ZTColorSlider::SetHLSColor(v, ZTHLSColor(0x2468ACE0u, 0x369CF258u, 0x48C0E1A2u));
            ZTColorSlider::SetCMYKColor(v, ZTCMYKColor(0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u));
            ZTColorSlider::SetGray(v, ZTChannel(0x55667788u));
            ZTColorSlider::SetChannelKind(v, row.kind);
            ZTColorSlider::SetUsesHLS(v, row.hls);
            ZTColorSlider::SetBitDepth(v, d);
            // Taken after the depth is set, because the list depends on it: red 0x12345678 reads
            // 0x12, or 18, at depth 8 and 0x1234, or 4660, at depth 16.
            const std::string before = All(d);
            const int32_t w = d == 8 ? 0x5A : 0x5A5A;
            ZTColorSlider::SetComponent(v, w);
            EXPECT_EQ(ZTColorSlider::GetComponent(v), w);
            std::vector<std::string> expected;
            {
                std::istringstream in(before);
                for (std::string part; in >> part;) expected.push_back(part);
            }
            // Only the listed entries are replaced by the written value, so the comparison below
            // also fails when a component that should stay has changed.
            for (int i : row.changed) expected[size_t(i)] = std::to_string(w);
            std::string joined;
            for (const auto& e : expected) joined += (joined.empty() ? "" : " ") + e;
            EXPECT_EQ(All(d), joined);
            // Written components keep d bits only: the full value of an RGB component is its d bits repeated.
            if (row.kind == 2) {
                // Kind 2 writes green, so this looks at a neighbour in the same colour: red must
                // still have its top bits, 0x12 at depth 8 or 0x1234 at depth 16.
                EXPECT_EQ(ZTColorSlider::GetRGBColor(v).GetRedBits(d), uint32_t(0x12345678u >> (32 - d)));
            }
        }
    }
    // Unknown kinds read 0 and write nothing.
    ZTColorSlider::SetChannelKind(v, 12);
    const std::string before = All(8);
    ZTColorSlider::SetComponent(v, 3);
    EXPECT_EQ(ZTColorSlider::GetComponent(v), 0);
    EXPECT_EQ(All(8), before);
}

TEST_F(ColorSliderTest, DepthsSetTheRangeAndAreClamped) {
    const auto v = std::static_pointer_cast<ZTView>(slider);
    // A new slider starts at depth 16, so its range ends at 2^16 - 1 = 65535.
    EXPECT_EQ(ZTSliderBar::GetMinimum(v), 0);
    EXPECT_EQ(ZTSliderBar::GetMaximum(v), 65535);
    EXPECT_EQ(ZTSliderBar::GetValue(v), 0);
    EXPECT_EQ(ZTColorSlider::GetBitDepth(v), 16);
    std::vector<std::string> log;
    auto c = slider->ConnectSenderHandler(
        [&](ZTEvent&) -> uint32_t {
            log.push_back("range");
            return 0;
        },
        kNotifySliderRangeChanged);
    ZTColorSlider::SetBitDepth(v, 8);
    EXPECT_EQ(ZTSliderBar::GetMaximum(v), 255);
    // The change from 16 to 8 bits is reported exactly once.
    EXPECT_EQ(sashtest::Join(log), "range");
    // The maximum is 2^depth - 1. Depth 31 gives 0x7FFFFFFF, the largest int32_t, so 32 and 99 are
    // held at 31; 0 and negative depths become 1, with the range 0 to 1.
    const struct {
        int32_t asked, kept, maximum;
    } rows[] = {{0, 1, 1}, {-5, 1, 1}, {31, 31, 0x7FFFFFFF}, {32, 31, 0x7FFFFFFF}, {99, 31, 0x7FFFFFFF}};
    for (const auto& row : rows) {
        ZTColorSlider::SetBitDepth(v, row.asked);
        EXPECT_EQ(ZTColorSlider::GetBitDepth(v), row.kept) << row.asked;
        EXPECT_EQ(ZTSliderBar::GetMaximum(v), row.maximum) << row.asked;
    }
    // The handler refers to the local log, and the slider lives on until TearDown, so the
    // connection must end here.
    c.disconnect();
}

TEST_F(ColorSliderTest, ADragStoresTheColourAndReportsValueThenUser) {
    const auto v = std::static_pointer_cast<ZTView>(slider);
    ZTColorSlider::SetChannelKind(v, 1);
    ZTColorSlider::SetBitDepth(v, 8);
    ZTColorSlider::SetRGBColor(v, ZTRGBColor(uint8_t(255), uint8_t(128), uint8_t(0)));
    std::vector<std::string> log;
    std::vector<boost::signals2::connection> cs;
    cs.push_back(slider->ConnectSenderHandler(
        [&](ZTEvent&) -> uint32_t {
            log.push_back("value " + std::to_string(ZTSliderBar::GetValue(v)));
            return 0;
        },
        kNotifySliderValueChanged));
    cs.push_back(slider->ConnectSenderHandler(
        [&](ZTEvent&) -> uint32_t {
            log.push_back("user");
            return 0;
        },
        kNotifySliderUserChanged));
    // Searches for the first point that gives 64 and so does not depend on the track's geometry.
    // 200 pixels cannot reach all 256 values, so the assertion after the loop stops the test if 64
    // has no pixel.
    int32_t x = 0;
    while (x < 200 && slider->ValueAtPoint(x, 10) < 64) ++x;
    ASSERT_EQ(slider->ValueAtPoint(x, 10), 64);
    Mouse(*slider, LeftButtonDownEvent, x, 10);
    Mouse(*slider, LeftButtonUpEvent, x, 10);
    EXPECT_EQ(Color(ZTColorSlider::GetRGBColor(v)), "64 128 0");
    // Press and release together give one value report and one user report, and the value is
    // already 64 when the first arrives.
    EXPECT_EQ(sashtest::Join(log), "value 64; user");
    // A key step changes the colour too.
    log.clear();
    Key(*slider, KeyDownEvent, 120);
    EXPECT_EQ(Color(ZTColorSlider::GetRGBColor(v)), "65 128 0");
    // Setting a colour does not move the thumb until the owner syncs it.
    ZTColorSlider::SetRGBColor(v, ZTRGBColor(uint8_t(10), uint8_t(128), uint8_t(0)));
    EXPECT_EQ(ZTSliderBar::GetValue(v), 65);
    ZTColorSlider::SyncValueFromColor(v);
    // The sync reads red, the channel chosen by kind 1, so the thumb goes from 65 to 10.
    EXPECT_EQ(ZTSliderBar::GetValue(v), 10);
    // Kind 12 has no colour behind it: a drag still moves the value.
    ZTColorSlider::SetChannelKind(v, 12);
    Mouse(*slider, LeftButtonDownEvent, x, 10);
    Mouse(*slider, LeftButtonUpEvent, x, 10);
    // The sync above left the value at 10, so 64 can only come from this second drag to the same
    // point.
    EXPECT_EQ(ZTSliderBar::GetValue(v), 64);
    for (auto& c : cs) c.disconnect();
}

TEST_F(ColorSliderTest, RampEndsPerKind) {
    const auto v = std::static_pointer_cast<ZTView>(slider);
    ZTColorSlider::SetBitDepth(v, 8);
    ZTColorSlider::SetRGBColor(v, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
    ZTColorSlider::SetCMYKColor(v, ZTCMYKColor(1u, 2u, 3u, 4u));
    // The first line of a ramp has the chosen channel at 0 and the others taken from the colour:
    // kind 1 turns 10 20 30 into 0 20 30. Kind 11 starts at black, and kind 4 at hue 0, which is
    // pure red.
    const struct {
        int32_t kind;
        const char* first;
    } rows[] = {
        {1, "0 20 30"}, {2, "10 0 30"}, {3, "10 20 0"}, {11, "0 0 0"}, {4, "255 0 0"},
    };
    LineContext context;
    for (const auto& row : rows) {
        ZTColorSlider::SetChannelKind(v, row.kind);
        const auto calls = DrawCalls(*slider, 1, &context);
        std::vector<std::string> lines;
        // With position 0, rfind matches only at the start of the text, so a call counts as a line
        // by its tag alone.
        for (const auto& call : calls)
            if (call.rfind("Line", 0) == 0) lines.push_back(call);
        ASSERT_FALSE(lines.empty()) << row.kind;
        // The leading space is needed: without it 0 20 30 would also be found inside 10 20 30. The
        // 255 after the colour is the opaque alpha.
        EXPECT_NE(lines.front().find(std::string(" ") + row.first + " 255"), std::string::npos)
            << row.kind << ": " << lines.front();
        if (row.kind == 11) {
            EXPECT_NE(lines.back().find(" 2"), std::string::npos) << lines.back();
        }
    }
    // The inks without colour management: white with the frame; an unknown kind: the frame alone.
    for (int32_t kind : {7, 10, 12}) {
        ZTColorSlider::SetChannelKind(v, kind);
        const auto calls = DrawCalls(*slider, 1, &context);
        bool white = false, frame = false, lines = false;
        for (const auto& call : calls) {
            // Looks for a filled rectangle in opaque white: three colour channels and the alpha,
            // all 255.
            white = white || (call.rfind("Fill", 0) == 0 && call.find("255 255 255 255") != std::string::npos);
            frame = frame || call.rfind("Frame", 0) == 0;
            lines = lines || call.rfind("Line", 0) == 0;
        }
        EXPECT_EQ(white, kind != 12) << kind;
        EXPECT_TRUE(frame) << kind;
        EXPECT_FALSE(lines) << kind;
    }
}

} // namespace colorslidertest
