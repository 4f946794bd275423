/*
 * Checks the colour picker control from its float arithmetic up to its finished pixels. The
 * fixture hangs pickers under a test root view, passes mouse events straight to them and runs
 * delayed updates by moving a test clock. Layouts, hit tests, mode changes and notices are
 * compared with numbers worked out by hand. The rendering tests instead describe a picker as one
 * line of text, give the lines to a numpy model and compare the images byte by byte with a
 * tolerance of one. Process-wide services must exist before the first picker and outlive the root
 * view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <boost/rational.hpp>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/ui/color/ZTColorPickerCtrl.h"
#include "framework/ui/color/ZTColorPickerImpl.h"
#include "framework/ui/color/ZTColorPickerCircular1dAndRectangular2d.h"
#include "framework/ui/color/ZTColorPickerLinear1dAndCircular2d.h"
#include "framework/ui/color/ZTColorPickerLinear1dAndRectangular2d.h"
#include "framework/ui/color/ZTColorSet.h"
#include "framework/ui/color/ZTColorSwatch.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;
using Part = ZTColorPickerCtrl::Impl::SliderPart;

namespace {

// Held outside the fixture because the resolution callback reads it without capturing anything.
int g_screenFactor = 1;
int32_t English() { return 3; }

// Gives the tests a process with known colours, scale and time. Timers run on the test clock, so a
// delayed update happens when a test calls Tick and at no other moment.
class ColorPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        w32c::testinput::SetDesktop("1920x1080@96");
        InstallPlatformServices();
        SetResourceLanguage(&English);
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        CreateApplicationColors();
        // These two entries are the colours the rendering tests read back for the model: 5 is the
        // background, 9 the frame. They differ in every channel, so swapped channels would show up
        // in the comparison.
        ZTApplicationColor::SetColor(5, ZTRGBColor(uint8_t(40), uint8_t(44), uint8_t(52)));
        ZTApplicationColor::SetColor(9, ZTRGBColor(uint8_t(200), uint8_t(201), uint8_t(210)));
        // Needs the platform services installed above, since it changes one callback in a copy of
        // them.
        SetScreenFactor(1);
        // Switched on before the timer list exists, so the timers see test time from the start.
        w32c::clock::EnableTestClock(1000000);
        CreateTimerList();
        CreateCursorTable();
        root = viewtest::TestRootView::Create();
    }
    void TearDown() override {
        // The root goes first, as it holds the pickers, and they must be gone before the timers,
        // cursors and colours they use.
        root.reset();
        DestroyCursorTable();
        DestroyTimerList();
        w32c::clock::DisableTestClock();
        DestroyApplicationColors();
        DestroyResourceManager();
        // Empty service tables and the null language put the globals back, so that a later test
        // does not call into this one's setup.
        SetResourceImageServices(SResourceImageServices{});
        SetResourceLanguage(nullptr);
        SetPlatformServices(SPlatformServices{});
        ResetScreenScaleForTesting();
        w32c::testinput::SetDesktop(nullptr);
        ZTIdentifierRegistry::Destroy();
    }
    static void SetScreenFactor(int factor) {
        g_screenFactor = factor;
        // Copying the current table and replacing one callback keeps the other services. The scale
        // is then reset so that the new resolution is asked for: factor 2 gives 192/96, a scale of
        // 2.
        SPlatformServices s = GetPlatformServices();
        s.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(96 * g_screenFactor, 96); };
        SetPlatformServices(s);
        ResetScreenScaleForTesting();
    }
    // A picker of the frame inside a window of the scale.
    std::shared_ptr<ZTColorPickerCtrl> Picker(int32_t width, int32_t height, double scale = 1, int32_t mode = 3) {
        // The scale belongs to the shared root, so a later call with another scale also changes it
        // for pickers made earlier in the same test. It is set before the picker is added and
        // sized.
        root->scale = scale;
        auto picker = ZTColorPickerCtrl::Create();
        root->AddSubview(picker);
        picker->SetFrame(SRect{0, 0, width, height});
        // A new picker is already in mode 3, so tests of the default do not go through SetMode.
        if (mode != 3) picker->SetMode(mode);
        return picker;
    }
    // Moves the clock and then handles the timers once. Time alone changes nothing until
    // OnTimerTick runs, so two short ticks are not the same as one long one if a timer falls due
    // between them.
    static void Tick(uint64_t ms) {
        w32c::clock::Advance(ms);
        ZTEvent unused;
        OnTimerTick(unused);
    }
    // Calls the view's handler directly, without the platform's input or the search for the view
    // under the mouse. The location is in view coordinates, and the handler's answer is returned
    // so that a test can see whether the event was taken.
    uint32_t Mouse(const std::shared_ptr<ZTView>& view, uint32_t kind, int32_t x, int32_t y, int32_t wheel = 0) {
        ZTMouseEventParameter p(kind);
        p.SetViewLocation(SPointD{double(x), double(y)});
        p.SetWheelSteps(wheel);
        ZTEvent event(kind);
        p.WriteTo(event);
        return view->HandleEvent(event);
    }

    std::shared_ptr<viewtest::TestRootView> root;
};

// The other two overloads end here. %g drops trailing zeros, so whole floats and integer
// rectangles give the same text: 240.0 prints as 240, 139.5 as 139.5.
std::string Rect(float l, float t, float r, float b) {
    char s[96];
    std::snprintf(s, sizeof s, "(%g,%g,%g,%g)", l, t, r, b);
    return s;
}

std::string Rect(const SRectF& r) { return Rect(r.left, r.top, r.right, r.bottom); }

std::string Rect(const SRect& r) { return Rect(float(r.left), float(r.top), float(r.right), float(r.bottom)); }

std::string Hsv(const ZTHSVColor& c) {
    char s[64];
    std::snprintf(s, sizeof s, "%08x %08x %08x", c.GetHue(), c.GetSaturation(), c.GetValue());
    return s;
}

// Channels that went through the picker's floats come back within one step.
::testing::AssertionResult SameHsv(const ZTHSVColor& a, const ZTHSVColor& b) {
    // The channels are unsigned, so the smaller is taken from the larger; plain subtraction would
    // wrap around. Hue is not treated as a circle: 0 and ffffffff count as far apart.
    const uint32_t x[3] = {a.GetHue(), a.GetSaturation(), a.GetValue()}, y[3] = {b.GetHue(), b.GetSaturation(), b.GetValue()};
    for (int i = 0; i < 3; ++i)
        if ((x[i] > y[i] ? x[i] - y[i] : y[i] - x[i]) > 1) return ::testing::AssertionFailure() << Hsv(a) << " vs " << Hsv(b);
    return ::testing::AssertionSuccess();
}

// Six lower-case digits without a prefix, the form in which the swatch's model also reads its
// entries.
std::string Rgb8(const ZTRGBColor& c) {
    char s[16];
    std::snprintf(s, sizeof s, "%02x%02x%02x", c.GetRed8(), c.GetGreen8(), c.GetBlue8());
    return s;
}

} // namespace

// Pure functions, tested without the fixture: the signed distance to an edge, the conversion of a
// float to a 32-bit channel, and rounding that forgives float noise.
TEST(ColorPickerGeometry, PolygonEdgesEncodingAndTolerantRounding) {
    SPolygonEdge horizontal;
    // Walked from left to right along y = 0, a point three units down, where y grows, has distance
    // +3. The order of the end points decides the sign.
    horizontal.Set({0, 0}, {10, 0});
    EXPECT_EQ(horizontal.evaluator, SPolygonEdge::Horizontal);
    EXPECT_FLOAT_EQ(horizontal.Value(5, 3), 3);
    SPolygonEdge degenerate;
    // Two equal points have no direction, so the distance is not a number instead of a misleading
    // 0.
    degenerate.Set({2, 2}, {2, 2});
    EXPECT_TRUE(std::isnan(degenerate.Value(1, 1)));
    // The slider triangle, walked as the marker lists it, is positive inside.
    const auto edges = MakePolygonEdges({{100, 50}, {92, 43.5f}, {92, 56.5f}});
    // The point lies between the base at x = 92 and the tip at x = 100. One positive sign from all
    // three edges is what lets inside mean a positive smallest distance.
    for (const auto& e : edges) EXPECT_GT(e.Value(95, 50), 0);

    EXPECT_EQ(colorpicker::Encode(1.0f), 0xFFFFFFFFu) << "1.0 must not overflow the channel";
    // Half of the range is 2^31. The full range, 2^32, does not fit in 32 bits, which is why 1.0
    // has to stop at ffffffff.
    EXPECT_EQ(colorpicker::Encode(0.5f), 0x80000000u);
    EXPECT_EQ(colorpicker::Encode(0.0f), 0u);
    EXPECT_EQ(PickerFloor(19.3), 19);
    EXPECT_EQ(PickerFloor(-0.5), -1);
    // A value that misses a whole number by rounding noise counts as that number, so 2.999999999
    // does not drop to 2 and 42.000000001 does not grow to 43. Clear fractions such as 19.3 and
    // 41.3 round as usual.
    EXPECT_EQ(PickerFloor(2.999999999), 3);
    EXPECT_EQ(PickerCeil(41.3), 42);
    EXPECT_EQ(PickerCeil(42.000000001), 42);
}

// The frame is in window units and the image in pixels: 200 by 150 at scale 2 gives 400 by 300.
TEST_F(ColorPickerTest, ANewPickerIsModeThreeBlackAndSizesItsImageByTheWindowScale) {
    auto picker = Picker(200, 150, 2);
    EXPECT_EQ(GetColorPickerMode(picker), 3);
    EXPECT_EQ(Rgb8(GetColorPickerRGBColor(picker)), "000000");
    auto impl = picker->GetImpl();
    EXPECT_EQ(impl->GetImageWidth(), 400);
    EXPECT_EQ(impl->GetImageHeight(), 300);
    EXPECT_FLOAT_EQ(impl->GetScale(), 2);
    // Mode 0 is also a real mode, so this answer alone does not tell a plain view from a picker.
    EXPECT_EQ(GetColorPickerMode(viewtest::MakeView(9)), 0) << "a plain view answers neutral values";
}

TEST_F(ColorPickerTest, BarAndSquareLayoutsAndHitTests) {
    struct Case {
        int32_t w, h;
        const char* bar;
        const char* square;
    };
    // The margin is 8 and the bar 20 wide. At 300 by 200 the height decides: the square's side is
    // 200, square and bar need 236, and the 32 left over on each side shift the square to 32 + 8 =
    // 40. At 200 by 300 the width decides: the side is 200 - 20 - 16 = 164, centred in the height
    // with 68 above, so the top is 68 + 8 = 76.
    const Case cases[] = {{300, 200, "(240,8,260,192)", "(40,8,224,192)"}, {200, 300, "(172,76,192,224)", "(8,76,156,224)"}};
    for (const Case& c : cases) {
        auto picker = Picker(c.w, c.h);
        auto kind = std::dynamic_pointer_cast<ZTColorPickerLinear1dAndRectangular2d>(picker->GetImpl());
        ASSERT_NE(kind, nullptr);
        SRectF bar, square;
        kind->GetLayout(bar, square);
        EXPECT_EQ(Rect(bar), c.bar);
        EXPECT_EQ(Rect(square), c.square);
    }
    auto picker = Picker(300, 200);
    auto impl = picker->GetImpl();
    // The marker reaches 8 to the left of the bar, from 232 to 240. That strip can be grabbed too,
    // so 235 hits the slider while 231 falls in the gap beside the square.
    EXPECT_EQ(impl->HitTest({235, 100}), Part::SliderPartSlider) << "the marker strip left of the bar";
    EXPECT_EQ(impl->HitTest({231, 100}), Part::SliderPartNone);
    EXPECT_EQ(impl->HitTest({100, 100}), Part::SliderPartArea);
    SetColorPickerHSVColor(picker, ZTHSVColor(0u, 0xFFFFFFFFu, 0x80000000u));  // marker at the square's right edge
    const SPointF marker = impl->GetMarkerPosition(Part::SliderPartArea);
    EXPECT_FLOAT_EQ(marker.x, 224);
    EXPECT_EQ(impl->HitTest({marker.x + 4, marker.y}), Part::SliderPartArea) << "the area marker wins over the strip";
    // The point is left of and above the square, so both values are clamped. The second value
    // grows upwards, against the pixel rows, and the top edge is 1.
    const SPointF uv = impl->GetAreaValues({10, 2});
    EXPECT_EQ(Rect(uv.x, uv.y, 0, 0), "(0,1,0,0)");
    // The marker reaches 6.5 above and below its tip, from 185.5 to 198.5. Rounding outwards gives
    // 185 to 199, and widening to even pixels gives 184 to 200.
    EXPECT_EQ(Rect(impl->GetSliderMarkerBounds()), "(232,184,240,200)") << "hue 0: the tip at the bar's bottom, 192";
}

// Puts the slider marker on half pixels, where the widening shows, and compares it with the area
// marker, whose bounds are even already.
TEST_F(ColorPickerTest, MarkerBoundsAreWidenedToEvenPixels) {
    auto picker = Picker(300, 200);
    auto impl = picker->GetImpl();
    SetColorPickerHSVColor(picker, ZTHSVColor(0x40000000u, 0u, 0u));  // hue 0.25 on the bar
    const SPointF tip = impl->GetMarkerPosition(Part::SliderPartSlider);
    EXPECT_FLOAT_EQ(tip.x, 240);
    // The bar runs upwards from 192 over 184 pixels, so a quarter gives 192 - 46 = 146.
    EXPECT_FLOAT_EQ(tip.y, 146);
    const auto polygon = impl->GetSliderMarkerPolygon();
    ASSERT_EQ(polygon.size(), 3u);
    EXPECT_EQ(Rect(polygon[1].x, polygon[1].y, polygon[2].x, polygon[2].y), "(232,139.5,232,152.5)");
    // The corners at 139.5 and 152.5 round outwards to 139 and 153, and then on to the even 138
    // and 154.
    EXPECT_EQ(Rect(impl->GetSliderMarkerBounds()), "(232,138,240,154)");
    // Saturation 0 and value 0 put the marker at the square's lower left corner, 40,192, with 6 on
    // each side of it.
    EXPECT_EQ(Rect(impl->GetAreaMarkerBounds()), "(34,186,46,198)");
}

// The mode decides which channel the slider carries and which two the area carries. In mode 4 the
// slider is saturation and the area spans hue and value; modes 12 and 13 put red and green on the
// slider.
TEST_F(ColorPickerTest, NumbersFollowTheModeTable) {
    auto picker = Picker(300, 200);
    auto impl = picker->GetImpl();
    picker->SetMode(4);
    SetColorPickerHSVColor(picker, ZTHSVColor(0x40000000u, 0xFFFFFFFFu, 0x80000000u));
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 1.0f);
    EXPECT_FLOAT_EQ(impl->GetU(), 0.25f);
    EXPECT_FLOAT_EQ(impl->GetV(), 0.5f);
    // These three values pass through the picker's floats without loss, so an exact comparison
    // works here; others need the tolerance of SameHsv.
    EXPECT_EQ(Hsv(GetColorPickerHSVColor(picker)), "40000000 ffffffff 80000000");

    picker->SetMode(12);
    SetColorPickerRGBColor(picker, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)));
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 1);
    EXPECT_FLOAT_EQ(impl->GetU(), 0);
    EXPECT_FLOAT_EQ(impl->GetV(), 0);
    picker->SetMode(13);
    SetColorPickerRGBColor(picker, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)));
    // In mode 13 red has moved from the slider to the horizontal axis, and the slider's 0 is
    // green.
    EXPECT_FLOAT_EQ(impl->GetU(), 1);
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 0);

    // Mode 10 has no colour model: the setter changes nothing and the getter answers black. Going
    // back to mode 3 carries that black over, not the colour set in between.
    picker->SetMode(10);
    const float before = impl->GetU();
    SetColorPickerRGBColor(picker, ZTRGBColor(uint8_t(9), uint8_t(200), uint8_t(3)));
    EXPECT_EQ(Rgb8(GetColorPickerRGBColor(picker)), "000000");
    EXPECT_FLOAT_EQ(impl->GetU(), before) << "a reserved mode ignores setters";
    picker->SetMode(3);
    EXPECT_EQ(Rgb8(GetColorPickerRGBColor(picker)), "000000") << "remembered as RGB from the reserved mode";
    EXPECT_EQ(picker->GetImpl(), impl) << "modes 3 to 14 keep the same kind";
}

// Position is measured from the top of the bar, value from the bottom, so one is 1 minus the
// other: hue 0.25 sits at 0.75.
TEST_F(ColorPickerTest, SliderPositionsOfABar) {
    auto picker = Picker(300, 200);
    auto impl = picker->GetImpl();
    SetColorPickerHSVColor(picker, ZTHSVColor(0x40000000u, 0u, 0u));
    EXPECT_FLOAT_EQ(impl->GetSliderPosition(), 0.75f);
    impl->SetSliderPosition(0.75f);
    Tick(10);
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 0.25f);
    // Clamped to position 0, the top, which is value 1. No tick is needed before the value can be
    // read.
    impl->SetSliderPosition(-0.2f);
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 1) << "the quick step sets the value at once";
    // Neither input is clamped: infinity taken as the bottom would give value 0, but the value
    // stays at 1.
    impl->SetSliderPosition(INFINITY);
    impl->SetSliderPosition(NAN);
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 1);
    // Lets an update that is still waiting run while the picker exists.
    Tick(10);
}

// A press or a move on a part sends its notice at once, and one more follows when the short timer
// of the complete update runs out.
TEST_F(ColorPickerTest, ADragNotifiesAtEachMoveAndOnceMoreWhenItRests) {
    auto picker = Picker(300, 200);
    int notices = 0;
    root->Clear();
    // The connection has to be kept in a variable for as long as notices are counted.
    auto connection = picker->ConnectSenderHandler(
        [&](ZTEvent&) -> uint32_t {
            ++notices;
            return 0;
        },
        ZTColorPickerCtrl::ColorChangedId);
    // The point lies outside the square, the bar and their markers. The press still counts as
    // handled, but no colour changed.
    EXPECT_EQ(Mouse(picker, LeftButtonDownEvent, 5, 5), 1u);
    EXPECT_EQ(notices, 0) << "a press on no part sends nothing";
    Mouse(picker, LeftButtonDownEvent, 100, 100);
    EXPECT_EQ(notices, 1);
    Mouse(picker, MouseMovedEvent, 110, 100);
    // Two milliseconds are too short for the complete update, so the count goes from 2 to 3
    // through the next move alone.
    Tick(2);
    Mouse(picker, MouseMovedEvent, 120, 100);
    EXPECT_EQ(notices, 3);
    Mouse(picker, LeftButtonUpEvent, 120, 100);
    Tick(5);
    EXPECT_EQ(notices, 4) << "the complete update runs after the release too";
    Tick(50);
    // After the complete update nothing is left waiting, and more time brings no fifth notice.
    EXPECT_EQ(notices, 4);
    // The colour is taken at the middle of the pixel: (120.5 - 40) / 184 = 0.4375.
    EXPECT_NEAR(picker->GetImpl()->GetU(), (120.5f - 40) / 184, 1e-6);
}

// Each setter restarts the delay. The second call comes at 2 ms, so at 6 ms only 4 ms have passed
// since then and nothing is redrawn, though the first call is already 6 ms old. At 7 ms the five
// are complete and a single redraw covers both colours.
TEST_F(ColorPickerTest, ColourSettersCoalesceIntoOneRedraw) {
    auto picker = Picker(300, 200);
    root->Clear();
    SetColorPickerRGBColor(picker, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
    Tick(2);
    SetColorPickerRGBColor(picker, ZTRGBColor(uint8_t(40), uint8_t(50), uint8_t(60)));
    Tick(4);
    EXPECT_TRUE(root->invalidated.empty());
    Tick(1);
    EXPECT_EQ(root->invalidated.size(), 1u);
    Tick(20);
    EXPECT_EQ(root->invalidated.size(), 1u);
}

// Wheel steps count as pixels of the bar, so 46 of 184 raise the slider from 0 to 0.25. The second
// picker checks that a bar without length does not lead to a division by zero.
TEST_F(ColorPickerTest, TheWheelMovesTheSliderByImagePixelsAndIgnoresACollapsedBar) {
    auto picker = Picker(300, 200);
    auto impl = picker->GetImpl();
    Mouse(picker, MouseWheelEvent, 100, 100, 46);  // a quarter of the 184-pixel bar
    EXPECT_NEAR(impl->GetSliderValueNumber(), 0.25f, 1e-6);
    Tick(10);

    // 16 pixels high: the bar and the square shrink to nothing between their margins.
    auto flat = Picker(100, 16);
    auto flatImpl = flat->GetImpl();
    SetColorPickerHSVColor(flat, ZTHSVColor(0x40000000u, 0x80000000u, 0x80000000u));
    // The margins above and below, 8 each, use up the whole height of 16.
    EXPECT_FLOAT_EQ(flatImpl->GetSliderLength(), 0);
    EXPECT_FLOAT_EQ(flatImpl->GetSliderValue({50, 8}), 0.25f) << "a collapsed bar keeps the value";
    const SPointF uv = flatImpl->GetAreaValues({3, 8});
    // The area has collapsed as well, so a point gives back the current value instead of a
    // computed one.
    EXPECT_FLOAT_EQ(uv.y, 0.5f);
    Mouse(flat, MouseWheelEvent, 50, 8, 3);
    EXPECT_FLOAT_EQ(flatImpl->GetSliderValueNumber(), 0.25f);
    Tick(10);
}

// SetUp makes a fresh cursor table, so the area cursor is unknown at first and asking for it
// throws. The first move over the area registers it as the same cursor as CursorKey3.
TEST_F(ColorPickerTest, TheAreaCursorIsRegisteredOnFirstUse) {
    auto picker = Picker(300, 200);
    EXPECT_THROW(GetFrameworkCursor(ZTColorPickerCtrl::AreaCursorId), ZTException);
    EXPECT_NO_THROW(Mouse(picker, MouseMovedEvent, 100, 100));
    EXPECT_EQ(GetFrameworkCursor(ZTColorPickerCtrl::AreaCursorId), GetFrameworkCursor(CursorKey3));
}

// A mode change reads the colour in the old mode and sets it in the new one. The floats in between
// may cost one step of a 32-bit channel, so the comparison allows for that.
TEST_F(ColorPickerTest, SetModeKeepsTheColourThroughTheOldModesModel) {
    auto picker = Picker(300, 200);
    const ZTHSVColor hsv(0x30000000u, 0xA0000000u, 0xC0000000u);
    SetColorPickerHSVColor(picker, hsv);
    auto impl = picker->GetImpl();
    picker->SetMode(4);
    // Modes 3 and 4 share a kind, so the object stays and pointers to it held from before remain
    // good.
    EXPECT_EQ(picker->GetImpl(), impl);
    EXPECT_TRUE(SameHsv(GetColorPickerHSVColor(picker), hsv));
    picker->SetMode(99);
    EXPECT_EQ(GetColorPickerMode(picker), 4) << "an unknown mode keeps kind and mode";
    EXPECT_TRUE(SameHsv(GetColorPickerHSVColor(picker), hsv));
}

namespace {

// The picker renderers' rules, in float32 numpy, written from the rules themselves.
const char* const kPickerModel = R"PY(
import sys, colorsys
import numpy as np
f = np.float32
PI = f(3.1415927)
def mix(a, b, t):
    la = np.power(a, f(2.2))
    return np.power(la + t * (np.power(b, f(2.2)) - la), f(0.45454544))
def layout(W, H, s):
    m = f(8) * s; b = f(20) * s; W = f(W); H = f(H)
    g = W - b - f(2) * m
    if g > H: side = H; l = H + b + f(2) * m
    else: side = g; l = W
    mx = (W - l) / f(2); hy = (H - side) / f(2)
    return (l + mx - m - b, hy + m, l + mx - m, hy + side - m), (mx + m, hy + m, mx + side - m, hy + side - m)
def grid(W, H):
    ys, xs = np.mgrid[0:H, 0:W]
    return xs.astype(f) + f(0.5), ys.astype(f) + f(0.5)
def put(img, write, c):
    img[write] = np.trunc(c * f(255) + f(0.5))[write]
def rect_rule(img, W, H, rect, w, A, F, colour):
    left, top, right, bottom = rect
    hw = (right - left) / f(2); hh = (bottom - top) / f(2); cx = left + hw; cy = top + hh
    X, Y = grid(W, H)
    dx = X - cx; dy = Y - cy
    dh = hw - np.abs(dx); dv = hh - np.abs(dy); d = np.minimum(dh, dv)
    G = colour(dx, dy, hw, hh)
    c = np.broadcast_to(A, G.shape).copy()
    inner = d > f(-0.5); c[inner] = G[inner]
    k = (np.minimum(f(1), dh + f(0.5)) * np.minimum(f(1), dv + f(0.5)))[..., None]
    edge = inner & (d < f(0.5)); c[edge] = mix(A, G, k)[edge]
    e = np.where(d >= 0, np.clip(dh, 0, 1) * np.clip(dv, 0, 1), f(1) - np.minimum(f(1), dh + w) * np.minimum(f(1), dv + w))[..., None].astype(f)
    framed = d < w; c[framed] = mix(F, c, e)[framed]
    put(img, d > -w, c)
def circle_rule(img, w, s, A, F, G):
    c = np.broadcast_to(A, G.shape).copy()
    inner = w > f(-0.5); c[inner] = G[inner]
    edge = inner & (w < f(0.5)); c[edge] = mix(A, G, (w + f(0.5))[..., None])[edge]
    framed = w < s; c[framed] = mix(F, c, np.clip(np.abs(w) - s / f(2) + f(0.5), 0, 1)[..., None].astype(f))[framed]
    put(img, w > -s, c)
def edges(points):
    out = []
    for i in range(len(points)):
        p1 = points[i]; p2 = points[i - 1]
        A = p1[1] - p2[1]; B = p2[0] - p1[0]; C = p2[1] * p1[0] - p1[1] * p2[0]
        if abs(A) < 1e-4 and abs(B) < 1e-4: raise SystemExit('degenerate')
        if abs(A) < 1e-4: out.append((f(0), f(1 if B > 0 else -1), f(C / abs(B))))
        elif abs(B) < 1e-4: out.append((f(1 if A > 0 else -1), f(0), f(C / abs(A))))
        else:
            n = np.sqrt(A * A + B * B); out.append((f(A / n), f(B / n), f(C / n)))
    return out
def hue_rgb(h):
    return np.stack([np.clip(np.maximum(f(2) - h, h - f(4)), 0, 1), np.clip(np.minimum(f(4) - h, h), 0, 1),
                     np.clip(np.minimum(f(6) - h, h - f(2)), 0, 1)], axis=-1).astype(f)
def hue_of(dx, dy): return (np.fmod(np.arctan2(dy, dx) * f(3) / PI + f(8.5), f(6)) / f(6)).astype(f)
def hsv(h, s, v): return colorsys.hsv_to_rgb(float(h), float(s), float(v))
def hls(h, l, s): return colorsys.hls_to_rgb(float(h), float(l), float(s))
def per_row(fn):
    def colour(dx, dy, hw, hh):
        t = (hh - dy[:, 0]) / (f(2) * hh)
        rows = np.array([fn(x) for x in t], dtype=f)
        return np.broadcast_to(rows[:, None, :], dx.shape + (3,)).astype(f)
    return colour
for line in sys.stdin:
    a = line.split()
    W, H = int(a[0]), int(a[1]); s = f(a[2]); mode = int(a[3]); sl, u, v = f(a[4]), f(a[5]), f(a[6])
    A = np.array([f(x) for x in a[7:10]], dtype=f); F = np.array([f(x) for x in a[10:13]], dtype=f)
    img = np.zeros((H, W, 3), dtype=f)
    img[:] = np.array([int(x) for x in a[13:16]], dtype=f)
    X, Y = grid(W, H)
    if 3 <= mode <= 14 or mode >= 15:
        bar, square = layout(W, H, s)
        if mode == 3: bar_fn = lambda t: hsv(t, 1, 1)
        elif mode == 4: bar_fn = lambda t: hsv(u, t, v)
        elif mode == 12: bar_fn = lambda t: (t, u, v)
        elif mode == 15: bar_fn = lambda t: hsv(u, v, t)
        elif mode == 16: bar_fn = lambda t: hls(u, t, v)
        rect_rule(img, W, H, bar, s, A, F, per_row(bar_fn))
    if mode in (3, 4, 12):
        def square_colour(dx, dy, hw, hh):
            fx = (hw + dx) / (f(2) * hw)
            if mode in (3, 12):
                vv = (hh - dy[:, 0]) / (f(2) * hh)
                if mode == 3:
                    L = np.array([hsv(sl, 0, x) for x in vv], dtype=f); R = np.array([hsv(sl, 1, x) for x in vv], dtype=f)
                else:
                    L = np.array([(sl, 0, x) for x in vv], dtype=f); R = np.array([(sl, 1, x) for x in vv], dtype=f)
                return (L[:, None, :] + fx[..., None] * (R[:, None, :] - L[:, None, :])).astype(f)
            hue = fx[0, :]
            C0 = np.array([hsv(h, sl, 0) for h in hue], dtype=f); Cm = np.array([hsv(h, sl, 0.5) for h in hue], dtype=f)
            C1 = np.array([hsv(h, sl, 1) for h in hue], dtype=f)
            g = (np.abs(dy) / hh)[..., None]
            far = np.where((dy < 0)[..., None], C1[None, :, :], C0[None, :, :])
            return (Cm[None, :, :] + g * (far - Cm[None, :, :])).astype(f)
        rect_rule(img, W, H, square, s, A, F, square_colour)
    if mode in (0, 1):
        m = f(min(W, H)); cx = f(W) / f(2); cy = f(H) / f(2)
        Rout = m / f(2) - s; Rin = Rout - m / f(12); r = Rin - f(5.5) * s - s
        dx = X - cx; dy = Y - cy; dist = np.sqrt(dx * dx + dy * dy)
        ring = hue_rgb(f(6) * hue_of(dx, dy)); ring = (ring - f(0.5)) * f(0.875) + f(0.5)
        circle_rule(img, np.minimum(Rout - dist, dist - Rin), s, A, F, ring)
        hue = hue_rgb(f(6) * sl)
        if mode == 0:
            h = r * np.sqrt(f(0.75))
            P = [(cx - r / f(2), cy - h), (cx - r / f(2), cy + h), (cx + r, cy)]
            k = (X - P[0][0]) / (P[2][0] - P[1][0]); l = (P[1][1] - Y) / (P[1][1] - P[0][1])
            G = np.maximum(f(0), l[..., None] - k[..., None] / f(2) + hue[None, None, :] * k[..., None]).astype(f)
            E = edges(P)
            D = [e[0] * X + e[1] * Y + e[2] for e in E]
            d = np.minimum(np.minimum(D[0], D[1]), D[2])
            c = np.broadcast_to(A, G.shape).copy()
            inner = d > f(-0.5); c[inner] = G[inner]
            k2 = np.ones_like(d)
            for di in D: k2 = k2 * np.minimum(f(1), di + f(0.5))
            edge = inner & (d < f(0.5)); c[edge] = mix(A, G, k2[..., None])[edge]
            ein = np.ones_like(d); eout = np.ones_like(d)
            for di in D: ein = ein * np.clip(di, 0, 1); eout = eout * np.minimum(f(1), di + s)
            e = np.where(d >= 0, ein, f(1) - eout)[..., None].astype(f)
            framed = d < s; c[framed] = mix(F, c, e)[framed]
            x0 = int(np.floor(P[0][0] - s)); x1 = int(np.ceil(P[2][0] + f(2) * s))
            slant = s * f(2) / np.sqrt(f(3)); y0 = int(np.floor(P[0][1] - slant)); y1 = int(np.ceil(P[1][1] + slant))
            box = np.zeros_like(d, dtype=bool); box[max(0, y0):y1, max(0, x0):x1] = True
            put(img, (d > -s) & box, c)
        else:
            g = r * np.sqrt(f(0.5))
            def sq(dx, dy, hw, hh):
                V = (g - dy) / (f(2) * g); S = (dx + g) / (f(2) * g)
                return np.maximum(f(0), V[..., None] + S[..., None] * (V[..., None] * hue - V[..., None])).astype(f)
            rect_rule(img, W, H, (cx - g, cy - g, cx + g, cy + g), s, A, F, sq)
    if mode in (15, 16):
        bar, area = layout(W, H, s)
        cx = (area[0] + area[2]) / f(2); cy = (area[1] + area[3]) / f(2); R = min(area[2] - area[0], area[3] - area[1]) / f(2)
        rx = np.ceil(cx * f(2)) / f(2); ry = np.ceil(cy * f(2)) / f(2)
        w = R - np.sqrt((X - rx) ** 2 + (Y - ry) ** 2)
        hue = hue_of(X - cx, Y - cy); sat = np.clip(np.sqrt((X - cx) ** 2 + (Y - cy) ** 2) / R, 0, 1)
        p = hue_rgb(f(6) * hue); g = sl
        if mode == 15: pure = g * p
        else:
            k = f(2) * g
            pure = k * p if k <= 1 else (f(2) - k) * (p - f(1)) + f(1)
        G = (g + sat[..., None] * (pure - g)).astype(f)
        circle_rule(img, w, s, A, F, G)
    print(img.astype(np.uint8).tobytes().hex())
)PY";

// Nine significant digits bring a 32-bit float back exactly, so the model starts from the same
// numbers as the renderer.
std::string FloatText(float v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.9g", double(v));
    return s;
}

// Both images as hex RGB rows of the given width: true when every byte is within 1.
::testing::AssertionResult WithinOneStep(const std::string& ours, const std::string& model, int32_t width) {
    // Sizes are compared before the bytes, so the loop can index both with one counter.
    const auto a = testkit::FromHex(ours), b = testkit::FromHex(model);
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    // Stops at the first difference and reports its pixel as column and row. Three bytes make a
    // pixel: with a width of 240, byte 725 belongs to pixel 241, which is column 1 of row 1.
    for (size_t k = 0; k < a.size(); ++k)
        if (std::abs(int(a[k]) - int(b[k])) > 1)
            return ::testing::AssertionFailure() << "pixel " << (k / 3) % size_t(width) << "," << (k / 3) / size_t(width)
                                                 << " ours " << int(a[k]) << " model " << int(b[k]);
    return ::testing::AssertionSuccess();
}

std::string ImageBytes(ZTVOffscreen& image, int32_t w, int32_t h) {
    std::vector<uint8_t> bytes;
    ZTVOffscreenAccessor a(&image);
    // The pixels can be addressed only while the lock is held; the accessor's scope ends with this
    // function.
    EXPECT_TRUE(a.Lock(0, SRect{0, 0, w, h}));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            EXPECT_TRUE(a.PixelAddress(x, y));
            // Pixels are stored as blue, green, red. The model prints red first, so the three
            // bytes are turned round here.
            const uint8_t* p = a.ColorAddress();
            bytes.insert(bytes.end(), {p[2], p[1], p[0]});
        }
    return testkit::Hex(bytes.data(), bytes.size());
}

} // namespace

// Renders one case for each bar, square, ring, triangle and disc rule in the model, at three scale
// settings: 21 images in all. The pixels are compared after the loop, so that Python starts once.
TEST_F(ColorPickerTest, EveryKindRendersWithinOneStepOfTheModel) {
    struct Case {
        int32_t mode;
        ZTHSVColor hsv;
    };
    // One colour per mode, with three different channels, so that a mixed-up axis changes the
    // picture.
    const Case cases[] = {{3, ZTHSVColor(0x2AAAAAAAu, 0x90000000u, 0xD0000000u)},
                          {4, ZTHSVColor(0x9C000000u, 0x60000000u, 0xB0000000u)},
                          {12, ZTHSVColor(0xE0000000u, 0x70000000u, 0xF0000000u)},
                          {0, ZTHSVColor(0x58000000u, 0xA0000000u, 0xC0000000u)},
                          {1, ZTHSVColor(0xB0000000u, 0x50000000u, 0xE0000000u)},
                          {15, ZTHSVColor(0x10000000u, 0x80000000u, 0xA8000000u)},
                          {16, ZTHSVColor(0xC8000000u, 0x90000000u, 0x70000000u)}};
    std::vector<std::string> lines, ours;
    // s = 1; s = 2 from the window's scale; s = 2 from the screen's scale.
    for (int scaleCase : {1, 2, 3})
        for (const Case& c : cases) {
            // Set before the picker is made. Case 3 doubles the scale of the screen with the
            // window left at 1, and case 2 does the opposite.
            SetScreenFactor(scaleCase == 3 ? 2 : 1);
            const int32_t windowScale = scaleCase == 2 ? 2 : 1;
            // The frame shrinks as the window's scale grows: 120 units at scale 2 are again 240
            // pixels. The images keep one size while margins, bar and frame double.
            auto picker = Picker(240 / windowScale, 240 / windowScale, windowScale, c.mode);
            EXPECT_FLOAT_EQ(picker->GetImpl()->GetScale(), scaleCase == 1 ? 1 : 2);
            auto impl = picker->GetImpl();
            SetColorPickerHSVColor(picker, c.hsv);
            // Draws at once instead of waiting for the delayed update, so no tick is needed before
            // the pixels are read.
            impl->UpdateImages(true);
            ASSERT_EQ(impl->GetImageWidth(), 240);
            const auto A = colorpicker::FromRGB(ZTApplicationColor::GetColor(5));
            const auto F = colorpicker::FromRGB(ZTApplicationColor::GetColor(9));
            // The background is passed twice: as floats for mixing, and as 8-bit values for the
            // pixels the picker leaves untouched, where no rounding of floats should come in.
            const ZTRGBColor a8 = ZTApplicationColor::GetColor(5);
            // The order of the 16 fields is fixed by the script, which reads them by index: width,
            // height, scale, mode, slider, u, v, three background floats, three frame floats and
            // three background bytes. A new field has to be added on both sides.
            std::string line = "240 240 " + FloatText(impl->GetScale()) + " " + std::to_string(c.mode);
            for (float v : {impl->GetSliderValueNumber(), impl->GetU(), impl->GetV(), A.r, A.g, A.b, F.r, F.g, F.b})
                line += " " + FloatText(v);
            line += " " + std::to_string(a8.GetRed8()) + " " + std::to_string(a8.GetGreen8()) + " " +
                    std::to_string(a8.GetBlue8());
            lines.push_back(line);
            ours.push_back(ImageBytes(*impl->GetImage(), 240, 240));
        }
    const auto model = testkit::RunPython(kPickerModel, lines);
    // Checked before the comparison, since a script that stopped early would leave fewer images
    // than there are lines.
    ASSERT_EQ(model.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(WithinOneStep(ours[i], model[i], 240)) << lines[i];
}

// Geometry of the hue ring with a square inside in mode 1, then with a triangle in mode 0. The
// picker is 240 wide, so the centre is 120,120.
TEST_F(ColorPickerTest, RingAndSquareGeometry) {
    auto picker = Picker(240, 240, 1, 1);
    auto ring = std::dynamic_pointer_cast<ZTColorPickerCircular1dAndRectangular2d>(picker->GetImpl());
    ASSERT_NE(ring, nullptr);
    // Half the side minus the frame's 1 gives 119. The ring is a twelfth of the side thick, 20, so
    // it ends at 99. Taking off another 5.5 + 1 leaves 92.5 for the area.
    EXPECT_FLOAT_EQ(ring->GetRingOuterRadius(), 119);
    EXPECT_FLOAT_EQ(ring->GetRingInnerRadius(), 99);
    EXPECT_FLOAT_EQ(ring->GetAreaRadius(), 92.5f);
    const SPointF red = ring->GetSliderPoint(0);
    // Hue 0 sits at -150 degrees, to the upper left because y grows downwards, and on the middle
    // line of the ring, (119 + 99) / 2 = 109 from the centre.
    EXPECT_NEAR(std::atan2(red.y - 120, red.x - 120) * 180 / 3.1415927, -150, 1e-3);
    EXPECT_NEAR(std::hypot(red.x - 120, red.y - 120), 109, 1e-3);
    // Straight up is 60 degrees on from hue 0, a sixth of the circle. To the right is 150 degrees
    // on, 5/12.
    EXPECT_NEAR(ring->GetSliderValue({120, 10}), 1.0f / 6, 1e-6);
    EXPECT_NEAR(ring->GetSliderValue({230, 120}), 5.0f / 12, 1e-6);
    // The list stops short of 1, which is the same point of the ring as 0 and would come back as
    // 0.
    for (float h : {0.0f, 0.1f, 0.5f, 0.9f}) EXPECT_NEAR(ring->GetSliderValue(ring->GetSliderPoint(h)), h, 1e-5);
    EXPECT_EQ(ring->HitTest({120, 120}), Part::SliderPartArea);
    // The square's corners lie 92.5 from the centre but its top edge only about 65.4, and the ring
    // begins at 99. A point 96 above the centre is therefore on neither.
    EXPECT_EQ(ring->HitTest({120, 120 - 96}), Part::SliderPartNone) << "between the ring and the square";
    EXPECT_EQ(ring->HitTest({120 + 105, 120}), Part::SliderPartSlider);
    EXPECT_EQ(ring->HitTest({120 + 125, 120}), Part::SliderPartNone);
    EXPECT_EQ(ring->GetSliderMarkerPolygon().size(), 4u);

    picker->SetMode(0);
    EXPECT_EQ(picker->GetImpl(), ring) << "modes 0 to 2 keep the ring";
    for (float u : {0.0f, 0.4f, 1.0f}) {
        // At v = 0 and v = 1 the triangle has no width left for u, so every u falls on the left
        // side at 120 - 46.25 = 73.75. Code that turns a point back into values cannot recover u
        // there.
        const SPointF bottom = ring->GetAreaPoint({u, 0}), top = ring->GetAreaPoint({u, 1});
        EXPECT_FLOAT_EQ(bottom.x, 120 - 92.5f / 2);
        EXPECT_FLOAT_EQ(top.x, 120 - 92.5f / 2);
    }
    // u = 1 is reached at the tip alone, 92.5 to the right of the centre.
    const SPointF apex = ring->GetAreaPoint({1, 0.5f});
    EXPECT_FLOAT_EQ(apex.x, 120 + 92.5f);
    EXPECT_FLOAT_EQ(apex.y, 120);
    // The point at x = 220 lies beyond the tip at 212.5 and is pulled back to it.
    const SPointF uv = ring->GetAreaValues({120 + 100, 120});
    EXPECT_FLOAT_EQ(uv.x, 1);
    EXPECT_FLOAT_EQ(uv.y, 0.5f);
}

TEST_F(ColorPickerTest, BarAndDiscGeometryAndGreys) {
    auto picker = Picker(300, 200, 1, 16);
    auto disc = std::dynamic_pointer_cast<ZTColorPickerLinear1dAndCircular2d>(picker->GetImpl());
    ASSERT_NE(disc, nullptr);
    SPointF c;
    float R;
    // The disc fills the square that the bar layout leaves, 40 to 224 by 8 to 192, so its centre
    // is 132,100 and its radius 92.
    disc->GetDisc(c, R);
    EXPECT_FLOAT_EQ(c.x, 132);
    EXPECT_FLOAT_EQ(c.y, 100);
    EXPECT_FLOAT_EQ(R, 92);
    EXPECT_EQ(disc->HitTest({235, 100}), Part::SliderPartSlider);
    // The point is about 122 from the centre, inside the bounding square but outside the radius of
    // 92.
    EXPECT_EQ(disc->HitTest({45, 15}), Part::SliderPartNone) << "a square's corner outside the disc";
    // 150 above the centre is outside the disc: the radius is clamped to 1 and the angle kept, and
    // straight up is hue 1/6 as on the ring.
    const SPointF outside = disc->GetAreaValues({c.x, c.y - 150});
    EXPECT_FLOAT_EQ(outside.y, 1);
    EXPECT_NEAR(outside.x, 1.0f / 6, 1e-6);

    // Mode 16 at lightness 1: the whole disc is white inside its rim.
    SetColorPickerHLSColor(picker, ZTHLSColor(0x20000000u, 0xFFFFFFFFu, 0xFFFFFFFFu));
    disc->UpdateImages(true);
    colorpicker::PixelWriter px(*disc->GetImage(), SRect{0, 0, 300, 200}, false);
    // The centre and two points 70 and 72 away from it, clear of the rim at 92 where the frame is
    // mixed in. White has three channels of 1, hence the sum of 3.
    for (SPoint p : {SPoint{132, 100}, SPoint{132, 30}, SPoint{60, 100}}) {
        const auto rgb = px.Get(p.x, p.y);
        EXPECT_FLOAT_EQ(rgb.r + rgb.g + rgb.b, 3) << p.x << "," << p.y;
    }
}

// Mode 18 shows a colour set as a grid of cells with a bar for scrolling. The test follows one
// picker through layout, selection, hovering, scrolling and a change to an empty set, so the later
// steps build on the earlier ones.
TEST_F(ColorPickerTest, SwatchGeometrySelectionAndTooltips) {
    auto picker = Picker(300, 200, 1, 18);
    auto swatch = std::dynamic_pointer_cast<ZTColorSwatch>(picker->GetImpl());
    ASSERT_NE(swatch, nullptr);
    SRectF bar, grid;
    swatch->GetLayout(bar, grid);
    EXPECT_EQ(Rect(bar), "(276,4,296,196)");
    EXPECT_EQ(Rect(grid), "(4,4,268,196)");
    int32_t columns = 0, rows = 0;
    swatch->GetGridSize(columns, rows);
    // A cell is 22 wide with a gap of 1. The grid is 264 wide, less one leading gap 263, and 263 /
    // 23 leaves 11 whole columns.
    EXPECT_EQ(columns, 11);
    EXPECT_EQ(rows, 12);
    float cw, ch;
    swatch->GetContentSize(cw, ch);
    // Twelve rows of 23 and the leading gap make 277.
    EXPECT_FLOAT_EQ(ch, 277);
    const auto thumb = swatch->GetSliderMarkerPolygon();
    EXPECT_FLOAT_EQ(thumb[0].y, 2) << "scroll 0: the thumb's top is 2s above the bar";

    // The third entry is transparent: no tooltip, but a click selects it and gives its (black) colour.
    SetColorPickerRGBColor(picker, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    // The cells start at 5, the grid's edge plus one gap. Two steps of 23 and half a cell lead to
    // the middle of the third one, 62,16.
    const SPoint third{5 + 2 * 23 + 11, 5 + 11};
    // Hit testing passes over the transparent entry, but the press that follows still selects it:
    // column 2, row 0.
    EXPECT_EQ(swatch->HitTestAt(third, 1), Part::SliderPartNone);
    Mouse(picker, LeftButtonDownEvent, third.x, third.y);
    Mouse(picker, LeftButtonUpEvent, third.x, third.y);
    EXPECT_FLOAT_EQ(swatch->GetSelectedColumn(), 2);
    EXPECT_FLOAT_EQ(swatch->GetSelectedRow(), 0);
    EXPECT_EQ(Rgb8(GetColorPickerRGBColor(picker)), "000000");

    root->Clear();
    EXPECT_EQ(swatch->HitTestAt({16, 16}, 1), Part::SliderPartArea);
    EXPECT_EQ(swatch->GetHoveredEntry(), 0);
    // The count of calls to the root before the second hover. Moving within one cell must not add
    // to it.
    const size_t calls = root->calls.size();
    EXPECT_EQ(swatch->HitTestAt({18, 17}, 1), Part::SliderPartArea);
    EXPECT_EQ(root->calls.size(), calls) << "the same cell does not set the text again";
    EXPECT_EQ(swatch->HitTestAt({286, 100}, 1), Part::SliderPartSlider);
    // Over the bar no cell is hovered, and -1 says so.
    EXPECT_EQ(swatch->GetHoveredEntry(), -1);

    // Colour setters store the colour and keep the selection; a scroll by the bar moves the cells.
    SetColorPickerRGBColor(picker, ZTRGBColor(uint8_t(200), uint8_t(100), uint8_t(50)));
    EXPECT_FLOAT_EQ(swatch->GetSelectedColumn(), 2);
    const SPointF before = swatch->GetAreaPoint({0, 1});
    // A point near the bar's lower end scrolls to the end. The content is 277 high and the grid
    // 192, so the cells move up by 85, the most they can.
    swatch->SetValueFromPoint({286, 195}, Part::SliderPartSlider, true);
    EXPECT_FLOAT_EQ(swatch->GetSliderPosition(), 1);
    EXPECT_FLOAT_EQ(swatch->GetAreaPoint({0, 1}).y, before.y - 85);

    auto empty = MakeColorSet();
    SetColorPickerColorSet(picker, empty);
    // No entries means no rows, and the selection left from the old set is dropped to -1.
    swatch->GetGridSize(columns, rows);
    EXPECT_EQ(rows, 0);
    EXPECT_FLOAT_EQ(swatch->GetSelectedColumn(), -1);
}

// At a width of 50 the grid is 14 wide, less than one cell. The column count is then 0, and the
// row count, which comes from dividing by it, has to be 0 as well.
TEST_F(ColorPickerTest, ASwatchNarrowerThanOneCellHasNoColumnsAndHitsNoCell) {
    auto picker = Picker(50, 120, 1, 18);
    auto swatch = std::dynamic_pointer_cast<ZTColorSwatch>(picker->GetImpl());
    ASSERT_NE(swatch, nullptr);
    // Starting from -1 shows that both counts are written, not just left as they were.
    int32_t columns = -1, rows = -1;
    swatch->GetGridSize(columns, rows);
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(rows, 0);
    EXPECT_NO_THROW(swatch->UpdateImages(true));
    // The point lies inside the grid's rectangle, so it is the lack of cells that makes it miss,
    // not the layout.
    EXPECT_EQ(swatch->HitTestAt({8, 20}, 1), Part::SliderPartNone);
    Mouse(picker, LeftButtonDownEvent, 8, 20);
    EXPECT_FLOAT_EQ(swatch->GetSelectedColumn(), -1);
}

namespace {

// The swatch's overview bar and grid, in float32 numpy, from their rules.
const char* const kSwatchModel = R"PY(
import sys, math
import numpy as np
f = np.float32
def mix(a, b, t):
    la = np.power(a, f(2.2))
    return np.power(la + t * (np.power(b, f(2.2)) - la), f(0.45454544))
for line in sys.stdin:
    a = line.split()
    W, H = int(a[0]), int(a[1]); s = f(a[2]); scroll = f(a[3])
    A = np.array([f(x) for x in a[4:7]], dtype=f); F = np.array([f(x) for x in a[7:10]], dtype=f)
    img = np.zeros((H, W, 3), dtype=f); img[:] = np.array([int(x) for x in a[10:13]], dtype=f)
    entries = []
    for e in a[13:]:
        rgb, t = e.split(':')
        entries.append((np.array([f(int(rgb[k:k + 2], 16) * 16843009 / 4294967296) for k in (0, 2, 4)], dtype=f), t == '1'))
    n = len(entries)
    W32, H32 = f(W), f(H)
    V = (W32 - f(24) * s, f(4) * s, W32 - f(4) * s, H32 - f(4) * s)
    G = (f(4) * s, f(4) * s, W32 - f(32) * s, H32 - f(4) * s)
    cw = f(22) * s; ch = f(22) * s; px = cw + s; py = ch + s
    cf = (G[2] - G[0] - s) / px
    columns = int(cf) if cf > 0 else 0
    rows = (n + columns - 1) // columns if columns > 0 else 0
    C = s + f(rows) * py; gh = G[3] - G[1]; o = scroll * max(C - gh, f(0))
    ys, xs = np.mgrid[0:H, 0:W]
    # Overview bar.
    hw = (V[2] - V[0]) / f(2); h = (V[3] - V[1]) / f(2); cx = V[0] + hw; cy = V[1] + h
    dx = xs.astype(f) + f(0.5) - cx; dy = ys.astype(f) + f(0.5) - cy
    dh = hw - np.abs(dx); dv = h - np.abs(dy); d = np.minimum(dh, dv)
    rowc = np.zeros((H, 3), dtype=f)
    for y in range(H):
        ddy = f(y) + f(0.5) - cy
        lo = float(ddy + h - f(0.5)) * n / (2 * float(h)); hi = float(ddy + h + f(0.5)) * n / (2 * float(h))
        if hi <= 0: rowc[y] = A; continue
        acc = np.zeros(3)
        if lo < 0: acc += A.astype(np.float64) * (min(hi, 0.0) - lo)
        if hi > n: acc += A.astype(np.float64) * (hi - max(lo, float(n)))
        i = max(0, math.floor(lo))
        while i < n and i < hi:
            ov = min(hi, i + 1.0) - max(lo, float(i))
            if ov > 0:
                col, t = entries[i]
                acc += (A if t else col).astype(np.float64) * ov
            i += 1
        rowc[y] = (acc / (hi - lo)).astype(f)
    G3 = np.broadcast_to(rowc[:, None, :], (H, W, 3))
    c = np.broadcast_to(A, (H, W, 3)).copy()
    inner = d > f(-0.5); c[inner] = G3[inner]
    k = (np.minimum(dh + f(0.5), f(1)) * np.minimum(dv + f(0.5), f(1)))[..., None]
    edge = inner & (d < f(0.5)); c[edge] = mix(A, G3, k)[edge]
    framed = d < f(0.5); c[framed] = mix(F, c, (np.clip(dh, 0, 1) * np.clip(dv, 0, 1))[..., None].astype(f))[framed]
    write = d > -s
    img[write] = np.trunc(c * f(255) + f(0.5))[write]
    # Grid.
    hw = (G[2] - G[0]) / f(2); hh = (G[3] - G[1]) / f(2); gx = G[0] + hw; gy = G[1] + hh
    dh = hw - np.abs(xs.astype(f) + f(0.5) - gx); dv = hh - np.abs(ys.astype(f) + f(0.5) - gy); d = np.minimum(dh, dv)
    yc = ys.astype(f) - G[1] - s + o; kk = np.floor((yc + s) / py).astype(np.int64); yc = yc - kk.astype(f) * py
    xc = xs.astype(f) - G[0] - s; jj = np.floor((xc + s) / px).astype(np.int64); xc = xc - jj.astype(f) * px
    cyv = np.clip(np.fmod(yc + s / f(2), f(8) * s) - f(4) * s + f(0.5), 0, 1)
    cxv = np.clip(np.fmod(xc + s / f(2), f(8) * s) - f(4) * s + f(0.5), 0, 1)
    grey = f(0.5)
    c = np.broadcast_to(A, (H, W, 3)).copy()
    for y in range(H):
        for x in range(W):
            if not (d[y, x] > f(-0.5)) or columns == 0: continue
            j = int(jj[y, x]); k = int(kk[y, x]); i = k * columns + j
            X = xc[y, x]; Y = yc[y, x]
            if 0 <= j < columns and 0 <= k < rows and i < n:
                if X <= 0 or Y <= 0: col = np.array([grey] * 3, dtype=f)
                else:
                    ent, t = entries[i]
                    if t:
                        g = f(0.5) + f(0.5) * abs(cyv[y, x] - cxv[y, x]); body = np.array([g] * 3, dtype=f)
                    else: body = ent
                    ex = cw / f(2) - abs(cw / f(2) - X); ey = ch / f(2) - abs(ch / f(2) - Y)
                    col = mix(np.array([grey] * 3, dtype=f), body, min(ex, f(1)) * min(ey, f(1)))
            else:
                ga = min(max(-X, f(0)), f(1)); gb = min(max(-Y, f(0)), f(1)); w = f(1)
                if i > n + columns or (k == 0 and i > n): w = f(0)
                if j == columns or (k == 0 and i == n) or i == n + columns: w = ga * w
                if k > 0:
                    if i > n: w = gb * w
                    if i == n: w = ga + gb - ga * gb
                col = mix(A, np.array([grey] * 3, dtype=f), f(w))
            if d[y, x] < f(0.5): col = mix(A, col, min(dh[y, x] + f(0.5), f(1)) * min(dv[y, x] + f(0.5), f(1)))
            c[y, x] = col
    framed = d < f(0.5); c[framed] = mix(F, c, (np.clip(dh, 0, 1) * np.clip(dv, 0, 1))[..., None].astype(f))[framed]
    write = d > -s
    img[write] = np.trunc(c * f(255) + f(0.5))[write]
    print(img.astype(np.uint8).tobytes().hex())
)PY";

} // namespace

// Compares the swatch's bar and grid with the model at scales 1 and 2, unscrolled and scrolled.
// The image is 160 by 120 in each case, since the frame is halved when the scale doubles.
TEST_F(ColorPickerTest, TheSwatchRendersWithinOneStepOfTheModel) {
    std::vector<std::string> lines, ours;
    for (int windowScale : {1, 2})
        for (float scroll : {0.0f, 0.4f}) {
            auto picker = Picker(160 / windowScale, 120 / windowScale, windowScale, 18);
            auto swatch = std::dynamic_pointer_cast<ZTColorSwatch>(picker->GetImpl());
            ASSERT_NE(swatch, nullptr);
            // A set that ends inside a row, so the gap lines stop along the last cells.
            auto set = MakeColorSet();
            set->MakeDefault();
            auto shortSet = MakeColorSet();
            // Takes every fifth entry of the default set. For i = 2 the index 10 is replaced by 2,
            // the transparent entry, so its chequered drawing is covered too. At scale 1 the grid
            // has 5 columns, so 23 entries fill four rows and three cells of a fifth.
            for (int32_t i = 0; i < 23; ++i) {
                ZTColorSetItem item;
                set->GetItem(i * 5 % 128 == 10 ? 2 : i * 5 % 128, item);
                shortSet->AddItem(item);
            }
            // The full set is used once, at scale 1 without scrolling; the other three cases use
            // the short one.
            SetColorPickerColorSet(picker, windowScale == 1 && scroll == 0 ? set : shortSet);
            if (scroll > 0) {
                SRectF bar, grid;
                swatch->GetLayout(bar, grid);
                // Scrolls by a press on the bar at 40 percent of its height, the way a user does.
                swatch->SetValueFromPoint({bar.left + 1, bar.top + (bar.bottom - bar.top) * scroll}, Part::SliderPartSlider, false);
            }
            swatch->UpdateImages(true);
            const auto A = colorpicker::FromRGB(ZTApplicationColor::GetColor(5));
            const auto F = colorpicker::FromRGB(ZTApplicationColor::GetColor(9));
            const ZTRGBColor a8 = ZTApplicationColor::GetColor(5);
            // The model gets the position the swatch really took, which need not be the 0.4 aimed
            // at.
            std::string line = "160 120 " + FloatText(swatch->GetScale()) + " " + FloatText(swatch->GetSliderPosition());
            for (float v : {A.r, A.g, A.b, F.r, F.g, F.b}) line += " " + FloatText(v);
            line += " " + std::to_string(a8.GetRed8()) + " " + std::to_string(a8.GetGreen8()) + " " + std::to_string(a8.GetBlue8());
            const auto& shown = swatch->GetColorSet();
            for (int32_t i = 0; i < shown->GetCount(); ++i) {
                ZTColorSetItem item;
                shown->GetItem(i, item);
                // An entry is written as its colour, a colon and 1 if it is transparent, for
                // example 0a141e:0. The script takes everything from the fourteenth field on as
                // entries, so they have to come last.
                line += " " + Rgb8(item.GetColor()) + ":" + (item.IsTransparent() ? "1" : "0");
            }
            lines.push_back(line);
            ours.push_back(ImageBytes(*swatch->GetImage(), 160, 120));
        }
    const auto model = testkit::RunPython(kSwatchModel, lines);
    ASSERT_EQ(model.size(), lines.size());
    // The message gives the case's number only, because the line with all its entries would be
    // long.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(WithinOneStep(ours[i], model[i], 160)) << "case " << i;
}
