// The slider bar's metrics at two screen scales and its track and thumb rectangles. The scale is fixed
// once a process, so each scale runs in a child.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/ZTSliderBar.h"
#include "testkit/ChildProcess.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;

namespace {

std::string Text(const SRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

QV_CHILD_MAIN(SliderBarMetricsAt) {
    w32c::testinput::SetDesktop(args.at(0).c_str());
    InstallPlatformServices();
    InitializeScreenResolution();
    ZTSliderBar bar;
    const SSliderBarMetrics& m = ZTSliderBar::GetMetrics();
    std::string out;
    for (int32_t v : {m.trackThickness, m.trackOffset, m.trackEndMargin, m.plainThumbLength, m.plainThumbHeight,
                      m.plainThumbOffset, m.markerThumbLength, m.markerThumbHeight, m.markerThumbOffset})
        out += std::to_string(v) + " ";
    testkit::ChildSend(out);
    return 0;
}

class SliderBar : public ::testing::Test {
protected:
    // Scale 1 in this process: the desktop's 96 DPI and the default menu font.
    static void SetUpTestSuite() {
        w32c::testinput::SetDesktop("1920x1080@96");
        InstallPlatformServices();
        InitializeScreenResolution();
    }
    static void TearDownTestSuite() { w32c::testinput::SetDesktop(nullptr); }
};

} // namespace

TEST(SliderBarMetrics, ScaleWithTheScreen) {
    struct Case {
        const char* desktop;
        const char* expected;
    } cases[] = {
        {"1920x1080@96", "9 5 6 4 20 0 12 6 14 "},
        {"1920x1080@144", "14 8 9 6 30 0 18 9 21 "},
    };
    for (const Case& c : cases) {
        testkit::ChildProcess child("SliderBarMetricsAt", {c.desktop});
        EXPECT_EQ(child.Expect(), c.expected) << c.desktop;
        EXPECT_EQ(child.Wait(), 0);
    }
}

TEST_F(SliderBar, ClassNameAndTrackRectangles) {
    ZTSliderBar bar;
    ZTString name("x");
    ZTSliderBar::GetClassName(name);
    EXPECT_EQ(name.GetView(), u"ZTSliderBar");
    struct Case {
        SSize view;
        bool vertical;
        SRect track;
    } cases[] = {
        {{200, 30}, false, {6, 5, 194, 14}},
        {{200, 20}, false, {6, 5, 194, 14}},   // the plain thumb's height keeps the fixed offset
        {{200, 19}, false, {6, 5, 194, 14}},   // ceil(10 / 2) = 5, height 19 - 10
        {{200, 16}, false, {6, 4, 194, 12}},   // ceil(7 / 2) = 4, height 16 - 8
        {{200, 12}, false, {6, 2, 194, 10}},   // ceil(3 / 2) = 2, height 12 - 4
        {{200, 8}, false, {6, 0, 194, 8}},     // ceil(-1 / 2) = 0
        {{30, 200}, true, {5, 6, 14, 194}},
    };
    for (const Case& c : cases) {
        bar.SetVertical(c.vertical);
        bar.LayoutTrack(c.view);
        EXPECT_EQ(Text(bar.GetTrackRect()), Text(c.track)) << c.view.width << "x" << c.view.height;
    }
}

TEST_F(SliderBar, ThumbRectanglesFollowTheValueAndStyle) {
    struct Case {
        SSize view;
        bool vertical;
        int32_t style;
        double value, start, length;
        SRect thumb;
    } cases[] = {
        // Horizontal track 6..194 (188 wide): left = 6 + trunc(188 f + 0.5) - L/2.
        {{200, 30}, false, 0, 0, 0, 100, {4, 0, 8, 20}},
        {{200, 30}, false, 0, 50, 0, 100, {98, 0, 102, 20}},
        {{200, 30}, false, 0, 150, 0, 100, {192, 0, 196, 20}},   // limited to 1
        {{200, 30}, false, 0, -50, 0, 100, {-89, 0, -85, 20}},   // no lower limit
        {{200, 30}, false, 0, 7, 0, 0.5, {4, 0, 8, 20}},         // a length below 1 gives f = 0
        {{200, 30}, false, 1, 25, 0, 100, {47, 14, 59, 20}},     // the marker thumb
        {{200, 30}, false, 7, 25, 0, 100, {51, 0, 55, 20}},      // any other style is plain
        {{200, 12}, false, 0, 0, 0, 100, {4, 0, 8, 12}},         // as high as a low bar
        // Vertical track 6..194: top = 6 + trunc(188 f) - L/2, no 0.5 added.
        {{30, 200}, true, 0, 1, 0, 3, {0, 66, 20, 70}},
        {{30, 200}, true, 1, 1, 0, 3, {14, 62, 20, 74}},
    };
    for (const Case& c : cases) {
        ZTSliderBar bar;
        bar.SetVertical(c.vertical);
        bar.SetThumbStyle(c.style);
        bar.LayoutTrack(c.view);
        EXPECT_EQ(Text(bar.GetThumbRect(c.value, c.start, c.length)), Text(c.thumb))
            << c.value << " of " << c.start << "+" << c.length << " style " << c.style;
    }
}
