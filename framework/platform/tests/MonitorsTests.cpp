/*
 * Checks the monitor layout, screen factors, language and user names, system facts and browser
 * version against simulated desktops, the registry and direct Windows calls. SetDesktop replaces
 * the desktop for the whole process, so the fixture takes it back after each test. The screen
 * factors are kept for the life of a process; they are therefore measured in child processes,
 * which send them back as text to be compared.
 */
#include <boost/rational.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "framework/platform/MonitorsWin.h"
#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Registry.h"
#include "win32compat/kernel/SystemInfo.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/Windows.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

class MonitorsTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so a simulated desktop does not reach the next
    // one.
    void TearDown() override { ti::SetDesktop(nullptr); }
};

// Gives the text as a plain UTF-16 string, which can be compared with the expected literals.
std::u16string Units(const ZTString& s) {
    return std::u16string(s.GetView());
}

bool SameRect(const SRect& a, const SRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST_F(MonitorsTest, TwoMonitorsFromDesktopSetting) {
    // Each monitor reads as size, position, then dots per inch. The second starts at 1920 and is
    // 2560 wide, so its right edge is 4480.
    ti::SetDesktop("1920x1080+0+0@96;2560x1440+1920+0@144");
    std::vector<SMonitorInfo> all;
    EXPECT_TRUE(Legacy::GetAllMonitors(all));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(SameRect(all[0].monitor, SRect{0, 0, 1920, 1080}));
    EXPECT_TRUE(SameRect(all[1].monitor, SRect{1920, 0, 4480, 1440}));
    // The scale stays 1.0 for the monitor at 144 too: it does not follow the monitor's dots per
    // inch.
    for (auto& m : all) EXPECT_EQ(m.scale, 1.0);

    SMonitorInfo primary;
    Legacy::GetPrimaryMonitor(primary);
    EXPECT_TRUE(SameRect(primary.monitor, all[0].monitor));
    EXPECT_TRUE(SameRect(primary.workArea, all[0].workArea));

    SMonitorInfo near;
    Legacy::GetMonitorRects(near, SRect{3000, 100, 3100, 200});
    EXPECT_TRUE(SameRect(near.monitor, all[1].monitor));
    Legacy::GetMonitorRects(near, SRect{-500, -500, -400, -400});  // off every monitor: the nearest
    EXPECT_TRUE(SameRect(near.monitor, all[0].monitor));
    // 5000 lies to the right of the last edge at 4480, so the point is on no monitor and the
    // nearest, the second, is chosen.
    Legacy::GetMonitorRectsAtPoint(near, SPoint{5000, 700});
    EXPECT_TRUE(SameRect(near.monitor, all[1].monitor));
    Legacy::GetMonitorRectsAtPoint(near, SPoint{10, 10});
    EXPECT_TRUE(SameRect(near.workArea, all[0].workArea));
}

TEST_F(MonitorsTest, SingleMonitorPrimaryEqualsOnlyMonitor) {
    ti::SetDesktop("1280x800@96");
    // Starts with three leftover entries: the call has to replace the list, since appending would
    // give a size of 4.
    std::vector<SMonitorInfo> all{SMonitorInfo{}, SMonitorInfo{}, SMonitorInfo{}};
    Legacy::GetAllMonitors(all);
    ASSERT_EQ(all.size(), 1u);
    SMonitorInfo primary;
    Legacy::GetPrimaryMonitor(primary);
    EXPECT_TRUE(SameRect(primary.monitor, SRect{0, 0, 1280, 800}));
    EXPECT_TRUE(SameRect(primary.monitor, all[0].monitor));
    EXPECT_TRUE(SameRect(primary.workArea, all[0].workArea));
    EXPECT_EQ(primary.scale, 1.0);
}

namespace {

// The factors are computed once a process: each desktop is measured in a fresh child, so that no later test
// of this program sees them. A second desktop, when named, is measured again in the same child.
QV_CHILD_MAIN(ScreenResolutionOfDesktop) {
    // The desktop must be set before the first computation, because the factors of that one are
    // kept.
    ti::SetDesktop(args.at(0).c_str());
    Legacy::ComputeScreenResolution();
    ScreenFactor h, v;
    Legacy::GetScreenResolution(h, v);
    // The factors are reduced fractions, so 144 against the standard 96 is sent as 3/2.
    std::string answer = std::to_string(h.numerator()) + "/" + std::to_string(h.denominator()) + " " +
                         std::to_string(v.numerator()) + "/" + std::to_string(v.denominator());
    if (args.size() > 1) {
        // A second computation must change nothing, so the values read after it are still those of
        // the first desktop.
        ti::SetDesktop(args.at(1).c_str());
        Legacy::ComputeScreenResolution();
        Legacy::GetScreenResolution(h, v);
        answer += " then " + std::to_string(h.numerator()) + "/" + std::to_string(h.denominator());
    }
    testkit::ChildSend(answer);
    return 0;
}

} // namespace

TEST_F(MonitorsTest, ScreenResolutionFromPrimaryDpiIsComputedOnce) {
    testkit::ChildProcess child("ScreenResolutionOfDesktop", {"1920x1080@144", "1920x1080@72"});
    // The second desktop has 72 dots per inch and would give 1/1 if it were measured; the repeated
    // 3/2 shows that it was not.
    EXPECT_EQ(child.Expect(), "3/2 3/2 then 3/2");
    EXPECT_EQ(child.Wait(), 0);
}

TEST_F(MonitorsTest, ScreenResolutionBelowStandardCountsAsStandard) {
    // 120 / 96 gives 5/4. 72 / 96 would give 3/4, but factors below 1 are raised to 1/1.
    const std::pair<const char*, const char*> cases[] = {
        {"1920x1080@72", "1/1 1/1"}, {"1920x1080@96", "1/1 1/1"}, {"1920x1080@120", "5/4 5/4"},
        {"1920x1080@144", "3/2 3/2"}};
    for (auto [desktop, factors] : cases) {
        testkit::ChildProcess child("ScreenResolutionOfDesktop", {desktop});
        EXPECT_EQ(child.Expect(), factors) << desktop;
        EXPECT_EQ(child.Wait(), 0) << desktop;
    }
}

TEST_F(MonitorsTest, LanguageNames) {
    // Codes 2 to 9 have names. 1 is "other" itself, and 0 and 10, outside the known codes, fall
    // back to the same word.
    const std::pair<int, const char16_t*> cases[] = {
        {1, u"other"},      {2, u"japanese"}, {3, u"english"}, {4, u"chinese_sc"}, {5, u"chinese_tc"},
        {6, u"french"},     {7, u"spanish"},  {8, u"korean"},  {9, u"german"},     {10, u"other"},
        {0, u"other"}};
    for (auto [code, text] : cases) {
        ZTString name;
        GetLanguageName(name, code);
        EXPECT_EQ(Units(name), text) << code;
    }
}

TEST_F(MonitorsTest, UserNameAsHexOfAnsiBytes) {
    char raw[513] = {};
    DWORD n = sizeof raw;
    ASSERT_TRUE(GetUserNameA(raw, &n));
    std::u16string expected;
    for (DWORD i = 0; raw[i]; ++i) {
        char pair[3];
        // The cast matters where char is signed: a byte such as 0xE9 would widen to FFFFFFE9, and
        // the three-byte buffer would keep "FF" instead of "E9". Each byte gives two digits, so
        // "Ab" becomes "4162".
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(raw[i]));
        expected += char16_t(pair[0]);
        expected += char16_t(pair[1]);
    }
    // The old text has to be replaced; appending would leave "stale" in front of the digits.
    ZTString hex("stale");
    Legacy::GetUserNameHex(hex);
    EXPECT_EQ(Units(hex), expected);
    EXPECT_FALSE(expected.empty());
}

TEST_F(MonitorsTest, SystemFacts) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(Legacy::GetProcessorCount(), static_cast<int>(info.dwNumberOfProcessors));
    EXPECT_GE(Legacy::GetProcessorCount(), 1);
    EXPECT_EQ(Legacy::GetSystemScale(), 1.0);
    EXPECT_EQ(Legacy::GetOSBitsKind(), 1);
    SVersionNumber v;
    // A value other than 0 beforehand shows that the call writes revision itself and does not
    // leave it untouched.
    v.revision = 9;
    Legacy::GetOSVersion(v);
    OSVERSIONINFOW os{};
    // GetVersionExW fails unless the structure states its size first.
    os.dwOSVersionInfoSize = sizeof os;
    ASSERT_TRUE(GetVersionExW(&os));
    EXPECT_EQ(v.major, static_cast<int32_t>(os.dwMajorVersion));
    EXPECT_EQ(v.minor, static_cast<int32_t>(os.dwMinorVersion));
    EXPECT_EQ(v.build, static_cast<int32_t>(os.dwBuildNumber));
    EXPECT_EQ(v.revision, 0);
    ZTString name;
    Legacy::GetComputerName(name);
    EXPECT_GT(name.GetLength(), 0);
    EXPECT_LE(name.GetLength(), 16);
}

TEST_F(MonitorsTest, BrowserVersionFromRegistry) {
    SVersionNumber v;
    // A failed read must still clear the version, so the 5 may not survive. This has to come
    // before the key is created below.
    v.major = 5;
    EXPECT_NE(Legacy::GetBrowserVersion(v), ERROR_SUCCESS);  // no key yet
    EXPECT_EQ(v.major, 0);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    struct Case {
        std::u16string text;
        SVersionNumber expected;
    };
    // In the first row the last two numbers stand in the field order of SVersionNumber, not in
    // that of the text. Reading stops at the first part that is no number: in "9.11.x.5" the 5 is
    // lost as well. 2147483647 is the largest value a part can hold.
    const Case cases[] = {{u"11.0.10240.16384", {11, 0, 16384, 10240}},
                          {u"9.11.x.5", {9, 11, 0, 0}},
                          {u"8", {8, 0, 0, 0}},
                          {u"7.2147483647", {7, 2147483647, 0, 0}},
                          {u"11.4294967296.5", {11, 0, 0, 0}},  // beyond 32 bits: not a number
                          {u"", {0, 0, 0, 0}}};
    // The same v serves all rows, so parts missing from the text must be set to 0: "8" follows
    // "9.11.x.5" and may not keep its 11. Empty text still counts as success, with all parts 0.
    for (auto& c : cases) {
        // The size is given in bytes and includes the terminating zero: "8" takes (1 + 1) * 2 = 4.
        RegSetValueExW(key, u"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.text.c_str()),
                       static_cast<DWORD>((c.text.size() + 1) * 2));
        EXPECT_EQ(Legacy::GetBrowserVersion(v), ERROR_SUCCESS);
        EXPECT_EQ(v.major, c.expected.major) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(v.minor, c.expected.minor);
        EXPECT_EQ(v.build, c.expected.build);
        EXPECT_EQ(v.revision, c.expected.revision);
    }
    RegCloseKey(key);
}
