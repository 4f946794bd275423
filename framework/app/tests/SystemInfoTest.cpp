#include <boost/rational.hpp>
#include <gtest/gtest.h>

#include <sstream>

#include "framework/app/ZTKeyNames.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using exceptiontest::CodeOf;

namespace {

std::string Plain(const ZTString& s) {
    std::string out;
    for (char16_t c : s.GetView()) out += c < 0x80 ? char(c) : '?';
    return out;
}

// A recording platform: the resolution and system font it reports, and what it was asked.
struct Recording {
    ScreenFactor resX{1}, resY{1};
    double points = 9.0;
    int fontQueries = 0;
    int32_t lastKind = 0;
    bool failFont = false;
    std::vector<SMonitorInfo> monitors;
};
Recording g_platform;

void InstallRecording() {
    SPlatformServices s;
    s.getResolution = [](ScreenFactor& h, ScreenFactor& v) {
        h = g_platform.resX;
        v = g_platform.resY;
    };
    s.getSystemFontPoints = [](int32_t kind) {
        ++g_platform.fontQueries;
        g_platform.lastKind = kind;
        if (g_platform.failFont) throw ZTException(1, "", 0, "");
        return g_platform.points;
    };
    s.getAllMonitors = [](std::vector<SMonitorInfo>& out) {
        out.insert(out.end(), g_platform.monitors.begin(), g_platform.monitors.end());
        return true;
    };
    s.mapKeyToCharacter = [](uint32_t code) -> uint32_t { return code == 1 ? 'A' : 0; };
    SetPlatformServices(s);
}

class SystemInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_platform = Recording{};
        InstallRecording();
        ResetScreenScaleForTesting();
        ResetLanguageForTesting();
    }
    void TearDown() override {
        SetPlatformServices(SPlatformServices{});
        ResetScreenScaleForTesting();
        ResetLanguageForTesting();
    }
    void Use(int dpiX, int dpiY, double points) {
        g_platform.resX = ScreenFactor(std::max(dpiX, 96), 96);
        g_platform.resY = ScreenFactor(std::max(dpiY, 96), 96);
        g_platform.points = points;
        ResetScreenScaleForTesting();
    }
};

TEST_F(SystemInfoTest, ScaleMatchesExactRationalOracle) {
    // Python's fractions gives H, V and every scaled length; int() of a Fraction truncates toward zero.
    const char* script = R"(
import sys
from fractions import Fraction
for line in sys.stdin:
    dx, dy, p = line.split()
    r = max(Fraction(int(float(p) * 256), 2304), Fraction(1))
    h = Fraction(max(int(dx), 96), 96) * r
    v = Fraction(max(int(dy), 96), 96) * r
    xs = [int(h * n + Fraction(1, 2)) for n in range(-50, 51)]
    ys = [int(v * n + Fraction(1, 2)) for n in range(-50, 51)]
    print(h.numerator, h.denominator, v.numerator, v.denominator, *xs, *ys)
)";
    const int dpis[] = {72, 96, 110, 120, 144, 168, 192};
    const double sizes[] = {8.0, 9.0, 9.5, 10.0, 10.3, 11.0, 12.0};
    std::vector<std::string> lines;
    for (int dx : dpis)
        for (double p : sizes) {
            std::ostringstream l;
            l << dx << ' ' << (dx == 192 ? 144 : dx) << ' ' << p;
            lines.push_back(l.str());
        }
    const auto answers = testkit::RunPython(script, lines);
    ASSERT_EQ(answers.size(), lines.size());
    size_t i = 0;
    for (int dx : dpis)
        for (double p : sizes) {
            Use(dx, dx == 192 ? 144 : dx, p);
            std::ostringstream got;
            ScreenFactor h, v;
            ComputeScreenScale(h, v);
            got << h.numerator() << ' ' << h.denominator() << ' ' << v.numerator() << ' ' << v.denominator();
            for (int n = -50; n <= 50; ++n) got << ' ' << ScaleX(n);
            for (int n = -50; n <= 50; ++n) got << ' ' << ScaleY(n);
            EXPECT_EQ(got.str(), answers[i]) << "dpi " << dx << ", " << p << " points";
            ++i;
        }
}

TEST_F(SystemInfoTest, EdgeCasesOfScaling) {
    Use(96, 96, 9);
    EXPECT_EQ(ScaleX(25), 25);
    Use(144, 144, 9);
    EXPECT_EQ(ScaleX(3), 5);
    EXPECT_EQ(ScaleX(1), 2);
    EXPECT_EQ(ScaleX(-3), -4);
    Use(96, 96, 12);
    EXPECT_EQ(ScaleY(9), 12);
    Use(96, 96, 8);  // a smaller font does not shrink the factors
    ScreenFactor h, v;
    GetScreenScale(h, v);
    EXPECT_EQ(h, ScreenFactor(1));
    EXPECT_EQ(v, ScreenFactor(1));
}

TEST_F(SystemInfoTest, DerivedLengthsSizesAndRectangles) {
    Use(144, 120, 9);  // H = 3/2, V = 5/4
    EXPECT_EQ(GetTitleBarHeight(), 30);
    EXPECT_EQ(GetVerticalScrollBarWidth(), 18);
    EXPECT_EQ(GetHorizontalScrollBarHeight(), 15);
    SSize size{};
    ScaleSize(size, SSize{10, 10});
    EXPECT_EQ(size, (SSize{15, 13}));
    SRect r{};
    ScaleRect(r, SRect{-3, -2, 3, 2});  // each edge on its own
    EXPECT_EQ(r, (SRect{-4, -2, 5, 3}));
    EXPECT_EQ(ScaleByFactorRatio(7), 7);
    EXPECT_EQ(ScaleByFactorRatio(-7), -6);
    ScreenFactor user;
    GetUserScale(user);
    EXPECT_EQ(user, ScreenFactor(1));
    EXPECT_EQ(GetPictureScale(), 1.0);
}

TEST_F(SystemInfoTest, FactorsComputedOnceWithTheConfiguredFontKind) {
    SetSystemFontKind(6);
    Use(96, 96, 12);
    SetSystemFontKind(6);
    EXPECT_EQ(ScaleX(3), 4);
    EXPECT_EQ(g_platform.lastKind, 6);
    g_platform.points = 24;
    SetSystemFontKind(7);  // too late: the factors are computed
    EXPECT_EQ(ScaleX(3), 4);
    EXPECT_EQ(g_platform.fontQueries, 1);
    EXPECT_EQ(GetSystemFontKind(), 6);
}

TEST_F(SystemInfoTest, DefaultFontKindIsFive) {
    ScaleX(1);
    EXPECT_EQ(g_platform.lastKind, 5);
}

TEST_F(SystemInfoTest, FailingFontQueryReachesTheFirstScalingCallAndIsRetried) {
    g_platform.failFont = true;
    EXPECT_EQ(CodeOf([] { ScaleX(1); }), 1);
    g_platform.failFont = false;
    Use(144, 144, 9);
    EXPECT_EQ(ScaleX(2), 3);
}

TEST_F(SystemInfoTest, MissingPlatformEntriesThrowCodeOne) {
    SetPlatformServices(SPlatformServices{});
    EXPECT_EQ(CodeOf([] { ScaleX(1); }), 1);
    EXPECT_EQ(CodeOf([] { SVersionNumber v; GetOSVersion(v); }), 1);
    EXPECT_EQ(CodeOf([] { InitializeScreenResolution(); }), 1);
    EXPECT_EQ(CodeOf([] { MapKeyToCharacter(1); }), 1);
}

TEST_F(SystemInfoTest, PlatformKindAndConstants) {
    EXPECT_EQ(GetPlatformKind(), 1);
    EXPECT_EQ(GetScrollBarStyle(), 1);
    EXPECT_EQ(IsThinScrollBar(), 0);
}

TEST_F(SystemInfoTest, AllMonitorsClearsTheListFirst) {
    g_platform.monitors = {SMonitorInfo{SRect{0, 0, 10, 10}, SRect{0, 0, 10, 9}, 1.0}};
    std::vector<SMonitorInfo> list(3);
    GetAllMonitorRects(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].workArea, (SRect{0, 0, 10, 9}));
    EXPECT_EQ(list[0].scale, 1.0);
}

TEST_F(SystemInfoTest, LanguageSetting) {
    EXPECT_EQ(LanguageCodeFromName(ZTString("ENGLISH")), 3);
    EXPECT_EQ(LanguageCodeFromName(ZTString("Chinese_TC")), 5);
    EXPECT_EQ(LanguageCodeFromName(ZTString("klingon")), 1);
    ZTString name;
    GetLanguageFolderName(name, 9);
    EXPECT_EQ(Plain(name), "german");
    GetLanguageFolderName(name, 10);
    EXPECT_EQ(Plain(name), "other");

    SetDefaultLanguage(2);
    EXPECT_EQ(GetUILanguage(), 2);
    SetDefaultLanguage(3);  // only while nothing was set
    EXPECT_EQ(GetUILanguage(), 2);

    ResetLanguageForTesting();
    const int32_t system = GetUILanguage();
    EXPECT_EQ(system, GetSystemUILanguage());
    SetDefaultLanguage(system == 3 ? 2 : 3);  // ineffective after the system language was used
    EXPECT_EQ(GetUILanguage(), system);
}

TEST_F(SystemInfoTest, KeepInsideAndReachable) {
    Use(96, 96, 9);
    const SMonitorInfo m{SRect{0, 0, 1000, 800}, SRect{100, 50, 900, 750}, 1.0};
    struct Case {
        SRect in;
        SRect horizontal;
        SRect vertical;
    };
    const Case cases[] = {
        {{50, 20, 250, 120}, {100, 20, 300, 120}, {50, 50, 250, 150}},      // left of and above the area
        {{800, 700, 1000, 780}, {700, 700, 900, 780}, {800, 670, 1000, 750}},  // right of and below
        {{0, 0, 1200, 900}, {100, 0, 1300, 900}, {0, 50, 1200, 950}},          // larger than the area
        {{200, 100, 300, 200}, {200, 100, 300, 200}, {200, 100, 300, 200}},    // inside
    };
    for (const Case& c : cases) {
        SRect out{};
        SRect::KeepInsideHorizontally(out, c.in, m);
        EXPECT_EQ(out, c.horizontal);
        SRect::KeepInsideVertically(out, c.in, m);
        EXPECT_EQ(out, c.vertical);
    }
    SRect out{};
    SRect::KeepReachable(out, SRect{-400, 20, 50, 100}, 30, m);  // 100 units must stay visible
    EXPECT_EQ(out, (SRect{-250, 50, 200, 130}));
    SRect::KeepReachable(out, SRect{880, 740, 940, 800}, 30, m);  // narrower than 100: its own width
    EXPECT_EQ(out, (SRect{840, 720, 900, 780}));
}

TEST_F(SystemInfoTest, KeyNamesAndTests) {
    struct Case {
        uint32_t code;
        const char* name;
    };
    const Case cases[] = {{1, "A"},        {19, "S"},       {26, "Z"},     {27, "0"},      {36, "9"},
                          {37, "F1"},      {46, "F10"},     {60, "F24"},   {61, "Num0"},   {70, "Num9"},
                          {71, "Num+"},    {72, "Num-"},    {73, "Num*"},  {74, "Num/"},   {75, "Num="},
                          {76, ""},        {77, "Num."},    {78, "Num,"},  {79, "NumClear"}, {80, "-"},
                          {81, "^"},       {82, "@"},       {83, ";"},     {84, ":"},      {85, "_"},
                          {86, "["},       {87, "]"},       {88, ","},     {89, "."},      {90, "/"},
                          {91, "|"},       {92, ""},        {93, ""},      {94, "Tab"},    {95, "Space"},
                          {96, "BackSpace"}, {97, "Del"},   {98, "Esc"},   {99, ""},       {101, ""},
                          {114, "Help"},   {115, "Home"},   {116, "End"},  {117, "PageUp"}, {118, "PageDown"},
                          {119, "Left"},   {120, "Right"},  {121, "Up"},   {122, "Down"},  {127, "Clear"},
                          {139, "Insert"}, {140, ""},       {168, "T1"},   {199, "T32"},   {200, ""},
                          {0, ""}};
    for (const Case& c : cases) {
        ZTString name("stale");
        GetKeyName(name, c.code);
        EXPECT_EQ(Plain(name), c.name) << c.code;
    }
    EXPECT_TRUE(IsEnterKey(93));
    EXPECT_TRUE(IsEnterKey(76));
    EXPECT_FALSE(IsEnterKey(95));
    EXPECT_TRUE(IsEscapeKey(98));
    EXPECT_FALSE(IsEscapeKey(93));
    EXPECT_EQ(MapKeyToCharacter(1), static_cast<uint32_t>('A'));
    EXPECT_EQ(MapKeyToCharacter(101), 0u);
}

} // namespace
