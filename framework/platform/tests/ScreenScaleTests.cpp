// The screen scale end to end: the virtual desktop's resolution and menu-font size through the
// platform's entries. The factors are computed once a process, so each case runs in a fresh child.
#include <boost/rational.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/app/ZTSystemInfo.h"
#include "framework/platform/PlatformServicesWin.h"
#include "testkit/ChildProcess.h"
#include "win32compat/testing/TestInput.h"

namespace {

QV_CHILD_MAIN(ScaleOnDesktop) {
    w32c::testinput::SetDesktop(args.at(0).c_str());
    setenv("QUILVANE_MENU_FONT_SIZE", args.at(1).c_str(), 1);
    Zantor::InstallPlatformServices();
    Zantor::InitializeScreenResolution();
    Zantor::SetSystemFontKind(6);
    Zantor::ScreenFactor h, v;
    Zantor::GetScreenScale(h, v);
    std::string out = std::to_string(h.numerator()) + "/" + std::to_string(h.denominator()) + " " +
                      std::to_string(v.numerator()) + "/" + std::to_string(v.denominator());
    for (int n : {25, 3, 1, -3, 9, 24}) out += " " + std::to_string(Zantor::ScaleX(n));
    testkit::ChildSend(out);
    return 0;
}

TEST(ScreenScaleTest, MenuFontsOfNineAndTwelvePointsAtNinetySixAndOneFortyFourDpi) {
    struct Case {
        const char* desktop;
        const char* points;
        const char* expected;
    };
    const Case cases[] = {
        {"1920x1080@96", "9", "1/1 1/1 25 3 1 -2 9 24"},
        {"1920x1080@144", "9", "3/2 3/2 38 5 2 -4 14 36"},
        {"1920x1080@96", "12", "4/3 4/3 33 4 1 -3 12 32"},
        {"1920x1080@144", "12", "2/1 2/1 50 6 2 -5 18 48"},
        {"1920x1080@72", "8", "1/1 1/1 25 3 1 -2 9 24"},
    };
    for (const Case& c : cases) {
        testkit::ChildProcess child("ScaleOnDesktop", {c.desktop, c.points});
        EXPECT_EQ(child.Expect(), c.expected) << c.desktop << " " << c.points;
        EXPECT_EQ(child.Wait(), 0);
    }
}

} // namespace
