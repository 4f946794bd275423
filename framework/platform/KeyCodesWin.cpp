#include "framework/platform/KeyCodesWin.h"

#include <atomic>

#include "framework/platform/MessageLoopWin.h"

namespace Zantor {

namespace {

struct Tables {
    uint8_t forward[256] = {};
    uint8_t reverse[256] = {};
    int32_t loopTable[256] = {};
    std::atomic<bool> filled{false};
};

Tables& TheTables() {
    static Tables tables;
    return tables;
}

struct Run {
    UINT firstKey;
    int count;
    uint8_t firstCode;
};

// Ranges map in order; single keys are runs of one.
constexpr Run kRuns[] = {
    {'A', 26, 1}, {'0', 10, 27}, {VK_F1, 24, 37}, {VK_NUMPAD0, 10, 61},
    {VK_ADD, 1, 71}, {VK_SUBTRACT, 1, 72}, {VK_MULTIPLY, 1, 73}, {VK_DIVIDE, 1, 74},
    {VK_SEPARATOR, 1, 76}, {VK_DECIMAL, 1, 77},
    {VK_OEM_MINUS, 1, 80}, {VK_OEM_7, 1, 81}, {VK_OEM_3, 1, 82}, {VK_OEM_PLUS, 1, 83}, {VK_OEM_1, 1, 84},
    {VK_OEM_102, 1, 85}, {VK_OEM_4, 1, 86}, {VK_OEM_6, 1, 87}, {VK_OEM_COMMA, 1, 88}, {VK_OEM_PERIOD, 1, 89},
    {VK_OEM_2, 1, 90}, {VK_OEM_5, 1, 91},
    {VK_SNAPSHOT, 1, 92}, {VK_RETURN, 1, 93}, {VK_TAB, 1, 94}, {VK_SPACE, 1, 95}, {VK_BACK, 1, 96},
    {VK_DELETE, 1, 97}, {VK_ESCAPE, 1, 98},
    {VK_LSHIFT, 1, 101}, {VK_RSHIFT, 1, 102}, {VK_LMENU, 1, 103}, {VK_RMENU, 1, 104}, {VK_LCONTROL, 1, 105},
    {VK_RCONTROL, 1, 106}, {VK_LWIN, 1, 107}, {VK_RWIN, 1, 108}, {VK_CAPITAL, 1, 109},
    {VK_VOLUME_DOWN, 1, 111}, {VK_VOLUME_UP, 1, 112}, {VK_VOLUME_MUTE, 1, 113},
    {VK_HELP, 1, 114}, {VK_HOME, 1, 115}, {VK_END, 1, 116}, {VK_PRIOR, 1, 117}, {VK_NEXT, 1, 118},
    {VK_LEFT, 1, 119}, {VK_RIGHT, 1, 120}, {VK_UP, 1, 121}, {VK_DOWN, 1, 122},
    {VK_KANA, 1, 125}, {VK_CANCEL, 1, 126}, {VK_CLEAR, 1, 127}, {VK_PAUSE, 1, 128},
    {VK_JUNJA, 3, 129}, {VK_CONVERT, 4, 132}, {VK_SELECT, 3, 136}, {VK_INSERT, 1, 139},
    {VK_APPS, 1, 140}, {VK_SLEEP, 1, 141}, {VK_NUMLOCK, 1, 142}, {VK_SCROLL, 1, 143},
    {VK_BROWSER_BACK, 7, 144}, {0xB0 /* VK_MEDIA_NEXT_TRACK */, 8, 151},
    {VK_PROCESSKEY, 1, 159}, {VK_PACKET, 1, 160}, {VK_ATTN, 6, 161}, {VK_PA1, 1, 167},
};

} // namespace

void InitKeyCodeTables() {
    Tables& t = TheTables();
    if (t.filled.load(std::memory_order_acquire)) return;
    for (const Run& run : kRuns)
        for (int i = 0; i < run.count; ++i) t.forward[run.firstKey + i] = static_cast<uint8_t>(run.firstCode + i);
    for (int vk = 0; vk < 256; ++vk) {
        const uint8_t code = t.forward[vk];
        if (code != 0) t.reverse[code] = static_cast<uint8_t>(vk);
        t.loopTable[vk] = code;
    }
    t.filled.store(true, std::memory_order_release);
    Legacy::SetKeyCodeTable(&t.loopTable);
}

uint32_t KeyCodeFromVirtualKey(UINT virtualKey) noexcept { return TheTables().forward[virtualKey & 0xFF]; }

UINT VirtualKeyFromKeyCode(uint32_t keyCode) noexcept { return TheTables().reverse[keyCode & 0xFF]; }

UINT ResolveSidedVirtualKey(UINT virtualKey, LPARAM lParam) {
    const UINT extended = (static_cast<uint32_t>(lParam) >> 24) & 1;
    switch (virtualKey & 0xFF) {
    case VK_SHIFT: {
        const UINT side = MapVirtualKeyW((static_cast<uint32_t>(lParam) >> 16) & 0xFF, MAPVK_VSC_TO_VK_EX);
        return side ? side : VK_SHIFT;
    }
    case VK_MENU: return VK_LMENU + extended;
    case VK_CONTROL: return VK_LCONTROL + extended;
    default: return virtualKey;
    }
}

UINT CharacterFromVirtualKey(UINT virtualKey) { return MapVirtualKeyW(virtualKey & 0xFF, MAPVK_VK_TO_CHAR); }

} // namespace Zantor
