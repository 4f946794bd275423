#include "framework/app/ZTKeyNames.h"

#include <string>

#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace {

const char* const kPunctuation[] = {"-", "^", "@", ";", ":", "_", "[", "]", ",", ".", "/", "|"};  // 80-91
const char* const kEditing[] = {"Tab", "Space", "BackSpace", "Del", "Esc"};                            // 94-98
const char* const kMoving[] = {"Help", "Home", "End", "PageUp", "PageDown", "Left", "Right", "Up", "Down"};  // 114-122
const char* const kKeypadOperators[] = {"Num+", "Num-", "Num*", "Num/", "Num="};                       // 71-75

std::string NameOf(uint32_t code) {
    if (code >= 1 && code <= 26) return std::string(1, static_cast<char>('A' + code - 1));
    if (code >= 27 && code <= 36) return std::string(1, static_cast<char>('0' + code - 27));
    if (code >= 37 && code <= 60) return "F" + std::to_string(code - 36);
    if (code >= 61 && code <= 70) return "Num" + std::to_string(code - 61);
    if (code >= 71 && code <= 75) return kKeypadOperators[code - 71];
    if (code == 77) return "Num.";
    if (code == 78) return "Num,";
    if (code == 79) return "NumClear";
    if (code >= 80 && code <= 91) return kPunctuation[code - 80];
    if (code >= 94 && code <= 98) return kEditing[code - 94];
    if (code >= 114 && code <= 122) return kMoving[code - 114];
    if (code == 127) return "Clear";
    if (code == 139) return "Insert";
    if (code >= 168 && code <= 199) return "T" + std::to_string(code - 167);
    return {};
}

} // namespace

void GetKeyName(ZTString& out, uint32_t keyCode) { out = ZTString(NameOf(keyCode).c_str()); }

bool IsEnterKey(uint32_t keyCode) noexcept { return keyCode == kKeyEnter || keyCode == kKeyKeypadSeparator; }

bool IsEscapeKey(uint32_t keyCode) noexcept { return keyCode == kKeyEscape; }

uint32_t MapKeyToCharacter(uint32_t keyCode) {
    return RequirePlatformService(GetPlatformServices().mapKeyToCharacter)(keyCode);
}

} // namespace Zantor
