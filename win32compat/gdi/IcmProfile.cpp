/*
 * Answers the path of the screen's colour profile from an environment variable, using the Win32
 * habit of a first call for the size and a second with a large enough buffer.
 */
#include "win32compat/gdi/IcmProfile.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Utf.h"

using namespace w32c;

BOOL GetICMProfileW(HDC, LPDWORD size, LPWSTR fileName) {
    if (!size) return FailWith(ERROR_INVALID_PARAMETER);
    const char* setting = std::getenv("QUILVANE_DISPLAY_PROFILE");
    // An empty setting counts as none.
    if (!setting || !*setting) return FailWith(ERROR_FILE_NOT_FOUND);
    const std::u16string text = Widen(setting);
    const DWORD needed = DWORD(text.size() + 1);
    if (!fileName || *size < needed) {
        *size = needed;
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(fileName, text.data(), text.size() * sizeof(WCHAR));
    fileName[text.size()] = 0;
    *size = needed;
    return TRUE;
}
