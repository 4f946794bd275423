#include <gtest/gtest.h>

#include <sstream>

#include "framework/app/ZTKeyNames.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/platform/KeyCodesWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "testkit/PythonOracle.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/Windows.h"

namespace ti = w32c::testinput;

namespace {

// The forward table by Windows key names, resolved against the VK_ values of mingw-w64's winuser.h.
const char* kOracle = R"(
import re, sys
text = open('/usr/share/mingw-w64/include/winuser.h').read()
vk = {m.group(1): int(m.group(2), 0) for m in re.finditer(r'#define\s+(VK_\w+)\s+(0x[0-9A-Fa-f]+|\d+)\b', text)}
named = []
named += [(ord('A') + i, 1 + i) for i in range(26)]
named += [(ord('0') + i, 27 + i) for i in range(10)]
named += [(vk['VK_F%d' % (i + 1)], 37 + i) for i in range(24)]
named += [(vk['VK_NUMPAD%d' % i], 61 + i) for i in range(10)]
order = [('ADD', 71), ('SUBTRACT', 72), ('MULTIPLY', 73), ('DIVIDE', 74), ('SEPARATOR', 76), ('DECIMAL', 77),
 ('OEM_MINUS', 80), ('OEM_7', 81), ('OEM_3', 82), ('OEM_PLUS', 83), ('OEM_1', 84), ('OEM_102', 85),
 ('OEM_4', 86), ('OEM_6', 87), ('OEM_COMMA', 88), ('OEM_PERIOD', 89), ('OEM_2', 90), ('OEM_5', 91),
 ('SNAPSHOT', 92), ('RETURN', 93), ('TAB', 94), ('SPACE', 95), ('BACK', 96), ('DELETE', 97), ('ESCAPE', 98),
 ('LSHIFT', 101), ('RSHIFT', 102), ('LMENU', 103), ('RMENU', 104), ('LCONTROL', 105), ('RCONTROL', 106),
 ('LWIN', 107), ('RWIN', 108), ('CAPITAL', 109), ('VOLUME_DOWN', 111), ('VOLUME_UP', 112), ('VOLUME_MUTE', 113),
 ('HELP', 114), ('HOME', 115), ('END', 116), ('PRIOR', 117), ('NEXT', 118),
 ('LEFT', 119), ('RIGHT', 120), ('UP', 121), ('DOWN', 122),
 ('KANA', 125), ('CANCEL', 126), ('CLEAR', 127), ('PAUSE', 128), ('JUNJA', 129), ('FINAL', 130), ('KANJI', 131),
 ('CONVERT', 132), ('NONCONVERT', 133), ('ACCEPT', 134), ('MODECHANGE', 135),
 ('SELECT', 136), ('PRINT', 137), ('EXECUTE', 138), ('INSERT', 139),
 ('APPS', 140), ('SLEEP', 141), ('NUMLOCK', 142), ('SCROLL', 143),
 ('BROWSER_BACK', 144), ('BROWSER_FORWARD', 145), ('BROWSER_REFRESH', 146), ('BROWSER_STOP', 147),
 ('BROWSER_SEARCH', 148), ('BROWSER_FAVORITES', 149), ('BROWSER_HOME', 150),
 ('MEDIA_NEXT_TRACK', 151), ('MEDIA_PREV_TRACK', 152), ('MEDIA_STOP', 153), ('MEDIA_PLAY_PAUSE', 154),
 ('LAUNCH_MAIL', 155), ('LAUNCH_MEDIA_SELECT', 156), ('LAUNCH_APP1', 157), ('LAUNCH_APP2', 158),
 ('PROCESSKEY', 159), ('PACKET', 160), ('ATTN', 161), ('CRSEL', 162), ('EXSEL', 163), ('EREOF', 164),
 ('PLAY', 165), ('ZOOM', 166), ('PA1', 167)]
named += [(vk['VK_' + n], c) for n, c in order]
forward = [0] * 256
for v, c in named:
    forward[v] = c
reverse = [0] * 256
for v in range(256):
    if forward[v]:
        reverse[forward[v]] = v
sys.stdin.read()
print(len(named))
print(*forward)
print(*reverse)
)";

std::string Joined(uint32_t (*f)(uint32_t)) {
    std::ostringstream s;
    for (uint32_t i = 0; i < 256; ++i) s << (i ? " " : "") << f(i);
    return s.str();
}

TEST(KeyCodesTest, TablesMatchTheWindowsKeyNames) {
    Zantor::InitKeyCodeTables();
    const auto answers = testkit::RunPython(kOracle, {});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], "159");
    EXPECT_EQ(Joined([](uint32_t v) { return Zantor::KeyCodeFromVirtualKey(v); }), answers[1]);
    EXPECT_EQ(Joined([](uint32_t c) { return static_cast<uint32_t>(Zantor::VirtualKeyFromKeyCode(c)); }), answers[2]);
}

TEST(KeyCodesTest, EdgeCases) {
    Zantor::InitKeyCodeTables();
    EXPECT_EQ(Zantor::KeyCodeFromVirtualKey(0x1B), 98u);
    EXPECT_EQ(Zantor::VirtualKeyFromKeyCode(98), 0x1Bu);
    EXPECT_EQ(Zantor::KeyCodeFromVirtualKey(0x100 + 0x1B), 98u);  // low 8 bits
    for (uint32_t none : {75u, 78u, 79u, 99u, 100u, 110u, 123u, 124u})
        EXPECT_EQ(Zantor::VirtualKeyFromKeyCode(none), 0u) << none;
    // A right Alt key-down: VK_MENU with the extended bit.
    const UINT right = Zantor::ResolveSidedVirtualKey(VK_MENU, LPARAM{1} << 24);
    EXPECT_EQ(right, static_cast<UINT>(VK_RMENU));
    EXPECT_EQ(Zantor::KeyCodeFromVirtualKey(right), 104u);
    EXPECT_EQ(Zantor::ResolveSidedVirtualKey(VK_CONTROL, 0), static_cast<UINT>(VK_LCONTROL));
    EXPECT_EQ(Zantor::ResolveSidedVirtualKey('Q', LPARAM{1} << 24), static_cast<UINT>('Q'));
    // The right Shift's scan code (0x36) resolves to VK_RSHIFT.
    EXPECT_EQ(Zantor::ResolveSidedVirtualKey(VK_SHIFT, LPARAM{0x36} << 16), static_cast<UINT>(VK_RSHIFT));
    EXPECT_EQ(Zantor::CharacterFromVirtualKey('Q'), static_cast<UINT>('Q'));
}

constexpr const char16_t* kAppId = u"{5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}";

TEST(KeyCodesTest, PlatformStartUpBuildsTheTablesAndInstallsItsEntries) {
    ti::SetDesktop(nullptr);
    ti::Reset();
    Zantor::SetPlatformServices(Zantor::SPlatformServices{});
    Zantor::Legacy::SPlatformApplication app;
    app.applicationId = Zantor::ZTString(kAppId, 38);
    Zantor::Legacy::SetPlatformApplication(&app);
    Zantor::Legacy::StartPlatformFramework();
    // The message loop's table reads the full tables now.
    EXPECT_EQ(Zantor::Legacy::KeyCodeFromVirtualKey(VK_ESCAPE), 98);
    EXPECT_EQ(Zantor::Legacy::KeyCodeFromVirtualKey(VK_F10), 46);
    EXPECT_EQ(Zantor::MapKeyToCharacter(19), static_cast<uint32_t>('S'));
    EXPECT_EQ(Zantor::MapKeyToCharacter(27), static_cast<uint32_t>('0'));
    EXPECT_EQ(Zantor::MapKeyToCharacter(93), static_cast<uint32_t>('\r'));
    EXPECT_EQ(Zantor::MapKeyToCharacter(75), 0u);  // no Windows key
    const auto& services = Zantor::GetPlatformServices();
    EXPECT_NE(services.getPrimaryMonitor, nullptr);
    EXPECT_NE(services.createStandardCursor, nullptr);
    Zantor::SMonitorInfo primary;
    Zantor::GetPrimaryMonitorRects(primary);
    EXPECT_TRUE(primary.monitor.IsNotEmpty());
    Zantor::Legacy::StopPlatformFramework();
    Zantor::Legacy::SetPlatformApplication(nullptr);
    Zantor::SetPlatformServices(Zantor::SPlatformServices{});
}

} // namespace
