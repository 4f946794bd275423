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
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/ui/color/ZTColorPickerCtrl.h"
#include "framework/ui/color/ZTColorPickerImpl.h"
#include "framework/ui/color/ZTColorPickerLinear1dAndRectangular2d.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;
using Part = ZTColorPickerCtrl::Impl::SliderPart;

namespace {

int g_screenFactor = 1;
int32_t English() { return 3; }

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
        ZTApplicationColor::SetColor(5, ZTRGBColor(uint8_t(40), uint8_t(44), uint8_t(52)));
        ZTApplicationColor::SetColor(9, ZTRGBColor(uint8_t(200), uint8_t(201), uint8_t(210)));
        SetScreenFactor(1);
        w32c::clock::EnableTestClock(1000000);
        CreateTimerList();
        CreateCursorTable();
        root = viewtest::TestRootView::Create();
    }
    void TearDown() override {
        root.reset();
        DestroyCursorTable();
        DestroyTimerList();
        w32c::clock::DisableTestClock();
        DestroyApplicationColors();
        ZTResourceManager::Destroy();
        SetResourceImageServices(SResourceImageServices{});
        SetResourceLanguage(nullptr);
        SetPlatformServices(SPlatformServices{});
        ResetScreenScaleForTesting();
        w32c::testinput::SetDesktop(nullptr);
        ZTIdentifierRegistry::Destroy();
    }
    static void SetScreenFactor(int factor) {
        g_screenFactor = factor;
        SPlatformServices s = GetPlatformServices();
        s.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(96 * g_screenFactor, 96); };
        SetPlatformServices(s);
        ResetScreenScaleForTesting();
    }
    // A picker of the frame inside a window of the scale.
    std::shared_ptr<ZTColorPickerCtrl> Picker(int32_t width, int32_t height, double scale = 1, int32_t mode = 3) {
        root->scale = scale;
        auto picker = ZTColorPickerCtrl::Create();
        root->AddSubview(picker);
        picker->SetFrame(SRect{0, 0, width, height});
        if (mode != 3) picker->SetMode(mode);
        return picker;
    }
    static void Tick(uint64_t ms) {
        w32c::clock::Advance(ms);
        ZTEvent unused;
        OnTimerTick(unused);
    }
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
    const uint32_t x[3] = {a.GetHue(), a.GetSaturation(), a.GetValue()}, y[3] = {b.GetHue(), b.GetSaturation(), b.GetValue()};
    for (int i = 0; i < 3; ++i)
        if ((x[i] > y[i] ? x[i] - y[i] : y[i] - x[i]) > 1) return ::testing::AssertionFailure() << Hsv(a) << " vs " << Hsv(b);
    return ::testing::AssertionSuccess();
}

std::string Rgb8(const ZTRGBColor& c) {
    char s[16];
    std::snprintf(s, sizeof s, "%02x%02x%02x", c.GetRed8(), c.GetGreen8(), c.GetBlue8());
    return s;
}

} // namespace

TEST(ColorPickerGeometry, PolygonEdgesEncodingAndTolerantRounding) {
    SPolygonEdge horizontal;
    horizontal.Set({0, 0}, {10, 0});
    EXPECT_EQ(horizontal.evaluator, SPolygonEdge::Horizontal);
    EXPECT_FLOAT_EQ(horizontal.Value(5, 3), 3);
    SPolygonEdge degenerate;
    degenerate.Set({2, 2}, {2, 2});
    EXPECT_TRUE(std::isnan(degenerate.Value(1, 1)));
    // The slider triangle, walked as the marker lists it, is positive inside.
    const auto edges = MakePolygonEdges({{100, 50}, {92, 43.5f}, {92, 56.5f}});
    for (const auto& e : edges) EXPECT_GT(e.Value(95, 50), 0);

    EXPECT_EQ(colorpicker::Encode(1.0f), 0xFFFFFFFFu) << "1.0 must not overflow the channel";
    EXPECT_EQ(colorpicker::Encode(0.5f), 0x80000000u);
    EXPECT_EQ(colorpicker::Encode(0.0f), 0u);
    EXPECT_EQ(PickerFloor(19.3), 19);
    EXPECT_EQ(PickerFloor(-0.5), -1);
    EXPECT_EQ(PickerFloor(2.999999999), 3);
    EXPECT_EQ(PickerCeil(41.3), 42);
    EXPECT_EQ(PickerCeil(42.000000001), 42);
}

TEST_F(ColorPickerTest, ANewPickerIsModeThreeBlackAndSizesItsImageByTheWindowScale) {
    auto picker = Picker(200, 150, 2);
    EXPECT_EQ(GetColorPickerMode(picker), 3);
    EXPECT_EQ(Rgb8(GetColorPickerRGBColor(picker)), "000000");
    auto impl = picker->GetImpl();
    EXPECT_EQ(impl->GetImageWidth(), 400);
    EXPECT_EQ(impl->GetImageHeight(), 300);
    EXPECT_FLOAT_EQ(impl->GetScale(), 2);
    EXPECT_EQ(GetColorPickerMode(viewtest::MakeView(9)), 0) << "a plain view answers neutral values";
}

TEST_F(ColorPickerTest, BarAndSquareLayoutsAndHitTests) {
    struct Case {
        int32_t w, h;
        const char* bar;
        const char* square;
    };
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
    EXPECT_EQ(impl->HitTest({235, 100}), Part::SliderPartSlider) << "the marker strip left of the bar";
    EXPECT_EQ(impl->HitTest({231, 100}), Part::SliderPartNone);
    EXPECT_EQ(impl->HitTest({100, 100}), Part::SliderPartArea);
    SetColorPickerHSVColor(picker, ZTHSVColor(0u, 0xFFFFFFFFu, 0x80000000u));  // marker at the square's right edge
    const SPointF marker = impl->GetMarkerPosition(Part::SliderPartArea);
    EXPECT_FLOAT_EQ(marker.x, 224);
    EXPECT_EQ(impl->HitTest({marker.x + 4, marker.y}), Part::SliderPartArea) << "the area marker wins over the strip";
    const SPointF uv = impl->GetAreaValues({10, 2});
    EXPECT_EQ(Rect(uv.x, uv.y, 0, 0), "(0,1,0,0)");
    EXPECT_EQ(Rect(impl->GetSliderMarkerBounds()), "(232,184,240,200)") << "hue 0: the tip at the bar's bottom, 192";
}

TEST_F(ColorPickerTest, MarkerBoundsAreWidenedToEvenPixels) {
    auto picker = Picker(300, 200);
    auto impl = picker->GetImpl();
    SetColorPickerHSVColor(picker, ZTHSVColor(0x40000000u, 0u, 0u));  // hue 0.25 on the bar
    const SPointF tip = impl->GetMarkerPosition(Part::SliderPartSlider);
    EXPECT_FLOAT_EQ(tip.x, 240);
    EXPECT_FLOAT_EQ(tip.y, 146);
    const auto polygon = impl->GetSliderMarkerPolygon();
    ASSERT_EQ(polygon.size(), 3u);
    EXPECT_EQ(Rect(polygon[1].x, polygon[1].y, polygon[2].x, polygon[2].y), "(232,139.5,232,152.5)");
    EXPECT_EQ(Rect(impl->GetSliderMarkerBounds()), "(232,138,240,154)");
    EXPECT_EQ(Rect(impl->GetAreaMarkerBounds()), "(34,186,46,198)");
}

TEST_F(ColorPickerTest, NumbersFollowTheModeTable) {
    auto picker = Picker(300, 200);
    auto impl = picker->GetImpl();
    picker->SetMode(4);
    SetColorPickerHSVColor(picker, ZTHSVColor(0x40000000u, 0xFFFFFFFFu, 0x80000000u));
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 1.0f);
    EXPECT_FLOAT_EQ(impl->GetU(), 0.25f);
    EXPECT_FLOAT_EQ(impl->GetV(), 0.5f);
    EXPECT_EQ(Hsv(GetColorPickerHSVColor(picker)), "40000000 ffffffff 80000000");

    picker->SetMode(12);
    SetColorPickerRGBColor(picker, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)));
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 1);
    EXPECT_FLOAT_EQ(impl->GetU(), 0);
    EXPECT_FLOAT_EQ(impl->GetV(), 0);
    picker->SetMode(13);
    SetColorPickerRGBColor(picker, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)));
    EXPECT_FLOAT_EQ(impl->GetU(), 1);
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 0);

    picker->SetMode(10);
    const float before = impl->GetU();
    SetColorPickerRGBColor(picker, ZTRGBColor(uint8_t(9), uint8_t(200), uint8_t(3)));
    EXPECT_EQ(Rgb8(GetColorPickerRGBColor(picker)), "000000");
    EXPECT_FLOAT_EQ(impl->GetU(), before) << "a reserved mode ignores setters";
    picker->SetMode(3);
    EXPECT_EQ(Rgb8(GetColorPickerRGBColor(picker)), "000000") << "remembered as RGB from the reserved mode";
    EXPECT_EQ(picker->GetImpl(), impl) << "modes 3 to 14 keep the same kind";
}

TEST_F(ColorPickerTest, SliderPositionsOfABar) {
    auto picker = Picker(300, 200);
    auto impl = picker->GetImpl();
    SetColorPickerHSVColor(picker, ZTHSVColor(0x40000000u, 0u, 0u));
    EXPECT_FLOAT_EQ(impl->GetSliderPosition(), 0.75f);
    impl->SetSliderPosition(0.75f);
    Tick(10);
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 0.25f);
    impl->SetSliderPosition(-0.2f);
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 1) << "the quick step sets the value at once";
    impl->SetSliderPosition(INFINITY);
    impl->SetSliderPosition(NAN);
    EXPECT_FLOAT_EQ(impl->GetSliderValueNumber(), 1);
    Tick(10);
}

TEST_F(ColorPickerTest, ADragNotifiesAtEachMoveAndOnceMoreWhenItRests) {
    auto picker = Picker(300, 200);
    int notices = 0;
    root->Clear();
    auto connection = picker->ConnectSenderHandler(
        [&](ZTEvent&) -> uint32_t {
            ++notices;
            return 0;
        },
        ZTColorPickerCtrl::ColorChangedId);
    EXPECT_EQ(Mouse(picker, LeftButtonDownEvent, 5, 5), 1u);
    EXPECT_EQ(notices, 0) << "a press on no part sends nothing";
    Mouse(picker, LeftButtonDownEvent, 100, 100);
    EXPECT_EQ(notices, 1);
    Mouse(picker, MouseMovedEvent, 110, 100);
    Tick(2);
    Mouse(picker, MouseMovedEvent, 120, 100);
    EXPECT_EQ(notices, 3);
    Mouse(picker, LeftButtonUpEvent, 120, 100);
    Tick(5);
    EXPECT_EQ(notices, 4) << "the complete update runs after the release too";
    Tick(50);
    EXPECT_EQ(notices, 4);
    EXPECT_NEAR(picker->GetImpl()->GetU(), (120.5f - 40) / 184, 1e-6);
}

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
    EXPECT_FLOAT_EQ(flatImpl->GetSliderLength(), 0);
    EXPECT_FLOAT_EQ(flatImpl->GetSliderValue({50, 8}), 0.25f) << "a collapsed bar keeps the value";
    const SPointF uv = flatImpl->GetAreaValues({3, 8});
    EXPECT_FLOAT_EQ(uv.y, 0.5f);
    Mouse(flat, MouseWheelEvent, 50, 8, 3);
    EXPECT_FLOAT_EQ(flatImpl->GetSliderValueNumber(), 0.25f);
    Tick(10);
}

TEST_F(ColorPickerTest, TheAreaCursorIsRegisteredOnFirstUse) {
    auto picker = Picker(300, 200);
    EXPECT_THROW(GetFrameworkCursor(ZTColorPickerCtrl::AreaCursorId), ZTException);
    EXPECT_NO_THROW(Mouse(picker, MouseMovedEvent, 100, 100));
    EXPECT_EQ(GetFrameworkCursor(ZTColorPickerCtrl::AreaCursorId), GetFrameworkCursor(CursorKey3));
}

TEST_F(ColorPickerTest, SetModeKeepsTheColourThroughTheOldModesModel) {
    auto picker = Picker(300, 200);
    const ZTHSVColor hsv(0x30000000u, 0xA0000000u, 0xC0000000u);
    SetColorPickerHSVColor(picker, hsv);
    auto impl = picker->GetImpl();
    picker->SetMode(4);
    EXPECT_EQ(picker->GetImpl(), impl);
    EXPECT_TRUE(SameHsv(GetColorPickerHSVColor(picker), hsv));
    picker->SetMode(99);
    EXPECT_EQ(GetColorPickerMode(picker), 4) << "an unknown mode keeps kind and mode";
    EXPECT_TRUE(SameHsv(GetColorPickerHSVColor(picker), hsv));
}

namespace {

// The bar-and-square rendering rules, in float32 numpy, written from the rules themselves.
const char* const kBarSquareModel = R"PY(
import sys, colorsys
import numpy as np
f = np.float32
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
def render(img, W, H, rect, w, A, F, colour):
    left, top, right, bottom = rect
    hw = (right - left) / f(2); hh = (bottom - top) / f(2); cx = left + hw; cy = top + hh
    ys, xs = np.mgrid[0:H, 0:W]
    dx = xs.astype(f) + f(0.5) - cx; dy = ys.astype(f) + f(0.5) - cy
    dh = hw - np.abs(dx); dv = hh - np.abs(dy); d = np.minimum(dh, dv)
    G = colour(dx, dy, hw, hh)
    c = np.broadcast_to(A, G.shape).copy()
    inner = d > f(-0.5)
    c[inner] = G[inner]
    k = (np.minimum(f(1), dh + f(0.5)) * np.minimum(f(1), dv + f(0.5)))[..., None]
    edge = inner & (d < f(0.5))
    c[edge] = mix(A, G, k)[edge]
    e = np.where(d >= 0, np.clip(dh, 0, 1) * np.clip(dv, 0, 1), f(1) - np.minimum(f(1), dh + w) * np.minimum(f(1), dv + w))[..., None].astype(f)
    framed = d < w
    c[framed] = mix(F, c, e)[framed]
    write = d > -w
    img[write] = np.trunc(c * f(255) + f(0.5))[write]
def hsv(h, s, v): return colorsys.hsv_to_rgb(float(h), float(s), float(v))
def hls(h, l, s): return colorsys.hls_to_rgb(float(h), float(l), float(s))
for line in sys.stdin:
    a = line.split()
    W, H = int(a[0]), int(a[1]); s = f(a[2]); mode = int(a[3]); sl, u, v = f(a[4]), f(a[5]), f(a[6])
    A = np.array([f(x) for x in a[7:10]], dtype=f); F = np.array([f(x) for x in a[10:13]], dtype=f)
    img = np.zeros((H, W, 3), dtype=f)
    img[:] = np.array([int(x) for x in a[13:16]], dtype=f)
    bar, square = layout(W, H, s)
    def per_row(fn):
        def colour(dx, dy, hw, hh):
            t = (hh - dy[:, 0]) / (f(2) * hh)
            rows = np.array([fn(x) for x in t], dtype=f)
            return np.broadcast_to(rows[:, None, :], dx.shape + (3,)).astype(f)
        return colour
    if mode == 3: bar_fn = lambda t: hsv(t, 1, 1)
    elif mode == 4: bar_fn = lambda t: hsv(u, t, v)
    elif mode == 12: bar_fn = lambda t: (t, u, v)
    render(img, W, H, bar, s, A, F, per_row(bar_fn))
    def square_colour(dx, dy, hw, hh):
        fx = (hw + dx) / (f(2) * hw)
        if mode == 3 or mode == 12:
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
    render(img, W, H, square, s, A, F, square_colour)
    print(img.astype(np.uint8).tobytes().hex())
)PY";

std::string FloatText(float v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.9g", double(v));
    return s;
}

std::string ImageBytes(ZTVOffscreen& image, int32_t w, int32_t h) {
    std::vector<uint8_t> bytes;
    ZTVOffscreenAccessor a(&image);
    EXPECT_TRUE(a.Lock(0, SRect{0, 0, w, h}));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            EXPECT_TRUE(a.PixelAddress(x, y));
            const uint8_t* p = a.ColorAddress();
            bytes.insert(bytes.end(), {p[2], p[1], p[0]});
        }
    return testkit::Hex(bytes.data(), bytes.size());
}

} // namespace

TEST_F(ColorPickerTest, BarAndSquareRenderWithinOneStepOfTheModel) {
    struct Case {
        int32_t mode;
        ZTHSVColor hsv;
    };
    const Case cases[] = {{3, ZTHSVColor(0x2AAAAAAAu, 0x90000000u, 0xD0000000u)},
                          {4, ZTHSVColor(0x9C000000u, 0x60000000u, 0xB0000000u)},
                          {12, ZTHSVColor(0xE0000000u, 0x70000000u, 0xF0000000u)}};
    std::vector<std::string> lines, ours;
    // s = 1; s = 2 from the window's scale; s = 2 from the screen's scale.
    for (int scaleCase : {1, 2, 3})
        for (const Case& c : cases) {
            SetScreenFactor(scaleCase == 3 ? 2 : 1);
            const int32_t windowScale = scaleCase == 2 ? 2 : 1;
            auto picker = Picker(240 / windowScale, 240 / windowScale, windowScale, c.mode);
            EXPECT_FLOAT_EQ(picker->GetImpl()->GetScale(), scaleCase == 1 ? 1 : 2);
            auto impl = picker->GetImpl();
            SetColorPickerHSVColor(picker, c.hsv);
            impl->UpdateImages(true);
            ASSERT_EQ(impl->GetImageWidth(), 240);
            const auto A = colorpicker::FromRGB(ZTApplicationColor::GetColor(5));
            const auto F = colorpicker::FromRGB(ZTApplicationColor::GetColor(9));
            const ZTRGBColor a8 = ZTApplicationColor::GetColor(5);
            std::string line = "240 240 " + FloatText(impl->GetScale()) + " " + std::to_string(c.mode);
            for (float v : {impl->GetSliderValueNumber(), impl->GetU(), impl->GetV(), A.r, A.g, A.b, F.r, F.g, F.b})
                line += " " + FloatText(v);
            line += " " + std::to_string(a8.GetRed8()) + " " + std::to_string(a8.GetGreen8()) + " " +
                    std::to_string(a8.GetBlue8());
            lines.push_back(line);
            ours.push_back(ImageBytes(*impl->GetImage(), 240, 240));
        }
    const auto model = testkit::RunPython(kBarSquareModel, lines);
    ASSERT_EQ(model.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto a = testkit::FromHex(ours[i]), b = testkit::FromHex(model[i]);
        ASSERT_EQ(a.size(), b.size());
        int worst = 0;
        size_t at = 0;
        for (size_t k = 0; k < a.size(); ++k)
            if (std::abs(int(a[k]) - int(b[k])) > worst) worst = std::abs(int(a[k]) - int(b[k])), at = k;
        EXPECT_LE(worst, 1) << lines[i] << ": pixel " << (at / 3) % 240 << "," << (at / 3) / 240 << " ours "
                            << int(a[at]) << " model " << int(b[at]);
    }
}
