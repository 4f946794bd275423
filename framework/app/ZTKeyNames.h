#pragma once
// The framework's key codes (1 to 199, independent of the platform's virtual keys): their display names,
// the two key tests and the character a key types.
#include <cstdint>

namespace Zantor {

class ZTString;

enum : uint32_t {
    kKeyF1 = 37,
    kKeyF24 = 60,
    kKeyEnter = 93,
    kKeyKeypadSeparator = 76,
    kKeyTab = 94,
    kKeySpace = 95,
    kKeyBackSpace = 96,
    kKeyDelete = 97,
    kKeyEscape = 98,
    kKeyHome = 115,
    kKeyEnd = 116,
    kKeyPageUp = 117,
    kKeyPageDown = 118,
    kKeyLeft = 119,
    kKeyRight = 120,
    kKeyUp = 121,
    kKeyDown = 122,
};

// Empty for a code without a name.
void GetKeyName(ZTString& out, uint32_t keyCode);
bool IsEnterKey(uint32_t keyCode) noexcept;
bool IsEscapeKey(uint32_t keyCode) noexcept;
// Through the platform's mapping of the current keyboard layout (letters upper-case); 0 when the key
// types nothing.
uint32_t MapKeyToCharacter(uint32_t keyCode);

} // namespace Zantor
